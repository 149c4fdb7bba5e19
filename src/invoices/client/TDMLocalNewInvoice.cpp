/*
 * Fills client datasets with one invoice: a head row, its bookings nested in the head, and
 * segments, agent rows, UDIDs and tax details nested in each booking. A load or NewInvoice comes
 * first, because it opens the head and binds the nested datasets to it. New data then goes in from
 * the outside inwards: the head is posted, then a booking, then the rows below that booking, which
 * land under the booking the cursor stands on. CopyInvoice and CopyBookings follow the same path
 * with a second invoice as source, adjusting amounts, ticket numbers and statuses to the target
 * type. PrepareAllCDSs checks the ticket numbers and derives the head's pay status from the
 * bookings.
 */
#include "invoices/client/TDMLocalNewInvoice.h"
#include "invoices/client/TInvoiceServerCalls.tpp"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/datasetjson/TransportValues.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "framework/client/TSessionValues.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "invoices/client/EAbortOperation.h"
#include "invoices/client/TNewPaymentRows.h"
#include "invoices/server/TdmServerNewInvoiceMethods.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldByLiteral.h"

#include <cmath>
#include <limits>

VESKO_REGISTER_CLIENT_DM(TDMLocalNewInvoice)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}
// The cast is unchecked, so Name must be a nested dataset column.
TDataSetField *Nested(TDataSet &Ds, const char *Name)
{
    return static_cast<TDataSetField *>(F(Ds, Name));
}
// Stores null for an empty text, so that an optional column left out by the caller reads as unset.
void SetTextOrNull(TField *Field, const QString &Value)
{
    if (Value.isEmpty())
        Field->Clear();
    else
        Field->SetAsString(Value);
}
void SetDateOrNull(TField *Field, const QDate &Value)
{
    if (Value.isValid())
        Field->SetAsDate(Value);
    else
        Field->Clear();
}
// Flips the sign of an amount in place: 1500 becomes -1500. A null stays null instead of turning
// into 0. The dataset must be in insert or edit state.
void Negate(TDataSet &Ds, const char *Name)
{
    TField *f = F(Ds, Name);
    if (!f->IsNull())
        f->SetAsLargeInt(-f->AsLargeInt());
}
// Copies every column of Source's current row into Target's by position,
// except the named ones; a null clears.
void CopyColumns(TDataSet &Source, TDataSet &Target, const QStringList &Except)
{
    // Pairing by position needs the same column order on both sides; the loop ends at the shorter
    // row. Exceptions are matched against the source's column names. Nested dataset columns are
    // passed over, as CopyBookings copies their rows one by one with new links.
    for (int i = 0; i < Source.FieldCount() && i < Target.FieldCount(); ++i) {
        TField *from = Source.Fields(i);
        if (Except.contains(from->FieldName(), Qt::CaseInsensitive) || dynamic_cast<TDataSetField *>(from))
            continue;
        Target.Fields(i)->SetValue(from->IsNull() ? QVariant() : from->Value());
    }
}

// Amounts set to 0 for a target of type A or a split. commAmt, GSTAmt and QSTAmt are absent
// because they differ between the two: type A negates them, a split without type A zeroes them.
constexpr const char *ZeroedOnAdjustment[] = {
    "totalFare",     "faceValue",   "finalPayAmt", "finalPayCommAmt", "highFare",      "lowFare",
    "tax1Amt",       "tax2Amt",     "tax3Amt",     "tax4Amt",         "convTotalFare", "convCommAmt",
    "convFaceValue", "convGSTAmt",  "convQSTAmt",  "convTax1Amt",     "convTax2Amt",   "convTax3Amt",
    "convTax4Amt",   "convClientGSTAmt", "clientGSTAmt"};
// Rates zeroed together with the amounts above. GSTRate and QSTRate are not in the list and keep
// the copied value.
constexpr const char *ZeroedRates[] = {"commRate", "clientGSTRate", "tax1Rate", "tax2Rate", "tax3Rate", "tax4Rate"};
// Amounts whose sign is flipped for a target of type R. Rates are left out, since a negative
// amount over a negative base still gives the same positive rate.
constexpr const char *NegatedOnRefund[] = {
    "totalFare",   "commAmt",     "faceValue",   "finalPayAmt",   "finalPayCommAmt", "GSTAmt",
    "highFare",    "lowFare",     "QSTAmt",      "tax1Amt",       "tax2Amt",         "tax3Amt",
    "tax4Amt",     "convTotalFare", "convCommAmt", "convFaceValue", "convGSTAmt",     "convQSTAmt",
    "convTax1Amt", "convTax2Amt", "convTax3Amt", "convTax4Amt",   "convClientGSTAmt", "clientGSTAmt"};

constexpr int DefaultBranchSetting = 38;
constexpr int RefundInvoiceNoDefaultSetting = 2;
} // namespace

