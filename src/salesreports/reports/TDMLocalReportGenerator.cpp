/*
 * Runs a user-defined report and exports it. RunQuery sends the query through the base class, then
 * walks the definition's columns to build the export list, the column map and the sort keys, and
 * finally binds the level 1 and level 2 views. GetFieldText and the mail-merge methods rely on
 * that map, so they need RunQuery first. GenerateMailmerge uses the views when the definition has
 * calculations or sorts, and otherwise asks the server for the finished text.
 */
#include "salesreports/reports/TDMLocalReportGenerator.h"

#include "foundation/datasetjson/TransportValues.h"
#include "foundation/files/BaseFile.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/catalog/RepGenFields.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "salesreports/server/TdmServerReportGenerator.h"

#include <QFile>

VESKO_REGISTER_CLIENT_DM(TDMLocalReportGenerator, "")

namespace
{
constexpr int kInvoiceNumberField = 1;
constexpr int kSubmitToField = 7;
constexpr int kItineraryField = 9;
constexpr int kClientPayMethodField = 29;
constexpr int kVendorPayMethodField = 30;
constexpr int kTicketTypeField = 92;
constexpr int kAirlineNoField = 187;
constexpr int kInvoicePayStatusField = 201;
constexpr int kClientPayStatusField = 202;
constexpr int kVendorPayStatusField = 203;
constexpr int kInvoiceTypeField = 215;
// A value of a column's Calculation, not a field number like the constants above; sharing 7 with
// kSubmitToField has no meaning.
constexpr int kPercentOfTotal = 7;

// Strips only blanks and carriage returns from both ends; tabs, line feeds and anything inside the
// text stay. " 123\r " becomes "123".
QString TrimSpaceAndCR(const QString &Text)
{
    qsizetype from = 0, to = Text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\r'; };
    while (from < to && blank(Text.at(from)))
        ++from;
    while (to > from && blank(Text.at(to - 1)))
        --to;
    return Text.mid(from, to - from);
}
} // namespace

