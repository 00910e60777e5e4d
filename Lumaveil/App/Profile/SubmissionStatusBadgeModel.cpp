/*
 * Turns a submission's status and rejection reason into the texts and colours of its badge. A
 * status picks one tint; the fill mixes a little of that tint into a light or dark base, and the
 * label starts from the same tint and shifts in lightness until it stands out from the fill. The
 * model stores only the two raw texts and derives the rest on reading.
 */
#include "Lumaveil/App/Profile/SubmissionStatusBadgeModel.h"

#include <algorithm>
#include <cmath>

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

namespace {
double luminance(const QColor& c)
{
    // Undoes the sRGB gamma; the weights below add up to 1, so white gives 1 and black 0.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor submissionStatusBackground(SubmissionStatus status, bool dark)
{
    const QColor tint = submissionStatusColor(status);
    const QColor base = dark ? QColor::fromRgbF(0.15f, 0.15f, 0.17f) : QColor(Qt::white);
    // Mixed into an opaque colour, as the contrast calculation ignores alpha. Pending on white
    // gives red 1.0, green 0.96 and blue 0.8.
    const auto mix = [](double from, double to) { return float(from * 0.8 + to * 0.2); };
    return QColor::fromRgbF(mix(base.redF(), tint.redF()), mix(base.greenF(), tint.greenF()), mix(base.blueF(), tint.blueF()));
}

QColor submissionStatusLabelColor(SubmissionStatus status, bool dark)
{
    const QColor background = submissionStatusBackground(status, dark);
    QColor colour = submissionStatusColor(status).toHsl();
    const int hue = colour.hslHue(), saturation = colour.hslSaturation();
    // Lightness steps towards black or white keep the hue; white and black both pass, so this ends.
    for (int lightness = colour.lightness(); contrastRatio(colour, background) < 4.5;) {
        // Clamped so that the walk lands exactly on the end value the break tests: in dark, 253
        // goes to 255, not 257.
        lightness = dark ? std::min(255, lightness + 4) : std::max(0, lightness - 4);
        colour = QColor::fromHsl(hue, saturation, lightness);
        if (lightness == 0 || lightness == 255)
            break;
    }
    return colour.toRgb();
}

QString rejectionReasonText(RejectionReason reason)
{
    return QStringLiteral("Reason: %1\n\n%2\n\n%3").arg(title(reason), description(reason), suggestion(reason));
}

void SubmissionStatusBadgeModel::setStatusText(const QString& text)
{
    // All properties share one signal, so an unchanged text returns early to spare their bindings.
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
