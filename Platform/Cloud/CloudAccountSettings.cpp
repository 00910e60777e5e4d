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

DefaultsCloudAccountSettings::DefaultsCloudAccountSettings(std::shared_ptr<UserDefaults> suite)
    : m_suite(std::move(suite))
    , m_knownSignedOut(m_suite->value(noAccountKey).toBool())
    , m_knownName(m_suite->value(userRecordNameKey).toString())
{
    // The suite also announces what it first reads from its file: only a stored account that differs from
    // the one seen before is a change.
    connect(m_suite.get(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == noAccountKey || key == userRecordNameKey)
            noticeStoredAccount();
    });
}

void DefaultsCloudAccountSettings::noticeStoredAccount()
{
    const bool signedOut = m_suite->value(noAccountKey).toBool();
    const QString name = m_suite->value(userRecordNameKey).toString();
    // The name being made on first use (here or in another process) is the same account getting its name.
    const bool renamed = !m_knownName.isEmpty() && name != m_knownName;
    const bool changed = signedOut != m_knownSignedOut || renamed;
    m_knownSignedOut = signedOut;
    m_knownName = name;
    if (changed)
        Q_EMIT accountChanged();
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
