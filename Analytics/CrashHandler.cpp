/*
 * Writes a text report when a fatal signal hits the process, and tidies up reports that an earlier
 * process left unfinished. installCrashHandler() does the allocating work in advance and keeps the
 * results in fixed buffers. On a signal, onFatalSignal() lets one thread become the writer, and
 * writeReport() fills a hidden temporary file that gets its final name at the end. A file still
 * under the temporary name is thus an unfinished report, which completeUnfinishedReports()
 * completes or removes. Code reached from the handler must not allocate, take locks or use Qt.
 */
#include "Analytics/CrashHandler.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovrani {

namespace {

struct FatalSignal {
    int number;
    const char* name;
    const char* description;
};

// This table drives both the registration and the names in the report, so a signal added here is
// handled and described without further changes.
constexpr FatalSignal fatalSignals[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault"},
    {SIGABRT, "SIGABRT", "Abort trap"},
    {SIGBUS, "SIGBUS", "Bus error"},
    {SIGFPE, "SIGFPE", "Floating point exception"},
    {SIGILL, "SIGILL", "Illegal instruction"},
};

// Everything the handler needs lives here, filled in before any signal can arrive.
struct CrashState {
    char folder[PATH_MAX] = {};
    char processName[256] = {};
    char header[8192] = {};
    size_t headerLength = 0;
    char osVersion[512] = {};
    // Deeper stacks are cut at 128 frames.
    void* frames[128] = {};
    // The extra 512 bytes hold the file name: at most 255 bytes of process name plus date, process
    // id and suffixes, about 300 in all.
    char path[PATH_MAX + 512] = {};
    char temporaryPath[PATH_MAX + 512] = {};
    // Scratch space that writeReport() uses for the file name first and then for each block of
    // lines.
    char text[1024] = {};
    char mapsChunk[4096] = {};
    char mapsLine[1024] = {};
};

CrashState state;
// The handler needs a stack of its own to report a stack overflow, when the normal one has no room
// left.
alignas(16) char alternateStack[128 * 1024];
std::atomic<bool> installed{false};
// The thread writing the report, 0 before one is written.
std::atomic<pid_t> writer{0};
// A lock inside the atomic could already be held by the interrupted thread, and the handler would
// then wait for it forever.
static_assert(std::atomic<pid_t>::is_always_lock_free);

// A fixed-size text buffer filled without allocation.
class Text {
public:
    // Starting a Text empties the buffer, so an earlier Text on the same buffer loses its content.
    // The capacity must be at least 1.
    Text(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) { m_buffer[0] = '\0'; }

    Text& add(const char* text)
    {
        // One byte stays reserved for the terminator; text that does not fit is cut off silently.
        while (*text && m_length + 1 < m_capacity)
            m_buffer[m_length++] = *text++;
        m_buffer[m_length] = '\0';
        return *this;
    }

    Text& add(uint64_t number, int width = 0)
    {
        char digits[24];
        int count = 0;
        // Digits come out lowest first and are reversed below. The do-while makes 0 print as "0";
        // 7 with width 2 gives "07". A 64-bit number has at most 20 digits, so 24 bytes are
        // enough.
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0);
        for (int pad = count; pad < width; ++pad)
            add("0");
        char reversed[24];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        return add(reversed);
    }

    Text& addHex(uintptr_t number)
    {
        char digits[2 + 2 * sizeof(uintptr_t) + 1];
        digits[0] = '0';
        digits[1] = 'x';
        // Takes four bits at a time from the top, so the width is fixed: on a 64-bit system the
        // address 0 prints as "0x" and sixteen zeros.
        for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i)
            digits[2 + i] = "0123456789abcdef"[(number >> (4 * (2 * sizeof(uintptr_t) - 1 - i))) & 0xF];
        digits[sizeof(digits) - 1] = '\0';
        return add(digits);
    }

    const char* data() const { return m_buffer; }
    size_t length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
};

