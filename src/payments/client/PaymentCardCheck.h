#pragma once

#include <QDate>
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
} // namespace PaymentCardCheck
