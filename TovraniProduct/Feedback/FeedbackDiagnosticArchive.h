#pragma once
// The upload of a bug report: the user's files, checked against the limits, then one zip of the
// diagnostics ("feedback-diagnostics.zip", its single top-level entry "feedback-diagnostics/") when the
// budget leaves room. Files are staged in a private temporary folder that is removed on every exit.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <optional>
#include <vector>

namespace tovrani {

namespace FeedbackDiagnosticArchive {

class ValidationError : public Error {
public:
    enum class Case { tooManyFiles, fileTooLarge, totalTooLarge };
    static ValidationError tooManyFiles(int maxFiles);
    static ValidationError fileTooLarge();
    static ValidationError totalTooLarge();

    Case errorCase() const { return m_case; }
    QString typeName() const override { return QStringLiteral("ValidationError"); }

private:
    ValidationError(Case errorCase, QString description) : Error(std::move(description)), m_case(errorCase) {}
    Case m_case;
};

// On a worker thread. Throws only ValidationError.
Task<std::vector<FeedbackUploadAttachment>> prepareUploadAttachments(std::vector<FeedbackUploadAttachment> selected,
    std::vector<FeedbackUploadAttachment> diagnostics, int maxFiles, qint64 maxFileBytes, qint64 maxTotalBytes);
std::vector<FeedbackUploadAttachment> prepareUploadAttachmentsNow(const std::vector<FeedbackUploadAttachment>& selected,
    const std::vector<FeedbackUploadAttachment>& diagnostics, int maxFiles, qint64 maxFileBytes, qint64 maxTotalBytes);

void validate(const std::vector<FeedbackUploadAttachment>& attachments, int maxFiles, qint64 maxFileBytes, qint64 maxTotalBytes);
// "01-" … plus the first 120 characters of the name with anything outside [A-Za-z0-9._-] as "_".
QString stagedFileName(const QString& name, int index);
// The archive, dropping files from the end until it fits `maxBytes`; none when nothing fits or the zip
// cannot be written. Throws the file-system error that stopped it.
std::optional<FeedbackUploadAttachment> makeArchive(const std::vector<FeedbackUploadAttachment>& diagnostics, qint64 maxBytes);

// Where the temporary roots go (the system's temporary folder by default); for tests.
void setTemporaryDirectoryForTesting(const QString& directory);

} // namespace FeedbackDiagnosticArchive

} // namespace tovrani
