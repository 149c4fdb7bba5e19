/*
 * Holds one report definition as a dataset row with a nested dataset of columns, and moves it
 * between that form, JSON text and the binary layouts. Loading looks at the first bytes: JSON is
 * parsed straight into rows, other data goes through ReportRec, and both paths end in Normalise.
 * Normalise renumbers the columns, converts old count fields, recomputes the three flags and
 * merges the change log, after which the definition counts as unmodified. Saving to a file
 * normalises first and then writes the text that SaveReportAsJSON builds by hand. The column
 * cursor follows the current definition row, so that row has to exist before columns are added.
 */
#include "salesreports/server/TDMReportGeneratorReport.h"

#include "foundation/files/BaseFile.h"
#include "foundation/text/AnsiCodec.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/json/JSONValue.h"
#include "salesreports/catalog/RepGenFields.h"
#include "salesreports/server/ReportRec.h"

#include <QFile>

#include <vector>

namespace
{
const QString sReportColumns = QStringLiteral("ReportColumns");
const char *const sParseError = "DatasetProcs.JSONToDataset: Error Parsing JSON: ";

// Count fields of earlier versions and the record numbers they count now.
constexpr int fldSummaryCount = 39;
constexpr int fldInvoiceCount = 198;
constexpr int fldBookingCount = 199;
constexpr int fldInvoiceRecNo = 1133;
constexpr int fldBookingRecNo = 1134;
constexpr int fldConstantOne = 1135;
constexpr int calcSum = 1;
constexpr int calcCount = 6;

bool IsCountField(int FieldNo)
{
    return FieldNo == fldSummaryCount || FieldNo == fldInvoiceCount || FieldNo == fldBookingCount;
}

// Whole-number fields that a summary report of the binary form totalled.
bool IsSummedCountField(int FieldNo)
{
    // A sum given to 198 or 199 here does not last: Normalise, run at the end of LoadBinary, turns
    // those columns into 1133 or 1134 with calcCount.
    switch (FieldNo) {
    case 48:
    case 49:
    case 56:
    case 64:
    case fldInvoiceCount:
    case fldBookingCount:
    case 219:
        return true;
    default:
        return false;
    }
}

// Writes one member, its JSON type chosen by the field's data type. A null field is left out
// altogether and leaves First untouched, so the commas stay right: with a null Version the row
// starts with "Title" and no comma before it. Name is written unescaped and must be plain text.
void AppendInt(QByteArray &Out, const char *Name, const TField &Field, bool &First)
{
    if (Field.IsNull())
        return;
    if (!First)
        Out += ',';
    First = false;
    Out += '"';
    Out += Name;
    Out += "\":";
    if (Field.DataType() == ftBoolean)
        Out += Field.AsBoolean() ? "true" : "false";
    else if (Field.DataType() == ftString)
        Out += TDMReportGeneratorReport::QuoteJSONString(Field.AsString());
    else
        Out += QByteArray::number(Field.AsLargeInt());
}

// Fills the current (inserted) record from a JSON object; nested arrays go
// into the nested dataset of their field.
void ReadObject(TClientDataSet &Ds, const TJSONObject &Obj);

// Recurses through ReadObject: an array in a dataset field comes back here with the nested
// dataset. An exception leaves the appended row open, and LoadReportFromJSON then cancels it.
void ReadRows(TClientDataSet &Ds, const TJSONValue &Rows)
{
    if (!Rows.IsArray())
        throw EDatabaseError(QStringLiteral("Invalid value for dataset: %1").arg(Rows.Value()));
    const TJSONArray &arr = Rows.AsArray();
    for (int i = 0; i < arr.Count(); ++i) {
        const TJSONValue &row = arr.Items(i);
        if (!row.IsObject())
            throw EDatabaseError(QStringLiteral("Invalid record: %1").arg(row.Value()));
        Ds.Append();
        ReadObject(Ds, row.AsObject());
        Ds.Post();
    }
}

void ReadObject(TClientDataSet &Ds, const TJSONObject &Obj)
{
    std::vector<std::pair<TDataSetField *, const TJSONValue *>> nested;
    for (int i = 0; i < Obj.Count(); ++i) {
        const TJSONPair &pair = Obj.Pairs(i);
        // The lookup comes before the null test, so a member that names no field raises an error
        // even when its value is null.
        TField *field = Ds.FieldByName(pair.Name);
        if (pair.Value.IsNull())
            continue;
        if (field->DataType() == ftDataSet) {
            // Nested arrays wait until the plain fields are set, whatever their place in the
            // object. The pointers refer into Obj, which outlives this call.
            nested.emplace_back(static_cast<TDataSetField *>(field), &pair.Value);
            continue;
        }
        if (pair.Value.IsArray() || pair.Value.IsObject())
            throw EDatabaseError(QStringLiteral("Invalid value for field '%1'").arg(field->FieldName()));
        field->SetAsString(pair.Value.Value());
    }
    if (nested.empty())
        return;
    // The master row must exist before its nested rows.
    Ds.Post();
    // Reopened so that the Post in ReadRows finds an open record, just as it does for an object
    // without nested arrays.
    Ds.Edit();
    for (auto &[field, value] : nested)
        ReadRows(*field->NestedDataSet(), *value);
}
} // namespace

