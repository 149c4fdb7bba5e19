/*
 * Feeds the check register from one fetched result whose rows nest: the first row of the main
 * dataset holds the register categories, and a category row holds its payments. RunQuery chains
 * two views onto that nesting, m_types on the main dataset and m_rows on m_types, so moving
 * m_types changes which payments m_rows shows. Category number and name are read from m_types
 * whatever dataset the caller passes; other fields come from the caller's dataset. The mail merge
 * walks m_rows and hands m_types to the base class as the detail dataset of its end test.
 */
#include "ledger/ui/reports/TDMLocalCheckReg.h"

#include "foundation/translation/TranslationManager.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCheckReg, "")

TDMLocalCheckReg::TDMLocalCheckReg(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_types(std::make_unique<TClientDataSet>()),
      m_rows(std::make_unique<TClientDataSet>())
{
    // Split here already, so that CategoryName has its list before the first RunQuery.
    BankRecCodes = RegisterCodeNames().split(QLatin1Char('\r'));
}

TDMLocalCheckReg::~TDMLocalCheckReg()
{
    // The payments view hangs on a field of m_types, so it is detached first.
    m_rows->SetDataSetField(nullptr);
    m_types->SetDataSetField(nullptr);
}

QString TDMLocalCheckReg::RegisterCodeNames()
{
    return Translate::TranslationManager().LookupString(
        QStringLiteral("StrBankRecCodes"),
        QStringLiteral("Deposit\rEFT Dep\rEFT W/D\rWithdrawal\rCheck\rACH Dep\rACH W/D"));
}

// RegisterNo counts from 1, the list from 0: with the seven default names 1 gives Deposit and 7
// gives ACH W/D, while 0 and 8 give an empty string.
QString TDMLocalCheckReg::CategoryName(int RegisterNo) const
{
    return RegisterNo >= 1 && RegisterNo <= BankRecCodes.size() ? BankRecCodes.at(RegisterNo - 1) : QString();
}

void TDMLocalCheckReg::RunQuery()
{
    // The nested views are let go before the rows they show are replaced.
    m_rows->SetDataSetField(nullptr);
    m_types->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *bank = GetMainQueryDataset();
    if (bank->IsEmpty())
        return;
    bank->First();
    // RegisterDetailCDS is itself a field of m_types, so m_types must be bound before the payments
    // can be. With an empty result this point is not reached and both views stay detached.
    m_types->SetDataSetField(static_cast<TDataSetField *>(bank->FieldByName(QStringLiteral("RegisterTypeCDS"))));
    m_types->SetIndexFieldNames(QStringLiteral("RegisterNo"));
    m_rows->SetDataSetField(static_cast<TDataSetField *>(m_types->FieldByName(QStringLiteral("RegisterDetailCDS"))));
    m_rows->SetIndexFieldNames(QStringLiteral("CheckNo;PaymentDate;PaymentNo"));
    m_types->First();
    BankRecCodes = RegisterCodeNames().split(QLatin1Char('\r'));
}

void TDMLocalCheckReg::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    if (FieldName.compare(QLatin1String("REGISTERNO"), Qt::CaseInsensitive) == 0) {
        TDMLocalBaseReport::GetFieldText(*m_types, QStringLiteral("RegisterNo"), Text, ForcedType);
        return;
    }
    if (FieldName.compare(QLatin1String("REGISTERCODE"), Qt::CaseInsensitive) == 0) {
        const TField *no = m_types->FieldByName(QStringLiteral("RegisterNo"));
        Text = no->IsNull() ? QString() : CategoryName(int(no->AsLargeInt()));
        return;
    }
    TDMLocalBaseReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
}

void TDMLocalCheckReg::GetMailmergeFields(QString &Fields)
{
    Fields = QStringLiteral("CHECKNO,PAYMENTDATE,PAYMENTNO,AMOUNT,REMARKS,NAME,REGISTERCODE,PAYTYPENO,PAYMETHODNO,"
                            "REGISTERNO,PAYSTATUS,PAYEENAME");
}

TDataSet *TDMLocalCheckReg::GetMailmergeDataset()
{
    return m_rows.get();
}

bool TDMLocalCheckReg::IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset)
{
    Q_UNUSED(DetailDataset);
    // The caller's detail dataset is replaced by the category view, since the payments of one
    // category running out need not be the end of the export.
    return TDMLocalBaseReport::IsMailmergeEOF(Dataset, m_types.get());
}
