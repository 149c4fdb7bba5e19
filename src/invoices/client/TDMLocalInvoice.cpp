/*
 * Keeps one invoice on the client as a head dataset with nested levels for bookings, segments,
 * agent rows, UDIDs, tax lines, payments and attachments. Loading goes through RunQuery, after
 * which BindRecord hangs the levels on the head again. A batch calls StartTransaction,
 * InsertInvoice, a booking insert, the inserts of that booking's children and then
 * CommitTransaction, which sends the whole record. Handlers set in the constructor give new rows
 * their keys, links and zeros; child rows take their links from the current booking, so it has to
 * exist first. Copying bookings and writing tax lines is left to TInvoiceBookingRules.
 */
#include "invoices/client/TDMLocalInvoice.h"

#include "invoices/client/TInvoiceServerCalls.tpp"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/EAbortOperation.h"
#include "invoices/client/TBookingAmounts.h"
#include "invoices/client/NestedBinding.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "invoices/client/TNewPaymentRows.h"
#include "invoices/server/TdmServerInvoice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldByLiteral.h"
#include "platform/dataset/LocalTimeMemo.h"

#include <limits>
#include <utility>

VESKO_REGISTER_CLIENT_DM(TDMLocalInvoice)

namespace
{
// The batch sets about a hundred fields by name per row.
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}
// The cast is unchecked, so Name has to be a nested dataset column. BindOptional looks up levels
// that may be absent with a checked cast instead.
TDataSetField *Nested(TDataSet &Ds, const char *Name)
{
    return static_cast<TDataSetField *>(F(Ds, Name));
}
void SetTextOrNull(TField *Field, const QString &Value)
{
    if (Value.isEmpty())
        Field->Clear();
    else
        Field->SetAsString(Value);
}
void SetDateOrNull(TField *Field, const QDateTime &Value)
{
    if (Value.isValid())
        Field->SetAsDateTime(Value);
    else
        Field->Clear();
}
QDateTime AtMidnight(const QDate &Date)
{
    // An invalid date gives an invalid QDateTime, which SetDateOrNull then stores as null.
    return Date.isValid() ? LocalTimeMemo::Local(Date, QTime(0, 0)) : QDateTime();
}
void SetKeyOrNull(TField *Field, qint64 Value)
{
    // Only -1 stands for no key; 0 is written as a value, as the head does for a client not chosen
    // yet.
    if (Value == -1)
        Field->Clear();
    else
        Field->SetAsLargeInt(Value);
}

// Columns a new booking starts with at 0 instead of null. Each name is looked up in the booking
// level without a test, so it has to exist there.
const char *const kZeroedOnNewBooking[] = {
    "TotalFare", "CommAmt",  "Tax1Amt",  "Tax2Amt",      "Tax3Amt",       "Tax4Amt",     "FaceValue",
    "GSTAmt",    "QSTAmt",   "HighFare", "LowFare",      "ClientGSTAmt",  "FinalPayAmt", "FinalPayCommAmt"};
const char *const kZeroedRatesOnNewBooking[] = {"CommRate", "Tax1Rate", "Tax2Rate", "Tax3Rate", "Tax4Rate",
                                                "GSTRate",  "QSTRate",  "ClientGSTRate"};

constexpr int kDefaultBranchSetting = 38;
constexpr int kRefundInvoiceNoDefaultSetting = 2;
} // namespace

