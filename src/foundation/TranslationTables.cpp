/*
 * Holds translation rows in key order and converts them from and to a JSON dataset. The insert
 * methods find their place by binary search, so the lists must already be sorted; Read ensures
 * this by calling SortAll after filling them in file order. Write emits the same layout that Read
 * takes in, with the whole table as one header row and the lists nested in it.
 */
#include "foundation/TranslationTables.h"

#include "platform/Exception.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <algorithm>
#include <tuple>

namespace {

// The keys are tuples of references into the row, so they cost no string copies but must not
// outlive it. The order of the members sets the sort order.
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

// A new row goes behind those with an equal key: adding 2 to 1, 2, 2, 3 puts it just before the 3.
// The search ends before R is moved from, since the comparison still reads it.
template <typename Row, typename Key>
typename std::vector<Row>::iterator InsertSorted(std::vector<Row>& Rows, Row R, Key K)
{
    auto Pos = std::upper_bound(Rows.begin(), Rows.end(), R, [&](const Row& A, const Row& B) { return K(A) < K(B); });
    return Rows.insert(Pos, std::move(R));
}

// Rows with equal keys keep their order, which matches how InsertSorted places them.
template <typename Row, typename Key> void SortRows(std::vector<Row>& Rows, Key K)
{
    std::stable_sort(Rows.begin(), Rows.end(), [&](const Row& A, const Row& B) { return K(A) < K(B); });
}

} // namespace

void TTranslationTable::InsertLanguage(TTranslationLanguageRow Row)
{
    InsertSorted(Languages, std::move(Row), LanguageKey);
}
void TTranslationTable::InsertMsg(TTranslationMsgRow Row) { InsertSorted(Msgs, std::move(Row), MsgKey); }
// The reference points into the Forms vector, so a later InsertForm or a sort can leave it
// dangling or on another form. Finish adding details through it first.
TTranslationDFMRow& TTranslationTable::InsertForm(TTranslationDFMRow Row)
{
    return *InsertSorted(Forms, std::move(Row), FormKey);
}
// The details are a sorted list of their own in each form; the key holds no form name for that
// reason.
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

// A missing list, or a value that is no array, reads as an empty one.
QJsonArray RowsOf(const QJsonObject& Row, const QString& Name) { return Row.value(Name).toArray(); }

[[noreturn]] void Fail(const QString& Why) { throw Exception("TranslationTableFile.Read: " + Why); }

// The size only describes the column in the metadata; Write does not cut values to it.
QJsonObject StringField(int Size) { return QJsonObject { { "type", "string" }, { "size", Size } }; }
QJsonObject TypedField(const char* Type) { return QJsonObject { { "type", Type } }; }

} // namespace

// Throws only when the outer structure is absent. Missing or wrongly typed members become empty
// strings or 0, and the metadata section is not looked at.
TTranslationTable Read(const QByteArray& Json)
{
    QJsonParseError Err;
    const QJsonDocument Doc = QJsonDocument::fromJson(Json, &Err);
    if (Doc.isNull() || !Doc.isObject())
        Fail("not a JSON object: " + Err.errorString());
    const QJsonObject Dataset = Doc.object().value("dataset").toObject();
    const QJsonObject Data = Dataset.value("data").toObject();
    if (Data.isEmpty())
        Fail("no data section");
    // Takes the first entry under "data" whatever its name is, and below only the first row of it.
    const QJsonArray Headers = Data.begin()->toArray();
    if (Headers.isEmpty())
        Fail("no header row");
    const QJsonObject H = Headers.first().toObject();

    TTranslationTable T;
    T.AppName = H.value("AppName").toString();
    T.Version = H.value("Version").toString();
    // A missing or unreadable date gives an invalid QDate, which Write leaves out again.
    T.Date = QDate::fromString(H.value("Date").toString(), Qt::ISODate);
    for (const auto& V : RowsOf(H, "Language")) {
        const QJsonObject O = V.toObject();
        // Values are given by position, so their order has to follow the members of the row type;
        // two swapped strings would compile unnoticed.
        T.Languages.push_back({ O.value("CountryNo").toInt(), O.value("LanguageCode").toString(),
            O.value("CountryCode").toString(), O.value("LanguageName").toString(), O.value("CountryName").toString() });
    }
    for (const auto& V : RowsOf(H, "Msg")) {
        const QJsonObject O = V.toObject();
        T.Msgs.push_back(
            { O.value("UnitName").toString(), O.value("StringName").toString(), O.value("LanguageCode").toString(),
                O.value("CountryCode").toString(), O.value("CountryNo").toInt(), O.value("Value").toString() });
    }
    for (const auto& V : RowsOf(H, "DFM")) {
        const QJsonObject O = V.toObject();
        TTranslationDFMRow F { O.value("UnitName").toString(), O.value("FormName").toString(), {} };
        for (const auto& D : RowsOf(O, "DFMDetail")) {
            const QJsonObject R = D.toObject();
            F.Details.push_back({ R.value("ObjectName").toString(), R.value("PropertyType").toString(),
                R.value("ColumnNo").toInt(), R.value("LanguageCode").toString(), R.value("CountryCode").toString(),
                R.value("CountryNo").toInt(), R.value("Value").toString() });
        }
        T.Forms.push_back(std::move(F));
    }
    // The file may list rows in any order, while later inserts search by key.
    T.SortAll();
    return T;
}

