/*
 * Runs a report described by a JSON definition: its columns become a select list, an order by and
 * field definitions, and the rows of the statement end up either as a dataset of one or two levels
 * or as delimited text. LoadDefinition comes first on both paths, because CreateVeskoFieldDefs
 * fills the select list, the sort lists and the fold levels that OpenStatement and RunQuery read
 * afterwards. RunQuery folds, sorts and trims the rows and can store the client and vendor numbers
 * it finds, while DirectExportReport writes the rows of the statement straight out. Both work
 * through the one MainQuery, so they cannot overlap on an instance.
 */
#include "salesreports/server/TdmServerReportGenerator.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/Field.h"
#include "salesreports/catalog/RepGenFields.h"
#include "salesreports/server/CrossRefInsert.h"
#include "salesreports/server/RepGenFieldCaptions.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "salesreports/server/TdmServerReportGeneratorQuery.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerReportGenerator)

namespace
{
const QString kCRLF = QStringLiteral("\r\n");

// UDIDs 1 to 99 hold decimal texts.
bool IsDecimalUDID(int FieldNo)
{
    // The two ranges hold 20 and 79 field numbers, 99 together; 85 to 94 lie between them and
    // belong to other fields.
    return (FieldNo >= 65 && FieldNo <= 84) || (FieldNo >= 95 && FieldNo <= 173);
}

// Statement header columns of the client and of the vendor formats.
const int kClientHeader[] = {5, 1123, 54, 1124, 1136, 176, 177, 178, 179, 180, 181, 58, 1125, 206, 1127, 1126};
const int kVendorHeader[] = {89, 1128, 1129, 1137, 188, 189, 190, 191, 192, 193, 59, 1130, 207, 1132, 1131};
// Besides heading a statement, these two fields supply the numbers that GenerateCrossRef stores.
constexpr int fldClientNo = 4;
constexpr int fldVendorNo = 13;

// Forced overrides the catalogue type with a float, for columns whose calculated result no longer
// fits it. Otherwise the type follows the catalogue: a text without a size gets 80 characters, and
// whatever is not text, date or encrypted becomes a 64-bit integer, so money and rates stay whole
// hundredths until they are shown.
void AddResultField(TVeskoFieldDefs &Defs, const QString &Name, int FieldNo, bool Forced)
{
    const RepDataField &fd = RepGenFields::RepDataFields(FieldNo);
    if (Forced) {
        Defs.Add(Name, ftFloat);
        return;
    }
    switch (fd.FTyp) {
    case RepDataField::ftText:
        Defs.AddString(Name, fd.Size > 0 ? fd.Size : 80);
        break;
    case RepDataField::ftDate:
        Defs.Add(Name, ftDateTime);
        break;
    case RepDataField::ftEncrypted:
        Defs.Add(Name, ftBlob);
        break;
    default:
        Defs.Add(Name, ftLargeint);
        break;
    }
}

// A column without its own caption is headed as the session reads the field.
QString ColumnCaption(const TClientDataSet &Columns, int FieldNo, TTranslationManager &Translations)
{
    QString caption = Columns.FieldByName(QStringLiteral("Caption"))->AsString();
    if (caption.isEmpty())
        caption = RepGenFieldCaptions::FieldCaption(FieldNo, Translations);
    // Only one leading mark is taken off, so ">Total" is headed "Total" and ">>Total" becomes
    // ">Total".
    if (caption.startsWith(QLatin1Char('>')) || caption.startsWith(QLatin1Char('<')))
        caption.remove(0, 1);
    return caption;
}

// Values separated by Delimiter; with "," each between double quotes, a
// quote inside doubled so the value reads back whole.
QString DelimitedLine(const QStringList &Values, const QString &Delimiter)
{
    if (Delimiter != QLatin1String(","))
        return Values.join(Delimiter);
    QStringList quoted;
    // The copy made by QString(v) is what replace changes, so the caller's list stays as it was. A
    // value 5" pipe is written as "5"" pipe".
    for (const QString &v : Values)
        quoted << QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return quoted.join(Delimiter);
}
} // namespace