// Creates the nested datasets unbound; RunQuery attaches them to the head. The handlers set here
// number new rows and drive the duplicate ticket check.
TDMLocalNewInvoice::TDMLocalNewInvoice(TDMAppServerClient *ParamDMAppServerClient)
    : TInvoiceServerCalls(ParamDMAppServerClient)
{
    for (auto *ds : {&m_booking, &m_segment, &m_agentBkg, &m_udid, &m_taxDetail, &m_attachments, &m_payment,
                     &m_payDtl, &m_partPay, &m_copyBooking})
        *ds = std::make_unique<TVESKOClientDataSet>();
    // Gives a new booking its key and the next index: with a highest loaded index of 3, the next
    // insert gets 4. InsertBookingFull replaces both values with its own, but the counter still
    // advances.
    m_booking->AfterInsert = [this](TClientDataSet &Ds) {
        F(Ds, "bookingNo")->SetAsLargeInt(RecNoIndex());
        ++fBookingNoIndex;
        F(Ds, "indexNo")->SetAsInteger(fBookingNoIndex);
    };
    // Insert state and old ticket number have to be noted before the post, because afterwards the
    // row is back in browse state and its old value is gone. BookingAfterPost reads both.
    m_booking->BeforePost = [this](TClientDataSet &Ds) {
        m_bookingWasInsert = Ds.State() == dsInsert;
        m_ticketBeforeEdit = F(Ds, "startingTicketNo")->OldValue();
    };
    m_booking->AfterPost = [this](TClientDataSet &) { BookingAfterPost(); };
    m_segment->AfterInsert = [](TClientDataSet &Ds) { F(Ds, "indexNo")->SetAsInteger(0); };
    m_payment->AfterInsert = [this](TClientDataSet &Ds) { F(Ds, "paymentNo")->SetAsLargeInt(RecNoIndex()); };
}

// Detaches the nested datasets while they all still exist, so that none refers to a field of a
// dataset already destroyed.
TDMLocalNewInvoice::~TDMLocalNewInvoice()
{
    Unbind();
}

void TDMLocalNewInvoice::ConnectRemote(TTransportClient &Client)
{
    ConnectChannel(std::make_unique<TRemoteServerModuleChannel>(Client, QStringLiteral("TdmServerNewInvoice")));
}

// Goes from the innermost level outwards: payDtl hangs on a field of m_payment, and the booking's
// children on fields of m_booking, so each is released before its owner.
void TDMLocalNewInvoice::Unbind()
{
    for (auto *ds : {&m_payDtl, &m_taxDetail, &m_udid, &m_agentBkg, &m_segment, &m_copyBooking, &m_partPay,
                     &m_payment, &m_attachments, &m_booking})
        (*ds)->SetDataSetField(nullptr);
}

// Attaches the child datasets to m_booking's nested columns, so that they show and receive the
// rows of the current booking. Called again after a booking is posted or located, before its child
// rows are touched.
void TDMLocalNewInvoice::BindBookingChildren()
{
    m_segment->SetDataSetField(Nested(*m_booking, "segment"));
    m_agentBkg->SetDataSetField(Nested(*m_booking, "agentBkg"));
    m_udid->SetDataSetField(Nested(*m_booking, "UDID"));
    m_taxDetail->SetDataSetField(Nested(*m_booking, "taxDetail"));
}

// Releases the old bindings before the fetch replaces the data they point into, then binds again
// from the head downwards. m_booking has to be bound before BindBookingChildren can use its
// columns.
void TDMLocalNewInvoice::RunQuery()
{
    Unbind();
    TDMLocalBaseUpdateDataset::RunQuery();
    TClientDataSet &head = *MainQueryDataset();
    m_booking->SetDataSetField(Nested(head, "booking"));
    BindBookingChildren();
    m_attachments->SetDataSetField(Nested(head, "attachment"));
    // The payment level is the payment module's: a server without it sends none.
    if (head.FindField(QStringLiteral("payment"))) {
        m_payment->SetDataSetField(Nested(head, "payment"));
        m_payDtl->SetDataSetField(Nested(*m_payment, "payDtl"));
    }
    m_partPay->SetDataSetField(Nested(head, "partPay"));
}

// Asks about a duplicate ticket after a booking is posted, provided the check is switched on and
// the booking has submitTo code A. If the user declines, EAbortOperation reaches whoever called
// Post, so code that posts bookings must expect it.
void TDMLocalNewInvoice::BookingAfterPost()
{
    if (!CheckDupeTicketNoOnPost)
        return;
    TClientDataSet &b = *m_booking;
    if (F(b, "submitTo_LinkCode")->AsString() != u"A")
        return;
    const QString ticket = F(b, "startingTicketNo")->AsString();
    // An existing booking whose ticket did not change is not checked again. Without this, the
    // repeated posts in PrepareAllCDSs and SetBookingTaxDetails would bring the same question
    // back.
    if (!m_bookingWasInsert && m_ticketBeforeEdit.toString() == ticket)
        return;
    TClientDataSet &head = *MainQueryDataset();
    const QString type = F(head, "invoiceType_LinkCode")->AsString();
    if (!CheckDupeTicket(ticket, type, F(head, "invoiceNo")->AsLargeInt(), F(b, "bookingNo")->AsLargeInt()))
        return;
    const QString question = type == u"A" ? QStringLiteral("Duplicate Memo Number. Continue?")
                                          : QStringLiteral("Duplicate Ticket Number. Continue?");
    if (!Prompt.Ask(TClientPrompt::pkWarningOkCancel, question))
        throw EAbortOperation(QStringLiteral("Operation aborted"));
}

qint64 TDMLocalNewInvoice::LoadInvoice(qint64 RecNo, bool LogView)
{
    const qint64 result = LoadRecord(RecNo, QStringLiteral("recNo"), LogView);
    // Restarts the count so that the previous invoice's numbers do not carry over, then takes the
    // highest index found. Indexes 1, 2 and 5 give 5, and the next inserted booking gets 6; gaps
    // are not filled.
    fBookingNoIndex = 0;
    TClientDataSet &b = *m_booking;
    if (b.Active()) {
        for (b.First(); !b.Eof(); b.Next())
            fBookingNoIndex = std::max(fBookingNoIndex, F(b, "indexNo")->AsInteger());
        b.First();
    }
    return result;
}

