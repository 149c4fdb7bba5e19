/*
 * Applies an incoming record to invoices that already exist, either as an update of those sharing
 * its locator or as an append to a single one. An update finds and sorts the invoices, loads and
 * changes them in memory, and starts saving when all are ready. Set leaves an undo trail for each
 * invoice, and Restore replays that trail on a fresh load when a later save fails. The set of
 * hotel and car travel types is shared state, filled at the start of an update before bookings are
 * voided or added.
 */
#include "interface/client/TInterfaceInvoiceUpdate.h"

#include "framework/client/SessionRoutines.h"
#include "interface/client/TDMLocalInterface.h"
#include "interface/client/TInterfacePayments.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldByLiteral.h"
#include "platform/dataset/Params.h"
#include "setup/client/TdmLocalGlobal.h"

#include <algorithm>

namespace
{
// Message log values of an update: source 1 (interface processing), type 2
// (warning); category 1 bookings, 3 segments.
constexpr qint32 kMsgSource = 1;
constexpr qint32 kMsgType = 2;
constexpr qint32 kBookingCategory = 1;
constexpr qint32 kSegmentCategory = 3;

TField *F(TClientDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

QDateTime AtMidnight(const QDate &D)
{
    return QDateTime(D, QTime(0, 0));
}

// The record's locator as invoices are written with it.
QString RecordLocator(const TransHdrRec &Hdr)
{
    // Six characters in upper case, so "abc123xyz" becomes "ABC123". The update search and the
    // append check both build their locator here and so look for the same text.
    return Hdr.TPNRId.left(6).toUpper();
}
} // namespace

TInterfaceInvoiceUpdate::TInterfaceInvoiceUpdate(TDMLocalInterface &Owner) : m_owner(Owner) {}

TInterfaceInvoiceUpdate::~TInterfaceInvoiceUpdate() = default;

// Returns the invoices oldest first. Update_Invoice depends on that order: it treats the last
// element as the latest invoice, puts new bookings there and saves in list order.
QList<TInterfaceInvoiceUpdate::TFound> TInterfaceInvoiceUpdate::FindByLocator()
{
    QList<TFound> found;
    const QString locator = RecordLocator(m_owner.TransHdr);
    // A blank locator counts as no match and runs no query, so Update_Invoice answers -1.
    if (locator.trimmed().isEmpty())
        return found;
    auto query = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceQuery>(&m_owner.DMAppServerClient());
    query->PrepareQuery();
    query->ParamByName(QStringLiteral("recordLocator")).SetAsString(locator);
    query->RunQuery();
    TClientDataSet &rows = *query->GetMainQueryDataset();
    if (!rows.Active())
        return found;
    for (rows.First(); !rows.Eof(); rows.Next())
        found.append(TFound{F(rows, "invoiceNo")->AsLargeInt(), F(rows, "issueDate")->AsDateTime().date(),
                            F(rows, "client_LinkNo")->AsLargeInt()});
    // Equal issue dates fall back to the invoice key: of keys 12 and 9 issued on the same day, 9
    // comes first and 12 counts as the later one.
    std::stable_sort(found.begin(), found.end(), [](const TFound &A, const TFound &B) {
        return A.IssueDate != B.IssueDate ? A.IssueDate < B.IssueDate : A.InvoiceNo < B.InvoiceNo;
    });
    return found;
}

// Changes one field of the dataset's current row and records how to reverse it. The row is left in
// edit state, so several calls can share one edit; the caller must post it before moving on.
void TInterfaceInvoiceUpdate::Set(TPrepared &P, TClientDataSet &Ds, TUndo::TLevel Level, const char *Field,
                                  const QVariant &Value)
{
    TField *f = F(Ds, Field);
    // An equal value causes neither an undo entry nor an edit. That is why callers check for
    // dsEdit before they post.
    if (f->Value() == Value)
        return;
    TUndo u;
    u.Level = Level;
    if (Level == TUndo::Booking)
        u.Key = F(Ds, "BookingNo")->AsLargeInt();
    else if (Level == TUndo::Segment)
        u.Key = F(Ds, "SegmentNo")->AsLargeInt();
    else {
        // A UDID number can occur on more than one booking, so the row is identified by booking
        // and number together.
        u.Key = F(Ds, "Booking_LinkNo")->AsLargeInt();
        u.Key2 = F(Ds, "UDIDNo")->AsLargeInt();
    }
    u.Field = QString::fromLatin1(Field);
    // The old value has to be taken before SetValue below overwrites it.
    u.Old = f->Value();
    P.Undo.append(u);
    if (Ds.State() != dsEdit && Ds.State() != dsInsert)
        Ds.Edit();
    f->SetValue(Value);
}

// Each message goes to the message log at once and also into the caller's list. The line break is
// put only between messages, so the list neither starts nor ends with one.
void TInterfaceInvoiceUpdate::AddMessage(QString &MsgList, const QString &Msg, qint32 Category, qint64 Source_RecNo)
{
    m_owner.Log_Interface_Msg(Msg, kMsgSource, kMsgType, Category, Source_RecNo);
    if (!MsgList.isEmpty())
        MsgList += QStringLiteral("\r\n");
    MsgList += Msg;
}

// Voids the hotel and car bookings whose submit code is C and whose vendor status is still O, and
// returns how many. m_hotelCarTypes must be filled first, because an empty set matches no booking.
qint32 TInterfaceInvoiceUpdate::VoidHotelCarBookings(TPrepared &P, QString &MsgList, qint64 Source_RecNo)
{
    // Voided in the loaded invoice rather than on the server at once, so
    // that the void is saved with the rest of the update or not at all.
    const QDate issued = WordToDate(m_owner.TransHdr.TIsuDt);
    TClientDataSet &b = P.Invoice->BookingCDS();
    qint32 voided = 0;
    if (!b.Active())
        return 0;
    for (b.First(); !b.Eof(); b.Next()) {
        if (F(b, "SubmitTo_LinkCode")->AsString() != QLatin1String("C") ||
            F(b, "VendorPayStatus_LinkCode")->AsString() != QLatin1String("O") ||
            !m_hotelCarTypes.contains(F(b, "TravelType_LinkNo")->AsInteger()))
            continue;
        TField *depart = F(b, "DepartDate");
        const QDate departs = depart->IsNull() ? QDate() : depart->AsDateTime().date();
        // A booking that departed before the issue date stays as it is and is reported. Issued on
        // the 10th, a departure on the 9th is kept while one on the 10th is voided. If either date
        // is unknown, the check does not hold the void back.
        if (departs.isValid() && issued.isValid() && issued > departs) {
            AddMessage(MsgList,
                       QStringLiteral("Existing Hotel/Car Bookings Not Voided because Depart Date (%1) is Prior to HU "
                                      "Invoice Issue Date (%2)")
                           .arg(SessionRoutines::DateToText(departs), SessionRoutines::DateToText(issued)),
                       kBookingCategory, Source_RecNo);
            continue;
        }
        Set(P, b, TUndo::Booking, "ClientPayStatus_LinkCode", QStringLiteral("V"));
        Set(P, b, TUndo::Booking, "VendorPayStatus_LinkCode", QStringLiteral("V"));
        // The vendor status was O to get here, so setting it to V has put the row in edit state
        // and Post needs no check.
        b.Post();
        ++voided;
    }
    return voided;
}

// Copies flight, airline and times from the record's segments to the invoice's segments with the
// same city pair, ignoring case. The result counts matched rows, including those whose values
// already agreed.
qint32 TInterfaceInvoiceUpdate::UpdateAirSegments(TPrepared &P, QString &MsgList, qint64 Source_RecNo)
{
    qint32 changed = 0;
    TClientDataSet &b = P.Invoice->BookingCDS();
    TClientDataSet &s = P.Invoice->SegmentCDS();
    for (const TBookingRec &rec : m_owner.Bookings()) {
        // Only the first segment's departure decides for the whole booking. With issue day 100, a
        // first departure on day 100 is skipped without a message, and one on day 101 is
        // processed.
        if (rec.SegmentList.isEmpty() || m_owner.TransHdr.TIsuDt >= rec.SegmentList.first().DepartDate)
            continue;
        for (const TSegmentRec &seg : rec.SegmentList) {
            const QString from = seg.DepartCity.toUpper();
            const QString to = seg.ArriveCity.toUpper();
            // Counted per record segment over all bookings of this invoice, so a message appears
            // only when none of them has the city pair.
            qint32 matched = 0;
            if (b.Active())
                for (b.First(); !b.Eof(); b.Next()) {
                    if (!s.Active())
                        continue;
                    for (s.First(); !s.Eof(); s.Next()) {
                        if (F(s, "DepartCity")->AsString().toUpper() != from ||
                            F(s, "ArriveCity")->AsString().toUpper() != to)
                            continue;
                        Set(P, s, TUndo::Segment, "FlightNo", QString::number(seg.FlightNo));
                        Set(P, s, TUndo::Segment, "Airline", seg.Airline);
                        Set(P, s, TUndo::Segment, "DepartDateTime", WordToDateTime(seg.DepartDate, seg.DepartTime));
                        Set(P, s, TUndo::Segment, "ArriveDateTime", WordToDateTime(seg.ArriveDate, seg.ArriveTime));
                        // If all four values were equal, Set never started an edit and there is
                        // nothing to post.
                        if (s.State() == dsEdit)
                            s.Post();
                        ++matched;
                    }
                }
            changed += matched;
            if (matched == 0)
                AddMessage(MsgList,
                           QStringLiteral("Air Segment Not Updated Because No Segments With Specified Depart/Arrive "
                                          "Cities (%1) Could Be Found.")
                               .arg(seg.DepartCity + QLatin1Char('/') + seg.ArriveCity),
                           kSegmentCategory, Source_RecNo);
        }
    }
    return changed;
}

// Derives each booking's dates from its segments: the earliest departure and the latest arrival.
// It must run after UpdateAirSegments, since it reads the segment times that method has just
// written. Segments leaving on the 3rd and 7th and arriving on the 3rd and 8th give 3rd to 8th.
void TInterfaceInvoiceUpdate::UpdateBookingDates(TPrepared &P)
{
    TClientDataSet &b = P.Invoice->BookingCDS();
    TClientDataSet &s = P.Invoice->SegmentCDS();
    if (!b.Active())
        return;
    for (b.First(); !b.Eof(); b.Next()) {
        QDate first, last;
        if (s.Active())
            for (s.First(); !s.Eof(); s.Next()) {
                TField *d = F(s, "DepartDateTime");
                TField *a = F(s, "ArriveDateTime");
                if (!d->IsNull() && (!first.isValid() || d->AsDateTime().date() < first))
                    first = d->AsDateTime().date();
                if (!a->IsNull() && (!last.isValid() || a->AsDateTime().date() > last))
                    last = a->AsDateTime().date();
            }
        TField *depart = F(b, "DepartDate");
        TField *ret = F(b, "ReturnDate");
        // Only the date parts are compared, so a stored time of day does not by itself cause a
        // change. An end with no dated segment stays invalid and leaves the booking's field alone.
        const bool newDepart = first.isValid() && (depart->IsNull() || depart->AsDateTime().date() != first);
        const bool newReturn = last.isValid() && (ret->IsNull() || ret->AsDateTime().date() != last);
        if (!newDepart && !newReturn)
            continue;
        // Once one end differs, both known ends are written, which also brings the unchanged one
        // to midnight.
        if (first.isValid())
            Set(P, b, TUndo::Booking, "DepartDate", AtMidnight(first));
        if (last.isValid())
            Set(P, b, TUndo::Booking, "ReturnDate", AtMidnight(last));
        if (b.State() == dsEdit)
            b.Post();
    }
}

// Writes the UDIDs of the record's first booking to the bookings of the invoice. The caller must
// make sure the booking list is not empty, because first() is taken without a check.
void TInterfaceInvoiceUpdate::UpdateUDIDs(TPrepared &P)
{
    const QMap<int, QString> &values = m_owner.Bookings().first().TransDtl.DUDIDs;
    TClientDataSet &b = P.Invoice->BookingCDS();
    TClientDataSet &u = P.Invoice->UdidCDS();
    if (!b.Active())
        return;
    for (b.First(); !b.Eof(); b.Next()) {
        // This also passes over the bookings that VoidHotelCarBookings has just voided in memory,
        // so the voiding has to come first.
        if (F(b, "ClientPayStatus_LinkCode")->AsString() == QLatin1String("V"))
            continue;
        const qint64 booking = F(b, "BookingNo")->AsLargeInt();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Numbers outside 1 to 999 are ignored, and an empty value leaves an existing UDID as
            // it is instead of clearing it.
            if (it.key() < 1 || it.key() > 999 || it.value().isEmpty())
                continue;
            bool found = false;
            if (u.Active())
                for (u.First(); !u.Eof(); u.Next())
                    if (F(u, "UDIDNo")->AsLargeInt() == it.key()) {
                        Set(P, u, TUndo::Udid, "UDID", it.value());
                        if (u.State() == dsEdit)
                            u.Post();
                        found = true;
                        break;
                    }
            if (found)
                continue;
            P.Invoice->InsertUDID(F(b, "Invoice_LinkNo")->AsLargeInt(), booking, it.key(), it.value());
            // InsertUDID does not go through Set, so the undo entry is made by hand. Inserted
            // tells Restore to delete the row, as there is no old value to write back.
            TUndo added;
            added.Level = TUndo::Udid;
            added.Key = booking;
            added.Key2 = it.key();
            added.Inserted = true;
            P.Undo.append(added);
        }
    }
}

