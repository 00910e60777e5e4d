/*
 * Holds what the user types and picks for a new feedback entry, checks it against length and size
 * limits, and sends it. Setters change the fields and emit changed(), from which a view re-reads
 * its state. pickFiles() runs the open panel and hands the chosen files to addPickedFiles(), which
 * notes paths and sizes but no contents. submit() starts submission(), which copies the form,
 * reads the files off the main thread, has the manager gather diagnostics and then create the
 * entry. The destructor clears a shared flag that the coroutines test before touching the form
 * again.
 */
#include "TovraniProduct/Feedback/CreateFeedbackModel.h"

#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Formatters.h"
#include "TovraniFoundation/GraphemeText.h"
#include "TovraniProduct/Feedback/FeedbackDiagnosticArchive.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace tovrani {

namespace {

// Counted in graphemes, not QChars; cut() applies it to the title and the description alike.
constexpr qsizetype maxTextLength = 1000;

QString bytesText(qint64 bytes)
{
    return ByteCountFormatter::fileBytes().string(bytes);
}

// Leading and trailing spaces and tabs; line breaks stay.
QString trimmedSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Separator_Space also covers the no-break space. A line break is a control character and
    // stops the trimming, so "\t Hi \n" becomes "Hi \n".
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Cuts between graphemes, so an emoji built from several code points is kept or dropped whole.
QString cut(const QString& text)
{
    return graphemeCount(text) > maxTextLength ? graphemePrefix(text, maxTextLength) : text;
}

// The bytes of one picked file as it is now: only a regular file, opened without waiting for a writer,
// and never more than `limit` bytes read (one more tells that it grew past it).
QByteArray readPickedFile(const SelectedFeedbackAttachment& attachment, qint64 limit)
{
    const auto refused = [&attachment](const QString& reason) {
        return Error(QStringLiteral("The file “%1” couldn’t be opened: %2").arg(attachment.filename, reason));
    };
    // Without O_NONBLOCK, opening a named pipe would hang until someone writes to it. O_NOCTTY
    // keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(attachment.url.toLocalFile()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw refused(QString::fromLocal8Bit(std::strerror(errno)));
    // Closes the descriptor on every way out, also when a later step throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // Asks the open descriptor, not the path, so the checks concern the very file read below even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0)
        throw refused(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(status.st_mode))
        throw refused(QStringLiteral("it is not a regular file."));
    if (status.st_size > limit)
        throw FeedbackDiagnosticArchive::ValidationError::fileTooLarge();
    // The spare byte lets an unchanged file finish without growing the buffer: for 100 bytes the
    // first read can fill 100 of 101, and the next returns 0 and ends the loop.
    QByteArray data(qsizetype(status.st_size + 1), Qt::Uninitialized);
    qint64 read = 0;
    for (;;) {
        // A full buffer means the file outgrew its reported size. The buffer must grow before the
        // next read, since a read of zero bytes returns 0 and would look like the end of the file.
        // It doubles from at least 4096 and stops at limit + 1.
        if (read == data.size()) {
            if (read > limit)
                throw FeedbackDiagnosticArchive::ValidationError::fileTooLarge();
            data.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(read * 2, 4096))));
        }
        const ssize_t n = ::read(fd, data.data() + read, std::size_t(data.size() - read));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw refused(QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        read += n;
    }
    if (read > limit)
        throw FeedbackDiagnosticArchive::ValidationError::fileTooLarge();
    data.truncate(qsizetype(read));
    return data;
}

QString errorText(const std::exception& error)
{
    const auto* described = dynamic_cast<const Error*>(&error);
    return described ? described->localizedDescription() : QString::fromUtf8(error.what());
}

} // namespace

// The crash reports are passed as a callable, so they are looked up when a bug is submitted and
// not when the form opens.
CreateFeedbackModel::CreateFeedbackModel(QObject* parent)
    : CreateFeedbackModel(
        FeedbackManager::shared(), DialogService::shared(), [] { return FeedbackCrashReports::forCurrentApp(); }, parent)
{
}

