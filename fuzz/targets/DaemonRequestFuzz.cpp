// The helper's whole request path: a frame from a client the policy allows, through the real helper's
// routes (killall faked, an empty system root), to the reply frame, which is always a dictionary with
// a reply or with an error of a known kind.

#include "fuzz/FuzzTarget.h"

#include "LumaveilDaemon/DaemonServer.h"

#include "XPCRoutes/Routes.h"

#include "Platform/IPC/IpcFrame.h"
#include "Platform/System/ProcessControl.h"

#include "Testing/HostilePlists.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using namespace platform;

// killall that finds a process every other call and keeps no record (a growing record would look like a
// leak to the fuzzer and slow every run).
class AlternatingKillall final : public ProcessControl {
public:
    ProcessResult run(const QString&, const QStringList&) override
    {
        ProcessResult result;
        result.started = true;
        result.exitStatus = (m_calls++ % 2) ? 1 : 0;
        return result;
    }

private:
    unsigned m_calls = 0;
};

struct Helper {
    QTemporaryDir dir;
    AlternatingKillall processes;
    lumaveil::DaemonServer daemon{processes};
    PeerCredentials peer;

    Helper()
    {
        const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        lumaveil::DaemonServerOptions options;
        options.systemRoot = SystemRoot(dir.filePath(QStringLiteral("root")));
        QDir().mkpath(options.systemRoot->rootPath());
        options.peerPolicy.allowedUids.insert(getuid());
        options.peerPolicy.allowedExecutables << executable;
        options.nameOfUser = [](uid_t) { return std::optional<QString>(QStringLiteral("fuzz")); };
        daemon.prepare(options);
        peer = PeerCredentials{getpid(), getuid(), getgid(), executable};
    }
};

Helper& helper()
{
    static Helper instance;
    return instance;
}

void run(const QByteArray& input)
{
    Helper& h = helper();
    const QByteArray reply = h.daemon.server()->answer(input, h.peer);
    IpcFrame::Reader reader;
    reader.append(reply);
    std::optional<PlistValue> frame;
    try {
        frame = reader.next();
    } catch (const IpcError&) {
        lumaveil::fuzz::fail("the reply is not a frame the client reads");
    }
    lumaveil::fuzz::require(frame.has_value() && reader.missingBytes() == 4, "not exactly one reply frame");
    if (plist_dict_get_item(frame->get(), "reply"))
        return;
    static const QStringList kinds{QStringLiteral("unknownRoute"), QStringLiteral("peerRejected"), QStringLiteral("decodingFailed"),
        QStringLiteral("remoteFailure"), QStringLiteral("timedOut")};
    lumaveil::fuzz::require(kinds.contains(IpcFrame::stringField(frame->get(), "errorKind")), "an error of an unknown kind");
    lumaveil::fuzz::require(!IpcFrame::stringField(frame->get(), "error").isEmpty(), "an error without a text");
}

QByteArray request(const QString& route, const QString& messageType, const QString& replyType, PlistValue message)
{
    return IpcFrame::encodeRequest(route, messageType, replyType, std::move(message));
}

QList<QByteArray> seeds()
{
    const QString none = QStringLiteral("none");
    const QString text = QStringLiteral("String");
    const QString flag = QStringLiteral("Bool");
    return {
        request(QStringLiteral("ping"), text, text, IpcCodec<QString>::encode(QStringLiteral("Ping from Lumaveil app"))),
        request(QStringLiteral("fixLegacyFilePermissions"), none, flag, {}),
        request(QStringLiteral("killIdleassetsd"), none, flag, {}),
        request(QStringLiteral("ping"), text, text, IpcCodec<bool>::encode(true)),
        request(QStringLiteral("elsewhere"), text, flag, {}),
        tovrani::testing::ipcFrame(tovrani::testing::deepBinaryRequest("ping", 4000)),
        tovrani::testing::ipcFrame(tovrani::testing::sharedBinaryPlist(30)),
        // A ping of 10,000 references to one 200 KiB text: 2 GB once copied per reference.
        tovrani::testing::ipcFrame(tovrani::testing::sharedTextRequest("ping", 200 << 10, 10000)),
    };
}

} // namespace

LUMAVEIL_FUZZ_TARGET("daemon-request", run, seeds)
