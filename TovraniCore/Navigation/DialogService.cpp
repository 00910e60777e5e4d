#include "TovraniCore/Navigation/DialogService.h"

#include "TovraniCore/Navigation/View.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlFileSelector>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <memory>

namespace tovrani {

namespace {
DialogService* installedService = nullptr;

} // namespace

Alert Alert::forError(const std::exception& error)
{
    Alert alert;
    if (const auto* product = dynamic_cast<const Error*>(&error))
        alert.messageText = product->localizedDescription();
    else
        alert.messageText = QString::fromUtf8(error.what());
    alert.style = Alert::Style::warning;
    return alert;
}

QList<AlertButton> Alert::effectiveButtons() const
{
    if (!buttons.isEmpty())
        return buttons;
    return {AlertButton{QStringLiteral("OK"), AlertButton::Role::defaultAction}};
}

DialogService& DialogService::shared()
{
    if (!installedService)
        installedService = new QuickDialogService(QCoreApplication::instance());
    return *installedService;
}

void DialogService::setShared(DialogService* service)
{
    installedService = service;
}

// MARK: Qt Quick dialogs

namespace {

const QByteArray alertQml = R"(
import QtQuick
import QtQuick.Controls
Dialog {
    id: alert
    objectName: "alertDialog"
    property string messageText
    property string informativeText
    property var buttonTitles: []
    property int defaultIndex: 0
    property int cancelIndex: -1
    property int chosen: -1
    signal finished(int index)
    modal: true
    focus: true
    anchors.centerIn: parent
    closePolicy: Popup.NoAutoClose
    // As wide as the message needs, within bounds; the message wraps instead of being cut, since an
    // error's reason follows its first words.
    width: Math.min(Math.max(implicitWidth, 320), 520, parent ? parent.width - 32 : 520)
    header: Label {
        objectName: "alertMessageText"
        text: alert.messageText
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        font.bold: true
        padding: 16
        bottomPadding: alert.informativeText.length > 0 ? 8 : 16
    }
    // Escape answers with the cancel button, or with the only button of a one-button alert.
    readonly property int escapeIndex: cancelIndex >= 0 ? cancelIndex : (buttonTitles.length === 1 ? 0 : -1)
    function choose(index) { alert.chosen = index; alert.close() }
    // Enter answers with the button the keyboard is on, else the default one.
    function chooseFromKeys() {
        for (let i = 0; i < buttons.count; ++i) {
            if (buttons.itemAt(i) && buttons.itemAt(i).activeFocus) {
                alert.choose(i)
                return
            }
        }
        alert.choose(alert.defaultIndex)
    }
    // Holds the keyboard focus while the alert is open, and the informative text. A child of the default
    // content item, not the content item itself: Dialog sizes a content item of its own from the popup's
    // size, which a wrapping label's size feeds back into.
    Item {
        id: keys
        objectName: "alertContent"
        focus: true
        width: alert.availableWidth
        height: informative.visible ? informative.height : 0
        // Long texts wrap at the width of a readable column rather than widening the alert. Measured
        // apart from the label, whose own implicit width follows the width the alert gives it.
        implicitWidth: informative.visible ? Math.min(Math.ceil(informativeMetrics.advanceWidth), 420) : 0
        implicitHeight: informative.visible ? informative.implicitHeight : 0
        Keys.onReturnPressed: alert.chooseFromKeys()
        Keys.onEnterPressed: alert.chooseFromKeys()
        Keys.onEscapePressed: if (alert.escapeIndex >= 0) alert.choose(alert.escapeIndex)
        TextMetrics {
            id: informativeMetrics
            font: informative.font
            text: alert.informativeText
        }
        Label {
            id: informative
            objectName: "alertInformativeText"
            width: parent.width
            text: alert.informativeText
            // A path longer than the column breaks where it must rather than running past the alert.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
            visible: text.length > 0
        }
    }
    footer: DialogButtonBox {
        Repeater {
            id: buttons
            model: alert.buttonTitles
            Button {
                objectName: "alertButton" + index
                text: modelData
                highlighted: index === alert.defaultIndex
                onClicked: alert.choose(index)
                Keys.forwardTo: [keys]
            }
        }
    }
    onClosed: finished(chosen >= 0 ? chosen : (cancelIndex >= 0 ? cancelIndex : defaultIndex))
}
)";

// File dialogs are the platform theme's (the desktop portal's or GTK's chooser) where it offers one, else
// Qt Quick's own; both need their parent window, not a parent item.
const QByteArray fileDialogQml = R"(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    objectName: "fileDialog"
    signal finished(var urls)
    onAccepted: finished(selectedFiles)
    onRejected: finished([])
}
)";

