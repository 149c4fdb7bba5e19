/*
 * Loads, saves, numbers, voids and builds invoices with everything nested below them. GetData
 * reads header, bookings and segments with one joined query and fills the remaining levels with a
 * query each. A save passes through BeforeApplyUpdates, which clears what the last save collected,
 * then InternalProcessUpdates for each changed row, then AfterApplyUpdates, which closes the
 * payments and runs FinishSave. The rows are linked through shared members: client booking keys
 * mapped to final ones, card flags, and the facts that tell whether the pay status still has to be
 * worked out. Payment and attachment rows are handed to modules of their own, created on first
 * use. InsertInvoice, InsertBookingFull and InsertAgentBooking fill the same dataset in that order
 * for other modules.
 */
#include "invoices/server/TdmServerInvoice.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/ServerModuleFactory.h"
#include "invoices/server/InvoiceInserts.h"
#include "invoices/server/InvoiceRecordDefs.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/sql/TSqlStatement.h"
#include "database/permissions/KDVUserPermissions.h"
#include "platform/dataset/FieldByLiteral.h"
#include "platform/dataset/FieldDefs.h"
#include "profiles/server/TdmServerAttachment.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerInvoice)

namespace
{
const char *const kPaidMsg = "Invoice Has Been Paid -- Void Payment(s) First.";
const char *const kNoNumberMsg = "Unable To Retrieve Next Invoice Number";
// Limits how many drawn numbers may turn out to be in use before GetNextInvoiceNumber gives up.
constexpr int kMaxTakenNumbers = 99;
// Concurrent draws on one counter wait for each other; an engine that
// reports the conflict instead is simply asked again.
constexpr int kMaxLockRetries = 1000;
// Error code that GetNextInvoiceNumber treats like a lock conflict.
constexpr qint64 kIscNoCurrentRecord = 335544348;
// The one pay method whose payment may be deleted along with a void, provided the payment covers
// nothing else.
constexpr int kCardPayMethod = 3;
// Where ticket numbers start when the branch holds no usable one.
constexpr qint64 kDefaultTicketNo = 1000000000;
} // namespace

// The transaction that this module's direct statements run in. Methods that use it either open one
// with InTransaction or are called inside one, as DeletePayment and DeleteInvoiceRows are.
TSqlTransaction &TdmServerInvoice::Work()
{
    return QueryTransaction(m_work);
}

// Returns the number of rows changed; callers compare it with 1 where exactly one row must be hit.
qint64 TdmServerInvoice::Write(const QString &Sql, const QVariantMap &Params)
{
    TSqlTransaction &t = Work();
    // Client values reach these rows directly, past ExecuteQuery's check.
    RequireAgencyLinks(t, Sql, Params);
    return t.Execute(Sql, Params);
}

// Adds the session's agency under the name :AgencyNo. The map is taken by value, so the caller's
// copy is unchanged, and an AgencyNo already in it is replaced by the session's.
QVariantMap TdmServerInvoice::Scoped(QVariantMap Params)
{
    Params.insert(QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo()));
    return Params;
}

// Runs the callback between start and commit. Whatever it throws rolls back and is passed on,
// while a plain return from the callback commits what was done so far. Within this template Work
// is the callback and hides the method of that name.
template <class F> void TdmServerInvoice::InTransaction(const QString &Name, F Work)
{
    StartDBTransaction(Name);
    try {
        Work();
    } catch (...) {
        RollbackDBTransaction(Name);
        throw;
    }
    CommitDBTransaction(Name);
}

// True when the query finds at least one row. The text filters with :AgencyNo, which Scoped
// supplies.
bool TdmServerInvoice::Exists(const QString &Sql, const QVariantMap &Params)
{
    bool found = false;
    Reading(QStringLiteral("InvoiceCheck"), [&](TSqlTransaction &t) {
        LogMessage(Sql, 0);
        found = !t.SelectRows(Sql, Scoped(Params)).isEmpty();
    });
    return found;
}

// Uses the same generator that WriteBooking names, so a number handed out here cannot meet one
// assigned during a save.
qint64 TdmServerInvoice::GetNewBookingNo(qint32 Count)
{
    return DatabaseDM().GetGeneratorValue(QStringLiteral("BookingNo_Generator"), Count);
}

// Names the Branch column that counts invoices of this type. "R" gives RefundInvoiceNextNo for
// application type 1 and QMPRefundInvoiceNextNo for 2000, while "V" shares one column in both. An
// empty result means the type has no counter, as "A" has none under 2000; any other application
// type throws. Callers place the result in the SQL text, because a column name cannot be bound, so
// it must remain one of these fixed names.
QString TdmServerInvoice::CounterColumn(int AppType, const QString &InvoiceType)
{
    if (AppType == 1) {
        if (InvoiceType == QLatin1String("S"))
            return QStringLiteral("SalesInvoiceNextNo");
        if (InvoiceType == QLatin1String("R"))
            return QStringLiteral("RefundInvoiceNextNo");
        if (InvoiceType == QLatin1String("V"))
            return QStringLiteral("VoucherInvoiceNextNo");
        if (InvoiceType == QLatin1String("A"))
            return QStringLiteral("AdjustmentInvoiceNextNo");
        return QString();
    }
    if (AppType == 2000) {
        if (InvoiceType == QLatin1String("S"))
            return QStringLiteral("QMPInvoiceNextNo");
        if (InvoiceType == QLatin1String("R"))
            return QStringLiteral("QMPRefundInvoiceNextNo");
        if (InvoiceType == QLatin1String("V"))
            return QStringLiteral("VoucherInvoiceNextNo");
        return QString();
    }
    throw Exception(QStringLiteral("AppType Must Be Specified"));
}

// Draws a number by stepping the branch's counter and then checks that no invoice uses it. Each
// attempt has its own transaction, so a counter step is committed even when the number proves
// taken, and the next attempt continues from there. Throws when the type has no counter, the
// branch does not exist or the attempts run out.
qint64 TdmServerInvoice::GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch)
{
    const int appType = DatabaseDM().AppType();
    const QString column = CounterColumn(appType, InvoiceType);
    if (column.isEmpty())
        throw Exception(QString::fromLatin1(kNoNumberMsg));
    const QVariantMap params{{QStringLiteral("BranchNo"), Branch}};
    // Two separate budgets: waiting for other sessions does not use up the attempts allowed for
    // numbers already in use.
    int taken = 0;
    int conflicts = 0;
    while (taken < kMaxTakenNumbers) {
        qint64 candidate = 0;
        // Set inside the transaction but acted on after it has been committed.
        bool free = false;
        bool noRow = false;
        try {
            InTransaction(QStringLiteral("GetNextInvoiceNumber"), [&] {
                // For these two types a null counter means the branch never set up its numbers,
                // and the user is told so. The test must come before the update, which would turn
                // the null into 2. A stored 0 passes and starts the numbering at 1.
                if (appType == 2000 && (InvoiceType == QLatin1String("S") || InvoiceType == QLatin1String("R"))) {
                    const QVariant v = Work().SelectValue(
                        QStringLiteral("select %1 from Branch where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo")
                            .arg(column),
                        Scoped(params));
                    if (v.isNull()) {
                        TTranslationManager &tm = Translate::TranslationManager();
                        if (InvoiceType == QLatin1String("R"))
                            throw Exception(tm.LookupString(
                                QStringLiteral("NoQMRefundInvoiceNumberForBranchMsg"),
                                QStringLiteral("There are no Refund Invoice numbers setup for this Branch.  Please set "
                                               "your Next Refund Invoice Number under Utilities/Branch.")));
                        throw Exception(tm.LookupString(
                            QStringLiteral("NoQMSalesInvoiceNumberForBranchMsg"),
                            QStringLiteral("There are no Invoice numbers setup for this Branch.  Please set your Next "
                                           "Invoice Number under Utilities/Branch.")));
                    }
                }
                // Null or 0 means 1: the counter then holds 2.
                const QString draw = QStringLiteral("update Branch set %1=case when coalesce(%1, 0)=0 then 2 else %1+1 "
                                                    "end where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo "
                                                    "returning %1")
                                         .arg(column);
                // Stepping the counter and reading it back is a single statement, so two sessions
                // cannot draw the same value from it.
                LogMessage(draw, 0);
                const QList<QVariantList> rows = Work().SelectRows(draw, Scoped(params));
                // The counter is never null once updated: no value means no row updated.
                if (rows.isEmpty() || rows.first().value(0).isNull()) {
                    // No row came back either because the branch does not exist, which is final,
                    // or because the row was skipped, which is worth another try; this select
                    // tells the two apart.
                    if (Work()
                            .SelectRows(QStringLiteral("select BranchNo from Branch where BranchNo=:BranchNo and "
                                                       "Agency_LinkNo=:AgencyNo"),
                                        Scoped(params))
                            .isEmpty())
                        throw Exception(QString::fromLatin1(kNoNumberMsg));
                    // Firebird can skip a counter row another session has just
                    // changed: a conflict, tried again in a new transaction.
                    noRow = true;
                    // Leaves only the callback: the transaction ends normally and the retry is
                    // decided below.
                    return;
                }
                // The statement returns the counter after the step: 121 means that 120 was drawn,
                // and a counter that was null or 0 comes back as 2 and yields 1.
                candidate = rows.first().value(0).toLongLong() - 1;
                // A voucher is made inside a payment and listed beside the
                // branch's invoices by its number alone: it takes no number an
                // invoice of the branch has, and no invoice takes a voucher's.
                const bool voucher = InvoiceType == QLatin1String("V");
                // A sales draw of 500 is blocked by a sale or a voucher numbered 500 but not by a
                // refund; a voucher draw of 500 is blocked by an invoice of any type.
                const QString kinds = voucher ? QString()
                                              : QStringLiteral(" and InvoiceType_LinkCode in (:InvoiceType, 'V')");
                free = Work()
                           .SelectRows(QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=:InvoiceNumber "
                                                      "and Branch_LinkNo=:BranchNo and Agency_LinkNo=:AgencyNo") +
                                           kinds,
                                       Scoped({{QStringLiteral("InvoiceNumber"), candidate},
                                               {QStringLiteral("BranchNo"), Branch},
                                               {QStringLiteral("InvoiceType"), InvoiceType}}))
                           .isEmpty();
                // If a voucher draws 12, which is taken, and the branch's highest number is 900,
                // the counter is set to 901. The next round then draws 901 and leaves 902.
                if (!free && voucher) {
                    // Behind the branch's sales: carry on after the highest number in use.
                    const QString ahead =
                        QStringLiteral("update Branch set %1=(select coalesce(max(I.InvoiceNumber), 0)+1 from Invoice I "
                                       "where I.Branch_LinkNo=:BranchNo and I.Agency_LinkNo=:AgencyNo) "
                                       "where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo")
                            .arg(column);
                    LogMessage(ahead, 0);
                    Write(ahead, Scoped(params));
                }
            });
        } catch (const ESqlError &e) {
            // "no current record for fetch operation": the same skipped row.
            const bool conflict = e.Kind() == TSqlErrorKind::LockConflict || e.Matches(kIscNoCurrentRecord);
            // Anything that is not a conflict goes straight to the caller, and so does the
            // conflict that exceeds the limit.
            if (!conflict || ++conflicts > kMaxLockRetries)
                throw;
            continue;
        }
        // A skipped row raised no error, so it is counted here against the same limit as the
        // reported conflicts.
        if (noRow) {
            if (++conflicts > kMaxLockRetries)
                throw Exception(QString::fromLatin1(kNoNumberMsg));
            continue;
        }
        if (free)
            return candidate;
        // Counters other than the voucher's move on by one number per round, so one call can get
        // past 98 used numbers and still return the next.
        ++taken;
    }
    throw Exception(QString::fromLatin1(kNoNumberMsg));
}

