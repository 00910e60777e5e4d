/*
 * Builds tar archives in memory, field by field, and checks which ones the manifest extraction
 * accepts and with which message it refuses the others. The same archives are then served by a
 * small HTTP server on the loopback address, first to the download alone and then to a whole
 * AerialManager that finds its catalog missing. Both network parts run on a fake clock, and the
 * count of requests the server has seen is the evidence for whether the network was used, a cached
 * catalog was reused or a cooldown held.
 */
#include "AerialTestSupport.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/ModernAerialCatalogArchive.h"
#include "Platform/Log/LogSink.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace lumaveil {
namespace {

using Recovery = ModernAerialCatalogRecovery;
using namespace std::chrono_literals;

const QString invalidArchive = QStringLiteral("The system's aerial resource archive is invalid or unsupported");
const QString archivePath = QStringLiteral("/itunes-assets/Aerials126/v4/82/2e/34/822e344c-f5d2-878c-3d56-508d5b09ed61/resources-16-0-11.tar");

// One archive member. The defaults describe a well-formed regular file, so a test sets just the
// field it wants to break. sizeField replaces the raw bytes of the size field, while declaredSize
// changes the number written there and leaves the data as it is.
struct Member {
    QByteArray name{};
    QByteArray data{};
    char type = '0';
    QByteArray prefix{};
    // The literal is split because "\000" would be read as one octal escape. In two pieces it
    // yields the eight bytes wanted: "ustar", a null and "00".
    QByteArray magic = QByteArray("ustar\0"
                                  "00",
        8);
    std::optional<QByteArray> sizeField{};
    std::optional<qint64> declaredSize{};
};

// Lays out one 512-byte ustar header. Each replace() puts in as many bytes as it takes out, which
// keeps the later fields at their fixed offsets; a name over 100 bytes or a prefix over 155 is cut
// for the same reason.
QByteArray header(const Member& member)
{
    QByteArray block(512, '\0');
    block.replace(0, qMin<qsizetype>(member.name.size(), 100), member.name.left(100));
    block.replace(100, 8, QByteArray("0000644\0", 8));
    const qint64 size = member.declaredSize.value_or(member.data.size());
    // Eleven octal digits and a null: 1000 bytes of data become "00000001750" plus the null.
    const QByteArray sizeText = member.sizeField.value_or(QByteArray::number(size, 8).rightJustified(11, '0') + '\0');
    // The last argument lets leftJustified() also cut, so an odd sizeField still fills exactly 12
    // bytes.
    block.replace(124, 12, sizeText.leftJustified(12, '\0', true));
    block[156] = member.type;
    block.replace(257, 8, member.magic);
    block.replace(345, qMin<qsizetype>(member.prefix.size(), 155), member.prefix.left(155));
    // The checksum is defined over the header with its own field filled with spaces, so this step
    // has to come after the other fields are written.
    block.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (unsigned char byte : block)
        sum += byte;
    // Six octal digits are enough, since 512 bytes of 255 add up to 130560, which is 377000 in
    // octal.
    block.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    return block;
}

QByteArray archive(const QList<Member>& members, int endBlocks = 2)
{
    QByteArray bytes;
    for (const auto& member : members) {
        bytes += header(member);
        bytes += member.data;
        // Pads the data to the next block. For 700 bytes, 700 % 512 is 188 and 324 zeros follow;
        // the outer remainder turns the 512 of an exact fit, or of an empty member, into 0. The
        // padding follows the real data, not declaredSize.
        bytes += QByteArray((512 - member.data.size() % 512) % 512, '\0');
    }
    bytes += QByteArray(512 * endBlocks, '\0');
    return bytes;
}

Member manifestMember(QByteArray data = test::systemCatalog())
{
    return Member{.name = "entries.json", .data = std::move(data)};
}

// Turns the outcome into one string that a table can compare: the message of an AerialError, or
// the markers "accepted" and "json". An exception of another type is not caught and fails the
// test.
QString refusalOf(const QByteArray& bytes)
{
    try {
        Recovery::extractManifest(bytes);
        return QStringLiteral("accepted");
    } catch (const AerialError& error) {
        return error.message();
    } catch (const AerialJSONError&) {
        return QStringLiteral("json");
    }
}

TEST(AerialCatalogArchive, ReadsTheManifestOfAWellFormedArchive)
{
    // The archive mixes in members that must be passed over: a folder, an extended header, a
    // second entries.json inside a folder and a larger file ahead of the manifest. The 28 in the
    // extended header is the length of its record, counting the digits, the space and the newline.
    const QByteArray bytes = archive({Member{.name = "dir/", .type = '5'}, Member{.name = "x", .data = "28 SCHILY.fflags=compressed\n", .type = 'x'},
        Member{.name = "dir/entries.json", .data = "not the manifest"}, Member{.name = "videos.tar", .data = QByteArray(1000, 'v')},
        manifestMember()});
    EXPECT_EQ(Recovery::extractManifest(bytes), test::systemCatalog());
    EXPECT_EQ(Recovery::extractManifest(bytes + QByteArray(512, '\0')), test::systemCatalog()) << "zero filling after the end";
}

TEST(AerialCatalogArchive, RefusesEveryMalformedArchive)
{
    const QByteArray valid = archive({manifestMember()});
    // The header is not built again after the edit, so its stored checksum is still that of the
    // old name. Changing 'e' (0x65) to 0xE9 raises the unsigned sum by 132.
    QByteArray signedChecksum = valid;
    signedChecksum[0] = char(0xE9); // a name byte above 127 changes the unsigned sum
    QByteArray afterEnd = valid;
    // Ten bytes from the end lies in the second of the two closing zero blocks, so the manifest
    // itself is untouched.
    afterEnd[afterEnd.size() - 10] = 'x';
    // The cases fall into three groups by expected text. Faults of the container share the
    // invalidArchive message; a readable manifest with unsuitable assets or categories gets the
    // message about unique system assets; text that does not parse shows up as "json". Where a bad
    // member is followed by manifestMember(), a good manifest is present, so the refusal is due to
    // the bad member and not to a missing manifest.
    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"zeros only", QByteArray(1024, '\0'), invalidArchive},
        {"one end block", archive({Member{.name = "a"}}, 1), invalidArchive},
        {"not a block multiple", valid + "x", invalidArchive},
        {"too small", QByteArray(512, '\0'), invalidArchive},
        {"byte after the end", afterEnd, invalidArchive},
        {"checksum mismatch", signedChecksum, invalidArchive},
        {"GNU magic", archive({Member{.name = "entries.json", .data = test::systemCatalog(), .magic = QByteArray("ustar  \0", 8)}}), invalidArchive},
        {"base-256 size",
            archive({Member{.name = "entries.json", .data = test::systemCatalog(), .sizeField = QByteArray("\x80\0\0\0\0\0\0\0\0\0\x01\x00", 12)}}),
            invalidArchive},
        {"other extended record", archive({Member{.name = "x", .data = "19 path=entries.json\n", .type = 'x'}, manifestMember()}), invalidArchive},
        {"dot-slash path", archive({Member{.name = "./entries.json", .data = test::systemCatalog()}}), invalidArchive},
        {"absolute path", archive({Member{.name = "/entries.json", .data = test::systemCatalog()}}), invalidArchive},
        {"empty piece", archive({Member{.name = "a//b"}, manifestMember()}), invalidArchive},
        {"parent piece", archive({Member{.name = "a/../b"}, manifestMember()}), invalidArchive},
        {"tab in name", archive({Member{.name = "a\tb"}, manifestMember()}), invalidArchive},
        {"backslash", archive({Member{.name = "a\\b"}, manifestMember()}), invalidArchive},
        {"directory with data", archive({Member{.name = "dir/", .data = "x", .type = '5'}, manifestMember()}), invalidArchive},
        {"symbolic link", archive({Member{.name = "link", .type = '2'}, manifestMember()}), invalidArchive},
        {"GNU long name", archive({Member{.name = "././@LongLink", .data = "x", .type = 'L'}, manifestMember()}), invalidArchive},
        {"two manifests", archive({manifestMember(), manifestMember()}), invalidArchive},
        {"empty manifest", archive({manifestMember(QByteArray())}), invalidArchive},
        {"oversized manifest", archive({manifestMember(QByteArray(2 * 1024 * 1024 + 1, ' '))}), invalidArchive},
        {"manifest only in a folder", archive({Member{.name = "dir/entries.json", .data = test::systemCatalog()}}), invalidArchive},
        {"member larger than the archive", archive({Member{.name = "entries.json", .data = test::systemCatalog(), .declaredSize = 1 << 20}}),
            invalidArchive},
        {"name with garbage after its end", archive({Member{.name = QByteArray("entries.json\0x", 14), .data = test::systemCatalog()}}),
            invalidArchive},
        {"custom category asset",
            archive({manifestMember(QByteArray(test::systemCatalog()).replace("\"CAT-1\"]", "\"A7000000-0000-4000-8000-000000000001\"]"))}),
            QStringLiteral("Downloaded aerial catalog must contain unique system assets and categories only")},
        {"repeated asset id", archive({manifestMember(test::systemCatalog(QStringLiteral("SYS-1")))}),
            QStringLiteral("Downloaded aerial catalog must contain unique system assets and categories only")},
        {"no categories", archive({manifestMember(R"({"assets":[{"id":"a","categories":[]}],"categories":[]})")}),
            QStringLiteral("Downloaded aerial catalog must contain unique system assets and categories only")},
        {"manifest not JSON", archive({manifestMember("{nope")}), QStringLiteral("json")},
    };
    // The case name is printed on a mismatch, since the loop reports the same source position for
    // each row.
    for (const auto& testCase : cases)
        EXPECT_EQ(refusalOf(testCase.bytes), testCase.expected) << testCase.name;
}

