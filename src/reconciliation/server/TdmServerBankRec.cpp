/*
 * Lists one account's payments for ticking off against a statement and saves the clearing dates
 * entered. GetData builds a select that relies on SQL comparisons with null being not true, so
 * missing dates narrow the list instead of failing. On a save, BeforeApplyUpdates puts one fixed
 * statement into UpdateQuery and InternalProcessUpdates only binds values to it row by row, so the
 * first must run before the second. GetStartingBalance shares none of this state: it borrows a
 * connection and asks a database procedure.
 */
#include "reconciliation/server/TdmServerBankRec.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/FieldValue.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBankRec)

void TdmServerBankRec::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("CheckNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("DateCleared"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 150);
    FieldDefs.Add(QStringLiteral("CodeNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("PaymentCode"), ftString, 30);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("PayeeName"), ftString, 128);
    // The profile's payee name beside the payment's own. Both columns are called PayeeName in
    // their tables, so the select has to alias this one.
    FieldDefs.Add(QStringLiteral("ProfilePayeeName"), ftString, 128);
    FieldDefs.Add(QStringLiteral("CkCCNo"), ftString, 35);
}

void TdmServerBankRec::CreateParams(TParams &Params)
{
    TdmBaseDSUpdateProvider::CreateParams(Params);
    // The first two bound the clearing date, both ends included; the third is the latest payment
    // date listed.
    for (const char *name : {"DateCleared1", "DateCleared2", "DateCleared3"})
        Params.CreateParam(ftDateTime, QString::fromLatin1(name));
    Params.CreateParam(ftInteger, QStringLiteral("Bank_LinkNo"));
    Params.CreateParam(ftInteger, QStringLiteral("PaymentNo"));
}

void TdmServerBankRec::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    // A payment without a profile still belongs to the account; empty dates
    // leave their conditions false, so no From lists only uncleared payments
    // and no To lists nothing.
    QString sql = QStringLiteral(
        "Select Y.PaymentNo, Y.CheckNo, Y.PaymentDate, Y.DateCleared, Y.Amount, P.Name, C.CodeNo, C.PaymentCode, "
        "Y.Remarks, Y.PayeeName, P.PayeeName ProfilePayeeName, Y.CkCCNo From Payment Y "
        "Left Join Profile P On P.ProfileNo=Y.Profile_LinkNo "
        "Join BankRecReportCode C On C.PayType_LinkNo=Y.PayType_LinkNo And C.PayMethod_LinkNo=Y.PayMethod_LinkNo "
        "Where ((Y.DateCleared Between :DateCleared1 And :DateCleared2) or (Y.DateCleared is null)) And "
        "Y.PaymentDate <=:DateCleared3 And Y.Bank_LinkNo=:Bank_LinkNo And Y.Agency_LinkNo=:AgencyNo");
    // Narrows the list but lifts no other condition: a payment of another account, or one dated
    // after DateCleared3, is still not found by its number.
    if (!IsParamNull(QStringLiteral("PaymentNo")))
        sql += QStringLiteral(" And Y.PaymentNo=:PaymentNo");
    // Over the transport the dates may arrive as text; the database wants dates.
    for (const char *name : {"DateCleared1", "DateCleared2", "DateCleared3"}) {
        // Null parameters are left as they are, because converting them would replace the null
        // that the conditions above count on.
        const QString n = QString::fromLatin1(name);
        if (!IsParamNull(n))
            m_params.ParamByName(n).SetAsDateTime(GetParamAsDateTime(n));
    }
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(), sql);
}

void TdmServerBankRec::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    UpdateQuery.SetSQL(QStringLiteral(
        "update payment set datecleared=:datecleared where paymentno=:paymentno and agency_linkno=:AgencyNo"));
}

// Saves the clearing date of one row; other edited columns are ignored. An update that does not
// hit exactly one payment, as with a number belonging to another agency, raises.
void TdmServerBankRec::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                              bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(ProviderName);
    Applied = true;
    // A deleted row counts as applied and its payment stays stored. An inserted row is not turned
    // away: it goes on to the update and needs an existing payment.
    if (UpdateKind == ukDelete)
        return;
    TField &paymentNo = *DeltaDS.FieldByName(QStringLiteral("PaymentNo"));
    // The old key addresses the stored record even if the delta changed the number; without an old
    // value the current one is the key.
    const QVariant key = VarIsUnassigned(paymentNo.OldValue()) ? GetFieldValue(paymentNo) : paymentNo.OldValue();
    // An emptied date is bound as a typed null, which makes the payment uncleared again.
    const QVariant cleared = GetFieldValue(*DeltaDS.FieldByName(QStringLiteral("DateCleared")));
    // Over the transport the date may arrive as text.
    UpdateQuery.SetParam(QStringLiteral("datecleared"), cleared.isNull() || VarIsUnassigned(cleared)
                                                            ? QVariant(QMetaType(QMetaType::QDateTime))
                                                            : QVariant(FieldValue::ToDateTime(ftDateTime, cleared)));
    UpdateQuery.SetParam(QStringLiteral("paymentno"), key);
    SetAgencyParam(UpdateQuery);
    if (ExecuteQuery(UpdateQuery) != 1)
        throw Exception(QStringLiteral("Error Updating Payment"));
}

qint64 TdmServerBankRec::GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Held until the function returns, so the borrow still stands while the result row is read
    // below.
    TConnectionBorrow borrow(dm, QStringLiteral("GetStartingBalance"));
    // An invalid date goes to the procedure as a null of date type, not as a made-up day.
    const TQueryParams params{{QStringLiteral("ClearedDate"), AsOfDate.isValid() ? QVariant(AsOfDate) : QVariant(QMetaType(QMetaType::QDateTime))}, {QStringLiteral("BankNo"), BankNo}};
    TClientDataSet &row =
        dm.RunQuery(QStringLiteral("Select StartingBalance from BankRec(:ClearedDate,:BankNo,:AgencyNo)"), true, false,
                    &params);
    row.First();
    // No row from the procedure counts as a balance of zero.
    return row.Eof() ? 0 : row.Fields(0)->AsLargeInt();
}
