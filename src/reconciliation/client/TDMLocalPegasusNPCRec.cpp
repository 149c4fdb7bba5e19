/*
 * Keeps one payment reconciliation on the client as a header row with nested lines, and passes
 * matching, payment, lookup and deletion to the server. LoadRecon fills the main dataset;
 * ReconDetailCDS then finds the lines inside it, and importing and hand marking edit those lines
 * locally. Server operations call the in-process server object when there is one and otherwise
 * send the same arguments over the channel. The booking lookup has its own dataset, separate from
 * the reconciliation.
 */
#include "reconciliation/client/TDMLocalPegasusNPCRec.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TServerModuleChannel.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TPaymentImportFile.h"
#include "reconciliation/server/TdmServerPegasusNPCRec.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPegasusNPCRec)

namespace
{
// Builds the name under which a call is handed to CallServer or CallServerOnce, for example
// TDMLocalPegasusNPCRec.ApplyPayment.
QString Label(const char *Method)
{
    return QStringLiteral("TDMLocalPegasusNPCRec.") + QString::fromLatin1(Method);
}
} // namespace

TDMLocalPegasusNPCRec::TDMLocalPegasusNPCRec(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSEditProvider(ParamDMAppServerClient), fBookingCDS(std::make_unique<TClientDataSet>())
{
    fBookingCDS->ProviderName = TdmServerPegasusNPCRec::BookingProviderName();
    // The server class defines the parameters, so OpenBookingDataset finds by name the same set
    // that the provider reads.
    TdmServerPegasusNPCRec::CreateBookingParams(fBookingCDS->Params());
}

// Defined here, where TClientDataSet is a complete type, because the unique_ptr needs that to
// delete the booking dataset.
TDMLocalPegasusNPCRec::~TDMLocalPegasusNPCRec() = default;

void TDMLocalPegasusNPCRec::LoadRecon(qint64 RecNo)
{
    const qint64 number = LoadRecord(RecNo, QStringLiteral("RecNo"), false);
    TClientDataSet &main = *GetMainQueryDataset();
    // A new reconciliation needs its provisional number in the key field before lines are added,
    // since each line copies it from the header. No Edit is called here, so this relies on
    // LoadRecord leaving the new header open for editing.
    if (RecNo < 0) {
        main.FieldByName(QStringLiteral("PaymentRecon_RecNo"))->SetAsLargeInt(number);
        main.Post();
    }
    main.First();
    if (TClientDataSet *lines = ReconDetailCDS())
        lines->First();
}

// Looks the nested dataset up afresh on each call instead of keeping a pointer. Gives null when
// the main dataset is missing or closed or has no lines field, so callers have to check. The
// dataset belongs to the field and must not be deleted.
TClientDataSet *TDMLocalPegasusNPCRec::ReconDetailCDS()
{
    TClientDataSet *main = GetMainQueryDataset();
    if (!main || !main->Active())
        return nullptr;
    TField *f = main->FindField(TdmServerPegasusNPCRec::LinesName());
    return f ? static_cast<TDataSetField *>(f)->NestedDataSet() : nullptr;
}

// Must run while the new line is still in its insert state, before Post, because it writes a field
// without calling Edit.
void TDMLocalPegasusNPCRec::ReconDetailCDSAfterInsert()
{
    TClientDataSet *lines = ReconDetailCDS();
    if (!lines)
        return;
    lines->FieldByName(QStringLiteral("PaymentRecon_RecNo"))
        ->SetAsLargeInt(GetMainQueryDataset()->FieldByName(QStringLiteral("PaymentRecon_RecNo"))->AsLargeInt());
}

void TDMLocalPegasusNPCRec::AppendImportedLines(const TPaymentImportFile &File)
{
    TClientDataSet &main = *GetMainQueryDataset();
    // Settles an edit already in progress on the header before the import opens its own.
    main.CheckBrowseMode();
    TClientDataSet *lines = ReconDetailCDS();
    if (!lines)
        throw Exception(QStringLiteral("No Reconciliation Loaded"));
    // The header stays in edit while the lines are appended, and the Post after the loop closes
    // the whole import as one header change.
    main.Edit();
    for (const TPaymentImportFile::TLine &line : File.Lines()) {
        lines->Append();
        // The key is set before the file's values, so a value of the same name in the file line
        // would replace it.
        ReconDetailCDSAfterInsert();
        // Values are matched to fields by name, and names the lines dataset does not have are
        // skipped. A null value clears the field.
        for (auto it = line.cbegin(); it != line.cend(); ++it)
            if (TField *f = lines->FindField(it.key())) {
                if (it.value().isNull())
                    f->Clear();
                else
                    f->SetValue(it.value());
            }
        lines->Post();
    }
    main.Post();
}

void TDMLocalPegasusNPCRec::PerformReconciliation(const QDateTime &PayDate, qint32 PassChars, qint32 VenChars,
                                                  qint32 DepartDays, bool MatchOnARC, bool MatchOnCity,
                                                  bool MatchOnRecLoc, bool IncSupp, qint32 Pass)
{
    // The key handed in by CallServerOnce travels with the remote call; the direct call in process
    // has no use for it. The remote values are positional, so their order and types must stay in
    // step with the server method.
    CallServerOnce(Label("PerformReconciliation"), [&](const QString &key) {
        if (auto *server = dynamic_cast<TdmServerPegasusNPCRec *>(LocalAppServer()))
            return server->PerformReconciliation(PayDate, PassChars, VenChars, DepartDays, MatchOnARC, MatchOnCity,
                                                 MatchOnRecLoc, IncSupp, Pass);
        Channel().Call(QStringLiteral("PerformReconciliation"),
                       TTransportValues{TransportValues::FromDateTime(PayDate), TransportValues::FromInt32(PassChars),
                                        TransportValues::FromInt32(VenChars), TransportValues::FromInt32(DepartDays),
                                        TransportValues::FromBoolean(MatchOnARC),
                                        TransportValues::FromBoolean(MatchOnCity),
                                        TransportValues::FromBoolean(MatchOnRecLoc),
                                        TransportValues::FromBoolean(IncSupp), TransportValues::FromInt32(Pass)},
                       key);
    });
}

void TDMLocalPegasusNPCRec::ApplyPayment(const QDateTime &PayDate, qint64 VendorNo, qint32 BankNo, qint64 Amount,
                                         qint32 PayMethod, const QString &CheckNo, const QString &Remarks,
                                         qint32 VoucherType, qint64 HCCAmount, qint32 BranchNo, qint64 AgentNo,
                                         qint64 InvoiceNumber, qint64 ClientNo, const QString &Group,
                                         qint64 VoucherAmount, qint64 VoucherTotalFare, qint32 VoucherTravelType,
                                         const QString &VoucherRemarks)
{
    CallServerOnce(Label("ApplyPayment"), [&](const QString &key) {
        if (auto *server = dynamic_cast<TdmServerPegasusNPCRec *>(LocalAppServer()))
            return server->ApplyPayment(PayDate, VendorNo, BankNo, Amount, PayMethod, CheckNo, Remarks, VoucherType,
                                        HCCAmount, BranchNo, AgentNo, InvoiceNumber, ClientNo, Group, VoucherAmount,
                                        VoucherTotalFare, VoucherTravelType, VoucherRemarks);
        // Account-like numbers and amounts go as 64-bit values and the remaining numbers as
        // 32-bit, following the parameter types above. Changing a parameter's type means changing
        // its conversion here too.
        Channel().Call(
            QStringLiteral("ApplyPayment"),
            TTransportValues{TransportValues::FromDateTime(PayDate), TransportValues::FromInt64(VendorNo),
                             TransportValues::FromInt32(BankNo), TransportValues::FromInt64(Amount),
                             TransportValues::FromInt32(PayMethod), TransportValues::FromText(CheckNo),
                             TransportValues::FromText(Remarks), TransportValues::FromInt32(VoucherType),
                             TransportValues::FromInt64(HCCAmount), TransportValues::FromInt32(BranchNo),
                             TransportValues::FromInt64(AgentNo), TransportValues::FromInt64(InvoiceNumber),
                             TransportValues::FromInt64(ClientNo), TransportValues::FromText(Group),
                             TransportValues::FromInt64(VoucherAmount), TransportValues::FromInt64(VoucherTotalFare),
                             TransportValues::FromInt32(VoucherTravelType), TransportValues::FromText(VoucherRemarks)},
            key);
    });
}

void TDMLocalPegasusNPCRec::BuildExistReconList(QString &DescList, QString &PaymentReconList)
{
    CallServer(Label("BuildExistReconList"), [&] {
        if (auto *server = dynamic_cast<TdmServerPegasusNPCRec *>(LocalAppServer()))
            return server->BuildExistReconList(DescList, PaymentReconList);
        // Both texts travel in and out. The remote call gets a named array instead of a temporary
        // so that the answers can be read back from positions 0 and 1.
        TTransportValues args{TransportValues::FromText(DescList), TransportValues::FromText(PaymentReconList)};
        Channel().Call(QStringLiteral("BuildExistReconList"), args);
        DescList = TransportValues::ToText(args[0]);
        PaymentReconList = TransportValues::ToText(args[1]);
    });
}

qint64 TDMLocalPegasusNPCRec::PaymentReconRecno()
{
    return CallServer(Label("PaymentReconRecno"), [&] {
        if (auto *server = dynamic_cast<TdmServerPegasusNPCRec *>(LocalAppServer()))
            return server->PaymentReconRecNo();
        return TransportValues::ToInt64(Channel().Call(QStringLiteral("PaymentReconRecNo")));
    });
}

// Ownership stays with this module. The pointer remains the same between lookups, but each
// OpenBookingDataset call replaces the rows behind it.
TClientDataSet *TDMLocalPegasusNPCRec::BookingDataset()
{
    return fBookingCDS.get();
}

TClientDataSet *TDMLocalPegasusNPCRec::OpenBookingDataset(qint32 PaySource, qint64 BookingNo,
                                                          const QVariant &MatchCommAmt, qint64 RecNo)
{
    TClientDataSet &ds = *fBookingCDS;
    TParams &params = ds.Params();
    params.ParamByName(QStringLiteral("PaySource")).SetAsInteger(PaySource);
    params.ParamByName(QStringLiteral("BookingNo")).SetAsLargeInt(BookingNo);
    // A null amount means that the amount is not compared, which differs from comparing with 0.
    if (MatchCommAmt.isNull())
        params.ParamByName(QStringLiteral("MatchCommAmt")).Clear();
    else
        params.ParamByName(QStringLiteral("MatchCommAmt")).SetAsLargeInt(MatchCommAmt.toLongLong());
    params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
    CallServer(Label("BookingDataset"), [&] {
        if (auto *server = dynamic_cast<TdmServerPegasusNPCRec *>(LocalAppServer()))
            return server->BookingDataSetProviderGetData(ds);
        // The remote form cannot send a null amount, so a flag goes before it: null is sent as
        // false and 0, an amount of 1500 as true and 1500.
        std::unique_ptr<TClientDataSet> answer = TransportValues::ToDataset(Channel().Call(
            QStringLiteral("LookupBooking"),
            TTransportValues{TransportValues::FromInt32(PaySource), TransportValues::FromInt64(BookingNo),
                             TransportValues::FromBoolean(!MatchCommAmt.isNull()),
                             TransportValues::FromInt64(MatchCommAmt.toLongLong()), TransportValues::FromInt64(RecNo)}));
        // Checked before the dataset is closed, so a missing answer leaves the rows of the
        // previous lookup in place, although the parameters already hold the new request.
        if (!answer)
            throw Exception(QStringLiteral("The booking could not be read from the application server."));
        // The request's parameters are saved and put back around the copy, so the dataset still
        // describes the lookup that filled it.
        TParams kept;
        kept.Assign(params);
        ds.Close();
        ds.CopyDataFrom(*answer);
        ds.Params().Assign(kept);
        ds.First();
    });
    return &ds;
}

void TDMLocalPegasusNPCRec::ToggleReconciled(qint32 IndexNo, qint64 InvoiceNo, qint64 BookingNo, bool Reconciled,
                                             bool IsDupe, qint64 BookingGSTAmt)
{
    TClientDataSet *lines = ReconDetailCDS();
    if (!lines)
        return;
    // The search moves the cursor of the lines dataset. A line that is found stays current for the
    // edit below and afterwards; with no match nothing is changed.
    bool found = false;
    for (lines->First(); !lines->Eof(); lines->Next())
        if (lines->FieldByName(QStringLiteral("IndexNo"))->AsInteger() == IndexNo) {
            found = true;
            break;
        }
    if (!found)
        return;
    const QString status = lines->FieldByName(QStringLiteral("RecStatus"))->AsString();
    const bool marked = status == QLatin1String("R") || status == QLatin1String("D");
    // Unmarking applies to lines with R or D and writes a single blank as the status, not an empty
    // text. The links and the copied booking details go with it.
    if (marked && !Reconciled) {
        lines->Edit();
        lines->FieldByName(QStringLiteral("RecStatus"))->SetAsString(QStringLiteral(" "));
        for (const char *name : {"Invoice_LinkNo", "Booking_LinkNo", "BConfirmNo", "BCustName", "BGross", "BCommAmt",
                                 "BStartDate", "BEndDate", "BVendorName", "BNotes", "MarkedByHand"})
            lines->FieldByName(QString::fromLatin1(name))->Clear();
        lines->Post();
    } else if (status != QLatin1String("R") && Reconciled) {
        // A line with R that is to be marked again is left alone, but one with D gets here: with
        // IsDupe false it turns from D into R and takes the new invoice and booking.
        lines->Edit();
        lines->FieldByName(QStringLiteral("RecStatus"))
            ->SetAsString(IsDupe ? QStringLiteral("D") : QStringLiteral("R"));
        lines->FieldByName(QStringLiteral("Invoice_LinkNo"))->SetAsLargeInt(InvoiceNo);
        lines->FieldByName(QStringLiteral("Booking_LinkNo"))->SetAsLargeInt(BookingNo);
        lines->FieldByName(QStringLiteral("BGST"))->SetAsLargeInt(BookingGSTAmt);
        lines->FieldByName(QStringLiteral("MarkedByHand"))->SetAsString(QStringLiteral("Y"));
        lines->Post();
    }
}

QString TDMLocalPegasusNPCRec::DeleteRecord(qint64 RecNo)
{
    CallServerOnce(Label("DeleteRecord"), [&](const QString &key) {
        if (auto *server = dynamic_cast<TdmServerPegasusNPCRec *>(LocalAppServer()))
            return server->DeleteRecord(RecNo);
        Channel().DeleteRecord(RecNo, key);
    });
    // The text is empty on each normal return, so a failed deletion can show itself only as an
    // exception from the call.
    return QString();
}
