/*
 * Keeps translation rows in the key orders their lookups rely on, and turns the whole table into a
 * nested dataset JSON document and back. Read fills a dataset from the text, copies its nested
 * rows into plain structs in file order and sorts once at the end; Write goes the other way and
 * keeps the rows in the order it finds them. The inserts place a row by binary search, so they
 * need a table that is already sorted; SortAll restores that after keys were changed in place.
 */
#include "foundation/translation/TranslationTables.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>
#include <tuple>

namespace {

// The key functions return tuples of references into the row, so a key may be used only while its
// row exists. Inserting and sorting share them, which keeps both in the same order.
auto LanguageKey(const TTranslationLanguageRow& R) { return std::tie(R.CountryNo, R.LanguageCode, R.CountryCode); }
auto MsgKey(const TTranslationMsgRow& R)
{
    return std::tie(R.StringName, R.LanguageCode, R.CountryNo, R.CountryCode, R.UnitName);
}
auto FormKey(const TTranslationDFMRow& R) { return std::tie(R.FormName, R.UnitName); }
auto DetailKey(const TTranslationDFMDetailRow& R)
{
    return std::tie(R.ObjectName, R.PropertyType, R.ColumnNo, R.LanguageCode, R.CountryNo, R.CountryCode);
}

// Rows must already be sorted by K. The returned iterator points at the new row and lasts until
// the vector changes again.
template <typename Row, typename Key>
typename std::vector<Row>::iterator InsertSorted(std::vector<Row>& Rows, Row R, Key K)
{
    // upper_bound puts the new row behind its equals: with keys 1, 2, 2, 3 a new 2 goes to index
    // 3. The position is found before R is moved from, since the comparison reads R.
    auto Pos = std::upper_bound(Rows.begin(), Rows.end(), R, [&](const Row& A, const Row& B) { return K(A) < K(B); });
    return Rows.insert(Pos, std::move(R));
}

template <typename Row, typename Key> void SortRows(std::vector<Row>& Rows, Key K)
{
    // The sort is stable so that rows with equal keys stay in the order they were loaded or
    // inserted, as InsertSorted also leaves them.
    std::stable_sort(Rows.begin(), Rows.end(), [&](const Row& A, const Row& B) { return K(A) < K(B); });
}

} // namespace

void TTranslationTable::InsertLanguage(TTranslationLanguageRow Row)
{
    InsertSorted(Languages, std::move(Row), LanguageKey);
}
void TTranslationTable::InsertMsg(TTranslationMsgRow Row) { InsertSorted(Msgs, std::move(Row), MsgKey); }
// The reference points into Forms, so the next insert or sort there invalidates it. Add a form's
// details before inserting another form.
TTranslationDFMRow& TTranslationTable::InsertForm(TTranslationDFMRow Row)
{
    return *InsertSorted(Forms, std::move(Row), FormKey);
}
void TTranslationTable::InsertDetail(TTranslationDFMRow& Form, TTranslationDFMDetailRow Row)
{
    InsertSorted(Form.Details, std::move(Row), DetailKey);
}

void TTranslationTable::SortAll()
{
    SortRows(Languages, LanguageKey);
    SortRows(Msgs, MsgKey);
    SortRows(Forms, FormKey);
    for (auto& F : Forms)
        SortRows(F.Details, DetailKey);
}

