#pragma once

// Keeps the user told about settings that cannot be stored. When a suite's file refuses a change (a
// read-only or full settings folder), an alert in the main window says so, why, and which folder; the
// suites keep trying on their own. Closing the main window (Quit) while a change is still unsaved asks
// first: "Quit Anyway" (Enter) quits and drops it, "Cancel" (Escape) keeps the app running. A change the
// suite refuses for want of a stored form is told and asked about the same way. A settings file that could
// not be read and was set aside (by this program or the agent) is told once, in the watched window, with
// where its copy is; one that can be neither read nor set aside is told once with why, and changes made
// meanwhile are asked about at Quit. Such an alert is withdrawn once it is no longer true (the copy turned
// out whole and was taken, the file can be read again). A change held while another program writes the settings file is not
// told: it is stored once that file is taken, and Quit stores it first (the suite judges the file as it
// is then), asking only when that fails.

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>

#include <functional>

namespace lumaveil {

class UnsavedSettingsGuard : public QObject {
    Q_OBJECT

public:
    // `dialogs`: the shared dialog service when null.
    explicit UnsavedSettingsGuard(QList<platform::UserDefaults*> suites, tovrani::DialogService* dialogs = nullptr, QObject* parent = nullptr);

    // Asks before `window` closes while changes are unsaved.
    void watch(QWindow& window);

    // The suite with unsaved changes after the last try to store them before Quit, or null.
    platform::UserDefaults* unsavedSuite() const;

    static tovrani::Alert unsavedAlert(const platform::UserDefaults& suite);
    static tovrani::Alert quitAlert(const platform::UserDefaults& suite);
    static tovrani::Alert unreadableAlert(const QString& copy);
    static tovrani::Alert unreadableFileAlert(const platform::UserDefaults& suite);

Q_SIGNALS:
    // After each alert was answered (tests wait for it).
    void alertAnswered(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    tovrani::DialogService& dialogs() const;
    void showUnsaved(platform::UserDefaults& suite);
    void askBeforeClosing(QWindow& window, platform::UserDefaults& suite);
    // Tells of the first copy of an unreadable settings file not yet told, once a window is watched.
    void tellUnreadable();
    // Shows one of those alerts; `answered` runs once it was answered, then the next one is told.
    void tellOne(tovrani::Alert alert, std::function<void()> answered, const QString& name);
    // Withdraws the alert on screen about `suite`'s file when it stopped being true.
    void withdrawUntrue(const platform::UserDefaults& suite);

    QList<QPointer<platform::UserDefaults>> m_suites;
    QPointer<tovrani::DialogService> m_dialogs;
    bool m_isShowingUnsaved = false;
    bool m_isAsking = false;
    bool m_closesAnyway = false;
    bool m_isWatching = false;
    bool m_isTellingUnreadable = false;
    // The alert on screen about an unreadable file: of which suite, and of which copy (none: the file
    // itself cannot be read).
    tovrani::Alert m_toldAlert;
    QPointer<platform::UserDefaults> m_toldSuite;
    QString m_toldCopy;
    QStringList m_toldCopies;
    QStringList m_toldUnreadable;
};

} // namespace lumaveil
