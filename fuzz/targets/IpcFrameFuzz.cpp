// The IPC frame reader and message decode: bytes arrive in pieces of any size; every complete frame
// is a dictionary or an IpcError, and a decoded request's fields read as the server reads them.

#include "fuzz/FuzzTarget.h"

#include "Testing/HostilePlists.h"

#include "Platform/IPC/IpcFrame.h"

namespace {

using namespace platform;

void readMessage(plist_t message)
{
    (void)IpcFrame::stringField(message, "route");
    (void)IpcFrame::stringField(message, "messageType");
    (void)IpcFrame::stringField(message, "replyType");
    (void)IpcFrame::stringField(message, "error");
    (void)IpcFrame::stringField(message, "errorKind");
    for (const char* key : {"message", "reply"}) {
        plist_t value = plist_dict_get_item(message, key);
        try {
            (void)IpcCodec<QString>::decode(value);
        } catch (const IpcError&) {
        }
        try {
            (void)IpcCodec<bool>::decode(value);
        } catch (const IpcError&) {
        }
    }
}

void run(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    // The first byte picks the size of the pieces the socket delivers.
    const qsizetype piece = 1 + (static_cast<unsigned char>(input[0]) % 64);
    const QByteArray stream = input.mid(1);
    IpcFrame::Reader reader;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        reader.append(stream.mid(at, piece));
        try {
            while (std::optional<PlistValue> message = reader.next()) {
                lumaveil::fuzz::require(plist_get_node_type(message->get()) == PLIST_DICT, "a frame that is not a dictionary");
                readMessage(message->get());
                // What the reader accepts, the writer frames and the reader accepts again.
                IpcFrame::Reader again;
                again.append(IpcFrame::encode(*message));
                lumaveil::fuzz::require(again.next().has_value(), "a re-encoded frame does not read back");
            }
        } catch (const IpcError&) {
            return; // the connection is closed on a bad frame
        }
    }
}

PlistValue request(const char* route, PlistValue message)
{
    PlistValue dictionary(plist_new_dict());
    IpcFrame::setString(dictionary.get(), "route", QString::fromUtf8(route));
    IpcFrame::setString(dictionary.get(), "messageType", QStringLiteral("String"));
    IpcFrame::setString(dictionary.get(), "replyType", QStringLiteral("String"));
    if (message)
        plist_dict_set_item(dictionary.get(), "message", message.release());
    return dictionary;
}

QList<QByteArray> seeds()
{
    PlistValue error(plist_new_dict());
    IpcFrame::setString(error.get(), "error", QStringLiteral("No such route"));
    IpcFrame::setString(error.get(), "errorKind", QStringLiteral("unknownRoute"));
    PlistValue reply(plist_new_dict());
    plist_dict_set_item(reply.get(), "reply", IpcCodec<bool>::encode(true).release());
    const QByteArray ping = IpcFrame::encode(request("ping", IpcCodec<QString>::encode(QStringLiteral("hello"))));
    const QByteArray none = IpcFrame::encode(request("fixLegacyFilePermissions", {}));
    return {
        QByteArray(1, '\x07') + ping,
        QByteArray(1, '\x00') + none + IpcFrame::encode(reply),
        QByteArray(1, '\x3f') + IpcFrame::encode(error) + ping,
        // Nested past the frame's limit, and a shared object referenced past its value count.
        QByteArray(1, '\x3f') + tovrani::testing::ipcFrame(tovrani::testing::deepBinaryRequest("ping", 2000)),
        QByteArray(1, '\x3f') + tovrani::testing::ipcFrame(tovrani::testing::sharedBinaryPlist(24)),
        // 245 KB whose message is 10,000 references to one 200 KiB text: 2 GB once copied per reference.
        QByteArray(1, '\x3f') + tovrani::testing::ipcFrame(tovrani::testing::sharedTextRequest("ping", 200 << 10, 10000)),
    };
}

} // namespace

LUMAVEIL_FUZZ_TARGET("ipc-frame", run, seeds)
