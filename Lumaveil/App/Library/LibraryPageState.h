#pragma once
// The Library page's shared state: which item the inspector shows (and the item last chosen in each
// section, kept in the settings), the grid's selection, and the quick look card with the page's key
// handling. Main thread only.
#include "Lumaveil/App/Library/LibraryItem.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

#include <functional>
#include <map>
#include <optional>

namespace lumaveil {

class MainSettings;

class LibraryInspectorState : public QObject {
    Q_OBJECT

public:
    // Reads the remembered items once from `librarySelectedItemIdsBySection`.
    explicit LibraryInspectorState(MainSettings& settings, QObject* parent = nullptr);

    const std::optional<LibraryItem>& item() const { return m_item; }
    void setItem(std::optional<LibraryItem> item);
    const std::map<QString, QString>& selectedItemIdsBySection() const { return m_selectedItemIdsBySection; }

    std::optional<QString> selectedItemId(LibrarySection section) const;
    // Shows the item and remembers it for the section.
    void select(const LibraryItem& item, LibrarySection section);
    // Forgets the section's remembered item (saved at once).
    void forgetSelectedItemId(LibrarySection section);
    // Clears the inspector; the remembered items stay.
    void switchSection();

Q_SIGNALS:
    void itemChanged();
    void selectedItemIdsChanged();

private:
    void saveSelectedItemIds();

    MainSettings& m_settings;
    std::optional<LibraryItem> m_item;
    std::map<QString, QString> m_selectedItemIdsBySection;
};

class LibrarySelectionState : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    const std::optional<QString>& anchorId() const { return m_anchorId; }
    bool contains(const QString& id) const { return m_selectedIds.contains(id); }

    void select(const QString& id);
    void toggle(const QString& id);
    // The range from the anchor to the target in `items`' order; the target alone without a usable anchor.
    // The anchor never changes here.
    void extendSelection(const QString& targetId, const LibraryItems& items);
    void clear();

Q_SIGNALS:
    void selectionChanged();

private:
    void setSelectedIds(QSet<QString> ids);

    QSet<QString> m_selectedIds;
    std::optional<QString> m_anchorId;
};

// The quick look card and the page's key monitor: while monitoring, an application event filter turns
// Escape, Space and the arrow keys into page commands (run on a later turn of the loop).
class LibraryQuickLookState : public QObject {
    Q_OBJECT

public:
    static constexpr int rowDown = std::numeric_limits<int>::max();
    static constexpr int rowUp = std::numeric_limits<int>::min();

    using QObject::QObject;
    ~LibraryQuickLookState() override;

    const std::optional<LibraryItem>& item() const { return m_item; }
    void setItem(std::optional<LibraryItem> item);
    const std::optional<QString>& scrollTargetId() const { return m_scrollTargetId; }
    void setScrollTargetId(std::optional<QString> id);

    // What Space opens (the page keeps it equal to the inspector's item).
    std::optional<LibraryItem> selectedItem;
    // Keyboard navigation, installed by the page: (offset, extend).
    std::function<void(int offset, bool extend)> onNavigate;
    // Selects the tile the keyboard is on (Return, or Space while nothing is selected), installed by the page.
    std::function<void()> onChooseCurrent;
    // A text field of the inspector has the keyboard: Space and the arrows pass.
    bool inspectorOwnsKeys = false;

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoring; }

    // The page's own item: Space and the arrows are the page's only while it shows and the keyboard
    // focus is on nothing in particular or inside it (the sidebar's arrows stay the sidebar's).
    void setKeyScope(QQuickItem* scope) { m_keyScope = scope; }
    QQuickItem* keyScope() const { return m_keyScope; }

    // Whether the key event is consumed (the command then runs on a later turn). `focusTakesKeys`: the
    // focused item edits text, is a control or lies outside the page.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool focusTakesKeys);
    // The focused item of the active window takes keys itself: it answers input-method queries, is a
    // Qt Quick Controls control or says so (`handlesOwnKeys`), or lies outside `scope` (when given), or
    // `scope` is hidden.
    static bool focusTakesKeys(const QQuickItem* scope = nullptr);

Q_SIGNALS:
    void itemChanged();
    void scrollTargetIdChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void later(std::function<void()> work);

    std::optional<LibraryItem> m_item;
    std::optional<QString> m_scrollTargetId;
    QPointer<QQuickItem> m_keyScope;
    bool m_monitoring = false;
};

} // namespace lumaveil
