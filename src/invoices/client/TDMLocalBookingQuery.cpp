/*
 * Fills the named parameters of the booking search, runs it into the main dataset and reads the
 * result there. PrepareQuery comes first, then the parameters, then RunQuery; an unwanted
 * criterion is left unset or given a null value. CalcTotalsFromResults works on the rows a search
 * left open, while HasTravelHistory runs a one-row search of its own and closes the dataset, so
 * totals have to be taken before it is called.
 */
#include "invoices/client/TDMLocalBookingQuery.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QSet>

VESKO_REGISTER_CLIENT_DM(TDMLocalBookingQuery, "")

QString TDMLocalBookingQuery::CharCommaList(const QString &Text)
{
    // Each character is a code of its own, so repeats stay ("SRR" gives "S,R,R") and a code of two
    // letters cannot be expressed.
    QStringList items;
    for (QChar c : Text)
        if (!c.isSpace() && c != QLatin1Char(','))
            items << QString(c);
    return items.join(QLatin1Char(','));
}

QString TDMLocalBookingQuery::StatusList(const QString &Text)
{
    // One exclamation mark anywhere decides the result, and of the other characters only V in
    // either case still matters: "!v" and "V!" give the empty string, which the search passes on
    // as null, while "!O" gives "O,C,N" just as "!" does.
    if (Text.contains(QLatin1Char('!')))
        return Text.contains(QLatin1Char('V'), Qt::CaseInsensitive) ? QString() : QStringLiteral("O,C,N");
    return CharCommaList(Text);
}