// Builds the metadata first, then the rows, and joins both under "dataset". The field names must
// agree in the metadata, the rows and Read, as nothing else ties them together.
QByteArray Write(const TTranslationTable& T)
{
    const QJsonObject DetailMeta { { "ObjectName", StringField(64) }, { "PropertyType", StringField(64) },
        { "ColumnNo", TypedField("integer") }, { "LanguageCode", StringField(10) }, { "CountryCode", StringField(10) },
        { "CountryNo", TypedField("integer") }, { "Value", TypedField("memo") } };
    const QJsonObject Meta { { "AppName", StringField(64) }, { "Version", StringField(64) },
        { "Date", TypedField("date") },
        { "Language",
            QJsonObject { { "CountryNo", TypedField("integer") }, { "LanguageCode", StringField(10) },
                { "CountryCode", StringField(10) }, { "LanguageName", StringField(64) },
                { "CountryName", StringField(64) } } },
        { "Msg",
            QJsonObject { { "UnitName", StringField(64) }, { "StringName", StringField(64) },
                { "LanguageCode", StringField(10) }, { "CountryCode", StringField(10) },
                { "CountryNo", TypedField("integer") }, { "Value", TypedField("memo") } } },
        { "DFM",
            QJsonObject {
                { "UnitName", StringField(64) }, { "FormName", StringField(64) }, { "DFMDetail", DetailMeta } } } };

    QJsonArray Languages, Msgs, Forms;
    for (const auto& L : T.Languages)
        Languages.append(QJsonObject { { "CountryNo", L.CountryNo }, { "LanguageCode", L.LanguageCode },
            { "CountryCode", L.CountryCode }, { "LanguageName", L.LanguageName }, { "CountryName", L.CountryName } });
    for (const auto& M : T.Msgs)
        Msgs.append(QJsonObject { { "UnitName", M.UnitName }, { "StringName", M.StringName },
            { "LanguageCode", M.LanguageCode }, { "CountryCode", M.CountryCode }, { "CountryNo", M.CountryNo },
            { "Value", M.Value } });
    for (const auto& F : T.Forms) {
        QJsonArray Details;
        for (const auto& D : F.Details)
            Details.append(QJsonObject { { "ObjectName", D.ObjectName }, { "PropertyType", D.PropertyType },
                { "ColumnNo", D.ColumnNo }, { "LanguageCode", D.LanguageCode }, { "CountryCode", D.CountryCode },
                { "CountryNo", D.CountryNo }, { "Value", D.Value } });
        QJsonObject O { { "UnitName", F.UnitName }, { "FormName", F.FormName } };
        // Empty lists are omitted here and below; RowsOf turns the absent member back into an
        // empty list.
        if (!Details.isEmpty())
            O.insert("DFMDetail", Details);
        Forms.append(O);
    }
    QJsonObject Header { { "AppName", T.AppName }, { "Version", T.Version } };
    if (T.Date.isValid())
        Header.insert("Date", T.Date.toString(Qt::ISODate));
    if (!Languages.isEmpty())
        Header.insert("Language", Languages);
    if (!Msgs.isEmpty())
        Header.insert("Msg", Msgs);
    if (!Forms.isEmpty())
        Header.insert("DFM", Forms);
    const QJsonObject Dataset { { "tableName", "Translation" }, { "metaData", QJsonObject { { "Translation", Meta } } },
        { "data", QJsonObject { { "Translation", QJsonArray { Header } } } }, { "childDatasetNameAppend", "CDS" } };
    // QJsonObject keeps its members sorted by name, so equal tables give equal bytes whatever
    // order the members were inserted in.
    return QJsonDocument(QJsonObject { { "dataset", Dataset } }).toJson(QJsonDocument::Indented);
}

} // namespace TranslationTableFile
