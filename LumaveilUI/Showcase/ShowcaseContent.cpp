/*
 * Builds the showcase's sample tiles from fixed tables and turns them into variant maps. The
 * building code, sampleRecordIdentifiers and resolveImages share one order: heroes, collections,
 * sections, utility. A card doesn't keep its record identifier, so resolveImages finds it again by
 * position alone, and a change to the order or number of tiles must be made in step everywhere.
 * Blocks hold copies of the sections, so they are filled after them, both when building and when
 * resolving.
 */
#include "LumaveilUI/Showcase/ShowcaseContent.h"

#include <QVariantList>

namespace lumaveil::showcase {

namespace {

// The platform's standard named colours.
const QColor pink(255, 45, 85), purple(175, 82, 222), blue(0, 122, 255), green(52, 199, 89), mint(0, 199, 190), orange(255, 149, 0),
    cyan(50, 173, 230), indigo(88, 86, 214), black(0, 0, 0), teal(48, 176, 199), red(255, 59, 48), yellow(255, 204, 0), brown(162, 132, 94),
    white(255, 255, 255);

QColor srgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

const char* const heroIDs[4] = {"B91DED39-C6C3-4BFE-9E38-7153F8AC6A8F", "9ABC4897-BB74-406C-A2A5-094176CA4B5D",
    "0C7B58E2-605A-4FDB-92DC-9283999E4582", "963958DB-4A57-48D7-8DCE-4C3586869F1B"};
// The first index is the section, the second the tile, in the order of the sections table in
// makeSampleContent: sectionIDs[1][4] belongs to Quiet rain in Cozy Nature. Moving a tile there
// without its identifier here gives it another tile's picture.
const char* const sectionIDs[3][7] = {
    {"18F2DF4B-B42A-44DC-993E-F34D5A2295F6", "0380FFCD-597D-4E73-B31C-4BFF9C01AF43", "14BAAF03-3012-402D-9086-1FB3EA193BDB",
        "6A3B65D6-810F-43C7-89BB-18B4B4CF5D42", "6529E03D-5692-4AD9-ABFD-7E4F3318D13A", "F1869BD3-59F7-4AFC-9909-8049A9038A6B",
        "6796BAAA-2F21-4EAE-8D84-A48F35B5E1CC"},
    {"3328D0D5-16C0-4926-8D87-9533CDF65BF1", "684F18EF-BE31-4A7C-9EAD-F4638975F8AD", "5BFC53AB-A7CC-4CB0-ADDB-30061970A94E",
        "41E2E4E0-5040-4C3A-B59B-0F36FA46708C", "F19044C6-BDD5-4E3A-AD4A-BC1A422AEEB8", "EFD16789-EC3D-45BA-BEC5-9AD8FB8C28DB",
        "3F5B6EF2-A558-4F43-A40C-9E83D2B6C118"},
    {"AC3DECFA-4F4D-432E-81BF-5E98CFDF4D2D", "3661D6FC-C251-4851-A514-B2F7A274EFEB", "FFED459B-1BEF-453F-84C8-18CEAA4CE6E6",
        "3A28AABE-6F07-4A04-A4FA-D1CE692673D7", "8D8D04A2-BAA0-4532-B9E2-2C213D6E09E4", "BF1C635F-24BC-4356-B9DA-672AF07F6502",
        "6BDED6F9-920C-48AB-B31C-E26EFAB3C33A"},
};
const char* const utilityIDs[5] = {"E67A6BB0-C9B3-4D26-A4B8-3CF7C5D446A5", "52BBAFB6-E120-489B-9FC3-0440613422D3",
    "1FFB0F0C-172C-4CBD-B634-6C2588CCAA96", "DC396F87-AA93-417E-93E8-2D5E442BCB8B", "91425807-1EE5-4CAC-91B6-BBA7A0A63D73"};
// Each collection's artworks reuse the identifiers of section, utility or hero tiles.
const QList<QStringList> collectionIDs = {
    {sectionIDs[2][0], sectionIDs[2][1], heroIDs[3]},
    {sectionIDs[1][0], sectionIDs[1][5], heroIDs[1]},
    {sectionIDs[0][0], sectionIDs[0][1], sectionIDs[0][6]},
    {sectionIDs[0][3], heroIDs[0]},
    {sectionIDs[2][4], utilityIDs[0]},
    {utilityIDs[2], utilityIDs[3], sectionIDs[2][2]},
};

// Subtitle and kicker come from outside this record, and the identifier is matched to a tile by
// array index.
struct Tile {
    const char* title;
    QList<QColor> colors;
    PatternKind pattern;
};

// recordID serves only the picture lookup and isn't stored. The fresh random id keeps two cards
// distinct even when they share a record, as collection artworks do with other tiles.
Card card(const ThumbnailLookup& lookup, const QString& recordID, QString title, QString subtitle, QString kicker, QList<QColor> colors,
    PatternKind pattern)
{
    Card c;
    // ShowcaseData builds its content with an empty lookup, and calling an empty std::function
    // would throw, so that case leaves the card without a picture.
    c.imageURL = lookup ? lookup(recordID) : std::nullopt;
    c.id = QUuid::createUuid();
    c.title = std::move(title);
    c.subtitle = std::move(subtitle);
    c.kicker = std::move(kicker);
    c.colors = std::move(colors);
    c.pattern = pattern;
    return c;
}

} // namespace

// Lists one identifier per card, repeats included, because resolveImages reads it by position: 4
// heroes at 0 to 3, 16 collection artworks at 4 to 19, 21 section tiles at 20 to 40 and 5 utility
// tiles at 41 to 45. Removing duplicates would shift the pictures of later cards.
QStringList sampleRecordIdentifiers()
{
    QStringList ids;
    for (const char* id : heroIDs)
        ids << id;
    for (const QStringList& c : collectionIDs)
        ids << c;
    for (const auto& section : sectionIDs)
        for (const char* id : section)
            ids << id;
    for (const char* id : utilityIDs)
        ids << id;
    return ids;
}

// Each call hands out new random ids, so building again just to add pictures would change the
// identity of cards, sections, collections and blocks; resolveImages updates existing content in
// place instead.
SampleContent makeSampleContent(const ThumbnailLookup& lookup)
{
    using P = PatternKind;
    SampleContent content;
    const Tile heroes[4] = {
        {"After hours", {pink, purple, blue}, P::neon},
        {"Slow mornings", {green, mint, blue}, P::field},
        {"A little daydream", {orange, purple, blue}, P::rain},
        {"Beyond the familiar", {cyan, blue, indigo}, P::stars},
    };
    const char* heroSubtitles[4] = {
        "Neon streets. A different kind of night.", "A quiet room with a view.", "Take the scenic route.", "A window into deep space."};
    const char* heroKickers[4] = {"Editor's pick", "Find your calm", "Something playful", "Go somewhere new"};
    for (int i = 0; i < 4; ++i)
        content.heroItems << card(lookup, heroIDs[i], heroes[i].title, heroSubtitles[i], heroKickers[i], heroes[i].colors, heroes[i].pattern);

    struct CollectionSpec {
        const char* title;
        const char* subtitle;
        qint64 count;
        QList<QColor> colors;
        PatternKind pattern;
    };
    const CollectionSpec collections[6] = {
        {"Space Worlds", "sci-fi and galaxies", 18, {indigo, purple, black}, P::stars},
        {"Cozy Nature", "cabins and forests", 24, {green, mint, teal}, P::field},
        {"Anime Favorites", "characters and color", 15, {orange, pink, purple}, P::softOrbits},
        {"Game Worlds", "cinematic loops", 21, {pink, blue, black}, P::neon},
        {"Abstract Motion", "particles and shimmer", 20, {cyan, blue, teal}, P::waves},
        {"Technology Loops", "circuits and code", 16, {blue, indigo, cyan}, P::neon},
    };
    for (int i = 0; i < 6; ++i) {
        Collection c;
        c.id = QUuid::createUuid();
        c.title = collections[i].title;
        c.subtitle = collections[i].subtitle;
        // A figure from the table, independent of the artworks listed: Game Worlds says 21 and has
        // two artworks.
        c.count = collections[i].count;
        // Artworks carry the collection's title, subtitle, colours and pattern, not those of the
        // tile whose identifier they borrow: the record behind Summer hill also appears in Game
        // Worlds, titled Game Worlds.
        for (const QString& recordID : collectionIDs[i])
            c.artworks << card(lookup, recordID, c.title, c.subtitle, "Collection", collections[i].colors, collections[i].pattern);
        content.collections << c;
    }

    struct SectionSpec {
        const char* title;
        const char* subtitle;
        QList<QColor> base;
        const char* category;
        Tile tiles[7];
    };
    const SectionSpec sections[3] = {
        {"Anime Favorites", "Favorite characters. Unforgettable worlds.", {srgb(0.92, 0.31, 0.42), srgb(0.34, 0.34, 0.90), srgb(0.96, 0.64, 0.25)},
            "anime",
            {{"Sunset rooftop", {orange, red, black}, P::softOrbits}, {"Sky garden", {blue, indigo, pink}, P::softOrbits},
                {"Festival night", {pink, orange, blue}, P::waves}, {"Summer hill", {orange, yellow, blue}, P::neon},
                {"Rainy station", {blue, cyan, black}, P::rain}, {"Starlit pond", {mint, purple, blue}, P::stars},
                {"Sea breeze", {pink, blue, cyan}, P::waves}}},
        {"Cozy Nature", "A softer pace for your desktop.", {srgb(0.20, 0.62, 0.36), srgb(0.12, 0.68, 0.64), srgb(0.18, 0.47, 0.94)}, "cozy",
            {{"Forest cabin", {green, mint, teal}, P::field}, {"Snowy lake", {cyan, blue, white}, P::softOrbits},
                {"Morning mist", {blue, cyan, green}, P::softOrbits}, {"Winter lights", {blue, indigo, white}, P::stars},
                {"Quiet rain", {green, teal, black}, P::rain}, {"Meadow", {green, mint, black}, P::field},
                {"Golden shore", {orange, blue, purple}, P::waves}}},
        {"Space", "Distant galaxies. Rooms with an extraordinary view.", {srgb(0.91, 0.24, 0.62), srgb(0.18, 0.47, 0.94), srgb(0.95, 0.39, 0.18)},
            "space",
            {{"Deep field", {indigo, purple, black}, P::stars}, {"Nebula drift", {purple, blue, orange}, P::stars},
                {"Orbital city", {blue, orange, black}, P::neon}, {"Ring world", {blue, cyan, black}, P::softOrbits},
                {"Solar wind", {cyan, blue, purple}, P::waves}, {"Twin moons", {pink, blue, purple}, P::stars},
                {"Quiet orbit", {cyan, blue, indigo}, P::stars}}},
    };
    for (int s = 0; s < 3; ++s) {
        Section section;
        section.id = QUuid::createUuid();
        section.title = sections[s].title;
        section.subtitle = sections[s].subtitle;
        section.baseColors = sections[s].base;
        for (int i = 0; i < 7; ++i) {
            const Tile& t = sections[s].tiles[i];
            section.wallpapers << card(lookup, sectionIDs[s][i], t.title, sections[s].category, "Wallpaper", t.colors, t.pattern);
        }
        content.sections << section;
    }
    const SectionStyle styles[3] = {SectionStyle::shelf, SectionStyle::shelf, SectionStyle::atmospheric};
    // Copies each section by value, so this must follow the loop that fills content.sections, and
    // later changes to a section don't reach its block by themselves.
    for (int s = 0; s < 3; ++s)
        content.blocks << Block{QUuid::createUuid(), styles[s], content.sections[s]};

    Section& utility = content.utilitySection;
    utility.id = QUuid::createUuid();
    utility.title = "New This Week";
    utility.subtitle = "Something new to make your own.";
    utility.baseColors = {srgb(0.34, 0.34, 0.90), srgb(0.12, 0.68, 0.64)};
    const Tile utilities[5] = {
        {"Liquid glass", {green, teal, black}, P::waves},
        {"Warm grain", {orange, yellow, brown}, P::softOrbits},
        {"Circuit rain", {blue, indigo, cyan}, P::neon},
        {"Night signal", {blue, pink, black}, P::neon},
        {"Soft current", {teal, green, blue}, P::softOrbits},
    };
    const char* utilitySubtitles[5] = {"abstract", "abstract", "technology", "technology", "technology"};
    for (int i = 0; i < 5; ++i)
        utility.wallpapers << card(lookup, utilityIDs[i], utilities[i].title, utilitySubtitles[i], "New", utilities[i].colors, utilities[i].pattern);
    return content;
}

// Replaces only imageURL; a record the lookup doesn't know loses any picture it had. The lookup
// must hold a callable here, since it is called for each card.
void resolveImages(SampleContent& content, const ThumbnailLookup& lookup)
{
    const QStringList ids = sampleRecordIdentifiers();
    int next = 0;
    // One counter runs through all the loops below and moves on once per card: the second artwork
    // of the first collection takes position 5, after four heroes and one artwork. Past the end of
    // the list, value() gives an empty string instead of failing an assertion.
    const auto resolve = [&](Card& card) { card.imageURL = lookup(ids.value(next++)); };
    for (Card& c : content.heroItems)
        resolve(c);
    for (Collection& collection : content.collections)
        for (Card& c : collection.artworks)
            resolve(c);
    for (Section& section : content.sections)
        for (Card& c : section.wallpapers)
            resolve(c);
    for (Card& c : content.utilitySection.wallpapers)
        resolve(c);
    // Without this step the blocks would keep the section copies made before the pictures were
    // known. Block i pairs with section i, as built, and keeps its own id and style; the double
    // bound covers lists of unequal length.
    for (qsizetype i = 0; i < content.blocks.size() && i < content.sections.size(); ++i)
        content.blocks[i].section = content.sections[i];
}

QString patternName(PatternKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a missing
    // enumerator; a value outside the enum ends at the null string below.
    switch (kind) {
    case PatternKind::softOrbits: return QStringLiteral("softOrbits");
    case PatternKind::rain: return QStringLiteral("rain");
    case PatternKind::waves: return QStringLiteral("waves");
    case PatternKind::stars: return QStringLiteral("stars");
    case PatternKind::field: return QStringLiteral("field");
    case PatternKind::neon: return QStringLiteral("neon");
    }
    return {};
}

namespace {
QVariantList colorList(const QList<QColor>& colors)
{
    QVariantList list;
    for (const QColor& c : colors)
        list << QVariant::fromValue(c);
    return list;
}
// The element type picks the toVariant overload, so a list of a new record type needs an overload
// of its own.
template <typename T>
QVariantList variantList(const QList<T>& values)
{
    QVariantList list;
    for (const T& v : values)
        list << toVariant(v);
    return list;
}
} // namespace

// The pattern goes out as its enum position, from 0 for softOrbits to 5 for neon, so reordering
// PatternKind changes what the receiver reads. A missing picture becomes an empty string, which
// ShowcaseData::imageSource maps to an empty source.
QVariantMap toVariant(const Card& card)
{
    return {{"id", card.id.toString(QUuid::WithoutBraces).toUpper()}, {"title", card.title}, {"subtitle", card.subtitle}, {"kicker", card.kicker},
        {"colors", colorList(card.colors)}, {"pattern", int(card.pattern)}, {"imageURL", card.imageURL ? *card.imageURL : QString()}};
}

QVariantMap toVariant(const Section& section)
{
    return {{"id", section.id.toString(QUuid::WithoutBraces).toUpper()}, {"title", section.title}, {"subtitle", section.subtitle},
        {"baseColors", colorList(section.baseColors)}, {"wallpapers", variantList(section.wallpapers)}};
}

QVariantMap toVariant(const Collection& collection)
{
    return {{"id", collection.id.toString(QUuid::WithoutBraces).toUpper()}, {"title", collection.title}, {"subtitle", collection.subtitle},
        {"count", collection.count}, {"artworks", variantList(collection.artworks)}};
}

// Embeds the whole section map, so a reader needs no second lookup by id. The style travels as a
// word, and a value other than atmospheric reads as shelf.
QVariantMap toVariant(const Block& block)
{
    return {{"id", block.id.toString(QUuid::WithoutBraces).toUpper()}, {"style", block.style == SectionStyle::atmospheric ? "atmospheric" : "shelf"},
        {"section", toVariant(block.section)}};
}

} // namespace lumaveil::showcase
