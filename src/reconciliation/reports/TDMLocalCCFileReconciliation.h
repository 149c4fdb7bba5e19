#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The rows of a card company's statement compared with the bookings, as the
// server returns them (card numbers masked).
class TDMLocalCCFileReconciliation : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalCCFileReconciliation", "TdmServerCCFileReconciliation")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void GetMailmergeFields(QString &Fields) override;
};