// Feeds damaged copies of a valid archive to the extraction. Either of the two known exceptions is
// a proper answer; a different exception, or a crash, fails the test.
TEST(AerialCatalogArchive, SurvivesRandomMutations)
{
    const QByteArray valid = archive({Member{.name = "dir/", .type = '5'}, Member{.name = "a", .data = QByteArray(700, 'a')}, manifestMember()});
    // The fixed seed makes a failing round come back on the next run.
    QRandomGenerator random(20260101);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray mutated = valid;
        // One to eight bytes are overwritten. A position may be drawn twice, or get the value it
        // already had, so a round can leave the archive valid.
        const int flips = 1 + int(random.bounded(8));
        for (int k = 0; k < flips; ++k)
            mutated[qsizetype(random.bounded(quint32(mutated.size())))] = char(random.bounded(256));
        // About one round in ten also cuts the archive to a length from 0 up to one byte short of
        // the full size.
        if (random.bounded(10) == 0)
            mutated.truncate(qsizetype(random.bounded(quint32(mutated.size()))));
        try {
            const QByteArray manifest = Recovery::extractManifest(mutated);
            // An accepted result need not equal the original manifest, as a changed byte may have
            // landed in its text with the header still intact. The size limit holds regardless.
            EXPECT_LE(manifest.size(), Recovery::manifestSizeLimit);
            ++accepted;
        } catch (const AerialError&) {
        } catch (const AerialJSONError&) {
        }
    }
    // At least one round must be refused, or the mutations would have tested nothing.
    EXPECT_LT(accepted, 3000);
}

