/*
 * Turns signals from the settings suites into alerts, and holds back the close of the watched
 * window while a suite cannot store its changes. Unsaved changes, unreadable files and the
 * question at closing each have a flag that keeps a second alert of their own kind from opening.
 * The alerts are awaited in spawned tasks, which hold the guard weakly and check it again after
 * the answer. Unreadable files are told one after another, and not before watch() was called.
 */
#include "Lumaveil/App/Launch/UnsavedSettingsGuard.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QCloseEvent>
#include <QDir>

namespace lumaveil {

namespace {

QString folderText(const platform::UserDefaults& suite)
{
    return QDir::toNativeSeparators(suite.directory());
}

// A reason as a sentence of its own (with a leading space), or nothing.
QString sentence(QString reason)
{
    // For example, " disk full " is trimmed, becomes "Disk full", gains its full stop and is
    // returned as " Disk full.", ready to follow the "%1." of an alert text.
    reason = reason.trimmed();
    // Must come before reason[0], which an empty string does not have; the alert text then simply
    // ends after its own sentence.
    if (reason.isEmpty())
        return {};
    reason[0] = reason[0].toUpper();
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return QLatin1Char(' ') + reason;
}

// Why the write failed, as a sentence of its own (with a leading space), or nothing.
QString reasonText(const platform::UserDefaults& suite)
{
    return sentence(suite.unsavedChangesReason());
}

} // namespace

UnsavedSettingsGuard::UnsavedSettingsGuard(QList<platform::UserDefaults*> suites, tovrani::DialogService* dialogs, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
{
    for (platform::UserDefaults* suite : suites) {
        if (!suite)
            continue;
        // Held as a QPointer: the guard does not own the suites, and an entry turns null when its
        // suite is destroyed, so every loop over the list checks for that.
        m_suites.append(suite);
        connect(suite, &platform::UserDefaults::unsavedChangesChanged, this, [this, suite](bool unsaved) {
            if (unsaved)
                showUnsaved(*suite);
        });
        connect(suite, &platform::UserDefaults::valueChanged, this, [this, suite](const QString& key) {
            if (key != platform::UserDefaults::unreadableCopyKey)
                return;
            // The alert on screen is judged first. While its task has not finished,
            // tellUnreadable() returns at once, and the task itself calls it again after the
            // answer.
            withdrawUntrue(*suite);
            tellUnreadable();
        });
        connect(suite, &platform::UserDefaults::unreadableChanged, this, [this, suite](bool unreadable) {
            if (unreadable) {
                tellUnreadable();
                return;
            }
            m_toldUnreadable.removeAll(suite->filePath()); // a later time it cannot be read is told again
            withdrawUntrue(*suite);
        });
    }
}

tovrani::Alert UnsavedSettingsGuard::unsavedAlert(const platform::UserDefaults& suite)
{
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::warning;
    alert.messageText = QStringLiteral("Your Changes Can\u2019t Be Saved");
    alert.buttons = {{QStringLiteral("OK"), tovrani::AlertButton::Role::defaultAction}};
    // A refused change is dropped rather than held for a later try, so this text must not promise
    // that it will be saved, and it names no folder.
    if (suite.hasRefusedChanges()) {
        alert.informativeText =
            QStringLiteral("Lumaveil can\u2019t save your latest change to its settings.%1 The change isn\u2019t kept; the rest of "
                           "your settings are saved as usual.")
                .arg(reasonText(suite));
        return alert;
    }
    // Both values go in through a single arg() call, so a "%2" that happens to be part of the
    // folder path is not taken for a placeholder.
    alert.informativeText = QStringLiteral("Lumaveil can\u2019t write to its settings folder %1.%2 Your changes are kept while Lumaveil is open "
                                           "and are saved as soon as the folder can be written to again.")
                                .arg(folderText(suite), reasonText(suite));
    return alert;
}

tovrani::Alert UnsavedSettingsGuard::quitAlert(const platform::UserDefaults& suite)
{
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::critical;
    alert.messageText = QStringLiteral("Quit Without Saving Your Changes?");
    alert.informativeText =
        QStringLiteral("Lumaveil couldn\u2019t save your latest changes to its settings folder %1.%2 If you quit now, they are lost.")
            .arg(folderText(suite), reasonText(suite));
    // The order matters: askBeforeClosing() takes index 0 as the consent to quit.
    alert.buttons = {
        {QStringLiteral("Quit Anyway"), tovrani::AlertButton::Role::defaultAction}, {QStringLiteral("Cancel"), tovrani::AlertButton::Role::cancel}};
    return alert;
}

tovrani::Alert UnsavedSettingsGuard::unreadableAlert(const QString& copy)
{
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::warning;
    alert.messageText = QStringLiteral("Your Settings Couldn\u2019t Be Read");
    alert.informativeText = QStringLiteral("Lumaveil couldn\u2019t read its settings file and put a new one in its place, so some settings "
                                           "may be back to their defaults. The unreadable file is kept as %1.")
                                .arg(QDir::toNativeSeparators(copy));
    alert.buttons = {{QStringLiteral("OK"), tovrani::AlertButton::Role::defaultAction}};
    return alert;
}

tovrani::Alert UnsavedSettingsGuard::unreadableFileAlert(const platform::UserDefaults& suite)
{
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::warning;
    alert.messageText = QStringLiteral("Your Settings Couldn\u2019t Be Read");
    alert.informativeText = QStringLiteral("Lumaveil can\u2019t read its settings file %1.%2 The file is left as it is, so some settings may be "
                                           "at their defaults, and changes are kept only while Lumaveil is open.")
                                .arg(QDir::toNativeSeparators(suite.filePath()), sentence(suite.unreadableReason()));
    alert.buttons = {{QStringLiteral("OK"), tovrani::AlertButton::Role::defaultAction}};
    return alert;
}

tovrani::DialogService& UnsavedSettingsGuard::dialogs() const
{
    return m_dialogs ? *m_dialogs : tovrani::DialogService::shared();
}

// More than a query: each suite reached is made to try its store now, and the first one that fails
// is returned. Null therefore means that every suite still alive reported success.
platform::UserDefaults* UnsavedSettingsGuard::unsavedSuite() const
{
    for (const QPointer<platform::UserDefaults>& suite : m_suites) {
        if (suite && !suite->storeBeforeQuit())
            return suite;
    }
    return nullptr;
}

void UnsavedSettingsGuard::watch(QWindow& window)
{
    window.installEventFilter(this);
    m_isWatching = true;
    // Files found unreadable before a window was watched were held back by m_isWatching; this
    // tells them now.
    tellUnreadable();
}

void UnsavedSettingsGuard::tellUnreadable()
{
    if (!m_isWatching || m_isTellingUnreadable)
        return;
    for (const QPointer<platform::UserDefaults>& suite : m_suites) {
        if (!suite)
            continue;
        // A file that can be neither read nor set aside: told once while it stays so.
        if (const QString reason = suite->unreadableReason(); !reason.isEmpty() && !m_toldUnreadable.contains(suite->filePath())) {
            // Noted before the alert opens, so later calls skip this file until the suite reports
            // it readable again, which removes the entry.
            m_toldUnreadable.append(suite->filePath());
            tovrani::logWarn(QStringLiteral("Telling the user that the settings file %1 cannot be read (%2)").arg(suite->filePath(), reason));
            m_toldSuite = suite;
            // An empty copy marks the alert as being about the file itself; withdrawUntrue() picks
            // its test by this.
            m_toldCopy.clear();
            tellOne(unreadableFileAlert(*suite), {}, QStringLiteral("Unreadable settings file alert"));
            return;
        }
        const QString copy = suite->unreadableCopy();
        if (copy.isEmpty() || m_toldCopies.contains(copy))
            continue;
        // Unlike m_toldUnreadable, this list is not cleared, so the same copy path is told once in
        // the guard's lifetime.
        m_toldCopies.append(copy);
        tovrani::logWarn(
            QStringLiteral("Telling the user that the settings file %1 could not be read and is kept as %2").arg(suite->filePath(), copy));
        m_toldSuite = suite;
        m_toldCopy = copy;
        // The copy is forgotten only after the answer, not when the alert opens. The lambda
        // captures the suite as a QPointer, since it may be gone by then.
        tellOne(
            unreadableAlert(copy),
            [suite, copy] {
                if (suite)
                    suite->forgetUnreadableCopy(copy);
            },
            QStringLiteral("Unreadable settings alert"));
        return;
    }
}

void UnsavedSettingsGuard::withdrawUntrue(const platform::UserDefaults& suite)
{
    if (!m_isTellingUnreadable || m_toldSuite != &suite)
        return;
    // For a copy, the test is whether the suite still names one; for the file itself, whether
    // there is still a reason why it cannot be read.
    const bool stillTrue = m_toldCopy.isEmpty() ? !suite.unreadableReason().isEmpty() : !suite.unreadableCopy().isEmpty();
    if (stillTrue)
        return;
    tovrani::logInfo(m_toldCopy.isEmpty()
                         ? QStringLiteral("The settings file %1 can be read again; its alert is withdrawn").arg(suite.filePath())
                         : QStringLiteral("The copy %1 of the settings file %2 was taken; its alert is withdrawn").arg(m_toldCopy, suite.filePath()));
    // Cleared before the withdrawal, so another signal from this suite does not withdraw the same
    // alert twice.
    m_toldSuite = nullptr;
    dialogs().withdrawAlert(m_toldAlert);
}

void UnsavedSettingsGuard::tellOne(tovrani::Alert alert, std::function<void()> answered, const QString& name)
{
    m_isTellingUnreadable = true;
    // Kept because the alert itself is moved into the task, while withdrawAlert() needs it later.
    m_toldAlert = alert;
    QPointer<UnsavedSettingsGuard> self(this);
    // The lambda takes its values as parameters instead of captures: parameters are copied into
    // the coroutine's frame, whereas captures would die with the temporary lambda while the task
    // is still waiting.
    tovrani::spawn(
        [](QPointer<UnsavedSettingsGuard> self, tovrani::Alert alert, std::function<void()> answered) -> tovrani::Task<> {
            auto answer = self->dialogs().runAlert(std::move(alert));
            const int index = co_await std::move(answer);
            if (self)
                self->m_toldSuite = nullptr;
            // Runs even when the guard is gone. m_toldSuite is already null here, so signals the
            // callback sets off withdraw nothing, and m_isTellingUnreadable is still set, so they
            // open no second alert.
            if (answered)
                answered();
            if (!self)
                co_return;
            // Must be reset before tellUnreadable() below, which would otherwise return without
            // telling the next file.
            self->m_isTellingUnreadable = false;
            Q_EMIT self->alertAnswered(index);
            self->tellUnreadable();
        }(self, std::move(alert), std::move(answered)),
        name);
}

bool UnsavedSettingsGuard::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWindow*>(watched);
    // m_closesAnyway lets through the close that askBeforeClosing() itself sends after "Quit
    // Anyway".
    if (!window || event->type() != QEvent::Close || m_closesAnyway)
        return QObject::eventFilter(watched, event);
    platform::UserDefaults* suite = unsavedSuite();
    if (!suite)
        return QObject::eventFilter(watched, event);
    // The answer comes later, but the event needs a verdict now: it is ignored, and returning true
    // keeps it from the window, which stays open meanwhile.
    event->ignore();
    askBeforeClosing(*window, *suite);
    return true;
}

void UnsavedSettingsGuard::showUnsaved(platform::UserDefaults& suite)
{
    // A file that cannot be read is told as such (and changes meanwhile are asked about at Quit). Changes
    // held for a file another program is writing are stored once it is done, or at Quit.
    if (m_isShowingUnsaved || m_isAsking || !suite.isPersistent() || suite.isWaitingForFile())
        return;
    // One flag serves all suites, so a burst of failed writes does not stack alerts. It is reset
    // once the user has answered.
    m_isShowingUnsaved = true;
    tovrani::logWarn(QStringLiteral("Telling the user that changes to %1 cannot be saved").arg(suite.filePath()));
    QPointer<UnsavedSettingsGuard> self(this);
    tovrani::spawn(
        [](QPointer<UnsavedSettingsGuard> self, tovrani::Alert alert) -> tovrani::Task<> {
            auto answer = self->dialogs().runAlert(std::move(alert));
            const int index = co_await std::move(answer);
            if (!self)
                co_return;
            self->m_isShowingUnsaved = false;
            Q_EMIT self->alertAnswered(index);
        }(self, unsavedAlert(suite)),
        QStringLiteral("Unsaved settings alert"));
}

void UnsavedSettingsGuard::askBeforeClosing(QWindow& window, platform::UserDefaults& suite)
{
    // A further attempt to close while the question is open is still refused by eventFilter(), but
    // asks nothing new.
    if (m_isAsking)
        return;
    m_isAsking = true;
    QPointer<UnsavedSettingsGuard> self(this);
    QPointer<QWindow> target(&window);
    tovrani::spawn(
        [](QPointer<UnsavedSettingsGuard> self, QPointer<QWindow> target, tovrani::Alert alert) -> tovrani::Task<> {
            auto answer = self->dialogs().runAlert(std::move(alert));
            const int index = co_await std::move(answer);
            if (!self)
                co_return;
            self->m_isAsking = false;
            if (index == 0 && target) {
                tovrani::logWarn(QStringLiteral("Quitting with settings changes that could not be saved"));
                // Set before close(), which sends a new Close event through eventFilter(); without
                // it the user would be asked again instead of quitting.
                self->m_closesAnyway = true;
                target->close();
            }
            Q_EMIT self->alertAnswered(index);
        }(self, target, quitAlert(suite)),
        QStringLiteral("Quit with unsaved settings"));
}

} // namespace lumaveil
