/*
 * Checks the logger from the text of a line to the record that reaches the sink, then the reading
 * of lines back from a journal. Logging tests share a fixture that captures records and resets the
 * process-wide configuration, so each test reads what it has just logged. Export tests write a
 * small journal with known ages, point the export at it and wait for the asynchronous fetch. The
 * last test runs in a child process, because it is about what happens while the program exits.
 */
#include "TovraniFoundation/AppLogger.h"

#include "Platform/Log/LogExport.h"
#include "Platform/Log/LogSink.h"
#include "Testing/JournalFixture.h"
#include "TovraniFoundation/Bundle.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tovrani;
using AppLogger::Configuration;
using AppLogger::LogLevel;
using platform::LogPriority;

namespace {

// Restores the logger's configuration after a test changes it.
class LoggerTest : public ::testing::Test {
protected:
    // The setter takes no logger object: the configuration belongs to the whole process. Resetting
    // it on both sides keeps a test independent of whatever ran before it.
    void SetUp() override { AppLogger::setConfigurationForTesting(AppLogger::defaultConfiguration()); }
    void TearDown() override { AppLogger::setConfigurationForTesting(AppLogger::defaultConfiguration()); }
    platform::ScopedLogCapture capture;
};

// Only the file varies, because emoji registration is looked up by file. The function text is
// expected back in full, as "void fox()", so a location made by hand is not shortened on its way
// to the sink.
LogLocation locationIn(const QString& file)
{
    LogLocation location;
    location.file = file;
    location.line = 42;
    location.function = QStringLiteral("void fox()");
    return location;
}

using PlainLog = void (*)(const LogMessage&, LogLocation);
using CategoryLog = void (*)(const LogMessage&, const QString&, const std::optional<QString>&, LogLocation);

// Each row names the same function twice; the two pointer types select the overload without and
// with a category. In the expected texts %1 stands for the file's last path component.
struct LevelRow {
    const char* name;
    PlainLog plain;
    CategoryLog withCategory;
    LogPriority priority;
    // Expected emoji part with no registration, with "🦊" registered, with "" registered.
    const char* unregistered;
    // A registered emoji replaces the level's own one but leaves the location part in place, so
    // debug, warning, error and critical still show file, line and function.
    const char* fox;
    // Registering an empty emoji removes the whole part, location included, at every level.
    const char* quiet;
};

// One combination of configuration and call arguments, with the bracketed tags it must put in
// front of the line.
struct TagRow {
    const char* name;
    Configuration configuration;
    std::optional<QString> category; // explicit category: the category form is called
    std::optional<QString> flow;
    const char* prefix;
    // The category stored in the record, without brackets. An explicit category takes the place of
    // the configured one here as well as in the prefix.
    const char* recordCategory;
};

} // namespace

