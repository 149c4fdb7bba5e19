/*
 * Keeps card payments in the main dataset, where marks are logged edits, and re-reads one payment
 * at a time into a second dataset on the same provider. ReadItem must have returned true before
 * TakeReadItem, which copies from the row it left current into the main dataset's current row. A
 * charge takes two server calls, BeginCharge before the card is charged and RecordChargeResult
 * with the outcome; neither touches the listed rows, so the caller brings them up to date through
 * TakeReadItem or EditAsSaved.
 */
#include "reconciliation/client/TDMLocalCCMerchantRec.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TServerModuleChannel.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TBankRecMarks.h"
#include "reconciliation/server/TdmServerCCMerchantRec.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCCMerchantRec)

TDMLocalCCMerchantRec::TDMLocalCCMerchantRec(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), m_refreshCDS(std::make_unique<TClientDataSet>())
{
    m_refreshCDS->ProviderName = TServerModuleChannel::ProviderName();
}

TDMLocalCCMerchantRec::~TDMLocalCCMerchantRec() = default;

void TDMLocalCCMerchantRec::CalculateTotals(qint64 &Receipts, qint64 &Disbursements)
{
    Receipts = Disbursements = 0;
    TClientDataSet &rows = *MainQueryDataset();
    // The walk moves the cursor, so the record number is kept to return to. An empty list has no
    // position to restore, hence the test for a positive number.
    const int current = rows.RecNo();
    TField *cleared = rows.FieldByName(QStringLiteral("DateCleared"));
    TField *type = rows.FieldByName(QStringLiteral("PayType_LinkNo"));
    TField *amount = rows.FieldByName(QStringLiteral("Amount"));
    // Uncleared rows are passed over. Cleared rows of 5000 with type 1 and 1200 with type 2,
    // beside an uncleared 300, give Receipts 5000 and Disbursements 1200.
    for (rows.First(); !rows.Eof(); rows.Next())
        if (!cleared->IsNull())
            (type->AsInteger() == 1 ? Receipts : Disbursements) += amount->AsLargeInt();
    if (current > 0)
        rows.SetRecNo(current);
}

void TDMLocalCCMerchantRec::InvertRecord(const QDateTime &DateCleared, qint64 &Receipts, qint64 &Disbursements)
{
    TBankRecMarks::Invert(*MainQueryDataset(), DateCleared);
    CalculateTotals(Receipts, Disbursements);
}

void TDMLocalCCMerchantRec::GetClearedCount(int &ClearedCount, int &UnclearedCount)
{
    TBankRecMarks::GetClearedCount(*MainQueryDataset(), ClearedCount, UnclearedCount);
}

TClientDataSet *TDMLocalCCMerchantRec::RefreshCCMerchantRecDataset()
{
    return m_refreshCDS.get();
}

bool TDMLocalCCMerchantRec::ReadItem(qint64 PaymentNo)
{
    TClientDataSet &fresh = *m_refreshCDS;
    fresh.Close();
    // The main query's criteria stay in force and only PaymentNo is replaced, so an existing
    // payment that no longer meets them reads as not found. Assigning anew also drops the number
    // of the previous read.
    fresh.Params().Assign(GetParams());
    fresh.Params().ParamByName(QStringLiteral("PaymentNo")).SetAsLargeInt(PaymentNo);
    CallServer(QStringLiteral("TDMLocalCCMerchantRec.RefreshCCMerchantRecDataset"),
               [&] { Channel().ProviderOpen(fresh); });
    fresh.First();
    return !fresh.Eof();
}