TDMLocalInvoice::TDMLocalInvoice(TDMAppServerClient *ParamDMAppServerClient)
    : TInvoiceServerCalls(ParamDMAppServerClient)
{
    // The datasets have to exist before the handlers below are attached to them. They stay unbound
    // until BindRecord gives them a nested field of a loaded record.
    for (auto *ds : {&m_booking, &m_segment, &m_agentBkg, &m_udid, &m_taxDetail, &m_attachments, &m_payment,
                     &m_payDtl, &m_copyBooking})
        *ds = std::make_unique<TVESKOClientDataSet>();
    m_partPay = std::make_unique<TClientDataSet>();

    // Runs inside each insert or append, before the caller sets any column, so values such as
    // those of InsertBookingFull overwrite these defaults.
    m_booking->AfterInsert = [this](TClientDataSet &Ds) {
        F(Ds, "BookingNo")->SetAsLargeInt(RecNoIndex());
        F(Ds, "Invoice_LinkNo")->SetValue(F(*MainQueryDataset(), "InvoiceNo")->Value());
        F(Ds, "Vendor_LinkNo")->SetAsLargeInt(0);
        for (const char *name : kZeroedOnNewBooking)
            F(Ds, name)->SetAsLargeInt(0);
        for (const char *name : kZeroedRatesOnNewBooking)
            F(Ds, name)->SetAsInteger(0);
        F(Ds, "ClientPaidByCC")->SetAsString(QStringLiteral("N"));
        F(Ds, "TicketType_LinkNo")->SetAsInteger(1);
        F(Ds, "TravelType_LinkNo")->SetAsInteger(1);
        F(Ds, "CCDataMasked")->SetAsString(QStringLiteral("N"));
        // The counter holds the highest index in use, so it is raised first: after a load whose
        // highest IndexNo is 4, the next booking gets 5.
        F(Ds, "IndexNo")->SetAsInteger(++fBookingNoIndex);
    };
    // The ticket as the row was before this edit (a new row has none).
    m_booking->BeforeEdit = [this](TClientDataSet &Ds) {
        m_ticketBeforeEdit = F(Ds, "StartingTicketNo")->AsString();
    };
    // The state has to be read before the post, since the row is back in browse state by the time
    // AfterPost runs and an insert can no longer be told from an edit.
    m_booking->BeforePost = [this](TClientDataSet &Ds) { m_bookingWasInsert = Ds.State() == dsInsert; };
    m_booking->AfterPost = [this](TClientDataSet &) { BookingAfterPost(); };
    // Takes the keys from the row m_booking stands on, so the cursor has to be on the parent
    // booking when a child is added. Tax lines get the booking link only.
    auto bookingLinks = [this](TClientDataSet &Ds, bool WithInvoice) {
        F(Ds, "Booking_LinkNo")->SetValue(F(*m_booking, "BookingNo")->Value());
        if (WithInvoice)
            F(Ds, "Invoice_LinkNo")->SetValue(F(*m_booking, "Invoice_LinkNo")->Value());
    };
    m_segment->AfterInsert = [this, bookingLinks](TClientDataSet &Ds) {
        F(Ds, "SegmentNo")->SetAsLargeInt(RecNoIndex());
        bookingLinks(Ds, true);
        F(Ds, "IndexNo")->SetAsInteger(0);
    };
    m_udid->AfterInsert = [bookingLinks](TClientDataSet &Ds) { bookingLinks(Ds, true); };
    m_agentBkg->AfterInsert = [this, bookingLinks](TClientDataSet &Ds) {
        F(Ds, "AgentBkgNo")->SetAsLargeInt(RecNoIndex());
        bookingLinks(Ds, true);
        F(Ds, "Amount")->SetAsLargeInt(0);
        F(Ds, "Rate")->SetAsInteger(0);
    };
    m_taxDetail->AfterInsert = [this, bookingLinks](TClientDataSet &Ds) {
        F(Ds, "RecNo")->SetAsLargeInt(RecNoIndex());
        bookingLinks(Ds, false);
    };
    m_payment->AfterInsert = [this](TClientDataSet &Ds) { F(Ds, "PaymentNo")->SetAsLargeInt(RecNoIndex()); };
    m_attachments->AfterInsert = [this](TClientDataSet &Ds) {
        // The attachment level is optional and its columns may differ, so both are looked up first
        // and skipped when absent.
        if (TField *key = Ds.FindField(QStringLiteral("AttachNo")))
            key->SetAsLargeInt(RecNoIndex());
        if (TField *link = Ds.FindField(QStringLiteral("Invoice_LinkNo")))
            link->SetValue(F(*MainQueryDataset(), "InvoiceNo")->Value());
    };
}

TDMLocalInvoice::~TDMLocalInvoice()
{
    // The levels point at fields of the head and of each other, so they are detached before any of
    // the datasets is destroyed.
    Unbind();
}

TdmServerInvoice *TDMLocalInvoice::Server() const
{
    // Gives null when the local application server is not a TdmServerInvoice, so a caller has to
    // test the result.
    return dynamic_cast<TdmServerInvoice *>(LocalAppServer());
}

TDMLocalGlobalSettings &TDMLocalInvoice::Settings()
{
    // Made on first use and kept, so later questions about settings reuse the same module.
    if (!m_settings)
        m_settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
    return *m_settings;
}

TInvoiceBookingRules TDMLocalInvoice::Rules()
{
    // The rules get plain pointers to this module's datasets, which stay owned here. The object is
    // made anew for each call and is meant to be used at once, not stored past the life of the
    // module.
    TInvoiceBookingRules::TLevels levels;
    levels.Head = MainQueryDataset();
    levels.Booking = m_booking.get();
    levels.Segment = m_segment.get();
    levels.AgentBkg = m_agentBkg.get();
    levels.Udid = m_udid.get();
    levels.TaxDetail = m_taxDetail.get();
    levels.SegmentName = QStringLiteral("SegmentQuery");
    levels.AgentBkgName = QStringLiteral("AgentBkgQuery");
    levels.UdidName = QStringLiteral("UDIDQuery");
    levels.TaxDetailName = QStringLiteral("TaxDetailQuery");
    return TInvoiceBookingRules(levels);
}

void TDMLocalInvoice::Unbind()
{
    // Detached from the innermost level outwards: payment details before payments, and the
    // children of a booking before the bookings, so no level loses its parent while still bound to
    // it.
    for (auto *ds : {&m_payDtl, &m_taxDetail, &m_udid, &m_agentBkg, &m_segment, &m_copyBooking, &m_partPay,
                     &m_payment, &m_attachments, &m_booking})
        (*ds)->SetDataSetField(nullptr);
}

