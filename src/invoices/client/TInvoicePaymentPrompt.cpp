/*
 * Derives the starting values of a payment prompt from the open amount, the part already paid and
 * the cash and credit card flags.
 */
#include "invoices/client/TInvoicePaymentPrompt.h"

#include "foundation/money/MoneyMath.h"

TInvoicePaymentPrompt TInvoicePaymentPrompt::Compute(qint64 TotalOpen, qint64 PartPay, int ReceiptBankNo,
                                                     int DisbursementBankNo, bool AllowCashPay,
                                                     bool OriginalInvoicePaidByCC)
{
    TInvoicePaymentPrompt p;
    const qint64 open = Money::Subtract(TotalOpen, PartPay);
    p.Amount = open < 0 ? Money::Negate(open) : open;
    // The sign of TotalOpen alone decides the direction: 10000 less 12000 paid gives 2000, still
    // received.
    if (TotalOpen < 0) {
        p.PayType = ptMade;
        p.BankNo = DisbursementBankNo;
    } else {
        p.PayType = ptReceived;
        p.BankNo = ReceiptBankNo;
    }
    if (!AllowCashPay || OriginalInvoicePaidByCC) {
        p.PayMethod = PayMethodCreditCard;
        p.PayeeEnabled = AllowCashPay;
    }
    return p;
}