// Runs the full product of the tables: 6 tag rows, 6 levels and 4 files give 144 logged lines,
// each checked as text and as record.
TEST_F(LoggerTest, LineFormatCoversEveryLevelEmojiRegistrationAndTag)
{
    const QString subsystem = AppLogger::defaultConfiguration().subsystem;
    const LevelRow levels[] = {
        {"debug", logDebug, logDebug, LogPriority::debug, "🐞 [%1:42] void fox() ", "🦊 [%1:42] void fox() ", ""},
        {"info", logInfo, logInfo, LogPriority::info, "", "🦊 ", ""},
        {"notice", logNotice, logNotice, LogPriority::notice, "📢 ", "🦊 ", ""},
        {"warning", logWarn, logWarn, LogPriority::warning, "⚠️ [%1:42] void fox() ", "🦊 [%1:42] void fox() ", ""},
        {"error", logError, logError, LogPriority::error, "❌ [%1:42] void fox() ", "🦊 [%1:42] void fox() ", ""},
        {"critical", logCritical, logCritical, LogPriority::critical, "🔥 [%1:42] void fox() ", "🦊 [%1:42] void fox() ", ""},
    };
    // An empty role, category or flow must leave no empty brackets behind: the "empty role" row
    // gives the same prefix as the row without a role, and "no tags" gives no prefix at all.
    const TagRow tags[] = {
        {"default", {subsystem, std::nullopt, "main"}, std::nullopt, std::nullopt, "[main] ", "main"},
        {"role", {subsystem, QStringLiteral("agent"), "main"}, std::nullopt, std::nullopt, "[agent][main] ", "main"},
        {"empty role", {subsystem, QString(), "main"}, std::nullopt, std::nullopt, "[main] ", "main"},
        {"no tags", {subsystem, std::nullopt, ""}, std::nullopt, std::nullopt, "", ""},
        {"explicit category and flow", {subsystem, QStringLiteral("agent"), "main"}, QStringLiteral("net"), QStringLiteral("F1"),
            "[agent][net][flow:F1] ", "net"},
        {"empty flow", {subsystem, std::nullopt, "main"}, QStringLiteral("net"), QString(), "[net] ", "net"},
    };

    // Registrations must outlast the configuration changes in the loop below, since they are made
    // once, before it. The paths are made up for this test, so the emoji do not show in lines that
    // other tests log.
    AppLogger::registerEmoji(QStringLiteral("🦊"), QStringLiteral("Tests/Fox.cpp"));
    registerLogEmoji(QStringLiteral(""), QStringLiteral("Tests/Quiet.cpp"));
    // Registered under the bare file name: matches nothing.
    AppLogger::registerEmoji(QStringLiteral("🦊"), QStringLiteral("Bare.cpp"));

    struct Registration {
        const char* file;
        // A pointer to member picks the column of LevelRow that applies to this file, so one loop
        // body serves all the cases.
        const char* LevelRow::*expected;
    };
    const Registration registrations[] = {
        {"Tests/Plain.cpp", &LevelRow::unregistered},
        {"Tests/Bare.cpp", &LevelRow::unregistered},
        {"Tests/Fox.cpp", &LevelRow::fox},
        {"Tests/Quiet.cpp", &LevelRow::quiet},
    };

    for (const TagRow& tag : tags) {
        AppLogger::setConfigurationForTesting(tag.configuration);
        for (const LevelRow& level : levels) {
            for (const Registration& registration : registrations) {
                // Without this the records of earlier combinations would still be there, and both
                // the count of one and records[0] would be wrong.
                capture.sink().clear();
                const QString file = QString::fromUtf8(registration.file);
                const LogLocation location = locationIn(file);
                // The plain form has no flow argument, so a row's flow matters only together with
                // an explicit category.
                if (tag.category)
                    level.withCategory("hello", *tag.category, tag.flow, location);
                else
                    level.plain("hello", location);

                // For the "role" row, the warning level and Tests/Fox.cpp this gives
                // "[agent][main] 🦊 [Fox.cpp:42] void fox() hello".
                const QString expected = QString::fromUtf8(tag.prefix)
                                         + QString::fromUtf8(level.*registration.expected).replace("%1", file.section(QLatin1Char('/'), -1))
                                         + "hello";
                const auto records = capture.records();
                SCOPED_TRACE(std::string(tag.name) + " / " + level.name + " / " + registration.file);
                // An ASSERT rather than an EXPECT, because the lines after it index the first
                // record.
                ASSERT_EQ(records.size(), 1);
                EXPECT_EQ(records[0].message, expected);
                EXPECT_EQ(records[0].priority, level.priority);
                EXPECT_EQ(records[0].subsystem, subsystem);
                EXPECT_EQ(records[0].category, QString::fromUtf8(tag.recordCategory));
                // The record keeps the path as given; only the message cuts it down to the file
                // name.
                EXPECT_EQ(records[0].file, file);
                EXPECT_EQ(records[0].line, 42);
                EXPECT_EQ(records[0].function, QStringLiteral("void fox()"));
            }
        }
    }
}