void TDMLocalBookingQuery::RunQMTravHistQuery(
    qint64 InvoiceClientRecNo, qint64 BookingAgentRecordNo, qint64 BookingVendorRecNo, int ReturnFirstXRecords,
    bool AllPassengers, const QString &PassengerName, const QString &TravelCatNos, const QString &StartingTicketNo,
    qint64 TotalFareFrom, qint64 TotalFareTo, const QDateTime &DepartDateFrom, const QDateTime &DepartDateTo,
    qint64 InvoiceNumber, const QString &InvoiceTypes, const QString &InvoicePayStatuses, const QString &BookClientPayStatus,
    const QString &BookVenPayStatus, const QDateTime &IssueDateFrom, const QDateTime &IssueDateTo, const QString &UDID,
    const QString &ConfirmNo)
{
    TClientDataSet &ds = *GetMainQueryDataset();
    ds.DisableControls();
    try {
        PrepareQuery();
        auto set = [this](const char *Name, const QVariant &Value) {
            ParamByName(QString::fromLatin1(Name)).SetValue(Value);
        };
        // An empty text or an invalid date becomes a null value, so these parameters are set on
        // each run, unlike the numbers below, which are skipped.
        auto text = [](const QString &T) { return T.isEmpty() ? QVariant() : QVariant(T); };
        auto date = [](const QDateTime &D) { return D.isValid() ? QVariant(D) : QVariant(); };
        if (ReturnFirstXRecords > 0)
            set("rowCount", ReturnFirstXRecords);
        if (BookingAgentRecordNo > 0)
            set("agentNo", BookingAgentRecordNo);
        set("travelCategory", text(TravelCatNos));
        // The name is matched in upper case. With AllPassengers neither the name nor its
        // comparison mode is set, so a name passed along with it has no effect.
        if (!AllPassengers) {
            set("passengerName", text(PassengerName.toUpper()));
            set("passengerNameCombo", 5);
        }
        if (InvoiceClientRecNo > 0)
            set("clientNo", InvoiceClientRecNo);
        if (BookingVendorRecNo > 0)
            set("vendorNo", BookingVendorRecNo);
        set("ticketNo", text(StartingTicketNo));
        // Only 0 means no bound here: a negative fare is passed on as a limit.
        if (TotalFareFrom != 0)
            set("totalFareMin", TotalFareFrom);
        if (TotalFareTo != 0)
            set("totalFareMax", TotalFareTo);
        set("departDateFrom", date(DepartDateFrom));
        set("departDateTo", date(DepartDateTo));
        set("invoiceNumberFrom", InvoiceNumber);
        set("invoiceNumberTo", InvoiceNumber);
        if (!InvoiceTypes.isEmpty())
            set("invoiceType", text(CharCommaList(InvoiceTypes)));
        set("invoiceStatus", text(StatusList(InvoicePayStatuses)));
        set("clientPayStatus", text(StatusList(BookClientPayStatus)));
        set("vendorPayStatus", text(StatusList(BookVenPayStatus)));
        set("issueDateFrom", date(IssueDateFrom));
        set("issueDateTo", date(IssueDateTo));
        set("UDIDVal", text(UDID));
        if (!UDID.isEmpty()) {
            set("UDIDCond", 5);
            set("UDIDSel", 0);
        }
        set("confirmNo", text(ConfirmNo));
        set("includeCols",
            QStringLiteral("invoiceNo,issueDate,invoiceNumber,branch_LinkNo,invoiceType_LinkCode,name,agentName,client_LinkNo,"
                           "payStatus_LinkCode,invoiceGroup,recordLocator,ARC_LinkNo,remarks,code,accountingRemarks,"
                           "attachmentCount,passengerName,totalFare,resCardNo,partPayAmt,totalAmt,totalComm,QMTotalAmt,"
                           "QMTotalComm,IAName,OAName,bookingNo,submitTo_LinkCode,travelType_LinkNo,vendorName,commAmt,"
                           "ticketConfirmNo,startingTicketNo,origTicketNo,confirmNo,clientPayStatus_LinkCode,"
                           "vendorPayStatus_LinkCode,reservation_LinkNo,departDate,returnDate,passengerDept,tourCode,"
                           "ticketDesig,itinerary,clientGSTAmt,GSTAmt,travelCategory_LinkNo,firstInsideAgent,"
                           "firstOutsideAgent,clientRemarks,vendorRemarks"));
        RunQuery();
    } catch (...) {
        // DisableControls and EnableControls have to balance, so a failed search releases the
        // controls too before the exception goes on; otherwise the views on this dataset would
        // stay frozen.
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
}

void TDMLocalBookingQuery::CalcTotalsFromResults(int &BookCount, qint64 &BookSales, qint64 &BookComm)
{
    BookCount = 0;
    BookSales = 0;
    BookComm = 0;
    TClientDataSet *ds = GetMainQueryDataset();
    // The three results are already 0 at this point, so a search not yet run or without rows
    // reports zeros.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // A caller may have disabled the controls already; then they are left alone here and stay
    // disabled on return.
    const bool wasEnabled = !ds->ControlsDisabled();
    if (wasEnabled)
        ds->DisableControls();
    const TClientDataSet::TBookmark at = ds->GetBookmark();
    TField *booking = ds->FindField(QStringLiteral("bookingNo"));
    TField *fare = ds->FindField(QStringLiteral("TOTALFARE"));
    TField *comm = ds->FindField(QStringLiteral("COMMAMT"));
    TField *status = ds->FindField(QStringLiteral("PAYSTATUS_LINKCODE"));
    QSet<qint64> seen;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // One row per agent booking: each booking counts once.
        if (booking && !booking->IsNull()) {
            const qint64 no = booking->AsLargeInt();
            if (seen.contains(no))
                continue;
            seen.insert(no);
        }
        // A booking on a voided invoice is counted but adds no money. Rows for booking 7 twice at
        // 10000 and booking 8 at 5000 on a voided invoice give a count of 2 and sales of 10000.
        ++BookCount;
        if (status && status->AsString() == QLatin1String("V"))
            continue;
        if (fare && !fare->IsNull())
            BookSales += fare->AsLargeInt();
        if (comm && !comm->IsNull())
            BookComm += comm->AsLargeInt();
    }
    // The walk moved the cursor to the end, so the row the user stood on is restored while the
    // controls are still disabled.
    if (ds->BookmarkValid(at))
        ds->GotoBookmark(at);
    if (wasEnabled)
        ds->EnableControls();
}

bool TDMLocalBookingQuery::HasTravelHistory(qint64 ProfileNo, const QString &ProfileType)
{
    PrepareQuery();
    const QString type = ProfileType.toUpper();
    QString param;
    if (type == QLatin1String("I") || type == QLatin1String("C"))
        param = QStringLiteral("clientNo");
    else if (type == QLatin1String("A"))
        param = QStringLiteral("agentNo");
    else if (type == QLatin1String("V"))
        param = QStringLiteral("vendorNo");
    else
        throw Exception(QStringLiteral("Invalid Parameter value ProfileType for function HasTravelHistory"));
    // One row with one column is enough to answer the question.
    ParamByName(QStringLiteral("RowCount")).SetValue(1);
    ParamByName(param).SetValue(ProfileNo);
    ParamByName(QStringLiteral("includeCols")).SetValue(QStringLiteral("bookingNo"));
    RunQuery();
    TClientDataSet &ds = *GetMainQueryDataset();
    const bool found = ds.Active() && !ds.IsEmpty();
    // The answer is taken before closing, and the main dataset is left closed: the rows of an
    // earlier search are gone after this call.
    ds.Close();
    return found;
}