// Starts an invoice by loading record -1 and filling in defaults. The key is a fetched record
// number, or -1 if FetchInvoiceNo is false. The head is left unposted so that callers can go on
// setting columns; InsertInvoice and CopyBookings post it.
qint64 TDMLocalNewInvoice::NewInvoice(const QString &InvoiceType, bool FetchInvoiceNo)
{
    LoadInvoice(-1, false);
    const qint64 key = FetchInvoiceNo ? GetNewRecNo() : -1;
    TClientDataSet &head = *MainQueryDataset();
    F(head, "invoiceNo")->SetAsLargeInt(key);
    F(head, "invoiceType_LinkCode")->SetAsString(InvoiceType);
    F(head, "payStatus_LinkCode")->SetAsString(QStringLiteral("O"));
    F(head, "issueDate")->SetAsDate(QDate::currentDate());
    auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
    bool ok = false;
    // The branch falls back to -1 both when the setting is absent and when its text is not a
    // number.
    const int branch = settings->GetGlobalSetting(1, DefaultBranchSetting, QStringLiteral("-1")).toInt(&ok);
    F(head, "branch_LinkNo")->SetAsInteger(ok ? branch : -1);
    fBookingNoIndex = 0;
    return key;
}

// Copies head columns and bookings of a loaded source invoice into the current head. BookingNo -1
// takes the bookings as a group, any other value just that booking. An empty Invoice_Type keeps
// the source's type. Head columns are set first, because CopyBookings posts the head.
void TDMLocalNewInvoice::CopyInvoice(qint64 InvoiceNo, qint64 BookingNo, const QString &Invoice_Type,
                                     bool &OriginalInvoicePaidByCC)
{
    CopyRecord(InvoiceNo, QStringLiteral("recNo"));
    TClientDataSet &source = CopyDataset();
    m_copyBooking->SetDataSetField(Nested(source, "booking"));
    TClientDataSet &head = *MainQueryDataset();
    // Columns can be written only in insert or edit state; a head fresh from NewInvoice may
    // already be in one and is left as it is.
    if (head.State() != dsInsert && head.State() != dsEdit)
        head.Edit();
    F(head, "invoiceType_LinkCode")
        ->SetAsString(Invoice_Type.isEmpty() ? F(source, "invoiceType_LinkCode")->AsString() : Invoice_Type);
    // Types R and A take over the source's invoice number if the setting says so; otherwise the
    // head's number is not touched.
    if (Invoice_Type == u"R" || Invoice_Type == u"A") {
        auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
        if (settings->GetGlobalYNSetting(1, RefundInvoiceNoDefaultSetting, false))
            F(head, "invoiceNumber")->SetValue(F(source, "invoiceNumber")->Value());
    }
    for (const char *name : {"branch_LinkNo", "recordLocator", "invoiceGroup", "remarks", "client_LinkNo",
                             "ARC_LinkNo", "homeHost_LinkNo"})
        F(head, name)->SetValue(F(source, name)->IsNull() ? QVariant() : F(source, name)->Value());
    // Passes the requested type, not the one stored in the head. Copying a type R invoice with an
    // empty type therefore takes the plain path and leaves its already negative amounts negative
    // instead of flipping them back.
    CopyBookings(*m_copyBooking, BookingNo, BookingNo == -1, Invoice_Type, false);
    OriginalInvoicePaidByCC = false;
    // Looks at the source invoice's bookings as a whole, not just the copied one: a single Y among
    // them is enough. For types other than R the result stays false.
    if (Invoice_Type == u"R")
        for (m_copyBooking->First(); !m_copyBooking->Eof(); m_copyBooking->Next())
            if (F(*m_copyBooking, "clientPaidByCC")->AsString() == u"Y")
                OriginalInvoicePaidByCC = true;
}