const QByteArray folderDialogQml = R"(
import QtQuick
import QtQuick.Dialogs
FolderDialog {
    objectName: "folderDialog"
    signal finished(var urls)
    onAccepted: finished([selectedFolder])
    onRejected: finished([])
}
)";

// Qt Quick's own file dialog imports these; without one of them it fails inside Qt when it opens.
const QStringList quickFileDialogModules{QStringLiteral("Qt.labs.folderlistmodel"), QStringLiteral("QtQuick.Dialogs.quickimpl")};

Alert fileDialogUnavailableAlert(const QString& problem)
{
    Alert alert;
    alert.messageText = QStringLiteral("The file dialog could not be opened.");
    alert.informativeText = problem;
    alert.style = Alert::Style::critical;
    return alert;
}

// Qt Quick's dialogs keep a file per Qt Quick Controls style ("+Fusion/FileDialog.qml") that only an
// engine with a file selector picks; without one they come in the Basic style's layout and colours
// around the style's controls. A QQmlApplicationEngine has one already.
void ensureStyleFileSelector(QQmlEngine& engine)
{
    if (!engine.findChild<QQmlFileSelector*>(QString(), Qt::FindDirectChildrenOnly))
        new QQmlFileSelector(&engine, &engine);
}

// The popup in which Qt Quick shows a FileDialog's or FolderDialog's own dialog in `window`; null where
// the platform theme's chooser shows instead.
QObject* quickDialogPopup(QQuickWindow& window)
{
    for (QObject* child : window.children())
        if ((child->inherits("QQuickFileDialogImpl") || child->inherits("QQuickFolderDialogImpl")) && child->property("visible").toBool())
            return child;
    return nullptr;
}

void copyColorGroups(const QObject& from, QObject& to)
{
    for (const char* group : {"active", "inactive", "disabled"}) {
        const auto* source = from.property(group).value<QObject*>();
        auto* target = to.property(group).value<QObject*>();
        if (!source || !target)
            continue;
        const QMetaObject* meta = source->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty role = meta->property(i);
            if (role.metaType().id() == QMetaType::QColor)
                target->setProperty(role.name(), role.read(source));
        }
    }
}

void handPaletteDown(QQuickItem& item, const QObject& palette)
{
    for (QQuickItem* child : item.childItems()) {
        if (auto* own = child->property("palette").value<QObject*>())
            copyColorGroups(palette, *own);
        handPaletteDown(*child, palette);
    }
}

// The first item below `root`, depth first, that `matches`.
QQuickItem* findDescendant(QQuickItem& root, const std::function<bool(QQuickItem&)>& matches)
{
    for (QQuickItem* child : root.childItems()) {
        if (matches(*child))
            return child;
        if (QQuickItem* found = findDescendant(*child, matches))
            return found;
    }
    return nullptr;
}

QQuickItem* firstItemInheriting(QQuickItem& root, const char* className)
{
    return findDescendant(root, [className](QQuickItem& item) { return item.inherits(className); });
}

// A single-shot zero-length timer: signals of Qt's private dialog classes are relayed through it, after
// the dialog has finished its own handling of the change.
QTimer* relayTimer(QObject* parent)
{
    auto* relay = new QTimer(parent);
    relay->setSingleShot(true);
    relay->setInterval(0);
    return relay;
}

// Fusion's path bar leaves its up button's arrow untinted: dark grey, which vanishes on a dark button.
void tintUpButton(QQuickItem& popupItem)
{
    QQuickItem* pathBar = firstItemInheriting(popupItem, "QQuickFolderBreadcrumbBar");
    auto* upButton = pathBar ? pathBar->property("upButton").value<QObject*>() : nullptr;
    const auto* palette = upButton ? upButton->property("palette").value<QObject*>() : nullptr;
    if (palette)
        QQmlProperty::write(upButton, QStringLiteral("icon.color"), palette->property("buttonText"));
}

