/*
 * Takes a payment back in steps that share one snapshot of its row. Read fills the snapshot, Rules
 * judges it, and Undo reverses what the payment did to other rows, by payment type and profile
 * type. Check stops after the rules and hands their question to the caller; Void runs them again,
 * then undoes, removes the journal entry, zeroes or deletes the payment and last removes its
 * voucher. Nothing is committed here, so an exception half way leaves earlier changes for the
 * caller's transaction to roll back.
 */
#include "payments/server/TPaymentVoid.h"

#include "payments/server/TPaymentApplications.h"
#include "payments/server/TPaymentStatements.h"
#include "platform/Exception.h"

namespace {

const QString kPaymentNo = QStringLiteral("PaymentNo");

bool IsClientOrVendor(const QString &ProfileType)
{
    return TPaymentApplications::IsClient(ProfileType) || ProfileType == QLatin1String("V");
}

} // namespace

TPaymentVoid::TPaymentVoid(TPaymentStatements &Sql, const QDate &EOPDate) : m_sql(Sql), m_eopDate(EOPDate) {}

// The fields are filled by position, so the select list and the value indexes below must change
// together. Left joins let a payment without a profile or a journal entry still read as a row.
// Columns where null carries a meaning stay QVariant; the plain numbers turn null into 0.
TPaymentVoid::TRow TPaymentVoid::Read(qint64 PaymentNo)
{
    // A whole-invoice application and a deposit are looked up apart, so
    // the payment reads as one row.
    const QList<QVariantList> rows = m_sql.Rows(
        QStringLiteral("select p.PayType_LinkNo, p.PayMethod_LinkNo, p.PaymentDate, p.DateCleared, "
                       "pr.ProfileType_LinkCode, p.JERecord_LinkNo, j.PostDate, p.AppExCr, "
                       "(select min(pd.PayDtlNo) from PayDtl pd where pd.Payment_LinkNo=p.PaymentNo and "
                       "pd.Booking_LinkNo is null and pd.Agency_LinkNo=p.Agency_LinkNo), "
                       "p.Profile_LinkNo, p.Voucher_LinkNo, "
                       "(select min(d.Deposit_LinkNo) from DepositDtl d where d.Receipt_LinkNo=p.PaymentNo) "
                       "from Payment p "
                       "left join Profile pr on pr.ProfileNo=p.Profile_LinkNo "
                       "left join JE j on j.JERecordNo=p.JERecord_LinkNo "
                       "where p.PaymentNo=:PaymentNo and p.Agency_LinkNo=:AgencyNo"),
        {{kPaymentNo, PaymentNo}});
    if (rows.isEmpty())
        throw Exception(QStringLiteral("Payment not found"));
    const QVariantList &r = rows.first();
    TRow row;
    row.PayType = r.value(0).toInt();
    row.PayMethod = r.value(1).toInt();
    row.PaymentDate = r.value(2).toDateTime();
    row.DateCleared = r.value(3);
    // Trimmed so that a code padded with blanks still equals "V", "A" or "O" in the comparisons.
    row.ProfileType = r.value(4).toString().trimmed();
    row.JERecordNo = r.value(5);
    row.PostDate = r.value(6);
    row.AppExCr = r.value(7).toLongLong();
    row.PayDetailNo = r.value(8);
    row.ProfileNo = r.value(9).toLongLong();
    row.VoucherNo = r.value(10).toLongLong();
    row.DepositNo = r.value(11);
    return row;
}