TdmServerReportGenerator::TdmServerReportGenerator()
    : m_report(std::make_unique<TDMReportGeneratorReport>()),
      m_query(std::make_unique<TdmServerReportGeneratorQuery>()),
      Sort(3),
      DescSort(3)
{
    ClearCrossRef.SetSQL(QStringLiteral(
        "Delete From ProfileCrossRef Where LoginName=:LoginName and Agency_LinkNo=:Agency_LinkNo"));
    InsertCrossRef.SetSQL(QStringLiteral("Insert Into ProfileCrossRef(Profile_LinkNo, ProfileType_LinkCode, LoginName, "
                                         "Agency_LinkNo) values (:ProfileNo, :ProfileType_LinkCode, :LoginName, "
                                         ":Agency_LinkNo)"));
}

TdmServerReportGenerator::~TdmServerReportGenerator() = default;

void TdmServerReportGenerator::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    // The parameters of the inner query are declared here too, because OpenStatement hands values
    // over by matching names; one declared only there would never receive the request's value.
    TdmServerReportGeneratorQuery::CreateReportGeneratorQueryParams(Params);
    // The lookup keeps a parameter that the base class or the query has already declared from
    // being added twice.
    if (!TVeskoParamDefs::FindParam(&Params, QStringLiteral("ReportDef")))
        Params.AddString(QStringLiteral("ReportDef"));
    if (!TVeskoParamDefs::FindParam(&Params, QStringLiteral("HasFullCCData")))
        Params.AddBoolean(QStringLiteral("HasFullCCData"));
}

// Appends one field to the select list and keeps m_position equal to the number of entries in it,
// since the order by names columns by position. Anything added to fSelectList without counting it
// here would shift the sort of every later column. Sorted and Descending concern the order of the
// folded dataset, Order that of the statement.
void TdmServerReportGenerator::AddColumn(TVeskoFieldDefs *Defs, int Level, const QString &Alias, int FieldNo,
                                         bool Forced, bool Sorted, bool Descending, bool Order)
{
    const RepDataField &fd = RepGenFields::RepDataFields(FieldNo);
    // A hidden field is still selected, so the fold can read it from the rows, but the result
    // dataset gets no field for it.
    if (!fd.Hidden)
        AddResultField(*Defs, Alias, FieldNo, Forced);
    fSelectList << RepGenFields::FieldColumnName(FieldNo) + QLatin1Char(':') + Alias;
    ++m_position;
    if (Order) {
        int orderBy = m_position;
        // Some fields sort by another field, which is selected right behind them. If L1C2 is the
        // second entry and has a sort field, SORT_L1C2 becomes the third and the order by gets
        // "3," instead of "2,".
        if (fd.SortField > 0) {
            fSelectList << RepGenFields::FieldColumnName(fd.SortField) + QStringLiteral(":SORT_") + Alias;
            orderBy = ++m_position;
        }
        // A cipher text orders nothing; its hashed sort field does.
        if (fd.FTyp != RepDataField::ftEncrypted)
            fOrderByList += QString::number(orderBy) + QLatin1Char(',');
    }
    // A hidden field has no column in the result dataset, so it must not be named in that
    // dataset's sort list.
    if (Sorted && !fd.Hidden) {
        Sort[size_t(Level)] += Alias + QLatin1Char(';');
        // A descending column stands in both lists: Sort gives its place in the order, DescSort
        // only its direction.
        if (Descending)
            DescSort[size_t(Level)] += Alias + QLatin1Char(';');
    }
}

// Adds a field under its own column name instead of an L1C1 style alias, so code that looks for
// the client or vendor number finds it whatever columns the report has. A name already defined is
// skipped, as happens when the cross reference and the statement header both ask for the client
// number.
void TdmServerReportGenerator::AddHeaderColumn(TVeskoFieldDefs &Defs, int FieldNo)
{
    const QString name = RepGenFields::FieldColumnName(FieldNo);
    if (Defs.FindField(name))
        return;
    AddColumn(&Defs, 0, name, FieldNo, false, false, false, true);
}

