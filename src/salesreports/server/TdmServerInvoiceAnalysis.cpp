/*
 * Turns the optional criteria into one grouped select that gives a row per invoice, with the fare
 * and commission summed over its bookings. Conditions on the invoice itself go into WHERE through
 * WhereSQL, while limits on the two sums go into HAVING, since they can be tested only after
 * grouping. BuildSQL also fills GeneratedParams, so its text and those values belong to the same
 * run. A criterion left null puts no limit on the result.
 */
#include "salesreports/server/TdmServerInvoiceAnalysis.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

#include <cmath>

VESKO_REGISTER_SERVER_MODULE(TdmServerInvoiceAnalysis)

void TdmServerInvoiceAnalysis::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ClientNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ClientName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("BranchNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("PayStatus"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvoiceType"), ftString, 1);
    FieldDefs.Add(QStringLiteral("ProfileType"), ftString, 1);
    FieldDefs.Add(QStringLiteral("TotalFare"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CommAmt"), ftLargeint);
}

void TdmServerInvoiceAnalysis::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchNo"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchGroup"));
    for (const char *name : {"RecordNoMin", "RecordNoMax", "InvoiceNoMin", "InvoiceNoMax"})
        Params.CreateParam(ftLargeint, QString::fromLatin1(name));
    // Limits on the summed amounts; BuildSQL rounds them and binds them under names ending in
    // _CENTS, not under these.
    for (const char *name : {"InvoiceTotalMin", "InvoiceTotalMax", "CommTotalMin", "CommTotalMax"})
        Params.CreateParam(ftFloat, QString::fromLatin1(name));
    Params.CreateParam(ftInteger, QStringLiteral("ValidVoided"));
}

bool TdmServerInvoiceAnalysis::Given(const QString &Name)
{
    return !IsParamNull(Name);
}

