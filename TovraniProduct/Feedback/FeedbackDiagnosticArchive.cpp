/*
 * Checks the user's files against the limits and packs the diagnostics into one zip that fits in
 * what is left. prepareUploadAttachments moves the work to a worker thread, where
 * prepareUploadAttachmentsNow validates, computes the budget and calls makeArchive. Limit
 * violations in the user's files reach the caller, while trouble with the diagnostics only leaves
 * the zip out. The folder override is the only shared state, guarded by a mutex because archives
 * are built off the main thread.
 */
#include "TovraniProduct/Feedback/FeedbackDiagnosticArchive.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/System/ZipArchive.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/GraphemeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tovrani::FeedbackDiagnosticArchive {

namespace {

QMutex temporaryMutex;
QString temporaryOverride;

QString temporaryDirectory()
{
    QMutexLocker lock(&temporaryMutex);
    return temporaryOverride.isEmpty() ? QDir::tempPath() : temporaryOverride;
}

// Carries file-system failures out of makeArchive; prepareUploadAttachmentsNow swallows it, so it
// surfaces only to direct callers of makeArchive.
class ArchiveFailure : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("FeedbackDiagnosticArchiveError"); }
};

// Reads errno, so it must be called straight after the system call that failed.
[[noreturn]] void fail(const QString& what, const QString& path)
{
    throw ArchiveFailure(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

// mkdir also fails when the path already exists, so success proves that this call made the folder.
// Mode 0700 keeps other users out of the staged diagnostics.
void makePrivateFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        fail(QStringLiteral("Unable to create"), path);
}

// Removes the root on every exit but a failure to create it.
struct RootGuard {
    QString path;
    ~RootGuard()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

} // namespace

ValidationError ValidationError::tooManyFiles(int maxFiles)
{
    return ValidationError(Case::tooManyFiles, QStringLiteral("Attach up to %1 files.").arg(maxFiles));
}

ValidationError ValidationError::fileTooLarge()
{
    return ValidationError(Case::fileTooLarge, QStringLiteral("One or more attached files are too large. Please select a smaller file."));
}

ValidationError ValidationError::totalTooLarge()
{
    return ValidationError(Case::totalTooLarge, QStringLiteral("Attached files are too large. Please remove a file and try again."));
}

void validate(const std::vector<FeedbackUploadAttachment>& attachments, int maxFiles, qint64 maxFileBytes, qint64 maxTotalBytes)
{
    // The count is checked first, then each file's own size before the running total, so a single
    // oversized file is reported as fileTooLarge even if it also breaks the total.
    if (qsizetype(maxFiles) < qsizetype(attachments.size()))
        throw ValidationError::tooManyFiles(maxFiles);
    qint64 total = 0;
    for (const auto& attachment : attachments) {
        const qint64 size = attachment.data.size();
        if (size > maxFileBytes)
            throw ValidationError::fileTooLarge();
        // Compares with the remainder instead of adding first, so the sum cannot overflow. With a
        // total limit of 22000000, three files of 8000000 fail at the third: 8000000 > 22000000 -
        // 16000000.
        if (size > maxTotalBytes - total)
            throw ValidationError::totalTooLarge();
        total += size;
    }
}

// The numeric prefix keeps equal names apart in the one staging folder: two "a.txt" become
// "01-a.txt" and "02-a.txt". Replacing "/" also keeps a name from reaching into another folder.
QString stagedFileName(const QString& name, int index)
{
    const QString prefix = QString::asprintf("%02d-", index + 1);
    const QString cut = graphemePrefix(name, 120);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cut);
    QString kept;
    qsizetype start = 0;
    // Walks whole graphemes, so a letter with combining marks gives one "_" rather than several.
    // "a/b ü.log" becomes "a_b__.log". At the end toNextBoundary returns -1, which stops the loop.
    for (qsizetype end = graphemes.toNextBoundary(); end > start; start = end, end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(cut).mid(start, end - start);
        const char16_t c = character.size() == 1 ? character[0].unicode() : 0;
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        kept += allowed ? character.toString() : QStringLiteral("_");
    }
    if (kept.isEmpty())
        kept = QStringLiteral("attachment");
    return prefix + kept;
}

