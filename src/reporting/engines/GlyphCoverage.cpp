#include "reporting/engines/GlyphCoverage.h"

QString GlyphCoverage::Missing(const QFontMetricsF &Metrics, const QString &Text, QHash<char32_t, bool> &Cache)
{
    QString missing;
    for (const char32_t c : Text.toUcs4()) {
        if (c < 0x7F || QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control)
            continue;
        auto it = Cache.constFind(c);
        if (it == Cache.constEnd())
            // Through font merging the metrics answer for every installed
            // font the system offers as the font's fallback.
            it = Cache.insert(c, Metrics.inFontUcs4(c));
        const QString one = QString::fromUcs4(&c, 1);
        if (!*it && !missing.contains(one))
            missing += one;
    }
    return missing;
}
