/*
 * Answers a reconciliation request with one outer record that carries three nested sets: ledger
 * errors, undeposited differences per bank, and late deposits. GetData turns the date parameters
 * into m_from and m_to, posts the outer record and then fills the sets in turn; BindRange reads
 * those two dates, so no query may run before they are set. The errors come from a list of SQL
 * checks with one seven-column layout and shared text fragments, which RunChecks fills in and runs
 * one by one. The three readers share DetailQuery, and each closes it before the next uses it.
 */
#include "ledger/server/TdmServerGLReconciliation.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGLReconciliation)

namespace
{
// Both casts are unchecked, so Name must be a field declared as ftDataSet. The set returned
// belongs to the record Owner stands on, so Owner must be positioned first.
TClientDataSet &Nested(TDataSet &Owner, const QString &Name)
{
    return *static_cast<TClientDataSet *>(static_cast<TDataSetField *>(Owner.FieldByName(Name))->NestedDataSet());
}

// A payment of the range, of the agency (%1 in the checks; %2 is its
// profile's type, %3 its method, %4 its entry's bank lines, %5 an open
// payable of the range, %6 the operating payables account). Every check
// selects PayTypeNo, PaymentNo, RecNo, ErrCode, Int1, Int2, Int3.
const QString PaymentInRange =
    QStringLiteral("p.Agency_LinkNo=:AgencyNo and p.PaymentDate>=:FromDay and p.PaymentDate<:AfterToDay");
// A payment without a matching profile still gets a non-null type, so a test such as %2<>'O' gives
// true or false; a null would make it unknown and drop the payment from the check.
const QString ProfileType = QStringLiteral(
    "coalesce((select pr.ProfileType_LinkCode from Profile pr where pr.ProfileNo=p.Profile_LinkNo and "
    "pr.Agency_LinkNo=p.Agency_LinkNo),'')");

// The G/L setup's accounts: clients, vendors and ARC balances, and banks.
const QString ClientGL = QStringLiteral(
    "(select g.GL_LinkNo from GLSetup g where g.GLSetupType_LinkNo=7 and g.SetupNumber=1 and g.Agency_LinkNo=:AgencyNo)");
// The text keeps its own parentheses so that it can follow "in" as well as "=". ControlNet uses
// "=", which needs the setup to give at most one account.
const QString VendorGL = QStringLiteral(
    "(select g.GL_LinkNo from GLSetup g where g.GLSetupType_LinkNo=7 and g.SetupNumber=2 and g.Agency_LinkNo=:AgencyNo)");
const QString ARCGL = QStringLiteral(
    "(select g.GL_LinkNo from GLSetup g where g.GLSetupType_LinkNo=7 and g.SetupNumber=3 and g.Agency_LinkNo=:AgencyNo)");
// No SetupNumber is given, so this can yield several accounts and belongs after "in". BankLineSum
// uses the narrower form, tied to the payment's own Bank_LinkNo.
const QString BankGL = QStringLiteral(
    "(select g.GL_LinkNo from GLSetup g where g.GLSetupType_LinkNo=5 and g.Agency_LinkNo=:AgencyNo)");
const QString EntryInRange = QStringLiteral(
    "j.Agency_LinkNo=:AgencyNo and j.JEType_LinkNo=1 and j.CreationDate>=:FromDay and j.CreationDate<:AfterToDay");

const QString OperatingPayablesGL = QStringLiteral(
    "(select g.GL_LinkNo from GLSetup g where g.GLSetupType_LinkNo=7 and g.SetupNumber=5 and g.Agency_LinkNo=:AgencyNo)");
// The sum of the payment's entry lines on its own bank's account.
const QString BankLineSum = QStringLiteral(
    "coalesce((select sum(jd.Amount) from JEDtl jd where jd.JERecord_LinkNo=p.JERecord_LinkNo and "
    "jd.Agency_LinkNo=p.Agency_LinkNo and jd.GL_LinkNo=(select g.GL_LinkNo from GLSetup g where "
    "g.GLSetupType_LinkNo=5 and g.SetupNumber=p.Bank_LinkNo and g.Agency_LinkNo=p.Agency_LinkNo)),0)");
// A missing method becomes 0, so "%3 not in (1,2,6,7)" is true for it. With the bare column the
// test would be unknown and the payment would slip past the check.
const QString Method = QStringLiteral("coalesce(p.PayMethod_LinkNo,0)");
const QString PayableInRange = QStringLiteral(
    "pb.Agency_LinkNo=:AgencyNo and pb.CreationDate>=:FromDay and pb.CreationDate<:AfterToDay and "
    "pb.PayableStatus_LinkNo<3");

// Minus the payment entry's net on Account in the account's own sign.
QString ControlNet(const QString &Account)
{
    // %1 stands twice and the one arg call fills both places, to pick the lines and to find the
    // account's category. Lines netting -500 under a PostRule of 1 give -(-500*1) = 500, and under
    // -1 they give -500. No lines count as 0, no category as a PostRule of 1, and max keeps the
    // subquery to one row if categories overlap.
    return QStringLiteral("-(coalesce((select sum(jd.Amount) from JEDtl jd where jd.JERecord_LinkNo=p.JERecord_LinkNo "
                          "and jd.Agency_LinkNo=p.Agency_LinkNo and jd.GL_LinkNo=%1),0)*coalesce((select max(c.PostRule) "
                          "from GLCategory c where c.Agency_LinkNo=p.Agency_LinkNo and %1 between c.MinGLNo and "
                          "c.MaxGLNo),1))")
        .arg(Account);
}

// Payments whose details of Sides with a booking differ from the bookings'
// Column.
QString DetailsAgainstBookings(const QString &Sides, const QString &Column)
{
    // The markers here are this function's own and are filled at once, so RunChecks finds none
    // left. The inner join passes over details that name no booking. Details of 100 and 250 for
    // bookings of 100 and 200 list the payment with Int1 350 and Int2 300.
    return QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, 0 RecNo, 3 ErrCode, "
                          "sum(coalesce(d.Amount,0)) Int1, sum(coalesce(b.%2,0)) Int2, 0 Int3 from Payment p join PayDtl "
                          "d on d.Payment_LinkNo=p.PaymentNo and d.Agency_LinkNo=p.Agency_LinkNo and "
                          "d.ProfileType_LinkCode in (%1) join Booking b on b.BookingNo=d.Booking_LinkNo and "
                          "b.Agency_LinkNo=d.Agency_LinkNo where %3 group by p.PayType_LinkNo, p.PaymentNo having "
                          "sum(coalesce(d.Amount,0))<>sum(coalesce(b.%2,0)) order by p.PaymentNo")
        .arg(Sides, Column, PaymentInRange);
}

