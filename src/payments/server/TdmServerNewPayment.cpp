#include "payments/server/TdmServerNewPayment.h"

#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewPayment)

void TdmServerNewPayment::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    // Named as the invoice record nests it.
    FieldDefs.SetName(QStringLiteral("payment"));
    FieldDefs.TableName = QStringLiteral("Payment");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate};
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("paymentNo"), QStringLiteral("PaymentNo_Generator"));
    FieldDefs.AddAgencyLinkNo();
    for (const char *name : {"payType_LinkNo", "bank_LinkNo", "payMethod_LinkNo", "branch_LinkNo", "checkNo"})
        FieldDefs.Add(QString::fromLatin1(name), ftInteger);
    for (const char *name : {"profile_LinkNo", "JERecord_LinkNo", "amount", "appExCr"})
        FieldDefs.Add(QString::fromLatin1(name), ftLargeint);
    for (const char *name : {"paymentDate", "dateCleared"})
        FieldDefs.Add(QString::fromLatin1(name), ftDateTime);
    const std::pair<const char *, int> texts[] = {
        {"code", 20},           {"submitTo_LinkCode", 1}, {"remarks", 512},   {"paymentGroup", 80},
        {"currencyCode", 3},    {"invoiceRef", 20},       {"payeeName", 80},  {"payeeAddr", 512},
        {"CCDataMasked", 1}};
    for (const auto &[name, size] : texts)
        FieldDefs.AddString(QString::fromLatin1(name), size);

    TVeskoFieldDefs *details = FieldDefs.AddChild(QStringLiteral("PayDtl"));
    details->TableName = QStringLiteral("PayDtl");
    details->TableAlias = QStringLiteral("PD");
    details->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    details->AddGeneratorField(QStringLiteral("payDtlNo"), QStringLiteral("PayDtlNo_Generator"));
    details->AddRelation(QStringLiteral("payment_LinkNo"), key);
    details->AddAgencyLinkNo();
    details->Add(QStringLiteral("invoice_LinkNo"), ftLargeint);
    details->Add(QStringLiteral("booking_LinkNo"), ftLargeint);
    details->Add(QStringLiteral("amount"), ftLargeint);
    details->AddString(QStringLiteral("profileType_LinkCode"), 1);
}

void TdmServerNewPayment::RunQuery()
{
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    PrepareQuery();
    GetMasterDetailSelectSQL(QStringLiteral("PayDtl"), QStringLiteral("PaymentNo"), true,
                             QStringLiteral("PD.Agency_LinkNo=P.Agency_LinkNo"), QString(),
                             QStringLiteral("Payment_LinkNo"));
}

qint64 TdmServerNewPayment::Exec(const QString &SQL, qint64 PaymentNo)
{
    m_work.SetSQL(ExpandMacros(SQL));
    m_work.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work);
    return ExecuteQuery(m_work);
}

void TdmServerNewPayment::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Q_UNUSED(Result);
    // The database keeps no rule that takes a payment's dependents with it.
    const QString journal = QStringLiteral("(select JERecord_LinkNo from Payment where PaymentNo=:PaymentNo and "
                                           "Agency_LinkNo=:AgencyNo)");
    Exec(QStringLiteral("delete from PayDtl where Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), RecNo);
    Exec(QStringLiteral("delete from DepositDtl where (Receipt_LinkNo=:PaymentNo or Deposit_LinkNo=:PaymentNo) and "
                        "Agency_LinkNo=:AgencyNo"),
         RecNo);
    Exec(QStringLiteral("delete from AttachmentPayment where Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"),
         RecNo);
    Exec(QStringLiteral("delete from JEDtl where JERecord_LinkNo=%1 and Agency_LinkNo=:AgencyNo").arg(journal), RecNo);
    Exec(QStringLiteral("delete from JE where JERecordNo=%1 and Agency_LinkNo=:AgencyNo").arg(journal), RecNo);
    if (Exec(QStringLiteral("delete from Payment where PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), RecNo) != 1)
        throw Exception(QStringLiteral("Record Not Found."));
}

void TdmServerNewPayment::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    m_work.Unprepare();
}
