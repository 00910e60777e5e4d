#pragma once

// What a destination or a toolbar group shows: a QML component (given as an object or by URL) created
// with initial properties, an existing item embedded as it is, or nothing. `ViewHost` displays one.

#include "TovraniCore/Navigation/Route.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

namespace tovrani {

struct View {
    QPointer<QQmlComponent> component;
    QUrl url;
    QVariantMap properties;
    // An item shown as it is (never a copy of it).
    QPointer<QQuickItem> item;
    // The explicit identity: a new identity gives a new item.
    Route identity;

    static View fromComponent(QQmlComponent* component, QVariantMap properties = {});
    static View fromUrl(const QUrl& url, QVariantMap properties = {});
    static View embedding(QQuickItem* item);

    bool isEmpty() const { return !component && url.isEmpty() && !item; }

    // A new item for the view, owned by the caller (or the embedded item itself); null for an empty view
    // or when the component fails, which is logged. `engine` serves a view given by URL; `context` is the
    // creation context (the component's own when null).
    QQuickItem* createItem(QQmlEngine* engine, QQmlContext* context = nullptr) const;

    friend bool operator==(const View& a, const View& b)
    {
        return a.component == b.component && a.url == b.url && a.properties == b.properties && a.item == b.item && a.identity == b.identity;
    }
};

// The engine that created `object` or the nearest item above it; null when none did.
QQmlEngine* engineFor(QObject* object);

} // namespace tovrani

Q_DECLARE_METATYPE(tovrani::View)