// Invoices of the range with a booking of Status "C" on one side that no
// payment detail of that side settles.
QString UnpaidInvoice(int Code, const QString &Condition, const QString &Sides)
{
    // An invoice with three such bookings would come three times without the distinct. "order by
    // 3" means the third column, RecNo, so moving the columns changes the order. arg(Code) takes
    // %1 as the lowest marker, which leaves %2 and %3 to Condition and Sides.
    return QStringLiteral("select distinct 5 PayTypeNo, 0 PaymentNo, i.InvoiceNo RecNo, %1 ErrCode, 0 Int1, 0 Int2, "
                          "0 Int3 from Invoice i join Booking b on b.Invoice_LinkNo=i.InvoiceNo and "
                          "b.Agency_LinkNo=i.Agency_LinkNo where i.Agency_LinkNo=:AgencyNo and i.IssueDate>=:FromDay and "
                          "i.IssueDate<:AfterToDay and %2 and not exists (select 1 from PayDtl d where "
                          "d.Booking_LinkNo=b.BookingNo and d.Agency_LinkNo=b.Agency_LinkNo and d.ProfileType_LinkCode "
                          "in (%3)) order by 3")
        .arg(Code)
        .arg(Condition, Sides);
}

// Method-4 client or vendor payments whose equivalent amount is not what
// their entry moved on the control account.
QString OtherAgainstControl(const QString &Sides, const QString &Account)
{
    // In this text %2 is the control net and %4 the profile type, unlike in the checks. An
    // equivalent amount of 500 against an entry that moved 450 gives a row with Int1 500 and Int2
    // 450.
    return QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 12 ErrCode, "
                          "coalesce(p.EquivAmount,0) Int1, %2 Int2, 0 Int3 from Payment p where %3 and "
                          "p.PayType_LinkNo in (1,2) and coalesce(p.PayMethod_LinkNo,0)=4 and %4 in (%1) and "
                          "p.JERecord_LinkNo is not null and coalesce(p.EquivAmount,0)<>%2 order by p.PaymentNo")
        .arg(Sides, ControlNet(Account), PaymentInRange, ProfileType);
}

// The payment's entry has a line on one of Accounts.
QString LineOn(const QString &Accounts)
{
    // Relies on the enclosing query naming Payment as p. A payment with no entry has a null
    // JERecord_LinkNo that matches no line, so callers need no separate null test.
    return QStringLiteral("exists (select 1 from JEDtl jd where jd.JERecord_LinkNo=p.JERecord_LinkNo and "
                          "jd.Agency_LinkNo=p.Agency_LinkNo and jd.GL_LinkNo in %1)")
        .arg(Accounts);
}