// Refusals come before questions, so the user is not asked to confirm a void that would then be
// refused. The first question that applies ends the method: a cleared payment that is also a
// partial one is asked about the clearing only.
bool TPaymentVoid::Rules(qint64 PaymentNo, const TRow &Row, QString &Msg)
{
    // The end-of-period rule covers types 1 and 2 of a client or vendor, and is skipped when
    // either date is missing. With a period closed on 31 January, a payment of 31 January 15:00 is
    // refused and one of 1 February passes.
    const bool clientOrVendor = IsClientOrVendor(Row.ProfileType);
    // Dates are compared as days: a receipt on the closing day itself is closed.
    if ((Row.PayType == 1 || Row.PayType == 2) && clientOrVendor && m_eopDate.isValid() &&
        Row.PaymentDate.isValid() && m_eopDate >= Row.PaymentDate.date())
        throw Exception(QStringLiteral("Cannot Void. Payment is in a closed End-Of-Period."));
    if (!Row.PostDate.isNull())
        throw Exception(QStringLiteral("Cannot Void. Journal Entry Is Posted."));
    // A receipt in a deposit is part of that deposit's rows; voiding the deposit deletes them,
    // after which the receipt passes this test.
    if (!Row.DepositNo.isNull())
        throw Exception(QStringLiteral("Cannot Void. Payment Is Linked To A Bank Deposit"));
    if (Row.PayMethod == 3 && TPaymentApplications::IsClient(Row.ProfileType)) {
        // Goes from the client's details to the bookings marked ClientPaidByCC and on to the
        // vendor details of the same bookings. A booking without a vendor detail, or with one that
        // has no payment, gives null and does not block the void.
        const QList<QVariantList> vendor = m_sql.Rows(
            QStringLiteral("select PDV.Payment_LinkNo from PayDtl PD "
                           "left join Booking B on B.BookingNo=PD.Booking_LinkNo "
                           "left join PayDtl PDV on PDV.Booking_LinkNo=B.BookingNo and PDV.ProfileType_LinkCode='V' "
                           "where PD.Payment_LinkNo=:PaymentNo and B.ClientPaidByCC='Y' and PD.Agency_LinkNo=:AgencyNo "
                           "order by PDV.Payment_LinkNo"),
            {{kPaymentNo, PaymentNo}});
        for (const QVariantList &r : vendor)
            if (!r.value(0).isNull() && r.value(0).toLongLong() != 0)
                throw Exception(QStringLiteral("Need To Void The Vendor Payment first For CC Client Payment."));
        // Ends here, so a client payment of this method gets none of the questions below.
        return false;
    }
    if (!Row.DateCleared.isNull()) {
        Msg = QStringLiteral("Payment Has Been Marked Cleared.  Do You Still Want To Void?");
        return true;
    }
    // PayDetailNo is the lowest detail without a booking, which means that an amount was applied
    // to an invoice as a whole.
    if (!Row.PayDetailNo.isNull()) {
        Msg = QStringLiteral("This Payment Represents A Partial Payment For One Or More Invoices.  Are You Sure You Want "
                             "To Void?");
        return true;
    }
    // Looks for an agent line already paid on a booking this payment covers. Either a payment link
    // or a paid date is enough. The query runs last and is spared when an earlier question has
    // already returned.
    if (clientOrVendor &&
        !m_sql.Rows(QStringLiteral("select ab.Payment_LinkNo from PayDtl pd "
                                   "join Booking b on b.BookingNo=pd.Booking_LinkNo "
                                   "join AgentBkg ab on ab.Booking_LinkNo=b.BookingNo "
                                   "where pd.Payment_LinkNo=:PaymentNo and pd.Agency_LinkNo=:AgencyNo and "
                                   "(ab.Payment_LinkNo is not null or ab.DatePaid is not null)"),
                    {{kPaymentNo, PaymentNo}})
             .isEmpty()) {
        Msg = QStringLiteral("Agent Has Been Paid. Are You Sure You Want To Void?");
        return true;
    }
    return false;
}

// Reads the payment afresh and changes nothing, so it can be called as often as needed before
// Void.
bool TPaymentVoid::Check(qint64 PaymentNo, QString &Msg)
{
    return Rules(PaymentNo, Read(PaymentNo), Msg);
}

