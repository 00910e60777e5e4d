#include "Lumaveil/App/Profile/SubmissionStatusBadgeModel.h"

namespace lumaveil {

QString submissionStatusLabel(SubmissionStatus status)
{
    const QString raw = rawValue(status);
    return raw.left(1).toUpper() + raw.mid(1);
}

QColor submissionStatusColor(SubmissionStatus status)
{
    switch (status) {
    case SubmissionStatus::pending: return QColor::fromRgbF(1.0f, 0.8f, 0.0f);
    case SubmissionStatus::rejected: return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
    case SubmissionStatus::approved: return QColor::fromRgbF(0.2f, 0.78f, 0.35f);
    case SubmissionStatus::cancelled: return QColor::fromRgbF(0.56f, 0.56f, 0.58f);
    }
    return QColor(Qt::gray);
}

QString rejectionReasonText(RejectionReason reason)
{
    return QStringLiteral("Reason: %1\n\n%2\n\n%3").arg(title(reason), description(reason), suggestion(reason));
}

void SubmissionStatusBadgeModel::setStatusText(const QString& text)
{
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT changed();
}

void SubmissionStatusBadgeModel::setReasonRawText(const QString& text)
{
    if (text == m_reason)
        return;
    m_reason = text;
    Q_EMIT changed();
}

QString SubmissionStatusBadgeModel::reasonText() const
{
    const auto found = reason();
    return found ? rejectionReasonText(*found) : QString();
}

} // namespace lumaveil
