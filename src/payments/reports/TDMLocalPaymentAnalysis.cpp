/*
 * Prepares the payments with their invoice lines and hands out field texts for both from one
 * place. RunQuery lets the base load the rows and total the journal lines, then attaches the
 * invoice view and sorts the payments as requested. GetFieldText picks the set by field name, so a
 * merge file that walks the invoice lines can still show the values of the payment they belong to.
 */
#include "payments/reports/TDMLocalPaymentAnalysis.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPaymentAnalysis, "")

TDMLocalPaymentAnalysis::TDMLocalPaymentAnalysis(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseGLSummary(ParamDMAppServerClient), m_invoiceCDS(std::make_unique<TVESKOClientDataSet>())
{
}

TDMLocalPaymentAnalysis::~TDMLocalPaymentAnalysis()
{
    m_invoiceCDS->SetDataSetField(nullptr);
}

QString TDMLocalPaymentAnalysis::PayMethodName(int Code)
{
    static const char *const names[][2] = {{"StrCash", "Cash"},        {"StrCheck", "Check"}, {"StrCC", "C/C"},
                                           {"StrOther", "Other"},      {"StrCCMer", "CC Merch"},
                                           {"StrEFT", "EFT"},          {"StrACH", "ACH"}};
    // Codes are one-based and the table is not, so code 1 reads entry 0 (Cash) and code 7 reads
    // entry 6 (ACH). The upper bound must grow with the table.
    if (Code < 1 || Code > 7)
        return {};
    return Translate::TranslationManager().LookupString(QString::fromLatin1(names[Code - 1][0]),
                                                       QString::fromLatin1(names[Code - 1][1]));
}

void TDMLocalPaymentAnalysis::RunQuery()
{
    // Detached before the base call, which replaces the payments this view is nested in.
    m_invoiceCDS->SetDataSetField(nullptr);
    TDMLocalBaseGLSummary::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    if (!main->Active())
        return;
    // Attached before the test for an empty result, so a run without payments still leaves the
    // view connected.
    m_invoiceCDS->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("InvoiceQuery"))));
    if (main->IsEmpty())
        return;
    static const char *const orders[] = {"PaymentDate;PaymentNo;Name;Profile_LinkNo",
                                         "Name;Profile_LinkNo;PaymentDate;PaymentNo", "CkCCNo;PaymentDate;PaymentNo"};
    const TParam *sort = GetParams().FindParam(QStringLiteral("SortBy"));
    // The clamp keeps the index inside the table: -1 sorts as 0 and 5 as 2. A missing or null
    // parameter also means 0, by date.
    const int by = sort && !sort->IsNull() ? qBound(0, sort->AsInteger(), 2) : 0;
    main->SetIndexFieldNames(QString::fromLatin1(orders[by]));
    m_invoiceCDS->SetIndexFieldNames(QStringLiteral("InvoiceNumber"));
    // The payment is placed first, because moving it changes which invoice lines the view holds.
    main->First();
    m_invoiceCDS->First();
}

void TDMLocalPaymentAnalysis::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                           TFieldType ForcedType)
{
    Q_UNUSED(Dataset);
    // These names are read from the payment and all others, except METHOD, from the invoice line,
    // whichever set the caller passed. Entries must be in upper case, since the requested name is
    // raised before the lookup.
    static const QStringList paymentFields{QStringLiteral("PAYMENTDATE"), QStringLiteral("PAYMENTNO"),
                                           QStringLiteral("NAME"),        QStringLiteral("CKCCNO"),
                                           QStringLiteral("REMARKS"),     QStringLiteral("EQUIVAMOUNT"),
                                           QStringLiteral("APPEXCR"),     QStringLiteral("PROFILE_LINKNO")};
    static const QStringList money{QStringLiteral("EQUIVAMOUNT"), QStringLiteral("APPEXCR"), QStringLiteral("AMOUNT")};
    const QString name = FieldName.toUpper();
    TClientDataSet &payment = *GetMainQueryDataset();
    // METHOD is no stored field; its text is worked out from the payment's code.
    if (name == QLatin1String("METHOD")) {
        Text = PayMethodName(payment.FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger());
        return;
    }
    // Amounts are shown as currency even if the caller asked for another type. AMOUNT is listed
    // here but not among the payment fields, so it is the invoice line's amount.
    const TFieldType type = money.contains(name) ? ftCurrency : ForcedType;
    TDMLocalBaseGLSummary::GetFieldText(paymentFields.contains(name) ? static_cast<TDataSet &>(payment)
                                                                     : static_cast<TDataSet &>(*m_invoiceCDS),
                                        FieldName, Text, type);
}

void TDMLocalPaymentAnalysis::GetMailmergeFields(QString &Fields)
{
    Fields = QStringLiteral("PAYMENTDATE,PAYMENTNO,NAME,METHOD,CKCCNO,REMARKS,EQUIVAMOUNT,INVOICENO,INVOICENUMBER,"
                            "BOOKINGNO,STARTINGTICKETNO,CONFIRMNO,PASSENGERNAME,ITINERARY,AMOUNT,APPEXCR,"
                            "INVOICETYPE_LINKCODE,INVOICEREMARKS,PROFILE_LINKNO");
}
