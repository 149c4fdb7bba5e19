/*
 * Holds an account's payments in the main dataset and re-reads them through a second client
 * dataset on the same provider. The user's marks are ordinary logged edits on the main rows, while
 * re-read values are written with change logging off, so copying them leaves nothing to save.
 * RunRefresh fills the second dataset under the given criteria; the whole-list refresh, the single
 * update and the single add then match it to the main rows by PaymentNo and close it again. The
 * refresh copies its parameter list from the main query, so that query's parameters must exist
 * first.
 */
#include "reconciliation/client/TDMLocalBankRec.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TBankRecMarks.h"
#include "reconciliation/server/TdmServerBankRec.h"

#include <functional>

VESKO_REGISTER_CLIENT_DM(TDMLocalBankRec)

namespace
{
// An invalid date becomes a null parameter, so an open end of the range reaches the server as no
// value.
void SetDate(TParams &Params, const char *Name, const QDateTime &Date)
{
    TParam &p = Params.ParamByName(QString::fromLatin1(Name));
    if (Date.isValid())
        p.SetAsDateTime(Date);
    else
        p.Clear();
}
} // namespace

TDMLocalBankRec::TDMLocalBankRec(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), m_refreshCDS(std::make_unique<TClientDataSet>())
{
    m_refreshCDS->ProviderName = TServerModuleChannel::ProviderName();
}

TDMLocalBankRec::~TDMLocalBankRec() = default;

void TDMLocalBankRec::RunQuery()
{
    TDMBaseLocalDSProvider::RunQuery();
    // The order is set again after each query; RefreshAll replaces it for its walk and then puts
    // it back.
    MainQueryDataset()->SetIndexFieldNames(TBankRecMarks::RowOrder());
}

qint64 TDMLocalBankRec::GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo)
{
    return CallServer(QStringLiteral("TdmLocalBankRec.GetStartingBalance"), [&] {
        // With the server module in this process the cast succeeds and the method is called
        // directly; otherwise the cast gives null and the request goes over the channel.
        if (auto *server = dynamic_cast<TdmServerBankRec *>(LocalAppServer()))
            return server->GetStartingBalance(AsOfDate, BankNo);
        return TBankRecMarks::RemoteStartingBalance(Channel(), AsOfDate, BankNo);
    });
}

void TDMLocalBankRec::GetClearedCount(int &ClearedCount, int &UnclearedCount)
{
    TBankRecMarks::GetClearedCount(*MainQueryDataset(), ClearedCount, UnclearedCount);
}

void TDMLocalBankRec::CalculateTotals(qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                                      qint64 &UnclearedWithdrawals)
{
    TBankRecMarks::CalculateTotals(*MainQueryDataset(), Deposits, UnclearedDeposits, Withdrawals,
                                   UnclearedWithdrawals);
}

void TDMLocalBankRec::InvertRecord(const QDateTime &DateCleared, qint64 &Deposits, qint64 &UnclearedDeposits,
                                   qint64 &Withdrawals, qint64 &UnclearedWithdrawals)
{
    TBankRecMarks::Invert(*MainQueryDataset(), DateCleared);
    // The totals are summed afresh instead of adjusted by the flipped row, so they hold whichever
    // way the mark went.
    CalculateTotals(Deposits, UnclearedDeposits, Withdrawals, UnclearedWithdrawals);
}

TClientDataSet *TDMLocalBankRec::RefreshBankRecDataset()
{
    return m_refreshCDS.get();
}

// Fills the refresh dataset for one payment, or for the whole list when PaymentNo is 0, which
// leaves that parameter null. The main dataset's rows are not touched.
void TDMLocalBankRec::RunRefresh(const QDateTime &From, const QDateTime &To, qint32 BankNo, qint64 PaymentNo)
{
    TClientDataSet &fresh = *m_refreshCDS;
    fresh.Close();
    // Assign brings over the parameter definitions; the loop then empties the values, so no
    // criterion of the last main query narrows this read unnoticed.
    fresh.Params().Assign(GetParams());
    TParams &params = fresh.Params();
    for (int i = 0; i < params.Count(); ++i)
        params.Items(i).Clear();
    SetDate(params, "DateCleared1", From);
    SetDate(params, "DateCleared2", To);
    SetDate(params, "DateCleared3", To);
    params.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(BankNo);
    if (PaymentNo > 0)
        params.ParamByName(QStringLiteral("PaymentNo")).SetAsInteger(int(PaymentNo));
    CallServer(QStringLiteral("TDMLocalBankRec.RefreshBankRecDataset"), [&] { Channel().ProviderOpen(fresh); });
    // RefreshAll looks payments up with FindKey, which searches on this index.
    fresh.SetIndexFieldNames(QStringLiteral("PaymentNo"));
}

bool TDMLocalBankRec::ReadPayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                                  qint32 BankNo)
{
    RunRefresh(BankRecDateFrom, BankRecDateTo, BankNo, PaymentNo);
    m_refreshCDS->First();
    return !m_refreshCDS->Eof();
}