TEST_F(LoggerTest, CallerLocationAndAliasesReachTheSink)
{
    // Must stay directly above the logDebug call: __LINE__ + 1 is the line of that call, so even a
    // comment put between the two would make the test fail.
    const int line = __LINE__ + 1;
    logDebug("located");
    AppLogger::info(std::string("through the alias"));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].file, QStringLiteral("TovraniFoundation/AppLoggerTests.cpp"));
    EXPECT_EQ(records[0].line, line);
    // GoogleTest puts the body of a test into a method called TestBody, which is the function the
    // default location sees.
    EXPECT_TRUE(records[0].function.contains("TestBody"));
    EXPECT_TRUE(records[0].message.startsWith(QStringLiteral("[main] 🐞 [AppLoggerTests.cpp:%1] ").arg(line)));
    EXPECT_EQ(records[1].message, QStringLiteral("[main] through the alias"));
    EXPECT_EQ(records[0].subsystem, QStringLiteral("com.tovrani.lumaveil.tests"));
}

namespace {
// Logs from inside a coroutine body, where the compiler may report the function through its
// generated frame code.
QCoro::Task<int> loggingCoroutine(int value)
{
    logDebug("inside a coroutine");
    co_return value;
}
} // namespace

TEST_F(LoggerTest, CoroutineLinesNameTheFunctionNotItsFrame)
{
    // The returned 7 shows that the coroutine ran to its end, so its line has been logged before
    // the records are read.
    EXPECT_EQ(QCoro::waitFor(loggingCoroutine(7)), 7);
    ASSERT_EQ(capture.records().size(), 1);
    EXPECT_EQ(capture.records()[0].function, QStringLiteral("loggingCoroutine"));
}

namespace lumaveiltest {
struct Namer {
    int line = 0;
    void warn()
    {
        // The next line must remain the logWarn call, since the stored number is compared with the
        // one in the message.
        line = __LINE__ + 1;
        logWarn("named");
    }
};
} // namespace lumaveiltest

