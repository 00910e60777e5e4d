// Gallery links from outside and browse section routes: any text is a link to one well-formed record
// name or none, and a browse query that parses writes a route that parses to the same query.

#include "fuzz/FuzzTarget.h"

#include "LumaveilKit/Records/GalleryLinks.h"

namespace {

using namespace lumaveil;

// No link is a valid answer for any text; only a link that was produced has its record name
// checked.
void checkLink(const std::optional<GalleryWallpaperLink>& link)
{
    if (link)
        lumaveil::fuzz::require(GalleryWallpaperLink::isValidRecordName(link->recordName), "a link names an invalid record name");
}

void run(const QByteArray& input)
{
    // Malformed UTF-8 becomes replacement characters, so every input yields some text.
    const QString text = QString::fromUtf8(input);
    checkLink(GalleryWallpaperLink::fromString(text));
    checkLink(GalleryWallpaperLink::fromURL(QUrl(text)));
    // QUrl's default tolerant mode repairs some malformed text that strict mode turns into an
    // invalid URL, so fromURL gets both forms.
    checkLink(GalleryWallpaperLink::fromURL(QUrl(text, QUrl::StrictMode)));

    if (const std::optional<BrowseSectionQuery> query = BrowseSectionQuery::fromDetailRoute(text)) {
        (void)query->displayName();
        (void)query->adminMatcherInfo();
        const std::optional<BrowseSectionQuery> reread = BrowseSectionQuery::fromDetailRoute(query->detailRoute());
        lumaveil::fuzz::require(reread.has_value(), "a browse route does not parse again");
        // The expected query is built from normalized values, so a difference that normalization
        // alone explains is not a failure.
        lumaveil::fuzz::require(*reread
                                    == BrowseSectionQuery(BrowseSectionQuery::normalizedValues(query->categoryIdentifiers()),
                                        BrowseSectionQuery::normalizedValues(query->keywords()), query->sort()),
            "a browse route parses to another query");
    }
    // Empty pieces are kept: "a,,b" passes an empty keyword too, as does empty input.
    for (const QString& keyword : text.split(QLatin1Char(',')))
        (void)BrowseSectionQuery::keywordDisplayName(keyword);
}

QList<QByteArray> seeds()
{
    // The space, "&" and "=" inside values test that detailRoute keeps them apart from its own
    // syntax.
    const BrowseSectionQuery query({QStringLiteral("landscapes"), QStringLiteral("Space & Sky")},
        {QStringLiteral("northern-lights"), QStringLiteral("a=b")}, BrowseSectionQuery::Sort::mostRecent);
    // The third link ends in "%46", the percent-encoded "F", so it spells the first link's record
    // name in another way.
    return {
        QByteArray("lumaveil://wallpaper/6F9619FF-8B86-D011-B42D-00C04FC964FF"),
        QByteArray("lumaveil-debug://wallpaper/6F9619FF-8B86-D011-B42D-00C04FC964FF"),
        QByteArray("lumaveil://wallpaper/6F9619FF-8B86-D011-B42D-00C04FC964F%46"),
        query.detailRoute().toUtf8(),
        BrowseSectionQuery({}, {QStringLiteral("sea")}).detailRoute().toUtf8(),
    };
}

} // namespace

LUMAVEIL_FUZZ_TARGET("gallery-link", run, seeds)