// Qt Quick hands a later palette change of a popup on to only some of its items, so a dialog that is open
// when the scheme changes, or opens in the turn before the application palette follows the Theme, kept
// old colours in its title, path bar and filter (dark text on a dark window, a white path bar with white
// text). Each change of the popup's palette is handed down to all its items, once per main-loop turn.
void followPaletteChanges(QObject& popup)
{
    static const QString relayName = QStringLiteral("paletteRelay");
    if (popup.findChild<QTimer*>(relayName, Qt::FindDirectChildrenOnly))
        return;
    auto* relay = relayTimer(&popup);
    relay->setObjectName(relayName);
    QObject::connect(&popup, SIGNAL(paletteChanged()), relay, SLOT(start()));
    QObject::connect(relay, &QTimer::timeout, &popup, [&popup] {
        const auto* palette = popup.property("palette").value<QObject*>();
        auto* content = popup.property("contentItem").value<QQuickItem*>();
        QQuickItem* popupItem = content ? content->parentItem() : nullptr;
        if (!palette || !popupItem)
            return;
        handPaletteDown(*popupItem, *palette);
        tintUpButton(*popupItem);
    });
    relay->start();
}

QQuickItem* descendantNamed(QQuickItem& root, const QString& name)
{
    return findDescendant(root, [&name](QQuickItem& item) { return item.objectName() == name; });
}

// Qt Quick's own file dialog shows the list's current row highlighted (the first one when it opens or
// enters a folder) without selecting it, so "Open" did nothing until the row was clicked again: the
// current row is the selection, as it looks. (Not for saving: there the name field is the answer.)
void selectCurrentRow(QObject& popup)
{
    auto* content = popup.property("contentItem").value<QQuickItem*>();
    QQuickItem* popupItem = content ? content->parentItem() : nullptr;
    QQuickItem* list = popupItem ? descendantNamed(*popupItem, QStringLiteral("fileDialogListView")) : nullptr;
    if (!list)
        return;
    const auto select = [&popup, list] {
        auto* row = list->property("currentItem").value<QQuickItem*>();
        const QUrl file = row ? row->property("fileUrl").toUrl() : QUrl();
        if (file.isValid() && popup.property("selectedFile").toUrl() != file)
            popup.setProperty("selectedFile", file);
    };
    // A zero-length timer relays the signal of the list (a private Qt class) to the selection.
    auto* relay = relayTimer(list);
    QObject::connect(list, SIGNAL(currentItemChanged()), relay, SLOT(start()));
    QObject::connect(relay, &QTimer::timeout, &popup, select);
    select();
}

bool isPlainReturn(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !(key.modifiers() & ~Qt::KeypadModifier);
}

// Opens a folder, or chooses a file and closes the dialog, as a double click on its row does.
void openOrChoose(QObject& popup, const QUrl& file, bool isFolder)
{
    if (isFolder) {
        popup.setProperty("currentFolder", file);
        return;
    }
    popup.setProperty("selectedFile", file);
    QMetaObject::invokeMethod(&popup, "accept");
}

// Return on the file list's current row opens it (Qt's rows leave Return to the list, which ignores it).
class ListReturnOpens : public QObject {
public:
    ListReturnOpens(QObject& popup, QQuickItem& list) : QObject(&list), m_popup(&popup), m_list(&list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isPlainReturn(*event) || !m_popup || !m_list)
            return false;
        auto* row = m_list->property("currentItem").value<QQuickItem*>();
        const QUrl file = row ? row->property("fileUrl").toUrl() : QUrl();
        if (!file.isValid())
            return false;
        const bool isFolder = row->property("fileIsDir").toBool();
        // After the key's own handling has ended: the folder's change rebuilds the rows.
        QTimer::singleShot(0, m_popup, [popup = m_popup, file, isFolder] {
            if (popup && popup->property("visible").toBool())
                openOrChoose(*popup, file, isFolder);
        });
        return true;
    }

private:
    QPointer<QObject> m_popup;
    QPointer<QQuickItem> m_list;
};

// Return in the path field (Ctrl+L) goes to the folder typed, or chooses the file typed and closes the
// dialog; Qt's own handling showed the field again for a file. Anything else is left to Qt.
class PathFieldReturnOpens : public QObject {
public:
    PathFieldReturnOpens(QObject& popup, QQuickItem& field, QQuickItem& list) : QObject(&field), m_popup(&popup), m_field(&field), m_list(&list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isPlainReturn(*event) || !m_popup || !m_field)
            return false;
        const QFileInfo typed(QDir::cleanPath(m_field->property("text").toString().trimmed()));
        if (!typed.isAbsolute() || !typed.exists())
            return false;
        const QUrl file = QUrl::fromLocalFile(typed.absoluteFilePath());
        const bool isFolder = typed.isDir();
        // The field hides itself once it loses the focus, and the list shows again.
        if (m_list)
            m_list->forceActiveFocus(Qt::OtherFocusReason);
        openOrChoose(*m_popup, file, isFolder);
        return true;
    }