void TDMLocalInvoice::BindOptional(TClientDataSet &Ds, TDataSet &Parent, const char *Name)
{
    // Levels a server may leave out of the record stay closed.
    BindNested(Ds, dynamic_cast<TDataSetField *>(FindFieldByLiteral(Parent, Name)));
}

void TDMLocalInvoice::BindRecord()
{
    // Parents are bound before their children, because the nested field of a child belongs to its
    // parent's dataset: bookings before their children, payments before PayDtlQuery.
    TClientDataSet &head = *MainQueryDataset();
    BindNested(*m_booking, Nested(head, "BookingQuery"));
    Rules().BindBookingChildren();
    BindOptional(*m_attachments, head, "AttachmentQuery");
    BindNested(*m_payment, Nested(head, "PaymentQuery"));
    BindNested(*m_payDtl, Nested(*m_payment, "PayDtlQuery"));
    BindOptional(*m_partPay, head, "PartPayQuery");
}

void TDMLocalInvoice::RunQuery()
{
    TClientDataSet &main = *MainQueryDataset();
    // The flag is set by LoadInvoice for a load without a key. The first such load fetches the
    // layout and keeps a copy; later ones fill the head from that copy. The other loads leave the
    // copy untouched.
    if (m_keepEmptyInvoice && m_emptyInvoice) {
        // The kept layout has the head's own definitions: the head keeps its
        // fields and the levels stay bound, each going back to its first row.
        if (&main.FieldDefs() != &m_emptyInvoice->FieldDefs())
            Unbind();
        // Calls the base below TDMBaseLocalDSEditProvider on purpose: that class's own RunQuery is
        // used only in the branch that fetches, and here the content comes from the kept copy.
        TDMBaseLocalDatasnap::RunQuery();
        main.CopyDataFrom(*m_emptyInvoice);
    } else {
        Unbind();
        TDMBaseLocalDSEditProvider::RunQuery();
        if (m_keepEmptyInvoice) {
            // Copied before BindRecord, while the head still holds just what the query returned.
            m_emptyInvoice = std::make_unique<TClientDataSet>();
            m_emptyInvoice->CopyDataFrom(main);
        }
    }
    BindRecord();
}

void TDMLocalInvoice::Disconnect()
{
    // Another login may be shown other fields.
    m_emptyInvoice.reset();
    TDMBaseLocalDSEditProvider::Disconnect();
}

void TDMLocalInvoice::BookingAfterPost()
{
    // The duplicate question is asked only when the check is switched on, the booking is submitted
    // to "A" and the ticket is new or changed. Editing another column of a booking whose ticket
    // was accepted before does not ask again.
    if (!CheckDupeTicketNoOnPost)
        return;
    TClientDataSet &b = *m_booking;
    if (F(b, "SubmitTo_LinkCode")->AsString() != u"A")
        return;
    const QString ticket = F(b, "StartingTicketNo")->AsString();
    if (!m_bookingWasInsert && m_ticketBeforeEdit == ticket)
        return;
    // The invoice and booking keys go along with the ticket, so the check can tell this booking
    // from others with the same number.
    TClientDataSet &head = *MainQueryDataset();
    const QString type = F(head, "InvoiceType_LinkCode")->AsString();
    if (!CheckDupeTicket(ticket, type, F(head, "InvoiceNo")->AsLargeInt(), F(b, "BookingNo")->AsLargeInt()))
        return;
    const QString question = type == u"A" ? QStringLiteral("Duplicate Memo Number. Continue?")
                                          : QStringLiteral("Duplicate Ticket Number. Continue?");
    // The row is already posted in the dataset when this is asked. A refusal does not undo that
    // here; it raises EAbortOperation.
    if (!Prompt.Ask(TClientPrompt::pkWarningOkCancel, question))
        throw EAbortOperation(QStringLiteral("Operation aborted"));
}

qint64 TDMLocalInvoice::LoadInvoice(qint64 RecNo, bool LogView)
{
    // The query without a key only sends the empty layout: asked once.
    m_keepEmptyInvoice = RecNo == -1 && !LogView;
    qint64 result = 0;
    try {
        result = LoadRecord(RecNo, QStringLiteral("RecNo"), LogView);
    } catch (...) {
        // The flag must not outlive this load, or a later query for a real invoice would be
        // answered with the empty layout. It is therefore cleared on failure as well as on
        // success.
        m_keepEmptyInvoice = false;
        throw;
    }
    m_keepEmptyInvoice = false;
    fBookingNoIndex = 0;
    TClientDataSet &b = *m_booking;
    if (b.Active() && !b.IsEmpty()) {
        // Finds the highest index and does not count rows, because deleted bookings leave gaps:
        // with 1, 2 and 5 the next booking gets 6, not 4.
        for (b.First(); !b.Eof(); b.Next())
            fBookingNoIndex = std::max(fBookingNoIndex, F(b, "IndexNo")->AsInteger());
        // The search for the highest index ran to the end, so the cursor returns to the first
        // booking, from which new child rows take their links.
        b.First();
    }
    return result;
}