void TdmServerReportGenerator::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    // Without a loaded definition there are no columns to describe, so only the fields of the base
    // class are defined.
    if (!fReportAssigned)
        return;
    // Everything gathered from an earlier definition is dropped first; leftovers would put old
    // columns in the select list and make the positions in the order by wrong.
    fSelectList.clear();
    fOrderByList.clear();
    Sort.assign(3, QString());
    DescSort.assign(3, QString());
    m_position = 0;
    m_foldLevels.assign(2, {});
    FieldDefs.SetName(QStringLiteral("level1"));

    TClientDataSet &cols = m_report->ReportColumnsCDS();
    bool level0 = false, level1 = false;
    // A first pass looks at every field number and notes the levels in use before any column is
    // added. Levels other than 0 and 1 are passed over here, in the second pass and in the export
    // alike.
    for (cols.First(); !cols.Eof(); cols.Next()) {
        const int level = cols.FieldByName(QStringLiteral("Level"))->AsInteger();
        if (level != 0 && level != 1)
            continue;
        RepGenFields::CheckFieldNo(cols.FieldByName(QStringLiteral("FieldNo"))->AsInteger());
        (level == 0 ? level0 : level1) = true;
    }
    // The definition counts levels from 0, the message and the aliases from 1: a report with
    // detail columns needs at least one column of the outer level to hang them under.
    if (level1 && !level0)
        throw Exception(QStringLiteral("Report Has No Level 1 Columns"));

    TVeskoFieldDefs *level2 = nullptr;
    for (cols.First(); !cols.Eof(); cols.Next()) {
        const int level = cols.FieldByName(QStringLiteral("Level"))->AsInteger();
        if (level != 0 && level != 1)
            continue;
        // The child dataset is made at the first detail column, so a report with outer columns
        // alone has none.
        if (level == 1 && !level2)
            level2 = FieldDefs.AddChild(QStringLiteral("level2"));
        TVeskoFieldDefs *defs = level == 0 ? &FieldDefs : level2;
        const int f = cols.FieldByName(QStringLiteral("FieldNo"))->AsInteger();
        const int calc = cols.FieldByName(QStringLiteral("Calculation"))->AsInteger();
        const int sort = cols.FieldByName(QStringLiteral("Sort"))->AsInteger();
        const bool totalled = cols.FieldByName(QStringLiteral("Total"))->AsBoolean()
            || cols.FieldByName(QStringLiteral("SubTotal"))->AsBoolean();
        // Level 0 with IndexNo 2 gives L1C3. DirectExportReport builds the same alias to find its
        // fields, so both places must change together.
        const QString alias = QStringLiteral("L%1C%2").arg(level + 1).arg(cols.FieldByName(QStringLiteral("IndexNo"))->AsInteger() + 1);
        // A percentage is a fraction whatever its field, and a UDID that is totalled or calculated
        // with 1 to 5 holds a decimal number. UDID field 65 with a subtotal is therefore a float,
        // while the same field merely listed keeps its catalogue type.
        const bool forced = calc == TReportGeneratorFold::calcPercentOfTotal
            || (IsDecimalUDID(f) && (totalled || (calc >= 1 && calc <= 5)));
        // Only a column without a calculation enters the order by; a calculated one gets its value
        // from the fold, after the statement has run.
        AddColumn(defs, level, alias, f, forced, sort > 0, sort == 2, calc == 0);

        TReportGeneratorFold::TColumn col;
        col.Alias = alias;
        col.FieldNo = f;
        col.Calculation = calc;
        col.Decimal = IsDecimalUDID(f);
        col.FullCard = TDMReportGeneratorReport::IsFullCardField(f);
        col.DigitsOnly = f == 186;
        col.CountsRows = f == 39 && calc == TReportGeneratorFold::calcCount;
        const int key = RepGenFields::RepDataFields(f).AltKeyField;
        // A plain column whose field has an alternate key selects that key as well, under the
        // alias with the key's number behind it: key 12 of L1C3 is L1C3_12. The key takes over the
        // sort of its column, unless it is hidden.
        if (key > 0 && calc == 0) {
            const QString keyAlias = alias + QLatin1Char('_') + QString::number(key);
            const bool keyHidden = RepGenFields::RepDataFields(key).Hidden;
            AddColumn(defs, level, keyAlias, key, false, sort > 0 && !keyHidden, sort == 2, true);
            // KeyAlias stays empty for a hidden key, because the result dataset has no such field;
            // CipherColumn is set either way, as the statement's rows do carry it.
            if (!keyHidden)
                col.KeyAlias = keyAlias;
            col.CipherColumn = keyAlias;
        }
        m_foldLevels[size_t(level)].push_back(col);
    }
    // With no detail columns the fold is given a single level, in step with the missing child
    // dataset.
    if (m_foldLevels[1].empty())
        m_foldLevels.resize(1);

    // 1 asks for clients, 2 for vendors and 3 for both. GenerateCrossRef reads these columns from
    // the finished dataset, so they have to be there even when the report itself does not list
    // them.
    if (fGenXRef == 1 || fGenXRef == 3)
        AddHeaderColumn(FieldDefs, fldClientNo);
    if (fGenXRef == 2 || fGenXRef == 3)
        AddHeaderColumn(FieldDefs, fldVendorNo);
    // Format 1 adds the client header and format 2 the vendor header; any other value adds
    // nothing.
    if (fStmtFormat == 1) {
        AddHeaderColumn(FieldDefs, fldClientNo);
        for (int f : kClientHeader)
            AddHeaderColumn(FieldDefs, f);
    } else if (fStmtFormat == 2) {
        AddHeaderColumn(FieldDefs, fldVendorNo);
        for (int f : kVendorHeader)
            AddHeaderColumn(FieldDefs, f);
    }
}

