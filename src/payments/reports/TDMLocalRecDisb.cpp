/*
 * Builds the receipts and disbursements data on top of the G/L summary by adding a total per pay
 * method. RunQuery sorts the payments twice, first by method so that one pass can total them, then
 * in the order the user asked for. GetFieldText serves two kinds of rows, the payment and its
 * journal lines, and decides by field name and by the set passed in which of them may answer.
 */
#include "payments/reports/TDMLocalRecDisb.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalRecDisb, "")

TDMLocalRecDisb::TDMLocalRecDisb(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseGLSummary(ParamDMAppServerClient), m_payMethodSummaryCDS(std::make_unique<TVESKOClientDataSet>())
{
    // The structure is created once; later runs only empty and refill it.
    m_payMethodSummaryCDS->FieldDefs().Add(QStringLiteral("PayMethod"), ftString, 80);
    m_payMethodSummaryCDS->FieldDefs().Add(QStringLiteral("Amount"), ftLargeint);
    m_payMethodSummaryCDS->CreateDataSet();
}

void TDMLocalRecDisb::RunQuery()
{
    TDMLocalBaseGLSummary::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    if (!main->Active() || main->IsEmpty())
        return;
    TClientDataSet &sum = *m_payMethodSummaryCDS;
    sum.EmptyDataSet();
    // Sorting brings equal codes together, so one open total is enough. Codes 1, 1, 2 with amounts
    // 500, 300, 200 give two rows, 800 and 200.
    main->SetIndexFieldNames(QStringLiteral("PayMethod_LinkNo"));
    int last = -1;
    for (main->First(); !main->Eof(); main->Next()) {
        const int method = main->FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger();
        // The test for an empty summary opens the first row even if the first code happens to
        // equal the starting value of last.
        if (method != last || sum.IsEmpty()) {
            sum.Append();
            sum.FieldByName(QStringLiteral("PayMethod"))->SetValue(TDMLocalPaymentAnalysis::PayMethodName(method));
            sum.FieldByName(QStringLiteral("Amount"))->SetValue(qint64(0));
            sum.Post();
            last = method;
        }
        // The summary has no index, so the row appended last stays current and is the one being
        // added to.
        sum.Edit();
        sum.FieldByName(QStringLiteral("Amount"))
            ->SetValue(sum.FieldByName(QStringLiteral("Amount"))->AsLargeInt() +
                       main->FieldByName(QStringLiteral("Amount"))->AsLargeInt());
        sum.Post();
    }
    sum.First();
    static const char *const orders[] = {"PaymentDate;PaymentNo", "InterfaceID;PaymentDate;PaymentNo",
                                         "CKCCNo;PaymentNo"};
    const TParam *sort = GetParams().FindParam(QStringLiteral("SortBy"));
    // Values outside the table are pulled to its nearest end, and a missing or null parameter
    // sorts by date.
    const int by = sort && !sort->IsNull() ? qBound(0, sort->AsInteger(), 2) : 0;
    // Must come after the totals, which rely on the order by method.
    main->SetIndexFieldNames(QString::fromLatin1(orders[by]));
    main->First();
    JEDtlCDS().First();
}

void TDMLocalRecDisb::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    // Fields of a journal line get a text only when the line set itself is passed. For any other
    // set they come out blank, so a payment row does not show the values of whichever line is
    // current.
    static const QStringList lineFields{QStringLiteral("GLNO"),        QStringLiteral("GLNAME"),
                                        QStringLiteral("BRANCH_LINKNO"), QStringLiteral("DEBITAMOUNT"),
                                        QStringLiteral("CREDITAMOUNT"), QStringLiteral("JD_REMARKS")};
    const QString name = FieldName.toUpper();
    TClientDataSet &payment = *GetMainQueryDataset();
    // The three amount fields are shown as currency whatever type the caller asked for.
    const TFieldType type = name == QLatin1String("AMOUNT") || name == QLatin1String("DEBITAMOUNT") ||
                                    name == QLatin1String("CREDITAMOUNT")
                                ? ftCurrency
                                : ForcedType;
    if (lineFields.contains(name)) {
        if (&Dataset == &JEDtlCDS())
            TDMLocalBaseGLSummary::GetFieldText(Dataset, FieldName, Text, type);
        else
            Text.clear();
        return;
    }
    if (name == QLatin1String("METHOD")) {
        Text = TDMLocalPaymentAnalysis::PayMethodName(payment.FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger());
        return;
    }
    // Everything else is read from the current payment even when a line is passed, so in a file
    // with one row per line the payment's values repeat on each row.
    TDMLocalBaseGLSummary::GetFieldText(payment, FieldName, Text, type);
}

void TDMLocalRecDisb::GetMailmergeFields(QString &Fields)
{
    Fields = QStringLiteral("PAYMENTNO,PAYMENTDATE,AMOUNT,JERECORD_LINKNO,CKCCNO,REMARKS,NAME,METHOD,GLNO\\GL_LINKNO,"
                            "CREDITAMOUNT,DEBITAMOUNT,GLNAME,INTERFACEID,JD_REMARKS,BRANCH_LINKNO,PAYMETHOD_LINKNO,"
                            "PAYEENAME,PAYBRANCHNO");
}