// Works on a newly loaded copy of the invoice and finds each row again by the keys kept in the
// undo entry. All reversals are then saved by one ApplyUpdates.
void TInterfaceInvoiceUpdate::Restore(const TPrepared &P)
{
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&m_owner.DMAppServerClient());
    inv->LoadInvoice(P.InvoiceNo, false);
    TClientDataSet &b = inv->BookingCDS();
    TClientDataSet &s = inv->SegmentCDS();
    TClientDataSet &u = inv->UdidCDS();
    // Latest change first, so a field changed twice ends at its first value.
    for (auto it = P.Undo.crbegin(); it != P.Undo.crend(); ++it) {
        const TUndo &undo = *it;
        // The booking cursor is moved even for segment and UDID entries, and the inner datasets
        // are searched anew at each booking.
        for (b.First(); !b.Eof(); b.Next()) {
            const qint64 booking = F(b, "BookingNo")->AsLargeInt();
            TClientDataSet *row = nullptr;
            if (undo.Level == TUndo::Booking && booking == undo.Key)
                row = &b;
            else if (undo.Level == TUndo::Segment && s.Active()) {
                for (s.First(); !s.Eof(); s.Next())
                    if (F(s, "SegmentNo")->AsLargeInt() == undo.Key) {
                        row = &s;
                        break;
                    }
            } else if (undo.Level == TUndo::Udid && booking == undo.Key && u.Active()) {
                for (u.First(); !u.Eof(); u.Next())
                    if (F(u, "UDIDNo")->AsLargeInt() == undo.Key2) {
                        row = &u;
                        break;
                    }
            }
            if (!row)
                continue;
            if (undo.Inserted) {
                row->Delete();
            } else {
                row->Edit();
                row->FieldByName(undo.Field)->SetValue(undo.Old);
                row->Post();
            }
            break;
        }
    }
    inv->ApplyUpdates(QStringLiteral("Update Invoice"));
}

