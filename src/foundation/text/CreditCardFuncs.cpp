/*
 * Extracts, checks and masks card and account numbers. MaskCardText chooses the form: card text
 * goes through ExtractCardDigits and IsValidCardNumber to MaskCardNumber, account text keeps its
 * last four digits. The card-type list shared by the process supplies the code in front of a
 * masked number and is guarded by a lock.
 */
#include "foundation/text/CreditCardFuncs.h"

#include <QMutex>

#include <optional>

namespace
{
QMutex g_typesLock;
std::optional<CreditCardFuncs::TCardTypeList> g_types;

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
} // namespace

namespace CreditCardFuncs
{
QString ExtractCardDigits(const QString &s)
{
    QString out;
    qsizetype i = 0;
    while (i < s.size() && !isDigit(s[i]))
        ++i;
    // "4111-1111 EXP 12/25" gives "41111111": the "E" ends the number, so the expiry digits stay
    // out.
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isDigit(c))
            out.append(c);
        else if (c != u' ' && c != u'-')
            break;
    }
    return out;
}

QString CardDigitsOnly(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (isDigit(c))
            out.append(c);
    return out;
}

bool IsValidCardNumber(const QString &digits, bool allowZeroFilled)
{
    const qsizetype len = digits.size();
    if (len < 10)
        return false;
    // From 11 digits on the middle has at least one digit. "4111110000001111" has the middle
    // "000000" and passes without the sum.
    if (allowZeroFilled && len >= 11) {
        // between the first six digits and the last four
        const QString middle = digits.mid(6, len - 10);
        if (!middle.isEmpty() && middle.count(u'0') == middle.size())
            return true;
    }
    int sum = 0;
    for (qsizetype i = 1; i <= len; ++i) {
        const QChar c = digits[i - 1];
        if (!isDigit(c))
            return false;
        const int d = c.unicode() - '0';
        // Counts parity from the right end: the last digit is taken once, the one before it
        // doubled. A doubled 7 gives 14 and adds 4 + 1.
        if ((i % 2) == (len % 2))
            sum += d;
        else
            sum += (2 * d) % 10 + (2 * d) / 10;
    }
    return sum % 10 == 0;
}

QString ParseCardExpiry(const QString &s)
{
    const qsizetype exp = s.indexOf(QLatin1String("EXP"));
    if (exp >= 0) {
        // "EXP 12/25" gives "1225"; without "EXP", the four characters behind the slash are taken.
        const QString rest = s.mid(exp + 3).trimmed();
        if (rest.size() >= 5 && rest[2] == u'/')
            return rest.left(2) + rest.mid(3, 2);
        return {};
    }
    const qsizetype slash = s.indexOf(u'/');
    return slash >= 0 ? s.mid(slash + 1, 4) : QString();
}

QString MaskCardNumber(const QString &digits, const TCardTypeList *cardTypes)
{
    if (digits.isEmpty())
        return {};
    QString prefix;
    {
        // Held through the whole search, since list may point into g_types, which SetCardTypes can
        // replace.
        QMutexLocker l(&g_typesLock);
        const TCardTypeList *list = g_types ? &*g_types : cardTypes;
        bool ok = false;
        const int two = digits.left(2).toInt(&ok);
        if (list && ok)
            for (const TCardType &t : *list)
                if (t.Prefix == two) {
                    prefix = t.Code + u' ';
                    break;
                }
    }
    return prefix + digits.left(2) + QStringLiteral("-XXXX-") + digits.right(4);
}

QString MaskCardText(const QString &s, bool isCC, const TCardTypeList *cardTypes)
{
    // Text that is already masked passes unchanged, so masking twice does no harm.
    if (s.contains(QLatin1String("XXXX")))
        return s;
    if (isCC) {
        const QString d = ExtractCardDigits(s);
        if (d.size() < 5)
            return s;
        if (IsValidCardNumber(d, true))
            return MaskCardNumber(d, cardTypes);
        return d.left(4) + QStringLiteral("-XXXX");
    }
    // What follows the first slash is dropped: "12345678/99" becomes "XXXX-5678".
    const QString part = s.section(u'/', 0, 0);
    const QString d = CardDigitsOnly(part);
    return d.isEmpty() ? part : QStringLiteral("XXXX-") + d.right(4);
}

void SetCardTypes(const TCardTypeList &types)
{
    QMutexLocker l(&g_typesLock);
    g_types = types;
}

void ClearCardTypes()
{
    QMutexLocker l(&g_typesLock);
    // From here on the list passed by a caller is used again.
    g_types.reset();
}
} // namespace CreditCardFuncs
