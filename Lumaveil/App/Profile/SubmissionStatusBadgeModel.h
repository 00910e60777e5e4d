#pragma once
// The texts and colour of a submission's status badge, read from the record's raw texts: a status that
// is none of the four reads as pending; an absent or unknown rejection reason as none.
#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

// "Pending" yellow, "Rejected" red, "Approved" green, "Cancelled" gray.
QString submissionStatusLabel(SubmissionStatus status);
QColor submissionStatusColor(SubmissionStatus status);
// The badge's fill: its colour at 0.2 over white, or over the dark grey (0.15, 0.15, 0.17) in the dark
// appearance.
QColor submissionStatusBackground(SubmissionStatus status, bool dark);
// The label's colour: the status colour darkened (light appearance) or lightened (dark) until it reads
// against the badge's fill at a contrast of at least 4.5:1.
QColor submissionStatusLabelColor(SubmissionStatus status, bool dark);
// The contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// "Reason: <title>\n\n<explanation>\n\n<advice>".
QString rejectionReasonText(RejectionReason reason);

class SubmissionStatusBadgeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ statusText WRITE setStatusText NOTIFY changed)
    Q_PROPERTY(QString rejectionReason READ reasonRawText WRITE setReasonRawText NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(bool hasReason READ hasReason NOTIFY changed)
    Q_PROPERTY(QString reasonText READ reasonText NOTIFY changed)

public:
    using QObject::QObject;

    QString statusText() const { return m_status; }
    void setStatusText(const QString& text);
    QString reasonRawText() const { return m_reason; }
    void setReasonRawText(const QString& text);

    SubmissionStatus status() const { return fromRawValue<SubmissionStatus>(m_status).value_or(SubmissionStatus::pending); }
    std::optional<RejectionReason> reason() const { return fromRawValue<RejectionReason>(m_reason); }
    QString label() const { return submissionStatusLabel(status()); }
    QColor color() const { return submissionStatusColor(status()); }
    Q_INVOKABLE QColor background(bool dark) const { return submissionStatusBackground(status(), dark); }
    Q_INVOKABLE QColor labelColor(bool dark) const { return submissionStatusLabelColor(status(), dark); }
    bool hasReason() const { return reason().has_value(); }
    QString reasonText() const;

Q_SIGNALS:
    void changed();

private:
    QString m_status = QStringLiteral("pending");
    QString m_reason;
};

} // namespace lumaveil