// Runs in three stages: prepare the changes in memory, give keys to new hotel and car bookings and
// insert them, then save. An error in the first two stages ends before any ApplyUpdates call.
qint32 TInterfaceInvoiceUpdate::Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo)
{
    MsgList.clear();
    InvoiceNumberList.clear();
    const QList<TFound> found = FindByLocator();
    if (found.isEmpty())
        return -1;

    // Rebuilt on each call, and before the loop below, because both voiding and adding choose
    // bookings by this set.
    m_hotelCarTypes.clear();
    {
        // Read by value: the shared travel-type cursor keeps its filter and order.
        TClientDataSet &types = m_owner.GetLocalGlobal().TravelTypeCDS();
        if (types.Active())
            for (types.First(); !types.Eof(); types.Next()) {
                const int category = F(types, "TravelCategory_LinkNo")->AsInteger();
                if (category == 2 || category == 3)
                    m_hotelCarTypes.insert(F(types, "TravelTypeNo")->AsInteger());
            }
    }

    TransHdrRec &hdr = m_owner.TransHdr;
    TBookingRecList &bookings = m_owner.Bookings();
    qint32 result = 0;
    QStringList numbers;
    std::vector<std::unique_ptr<TPrepared>> prepared;
    try {
        // Every invoice is made ready first; the last one, which takes the
        // new bookings, in the converter's own invoice module.
        for (int i = 0; i < found.size(); ++i) {
            const bool last = i == found.size() - 1;
            auto p = std::make_unique<TPrepared>();
            p->InvoiceNo = found[i].InvoiceNo;
            if (last) {
                p->Invoice = &m_owner.DMInvoice();
            } else {
                p->Owned = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&m_owner.DMAppServerClient());
                p->Invoice = p->Owned.get();
            }
            p->Invoice->LoadInvoice(p->InvoiceNo, false);
            TClientDataSet &head = *p->Invoice->MainQueryDataset();
            numbers << QStringLiteral("%1/%2").arg(F(head, "InvoiceNumber")->AsLargeInt())
                           .arg(F(head, "Branch_LinkNo")->AsInteger());
            // The order matters: booking dates follow from the updated segments, and UDIDs skip
            // bookings that were voided here.
            result += VoidHotelCarBookings(*p, MsgList, Source_RecNo);
            result += UpdateAirSegments(*p, MsgList, Source_RecNo);
            UpdateBookingDates(*p);
            if (last && !bookings.isEmpty() && !bookings.first().TransDtl.DUDIDs.isEmpty())
                UpdateUDIDs(*p);
            prepared.push_back(std::move(p));
        }

        const QDate issued = WordToDate(hdr.TIsuDt);
        qint32 added = 0;
        for (TBookingRec &rec : bookings) {
            TransDtlRec &d = rec.TransDtl;
            // DTrTyp counts from zero and travel type numbers from one, so a DTrTyp of 4 is looked
            // up as type 5. Bookings that do not qualify get key 0 and are not counted in added.
            if (d.DHowPy != Referral || !m_hotelCarTypes.contains(qint32(d.DTrTyp) + 1)) {
                d.DBookingNo = 0;
                continue;
            }
            const QDate departs = WordToDate(d.DStrtD);
            if (departs.isValid() && issued.isValid() && departs < issued) {
                d.DBookingNo = 0;
                AddMessage(MsgList,
                           QStringLiteral("New Hotel/Car Bookings Not Added because Depart Date (%1) is Prior to HU "
                                          "Invoice Issue Date (%2)")
                               .arg(SessionRoutines::DateToText(departs), SessionRoutines::DateToText(issued)),
                           kBookingCategory, Source_RecNo);
                continue;
            }
            d.DBookingNo = m_owner.NextTempKey();
            ++added;
        }
        if (added > 0) {
            // The header must point to the latest invoice and its client before the bookings are
            // inserted.
            hdr.TRecNm = found.last().InvoiceNo;
            hdr.TCliNm = found.last().ClientNo;
            m_owner.InsertInterfaceBookings();
            // New bookings add one in total, however many there are: 2 voided, 3 segments matched
            // and 4 bookings added give 6.
            ++result;
        }
    } catch (...) {
        m_owner.DMInvoice().RollbackTransaction();
        throw;
    }

    // Saved in issue-date order; a failure puts back those saved before it.
    for (size_t i = 0; i < prepared.size(); ++i) {
        try {
            prepared[i]->Invoice->ApplyUpdates(QStringLiteral("Update Invoice"));
        } catch (const std::exception &e) {
            const QString failure = QString::fromUtf8(e.what());
            if (prepared[i]->Invoice == &m_owner.DMInvoice())
                m_owner.DMInvoice().RollbackTransaction();
            QStringList notRestored;
            // Runs from i - 1 down to 0, so a failure at index 2 restores 1 and then 0, and a
            // failure at index 0 restores nothing. The decrement inside the test keeps the
            // unsigned index from wrapping within the body.
            for (size_t j = i; j-- > 0;) {
                try {
                    // Each restore has its own handler, so one that fails does not keep the others
                    // from being tried.
                    Restore(*prepared[j]);
                } catch (const std::exception &r) {
                    notRestored << QStringLiteral("%1: %2").arg(prepared[j]->InvoiceNo).arg(QString::fromUtf8(r.what()));
                }
            }
            // With everything put back, the original exception continues with its own type.
            // Otherwise a new one carries its text plus the invoices that stayed changed.
            if (notRestored.isEmpty())
                throw;
            throw Exception(failure + QStringLiteral("\r\nInvoices Not Restored: ") +
                            notRestored.join(QStringLiteral("; ")));
        }
    }
    InvoiceNumberList = numbers.join(QLatin1Char(','));
    return result;
}