TDMReportGeneratorReport::TDMReportGeneratorReport()
{
    CreateDatasets();
}

TDMReportGeneratorReport::~TDMReportGeneratorReport()
{
    // The cursor works through a field of m_reportCDS, so it is closed while that dataset still
    // exists.
    m_columnsCDS.Close();
}

void TDMReportGeneratorReport::CreateDatasets()
{
    TFieldDefs &defs = m_reportCDS.FieldDefs();
    defs.Add(QStringLiteral("Version"), ftString, 10);
    defs.Add(QStringLiteral("Title"), ftString, 255);
    TFieldDefs &cols = defs.Add(sReportColumns, ftDataSet).ChildDefs();
    cols.Add(QStringLiteral("FieldNo"), ftInteger);
    cols.Add(QStringLiteral("Size"), ftInteger);
    cols.Add(QStringLiteral("Gap"), ftInteger);
    cols.Add(QStringLiteral("Caption"), ftString, 80);
    cols.Add(QStringLiteral("SubTotal"), ftBoolean);
    cols.Add(QStringLiteral("Total"), ftBoolean);
    cols.Add(QStringLiteral("Level"), ftInteger);
    cols.Add(QStringLiteral("Sort"), ftInteger);
    cols.Add(QStringLiteral("IndexNo"), ftInteger);
    cols.Add(QStringLiteral("Calculation"), ftInteger);
    cols.Add(QStringLiteral("AssocFieldNo"), ftInteger);
    cols.Add(QStringLiteral("RecNo"), ftInteger);
    cols.Add(QStringLiteral("Row"), ftInteger);
    m_reportCDS.CreateDataSet();
    // ReportModified relies on the change log; without logging, edits would not show in
    // ChangeCount.
    m_reportCDS.SetLogChanges(true);
    AttachColumns();
}

void TDMReportGeneratorReport::AttachColumns()
{
    m_columnsCDS.SetDataSetField(static_cast<TDataSetField *>(m_reportCDS.FieldByName(sReportColumns)));
    // The index is added once, so a repeated call does not add it twice. Normalise and WriteRow
    // walk the columns in this order.
    if (m_columnsCDS.IndexDefs().empty())
        m_columnsCDS.AddIndex(QStringLiteral("LevelIndex"), QStringLiteral("Level;IndexNo"));
    m_columnsCDS.SetIndexName(QStringLiteral("LevelIndex"));
}

bool TDMReportGeneratorReport::SummedOnConversion(int FieldNo)
{
    // LoadBinary drops numbers outside 1 to MaxFieldNo before it asks the catalogue here.
    const quint8 kind = RepGenFields::RepDataFields(FieldNo).FTyp;
    return kind == RepDataField::ftMoney || kind == RepDataField::ftRate || IsSummedCountField(FieldNo);
}

bool TDMReportGeneratorReport::IsFullCardField(int FieldNo)
{
    return FieldNo == 186 || FieldNo == 221 || FieldNo == 222;
}

// Works on UTF-16 units, so a character beyond the basic plane becomes two escapes, one for each
// surrogate. The result is pure 7-bit text, which lets SaveReportAsJSON turn the bytes into a
// QString as Latin-1 without loss.
QByteArray TDMReportGeneratorReport::QuoteJSONString(const QString &Text)
{
    QByteArray out;
    out.reserve(Text.size() + 2);
    out += '"';
    for (const QChar ch : Text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 32 || c > 127)
                out += "\\u" + QByteArray::number(int(c), 16).toUpper().rightJustified(4, '0');
            else
                out += char(c);
        }
    }
    out += '"';
    return out;
}