// Copies one booking, or the source's bookings as a group, into the current invoice with their
// child rows. Returns the new booking number for a single copy and 0 for a group; a number not in
// the source throws. An empty TargetInvoiceType means a plain copy, and SplitBooking takes the
// zero-amount path.
qint64 TDMLocalNewInvoice::CopyBookings(TClientDataSet &SourceCDS, qint64 CopyBookingNo, bool CopyAll,
                                        const QString &TargetInvoiceType, bool SplitBooking)
{
    TClientDataSet &head = *MainQueryDataset();
    // The nested bookings need a posted head row to belong to.
    if (head.State() == dsInsert || head.State() == dsEdit)
        head.Post();
    auto copyOne = [&]() -> qint64 {
        TClientDataSet &b = *m_booking;
        b.Insert();
        // bookingNo is left out because AfterInsert has just given the new row its own key; the
        // link to the source invoice is left out so that the row belongs to the new head.
        CopyColumns(SourceCDS, b, {QStringLiteral("invoice_LinkNo"), QStringLiteral("bookingNo")});
        // A plain copy into an invoice issued on or before the period end gets submitTo code C.
        // With a period end of 31 March, an issue date of 31 March is still caught, while 1 April
        // keeps the source's code.
        const QDate eop = TSessionValues::Current().GetEOPDate();
        if (TargetInvoiceType.isEmpty() && !SplitBooking && eop.isValid() &&
            F(head, "issueDate")->AsDate() <= eop)
            F(b, "submitTo_LinkCode")->SetAsString(QStringLiteral("C"));
        const bool tracking = F(b, "submitTo_LinkCode")->AsString() == u"C";
        // Code C, whether set above or copied, gives client pay status N, anything else O.
        // Together with the lines below this removes the source's payment traces, so the copy
        // starts unpaid.
        F(b, "clientPayStatus_LinkCode")->SetAsString(tracking ? QStringLiteral("N") : QStringLiteral("O"));
        F(b, "vendorPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
        F(b, "clientPaidByCC")->SetAsString(QStringLiteral("N"));
        F(b, "clientPaymentNo")->Clear();
        F(b, "vendorPaymentNo")->Clear();
        // A split stays with the reservation of its source; other copies lose the link.
        if (!SplitBooking)
            F(b, "reservation_LinkNo")->Clear();
        // Tested before type R, so a split gets its booking amounts zeroed, not negated, whatever
        // the target type.
        if (TargetInvoiceType == u"A" || SplitBooking) {
            for (const char *name : ZeroedOnAdjustment)
                F(b, name)->SetAsLargeInt(0);
            for (const char *name : ZeroedRates)
                F(b, name)->SetAsInteger(0);
            if (TargetInvoiceType == u"A") {
                for (const char *name : {"commAmt", "GSTAmt", "QSTAmt"})
                    Negate(b, name);
                F(b, "fareCode")->Clear();
                F(b, "ticketType_LinkNo")->SetAsInteger(5);
                // The source's ticket number moves to origTicketNo before startingTicketNo is
                // cleared; the other way round it would be lost. The copy then has no number of
                // its own, and PrepareAllCDSs rejects it under submitTo code A until one is
                // entered.
                F(b, "origTicketNo")->SetValue(F(b, "startingTicketNo")->Value());
                F(b, "startingTicketNo")->Clear();
                F(b, "endingTicketNo")->Clear();
                F(b, "clientPayStatus_LinkCode")->SetAsString(QStringLiteral("N"));
                for (const char *name : {"departDate", "returnDate", "itinerary"})
                    F(b, name)->Clear();
            } else {
                for (const char *name : {"commAmt", "GSTAmt", "QSTAmt"})
                    F(b, name)->SetAsLargeInt(0);
            }
        } else if (TargetInvoiceType == u"R") {
            // A refund mirrors the source: a totalFare of 120000 becomes -120000. The starting and
            // ending ticket numbers stay as copied.
            for (const char *name : NegatedOnRefund)
                Negate(b, name);
            F(b, "origTicketNo")->Clear();
        } else {
            // A plain copy must not reuse the source's ticket numbers. Under submitTo code A,
            // PrepareAllCDSs throws until a new one is entered.
            F(b, "startingTicketNo")->Clear();
            F(b, "endingTicketNo")->Clear();
        }
        // The booking must be posted before rows can go under it. The post also runs the duplicate
        // ticket check, and if the user declines, the exception leaves before any child row is
        // copied.
        b.Post();
        // Read after the sign changes and zeroing above, so that agent shares are worked out from
        // the copy's commission and not the source's.
        const qint64 newCommAmt = F(b, "commAmt")->IsNull() ? 0 : F(b, "commAmt")->AsLargeInt();
        BindBookingChildren();
        // One child level to copy: its nested column in the source, the bound dataset that
        // receives the rows, and the child's own key column, which is not carried over.
        struct TChild
        {
            const char *Name;
            TClientDataSet *Target;
            const char *Key;
        };
        const TChild children[] = {{"segment", m_segment.get(), "segmentNo"},
                                   {"agentBkg", m_agentBkg.get(), "agentBkgNo"},
                                   {"UDID", m_udid.get(), ""},
                                   {"taxDetail", m_taxDetail.get(), "recNo"}};
        for (const TChild &child : children) {
            const QString name = QString::fromLatin1(child.Name);
            // Type A copies take no segments, in line with the travel dates and itinerary cleared
            // above.
            if (name == u"segment" && TargetInvoiceType == u"A")
                continue;
            TClientDataSet *from = Nested(SourceCDS, child.Name)->NestedDataSet();
            for (from->First(); !from->Eof(); from->Next()) {
                TClientDataSet &to = *child.Target;
                to.Insert();
                CopyColumns(*from, to, {QStringLiteral("invoice_LinkNo"), QStringLiteral("booking_LinkNo"),
                                        QString::fromLatin1(child.Key)});
                // The copied agent has not been paid for the new booking; leaving these marks
                // would make CheckAgentPaid report it as paid.
                if (name == u"agentBkg") {
                    F(to, "datePaid")->Clear();
                    F(to, "payment_LinkNo")->Clear();
                    // With a rate, the amount is computed anew: 2500 on a commission of 10002 is
                    // 2500.5, stored as 2501, and on -10002 it is -2501. Without a rate, type A
                    // gets 0, type R flips the copied amount, and other copies keep it.
                    const qint64 rate = F(to, "rate")->IsNull() ? 0 : F(to, "rate")->AsLargeInt();
                    if (rate != 0)
                        // Rate has four decimals: 2500 is 25 %; half away from zero.
                        F(to, "amount")->SetAsLargeInt(qint64(Misc::RoundHalfAway(double(rate) / 10000.0 * double(newCommAmt))));
                    else if (TargetInvoiceType == u"A")
                        F(to, "amount")->SetAsLargeInt(0);
                    else if (TargetInvoiceType == u"R")
                        Negate(to, "amount");
                } else if (name == u"taxDetail" && TargetInvoiceType == u"R") {
                    Negate(to, "amount");
                }
                to.Post();
            }
        }
        return F(b, "bookingNo")->AsLargeInt();
    };
    if (CopyAll) {
        for (SourceCDS.First(); !SourceCDS.Eof(); SourceCDS.Next()) {
            // Type A takes just the bookings with submitTo code A or S. This filter applies to the
            // group copy; a booking asked for by number is copied whatever its code.
            const QString submitTo = F(SourceCDS, "submitTo_LinkCode")->AsString();
            if (TargetInvoiceType == u"A" && submitTo != u"A" && submitTo != u"S")
                continue;
            copyOne();
        }
        return 0;
    }
    // copyOne reads the source's current row, so the cursor has to stand on the wanted booking
    // when it is called.
    for (SourceCDS.First(); !SourceCDS.Eof(); SourceCDS.Next())
        if (F(SourceCDS, "bookingNo")->AsLargeInt() == CopyBookingNo)
            return copyOne();
    throw Exception(QStringLiteral("Booking Not Found"));
}

// Checks and settles the invoice once its bookings are entered. A booking with submitTo code A and
// no ticket number throws, before the head is changed. Each booking is posted again, which runs
// its post handlers.
void TDMLocalNewInvoice::PrepareAllCDSs()
{
    TClientDataSet &head = *MainQueryDataset();
    TClientDataSet &b = *m_booking;
    const QString type = F(head, "invoiceType_LinkCode")->AsString();
    bool someOpen = false, someClosed = false;
    for (b.First(); !b.Eof(); b.Next()) {
        if (F(b, "submitTo_LinkCode")->AsString() == u"A" && F(b, "startingTicketNo")->AsString().isEmpty())
            throw Exception(type == u"A" ? QStringLiteral("Memo Number Is Missing.")
                                         : QStringLiteral("Ticket Number Is Missing."));
        b.Edit();
        b.Post();
        const QString status = F(b, "clientPayStatus_LinkCode")->AsString();
        someOpen = someOpen || status == u"O";
        someClosed = someClosed || status == u"C";
    }
    // Status V is kept. The return comes after the loop, so the ticket check applies to such
    // invoices too.
    if (F(head, "payStatus_LinkCode")->AsString() == u"V")
        return;
    // One open booking or a part payment other than 0 makes the invoice O. Bookings O and C give
    // O; C and N give C; N alone, or no bookings at all, gives N. Bookings that are all C still
    // give O while partPayAmt is 500.
    const bool partPaid = !F(head, "partPayAmt")->IsNull() && F(head, "partPayAmt")->AsLargeInt() != 0;
    if (head.State() != dsInsert && head.State() != dsEdit)
        head.Edit();
    F(head, "payStatus_LinkCode")
        ->SetAsString(someOpen || partPaid ? QStringLiteral("O") : someClosed ? QStringLiteral("C") : QStringLiteral("N"));
    head.Post();
}

// Tells whether any agent row of the booking carries a payment link or a paid date. It filters
// m_booking down to that booking and clears the filter at the end, so callers should not rely on a
// filter of their own. Numbers of 0 or below return false at once.
bool TDMLocalNewInvoice::CheckAgentPaid(qint64 BookingNo)
{
    if (BookingNo <= 0)
        return false;
    TClientDataSet &b = *m_booking;
    const QVariant current = F(b, "bookingNo")->Value();
    bool paid = false;
    b.SetFilter(QStringLiteral("bookingNo=") + QString::number(BookingNo));
    b.SetFiltered(true);
    try {
        TClientDataSet &agents = *m_agentBkg;
        // Standing on the booking is what makes m_agentBkg show its agents, hence the outer loop
        // even though the filter leaves one booking number.
        for (b.First(); !b.Eof() && !paid; b.Next())
            for (agents.First(); !agents.Eof() && !paid; agents.Next())
                paid = !F(agents, "payment_LinkNo")->IsNull() || !F(agents, "datePaid")->IsNull();
    } catch (...) {
        // The filter goes first, since Locate could not find the caller's booking while it is
        // hidden. The same cleanup runs on the normal path, so the cursor returns to where it was
        // either way.
        b.SetFiltered(false);
        b.SetFilter(QString());
        b.Locate(QStringLiteral("bookingNo"), current);
        throw;
    }
    b.SetFiltered(false);
    b.SetFilter(QString());
    b.Locate(QStringLiteral("bookingNo"), current);
    return paid;
}

// Null if the local server object is absent or of another type, so the result needs a test before
// use.
TdmServerNewInvoiceMethods *TDMLocalNewInvoice::Server() const
{
    return dynamic_cast<TdmServerNewInvoiceMethods *>(LocalAppServer());
}
















// Creates and posts an invoice head from plain values. InvoiceNo is both input and output: -1
// draws the next number for the type and branch, any other value is used as given. InvoiceRecNo
// comes back as -1, because NewInvoice is told not to fetch a key. ARCNo and HomeNo of -1 are
// stored as null.
void TDMLocalNewInvoice::InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDate &IssueDate, qint32 BranchNo,
                                       const QString &RecordLocator, const QString &Remarks,
                                       const QString &InvoiceGroup, qint32 ARCNo, const QString &PayStatus,
                                       const QString &InvoiceType, qint64 &InvoiceNo, const QDate &PNRDate,
                                       const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId)
{
    InvoiceRecNo = NewInvoice(InvoiceType, false);
    // Drawn before the columns below are filled; if no number is available, the exception leaves
    // the head unposted.
    if (InvoiceNo == -1) {
        InvoiceNo = GetNextInvoiceNumber(InvoiceType, BranchNo);
        if (InvoiceNo == -1)
            throw Exception(QStringLiteral("Unable To Retrieve Next Invoice Number"));
    }
    TClientDataSet &head = *MainQueryDataset();
    F(head, "client_LinkNo")->SetAsLargeInt(ClientNo);
    F(head, "issueDate")->SetAsDate(IssueDate);
    F(head, "branch_LinkNo")->SetAsInteger(BranchNo);
    SetTextOrNull(F(head, "recordLocator"), RecordLocator);
    F(head, "remarks")->SetAsString(Remarks);
    F(head, "invoiceGroup")->SetAsString(InvoiceGroup);
    F(head, "partPayAmt")->SetAsLargeInt(0);
    if (ARCNo == -1)
        F(head, "ARC_LinkNo")->Clear();
    else
        F(head, "ARC_LinkNo")->SetAsInteger(ARCNo);
    // Replaces the O that NewInvoice set as default; issue date and branch above are overridden in
    // the same way.
    F(head, "payStatus_LinkCode")->SetAsString(PayStatus);
    F(head, "invoiceType_LinkCode")->SetAsString(InvoiceType);
    F(head, "invoiceNumber")->SetAsLargeInt(InvoiceNo);
    SetDateOrNull(F(head, "PNRCreationDate"), PNRDate);
    SetTextOrNull(F(head, "receivedBy"), ReceivedBy);
    if (HomeNo == -1)
        F(head, "homeHost_LinkNo")->Clear();
    else
        F(head, "homeHost_LinkNo")->SetAsLargeInt(HomeNo);
    F(head, "marketId")->SetAsString(MarketId);
    head.Post();
    // Binds the bookings to the head just posted, ready for InsertBookingFull.
    m_booking->SetDataSetField(Nested(head, "booking"));
}

