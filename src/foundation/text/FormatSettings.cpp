/*
 * Derives number and date settings from the system locale and keeps one copy for the process,
 * built on first use and replaced by SetCurrent.
 */
#include "foundation/text/FormatSettings.h"

#include <QLocale>
#include <QMutex>
#include <QRegularExpression>

namespace
{
QMutex g_lock;
TFormatSettings &stored()
{
    // Never destroyed, so routines running at exit still find it.
    static auto *s = new TFormatSettings(TFormatSettings::FromSystemLocale());
    return *s;
}
} // namespace

TFormatSettings TFormatSettings::FromSystemLocale()
{
    const QLocale loc = QLocale::system();
    TFormatSettings f;
    f.DecimalSeparator = loc.decimalPoint().isEmpty() ? QChar(u'.') : loc.decimalPoint().at(0);
    f.ThousandSeparator = loc.groupSeparator().isEmpty() ? QChar() : loc.groupSeparator().at(0);
    f.ShortDateFormat = loc.dateFormat(QLocale::ShortFormat);
    // Many locales write a two-digit year ("d/M/yy"); a date here always shows its century.
    if (!f.ShortDateFormat.contains(QStringLiteral("yyyy")))
        f.ShortDateFormat.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    f.DateSeparator = u'/';
    // The first character that is no letter is the separator: "dd.MM.yyyy" gives a dot.
    for (QChar c : f.ShortDateFormat)
        if (!c.isLetter()) {
            f.DateSeparator = c;
            break;
        }
    for (int m = 1; m <= 12; ++m)
        f.ShortMonthNames << loc.monthName(m, QLocale::ShortFormat);
    return f;
}

const TFormatSettings &TFormatSettings::Current()
{
    // The reference returned names the stored object itself, so a later SetCurrent changes what
    // its holder sees.
    QMutexLocker l(&g_lock);
    return stored();
}

void TFormatSettings::SetCurrent(const TFormatSettings &settings)
{
    QMutexLocker l(&g_lock);
    stored() = settings;
}
