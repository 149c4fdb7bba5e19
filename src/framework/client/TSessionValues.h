#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The values of the logged-in session that routines all over the client
// read: who is logged in, the database's country version and the defaults
// the global settings give at every login. The shell fills the one instance
// (Current) at login; tests set what they need.
class TSessionValues
{
public:
    static TSessionValues &Current();

    QString LoginName;
    // The program's application type (1 = the back office).
    int AppType = 1;
    int CountryVersionNo = 1;
    // Bank accounts; -1 when the user may not use the bank.
    int DefaultReceiptBankNo = 1;
    int DefaultDisbursementBankNo = 1;
    int DefaultCCMerchantBankNo = 1;
    // Telephone codes used for numbers typed without them.
    QString DefaultCountryCode;
    QString DefaultAreaCode;
    // The smallest amount in cents that bears QST.
    qint64 QSTMinimum = 0;
    // The agency also invoices through Dolvantrix reservations: the invoice
    // search offers "Invoiced in Dolvantrix".
    bool ShowInvoicedInDolvantrix = false;

    // The last closed end-of-period date; invalid = unknown, fetched again
    // through EOPDateReader on the next GetEOPDate.
    QDate CachedEOPDate;
    std::function<QDate()> EOPDateReader;

    // CachedEOPDate, first read again when it is unknown (no reader: unknown).
    QDate GetEOPDate();
    // Forgets the cached date, so the next GetEOPDate asks again.
    void InvalidateEOPDate() { CachedEOPDate = QDate(); }

    // The banks as the global settings store them: a negative receipts bank
    // means bank 1, a negative disbursement or merchant bank the receipts bank.
    void SetDefaultBanks(int ReceiptBankNo, int DisbursementBankNo, int CCMerchantBankNo);

    // Back to the values before any login.
    void Clear();
};
