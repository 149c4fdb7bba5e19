/*
 * Builds the SQL that lists the receipts for a deposit, in one of two forms chosen by whether
 * PaymentNo is given. With it, the statement starts from the deposit's detail rows and follows
 * each to its receipt; without it, it starts from the payments of one bank account and keeps those
 * that no detail row refers to. Conditions gather in WhereSQL through AddWhere and are joined when
 * the text is put together. Both forms return the same columns, so the field definitions and the
 * select list have to change together.
 */
#include "payments/server/TdmServerPaymentReceiptQuery.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPaymentReceiptQuery)

namespace {
// Both statements begin with this list, so each From clause must define the aliases P and Pr.
// Names and order follow CreateVeskoFieldDefs.
const QString kColumns = QStringLiteral(
    "Select P.PaymentNo, P.Amount, P.PaymentDate, Pr.Name, P.PayMethod_LinkNo, P.CkCCNo, 'Y' Included, "
    "Pr.ProfileType_LinkCode, P.Remarks, P.PayeeName, P.Branch_LinkNo ");
}

void TdmServerPaymentReceiptQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.AddString(QStringLiteral("Name"), 80, QStringLiteral("Pr"));
    FieldDefs.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("CkCCNo"), 30);
    // A constant instead of a table column: each row arrives marked 'Y'.
    FieldDefs.AddString(QStringLiteral("Included"), 1, QString(), QStringLiteral("'Y'"));
    FieldDefs.AddString(QStringLiteral("ProfileType_LinkCode"), 1, QStringLiteral("Pr"));
    FieldDefs.AddString(QStringLiteral("Remarks"), 512);
    FieldDefs.AddString(QStringLiteral("PayeeName"), 80);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
}

void TdmServerPaymentReceiptQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddLargeInt(QStringLiteral("PaymentNo"));
    Params.AddInteger(QStringLiteral("Bank_LinkNo"));
    Params.AddInteger(QStringLiteral("Branch_LinkNo"));
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
}

QString TdmServerPaymentReceiptQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    if (!IsParamNull(QStringLiteral("PaymentNo"))) {
        // PaymentNo is the deposit's own number here, not a receipt's: it is matched with
        // Deposit_LinkNo, and the receipts are reached through Receipt_LinkNo. Bank, branch and
        // dates play no part in this form.
        AddWhere(QStringLiteral("D.Deposit_LinkNo=:PaymentNo"));
        AddWhere(QStringLiteral("D.Agency_LinkNo=:AgencyNo"));
        return kColumns +
               QStringLiteral("From DepositDtl D   Left Join Payment P On D.Receipt_LinkNo=P.PaymentNo and "
                              "P.Agency_LinkNo=D.Agency_LinkNo     Left Join Profile Pr On Pr.ProfileNo=P.Profile_LinkNo "
                              "and Pr.Agency_LinkNo=P.Agency_LinkNo ") +
               SQLProcs::WhereClause(WhereSQL);
    }
    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    // The +0 makes an expression of the column, so a plain index on it does not serve this
    // condition; the rows found are the same.
    AddWhere(QStringLiteral("P.PayMethod_LinkNo+0 In (1,2)"));
    AddWhere(QStringLiteral("P.PayType_LinkNo=1"));
    AddWhere(QStringLiteral("P.Amount>0"));
    // Unlike the branch, the bank is not optional: compared with null the equality is never true,
    // and no row comes back.
    AddWhere(QStringLiteral("P.Bank_LinkNo=:Bank_LinkNo"));
    // The left join leaves D's columns null for a payment without a detail row, so this keeps the
    // undeposited ones. It has to stay in the Where clause: in the On clause it would exclude no
    // payment.
    AddWhere(QStringLiteral("D.Receipt_LinkNo Is Null"));
    if (!IsParamNull(QStringLiteral("Branch_LinkNo")))
        AddWhere(QStringLiteral("P.Branch_LinkNo=:Branch_LinkNo"));
    TSQLParamMap values;
    values.Set(QStringLiteral("FromDate"), ParamValue(QStringLiteral("FromDate")))
        .Set(QStringLiteral("ToDate"), ParamValue(QStringLiteral("ToDate")));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("P.PaymentDate"), values, QStringLiteral("FromDate"),
                                      QStringLiteral("ToDate"), false, DatabaseDM().DBType()));
    return kColumns +
           QStringLiteral("From Payment P   Left Join DepositDtl D On D.Receipt_LinkNo=P.PaymentNo and "
                          "D.Agency_LinkNo=P.Agency_LinkNo     Left Join Profile Pr On Pr.ProfileNo=P.Profile_LinkNo and "
                          "Pr.Agency_LinkNo=P.Agency_LinkNo ") +
           SQLProcs::WhereClause(WhereSQL);
}