void writeAll(int fd, const char* data, size_t length)
{
    // write() may accept only part of the data, so the rest is tried again, as is a call
    // interrupted by a signal. Any other failure ends the section silently, since the handler has
    // nowhere to report it.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const Text& text)
{
    writeAll(fd, text.data(), text.length());
}

struct CivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
CivilTime civilTime(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: -1 gives day 0 and
    // rest -1, which becomes day -1 and second 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves day 0 to 1 March of year 0, so that the leap day falls at the end of a counted year.
    // For 0 seconds, days is 719468, era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306; mp
    // is 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, hence the added
    // 1.
    const int64_t year = int64_t(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60)};
}

// Copies the executable mappings of /proc/self/maps.
void writeBinaryImages(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    // Kept across reads, because a line can begin in one chunk and end in the next.
    size_t lineLength = 0;
    for (;;) {
        const ssize_t count = ::read(maps, state.mapsChunk, sizeof state.mapsChunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            const char c = state.mapsChunk[i];
            // Bytes beyond the line buffer are dropped, but the scan goes on to the newline so
            // that the next line starts cleanly.
            if (lineLength + 1 < sizeof state.mapsLine)
                state.mapsLine[lineLength++] = c;
            if (c != '\n')
                continue;
            // "start-end perms offset dev inode path": keep lines whose permissions include x.
            const char* space = static_cast<const char*>(std::memchr(state.mapsLine, ' ', lineLength));
            // In "7f00-7f10 r-xp ..." space[1] is r, space[2] is - and space[3] is x. The length
            // check keeps space[3] inside the line.
            if (space && size_t(space - state.mapsLine) + 4 < lineLength && space[3] == 'x')
                writeAll(fd, state.mapsLine, lineLength);
            lineLength = 0;
        }
    }
    ::close(maps);
}

const FatalSignal* describe(int number)
{
    for (const FatalSignal& candidate : fatalSignals) {
        if (candidate.number == number)
            return &candidate;
    }
    return nullptr;
}

void writeReport(int number, const siginfo_t* info)
{
    const FatalSignal* fatal = describe(number);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime time = civilTime(int64_t(now.tv_sec));
    const pid_t pid = getpid();

    Text name(state.text, sizeof state.text);
    name.add(state.processName)
        .add("-")
        .add(uint64_t(time.year), 4)
        .add("-")
        .add(time.month, 2)
        .add("-")
        .add(time.day, 2)
        .add("-")
        .add(time.hour, 2)
        .add(time.minute, 2)
        .add(time.second, 2)
        .add("-")
        .add(uint64_t(pid))
        .add(".crash");
    Text path(state.path, sizeof state.path);
    // Both paths must be built before `line` below reuses state.text, which still holds the name.
    path.add(state.folder).add("/").add(name.data());
    Text temporary(state.temporaryPath, sizeof state.temporaryPath);
    temporary.add(state.folder).add("/.").add(name.data()).add(".tmp");

    // The leading dot and ".tmp" mark the report as unfinished. If the file cannot be created, for
    // example because the folder is missing, no report is written.
    const int fd = ::open(temporary.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The header comes first, then the date: completeUnfinishedReports() looks for both to decide
    // whether a cut-off file is worth keeping.
    writeAll(fd, state.header, state.headerLength);

    Text line(state.text, sizeof state.text);
    line.add("Parent Process:      [").add(uint64_t(getppid())).add("]\n");
    line.add("Date/Time:           ")
        .add(uint64_t(time.year), 4)
        .add("-")
        .add(time.month, 2)
        .add("-")
        .add(time.day, 2)
        .add(" ")
        .add(time.hour, 2)
        .add(":")
        .add(time.minute, 2)
        .add(":")
        .add(time.second, 2)
        .add(".")
        .add(uint64_t(now.tv_nsec / 1000), 6)
        .add(" +0000\n");
    writeText(fd, line);
    writeAll(fd, state.osVersion, std::strlen(state.osVersion));

    Text exception(state.text, sizeof state.text);
    exception.add("\nException Type:  ")
        .add(fatal ? fatal->name : "signal")
        .add(" (")
        .add(fatal ? fatal->description : "fatal signal")
        .add(")\nException Codes: signal ")
        .add(uint64_t(number))
        .add(", code ")
        .add(uint64_t(info ? uint32_t(info->si_code) : 0))
        .add(", address ")
        .addHex(info ? uintptr_t(info->si_addr) : 0)
        .add("\nTermination Signal: ")
        .add(fatal ? fatal->description : "fatal signal")
        .add(": ")
        .add(uint64_t(number))
        .add("\nCrashed Thread:  ")
        .add(uint64_t(syscall(SYS_gettid)))
        .add("\n\nThread 0 Crashed:\n");
    writeText(fd, exception);
    const int frameCount = backtrace(state.frames, int(std::size(state.frames)));
    // Writes straight to the descriptor; backtrace_symbols() would allocate its result with
    // malloc, whose state may be damaged after a crash.
    backtrace_symbols_fd(state.frames, frameCount, fd);
    writeAll(fd, "\nBinary Images:\n", 16);
    writeBinaryImages(fd);
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.data(), path.data());
}