namespace TranslationTableFile {

namespace {

// Appended to a table's name to give its dataset column: "Msg" is stored in the column "MsgCDS".
// Nested and Write both use it, so they must change together.
const QString Suffix = QStringLiteral("CDS");

[[noreturn]] void Fail(const QString& Why) { throw Exception(QStringLiteral("TranslationTableFile.Read: ") + Why); }

// The nested rows of the master's current record; nullptr when the table has no such column.
TClientDataSet* Nested(TDataSet& Master, const QString& Name)
{
    // The cast also turns a column of another type into nullptr, so such a column counts as an
    // absent table.
    auto* Field = dynamic_cast<TDataSetField*>(Master.FindField(Name + Suffix));
    return Field ? Field->NestedDataSet() : nullptr;
}

// Calls Row once per record of a nested table.
template <typename F> void ForEachRow(TDataSet& Master, const QString& Name, F Row)
{
    TClientDataSet* D = Nested(Master, Name);
    if (!D)
        return;
    for (D->First(); !D->Eof(); D->Next())
        Row(*D);
}

// A missing column reads as an empty string, so a document without it still loads.
QString Text(const TDataSet& D, const char* Name)
{
    const TField* F = D.FindField(QLatin1String(Name));
    return F ? F->AsString() : QString();
}

// A missing column and a null value both read as 0, the same as a stored 0.
int Number(const TDataSet& D, const char* Name)
{
    const TField* F = D.FindField(QLatin1String(Name));
    return F && !F->IsNull() ? F->AsInteger() : 0;
}

// Write calls this between Append and Post, on columns it has itself defined.
void Set(TDataSet& D, const char* Name, const QVariant& Value) { D.FieldByName(QLatin1String(Name))->SetValue(Value); }

// The column order here must match the value lists Write passes to AppendRecord, which are matched
// by position and not by name. The same holds for the two functions below.
void AddLanguageDefs(TFieldDefs& Defs)
{
    Defs.Add("CountryNo", ftInteger);
    Defs.Add("LanguageCode", ftString, 10);
    Defs.Add("CountryCode", ftString, 10);
    Defs.Add("LanguageName", ftString, 64);
    Defs.Add("CountryName", ftString, 64);
}

void AddMsgDefs(TFieldDefs& Defs)
{
    Defs.Add("UnitName", ftString, 64);
    Defs.Add("StringName", ftString, 64);
    Defs.Add("LanguageCode", ftString, 10);
    Defs.Add("CountryCode", ftString, 10);
    Defs.Add("CountryNo", ftInteger);
    // A memo has no declared size, unlike the sized string columns beside it.
    Defs.Add("Value", ftWideMemo);
}

// Shared by Write and DetailRowsDataSet, so a change of columns has to reach the AppendRecord
// lists of both.
void AddDetailDefs(TFieldDefs& Defs)
{
    Defs.Add("ObjectName", ftString, 64);
    Defs.Add("PropertyType", ftString, 64);
    Defs.Add("ColumnNo", ftInteger);
    Defs.Add("LanguageCode", ftString, 10);
    Defs.Add("CountryCode", ftString, 10);
    Defs.Add("CountryNo", ftInteger);
    Defs.Add("Value", ftWideMemo);
}

} // namespace

TTranslationTable Read(const QByteArray& Json)
{
    TClientDataSet Header;
    TDatasetJSONConverter::JSONToDataset(QString::fromUtf8(Json), Header);
    if (Header.IsEmpty())
        Fail(QStringLiteral("no header row"));
    // The first record is the one that is read; further header records are ignored.
    Header.First();

    TTranslationTable T;
    T.AppName = Text(Header, "AppName");
    T.Version = Text(Header, "Version");
    // Without a date T.Date stays invalid, which Write stores as null again.
    if (const TField* Date = Header.FindField(QStringLiteral("Date")); Date && !Date->IsNull())
        T.Date = Date->AsDate();
    ForEachRow(Header, QStringLiteral("Language"), [&](TDataSet& L) {
        // The braces fill the struct by position, so the order follows the field declarations and
        // not the sort key.
        T.Languages.push_back({ Number(L, "CountryNo"), Text(L, "LanguageCode"), Text(L, "CountryCode"),
            Text(L, "LanguageName"), Text(L, "CountryName") });
    });
    ForEachRow(Header, QStringLiteral("Msg"), [&](TDataSet& M) {
        T.Msgs.push_back({ Text(M, "UnitName"), Text(M, "StringName"), Text(M, "LanguageCode"), Text(M, "CountryCode"),
            Number(M, "CountryNo"), Text(M, "Value") });
    });
    ForEachRow(Header, QStringLiteral("DFM"), [&](TDataSet& F) {
        TTranslationDFMRow Form { Text(F, "UnitName"), Text(F, "FormName"), {} };
        // F stands on the current form record, so this inner loop sees the details of that form.
        // They are collected before the form is moved into the table.
        ForEachRow(F, QStringLiteral("DFMDetail"), [&](TDataSet& D) {
            Form.Details.push_back({ Text(D, "ObjectName"), Text(D, "PropertyType"), Number(D, "ColumnNo"),
                Text(D, "LanguageCode"), Text(D, "CountryCode"), Number(D, "CountryNo"), Text(D, "Value") });
        });
        T.Forms.push_back(std::move(Form));
    });
    // The rows were appended in file order; without this sort the binary search of a later insert
    // would work on unsorted data.
    T.SortAll();
    return T;
}

QByteArray Write(const TTranslationTable& T)
{
    TClientDataSet Header;
    TFieldDefs& Defs = Header.FieldDefs();
    Defs.Add("AppName", ftString, 64);
    Defs.Add("Version", ftString, 64);
    Defs.Add("Date", ftDate);
    AddLanguageDefs(Defs.Add("Language" + Suffix, ftDataSet).ChildDefs());
    AddMsgDefs(Defs.Add("Msg" + Suffix, ftDataSet).ChildDefs());
    TFieldDefs& Form = Defs.Add("DFM" + Suffix, ftDataSet).ChildDefs();
    Form.Add("UnitName", ftString, 64);
    Form.Add("FormName", ftString, 64);
    AddDetailDefs(Form.Add("DFMDetail" + Suffix, ftDataSet).ChildDefs());
    // The nested definitions have to be complete before this call, which builds the dataset from
    // them.
    Header.CreateDataSet();
    Header.SetLogChanges(false);
    Header.SetName(QStringLiteral("Translation"));

    Header.Append();
    Set(Header, "AppName", T.AppName);
    Set(Header, "Version", T.Version);
    Set(Header, "Date", T.Date.isValid() ? QVariant(T.Date) : QVariant());
    // The nested tables belong to the master's current record, so the single header record is in
    // place before their rows are added.
    Header.Post();

    TClientDataSet* Languages = Nested(Header, QStringLiteral("Language"));
    for (const auto& L : T.Languages)
        Languages->AppendRecord({ L.CountryNo, L.LanguageCode, L.CountryCode, L.LanguageName, L.CountryName });
    TClientDataSet* Msgs = Nested(Header, QStringLiteral("Msg"));
    for (const auto& M : T.Msgs)
        Msgs->AppendRecord({ M.UnitName, M.StringName, M.LanguageCode, M.CountryCode, M.CountryNo, M.Value });
    TClientDataSet* Forms = Nested(Header, QStringLiteral("DFM"));
    for (const auto& F : T.Forms) {
        Forms->Append();
        Set(*Forms, "UnitName", F.UnitName);
        Set(*Forms, "FormName", F.FormName);
        Forms->Post();
        // Fetched again for each form, after its Post, because the details hang on the form record
        // that is current now.
        TClientDataSet* Details = Nested(*Forms, QStringLiteral("DFMDetail"));
        for (const auto& D : F.Details)
            Details->AppendRecord(
                { D.ObjectName, D.PropertyType, D.ColumnNo, D.LanguageCode, D.CountryCode, D.CountryNo, D.Value });
    }
    return TJSONValue(TDatasetJSONConverter::DatasetToJSON(Header, QString(), true)).ToJSON();
}

// The rows keep the order of the vector; nothing is sorted here. The caller owns the dataset.
std::unique_ptr<TClientDataSet> DetailRowsDataSet(const std::vector<TTranslationDFMDetailRow>& Rows)
{
    auto D = std::make_unique<TClientDataSet>();
    AddDetailDefs(D->FieldDefs());
    D->CreateDataSet();
    D->SetLogChanges(false);
    for (const auto& R : Rows)
        D->AppendRecord(
            { R.ObjectName, R.PropertyType, R.ColumnNo, R.LanguageCode, R.CountryCode, R.CountryNo, R.Value });
    // Appending leaves the cursor at the last record, so it is moved back for a caller that reads
    // forward.
    D->First();
    return D;
}

} // namespace TranslationTableFile