// InvoiceNumber is the next number to hand out, not the last one used: after storing 500, the next
// draw returns 500 if it is free and leaves 501.
void TdmServerInvoice::SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber)
{
    const QString column = CounterColumn(DatabaseDM().AppType(), InvoiceType);
    if (column.isEmpty())
        throw Exception(QStringLiteral("Unable To Set Next Invoice Number"));
    InTransaction(QStringLiteral("SetNextInvoiceNumber"), [&] {
        const QString sql =
            QStringLiteral("update Branch set %1=:InvoiceNo where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo").arg(column);
        LogMessage(sql, 0);
        // Any count other than one means the branch was not found for this agency; throwing inside
        // the callback rolls the update back.
        if (Write(sql, Scoped({{QStringLiteral("InvoiceNo"), InvoiceNumber},
                                        {QStringLiteral("BranchNo"), Branch}})) != 1)
            throw Exception(QStringLiteral("Unable To Set Next Invoice Number"));
    });
}

// Only reads the number. The branch's value moves on when SetNextTicketNo stores another one.
qint64 TdmServerInvoice::GetNextTicketNo(qint32 Branch)
{
    QVariant value;
    InTransaction(QStringLiteral("GetNextTicketNo"), [&] {
        value = Work().SelectValue(
            QStringLiteral("select TicketNo from Branch where Agency_LinkNo=:AgencyNo and BranchNo=:BranchNo"),
            Scoped({{QStringLiteral("BranchNo"), Branch}}));
    });
    const QString text = value.toString().trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // The column is handled as text. Blank, non-numeric, zero and the all-nines value, after which
    // ten digits are exhausted, lead back to the default.
    if (text.isEmpty() || text == QLatin1String("9999999999") || !ok || number == 0)
        return kDefaultTicketNo;
    return number;
}

// Replaces the stored number, written as text to match how GetNextTicketNo reads it. Throws when
// the branch is not found for the agency.
void TdmServerInvoice::SetNextTicketNo(qint32 Branch, qint64 Value)
{
    InTransaction(QStringLiteral("SetNextTicketNo"), [&] {
        if (Write(
                QStringLiteral("update Branch set TicketNo=:TicketNo where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo"),
                Scoped({{QStringLiteral("TicketNo"), QString::number(Value)}, {QStringLiteral("BranchNo"), Branch}})) != 1)
            throw Exception(QStringLiteral("Unable To Set Next Ticket Number"));
    });
}

// Looks for the same type, branch and number. No invoice is left out of the search, so an invoice
// that is already saved finds itself.
bool TdmServerInvoice::CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber)
{
    return Exists(QStringLiteral("select InvoiceNo from Invoice where InvoiceType_LinkCode=:InvoiceType and "
                                 "Branch_LinkNo=:BranchNo and InvoiceNumber=:InvoiceNumber and Agency_LinkNo=:AgencyNo"),
                  {{QStringLiteral("InvoiceType"), InvoiceType},
                   {QStringLiteral("BranchNo"), Branch},
                   {QStringLiteral("InvoiceNumber"), InvoiceNumber}});
}

// True when the ticket is already on an invoice of the same type; a sale and a refund may
// therefore carry the same ticket. InvoiceNo and BookingNo name the booking being checked, so that
// it does not count as its own duplicate.
bool TdmServerInvoice::CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo,
                                       qint64 BookingNo)
{
    // The ticket's bookings by their index, then each one's invoice by its
    // key: as one join, Firebird reads every invoice of the agency and
    // PostgreSQL hashes them, on every check.
    const QString bookings = QStringLiteral("select BookingNo, Invoice_LinkNo from Booking where "
                                            "StartingTicketNo=:StartTicketNo and SubmitTo_LinkCode='A' and "
                                            "Agency_LinkNo=:AgencyNo");
    const QString invoice = QStringLiteral("select InvoiceNo from Invoice where InvoiceNo=:InvoiceNo and "
                                           "InvoiceType_LinkCode=:InvoiceType");
    bool found = false;
    Reading(QStringLiteral("InvoiceCheck"), [&](TSqlTransaction &t) {
        LogMessage(bookings, 0);
        const QVariantMap params = Scoped({{QStringLiteral("StartTicketNo"), TicketNo}});
        for (const QVariantList &b : t.SelectRows(bookings, params)) {
            // A booking without an invoice has no type to compare and cannot be a duplicate.
            if (b.value(1).isNull())
                continue;
            const qint64 invoiceNo = b.value(1).toLongLong();
            // Another booking of the same invoice counts, except on an adjustment.
            if (invoiceNo == InvoiceNo && (b.value(0).toLongLong() == BookingNo || InvoiceType == QLatin1String("A")))
                continue;
            // With invoice 10 and booking 7 under check, booking 7 was skipped above, while
            // booking 8 of invoice 10 or a booking of invoice 11 gets here and counts if that
            // invoice has the wanted type.
            if (!t.SelectRows(invoice, {{QStringLiteral("InvoiceNo"), invoiceNo},
                                        {QStringLiteral("InvoiceType"), InvoiceType}})
                     .isEmpty()) {
                found = true;
                // Ends the reading callback at the first match; the method then returns the flag.
                return;
            }
        }
    });
    return found;
}

// Compares within one vendor and one submit code, and ignores voided bookings and the booking
// itself. In SQL a comparison with null is not true, so a booking without an invoice or without a
// client status is not matched.
bool TdmServerInvoice::CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode,
                                          qint64 InvoiceNo, qint64 BookingNo)
{
    return Exists(QStringLiteral("select BookingNo from Booking where ConfirmNo=:ConfirmNo and "
                                 "SubmitTo_LinkCode=:SubmitTo and Vendor_LinkNo=:VendorNo and "
                                 "ClientPayStatus_LinkCode<>'V' and (Invoice_LinkNo<>:InvoiceNo or "
                                 "(Invoice_LinkNo=:InvoiceNo and BookingNo<>:BookingNo)) and Agency_LinkNo=:AgencyNo"),
                  {{QStringLiteral("ConfirmNo"), ConfirmNo},
                   {QStringLiteral("SubmitTo"), SubmitToCode},
                   {QStringLiteral("VendorNo"), VendorNo},
                   {QStringLiteral("InvoiceNo"), InvoiceNo},
                   {QStringLiteral("BookingNo"), BookingNo}});
}

// Finds the sale that a ticket was first issued on, for example when a refund refers to it. Both
// results stay -1 when there is none. If several sales carry the ticket, the lowest booking number
// wins. The condition on the invoice type makes the left join act as an inner one.
void TdmServerInvoice::FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo)
{
    InvoiceNo = -1;
    BookingNo = -1;
    InTransaction(QStringLiteral("FindOriginalBooking"), [&] {
        const QList<QVariantList> rows =
            Work().SelectRows(QStringLiteral("select b.BookingNo, b.Invoice_LinkNo from Booking b left join Invoice i on "
                                             "i.InvoiceNo=b.Invoice_LinkNo where b.StartingTicketNo=:OrigTicketNo and "
                                             "b.SubmitTo_LinkCode='A' and b.Agency_LinkNo=:AgencyNo and "
                                             "i.InvoiceType_LinkCode='S' order by b.BookingNo"),
                              Scoped({{QStringLiteral("OrigTicketNo"), OrigTicketNo}}));
        if (!rows.isEmpty()) {
            BookingNo = rows.first().value(0).toLongLong();
            InvoiceNo = rows.first().value(1).toLongLong();
        }
    });
}

namespace
{
// Payments applied to the invoice, vendor applications aside, that stand under a profile other
// than ClientNo. The check and the rename share this text so that both mean the same payments.
const QString kOtherClientPayments =
    QStringLiteral("select distinct p.PaymentNo from PayDtl pd join Payment p on p.PaymentNo=pd.Payment_LinkNo where "
                   "pd.Invoice_LinkNo=:InvoiceNo and pd.ProfileType_LinkCode<>'V' and p.Profile_LinkNo<>:ClientNo and "
                   "pd.Agency_LinkNo=:AgencyNo");
}

// Tells whether RenameClientPayments would have anything to move.
bool TdmServerInvoice::CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    return Exists(kOtherClientPayments, {{QStringLiteral("InvoiceNo"), InvoiceNo}, {QStringLiteral("ClientNo"), ClientNo}});
}

// Moves each payment as a whole to the new client, including whatever part of it is applied to
// other invoices.
void TdmServerInvoice::RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    InTransaction(QStringLiteral("RenameClientPayments"), [&] {
        const QList<QVariantList> rows = Work().SelectRows(
            kOtherClientPayments, Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}, {QStringLiteral("ClientNo"), ClientNo}}));
        for (const QVariantList &r : rows)
            Write(QStringLiteral("update Payment set Profile_LinkNo=:ProfileNo where PaymentNo=:PaymentNo and "
                                          "Agency_LinkNo=:AgencyNo"),
                           Scoped({{QStringLiteral("ProfileNo"), ClientNo}, {QStringLiteral("PaymentNo"), r.value(0)}}));
    });
}

