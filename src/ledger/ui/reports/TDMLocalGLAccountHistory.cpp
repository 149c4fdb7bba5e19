/*
 * Supplies the account history with accounts from the main dataset and, through the nested view
 * m_detailCDS, the journal lines of the account the main dataset stands on. The request's Format
 * parameter decides what a mail merge writes: it selects both the dataset that is walked and the
 * list of fields, and the two choices have to agree. Account number and name are taken from the
 * account row even while lines are being written.
 */
#include "ledger/ui/reports/TDMLocalGLAccountHistory.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLAccountHistory, "")

TDMLocalGLAccountHistory::TDMLocalGLAccountHistory(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_detailCDS(std::make_unique<TVESKOClientDataSet>())
{
}

TDMLocalGLAccountHistory::~TDMLocalGLAccountHistory()
{
    m_detailCDS->SetDataSetField(nullptr);
}

// A missing or null parameter counts as 1. The mail-merge methods test for 0 alone, so any other
// value gives the detail layout.
int TDMLocalGLAccountHistory::Format()
{
    const TParam *format = GetParams().FindParam(QStringLiteral("Format"));
    return format == nullptr || format->IsNull() ? 1 : format->AsInteger();
}

void TDMLocalGLAccountHistory::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_detailCDS->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    main->SetIndexFieldNames(QStringLiteral("GLNo"));
    main->First();
    // Bound also to an empty result, so that an export of it writes the header only.
    if (main->Active()) {
        // The field belongs to the main dataset and can be looked up only while that is open,
        // hence the check on Active rather than on the row count.
        m_detailCDS->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("DetailCDS"))));
        m_detailCDS->SetIndexFieldNames(QStringLiteral("CreateDate;JERecordNo;JEDetailNo"));
    }
}

TDataSet *TDMLocalGLAccountHistory::GetMailmergeDataset()
{
    return Format() == 0 ? static_cast<TDataSet *>(GetMainQueryDataset()) : m_detailCDS.get();
}

void TDMLocalGLAccountHistory::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                            TFieldType ForcedType)
{
    // The upper-case copy serves the comparisons alone; the base class gets the name as the caller
    // wrote it.
    const QString name = FieldName.toUpper();
    if (name == QLatin1String("GLNO") || name == QLatin1String("GLNAME")) {
        // Dataset may be the line view here, so the account row is named explicitly.
        TDMLocalBaseReport::GetFieldText(*GetMainQueryDataset(), FieldName, Text, ForcedType);
        return;
    }
    // The base class has to fill Text first, because the step after it recognises a side without
    // an amount by its empty text.
    TDMLocalBaseReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
    // A line with one side only shows 0.00 on the other.
    if (Text.isEmpty() && (name == QLatin1String("CREDITAMOUNT") || name == QLatin1String("DEBITAMOUNT")))
        Text = QStringLiteral("0") + FormatSettings.DecimalSeparator + QStringLiteral("00");
}

void TDMLocalGLAccountHistory::GetMailmergeFields(QString &Fields)
{
    // Must follow the same test as GetMailmergeDataset, or the fields would be looked up in rows
    // of the other kind.
    if (Format() == 0)
        Fields = QStringLiteral("GLNO,GLNAME,POSTINGS");
    else
        Fields = QStringLiteral("JERECORDNO,CREATEDATE,GLNO,GLBRANCHNO,JEDETAILNO,POSTINGS,CREDITAMOUNT,DEBITAMOUNT,"
                                "POSTDATE,GLNAME,PAYMENTNO,ARCADJNO,PAYABLENO,REMARKS,DTLREMARKS");
}
