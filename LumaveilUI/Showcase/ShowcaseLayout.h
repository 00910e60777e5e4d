#pragma once
// Card sizes of the showcase discover page: full size on a page 900 points wide, down to 80 % at 720 and
// up to 110 % (hero cards 125 %).
#include <QSizeF>

namespace lumaveil::showcase {

inline double cardScale(double pageWidth, double upperBound = 1.1)
{
    double s = pageWidth / 900.0;
    if (!(s > 0.8))
        s = 0.8;
    if (s > upperBound)
        s = upperBound;
    return s;
}
inline double heroCardScale(double pageWidth)
{
    return cardScale(pageWidth, 1.25);
}

inline QSizeF featuredCardSize(double pageWidth)
{
    const double s = heroCardScale(pageWidth);
    return {320 * s, 200 * s};
}
inline QSizeF collectionCardSize(double pageWidth)
{
    const double s = cardScale(pageWidth);
    return {260 * s, 390 * s};
}
inline QSizeF shelfCardSize(double pageWidth)
{
    const double s = cardScale(pageWidth);
    return {240 * s, 150 * s};
}
inline QSizeF atmosphericShelfCardSize(double pageWidth)
{
    const double s = cardScale(pageWidth);
    return {360 * s, 225 * s};
}

} // namespace lumaveil::showcase
