/*
 * Finds out which window buttons the desktop shows on which side. The desktop's name picks a
 * settings tool, the tool's output goes through the parser for that desktop's format, and the
 * result is a ButtonLayout with a leading and a trailing list. No value means that a tool did not
 * answer or its text was not understood; readDesktopButtonLayout turns that into the default
 * layout, so its callers get a layout in either case.
 */
#include "Platform/DesktopPicture/DesktopCommand.h"
#include "Platform/WindowFrame/WindowFrame.h"

#include "TovraniFoundation/AppLogger.h"

#include <QRegularExpression>

namespace platform {

namespace {

// side has to be one of the two lists of layout: the check reads both lists but the append goes
// through side. No button is accepted and adds nothing.
void add(QList<WindowButton>& side, ButtonLayout& layout, std::optional<WindowButton> button)
{
    // A button shows once, where it is first named.
    if (button && !layout.leading.contains(*button) && !layout.trailing.contains(*button))
        side.append(*button);
}

// Names other than these three, such as menu, give no value, which add then skips.
std::optional<WindowButton> gnomeButton(const QString& name)
{
    if (name == QLatin1String("minimize"))
        return WindowButton::minimize;
    if (name == QLatin1String("maximize"))
        return WindowButton::maximize;
    if (name == QLatin1String("close"))
        return WindowButton::close;
    return std::nullopt;
}

// Letters of one side (xfwm4's and KWin's forms); false for anything but letters and KWin's spacer.
bool addLetters(const QString& letters, QList<WindowButton>& side, ButtonLayout& layout, QChar minimize, QChar maximize, QChar close)
{
    // Letters outside the three given ones are valid but add nothing. When this returns false,
    // side may already hold buttons, so callers drop the whole layout.
    for (const QChar letter : letters) {
        if (!(letter.isLetter() && letter.unicode() < 0x80) && letter != QLatin1Char('_'))
            return false;
        if (letter == minimize)
            add(side, layout, WindowButton::minimize);
        else if (letter == maximize)
            add(side, layout, WindowButton::maximize);
        else if (letter == close)
            add(side, layout, WindowButton::close);
    }
    return true;
}

// Standard output of a settings tool as text, its line end dropped; none when it did not answer.
std::optional<QString> answer(DesktopCommandRunner& runner, const QString& program, const QStringList& arguments)
{
    const DesktopCommandResult result = runner.run(program, arguments);
    // Only a failed run gives no value; a tool that succeeds and prints nothing gives an empty
    // string, which is left to the parsers.
    if (!result.succeeded) {
        tovrani::logInfo(QStringLiteral("No window button layout from %1: %2").arg(program, result.errorText));
        return std::nullopt;
    }
    return QString::fromUtf8(result.output).trimmed();
}

std::optional<ButtonLayout> gsettingsLayout(DesktopCommandRunner& runner, const QString& schema)
{
    const auto text = answer(runner, QStringLiteral("gsettings"), {QStringLiteral("get"), schema, QStringLiteral("button-layout")});
    return text ? parseGnomeButtonLayout(*text) : std::nullopt;
}

std::optional<ButtonLayout> xfwmLayout(DesktopCommandRunner& runner)
{
    const auto text = answer(runner, QStringLiteral("xfconf-query"),
        {QStringLiteral("-c"), QStringLiteral("xfwm4"), QStringLiteral("-p"), QStringLiteral("/general/button_layout")});
    return text ? parseXfwmButtonLayout(*text) : std::nullopt;
}

std::optional<ButtonLayout> kwinLayout(DesktopCommandRunner& runner)
{
    // kreadconfig answers a key that kwinrc leaves out with KWin's own default.
    const auto read = [&runner](const QString& program, const QString& key, const QString& fallback) {
        return answer(runner, program,
            {QStringLiteral("--file"), QStringLiteral("kwinrc"), QStringLiteral("--group"), QStringLiteral("org.kde.kdecoration2"),
                QStringLiteral("--key"), key, QStringLiteral("--default"), fallback});
    };
    for (const QString& program : {QStringLiteral("kreadconfig6"), QStringLiteral("kreadconfig5")}) {
        // With both defaults the result equals defaultButtonLayout: M and S add nothing on the
        // left, and HIAX gives minimize, maximize and close on the right.
        const auto left = read(program, QStringLiteral("ButtonsOnLeft"), QStringLiteral("MS"));
        if (!left)
            continue;
        // The program that answered for the left side is asked for the right one too. If it fails
        // now, the other program is not tried, so the two sides do not come from different tools.
        const auto right = read(program, QStringLiteral("ButtonsOnRight"), QStringLiteral("HIAX"));
        return right ? parseKwinButtonLayout(*left, *right) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ButtonLayout defaultButtonLayout()
{
    return {{}, {WindowButton::minimize, WindowButton::maximize, WindowButton::close}};
}

std::optional<ButtonLayout> parseGnomeButtonLayout(const QString& text)
{
    QString value = text.trimmed();
    // gsettings prints a string as a quoted literal.
    for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')}) {
        // The size check keeps a lone quote mark from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote)) {
            value = value.mid(1, value.size() - 2);
            break;
        }
    }
    // Allows one colon at most, so the split below gives one or two sides.
    static const QRegularExpression names(QStringLiteral("^[A-Za-z_, ]*(:[A-Za-z_, ]*)?$"));
    // The pattern matches an empty text as well, hence the separate check. A lone colon passes and
    // means a layout without buttons.
    if (value.isEmpty() || !names.match(value).hasMatch())
        return std::nullopt;
    const QStringList sides = value.split(QLatin1Char(':'));
    ButtonLayout layout;
    for (qsizetype i = 0; i < sides.size(); ++i) {
        // Text without a colon goes to the leading side as a whole. For \"menu:minimize,close\"
        // leading stays empty and trailing gets minimize and close.
        QList<WindowButton>& side = i == 0 ? layout.leading : layout.trailing;
        for (const QString& name : sides[i].split(QLatin1Char(',')))
            add(side, layout, gnomeButton(name.trimmed()));
    }
    return layout;
}

std::optional<ButtonLayout> parseXfwmButtonLayout(const QString& text)
{
    // Empty parts are kept, so \"|HMC\" still has two sides, while a text without a bar or with
    // two bars is refused.
    const QStringList sides = text.trimmed().split(QLatin1Char('|'));
    if (sides.size() != 2)
        return std::nullopt;
    ButtonLayout layout;
    // The left side is read first and wins a repeated letter: \"C|HMC\" puts close in leading, and
    // minimize and maximize in trailing.
    if (!addLetters(sides[0], layout.leading, layout, QLatin1Char('H'), QLatin1Char('M'), QLatin1Char('C'))
        || !addLetters(sides[1], layout.trailing, layout, QLatin1Char('H'), QLatin1Char('M'), QLatin1Char('C')))
        return std::nullopt;
    return layout;
}

std::optional<ButtonLayout> parseKwinButtonLayout(const QString& left, const QString& right)
{
    ButtonLayout layout;
    // KWin's letters are I, A and X for minimize, maximize and close. An invalid letter on either
    // side discards both.
    if (!addLetters(left.trimmed(), layout.leading, layout, QLatin1Char('I'), QLatin1Char('A'), QLatin1Char('X'))
        || !addLetters(right.trimmed(), layout.trailing, layout, QLatin1Char('I'), QLatin1Char('A'), QLatin1Char('X')))
        return std::nullopt;
    return layout;
}

ButtonLayout readDesktopButtonLayout()
{
    return readDesktopButtonLayout(DesktopCommandRunner::system(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

ButtonLayout readDesktopButtonLayout(DesktopCommandRunner& runner, const QString& currentDesktop)
{
    // The first desktop of the list that has a known settings store decides.
    for (const QString& entry : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Lower case makes the match independent of spelling: for \"ubuntu:GNOME\" the first entry
        // is unknown and skipped, and the second leads to gsettings.
        const QString desktop = entry.trimmed().toLower();
        std::optional<ButtonLayout> layout;
        if (desktop == QLatin1String("gnome") || desktop == QLatin1String("unity") || desktop == QLatin1String("budgie")
            || desktop == QLatin1String("pantheon"))
            layout = gsettingsLayout(runner, QStringLiteral("org.gnome.desktop.wm.preferences"));
        else if (desktop == QLatin1String("cinnamon") || desktop == QLatin1String("x-cinnamon"))
            layout = gsettingsLayout(runner, QStringLiteral("org.cinnamon.desktop.wm.preferences"));
        else if (desktop == QLatin1String("mate"))
            layout = gsettingsLayout(runner, QStringLiteral("org.mate.Marco.general"));
        else if (desktop == QLatin1String("xfce"))
            layout = xfwmLayout(runner);
        else if (desktop == QLatin1String("kde"))
            layout = kwinLayout(runner);
        else
            continue;
        // A known desktop ends the search even when its tool gave nothing; later entries are not
        // asked.
        return layout.value_or(defaultButtonLayout());
    }
    // Reached when no entry is known, which includes an unset variable.
    return defaultButtonLayout();
}

} // namespace platform
