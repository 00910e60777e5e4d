#pragma once

#include "Platform/IPC/IpcValue.h"

#include <QString>

namespace platform {

// A typed route: one path component with a message type and a reply type. A route matches on the other
// side only when the path and both type names agree.
template <typename Message, typename Reply>
struct Route {
    using MessageType = Message;
    using ReplyType = Reply;

    QString path;

    QString messageTypeName() const { return IpcCodec<Message>::typeName(); }
    QString replyTypeName() const { return IpcCodec<Reply>::typeName(); }
};

} // namespace platform
