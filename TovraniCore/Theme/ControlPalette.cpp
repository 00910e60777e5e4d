#include "TovraniCore/Theme/ControlPalette.h"

#include "TovraniCore/Theme/Theme.h"

#include <QGuiApplication>

#include <optional>

namespace tovrani {

namespace {

std::optional<QPalette>& savedSystemPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

bool isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

ControlPalette::ControlPalette(Theme* theme, QObject* parent) : QObject(parent), m_theme(theme)
{
    connect(theme, &Theme::themeChanged, this, &ControlPalette::scheduleApply);
    scheduleApply();
}

void ControlPalette::scheduleApply()
{
    // A turn later: a Qt Quick Controls style that starts up meanwhile (the first QML import of the
    // controls) replaces a palette set before it with its own.
    if (m_applyScheduled)
        return;
    m_applyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_applyScheduled = false;
            apply();
        },
        Qt::QueuedConnection);
}

ControlPalette::~ControlPalette()
{
    if (auto& saved = savedSystemPalette()) {
        const QPalette system = *saved;
        saved.reset();
        QGuiApplication::setPalette(system);
    }
}

QPalette ControlPalette::systemPalette()
{
    return savedSystemPalette() ? *savedSystemPalette() : QGuiApplication::palette();
}

QPalette ControlPalette::paletteFor(const Theme& theme)
{
    const bool dark = theme.isDark();
    const QColor window = theme.windowBackgroundColor();
    const QColor text = theme.textColor();
    const QColor base = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(64, 64, 64) : QColor(246, 246, 246);
    const QColor accent = theme.controlAccentColor();

    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, dark ? base.lighter(115) : base.darker(104));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
        palette.setColor(group, QPalette::Light, button.lighter(dark ? 140 : 110));
        palette.setColor(group, QPalette::Midlight, button.lighter(dark ? 120 : 105));
        palette.setColor(group, QPalette::Mid, button.darker(dark ? 120 : 130));
        palette.setColor(group, QPalette::Dark, button.darker(dark ? 160 : 200));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent.darker(120));
        palette.setColor(group, QPalette::PlaceholderText, theme.tertiaryLabelColor());
        palette.setColor(group, QPalette::ToolTipBase, button);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    const QColor disabledText = theme.disabledControlTextColor();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, theme.semiDisabledColor());
    return palette;
}

void ControlPalette::apply()
{
    if (!m_theme)
        return;
    auto& saved = savedSystemPalette();
    const QPalette system = systemPalette();
    if (isDarkPalette(system) != m_theme->isDark()) {
        if (!saved)
            saved = system;
        QGuiApplication::setPalette(paletteFor(*m_theme));
    } else if (saved) {
        saved.reset();
        QGuiApplication::setPalette(system);
    }
}

} // namespace tovrani
