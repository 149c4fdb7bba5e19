#include "invoices/server/TdmServerInvoice.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlTransaction.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerInvoice)

namespace
{
const char *const kPaidMsg = "Invoice Has Been Paid -- Void Payment(s) First.";
const char *const kNoNumberMsg = "Unable To Retrieve Next Invoice Number";
constexpr int kMaxTakenNumbers = 99;
// Concurrent draws on one counter wait for each other; an engine that
// reports the conflict instead is simply asked again.
constexpr int kMaxLockRetries = 1000;
constexpr int kCardPayMethod = 3;
constexpr qint64 kDefaultTicketNo = 1000000000;
} // namespace

TSqlTransaction &TdmServerInvoice::Work()
{
    return QueryTransaction(m_work);
}

QVariantMap TdmServerInvoice::Scoped(QVariantMap Params)
{
    Params.insert(QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo()));
    return Params;
}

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

bool TdmServerInvoice::Exists(const QString &Sql, const QVariantMap &Params)
{
    bool found = false;
    InTransaction(QStringLiteral("InvoiceCheck"), [&] {
        LogMessage(Sql, 0);
        found = !Work().SelectRows(Sql, Scoped(Params)).isEmpty();
    });
    return found;
}

qint64 TdmServerInvoice::GetNewBookingNo(qint32 Count)
{
    return DatabaseDM().GetGeneratorValue(QStringLiteral("BookingNo_Generator"), Count);
}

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

qint32 TdmServerInvoice::GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch)
{
    const int appType = DatabaseDM().AppType();
    const QString column = CounterColumn(appType, InvoiceType);
    if (column.isEmpty())
        throw Exception(QString::fromLatin1(kNoNumberMsg));
    const QVariantMap params{{QStringLiteral("BranchNo"), Branch}};
    int taken = 0;
    int conflicts = 0;
    while (taken < kMaxTakenNumbers) {
        qint32 candidate = 0;
        bool free = false;
        try {
            InTransaction(QStringLiteral("GetNextInvoiceNumber"), [&] {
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
                LogMessage(draw, 0);
                const QList<QVariantList> rows = Work().SelectRows(draw, Scoped(params));
                if (rows.isEmpty() || rows.first().value(0).isNull())
                    throw Exception(QString::fromLatin1(kNoNumberMsg));
                candidate = rows.first().value(0).toInt() - 1;
                free = Work()
                           .SelectRows(QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=:InvoiceNumber "
                                                      "and Branch_LinkNo=:BranchNo and InvoiceType_LinkCode=:InvoiceType "
                                                      "and Agency_LinkNo=:AgencyNo"),
                                       Scoped({{QStringLiteral("InvoiceNumber"), candidate},
                                               {QStringLiteral("BranchNo"), Branch},
                                               {QStringLiteral("InvoiceType"), InvoiceType}}))
                           .isEmpty();
            });
        } catch (const ESqlError &e) {
            if (e.Kind() != TSqlErrorKind::LockConflict || ++conflicts > kMaxLockRetries)
                throw;
            continue;
        }
        if (free)
            return candidate;
        ++taken;
    }
    throw Exception(QString::fromLatin1(kNoNumberMsg));
}

void TdmServerInvoice::SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint32 InvoiceNumber)
{
    const QString column = CounterColumn(DatabaseDM().AppType(), InvoiceType);
    if (column.isEmpty())
        throw Exception(QStringLiteral("Unable To Set Next Invoice Number"));
    InTransaction(QStringLiteral("SetNextInvoiceNumber"), [&] {
        const QString sql =
            QStringLiteral("update Branch set %1=:InvoiceNo where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo").arg(column);
        LogMessage(sql, 0);
        if (Work().Execute(sql, Scoped({{QStringLiteral("InvoiceNo"), InvoiceNumber},
                                        {QStringLiteral("BranchNo"), Branch}})) != 1)
            throw Exception(QStringLiteral("Unable To Set Next Invoice Number"));
    });
}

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
    if (text.isEmpty() || text == QLatin1String("9999999999") || !ok || number == 0)
        return kDefaultTicketNo;
    return number;
}

