/*
 * Keeps the session values in one static instance and reads the end-of-period date on demand.
 */
#include "framework/client/TSessionValues.h"

TSessionValues &TSessionValues::Current()
{
    static TSessionValues values;
    return values;
}

QDate TSessionValues::GetEOPDate()
{
    // An invalid answer from the reader leaves the date unknown, so the next call asks again.
    if (!CachedEOPDate.isValid() && EOPDateReader)
        CachedEOPDate = EOPDateReader();
    return CachedEOPDate;
}

void TSessionValues::SetDefaultBanks(int ReceiptBankNo, int DisbursementBankNo, int CCMerchantBankNo)
{
    // Settled first, since the other two fall back on it: -1, -1, 4 gives 1, 1, 4.
    DefaultReceiptBankNo = ReceiptBankNo < 0 ? 1 : ReceiptBankNo;
    DefaultDisbursementBankNo = DisbursementBankNo < 0 ? DefaultReceiptBankNo : DisbursementBankNo;
    DefaultCCMerchantBankNo = CCMerchantBankNo < 0 ? DefaultReceiptBankNo : CCMerchantBankNo;
}

// Also drops EOPDateReader, which must be set again afterwards.
void TSessionValues::Clear()
{
    *this = TSessionValues();
}
