#include "reconciliation/server/TdmServerCCMerchantRep.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/CreditCardFuncs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCCMerchantRep)

void TdmServerCCMerchantRep::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const bool export_ = !IsParamNull(QStringLiteral("Format")) && GetParamAsInteger(QStringLiteral("Format")) == 1;
    const TKDVUserPermissions &rights = dm.KDVUserPermissions();
    if (!rights.EnableViewFullCCNo || (export_ && !rights.EnableCCReportGenerator))
        throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    TdmServerCCMerchantRec::GetData(DataSet, SourceQuery);
    if (!export_)
        return;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const qint64 no = DataSet.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
        const QString full = dm.ReadCardNumber(QStringLiteral("Payment"), no);
        DataSet.Edit();
        DataSet.FieldByName(QStringLiteral("CkCCNo"))->SetAsString(full.left(35));
        DataSet.FieldByName(QStringLiteral("FixedCCNo"))->SetAsString(CreditCardFuncs::ExtractCardDigits(full).left(30));
        DataSet.Post();
        dm.LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("View Encrypted Field"), no, QStringLiteral("CCMerchant"),
                  QStringLiteral("CK/CC No"), DataSet.FieldByName(QStringLiteral("CkCCNoMasked"))->AsString(), QString(),
                  QString());
        CheckCancelQuery(DataSet.RecNo());
    }
    DataSet.First();
}