CreateFeedbackModel::CreateFeedbackModel(
    FeedbackManager& manager, DialogService& dialogs, std::function<std::optional<FeedbackCrashReports>()> crashReports, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_dialogs(dialogs)
    , m_crashReports(std::move(crashReports))
{
}

// Coroutines still waiting hold their own copy of the pointer, so they can read the flag after the
// model is gone.
CreateFeedbackModel::~CreateFeedbackModel()
{
    *m_alive = false;
}

// Any text other than "bug" selects a feature request.
void CreateFeedbackModel::setFeedbackType(const QString& type)
{
    const FeedbackCategory next = type == QLatin1String("bug") ? FeedbackCategory::bug : FeedbackCategory::feature;
    if (next == m_type)
        return;
    m_type = next;
    Q_EMIT changed();
}

// Emits even when the cut leaves the stored title as it was, so a view showing a longer text is
// told to read the kept one.
void CreateFeedbackModel::setTitle(const QString& text)
{
    m_title = cut(text);
    Q_EMIT changed();
}

void CreateFeedbackModel::setDescriptionText(const QString& text)
{
    m_description = cut(text);
    Q_EMIT changed();
}

// Stored as typed; submission() trims it and sends an empty one as no email.
void CreateFeedbackModel::setEmail(const QString& text)
{
    m_email = text;
    Q_EMIT changed();
}

QString CreateFeedbackModel::titlePlaceholder() const
{
    return m_type == FeedbackCategory::bug ? QStringLiteral("What went wrong?") : QStringLiteral("What's your idea?");
}

// The id in each row is what removeAttachment() expects back.
QVariantList CreateFeedbackModel::attachmentRows() const
{
    QVariantList rows;
    for (const auto& a : m_selected)
        rows.append(QVariantMap{{QStringLiteral("id"), a.id.toString(QUuid::WithoutBraces)}, {QStringLiteral("filename"), a.filename},
            {QStringLiteral("sizeText"), bytesText(a.sizeBytes)}});
    return rows;
}

// Adds up the sizes noted at picking time; submission() counts again with the bytes it really
// reads.
qint64 CreateFeedbackModel::totalAttachmentBytes() const
{
    qint64 total = 0;
    for (const auto& a : m_selected)
        total += a.sizeBytes;
    return total;
}

// A feature request sends no files, so picked ones are ignored here but stay selected, and count
// again once the type is back to "bug".
std::optional<QString> CreateFeedbackModel::attachmentValidationMessage() const
{
    if (m_type != FeedbackCategory::bug)
        return std::nullopt;
    if (m_selected.size() > std::size_t(maxFiles))
        return QStringLiteral("Attach up to %1 files.").arg(maxFiles);
    for (const auto& a : m_selected)
        if (a.sizeBytes > maxFileBytes)
            return QStringLiteral("Files must be %1 or smaller.").arg(bytesText(maxFileBytes));
    if (totalAttachmentBytes() > maxTotalBytes)
        return QStringLiteral("Attachments must be %1 total or less.").arg(bytesText(maxTotalBytes));
    return std::nullopt;
}

bool CreateFeedbackModel::canSubmit() const
{
    return !trimmedSpaces(m_title).isEmpty() && !m_isSubmitting && !attachmentValidationMessage();
}

void CreateFeedbackModel::pickFiles()
{
    spawn(pick(), QStringLiteral("Feedback file picking"));
}

Task<> CreateFeedbackModel::pick()
{
    // Copied before the wait, because afterwards m_alive may have been destroyed along with the
    // model.
    const std::shared_ptr<bool> alive = m_alive;
    DialogService& dialogs = m_dialogs;
    OpenPanelRequest request;
    request.allowsMultipleSelection = true;
    const QList<QUrl> urls = co_await dialogs.runOpenPanel(request);
    if (!*alive || urls.isEmpty())
        co_return;
    co_await addPickedFiles(urls);
}

Task<> CreateFeedbackModel::addPickedFiles(QList<QUrl> urls)
{
    // Skips files already attached as well as repeats within this pick.
    std::set<QUrl> known;
    for (const auto& a : m_selected)
        known.insert(a.url);
    qint64 total = totalAttachmentBytes();
    QStringList tooLarge;
    int refusedForTotal = 0;
    int refusedForCount = 0;
    std::vector<SelectedFeedbackAttachment> accepted;
    QMimeDatabase mimes;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || known.count(url))
            continue;
        known.insert(url);
        const QFileInfo info(url.toLocalFile());
        // A path that does not exist counts as 0 bytes and is accepted; if it is still missing at
        // submission, readPickedFile() refuses it with the system's reason.
        const qint64 size = info.exists() ? info.size() : 0;
        SelectedFeedbackAttachment candidate{
            QUuid::createUuid(), url, info.fileName().isEmpty() ? QStringLiteral("attachment") : info.fileName(), size, std::nullopt};
        // Judged by the extension alone, so no file content is read here. An unknown extension
        // leaves the type unset.
        const QMimeType type = mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            candidate.contentType = type.name();
        if (size > maxFileBytes) {
            tooLarge << candidate.filename;
            continue;
        }
        // A refused file does not stop the later ones: with 9, 9, 5 and 2 million bytes, the third
        // would reach 23 million and is skipped, while the fourth lands exactly on 20 million and
        // is taken.
        if (total + size > maxTotalBytes) {
            ++refusedForTotal;
            continue;
        }
        if (m_selected.size() + accepted.size() >= std::size_t(maxFiles)) {
            ++refusedForCount;
            continue;
        }
        total += size;
        accepted.push_back(std::move(candidate));
    }
    m_selected.insert(m_selected.end(), accepted.begin(), accepted.end());
    Q_EMIT changed();

    // One alert at most, even if files were refused for several reasons: single size comes before
    // total size, and that before the count.
    std::optional<Alert> alert;
    if (!tooLarge.isEmpty())
        alert = Alert{tooLarge.size() == 1 ? QStringLiteral("File Too Large") : QStringLiteral("Files Too Large"),
            QStringLiteral("Each file must be %1 or smaller.").arg(bytesText(maxFileBytes)), {}, Alert::Style::warning};
    else if (refusedForTotal > 0)
        alert = Alert{QStringLiteral("Attachments Too Large"),
            QStringLiteral("Attached files must be %1 total or less.").arg(bytesText(maxTotalBytes)), {}, Alert::Style::warning};
    else if (refusedForCount > 0)
        alert = Alert{QStringLiteral("Too Many Files"), QStringLiteral("Attach up to %1 files.").arg(maxFiles), {}, Alert::Style::warning};
    if (alert)
        co_await m_dialogs.runAlert(*alert);
}