void TDMReportGeneratorReport::NewReport()
{
    m_saveFailed = false;
    m_reportCDS.EmptyDataSet();
    m_reportCDS.Append();
    // The blank row is posted first because Normalise fills in the version only when a row exists.
    // Its merge of the change log then makes the new report count as unmodified.
    m_reportCDS.Post();
    Normalise();
}

// Brings the columns into the form the rest of the program expects and can be repeated without
// further effect. It also clears the change count, so a caller that must know about unsaved
// changes has to ask ReportModified beforehand.
void TDMReportGeneratorReport::Normalise()
{
    m_reportCDS.CheckBrowseMode();
    m_hasFullCCData = false;
    m_hasCalcFields = false;
    m_hasSortFields = false;
    if (!m_reportCDS.IsEmpty()) {
        if (m_reportCDS.FieldByName(QStringLiteral("Version"))->AsString().isEmpty()) {
            m_reportCDS.Edit();
            m_reportCDS.FieldByName(QStringLiteral("Version"))->SetAsString(QStringLiteral("1.0"));
            m_reportCDS.Post();
        }
        m_columnsCDS.CheckBrowseMode();
        // Bookmarks first: renumbering moves rows in the index.
        std::vector<std::vector<TClientDataSet::TBookmark>> levels(2);
        // The cursor runs in Level, IndexNo order, so each list holds its level's columns in their
        // present order. Columns on a level other than 0 or 1 are neither renumbered nor looked at
        // for the flags.
        for (m_columnsCDS.First(); !m_columnsCDS.Eof(); m_columnsCDS.Next()) {
            const int level = m_columnsCDS.FieldByName(QStringLiteral("Level"))->AsInteger();
            if (level == 0 || level == 1)
                levels[size_t(level)].push_back(m_columnsCDS.GetBookmark());
        }
        TField *fieldNo = m_columnsCDS.FieldByName(QStringLiteral("FieldNo"));
        TField *calc = m_columnsCDS.FieldByName(QStringLiteral("Calculation"));
        TField *sort = m_columnsCDS.FieldByName(QStringLiteral("Sort"));
        // RecNo runs on across both levels while IndexNo restarts at 0. Three columns on level 0
        // and two on level 1 get IndexNo 0, 1, 2, 0, 1 and RecNo 1 to 5.
        int recNo = 1;
        for (const auto &level : levels) {
            for (size_t j = 0; j < level.size(); ++j) {
                m_columnsCDS.GotoBookmark(level[j]);
                m_columnsCDS.Edit();
                m_columnsCDS.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(int(j));
                m_columnsCDS.FieldByName(QStringLiteral("RecNo"))->SetAsInteger(recNo++);
                m_columnsCDS.FieldByName(QStringLiteral("Row"))->SetAsInteger(1);
                // The new numbers 1133 and 1134 match no case, so a second pass leaves them alone.
                // Field 39 keeps its number and has its calculation set to calcCount each time.
                switch (fieldNo->AsInteger()) {
                case fldInvoiceCount:
                    fieldNo->SetAsInteger(fldInvoiceRecNo);
                    calc->SetAsInteger(calcCount);
                    break;
                case fldBookingCount:
                    fieldNo->SetAsInteger(fldBookingRecNo);
                    calc->SetAsInteger(calcCount);
                    break;
                case fldSummaryCount:
                    calc->SetAsInteger(calcCount);
                    break;
                default:
                    break;
                }
                m_columnsCDS.Post();
                // The flags are read after the conversion, so a count column stored without a
                // calculation still sets m_hasCalcFields.
                if (IsFullCardField(fieldNo->AsInteger()))
                    m_hasFullCCData = true;
                if (calc->AsInteger() > 0)
                    m_hasCalcFields = true;
                if (sort->AsInteger() > 0)
                    m_hasSortFields = true;
            }
        }
        m_columnsCDS.First();
    }
    m_reportCDS.MergeChangeLog();
}

bool TDMReportGeneratorReport::ReportModified() const
{
    return m_reportCDS.ChangeCount() > 0 || m_saveFailed;
}

