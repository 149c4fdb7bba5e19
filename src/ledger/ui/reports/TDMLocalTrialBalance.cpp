/*
 * Adds to the general ledger base report what the trial balance needs: splitting a net balance
 * into debit and credit, and the text of the category fields. Categories are rows of the main
 * dataset and accounts are exported from GLSummaryCDS, so category fields are read from the main
 * dataset whatever dataset the caller passes.
 */
#include "ledger/ui/reports/TDMLocalTrialBalance.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalTrialBalance, "")

void TDMLocalTrialBalance::SplitBalance(qint64 Net, int PostRule, qint64 &Debits, qint64 &Credits)
{
    // Both results are cleared first, as just one branch below sets just one of them.
    Debits = 0;
    Credits = 0;
    // For a credit account a net of 500 goes to Credits and -500 goes to Debits as 500. For any
    // other PostRule the sides are swapped, and neither result is ever negative for ordinary
    // amounts.
    if (PostRule == -1) {
        if (Net < 0)
            Debits = -Net;
        else
            Credits = Net;
    } else if (Net < 0) {
        Credits = -Net;
    } else {
        Debits = Net;
    }
}

void TDMLocalTrialBalance::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                        TFieldType ForcedType)
{
    TClientDataSet *main = GetMainQueryDataset();
    if (FieldName.compare(QLatin1String("CAT_TYPE"), Qt::CaseInsensitive) == 0) {
        TDMLocalBaseGLReport::GetFieldText(*main, QStringLiteral("Cat_Type"), Text, ForcedType);
        return;
    }
    if (FieldName.compare(QLatin1String("CATEGORYNAME"), Qt::CaseInsensitive) == 0) {
        // A null category type gives an empty name instead of being looked up as 0.
        const TField *type = main->FieldByName(QStringLiteral("Cat_Type"));
        Text = type->IsNull() ? QString() : CategoryName(int(type->AsLargeInt()));
        return;
    }
    TDMLocalBaseGLReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
}

void TDMLocalTrialBalance::GetMailmergeFields(QString &Fields)
{
    Fields = QStringLiteral("GLNo,GLName,GLType_LinkCode,BALANCE,JDAMOUNTSUM,CATEGORYNAME,CAT_TYPE,POSTRULE");
}
