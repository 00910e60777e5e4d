/*
 * Sets GNOME's background by running gsettings once for the normal picture key and once for the
 * dark one, both with the same quoted URL. The screen argument is ignored.
 */
#include "Platform/DesktopPicture/GnomeDesktopPicture.h"

#include "TovraniFoundation/SimpleError.h"

namespace platform {

namespace {

const QString gsettings = QStringLiteral("gsettings");
const QString backgroundSchema = QStringLiteral("org.gnome.desktop.background");

} // namespace

bool GnomeDesktopPicture::isAvailable(DesktopCommandRunner& runner)
{
    const DesktopCommandResult schemas = runner.run(gsettings, {QStringLiteral("list-schemas")});
    // Compares whole lines, so a longer schema name that merely starts with this one does not
    // count.
    return schemas.succeeded && schemas.output.split('\n').contains(backgroundSchema.toUtf8());
}

QString GnomeDesktopPicture::variantString(const QString& text)
{
    QString literal = QStringLiteral("'");
    for (const QChar c : text) {
        // Backslash and quote would otherwise end or alter the literal: it's becomes 'it\'s'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            literal += QLatin1Char('\\');
        literal += c;
    }
    return literal + QLatin1Char('\'');
}

void GnomeDesktopPicture::setDesktopImage(const QUrl& imageFile, const DesktopScreen&)
{
    const QString uri = variantString(imageFile.toString(QUrl::FullyEncoded));
    for (const QString& key : {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}) {
        // A refusal of the first key throws before the dark key is tried.
        const DesktopCommandResult result = m_runner.run(gsettings, {QStringLiteral("set"), backgroundSchema, key, uri});
        // Older GNOME has no dark variant.
        if (!result.succeeded && key == QLatin1String("picture-uri"))
            throw tovrani::SimpleError::error(QStringLiteral("gsettings refused the desktop picture: ") + result.errorText);
    }
}

} // namespace platform