// Ordinary entries with a line on one of Accounts and no payment; listed as
// journal entries.
QString EntryWithoutPayment(int Code, const QString &Accounts)
{
    // The search for a payment has no date limit, so an entry whose payment falls outside the
    // range is still taken as having one.
    return QStringLiteral("select 7 PayTypeNo, 0 PaymentNo, j.JERecordNo RecNo, %1 ErrCode, 0 Int1, 0 Int2, 0 Int3 "
                          "from JE j where %2 and exists (select 1 from JEDtl jd where jd.JERecord_LinkNo=j.JERecordNo "
                          "and jd.Agency_LinkNo=j.Agency_LinkNo and jd.GL_LinkNo in %3) and not exists (select 1 from "
                          "Payment p where p.JERecord_LinkNo=j.JERecordNo and p.Agency_LinkNo=j.Agency_LinkNo) "
                          "order by j.JERecordNo")
        .arg(Code)
        .arg(EntryInRange, Accounts);
}

// Ordinary entries whose lines on Account net to nothing.
QString BalancedEntry(int Code, const QString &Account)
{
    // The join keeps just the lines on Account, so an entry that does not touch it forms no group
    // and is not listed. An entry debiting it 500 and crediting it 300 and 200 is listed with Int1
    // and Int2 both 500; one of 500 against 300 is not.
    return QStringLiteral("select 7 PayTypeNo, 0 PaymentNo, j.JERecordNo RecNo, %1 ErrCode, "
                          "sum(coalesce(jd.DebitAmount,0)) Int1, sum(coalesce(jd.CreditAmount,0)) Int2, 0 Int3 from JE "
                          "j join JEDtl jd on jd.JERecord_LinkNo=j.JERecordNo and jd.Agency_LinkNo=j.Agency_LinkNo "
                          "where %2 and jd.GL_LinkNo in %3 group by j.JERecordNo having "
                          "sum(coalesce(jd.DebitAmount,0))=sum(coalesce(jd.CreditAmount,0)) order by j.JERecordNo")
        .arg(Code)
        .arg(EntryInRange, Account);
}