qint64 TDMLocalInvoice::NewInvoice(const QString &InvoiceType, bool FetchInvoiceNo)
{
    LoadInvoice(-1, false);
    // Without FetchInvoiceNo no new record number is asked for, and the head carries -1 as its
    // key. InsertInvoice works this way and hands the -1 back as InvoiceRecNo.
    const qint64 key = FetchInvoiceNo ? GetNewRecNo() : -1;
    TClientDataSet &head = *MainQueryDataset();
    F(head, "InvoiceNo")->SetAsLargeInt(key);
    F(head, "InvoiceType_LinkCode")->SetAsString(InvoiceType);
    F(head, "PartPayAmt")->SetAsLargeInt(0);
    F(head, "PayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
    F(head, "Client_LinkNo")->SetAsLargeInt(0);
    F(head, "IssueDate")->SetAsDateTime(AtMidnight(LocalTimeMemo::Today()));
    bool ok = false;
    // A setting that is not a number makes ok false, and the branch becomes -1, the same as for a
    // setting that is missing.
    const int branch = Settings().GetGlobalSetting(1, kDefaultBranchSetting, QStringLiteral("-1")).toInt(&ok);
    F(head, "Branch_LinkNo")->SetAsInteger(ok ? branch : -1);
    F(head, "InvoiceNumber")->SetAsInteger(0);
    fBookingNoIndex = 0;
    return key;
}

void TDMLocalInvoice::CopyInvoice(qint64 InvoiceNo, qint64 BookingNo, const QString &Invoice_Type,
                                  bool &OriginalInvoicePaidByCC)
{
    // The source is read into the copy dataset beside the head, so both can be open at once. The
    // copy's bookings get a dataset of their own, since m_booking belongs to the target.
    CopyRecord(InvoiceNo, QStringLiteral("RecNo"));
    TClientDataSet &source = CopyDataset();
    m_copyBooking->SetDataSetField(Nested(source, "BookingQuery"));
    TClientDataSet &head = *MainQueryDataset();
    // The fields below can be written only while the head is being inserted or edited; a head
    // already in one of these states keeps it.
    if (head.State() != dsInsert && head.State() != dsEdit)
        head.Edit();
    // An empty Invoice_Type keeps the type of the source invoice.
    F(head, "InvoiceType_LinkCode")
        ->SetAsString(Invoice_Type.isEmpty() ? F(source, "InvoiceType_LinkCode")->AsString() : Invoice_Type);
    // The source's number is carried over only for types "R" and "A", and only with the setting
    // on. Otherwise the number in the head is left as it is.
    if ((Invoice_Type == u"R" || Invoice_Type == u"A") &&
        Settings().GetGlobalYNSetting(1, kRefundInvoiceNoDefaultSetting, false))
        F(head, "InvoiceNumber")->SetValue(F(source, "InvoiceNumber")->Value());
    for (const char *name : {"Branch_LinkNo", "RecordLocator", "InvoiceGroup", "Remarks", "ARC_LinkNo",
                             "Client_LinkNo", "HomeHost_LinkNo"})
        F(head, name)->SetValue(F(source, name)->IsNull() ? QVariant() : F(source, name)->Value());
    // A BookingNo of -1 asks for the whole invoice; any other value names the one booking to copy.
    CopyBookings(*m_copyBooking, BookingNo, BookingNo == -1, Invoice_Type, false);
    OriginalInvoicePaidByCC = false;
    // Looks through the bookings of the source invoice, not just the copied one, so a single
    // booking marked "Y" sets the flag. For types other than "R" it stays false.
    if (Invoice_Type == u"R")
        for (m_copyBooking->First(); !m_copyBooking->Eof(); m_copyBooking->Next())
            if (F(*m_copyBooking, "ClientPaidByCC")->AsString() == u"Y")
                OriginalInvoicePaidByCC = true;
}

qint64 TDMLocalInvoice::CopyBookings(TClientDataSet &SourceCDS, qint64 CopyBookingNo, bool CopyAll,
                                     const QString &TargetInvoiceType, bool SplitBooking)
{
    // Only a copy within the invoice looks at the closed period.
    const QDate eop =
        TargetInvoiceType.isEmpty() && !SplitBooking ? TSessionValues::Current().GetEOPDate() : QDate();
    return Rules().CopyBookings(SourceCDS, CopyBookingNo, CopyAll, TargetInvoiceType, SplitBooking, eop);
}

void TDMLocalInvoice::PrepareAllCDSs()
{
    Rules().PrepareAllBookings();
}

void TDMLocalInvoice::SetBookingTaxDetails(const QString &TicketNo, const QList<TTaxDetailRec> &TaxDetails,
                                           const QString &Tax1Code, const QString &Tax2Code, const QString &Tax3Code,
                                           const QString &Tax4Code, const QString &GSTCode)
{
    // Whatever matches no other code is the first tax.
    Q_UNUSED(Tax1Code);
    Rules().SetBookingTaxDetails(TicketNo, TaxDetails, Tax2Code, Tax3Code, Tax4Code, GSTCode,
                                 TSessionValues::Current().CountryVersionNo);
}

bool TDMLocalInvoice::CheckAgentPaid(qint64 BookingNo)
{
    return Rules().CheckAgentPaid(BookingNo);
}

void TDMLocalInvoice::StartTransaction()
{
    // The batch's InsertInvoice opens the record; until the commit nothing
    // reaches the server.
    m_inTrans = true;
}

void TDMLocalInvoice::RollbackTransaction()
{
    // The levels are detached before the head closes, because their rows live in its nested
    // fields. The batch's rows are dropped with the head, and a new batch has to begin with
    // InsertInvoice again.
    Unbind();
    MainQueryDataset()->Close();
    m_inTrans = false;
}

void TDMLocalInvoice::CommitTransaction()
{
    try {
        // Rows still being edited are posted from the children up to the bookings, and the head
        // comes last: a nested row has to be in its parent before the parent is posted. Levels
        // that are not open are skipped.
        for (TClientDataSet *ds : {m_taxDetail.get(), m_udid.get(), m_agentBkg.get(), m_segment.get(), m_payDtl.get(),
                                   m_payment.get(), m_booking.get()})
            if (ds->Active())
                ds->CheckBrowseMode();
        MainQueryDataset()->CheckBrowseMode();
        // The one point of the batch where the record is sent: head, bookings and payments go
        // together.
        ApplyUpdates(QStringLiteral("Invoice"));
    } catch (...) {
        // A failure in posting or sending drops the whole local record before the exception goes
        // on, so the caller cannot repeat the commit but has to build the invoice again.
        RollbackTransaction();
        throw;
    }
    m_inTrans = false;
}

void TDMLocalInvoice::InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate, qint32 BranchNo,
                                    const QString &RecordLocator, const QString &Remarks, const QString &InvoiceGroup,
                                    qint32 ARCNo, const QString &PayStatus, const QString &InvoiceType,
                                    qint64 &InvoiceNo, const QDateTime &PNRDate, const QString &ReceivedBy,
                                    qint64 HomeNo, const QString &MarketId)
{
    InvoiceRecNo = NewInvoice(InvoiceType, false);
    // InvoiceNo goes both ways: -1 asks for the next number for this type and branch and returns
    // it to the caller, any other value is used as given. A second -1 means that no number was
    // available, and nothing has been posted yet.
    if (InvoiceNo == -1) {
        InvoiceNo = GetNextInvoiceNumber(InvoiceType, BranchNo);
        if (InvoiceNo == -1)
            throw Exception(QStringLiteral("Unable To Retrieve Next Invoice Number"));
    }
    TClientDataSet &head = *MainQueryDataset();
    // These values replace the defaults NewInvoice has just written, among them the client, the
    // issue date and the branch.
    F(head, "Client_LinkNo")->SetAsLargeInt(ClientNo);
    SetDateOrNull(F(head, "IssueDate"), IssueDate);
    F(head, "Branch_LinkNo")->SetAsInteger(BranchNo);
    // An empty locator is stored as null, while empty remarks and an empty group below are stored
    // as empty text.
    SetTextOrNull(F(head, "RecordLocator"), RecordLocator);
    F(head, "Remarks")->SetAsString(Remarks);
    F(head, "InvoiceGroup")->SetAsString(InvoiceGroup);
    F(head, "PartPayAmt")->SetAsLargeInt(0);
    SetKeyOrNull(F(head, "ARC_LinkNo"), ARCNo);
    F(head, "PayStatus_LinkCode")->SetAsString(PayStatus);
    F(head, "InvoiceType_LinkCode")->SetAsString(InvoiceType);
    F(head, "InvoiceNumber")->SetAsLargeInt(InvoiceNo);
    SetDateOrNull(F(head, "PNRCreationDate"), PNRDate);
    SetTextOrNull(F(head, "ReceivedBy"), ReceivedBy);
    SetKeyOrNull(F(head, "HomeHost_LinkNo"), HomeNo);
    F(head, "MarketId")->SetAsString(MarketId);
    // The head is posted before the levels are bound again, so that the bookings added next hang
    // on the stored row.
    head.Post();
    BindRecord();
}