// Adds one booking to the current invoice and leaves it current, so the segment, agent, UDID and
// tax inserts that follow go under it. A BookingNo of -1 is replaced by a new number, which the
// caller gets back. Amounts and rates are stored as given; nothing is calculated or cross-checked
// here.
void TDMLocalNewInvoice::InsertBookingFull(qint64 &BookingNo, const TNewBookingValues &V)
{
    if (BookingNo == -1)
        BookingNo = RecNoIndex();
    TClientDataSet &b = *m_booking;
    b.Insert();
    auto text = [&](const char *Name, const QString &Value) { F(b, Name)->SetAsString(Value); };
    auto cents = [&](const char *Name, qint64 Value) { F(b, Name)->SetAsLargeInt(Value); };
    auto number = [&](const char *Name, qint32 Value) { F(b, Name)->SetAsInteger(Value); };
    F(b, "bookingNo")->SetAsLargeInt(BookingNo);
    F(b, "vendor_LinkNo")->SetAsLargeInt(V.VendorNo);
    text("carDesc", V.CarDesc);
    text("confirmNo", V.ConfirmNo);
    text("fareCode", V.FareCode);
    SetDateOrNull(F(b, "departDate"), V.DepartDate);
    SetDateOrNull(F(b, "finalPayDate"), V.FinalPayDate);
    SetDateOrNull(F(b, "resubmitDate"), V.ResubmitDate);
    SetDateOrNull(F(b, "returnDate"), V.ReturnDate);
    number("numberInParty", V.NumInParty);
    number("numberOfRooms", V.NumOfRooms);
    // A ticket type of 0 counts as not given and becomes 1.
    number("ticketType_LinkNo", V.TicketTypeNo == 0 ? 1 : V.TicketTypeNo);
    number("travelType_LinkNo", V.TravelTypeNo);
    text("passengerDept", V.PassengerDept);
    text("passengerName", V.PassengerName);
    text("validAL", V.ValidAL.toUpper());
    text("origTicketNo", V.OrigTicketNo);
    // Ticket numbers are kept just for submitTo code A; for other codes they are cleared even if
    // the caller passed some.
    if (V.SubmitTo == u"A") {
        text("startingTicketNo", V.StartTicketNo);
        text("endingTicketNo", V.EndTicketNo);
    } else {
        F(b, "startingTicketNo")->Clear();
        F(b, "endingTicketNo")->Clear();
    }
    number("indexNo", qint32(V.IndexNo));
    text("clientRemarks", V.ClientRemarks);
    text("vendorRemarks", V.VendorRemarks);
    text("flownCarrier", V.FlownCarrier.toUpper());
    text("itinerary", V.Itinerary.toUpper());
    cents("commAmt", V.CommAmt);
    cents("faceValue", V.FaceValue);
    cents("finalPayAmt", V.FinalPayAmt);
    cents("finalPayCommAmt", V.FinalPayCommAmt);
    cents("GSTAmt", V.GSTAmt);
    cents("highFare", V.HighFare);
    cents("lowFare", V.LowFare);
    cents("QSTAmt", V.QSTAmt);
    cents("tax1Amt", V.Tax1Amt);
    cents("tax2Amt", V.Tax2Amt);
    cents("tax3Amt", V.Tax3Amt);
    cents("tax4Amt", V.Tax4Amt);
    cents("totalFare", V.TotalFare);
    number("commRate", V.CommRate);
    number("GSTRate", V.GSTRate);
    number("QSTRate", V.QSTRate);
    number("tax1Rate", V.Tax1Rate);
    number("tax2Rate", V.Tax2Rate);
    number("tax3Rate", V.Tax3Rate);
    number("tax4Rate", V.Tax4Rate);
    text("clientPayStatus_LinkCode", V.ClientPayStatus);
    text("vendorPayStatus_LinkCode", V.VendorPayStatus);
    text("inter_LinkCode", V.IntlInd);
    text("submitTo_LinkCode", V.SubmitTo);
    text("clientPaidByCC", V.ClientPaidByCC ? QStringLiteral("Y") : QStringLiteral("N"));
    text("tourCode", V.TourCode.toUpper());
    text("ticketDesig", V.TicketDesig.toUpper());
    text("ETicketInd", V.ETicketInd ? QStringLiteral("1") : QString());
    cents("convTotalFare", V.ConvTotalFare);
    cents("convCommAmt", V.ConvCommAmt);
    cents("convTax1Amt", V.ConvTax1Amt);
    cents("convTax2Amt", V.ConvTax2Amt);
    cents("convTax3Amt", V.ConvTax3Amt);
    cents("convTax4Amt", V.ConvTax4Amt);
    cents("convGSTAmt", V.ConvGSTAmt);
    cents("convQSTAmt", V.ConvQSTAmt);
    cents("convFaceValue", V.ConvFaceValue);
    cents("convClientGSTAmt", V.ConvClientGSTAmt);
    // A rate column of whole units (ten-thousandths) takes the rate rounded.
    if (F(b, "convRate")->DataType() == ftFloat)
        F(b, "convRate")->SetAsFloat(V.ConvRate);
    else
        F(b, "convRate")->SetAsLargeInt(qRound64(V.ConvRate));
    text("convCurrCode", V.ConvCurrCode);
    cents("clientGSTAmt", V.ClientGSTAmt);
    F(b, "clientGSTRate")->SetAsLargeInt(V.ClientGSTRate);
    SetTextOrNull(F(b, "quorvelCCNo"), V.QuorvelCC);
    if (V.HostNo == -1)
        F(b, "homeHost_LinkNo")->Clear();
    else
        F(b, "homeHost_LinkNo")->SetAsLargeInt(V.HostNo);
    text("recordLocator", V.RecLoc);
    // Posting may raise EAbortOperation from the duplicate ticket check. The children are bound
    // only after it succeeds.
    b.Post();
    BindBookingChildren();
}