private:
    QPointer<QObject> m_popup;
    QPointer<QQuickItem> m_field;
    QPointer<QQuickItem> m_list;
};

bool isInside(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it == ancestor)
            return true;
    return false;
}

// Qt's Tab chain in the dialog goes round the path bar, the filter and the buttons without the list,
// even where the list takes Tab: Tab leaving the path bar, and Shift+Tab leaving the filter backwards,
// go to the list.
class ListInTabChain : public QObject {
public:
    ListInTabChain(QQuickItem& popupItem, QQuickItem& pathBar, QQuickItem& filter, QQuickItem& list)
        : QObject(&popupItem)
        , m_pathBar(&pathBar)
        , m_filter(&filter)
        , m_list(&list)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !m_pathBar || !m_filter || !m_list || !m_list->window())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
        QQuickItem* focused = m_list->window()->activeFocusItem();
        if (!focused || !(forward || backward) || isInside(focused, m_list) || !m_list->isVisible())
            return false;
        QQuickItem* next = focused->nextItemInFocusChain(forward);
        const bool leavesPathBar = forward && isInside(focused, m_pathBar) && !isInside(next, m_pathBar);
        const bool leavesFilterBack = backward && isInside(focused, m_filter) && !isInside(next, m_filter);
        if (!leavesPathBar && !leavesFilterBack)
            return false;
        m_list->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QPointer<QQuickItem> m_pathBar;
    QPointer<QQuickItem> m_filter;
    QPointer<QQuickItem> m_list;
};

// The open dialog from the keyboard: the file list is a Tab stop (its arrows move the current row) and
// Return in it, or in the path field, opens the folder or chooses the file.
void openFromKeys(QObject& popup)
{
    auto* content = popup.property("contentItem").value<QQuickItem*>();
    QQuickItem* popupItem = content ? content->parentItem() : nullptr;
    QQuickItem* list = popupItem ? descendantNamed(*popupItem, QStringLiteral("fileDialogListView")) : nullptr;
    if (!list)
        return;
    list->setActiveFocusOnTab(true);
    list->installEventFilter(new ListReturnOpens(popup, *list));
    QQuickItem* pathBar = firstItemInheriting(*popupItem, "QQuickFolderBreadcrumbBar");
    if (auto* field = pathBar ? pathBar->property("textField").value<QQuickItem*>() : nullptr)
        field->installEventFilter(new PathFieldReturnOpens(popup, *field, *list));
    if (QQuickItem* filter = firstItemInheriting(*popupItem, "QQuickComboBox"); filter && pathBar)
        if (QQuickWindow* window = popupItem->window())
            // (The focused item takes Tab itself, so the window sees it first.)
            window->installEventFilter(new ListInTabChain(*popupItem, *pathBar, *filter, *list));
}

// The button of the dialog's button box with this title.
QQuickItem* buttonTitled(QQuickItem& popupItem, const QString& title)
{
    QQuickItem* box = firstItemInheriting(popupItem, "QQuickDialogButtonBox");
    return box ? findDescendant(
               *box, [&title](QQuickItem& item) { return item.inherits("QQuickAbstractButton") && item.property("text").toString() == title; })
               : nullptr;
}

// Starts `action` on Enter or Return pressed on the enabled item it filters.
class EnterClicks : public QObject {
public:
    EnterClicks(QTimer* action, QObject* parent) : QObject(parent), m_action(action) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (auto* item = qobject_cast<QQuickItem*>(watched); item && item->isEnabled())
            m_action->start();
        return true;
    }

private:
    QTimer* m_action;
};

const QString saveLabel = QStringLiteral("Save");

