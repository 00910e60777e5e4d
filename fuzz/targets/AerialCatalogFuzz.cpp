// The aerial catalog: the ustar archive reader with its manifest extraction, "entries.json" itself,
// and the custom aerial definitions.
//
// Input: a first byte choosing the reader, then its bytes.

#include "fuzz/FuzzTarget.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialManifest.h"
#include "LumaveilKit/Aerial/ModernAerialCatalogArchive.h"

namespace {

using namespace lumaveil;

// Refusing the bytes with AerialJSONError is a normal outcome. Whatever decodes must survive
// encoding and decoding as an equal manifest. An exception of another type leaves this function.
void decodeManifest(const QByteArray& data)
{
    AerialManifest manifest;
    try {
        manifest = AerialManifest::decode(data);
    } catch (const AerialJSONError&) {
        return;
    }
    AerialManifest reread;
    try {
        // encode runs inside the try as well, so an AerialJSONError from either step is reported
        // as a failure, unlike the same error above.
        reread = AerialManifest::decode(manifest.encode());
    } catch (const AerialJSONError&) {
        lumaveil::fuzz::fail("an encoded manifest does not decode");
    }
    lumaveil::fuzz::require(reread == manifest, "an encoded manifest decodes differently");
}

// Takes a list of definitions or a single one; both end up in one vector, so validateAll sees the
// same shape either way.
void decodeDefinitions(const QByteArray& data)
{
    try {
        const OrderedJSON json = parseJSON(data);
        std::vector<CustomAerialDefinition> definitions;
        if (json.is_array()) {
            for (const auto& element : json)
                definitions.push_back(CustomAerialDefinition::fromJSON(element));
        } else {
            definitions.push_back(CustomAerialDefinition::fromJSON(json));
        }
        CustomAerialDefinition::validateAll(definitions);
        for (const auto& definition : definitions) {
            lumaveil::fuzz::require(
                CustomAerialDefinition::isSafeIdentifier(definition.lumaveilId), "an accepted definition names an unsafe identifier");
            // Checked apart from isSafeIdentifier, so a change there that lets a slash or a
            // newline through still fails here.
            lumaveil::fuzz::require(!definition.lumaveilId.contains(QLatin1Char('/')) && !definition.lumaveilId.contains(QLatin1Char('\n')),
                "an accepted identifier holds a separator");
            (void)CustomAerialDefinition::fromJSON(definition.toJSON());
        }
    } catch (const AerialJSONError&) {
    } catch (const AerialError&) {
    }
}

void run(const QByteArray& input)
{
    // Without a first byte there is no reader to choose, and input[0] would be out of range.
    if (input.isEmpty())
        return;
    const QByteArray data = input.mid(1);
    // The cast keeps the remainder between 0 and 2 where char is signed: byte 0xFF gives 255 % 3 =
    // 0, the archive reader, not -1.
    switch (static_cast<unsigned char>(input[0]) % 3) {
    case 0:
        try {
            const QByteArray manifest = ModernAerialCatalogRecovery::extractManifest(data);
            // The limit is checked on the extracted bytes before they are decoded, so an oversized
            // manifest fails even if it is not valid JSON.
            lumaveil::fuzz::require(manifest.size() <= ModernAerialCatalogRecovery::manifestSizeLimit, "an extracted manifest over the size limit");
            decodeManifest(manifest);
        } catch (const AerialError&) {
        } catch (const AerialJSONError&) {
        }
        break;
    case 1: decodeManifest(data); break;
    default: decodeDefinitions(data); break;
    }
}

// A ustar member as the vendor's archives hold them.
QByteArray tarMember(const QByteArray& name, const QByteArray& data, char type = '0')
{
    // The header is one zero-filled 512-byte block. Each replacement below is as long as the span
    // it replaces, which keeps the later offsets right; name must fit in the 100 bytes before the
    // mode field.
    QByteArray block(512, '\0');
    block.replace(0, name.size(), name);
    block.replace(100, 8, QByteArray("0000644\0", 8));
    // The size is eleven octal digits and a NUL: 1000 bytes become "00000001750".
    block.replace(124, 12, QByteArray::number(data.size(), 8).rightJustified(11, '0') + '\0');
    block[156] = type;
    // The literal is split because "\000" would be read as a single octal escape, leaving fewer
    // than the 8 bytes copied here.
    block.replace(257, 8,
        QByteArray("ustar\0"
                   "00",
            8));
    // The checksum is summed with its own field as spaces, so this step comes after every other
    // field is set and before the sum.
    block.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (unsigned char byte : block)
        sum += byte;
    block.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    // Pads the data to a whole block: 1000 bytes get 24 zeros. The outer remainder turns 512 into
    // 0 when the data already fills its blocks.
    return block + data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

QList<QByteArray> seeds()
{
    AerialAsset asset;
    asset.localizedNameKey = QStringLiteral("Sea");
    asset.shotID = QStringLiteral("SEA");
    asset.showInTopLevel = true;
    asset.pointsOfInterest = {{QStringLiteral("0"), QStringLiteral("SEA_0")}};
    asset.previewImage = QStringLiteral("https://example.invalid/a.jpg");
    asset.accessibilityLabel = QStringLiteral("Sea");
    asset.id = QStringLiteral("SYS-1");
    asset.includeInShuffle = true;
    asset.subcategories = {QString::fromLatin1(AerialConstants::customSubcategoryID)};
    asset.categories = {QString::fromLatin1(AerialConstants::customCategoryID)};
    asset.url4KSDR240FPS = QStringLiteral("file:///var/aerials/SYS-1.mov");
    asset.group = QStringLiteral("group");
    asset.videoGravity = QStringLiteral("fill");
    AerialManifest manifest;
    manifest.localizationVersion = QStringLiteral("1");
    manifest.initialAssetCount = 1;
    manifest.version = 1;
    manifest.assets = {asset};
    manifest.categories = {AerialCategory::lumaveil(0, QStringLiteral("file:///var/aerials/SYS-1.png"), asset.id)};
    const QByteArray entries = manifest.encode();

    const CustomAerialDefinition definition{QStringLiteral("Evening"), QUrl(QStringLiteral("file:///tmp/a.mov")),
        QUrl(QStringLiteral("file:///tmp/a.png")), QStringLiteral("ABC-123"), QStringLiteral("SCREEN-1")};
    // The same definition twice, so validateAll also meets a repeated entry.
    OrderedJSON definitions = OrderedJSON::array({definition.toJSON(), definition.toJSON()});

    // A directory member, the manifest under a "./" prefix and an unrelated file, closed by two
    // zero blocks. The second seed stores the manifest without the prefix.
    const QByteArray archive = tarMember("./", {}, '5') + tarMember("./entries.json", entries)
                               + tarMember("./TVIdleScreenStrings.bundle/en.lproj/Localizable.nocache.strings", "\"Sea\" = \"Sea\";")
                               + QByteArray(1024, '\0');
    // The leading byte of each seed must match the switch in run: 0 for an archive, 1 for a
    // manifest, 2 for definitions.
    return {
        QByteArray(1, '\0') + archive,
        QByteArray(1, '\0') + tarMember("entries.json", entries) + QByteArray(1024, '\0'),
        QByteArray(1, '\1') + entries,
        QByteArray(1, '\2') + serializeJSON(definitions),
    };
}

} // namespace

// The replay test looks up folders in fuzz/regressions by this name, so a renamed target needs its
// folder renamed too.
LUMAVEIL_FUZZ_TARGET("aerial-catalog", run, seeds)