void onFatalSignal(int number, siginfo_t* info, void*)
{
    const auto self = pid_t(syscall(SYS_gettid));
    pid_t current = 0;
    // The first thread to swap its id for 0 writes the report. On failure `current` receives the
    // writer's id, which tells another thread's signal from a second one on the writer itself.
    if (writer.compare_exchange_strong(current, self)) {
        writeReport(number, info);
    } else if (current != self) {
        // Another thread is writing the report and ends the process when it is done: this one waits, so
        // that the report is finished first. A writer that hangs keeps the process at most ten seconds.
        const timespec pause{0, 10 * 1000 * 1000};
        for (int waited = 0; waited < 1000; ++waited)
            nanosleep(&pause, nullptr);
    }
    // The writer itself failed while writing: its report stays unfinished for the next start to complete.
    // The default action ends the process once the signal is delivered again (at return for a fault, from
    // the pending raise otherwise).
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// Whether the unfinished report at `path` may still be written: its process runs and wrote it lately.
bool mayStillBeWritten(const QFileInfo& file, pid_t pid)
{
    // An id too large for int is read as 0 and counts as ended; kill() with 0 would ask about the
    // caller's own process group. A file bearing this process's own id is not waited for either.
    if (pid <= 0 || pid == getpid())
        return false;
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
    // exists but belongs to another user.
    const bool running = ::kill(pid, 0) == 0 || errno == EPERM;
    // The age limit covers process ids that have been reused: a file last written 60 or more
    // seconds ago is treated as abandoned even if its id is running.
    return running && file.lastModified().secsTo(QDateTime::currentDateTime()) < 60;
}

void copyInto(char* target, size_t capacity, const QByteArray& value)
{
    // Values that are too long are cut to leave room for the terminator, so the handler can rely
    // on terminated strings.
    const size_t length = std::min(capacity - 1, size_t(value.size()));
    std::memcpy(target, value.constData(), length);
    target[length] = '\0';
}

} // namespace