// The branches exclude one another and type 3 is tested first: a deposit only loses its receipt
// rows, whatever its profile type. The Payment row itself is left to Void.
void TPaymentVoid::Undo(qint64 PaymentNo, const TRow &Row)
{
    const QVariantMap payment{{kPaymentNo, PaymentNo}};
    // Removes the unapplied part from the profile: a balance of 500 with AppExCr 200 becomes 300.
    // A null balance counts as 0.
    if ((Row.PayType == 1 || Row.PayType == 2) && IsClientOrVendor(Row.ProfileType) && Row.AppExCr != 0)
        m_sql.Exec(QStringLiteral("update Profile set UnappliedBalance=coalesce(UnappliedBalance,0)-:AppExCr where "
                                  "ProfileNo=:ProfileNo"),
                   {{QStringLiteral("AppExCr"), Row.AppExCr}, {QStringLiteral("ProfileNo"), Row.ProfileNo}});

    auto touchInvoice = [&](const QVariant &InvoiceNo) {
        // Lets the database work out the invoice's pay status again.
        if (!InvoiceNo.isNull())
            m_sql.Exec(QStringLiteral("update Invoice set IssueDate=IssueDate where InvoiceNo=:InvoiceNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       {{QStringLiteral("InvoiceNo"), InvoiceNo}});
    };
    auto deleteDetail = [&](const QVariant &DetailNo) {
        m_sql.Exec(QStringLiteral("delete from PayDtl where PayDtlNo=:PayDtlNo and Agency_LinkNo=:AgencyNo"),
                   {{QStringLiteral("PayDtlNo"), DetailNo}});
    };

    if (Row.PayType == 3) {
        m_sql.Exec(QStringLiteral("delete from DepositDtl where Deposit_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"),
                   payment);
    } else if (Row.ProfileType == QLatin1String("V")) {
        const auto details = m_sql.Rows(QStringLiteral("select Invoice_LinkNo, Booking_LinkNo, PayDtlNo from PayDtl where "
                                                       "Agency_LinkNo=:AgencyNo and Payment_LinkNo=:PaymentNo "
                                                       "order by PayDtlNo"),
                                        payment);
        // The detail goes and the booking is reopened before the invoice is touched, because the
        // pay status is worked out from what is stored at that moment.
        for (const QVariantList &d : details) {
            deleteDetail(d.value(2));
            if (!d.value(1).isNull())
                m_sql.Exec(QStringLiteral("update Booking set VendorPayStatus_LinkCode='O' where BookingNo=:BookingNo and "
                                          "Agency_LinkNo=:AgencyNo"),
                           {{QStringLiteral("BookingNo"), d.value(1)}});
            touchInvoice(d.value(0));
        }
    } else if (TPaymentApplications::IsClient(Row.ProfileType)) {
        const auto details = m_sql.Rows(QStringLiteral("select Invoice_LinkNo, Booking_LinkNo, Amount, PayDtlNo from PayDtl "
                                                       "where Agency_LinkNo=:AgencyNo and Payment_LinkNo=:PaymentNo "
                                                       "order by PayDtlNo"),
                                        payment);
        for (const QVariantList &d : details) {
            deleteDetail(d.value(3));
            // No booking means the amount was applied to the whole invoice, so it comes off the
            // running total: PartPayAmt 300 with a detail of 120 leaves 180. With a booking, the
            // booking is reopened instead and the invoice touched.
            if (d.value(1).isNull()) {
                if (!d.value(0).isNull())
                    m_sql.Exec(QStringLiteral("update Invoice set PartPayAmt=coalesce(PartPayAmt,0)-:Amount where "
                                              "InvoiceNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"),
                               {{QStringLiteral("Amount"), d.value(2).toLongLong()}, {QStringLiteral("InvoiceNo"), d.value(0)}});
            } else {
                m_sql.Exec(QStringLiteral("update Booking set ClientPayStatus_LinkCode='O', ClientPaidByCC='N' where "
                                          "BookingNo=:BookingNo and Agency_LinkNo=:AgencyNo"),
                           {{QStringLiteral("BookingNo"), d.value(1)}});
                touchInvoice(d.value(0));
            }
        }
    } else if (Row.ProfileType == QLatin1String("A")) {
        // Commissions and adjustments both lose their date and payment link. TdmServerAgentAdj
        // refuses to delete an adjustment while either is set, so this is also what makes it
        // deletable again.
        m_sql.Exec(QStringLiteral("update AgentBkg set DatePaid=null, Payment_LinkNo=null where Payment_LinkNo=:PaymentNo and "
                                  "Agency_LinkNo=:AgencyNo"),
                   payment);
        m_sql.Exec(QStringLiteral("update AgentAdjustment set DatePaid=null, Payment_LinkNo=null where "
                                  "Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"),
                   payment);
    } else if (Row.ProfileType == QLatin1String("O")) {
        // The reverse of TPaymentPayables::MarkPaid: status 1 is what that method requires, so the
        // payables can be paid by another payment.
        m_sql.Exec(QStringLiteral("update Payable set PayableStatus_LinkNo=1, Payment_LinkNo=null where "
                                  "Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"),
                   payment);
    }
}

void TPaymentVoid::Void(qint64 PaymentNo, bool TrackVoid, const std::function<void(qint64 JERecordNo)> &DeleteJE,
                        const std::function<void(qint64 InvoiceNo)> &DeleteVoucher)
{
    // The snapshot is taken before anything changes; the later steps still need the journal and
    // voucher numbers after the payment row may be gone.
    const TRow row = Read(PaymentNo);
    QString ignored;
    // The rules run again because the data may have changed since Check. A refusal still raises;
    // the question and the result are dropped.
    Rules(PaymentNo, row, ignored);
    // Must come before the payment is deleted, as the rows to restore are found through their link
    // to it.
    Undo(PaymentNo, row);
    if (!row.JERecordNo.isNull())
        DeleteJE(row.JERecordNo.toLongLong());
    const QVariantMap payment{{kPaymentNo, PaymentNo}};
    if (TrackVoid) {
        if (!row.DateCleared.isNull())
            m_sql.Exec(QStringLiteral("update Payment set DateCleared=null where PaymentNo=:PaymentNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       payment);
        // AppExCr is zeroed along with the amounts, so a second void of the kept record would take
        // nothing more from the profile's unapplied balance.
        m_sql.Exec(QStringLiteral("update Payment set Amount=0, EquivAmount=0, AppExCr=0, Voided='Y' where "
                                  "PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"),
                   payment);
    } else {
        m_sql.Exec(QStringLiteral("delete from Payment where PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), payment);
    }
    // Read turns a null voucher link into 0, so 0 means there is no voucher to delete.
    if (row.VoucherNo != 0)
        DeleteVoucher(row.VoucherNo);
}
