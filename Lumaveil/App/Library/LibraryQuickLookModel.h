#pragma once
// The quick look card: its size in the page, its title and the preview clip it plays (a stored item's
// large clip, else its small one; a catalog item's preview asset). Main thread only.
#include "Lumaveil/App/Library/LibraryItem.h"
#include "Lumaveil/App/Library/LibraryServices.h"

#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class LibraryQuickLookModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Library page")
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    // "none", "local" or "cloud"; a new value is a new player.
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY previewChanged)
    Q_PROPERTY(QUrl previewUrl READ previewUrl NOTIFY previewChanged)
    Q_PROPERTY(QString previewRecordName READ previewRecordName NOTIFY previewChanged)
    Q_PROPERTY(QString previewKey READ previewKey NOTIFY previewChanged)

public:
    static constexpr double itemAspectRatio = 1.6;

    LibraryQuickLookModel(LibraryServices services, QObject* parent = nullptr);

    void setItem(std::optional<LibraryItem> item);
    const std::optional<PreviewSource>& previewSource() const { return m_previewSource; }

    bool hasItem() const { return m_item.has_value(); }
    QString itemId() const { return m_item ? m_item->id() : QString(); }
    // "Untitled" for a missing or empty title; blanks are kept.
    QString title() const;
    QString previewKind() const;
    QUrl previewUrl() const;
    QString previewRecordName() const;
    // Changes exactly when the source does.
    QString previewKey() const;

    // The card in an area: width = min(W − 40, r × (H − 160)), height = width ÷ r.
    Q_INVOKABLE static QSizeF cardSize(double areaWidth, double areaHeight, double aspectRatio = itemAspectRatio);

Q_SIGNALS:
    void itemChanged();
    void previewChanged();

private:
    void loadPreview();

    LibraryServices m_services;
    std::optional<LibraryItem> m_item;
    std::optional<PreviewSource> m_previewSource;
};

} // namespace lumaveil
