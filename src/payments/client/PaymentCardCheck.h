#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The check of a card number typed or offered for a payment: the mod-10
// digits, then the "/MMYY" expiry. Today is the caller's, so that a test can
// fix the day.
namespace PaymentCardCheck
{
// Raises the first failure.
void CheckCardNumber(const QString &Text, const QDate &Today);
// The last day of the month of "MMYY"; invalid when there is no such month.
QDate ExpiryDate(const QString &MMYY);

// One number on file: the full number (or the masked one when the user may
// not see it) and the text the list shows.
struct TNumberItem
{
    QString Full;
    QString Text;
};
// The payee's number lines (line breaks between, each "full<TAB>text" or
// just the number). With Validate, a card that fails the check is left out
// and Refused set; a masked number cannot be checked and is kept.
QList<TNumberItem> NumberItems(const QString &Lines, bool Validate, const QDate &Today, bool &Refused);
} // namespace PaymentCardCheck