// First checks the shortening alone on signatures as compilers spell them, then one real call
// through the logger.
TEST_F(LoggerTest, LinesNameTheirFunctionShortlyNotByItsSignature)
{
    // The rows expect at most the innermost type and the function: Outer::Inner::name becomes
    // Inner::name, while a free function stands alone. Return types, template arguments,
    // parameters and lambda suffixes go. Operators are the delicate rows, because the "<" of
    // operator< opens no template list and the first parentheses of operator() belong to the name.
    const struct {
        const char* signature;
        const char* name;
    } rows[] = {
        {"tovrani::Task<void> tovrani::FeedbackManager::sendVote(VoteTarget, QString, bool, qint64)", "FeedbackManager::sendVote"},
        {"void tovrani::FeedbackTopicDetailModel::send(QString, std::shared_ptr<bool>)", "FeedbackTopicDetailModel::send"},
        {"QCoro::Task<std::vector<int, std::allocator<int> > > ns::Box<T>::items() const [with T = int]", "Box::items"},
        {"const QString& lumaveil::Outer::Inner::name() const", "Inner::name"},
        {"void {anonymous}::helper(int)", "helper"},
        {"void {anonymous}::Local::run()", "Local::run"},
        {"void (anonymous namespace)::helper(int)", "helper"},
        {"lumaveil::Player::advance()::<lambda()>", "Player::advance"},
        {"bool lumaveil::Version::operator<(const lumaveil::Version&) const", "Version::operator<"},
        {"lumaveil::Worker::operator()(int) const", "Worker::operator()"},
        {"tovrani::Task<int> lumaveil::A::load(lumaveil::A::load(QString)::_ZN8lumaveil1A4loadE7QString.Frame*)", "A::load"},
        {"int main(int, char**)", "main"},
        {"main", "main"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AppLogger::shortFunctionName(row.signature), QString::fromUtf8(row.name)) << row.signature;

    // The same rule from end to end: the namespace is gone from both the record's function and the
    // message.
    lumaveiltest::Namer namer;
    namer.warn();
    ASSERT_EQ(capture.records().size(), 1);
    EXPECT_EQ(capture.records()[0].function, QStringLiteral("Namer::warn"));
    EXPECT_EQ(capture.records()[0].message, QStringLiteral("[main] ⚠️ [AppLoggerTests.cpp:%1] Namer::warn named").arg(namer.line));
}

TEST_F(LoggerTest, ConfigureReplacesOnlyTheGivenFields)
{
    AppLogger::configure(QStringLiteral("com.example.sub"), QStringLiteral("helper"));
    // An absent argument keeps the present value, so this call changes the category and must leave
    // the subsystem and role of the call before it.
    AppLogger::configure(std::nullopt, std::nullopt, QStringLiteral("net"));
    auto configuration = AppLogger::configuration();
    EXPECT_EQ(configuration.subsystem, QStringLiteral("com.example.sub"));
    EXPECT_EQ(configuration.role, QStringLiteral("helper"));
    EXPECT_EQ(configuration.category, QStringLiteral("net"));
    logInfo("x");
    // value(0) gives a default record when nothing was captured, so a lost line shows as a failed
    // comparison instead of an index out of range.
    EXPECT_EQ(capture.records().value(0).message, QStringLiteral("[helper][net] x"));
    EXPECT_EQ(capture.records().value(0).subsystem, QStringLiteral("com.example.sub"));
}

TEST_F(LoggerTest, DefaultSubsystemFallsBackWithoutBundleIdentifier)
{
    // A bundle with neither identifier nor entries makes the default configuration use its
    // fallback subsystem.
    Bundle::setMainForTesting(Bundle(std::nullopt, {}));
    EXPECT_EQ(AppLogger::defaultConfiguration().subsystem, QString::fromLatin1(AppLogger::fallbackSubsystem));
    // Puts the program's own bundle back. This has to happen before the test ends, because
    // TearDown builds the default configuration from the main bundle.
    Bundle::setMainForTesting(std::nullopt);
    EXPECT_EQ(AppLogger::defaultConfiguration().subsystem, QStringLiteral("com.tovrani.lumaveil.tests"));
    EXPECT_EQ(AppLogger::defaultConfiguration().category, QStringLiteral("main"));
    EXPECT_FALSE(AppLogger::defaultConfiguration().role.has_value());
}

namespace {
class NamedError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("NamedError"); }
};
} // namespace

// The expected form is the type name, a colon, and the description on both sides of a dash.
TEST_F(LoggerTest, ErrorTextNamesTheTypeAndDescription)
{
    EXPECT_EQ(AppLogger::errorText(NamedError(QStringLiteral("Disk full"))), QStringLiteral("NamedError: Disk full – Disk full"));
    EXPECT_EQ(AppLogger::errorText(std::runtime_error("bad input")), QStringLiteral("std::runtime_error: bad input – bad input"));
    // A description that is only the type name is replaced by the domain-and-code form.
    EXPECT_EQ(AppLogger::errorText(std::exception()), QStringLiteral("std::exception: Error Domain=std::exception Code=0 \"std::exception\""));
    // The same replacement for one of our own errors, here caused by a message that happens to
    // equal the type name.
    EXPECT_EQ(
        AppLogger::errorText(NamedError(QStringLiteral("NamedError"))), QStringLiteral("NamedError: Error Domain=NamedError Code=0 \"NamedError\""));

    LogLocation location = locationIn(QStringLiteral("Tests/Errors.cpp"));
    // The exception must stop inside the call and come out as one error line at the given
    // location.
    catchAndLogErrors([] { throw NamedError(QStringLiteral("Disk full")); }, location);
    // A body that does not throw logs nothing, which is why one record is expected after two
    // calls.
    catchAndLogErrors([] {}, location);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].priority, LogPriority::error);
    EXPECT_EQ(records[0].message, QStringLiteral("[main] ❌ [Errors.cpp:42] void fox() NamedError: Disk full – Disk full"));
}