QString TdmServerInvoiceAnalysis::BuildSQL()
{
    // Both members outlive a call, so they are emptied before any condition is added; otherwise a
    // second run would keep the filters of the first.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
    TSQLParamMap values;
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")})
        values.Set(n, Given(n) ? QVariant(GetParamAsDateTime(n)) : QVariant());
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("I.IssueDate"), values, QStringLiteral("FromDate"),
                                      QStringLiteral("ToDate"), true, DatabaseDM().DBType()));
    // A branch group takes precedence and BranchNo is then ignored. Without a group, a negative
    // BranchNo means all branches, as a null one does.
    if (!Given(QStringLiteral("BranchGroup"))) {
        if (Given(QStringLiteral("BranchNo")) && GetParamAsInteger(QStringLiteral("BranchNo")) >= 0)
            AddWhere(QStringLiteral("I.Branch_LinkNo=:BranchNo"));
    } else {
        AddWhere(QStringLiteral("I.Branch_LinkNo In (Select Branch_LinkNo from BranchGroups where "
                                "Groups_LinkNo=:BranchGroup and Agency_LinkNo=:AgencyNo)"));
    }
    // Added whatever branch or group was asked for, so the criteria can narrow this restriction
    // but not replace it.
    AddBranchRestrictionWhere(QStringLiteral("I.Branch_LinkNo"));
    // 2 lists just the voided invoices and 1 just the others; 0, null or another value lists both.
    // With 1, an invoice whose PayStatus_LinkCode is null is left out too, because a comparison
    // with null is not true.
    const int valid = Given(QStringLiteral("ValidVoided")) ? GetParamAsInteger(QStringLiteral("ValidVoided")) : 0;
    if (valid == 2)
        AddWhere(QStringLiteral("I.PayStatus_LinkCode='V'"));
    else if (valid == 1)
        AddWhere(QStringLiteral("I.PayStatus_LinkCode<>'V'"));
    for (const char *n : {"InvoiceNoMin", "InvoiceNoMax", "RecordNoMin", "RecordNoMax"}) {
        const QString name = QString::fromLatin1(n);
        values.Set(name, Given(name) ? QVariant(GetParamAsLargeInt(name)) : QVariant());
    }
    // The names cross over here: InvoiceNoMin and InvoiceNoMax limit the column InvoiceNumber,
    // while RecordNoMin and RecordNoMax limit the column InvoiceNo.
    AddWhere(SQLProcs::IntRangeWhere(QStringLiteral("I.InvoiceNumber"), values, QStringLiteral("InvoiceNoMin"),
                                     QStringLiteral("InvoiceNoMax")));
    AddWhere(SQLProcs::IntRangeWhere(QStringLiteral("I.InvoiceNo"), values, QStringLiteral("RecordNoMin"),
                                     QStringLiteral("RecordNoMax")));
    // The amounts come as cents in floats; bound as whole cents.
    QStringList having;
    TSQLParamMap cents;
    // Ties each pair of limits to the aggregate it applies to. The aggregates must match those in
    // the select list, or the report would filter on other sums than it shows.
    const struct
    {
        const char *Min, *Max, *Column;
    } sums[] = {{"InvoiceTotalMin", "InvoiceTotalMax", "Sum(B.TotalFare)"}, {"CommTotalMin", "CommTotalMax", "Sum(B.CommAmt)"}};
    for (const auto &s : sums) {
        const QString lo = QString::fromLatin1(s.Min), hi = QString::fromLatin1(s.Max);
        // Generated names are looked up in upper case.
        const QString loName = lo.toUpper() + QStringLiteral("_CENTS"), hiName = hi.toUpper() + QStringLiteral("_CENTS");
        for (const auto &[param, name] : {std::pair{lo, loName}, std::pair{hi, hiName}}) {
            // Rounding rather than truncating keeps a float just below a whole cent from losing
            // one: 1999.9999 becomes 2000. A missing limit stays null, so it is not mistaken for
            // 0.
            const QVariant v = Given(param) ? QVariant(qint64(std::llround(GetParamAsFloat(param)))) : QVariant();
            cents.Set(name, v);
            // The same value goes to both maps: cents is what the condition is built from,
            // GeneratedParams is what the query binds.
            GeneratedParams.insert(name, v);
        }
        const QString condition = SQLProcs::IntRangeWhere(QString::fromLatin1(s.Column), cents, loName, hiName);
        if (!condition.isEmpty())
            having << condition;
    }
    // Works on a copy, so WhereSQL stays as it was; empty entries are dropped lest a blank
    // condition stand between two ANDs.
    QStringList where = WhereSQL;
    where.removeAll(QString());
    // The booking conditions stand in the join and not in WHERE, so an invoice without a matching
    // booking is still listed, with null sums. In WHERE they would drop it, and its number would
    // look like a gap.
    return QStringLiteral(
               "Select I.InvoiceNumber, I.IssueDate, I.InvoiceNo, I.Client_LinkNo ClientNo, P.Name ClientName, "
               "I.Branch_LinkNo BranchNo, I.PayStatus_LinkCode PayStatus, I.InvoiceType_LinkCode InvoiceType, "
               "P.ProfileType_LinkCode ProfileType, Sum(B.TotalFare) TotalFare, Sum(B.CommAmt) CommAmt "
               "from Invoice I "
               "left join Profile P On P.ProfileNo=I.Client_LinkNo And P.Agency_LinkNo=I.Agency_LinkNo "
               "left join Booking B On B.Invoice_LinkNo=I.InvoiceNo And B.Agency_LinkNo=I.Agency_LinkNo "
               "And B.SubmitTo_LinkCode in ('A', 'S') and B.ClientPayStatus_LinkCode<>'V' ") +
           SQLProcs::WhereClause(where, QStringLiteral("AND")) +
           // Every ordered column is grouped: the engines refuse it otherwise.
           QStringLiteral(" group by I.InvoiceNumber, I.IssueDate, I.InvoiceNo, P.Name, P.NameUpper, I.Client_LinkNo, "
                          "I.Branch_LinkNo, I.PayStatus_LinkCode, I.InvoiceType_LinkCode, P.ProfileType_LinkCode ") +
           SQLProcs::HavingClause(having) +
           QStringLiteral(" order by I.InvoiceNumber, I.IssueDate, I.InvoiceNo, P.NameUpper, I.Client_LinkNo, "
                          "I.Branch_LinkNo, I.PayStatus_LinkCode, I.InvoiceType_LinkCode");
}

void TdmServerInvoiceAnalysis::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // BuildSQL runs while the arguments are evaluated, so GeneratedParams is filled before the
    // query is processed.
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, true, QString(), BuildSQL());
}
