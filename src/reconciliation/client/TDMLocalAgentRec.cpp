/*
 * Keeps an agent commission list: marks items as paid, totals them, changes agent amounts and ties
 * paid items to payments. An item moves through two fields: InvertRecord sets or clears
 * DateAgentPaid, AgentsDue sums the marked items without a payment per agent, and LinkAgentPayment
 * fills Payment_LinkNo, after which they are no longer due. Methods that touch many rows go
 * through ForEachRow, which guards the cursor and sort order. Marks stay local, while amount
 * changes and payment links are sent with ApplyUpdates.
 */
#include "reconciliation/client/TDMLocalAgentRec.h"

#include "foundation/money/MoneyRounding.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <map>

VESKO_REGISTER_CLIENT_DM(TDMLocalAgentRec)

namespace
{
TField &F(TClientDataSet &Rows, const char *Name)
{
    return *Rows.FieldByName(QString::fromLatin1(Name));
}

bool DueForPayment(TClientDataSet &Rows)
{
    return !F(Rows, "DateAgentPaid").IsNull() && F(Rows, "Payment_LinkNo").IsNull();
}
} // namespace

template <class F>
void TDMLocalAgentRec::ForEachRow(F Work)
{
    TClientDataSet &rows = *MainQueryDataset();
    const TClientDataSet::TBookmark mark = rows.GetBookmark();
    // In fetched order, so a changed row does not move under the walk.
    const QString index = rows.IndexFieldNames();
    rows.SetIndexFieldNames(QString());
    // The index goes back first and the bookmark after it, so the user's row is current in the
    // user's order. Runs on failure too, before the error is passed on.
    auto restore = [&] {
        rows.SetIndexFieldNames(index);
        if (rows.BookmarkValid(mark))
            rows.GotoBookmark(mark);
    };
    try {
        for (rows.First(); !rows.Eof(); rows.Next())
            Work(rows);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// PaidComm is a part of AgentComm, not an addition to it: 500 marked and 300 unmarked give
// AgentComm 800 and PaidComm 500.
void TDMLocalAgentRec::CalculateTotals(qint64 &Comm, qint64 &AgentComm, qint64 &PaidComm)
{
    Comm = AgentComm = PaidComm = 0;
    ForEachRow([&](TClientDataSet &rows) {
        Comm += F(rows, "CommAmt").AsLargeInt();
        const qint64 agent = F(rows, "AgentAmt").AsLargeInt();
        AgentComm += agent;
        if (!F(rows, "DateAgentPaid").IsNull())
            PaidComm += agent;
    });
}

bool TDMLocalAgentRec::IsCleared()
{
    return !F(*MainQueryDataset(), "DateAgentPaid").IsNull();
}

void TDMLocalAgentRec::InvertRecord()
{
    TClientDataSet &rows = *MainQueryDataset();
    const bool cleared = IsCleared();
    // Only setting a mark needs a date; removing one works without. Checked before Edit, so the
    // error does not leave the row in edit state.
    if (!cleared && !PaymentDate.isValid())
        throw Exception(QStringLiteral("Payment Date Must Be Specified"));
    rows.Edit();
    if (cleared)
        F(rows, "DateAgentPaid").Clear();
    else
        F(rows, "DateAgentPaid").SetAsDateTime(PaymentDate);
    rows.Post();
}

void TDMLocalAgentRec::InvertRecord(const QDateTime &DatePaid, qint64 &PaidComm)
{
    // The date stays in PaymentDate and also serves later calls of the version without arguments.
    PaymentDate = DatePaid;
    InvertRecord();
    qint64 comm = 0, agentComm = 0;
    CalculateTotals(comm, agentComm, PaidComm);
}

// Expects the refresh dataset to stand on the item's fresh row. DateAgentPaid is not among the
// copied fields, so a mark the user has not saved yet survives the refresh.
void TDMLocalAgentRec::UpdateFromRefresh()
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = RefreshQueryDataset();
    rows.Edit();
    for (const char *name : {"TotalFare", "CommAmt", "AgentAmt", "Remarks"})
        F(rows, name).SetValue(F(fresh, name).Value());
    rows.Post();
}

void TDMLocalAgentRec::GlobalModify(qint64 Amount, qint64 PercentHundredths, const QList<qint64> &Items)
{
    ForEachRow([&](TClientDataSet &rows) {
        // Adjustments keep their amounts. An empty Items selects all bookings, not none.
        if (!F(rows, "AgentAdjNo").IsNull())
            return;
        if (!Items.isEmpty() && !Items.contains(F(rows, "AgentBkgNo").AsLargeInt()))
            return;
        rows.Edit();
        // A percentage other than 0 wins over Amount. With 12.5% given as 1250, a commission of
        // 333 gives 416250 / 10000 = 41.625, rounded to 42. The product is formed in 128 bits so
        // it cannot overflow, and Rate stores 1250, not 12.5.
        if (PercentHundredths != 0) {
            // Commission times the percent: hundredths of a percent over 10000.
            const __int128 share = Money::DivideRounded(__int128(F(rows, "CommAmt").AsLargeInt()) * PercentHundredths,
                                                        10000, TMoneyRounding::HalfAwayFromZero);
            F(rows, "AgentAmt").SetAsLargeInt(qint64(share));
            F(rows, "Rate").SetAsFloat(double(PercentHundredths));
        } else {
            F(rows, "AgentAmt").SetAsLargeInt(Amount);
            F(rows, "Rate").SetAsFloat(0);
        }
        rows.Post();
    });
    // Sent once after the walk; an error in any row skips this step.
    ApplyUpdates(FormName());
}

QList<TDMLocalAgentRec::TAgentDue> TDMLocalAgentRec::AgentsDue()
{
    // The map brings the agents out in ascending ProfileNo order. An agent whose items add up to 0
    // is still listed.
    std::map<qint64, qint64> totals;
    ForEachRow([&](TClientDataSet &rows) {
        if (DueForPayment(rows))
            totals[F(rows, "ProfileNo").AsLargeInt()] += F(rows, "AgentAmt").AsLargeInt();
    });
    QList<TAgentDue> due;
    for (const auto &[profile, total] : totals)
        due << TAgentDue{profile, total};
    return due;
}

void TDMLocalAgentRec::LinkAgentPayment(qint64 ProfileNo, qint64 PaymentNo)
{
    ForEachRow([&](TClientDataSet &rows) {
        // The same test as in AgentsDue, so the payment is linked to the items that made up its
        // total, provided the rows have not changed in between.
        if (!DueForPayment(rows) || F(rows, "ProfileNo").AsLargeInt() != ProfileNo)
            return;
        rows.Edit();
        F(rows, "Payment_LinkNo").SetAsLargeInt(PaymentNo);
        rows.Post();
    });
    ApplyUpdates(FormName());
}

bool TDMLocalAgentRec::RefreshItem()
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = RefreshQueryDataset();
    QString key;
    // An item is identified by its booking number or, failing that, its adjustment number. A row
    // with neither cannot be looked up and is left as it is.
    for (const char *name : {"AgentBkgNo", "AgentAdjNo"})
        if (!F(rows, name).IsNull()) {
            key = QString::fromLatin1(name);
            break;
        }
    if (key.isEmpty())
        return true;
    // Closes the refresh dataset on every way out of the method, errors included.
    struct TClose
    {
        TClientDataSet &Fresh;
        ~TClose() { Fresh.Close(); }
    } close{fresh};
    PrepareRefreshQuery();
    RefreshParams().ParamByName(key).SetAsLargeInt(rows.FieldByName(key)->AsLargeInt());
    RunRefreshQuery();
    fresh.First();
    // The query no longer finds the item, so its row is removed here as well and false tells the
    // caller that the current row has changed.
    if (fresh.Eof()) {
        rows.Delete();
        return false;
    }
    UpdateFromRefresh();
    return true;
}

void TDMLocalAgentRec::RefreshAllAgentRec()
{
    PrepareRefreshQuery();
    // The last query's criteria, without a single item.
    RefreshParams().Assign(GetParams());
    // FindParam is used because the query need not have both parameters; a missing one is passed
    // over.
    for (const char *name : {"AgentBkgNo", "AgentAdjNo"})
        if (TParam *one = RefreshParams().FindParam(QString::fromLatin1(name)))
            one->Clear();
    RefreshAllRecords(QStringList{QStringLiteral("AgentBkgNo"), QStringLiteral("AgentAdjNo")}, true);
}