TEST(AppLoggerPredicate, BuildsOrJoinedEscapedTerms)
{
    using AppLogger::LogSource;
    EXPECT_EQ(AppLogger::predicate({}), QStringLiteral("eventType == logEvent"));
    // A source whose fields are both empty adds no term, so the result is the same as for no
    // sources.
    EXPECT_EQ(AppLogger::predicate({LogSource{QString(), QString()}}), QStringLiteral("eventType == logEvent"));
    // Each field that is present becomes a term of its own, also within one source: two sources
    // with three fields give three terms joined by OR.
    EXPECT_EQ(AppLogger::predicate({LogSource{QStringLiteral("com.a"), QStringLiteral("Agent")}, LogSource{QStringLiteral("com.b"), std::nullopt}}),
        QStringLiteral("(subsystem == \"com.a\") OR (process == \"Agent\") OR (subsystem == \"com.b\")"));
    // The raw subsystem is a"b\c; its quote and backslash are escaped so that they cannot end or
    // alter the quoted text.
    EXPECT_EQ(AppLogger::predicate({LogSource{QStringLiteral("a\"b\\c"), std::nullopt}}), QStringLiteral("(subsystem == \"a\\\"b\\\\c\")"));
}

namespace {

// QCoro::waitFor does not pass on an exception of the awaited task (it would wait forever), so the
// export is awaited through a wrapper that carries the exception out.
QCoro::Task<std::optional<QStringList>> capturing(QCoro::Task<QStringList> task, std::exception_ptr& error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        // error refers to a local of await(), which stays in place until waitFor returns.
        error = std::current_exception();
    }
    co_return std::nullopt;
}

QStringList await(QCoro::Task<QStringList> task)
{
    std::exception_ptr error;
    auto result = QCoro::waitFor(capturing(std::move(task), error));
    // Checked before the result is read: after an exception the result is empty, and value() would
    // throw std::bad_optional_access in place of the real error.
    if (error)
        std::rethrow_exception(error);
    return result.value();
}

// Points the export at a journal file made for the test.
class TestJournal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The journal list is global to the export, so it is cleared before the next test and before
    // the temporary folder goes.
    void TearDown() override { platform::LogExport::setJournalFilesForTesting({}); }

    // Each entry gives the process name, subsystem, message and age in seconds. The export is
    // pointed at the file only once it has been written.
    void write(const std::vector<tovrani::testing::JournalEntry>& entries)
    {
        const QString path = dir.filePath(QStringLiteral("test.journal"));
        ASSERT_TRUE(tovrani::testing::writeJournal(path, entries)) << "systemd-journal-remote is needed";
        platform::LogExport::setJournalFilesForTesting({path});
    }
    // Keeps what follows the first colon and space: "... testhost Lumaveil[42]: app" gives "app".
    // The colons in the time are not followed by a space, so they do not split the line.
    static QStringList messages(const QStringList& lines)
    {
        QStringList result;
        for (const QString& line : lines)
            result << line.section(QStringLiteral(": "), 1);
        return result;
    }

    QTemporaryDir dir;
};

} // namespace

TEST(AppLoggerExport, ExportedOutputSplitsAtEveryNewlineKindAndDropsEmptyLines)
{
    // The literal is broken after \x85 and \xa9 because a hexadecimal escape takes in every hex
    // digit that follows, and "five" and "eight" begin with one. The bytes are U+0085, U+2028 and
    // U+2029 in UTF-8.
    EXPECT_EQ(AppLogger::splitExportedLines("one\r\ntwo\n\n\vthree\fsix\rfour\xc2\x85"
                                            "five\xe2\x80\xa8seven\xe2\x80\xa9"
                                            "eight\n"),
        QStringList({"one", "two", "three", "six", "four", "five", "seven", "eight"}));
    // Bytes that are not valid UTF-8 discard the whole output, including the good line "ok" before
    // them.
    EXPECT_EQ(AppLogger::splitExportedLines("ok\n\xff\xfe\n"), QStringList());
}