// Throws unless the user holds both card rights, but only when the request asks for full card
// data; a null or false HasFullCCData passes without looking at the rights.
void TdmServerReportGenerator::CheckCardRights()
{
    if (IsParamNull(QStringLiteral("HasFullCCData")) || !GetParamAsBoolean(QStringLiteral("HasFullCCData")))
        return;
    const TKDVUserPermissions &rights = DatabaseDM().KDVUserPermissions();
    if (!rights.EnableViewFullCCNo || !rights.EnableCCReportGenerator)
        throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
}

// Prepares the instance for one run. The rights are tested before the definition is read, so a
// refused request builds nothing.
void TdmServerReportGenerator::LoadDefinition()
{
    const QString def = GetParamAsString(QStringLiteral("ReportDef"));
    if (def.isEmpty())
        throw Exception(QStringLiteral("No Report Definition"));
    CheckCardRights();
    m_report->LoadReportFromJSON(def);
    // CreateVeskoFieldDefs does nothing until this flag is set, so it has to precede the creation
    // of the dataset.
    fReportAssigned = true;
    ResetVeskoFieldDefs();
    // Both options decide which header columns are added, so they are read before
    // CreateMainDataset; a null value counts as 0, meaning none.
    fStmtFormat = IsParamNull(QStringLiteral("HeaderFormat")) ? 0 : GetParamAsInteger(QStringLiteral("HeaderFormat"));
    fGenXRef = IsParamNull(QStringLiteral("GenXRef")) ? 0 : GetParamAsInteger(QStringLiteral("GenXRef"));
    CreateMainDataset();
}