void TDMLocalInvoice::InsertBookingFull(qint64 &BookingNo, qint64 InvoiceNo, const TNewBookingValues &V)
{
    // BookingNo goes both ways as well: with -1 the key is made here and returned, since the
    // caller needs it for the segments, agent rows and payment details of this booking.
    if (BookingNo == -1)
        BookingNo = RecNoIndex();
    TClientDataSet &b = *m_booking;
    b.Append();
    auto text = [&](const char *Name, const QString &Value) { F(b, Name)->SetAsString(Value); };
    auto cents = [&](const char *Name, qint64 Value) { F(b, Name)->SetAsLargeInt(Value); };
    auto number = [&](const char *Name, qint32 Value) { F(b, Name)->SetAsInteger(Value); };
    auto date = [&](const char *Name, const QDate &Value) { SetDateOrNull(F(b, Name), AtMidnight(Value)); };
    // The AfterInsert handler has already given the row a key and links of its own; the caller's
    // replace them, so the key returned is the one stored.
    F(b, "BookingNo")->SetAsLargeInt(BookingNo);
    F(b, "Invoice_LinkNo")->SetAsLargeInt(InvoiceNo);
    F(b, "Vendor_LinkNo")->SetAsLargeInt(V.VendorNo);
    text("CarDesc", V.CarDesc);
    text("ConfirmNo", V.ConfirmNo);
    text("FareCode", V.FareCode);
    number("NumberInParty", V.NumInParty);
    number("NumberOfRooms", V.NumOfRooms);
    text("PassengerDept", V.PassengerDept);
    text("PassengerName", V.PassengerName);
    text("OrigTicketNo", V.OrigTicketNo);
    text("ClientRemarks", V.ClientRemarks);
    text("VendorRemarks", V.VendorRemarks);
    text("ClientPayStatus_LinkCode", V.ClientPayStatus);
    text("VendorPayStatus_LinkCode", V.VendorPayStatus);
    text("Inter_LinkCode", V.IntlInd);
    text("SubmitTo_LinkCode", V.SubmitTo);
    number("IndexNo", qint32(V.IndexNo));
    text("ValidAL", V.ValidAL.toUpper());
    text("FlownCarrier", V.FlownCarrier.toUpper());
    text("Itinerary", V.Itinerary.toUpper());
    text("TourCode", V.TourCode.toUpper());
    text("TicketDesig", V.TicketDesig.toUpper());
    date("DepartDate", V.DepartDate);
    date("FinalPayDate", V.FinalPayDate);
    date("ResubmitDate", V.ResubmitDate);
    date("ReturnDate", V.ReturnDate);
    // Type 0 means not given and becomes 1, the type a new row has by default.
    number("TicketType_LinkNo", V.TicketTypeNo == 0 ? 1 : V.TicketTypeNo);
    number("TravelType_LinkNo", V.TravelTypeNo);
    // Only bookings submitted to "A" keep ticket numbers; for the others the numbers passed in are
    // ignored and the columns cleared. BookingAfterPost relies on the same code when it looks for
    // duplicates.
    if (V.SubmitTo == u"A") {
        text("StartingTicketNo", V.StartTicketNo);
        text("EndingTicketNo", V.EndTicketNo);
    } else {
        F(b, "StartingTicketNo")->Clear();
        F(b, "EndingTicketNo")->Clear();
    }
    cents("CommAmt", V.CommAmt);
    cents("FaceValue", V.FaceValue);
    cents("FinalPayAmt", V.FinalPayAmt);
    cents("FinalPayCommAmt", V.FinalPayCommAmt);
    cents("GSTAmt", V.GSTAmt);
    cents("HighFare", V.HighFare);
    cents("LowFare", V.LowFare);
    cents("QSTAmt", V.QSTAmt);
    cents("Tax1Amt", V.Tax1Amt);
    cents("Tax2Amt", V.Tax2Amt);
    cents("Tax3Amt", V.Tax3Amt);
    cents("Tax4Amt", V.Tax4Amt);
    cents("TotalFare", V.TotalFare);
    number("CommRate", V.CommRate);
    number("GSTRate", V.GSTRate);
    number("QSTRate", V.QSTRate);
    number("Tax1Rate", V.Tax1Rate);
    number("Tax2Rate", V.Tax2Rate);
    number("Tax3Rate", V.Tax3Rate);
    number("Tax4Rate", V.Tax4Rate);
    cents("ConvTotalFare", V.ConvTotalFare);
    cents("ConvCommAmt", V.ConvCommAmt);
    cents("ConvTax1Amt", V.ConvTax1Amt);
    cents("ConvTax2Amt", V.ConvTax2Amt);
    cents("ConvTax3Amt", V.ConvTax3Amt);
    cents("ConvTax4Amt", V.ConvTax4Amt);
    cents("ConvGSTAmt", V.ConvGSTAmt);
    cents("ConvQSTAmt", V.ConvQSTAmt);
    cents("ConvFaceValue", V.ConvFaceValue);
    cents("ConvClientGSTAmt", V.ConvClientGSTAmt);
    // The rate comes scaled (10000 = 1.0000), as the column keeps it.
    number("ConvRate", qint32(qRound64(V.ConvRate)));
    text("ConvCurrCode", V.ConvCurrCode);
    cents("ClientGSTAmt", V.ClientGSTAmt);
    number("ClientGSTRate", qint32(V.ClientGSTRate));
    text("ClientPaidByCC", V.ClientPaidByCC ? QStringLiteral("Y") : QStringLiteral("N"));
    // Stored as "1" or as an empty text, not as the "Y" and "N" of the column before it.
    text("ETicketInd", V.ETicketInd ? QStringLiteral("1") : QString());
    SetTextOrNull(F(b, "QuorvelCCNo"), V.QuorvelCC);
    SetKeyOrNull(F(b, "HomeHost_LinkNo"), V.HostNo);
    text("RecordLocator", V.RecLoc);
    // What the vendor is owed, as the booking window works it out: payables,
    // vendor balances and commission matching read the stored figure.
    cents("RemitAmount", TBookingAmounts::StoredRemit(b, F(*MainQueryDataset(), "InvoiceType_LinkCode")->AsString()));
    // StoredRemit reads the amounts, submit-to and client status from the row itself, so it has to
    // stay the last assignment before the post; a column set after it would not be in the figure.
    // The post also triggers the duplicate ticket check, which may raise.
    b.Post();
    // The child levels are bound again to the booking just added, so that the inserts that follow
    // land in it.
    Rules().BindBookingChildren();
}