// Equal lower and upper limits turn the number and date ranges into exact matches. Locator, branch
// and sale or return type are passed as well, and the first row found is taken.
qint64 TInterfaceInvoiceUpdate::Check_Append_Invoice()
{
    const TransHdrRec &hdr = m_owner.TransHdr;
    auto query = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceQuery>(&m_owner.DMAppServerClient());
    query->PrepareQuery();
    query->ParamByName(QStringLiteral("invoiceNumberFrom")).SetAsLargeInt(hdr.TInvNm);
    query->ParamByName(QStringLiteral("invoiceNumberTo")).SetAsLargeInt(hdr.TInvNm);
    query->ParamByName(QStringLiteral("recordLocator")).SetAsString(RecordLocator(hdr));
    const QDateTime issued = WordToDateTime(hdr.TIsuDt, 0);
    query->ParamByName(QStringLiteral("issueDateFrom")).SetAsDateTime(issued);
    query->ParamByName(QStringLiteral("issueDateTo")).SetAsDateTime(issued);
    query->ParamByName(QStringLiteral("branchNo")).SetAsInteger(hdr.TBranch);
    query->ParamByName(QStringLiteral("invoiceType"))
        .SetAsString(hdr.TType == Return_Tran ? QStringLiteral("R") : QStringLiteral("S"));
    query->RunQuery();
    TClientDataSet &rows = *query->GetMainQueryDataset();
    if (!rows.Active() || rows.IsEmpty())
        return 0;
    rows.First();
    return F(rows, "invoiceNo")->AsLargeInt();
}