// Short form of InsertBookingFull; values without a parameter keep the defaults of
// TNewBookingValues. TicketNo is passed on as the starting number and is therefore stored only if
// SubmitTo is A.
void TDMLocalNewInvoice::InsertBookingBasic(qint64 &BookingNo, qint64 IndexNo, qint64 VendorNo, qint64 TotalFare,
                                            qint64 Tax1Amt, qint32 Tax1Rate, qint64 CommAmt, qint32 CommRate,
                                            qint32 TicketTypeNo, qint32 TravelTypeNo, const QString &TicketNo,
                                            const QString &ConfirmNo, const QString &SubmitTo,
                                            const QString &ClientPayStatus, const QString &VendorPayStatus)
{
    TNewBookingValues v;
    v.IndexNo = IndexNo;
    v.VendorNo = VendorNo;
    v.StartTicketNo = TicketNo;
    v.ConfirmNo = ConfirmNo;
    v.TotalFare = TotalFare;
    v.Tax1Amt = Tax1Amt;
    v.CommAmt = CommAmt;
    v.Tax1Rate = Tax1Rate;
    v.CommRate = CommRate;
    v.TicketTypeNo = TicketTypeNo;
    v.TravelTypeNo = TravelTypeNo;
    v.SubmitTo = SubmitTo;
    v.ClientPayStatus = ClientPayStatus;
    v.VendorPayStatus = VendorPayStatus;
    v.IntlInd = QStringLiteral("D");
    InsertBookingFull(BookingNo, v);
}

