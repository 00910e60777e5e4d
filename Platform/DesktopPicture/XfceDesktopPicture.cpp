/*
 * Sets XFCE's backdrop by writing the picture's path to each workspace property of one monitor
 * through xfconf-query. setDesktopImage lists the channel first to learn which properties exist,
 * then runs the tool once for each one it picked. When it picks none, it creates one for the first
 * workspace.
 */
#include "Platform/DesktopPicture/XfceDesktopPicture.h"

#include "TovraniFoundation/SimpleError.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

const QString xfconfQuery = QStringLiteral("xfconf-query");
const QString channel = QStringLiteral("xfce4-desktop");
// XFCE offers at most 32 workspaces; a channel that names more is not set beyond them, and one picture
// runs the tool at most maxCalls times.
constexpr int maxWorkspaces = 32;
constexpr qsizetype maxCalls = 64;

} // namespace

bool XfceDesktopPicture::isAvailable(DesktopCommandRunner& runner)
{
    // Runs the same listing that setDesktopImage starts with, so a missing tool or a channel that
    // cannot be listed both count as no.
    return runner.run(xfconfQuery, {QStringLiteral("-c"), channel, QStringLiteral("-l")}).succeeded;
}

void XfceDesktopPicture::setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen)
{
    const QString path = imageFile.toLocalFile();
    // An absolute path never reads as an option.
    if (!imageFile.isLocalFile() || !path.startsWith(QLatin1Char('/')))
        throw tovrani::SimpleError::error(QStringLiteral("The desktop picture is not a local file: ") + imageFile.toString());
    // The name becomes one part of a property path: "DP-1" passes, while an empty name or one with
    // a slash or space is refused.
    static const QRegularExpression connectorName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!connectorName.match(screen.name).hasMatch())
        throw tovrani::SimpleError::error(QStringLiteral("XFCE has no backdrop for the monitor \u201C%1\u201D").arg(screen.name));

    const DesktopCommandResult listing = m_runner.run(xfconfQuery, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    if (!listing.succeeded)
        throw tovrani::SimpleError::error(QStringLiteral("xfconf-query could not list the desktop settings: ") + listing.errorText);
    // At most nine digits are accepted, so the number fits an int (999999999 is below 2147483647).
    // For "DP-1", "/backdrop/screen0/monitorDP-1/workspace2/last-image" gives 2.
    const QRegularExpression imageProperty(
        QStringLiteral("^/backdrop/screen[0-9]+/monitor%1/workspace([0-9]{1,9})/last-image$").arg(QRegularExpression::escape(screen.name)));
    std::vector<std::pair<int, QString>> found;
    for (const QByteArray& line : listing.output.split('\n')) {
        const QString property = QString::fromUtf8(line).trimmed();
        if (const QRegularExpressionMatch match = imageProperty.match(property); match.hasMatch())
            found.emplace_back(match.captured(1).toInt(), property);
    }
    // Sorts by number, as text order would put 10 before 2. When maxCalls cuts the list, the
    // lowest workspaces stay; equal numbers keep the listing's order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList properties;
    for (const auto& [workspace, property] : found)
        if (workspace < maxWorkspaces && properties.size() < maxCalls)
            properties << property;
    QStringList create;
    // Also true when every match lies at or beyond maxWorkspaces. The tool needs -n and a type to
    // create a property; for existing ones these options stay out.
    if (properties.isEmpty()) {
        properties << QStringLiteral("/backdrop/screen0/monitor%1/workspace0/last-image").arg(screen.name);
        create = {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string")};
    }
    for (const QString& property : properties) {
        const QStringList arguments =
            QStringList{QStringLiteral("-c"), channel, QStringLiteral("-p"), property} + create + QStringList{QStringLiteral("-s"), path};
        // The first refusal ends the loop, and properties already written keep the new picture.
        const DesktopCommandResult result = m_runner.run(xfconfQuery, arguments);
        if (!result.succeeded)
            throw tovrani::SimpleError::error(QStringLiteral("xfconf-query refused the desktop picture: ") + result.errorText);
    }
}

} // namespace platform