void TDMReportGeneratorReport::LoadReportFromFile(const QString &FileName, bool FixAllCalcFieldsOnLevel)
{
    Q_UNUSED(FixAllCalcFieldsOnLevel);
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    const QByteArray data = f.readAll();
    f.close();
    LoadReportFromData(data);
}

void TDMReportGeneratorReport::LoadReportFromData(const QByteArray &Data)
{
    m_saveFailed = false;
    // Twelve bytes hold exactly the brace and the quoted name ReportCDS, in any letter case. The
    // second pattern has no closing quote and so matches longer names too. The brace must come
    // first: the brace-less text of SaveReportAsJSON is accepted by LoadReportFromJSON, not here.
    const QByteArray head = Data.left(12).toUpper();
    if (head == "{\"REPORTCDS\"" || head == "{\"JSONDATASE") {
        LoadReportFromJSON(AnsiCodec::FromAnsi(Data));
        return;
    }
    LoadBinary(Data);
}

void TDMReportGeneratorReport::LoadBinary(const QByteArray &Data)
{
    ReportRec rec;
    // Read into a local record before NewReport empties the dataset, so data that cannot be read
    // leaves the present definition in place.
    if (!ReportRec::Read(Data, rec))
        throw Exception(QStringLiteral("Unable to read Report file"));

    NewReport();
    m_reportCDS.Edit();
    m_reportCDS.FieldByName(QStringLiteral("Title"))->SetAsString(rec.Title);
    m_reportCDS.Post();
    const int count1 = rec.Count(0);
    // Level 1 is the innermost one as soon as it has a column; otherwise level 0 takes the sums.
    const int count2 = rec.Count(1);
    // A summary report sums its innermost level.
    const int innermost = count2 > 0 ? 1 : 0;
    int recNo = 1;
    for (int level = 0; level < 2; ++level) {
        const int count = rec.Count(level);
        for (int i = 0; i < count; ++i) {
            const ReportLine &line = rec.Form[size_t(level)][size_t(i)];
            // A skipped column leaves a gap in IndexNo, which the closing Normalise removes: of
            // entries 0, 1 and 2 with the second dropped, 0 and 2 remain and become 0 and 1.
            if (line.DFld < 1 || line.DFld > MaxFieldNo)
                continue;
            int field = line.DFld;
            int calculation = 0;
            // In a detail report a count field on level 1 becomes fldConstantOne before Normalise
            // can turn it into a count. Number 1135 matches no case there, so the column keeps
            // calculation 0.
            if (rec.Detail) {
                if (level == 1 && IsCountField(field))
                    field = fldConstantOne;
            } else if (level == innermost && SummedOnConversion(field)) {
                calculation = calcSum;
            }
            m_columnsCDS.Append();
            m_columnsCDS.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(field);
            m_columnsCDS.FieldByName(QStringLiteral("Size"))->SetAsInteger(line.Width);
            m_columnsCDS.FieldByName(QStringLiteral("Gap"))->SetAsInteger(line.Spcg);
            m_columnsCDS.FieldByName(QStringLiteral("Caption"))->SetAsString(line.Header);
            m_columnsCDS.FieldByName(QStringLiteral("SubTotal"))->SetAsBoolean(line.SubTotal);
            m_columnsCDS.FieldByName(QStringLiteral("Total"))->SetAsBoolean(line.Total);
            // Columns of the second level move up when the first has none: stored counts of 0 and
            // 5 give five columns on level 0. The sums above still go by the stored level.
            m_columnsCDS.FieldByName(QStringLiteral("Level"))->SetAsInteger(level == 1 && count1 > 0 ? 1 : 0);
            m_columnsCDS.FieldByName(QStringLiteral("Sort"))->SetAsInteger(line.Sort);
            m_columnsCDS.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(i);
            m_columnsCDS.FieldByName(QStringLiteral("Calculation"))->SetAsInteger(calculation);
            m_columnsCDS.FieldByName(QStringLiteral("RecNo"))->SetAsInteger(recNo++);
            m_columnsCDS.Post();
        }
    }
    Normalise();
}

