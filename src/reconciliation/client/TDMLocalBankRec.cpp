#include "reconciliation/client/TDMLocalBankRec.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TBankRecMarks.h"
#include "reconciliation/server/TdmServerBankRec.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalBankRec)

namespace
{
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
    MainQueryDataset()->SetIndexFieldNames(TBankRecMarks::RowOrder());
}

qint64 TDMLocalBankRec::GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo)
{
    return CallServer(QStringLiteral("TdmLocalBankRec.GetStartingBalance"), [&] {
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
    CalculateTotals(Deposits, UnclearedDeposits, Withdrawals, UnclearedWithdrawals);
}

TClientDataSet *TDMLocalBankRec::RefreshBankRecDataset()
{
    return m_refreshCDS.get();
}

void TDMLocalBankRec::RunRefresh(const QDateTime &From, const QDateTime &To, qint32 BankNo, qint64 PaymentNo)
{
    TClientDataSet &fresh = *m_refreshCDS;
    fresh.Close();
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
    fresh.SetIndexFieldNames(QStringLiteral("PaymentNo"));
}

bool TDMLocalBankRec::ReadPayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                                  qint32 BankNo)
{
    RunRefresh(BankRecDateFrom, BankRecDateTo, BankNo, PaymentNo);
    m_refreshCDS->First();
    return !m_refreshCDS->Eof();
}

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
        rows.SetIndexFieldNames(QStringLiteral("PaymentNo"));
        const QStringList copied{QStringLiteral("Amount"), QStringLiteral("CheckNo"), QStringLiteral("Name"),
                                 QStringLiteral("PayeeName")};
        rows.First();
        while (!rows.Eof()) {
            if (!fresh.FindKey({rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt()})) {
                const bool last = rows.RecNo() == rows.RecordCount();
                rows.Delete();
                if (last)
                    break;
                continue;
            }
            bool differs = false;
            for (const QString &f : copied)
                differs = differs || rows.FieldByName(f)->Value() != fresh.FieldByName(f)->Value();
            if (differs) {
                rows.Edit();
                for (const QString &f : copied)
                    rows.FieldByName(f)->SetValue(fresh.FieldByName(f)->Value());
                rows.Post();
            }
            fresh.Delete();
            rows.Next();
        }
        // What is left qualifies newly.
        for (fresh.First(); !fresh.Eof(); fresh.Next()) {
            rows.Append();
            for (int i = 0; i < fresh.FieldCount(); ++i)
                if (TField *target = rows.FindField(fresh.Fields(i)->FieldName()))
                    target->SetValue(fresh.Fields(i)->Value());
            rows.Post();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool TDMLocalBankRec::AddPayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                                 qint32 BankNo)
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = *m_refreshCDS;
    struct TClose
    {
        TClientDataSet &Fresh;
        ~TClose() { Fresh.Close(); }
    } close{fresh};
    if (!ReadPayment(PaymentNo, BankRecDateFrom, BankRecDateTo, BankNo) ||
        rows.Locate(QStringLiteral("PaymentNo"), PaymentNo))
        return false;
    const bool logging = rows.LogChanges();
    rows.SetLogChanges(false);
    try {
        rows.Append();
        for (int i = 0; i < fresh.FieldCount(); ++i)
            if (TField *target = rows.FindField(fresh.Fields(i)->FieldName()))
                target->SetValue(fresh.Fields(i)->Value());
        rows.Post();
    } catch (...) {
        rows.SetLogChanges(logging);
        throw;
    }
    rows.SetLogChanges(logging);
    return true;
}