void TDMLocalInvoice::InsertBookingBasic(qint64 &BookingNo, qint64 IndexNo, qint64 InvoiceNo, qint64 VendorNo,
                                         qint64 TotalFare, qint64 Tax1Amt, qint32 Tax1Rate, qint64 CommAmt,
                                         qint32 CommRate, qint32 TicketTypeNo, qint32 TravelTypeNo,
                                         const QString &TicketNo, const QString &ConfirmNo, const QString &SubmitTo,
                                         const QString &ClientPayStatus, const QString &VendorPayStatus)
{
    TNewBookingValues v;
    v.IndexNo = IndexNo;
    v.VendorNo = VendorNo;
    v.TotalFare = TotalFare;
    v.Tax1Amt = Tax1Amt;
    v.Tax1Rate = Tax1Rate;
    v.CommAmt = CommAmt;
    v.CommRate = CommRate;
    v.TicketTypeNo = TicketTypeNo;
    v.TravelTypeNo = TravelTypeNo;
    v.StartTicketNo = TicketNo;
    v.ConfirmNo = ConfirmNo;
    v.SubmitTo = SubmitTo;
    v.ClientPayStatus = ClientPayStatus;
    v.VendorPayStatus = VendorPayStatus;
    // The fields not listed here keep the defaults of TNewBookingValues, and the rest of the work,
    // with the key and the remit amount, is done by InsertBookingFull.
    v.IntlInd = QStringLiteral("D");
    InsertBookingFull(BookingNo, InvoiceNo, v);
}

