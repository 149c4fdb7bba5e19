#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

#include <QDateTime>

// The year-end balances (PrepareQuery, CreationDate, RunQuery; the server
// refuses a date that may not close a year) and the default year-end date.
class TDMLocalYearEnd : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalYearEnd", "TdmServerYearEnd")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;

    // Null when the agency has neither an end of period nor a year end.
    QDateTime CalculateYearEndDefault();
};