std::optional<FeedbackUploadAttachment> makeArchive(const std::vector<FeedbackUploadAttachment>& diagnostics, qint64 maxBytes)
{
    const QString rootPath =
        temporaryDirectory() + QStringLiteral("/FeedbackDiagnostics-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    makePrivateFolder(rootPath);
    // Armed only after the folder was created, so it can never delete a folder that this call did
    // not make.
    RootGuard guard{rootPath};
    const QString staging = rootPath + QStringLiteral("/feedback-diagnostics");
    makePrivateFolder(staging);

    QStringList written;
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        const QString path = staging + QLatin1Char('/') + stagedFileName(diagnostics[i].filename, int(i));
        try {
            platform::writeFileAtomically(path, diagnostics[i].data, 0600);
        } catch (const platform::FileWriteError& error) {
            throw ArchiveFailure(QStringLiteral("Unable to write %1: %2").arg(path, error.localizedDescription()));
        }
        written << path;
    }
    if (written.isEmpty())
        return std::nullopt;

    // The zip lies beside the staging folder, not in it, so a later pass cannot pack the earlier
    // archive.
    const QString archivePath = rootPath + QStringLiteral("/feedback-diagnostics.zip");
    // Each pass zips everything still staged, then drops the last file if the result is too big.
    // With a budget of 10000000 and three files zipping to 12000000, the third goes and the other
    // two are zipped again. Callers should therefore put the most important diagnostics first.
    for (;;) {
        QFile::remove(archivePath);
        try {
            platform::ZipArchive::zipFolder(staging, archivePath);
        } catch (const platform::ZipArchiveError&) {
            // The packer's failure is its non-zero exit: no archive.
            return std::nullopt;
        }
        const QFileInfo info(archivePath);
        if (!info.exists())
            throw ArchiveFailure(QStringLiteral("Unable to read the attributes of ") + archivePath);
        if (info.size() >= 1 && info.size() <= maxBytes)
            break;
        const QString last = written.takeLast();
        if (!QFile::remove(last))
            throw ArchiveFailure(QStringLiteral("Unable to remove ") + last);
        if (written.isEmpty())
            return std::nullopt;
    }
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        throw ArchiveFailure(QStringLiteral("Unable to read %1: %2").arg(archivePath, archive.errorString()));
    const QByteArray data = archive.readAll();
    // The limit is applied again to the bytes actually read, since the earlier check only saw the
    // size on disk.
    if (data.size() > maxBytes)
        return std::nullopt;
    return FeedbackUploadAttachment{QStringLiteral("feedback-diagnostics.zip"), QStringLiteral("application/zip"), data};
}

std::vector<FeedbackUploadAttachment> prepareUploadAttachmentsNow(const std::vector<FeedbackUploadAttachment>& selected,
    const std::vector<FeedbackUploadAttachment>& diagnostics, int maxFiles, qint64 maxFileBytes, qint64 maxTotalBytes)
{
    // Stays outside the try block below, so that a ValidationError reaches the caller.
    validate(selected, maxFiles, maxFileBytes, maxTotalBytes);
    qint64 total = 0;
    for (const auto& attachment : selected)
        total += attachment.data.size();
    // The zip counts as one more file and obeys both limits. With 15000000 of 22000000 used and
    // 10000000 allowed per file, the budget is 7000000.
    const qint64 budget = std::min(maxTotalBytes - total, maxFileBytes);
    std::vector<FeedbackUploadAttachment> result = selected;
    if (qsizetype(selected.size()) < qsizetype(maxFiles) && budget >= 1 && !diagnostics.empty()) {
        try {
            if (auto archive = makeArchive(diagnostics, budget))
                result.push_back(std::move(*archive));
        } catch (const std::exception&) {
            // Diagnostics never stop a report.
        }
    }
    return result;
}

Task<std::vector<FeedbackUploadAttachment>> prepareUploadAttachments(std::vector<FeedbackUploadAttachment> selected,
    std::vector<FeedbackUploadAttachment> diagnostics, int maxFiles, qint64 maxFileBytes, qint64 maxTotalBytes)
{
    // The lambda owns both lists, so the worker does not depend on the caller's copies.
    auto prepare = [selected = std::move(selected), diagnostics = std::move(diagnostics), maxFiles, maxFileBytes, maxTotalBytes] {
        return prepareUploadAttachmentsNow(selected, diagnostics, maxFiles, maxFileBytes, maxTotalBytes);
    };
    co_return co_await offMain(std::move(prepare));
}

// An empty path restores the system's temporary folder.
void setTemporaryDirectoryForTesting(const QString& directory)
{
    QMutexLocker lock(&temporaryMutex);
    temporaryOverride = directory;
}

} // namespace tovrani::FeedbackDiagnosticArchive