TEST(AerialCatalogArchive, URLRule)
{
    const QString host = QStringLiteral("aerials.example.com");
    const QString good = QStringLiteral("https://") + host + archivePath;
    EXPECT_NO_THROW(Recovery::validateArchiveURL(good, host));
    // Each URL differs from the good one in a single respect, so an entry that gets through points
    // to the one check that let it pass. The last two break the path: a folder name without its
    // number, and a version of two parts instead of three.
    const QString refused[] = {
        QStringLiteral("http://") + host + archivePath,
        QStringLiteral("https://") + host + QStringLiteral(":443") + archivePath,
        good + QStringLiteral("?x=1"),
        good + QStringLiteral("#f"),
        QStringLiteral("https://user@") + host + archivePath,
        QStringLiteral("https://other.example.com") + archivePath,
        QStringLiteral("https://Aerials.example.com") + archivePath, // the host is compared as written
        QStringLiteral("HTTPS://") + host + archivePath,
        QStringLiteral("https://") + host + QStringLiteral(":") + archivePath,
        QString(good).replace(QStringLiteral("Aerials126"), QStringLiteral("Aerials")),
        QString(good).replace(QStringLiteral("resources-16-0-11.tar"), QStringLiteral("resources-1-2.tar")),
    };
    for (const QString& url : refused) {
        try {
            Recovery::validateArchiveURL(url, host);
            // ADD_FAILURE() records the failure without throwing, so the loop goes on to the
            // remaining URLs.
            ADD_FAILURE() << "allowed " << url.toStdString();
        } catch (const AerialError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("The system's aerial resource URL is not an allowed catalog archive"));
        }
    }
    // With no allowed host set, even a well-formed URL is refused.
    EXPECT_THROW(Recovery::validateArchiveURL(good, QString()), AerialError);
    // An allowed host written with capitals takes the URLs that name it so, and only those.
    const QString capitalHost = QStringLiteral("Aerials.Example.com");
    EXPECT_NO_THROW(Recovery::validateArchiveURL(QStringLiteral("https://") + capitalHost + archivePath, capitalHost));
    EXPECT_THROW(Recovery::validateArchiveURL(good, capitalHost), AerialError);
}