// Returns the payments that have to be deleted before the invoice can be voided, and throws if one
// of them may not be. The third column shows another invoice the same payment is applied to, taken
// from its lowest such detail row, or null. The caller must have a transaction open.
QList<qint64> TdmServerInvoice::CheckInvoicePayments(qint64 InvoiceNo)
{
    const QList<QVariantList> rows = Work().SelectRows(
        QStringLiteral("select distinct P.PaymentNo, P.PayMethod_LinkNo, PD1.Invoice_LinkNo from PayDtl PD "
                       "left join Payment P on P.PaymentNo=PD.Payment_LinkNo and P.Agency_LinkNo=PD.Agency_LinkNo "
                       "left join PayDtl PD1 on PD1.PayDtlNo=(select min(PayDtlNo) from PayDtl where "
                       "Payment_LinkNo=PD.Payment_LinkNo and Invoice_LinkNo<>:InvoiceNo) "
                       "where PD.Invoice_LinkNo=:InvoiceNo and PD.Agency_LinkNo=:AgencyNo order by 1"),
        Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}}));
    QList<qint64> payments;
    for (const QVariantList &r : rows) {
        // The payment is left joined, so a detail row whose payment is not found shows no number
        // and is passed over.
        if (r.value(0).isNull())
            continue;
        // Only a card payment that covers this invoice alone is accepted. One applied to invoices
        // 10 and 11 shows 11 when 10 is checked and is refused, as is a payment by any other
        // method.
        if (r.value(1).isNull() || r.value(1).toInt() != kCardPayMethod || !r.value(2).isNull())
            throw Exception(QString::fromLatin1(kPaidMsg));
        payments << r.value(0).toLongLong();
    }
    return payments;
}

// Makes the same test as VoidInvoice without changing anything; the result is solely whether it
// throws.
void TdmServerInvoice::Check_VoidInvoice(qint64 InvoiceNo)
{
    InTransaction(QStringLiteral("Check_VoidInvoice"), [&] { CheckInvoicePayments(InvoiceNo); });
}

// A handler, when set, takes over the deletion completely and nothing is deleted here. Otherwise
// the detail rows go before the payment they refer to. Runs in the caller's transaction.
void TdmServerInvoice::DeletePayment(qint64 PaymentNo)
{
    if (OnDeletePayment) {
        OnDeletePayment(PaymentNo);
        return;
    }
    // The database keeps no rule that takes a payment's applications with it.
    const QVariantMap p = Scoped({{QStringLiteral("PaymentNo"), PaymentNo}});
    Write(QStringLiteral("delete from PayDtl where Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), p);
    Write(QStringLiteral("delete from Payment where PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), p);
}

// Deletes from the bottom up within the caller's transaction. Tax details go first because they
// are found through Booking, and once the bookings are gone the subselect would no longer find
// them.
void TdmServerInvoice::DeleteInvoiceRows(qint64 InvoiceNo)
{
    const QVariantMap p = Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}});
    Write(QStringLiteral("delete from TaxDetail where Agency_LinkNo=:AgencyNo and Booking_LinkNo in "
                                  "(select BookingNo from Booking where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo)"),
                   p);
    // Booking stands last in the list so that the rows referring to bookings go before it.
    for (const char *table : {"CityPair", "Segments", "AgentBkg", "UDIDS", "AttachmentInvoice", "Booking"})
        Write(QStringLiteral("delete from %1 where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo")
                           .arg(QLatin1String(table)),
                       p);
    Write(QStringLiteral("delete from Invoice where InvoiceNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"), p);
}

// TrackVoid 1 keeps the invoice and marks it and its bookings void; 2 deletes it with everything
// below it. In both cases the payments found by CheckInvoicePayments are deleted in the same
// transaction, so a later failure brings them back.
void TdmServerInvoice::VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError)
{
    Q_UNUSED(IgnoreError);
    if (TrackVoid != 1 && TrackVoid != 2)
        throw Exception(QStringLiteral("Invalid Void Option"));
    InTransaction(QStringLiteral("VoidInvoice"), [&] {
        // The complete list is built before the loop starts, so a payment that blocks the void
        // throws before any other has been deleted.
        for (qint64 payment : CheckInvoicePayments(InvoiceNo))
            DeletePayment(payment);
        const QVariantMap p = Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}});
        if (TrackVoid == 2) {
            DeleteInvoiceRows(InvoiceNo);
            // Ends the callback and so commits; no rows are left to mark.
            return;
        }
        Write(QStringLiteral("update Invoice set PayStatus_LinkCode='V' where InvoiceNo=:InvoiceNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       p);
        Write(QStringLiteral("update Booking set ClientPayStatus_LinkCode='V', VendorPayStatus_LinkCode='V' "
                                      "where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"),
                       p);
    });
}

// Reopens a voided invoice and all its bookings. The vendor side becomes "O" throughout; the
// client side becomes "O", or "N" for bookings submitted to "C" and for every booking of an
// adjustment. InvoiceType comes from the caller and is not read from the row.
void TdmServerInvoice::UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType)
{
    InTransaction(QStringLiteral("UnvoidInvoice"), [&] {
        const QVariantMap p = Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}});
        const QVariant status = Work().SelectValue(
            QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"), p);
        // Without this test, calling it on an invoice that is not void would overwrite the pay
        // status of bookings already paid.
        if (status.toString() != QLatin1String("V"))
            throw Exception(QStringLiteral("Invoice Is Not Voided."));
        if (InvoiceType != QLatin1String("A")) {
            // The two updates split the bookings by submit code, so each booking with a code is
            // set by exactly one of them.
            Write(QStringLiteral("update Booking set ClientPayStatus_LinkCode='O', VendorPayStatus_LinkCode='O' "
                                          "where Invoice_LinkNo=:InvoiceNo and SubmitTo_LinkCode<>'C' and "
                                          "Agency_LinkNo=:AgencyNo"),
                           p);
            Write(QStringLiteral("update Booking set ClientPayStatus_LinkCode='N', VendorPayStatus_LinkCode='O' "
                                          "where Invoice_LinkNo=:InvoiceNo and SubmitTo_LinkCode='C' and "
                                          "Agency_LinkNo=:AgencyNo"),
                           p);
        } else {
            Write(QStringLiteral("update Booking set ClientPayStatus_LinkCode='N', VendorPayStatus_LinkCode='O' "
                                          "where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"),
                           p);
        }
        Write(QStringLiteral("update Invoice set PayStatus_LinkCode='O' where InvoiceNo=:InvoiceNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       p);
    });
}

// Works as a switch: a booking that is not void becomes void, and one that is void is reopened.
// All refusals come before the first change, and a deleted card payment and the new statuses
// belong to one transaction.
void TdmServerInvoice::VoidBooking(qint64 BookingNo)
{
    const QDateTime eop = DatabaseDM().EOPDate();
    InTransaction(QStringLiteral("VoidBooking"), [&] {
        const QVariantMap p = Scoped({{QStringLiteral("BookingNo"), BookingNo}});
        const QList<QVariantList> rows = Work().SelectRows(
            QStringLiteral("select b.ClientPayStatus_LinkCode, b.VendorPayStatus_LinkCode, b.SubmitTo_LinkCode, "
                           "i.InvoiceType_LinkCode, i.IssueDate, i.PayStatus_LinkCode from Booking b left join Invoice i "
                           "on i.InvoiceNo=b.Invoice_LinkNo where b.BookingNo=:BookingNo and b.Agency_LinkNo=:AgencyNo"),
            p);
        // An unknown booking is no error: the transaction ends with nothing changed.
        if (rows.isEmpty())
            return;
        const QVariantList &r = rows.first();
        const QString client = r.value(0).toString();
        const QString vendor = r.value(1).toString();
        const QString submitTo = r.value(2).toString();
        const QString invoiceType = r.value(3).toString();
        const QDate issued = r.value(4).toDate();
        const QString invoiceStatus = r.value(5).toString();
        if (submitTo == QLatin1String("V"))
            throw Exception(QStringLiteral("Cannot Void A Vendor Voucher"));
        // A closed vendor side means the vendor has been paid, which no deletion here can undo.
        if (vendor == QLatin1String("C"))
            throw Exception(QString::fromLatin1(kPaidMsg));
        // With a period end of 31 March, an invoice issued on 31 March is refused and one of 1
        // April passes. This holds for reopening as well, since both directions come through here.
        // Bookings submitted to "C" are exempt, and a missing date on either side skips the test.
        if (submitTo != QLatin1String("C") && eop.isValid() && issued.isValid() && issued <= eop.date())
            throw Exception(QStringLiteral("Cannot void an invoice from a closed period."));
        // While the whole invoice is void, a single booking cannot be reopened by itself;
        // UnvoidInvoice has to come first.
        if (invoiceStatus == QLatin1String("V") && client == QLatin1String("V"))
            throw Exception(QStringLiteral("Invoice Must Be Unvoided Before Unvoiding Booking."));
        // The client side is closed, so a payment stands behind it. The third column shows the
        // booking of another detail row of the same payment, the lowest one apart from the row at
        // hand.
        if (client == QLatin1String("C")) {
            const QList<QVariantList> pays = Work().SelectRows(
                QStringLiteral("select distinct P.PaymentNo, P.PayMethod_LinkNo, PD1.Booking_LinkNo from PayDtl PD "
                               "left join Payment P on P.PaymentNo=PD.Payment_LinkNo and P.Agency_LinkNo=PD.Agency_LinkNo "
                               "left join PayDtl PD1 on PD1.PayDtlNo=(select min(PayDtlNo) from PayDtl where "
                               "Payment_LinkNo=PD.Payment_LinkNo and PayDtlNo<>PD.PayDtlNo) "
                               "where PD.Booking_LinkNo=:BookingNo and PD.Agency_LinkNo=:AgencyNo order by 1"),
                p);
            if (!pays.isEmpty() && !pays.first().value(0).isNull()) {
                const QVariantList &pay = pays.first();
                // A payment by another method, or one that also covers another booking, has to be
                // voided by the user first.
                if (pay.value(1).toInt() != kCardPayMethod || !pay.value(2).isNull())
                    throw Exception(QString::fromLatin1(kPaidMsg));
                DeletePayment(pay.value(0).toLongLong());
            }
        }
        QString newClient = QStringLiteral("V");
        QString newVendor = QStringLiteral("V");
        // Reopening follows the rule of UnvoidInvoice: a booking submitted to "A" on a sale gets O
        // and O, while the same booking on an adjustment gets N for the client and O for the
        // vendor.
        if (client == QLatin1String("V")) {
            newClient = submitTo == QLatin1String("C") || invoiceType == QLatin1String("A") ? QStringLiteral("N")
                                                                                           : QStringLiteral("O");
            newVendor = QStringLiteral("O");
        }
        Write(QStringLiteral("update Booking set ClientPayStatus_LinkCode=:ClientPayStatus, "
                                      "VendorPayStatus_LinkCode=:VendorPayStatus where BookingNo=:BookingNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       Scoped({{QStringLiteral("ClientPayStatus"), newClient},
                               {QStringLiteral("VendorPayStatus"), newVendor},
                               {QStringLiteral("BookingNo"), BookingNo}}));
    });
}