TEST_F(TestJournal, ExportReadsOurSourcesWithPrefixesAndPrintsLikeJournalctl)
{
    // The first entry is 7260 seconds old, one minute outside the two-hour window used first. The
    // daemon has no subsystem, so only the process half of the predicate can find it.
    write({{"Lumaveil", "com.tovrani.Lumaveil", "old", 7200 + 60}, {"Lumaveil", "com.tovrani.Lumaveil", "app", 30},
        {"LumaveilWallpaper", "com.tovrani.Lumaveil.Wallpaper", "agent", 20}, {"LumaveilDaemon", "", "helper", 10},
        {"stranger", "com.example", "other", 5}});
    const QString predicate = QStringLiteral(R"((subsystem BEGINSWITH "com.tovrani.Lumaveil" OR process BEGINSWITH "LumaveilDaemon"))");
    const QStringList lines = await(AppLogger::fetchLogs(predicate, 2, 800, false));
    EXPECT_EQ(messages(lines), QStringList({"app", "agent", "helper"}));
    ASSERT_FALSE(lines.isEmpty());
    // Anchored at both ends, so the whole line is checked: local time with microseconds and
    // offset, host, process with its id, and message.
    EXPECT_TRUE(
        lines[0].contains(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d{4} testhost Lumaveil\[42\]: app$)"))))
        << lines[0].toStdString();
    EXPECT_EQ(messages(await(AppLogger::fetchLogs(QStringLiteral(R"(process == "stranger")"), 1))), QStringList({"other"}));
    // A limit keeps the newest lines but still returns them oldest first; a limit of 0 returns
    // none.
    EXPECT_EQ(messages(await(AppLogger::fetchLogs(QStringLiteral("eventType == logEvent"), 1, 2))), QStringList({"helper", "other"}));
    EXPECT_EQ(await(AppLogger::fetchLogs(QStringLiteral("eventType == logEvent"), 1, 0)), QStringList());
    // Three hours take in all five entries, and the last argument set to true lifts the limit of
    // 2.
    EXPECT_EQ(await(AppLogger::fetchLogs(QStringLiteral("eventType == logEvent"), 3, 2, true)).size(), 5);
}

TEST_F(TestJournal, ExportFailuresAreErrors)
{
    write({{"Lumaveil", "com.tovrani.Lumaveil", "app", 1}});
    // The journal itself is readable here, so the failure can only come from the unsupported
    // predicate.
    EXPECT_THROW(await(AppLogger::fetchLogs(QStringLiteral("messageType == error"), 1)), LogExportError);
    // The opposite case: a valid predicate on a file that was not made.
    platform::LogExport::setJournalFilesForTesting({dir.filePath(QStringLiteral("missing.journal"))});
    EXPECT_THROW(await(AppLogger::fetchLogs(QStringLiteral("eventType == logEvent"), 1)), LogExportError);
}

// An object that outlives main() (a static suite, a singleton) may log as it goes: the logger is still
// there. The child process makes such an object before the logger's first line, so it goes after the
// logger's own statics would.
TEST(AppLoggerDeathTest, AnObjectThatLogsWhileStaticObjectsGoAwayEndsTheProgramCleanly)
{
    // This style starts the test program afresh for the child, so lines logged by earlier tests
    // cannot have set up the logger already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The emoji is registered in the child alone, so the tests above still see the default emoji
    // for this file.
    EXPECT_EXIT(
        {
            struct LogsAsItGoes {
                // Runs within std::exit, and a crash at that point would replace the exit code 0
                // that is expected.
                ~LogsAsItGoes() { tovrani::logWarn(QStringLiteral("logged while the program's static objects go away")); }
            };
            static LogsAsItGoes late;
            tovrani::AppLogger::registerEmoji(QStringLiteral("\U0001F9EA"), QStringLiteral("TovraniFoundation/AppLoggerTests.cpp"));
            tovrani::logInfo(QStringLiteral("the logger's first line"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