// Adds a segment under the current booking, which must already be posted. Invalid date-times are
// stored as null.
void TDMLocalNewInvoice::InsertSegment(qint64 IndexNo, const QString &Airline, const QString &ArriveCity,
                                       const QDateTime &ArriveDateTime, const QString &Connection,
                                       const QString &DepartCity, const QDateTime &DepartDateTime,
                                       const QString &FareBasis, const QString &FlightNo, qint64 Fare,
                                       const QString &ClassOfSvc, const QString &TktDesig, qint32 Mileage)
{
    TClientDataSet &s = *m_segment;
    s.Insert();
    F(s, "indexNo")->SetAsInteger(int(IndexNo));
    F(s, "airline")->SetAsString(Airline);
    F(s, "arriveCity")->SetAsString(ArriveCity);
    ArriveDateTime.isValid() ? F(s, "arriveDateTime")->SetAsDateTime(ArriveDateTime) : F(s, "arriveDateTime")->Clear();
    // A missing or single-blank connection is stored as O.
    F(s, "connection")->SetAsString(Connection.isEmpty() || Connection == u" " ? QStringLiteral("O") : Connection);
    F(s, "departCity")->SetAsString(DepartCity);
    DepartDateTime.isValid() ? F(s, "departDateTime")->SetAsDateTime(DepartDateTime) : F(s, "departDateTime")->Clear();
    F(s, "fareBasis")->SetAsString(FareBasis);
    // Keeps the first four characters: 12345 becomes 1234.
    F(s, "flightNo")->SetAsString(FlightNo.left(4));
    F(s, "fare")->SetAsLargeInt(Fare);
    F(s, "classOfSvc")->SetAsString(ClassOfSvc);
    F(s, "ticketDesig")->SetAsString(TktDesig);
    F(s, "mileage")->SetAsInteger(Mileage);
    s.Post();
}

// Adds an agent row under the current booking. Amount is stored as passed and not derived from
// Rate, unlike in CopyBookings. The payment link starts empty, so CheckAgentPaid sees the row as
// paid only if DatePaid is valid.
void TDMLocalNewInvoice::InsertAgentBkg(qint64 IndexNo, qint64 AgentNo, const QDate &DatePaid, const QString &Remarks,
                                        qint64 Amount, qint32 Rate, const QString &AgentStatus,
                                        const QString &AgentAction)
{
    TClientDataSet &a = *m_agentBkg;
    a.Insert();
    F(a, "indexNo")->SetAsInteger(int(IndexNo));
    F(a, "agent_LinkNo")->SetAsLargeInt(AgentNo);
    SetDateOrNull(F(a, "datePaid"), DatePaid);
    F(a, "remarks")->SetAsString(Remarks);
    F(a, "amount")->SetAsLargeInt(Amount);
    F(a, "rate")->SetAsInteger(Rate);
    F(a, "agentStatus_LinkCode")->SetAsString(AgentStatus);
    SetTextOrNull(F(a, "action_LinkCode"), AgentAction);
    F(a, "payment_LinkNo")->Clear();
    a.Post();
}

