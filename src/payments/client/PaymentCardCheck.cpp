/*
 * Checks a card's digits and expiry, and builds the list of numbers on file for a payee.
 * CheckCardNumber raises on the first failure, using ExpiryDate to find the card's last day.
 * NumberItems runs the same check on each unmasked line and turns a failure into a dropped item
 * and a flag.
 */
#include "payments/client/PaymentCardCheck.h"

#include "foundation/text/CreditCardFuncs.h"
#include "platform/Exception.h"

namespace PaymentCardCheck
{
QDate ExpiryDate(const QString &MMYY)
{
    bool okMonth = false, okYear = false;
    const int month = MMYY.left(2).toInt(&okMonth);
    const int year = MMYY.mid(2, 2).toInt(&okYear);
    // A text too short to hold a year also ends here, because an empty string does not convert to
    // a number.
    if (!okMonth || !okYear || month < 1 || month > 12)
        return {};
    // Years fall in 2000 to 2099. "0228" starts at 1 February 2028 and adds 28 days, giving the
    // 29th.
    const QDate first(2000 + year, month, 1);
    return first.addDays(first.daysInMonth() - 1);
}

void CheckCardNumber(const QString &Text, const QDate &Today)
{
    if (!CreditCardFuncs::IsValidCardNumber(CreditCardFuncs::ExtractCardDigits(Text), false))
        throw Exception(QStringLiteral("Invalid Credit Card Number."));
    const QString expiry = CreditCardFuncs::ParseCardExpiry(Text);
    if (expiry.size() != 4)
        throw Exception(QStringLiteral("Credit Card Exp Date Is Missing or Invalid; must be in /MMYY format."));
    const QDate last = ExpiryDate(expiry);
    if (!last.isValid())
        throw Exception(QStringLiteral("Credit Card Exp Date Is Invalid; must be in /MMYY format."));
    // The card still passes on its last day and fails from the next.
    if (Today > last)
        throw Exception(QStringLiteral("Credit Card Is Expired."));
}

QList<TNumberItem> NumberItems(const QString &Lines, bool Validate, const QDate &Today, bool &Refused)
{
    Refused = false;
    QList<TNumberItem> items;
    for (const QString &raw : Lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = QString(raw).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        TNumberItem item;
        item.Full = fields.value(0);
        // value() gives an empty string for a missing field, so a line without a tab shows its
        // number.
        item.Text = fields.value(1).isEmpty() ? item.Full : fields.value(1);
        if (Validate && !item.Full.contains(QLatin1String("XXXX"))) {
            try {
                CheckCardNumber(item.Full, Today);
            } catch (const Exception &) {
                // The reason is dropped and the loop goes on, so one bad card does not hide the
                // others.
                Refused = true;
                continue;
            }
        }
        items << item;
    }
    return items;
}
} // namespace PaymentCardCheck