// Builds the SQL from the current select list, runs it and returns MainQuery still open. The
// caller reads the rows and closes it, also when an exception interrupts the reading.
TModuleQuery &TdmServerReportGenerator::OpenStatement()
{
    TdmServerReportGeneratorQuery &q = *m_query;
    q.SetDatabaseDM(&DatabaseDM());
    TParams &own = ParamDefs().Params;
    TParams &theirs = q.ParamDefs().Params;
    q.ParamDefs().ResetValues(true);
    // Values pass by name from this module to the query. One that this module does not declare
    // keeps what the reset left, and a null travels as an invalid QVariant.
    for (int i = 0; i < theirs.Count(); ++i)
        if (const TParam *p = own.FindParam(theirs.Items(i).Name))
            theirs.Items(i).SetValue(p->IsNull() ? QVariant() : p->Value());
    // Each entry reads column:alias, and the query builds its select from this list; it must
    // therefore be set before GetQuerySQL is called.
    theirs.ParamByName(QStringLiteral("FieldList")).SetValue(fSelectList.join(QLatin1Char(',')));
    QString sql = ExpandMacros(q.GetQuerySQL());
    // Every entry of the list ends in a comma, so the last character is cut: "1,3," becomes "order
    // by 1,3".
    if (!fOrderByList.isEmpty())
        sql += kCRLF + QStringLiteral("order by ") + fOrderByList.left(fOrderByList.size() - 1);
    m_lastSQL = sql;
    GeneratedParams = q.GeneratedParams;
    TModuleQuery &main = MainQuery;
    main.SetSQL(sql);
    AssignQueryParams(main, &own, true);
    LogQueryStart(main);
    LogQueryParams(main, LogMaskedParams);
    RunQueryCancel(main, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
    LogQueryExecutionTime(main);
    return main;
}

void TdmServerReportGenerator::RunQuery()
{
    LoadDefinition();
    try {
        TModuleQuery &q = OpenStatement();
        TQueryResultDataSet &rows = *q.Rows();
        // An empty result ends the run here: nothing is folded, stored as cross reference or
        // logged as viewed.
        if (rows.Eof()) {
            q.Close();
            fReportAssigned = false;
            return;
        }
        TReportGeneratorFold fold(m_mainCDSQuery, m_foldLevels);
        // Deciphering takes both the report's own setting and the request's. As the request's flag
        // is set in that case, LoadDefinition has already thrown for a user without the two
        // rights.
        const bool decipher = m_report->HasFullCCData() && !IsParamNull(QStringLiteral("HasFullCCData"))
            && GetParamAsBoolean(QStringLiteral("HasFullCCData"));
        if (decipher) {
            TBaseDatabaseDataModule &dm = DatabaseDM();
            fold.Decipher = [&dm](const QVariant &Cipher) { return Cipher.isNull() ? QString() : dm.DecryptBytes(Cipher); };
        }
        fold.CancelCheck = [this](int Rows) { CheckCancelQuery(Rows, false, QStringLiteral("Processing Query")); };
        LogMessage(QStringLiteral("TdmServerReportGenerator.RunQuery: processing results."), 0);
        const int folded = fold.Run(rows);
        q.Close();
        LogMessage(QStringLiteral("TdmServerReportGenerator.RunQuery: processing completed, %1 records processed.").arg(folded), 0);
        // The order matters from here on: KeepTop depends on the sort, and the cross reference is
        // taken from the dataset that remains after it.
        fold.ApplySort(Sort, DescSort);
        if (!IsParamNull(QStringLiteral("TopX")))
            fold.KeepTop(GetParamAsInteger(QStringLiteral("TopX")));
        if (fGenXRef > 0)
            GenerateCrossRef();
        // The log entry names the period and is written once per run, not per card, after the
        // results are complete.
        if (decipher)
            DatabaseDM().LogMsg(QStringLiteral("Report"), QStringLiteral("View Encrypted Field"), 0,
                                GetParamAsString(QStringLiteral("FromDate")) + QLatin1Char(' ')
                                    + GetParamAsString(QStringLiteral("ToDate")),
                                QStringLiteral("CK/CC No"), QStringLiteral("ReportGenerator"), QString(), QString());
        m_mainCDSQuery.First();
    } catch (...) {
        // q is out of scope here, but it refers to MainQuery, so this closes the same query.
        MainQuery.Close();
        fReportAssigned = false;
        throw;
    }
    fReportAssigned = false;
}

// Replaces the list of profiles kept for this login and agency with the numbers in the finished
// report. Deletion and inserts share one transaction, so a failure brings the former list back.
void TdmServerReportGenerator::GenerateCrossRef()
{
    const QString action = QStringLiteral("GenerateCrossRef");
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The same upper case login serves the delete and the inserts; with differing spellings the
    // delete could miss rows of an earlier run.
    const QString login = dm.AppUserName().toUpper();
    // The walk below needs an order of its own, so the index of the report is remembered and put
    // back on success and on failure.
    const QString index = m_mainCDSQuery.IndexName();
    StartDBTransaction(action);
    try {
        ClearCrossRef.SetParam(QStringLiteral("LoginName"), login);
        ClearCrossRef.SetParam(QStringLiteral("Agency_LinkNo"), dm.AgencyNo());
        ExecuteQuery(ClearCrossRef);
        const std::pair<int, const char *> kinds[] = {{fldClientNo, "I"}, {fldVendorNo, "V"}};
        for (const auto &[field, type] : kinds) {
            if (!(fGenXRef == 3 || (field == fldClientNo ? fGenXRef == 1 : fGenXRef == 2)))
                continue;
            const QString column = RepGenFields::FieldColumnName(field);
            // Sorting by the number puts equal ones next to each other, so comparing with the last
            // is enough to store each once: 5, 5, 8 inserts 5 and 8. Nulls are skipped.
            m_mainCDSQuery.SetIndexFieldNames(column);
            QVariant last;
            for (m_mainCDSQuery.First(); !m_mainCDSQuery.Eof(); m_mainCDSQuery.Next()) {
                const QVariant no = m_mainCDSQuery.FieldByName(column)->Value();
                if (!no.isValid() || no.isNull() || no == last)
                    continue;
                last = no;
                InsertCrossRef.SetParam(QStringLiteral("ProfileNo"), no);
                InsertCrossRef.SetParam(QStringLiteral("ProfileType_LinkCode"), QString::fromLatin1(type));
                InsertCrossRef.SetParam(QStringLiteral("LoginName"), login);
                InsertCrossRef.SetParam(QStringLiteral("Agency_LinkNo"), dm.AgencyNo());
                CrossRefInsert::UnlessListed(*dm.ReadWriteTransaction(), [this] { ExecuteQuery(InsertCrossRef); });
            }
        }
        CommitDBTransaction(action);
    } catch (...) {
        RollbackDBTransaction(action);
        m_mainCDSQuery.SetIndexFieldNames(QString());
        if (!index.isEmpty())
            m_mainCDSQuery.SetIndexName(index);
        throw;
    }
    // The report keeps the order it was sorted in.
    m_mainCDSQuery.SetIndexFieldNames(QString());
    if (!index.isEmpty())
        m_mainCDSQuery.SetIndexName(index);
    m_mainCDSQuery.First();
}

// Turns one field of a statement row into export text: amounts with two decimals, codes as words,
// and the rest as the field reads.
QString TdmServerReportGenerator::ExportValue(int FieldNo, const TField &Field) const
{
    const quint8 kind = RepGenFields::RepDataFields(FieldNo).FTyp;
    if (kind == RepDataField::ftMoney || kind == RepDataField::ftRate) {
        // Amounts are whole hundredths and a null counts as zero. The sign is set apart because
        // division would lose it for small values: -5 gives 0 and 05, written as -0.05, and -1205
        // gives -12.05 where the separator is a point.
        const qint64 cents = Field.IsNull() ? 0 : Field.AsLargeInt();
        QString text = QString::number(qAbs(cents) / 100) + TFormatSettings::Current().DecimalSeparator
            + QStringLiteral("%1").arg(qAbs(cents) % 100, 2, 10, QLatin1Char('0'));
        return cents < 0 ? QLatin1Char('-') + text : text;
    }
    const QString text = Field.AsString();
    switch (FieldNo) {
    case 7:
        return GlobalConsts::SubmitToWords.TranslateItem(text.trimmed());
    case 29:
    case 30:
        return GlobalConsts::PayMethodWords.TranslateItem(text.trimmed());
    case 201:
    case 202:
    case 203:
        return GlobalConsts::PayStatusWords.TranslateItem(text.trimmed());
    case 215:
        return GlobalConsts::InvoiceTypeWords.TranslateItem(text.trimmed());
    case 92:
        return GlobalConsts::SaleTypeWords.TranslateItem(text.trimmed());
    case 9: {
        const QString itinerary = text.trimmed();
        QStringList legs;
        // The text is cut into groups of three, so YULLHRCDG becomes YUL/LHR/CDG; a remainder of
        // one or two characters is left out.
        for (qsizetype i = 0; i + 3 <= itinerary.size(); i += 3)
            legs << itinerary.mid(i, 3);
        return legs.join(QLatin1Char('/'));
    }
    case 187:
        // Short values are filled with zeros on the left, 7 to 007, while an empty one stays empty
        // and longer ones are not cut.
        return text.isEmpty() ? text : text.rightJustified(3, QLatin1Char('0'));
    case 1:
        return text.trimmed();
    default:
        return text;
    }
}

// Writes the rows as the statement returns them, without the fold: no calculation, total, TopX or
// cross reference is applied, and columns of both levels share one line. The database connection
// is held for the whole run and released on success and on failure.
void TdmServerReportGenerator::DirectExportReport(const TParams &Params, QString &ReportOutput, const QString &MMDelimiter)
{
    const QString action = QStringLiteral("DirectExportReport");
    GrabDatabaseConnection(action);
    TRequestValues values(ParamDefs());
    try {
        TParams &own = ParamDefs().Params;
        // Only parameters this module declares are taken over; others in Params are ignored.
        for (int i = 0; i < Params.Count(); ++i)
            if (TParam *p = own.FindParam(Params.Items(i).Name))
                p->SetValue(Params.Items(i).IsNull() ? QVariant() : Params.Items(i).Value());
        LoadDefinition();
        struct TExportColumn {
            QString Alias;
            int FieldNo;
        };
        QList<TExportColumn> columns;
        QStringList heading;
        // The session's country names the settlement plan ("ARC No", "BSP No").
        TTranslationManager translations;
        translations.LoadTranslations();
        translations.SetCurrentCountryNo(DatabaseDM().CountryVersionNo());
        TClientDataSet &cols = m_report->ReportColumnsCDS();
        for (cols.First(); !cols.Eof(); cols.Next()) {
            const int level = cols.FieldByName(QStringLiteral("Level"))->AsInteger();
            if (level != 0 && level != 1)
                continue;
            const int f = cols.FieldByName(QStringLiteral("FieldNo"))->AsInteger();
            // Columns and headings are filled in the same pass, so the value at each place of a
            // line belongs to the heading at that place.
            columns.append({QStringLiteral("L%1C%2").arg(level + 1).arg(cols.FieldByName(QStringLiteral("IndexNo"))->AsInteger() + 1), f});
            heading << ColumnCaption(cols, f, translations);
        }
        TModuleQuery &q = OpenStatement();
        TQueryResultDataSet &rows = *q.Rows();
        QString out;
        // Without rows the output stays empty, with no heading line either.
        if (!rows.Eof()) {
            std::vector<TField *> fields;
            // The fields are looked up once, before the loop, and then read again for each row in
            // the order of the columns.
            for (const TExportColumn &c : columns)
                fields.push_back(rows.FieldByName(c.Alias));
            out = DelimitedLine(heading, MMDelimiter) + kCRLF;
            int count = 0;
            for (; !rows.Eof(); rows.Next()) {
                QStringList line;
                for (qsizetype i = 0; i < columns.size(); ++i)
                    line << ExportValue(columns[i].FieldNo, *fields[size_t(i)]);
                out += DelimitedLine(line, MMDelimiter) + kCRLF;
                CheckCancelQuery(++count, false, QStringLiteral("Processing Query"));
            }
        }
        q.Close();
        // The caller's string is set only after the last row, so an error or a cancelled query
        // leaves it unchanged.
        ReportOutput = out;
    } catch (...) {
        MainQuery.Close();
        fReportAssigned = false;
        ReleaseDatabaseConnection(action);
        throw;
    }
    fReportAssigned = false;
    ReleaseDatabaseConnection(action);
}
