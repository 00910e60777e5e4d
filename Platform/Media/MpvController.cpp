#include "Platform/Media/MpvController.h"

#include "TovraniFoundation/AppLogger.h"

#include <mpv/client.h>

#include <QMetaObject>

#include <clocale>
#include <vector>

namespace platform {

namespace {

// Owns the memory that an mpv_node built from a QVariant points into.
class NodeBuilder {
public:
    mpv_node build(const QVariant& value)
    {
        mpv_node node{};
        switch (value.typeId()) {
        case QMetaType::Bool:
            node.format = MPV_FORMAT_FLAG;
            node.u.flag = value.toBool() ? 1 : 0;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            node.format = MPV_FORMAT_INT64;
            node.u.int64 = value.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            node.format = MPV_FORMAT_DOUBLE;
            node.u.double_ = value.toDouble();
            break;
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList items = value.toList();
            auto& list = m_lists.emplace_back(std::make_unique<mpv_node_list>());
            auto& values = m_nodes.emplace_back(std::make_unique<mpv_node[]>(size_t(items.size()) + 1));
            for (qsizetype i = 0; i < items.size(); ++i)
                values[size_t(i)] = build(items[i]);
            list->num = int(items.size());
            list->values = values.get();
            list->keys = nullptr;
            node.format = MPV_FORMAT_NODE_ARRAY;
            node.u.list = list.get();
            break;
        }
        default:
            node.format = MPV_FORMAT_STRING;
            node.u.string = m_strings.emplace_back(value.toString().toUtf8()).data();
            break;
        }
        return node;
    }

private:
    std::list<QByteArray> m_strings;
    std::vector<std::unique_ptr<mpv_node_list>> m_lists;
    std::vector<std::unique_ptr<mpv_node[]>> m_nodes;
};

QVariant fromNode(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return node.u.flag != 0;
    case MPV_FORMAT_INT64: return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(fromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    case MPV_FORMAT_BYTE_ARRAY: return QByteArray(static_cast<const char*>(node.u.ba->data), qsizetype(node.u.ba->size));
    default: return {};
    }
}

void wakeup(void* context)
{
    QMetaObject::invokeMethod(static_cast<QObject*>(context), "scheduleDrainFromWakeup", Qt::QueuedConnection);
}

} // namespace

MpvController::MpvController(QObject* parent) : QObject(parent) {}

MpvController::MpvController(const Options& options, QObject* parent) : QObject(parent)
{
    start(options);
}

void MpvController::start(const Options& options)
{
    if (m_handle || m_isTerminated)
        return;
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* raw = mpv_create();
    if (!raw)
        throw MpvError(QStringLiteral("Could not create the video player"));
    MpvHandle handle(raw, [](mpv_handle* h) { mpv_terminate_destroy(h); });
    for (const auto& [name, value] : options) {
        const int error = mpv_set_option_string(raw, name.constData(), value.constData());
        if (error < 0)
            throw MpvError(QStringLiteral("Video player option %1=%2: %3").arg(QString::fromUtf8(name), QString::fromUtf8(value), errorText(error)));
    }
    const int error = mpv_initialize(raw);
    if (error < 0)
        throw MpvError(QStringLiteral("Could not start the video player: ") + errorText(error));
    mpv_request_log_messages(raw, "warn");
    m_handle = std::move(handle);
    mpv_set_wakeup_callback(raw, &wakeup, this);
}

MpvController::~MpvController()
{
    terminate();
}

void MpvController::terminate()
{
    m_isTerminated = true;
    if (!m_handle)
        return;
    // After this returns mpv calls no wakeup for this controller any more.
    mpv_set_wakeup_callback(m_handle.get(), nullptr, nullptr);
    m_handle.reset();
    m_replies.clear();
}

QString MpvController::errorText(int code)
{
    return QString::fromUtf8(mpv_error_string(code));
}