// The helper functions return finished SQL, while the texts written out here still hold markers
// for RunChecks. Code 3 comes from five of the checks, so one payment can appear several times
// under it. A new check must select the seven columns in the same order, since they are read by
// position.
QStringList Checks(bool ForceBranch)
{
    // In the check for details short of the amount, EquivAmount 10000 less AppExCr 500 leaves 9500
    // to apply: details of 9499 leave 1 and are listed, while 9500 leave 0 and 9600 leave -100 and
    // are not. Where a payment date is compared with an entry or invoice date it is cast to a date
    // first, since its time of day would otherwise count as a difference.
    QStringList checks{
        // Journalized and should not be: client and vendor payments other
        // than by "other", and deposits.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 1 ErrCode, 0 Int1, 0 Int2, 0 Int3 from Payment p where %1 "
                       "and p.JERecord_LinkNo is not null and ((p.PayType_LinkNo in (1,2) and %2 in ('I','C','V') "
                       "and p.PayMethod_LinkNo<>4) or p.PayType_LinkNo=3) order by p.PaymentNo"),
        // Not journalized and should be.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, 0 RecNo, 2 ErrCode, 0 Int1, 0 Int2, 0 Int3 from Payment p where %1 and "
                       "p.Amount<>0 and p.JERecord_LinkNo is null and ((p.PayType_LinkNo in (1,2) and (%2 in "
                       "('A','O') or p.PayMethod_LinkNo=4)) or p.PayType_LinkNo=4) order by p.PaymentNo"),
        // Entries touching the control accounts that the payment's kind
        // should leave alone.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 5 ErrCode, 0 Int1, "
                       "0 Int2, 0 Int3 from Payment p where %1 and ") + LineOn(ClientGL) + QLatin1String(" and not "
                       "(p.PayType_LinkNo in (1,2) and %2 in ('I','C') and coalesce(p.PayMethod_LinkNo,0)=4) order by p.PaymentNo"),
        EntryWithoutPayment(5, ClientGL),
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 6 ErrCode, 0 Int1, "
                       "0 Int2, 0 Int3 from Payment p where %1 and ") + LineOn(ARCGL) + QLatin1String(" and "
                       "(p.PayType_LinkNo not in (2,4) or (p.PayType_LinkNo=2 and %2<>'O' and coalesce(p.PayMethod_LinkNo,0) not in "
                       "(1,2,6,7))) order by p.PaymentNo"),
        EntryWithoutPayment(6, ARCGL),
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 7 ErrCode, 0 Int1, "
                       "0 Int2, 0 Int3 from Payment p where %1 and ") + LineOn(VendorGL) + QLatin1String(" and "
                       "(p.PayType_LinkNo not in (1,2,4) or (p.PayType_LinkNo in (1,2) and %2<>'V' and coalesce(p.PayMethod_LinkNo,0)<>4)) "
                       "order by p.PaymentNo"),
        EntryWithoutPayment(7, VendorGL),
        // A payment's entry on a bank account by a kind that never
        // moves the bank.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, j.JERecordNo RecNo, 8 ErrCode, 0 Int1, 0 Int2, "
                       "0 Int3 from Payment p join JE j on j.JERecordNo=p.JERecord_LinkNo and "
                       "j.Agency_LinkNo=p.Agency_LinkNo where j.Agency_LinkNo=:AgencyNo and j.CreationDate>=:FromDay "
                       "and j.CreationDate<:AfterToDay and ") + LineOn(BankGL) +
            QStringLiteral(" and (p.PayType_LinkNo not in (1,2,4) or (p.PayType_LinkNo in (1,2) and %3 not in "
                           "(1,2,6,7)) or (p.PayType_LinkNo<>1 and %3=1)) order by p.PaymentNo"),
        EntryWithoutPayment(8, BankGL),
        // Card payments dated apart from an invoice they pay.
        QStringLiteral("select distinct p.PayType_LinkNo PayTypeNo, p.PaymentNo, i.InvoiceNo RecNo, 9 ErrCode, 0 Int1, "
                       "0 Int2, 0 Int3 from Payment p join PayDtl d on d.Payment_LinkNo=p.PaymentNo and "
                       "d.Agency_LinkNo=p.Agency_LinkNo join Invoice i on i.InvoiceNo=d.Invoice_LinkNo and "
                       "i.Agency_LinkNo=d.Agency_LinkNo where %1 and %3=3 and cast(p.PaymentDate as date)<>i.IssueDate "
                       "order by 2, 3"),
        // The bank lines of the entry against the payment amount.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 12 ErrCode, %4 Int1, "
                       "coalesce(p.Amount,0) Int2, 0 Int3 from Payment p where %1 and p.JERecord_LinkNo is not null and "
                       "((p.PayType_LinkNo=1 and %2='O' and %3 in (1,2,6,7)) or (p.PayType_LinkNo=1 and %3 in (6,7)) "
                       "or (p.PayType_LinkNo=2 and %3 in (2,6,7)) or p.PayType_LinkNo=4) and "
                       "%4<>coalesce(p.Amount,0) order by p.PaymentNo"),
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, p.JERecord_LinkNo RecNo, 15 ErrCode, 0 Int1, "
                       "0 Int2, 0 Int3 from Payment p where %1 and p.Amount<>0 and p.JERecord_LinkNo is not null and "
                       "((p.PayType_LinkNo=1 and %3 in (6,7)) or (p.PayType_LinkNo=2 and %3 in (2,6,7)) or "
                       "p.PayType_LinkNo=4) and not exists (select 1 from JEDtl jd where "
                       "jd.JERecord_LinkNo=p.JERecord_LinkNo and jd.Agency_LinkNo=p.Agency_LinkNo and "
                       "jd.GL_LinkNo=(select g.GL_LinkNo from GLSetup g where g.GLSetupType_LinkNo=5 and "
                       "g.SetupNumber=p.Bank_LinkNo and g.Agency_LinkNo=p.Agency_LinkNo)) order by p.PaymentNo"),
        // Client and vendor payments without details yet with an amount
        // left to apply.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, 0 RecNo, 3 ErrCode, coalesce(p.EquivAmount,0) Int1, "
                       "coalesce(p.AppExCr,0) Int2, 0 Int3 from Payment p where %1 and p.PayType_LinkNo in (1,2) and %2 in "
                       "('I','C','V') and not exists (select 1 from PayDtl d where d.Payment_LinkNo=p.PaymentNo and "
                       "d.Agency_LinkNo=p.Agency_LinkNo) and coalesce(p.EquivAmount,0)-coalesce(p.AppExCr,0)<>0 "
                       "order by p.PaymentNo"),
        // Details short of the amount to apply by a cent or more; details
        // over it are not this check's concern.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, 0 RecNo, 3 ErrCode, coalesce(p.EquivAmount,0) Int1, "
                       "coalesce(p.AppExCr,0) Int2, 0 Int3 from Payment p where %1 and exists (select 1 from PayDtl d where "
                       "d.Payment_LinkNo=p.PaymentNo and d.Agency_LinkNo=p.Agency_LinkNo) and "
                       "coalesce(p.EquivAmount,0)-coalesce(p.AppExCr,0)-(select coalesce(sum(d.Amount),0) from PayDtl "
                       "d where d.Payment_LinkNo=p.PaymentNo and d.Agency_LinkNo=p.Agency_LinkNo)>=1 "
                       "order by p.PaymentNo"),
        DetailsAgainstBookings(QStringLiteral("'V'"), QStringLiteral("RemitAmount")),
        DetailsAgainstBookings(QStringLiteral("'I','C'"), QStringLiteral("TotalFare")),
        UnpaidInvoice(10, QStringLiteral("b.ClientPayStatus_LinkCode='C'"), QStringLiteral("'I','C'")),
        UnpaidInvoice(11, QStringLiteral("b.VendorPayStatus_LinkCode='C' and not (coalesce(b.SubmitTo_LinkCode,'')='S' "
                                         "and coalesce(b.RemitAmount,0)=0)"),
                      QStringLiteral("'V'")),
        // Bookings a submit-to payment pays that another payment's vendor
        // detail pays too.
        QStringLiteral("select distinct 5 PayTypeNo, 0 PaymentNo, d.Invoice_LinkNo RecNo, 13 ErrCode, 0 Int1, 0 Int2, "
                       "0 Int3 from Payment p join PayDtl d on d.Payment_LinkNo=p.PaymentNo and "
                       "d.Agency_LinkNo=p.Agency_LinkNo where %1 and coalesce(p.SubmitTo_LinkCode,'')<>'' and "
                       "d.Invoice_LinkNo is not null and exists (select 1 from PayDtl d2 where "
                       "d2.Booking_LinkNo=d.Booking_LinkNo and d2.Agency_LinkNo=d.Agency_LinkNo and "
                       "d2.ProfileType_LinkCode='V' and d2.Payment_LinkNo<>p.PaymentNo) order by 3"),
        // Open payables without an entry.
        QStringLiteral("select 6 PayTypeNo, pb.PayableNo PaymentNo, 0 RecNo, 16 ErrCode, 0 Int1, 0 Int2, 0 Int3 from "
                       "Payable pb where %5 and pb.JERecord_LinkNo is null order by pb.PayableNo"),
        BalancedEntry(17, ClientGL),
        BalancedEntry(18, VendorGL),
        // Payables and their payments whose entries miss operating
        // payables, and payments left out of the ledger for a payable in it.
        QStringLiteral("select 6 PayTypeNo, pb.PayableNo PaymentNo, pb.JERecord_LinkNo RecNo, 19 ErrCode, 0 Int1, "
                       "0 Int2, 0 Int3 from Payable pb where %5 and pb.JERecord_LinkNo is not null and not exists "
                       "(select 1 from JEDtl jd where jd.JERecord_LinkNo=pb.JERecord_LinkNo and "
                       "jd.Agency_LinkNo=pb.Agency_LinkNo and jd.GL_LinkNo in %6) order by pb.PayableNo"),
        QStringLiteral("select 2 PayTypeNo, p.PaymentNo, pb.PayableNo RecNo, 20 ErrCode, 0 Int1, 0 Int2, 0 Int3 from "
                       "Payment p join Payable pb on pb.Payment_LinkNo=p.PaymentNo and pb.Agency_LinkNo=p.Agency_LinkNo "
                       "where %1 and p.JERecord_LinkNo is not null and not exists (select 1 from JEDtl jd where "
                       "jd.JERecord_LinkNo=p.JERecord_LinkNo and jd.Agency_LinkNo=p.Agency_LinkNo and jd.GL_LinkNo in "
                       "%6) order by p.PaymentNo, pb.PayableNo"),
        QStringLiteral("select 2 PayTypeNo, p.PaymentNo, pb.PayableNo RecNo, 2 ErrCode, 0 Int1, 0 Int2, 0 Int3 from "
                       "Payment p join Payable pb on pb.Payment_LinkNo=p.PaymentNo and pb.Agency_LinkNo=p.Agency_LinkNo "
                       "where %1 and p.JERecord_LinkNo is null and pb.JERecord_LinkNo is not null "
                       "order by p.PaymentNo, pb.PayableNo"),
        OtherAgainstControl(QStringLiteral("'I','C'"), ClientGL),
        OtherAgainstControl(QStringLiteral("'V'"), VendorGL),
        // An amount with no equivalent amount.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, 0 RecNo, 3 ErrCode, coalesce(p.EquivAmount,0) Int1, "
                       "coalesce(p.AppExCr,0) Int2, 0 Int3 from Payment p where %1 and coalesce(p.EquivAmount,0)=0 and "
                       "p.Amount<>0 order by p.PaymentNo"),
        // Payment date and entry date differ.
        QStringLiteral("select p.PayType_LinkNo PayTypeNo, p.PaymentNo, j.JERecordNo RecNo, 4 ErrCode, 0 Int1, 0 Int2, 0 Int3 from Payment p join JE j on "
                       "j.JERecordNo=p.JERecord_LinkNo and j.Agency_LinkNo=p.Agency_LinkNo where %1 and "
                       "cast(p.PaymentDate as date)<>cast(j.CreationDate as date) order by p.PaymentNo"),
    };
    // Income statement lines without a branch, where the agency asks for
    // one on every entry.
    if (ForceBranch)
        checks << QStringLiteral(
            "select 7 PayTypeNo, 0 PaymentNo, j.JERecordNo RecNo, 14 ErrCode, 0 Int1, 0 Int2, 0 Int3 from JE j where "
            "j.Agency_LinkNo=:AgencyNo and j.JEType_LinkNo in (1,2) and j.CreationDate>=:FromDay and "
            "j.CreationDate<:AfterToDay and exists (select 1 from JEDtl jd join GLCategory c on "
            "c.Agency_LinkNo=jd.Agency_LinkNo and c.Cat_Type>=4 and jd.GL_LinkNo between c.MinGLNo and c.MaxGLNo "
            "where jd.JERecord_LinkNo=j.JERecordNo and jd.Agency_LinkNo=j.Agency_LinkNo and jd.Branch_LinkNo is "
            "null) order by j.JERecordNo");
    return checks;
}
} // namespace

