/*
 * Purges old deposits, payments and payables and keeps the banks' cleared balances by putting
 * opening deposits in their place. The SQL is put together from shared condition fragments, so the
 * count and the deletes follow the same rules. DoPurge works in a fixed order: read the totals per
 * bank, delete deposits, then payments, then payables, and last insert one deposit for each bank
 * whose total is not zero.
 */
#include "ledger/server/TdmServerPurgePayment.h"

#include "database/schema/AgencyStarterRows.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/Field.h"

#include <vector>

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgePayment)

namespace {

const QString kFirstEOP = QStringLiteral("Payment/Payable Purge Date Must Be Prior To First End Of Period Date");

// Every statement: the agency's rows up to the day, without a journal entry.
QString Shared(const QString &A)
{
    // A is the column prefix, either empty or an alias with its dot: "p." gives
    // "p.paymentdate<:DayAfter and p.agency_linkno=:AgencyNo" and so on.
    return QStringLiteral("%1paymentdate<:DayAfter and %1agency_linkno=:AgencyNo and %1jerecord_linkno is null").arg(A);
}

QString ClearedDeposit(const QString &A)
{
    // Both dates must lie in the range: a deposit made in time but cleared after the day stays, as
    // does one not cleared at all.
    return QStringLiteral("%1datecleared is not null and %1datecleared<:DayAfter and %1paytype_linkno=3").arg(A);
}

// Cleared and moving the bank (withdrawals, EFT receipts, checks and EFTs
// made), or any other receipt or payment made, cleared or not.
const QString kOtherPayment = QStringLiteral(
    "((p.datecleared is not null and p.datecleared<:DayAfter and (p.paytype_linkno=4 or "
    "(p.paytype_linkno=1 and p.paymethod_linkno=6) or (p.paytype_linkno=2 and p.paymethod_linkno in (2,6)))) or "
    "(p.paytype_linkno=1 and coalesce(p.paymethod_linkno,0)<>6) or "
    "(p.paytype_linkno=2 and coalesce(p.paymethod_linkno,0) not in (2,6)))");

// Works only in a statement that gives payment the alias p.
const QString kNotOnDeposit =
    QStringLiteral("not exists (select * from DepositDtl where Receipt_LinkNo=p.PaymentNo)");

// A receipt listed on deposits counts when every one of them goes too.
const QString kNoDepositStays = QStringLiteral(
    "not exists (select * from DepositDtl dd join payment d on d.paymentno=dd.deposit_linkno "
    "where dd.receipt_linkno=p.paymentno and not (") + Shared(QStringLiteral("d.")) + QStringLiteral(" and ") +
    ClearedDeposit(QStringLiteral("d.")) + QStringLiteral("))");

// Payables go by creation date, not by a payment date, and only in status 2.
const QString kPayable = QStringLiteral(
    "creationdate<:DayAfter and agency_linkno=:AgencyNo and jerecord_linkno is null and payablestatus_linkno=2");

} // namespace

TdmServerPurgePayment::TdmServerPurgePayment()
{
    PurgeDepositQuery.SetSQL(QStringLiteral("delete from payment where ") + Shared(QString()) + QStringLiteral(" and ") +
                             ClearedDeposit(QString()));
    PurgePaymentQuery.SetSQL(QStringLiteral("delete from payment p where ") + Shared(QStringLiteral("p.")) +
                             QStringLiteral(" and ") + kOtherPayment + QStringLiteral(" and ") + kNotOnDeposit);
    PurgePayableQuery.SetSQL(QStringLiteral("delete from payable where ") + kPayable);
    // Sums the cleared rows of the kinds that move a bank. Receipts by other methods are left out,
    // as they reach the bank through a deposit. A bank whose rows cancel out, say 500 and -500,
    // yields no total and gets no opening deposit.
    BankTotalQuery.SetSQL(QStringLiteral(
        "select bank_linkno, sum(amount) amount from payment where ") + Shared(QString()) + QStringLiteral(
        " and amount<>0 and datecleared is not null and datecleared<:DayAfter and (paytype_linkno in (3,4) or "
        "(paytype_linkno=1 and paymethod_linkno=6) or (paytype_linkno=2 and paymethod_linkno in (2,6))) "
        "group by bank_linkno having sum(amount)<>0 order by bank_linkno"));
    // Type 3 with both dates set makes the row a cleared deposit. The profile comes from the
    // agency's setting, or from the fixed number when the agency has no such setting.
    InsertDepositQuery.SetSQL(QStringLiteral(
        "insert into payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, Amount, AppExCr, Bank_LinkNo, ConvRate, "
        "PaymentDate, DateCleared, EquivAmount, PayMethod_LinkNo, Profile_LinkNo, CCDataMasked, Remarks) values "
        "(:PaymentNo, :AgencyNo, 3, :Amount, 0, :BankNo, 10000, :PayDate, :PayDate, :Amount, 0, "
        "coalesce((select cast(FieldStrValue as bigint) from Vesko_Settings where FieldNo=%1 and "
        "Agency_LinkNo=:AgencyNo), %2), 'N', 'Set Beginning Balance After Purge')")
                                  .arg(AgencyStarterRows::DepositProfileSetting)
                                  .arg(AgencyStarterRows::FormerDepositProfileNo));
}