void TDMLocalInvoice::InsertSegment(qint64 IndexNo, qint64 Invoice_LinkNo, qint64 Booking_LinkNo,
                                    const QString &Airline, const QString &ArriveCity, const QDateTime &ArriveDateTime,
                                    const QString &Connection, const QString &DepartCity,
                                    const QDateTime &DepartDateTime, const QString &FareBasis, const QString &FlightNo,
                                    qint64 Fare, const QString &ClassOfSvc, const QString &TktDesig, qint32 Mileage,
                                    const QString &DepartCityName, const QString &ArriveCityName,
                                    const QString &RecLoc)
{
    // Tested before the append, so a refused locator leaves no half-filled segment behind. Blanks
    // around it do not count: " ABC123 " has 6 characters and passes.
    if (RecLoc.trimmed().size() > 6)
        throw Exception(QStringLiteral("Record Locator %1 Is Longer Than 6 Characters").arg(RecLoc.trimmed()));
    TClientDataSet &s = *m_segment;
    // SegmentNo comes from the AfterInsert handler. The links it took from the current booking are
    // replaced by the ones passed in.
    s.Append();
    F(s, "IndexNo")->SetAsInteger(qint32(IndexNo));
    F(s, "Invoice_LinkNo")->SetAsLargeInt(Invoice_LinkNo);
    F(s, "Booking_LinkNo")->SetAsLargeInt(Booking_LinkNo);
    F(s, "Airline")->SetAsString(Airline);
    F(s, "ArriveCity")->SetAsString(ArriveCity);
    SetDateOrNull(F(s, "ArriveDateTime"), ArriveDateTime);
    // An empty text or a single blank becomes "O"; other values are stored as they come.
    F(s, "Connection")->SetAsString(Connection.isEmpty() || Connection == u" " ? QStringLiteral("O") : Connection);
    F(s, "DepartCity")->SetAsString(DepartCity);
    SetDateOrNull(F(s, "DepartDateTime"), DepartDateTime);
    F(s, "FareBasis")->SetAsString(FareBasis);
    // Only the first four characters are kept: "12345" is stored as "1234".
    F(s, "FlightNo")->SetAsString(FlightNo.left(4));
    F(s, "Fare")->SetAsLargeInt(Fare);
    F(s, "ClassOfSvc")->SetAsString(ClassOfSvc);
    F(s, "TicketDesig")->SetAsString(TktDesig);
    F(s, "Mileage")->SetAsInteger(Mileage);
    F(s, "DepartCityName")->SetAsString(DepartCityName);
    F(s, "ArriveCityName")->SetAsString(ArriveCityName);
    // A blank locator is not written at all, so the column stays as the insert left it.
    if (!RecLoc.trimmed().isEmpty())
        F(s, "RecLoc")->SetAsString(RecLoc.trimmed());
    s.Post();
}

