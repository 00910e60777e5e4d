#pragma once

#include "Platform/IPC/IpcError.h"

#include "Platform/Defaults/PlistNesting.h"

#include <QByteArray>
#include <QString>

#include <plist/plist.h>

#include <memory>
#include <utility>

namespace platform {

// An owned property-list node.
class PlistValue {
public:
    PlistValue() = default;
    explicit PlistValue(plist_t node) : m_node(node) {}
    PlistValue(PlistValue&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    PlistValue& operator=(PlistValue&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_node = std::exchange(other.m_node, nullptr);
        }
        return *this;
    }
    PlistValue(const PlistValue&) = delete;
    PlistValue& operator=(const PlistValue&) = delete;
    ~PlistValue() { reset(); }

    plist_t get() const { return m_node; }
    plist_t release() { return std::exchange(m_node, nullptr); }
    explicit operator bool() const { return m_node != nullptr; }
    void reset()
    {
        if (m_node)
            plist_free(m_node);
        m_node = nullptr;
    }

    // Binary property list (empty for a null node).
    QByteArray toBinary() const;
    // Any property-list format; null when the data is not one or would build a tree beyond `limits`.
    static PlistValue fromData(const QByteArray& data, const PlistNestingLimits& limits = {});

private:
    plist_t m_node = nullptr;
};

// What a node is, as an error message names it: "a dictionary", "an integer", "nothing" for none.
QString plistNodeKindName(plist_t node);

// The message type of a route that carries none.
struct NoMessage {
    bool operator==(const NoMessage&) const = default;
};

// How a value crosses the wire. Every type names itself so that both sides can check that they
// declared the same route. decode throws IpcError(decodingFailed) naming the type found instead; the
// caller says whether it was a message or a reply.
template <typename T>
struct IpcCodec;

template <>
struct IpcCodec<NoMessage> {
    static QString typeName() { return QStringLiteral("none"); }
    static PlistValue encode(const NoMessage&) { return {}; }
    static NoMessage decode(plist_t) { return {}; }
};

template <>
struct IpcCodec<QString> {
    static QString typeName() { return QStringLiteral("String"); }
    static PlistValue encode(const QString& value) { return PlistValue(plist_new_string(value.toUtf8().constData())); }
    static QString decode(plist_t node);
};

template <>
struct IpcCodec<bool> {
    static QString typeName() { return QStringLiteral("Bool"); }
    static PlistValue encode(bool value) { return PlistValue(plist_new_bool(value ? 1 : 0)); }
    static bool decode(plist_t node);
};

} // namespace platform
