#include "payments/server/TdmServerPayment.h"

#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPayment)

void TdmServerPayment::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    Defs.TableName = QStringLiteral("Payment");
    TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("PaymentNo"), QStringLiteral("PaymentNo_Generator"));
    Defs.Add(QStringLiteral("PayType_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("Bank_LinkNo"), ftInteger);
    Defs.AddString(QStringLiteral("Code"), 20);
    Defs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    Defs.Add(QStringLiteral("DateCleared"), ftDateTime);
    Defs.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    Defs.Add(QStringLiteral("Amount"), ftLargeint);
    Defs.AddString(QStringLiteral("Remarks"), 512);
    Defs.AddString(QStringLiteral("PaymentGroup"), 80);
    Defs.AddString(QStringLiteral("SubmitTo_LinkCode"), 1);
    Defs.Add(QStringLiteral("CheckNo"), ftInteger);
    Defs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    Defs.AddAgencyLinkNo();
    TVeskoFieldDefs *details = Defs.AddChild(QStringLiteral("PayDtlQuery"));
    details->TableName = QStringLiteral("PayDtl");
    details->AddGeneratorField(QStringLiteral("PayDtlNo"), QStringLiteral("PayDtlNo_Generator"));
    details->AddRelation(QStringLiteral("Payment_LinkNo"), key);
    details->Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    details->Add(QStringLiteral("Booking_LinkNo"), ftLargeint);
    details->Add(QStringLiteral("Amount"), ftLargeint);
    details->AddString(QStringLiteral("ProfileType_LinkCode"), 1);
    details->AddAgencyLinkNo();
}

void TdmServerPayment::PrepareUpdateQueries()
{
    if (m_prepared)
        return;
    if (VeskoFieldDefs().Count() == 0)
        CreateMainDataset();
    TClientDataSet payment;
    TVeskoFieldDefs::PopulateFieldDefs(VeskoFieldDefs(), payment.FieldDefs(), false);
    payment.CreateDataSet();
    SetUpdateQueriesSQL(payment, &InsertQuery, &UpdateQuery, &DeleteQuery, QStringLiteral("Payment"),
                        QStringLiteral("PaymentNo"), true, QString(), QString());
    TClientDataSet detail;
    TVeskoFieldDefs::PopulateFieldDefs(*VeskoFieldDefs().FindField(QStringLiteral("PayDtlQuery"))->ChildDefs(),
                                       detail.FieldDefs(), false);
    detail.CreateDataSet();
    SetUpdateQueriesSQL(detail, &InsertPayDtl, &UpdatePayDtl, &DeletePayDtl, QStringLiteral("PayDtl"),
                        QStringLiteral("PayDtlNo"), true, QString(), QString());
    m_prepared = true;
}

void TdmServerPayment::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                              bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    PrepareUpdateQueries();
    qint64 recNo = 0;
    if (ProviderName.compare(QStringLiteral("PayDtlQuery"), Qt::CaseInsensitive) == 0) {
        if (UpdateKind == ukInsert)
            GetOrAssignRecNo(Delta, QStringLiteral("PayDtlNo"), QString(), recNo, QStringLiteral("PayDtlNo_Generator"));
        ProcessDeltas(Delta, UpdateKind, QString(), true, QStringLiteral("PayDtlNo"), QStringLiteral("PayDtl"),
                      &DeletePayDtl, &UpdatePayDtl, &InsertPayDtl);
    } else {
        if (UpdateKind == ukInsert)
            GetOrAssignRecNo(Delta, QStringLiteral("PaymentNo"), QStringLiteral("Payment_LinkNo"), recNo,
                             QStringLiteral("PaymentNo_Generator"));
        ProcessDeltas(Delta, UpdateKind, QString(), true, QStringLiteral("PaymentNo"), QStringLiteral("Payment"),
                      &DeleteQuery, &UpdateQuery, &InsertQuery);
    }
    Applied = true;
}

void TdmServerPayment::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    for (TModuleQuery *q : {&InsertPayDtl, &UpdatePayDtl, &DeletePayDtl})
        q->Unprepare();
    // The texts stay, built once from the fixed field definitions.
}