// Qt Quick's own dialog leaves its name field empty in save mode whatever file it was given, and empties
// it in every folder the user goes to; "Save" then does nothing. The field gets the proposed name, and
// again the name it last held when a new folder emptied it.
void proposeFileName(QObject& popup, const QString& name)
{
    auto* content = popup.property("contentItem").value<QQuickItem*>();
    QQuickItem* popupItem = content ? content->parentItem() : nullptr;
    QQuickItem* field = popupItem ? descendantNamed(*popupItem, QStringLiteral("fileNameTextField")) : nullptr;
    if (!field)
        return;
    auto kept = std::make_shared<QString>(name);
    // The dialog answers with its selected file: the folder shown and the name in the field.
    const auto put = [&popup, field, kept] {
        const QString shown = field->property("text").toString();
        if (!shown.isEmpty())
            *kept = shown;
        if (kept->isEmpty())
            return;
        const QUrl file = QUrl::fromLocalFile(QDir(popup.property("currentFolder").toUrl().toLocalFile()).filePath(*kept));
        if (popup.property("selectedFile").toUrl() != file)
            popup.setProperty("selectedFile", file);
        if (field->property("text").toString() != *kept)
            field->setProperty("text", *kept);
    };
    auto* relay = relayTimer(field);
    QObject::connect(&popup, SIGNAL(currentFolderChanged(QUrl)), relay, SLOT(start()));
    QObject::connect(field, SIGNAL(textChanged()), relay, SLOT(start()));
    QObject::connect(relay, &QTimer::timeout, &popup, put);
    put();

    // Return in the name field leaves it open in save mode as well: the named file is taken, unless the
    // dialog has closed itself meanwhile.
    auto* accept = relayTimer(field);
    QObject::connect(field, SIGNAL(accepted()), accept, SLOT(start()));
    QObject::connect(accept, &QTimer::timeout, &popup, [&popup, field] {
        if (popup.property("visible").toBool() && !field->property("text").toString().trimmed().isEmpty())
            QMetaObject::invokeMethod(&popup, "accept");
    });

    // Qt enables its accept button ("Save") by a selection of its own (none for a file that does not exist
    // yet): it is enabled while the field holds a name, and Enter on it saves as Return in the field does
    // (Space clicks it).
    QQuickItem* button = buttonTitled(*popupItem, saveLabel);
    if (!button)
        return;
    auto* enable = relayTimer(button);
    QObject::connect(button, &QQuickItem::enabledChanged, enable, qOverload<>(&QTimer::start));
    QObject::connect(field, SIGNAL(textChanged()), enable, SLOT(start()));
    QObject::connect(enable, &QTimer::timeout, button, [field, button] {
        const bool named = !field->property("text").toString().trimmed().isEmpty();
        if (button->isEnabled() != named)
            button->setEnabled(named);
    });
    enable->start();
    button->installEventFilter(new EnterClicks(accept, button));
}

Alert replaceAlert(const QFileInfo& file)
{
    Alert alert;
    alert.messageText = QStringLiteral("“%1” already exists. Do you want to replace it?").arg(file.fileName());
    alert.informativeText = QStringLiteral("A file with the same name already exists in “%1”. Replacing it will overwrite its current contents.")
                                .arg(file.absoluteDir().dirName());
    alert.buttons = {{QStringLiteral("Replace"), AlertButton::Role::destructive}, {QStringLiteral("Cancel"), AlertButton::Role::cancel}};
    alert.style = Alert::Style::warning;
    return alert;
}

QQuickWindow* activeWindow()
{
    if (auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()))
        return window;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
            return quick;
    return nullptr;
}

// The button an alert closed unchosen answers with: its cancel button, else its default one.
int dismissedIndex(const Alert& alert)
{
    const QList<AlertButton> buttons = alert.effectiveButtons();
    int defaultIndex = 0;
    int cancelIndex = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i].role == AlertButton::Role::cancel)
            cancelIndex = i;
        if (buttons[i].role == AlertButton::Role::defaultAction)
            defaultIndex = i;
    }
    return cancelIndex >= 0 ? cancelIndex : defaultIndex;
}

// The answer to `dialog`, outliving it: a dialog destroyed unanswered (its window closed) gives the
// answer `whenGone`, so that whoever waits for it goes on instead of waiting for good.
std::unique_ptr<DialogAnswer> answerOf(QObject& dialog, std::function<void(DialogAnswer&)> whenGone)
{
    auto answer = std::make_unique<DialogAnswer>();
    QObject::connect(&dialog, &QObject::destroyed, answer.get(), [answer = answer.get(), whenGone = std::move(whenGone)] { whenGone(*answer); });
    return answer;
}

} // namespace

