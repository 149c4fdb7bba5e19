#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

class TPaymentStatements;

// The void of a saved payment, inside the caller's transaction: the rules
// that refuse it or ask first, and the statements that take back what the
// payment did (its applications, its unapplied part, the receipts of a
// deposit, the agent commissions, adjustments and payables it paid), then
// keep it as a zero "voided" record or delete it. Only rows of the session's
// agency are read or changed.
class TPaymentVoid
{
public:
    // EOPDate: the agency's end-of-period date, null when it has none.
    TPaymentVoid(TPaymentStatements &Sql, const QDate &EOPDate);

    // Raises "Payment not found" for a number no payment of the agency has,
    // and the refusals; true with the question in Msg when the user must
    // confirm, false (Msg untouched) when the void may go ahead at once.
    bool Check(qint64 PaymentNo, QString &Msg);
    // Check first (a question is not asked here), then the void. DeleteJE
    // removes the payment's journal entry, DeleteVoucher its voucher invoice;
    // both run in the same transaction.
    void Void(qint64 PaymentNo, bool TrackVoid, const std::function<void(qint64 JERecordNo)> &DeleteJE,
              const std::function<void(qint64 InvoiceNo)> &DeleteVoucher);

private:
    struct TRow
    {
        int PayType = 0;
        int PayMethod = 0;
        QDateTime PaymentDate;
        QVariant DateCleared;
        QString ProfileType;
        QVariant JERecordNo;
        QVariant PostDate;
        qint64 AppExCr = 0;
        QVariant PayDetailNo;
        qint64 ProfileNo = 0;
        qint64 VoucherNo = 0;
        QVariant DepositNo;
    };
    TRow Read(qint64 PaymentNo);
    bool Rules(qint64 PaymentNo, const TRow &Row, QString &Msg);
    void Undo(qint64 PaymentNo, const TRow &Row);

    TPaymentStatements &m_sql;
    QDate m_eopDate;
};