void completeUnfinishedReports(const QString& folder)
{
    // From ".demo-4321.crash.tmp" the first group takes the final name "demo-4321.crash" and the
    // second the process id 4321.
    static const QRegularExpression unfinished(QStringLiteral("^\\.(.+-(\\d+)\\.crash)\\.tmp$"));
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral(".*.crash.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = unfinished.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink() || mayStillBeWritten(entry, pid_t(match.captured(2).toInt())))
            continue;
        // The read below covers the largest header plus the block of text after it, so the date
        // line is within reach even when the header fills its buffer.
        QFile file(entry.filePath());
        // A report is told by its header and date; one cut short before them says nothing.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(sizeof state.header + 1024) : QByteArray();
        file.close();
        const QString target = dir.filePath(match.captured(1));
        // A file that cannot be opened yields an empty head and is removed as well.
        if (!head.startsWith("Incident Identifier: ") || !head.contains("\nDate/Time:") || QFileInfo::exists(target)) {
            if (!QFile::remove(entry.filePath()))
                tovrani::logWarn(QStringLiteral("Could not remove the unfinished crash report ") + entry.filePath());
            continue;
        }
        if (file.open(QIODevice::Append)) {
            file.write("\n[The report ends here: the process ended before it was written in full.]\n");
            file.close();
        }
        // Runs even if the closing line could not be added. QFile::rename() does not overwrite an
        // existing file.
        if (!QFile::rename(entry.filePath(), target))
            tovrani::logWarn(QStringLiteral("Could not put the unfinished crash report %1 in place").arg(entry.filePath()));
    }
}

void installCrashHandler(const CrashHandlerInfo& info)
{
    // Runs before this process registers its handlers. Later installs skip it.
    if (!installed.load())
        completeUnfinishedReports(info.reportsFolder);
    // Block the signals while the shared state changes, so no handler sees it half-written.
    sigset_t fatalSet;
    sigemptyset(&fatalSet);
    for (const FatalSignal& fatal : fatalSignals)
        sigaddset(&fatalSet, fatal.number);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &fatalSet, &previousMask);

    // encodeName() gives the bytes the file system expects, since the handler passes them to
    // open() without Qt.
    copyInto(state.folder, sizeof state.folder, QFile::encodeName(info.reportsFolder));
    copyInto(state.processName, sizeof state.processName, info.processName.toUtf8());

    char executable[PATH_MAX] = {};
    // readlink() adds no terminator, so one byte is held back for it. On failure the path stays
    // empty.
    const ssize_t executableLength = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (executableLength > 0)
        executable[executableLength] = '\0';
#if defined(__x86_64__)
    const char* codeType = "X86-64";
#elif defined(__aarch64__)
    const char* codeType = "ARM-64";
#else
    const char* codeType = "Unknown";
#endif
    const QByteArray incident = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    const QByteArray header = "Incident Identifier: " + incident + "\nProcess:             " + info.processName.toUtf8() + " ["
                              + QByteArray::number(getpid()) + "]\nPath:                " + QByteArray(executable)
                              + "\nIdentifier:          " + info.bundleIdentifier.toUtf8() + "\nVersion:             " + info.version.toUtf8()
                              + "\nCode Type:           " + codeType + "\n";
    copyInto(state.header, sizeof state.header, header);
    // Measured after the copy, because a long header may have been cut.
    state.headerLength = std::strlen(state.header);

    utsname system{};
    QByteArray os = "OS Version:          Linux\nReport Version:      1\n";
    if (::uname(&system) == 0)
        os = QByteArray("OS Version:          ") + system.sysname + " " + system.release + " (" + system.machine + ")\nReport Version:      1\n";
    copyInto(state.osVersion, sizeof state.osVersion, os);

    // exchange() lets only one caller register the handlers, even if two threads install at once.
    if (!installed.exchange(true)) {
        // backtrace() loads its unwinder on first use; do that now rather than inside the handler.
        void* warmUp[4];
        backtrace(warmUp, 4);

        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        // An alternate stack belongs to the thread that sets it, so this one serves the thread
        // making the first install.
        sigaltstack(&stack, nullptr);

        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // Kept for every thread (no SA_RESETHAND): a second thread's fault waits for the report.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // With an empty mask, a different fatal signal can interrupt the handler. On the writer
        // thread that nested call finds its own id in `writer` and goes straight to the default
        // action.
        sigemptyset(&action.sa_mask);
        for (const FatalSignal& fatal : fatalSignals)
            sigaction(fatal.number, &action, nullptr);
    }
    // A signal held back meanwhile is delivered now and finds the state complete.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

} // namespace tovrani
