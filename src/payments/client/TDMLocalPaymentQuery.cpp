/*
 * Asks the server whether a receipt may be reprinted and runs the payment history search. The
 * reprint test is a direct call that returns a yes or no. The search goes through the inherited
 * query cycle instead: close the old result, prepare, set parameters, run, with its rows left in
 * the main dataset.
 */
#include "payments/client/TDMLocalPaymentQuery.h"

#include "foundation/datasetjson/TransportValues.h"
#include "payments/server/TdmServerPaymentQuery.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPaymentQuery, "")

bool TDMLocalPaymentQuery::AllowReprintReceipt(qint64 PaymentNo)
{
    // An in-process server module is called directly; otherwise the cast gives null and the same
    // question goes over the channel as transport values.
    return CallServer(QStringLiteral("TDMLocalPaymentQuery.AllowReprintReceipt"), [&] {
        if (auto *server = dynamic_cast<TdmServerPaymentQuery *>(LocalAppServer()))
            return server->AllowReprintReceipt(PaymentNo);
        return TransportValues::ToBoolean(
            Channel().Call(QStringLiteral("AllowReprintReceipt"), {TransportValues::FromInt64(PaymentNo)}));
    });
}

void TDMLocalPaymentQuery::RunQMPaymentHistoryQuery(qint64 ProfileNo, qint64 InvoiceNumber, const QDateTime &PayDateFrom,
                                                    const QDateTime &PayDateTo, const QString &CkCcNo, qint64 AmountFrom,
                                                    qint64 AmountTo, int PayType, int PayMethod, qint64 InvoiceClientNo,
                                                    const QString &ProfType)
{
    if (GetMainQueryDataset())
        GetMainQueryDataset()->Close();
    PrepareQuery();
    // Sets one named parameter; criteria that are skipped never reach it. AmountFrom 0 with
    // AmountTo 5000 sets just amountTo, a search with no lower limit.
    auto set = [this](const char *Name, const QVariant &Value) { ParamByName(QString::fromLatin1(Name)).SetValue(Value); };
    if (ProfileNo > 0)
        set("profileNo", ProfileNo);
    if (!ProfType.isEmpty())
        set("profileType", ProfType);
    if (PayDateFrom.isValid())
        set("paymentDateFrom", PayDateFrom);
    if (PayDateTo.isValid())
        set("paymentDateTo", PayDateTo);
    if (!CkCcNo.isEmpty()) {
        set("creditCardCombo", 1);
        set("creditCardNo", CkCcNo);
    }
    if (AmountFrom > 0)
        set("amountFrom", AmountFrom);
    if (AmountTo > 0)
        set("amountTo", AmountTo);
    // Type and method are passed as text, unlike the other numbers.
    if (PayType > 0)
        set("payType", QString::number(PayType));
    if (PayMethod > 0)
        set("payMethod", QString::number(PayMethod));
    if (InvoiceClientNo > 0)
        set("invoiceClientNo", InvoiceClientNo);
    if (InvoiceNumber > 0)
        set("invoiceNumber", InvoiceNumber);
    RunQuery();
}