void TdmServerGLReconciliation::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TFieldDefs &errors = FieldDefs.Add(QStringLiteral("ErrorCDS"), ftDataSet).ChildDefs();
    // Payments bring their own PayType_LinkNo. The checks write 5 for an invoice, 6 for a payable
    // and 7 for a journal entry, and a fixed 2 for payments joined to a payable. With 6, PaymentNo
    // holds the payable's number.
    errors.Add(QStringLiteral("PayTypeNo"), ftInteger);
    errors.Add(QStringLiteral("PaymentNo"), ftLargeint);
    // What this number refers to depends on ErrCode: an entry for 1 or 12, an invoice for 9, 10,
    // 11 or 13, a payable for 20.
    errors.Add(QStringLiteral("RecNo"), ftLargeint);
    errors.Add(QStringLiteral("ErrCode"), ftInteger);
    // Int1 and Int2 carry the two amounts behind codes 3, 12, 17 and 18 and are 0 for the other
    // codes; the present checks set Int3 to 0.
    errors.Add(QStringLiteral("Int1"), ftLargeint);
    errors.Add(QStringLiteral("Int2"), ftLargeint);
    errors.Add(QStringLiteral("Int3"), ftLargeint);
    TFieldDefs &banks = FieldDefs.Add(QStringLiteral("BankBalCDS"), ftDataSet).ChildDefs();
    banks.Add(QStringLiteral("BankNo"), ftInteger);
    banks.Add(QStringLiteral("Difference"), ftLargeint);
    TFieldDefs &days = banks.Add(QStringLiteral("BalanceDiffByDayCDS"), ftDataSet).ChildDefs();
    days.Add(QStringLiteral("PaymentDate"), ftDateTime);
    days.Add(QStringLiteral("Difference"), ftLargeint);
    TFieldDefs &deposits = FieldDefs.Add(QStringLiteral("DepOutPeriodCDS"), ftDataSet).ChildDefs();
    deposits.Add(QStringLiteral("BankNo"), ftInteger);
    deposits.Add(QStringLiteral("PaymentNo"), ftLargeint);
    deposits.Add(QStringLiteral("PaymentDate"), ftDateTime);
    deposits.Add(QStringLiteral("Amount"), ftLargeint);
}