namespace
{
// The value a changed row will have once saved: the new one where the client sent one, otherwise
// the old.
QVariant Value(TClientDataSet &Delta, const char *Name)
{
    return TdmBaseDataSnap::FieldValueOfKind(*FieldByLiteral(Delta, Name), TdmBaseDataSnap::fvtNewOrOld);
}

// The value as the client first read it. Needed for the keys of deleted rows and to see which
// status a booking is leaving.
QVariant OldValue(TClientDataSet &Delta, const char *Name)
{
    return TdmBaseDataSnap::FieldValueOfKind(*FieldByLiteral(Delta, Name), TdmBaseDataSnap::fvtOld);
}

// Booking fields that no column of Booking stores. The read fills them by subselects, or by
// decryption in the case of QuorvelCCNoDecrypt, and the write statements leave them out.
const QString kBookingComputed = QStringLiteral(
    "ClientPaymentNo,VendorPaymentNo,QuorvelCCNoDecrypt,VendorName,ClientPayBranchNo,VendorPayBranchNo");
} // namespace

TdmServerInvoice::TdmServerInvoice() = default;
// Defined here, where the attachment module's type is complete, as the pointer that owns it
// requires.
TdmServerInvoice::~TdmServerInvoice() = default;

// Created on first use. If no database module is set yet, SetDatabaseDM passes it on later.
TdmServerAttachment &TdmServerInvoice::Attachment()
{
    if (!m_attachment) {
        m_attachment = std::make_unique<TdmServerAttachment>();
        if (HasDatabaseDM())
            m_attachment->SetDatabaseDM(&DatabaseDM());
    }
    return *m_attachment;
}

// The reference stays owned by this module. Creation is put off until something needs payments,
// which the field definitions already do.
TdmBaseDSUpdateProvider &TdmServerInvoice::Payment()
{
    if (!m_payment) {
        // The payment area comes later: its module is made by name.
        std::unique_ptr<TdmBaseDataSnap> made = ServerModuleFactory::Create(QStringLiteral("TdmServerPayment"));
        auto *payment = dynamic_cast<TdmBaseDSUpdateProvider *>(made.get());
        if (!payment)
            throw Exception(QStringLiteral("TdmServerPayment is not available"));
        // Ownership moves only after the cast has succeeded; when it fails, the first pointer
        // still deletes the module as the exception leaves.
        made.release();
        m_payment.reset(payment);
        if (HasDatabaseDM())
            m_payment->SetDatabaseDM(&DatabaseDM());
    }
    return *m_payment;
}

// Passes the database module on to the helpers that exist already; one made later picks it up when
// it is created.
void TdmServerInvoice::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseDSEditProvider::SetDatabaseDM(Value);
    if (m_payment)
        m_payment->SetDatabaseDM(Value);
    if (m_attachment)
        m_attachment->SetDatabaseDM(Value);
}

// The header comes first because its key is needed by the bookings and attachments. The payment
// module describes its own level, nested here as "PaymentQuery".
void TdmServerInvoice::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    TVeskoFieldDef *key = InvoiceRecordDefs::AddHeader(Defs);
    InvoiceRecordDefs::AddBookings(Defs, key);
    InvoiceRecordDefs::AddPartPayments(Defs);
    TFieldDefs attachment;
    Attachment().CreateFieldDefs(attachment);
    InvoiceRecordDefs::AddAttachments(Defs, key, attachment);
    Payment().CreateVeskoFieldDefs(*Defs.AddChild(QStringLiteral("PaymentQuery")));
}

// With NoCCData true, GetData neither reads the encrypted card numbers nor decrypts them.
void TdmServerInvoice::CreateParams(TParams &Params)
{
    TdmServerBaseDSEditProvider::CreateParams(Params);
    Params.CreateParam(ftBoolean, QStringLiteral("NoCCData"));
}

// Full card numbers need application type 1 and the user's permission. Otherwise GetData leaves
// QuorvelCCNoDecrypt unfilled.
bool TdmServerInvoice::MayViewFullCardNumbers() const
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    return dm.AppType() == 1 && dm.KDVUserPermissions().EnableViewFullCCNo;
}

namespace
{
// Gives the rows nested in the current row of Ds, so the parent has to be positioned first. The
// cast is unchecked: Name must be a dataset field.
TClientDataSet &NestedOf(TClientDataSet &Ds, const char *Name)
{
    return *static_cast<TDataSetField *>(FieldByLiteral(Ds, Name))->NestedDataSet();
}
} // namespace

// Fills one invoice, given by RecNo, level by level: first header, bookings and segments together,
// then the children of the bookings, the part payments and the attachments, and last the card
// numbers. Without a RecNo only the base's work is done.
void TdmServerInvoice::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseDSEditProvider::GetData(DataSet, SourceQuery);
    if (!HasParam(QStringLiteral("RecNo")) || IsParamNull(QStringLiteral("RecNo")))
        return;
    const bool noCCData = HasParam(QStringLiteral("NoCCData")) && !IsParamNull(QStringLiteral("NoCCData")) &&
                          GetParamAsBoolean(QStringLiteral("NoCCData"));
    QString header, bookings, segments;
    // Each level's list is written with the alias its table has in the query below. ResCardNo is
    // left out because the query works it out by a subselect.
    GenerateFieldList(DataSet, QStringLiteral("ResCardNo"), header, QString(), QStringLiteral("i."));
    GenerateFieldList(DataSet, kBookingComputed + (noCCData ? QStringLiteral(",QuorvelCCNoEncrypt") : QString()),
                      bookings, QStringLiteral("BookingQuery"), QStringLiteral("b."));
    GenerateFieldList(DataSet, QString(), segments, QStringLiteral("SegmentQuery"), QStringLiteral("s."));
    // A booking may be paid in parts by several payments: the first one is shown.
    const QString sql =
        QStringLiteral("select %1, %2, %3, "
                       "(select min(rr.ResCard_LinkNo) from Booking bb join ResCardReservation rr on "
                       "rr.ReservationNo=bb.Reservation_LinkNo where bb.Invoice_LinkNo=i.InvoiceNo and "
                       "bb.Agency_LinkNo=i.Agency_LinkNo) ResCardNo, "
                       "(select min(Payment_LinkNo) from PayDtl where Booking_LinkNo=b.BookingNo and "
                       "ProfileType_LinkCode<>'V' and Agency_LinkNo=b.Agency_LinkNo) Booki_ClientPaymentNo, "
                       "(select min(Payment_LinkNo) from PayDtl where Booking_LinkNo=b.BookingNo and "
                       "ProfileType_LinkCode='V' and Agency_LinkNo=b.Agency_LinkNo) Booki_VendorPaymentNo, "
                       "(select PC.Branch_LinkNo from Payment PC where PC.PaymentNo=(select min(PDC.Payment_LinkNo) "
                       "from PayDtl PDC where PDC.Booking_LinkNo=b.BookingNo and PDC.ProfileType_LinkCode<>'V' and "
                       "PDC.Agency_LinkNo=b.Agency_LinkNo)) Booki_ClientPayBranchNo, "
                       "(select PV.Branch_LinkNo from Payment PV where PV.PaymentNo=(select min(PDV.Payment_LinkNo) "
                       "from PayDtl PDV where PDV.Booking_LinkNo=b.BookingNo and PDV.ProfileType_LinkCode='V' and "
                       "PDV.Agency_LinkNo=b.Agency_LinkNo)) Booki_VendorPayBranchNo, "
                       "(select Name from Profile where ProfileNo=b.Vendor_LinkNo) Booki_VendorName "
                       "from Invoice i left join Booking b on b.Invoice_LinkNo=i.InvoiceNo "
                       "left join Segments s on s.Booking_LinkNo=b.BookingNo "
                       "where i.InvoiceNo=:RecNo and i.Agency_LinkNo=:Agency_LinkNo "
                       "order by b.IndexNo, b.BookingNo, s.IndexNo, s.SegmentNo")
            .arg(header, bookings, segments);
    // These fields are in the dataset but not in the query's result, so they are named as
    // exceptions. The computed booking columns, by contrast, are selected under the first five
    // letters of their level's name, as in Booki_VendorName.
    const QString excluded =
        QStringLiteral("QuorvelCCNoDecrypt") + (noCCData ? QStringLiteral(",QuorvelCCNoEncrypt") : QString());
    // Splits the joined rows into nested levels by the keys named here. An invoice with two
    // bookings of three segments each arrives as six rows and becomes one header row, two booking
    // rows and three segments under each. The order by keeps the rows of one booking together.
    ProcessMasterDetailQuery(MainQuery, DataSet, ExpandMacros(sql), QStringLiteral("InvoiceNo"),
                             {QStringLiteral("BookingQuery,BookingNo"), QStringLiteral("SegmentQuery,SegmentNo")},
                             excluded, true, false, 0, 0, 0, nullptr, true);
    // No such invoice for this agency: there is nothing to attach further levels to.
    if (DataSet.IsEmpty())
        return;
    DataSet.First();
    TClientDataSet &bookingRows = NestedOf(DataSet, "BookingQuery");
    // An invoice without bookings skips the three queries for their children.
    if (!bookingRows.IsEmpty())
        ReadBookingChildren(bookingRows);

    // A voucher lists every payment applied to it; other invoices only those
    // applied to the invoice as a whole.
    const bool voucher = DataSet.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString() == QLatin1String("V");
    // The select gives the invoice's number under the name InvoiceNo so that the rows can be
    // matched to their header row by it.
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("InvoiceNo"),
                    QStringLiteral("PartPayQuery"),
                    QStringLiteral("select PD.Invoice_LinkNo InvoiceNo, P.PaymentNo, P.PaymentDate, PD.Amount, "
                                   "P.Remarks, PD.Booking_LinkNo from PayDtl PD join Payment P on "
                                   "P.PaymentNo=PD.Payment_LinkNo where PD.Invoice_LinkNo=:RecNo and "
                                   "PD.Agency_LinkNo=:Agency_LinkNo%1 order by P.PaymentNo, PD.PayDtlNo")
                        .arg(voucher ? QString() : QStringLiteral(" and PD.Booking_LinkNo is null")));

    // The stored file is read when it is opened, never with the invoice.
    QString attachmentColumns;
    // Invoice_LinkNo is left out as well because Attachment does not have it; the query takes it
    // from AttachmentInvoice under the alias Attac_Invoice_LinkNo.
    GenerateFieldList(DataSet, QStringLiteral("Data,Invoice_LinkNo"), attachmentColumns,
                      QStringLiteral("AttachmentQuery"), QStringLiteral("A."));
    DataSet.First();
    ProcessSubQuery(DetailQuery, DataSet, false, false, QStringLiteral("Data"), QStringLiteral("InvoiceNo"),
                    QStringLiteral("AttachmentQuery"),
                    QStringLiteral("select AI.Invoice_LinkNo InvoiceNo, %1, AI.Invoice_LinkNo Attac_Invoice_LinkNo "
                                   "from Attachment A join AttachmentInvoice AI on AI.Attachment_LinkNo=A.AttachNo "
                                   "where AI.Invoice_LinkNo=:RecNo and AI.Agency_LinkNo=:Agency_LinkNo and "
                                   "A.Agency_LinkNo=AI.Agency_LinkNo order by A.AttachNo")
                        .arg(attachmentColumns));

    DataSet.First();
    // Decryption needs the encrypted column, which NoCCData keeps out of the read, and a user who
    // may see full numbers.
    if (!noCCData && MayViewFullCardNumbers()) {
        TClientDataSet &rows = NestedOf(DataSet, "BookingQuery");
        DecryptDatasetFields(rows, QStringLiteral("QuorvelCCNoEncrypt"), QStringLiteral("QuorvelCCNoDecrypt"));
        // Decrypting walks the rows, so the cursor is put back on the first booking.
        rows.First();
    }
    DataSet.First();
}