// Adds a row under the current booking without looking for an existing one with the same UDIDNo.
void TDMLocalNewInvoice::InsertUDID(qint64 UDIDNo, const QString &UDIDVal)
{
    TClientDataSet &u = *m_udid;
    u.Insert();
    F(u, "UDIDNo")->SetAsLargeInt(UDIDNo);
    F(u, "UDID")->SetAsString(UDIDVal);
    u.Post();
}

// Adds a tax row under the current booking, with blanks trimmed from the code. It leaves the
// booking's own tax amounts alone; SetBookingTaxDetails keeps those in step.
void TDMLocalNewInvoice::InsertTaxDetail(const QString &Code, qint64 Amount)
{
    TClientDataSet &t = *m_taxDetail;
    t.Insert();
    F(t, "code")->SetAsString(Misc::TrimBlanks(Code));
    F(t, "amount")->SetAsLargeInt(Amount);
    t.Post();
}

// Adds a payment through the payment module, which is created on the first call and kept for later
// ones. A module that does not offer TNewPaymentRows throws. m_payment must be bound, which
// RunQuery does only if the server sends a payment level.
qint64 TDMLocalNewInvoice::InsertPay(int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate, int PayMethod,
                                     qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                                     const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                                     qint32 BranchNo)
{
    if (!m_dmPayment)
        m_dmPayment = CreateRegistered(QStringLiteral("TDMServerNewPayment"), &DMAppServerClient());
    auto *payments = dynamic_cast<TNewPaymentRows *>(m_dmPayment.get());
    if (!payments)
        throw Exception(QStringLiteral("TDMServerNewPayment: No Payment Module Registered"));
    const qint64 no = payments->InsertPay(*m_payment, PayType, Amount, BankNo, PayDate, PayMethod, ProfileNo, Remarks,
                                          CCCkNo, SubmitTo, ProfileType, PayGroup, BranchNo);
    // Binds the details to the payment just added, so that InsertPayDtl writes beneath it.
    m_payDtl->SetDataSetField(Nested(*m_payment, "payDtl"));
    return no;
}

// Depends on the module InsertPay created: before the first payment the pointer is null, the cast
// gives null, and the call throws.
void TDMLocalNewInvoice::InsertPayDtl(qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo, qint64 Amount,
                                      const QString &ProfileType)
{
    auto *payments = dynamic_cast<TNewPaymentRows *>(m_dmPayment.get());
    if (!payments)
        throw Exception(QStringLiteral("A Payment Must Be Inserted Before Its Details."));
    payments->InsertPayDtl(*m_payDtl, PaymentNo, InvoiceNo, BookingNo, Amount, ProfileType);
}

// Replaces the tax rows of one booking and rebuilds its tax totals from them. The first booking
// with the ticket number is used, or simply the first booking if TicketNo is empty. If none
// matches, it returns without changing anything.
void TDMLocalNewInvoice::SetBookingTaxDetails(const QString &TicketNo, const TTaxDetailRecArray &TaxDetails,
                                              const QString &Tax1Code, const QString &Tax2Code,
                                              const QString &Tax3Code, const QString &Tax4Code,
                                              const QString &GSTCode)
{
    TClientDataSet &b = *m_booking;
    bool found = false;
    for (b.First(); !b.Eof(); b.Next())
        if (TicketNo.isEmpty() || F(b, "startingTicketNo")->AsString() == TicketNo) {
            found = true;
            break;
        }
    if (!found)
        return;
    BindBookingChildren();
    TClientDataSet &taxes = *m_taxDetail;
    // Delete moves on to the following row by itself; a Next here would skip every second one.
    for (taxes.First(); !taxes.Eof();)
        taxes.Delete();
    b.Edit();
    // The loop below adds onto these totals, so they have to start at 0. That way a second call
    // replaces the earlier result instead of doubling it.
    for (const char *name : {"tax1Amt", "tax2Amt", "tax3Amt", "tax4Amt", "clientGSTAmt"})
        F(b, name)->SetAsLargeInt(0);
    for (const char *name : {"tax1Rate", "tax2Rate", "tax3Rate", "tax4Rate"})
        F(b, name)->SetAsInteger(0);
    b.Post();
    const int country = TSessionValues::Current().CountryVersionNo;
    // Looks for the code anywhere in the configured text, so AB is found in "AB,CD", and so is A.
    // The test for an empty code is needed because every text contains the empty string.
    auto within = [](const QString &Code, const QString &Configured) {
        return !Code.isEmpty() && Configured.contains(Code);
    };
    for (const TTaxDetailRec &tax : TaxDetails) {
        InsertTaxDetail(tax.Code, tax.Amount);
        const QString code = Misc::TrimBlanks(tax.Code);
        // The first match wins, in the order GST, tax 4, tax 3, tax 2; a code found in none goes
        // to tax 1. GST is considered only for country versions 2 to 8. With Tax2Code "AB" and no
        // other match, rows of AB 500, AB 250 and ZZ 100 give tax2Amt 750 and tax1Amt 100.
        const char *target = "tax1Amt";
        if (country >= 2 && country <= 8 && within(code, GSTCode))
            target = "clientGSTAmt";
        else if (within(tax.Code, Tax4Code))
            target = "tax4Amt";
        else if (within(tax.Code, Tax3Code))
            target = "tax3Amt";
        else if (within(tax.Code, Tax2Code))
            target = "tax2Amt";
        Q_UNUSED(Tax1Code);
        b.Edit();
        F(b, target)->SetAsLargeInt(F(b, target)->AsLargeInt() + tax.Amount);
        b.Post();
    }
}

// Generates the base template's members in this unit, which includes their definitions from the
// .tpp; units that see just the declarations link against these.
template class TInvoiceServerCalls<TDMLocalNewInvoice, TDMLocalBaseUpdateDataset>;
