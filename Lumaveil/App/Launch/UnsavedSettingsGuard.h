#pragma once

// Keeps the user told about settings that cannot be stored. When a suite's file refuses a change (a
// read-only or full settings folder), an alert in the main window says so, why, and which folder; the
// suites keep trying on their own. Closing the main window (Quit) while a change is still unsaved asks
// first: "Quit Anyway" (Enter) quits and drops it, "Cancel" (Escape) keeps the app running. A settings file
// that could not be read and was set aside (by this program or the agent) is told once, in the watched
// window, with where its copy is.

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>

namespace lumaveil {

class UnsavedSettingsGuard : public QObject {
    Q_OBJECT

public:
    // `dialogs`: the shared dialog service when null.
    explicit UnsavedSettingsGuard(QList<platform::UserDefaults*> suites, tovrani::DialogService* dialogs = nullptr, QObject* parent = nullptr);

    // Asks before `window` closes while changes are unsaved.
    void watch(QWindow& window);

    // The suite with unsaved changes after one more try to store them, or null.
    platform::UserDefaults* unsavedSuite() const;

    static tovrani::Alert unsavedAlert(const platform::UserDefaults& suite);
    static tovrani::Alert quitAlert(const platform::UserDefaults& suite);
    static tovrani::Alert unreadableAlert(const QString& copy);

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

    QList<QPointer<platform::UserDefaults>> m_suites;
    QPointer<tovrani::DialogService> m_dialogs;
    bool m_isShowingUnsaved = false;
    bool m_isAsking = false;
    bool m_closesAnyway = false;
    bool m_isWatching = false;
    bool m_isTellingUnreadable = false;
    QStringList m_toldCopies;
};

} // namespace lumaveil
