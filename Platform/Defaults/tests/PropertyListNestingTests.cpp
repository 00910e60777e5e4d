/*
 * Checks that property lists which nest too deeply, or expand too far through shared references,
 * are refused, and that a settings suite survives being opened on one. Small helpers build XML and
 * binary lists of a chosen shape as raw bytes. These go either to `plistNestingProblem`, whose
 * result converts to true when the list is refused, or to `parse`, which throws
 * `PropertyListError`. One test goes through a real `UserDefaults` in a temporary folder, so it
 * also covers the set-aside copy and the replacement file.
 */
#include "Platform/Defaults/PlistNesting.h"
#include "Platform/Defaults/PropertyList.h"
#include "Platform/Defaults/UserDefaults.h"

#include "Testing/HostilePlists.h"
#include "Testing/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::PropertyList::parse;
using tovrani::testing::deepBinaryPlist;
using tovrani::testing::deepXmlPlist;

namespace {

// Follows only the first element of each list, so it measures a chain and not the deepest branch
// of a wider tree. An empty list still counts as a level: [[]] gives 2.
int depthOf(QVariant value)
{
    int depth = 0;
    while (value.typeId() == QMetaType::QVariantList) {
        ++depth;
        const QVariantList list = value.toList();
        // `first()` must not be called on an empty list.
        if (list.isEmpty())
            break;
        value = list.first();
    }
    return depth;
}

// `levels` counts the arrays only, not the enclosing plist element, and `inside` lands in the
// innermost array.
QByteArray xmlArrays(int levels, const QByteArray& inside = {})
{
    return QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x\">\n<plist version=\"1.0\">")
           + QByteArray("<array>").repeated(levels) + inside + QByteArray("</array>").repeated(levels) + "</plist>";
}

// Writes the low `size` bytes of `value`, highest first: 0x0108 in two bytes becomes 01 08. Higher
// bytes are dropped silently, so the caller must pick a size that fits; 8 is the largest usable
// one.
void appendBigEndian(QByteArray& data, quint64 value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        data += char((value >> shift) & 0xFF);
}

// A binary list (two-byte offsets and references) of one array per level, each holding the next, or
// holding it twice; the innermost holds an empty string, or, for a cycle, the outermost array.
QByteArray binaryArrays(int levels, bool twice, bool cycle = false)
{
    // With two levels and `twice` false, the arrays start at bytes 8 and 11, the string at 14 and
    // the offset table at 15. Offsets are written in two bytes, so the objects have to end below
    // 65536 or the table would point to wrong places.
    QByteArray objects;
    QByteArray offsets;
    for (int i = 0; i < levels; ++i) {
        appendBigEndian(offsets, quint64(8 + objects.size()), 2);
        // The high half of the marker byte says array, the low half is the number of references
        // that follow.
        objects += char(twice ? 0xA2 : 0xA1);
        const quint64 next = cycle && i == levels - 1 ? 0 : quint64(i + 1);
        appendBigEndian(objects, next, 2);
        if (twice)
            appendBigEndian(objects, next, 2);
    }
    // The string is written for a cycle too, although nothing refers to it then; this keeps the
    // object count at `levels + 1` in each case.
    appendBigEndian(offsets, quint64(8 + objects.size()), 2);
    objects += char(0x50);
    QByteArray data = QByteArray("bplist00") + objects;
    // Taken before the offsets are appended, since the trailer has to give the position where the
    // table starts.
    const int table = int(data.size());
    // The 32-byte trailer: six zero bytes, the offset and reference sizes, then the object count,
    // the root's index (0, the outermost array) and the table's position.
    data += offsets + QByteArray(6, '\0') + char(2) + char(2);
    appendBigEndian(data, quint64(levels + 1), 8);
    appendBigEndian(data, 0, 8);
    appendBigEndian(data, quint64(table), 8);
    return data;
}

} // namespace

TEST(PropertyListNesting, TooDeepListsAreRefusedBeforeAnyTreeIsBuilt)
{
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"400,000 levels of XML", deepXmlPlist(400000)},
        {"100,000 levels of bplist", deepBinaryPlist(100000)},
        {"513 levels of XML", deepXmlPlist(513)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse(c.data);
            // Reached only when `parse` returned instead of throwing.
            ADD_FAILURE() << "parsed";
        } catch (const platform::PropertyListError& error) {
            EXPECT_TRUE(error.localizedDescription().contains(QLatin1String("nested"))) << error.localizedDescription().toStdString();
        }
    }
    // The deepest accepted chains, one level under the 513 refused above, must also come back with
    // no level lost.
    EXPECT_EQ(depthOf(parse(deepXmlPlist(512))), 512);
    EXPECT_EQ(depthOf(parse(deepBinaryPlist(512))), 512);
}

