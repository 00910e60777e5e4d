#pragma once

// Refers to an object without keeping it alive, so it can be attached to a window or another QObject
// (as a child) and reach that object later.
//  - QObject types are held through QPointer: the pointer turns null when the object is destroyed.
//    Read it on the object's own thread, as for any QObject.
//  - Other types are held through std::weak_ptr: object() returns a strong reference, and may be read
//    on any thread while the object is being released.
// There is no container without an object.

#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>

namespace tovrani {

template <typename T>
class WeakObjectContainer : public QObject {
    static constexpr bool isQObject = std::is_base_of_v<QObject, T>;

public:
    using Strong = std::conditional_t<isQObject, T*, std::shared_ptr<T>>;
    using Weak = std::conditional_t<isQObject, QPointer<T>, std::weak_ptr<T>>;

    WeakObjectContainer() = delete;
    explicit WeakObjectContainer(const Strong& object, QObject* parent = nullptr) : QObject(parent), m_object(object) {}

    // The held object while it lives; null afterwards.
    Strong object() const
    {
        if constexpr (isQObject)
            return m_object.data();
        else
            return m_object.lock();
    }

private:
    Weak m_object;
};

} // namespace tovrani
