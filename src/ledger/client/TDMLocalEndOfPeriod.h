#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

#include <QDateTime>

// The client of the end-of-period module: the generated lines of a period
// (PrepareQuery, FromDate, ToDate, PseudoEOP, RunQuery) and the agency's
// end-of-period date.
class TDMLocalEndOfPeriod : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalEndOfPeriod", "TdmServerEndOfPeriod")
public:
    using TDMBaseLocalDSProvider::TDMBaseLocalDSProvider;

    // Refuses while a pseudo end-of-period entry is pending.
    void UpdateEOPDate(const QDateTime &EOPDate);
    void ResetEOPDate();
    // The documents an end of period from FromDate would leave out for good:
    // dated before it and in no closed period, earliest first, as
    // "yyyy-MM-dd<TAB>Invoice|Payment<TAB>number" lines.
    QStringList UnclosedDocuments(const QDate &FromDate);
};