TEST(PropertyListNesting, OnlyElementsCountAsLevels)
{
    // Markup inside comments, CDATA sections, declarations and attribute values opens no level, and
    // empty elements close their own.
    const QByteArray noise = QByteArray("<array>").repeated(600);
    // The arrays that count reach 401 levels, the outer one plus 400, which is within the limit.
    // The 600 in the comment would pass it if they were counted.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<!-- "
                           + noise + " -->\n<plist version=\"1.0\"><array>" + QByteArray("<true/>").repeated(600)
                           + "<string>a &lt;array&gt; b</string>" + QByteArray("<array>").repeated(400) + QByteArray("</array>").repeated(400)
                           + "</array></plist>\n";
    EXPECT_FALSE(platform::plistNestingProblem(xml));
    const QVariantList top = parse(xml).toList();
    // 600 true values, the string at index 600 and the nested array make 602.
    ASSERT_EQ(top.size(), 602);
    EXPECT_EQ(top.at(600).toString(), QStringLiteral("a <array> b"));
    // Whatever a tokenizer takes for a tag's end, these nest too deeply.
    for (const QByteArray& tag : {QByteArray("<array a=\"/>\">"), QByteArray("<array a='>"), QByteArray("<array a=\">\">")}) {
        SCOPED_TRACE(tag.constData());
        // The first tag nests only for a reader that respects quotes; one stopping at the first
        // '>' takes it for an empty element. With the second, a quote-aware reader merges two
        // copies into one tag and sees 300 levels, while the other sees 600. Both have to be
        // refused.
        EXPECT_TRUE(platform::plistNestingProblem("<plist>" + tag.repeated(600)));
        // Here an open quote can swallow the 600 plain arrays up to the closing characters at the
        // end, which must not hide them.
        EXPECT_TRUE(platform::plistNestingProblem("<plist><array>" + tag + QByteArray("<array>").repeated(600) + "'\">"));
    }
    EXPECT_TRUE(platform::plistNestingProblem("<plist><array><![CDATA[ > " + QByteArray("<array>").repeated(600) + "]]>"));
}

TEST(PropertyListNesting, SharedObjectsCountOncePerReference)
{
    // Forty levels of [x, x]: 2^40 values once copied per reference, as libplist does.
    const QByteArray shared = tovrani::testing::sharedBinaryPlist(40);
    EXPECT_TRUE(platform::plistNestingProblem(shared));
    EXPECT_FALSE(platform::plistNestingProblem(tovrani::testing::sharedBinaryPlist(12)));
    // A reference cycle cannot be walked at all.
    EXPECT_TRUE(platform::plistNestingProblem(tovrani::testing::binaryPlist({tovrani::testing::binaryArray({0})})));
}

TEST(PropertyListNesting, ADeeplyNestedSettingsSuiteIsSetAsideAndDefaultsApply)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("suite.plist"));
    const QByteArray hostile = deepXmlPlist(400000);
    // The file has to look left alone: the suite leaves a refused file that changed a moment ago
    // unread and holds changes in memory, so `setValue` below would not return true.
    tovrani::testing::writeSettledFile(path, hostile);

    platform::UserDefaults suite(QStringLiteral("suite"), dir.path());
    suite.registerDefaults({{QStringLiteral("isLooping"), true}});
    EXPECT_EQ(suite.value(QStringLiteral("isLooping")), QVariant(true));
    EXPECT_TRUE(suite.setValue(QStringLiteral("speed"), 1.25));
    // A second suite on the same folder shares no memory with the first, so the value it finds
    // must have come from the replacement file.
    EXPECT_EQ(platform::UserDefaults(QStringLiteral("suite"), dir.path()).value(QStringLiteral("speed")).toDouble(), 1.25);
    EXPECT_EQ(tovrani::testing::readFile(suite.unreadableCopy()), hostile);
}

// Each case goes through the check with `storedPlistLimits` passed explicitly, without parsing.
// Sharing is judged by what it expands to: ten levels of doubled references come to 2047 nodes and
// fit, thirty do not. The oversized XML repeats an 18-byte element until the file is just over 33
// MiB, at a depth of one array.
TEST(PropertyListNesting, StoredFilesAreMeasuredOnTheirBytes)
{
    const struct {
        const char* name;
        QByteArray data;
        bool fits;
    } cases[] = {
        {"xml at the limit", xmlArrays(platform::storedPlistLimits.maxDepth), true},
        {"xml past the limit", xmlArrays(platform::storedPlistLimits.maxDepth + 1), false},
        {"tags escaped in texts are no nesting", xmlArrays(1, QByteArray("<string>&lt;array&gt;</string>").repeated(1000)), true},
        // Counted, as a reader that ends each tag at its first '>' would see them.
        {"tags in data sections", xmlArrays(1, QByteArray("<![CDATA[<array><array>]]>").repeated(1000)), false},
        {"tags in comments", xmlArrays(1, QByteArray("<!-- <array><array> -->").repeated(1000)), true},
        {"empty elements add no level", xmlArrays(platform::storedPlistLimits.maxDepth, QByteArray("<array/><dict/>").repeated(100)), true},
        {"binary at the limit", binaryArrays(platform::storedPlistLimits.maxDepth - 1, false), true},
        {"binary past the limit", binaryArrays(platform::storedPlistLimits.maxDepth + 1, false), false},
        // 2^30 nodes from a few hundred bytes.
        {"binary whose shared children expand", binaryArrays(30, true), false},
        {"binary with few shared children", binaryArrays(10, true), true},
        {"binary with a cycle", binaryArrays(5, false, true), false},
        {"a text shared within the byte bound", tovrani::testing::sharedBinaryText("t", 1 << 20, 31), true},
        {"a text shared past the byte bound", tovrani::testing::sharedBinaryText("t", 1 << 20, 33), false},
        {"xml larger than the byte bound", xmlArrays(1, QByteArray("<string>x</string>").repeated((33 << 20) / 18)), false},
        {"a truncated binary list is left for the parser to refuse", binaryArrays(5, false).left(20), true},
    };
    // The check returns a problem, so its negation is compared with `fits`.
    for (const auto& c : cases)
        EXPECT_EQ(!platform::plistNestingProblem(c.data, platform::storedPlistLimits), c.fits) << c.name;
}