void TdmServerGLReconciliation::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftBoolean, QStringLiteral("DiffByDay"));
}

// Binds the parameter names that the queries of this class share. The callers set the SQL first,
// since the parameters belong to the new text.
void TdmServerGLReconciliation::BindRange(TModuleQuery &Query)
{
    // Payment dates carry a time: the To date counts as a whole day.
    Query.SetParam(QStringLiteral("FromDay"), m_from.startOfDay());
    // A To date of 31 March gives 1 April 00:00, so with the queries' "<" a payment of 31 March
    // 23:59 is inside and one at midnight on 1 April is outside.
    Query.SetParam(QStringLiteral("AfterToDay"), m_to.addDays(1).startOfDay());
    SetAgencyParam(Query);
}

void TdmServerGLReconciliation::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Falls back on Default for a null, an invalid date and a date in 1900 or earlier, so a zero
    // date such as 1899-12-30 counts as not given.
    const auto day = [this](const QString &Name, const QDate &Default) {
        if (IsParamNull(Name))
            return Default;
        const QDate d = GetParamAsDateTime(Name).date();
        return d.isValid() && d.year() > 1900 ? d : Default;
    };
    m_from = day(QStringLiteral("FromDate"), QDate(1900, 1, 1));
    // BindRange adds one day to this, which gives 9999-12-31 and keeps the year at four digits.
    m_to = day(QStringLiteral("ToDate"), QDate(9999, 12, 30));
    // The nested sets live in a record, so this one has to exist before Nested can reach them. It
    // stays there even when the checks find nothing.
    DataSet.Append();
    DataSet.Post();
    RunChecks(Nested(DataSet, QStringLiteral("ErrorCDS")));
    ReadBankDifferences(Nested(DataSet, QStringLiteral("BankBalCDS")));
    ReadDepositsOutOfPeriod(Nested(DataSet, QStringLiteral("DepOutPeriodCDS")));
    DataSet.First();
}