void TInterfaceInvoiceUpdate::Append_Invoice()
{
    const qint64 key = Check_Append_Invoice();
    if (key == 0)
        throw Exception(QStringLiteral("Invoice for Append not found"));
    TDMLocalInvoice &inv = m_owner.DMInvoice();
    try {
        inv.LoadInvoice(key, false);
        m_owner.TransHdr.TRecNm = key;
        // Keys are given out before the first payment pass, because ApplyInterfacePayments skips
        // bookings whose DBookingNo is 0.
        for (TBookingRec &rec : m_owner.Bookings())
            if (rec.TransDtl.DHowPy == ARC)
                rec.TransDtl.DBookingNo = m_owner.NextTempKey();
        TInterfacePayments payments(m_owner);
        // The first pass only settles pay states and forms of payment on the bookings in memory.
        // The second pass, after the bookings are inserted, writes the payments whose details
        // refer to them.
        payments.ApplyInterfacePayments(false);
        m_owner.InsertInterfaceBookings();
        payments.ApplyInterfacePayments(true);
        inv.ApplyUpdates(QStringLiteral("Update Invoice"));
    } catch (...) {
        inv.RollbackTransaction();
        throw;
    }
}

// Uses an invoice module of its own, so the lookup does not disturb an invoice loaded in the
// owner's module.
bool TInterfaceInvoiceUpdate::FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo)
{
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&m_owner.DMAppServerClient());
    return inv->FindOriginalBooking(TicketNo, OrigInvoiceNo, OrigBookingNo);
}
