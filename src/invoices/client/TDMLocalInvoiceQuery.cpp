/*
 * Applies bulk changes to a list of invoices or bookings through one invoice module that is
 * reloaded as the run moves on. DoGlobalModify loads a record's invoice, changes the header, then
 * its bookings, and sends the invoice in one apply; linked payments are saved separately by
 * payment modules made by name. The two gm methods share SimpleBookingRun, which takes the change
 * as a callback and saves neighbouring bookings of one invoice together. The steps share
 * SkipReason, FCurrentRecID and GMCount, so each loop must clear SkipReason before a record and
 * set FCurrentRecID. After each record a progress callback receives the outcome and may stop the
 * run.
 */
#include "invoices/client/TDMLocalInvoiceQuery.h"

#include "foundation/money/MoneyMath.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "platform/dataset/Params.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldByLiteral.h"
#include "profiles/client/TDMLocalProfile.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInvoiceQuery)

namespace
{
// Callers here pass string literals only; the field name that gmSimpleBooking gets from its caller
// goes through FieldByName instead.
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

// Whole part of the rate (ten-thousandths) applied to Base, halves away from zero.
qint64 AmountFromRate(qint64 Base, qint32 Rate)
{
    // Base 12345 at rate 1000 (10 %) is 1234.5 and gives 1235; the refund -12345 gives -1235, so a
    // sale and its refund cancel out exactly.
    return Money::MulDiv(Base, Rate, 10000, TMoneyRounding::HalfAwayFromZero);
}

// Any status other than 1 or 2 gives an empty role, which callers treat as "no role" rather than
// as an error.
QString RoleText(qint32 Status)
{
    return Status == 1 ? QStringLiteral("I") : Status == 2 ? QStringLiteral("O") : QString();
}

// Strictly later: an issue date equal to the end of the period counts as closed. The comparison is
// between date-times, so the time of day takes part in it.
bool IssuedAfter(TDataSet &Head, const QDateTime &EndOfPeriodDate)
{
    return F(Head, "IssueDate")->AsDateTime() > EndOfPeriodDate;
}

// On success the cursor stays on the booking found, and the callers then edit that current row;
// they must not move the cursor in between. Without a match it ends up past the last row.
bool LocateBooking(TClientDataSet &Bookings, qint64 BookingNo)
{
    for (Bookings.First(); !Bookings.Eof(); Bookings.Next())
        if (F(Bookings, "BookingNo")->AsLargeInt() == BookingNo)
            return true;
    return false;
}

// A row already being edited or inserted is left in that state, so its pending values are kept.
void EditRow(TClientDataSet &Ds)
{
    if (Ds.State() == dsBrowse)
        Ds.Edit();
}

// Posts only when an edit is open, so it can follow code that may or may not have started one.
void PostRow(TClientDataSet &Ds)
{
    if (Ds.State() != dsBrowse)
        Ds.Post();
}

// The agent's default rate for the role and travel type: the travel-type
// rate when set, else the profile's; -1 when the stored rate is negative.
qint32 DefaultAgentRate(TDMLocalProfile &Profiles, qint64 AgentNo, const QString &Role, qint32 TravelType)
{
    qint32 rate = 0, profileIn = 0, profileOut = 0, ttIn = 0, ttOut = 0;
    qint64 amount = 0, ttInAmt = 0, ttOutAmt = 0;
    QString interfaceId;
    Profiles.GetAgentRateInfo(AgentNo, Role, TravelType, rate, amount, profileIn, profileOut, ttIn, ttOut, ttInAmt,
                              ttOutAmt, interfaceId);
    // Any role but "I", the empty one included, takes the "out" figures.
    const bool inside = Role == u"I";
    const qint32 tt = inside ? ttIn : ttOut;
    const qint32 profile = inside ? profileIn : profileOut;
    // Only a positive rate counts as set. For "I" with ttIn 0 and profileIn 2500 the result is
    // 2500; with ttIn 3000 it is 3000; with ttIn -1 and profileIn 0 both tests fail and the result
    // is -1. Callers must therefore check the sign before they multiply.
    if (tt > 0)
        return tt;
    if (profile > 0)
        return profile;
    if (tt == 0 && profile == 0)
        return 0;
    return -1;
}
} // namespace