// Fills agents, user-defined fields and tax details. Each query covers the whole invoice at once
// and its rows are shared out by BookingNo, so ten bookings cost three queries and not thirty. The
// select lists repeat the links under InvoiceNo and BookingNo for that matching.
void TdmServerInvoice::ReadBookingChildren(TClientDataSet &Bookings)
{
    ProcessSubQuery(DetailQuery, Bookings, false, false, QString(), QStringLiteral("BookingNo"),
                    QStringLiteral("AgentBkgQuery"),
                    QStringLiteral("select Invoice_LinkNo InvoiceNo, Booking_LinkNo BookingNo, AgentBkgNo, "
                                   "Invoice_LinkNo, Booking_LinkNo, Agent_LinkNo, DatePaid, IndexNo, "
                                   "AgentStatus_LinkCode, Remarks, Amount, Rate, Payment_LinkNo, Action_LinkCode, "
                                   "Agency_LinkNo, (select Name from Profile where ProfileNo=AgentBkg.Agent_LinkNo) Name "
                                   "from AgentBkg where Invoice_LinkNo=:RecNo and Agency_LinkNo=:Agency_LinkNo "
                                   "order by Booking_LinkNo, IndexNo, AgentBkgNo"));
    ProcessSubQuery(DetailQuery, Bookings, false, false, QString(), QStringLiteral("BookingNo"),
                    QStringLiteral("UDIDQuery"),
                    QStringLiteral("select Invoice_LinkNo InvoiceNo, Booking_LinkNo BookingNo, UDIDNo, Invoice_LinkNo, "
                                   "Booking_LinkNo, UDID, Agency_LinkNo from UDIDS where Invoice_LinkNo=:RecNo and "
                                   "Agency_LinkNo=:Agency_LinkNo order by Booking_LinkNo, UDIDNo"));
    // TaxDetail holds no invoice number, so its rows are reached by joining Booking.
    ProcessSubQuery(DetailQuery, Bookings, false, false, QString(), QStringLiteral("BookingNo"),
                    QStringLiteral("TaxDetailQuery"),
                    QStringLiteral("select B.Invoice_LinkNo InvoiceNo, B.BookingNo, TD.RecNo, TD.Booking_LinkNo, "
                                   "TD.Code, TD.Amount, B.Agency_LinkNo from Booking B join TaxDetail TD on "
                                   "TD.Booking_LinkNo=B.BookingNo and TD.Agency_LinkNo=B.Agency_LinkNo where "
                                   "B.Invoice_LinkNo=:RecNo and B.Agency_LinkNo=:Agency_LinkNo order by B.BookingNo, "
                                   "TD.RecNo"));
    // Leaves the bookings on their first row again for the reads that follow.
    Bookings.First();
}

// Releases the prepared statements of the levels below the header, in addition to those the base
// looks after.
void TdmServerInvoice::UnbindQueries()
{
    TdmServerBaseDSEditProvider::UnbindQueries();
    for (TModuleQuery *q : {&InsertBooking, &UpdateBooking, &DeleteBooking, &InsertSegment, &UpdateSegment, &DeleteSegment,
                            &InsertUDID, &UpdateUDID, &DeleteUDID, &InsertAgentBkg, &UpdateAgentBkg, &DeleteAgentBkg,
                            &InsertTaxDetail, &UpdateTaxDetail, &DeleteTaxDetail})
        q->Unprepare();
    // The texts stay: they follow from the module's fixed field definitions,
    // so they are built once, not again for every save.
}

// Derives the insert, update and delete texts of each level from the field definitions. This
// happens once per module object. The flag is set at the very end, so a failure midway makes the
// next save build all of them again.
void TdmServerInvoice::PrepareUpdateQueries()
{
    if (m_prepared)
        return;
    // Makes an empty dataset with the fields of one level, from which the statements are
    // generated. An empty name means the header; names other than "BookingQuery" are looked up
    // among the booking's children.
    auto shape = [&](const QString &Level) {
        auto ds = std::make_unique<TClientDataSet>();
        const TVeskoFieldDefs *defs = &VeskoFieldDefs();
        if (!Level.isEmpty()) {
            const TVeskoFieldDef *bookings = VeskoFieldDefs().FindField(QStringLiteral("BookingQuery"));
            defs = Level == QLatin1String("BookingQuery") ? bookings->ChildDefs()
                                                          : bookings->ChildDefs()->FindField(Level)->ChildDefs();
        }
        TVeskoFieldDefs::PopulateFieldDefs(*defs, ds->FieldDefs(), false);
        ds->CreateDataSet();
        return ds;
    };
    // The header gets no delete statement: WriteHeader ignores deletions, and an invoice is
    // removed through VoidInvoice.
    SetUpdateQueriesSQL(*shape(QString()), &InsertQuery, &UpdateQuery, nullptr, QStringLiteral("Invoice"),
                        QStringLiteral("InvoiceNo"), true, QStringLiteral("ResCardNo"), QString());
    SetUpdateQueriesSQL(*shape(QStringLiteral("BookingQuery")), &InsertBooking, &UpdateBooking, &DeleteBooking,
                        QStringLiteral("Booking"), QStringLiteral("BookingNo"), true, kBookingComputed,
                        QStringLiteral("Invoice_LinkNo,ClientPaidByCC,Reservation_LinkNo,QuorvelCCNo,QuorvelCCNoEncrypt"));
    // A booking changes only while both pay statuses are as the client read them.
    UpdateBooking.SetSQL(UpdateBooking.SQL() +
                         QStringLiteral(" And ClientPayStatus_LinkCode||''=:OldClientPayStatus_LinkCode And "
                                        "VendorPayStatus_LinkCode||''=:OldVendorPayStatus_LinkCode"));
    SetUpdateQueriesSQL(*shape(QStringLiteral("SegmentQuery")), &InsertSegment, &UpdateSegment, &DeleteSegment,
                        QStringLiteral("Segments"), QStringLiteral("SegmentNo"), true, QString(),
                        QStringLiteral("Booking_LinkNo,Invoice_LinkNo"));
    // The number and the booking together form the key, which is why WriteUDID treats a changed
    // number separately.
    SetUpdateQueriesSQL(*shape(QStringLiteral("UDIDQuery")), &InsertUDID, &UpdateUDID, &DeleteUDID,
                        QStringLiteral("UDIDS"), QStringLiteral("UDIDNo,Booking_LinkNo"), true, QString(),
                        QStringLiteral("Invoice_LinkNo"));
    // InvoiceNo and BookingNo are only read along with the tax details and are no columns of the
    // table.
    SetUpdateQueriesSQL(*shape(QStringLiteral("TaxDetailQuery")), &InsertTaxDetail, &UpdateTaxDetail, &DeleteTaxDetail,
                        QStringLiteral("TaxDetail"), QStringLiteral("RecNo"), true, QStringLiteral("InvoiceNo,BookingNo"),
                        QStringLiteral("Booking_LinkNo"));
    SetUpdateQueriesSQL(*shape(QStringLiteral("AgentBkgQuery")), &InsertAgentBkg, &UpdateAgentBkg, &DeleteAgentBkg,
                        QStringLiteral("AgentBkg"), QStringLiteral("AgentBkgNo"), true, QStringLiteral("Name"),
                        QStringLiteral("Booking_LinkNo,Invoice_LinkNo"));
    // WritePayment passes rows to the payment module without running that module's own save, so
    // its statements have to be ready by then.
    Payment().PrepareUpdateQueries();
    m_prepared = true;
}

// Runs the base's save and makes sure the payment module is never left with an apply still open,
// whichever way the save ends.
int TdmServerInvoice::ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData)
{
    int failed = 0;
    try {
        failed = TdmServerBaseDSEditProvider::ApplyUpdates(Delta, OwnerData);
    } catch (...) {
        ClosePayment(false);
        throw;
    }
    // Still open only when a row after the payments failed.
    ClosePayment(false);
    return failed;
}

