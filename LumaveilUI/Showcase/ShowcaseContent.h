#pragma once
// The showcase page's content records and its built-in sample content. Only the pictures come from disk:
// each sample tile names a catalog record whose thumbnail the index may hold.
#include <QColor>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumaveil::showcase {

enum class PatternKind { softOrbits, rain, waves, stars, field, neon };
enum class SectionStyle { shelf, atmospheric };

struct Card {
    QUuid id;
    QString title;
    QString subtitle;
    QString kicker;
    QList<QColor> colors;
    PatternKind pattern = PatternKind::softOrbits;
    std::optional<QString> imageURL; // a local file
};

struct Section {
    QUuid id;
    QString title;
    QString subtitle;
    QList<QColor> baseColors;
    QList<Card> wallpapers;
};

struct Collection {
    QUuid id;
    QString title;
    QString subtitle;
    qint64 count = 0;
    QList<Card> artworks;
};

struct Block {
    QUuid id;
    SectionStyle style = SectionStyle::shelf;
    Section section;
};

// Record identifier → image file, or none.
using ThumbnailLookup = std::function<std::optional<QString>(const QString& recordID)>;

struct SampleContent {
    QList<Card> heroItems;         // 4
    QList<Collection> collections; // 6
    QList<Section> sections;       // 3
    QList<Block> blocks;           // shelf, shelf, atmospheric over sections 1, 2, 3
    Section utilitySection;
};
SampleContent makeSampleContent(const ThumbnailLookup& lookup);
// Fills in the tiles' pictures from a lookup (the index arrives after the content is built): the tiles
// keep their identities.
void resolveImages(SampleContent& content, const ThumbnailLookup& lookup);
// The record identifiers the sample tiles look up, in building order (46, of which 30 distinct).
QStringList sampleRecordIdentifiers();

QString patternName(PatternKind kind);
QVariantMap toVariant(const Card& card);
QVariantMap toVariant(const Section& section);
QVariantMap toVariant(const Collection& collection);
QVariantMap toVariant(const Block& block);

} // namespace lumaveil::showcase