// The numbers are the literals passed to SetSkipReason, so a new reason needs an entry here as
// well. 0, meaning not skipped, and unknown numbers give an empty text.
QString TDMLocalInvoiceQuery::SkipReasonText(qint32 Reason)
{
    switch (Reason) {
    case 1: return QStringLiteral("Issue date prior or equal to end of period date.");
    case 2: return QStringLiteral("Pay status not open.");
    case 3: return QStringLiteral("Old branch same as new branch.");
    case 4: return QStringLiteral("Cannot apply same branch to invoice with same invoice number.");
    case 5: return QStringLiteral("Agent specified not found on booking.");
    case 6: return QStringLiteral("No bookings exist for this invoice.");
    case 7: return QStringLiteral("The agent commission is paid.");
    case 8: return QStringLiteral("Invoice is in a closed period.");
    case 9: return QStringLiteral("Invoice is paid by pay method other than CC.");
    case 10: return QStringLiteral("Payment linked to multiple invoices.");
    default: return QString();
    }
}

// Counts records, not refusals: a record refused for reason 3 and then for reason 2 stays at 3 and
// adds one to skipped. This relies on the loops setting SkipReason back to 0 for each record.
void TDMLocalInvoiceQuery::SetSkipReason(qint32 Reason, qint32 &skipped)
{
    // A record keeps its first reason.
    if (SkipReason != 0)
        return;
    SkipReason = Reason;
    ++skipped;
}

// Returns each payment number once, in the order of the first row that carries it, since a payment
// may show up in several result rows. The numbers are copied out because the query module and its
// dataset end with this call.
QList<qint64> TDMLocalInvoiceQuery::PaymentsOfInvoice(qint64 InvoiceNo)
{
    // The payment area comes later: its modules are made by name.
    auto module = CreateRegistered(QStringLiteral("TDMServerPaymentQuery"), &DMAppServerClient());
    auto *query = dynamic_cast<TDMLocalBaseQuery *>(module.get());
    if (!query)
        throw Exception(QStringLiteral("TDMServerPaymentQuery: No Payment Query Module Registered"));
    query->PrepareQuery();
    query->ParamByName(QStringLiteral("invoiceNo")).SetValue(InvoiceNo);
    query->ParamByName(QStringLiteral("profileType")).SetValue(QStringLiteral("I,C"));
    query->RunQuery();
    QList<qint64> result;
    TClientDataSet &rows = *query->GetMainQueryDataset();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const qint64 no = F(rows, "PaymentNo")->AsLargeInt();
        if (!result.contains(no))
            result << no;
    }
    return result;
}

// The caller owns the module. The type check here is what lets callers static_cast the result to
// TDMBaseLocalDSEditProvider without testing it again; it also catches a null module.
std::unique_ptr<TDMBaseLocalDatasnap> TDMLocalInvoiceQuery::PaymentModule()
{
    auto module = CreateRegistered(QStringLiteral("TDMServerPayment"), &DMAppServerClient());
    if (!dynamic_cast<TDMBaseLocalDSEditProvider *>(module.get()))
        throw Exception(QStringLiteral("TDMServerPayment: No Payment Module Registered"));
    return module;
}

