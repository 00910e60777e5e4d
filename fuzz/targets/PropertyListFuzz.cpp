// The property-list reader behind the settings suite: any bytes parse or fail with PropertyListError,
// and what parses writes back to a binary form that reads back the same.

#include "fuzz/FuzzTarget.h"

#include "Testing/HostilePlists.h"

#include "Platform/Defaults/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace {

using platform::PropertyList::parse;
using platform::PropertyList::toBinary;

void run(const QByteArray& input)
{
    QVariant value;
    try {
        value = parse(input);
    } catch (const platform::PropertyListError&) {
        return;
    }
    QByteArray written;
    try {
        written = toBinary(value);
    } catch (const platform::PropertyListError&) {
        return; // a value the writer refuses (a nested non-finite real, say) is refused, not crashed on
    }
    QByteArray rewritten;
    try {
        rewritten = toBinary(parse(written));
    } catch (const platform::PropertyListError&) {
        lumaveil::fuzz::fail("a written property list does not read back");
    }
    lumaveil::fuzz::require(rewritten == written, "a written property list reads back differently");
}

QList<QByteArray> seeds()
{
    QVariantMap everything{
        {QStringLiteral("text"), QStringLiteral("Zürich ✓")},
        {QStringLiteral("integer"), qlonglong(-42)},
        {QStringLiteral("large"), std::numeric_limits<qlonglong>::max()},
        {QStringLiteral("real"), 0.25},
        {QStringLiteral("flag"), true},
        {QStringLiteral("data"), QByteArray("\0\x01\xff", 3)},
        {QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)},
        {QStringLiteral("list"), QVariantList{qlonglong(1), QStringLiteral("two"), QVariantMap{}}},
    };
    QList<QByteArray> result{
        // Nested up to the reader's limit and past it, in both forms.
        tovrani::testing::deepXmlPlist(500),
        tovrani::testing::deepXmlPlist(600),
        tovrani::testing::deepBinaryPlist(600),
        // A few hundred bytes of shared references that expand to 2^32 values.
        tovrani::testing::sharedBinaryDictionary("bomb", 32),
        // One 1 MiB text, and one 1 MiB data object, each referenced 20,000 times: 20 GB once expanded.
        tovrani::testing::sharedBinaryText("bomb", 1 << 20, 20000),
        tovrani::testing::sharedBinaryText("bomb", 1 << 20, 20000, true),
        toBinary(everything),
        toBinary(QVariantMap{}),
        toBinary(QVariantList{everything, everything}),
        toBinary(QStringLiteral("alone")),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                   "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer><key>b</key><array><string>x</string>"
                   "<real>1.5</real><true/><data>AAE=</data><date>2024-01-02T03:04:05Z</date></array></dict></plist>\n"),
    };
    return result;
}

} // namespace

LUMAVEIL_FUZZ_TARGET("property-list", run, seeds)