void TdmServerGLReconciliation::RunChecks(TClientDataSet &Errors)
{
    // Same order as the columns of the checks, because the copy below pairs name i with column i
    // and ignores the SQL aliases.
    static const char *const names[] = {"PayTypeNo", "PaymentNo", "RecNo", "ErrCode", "Int1", "Int2", "Int3"};
    // The comparison is exact, so a lower-case "y" also leaves the branch check out.
    const bool forceBranch = DatabaseDM().GetGlobalSetting(1036) == QLatin1String("Y");
    for (const QString &check : Checks(forceBranch)) {
        QString sql = check;
        // arg would not do here, because it fills the lowest marker present: the check for code 8
        // on payments holds %3 but no %1, so the date condition would land where the method
        // belongs. The replacement is plain text, so a marker %10 would be hit by the %1 step. The
        // fragments hold no markers of their own, and the order of the steps does not matter.
        DetailQuery.SetSQL(sql.replace(QLatin1String("%1"), PaymentInRange)
                               .replace(QLatin1String("%2"), ProfileType)
                               .replace(QLatin1String("%3"), Method)
                               .replace(QLatin1String("%4"), BankLineSum)
                               .replace(QLatin1String("%5"), PayableInRange)
                               .replace(QLatin1String("%6"), OperatingPayablesGL));
        BindRange(DetailQuery);
        OpenQuery(DetailQuery, true);
        for (TQueryResultDataSet *rows = DetailQuery.Rows(); rows && !rows->Eof(); rows->Next()) {
            Errors.Append();
            // The values are moved as 64-bit integers, so a check has to return numbers in all
            // seven columns, not text or dates.
            for (int i = 0; i < 7; ++i)
                Errors.FieldByName(QString::fromLatin1(names[i]))->SetAsLargeInt(rows->Fields(i)->AsLargeInt());
            Errors.Post();
        }
        DetailQuery.Close();
    }
}

