#pragma once

#include <QString>

class TPaymentStatements;

// Operating payables that a new payment pays, marked paid by it in the
// payment's own transaction: a payable that cannot be paid by it refuses
// the whole save, so neither the payment nor any payable is stored.
class TPaymentPayables
{
public:
    // List: the payable numbers separated by commas. Each must be a payable
    // of the agency, to be paid and owed to ProfileNo.
    static void MarkPaid(TPaymentStatements &Sql, qint64 PaymentNo, qint64 ProfileNo, const QString &List);
};
