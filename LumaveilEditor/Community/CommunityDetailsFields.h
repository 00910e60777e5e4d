#pragma once

#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace lumaveil {

// The community details fields over their host's storage. The host hands in two-way bindings; every
// setter filters the new value before it reaches the host, so the host only ever stores filtered
// values. Without bindings (made from QML) the object keeps the values itself. Main thread only.
class CommunityDetailsFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The category's identifier ("sci-fi"); empty when none is chosen.
    Q_PROPERTY(QString categoryIdentifier READ categoryIdentifier WRITE setCategoryIdentifier NOTIFY categoryChanged)
    Q_PROPERTY(bool hasCategory READ hasCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY categoryChanged)
    Q_PROPERTY(QString categorySymbol READ categorySymbol NOTIFY categoryChanged)
    Q_PROPERTY(QString tags READ tags WRITE setTags NOTIFY tagsChanged)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(QString linkTitle READ linkTitle WRITE setLinkTitle NOTIFY linkTitleChanged)
    Q_PROPERTY(QString linkURL READ linkURL WRITE setLinkURL NOTIFY linkURLChanged)
    // The menu's items in order: {identifier, title, symbol}.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)

public:
    template <typename T>
    struct Binding {
        std::function<T()> get;
        std::function<void(const T&)> set;
    };
    struct Bindings {
        Binding<QString> title;
        Binding<std::optional<LumaveilCategory>> category;
        Binding<QString> tags;
        Binding<QString> details;
        Binding<QString> linkTitle;
        Binding<QString> linkURL;
    };

    explicit CommunityDetailsFields(QObject* parent = nullptr);
    CommunityDetailsFields(Bindings bindings, QObject* parent = nullptr);

    QString title() const;
    void setTitle(const QString& text);
    std::optional<LumaveilCategory> category() const;
    void setCategory(const std::optional<LumaveilCategory>& category);
    QString categoryIdentifier() const;
    // An unknown identifier chooses none.
    void setCategoryIdentifier(const QString& identifier);
    bool hasCategory() const { return category().has_value(); }
    QString categoryTitle() const;
    QString categorySymbol() const;
    QString tags() const;
    void setTags(const QString& text);
    QString details() const;
    void setDetails(const QString& text);
    QString linkTitle() const;
    void setLinkTitle(const QString& text);
    QString linkURL() const;
    void setLinkURL(const QString& text);
    static QVariantList categories();

    // The host's storage changed from elsewhere: the fields show it again.
    void storageDidChange();

Q_SIGNALS:
    void titleChanged();
    void categoryChanged();
    void tagsChanged();
    void detailsChanged();
    void linkTitleChanged();
    void linkURLChanged();

private:
    struct Stored {
        QString title;
        std::optional<LumaveilCategory> category;
        QString tags;
        QString details;
        QString linkTitle;
        QString linkURL;
    };
    static Bindings bindingsOver(Stored& stored);
    void write(Binding<QString>& binding, const QString& value, void (CommunityDetailsFields::*changed)());

    Stored m_stored;
    Bindings m_bindings;
};

} // namespace lumaveil