QObject* QuickDialogService::createDialog(const QByteArray& qml, const QVariantMap& properties, DialogKind kind, QString* problem)
{
    QQuickWindow* window = activeWindow();
    QQmlEngine* engine = m_engine ? m_engine.data() : (window ? engineFor(window->contentItem()) : nullptr);
    if (!engine || !window) {
        logError("No window to show a dialog in");
        if (problem)
            *problem = QStringLiteral("There is no window to show it in.");
        return nullptr;
    }
    ensureStyleFileSelector(*engine);
    QQmlComponent component(engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tovrani/DialogService.qml")));
    QVariantMap initial = properties;
    if (kind == DialogKind::popup)
        initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(window->contentItem()));
    else
        initial.insert(QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(window));
    QObject* dialog = component.createWithInitialProperties(initial);
    if (!dialog || component.isError()) {
        logError(QStringLiteral("Could not create a dialog: ") + component.errorString());
        if (problem)
            *problem = component.errorString().trimmed();
        delete dialog;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    dialog->setParent(window);
    return dialog;
}

QString QuickDialogService::missingFileDialogModule(QQmlEngine& engine) const
{
    const QStringList modules = m_fileDialogModules.value_or(quickFileDialogModules);
    for (const QString& module : modules) {
        QQmlComponent probe(&engine);
        probe.setData(QStringLiteral("import %1\nimport QtQml\nQtObject {}\n").arg(module).toUtf8(),
            QUrl(QStringLiteral("qrc:/tovrani/DialogModuleProbe.qml")));
        if (probe.isError()) {
            logError(
                QStringLiteral("Qt Quick's file dialog cannot be made without the QML module %1: %2").arg(module, probe.errorString().trimmed()));
            return module;
        }
    }
    return {};
}

Task<QList<QUrl>> QuickDialogService::runFileDialog(QByteArray qml, QVariantMap properties)
{
    QString problem;
    QObject* dialog = nullptr;
    QQuickWindow* window = activeWindow();
    QQmlEngine* engine = m_engine ? m_engine.data() : (window ? engineFor(window->contentItem()) : nullptr);
    if (engine) {
        if (const QString module = missingFileDialogModule(*engine); !module.isEmpty())
            problem = QStringLiteral("The QML module %1 is not installed.").arg(module);
    }
    if (problem.isEmpty())
        dialog = createDialog(qml, properties, DialogKind::window, &problem);
    if (dialog) {
        const QPointer<QObject> shown(dialog);
        const std::unique_ptr<DialogAnswer> answer = answerOf(*dialog, [](DialogAnswer& unanswered) { unanswered.finishWithUrls({}); });
        QObject::connect(dialog, SIGNAL(finished(QVariant)), answer.get(), SLOT(finishWithUrls(QVariant)));
        QMetaObject::invokeMethod(dialog, "open");
        if (dialog->property("visible").toBool()) {
            if (auto* shownIn = qobject_cast<QQuickWindow*>(dialog->parent()))
                if (QObject* popup = quickDialogPopup(*shownIn)) {
                    followPaletteChanges(*popup);
                    if (popup->inherits("QQuickFileDialogImpl")) {
                        if (properties.value(QStringLiteral("fileMode")).toInt() == 2)
                            proposeFileName(*popup, properties.value(QStringLiteral("selectedFile")).toUrl().fileName());
                        else {
                            selectCurrentRow(*popup);
                            openFromKeys(*popup);
                        }
                    }
                }
            auto finished = qCoro(answer.get(), &DialogAnswer::finished);
            co_await std::move(finished);
            QList<QUrl> urls = answer->urls();
            if (shown)
                shown->deleteLater();
            co_return urls;
        }
        logError("The file dialog did not open");
        problem = QStringLiteral("The desktop did not show it.");
        dialog->deleteLater();
    }
    auto shown = runAlert(fileDialogUnavailableAlert(problem));
    co_await std::move(shown);
    co_return QList<QUrl>{};
}

Task<int> QuickDialogService::runAlert(Alert alert)
{
    const QList<AlertButton> buttons = alert.effectiveButtons();
    QStringList titles;
    int defaultIndex = 0;
    int cancelIndex = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        titles << buttons[i].title;
        if (buttons[i].role == AlertButton::Role::defaultAction)
            defaultIndex = i;
        if (buttons[i].role == AlertButton::Role::cancel)
            cancelIndex = i;
    }
    QObject* dialog = createDialog(alertQml,
        {
            {QStringLiteral("messageText"), alert.messageText},
            {QStringLiteral("informativeText"), alert.informativeText},
            {QStringLiteral("buttonTitles"), titles},
            {QStringLiteral("defaultIndex"), defaultIndex},
            {QStringLiteral("cancelIndex"), cancelIndex},
        },
        DialogKind::popup);
    const int unanswered = dismissedIndex(alert);
    if (!dialog)
        co_return unanswered;
    const QPointer<QObject> shown(dialog);
    const std::unique_ptr<DialogAnswer> answer = answerOf(*dialog, [unanswered](DialogAnswer& gone) { gone.finishWithIndex(unanswered); });
    QObject::connect(dialog, SIGNAL(finished(int)), answer.get(), SLOT(finishWithIndex(int)));
    m_openAlerts.append({alert, shown});
    QMetaObject::invokeMethod(dialog, "open");
    // An alert shown as the window opens comes before the application palette follows the Theme.
    followPaletteChanges(*dialog);
    auto finished = qCoro(answer.get(), &DialogAnswer::finished);
    co_await std::move(finished);
    const int index = answer->index();
    m_openAlerts.removeIf([&](const OpenAlert& open) { return !open.dialog || open.dialog == shown; });
    if (shown)
        shown->deleteLater();
    co_return index;
}

