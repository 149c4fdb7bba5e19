#include "ledger/server/TdmServerCheckReg.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCheckReg)

void TdmServerCheckReg::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("BankNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("StartingBalance"), ftCurrency);
    TFieldDefs &types = FieldDefs.Add(QStringLiteral("RegisterTypeCDS"), ftDataSet).ChildDefs();
    types.Add(QStringLiteral("RegisterNo"), ftInteger);
    TFieldDefs &rows = types.Add(QStringLiteral("RegisterDetailCDS"), ftDataSet).ChildDefs();
    rows.Add(QStringLiteral("PaymentNo"), ftLargeint);
    rows.Add(QStringLiteral("CheckNo"), ftInteger);
    rows.Add(QStringLiteral("PaymentDate"), ftDateTime);
    rows.Add(QStringLiteral("Amount"), ftCurrency);
    rows.Add(QStringLiteral("Remarks"), ftString, 80);
    rows.Add(QStringLiteral("Name"), ftString, 80);
    rows.Add(QStringLiteral("PayTypeNo"), ftInteger);
    rows.Add(QStringLiteral("PayMethodNo"), ftInteger);
    rows.Add(QStringLiteral("PayStatus"), ftString, 1);
    rows.Add(QStringLiteral("PayeeName"), ftString, 128);
}

void TdmServerCheckReg::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftInteger, QStringLiteral("BankAcct"));
    Params.CreateParam(ftInteger, QStringLiteral("BankRec"));
    Params.CreateParam(ftInteger, QStringLiteral("FromCheckNo"));
    Params.CreateParam(ftInteger, QStringLiteral("ToCheckNo"));
    Params.CreateParam(ftInteger, QStringLiteral("PayStatus"));
}

// A date of 0 (the dialog's empty edit) is an open end.
bool TdmServerCheckReg::DateGiven(const QString &Name)
{
    return !IsParamNull(Name) && GetParamAsDateTime(Name).isValid() && GetParamAsDateTime(Name).date().year() > 1899;
}

int TdmServerCheckReg::IntParam(const QString &Name)
{
    return IsParamNull(Name) ? 0 : GetParamAsInteger(Name);
}

QString TdmServerCheckReg::BuildSQL()
{
    WhereSQL.clear();
    GeneratedParams.clear();
    AddWhere(QStringLiteral("Y.Agency_LinkNo=:AgencyNo"));
    AddWhere(QStringLiteral("Y.Bank_LinkNo=:BankAcct"));
    TSQLParamMap dates;
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")})
        dates.Set(n, DateGiven(n) ? QVariant(GetParamAsDateTime(n)) : QVariant());
    const int bankRec = IntParam(QStringLiteral("BankRec"));
    const QString notVoided = QStringLiteral("(Y.Voided Is Null Or Y.Voided='N')");
    if (bankRec == 1) {
        if (!DateGiven(QStringLiteral("FromDate")) && !DateGiven(QStringLiteral("ToDate")))
            AddWhere(QStringLiteral("Y.DateCleared Is Not Null"));
        else
            AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("Y.DateCleared"), dates, QStringLiteral("FromDate"),
                                              QStringLiteral("ToDate"), true, DatabaseDM().DBType()));
        AddWhere(notVoided);
    } else {
        AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("Y.PaymentDate"), dates, QStringLiteral("FromDate"),
                                          QStringLiteral("ToDate"), true, DatabaseDM().DBType()));
        if (bankRec == 2) {
            AddWhere(QStringLiteral("Y.DateCleared is null"));
            AddWhere(notVoided);
        } else {
            const int status = IntParam(QStringLiteral("PayStatus"));
            if (status == 2)
                AddWhere(QStringLiteral("Y.Voided='Y'"));
            else if (status == 1)
                AddWhere(notVoided);
        }
    }
    if (IntParam(QStringLiteral("FromCheckNo")) != 0 && IntParam(QStringLiteral("ToCheckNo")) != 0) {
        TSQLParamMap numbers;
        numbers.Set(QStringLiteral("FromCheckNo"), IntParam(QStringLiteral("FromCheckNo")))
            .Set(QStringLiteral("ToCheckNo"), IntParam(QStringLiteral("ToCheckNo")));
        AddWhere(SQLProcs::IntRangeWhere(QStringLiteral("Y.CheckNo"), numbers, QStringLiteral("FromCheckNo"),
                                         QStringLiteral("ToCheckNo")));
    }
    // Profiles are numbered across agencies; the join keeps to the payment's.
    return QStringLiteral(
               "Select Y.Bank_LinkNo BankNo, Y.CheckNo, Y.PaymentDate, Y.PaymentNo, Y.Amount, Y.Remarks, P.Name, "
               "Y.PayType_LinkNo PayTypeNo, Y.PayMethod_LinkNo PayMethodNo, B.CodeNo RegisterNo, Y.Voided PayStatus, "
               "Coalesce(Y.PayeeName, P.PayeeName) as PayeeName From Payment Y "
               "Join BankRecReportCode B On B.PayType_LinkNo=Y.PayType_LinkNo And B.PayMethod_LinkNo=Y.PayMethod_LinkNo "
               "Join Profile P On P.ProfileNo=Y.Profile_LinkNo ") +
           SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")) +
           QStringLiteral(" Order By Y.Bank_LinkNo, B.CodeNo, Y.PaymentNo");
}

qint64 TdmServerCheckReg::StartingBalance()
{
    const int bankRec = IntParam(QStringLiteral("BankRec"));
    const QString mode = bankRec == 1 ? QStringLiteral("Y") : bankRec == 2 ? QStringLiteral("N") : QStringLiteral("A");
    TModuleQuery &q = DetailQuery;
    q.SetSQL(ExpandMacros(QStringLiteral("select BankNo, Balance from CHECKREGISTER2(:InputDate, :InBankNo, :ClearMode, "
                                         ":AgencyNo)")));
    q.SetParam(QStringLiteral("InputDate"), DateGiven(QStringLiteral("FromDate"))
                                                ? QVariant(GetParamAsDateTime(QStringLiteral("FromDate")))
                                                : QVariant(QMetaType(QMetaType::QDateTime)));
    q.SetParam(QStringLiteral("InBankNo"), IntParam(QStringLiteral("BankAcct")));
    q.SetParam(QStringLiteral("ClearMode"), mode);
    SetAgencyParam(q);
    LogQueryStart(q);
    LogQueryParams(q);
    OpenQuery(q, false);
    TQueryResultDataSet &rows = *q.Rows();
    const qint64 balance = rows.Eof() || rows.Fields(1)->IsNull() ? 0 : rows.Fields(1)->AsLargeInt();
    q.Close();
    return balance;
}

void TdmServerCheckReg::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    ProcessMasterDetailQuery(MainQuery, DataSet, BuildSQL(), QStringLiteral("BankNo"),
                             {QStringLiteral("RegisterTypeCDS,RegisterNo"), QStringLiteral("RegisterDetailCDS,PaymentNo")},
                             QStringLiteral("StartingBalance"), true, true, 0, 0, 0, nullptr, true);
    if (IntParam(QStringLiteral("FromCheckNo")) != 0 || IntParam(QStringLiteral("ToCheckNo")) != 0)
        return;
    // Without payments the bank row still carries the balance.
    const qint64 balance = StartingBalance();
    if (DataSet.IsEmpty())
        DataSet.Append();
    else {
        DataSet.First();
        DataSet.Edit();
    }
    DataSet.FieldByName(QStringLiteral("StartingBalance"))->SetAsCurrency(balance);
    DataSet.Post();
    DataSet.First();
}
