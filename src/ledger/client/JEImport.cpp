/*
 * Turns the text of an amount into whole cents using digits alone, with no floating point. The
 * sign is taken off first, so rounding works on the magnitude and is symmetric: "-1.005" rounded
 * half away from zero gives -101.
 */
#include "ledger/client/JEImport.h"

#include "platform/Exception.h"

#include <QRegularExpression>

namespace JEImport
{
qint64 AmountToCents(const QString &Text, TMoneyRounding Rounding)
{
    QString t = Text.trimmed();
    // Commas are dropped wherever they stand, so grouping is not checked.
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return 0;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    auto digitsOnly = [](const QString &S) {
        for (QChar c : S)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    // A lone sign or point raises here. Fifteen whole digits times 100 still fit in a qint64.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digitsOnly(whole) || !digitsOnly(fraction) || whole.size() > 15)
        throw Exception(QStringLiteral("Invalid amount: ") + Text);
    // Exact decimal arithmetic on the digits after the cents.
    qint64 cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    // Padding makes ".5" read as 50 cents, not 5.
    const QString two = (fraction + QStringLiteral("00")).left(2);
    cents += two.toLongLong();
    if (fraction.size() > 2) {
        const QChar third = fraction.at(2);
        const bool beyondHalf = fraction.mid(3).contains(QRegularExpression(QStringLiteral("[1-9]")));
        bool up = false;
        switch (Rounding) {
        case TMoneyRounding::HalfAwayFromZero: up = third >= QLatin1Char('5'); break;
        case TMoneyRounding::HalfEven:
            // An exact half goes to the even cent: 0.125 gives 12, 0.135 gives 14, but 0.1251
            // gives 13.
            up = third > QLatin1Char('5') || (third == QLatin1Char('5') && (beyondHalf || cents % 2 != 0));
            break;
        case TMoneyRounding::TowardZero: break;
        }
        if (up)
            ++cents;
    }
    return negative ? -cents : cents;
}
} // namespace JEImport