// Merges the query rows into one record per bank with a nested list of its days. Both halves of
// the union can return the same bank and date, so a row is added to what is there. Rows of 300 and
// -300 for 5 March and 120 for 6 March leave one day, 6 March with 120, and a bank difference of
// 120.
void TdmServerGLReconciliation::ReadBankDifferences(TClientDataSet &Banks)
{
    // Cash and check receipts in no deposit, and deposits without details.
    DetailQuery.SetSQL(QStringLiteral(
        "select p.Bank_LinkNo BankNo, p.PaymentDate, sum(p.Amount) Difference from Payment p where %1 and "
        "p.PayType_LinkNo=1 and p.PayMethod_LinkNo in (1,2) and not exists (select 1 from DepositDtl dd where "
        "dd.Receipt_LinkNo=p.PaymentNo and dd.Agency_LinkNo=p.Agency_LinkNo) group by p.Bank_LinkNo, p.PaymentDate "
        "having sum(p.Amount)<>0 "
        "union all "
        "select p.Bank_LinkNo BankNo, p.PaymentDate, sum(-p.Amount) Difference from Payment p where %1 and "
        "p.PayType_LinkNo=3 and not exists (select 1 from DepositDtl dd where dd.Deposit_LinkNo=p.PaymentNo and "
        "dd.Agency_LinkNo=p.Agency_LinkNo) group by p.Bank_LinkNo, p.PaymentDate having sum(p.Amount)<>0 "
        "order by 1, 2").arg(PaymentInRange));
    BindRange(DetailQuery);
    OpenQuery(DetailQuery, true);
    for (TQueryResultDataSet *rows = DetailQuery.Rows(); rows && !rows->Eof(); rows->Next()) {
        const int bank = rows->Fields(0)->AsInteger();
        const QDateTime date = rows->Fields(1)->AsDateTime();
        const qint64 difference = rows->Fields(2)->AsLargeInt();
        bool found = false;
        // The break leaves Banks standing on the match, and the code below relies on that
        // position.
        for (Banks.First(); !Banks.Eof(); Banks.Next())
            if (Banks.FieldByName(QStringLiteral("BankNo"))->AsInteger() == bank) {
                found = true;
                break;
            }
        if (!found) {
            // A new bank starts at 0 so that the sum at the end of the loop body works the same
            // for new and known banks. It is posted before its nested set is opened.
            Banks.Append();
            Banks.FieldByName(QStringLiteral("BankNo"))->SetAsInteger(bank);
            Banks.FieldByName(QStringLiteral("Difference"))->SetAsLargeInt(0);
            Banks.Post();
        }
        TClientDataSet &days = Nested(Banks, QStringLiteral("BalanceDiffByDayCDS"));
        found = false;
        for (days.First(); !days.Eof(); days.Next())
            if (days.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime() == date) {
                found = true;
                break;
            }
        // The brackets around the choice are needed: without them the difference would be added to
        // the 0 alone and be lost whenever the day already exists.
        const qint64 dayTotal =
            (found ? days.FieldByName(QStringLiteral("Difference"))->AsLargeInt() : 0) + difference;
        // A known day that comes out even is removed. A new day cannot be 0 here, since both
        // halves of the query drop zero sums in their having clause.
        if (found && dayTotal == 0) {
            days.Delete();
        } else {
            if (found) {
                days.Edit();
            } else {
                days.Append();
                days.FieldByName(QStringLiteral("PaymentDate"))->SetAsDateTime(date);
            }
            days.FieldByName(QStringLiteral("Difference"))->SetAsLargeInt(dayTotal);
            days.Post();
        }
        // The bank's sum takes in the row even if its day was just deleted, since that row is what
        // evens the day out. The bank record itself stays in the set at a difference of 0.
        Banks.Edit();
        Banks.FieldByName(QStringLiteral("Difference"))
            ->SetAsLargeInt(Banks.FieldByName(QStringLiteral("Difference"))->AsLargeInt() + difference);
        Banks.Post();
    }
    DetailQuery.Close();
}

// For a range of March, a deposit of 2 April with a receipt of 30 March is listed and a deposit of
// 31 March is not. The exists test gives one row per deposit however many of its receipts match.
void TdmServerGLReconciliation::ReadDepositsOutOfPeriod(TClientDataSet &Deposits)
{
    // The common range text does not fit, because the deposit must lie after the range while its
    // receipt r lies inside it. Amount is the whole deposit with its sign turned, not cut down to
    // the receipts of the range.
    DetailQuery.SetSQL(QStringLiteral(
        "select p.Bank_LinkNo BankNo, p.PaymentNo, p.PaymentDate, -p.Amount Amount from Payment p where p.Agency_LinkNo=:AgencyNo "
        "and p.PayType_LinkNo=3 and p.PaymentDate>=:AfterToDay and exists (select 1 from DepositDtl dd join Payment r "
        "on r.PaymentNo=dd.Receipt_LinkNo and r.Agency_LinkNo=dd.Agency_LinkNo where dd.Deposit_LinkNo=p.PaymentNo "
        "and dd.Agency_LinkNo=p.Agency_LinkNo and r.PaymentDate>=:FromDay and r.PaymentDate<:AfterToDay) "
        "order by 1, 2"));
    BindRange(DetailQuery);
    OpenQuery(DetailQuery, true);
    for (TQueryResultDataSet *rows = DetailQuery.Rows(); rows && !rows->Eof(); rows->Next()) {
        Deposits.Append();
        Deposits.FieldByName(QStringLiteral("BankNo"))->SetAsInteger(rows->Fields(0)->AsInteger());
        Deposits.FieldByName(QStringLiteral("PaymentNo"))->SetAsLargeInt(rows->Fields(1)->AsLargeInt());
        Deposits.FieldByName(QStringLiteral("PaymentDate"))->SetAsDateTime(rows->Fields(2)->AsDateTime());
        Deposits.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(rows->Fields(3)->AsLargeInt());
        Deposits.Post();
    }
    DetailQuery.Close();
}
