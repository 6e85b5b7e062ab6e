#ifndef COLOURCONTRAST_H
#define COLOURCONTRAST_H

#include <QColor>
#include <QtGlobal>

#include <cmath>

// Contrast of two colours as the ratio of their relative luminances (1 to 21).
inline double colourContrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

#endif // COLOURCONTRAST_H