void CreateFeedbackModel::removeAttachment(const QString& id)
{
    const QUuid uuid(id);
    std::erase_if(m_selected, [&](const SelectedFeedbackAttachment& a) { return a.id == uuid; });
    Q_EMIT changed();
}

void CreateFeedbackModel::submit()
{
    // Checked apart from canSubmit() so that the user gets a reason; a blank title or a submission
    // under way is ignored silently.
    if (const auto message = attachmentValidationMessage()) {
        m_error = *message;
        Q_EMIT changed();
        return;
    }
    if (!canSubmit())
        return;
    spawn(submission(), QStringLiteral("Feedback submission"));
}

Task<> CreateFeedbackModel::submission()
{
    // Nothing of the form is read after the first await unless `alive` says it is still there.
    const std::shared_ptr<bool> alive = m_alive;
    // Held as a local so that the work can go on without the form; the manager must therefore
    // outlive this task.
    FeedbackManager& manager = m_manager;
    const std::function<std::optional<FeedbackCrashReports>()> crashReports = m_crashReports;
    m_isSubmitting = true;
    m_isCollectingLogs = false;
    m_error.clear();
    Q_EMIT changed();
    const FeedbackCategory type = m_type;
    const QString title = trimmedSpaces(m_title);
    const QString description = trimmedSpaces(m_description);
    const std::optional<QString> email = m_email.isEmpty() ? std::nullopt : std::optional<QString>(trimmedSpaces(m_email));
    try {
        std::vector<FeedbackUploadAttachment> attachments;
        if (type == FeedbackCategory::bug) {
            // The worker gets its own copy of the list and touches no member of the model.
            const std::vector<SelectedFeedbackAttachment> selected = m_selected;
            auto readFiles = [selected] {
                std::vector<FeedbackUploadAttachment> read;
                qint64 total = 0;
                for (const auto& a : selected) {
                    QByteArray data = readPickedFile(a, maxFileBytes);
                    // Counts real bytes, because a file may have grown since it was picked.
                    total += data.size();
                    if (total > maxTotalBytes)
                        throw FeedbackDiagnosticArchive::ValidationError::totalTooLarge();
                    read.push_back({a.filename, a.contentType, std::move(data)});
                }
                return read;
            };
            // A file on a mount that stops answering must not hold up quitting.
            auto files = co_await offMainUnwaited(std::move(readFiles));
            if (*alive) {
                m_isCollectingLogs = true;
                Q_EMIT changed();
            }
            auto reports = crashReports ? crashReports() : std::nullopt;
            attachments = co_await manager.collectDiagnosticAttachments(std::move(files), std::move(reports));
            if (*alive) {
                m_isCollectingLogs = false;
                Q_EMIT changed();
            }
        }
        co_await manager.createFeedback(title, description, email, std::nullopt, type, std::move(attachments));
    } catch (const std::exception& error) {
        logError(error);
        // With the form gone there is nobody to show the error to, so it is only logged.
        if (!*alive)
            co_return;
        m_error = errorText(error);
        m_isSubmitting = false;
        m_isCollectingLogs = false;
        Q_EMIT changed();
        co_return;
    }
    if (!*alive)
        co_return;
    // m_isSubmitting stays true after success, which keeps canSubmit() false and stops a second
    // submission of the same form.
    Q_EMIT created();
    Q_EMIT dismissRequested();
}

} // namespace tovrani