// Arguments switch the changes on: a replacement needs both OldAgentNo and NewAgentNo non-zero,
// AddAgentNo 0 adds nobody, UdidNo must be above 0, and NewBranchNo -1 keeps the branch. A
// negative CommRate means no change, whereas 0 is a real rate that brings the commission down to
// zero. With IsBookingQuery the two lists run in parallel: entry i of InvoiceRecNoList is the
// invoice of booking i.
void TDMLocalInvoiceQuery::DoGlobalModify(
    const QDateTime &EndOfPeriodDate, qint32 RateOrigin, qint64 OldAgentNo, qint64 NewAgentNo, qint32 OldAgentStatus,
    qint32 NewAgentStatus, qint32 NewAgentCommAmount, qint32 NewAgentCommRate, const QString &NewAgentRemarks,
    qint32 AddAgentStatus, qint32 AddAgentCommAmount, qint32 AddAgentCommRate, const QString &AddAgentRemarks,
    const QString &AddAgentAction, qint32 UdidNo, const QString &NewValue, bool UpdateInvoiceGroup,
    bool UpdatePaymentGroup, const QString &GroupName, qint32 CommRate, qint32 NewBranchNo, qint32 AddAgentNo,
    bool UpdateClientName, bool UpdateAssociatedClientNames, qint64 NewProfileNo, QList<qint64> &InvoiceRecNoList,
    QList<qint64> &BookingRecNoList, bool IsBookingQuery, const TGlobalModifyProgressProcInv &ProgressProcInv,
    qint32 &processed, qint32 &skipped)
{
    Q_UNUSED(processed);
    skipped = 0;
    GMCount = 0;
    BookingAgentFound = true;
    NoBookingsInInvoice = false;
    const bool replaceAgent = OldAgentNo != 0 && NewAgentNo != 0;
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&DMAppServerClient());
    std::unique_ptr<TDMLocalProfile> profiles;
    // The profile module is made at the first default rate needed and reused for the rest of the
    // run; a run with fixed rates or amounts never makes one.
    auto rateFor = [&](qint64 AgentNo, const QString &Role, qint32 TravelType) {
        if (!profiles)
            profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(&DMAppServerClient());
        return DefaultAgentRate(*profiles, AgentNo, Role, TravelType);
    };
    TClientDataSet &head = *inv->MainQueryDataset();
    TClientDataSet &bookings = inv->BookingCDS();
    TClientDataSet &agents = inv->AgentBkgCDS();
    TClientDataSet &udids = inv->UdidCDS();

    // Runs once per load, before any booking is touched. FCurrentRecID must already hold the
    // loaded invoice, because the linked payments are looked up by it.
    auto invoiceLevel = [&] {
        EditRow(head);
        if (UpdateInvoiceGroup) {
            F(head, "InvoiceGroup")->SetAsString(GroupName);
            if (UpdatePaymentGroup)
                for (qint64 no : PaymentsOfInvoice(FCurrentRecID)) {
                    auto module = PaymentModule();
                    auto &payment = static_cast<TDMBaseLocalDSEditProvider &>(*module);
                    payment.LoadRecord(no, QStringLiteral("RecNo"), false);
                    TClientDataSet &pay = *payment.GetMainQueryDataset();
                    // A payment that already has a group keeps it; only empty groups are filled.
                    if (!F(pay, "PaymentGroup")->AsString().isEmpty())
                        continue;
                    pay.Edit();
                    F(pay, "PaymentGroup")->SetAsString(GroupName);
                    pay.Post();
                    // Each payment goes out in its own apply at this point, before the invoice
                    // itself is saved at the end of the record.
                    payment.ApplyUpdates(QStringLiteral("Payment Global Modify"));
                }
        }
        if (NewBranchNo != -1) {
            // The tests run in this order and the first that applies gives the reason. A refused
            // branch does not end the record: the group name set above stays in the edit, and the
            // later changes are still tried.
            if (!IssuedAfter(head, EndOfPeriodDate))
                SetSkipReason(1, skipped);
            else if (F(head, "Branch_LinkNo")->AsInteger() == NewBranchNo)
                SetSkipReason(3, skipped);
            else if (DuplicateInBranch(F(head, "InvoiceNumber")->AsLargeInt(), NewBranchNo))
                SetSkipReason(4, skipped);
            else
                F(head, "Branch_LinkNo")->SetAsInteger(NewBranchNo);
        }
        if (UpdateClientName) {
            if (!IssuedAfter(head, EndOfPeriodDate)) {
                // The same date test as for the branch, but with its own reason, so the user can
                // tell which change was refused.
                SetSkipReason(8, skipped);
            } else {
                // Every linked payment is checked before anything changes.
                std::vector<std::unique_ptr<TDMBaseLocalDatasnap>> payments;
                // Without UpdateAssociatedClientNames the list stays empty, so only the invoice
                // changes client and its payments are not examined.
                if (UpdateAssociatedClientNames)
                    for (qint64 no : PaymentsOfInvoice(FCurrentRecID)) {
                        auto module = PaymentModule();
                        auto &payment = static_cast<TDMBaseLocalDSEditProvider &>(*module);
                        payment.LoadRecord(no, QStringLiteral("RecNo"), false);
                        TClientDataSet &pay = *payment.GetMainQueryDataset();
                        if (F(pay, "PayMethod_LinkNo")->AsInteger() != 3) {
                            SetSkipReason(9, skipped);
                            break;
                        }
                        TClientDataSet details;
                        details.SetDataSetField(static_cast<TDataSetField *>(F(pay, "PayDtlQuery")));
                        bool others = false;
                        // Stops at the first detail row that belongs to another invoice. A payment
                        // spread over invoices 10 and 11 is found here while 10 is being
                        // processed, since changing its profile would affect 11 too.
                        for (details.First(); !details.Eof() && !others; details.Next())
                            others = F(details, "Invoice_LinkNo")->AsLargeInt() != FCurrentRecID;
                        // Detached before either way out of this step, so the local dataset does
                        // not stay bound to a field of the payment module.
                        details.SetDataSetField(nullptr);
                        if (others) {
                            SetSkipReason(10, skipped);
                            break;
                        }
                        // The module is kept with its payment loaded, so the change below can edit
                        // the row without fetching it again.
                        payments.push_back(std::move(module));
                    }
                if (SkipReason != 9 && SkipReason != 10) {
                    F(head, "Client_LinkNo")->SetAsLargeInt(NewProfileNo);
                    for (auto &module : payments) {
                        auto &payment = static_cast<TDMBaseLocalDSEditProvider &>(*module);
                        TClientDataSet &pay = *payment.GetMainQueryDataset();
                        pay.Edit();
                        F(pay, "Profile_LinkNo")->SetAsLargeInt(NewProfileNo);
                        pay.Post();
                        payment.ApplyUpdates(QStringLiteral("Client Name Global Modify"));
                    }
                }
            }
        }
        // Closes the edit opened at the top, including when every header change was refused or
        // none was asked for.
        PostRow(head);
    };

    auto replaceAgentRows = [&] {
        // Tells about the current booking only, while OldAgentExists adds up over all bookings of
        // the record. Booking runs judge by the first, invoice runs by the second.
        BookingAgentFound = false;
        const QString oldRole = RoleText(OldAgentStatus);
        for (agents.First(); !agents.Eof(); agents.Next()) {
            if (F(agents, "Agent_LinkNo")->AsLargeInt() != OldAgentNo)
                continue;
            // OldAgentStatus 0 matches the agent in whatever role; 1 and 2 match only "I" and "O".
            if (OldAgentStatus != 0 && F(agents, "AgentStatus_LinkCode")->AsString() != oldRole)
                continue;
            // A paid row stays as it is; it decides the paid verdict before anything is saved.
            if (!F(agents, "DatePaid")->IsNull() || !F(agents, "Payment_LinkNo")->IsNull()) {
                CommissionPaid = true;
                continue;
            }
            OldAgentExists = true;
            BookingAgentFound = true;
            // Worked out before the row changes: without a new status the replacement agent takes
            // over the old agent's role, and the default rate below depends on that role.
            const QString newRole =
                NewAgentStatus > 0 ? RoleText(NewAgentStatus) : F(agents, "AgentStatus_LinkCode")->AsString();
            EditRow(agents);
            if (NewAgentStatus > 0)
                F(agents, "AgentStatus_LinkCode")->SetAsString(newRole);
            F(agents, "Agent_LinkNo")->SetAsLargeInt(NewAgentNo);
            // Turns an empty action code into null.
            if (F(agents, "Action_LinkCode")->AsString().isEmpty())
                F(agents, "Action_LinkCode")->Clear();
            const qint64 commAmt = F(bookings, "CommAmt")->AsLargeInt();
            // 1 takes the new agent's default rate, 2 the rate passed in and 3 a fixed amount with
            // rate 0; with other values the row keeps its rate and amount. With a commission of
            // 20000, origin 2 and rate 2500 the agent gets 5000. A negative default stores -1 in
            // both fields instead of a calculated amount.
            if (RateOrigin == 1) {
                const qint32 rate = rateFor(NewAgentNo, newRole, F(bookings, "TravelType_LinkNo")->AsInteger());
                F(agents, "Rate")->SetAsInteger(rate);
                F(agents, "Amount")->SetAsLargeInt(rate < 0 ? -1 : AmountFromRate(commAmt, rate));
            } else if (RateOrigin == 2) {
                F(agents, "Rate")->SetAsInteger(NewAgentCommRate);
                F(agents, "Amount")->SetAsLargeInt(AmountFromRate(commAmt, NewAgentCommRate));
            } else if (RateOrigin == 3) {
                F(agents, "Rate")->SetAsInteger(0);
                F(agents, "Amount")->SetAsLargeInt(NewAgentCommAmount);
            }
            F(agents, "Remarks")->SetAsString(NewAgentRemarks);
            agents.Post();
        }
    };

    auto addAgentRow = [&] {
        const QString role = RoleText(AddAgentStatus);
        const qint64 commAmt = F(bookings, "CommAmt")->AsLargeInt();
        qint32 rate = 0;
        qint64 amount = AddAgentCommAmount;
        // The codes are one lower than for a replacement: 0 takes the default rate, 1 the rate
        // passed in, and other values leave the fixed amount with rate 0.
        if (RateOrigin == 0) {
            rate = rateFor(AddAgentNo, role, F(bookings, "TravelType_LinkNo")->AsInteger());
            amount = rate < 0 ? -1 : AmountFromRate(commAmt, rate);
        } else if (RateOrigin == 1) {
            rate = AddAgentCommRate;
            amount = AmountFromRate(commAmt, rate);
        }
        // The added agent comes after the booking's own agents.
        const qint64 bookingNo = F(bookings, "BookingNo")->AsLargeInt();
        // One above the highest index on this booking, so gaps are not filled: rows 1, 2 and 4
        // give 5, and a booking without agents gives 1.
        qint32 lastIndex = 0;
        for (agents.First(); !agents.Eof(); agents.Next())
            if (F(agents, "Booking_LinkNo")->AsLargeInt() == bookingNo)
                lastIndex = qMax(lastIndex, F(agents, "IndexNo")->AsInteger());
        agents.Append();
        F(agents, "IndexNo")->SetAsInteger(lastIndex + 1);
        F(agents, "Agent_LinkNo")->SetAsLargeInt(AddAgentNo);
        if (role.isEmpty())
            F(agents, "AgentStatus_LinkCode")->Clear();
        else
            F(agents, "AgentStatus_LinkCode")->SetAsString(role);
        if (!AddAgentAction.isEmpty())
            F(agents, "Action_LinkCode")->SetAsString(AddAgentAction);
        F(agents, "Rate")->SetAsInteger(rate);
        F(agents, "Amount")->SetAsLargeInt(amount);
        F(agents, "Remarks")->SetAsString(AddAgentRemarks);
        agents.Post();
    };

    // Overwrites the first row with this UDID number, so setting the same number again does not
    // add a second row.
    auto setUdid = [&] {
        for (udids.First(); !udids.Eof(); udids.Next())
            if (F(udids, "UDIDNo")->AsInteger() == UdidNo) {
                udids.Edit();
                F(udids, "UDID")->SetAsString(NewValue);
                udids.Post();
                return;
            }
        // Reached only when no row has the number. The new row takes both of its links from the
        // current booking, so the bookings cursor must be on the right row.
        udids.Append();
        F(udids, "Invoice_LinkNo")->SetAsLargeInt(F(bookings, "Invoice_LinkNo")->AsLargeInt());
        F(udids, "Booking_LinkNo")->SetAsLargeInt(F(bookings, "BookingNo")->AsLargeInt());
        F(udids, "UDIDNo")->SetAsInteger(UdidNo);
        F(udids, "UDID")->SetAsString(NewValue);
        udids.Post();
    };

    // Refused when CheckAgentPaid reports true, when the vendor status is not "O", or when the
    // invoice is not after the end of the period. Bookings submitted to "C" are exempt from the
    // date test. All three refusals report reason 2.
    auto changeCommRate = [&] {
        if (inv->CheckAgentPaid(F(bookings, "BookingNo")->AsLargeInt())
            || F(bookings, "VendorPayStatus_LinkCode")->AsString() != u"O"
            || (F(bookings, "SubmitTo_LinkCode")->AsString() != u"C" && !IssuedAfter(head, EndOfPeriodDate))) {
            SetSkipReason(2, skipped);
            return;
        }
        // A refund's amounts are stored negative already; the sign is taken once, from the fare.
        qint64 base = F(bookings, "TotalFare")->AsLargeInt();
        for (const char *tax : {"Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "ClientGSTAmt"})
            base = Money::Subtract(base, F(bookings, tax)->AsLargeInt());
        const qint64 commAmt = AmountFromRate(base, CommRate);
        EditRow(bookings);
        F(bookings, "CommAmt")->SetAsLargeInt(commAmt);
        F(bookings, "CommRate")->SetAsInteger(CommRate);
        if (commAmt == 0) {
            F(bookings, "GSTAmt")->SetAsLargeInt(0);
            F(bookings, "QSTAmt")->SetAsLargeInt(0);
        }
        bookings.Post();
        for (agents.First(); !agents.Eof(); agents.Next()) {
            const qint32 rate = F(agents, "Rate")->AsInteger();
            // Rate 0 marks an amount that was not derived from a rate, such as the fixed amounts
            // written above, so it is kept; so is the amount of an agent with a payment date.
            if (rate == 0 || !F(agents, "DatePaid")->IsNull())
                continue;
            agents.Edit();
            // The share is taken from the new commission, not the old: 1000 at rate 5000 gives
            // 500.
            F(agents, "Amount")->SetAsLargeInt(AmountFromRate(commAmt, rate));
            agents.Post();
        }
    };

    // Works on the current booking, except when the invoice has none and only the reason is
    // recorded. The commission change comes last so that agents replaced or added just before are
    // recalculated from the new commission as well.
    auto bookingLevel = [&] {
        if (NoBookingsInInvoice) {
            SetSkipReason(6, skipped);
            return;
        }
        if (replaceAgent)
            replaceAgentRows();
        else
            OldAgentExists = true;
        if (AddAgentNo != 0)
            addAgentRow();
        if (UdidNo > 0)
            setUdid();
        if (CommRate >= 0)
            changeCommRate();
    };
    // Needed for invoices without bookings: they count as skipped for reason 6 only when a booking
    // change was asked for, not when just the header changes.
    const bool anyBookingChange = replaceAgent || AddAgentNo != 0 || UdidNo > 0 || CommRate >= 0;

    const qsizetype count = IsBookingQuery ? BookingRecNoList.size() : InvoiceRecNoList.size();
    for (qsizetype i = 0; i < count; ++i) {
        // These describe one record and must be cleared before the load; a leftover SkipReason
        // would also hide the next record's reason and keep it out of the count.
        SkipReason = 0;
        OldAgentExists = false;
        CommissionPaid = false;
        NoBookingsInInvoice = false;
        // value() yields 0 rather than failing when the invoice list is shorter than the booking
        // list.
        FCurrentRecID = InvoiceRecNoList.value(i);
        inv->LoadInvoice(FCurrentRecID, false);
        invoiceLevel();
        if (!IsBookingQuery) {
            if (bookings.RecordCount() == 0) {
                NoBookingsInInvoice = true;
                if (anyBookingChange)
                    bookingLevel();
            } else {
                for (bookings.First(); !bookings.Eof(); bookings.Next())
                    bookingLevel();
            }
            // Reason 7 applies only if no unpaid row of the old agent was replaced on any booking.
            // If the agent is paid on one booking and open on another, the open one is changed and
            // the record is not skipped for this.
            if (CommissionPaid && !OldAgentExists)
                SetSkipReason(7, skipped);
            else if (replaceAgent && !OldAgentExists && !NoBookingsInInvoice)
                SetSkipReason(5, skipped);
            // Applied even when a reason was set: a refused branch does not hold back a group name
            // or agent change on the same invoice. A skipped record is thus one where something
            // was refused, not necessarily one left unchanged.
            inv->ApplyUpdates(QStringLiteral("Invoice Global Modify"));
        } else if (LocateBooking(bookings, BookingRecNoList.at(i))) {
            bookingLevel();
            if (replaceAgent && !BookingAgentFound)
                SetSkipReason(CommissionPaid ? 7 : 5, skipped);
            inv->ApplyUpdates(QStringLiteral("Booking Global Modify"));
        }
        head.Close();
        bool cancel = false;
        // Runs after the record's apply, so cancelling stops before the next record and undoes
        // nothing. GMCount is still the zero-based position here: the first call gets 0.
        if (ProgressProcInv)
            ProgressProcInv(IsBookingQuery ? BookingRecNoList.at(i) : FCurrentRecID, GMCount, SkipReason, cancel);
        ++GMCount;
        if (cancel)
            break;
    }
}

// Makes no date check and sets no skip reason, so the count is dropped and the callback sees
// reason 0 for each booking.
void TDMLocalInvoiceQuery::gmSimpleBooking(const QList<qint64> &InvoiceRecNoList,
                                           const QList<qint64> &BookingRecNoList,
                                           const TGlobalModifyProgressProcInv &ProgressProcInv,
                                           const QString &FieldName, const QString &FieldValue)
{
    qint32 skipped = 0;
    SimpleBookingRun(InvoiceRecNoList, BookingRecNoList, ProgressProcInv, skipped, [&](TDataSet &, TDataSet &b) {
        b.FieldByName(FieldName)->SetAsString(FieldValue);
        return true;
    });
}

void TDMLocalInvoiceQuery::gmTravelType(const QDateTime &EndOfPeriodDate, const QList<qint64> &InvoiceRecNoList,
                                        const QList<qint64> &BookingRecNoList,
                                        const TGlobalModifyProgressProcInv &ProgressProcInv, qint32 TravelTypeNo,
                                        qint32 &Skipped)
{
    Skipped = 0;
    SimpleBookingRun(InvoiceRecNoList, BookingRecNoList, ProgressProcInv, Skipped,
                     [&](TDataSet &head, TDataSet &b) {
                         // Returning false makes SimpleBookingRun cancel the edit it has opened,
                         // so a booking in a closed period stays as loaded while others on the
                         // list go ahead.
                         if (!IssuedAfter(head, EndOfPeriodDate)) {
                             SetSkipReason(1, Skipped);
                             return false;
                         }
                         F(b, "TravelType_LinkNo")->SetAsInteger(TravelTypeNo);
                         return true;
                     });
}

// Change gets the header and the current booking, already in edit mode, and returns whether to
// keep the edit. Counting skips is left to it, through SetSkipReason. The invoice list must run
// parallel to the booking list.
void TDMLocalInvoiceQuery::SimpleBookingRun(const QList<qint64> &InvoiceRecNoList,
                                            const QList<qint64> &BookingRecNoList,
                                            const TGlobalModifyProgressProcInv &ProgressProcInv, qint32 &skipped,
                                            const std::function<bool(TDataSet &, TDataSet &)> &Change)
{
    Q_UNUSED(skipped);
    GMCount = 0;
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&DMAppServerClient());
    TClientDataSet &head = *inv->MainQueryDataset();
    TClientDataSet &bookings = inv->BookingCDS();
    qint64 loaded = 0;
    bool pending = false;
    // Does nothing without a posted change, so invoices whose bookings were all refused are not
    // sent.
    auto save = [&] {
        if (pending)
            inv->ApplyUpdates(QStringLiteral("Booking Global Modify"));
        pending = false;
    };
    for (qsizetype i = 0; i < BookingRecNoList.size(); ++i) {
        SkipReason = 0;
        const qint64 invoiceNo = InvoiceRecNoList.value(i);
        // Neighbouring bookings of one invoice share a load and a save: invoices 7, 7, 9 take two
        // loads, while 7, 9, 7 take three. The Active test forces the first load even if the first
        // number is 0, the starting value of loaded.
        if (invoiceNo != loaded || !head.Active()) {
            // Must come before the load, which replaces the datasets that still hold the previous
            // invoice's unsaved bookings.
            save();
            inv->LoadInvoice(invoiceNo, false);
            loaded = invoiceNo;
        }
        FCurrentRecID = invoiceNo;
        // A booking not found on its invoice is passed over without a reason; progress is still
        // reported for it.
        if (LocateBooking(bookings, BookingRecNoList.at(i))) {
            bookings.Edit();
            if (Change(head, bookings)) {
                bookings.Post();
                pending = true;
            } else {
                bookings.Cancel();
            }
        }
        bool cancel = false;
        if (ProgressProcInv)
            ProgressProcInv(BookingRecNoList.at(i), GMCount, SkipReason, cancel);
        ++GMCount;
        if (cancel)
            break;
    }
    // Saves the last invoice, whose changes no later load has pushed out. It also runs after a
    // cancel, so bookings already changed are kept.
    save();
    if (head.Active())
        head.Close();
}

// Looks through the rows of this query's own result, without a server call, and answers false when
// the result is closed or lacks either column. With number 500 going to branch 2, a row holding
// 500 and 2 gives true. The search moves the result's cursor and does not put it back.
bool TDMLocalInvoiceQuery::DuplicateInBranch(qint64 InvoiceNumber, qint32 BranchNo)
{
    TClientDataSet *result = GetMainQueryDataset();
    if (!result || !result->Active())
        return false;
    TField *number = result->FindField(QStringLiteral("InvoiceNumber"));
    TField *branch = result->FindField(QStringLiteral("Branch_LinkNo"));
    if (!number || !branch)
        return false;
    for (result->First(); !result->Eof(); result->Next())
        if (number->AsLargeInt() == InvoiceNumber && branch->AsInteger() == BranchNo)
            return true;
    return false;
}
