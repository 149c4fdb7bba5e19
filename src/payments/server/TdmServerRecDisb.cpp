/*
 * Loads payments together with the journal entry lines that belong to them. GetData empties the
 * conditions and generated values, lets AddConditions fill both from the request, and runs one
 * joined statement that repeats a payment's columns for each of its journal lines.
 * ProcessMasterDetailQuery then groups these rows by PaymentNo, with the lines going to JEQuery.
 * The conditions use the aliases Y and P of that statement, and the field definitions use its
 * column names, so a change to one reaches the others.
 */
#include "payments/server/TdmServerRecDisb.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "payments/server/PaymentCodeLists.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerRecDisb)

void TdmServerRecDisb::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CKCCNo"), ftString, 80);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 150);
    FieldDefs.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("InterfaceID"), ftString, 10);
    FieldDefs.Add(QStringLiteral("PayeeName"), ftString, 150);
    FieldDefs.Add(QStringLiteral("PayBranchNo"), ftInteger);
    // Payment and line fields come from the same flat row, so their names must not clash. That is
    // why the line's remarks are selected as JD_Remarks beside the payment's Remarks, and the
    // payment's branch as PayBranchNo, which leaves Branch_LinkNo to the line.
    TFieldDefs &je = FieldDefs.Add(QStringLiteral("JEQuery"), ftDataSet).ChildDefs();
    je.Add(QStringLiteral("GLNo"), ftInteger);
    je.Add(QStringLiteral("GLName"), ftString, 80);
    je.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    je.Add(QStringLiteral("DebitAmount"), ftLargeint);
    je.Add(QStringLiteral("CreditAmount"), ftLargeint);
    je.Add(QStringLiteral("JD_Remarks"), ftString, 80);
}

void TdmServerRecDisb::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftInteger, QStringLiteral("PayType"));
    Params.CreateParam(ftString, QStringLiteral("ProfileTypeList"));
    Params.CreateParam(ftString, QStringLiteral("PayMethodList"));
    Params.CreateParam(ftString, QStringLiteral("RecvdFromVendorList"));
    Params.CreateParam(ftBoolean, QStringLiteral("RecvdFromNonVendor"));
    Params.CreateParam(ftInteger, QStringLiteral("BankNo"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchNo"));
    Params.CreateParam(ftString, QStringLiteral("Remarks"));
    Params.CreateParam(ftInteger, QStringLiteral("SortBy"));
}

void TdmServerRecDisb::AddConditions()
{
    // The report stays within the logged-in agency.
    AddWhere(QStringLiteral("Y.Agency_LinkNo=:AgencyNo"));
    // Applied without a null test, so a request that gives no PayType matches no payment.
    AddWhere(QStringLiteral("Y.PayType_LinkNo=:PayType"));
    AddDateRangeWhere(QStringLiteral("Y.PaymentDate"));
    // A missing value and -1 both mean no restriction by bank; 0 still filters. BranchNo below
    // follows the same rule.
    if (NumberParam(QStringLiteral("BankNo"), -1) != -1)
        AddWhere(QStringLiteral("Y.Bank_LinkNo=:BankNo"));
    AddRemarksWhere(QStringLiteral("Y.Remarks"));
    // The three code lists put their values into the same GeneratedParams, so the parameter names
    // passed here must differ from each other and from REMARKSSTART.
    AddWhere(PaymentCodeLists::Condition(QStringLiteral("Y.PayMethod_LinkNo"), TextParam(QStringLiteral("PayMethodList")),
                                         QStringLiteral("PAYMETHODCODE"), true, QStringLiteral("Payment Method"),
                                         GeneratedParams));
    AddWhere(PaymentCodeLists::Condition(QStringLiteral("P.ProfileType_LinkCode"),
                                         TextParam(QStringLiteral("ProfileTypeList")), QStringLiteral("PROFILEKIND"),
                                         false, QStringLiteral("Profile Type"), GeneratedParams));
    // Held back as text instead of being added at once, because the vendor list and the non-vendor
    // tick are alternatives. Added one by one they would be joined by And, and no payment has both
    // a vendor code and a null one.
    const QString vendors = PaymentCodeLists::Condition(QStringLiteral("Y.SubmitTo_LinkCode"),
                                                        TextParam(QStringLiteral("RecvdFromVendorList")),
                                                        QStringLiteral("SUBMITTOCODE"), false,
                                                        QStringLiteral("Received From"), GeneratedParams);
    const bool nonVendor =
        !IsParamNull(QStringLiteral("RecvdFromNonVendor")) && GetParamAsBoolean(QStringLiteral("RecvdFromNonVendor"));
    // With both chosen, a payment passes if it has no submit-to code or one of the listed codes;
    // the parentheses keep the Or from reaching the neighbouring conditions. With neither chosen,
    // the submit-to code is not looked at.
    if (!vendors.isEmpty() && nonVendor)
        AddWhere(QStringLiteral("(Y.SubmitTo_LinkCode Is Null Or %1)").arg(vendors));
    else if (!vendors.isEmpty())
        AddWhere(vendors);
    else if (nonVendor)
        AddWhere(QStringLiteral("Y.SubmitTo_LinkCode Is Null"));
    if (NumberParam(QStringLiteral("BranchNo"), -1) != -1)
        AddWhere(QStringLiteral("Y.Branch_LinkNo=:BranchNo"));
}

void TdmServerRecDisb::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // AddConditions only adds, so both must be empty first; otherwise conditions and code values
    // of an earlier run could mix with this request's.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddConditions();
    // The left joins keep a payment that has no profile or no journal entry. The FC_LinkNo test
    // stands in the On clause for the same reason: in the Where clause it would still let null
    // lines through, but would drop a payment whose lines all have an FC_LinkNo.
    const QString sql =
        QStringLiteral("Select Y.PaymentNo, Y.PaymentDate, Y.Amount, Y.JeRecord_LinkNo, Y.CkCcNo, Y.Remarks, P.Name, "
                       "Y.PayMethod_LinkNo, JD.GL_LinkNo GLNo, JD.CreditAmount, JD.DebitAmount, G.GLName, P.InterfaceId, "
                       "JD.Remarks JD_Remarks, JD.Branch_LinkNo, Y.PayeeName, Y.Branch_LinkNo PayBranchNo From Payment "
                       "Y Left Join Profile P on P.ProfileNo=Y.Profile_LinkNo And P.Agency_LinkNo=Y.Agency_LinkNo "
                       "Left Outer Join JE J on J.JeRecordNo=Y.JeRecord_LinkNo And J.Agency_LinkNo=Y.Agency_LinkNo "
                       "Left Outer Join JeDtl JD on JD.JeRecord_LinkNo=J.JeRecordNo And JD.Agency_LinkNo=J.Agency_LinkNo "
                       "And JD.FC_LinkNo Is Null Left Outer Join GL G on G.GLNo=JD.GL_LinkNo and "
                       "G.Agency_LinkNo=Y.Agency_LinkNo ") +
        SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")) +
        QStringLiteral(" order by Y.PaymentNo, JD.IndexNo, JD.JEDtlNo");
    // The statement's order by PaymentNo keeps the lines of one payment next to each other for the
    // grouping. A payment with three journal lines comes as three rows and ends as one row with
    // three in JEQuery.
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("PaymentNo"), {QStringLiteral("JEQuery")},
                             QString(), true, true, 0, 0, 0, nullptr, true);
    DataSet.First();
}
