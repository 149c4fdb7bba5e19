#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <array>
#include <functional>

// What the client and vendor activity reports share on the client: the
// range datasets of the current profile, the travel type summary and the
// totals per profile kind over range 1.
class TDMLocalBaseActivity : public TDMLocalBaseReport
{
public:
    explicit TDMLocalBaseActivity(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBaseActivity() override;

    struct TAmounts
    {
        qint64 TotalFare = 0, CommAmt = 0, RemitAmt = 0;
    };

    TClientDataSet InvoiceRange1CDS, InvoiceRange2CDS, InvoiceRange3CDS;
    // One row per travel type with amounts in range 1.
    TClientDataSet TravelTypeCDS;
    // Indexed by profile kind 1 and 2; 0 unused.
    std::array<TAmounts, 3> ProfTypeTotals{};
    qint64 GrandTotal = 0;

    TClientDataSet &Profiles() { return *GetMainQueryDataset(); }
    int SortBy();
    // Whether the run asked for range 2 or 3.
    bool RangeSent(int Range);

protected:
    void UnbindRanges();
    void BindRanges();
    // The summaries of range 1; Kind gives a profile row's kind (1 or 2).
    void Summarize(const std::function<int(TDataSet &Profile)> &Kind);
};