void QuickDialogService::withdrawAlert(const Alert& alert)
{
    // Closed unchosen, a dialog answers as when dismissed.
    QList<QPointer<QObject>> withdrawn;
    for (const OpenAlert& open : std::as_const(m_openAlerts)) {
        if (open.dialog && open.alert == alert)
            withdrawn << open.dialog;
    }
    for (const QPointer<QObject>& dialog : std::as_const(withdrawn)) {
        if (dialog)
            QMetaObject::invokeMethod(dialog, "close");
    }
}

QUrl QuickDialogService::startFolder(const QUrl& directory, QStandardPaths::StandardLocation location) const
{
    if (directory.isValid())
        return directory;
    const auto isFolder = [](const QUrl& url) { return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir(); };
    if (const QUrl last = m_lastFolders.value(int(location)); isFolder(last))
        return last;
    if (const QUrl standard = QUrl::fromLocalFile(QStandardPaths::writableLocation(location)); isFolder(standard))
        return standard;
    return QUrl::fromLocalFile(QDir::homePath());
}

void QuickDialogService::rememberFolder(QStandardPaths::StandardLocation location, const QList<QUrl>& chosen, bool chosenAreFolders)
{
    if (chosen.isEmpty() || !chosen.first().isLocalFile())
        return;
    const QString path = chosen.first().toLocalFile();
    m_lastFolders.insert(int(location), QUrl::fromLocalFile(chosenAreFolders ? path : QFileInfo(path).absolutePath()));
}

Task<QList<QUrl>> QuickDialogService::runOpenPanel(OpenPanelRequest request)
{
    const bool folders = request.canChooseDirectories;
    QVariantMap properties{{QStringLiteral("title"), request.title}};
    if (!folders) {
        if (!request.nameFilters.isEmpty())
            properties.insert(QStringLiteral("nameFilters"), request.nameFilters);
        properties.insert(QStringLiteral("fileMode"), request.allowsMultipleSelection ? 1 : 0); // OpenFiles : OpenFile
    }
    properties.insert(QStringLiteral("currentFolder"), startFolder(request.directory, request.startLocation));
    auto chosen = runFileDialog(folders ? folderDialogQml : fileDialogQml, properties);
    QList<QUrl> urls = co_await std::move(chosen);
    rememberFolder(request.startLocation, urls, folders);
    co_return urls;
}

Task<std::optional<QUrl>> QuickDialogService::runSavePanel(SavePanelRequest request)
{
    QVariantMap properties{
        {QStringLiteral("title"), request.title},
        {QStringLiteral("fileMode"), 2}, // SaveFile
        // Qt Quick's own dialog calls its accept button "Open" in save mode as well.
        {QStringLiteral("acceptLabel"), saveLabel},
    };
    if (!request.nameFilters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), request.nameFilters);
    QUrl folder = startFolder(request.directory, request.startLocation);
    QString name = request.suggestedFileName;
    for (;;) {
        properties.insert(QStringLiteral("currentFolder"), folder);
        if (!name.isEmpty())
            properties.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name)));
        auto chosen = runFileDialog(fileDialogQml, properties);
        const QList<QUrl> urls = co_await std::move(chosen);
        if (urls.isEmpty())
            co_return std::nullopt;
        QUrl file = urls.first();
        const QString suffix = QLatin1Char('.') + request.defaultSuffix;
        if (!request.defaultSuffix.isEmpty() && file.isLocalFile() && !file.fileName().endsWith(suffix, Qt::CaseInsensitive))
            file = QUrl::fromLocalFile(file.toLocalFile() + suffix);
        // Qt Quick's own dialog saves over an existing file without asking: "Cancel" goes back to it.
        if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile()) {
            auto asked = runAlert(replaceAlert(QFileInfo(file.toLocalFile())));
            if (co_await std::move(asked) != 0) {
                folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
                name = file.fileName();
                continue;
            }
        }
        rememberFolder(request.startLocation, {file}, false);
        co_return file;
    }
}