void TDMLocalCCMerchantRec::TakeReadItem()
{
    TClientDataSet &fresh = *m_refreshCDS;
    // A mark not saved yet is the user's: the stored state does not replace it.
    const bool unsaved = MainQueryDataset()->UpdateStatus() != usUnmodified;
    // These three columns are held back together, so an unsaved mark is not mixed with a stored
    // authorisation result. A pending change in another column of the row holds them back as well.
    const QStringList marks{QStringLiteral("DateCleared"), QStringLiteral("AuthResult"),
                            QStringLiteral("AuthResultMsg")};
    EditAsSaved([&](TClientDataSet &Row) {
        for (int i = 0; i < fresh.FieldCount(); ++i) {
            const QString name = fresh.Fields(i)->FieldName();
            if (unsaved && marks.contains(name, Qt::CaseInsensitive))
                continue;
            TField *target = Row.FindField(name);
            if (!target)
                continue;
            // A nested dataset is copied row by row, not as a value. The target is emptied first,
            // so entries no longer stored do not linger and repeated refreshes do not double the
            // history.
            if (fresh.Fields(i)->DataType() == ftDataSet) {
                // The charge history as read now, a charge just made included.
                TClientDataSet *from = static_cast<TDataSetField *>(fresh.Fields(i))->NestedDataSet();
                TClientDataSet *to = static_cast<TDataSetField *>(target)->NestedDataSet();
                if (!from || !to)
                    continue;
                to->EmptyDataSet();
                for (from->First(); !from->Eof(); from->Next()) {
                    to->Append();
                    for (int c = 0; c < from->FieldCount(); ++c)
                        if (TField *f = to->FindField(from->Fields(c)->FieldName()))
                            f->SetValue(from->Fields(c)->Value());
                    to->Post();
                }
                continue;
            }
            target->SetValue(fresh.Fields(i)->Value());
        }
    });
}

// The caller must have the intended row current, and Change only sets fields: Edit and Post are
// done here, with logging off around both.
void TDMLocalCCMerchantRec::EditAsSaved(const std::function<void(TClientDataSet &Row)> &Change)
{
    TClientDataSet &rows = *MainQueryDataset();
    const bool logging = rows.LogChanges();
    rows.SetLogChanges(false);
    // The destructor puts back the earlier logging state even when Change or Post throws;
    // otherwise later marks would go unlogged and never be saved.
    struct TRelog
    {
        TClientDataSet &Rows;
        bool Logging;
        ~TRelog() { Rows.SetLogChanges(Logging); }
    } relog{rows, logging};
    rows.Edit();
    Change(rows);
    rows.Post();
}

// Goes through CallServerOnce, unlike the re-read, because each run records an attempt on the
// server. The Key it supplies travels with the remote call; the direct call in this process does
// not take it.
QString TDMLocalCCMerchantRec::BeginCharge(qint64 PaymentNo, bool Resend)
{
    return CallServerOnce(QStringLiteral("TDMLocalCCMerchantRec.BeginCharge"), [&](const QString &Key) {
        if (auto *server = dynamic_cast<TdmServerCCMerchantRec *>(LocalAppServer()))
            return server->BeginCharge(PaymentNo, Resend);
        return TransportValues::ToText(Channel().Call(
            QStringLiteral("BeginCharge"),
            TTransportValues{TransportValues::FromInt64(PaymentNo), TransportValues::FromBoolean(Resend)}, Key));
    });
}

QString TDMLocalCCMerchantRec::RecordChargeResult(qint64 PaymentNo, bool Approved, const QString &Message,
                                               const QString &ProcessorName, const QDateTime &DateCleared)
{
    return CallServerOnce(QStringLiteral("TDMLocalCCMerchantRec.RecordChargeResult"), [&](const QString &Key) {
        if (auto *server = dynamic_cast<TdmServerCCMerchantRec *>(LocalAppServer()))
            return server->RecordChargeResult(PaymentNo, Approved, Message, ProcessorName, DateCleared);
        // The values carry no names, so their order must stay that of the server method's
        // parameters, as in the direct call above.
        return TransportValues::ToText(Channel().Call(
            QStringLiteral("RecordChargeResult"),
            TTransportValues{TransportValues::FromInt64(PaymentNo), TransportValues::FromBoolean(Approved),
                             TransportValues::FromText(Message), TransportValues::FromText(ProcessorName),
                             TransportValues::FromDateTime(DateCleared)},
            Key));
    });
}