// Answers every request with one canned response, then closes the connection.
class LoopbackServer : public QObject {
public:
    QByteArray response;
    // Counted once the header of a request is complete and before onRequest runs. Tests compare it
    // to tell whether a fetch took place.
    int requests = 0;
    // Runs when a request has arrived, before the answer (the system acting during a fetch).
    std::function<void()> onRequest;

    LoopbackServer()
    {
        // Port 0 lets the system pick a free port, which settings() reads back, so the server must
        // be listening before settings() is called.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = server.nextPendingConnection()) {
                // A request may arrive in several pieces. The buffer is shared with the readyRead
                // handler, which outlives this pass of the loop, so the pieces add up there until
                // the blank line that ends the header is seen.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    ++requests;
                    if (onRequest)
                        onRequest();
                    socket->write(response);
                    // disconnectFromHost() closes only after the pending bytes are written, so a
                    // response of many megabytes still goes out whole.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The archive host stays the public-looking name that the URL rule checks, while
    // connectionOverride sends the actual connection to this server. That lets a test use an https
    // URL without TLS or name lookup.
    AerialCatalogSettings settings() const
    {
        AerialCatalogSettings settings;
        settings.allowedArchiveHost = QStringLiteral("aerials.example.com");
        settings.connectionOverride = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        return settings;
    }

private:
    QTcpServer server;
};

// Runs one download and returns its outcome as text. An exception that is not an AerialError gets
// the prefix "other: ", so a failure of the wrong type cannot match an expected message by chance.
QString fetchError(LoopbackServer& server, const QString& url)
{
    tovrani::FakeClock clock;
    try {
        // QCoro::waitFor never returns when the task throws, so the test drives the loop itself.
        test::drive(ModernAerialCatalogDownload::fetchManifest(url, server.settings(), {}, &clock), clock, 1ms);
        return QStringLiteral("fetched");
    } catch (const AerialError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
}

TEST(AerialCatalogDownload, ReadsAValidArchiveFromLoopback)
{
    LoopbackServer server;
    const QByteArray body = archive({manifestMember()});
    server.response = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    tovrani::FakeClock clock;
    const QByteArray manifest = test::drive(
        ModernAerialCatalogDownload::fetchManifest(QStringLiteral("https://aerials.example.com") + archivePath, server.settings(), {}, &clock), clock,
        1ms);
    EXPECT_EQ(manifest, test::systemCatalog());
}

TEST(AerialCatalogDownload, RefusesRedirectsOversizeBodiesAndOtherHosts)
{
    const QString url = QStringLiteral("https://aerials.example.com") + archivePath;
    const QString notBounded = QStringLiteral("The system's aerial catalog response was not a bounded successful download");
    LoopbackServer server;
    // The redirect has to be refused as it stands, not followed. Like the 206 below, it shows that
    // a status other than 200 is not enough even though the response is complete.
    server.response = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere.tar\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(fetchError(server, url), notBounded);
    server.response = "HTTP/1.1 206 Partial Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(fetchError(server, url), notBounded);
    // Declares 16 MiB plus one byte and sends no body, so the refusal must come from the header
    // alone.
    server.response = "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(fetchError(server, url), notBounded);
    // Without a Content-Length the size shows only as the bytes come in. The body is one byte over
    // 16 MiB, and the message differs from the one for a declared size.
    server.response = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(16 * 1024 * 1024 + 1, '\0');
    EXPECT_EQ(fetchError(server, url), QStringLiteral("The system's aerial catalog archive exceeded its size limit"));
    // The server has already counted the requests above, so the test compares with the count at
    // this point and not with zero.
    const int before = server.requests;
    EXPECT_EQ(fetchError(server, QStringLiteral("https://elsewhere.example.com") + archivePath),
        QStringLiteral("The system's aerial resource URL is not an allowed catalog archive"));
    EXPECT_EQ(server.requests, before) << "a refused URL never reaches the network";
}

} // namespace
} // namespace lumaveil