// Starts every save with empty collections. Without this, booking keys, card flags or the invoice
// key of an earlier save would be applied to the next one.
void TdmServerInvoice::BeforeApplyUpdates()
{
    m_paymentOpen = false;
    PrepareUpdateQueries();
    TdmServerBaseDSEditProvider::BeforeApplyUpdates();
    // Bookings whose segments changed; FinishSave rebuilds their city pairs.
    m_cityPairBookings.clear();
    // The key the client sent for a new booking, mapped to the key it was given.
    m_bookingKeys.clear();
    // Card flags of bookings inserted before the first payment row, held until the payment
    // module's apply is open.
    m_insertedCardFlags.clear();
    // The card flags worked out for one invoice row, kept for its further bookings.
    m_newPaymentFlags = {};
    m_newStatus = {};
    // The invoice that FinishSave touches at the end; 0 until a header or booking row supplies it.
    m_invoiceKey = 0;
    m_invoiceType.clear();
}

// Writes the header and notes what later steps need: its key, its type and, for a new invoice, the
// status and part payment the client sent.
void TdmServerInvoice::WriteHeader(TClientDataSet &Delta, TUpdateKind Kind)
{
    qint64 recNo = 0;
    // For a new invoice the key is settled before anything else reads it. m_providerRecNo keeps
    // the first key assigned and is not overwritten by a further one.
    if (Kind == ukInsert && GetOrAssignRecNo(Delta, QStringLiteral("InvoiceNo"), QStringLiteral("Invoice_LinkNo"), recNo,
                                             QStringLiteral("InvoiceNo_Generator"), QStringLiteral("Invoice")) &&
        m_providerRecNo == 0)
        m_providerRecNo = recNo;
    // Deleting an invoice through a save does nothing here.
    if (Kind == ukDelete)
        return;
    // Read after the key has been assigned, so that a new invoice gives its final number.
    m_invoiceKey = Value(Delta, "InvoiceNo").toLongLong();
    m_invoiceType = Value(Delta, "InvoiceType_LinkCode").toString();
    if (Kind == ukInsert) {
        m_newStatus.HeaderInserted = true;
        m_newStatus.PayStatus = Value(Delta, "PayStatus_LinkCode").toString();
        m_newStatus.PartPay = Value(Delta, "PartPayAmt").toLongLong();
    } else {
        // A changed header means the status can no longer be foreseen from this save's rows alone.
        m_newStatus.Fresh = false;
    }
    // Used twice: ProcessDeltas calls it for errors it handles itself, and the catch below for
    // those that reach this method. It returns for any error other than a unique violation, so the
    // original is then thrown on.
    auto numberTaken = [](const ESqlError &e) {
        if (e.Kind() == TSqlErrorKind::UniqueViolation)
            throw Exception(QStringLiteral("Invoice Number Already Exists."));
    };
    try {
        ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("InvoiceNo"), QStringLiteral("Invoice"), nullptr,
                      &UpdateQuery, &InsertQuery, numberTaken);
    } catch (const ESqlError &e) {
        numberTaken(e);
        throw;
    }
}

// Writes one booking. An insert settles the key, the card flag and the card number before it runs;
// a change is written only if the pay statuses are still those the client read.
void TdmServerInvoice::WriteBooking(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind != ukInsert)
        m_newStatus.Fresh = false;
    if (Kind == ukInsert) {
        const QString status = Value(Delta, "ClientPayStatus_LinkCode").toString();
        // Collected over all new bookings of the save: TNewStatus::Unchanged works out the
        // invoice's status from these two facts.
        m_newStatus.AnyOpen = m_newStatus.AnyOpen || status == QLatin1String("O");
        m_newStatus.AnyClosed = m_newStatus.AnyClosed || status == QLatin1String("C");
        // Read before the key is replaced, because payment rows of the same save still name the
        // booking by it. If the client sends -1 and the booking becomes 5001, the map holds -1 and
        // 5001, and WritePayment swaps one for the other.
        const qint64 sent = Value(Delta, "BookingNo").toLongLong();
        qint64 recNo = 0;
        GetOrAssignRecNo(Delta, QStringLiteral("BookingNo"), QStringLiteral("Booking_LinkNo"), recNo,
                         QStringLiteral("BookingNo_Generator"), QStringLiteral("Booking"));
        if (sent != 0)
            m_bookingKeys.insert(sent, recNo);
        // This fills every parameter from the row, so it must come before the single parameters
        // set below, which it would otherwise overwrite.
        SetAllParamsFromFields(InsertBooking, Delta);
        const bool hasCardFlag = InsertBooking.HasParam(QStringLiteral("ClientPaidByCC"));
        // A new payment in the same save decides the card flag; the value in the booking row
        // counts only when the payment gives none.
        const QString paidFlag = hasCardFlag && sent != 0 ? NewPaymentCardFlag(Delta, sent) : QString();
        if (!paidFlag.isEmpty())
            InsertBooking.SetParam(QStringLiteral("ClientPaidByCC"), paidFlag);
        const QString card = Value(Delta, "QuorvelCCNo").toString();
        if (!card.isEmpty()) {
            // The plain column receives the masked number, and the full number goes only into the
            // encrypted one.
            InsertBooking.SetParam(QStringLiteral("QuorvelCCNo"), DatabaseDM().MaskNo(card, true));
            InsertBooking.SetParam(QStringLiteral("QuorvelCCNoEncrypt"), DatabaseDM().EncryptParam(card));
        }
        LogQueryStart(InsertBooking);
        LogQueryParams(InsertBooking, QStringLiteral("QuorvelCCNoEncrypt"));
        ExecuteInsert(InsertBooking, QStringLiteral("Error Inserting Booking"));
        // The payment module is told the flag of the inserted booking under its final key, at once
        // if its apply is open and otherwise when WritePayment opens it.
        if (hasCardFlag) {
            const QString flag = paidFlag.isEmpty() ? Value(Delta, "ClientPaidByCC").toString() : paidFlag;
            if (!flag.isEmpty()) {
                if (m_paymentOpen)
                    Payment().NoteBookingCardFlag(recNo, flag);
                else
                    m_insertedCardFlags.insert(recNo, flag);
            }
        }
    } else if (Kind == ukModify) {
        const QString oldClient = OldValue(Delta, "ClientPayStatus_LinkCode").toString();
        const QString oldVendor = OldValue(Delta, "VendorPayStatus_LinkCode").toString();
        // "C" is final in a save: a booking read as closed must still be closed in what the client
        // sends. The vendor side follows the same rule.
        if (oldClient == QLatin1String("C") && Value(Delta, "ClientPayStatus_LinkCode").toString() != QLatin1String("C"))
            throw Exception(QStringLiteral("Error updating booking: Client Pay Status Cannot be changed once closed."));
        if (oldVendor == QLatin1String("C") && Value(Delta, "VendorPayStatus_LinkCode").toString() != QLatin1String("C"))
            throw Exception(QStringLiteral("Error updating booking: Vendor Pay Status Cannot be changed once closed."));
        // The two old statuses are parameters of the added condition and not fields of the row, so
        // they are left out here and set by hand.
        SetParamsFromDeltaExcept(UpdateBooking, Delta,
                                 QStringLiteral("OldClientPayStatus_LinkCode,OldVendorPayStatus_LinkCode"));
        UpdateBooking.SetParam(QStringLiteral("OldClientPayStatus_LinkCode"), oldClient);
        UpdateBooking.SetParam(QStringLiteral("OldVendorPayStatus_LinkCode"), oldVendor);
        SetAgencyParam(UpdateBooking);
        LogQueryStart(UpdateBooking);
        LogQueryParams(UpdateBooking);
        // A booking another user changed meanwhile is left as it is.
        const qint64 rows = ExecuteQuery(UpdateBooking);
        LogMessage(QStringLiteral("Rows Updated=%1").arg(rows), 0);
        // The encrypted card number is written by a separate statement. It must not run when the
        // booking was not updated, or the new number would land in a row whose other changes were
        // held back.
        if (rows == 1)
            UpdateEncryptedField(Delta, QStringLiteral("Booking"), QStringLiteral("QuorvelCCNo"),
                                 QStringLiteral("QuorvelCCNoEncrypt"), true, false, true, QStringLiteral("BookingNo"));
    } else {
        ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("BookingNo"), QStringLiteral("Booking"),
                      &DeleteBooking, nullptr, nullptr);
    }
    // A save that changes bookings alone sends no header row, so the invoice is taken from the
    // booking.
    if (m_invoiceKey == 0)
        m_invoiceKey = Value(Delta, "Invoice_LinkNo").toLongLong();
}

// Finds the card flag that a new payment in this save gives to the booking, or an empty string. It
// goes from the booking's row up to its invoice row and down to the payments nested there. The
// flags are worked out once per invoice row, so an invoice with twenty bookings scans its payments
// once.
QString TdmServerInvoice::NewPaymentCardFlag(TClientDataSet &Bookings, qint64 BookingKey)
{
    TDataSetField *master = Bookings.DataSetField();
    auto *invoices = master ? dynamic_cast<TClientDataSet *>(master->DataSet()) : nullptr;
    // Bookings that are not nested in an invoice have no payments to look at.
    if (!invoices)
        return {};
    const qint64 row = invoices->GetBookmark();
    if (m_newPaymentFlags.Invoices != invoices || m_newPaymentFlags.Row != row) {
        // The cache is set for this row before the payments are looked at, so that an invoice
        // without any is remembered as empty as well.
        m_newPaymentFlags = {invoices, row, {}};
        TField *payments = invoices->FindField(QStringLiteral("PaymentQuery"));
        if (payments && payments->DataType() == ftDataSet && DatasetProcs::NestedRowsStored(*invoices, payments->Index()))
            if (TClientDataSet *rows = static_cast<TDataSetField *>(payments)->NestedDataSet(); rows && rows->Active())
                m_newPaymentFlags.Flags = Payment().NewPaymentsCardFlags(*rows);
    }
    // A booking that no new payment names gives an empty string.
    return m_newPaymentFlags.Flags.value(BookingKey);
}

