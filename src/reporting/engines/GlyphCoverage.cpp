#include "reporting/engines/GlyphCoverage.h"

QString GlyphCoverage::Missing(const QFontMetricsF &Metrics, const QString &Text, QHash<char32_t, bool> &Cache)
{
    // Plain ASCII, what most texts are, is drawn by any font: no list of code points for it.
    const QChar *chars = Text.constData();
    qsizetype i = 0;
    while (i < Text.size() && chars[i].unicode() < 0x7F)
        ++i;
    if (i == Text.size())
        return {};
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