void TDMLocalInvoice::InsertAgentBkg(qint64 InvoiceNo, qint64 BookingNo, qint64 IndexNo, qint64 AgentNo,
                                     const QDateTime &DatePaid, const QString &Remarks, qint64 Amount, qint32 Rate,
                                     const QString &AgentStatus, const QString &AgentAction)
{
    TClientDataSet &a = *m_agentBkg;
    a.Append();
    F(a, "Invoice_LinkNo")->SetAsLargeInt(InvoiceNo);
    F(a, "Booking_LinkNo")->SetAsLargeInt(BookingNo);
    F(a, "IndexNo")->SetAsInteger(qint32(IndexNo));
    F(a, "Agent_LinkNo")->SetAsLargeInt(AgentNo);
    SetDateOrNull(F(a, "DatePaid"), DatePaid);
    F(a, "Remarks")->SetAsString(Remarks);
    F(a, "Amount")->SetAsLargeInt(Amount);
    F(a, "Rate")->SetAsInteger(Rate);
    F(a, "AgentStatus_LinkCode")->SetAsString(AgentStatus);
    SetTextOrNull(F(a, "Action_LinkCode"), AgentAction);
    // A new agent row belongs to no payment yet, even when a DatePaid is passed.
    F(a, "Payment_LinkNo")->Clear();
    a.Post();
}

void TDMLocalInvoice::InsertUDID(qint64 InvoiceNo, qint64 BookingNo, qint64 UDIDNo, const QString &UDIDVal)
{
    TClientDataSet &u = *m_udid;
    // Unlike segments and agent rows, a UDID row gets no key of its own from its handler; it
    // carries the two links and its UDIDNo.
    u.Append();
    F(u, "Invoice_LinkNo")->SetAsLargeInt(InvoiceNo);
    F(u, "Booking_LinkNo")->SetAsLargeInt(BookingNo);
    F(u, "UDIDNo")->SetAsLargeInt(UDIDNo);
    F(u, "UDID")->SetAsString(UDIDVal);
    u.Post();
}

void TDMLocalInvoice::InsertTaxDetail(qint64 BookingNo, const QString &Code, qint64 Amount)
{
    Rules().InsertTaxDetail(BookingNo, Code, Amount);
}

qint64 TDMLocalInvoice::InsertPay(int PayType, qint64 Amount, qint32 BankNo, const QDateTime &PayDate, int PayMethod,
                                  qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                                  const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                                  qint32 BranchNo)
{
    // The payment area comes later: its client module is made by name.
    if (!m_dmPayment)
        m_dmPayment = CreateRegistered(QStringLiteral("TDMServerPayment"), &DMAppServerClient());
    // The module is made by name, so its type is unknown here and the interface has to be asked
    // for. A module without it is reported like one that is not registered.
    auto *payments = dynamic_cast<TNewPaymentRows *>(m_dmPayment.get());
    if (!payments)
        throw Exception(QStringLiteral("TDMServerPayment: No Payment Module Registered"));
    const qint64 no = payments->InsertPay(*m_payment, PayType, Amount, BankNo, PayDate.date(), PayMethod, ProfileNo,
                                          Remarks, CCCkNo, SubmitTo, ProfileType, PayGroup, BranchNo);
    // The details are nested in the payment row, so they are bound again once the new payment
    // exists; InsertPayDtl then writes into that payment's level.
    BindNested(*m_payDtl, Nested(*m_payment, "PayDtlQuery"));
    return no;
}

void TDMLocalInvoice::InsertPayDtl(qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo, qint64 Amount,
                                   const QString &ProfileType)
{
    // The payment module is not created here: without an earlier InsertPay the pointer is null,
    // the cast gives null and the call raises. Whether PaymentNo names the current payment is not
    // tested here.
    auto *payments = dynamic_cast<TNewPaymentRows *>(m_dmPayment.get());
    if (!payments)
        throw Exception(QStringLiteral("A Payment Must Be Inserted Before Its Details."));
    payments->InsertPayDtl(*m_payDtl, PaymentNo, InvoiceNo, BookingNo, Amount, ProfileType);
}

QString TDMLocalInvoice::DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo)
{
    // The current booking is meant, whatever the caller passes. The number is
    // never kept deciphered on the client: the server reads it for this one
    // booking, checks the user's right and logs the view. Both module
    // generations store the booking alike; the newer one answers for one row.
    Q_UNUSED(CCRecNo);
    Q_UNUSED(ParentRecNo);
    const qint64 booking = F(*m_booking, "BookingNo")->AsLargeInt();
    const qint64 invoice = F(*m_booking, "Invoice_LinkNo")->AsLargeInt();
    // Created on the first request and reused for later ones. Both keys are read from the current
    // booking, so the cursor has to be on the row whose card is wanted.
    if (!m_cardReader)
        m_cardReader = Create<TDMLocalNewInvoice>(&DMAppServerClient());
    return m_cardReader->DecryptCCNo(booking, invoice);
}

// The base class's member templates are defined in the included .tpp. Instantiating them here puts
// their code into this unit, so others can link to it without including those definitions.
template class TInvoiceServerCalls<TDMLocalInvoice, TDMBaseLocalDSEditProvider>;