// Writes one segment and notes its booking for the city pairs that FinishSave rebuilds.
void TdmServerInvoice::WriteSegment(TClientDataSet &Delta, TUpdateKind Kind)
{
    qint64 recNo = 0;
    if (Kind == ukInsert)
        GetOrAssignRecNo(Delta, QStringLiteral("SegmentNo"), QString(), recNo, QStringLiteral("SegmentNo_Generator"),
                         QStringLiteral("Segments"));
    ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("SegmentNo"), QStringLiteral("Segments"), &DeleteSegment,
                  &UpdateSegment, &InsertSegment);
    // The booking's final key, so that a new booking gets its city pairs.
    const qint64 booking = (Kind == ukDelete ? OldValue(Delta, "Booking_LinkNo") : Value(Delta, "Booking_LinkNo")).toLongLong();
    // Comparing with the last entry is enough while segments arrive booking by booking: 1, 1, 2 is
    // kept as 1, 2. A booking that came back later would merely be rebuilt twice.
    if (m_cityPairBookings.isEmpty() || m_cityPairBookings.last() != booking)
        m_cityPairBookings << booking;
}

// An unchanged number takes the usual path. UDIDNo is part of the key, so changing it is done by
// deleting the old row and inserting a new one.
void TdmServerInvoice::WriteUDID(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind != ukModify || !DatasetProcs::DeltaFieldModified(*Delta.FieldByName(QStringLiteral("UDIDNo")))) {
        ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("UDIDNo,Booking_LinkNo"), QStringLiteral("UDIDS"),
                      &DeleteUDID, &UpdateUDID, &InsertUDID);
        return;
    }
    // A renumbered field is another row.
    const QVariantMap key = Scoped({{QStringLiteral("UDIDNo"), OldValue(Delta, "UDIDNo")},
                                    {QStringLiteral("Booking_LinkNo"), Value(Delta, "Booking_LinkNo")}});
    // The delete uses the old number and the insert the new one, and each must touch exactly one
    // row. If the delete finds nothing, the insert is not attempted and the save fails.
    if (Write(QStringLiteral("delete from UDIDS where UDIDNo=:UDIDNo and Booking_LinkNo=:Booking_LinkNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       key) != 1 ||
        Write(QStringLiteral("insert into UDIDS (UDIDNo, Booking_LinkNo, Invoice_LinkNo, UDID, Agency_LinkNo) "
                                      "values (:UDIDNo, :Booking_LinkNo, :Invoice_LinkNo, :UDID, :AgencyNo)"),
                       Scoped({{QStringLiteral("UDIDNo"), Value(Delta, "UDIDNo")},
                               {QStringLiteral("Booking_LinkNo"), Value(Delta, "Booking_LinkNo")},
                               {QStringLiteral("Invoice_LinkNo"), Value(Delta, "Invoice_LinkNo")},
                               {QStringLiteral("UDID"), Value(Delta, "UDID")}})) != 1)
        throw Exception(QStringLiteral("Error Updating UDID"));
}

// Hands a row of the payment levels to the payment module, first replacing a booking key that
// exists only on the client. Also keeps track of whether the save consists purely of new payments
// with their details.
void TdmServerInvoice::WritePayment(TClientDataSet &Delta, TUpdateKind Kind, const QString &ProviderName)
{
    // New bookings have been given other keys by now; without the swap the detail row would point
    // to a booking that does not exist. Keys not in the map belong to bookings already stored and
    // stay as they are.
    if (ProviderName.compare(QStringLiteral("PayDtlQuery"), Qt::CaseInsensitive) == 0 && Kind != ukDelete) {
        const qint64 booking = Value(Delta, "Booking_LinkNo").toLongLong();
        if (m_bookingKeys.contains(booking)) {
            Delta.Edit();
            Delta.FieldByName(QStringLiteral("Booking_LinkNo"))->SetAsLargeInt(m_bookingKeys.value(booking));
            Delta.Post();
        }
    }
    // One apply of the payment module for all the payment rows of the save:
    // it works out the touched invoices' pay status once, when it ends.
    TdmBaseDSUpdateProvider &payment = Payment();
    // The first payment row opens the apply; AfterApplyUpdates closes it, or ApplyUpdates does
    // after a failure.
    if (!m_paymentOpen) {
        payment.BeforeApplyUpdates();
        m_paymentOpen = true;
        // Bookings inserted so far could not report their flags because no apply was open; from
        // now on WriteBooking reports them directly.
        for (auto it = m_insertedCardFlags.cbegin(); it != m_insertedCardFlags.cend(); ++it)
            payment.NoteBookingCardFlag(it.key(), it.value());
        m_insertedCardFlags.clear();
    }
    bool applied = false;
    try {
        payment.DoProcessUpdates(nullptr, Delta, Kind, applied, ProviderName);
    } catch (...) {
        // The message is taken over before the payment module is closed, so that the caller finds
        // it on this module.
        SetExceptionMsg(payment.GetExceptionMsg());
        ClosePayment(false);
        throw;
    }
    // Only new payments of this save, applied within it, leave the bookings'
    // pay status as the client sent it.
    if (ProviderName.compare(QStringLiteral("PaymentQuery"), Qt::CaseInsensitive) == 0) {
        // Noted after the row was processed, when a newly assigned payment number is in place for
        // the comparison with its detail rows.
        if (Kind == ukInsert)
            m_newStatus.Payments.insert(Value(Delta, "PaymentNo").toLongLong());
        else
            m_newStatus.Fresh = false;
    } else if (ProviderName.compare(QStringLiteral("PayDtlQuery"), Qt::CaseInsensitive) == 0) {
        // A detail row that was changed or deleted, or that belongs to a payment stored earlier,
        // can alter the status of bookings beyond what this save shows.
        if (Kind != ukInsert || !m_newStatus.Payments.contains(Value(Delta, "Payment_LinkNo").toLongLong()))
            m_newStatus.Fresh = false;
    }
}

// Tells whether the status sent with a new invoice is already the one the database would work out,
// so that FinishSave can skip its extra update. With no part payment, bookings O and C give "O",
// bookings that are all C give "C", and an invoice with neither gives "N".
bool TdmServerInvoice::TNewStatus::Unchanged() const
{
    // The database's own rule, as the invoice's update trigger applies it.
    const QString worked = PartPay != 0 || AnyOpen ? QStringLiteral("O") : AnyClosed ? QStringLiteral("C") : QStringLiteral("N");
    // Fresh has been cleared by any row that was not new, so only a save made up entirely of new
    // rows can qualify.
    return Fresh && HeaderInserted && PayStatus == worked;
}

// Ends the payment module's apply, either completing or abandoning it, and does nothing when none
// is open. The flag is cleared first, so if completing it throws, the later calls made during
// cleanup do not end it a second time.
void TdmServerInvoice::ClosePayment(bool Saved)
{
    if (!m_paymentOpen)
        return;
    m_paymentOpen = false;
    if (Saved)
        Payment().AfterApplyUpdates();
    else
        Payment().AbandonApplyUpdates();
}

// Unlike the payments, each attachment row gets a complete apply of the attachment module. The
// link to the invoice is this module's own work.
void TdmServerInvoice::WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind)
{
    TdmServerAttachment &attachment = Attachment();
    // The attachment module needs its dataset's fields before it can process a row; they are
    // created on the first attachment only.
    if (attachment.MainCDSQuery.FieldDefs().Count() == 0)
        attachment.CreateMainDataset();
    attachment.BeforeApplyUpdates();
    bool applied = false;
    try {
        attachment.DoProcessUpdates(nullptr, Delta, Kind, applied, QStringLiteral("AttachmentQuery"));
    } catch (...) {
        SetExceptionMsg(attachment.GetExceptionMsg());
        // The attachment module's apply is ended on failure too, so that the next row or save does
        // not find it half open.
        attachment.AfterApplyUpdates();
        throw;
    }
    // Ended before the link row is written, so that the attachment is stored by the time
    // AttachmentInvoice refers to it.
    attachment.AfterApplyUpdates();
    // A changed attachment keeps its invoice.
    if (Kind == ukInsert)
        Write(QStringLiteral("insert into AttachmentInvoice (Attachment_LinkNo, Invoice_LinkNo, Agency_LinkNo) "
                                      "values (:Attachment_LinkNo, :Invoice_LinkNo, :AgencyNo)"),
                       Scoped({{QStringLiteral("Attachment_LinkNo"), Value(Delta, "AttachNo")},
                               {QStringLiteral("Invoice_LinkNo"), Value(Delta, "Invoice_LinkNo")}}));
    else if (Kind == ukDelete)
        Write(QStringLiteral("delete from AttachmentInvoice where Attachment_LinkNo=:Attachment_LinkNo and "
                                      "Invoice_LinkNo=:Invoice_LinkNo and Agency_LinkNo=:AgencyNo"),
                       Scoped({{QStringLiteral("Attachment_LinkNo"), OldValue(Delta, "AttachNo")},
                               {QStringLiteral("Invoice_LinkNo"), OldValue(Delta, "Invoice_LinkNo")}}));
}

// Sends each changed row to the method for its level, by provider name without regard to case.
// Names not listed here are taken to be levels of the payment module, so a new level of the
// invoice needs its own branch.
void TdmServerInvoice::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                              bool &Applied, TUpdateKind Kind)
{
    Q_UNUSED(SourceDS);
    // Marks the row as dealt with for the caller, part payments included, for which nothing is
    // written.
    Applied = true;
    auto level = [&](const char *Name) { return ProviderName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    qint64 recNo = 0;
    // The top level may arrive without a name.
    if (ProviderName.isEmpty() || level("InvoiceQuery")) {
        WriteHeader(Delta, Kind);
    } else if (level("BookingQuery")) {
        WriteBooking(Delta, Kind);
    } else if (level("SegmentQuery")) {
        WriteSegment(Delta, Kind);
    } else if (level("UDIDQuery")) {
        WriteUDID(Delta, Kind);
    } else if (level("AgentBkgQuery")) {
        // Only the key is assigned here: the links to booking and invoice come with the row. Name
        // is a looked-up column and is excluded from writing.
        if (Kind == ukInsert)
            GetOrAssignRecNo(Delta, QStringLiteral("AgentBkgNo"), QString(), recNo, QStringLiteral("AgentBkgNo_Generator"),
                             QStringLiteral("AgentBkg"));
        ProcessDeltas(Delta, Kind, QStringLiteral("Name"), true, QStringLiteral("AgentBkgNo"), QStringLiteral("AgentBkg"),
                      &DeleteAgentBkg, &UpdateAgentBkg, &InsertAgentBkg);
    } else if (level("TaxDetailQuery")) {
        if (Kind == ukInsert)
            GetOrAssignRecNo(Delta, QStringLiteral("RecNo"), QString(), recNo, QStringLiteral("TaxDetail_Gen"),
                             QStringLiteral("TaxDetail"));
        ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("RecNo"), QStringLiteral("TaxDetail"),
                      &DeleteTaxDetail, &UpdateTaxDetail, &InsertTaxDetail);
    } else if (level("AttachmentQuery")) {
        WriteAttachment(Delta, Kind);
    } else if (level("PartPayQuery")) {
        // Shown with the invoice, written by the payments themselves.
    } else {
        WritePayment(Delta, Kind, ProviderName);
    }
}