TDMLocalReportGenerator::TDMLocalReportGenerator(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_definition(std::make_unique<TDMReportGeneratorReport>()),
      m_level1CDS(std::make_unique<TClientDataSet>()), m_level2CDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalReportGenerator::~TDMLocalReportGenerator()
{
    // The nested view goes before the rows it shows.
    m_level2CDS->SetDataSetField(nullptr);
}

QString TDMLocalReportGenerator::ColumnName(int Level, int IndexNo)
{
    return QStringLiteral("L%1C%2").arg(Level + 1).arg(IndexNo + 1);
}

QString TDMLocalReportGenerator::DisplayCaption(int FieldNo, const QString &Caption)
{
    QString text = Caption;
    if (text.isEmpty() && RepGenFields::IsValidFieldNo(FieldNo))
        text = RepGenFields::RepDataFields(FieldNo).Desc;
    // Applies to own and catalogue captions alike and drops one character at most: ">>Fare"
    // becomes ">Fare".
    if (text.startsWith(u'>') || text.startsWith(u'<'))
        text.remove(0, 1);
    return text;
}

const TTranslationLookupList *TDMLocalReportGenerator::GetLookupList(int FieldNo)
{
    switch (FieldNo) {
    case kSubmitToField:
        return &GlobalConsts::SubmitToWords;
    case kClientPayMethodField:
    case kVendorPayMethodField:
        return &GlobalConsts::PayMethodWords;
    case kTicketTypeField:
        return &GlobalConsts::SaleTypeWords;
    case kInvoicePayStatusField:
    case kClientPayStatusField:
    case kVendorPayStatusField:
        return &GlobalConsts::PayStatusWords;
    case kInvoiceTypeField:
        return &GlobalConsts::InvoiceTypeWords;
    default:
        return nullptr;
    }
}

QString TDMLocalReportGenerator::AdjustFieldText(int FieldNo, const QString &Text)
{
    // Empty text must leave before the rules below, or an empty airline number would be padded to
    // "000".
    if (Text.isEmpty())
        return Text;
    if (FieldNo == kInvoiceNumberField)
        return TrimSpaceAndCR(Text);
    if (FieldNo == kItineraryField) {
        // Every row of a report prints one: the cities straight into the result.
        const QStringView codes = QStringView(Text).trimmed();
        QString cities;
        cities.reserve(codes.size() / 3 * 4);
        // Cuts the text into codes of three: "JFKLHRCDG" becomes "JFK/LHR/CDG". One or two
        // characters left over at the end are dropped, so "JFKLH" gives "JFK".
        for (qsizetype i = 0; i + 3 <= codes.size(); i += 3) {
            if (i > 0)
                cities += u'/';
            cities += codes.mid(i, 3);
        }
        return cities;
    }
    // Pads to three digits, so "1" prints as "001"; longer text is not cut.
    if (FieldNo == kAirlineNoField)
        return Text.rightJustified(3, u'0');
    if (const TTranslationLookupList *words = GetLookupList(FieldNo))
        return words->TranslateItem(Text);
    return Text;
}

void TDMLocalReportGenerator::RunQuery()
{
    // Level 2 shows rows nested in the old result and must let go before the query replaces it.
    m_level2CDS->SetDataSetField(nullptr);
    TDMLocalBaseDatasetReport::RunQuery();

    // These lists are appended to below, so a second run would repeat the columns if they were not
    // emptied.
    m_exportFieldList.clear();
    m_rowColList[0].clear();
    m_rowColList[1].clear();
    QString sorted[2], descending[2];
    TClientDataSet &columns = m_definition->ReportColumnsCDS();
    for (columns.First(); !columns.Eof(); columns.Next()) {
        const int level = columns.FieldByName(QStringLiteral("Level"))->AsInteger();
        // Only two levels print; a stray level is left to the server, which ignores it.
        if (level < 0 || level > 1)
            continue;
        const int fieldNo = columns.FieldByName(QStringLiteral("FieldNo"))->AsInteger();
        const QString name = ColumnName(level, columns.FieldByName(QStringLiteral("IndexNo"))->AsInteger());
        const int sort = columns.FieldByName(QStringLiteral("Sort"))->AsInteger();
        // Sort 1 is ascending and 2 descending; a descending column is in both lists. With L1C1 at
        // 1 and L1C2 at 2 the keys are "L1C1;L1C2" and the descending ones "L1C2". The order of
        // the definition's rows sets the rank of the keys.
        if (sort > 0)
            sorted[level] += name + u';';
        if (sort == 2)
            descending[level] += name + u';';
        const int kind = RepGenFields::IsValidFieldNo(fieldNo) ? RepGenFields::RepDataFields(fieldNo).FTyp : 0;
        QString suffix;
        // The percent test comes first: a percentage of a money field is a plain number, not a
        // currency amount.
        if (columns.FieldByName(QStringLiteral("Calculation"))->AsInteger() == kPercentOfTotal)
            suffix = QStringLiteral(":FLOAT");
        else if (kind == RepDataField::ftMoney || kind == RepDataField::ftRate)
            suffix = QStringLiteral(":CURRENCY");
        const QString caption = DisplayCaption(fieldNo, columns.FieldByName(QStringLiteral("Caption"))->AsString());
        // An entry reads like L1C2:CURRENCY\Fare. A caption with a comma puts the whole entry in
        // quotes, because commas separate the entries.
        const QString entry = name + suffix + u'\\' + caption;
        m_exportFieldList += caption.contains(u',') ? u'"' + entry + QStringLiteral("\",") : entry + u',';
        // FindColumn parses this form, for example "L1C1:1,L1C2:92", and HasLevel2Columns tests
        // whether the second list is empty.
        m_rowColList[level] += name + u':' + QString::number(fieldNo) + u',';
    }
    // Takes off the trailing separator; on an empty list chop does nothing.
    m_exportFieldList.chop(1);
    for (int i = 0; i < 2; ++i) {
        m_rowColList[i].chop(1);
        sorted[i].chop(1);
        descending[i].chop(1);
    }

    TClientDataSet &level1 = *m_level1CDS;
    // The index of the last run may name columns the new result does not have, so it is cleared
    // before the rows are attached.
    level1.SetIndexFieldNames(QString());
    // Both only read the rows: level 1 is another cursor on the query's rows
    // (its own order), not a second copy of them.
    TClientDataSet &rows = *GetMainQueryDataset();
    if (!rows.Active())
        throw EDatabaseError(QStringLiteral("Cannot copy a closed dataset"));
    level1.AttachStore(rows.Store());
    if (!sorted[0].isEmpty())
        CreateIndex(level1, QStringLiteral("Level1Index"), sorted[0], descending[0]);
    level1.First();
    // A result without a Level2 field leaves the level 2 view detached.
    if (TField *nested = level1.FindField(QStringLiteral("Level2"))) {
        TClientDataSet &level2 = *m_level2CDS;
        level2.SetIndexFieldNames(QString());
        level2.SetDataSetField(static_cast<TDataSetField *>(nested));
        if (!sorted[1].isEmpty())
            CreateIndex(level2, QStringLiteral("Level2Index"), sorted[1], descending[1]);
        level2.First();
    }
}

// Searches level 1 before level 2 and compares whole names, so "L1C1" does not match "L1C10".
void TDMLocalReportGenerator::FindColumn(const QString &Name, int &Level, int &FieldNo) const
{
    for (int l = 0; l < 2; ++l) {
        for (const QString &item : m_rowColList[l].split(u',', Qt::SkipEmptyParts)) {
            const qsizetype colon = item.indexOf(u':');
            if (item.left(colon) == Name) {
                Level = l + 1;
                FieldNo = item.mid(colon + 1).toInt();
                return;
            }
        }
    }
    // Field number 0 matches no rule in AdjustFieldText, so the text of an unknown name passes
    // through unchanged.
    Level = 1;
    FieldNo = 0;
}

// Ignores the caller's dataset: the column name alone tells which level holds the value.
void TDMLocalReportGenerator::GetFieldText(TDataSet &, const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    int level = 1, fieldNo = 0;
    FindColumn(FieldName, level, fieldNo);
    TDataSet &source = level == 2 ? static_cast<TDataSet &>(*m_level2CDS) : *m_level1CDS;
    TDMLocalBaseDatasetReport::GetFieldText(source, FieldName, Text, ForcedType);
    Text = AdjustFieldText(fieldNo, Text);
}

void TDMLocalReportGenerator::GetMailmergeFields(QString &Fields)
{
    Fields = m_exportFieldList;
}

// With level 2 columns the merge gives a line per level 2 row, otherwise one per level 1 row.
TDataSet *TDMLocalReportGenerator::GetMailmergeDataset()
{
    return HasLevel2Columns() ? m_level2CDS.get() : m_level1CDS.get();
}

// This is a step as well as a test: at the end of the level 2 rows it moves level 1 on, and
// reports the end only when level 1 has run out too. Without level 2 columns both arguments are
// ignored.
bool TDMLocalReportGenerator::IsMailmergeEOF(TDataSet *Dataset, TDataSet *)
{
    TDataSet *ds = Dataset ? Dataset : GetMailmergeDataset();
    if (!HasLevel2Columns())
        return m_level1CDS->Eof();
    if (!ds->Eof())
        return false;
    // The next level-1 row brings its own level-2 rows.
    m_level1CDS->Next();
    return m_level1CDS->Eof();
}

// Creates the file empty, or empties an existing one, and narrows its permissions before any
// report text is written to it.
void TDMLocalReportGenerator::CreateOwnerOnlyFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.close();
}