void TdmServerInvoice::SetNextTicketNo(qint32 Branch, qint64 Value)
{
    InTransaction(QStringLiteral("SetNextTicketNo"), [&] {
        if (Work().Execute(
                QStringLiteral("update Branch set TicketNo=:TicketNo where BranchNo=:BranchNo and Agency_LinkNo=:AgencyNo"),
                Scoped({{QStringLiteral("TicketNo"), QString::number(Value)}, {QStringLiteral("BranchNo"), Branch}})) != 1)
            throw Exception(QStringLiteral("Unable To Set Next Ticket Number"));
    });
}

bool TdmServerInvoice::CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint32 InvoiceNumber)
{
    return Exists(QStringLiteral("select InvoiceNo from Invoice where InvoiceType_LinkCode=:InvoiceType and "
                                 "Branch_LinkNo=:BranchNo and InvoiceNumber=:InvoiceNumber and Agency_LinkNo=:AgencyNo"),
                  {{QStringLiteral("InvoiceType"), InvoiceType},
                   {QStringLiteral("BranchNo"), Branch},
                   {QStringLiteral("InvoiceNumber"), InvoiceNumber}});
}

bool TdmServerInvoice::CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo,
                                       qint64 BookingNo)
{
    return Exists(QStringLiteral("select B.BookingNo from Booking B join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
                                 "where B.StartingTicketNo=:StartTicketNo and B.SubmitTo_LinkCode='A' and "
                                 "I.InvoiceType_LinkCode=:InvoiceType and (I.InvoiceNo<>:InvoiceNo or "
                                 "(I.InvoiceNo=:InvoiceNo and B.BookingNo<>:BookingNo and I.InvoiceType_LinkCode<>'A')) "
                                 "and B.Agency_LinkNo=:AgencyNo"),
                  {{QStringLiteral("StartTicketNo"), TicketNo},
                   {QStringLiteral("InvoiceType"), InvoiceType},
                   {QStringLiteral("InvoiceNo"), InvoiceNo},
                   {QStringLiteral("BookingNo"), BookingNo}});
}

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
const QString kOtherClientPayments =
    QStringLiteral("select distinct p.PaymentNo from PayDtl pd join Payment p on p.PaymentNo=pd.Payment_LinkNo where "
                   "pd.Invoice_LinkNo=:InvoiceNo and pd.ProfileType_LinkCode<>'V' and p.Profile_LinkNo<>:ClientNo and "
                   "pd.Agency_LinkNo=:AgencyNo");
}

bool TdmServerInvoice::CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    return Exists(kOtherClientPayments, {{QStringLiteral("InvoiceNo"), InvoiceNo}, {QStringLiteral("ClientNo"), ClientNo}});
}

void TdmServerInvoice::RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    InTransaction(QStringLiteral("RenameClientPayments"), [&] {
        const QList<QVariantList> rows = Work().SelectRows(
            kOtherClientPayments, Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}, {QStringLiteral("ClientNo"), ClientNo}}));
        for (const QVariantList &r : rows)
            Work().Execute(QStringLiteral("update Payment set Profile_LinkNo=:ProfileNo where PaymentNo=:PaymentNo and "
                                          "Agency_LinkNo=:AgencyNo"),
                           Scoped({{QStringLiteral("ProfileNo"), ClientNo}, {QStringLiteral("PaymentNo"), r.value(0)}}));
    });
}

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
        if (r.value(0).isNull())
            continue;
        if (r.value(1).isNull() || r.value(1).toInt() != kCardPayMethod || !r.value(2).isNull())
            throw Exception(QString::fromLatin1(kPaidMsg));
        payments << r.value(0).toLongLong();
    }
    return payments;
}

void TdmServerInvoice::Check_VoidInvoice(qint64 InvoiceNo)
{
    InTransaction(QStringLiteral("Check_VoidInvoice"), [&] { CheckInvoicePayments(InvoiceNo); });
}

