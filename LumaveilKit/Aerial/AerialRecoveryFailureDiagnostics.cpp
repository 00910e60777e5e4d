/*
 * Keeps one small JSON record of the last aerial recovery failure and counts repair attempts.
 * recordFailure reduces an exception to a domain, a code and a kind, drops resource paths of an
 * unexpected form, and writes the file only if it differs from the stored failure. Everything read
 * back passes readValidatedRecord, which yields a complete record or nothing. The message text of
 * an exception is not stored. The repair budget at the end works in memory and does not touch the
 * file.
 */
#include "LumaveilKit/Aerial/AerialRecoveryFailureDiagnostics.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <array>

namespace lumaveil {

namespace {

using Diagnostics = AerialRecoveryFailureDiagnostics;

// Both lists are checked again on reading. recordFailure stores aerialErrorDomain and the kind of
// an AerialError without a lookup, so both have to appear here; otherwise the written record would
// be refused by readValidatedRecord, and neither loaded nor recognised as a repeat.
constexpr std::array allowedDomains{"Lumaveil.AerialError", "NSURLErrorDomain", "NSCocoaErrorDomain", "NSPOSIXErrorDomain", "other"};
constexpr std::array allowedKinds{
    "invalidManifest", "invalidIndex", "maxWallpapersReached", "wallpaperNotFound", "legacySystemUnavailable", "daemonUnavailable", "systemError"};

template <size_t N>
bool contains(const std::array<const char*, N>& list, const QString& value)
{
    for (const char* item : list) {
        if (value == QLatin1String(item))
            return true;
    }
    return false;
}

// Converts to UTC and drops fractions of a second: 12:00:00.750 at +02:00 is written as 10:00:00Z.
QString isoDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// The pattern checks only the shape, and isValid() the calendar: month 13 passes the first and
// fails the second. An offset such as +02:00 is accepted and converted to UTC.
std::optional<QDateTime> parseISODate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

// These names are stored in the record, and stepFromName compares against them, so renaming one
// makes records that carry the old name unreadable.
QString Diagnostics::stepName(Step step)
{
    switch (step) {
    case Step::validation: return QStringLiteral("validation");
    case Step::catalogResolution: return QStringLiteral("catalogResolution");
    case Step::catalogDownload: return QStringLiteral("catalogDownload");
    case Step::downloadCooldown: return QStringLiteral("downloadCooldown");
    case Step::mediaPreparation: return QStringLiteral("mediaPreparation");
    case Step::mediaPublication: return QStringLiteral("mediaPublication");
    case Step::catalogPublication: return QStringLiteral("catalogPublication");
    case Step::serviceRefresh: return QStringLiteral("serviceRefresh");
    case Step::selectionWrite: return QStringLiteral("selectionWrite");
    case Step::selectionVerification: return QStringLiteral("selectionVerification");
    }
    return {};
}

// Inverts stepName by trying each value, which relies on Step counting up from 0 without gaps and
// on selectionVerification being its last value. A step added after that one would be written but
// not read back.
std::optional<Diagnostics::Step> Diagnostics::stepFromName(const QString& name)
{
    for (int raw = 0; raw <= int(Step::selectionVerification); ++raw) {
        if (stepName(Step(raw)) == name)
            return Step(raw);
    }
    return std::nullopt;
}

// nullopt means the error is a cancellation and not a failure to record. An exception of a type
// not tested here ends as "other" with code 1.
std::optional<std::pair<QString, std::int64_t>> Diagnostics::generalForm(const std::exception& error)
{
    if (dynamic_cast<const tovrani::CancellationError*>(&error))
        return std::nullopt;
    if (const auto* aerial = dynamic_cast<const AerialError*>(&error))
        return std::pair{QLatin1String(aerialErrorDomain), std::int64_t(aerial->code())};
    if (const auto* network = dynamic_cast<const AerialNetworkError*>(&error)) {
        // A cancelled request arrives as a network error, so it has to be told apart by its code.
        if (network->code() == AerialNetworkError::cancelledCode)
            return std::nullopt;
        return std::pair{QStringLiteral("NSURLErrorDomain"), std::int64_t(network->code())};
    }
    if (const auto* file = dynamic_cast<const AerialFileError*>(&error))
        return std::pair{QStringLiteral("NSPOSIXErrorDomain"), std::int64_t(file->posixCode())};
    if (dynamic_cast<const AerialJSONError*>(&error))
        return std::pair{QStringLiteral("other"), std::int64_t(4864)};
    return std::pair{QStringLiteral("other"), std::int64_t(1)};
}

// Lets through only an absolute path to a resources-N-N-N.tar file with plain ASCII directory
// names; others become nullopt. "/a/resources-1-2-3.tar" passes, while "/my
// dir/resources-1-2-3.tar" fails on the space. The limit of 1024 counts UTF-8 bytes before
// trimming.
std::optional<QString> Diagnostics::sanitizedResourcePath(const std::optional<QString>& path)
{
    if (!path || path->toUtf8().size() > 1024)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    static const QRegularExpression shape(QStringLiteral("^/(?:[A-Za-z0-9._-]+/)*resources-[0-9]+-[0-9]+-[0-9]+\\.tar$"));
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern allows dots in directory names, so "/a/../resources-1-2-3.tar" gets past it.
    // Comparing whole components refuses that path but keeps a name such as "a..b".
    if (trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QStringLiteral("..")))
        return std::nullopt;
    return trimmed;
}

// This JSON type sorts its keys, so the order of the assignments does not show in the text. Unset
// paths are left out and not written as null.
QByteArray Diagnostics::encode(const Record& record)
{
    nlohmann::json json = nlohmann::json::object();
    json["schemaVersion"] = record.schemaVersion;
    json["recordedAt"] = isoDate(record.recordedAt).toStdString();
    json["step"] = stepName(record.step).toStdString();
    json["errorDomain"] = record.errorDomain.toStdString();
    json["errorCode"] = record.errorCode;
    json["errorKind"] = record.errorKind.toStdString();
    if (record.expectedResourcePath)
        json["expectedResourcePath"] = record.expectedResourcePath->toStdString();
    if (record.bundledResourcePath)
        json["bundledResourcePath"] = record.bundledResourcePath->toStdString();
    if (record.installedResourcePath)
        json["installedResourcePath"] = record.installedResourcePath->toStdString();
    json["repairAttempts"] = record.repairAttempts;
    const std::string text = json.dump(2);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// All or nothing: an unreadable file, a missing field or a value out of bounds gives nullopt,
// which callers treat like having no record.
std::optional<Diagnostics::Record> Diagnostics::readValidatedRecord(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than the limit reveals an oversized file without loading the rest
    // of it.
    const QByteArray data = file.read(maxRecordBytes + 1);
    file.close();
    if (data.size() > maxRecordBytes || !tovrani::NestingCheck::jsonFits(data))
        return std::nullopt;
    try {
        const auto json = nlohmann::json::parse(data.constBegin(), data.constEnd());
        if (!json.is_object())
            return std::nullopt;
        auto text = [&](const char* key) -> std::optional<QString> {
            const auto found = json.find(key);
            if (found == json.end() || !found->is_string())
                return std::nullopt;
            return QString::fromStdString(found->get<std::string>());
        };
        auto integer = [&](const char* key) -> std::optional<std::int64_t> {
            const auto found = json.find(key);
            if (found == json.end() || !found->is_number_integer())
                return std::nullopt;
            return found->get<std::int64_t>();
        };
        // Absent and null both mean unset. A value of another type also returns nullopt, so
        // `valid` is what tells the caller that the record is malformed.
        auto optionalText = [&](const char* key, bool& valid) -> std::optional<QString> {
            const auto found = json.find(key);
            if (found == json.end() || found->is_null())
                return std::nullopt;
            if (!found->is_string()) {
                valid = false;
                return std::nullopt;
            }
            return QString::fromStdString(found->get<std::string>());
        };
        Record record;
        const auto schema = integer("schemaVersion");
        const auto recordedAt = text("recordedAt");
        const auto step = text("step");
        const auto domain = text("errorDomain");
        const auto code = integer("errorCode");
        const auto kind = text("errorKind");
        const auto attempts = integer("repairAttempts");
        if (!schema || !recordedAt || !step || !domain || !code || !kind || !attempts)
            return std::nullopt;
        const auto date = parseISODate(*recordedAt);
        const auto stepValue = stepFromName(*step);
        if (!date || !stepValue)
            return std::nullopt;
        bool valid = true;
        record.schemaVersion = *schema;
        record.recordedAt = *date;
        record.step = *stepValue;
        record.errorDomain = *domain;
        record.errorCode = *code;
        record.errorKind = *kind;
        record.expectedResourcePath = optionalText("expectedResourcePath", valid);
        record.bundledResourcePath = optionalText("bundledResourcePath", valid);
        record.installedResourcePath = optionalText("installedResourcePath", valid);
        record.repairAttempts = *attempts;
        if (!valid || record.schemaVersion != 1 || !contains(allowedDomains, record.errorDomain) || !contains(allowedKinds, record.errorKind))
            return std::nullopt;
        // A path has to equal its own sanitized form. One with a leading space is refused here,
        // because trimming would change it, whereas recordFailure would have stored it trimmed.
        for (const auto* path : {&record.expectedResourcePath, &record.bundledResourcePath, &record.installedResourcePath}) {
            if (*path && sanitizedResourcePath(*path) != *path)
                return std::nullopt;
        }
        return record;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

QString Diagnostics::defaultFilePath(const platform::SystemRoot& root)
{
    return root.resolve(QStringLiteral("~/Library/Application Support/com.tovrani.Lumaveil/Diagnostics/native-wallpaper-last-failure.json"));
}

std::optional<QByteArray> Diagnostics::loadLastFailure()
{
    return loadLastFailure(defaultFilePath(platform::SystemRoot::fromEnvironment()));
}

// Encodes the validated record anew instead of returning the file's bytes, so extra keys in the
// file do not come through and the date is always in UTC.
std::optional<QByteArray> Diagnostics::loadLastFailure(const QString& filePath)
{
    const auto record = readValidatedRecord(filePath);
    if (!record)
        return std::nullopt;
    return encode(*record);
}

void Diagnostics::recordFailure(const std::exception& error, Step step, const std::optional<QString>& expectedResourcePath,
    const std::optional<QString>& bundledResourcePath, const std::optional<QString>& installedResourcePath, std::int64_t repairAttempts,
    const QDateTime& recordedAt, const QString& filePath)
{
    // Returning here leaves an earlier failure's record in place.
    if (step == Step::downloadCooldown)
        return;
    const auto general = generalForm(error);
    if (!general)
        return;
    Record record;
    record.recordedAt = recordedAt;
    record.step = step;
    // Only an AerialError has a kind of its own; the rest share "systemError" and are told apart
    // by domain and code.
    if (const auto* aerial = dynamic_cast<const AerialError*>(&error)) {
        record.errorDomain = QLatin1String(aerialErrorDomain);
        record.errorKind = aerial->kindName();
    } else {
        record.errorKind = QStringLiteral("systemError");
        record.errorDomain = contains(allowedDomains, general->first) ? general->first : QStringLiteral("other");
    }
    record.errorCode = general->second;
    record.expectedResourcePath = sanitizedResourcePath(expectedResourcePath);
    record.bundledResourcePath = sanitizedResourcePath(bundledResourcePath);
    record.installedResourcePath = sanitizedResourcePath(installedResourcePath);
    record.repairAttempts = repairAttempts;

    // The date and the attempt count are left out of the comparison. When the same failure
    // repeats, the file therefore keeps the date and count of its first occurrence.
    if (const auto stored = readValidatedRecord(filePath)) {
        if (stored->step == record.step && stored->errorDomain == record.errorDomain && stored->errorCode == record.errorCode
            && stored->errorKind == record.errorKind && stored->expectedResourcePath == record.expectedResourcePath
            && stored->bundledResourcePath == record.bundledResourcePath && stored->installedResourcePath == record.installedResourcePath)
            return;
    }
    // The directory has to exist before the file is written; the modes 0700 and 0600 give access
    // to the owner alone. A failed write is logged and not passed on, so it cannot replace the
    // failure being handled.
    try {
        AerialFiles::makeDirectories(QFileInfo(filePath).path(), 0700);
        AerialFiles::writeAtomically(filePath, encode(record), 0600);
    } catch (const std::exception& error) {
        // This `error` hides the parameter of the same name: the log tells why writing failed, not
        // what was to be recorded.
        tovrani::logWarn(QStringLiteral("Could not keep the aerial recovery failure record: ") + tovrani::AppLogger::errorText(error));
    }
}

// Returns whether another repair may be tried. Attempts count towards the limit while both
// signature and request ID stay the same, two unset IDs being equal; a change of either starts
// again from 0. With a limit of 2, three equal calls give true, true, false, and a new signature
// then gives true.
bool AerialRepairBudget::registerAttempt(const QString& newSignature, const std::optional<QUuid>& newRecoveryRequestID)
{
    const bool same = signature && *signature == newSignature && recoveryRequestID == newRecoveryRequestID;
    if (!same)
        attemptCount = 0;
    signature = newSignature;
    recoveryRequestID = newRecoveryRequestID;
    // A refused call leaves the count at the limit, so further equal calls are refused as well.
    if (attemptCount < limit) {
        ++attemptCount;
        return true;
    }
    return false;
}

} // namespace lumaveil
