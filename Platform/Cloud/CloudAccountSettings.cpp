#include "Platform/Cloud/CloudAccountSettings.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QRandomGenerator>

namespace platform {

namespace {

QString newUserRecordName()
{
    QString name = QStringLiteral("_");
    for (int i = 0; i < 4; ++i)
        name += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return name;
}

} // namespace

DefaultsCloudAccountSettings::DefaultsCloudAccountSettings(std::shared_ptr<UserDefaults> suite) : m_suite(std::move(suite))
{
    connect(m_suite.get(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == noAccountKey || key == userRecordNameKey)
            Q_EMIT accountChanged();
    });
}

std::shared_ptr<DefaultsCloudAccountSettings> DefaultsCloudAccountSettings::standard()
{
    return std::make_shared<DefaultsCloudAccountSettings>(std::make_shared<UserDefaults>(QStringLiteral("com.tovrani.Lumaveil")));
}

QString DefaultsCloudAccountSettings::userRecordName()
{
    const QString stored = m_suite->value(userRecordNameKey).toString();
    if (!stored.isEmpty())
        return stored;
    // Under the suite's lock, so two processes cannot make two names.
    return m_suite
        ->update(userRecordNameKey,
            [](QVariant& value) {
                if (value.toString().isEmpty()) {
                    value = newUserRecordName();
                    return true;
                }
                return false;
            })
        .toString();
}

bool DefaultsCloudAccountSettings::isSignedOut() const
{
    return m_suite->value(noAccountKey).toBool();
}

void DefaultsCloudAccountSettings::setSignedOut(bool signedOut)
{
    m_suite->setValue(noAccountKey, signedOut);
}

} // namespace platform