int MpvController::setProperty(const char* name, const QVariant& value)
{
    if (!m_handle)
        return MPV_ERROR_UNINITIALIZED;
    NodeBuilder builder;
    mpv_node node = builder.build(value);
    return mpv_set_property(m_handle.get(), name, MPV_FORMAT_NODE, &node);
}

int MpvController::command(const QVariantList& arguments, QVariant* result)
{
    if (!m_handle)
        return MPV_ERROR_UNINITIALIZED;
    NodeBuilder builder;
    mpv_node node = builder.build(arguments);
    mpv_node reply{};
    const int error = mpv_command_node(m_handle.get(), &node, &reply);
    if (error >= 0) {
        if (result)
            *result = fromNode(reply);
        mpv_free_node_contents(&reply);
    }
    return error;
}

QVariant MpvController::property(const char* name) const
{
    if (!m_handle)
        return {};
    mpv_node node{};
    if (mpv_get_property(m_handle.get(), name, MPV_FORMAT_NODE, &node) < 0)
        return {};
    QVariant value = fromNode(node);
    mpv_free_node_contents(&node);
    return value;
}

void MpvController::commandAsync(const QVariantList& arguments, std::function<void(int, QVariant)> done)
{
    if (!m_handle) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(MPV_ERROR_UNINITIALIZED, {}); }, Qt::QueuedConnection);
        return;
    }
    const quint64 id = m_nextReply++;
    m_replies.emplace(id, std::move(done));
    NodeBuilder builder;
    mpv_node node = builder.build(arguments);
    const int error = mpv_command_node_async(m_handle.get(), id, &node);
    if (error < 0) {
        auto callback = std::move(m_replies[id]);
        m_replies.erase(id);
        QMetaObject::invokeMethod(
            this, [callback, error] { callback(error, {}); }, Qt::QueuedConnection);
    }
}

void MpvController::observeProperty(const char* name)
{
    if (m_handle)
        mpv_observe_property(m_handle.get(), 0, name, MPV_FORMAT_NODE);
}

void MpvController::scheduleDrainFromWakeup()
{
    drainEvents();
}

void MpvController::drainEvents()
{
    while (m_handle) {
        mpv_event* event = mpv_wait_event(m_handle.get(), 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE: return;
        case MPV_EVENT_START_FILE:
            m_startedEntry = static_cast<mpv_event_start_file*>(event->data)->playlist_entry_id;
            Q_EMIT fileStarted(m_startedEntry);
            break;
        case MPV_EVENT_FILE_LOADED: Q_EMIT fileLoaded(m_startedEntry); break;
        case MPV_EVENT_SEEK: Q_EMIT seekStarted(); break;
        case MPV_EVENT_PLAYBACK_RESTART: Q_EMIT playbackRestarted(); break;
        case MPV_EVENT_VIDEO_RECONFIG: Q_EMIT videoReconfigured(); break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            const QString text = end->reason == MPV_END_FILE_REASON_ERROR ? errorText(end->error) : QString();
            Q_EMIT fileEnded(int(end->reason), text, end->playlist_entry_id);
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* change = static_cast<mpv_event_property*>(event->data);
            QVariant value;
            if (change->format == MPV_FORMAT_NODE)
                value = fromNode(*static_cast<mpv_node*>(change->data));
            Q_EMIT propertyChanged(QString::fromUtf8(change->name), value);
            break;
        }
        case MPV_EVENT_COMMAND_REPLY: {
            const auto found = m_replies.find(event->reply_userdata);
            if (found == m_replies.end())
                break;
            auto callback = std::move(found->second);
            m_replies.erase(found);
            const auto* reply = static_cast<mpv_event_command*>(event->data);
            callback(event->error, event->error >= 0 ? fromNode(reply->result) : QVariant());
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<mpv_event_log_message*>(event->data);
            tovrani::logDebug(QStringLiteral("[mpv] %1: %2").arg(QString::fromUtf8(message->prefix), QString::fromUtf8(message->text).trimmed()));
            break;
        }
        default: break;
        }
    }
}

} // namespace platform
