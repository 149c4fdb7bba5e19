#pragma once

#include <QtGlobal>

// What the payment offered after an invoice is saved starts with: the
// amount still open, made or received, from which bank and by which method.
struct TInvoicePaymentPrompt
{
    enum TPayType { ptReceived = 0, ptMade = 1 };
    // Entries of the payment dialog's pay-method list.
    static constexpr int PayMethodCreditCard = 2;

    qint64 Amount = 0;
    int PayType = ptReceived;
    int BankNo = 0;
    // -1: the payment dialog's own default.
    int PayMethod = -1;
    bool PayeeEnabled = true;

    static TInvoicePaymentPrompt Compute(qint64 TotalOpen, qint64 PartPay, int ReceiptBankNo, int DisbursementBankNo,
                                         bool AllowCashPay, bool OriginalInvoicePaidByCC);
};