void TDMLocalReportGenerator::GenerateMailmerge(const QString &FileName, TDataSet *Dataset)
{
    if (m_definition->HasCalcFields() || m_definition->HasSortFields()) {
        CreateOwnerOnlyFile(FileName);
        // Printing or an earlier export may have moved level 1, so the merge starts again from the
        // top.
        m_level1CDS->First();
        TDMLocalBaseDatasetReport::GenerateMailmerge(FileName, Dataset);
        return;
    }
    // Fetched before the file is touched: a failed export leaves no file.
    QString output;
    RunDirectExport(output);
    CreateOwnerOnlyFile(FileName);
    QFile file(FileName);
    // Truncating keeps the permissions CreateOwnerOnlyFile has just set, which is why that call
    // comes first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    // The text is written as Latin-1, one byte per character, and closed with a CR LF.
    file.write(output.toLatin1());
    file.write("\r\n");
    file.close();
}

void TDMLocalReportGenerator::RunDirectExport(QString &ReportOutput)
{
    // A tab separates the values unless MailmergeDelimiter is set.
    const QString delimiter = MailmergeDelimiter.isEmpty() ? QStringLiteral("\t") : MailmergeDelimiter;
    TParams &params = GetParams();
    // With the server module in the same process the call is made directly. The cast also gives
    // null when there is no local server, and the call then goes through the channel.
    if (auto *server = dynamic_cast<TdmServerReportGenerator *>(LocalAppServer())) {
        server->DirectExportReport(params, ReportOutput, delimiter);
        return;
    }
    // The arguments stand in the same order as in the direct call: parameters, output, delimiter.
    // The output is passed in and read back from position 1 after the call.
    TTransportValues args{TransportValues::FromParams(params), TransportValues::FromText(ReportOutput),
                          TransportValues::FromText(delimiter)};
    Channel().Call(QStringLiteral("DirectExportReport"), args);
    ReportOutput = TransportValues::ToText(args.at(1));
}
