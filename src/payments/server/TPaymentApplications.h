#pragma once

#include <QString>
#include <QVariant>

class TPaymentStatements;

// What a saved payment does to the records it settles, written in the same
// transaction as the payment, and taken back exactly by its void: a pay
// detail on a booking closes the booking on its side (the client side for
// "I" and "C", the vendor side for "V"); a client pay detail on an invoice
// as a whole adds its amount to the invoice's PartPayAmt; the unapplied part
// of a client or vendor payment received or made is carried in the payee's
// UnappliedBalance.
class TPaymentApplications
{
public:
    static bool IsClient(const QString &ProfileType)
    {
        return ProfileType == QLatin1String("I") || ProfileType == QLatin1String("C");
    }

    static void ApplyPayDetail(TPaymentStatements &Sql, const QString &ProfileType, const QVariant &BookingNo,
                               const QVariant &InvoiceNo, qint64 Amount);
    // Only pay types 1 and 2 of a client or vendor (the profile's own type
    // decides) carry an unapplied part.
    static void ApplyUnapplied(TPaymentStatements &Sql, int PayType, qint64 ProfileNo, qint64 AppExCr);
};
