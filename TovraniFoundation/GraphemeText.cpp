/*
 * Measures and cuts text on grapheme boundaries found by Qt's QTextBoundaryFinder; eliding is
 * built on the prefix cut, so it splits no cluster.
 */
#include "TovraniFoundation/GraphemeText.h"

#include <QTextBoundaryFinder>

namespace tovrani {

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        // No boundary is left, so the text has fewer than `count` clusters and is returned whole.
        if (next <= 0)
            return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}

QString elidedText(const QString& text, qsizetype maximum)
{
    if (maximum <= 0)
        return {};
    // Cheap for the usual short text: a cluster holds at least one code unit.
    if (text.size() <= maximum)
        return text;
    const QString head = graphemePrefix(text, maximum);
    if (head.size() == text.size())
        return text;
    // Cutting `head` again leaves room for the ellipsis: "abcd" with maximum 3 gives head "abc",
    // then "ab…".
    return graphemePrefix(head, maximum - 1) + QChar(0x2026);
}

} // namespace tovrani