// MARK: Fake

int FakeDialogService::waitingCount() const
{
    return int(m_waitingAlerts.size() + m_waitingOpens.size() + m_waitingSaves.size());
}

bool FakeDialogService::answerAlert(int buttonIndex)
{
    if (m_waitingAlerts.empty())
        return false;
    m_waitingAlerts.front().waiter->answer = buttonIndex;
    m_waitingAlerts.pop_front();
    Q_EMIT answered();
    return true;
}

bool FakeDialogService::answerOpenPanel(QList<QUrl> urls)
{
    if (m_waitingOpens.empty())
        return false;
    m_waitingOpens.front()->answer = std::move(urls);
    m_waitingOpens.pop_front();
    Q_EMIT answered();
    return true;
}

bool FakeDialogService::answerSavePanel(std::optional<QUrl> url)
{
    if (m_waitingSaves.empty())
        return false;
    m_waitingSaves.front()->answer = std::move(url);
    m_waitingSaves.pop_front();
    Q_EMIT answered();
    return true;
}

Task<int> FakeDialogService::runAlert(Alert alert)
{
    m_alerts << alert;
    Q_EMIT requested();
    if (!m_alertAnswers.empty()) {
        const int answer = m_alertAnswers.front();
        m_alertAnswers.pop_front();
        co_return answer;
    }
    auto waiter = std::make_shared<Waiter<int>>();
    m_waitingAlerts.push_back({alert, waiter});
    while (!waiter->answer) {
        auto signal = qCoro(this, &FakeDialogService::answered);
        co_await std::move(signal);
    }
    const int answer = *waiter->answer;
    co_return answer;
}

void FakeDialogService::withdrawAlert(const Alert& alert)
{
    bool withdrew = false;
    for (auto it = m_waitingAlerts.begin(); it != m_waitingAlerts.end();) {
        if (it->alert != alert) {
            ++it;
            continue;
        }
        it->waiter->answer = dismissedIndex(alert);
        it = m_waitingAlerts.erase(it);
        withdrew = true;
    }
    if (withdrew)
        Q_EMIT answered();
}

Task<QList<QUrl>> FakeDialogService::runOpenPanel(OpenPanelRequest request)
{
    m_openPanels << request;
    Q_EMIT requested();
    if (!m_openAnswers.empty()) {
        QList<QUrl> answer = m_openAnswers.front();
        m_openAnswers.pop_front();
        co_return answer;
    }
    auto waiter = std::make_shared<Waiter<QList<QUrl>>>();
    m_waitingOpens.push_back(waiter);
    while (!waiter->answer) {
        auto signal = qCoro(this, &FakeDialogService::answered);
        co_await std::move(signal);
    }
    QList<QUrl> answer = *waiter->answer;
    co_return answer;
}

Task<std::optional<QUrl>> FakeDialogService::runSavePanel(SavePanelRequest request)
{
    m_savePanels << request;
    Q_EMIT requested();
    if (!m_saveAnswers.empty()) {
        std::optional<QUrl> answer = m_saveAnswers.front();
        m_saveAnswers.pop_front();
        co_return answer;
    }
    auto waiter = std::make_shared<Waiter<std::optional<QUrl>>>();
    m_waitingSaves.push_back(waiter);
    while (!waiter->answer) {
        auto signal = qCoro(this, &FakeDialogService::answered);
        co_await std::move(signal);
    }
    std::optional<QUrl> answer = *waiter->answer;
    co_return answer;
}

// MARK: withErrorAlert

namespace {

Task<> showErrorAlert(Alert alert)
{
    co_await resumeOnMain();
    auto shown = DialogService::shared().runAlert(std::move(alert));
    co_await std::move(shown);
}

} // namespace

Task<> withErrorAlert(std::function<Task<>()> operation)
{
    std::optional<Alert> failure;
    try {
        auto running = operation();
        co_await std::move(running);
    } catch (const std::exception& error) {
        logError(error);
        failure = Alert::forError(error);
    } catch (...) {
        logError("withErrorAlert(_:) caught an error that is not a std::exception");
        failure = Alert();
        failure->messageText = QStringLiteral("The operation couldn’t be completed.");
    }
    if (failure) {
        auto shown = showErrorAlert(*failure);
        co_await std::move(shown);
    }
}

} // namespace tovrani