void TdmServerPurgePayment::SetPurgeParams()
{
    CheckFirstEOPDate(kFirstEOP);
    fLogAction = QStringLiteral("Purge Payments");
}

int TdmServerPurgePayment::DoGetPurgeCount(const QDateTime &AsOfDate)
{
    fAsOfDate = AsOfDate;
    CheckFirstEOPDate(kFirstEOP);
    // The count runs while the deposits still exist, whereas the delete of payments runs after
    // they are gone. Receipts (type 1) are therefore tested with kNoDepositStays: a receipt listed
    // only on a deposit that will itself be purged is counted, although kNotOnDeposit would reject
    // it at this point.
    PurgeCountQuery.SetSQL(
        QStringLiteral("select (select count(*) from payable where ") + kPayable +
        QStringLiteral(") payables, (select count(*) from payment where ") + Shared(QString()) + QStringLiteral(" and ") +
        ClearedDeposit(QString()) + QStringLiteral(") deposits, (select count(*) from payment p where ") +
        Shared(QStringLiteral("p.")) + QStringLiteral(" and ") + kOtherPayment +
        QStringLiteral(" and ((p.paytype_linkno<>1 and ") + kNotOnDeposit + QStringLiteral(") or (p.paytype_linkno=1 and ") +
        kNoDepositStays + QStringLiteral("))) payments from ") + OneRowTable());
    return TdmServerBasePurge::DoGetPurgeCount(AsOfDate);
}

void TdmServerPurgePayment::DoPurge()
{
    // The totals are read before anything goes.
    BindDate(BankTotalQuery, fAsOfDate);
    LogQueryStart(BankTotalQuery);
    LogQueryParams(BankTotalQuery);
    OpenQuery(BankTotalQuery, true);
    std::vector<std::pair<qint32, qint64>> totals;
    for (TQueryResultDataSet *q = BankTotalQuery.Rows(); q && !q->Eof(); q->Next())
        totals.emplace_back(q->Fields(0)->AsInteger(), q->Fields(1)->AsLargeInt());
    BankTotalQuery.Close();

    // Deposits must go before payments, because the payment delete spares whatever is still listed
    // on a deposit.
    RunPurgeStatement(PurgeDepositQuery, QStringLiteral("Purging Deposits"));
    RunPurgeStatement(PurgePaymentQuery, QStringLiteral("Purging Payments"));
    RunPurgeStatement(PurgePayableQuery, QStringLiteral("Purging Payables"));

    // The opening deposit is cleared on its day, so each bank's cleared
    // balance stays what it was.
    const QDateTime payDate(fAsOfDate.date().addDays(-1), QTime(0, 0));
    // A purge through 31 March dates the deposits 30 March at midnight. The total is stored with
    // its sign, so a bank with more going out than coming in gets a negative deposit.
    for (const auto &[bankNo, amount] : totals) {
        // Each deposit draws its own number from the generator.
        InsertDepositQuery.SetParam(QStringLiteral("PaymentNo"),
                                    DatabaseDM().GetGeneratorValue(QStringLiteral("PaymentNo_Generator"), 1));
        InsertDepositQuery.SetParam(QStringLiteral("Amount"), amount);
        InsertDepositQuery.SetParam(QStringLiteral("BankNo"), bankNo);
        InsertDepositQuery.SetParam(QStringLiteral("PayDate"), payDate);
        SetAgencyParam(InsertDepositQuery);
        LogQueryStart(InsertDepositQuery);
        LogQueryParams(InsertDepositQuery);
        ExecuteQuery(InsertDepositQuery);
    }
}
