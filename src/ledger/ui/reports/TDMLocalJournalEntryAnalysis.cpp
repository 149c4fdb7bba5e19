/*
 * Supplies the journal entry analysis with entries from the main dataset and, through the nested
 * view m_jeDtlCDS, the lines of the current entry. Field text is routed by name alone: names in a
 * fixed list are read from the line view, all others from the entry row, and the dataset the
 * caller passes is not consulted. This lets a mail merge, which walks the lines, repeat the
 * entry's own fields on each of them.
 */
#include "ledger/ui/reports/TDMLocalJournalEntryAnalysis.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalJournalEntryAnalysis, "")

TDMLocalJournalEntryAnalysis::TDMLocalJournalEntryAnalysis(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_jeDtlCDS(std::make_unique<TVESKOClientDataSet>())
{
}

TDMLocalJournalEntryAnalysis::~TDMLocalJournalEntryAnalysis()
{
    // Ends the view's tie to the main dataset before the base class is destroyed.
    m_jeDtlCDS->SetDataSetField(nullptr);
}

void TDMLocalJournalEntryAnalysis::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_jeDtlCDS->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    // The record number settles the order of entries created on the same date.
    main->SetIndexFieldNames(QStringLiteral("CreationDate;JERecordNo"));
    main->First();
    // Bound also to an empty result, so that an export of it writes the header only.
    if (main->Active()) {
        // From here on the view follows the main dataset's current entry, so code that walks the
        // lines of another entry moves the main dataset first.
        m_jeDtlCDS->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("JEDtlQuery"))));
        m_jeDtlCDS->SetIndexFieldNames(QStringLiteral("IndexNo"));
    }
}

void TDMLocalJournalEntryAnalysis::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                                TFieldType ForcedType)
{
    // The names are in upper case because they are compared with an upper-cased FieldName. A new
    // line field has to be added here as well, or it would be looked up in the entry row.
    static const QStringList lineFields{QStringLiteral("GL_LINKNO"),     QStringLiteral("GLNAME"),
                                        QStringLiteral("DTLREMARKS"),    QStringLiteral("BRANCH_LINKNO"),
                                        QStringLiteral("INDEXNO"),       QStringLiteral("CREDITAMOUNT"),
                                        QStringLiteral("DEBITAMOUNT")};
    const QString name = FieldName.toUpper();
    if (!lineFields.contains(name)) {
        // REMARKS, for example, is not in the list and gives the entry's remark, while DTLREMARKS
        // gives the remark of the line.
        TDMLocalBaseReport::GetFieldText(*GetMainQueryDataset(), FieldName, Text, ForcedType);
        return;
    }
    Q_UNUSED(Dataset);
    // Text must be filled before the empty check that follows, which turns a missing credit or
    // debit into a zero amount.
    TDMLocalBaseReport::GetFieldText(*m_jeDtlCDS, FieldName, Text, ForcedType);
    // A line with one side only shows 0.00 on the other.
    if (Text.isEmpty() && (name == QLatin1String("CREDITAMOUNT") || name == QLatin1String("DEBITAMOUNT")))
        Text = QStringLiteral("0") + FormatSettings.DecimalSeparator + QStringLiteral("00");
}

void TDMLocalJournalEntryAnalysis::GetMailmergeFields(QString &Fields)
{
    // Entry and line fields stand mixed in this list; GetFieldText sorts out which dataset each
    // one comes from.
    Fields = QStringLiteral("CREATIONDATE,POSTDATE,JERECORDNO,REMARKS,GLNAME,GL_LINKNO,CREDITAMOUNT:CURRENCY,"
                            "DEBITAMOUNT:CURRENCY,BRANCH_LINKNO,DTLREMARKS,PAYMENTNO,PAYABLENO,ARCADJNO,INDEXNO");
}