void TDMReportGeneratorReport::LoadReportFromJSON(const QString &JSONString, bool FixAllCalcFieldsOnLevel)
{
    Q_UNUSED(FixAllCalcFieldsOnLevel);
    // Accepts the brace-less form that SaveReportAsJSON returns as well as a complete object.
    const QString text = JSONString.startsWith(QLatin1Char('{')) ? JSONString : QLatin1Char('{') + JSONString + QLatin1Char('}');
    m_reportCDS.CheckBrowseMode();
    m_reportCDS.EmptyDataSet();
    TJSONValue root;
    try {
        root = TJSONValue::Parse(text);
    } catch (const EJSONParseError &) {
        throw Exception(QLatin1String(sParseError) + text);
    }
    // An empty object parses but has no first member to read, so it is reported as a parse error
    // too.
    if (!root.IsObject() || root.AsObject().Count() == 0)
        throw Exception(QLatin1String(sParseError) + text);
    try {
        // Only the first member is read, and its name is not checked.
        ReadRows(m_reportCDS, root.AsObject().Pairs(0).Value);
    } catch (...) {
        // Rows read so far stay; the one being read is dropped.
        m_columnsCDS.Cancel();
        m_reportCDS.Cancel();
        throw;
    }
    Normalise();
}

// Writes the current definition row; m_columnsCDS shows that row's columns. A definition without
// columns gets no ReportColumns member at all, not an empty array.
void TDMReportGeneratorReport::WriteRow(QByteArray &Out)
{
    Out += '{';
    bool first = true;
    AppendInt(Out, "Version", *m_reportCDS.FieldByName(QStringLiteral("Version")), first);
    AppendInt(Out, "Title", *m_reportCDS.FieldByName(QStringLiteral("Title")), first);
    if (!m_columnsCDS.IsEmpty()) {
        if (!first)
            Out += ',';
        first = false;
        Out += "\"ReportColumns\":[";
        // The order of these names is the order in the file, and a new column field is saved only
        // once it is listed here.
        static const char *const names[] = {"FieldNo", "Size",  "Gap",         "Caption",      "SubTotal",
                                            "Total",   "Level", "Sort",        "IndexNo",      "Calculation",
                                            "AssocFieldNo", "RecNo", "Row"};
        bool firstCol = true;
        for (m_columnsCDS.First(); !m_columnsCDS.Eof(); m_columnsCDS.Next()) {
            if (!firstCol)
                Out += ',';
            firstCol = false;
            Out += '{';
            bool firstField = true;
            for (const char *name : names)
                AppendInt(Out, name, *m_columnsCDS.FieldByName(QLatin1String(name)), firstField);
            Out += '}';
        }
        m_columnsCDS.First();
        Out += ']';
    }
    Out += '}';
}

QString TDMReportGeneratorReport::SaveReportAsJSON()
{
    m_reportCDS.CheckBrowseMode();
    m_columnsCDS.CheckBrowseMode();
    QByteArray out = "\"ReportCDS\":[";
    const TClientDataSet::TBookmark at = m_reportCDS.GetBookmark();
    bool first = true;
    for (m_reportCDS.First(); !m_reportCDS.Eof(); m_reportCDS.Next()) {
        if (!first)
            out += ',';
        first = false;
        WriteRow(out);
    }
    // Puts the cursor back on the row the caller was on, provided there was one.
    if (at >= 0 && m_reportCDS.BookmarkValid(at))
        m_reportCDS.GotoBookmark(at);
    out += ']';
    return QString::fromLatin1(out);
}

void TDMReportGeneratorReport::SaveReportToFile(const QString &FileName)
{
    // Normalising merges the change log; a write that then fails must leave
    // the definition unsaved, or closing would not ask.
    const bool modified = ReportModified();
    Normalise();
    QString json = SaveReportAsJSON();
    // The braces make the text start with the twelve bytes by which LoadReportFromData recognises
    // JSON.
    if (!json.startsWith(QLatin1Char('{')))
        json = QLatin1Char('{') + json + QLatin1Char('}');
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Takes the state from before Normalise, not simply true, so a failed save of an
        // unmodified report does not make it look modified. After an earlier failure
        // ReportModified was already true, and it stays so.
        m_saveFailed = modified;
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
    }
    const QByteArray bytes = AnsiCodec::ToAnsi(json);
    if (f.write(bytes) != bytes.size()) {
        m_saveFailed = modified;
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, f.errorString()));
    }
    f.close();
    m_reportCDS.MergeChangeLog();
    m_saveFailed = false;
}
