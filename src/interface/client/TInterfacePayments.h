#pragma once

#include "interface/client/TInterfaceImportRecords.h"

#include <QString>

class TDMLocalInterface;

// The payments an imported record calls for: the client's payments from
// the invoice's and the bookings' forms of payment (cards always; cash,
// check and EFT when the agency allows it or nothing is owed), the vendor
// payments from the bookings' vendor forms of payment, and the client and
// vendor pay statuses they settle. Rows go into the converter's invoice
// module and are saved with the invoice.
class TInterfacePayments
{
public:
    // The payment being built.
    struct TInterfacePayRec
    {
        qint64 PaymentNo = 0;
        quint16 PayDate = 0;
        qint64 Amount = 0; // negative: paid out
        PayMethods PayMethod = Cash;
        InfoTypes ProfileType = Ind;
        qint64 ProfileNo = 0;
        qint64 AppliedAmount = 0;
        qint32 BankNo = -1; // -1: none
        QString Remarks; // 100
        QString CCCkNo; // 30
    };

    explicit TInterfacePayments(TDMLocalInterface &Owner);

    // Settles the pay statuses; with DoInsert also writes the client
    // payments. Generation calls it before the header (statuses only) and
    // after the bookings are written.
    void ApplyInterfacePayments(bool DoInsert);
    // After the bookings are written.
    void InsertVendorPayments();

    // The pay method number a payment row stores.
    static int PayMethodNumber(PayMethods Method);
    // What the vendor is paid (positive) or pays (negative) for a booking.
    static qint64 VendorPaymentAmount(const TransDtlRec &Dtl);
    // Cash, check and EFT forms of payment.
    static bool IsCashLike(const QString &FOP);

private:
    TransHdrRec &Hdr();
    void FillInterfacePayment(const QString &FOP, int Code, TInterfacePayRec &Pay);
    // Position: 1-based in the booking list.
    void AddBookingPayDtl(int Position, TInterfacePayRec &Pay, TPayDtlRecList &Dtls);
    void InsertInterfacePayment(InfoTypes ProfileType, TInterfacePayRec &Pay, const QString &SubmitTo);
    void InsertPayDtls(const TInterfacePayRec &Pay, TPayDtlRecList &Dtls);
    void InsertInterfacePayDtl(InfoTypes ProfileType, qint64 PaymentNo, const TPayDtlRec &Dtl);
    qint64 CommissionWithTaxes(const TransDtlRec &Dtl) const;
    // A bank account number of the defaults; 0 (never set) counts as none.
    static qint32 Account(qint32 Preferred, qint32 Fallback);

    TDMLocalInterface &m_owner;
};
