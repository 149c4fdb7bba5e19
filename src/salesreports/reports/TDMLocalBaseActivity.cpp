/*
 * Holds the data shared by the activity reports: three invoice range views nested in the profile
 * rows, and summaries computed from the first of them. BindRanges attaches the views once the
 * query has delivered its profiles, and UnbindRanges releases them. Summarize walks the profiles
 * with range 1 bound, adding each row to the grand total, to the totals of its profile kind and to
 * those of its travel type. It rebuilds its results from nothing on each call.
 */
#include "salesreports/reports/TDMLocalBaseActivity.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/ActivityIndexes.h"

#include <map>

TDMLocalBaseActivity::TDMLocalBaseActivity(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient)
{
    // The summary's columns are created once in memory; Summarize empties and refills the rows.
    TFieldDefs &t = TravelTypeCDS.FieldDefs();
    t.Add(QStringLiteral("TravelTypeNo"), ftInteger);
    t.Add(QStringLiteral("TravelType"), ftString, 40);
    for (const char *name : {"TotalFare", "CommAmt", "RemitAmt"})
        t.Add(QString::fromLatin1(name), ftLargeint);
    TravelTypeCDS.CreateDataSet();
    TravelTypeCDS.SetIndexFieldNames(QStringLiteral("TravelTypeNo"));
}

TDMLocalBaseActivity::~TDMLocalBaseActivity()
{
    // Detached before the members and the base class are destroyed, while the parent fields can
    // still be let go.
    UnbindRanges();
}

int TDMLocalBaseActivity::SortBy()
{
    // A missing or null parameter sorts as 0.
    const TParam *p = GetParams().FindParam(QStringLiteral("SortBy"));
    return p && !p->IsNull() ? p->AsInteger() : 0;
}

bool TDMLocalBaseActivity::RangeSent(int Range)
{
    // One bound is enough: for range 2, either FromDate2 or ToDate2 with a value makes the range
    // count as sent.
    for (const QString &name : {QStringLiteral("FromDate%1").arg(Range), QStringLiteral("ToDate%1").arg(Range)})
        if (const TParam *p = GetParams().FindParam(name); p && !p->IsNull())
            return true;
    return false;
}

void TDMLocalBaseActivity::UnbindRanges()
{
    for (TClientDataSet *ds : {&InvoiceRange1CDS, &InvoiceRange2CDS, &InvoiceRange3CDS})
        ds->SetDataSetField(nullptr);
}

// The profile dataset must have its fields by now. They are named from 1, so k = 0 binds
// InvoiceRange1CDS, and from then on each view follows the current profile.
void TDMLocalBaseActivity::BindRanges()
{
    TClientDataSet &p = Profiles();
    TClientDataSet *ranges[] = {&InvoiceRange1CDS, &InvoiceRange2CDS, &InvoiceRange3CDS};
    for (int k = 0; k < 3; ++k)
        ranges[k]->SetDataSetField(
            static_cast<TDataSetField *>(p.FieldByName(QStringLiteral("InvoiceRange%1CDS").arg(k + 1))));
}

// Needs BindRanges first, since it reads the range 1 view without binding it.
void TDMLocalBaseActivity::Summarize(const std::function<int(TDataSet &Profile)> &Kind)
{
    ProfTypeTotals = {};
    GrandTotal = 0;
    // The rows are appended with no sort fields set; the travel type order comes back at the end.
    TravelTypeCDS.SetIndexFieldNames(QString());
    TravelTypeCDS.EmptyDataSet();
    TClientDataSet &p = Profiles();
    if (p.RecordCount() == 0)
        return;
    struct TTravel
    {
        QString Name;
        TAmounts Amounts;
    };
    // Any travel type number is summed, not only 1 to 50.
    std::map<int, TTravel> travel;
    // Each step to another profile brings that profile's own invoices into range 1. The loop
    // leaves the profiles past their last row, so a caller that needs a current profile must move
    // there again.
    for (p.First(); !p.Eof(); p.Next()) {
        // Kinds outside 1 and 2 are pulled to the nearer one: 0 counts as 1 and 5 as 2. Slot 0 is
        // therefore never added to.
        TAmounts &kind = ProfTypeTotals[qBound(1, Kind(p), 2)];
        TClientDataSet &rows = InvoiceRange1CDS;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const qint64 fare = rows.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
            const qint64 comm = rows.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt();
            const qint64 remit = rows.FieldByName(QStringLiteral("RemitAmt"))->AsLargeInt();
            GrandTotal += fare;
            kind.TotalFare += fare;
            kind.CommAmt += comm;
            kind.RemitAmt += remit;
            TTravel &t = travel[rows.FieldByName(QStringLiteral("TravelType_LinkNo"))->AsInteger()];
            // The first name that is not blank is kept for the type, even if later rows spell it
            // differently.
            if (t.Name.isEmpty())
                t.Name = rows.FieldByName(QStringLiteral("TravelType"))->AsString().trimmed();
            t.Amounts.TotalFare += fare;
            t.Amounts.CommAmt += comm;
            t.Amounts.RemitAmt += remit;
        }
    }
    for (const auto &[no, t] : travel) {
        // A type whose sums all cancel out gets no row: fares of 10000 and -10000 without
        // commission or remittance leave nothing to show.
        if (t.Amounts.TotalFare == 0 && t.Amounts.CommAmt == 0 && t.Amounts.RemitAmt == 0)
            continue;
        TravelTypeCDS.Append();
        TravelTypeCDS.FieldByName(QStringLiteral("TravelTypeNo"))->SetAsInteger(no);
        // A number without a name of its own shows the number.
        TravelTypeCDS.FieldByName(QStringLiteral("TravelType"))->SetAsString(t.Name.isEmpty() ? QString::number(no) : t.Name);
        TravelTypeCDS.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(t.Amounts.TotalFare);
        TravelTypeCDS.FieldByName(QStringLiteral("CommAmt"))->SetAsLargeInt(t.Amounts.CommAmt);
        TravelTypeCDS.FieldByName(QStringLiteral("RemitAmt"))->SetAsLargeInt(t.Amounts.RemitAmt);
        TravelTypeCDS.Post();
    }
    // Both indexes are only prepared here for a later switch of order. They are defined anew on
    // each call, as the dataset outlives it.
    ActivityIndexes::Set(TravelTypeCDS, QStringLiteral("TotalFare"), QStringLiteral("TotalFare"));
    ActivityIndexes::Set(TravelTypeCDS, QStringLiteral("CommAmt"), QStringLiteral("CommAmt"));
    TravelTypeCDS.SetIndexFieldNames(QStringLiteral("TravelTypeNo"));
    TravelTypeCDS.First();
}