void TdmServerInvoice::DeletePayment(qint64 PaymentNo)
{
    // The database keeps no rule that takes a payment's applications with it.
    const QVariantMap p = Scoped({{QStringLiteral("PaymentNo"), PaymentNo}});
    Work().Execute(QStringLiteral("delete from PayDtl where Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), p);
    Work().Execute(QStringLiteral("delete from Payment where PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), p);
}

void TdmServerInvoice::DeleteInvoiceRows(qint64 InvoiceNo)
{
    const QVariantMap p = Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}});
    Work().Execute(QStringLiteral("delete from TaxDetail where Agency_LinkNo=:AgencyNo and Booking_LinkNo in "
                                  "(select BookingNo from Booking where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo)"),
                   p);
    for (const char *table : {"CityPair", "Segments", "AgentBkg", "UDIDS", "AttachmentInvoice", "Booking"})
        Work().Execute(QStringLiteral("delete from %1 where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo")
                           .arg(QLatin1String(table)),
                       p);
    Work().Execute(QStringLiteral("delete from Invoice where InvoiceNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"), p);
}

void TdmServerInvoice::VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError)
{
    Q_UNUSED(IgnoreError);
    if (TrackVoid != 1 && TrackVoid != 2)
        throw Exception(QStringLiteral("Invalid Void Option"));
    InTransaction(QStringLiteral("VoidInvoice"), [&] {
        for (qint64 payment : CheckInvoicePayments(InvoiceNo))
            DeletePayment(payment);
        const QVariantMap p = Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}});
        if (TrackVoid == 2) {
            DeleteInvoiceRows(InvoiceNo);
            return;
        }
        Work().Execute(QStringLiteral("update Invoice set PayStatus_LinkCode='V' where InvoiceNo=:InvoiceNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       p);
        Work().Execute(QStringLiteral("update Booking set ClientPayStatus_LinkCode='V', VendorPayStatus_LinkCode='V' "
                                      "where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"),
                       p);
    });
}

void TdmServerInvoice::UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType)
{
    InTransaction(QStringLiteral("UnvoidInvoice"), [&] {
        const QVariantMap p = Scoped({{QStringLiteral("InvoiceNo"), InvoiceNo}});
        const QVariant status = Work().SelectValue(
            QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"), p);
        if (status.toString() != QLatin1String("V"))
            throw Exception(QStringLiteral("Invoice Is Not Voided."));
        if (InvoiceType != QLatin1String("A")) {
            Work().Execute(QStringLiteral("update Booking set ClientPayStatus_LinkCode='O', VendorPayStatus_LinkCode='O' "
                                          "where Invoice_LinkNo=:InvoiceNo and SubmitTo_LinkCode<>'C' and "
                                          "Agency_LinkNo=:AgencyNo"),
                           p);
            Work().Execute(QStringLiteral("update Booking set ClientPayStatus_LinkCode='N', VendorPayStatus_LinkCode='O' "
                                          "where Invoice_LinkNo=:InvoiceNo and SubmitTo_LinkCode='C' and "
                                          "Agency_LinkNo=:AgencyNo"),
                           p);
        } else {
            Work().Execute(QStringLiteral("update Booking set ClientPayStatus_LinkCode='N', VendorPayStatus_LinkCode='O' "
                                          "where Invoice_LinkNo=:InvoiceNo and Agency_LinkNo=:AgencyNo"),
                           p);
        }
        Work().Execute(QStringLiteral("update Invoice set PayStatus_LinkCode='O' where InvoiceNo=:InvoiceNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       p);
    });
}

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
        if (vendor == QLatin1String("C"))
            throw Exception(QString::fromLatin1(kPaidMsg));
        if (submitTo != QLatin1String("C") && eop.isValid() && issued.isValid() && issued <= eop.date())
            throw Exception(QStringLiteral("Cannot void an invoice from a closed period."));
        if (invoiceStatus == QLatin1String("V") && client == QLatin1String("V"))
            throw Exception(QStringLiteral("Invoice Must Be Unvoided Before Unvoiding Booking."));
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
                if (pay.value(1).toInt() != kCardPayMethod || !pay.value(2).isNull())
                    throw Exception(QString::fromLatin1(kPaidMsg));
                DeletePayment(pay.value(0).toLongLong());
            }
        }
        QString newClient = QStringLiteral("V");
        QString newVendor = QStringLiteral("V");
        if (client == QLatin1String("V")) {
            newClient = submitTo == QLatin1String("C") || invoiceType == QLatin1String("A") ? QStringLiteral("N")
                                                                                           : QStringLiteral("O");
            newVendor = QStringLiteral("O");
        }
        Work().Execute(QStringLiteral("update Booking set ClientPayStatus_LinkCode=:ClientPayStatus, "
                                      "VendorPayStatus_LinkCode=:VendorPayStatus where BookingNo=:BookingNo and "
                                      "Agency_LinkNo=:AgencyNo"),
                       Scoped({{QStringLiteral("ClientPayStatus"), newClient},
                               {QStringLiteral("VendorPayStatus"), newVendor},
                               {QStringLiteral("BookingNo"), BookingNo}}));
    });
}