// ---- recovery of a missing catalog from the advertised archive

namespace lumaveil {
namespace {

QByteArray okResponse(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

const QByteArray failedResponse = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// A 27 system that advertises a newer generation than its extension carries, with no per-user catalog
// yet: the system's catalog of that generation is only in the advertised archive.
struct RecoveryWorld {
    LoopbackServer server;
    test::AerialWorld world{QStringLiteral("27.0.0")};
    // Declared after server and world, so it is destroyed before either of them.
    std::unique_ptr<AerialManager> manager;
    QString advertised = QStringLiteral("https://aerials.example.com") + archivePath;

    RecoveryWorld()
    {
        // The id SYS-NEW appears in the served catalog and not in the one written for the
        // extension below, so finding it in an update proves that the update was built on the
        // download.
        server.response = okResponse(archive({manifestMember(test::systemCatalog(QStringLiteral("SYS-NEW")))}));
        // The settings carry the port the server took in its constructor, and they are in place
        // before the manager is made.
        world.catalogSettings = server.settings();
        manager = world.manager(AerialSystemMode::modern);
        const auto& paths = manager->paths();
        // advertise() asks the manager for the path of the preferences file, so the manager has to
        // exist first.
        advertise(advertised);
        const QString older = QStringLiteral("https://aerials.example.com/itunes-assets/Aerials126/v4/resources-15-0-0.tar");
        // The literal is split because a hex escape takes in the hex digits that follow it, and
        // the E of ELF is one.
        test::writeFile(paths.aerialsExtensionExecutablePath, QByteArray("\x7f"
                                                                         "ELF\0")
                                                                  + older.toUtf8() + '\0');
        test::writeFile(paths.aerialsExtensionManifestPath, test::systemCatalog());
    }
    void advertise(const QString& url)
    {
        // Replaces the whole file, so a later call changes the advertised archive for the next
        // prepare().
        test::writeFile(manager->paths().aerialPreferencesPath,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>remoteResourceURL</key>"
                           "<string>%1</string></dict></plist>\n")
                .arg(url)
                .toUtf8());
    }
    // The preparation's error message; empty when it succeeded (its update in `update`).
    QString prepare(std::optional<AerialManager::ModernManifestUpdate>* update = nullptr)
    {
        // Drives one complete preparation with a single selected asset, "aaa". On failure the
        // caller's update keeps the value it had, so look at the returned text before using it.
        try {
            auto prepared =
                test::drive(manager->prepareModernManifestUpdate({world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"))}), world.clock, 1ms);
            if (update)
                *update = prepared;
            return {};
        } catch (const AerialError& error) {
            return error.message();
        } catch (const std::exception& error) {
            return QStringLiteral("other: ") + QString::fromUtf8(error.what());
        }
    }
};

} // namespace

TEST(AerialCatalogRecovery, TheAdvertisedCatalogIsFetchedOnceAndReusedWhileAdvertised)
{
    RecoveryWorld recovery;
    // Starts capturing before the first preparation, since the recovery line is expected during
    // that one.
    platform::ScopedLogCapture capture;
    std::optional<AerialManager::ModernManifestUpdate> update;
    ASSERT_EQ(recovery.prepare(&update), QString());
    EXPECT_EQ(recovery.server.requests, 1);
    EXPECT_TRUE(update->rebased);
    EXPECT_EQ(update->downloadedURL, QUrl(recovery.advertised));
    EXPECT_TRUE(update->data.contains("SYS-NEW")) << "built on the fetched catalog";
    EXPECT_TRUE(update->data.contains("aaa"));
    EXPECT_EQ(recovery.manager->diagnosticStep(), AerialManager::Step::catalogResolution);

    // Still advertised: the cached catalog, no second fetch and no second recovery line.
    ASSERT_EQ(recovery.prepare(&update), QString());
    EXPECT_EQ(recovery.server.requests, 1);
    EXPECT_TRUE(update->data.contains("SYS-NEW"));
    int recoveries = 0;
    // contains() adds 0 or 1 per record, so the sum is the number of recovery lines over both
    // preparations.
    for (const auto& record : capture.records())
        recoveries += record.message.contains(QStringLiteral("Recovering missing or invalid aerial catalog from Apple's advertised archive: "));
    EXPECT_EQ(recoveries, 1);
}

TEST(AerialCatalogRecovery, AFailedFetchBlocksTheSameArchiveForSixtySecondsOnly)
{
    RecoveryWorld recovery;
    recovery.server.response = failedResponse;
    EXPECT_NE(recovery.prepare(), QString());
    EXPECT_EQ(recovery.server.requests, 1);
    ASSERT_TRUE(recovery.manager->modernCatalogRecovery().failure);
    // Kept as a copy because the recorded failure is gone after the successful retry, while the
    // clock settings below are counted from it.
    const QDateTime failedAt = recovery.manager->modernCatalogRecovery().failure->date;

    recovery.server.response = okResponse(archive({manifestMember(test::systemCatalog(QStringLiteral("SYS-NEW")))}));
    // 59 seconds is the last whole second that is still refused and 60 the first that is let
    // through. The server already has a good answer ready, so a refusal here comes from the
    // cooldown; the unchanged request count confirms it.
    recovery.world.clock.setDateTime(failedAt.addSecs(59));
    EXPECT_EQ(recovery.prepare(), QStringLiteral("The system's aerial catalog download failed recently; waiting before retrying"));
    EXPECT_EQ(recovery.server.requests, 1);
    EXPECT_EQ(recovery.manager->diagnosticStep(), AerialManager::Step::downloadCooldown);

    recovery.world.clock.setDateTime(failedAt.addSecs(60));
    EXPECT_EQ(recovery.prepare(), QString());
    EXPECT_EQ(recovery.server.requests, 2);
    // A successful fetch clears the recorded failure.
    EXPECT_FALSE(recovery.manager->modernCatalogRecovery().failure);

    // Another advertised archive is fetched at once, whatever failed before.
    recovery.server.response = failedResponse;
    // The copy of archivePath is edited, not the constant. A new version number is enough to make
    // it another archive.
    recovery.advertise(QStringLiteral("https://aerials.example.com") + QString(archivePath).replace("16-0-11", "16-0-12"));
    EXPECT_NE(recovery.prepare(), QString());
    EXPECT_EQ(recovery.server.requests, 3);
    recovery.advertise(QStringLiteral("https://aerials.example.com") + QString(archivePath).replace("16-0-11", "16-0-13"));
    // This fetch fails as well, because the server still answers 500. What matters is that the
    // message is not the cooldown's and that a fourth request was made, although the failure just
    // before it was at the same clock setting or close to it.
    EXPECT_NE(recovery.prepare(), QStringLiteral("The system's aerial catalog download failed recently; waiting before retrying"));
    EXPECT_EQ(recovery.server.requests, 4);
}

TEST(AerialCatalogRecovery, TheSystemChangingTheStoreDuringTheFetchFailsTheAttemptAndKeepsTheCatalog)
{
    const QString changed = QStringLiteral("The system's aerial catalog changed during recovery; retrying with the current state");
    struct Case {
        const char* label;
        std::function<void(RecoveryWorld&)> change;
        bool fails;
    };
    // Three ways in which the state read before the fetch can be out of date after it, and a
    // control that changes nothing and must succeed. The second case writes a valid catalog where
    // there was none, so its mere appearance counts as a change.
    const Case cases[] = {
        {"manifest.source written",
            [](RecoveryWorld& r) { test::writeFile(r.manager->paths().modernManifestSourcePath, "/other/resources-1-0-0.tar"); }, true},
        {"entries.json written", [](RecoveryWorld& r) { test::writeFile(r.manager->paths().modernManifestPath, test::systemCatalog()); }, true},
        {"advertisement withdrawn", [](RecoveryWorld& r) { QFile::remove(r.manager->paths().aerialPreferencesPath); }, true},
        {"nothing", [](RecoveryWorld&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryWorld recovery;
        // The hook runs while the request is open, so the change falls between the start of the
        // fetch and its answer. It refers to c and recovery, which both live until this pass of
        // the loop ends.
        recovery.server.onRequest = [&] { c.change(recovery); };
        EXPECT_EQ(recovery.prepare(), c.fails ? changed : QString());
        // Holds for the failing cases too: the download itself was good, and it is stored under
        // the advertised URL so that a retry can use it.
        ASSERT_TRUE(recovery.manager->modernCatalogRecovery().cached) << "the fetched catalog is kept for the next attempt";
        EXPECT_EQ(recovery.manager->modernCatalogRecovery().cached->url, QUrl(recovery.advertised));
    }
}

} // namespace lumaveil