namespace
{
// Runs Change on the list rows as fetched, not as changes: only the user's
// marks are ever sent back.
void Unlogged(TClientDataSet &Rows, const std::function<void()> &Change)
{
    const bool logging = Rows.LogChanges();
    Rows.SetLogChanges(false);
    try {
        Change();
    } catch (...) {
        // Cancel runs while logging is still off, so a half-written row is abandoned and cannot be
        // posted later as a user change.
        Rows.Cancel();
        Rows.SetLogChanges(logging);
        throw;
    }
    Rows.SetLogChanges(logging);
}

// Writes re-read values into the current list row. A row the user has not
// marked also takes the database's clearing date, so another user's
// clearing shows.
void CopyFresh(TClientDataSet &Rows, TClientDataSet &Fresh, const QStringList &Columns)
{
    QStringList copied = Columns;
    if (Rows.UpdateStatus() == usUnmodified)
        copied << QStringLiteral("DateCleared");
    bool differs = false;
    for (const QString &f : copied)
        differs = differs || Rows.FieldByName(f)->Value() != Fresh.FieldByName(f)->Value();
    // Equal rows are left without an Edit and Post; a single differing column is enough to copy
    // them all.
    if (!differs)
        return;
    Unlogged(Rows, [&] {
        Rows.Edit();
        for (const QString &f : copied)
            Rows.FieldByName(f)->SetValue(Fresh.FieldByName(f)->Value());
        Rows.Post();
    });
}

// Closes the re-read rows however the work on them ends.
struct TCloseAfter
{
    TClientDataSet &Fresh;
    ~TCloseAfter() { Fresh.Close(); }
};

// Appends the current fresh row as fetched.
void AppendFresh(TClientDataSet &Rows, TClientDataSet &Fresh)
{
    Unlogged(Rows, [&] {
        Rows.Append();
        // Columns are matched by name, and those the list does not have are skipped.
        for (int i = 0; i < Fresh.FieldCount(); ++i)
            if (TField *target = Rows.FindField(Fresh.Fields(i)->FieldName()))
                target->SetValue(Fresh.Fields(i)->Value());
        Rows.Post();
    });
}
} // namespace

// Merges a full re-read into the list by PaymentNo. With 11, 12, 13 listed and 12, 13, 14 re-read,
// 11 is deleted, 12 and 13 are updated and taken out of the re-read rows, and the remaining 14 is
// appended.
void TDMLocalBankRec::RefreshAll(const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo, qint32 BankNo)
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = *m_refreshCDS;
    const QString index = rows.IndexFieldNames();
    auto finish = [&] {
        fresh.Close();
        rows.SetIndexFieldNames(index);
    };
    try {
        RunRefresh(BankRecDateFrom, BankRecDateTo, BankNo, 0);
        // The walk runs in key order because CopyFresh may change CheckNo, which is part of the
        // display order and could move a row under the cursor. It is set after the read, so a
        // failed read leaves the rows as they were.
        rows.SetIndexFieldNames(QStringLiteral("PaymentNo"));
        const QStringList copied{QStringLiteral("Amount"), QStringLiteral("CheckNo"), QStringLiteral("Name"),
                                 QStringLiteral("PayeeName")};
        rows.First();
        while (!rows.Eof()) {
            if (!fresh.FindKey({rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt()})) {
                // Delete moves the cursor to the following row, hence no Next. Deleting the last
                // row lands on the one before, already matched and removed from the re-read rows.
                // With 11 and 12 listed and only 11 re-read, going on after deleting 12 would look
                // up 11 again, miss it and delete it too.
                const bool last = rows.RecNo() == rows.RecordCount();
                rows.Delete();
                if (last)
                    break;
                continue;
            }
            CopyFresh(rows, fresh, copied);
            // Relies on a payment being listed once: a second row with the same number would no
            // longer find its match.
            fresh.Delete();
            rows.Next();
        }
        // What is left qualifies newly.
        for (fresh.First(); !fresh.Eof(); fresh.Next())
            AppendFresh(rows, fresh);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool TDMLocalBankRec::UpdatePayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom,
                                    const QDateTime &BankRecDateTo, qint32 BankNo)
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = *m_refreshCDS;
    const TCloseAfter close{fresh};
    // Locate makes the payment the current row, the one Delete and CopyFresh act on; the re-read
    // in between moves only the other dataset.
    if (!rows.Locate(QStringLiteral("PaymentNo"), PaymentNo))
        return false;
    if (!ReadPayment(PaymentNo, BankRecDateFrom, BankRecDateTo, BankNo)) {
        rows.Delete();
        return false;
    }
    CopyFresh(rows, fresh,
              {QStringLiteral("Amount"), QStringLiteral("CheckNo"), QStringLiteral("Name"), QStringLiteral("PayeeName"),
               QStringLiteral("Remarks"), QStringLiteral("PaymentDate")});
    return true;
}

bool TDMLocalBankRec::AddPayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                                 qint32 BankNo)
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = *m_refreshCDS;
    const TCloseAfter close{fresh};
    // The read comes first, so a payment outside the criteria is refused before the list is
    // searched. One already listed also gives false, which keeps it from appearing twice.
    if (!ReadPayment(PaymentNo, BankRecDateFrom, BankRecDateTo, BankNo) ||
        rows.Locate(QStringLiteral("PaymentNo"), PaymentNo))
        return false;
    AppendFresh(rows, fresh);
    return true;
}
