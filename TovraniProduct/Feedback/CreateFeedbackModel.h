/*
 * Declares the form's state as QML properties over plain members, along with the record kept for
 * each picked file. All properties share one change signal, since a single edit can alter several
 * of them, such as the title and canSubmit. The invokable methods start coroutines that report
 * back through that signal, and through created() and dismissRequested() on success.
 */
#pragma once
// The new-feedback form: a feature idea, or a bug report with up to three picked files and the gathered
// diagnostics, sent through the manager.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Feedback/FeedbackCrashReports.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovrani {

class DialogService;
class FeedbackManager;

// A picked file as noted at picking time; its content is read only on submission.
struct SelectedFeedbackAttachment {
    // Made afresh for each pick and used to remove the entry; duplicates are found by url instead.
    QUuid id;
    QUrl url;
    QString filename;
    qint64 sizeBytes = 0;
    // Empty when the extension tells nothing; the upload then falls back to
    // application/octet-stream.
    std::optional<QString> contentType;

    friend bool operator==(const SelectedFeedbackAttachment&, const SelectedFeedbackAttachment&) = default;
};

class CreateFeedbackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "feature" or "bug".
    Q_PROPERTY(QString feedbackType READ feedbackType WRITE setFeedbackType NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString descriptionText READ descriptionText WRITE setDescriptionText NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString titlePlaceholder READ titlePlaceholder NOTIFY changed)
    // id, filename, sizeText.
    Q_PROPERTY(QVariantList attachments READ attachmentRows NOTIFY changed)
    Q_PROPERTY(bool canAddFiles READ canAddFiles NOTIFY changed)
    Q_PROPERTY(QString attachmentValidationMessage READ attachmentValidationMessageText NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(bool isCollectingLogs READ isCollectingLogs NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

public:
    static constexpr int maxFiles = 3;
    static constexpr qint64 maxFileBytes = 10000000;
    // Lower than three files of the largest size, 30000000 bytes, so the total needs its own
    // check.
    static constexpr qint64 maxTotalBytes = 20000000;

    explicit CreateFeedbackModel(QObject* parent = nullptr);
    // Both references are kept, so the manager and the dialog service must outlive the model.
    CreateFeedbackModel(FeedbackManager& manager, DialogService& dialogs, std::function<std::optional<FeedbackCrashReports>()> crashReports,
        QObject* parent = nullptr);
    ~CreateFeedbackModel() override;

    QString feedbackType() const { return rawValue(m_type); }
    void setFeedbackType(const QString& type);
    QString title() const { return m_title; }
    void setTitle(const QString& text);
    QString descriptionText() const { return m_description; }
    void setDescriptionText(const QString& text);
    QString email() const { return m_email; }
    void setEmail(const QString& text);
    QString titlePlaceholder() const;

    const std::vector<SelectedFeedbackAttachment>& selectedAttachments() const { return m_selected; }
    QVariantList attachmentRows() const;
    qint64 totalAttachmentBytes() const;
    bool canAddFiles() const { return m_selected.size() < std::size_t(maxFiles); }
    std::optional<QString> attachmentValidationMessage() const;
    // Gives QML an empty string where there is no complaint.
    QString attachmentValidationMessageText() const { return attachmentValidationMessage().value_or(QString()); }
    bool canSubmit() const;
    bool isSubmitting() const { return m_isSubmitting; }
    bool isCollectingLogs() const { return m_isCollectingLogs; }
    QString errorMessage() const { return m_error; }

    Q_INVOKABLE void pickFiles();
    // The picking itself, after the open panel; for tests.
    Task<> addPickedFiles(QList<QUrl> urls);
    Q_INVOKABLE void removeAttachment(const QString& id);
    Q_INVOKABLE void submit();
    // Does not test canSubmit(); submit() does that before starting it.
    Task<> submission();

Q_SIGNALS:
    void changed();
    void created();
    void dismissRequested();

private:
    Task<> pick();

    FeedbackManager& m_manager;
    DialogService& m_dialogs;
    // May be empty, in which case a bug report goes out without crash reports.
    std::function<std::optional<FeedbackCrashReports>()> m_crashReports;
    FeedbackCategory m_type = FeedbackCategory::feature;
    QString m_title;
    QString m_description;
    QString m_email;
    std::vector<SelectedFeedbackAttachment> m_selected;
    bool m_isSubmitting = false;
    // True only while the manager gathers diagnostics, a part of the time m_isSubmitting is true.
    bool m_isCollectingLogs = false;
    QString m_error;
    // Shared with running coroutines, which copy the pointer before their first wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrani
