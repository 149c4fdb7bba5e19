/*
 * Serves the payments of a bank account for ticking off against its statement, and computes a
 * balance for that work. The field definitions describe an update-only dataset on Payment, with
 * extra columns looked up by subqueries. PrepareQuery adds the conditions for bank, agency and
 * dates to the generated select. GetStartingBalance stands apart from this: it runs two queries of
 * its own and uses none of the dataset's parameters.
 */
#include "reconciliation/server/TdmServerNewBankRec.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewBankRec)

namespace
{
// Shown for reconciling, never written back (and never inserted: the
// dataset allows updates only).
const TVeskoFieldFlagsSet kShownOnly{tffReadOnly, tffInsertOnly};
} // namespace

void TdmServerNewBankRec::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Payment");
    // The subqueries below and the conditions in PrepareQuery refer to the payment row as Y, so
    // the alias cannot be changed here alone.
    FieldDefs.TableAlias = QStringLiteral("Y");
    // Update is the only operation allowed, so a client cannot add or delete payments through this
    // dataset.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfUpdate};
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint, TVeskoFieldFlagsSet{tffReadOnly, tffPKField});
    FieldDefs.Add(QStringLiteral("CheckNo"), ftInteger, kShownOnly);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime, kShownOnly);
    // Unlike the columns marked kShownOnly, this one can be changed by an update. It is the mark
    // that reconciling sets or clears.
    FieldDefs.Add(QStringLiteral("DateCleared"), ftDateTime, TVeskoFieldFlagsSet{tffUpdateOnly});
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint, kShownOnly);
    FieldDefs.AddString(QStringLiteral("Name"), 150, QString(),
                        QStringLiteral("(select Name from Profile where ProfileNo=Y.Profile_LinkNo)"));
    // The code is found by the pair of payment type and method. The pair may have at most one row
    // in BankRecReportCode, since a subquery used as a column must not return more; without a row
    // the payment is still listed, with a null code.
    FieldDefs.Add(QStringLiteral("CodeNo"), ftInteger, QString(),
                  QStringLiteral("(Select CodeNo from BankRecReportCode where PayType_LinkNo=Y.PayType_LinkNo And "
                                 "PayMethod_LinkNo=Y.PayMethod_LinkNo)"));
    FieldDefs.AddString(QStringLiteral("PaymentCode"), 30, QString(),
                        QStringLiteral("(Select PaymentCode from BankRecReportCode where PayType_LinkNo=Y.PayType_LinkNo "
                                       "And PayMethod_LinkNo=Y.PayMethod_LinkNo)"));
    FieldDefs.AddString(QStringLiteral("Remarks"), 512);
    FieldDefs.AddString(QStringLiteral("PayeeName"), 150, kShownOnly);
    FieldDefs.AddString(QStringLiteral("ProfilePayeeName"), 150, QString(),
                        QStringLiteral("(select PayeeName from Profile where ProfileNo=Y.Profile_LinkNo)"));
    FieldDefs.AddString(QStringLiteral("CkCCNo"), 35, kShownOnly);
}

void TdmServerNewBankRec::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    // The first two dates bound the clearing date, while the third limits the payment date.
    for (const char *name : {"DateCleared1", "DateCleared2", "DateCleared3"})
        Params.Add(QString::fromLatin1(name), ftDateTime)->Flags.Include(tpfRequired);
    Params.Add(QStringLiteral("Bank_LinkNo"), ftInteger)->Flags.Include(tpfRequired);
    // Optional, unlike the parameters above; it narrows the result to a single payment.
    Params.Add(QStringLiteral("PaymentNo"), ftInteger);
}

QString TdmServerNewBankRec::PrepareQuery()
{
    TdmServerBaseUpdateDataset::PrepareQuery();
    TSQLParamMap dates;
    // Only the two range dates go into this map; DateCleared3 is bound by its own condition below.
    dates.Set(QStringLiteral("DateCleared1"), ParamValue(QStringLiteral("DateCleared1")))
        .Set(QStringLiteral("DateCleared2"), ParamValue(QStringLiteral("DateCleared2")));
    const QString range = SQLProcs::DateRangeWhere(QStringLiteral("Y.DateCleared"), dates, QStringLiteral("DateCleared1"),
                                                   QStringLiteral("DateCleared2"), false, DatabaseDM().DBType());
    // Without a range only the payments not cleared yet.
    AddWhere(range.isEmpty() ? QStringLiteral("(Y.DateCleared is null)")
                             : QStringLiteral("(%1 or (Y.DateCleared is null) )").arg(range));
    // Compares the payment date and not the clearing date, in spite of the parameter's name. It
    // applies to cleared and uncleared payments alike, and a payment made on the date itself is
    // included.
    AddWhere(QStringLiteral("Y.PaymentDate <=:DateCleared3"));
    AddWhere(QStringLiteral("Y.Bank_LinkNo=:Bank_LinkNo"));
    AddParamWhere(QStringLiteral("Y.PaymentNo"), QStringLiteral("PaymentNo"), 1);
    AddWhere(QStringLiteral("Y.Agency_LinkNo=:AgencyNo"));
    QString sql;
    GetRecordSelectSQL(sql);
    return sql;
}

// Adds the signed sum of the payments cleared since the date to the stored balance. With a balance
// of 100000 and cleared payments of -25000 and 5000, the result is 80000, that is 800.00.
qint64 TdmServerNewBankRec::GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Lives until the method returns, so the borrow spans both queries.
    TConnectionBorrow borrow(dm, QStringLiteral("GetStartingBalance"));
    const TQueryParams bank{{QStringLiteral("BankNo"), BankNo}};
    TClientDataSet &balanceRow = dm.RunQuery(
        QStringLiteral("Select BankNo, Balance From Bank Where BankNo=:BankNo And Agency_LinkNo=:AgencyNo"), true, false,
        &bank);
    balanceRow.First();
    // The value is copied out before the second query runs, so it does not depend on the first
    // result staying intact. A bank not found for this agency counts as 0.
    const qint64 balance = balanceRow.Eof() ? 0 : balanceRow.FieldByName(QStringLiteral("Balance"))->AsLargeInt();
    // An invalid date is replaced by 1899-12-30, which in practice takes in every cleared payment.
    // Uncleared ones stay out in either case, because a null DateCleared fails the comparison.
    const TQueryParams cleared{{QStringLiteral("BankNo"), BankNo},
                               {QStringLiteral("ClearedDate"), AsOfDate.isValid() ? AsOfDate : QDateTime(QDate(1899, 12, 30), QTime(0, 0))}};
    // The inner join leaves out payments whose type and method have no report code. It also relies
    // on one code row per pair, since a second row would add the same amount twice.
    TClientDataSet &clearedRow = dm.RunQuery(
        QStringLiteral("Select Sum(Y.Amount) Balance From Payment Y "
                       "  Join BankRecReportCode BR On BR.PayType_LinkNo=Y.PayType_LinkNo And "
                       "BR.PayMethod_LinkNo=Y.PayMethod_LinkNo Where "
                       "  Y.Bank_LinkNo=:BankNo And "
                       "  Y.DateCleared >=:ClearedDate And "
                       "  Y.Agency_LinkNo=:AgencyNo"),
        true, false, &cleared);
    clearedRow.First();
    const qint64 sum = clearedRow.Eof() ? 0 : clearedRow.Fields(0)->AsLargeInt();
    return balance + sum;
}