// Work that needs all rows of the save in place: rebuilding city pairs, then letting the database
// work out the invoice's pay status. Runs after the payments are closed, so that the status takes
// them into account.
void TdmServerInvoice::FinishSave()
{
    if (!m_cityPairBookings.isEmpty()) {
        InTransaction(QStringLiteral("UpdateCityPairs"), [&] {
            // The two kinds of database call a stored procedure with different syntax.
            const QString call = DatabaseDM().DBType() == 0 ? QStringLiteral("execute procedure UpdateCityPair(:BookingNo)")
                                                            : QStringLiteral("call UpdateCityPair(:BookingNo)");
            // Prepared once for all the invoice's bookings.
            const std::unique_ptr<TSqlStatement> update = Work().Prepare(call);
            for (qint64 booking : m_cityPairBookings) {
                update->SetParam(QStringLiteral("BookingNo"), booking);
                update->Execute();
            }
        });
    }
    // Assigning IssueDate to itself changes no data but fires the invoice's update trigger, which
    // works out the pay status. It is left out for vouchers, when no invoice is known, and for a
    // new invoice whose status already fits.
    if (m_invoiceType != QLatin1String("V") && m_invoiceKey != 0 && !m_newStatus.Unchanged())
        InTransaction(QStringLiteral("DummyUpdateInvoice"), [&] {
            Write(QStringLiteral("update Invoice set IssueDate=IssueDate where InvoiceNo=:InvoiceNo and "
                                          "Agency_LinkNo=:AgencyNo"),
                           Scoped({{QStringLiteral("InvoiceNo"), m_invoiceKey}}));
        });
}

// Completes the save, or only cleans up when a rollback is already under way. The order matters:
// payments are closed first, then FinishSave touches the invoice, and the base ends the save last.
void TdmServerInvoice::AfterApplyUpdates()
{
    if (!m_rollbackInProgress) {
        try {
            // FinishSave updates the invoice last: the payments need not.
            if (m_paymentOpen && m_invoiceType != QLatin1String("V") && m_invoiceKey != 0)
                Payment().LeaveRecordToCaller(m_invoiceKey);
            // Clears the open flag, so the second call further down has nothing left to do on this
            // path.
            ClosePayment(true);
            FinishSave();
        } catch (const std::exception &e) {
            SetExceptionMsg(QString::fromUtf8(e.what()));
            // Set before the rollback so that code looking at the flag from then on knows the save
            // has failed and does not try to complete it.
            m_rollbackInProgress = true;
            RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
            throw;
        }
    }
    // After a rollback this abandons payments that are still open.
    ClosePayment(false);
    TdmServerBaseDSEditProvider::AfterApplyUpdates();
}

// Invoices built by other server modules.

void TdmServerInvoice::InsertInvoice(qint64 &InvoiceRecNo, qint64 ClientNo, const QDateTime &IssueDate,
                                     qint32 BranchNo, const QString &RecordLocator, const QString &Remarks,
                                     const QString &InvoiceGroup, qint32 ARCNo, const QString &PayStatus,
                                     const QString &InvoiceType, qint64 &InvoiceNo, const QDateTime &PNRDate,
                                     const QString &ReceivedBy, qint64 HomeNo, const QString &MarketId)
{
    // The first invoice opens the dataset; later calls add further invoices to the same one.
    if (!MainCDS.Active())
        StartTransaction(QStringLiteral("RecNo"));
    // A positive key from the caller is kept. A new one is returned through the reference, so that
    // the caller can pass it on to InsertBookingFull.
    if (InvoiceRecNo <= 0)
        InvoiceRecNo = GetNewRecNo();
    // -1 asks for the branch's next number, which is also returned. Drawing it steps the counter
    // now, not when the invoice is saved.
    if (InvoiceNo == -1) {
        InvoiceNo = GetNextInvoiceNumber(InvoiceType, BranchNo);
        if (InvoiceNo == -1)
            throw Exception(QString::fromLatin1(kNoNumberMsg));
    }
    MainCDS.Append();
    InvoiceInserts::FillHeader(MainCDS, InvoiceRecNo, ClientNo, IssueDate, BranchNo, RecordLocator, Remarks,
                               InvoiceGroup, ARCNo, PayStatus, InvoiceType, InvoiceNo, PNRDate, ReceivedBy, HomeNo,
                               MarketId);
    MainCDS.Post();
}

// Adds a booking under the current invoice row, so InsertInvoice must have been called before. The
// row is only placed in the dataset; the database sees it when the built invoice is saved.
// BookingNo is returned when it was not given.
void TdmServerInvoice::InsertBookingFull(
    qint64 &BookingNo, qint64 IndexNo, qint64 InvoiceNo, qint64 VendorNo, const QString &TicketNo,
    const QString &StartTicketNo, const QString &EndTicketNo, const QString &OrigTicketNo, const QString &ConfirmNo,
    const QDateTime &DepartDate, const QDateTime &ReturnDate, const QDateTime &FinalPayDate,
    const QDateTime &ResubmitDate, qint64 TotalFare, qint64 Tax1Amt, qint64 Tax2Amt, qint64 Tax3Amt, qint64 Tax4Amt,
    qint64 GSTAmt, qint64 QSTAmt, qint64 CommAmt, qint64 FaceValue, qint64 HighFare, qint64 LowFare,
    qint64 FinalPayAmt, qint64 FinalPayCommAmt, qint32 Tax1Rate, qint32 Tax2Rate, qint32 Tax3Rate, qint32 Tax4Rate,
    qint32 GSTRate, qint32 QSTRate, qint32 CommRate, qint32 TicketTypeNo, qint32 TravelTypeNo, qint32 NumOfRooms,
    qint32 NumInParty, const QString &SubmitTo, const QString &ClientPayStatus, const QString &VendorPayStatus,
    const QString &Itinerary, const QString &FlownCarrier, const QString &CarDesc, const QString &FareCode,
    const QString &PassengerName, const QString &PassengerDept, const QString &ValidAL, const QString &ClientRemarks,
    const QString &VendorRemarks, const QString &TourCode, const QString &TicketDesig, const QString &IntlInd,
    bool ClientPaidByCC, bool ETicketInd, qint64 ConvTotalFare, qint64 ConvCommAmt, qint64 ConvTax1Amt,
    qint64 ConvTax2Amt, qint64 ConvTax3Amt, qint64 ConvTax4Amt, qint64 ConvGSTAmt, qint64 ConvQSTAmt,
    qint64 ConvClientGSTAmt, qint64 ConvFaceValue, qint64 ConvRate, const QString &ConvCurrCode, qint64 ClientGSTAmt,
    qint64 ClientGSTRate, const QString &QuorvelCC, qint64 HostNo, const QString &RecLoc)
{
    Q_UNUSED(TicketNo);
    if (!MainCDS.Active() || MainCDS.IsEmpty())
        throw Exception(QStringLiteral("No Invoice Is Being Built"));
    // The number is fixed now and not left to the save, because InsertAgentBooking reads it from
    // the row to link the commission.
    if (BookingNo <= 0)
        BookingNo = GetNewBookingNo(1);
    TClientDataSet &bookings = NestedOf(MainCDS, "BookingQuery");
    bookings.Append();
    InvoiceInserts::FillBooking(
        bookings, BookingNo, IndexNo, InvoiceNo, VendorNo, StartTicketNo, EndTicketNo, OrigTicketNo, ConfirmNo,
        DepartDate, ReturnDate, FinalPayDate, ResubmitDate, TotalFare, Tax1Amt, Tax2Amt, Tax3Amt, Tax4Amt, GSTAmt,
        QSTAmt, CommAmt, FaceValue, HighFare, LowFare, FinalPayAmt, FinalPayCommAmt, Tax1Rate, Tax2Rate, Tax3Rate,
        Tax4Rate, GSTRate, QSTRate, CommRate, TicketTypeNo, TravelTypeNo, NumOfRooms, NumInParty, SubmitTo,
        ClientPayStatus, VendorPayStatus, Itinerary, FlownCarrier, CarDesc, FareCode, PassengerName, PassengerDept,
        ValidAL, ClientRemarks, VendorRemarks, TourCode, TicketDesig, IntlInd, ClientPaidByCC, ETicketInd,
        ConvTotalFare, ConvCommAmt, ConvTax1Amt, ConvTax2Amt, ConvTax3Amt, ConvTax4Amt, ConvGSTAmt, ConvQSTAmt,
        ConvClientGSTAmt, ConvFaceValue, ConvRate, ConvCurrCode, ClientGSTAmt, ClientGSTRate, QuorvelCC, HostNo, RecLoc);
    bookings.Post();
}

// Adds a commission to the booking added last, which is still the current row. Invoice and booking
// numbers are read from those rows and not passed in, so the call has to follow the
// InsertBookingFull it belongs to.
void TdmServerInvoice::InsertAgentBooking(qint64 IndexNo, qint64 AgentNo, const QDateTime &DatePaid,
                                          const QString &Remarks, qint32 Amount, qint32 Rate,
                                          const QString &AgentStatus, const QString &AgentAction)
{
    // The order of the tests matters: the nested bookings are only reached for once the invoice
    // dataset is open and has a row.
    if (!MainCDS.Active() || MainCDS.IsEmpty() || NestedOf(MainCDS, "BookingQuery").IsEmpty())
        throw Exception(QStringLiteral("No Booking Is Being Built"));
    TClientDataSet &bookings = NestedOf(MainCDS, "BookingQuery");
    TClientDataSet &agents = NestedOf(bookings, "AgentBkgQuery");
    agents.Append();
    InvoiceInserts::FillAgent(agents, MainCDS.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt(),
                              bookings.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt(), IndexNo, AgentNo,
                              DatePaid, Remarks, Amount, Rate, AgentStatus, AgentAction);
    agents.Post();
}
