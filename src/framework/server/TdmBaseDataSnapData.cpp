// The data routines of the server module base: WHERE builders, parameter
// setters, key conditions, blob writes, new keys and master/detail folding.
#include "database/session/BaseDatabaseDM.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/TextMemo.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldValue.h"
#include "platform/sql/TSqlConnection.h"
#include <QBuffer>

#include <array>
#include <iterator>

namespace {
bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringList NameList(const QString &CommaList) { return ServerSQL::SplitList(CommaList); }

bool Listed(const QStringList &List, const QString &Name)
{
    for (const QString &n : List)
        if (SameName(n, Name))
            return true;
    return false;
}
}

// A blank condition is refused with false, so a builder that returns empty text for "no filter"
// can be passed straight in. The other Add methods return this result, so true tells their callers
// that a condition was really added.
bool TdmBaseDataSnap::AddWhere(const QString &Condition)
{
    if (Condition.trimmed().isEmpty())
        return false;
    WhereSQL << Condition;
    return true;
}

// A null parameter or one below MinValue means no filter. With MinValue 1, a value of 0 adds
// nothing, while 5 adds "Column=:ParamName". The value itself stays out of the text and is bound
// under the parameter's own name.
bool TdmBaseDataSnap::AddParamWhere(const QString &Column, const QString &ParamName, qint64 MinValue)
{
    if (IsParamNull(ParamName) || GetParamAsLargeInt(ParamName) < MinValue)
        return false;
    return AddWhere(Column + QStringLiteral("=:") + ParamName);
}

// Three states: null adds no condition, true compares with 'Y' and false with 'N'. The flag is
// written as a literal, so the statement gets no parameter for it.
bool TdmBaseDataSnap::AddYNParamWhere(const QString &Column, const QString &ParamName)
{
    if (IsParamNull(ParamName))
        return false;
    return AddWhere(Column + (GetParamAsBoolean(ParamName) ? QStringLiteral("='Y'") : QStringLiteral("='N'")));
}

// Column and Operator go into the statement text as given, so they must come from code and not
// from input; the value alone is bound. UseUpper raises only the parameter's side, so the column
// must hold upper-case text or be passed as an Upper expression.
bool TdmBaseDataSnap::AddOperatorParamWhere(const QString &Column, const QString &ParamName, const QString &Operator,
                                            bool UseUpper)
{
    if (GetParamAsString(ParamName).isEmpty())
        return false;
    return AddWhere(UseUpper ? QStringLiteral("%1 %2 Upper(:%3)").arg(Column, Operator, ParamName)
                             : QStringLiteral("%1 %2 :%3").arg(Column, Operator, ParamName));
}

bool TdmBaseDataSnap::AddValueListParamWhere(const QString &Column, const QString &ParamName)
{
    QVariantList values;
    for (const QString &v : NameList(GetParamAsString(ParamName)))
        values << v;
    // An empty list means no filter, not a filter that matches nothing.
    if (values.isEmpty())
        return false;
    // Each value is bound; the list never becomes SQL text.
    return AddWhere(ServerSQL::BoundValueList(Column, ParamName.toUpper() + QStringLiteral("_VL"), values, GeneratedParams));
}

namespace {
QVariantList ListValues(const QStringList &Items, bool Upper)
{
    QVariantList values;
    values.reserve(Items.size());
    for (const QString &v : Items)
        values << (Upper ? v.toUpper() : v);
    return values;
}

// A checked list of numbers as bound values: whole numbers as integers.
QVariantList NumberValues(const QString &List, int &Count)
{
    SQLProcs::ListToSQLSet(List, Count); // raises on an item that is not a number
    QVariantList values;
    for (const QString &v : NameList(List)) {
        bool isInt = false;
        const qint64 n = v.toLongLong(&isInt);
        // toLongLong refuses text such as 1.5 or a number beyond 64 bits; such an item is bound as
        // its text instead.
        values << (isInt ? QVariant(n) : QVariant(v));
    }
    return values;
}

// Wraps the column in Upper only when case is to be ignored and the column is not already stored
// in upper case. The values compared with it have to be upper-cased to match.
QString CompareColumn(const QString &Column, bool CaseInsensitive, bool ColumnIsUpper)
{
    return CaseInsensitive && !ColumnIsUpper ? QStringLiteral("Upper(%1)").arg(Column) : Column;
}
}

// Builds one comparison and returns empty text when there is nothing to compare, which AddWhere
// then skips. In and Not In with a value become lists of bound items in GeneratedParams; the other
// types go to StringCompareWhere, which is given the parameter's name as well as its value.
QString TdmBaseDataSnap::BuildStringCompareSQL(const QString &Column, const QString &ParamName, bool IsBlob,
                                               bool CaseInsensitive, bool ColumnIsUpper, int CompareType)
{
    // The two blank tests look only at the column, so they are built even when the parameter is
    // null.
    if (IsParamNull(ParamName) && CompareType != SQLProcs::scBlank && CompareType != SQLProcs::scNotBlank)
        return QString();
    const QString value = GetParamAsString(ParamName);
    if ((CompareType == SQLProcs::scIn || CompareType == SQLProcs::scNotIn) && !value.isEmpty()) {
        // The items are bound, upper-cased as the text form writes them.
        const bool negate = CompareType == SQLProcs::scNotIn;
        const QString list = ServerSQL::BoundInList(CompareColumn(Column, CaseInsensitive, ColumnIsUpper),
                                                    ParamName.toUpper() + QStringLiteral("_IN"),
                                                    ListValues(NameList(value), true), negate, GeneratedParams);
        // Not In also lets in rows whose column is NULL: in SQL, NULL compared with a list is
        // unknown, and such rows would drop out without the added test. The Or is put in
        // parentheses so that it stays one condition among others joined by And.
        if (list.isEmpty() || !negate)
            return list;
        return QStringLiteral("(%1 Or %2 Is NULL)").arg(list, Column);
    }
    return SQLProcs::StringCompareWhere(Column, value, CompareType, ColumnIsUpper, CaseInsensitive, IsBlob, ParamName,
                                        DatabaseDM().DBType());
}

bool TdmBaseDataSnap::AddStringCompareWhere(const QString &Column, const QString &ParamName, bool IsBlob,
                                            bool CaseInsensitive, bool ColumnIsUpper, int CompareType)
{
    // Zero or a negative type means that no comparison was chosen, so no condition is added.
    if (CompareType <= 0)
        return false;
    return AddWhere(BuildStringCompareSQL(Column, ParamName, IsBlob, CaseInsensitive, ColumnIsUpper, CompareType));
}

// Filters by one or several comma-separated values. One value takes the single comparison, with
// its full choice of compare types; several become either one bound list or a group of
// comparisons, and types that make no sense for a list raise.
bool TdmBaseDataSnap::AddListParamWhere(const QString &Column, const QString &ParamName,
                                        const QString &CompareTypeParamName, bool IsBlob, bool CaseInsensitive,
                                        bool ColumnIsUpper)
{
    // Without a compare type parameter, or with a null one, the values are compared for equality.
    const int compareType = CompareTypeParamName.isEmpty() || IsParamNull(CompareTypeParamName)
                                ? int(SQLProcs::scEqual)
                                : GetParamAsInteger(CompareTypeParamName);
    const QStringList values = NameList(GetParamAsString(ParamName));
    if (values.isEmpty() || compareType <= 0)
        return false;
    if (values.size() == 1)
        return AddStringCompareWhere(Column, ParamName, IsBlob, CaseInsensitive, ColumnIsUpper, compareType);
    const QString name = ParamName.toUpper() + QStringLiteral("_LS");
    // For several values, Equal means the same as In, and Not Equal the same as Not In. The items
    // are upper-cased only if CaseInsensitive is set, in step with CompareColumn, which wraps the
    // column under the same flag.
    switch (compareType) {
    case SQLProcs::scEqual:
    case SQLProcs::scIn:
    case SQLProcs::scNotEqual:
    case SQLProcs::scNotIn:
        return AddWhere(ServerSQL::BoundInList(CompareColumn(Column, CaseInsensitive, ColumnIsUpper), name,
                                               ListValues(values, CaseInsensitive),
                                               compareType == SQLProcs::scNotEqual || compareType == SQLProcs::scNotIn,
                                               GeneratedParams));
    case SQLProcs::scStartingWith:
    case SQLProcs::scContains:
    case SQLProcs::scNotStartingWith:
    case SQLProcs::scNotContaining: {
        // One comparison per value: a long group would outgrow Firebird's
        // statement text.
        if (values.size() > ServerSQL::MaxInListValues)
            throw Exception(QStringLiteral("Too many values in the list %1 (at most %2)")
                                .arg(ParamName)
                                .arg(ServerSQL::MaxInListValues));
        QStringList conditions;
        for (int i = 0; i < values.size(); ++i) {
            // The generated names count from 1: a parameter NAME with two values gives NAME_LS_1
            // and NAME_LS_2. The same name goes to StringCompareWhere, so the text and the entry
            // in GeneratedParams must be kept alike.
            const QString n = QStringLiteral("%1_%2").arg(name).arg(i + 1);
            GeneratedParams.insert(n, values[i]);
            conditions << QLatin1Char('(') +
                              SQLProcs::StringCompareWhere(Column, values[i], compareType, ColumnIsUpper,
                                                           CaseInsensitive, false, n, DatabaseDM().DBType()) +
                              QLatin1Char(')');
        }
        // Positive tests are joined by or, negative ones by and. For "not containing" A and B, a
        // row that contains only A must fail; joined by or, it would pass because it lacks B. The
        // outer parentheses keep the or group whole next to other conditions.
        const bool any = compareType == SQLProcs::scStartingWith || compareType == SQLProcs::scContains;
        return AddWhere(QLatin1Char('(') + conditions.join(any ? QStringLiteral(" or ") : QStringLiteral(" and ")) +
                        QLatin1Char(')'));
    }
    default:
        throw Exception(QStringLiteral("Only In, Not In, Is Equal To, Is Not Equal To are valid conditions for list"));
    }
}

// Hands back a set of bound values for the caller's own statement text, with the number of items
// in Count; the values themselves wait in GeneratedParams. With Numeric set, an item that is not a
// number raises.
void TdmBaseDataSnap::GetListParamAsSQLSet(const QString &ParamName, int &Count, QString &SQLSet, bool Numeric)
{
    const QString list = GetParamAsString(ParamName);
    if (list.trimmed().isEmpty()) {
        // Callers have to look at Count before they use the set, since standard SQL does not
        // accept an empty "()" after In.
        Count = 0;
        SQLSet = QStringLiteral("()");
        return;
    }
    const QVariantList values = Numeric ? NumberValues(list, Count) : ListValues(NameList(list), false);
    SQLSet = ServerSQL::BoundValueSet(ParamName.toUpper() + QStringLiteral("_SET"), values, GeneratedParams);
    Count = int(values.size());
}

// Replaces each %Name% placeholder, in any letter case, by a subselect for that kind of entry: 1
// for Phone, 2 for Fax, 3 for EMail. With TableAlias "a", the subselect is tied to the outer row
// by Agency_LinkNo=a.Agency_LinkNo. A placeholder with an empty Name is passed over.
QString TdmBaseDataSnap::ReplaceCommSubselects(const QString &SQL, const QString &TableAlias,
                                               const QString &ProfileNoColName, const TCommPlaceholder &Phone,
                                               const TCommPlaceholder &Fax, const TCommPlaceholder &EMail,
                                               bool SuppressAlias)
{
    // The names go into the statement text: plain identifiers only.
    SqlNames::CheckIdentifier(TableAlias, "table alias");
    if (!ProfileNoColName.isEmpty())
        SqlNames::CheckIdentifier(ProfileNoColName, "column");
    QString sql = SQL;
    const TCommPlaceholder *kinds[] = {&Phone, &Fax, &EMail};
    for (int kind = 1; kind <= 3; ++kind) {
        const TCommPlaceholder &p = *kinds[kind - 1];
        if (p.Name.isEmpty())
            continue;
        if (!p.Alias.isEmpty())
            SqlNames::CheckIdentifier(p.Alias, "column alias");
        // An excluded column keeps its name so the result has the same shape.
        QString value = QStringLiteral("NULL");
        if (!IsColumnExcluded(p.Name)) {
            // The dialect is the connection's.
            const QString action = Name() + QStringLiteral(":ReplaceCommSubselects");
            // The connection is held only while GetPPSQL runs. It is released by hand on both ways
            // out, so a new early exit between grab and release needs its own release.
            GrabDatabaseConnection(action);
            QString source;
            try {
                source = DatabaseDM().GetPPSQL(TableAlias, ProfileNoColName, kind);
            } catch (...) {
                ReleaseDatabaseConnection(action);
                throw;
            }
            ReleaseDatabaseConnection(action);
            value = QStringLiteral("(select CommValue from %1 where Agency_LinkNo=%2.Agency_LinkNo)").arg(source, TableAlias);
        }
        // The alias is left out on request, for places such as a Where clause where "As" is not
        // allowed.
        if (!p.Alias.isEmpty() && !SuppressAlias)
            value += QStringLiteral(" As ") + p.Alias;
        sql.replace(QLatin1Char('%') + p.Name + QLatin1Char('%'), value, Qt::CaseInsensitive);
    }
    return sql;
}

// Reads a field's current, old or new value, or the new one with the old as fallback. An
// unassigned value comes back as null here, so callers that must tell "not changed" from "set to
// null" have to ask the field itself.
QVariant TdmBaseDataSnap::FieldValueOfKind(TField &Field, int Kind)
{
    switch (Kind) {
    case fvtCurrent:
        return Field.Value();
    case fvtOld: {
        const QVariant v = Field.OldValue();
        return VarIsUnassigned(v) ? QVariant() : v;
    }
    case fvtNew: {
        const QVariant v = Field.NewValue();
        return VarIsUnassigned(v) ? QVariant() : v;
    }
    case fvtNewOrOld:
        return GetFieldValue(Field);
    default:
        throw Exception(QStringLiteral("fvt type (\"%1\") is not supported.").arg(Kind));
    }
}

// The value a delta row ends up with. An unassigned new value means the field was not changed, so
// the old one counts; a new value of null is a real change and is kept. Old 5 with new unassigned
// gives 5, old 5 with new null gives null.
QVariant TdmBaseDataSnap::GetFieldValue(TField &Field)
{
    const QVariant n = Field.NewValue();
    if (!VarIsUnassigned(n))
        return n;
    const QVariant o = Field.OldValue();
    return VarIsUnassigned(o) ? QVariant() : o;
}

namespace {
// Values leave the dataset in the form the SQL layer binds: currency as an
// exact amount, not as cents. Taken by value: most callers hand over a value
// read just for this, which then leaves without another copy.
QVariant BindValue(TField &Field, QVariant Stored)
{
    // Null and unassigned both leave as an invalid QVariant, so there is one form of null to bind.
    // The test must come first, because the conversions below would turn a null into a zero amount
    // or an empty date.
    if (VarIsNullOrUnassigned(Stored))
        return QVariant();
    if (Field.DataType() == ftCurrency)
        return FieldValue::CentsToString(Stored.toLongLong());
    if (Field.DataType() == ftDateTime || Field.DataType() == ftTimeStamp) {
        // The held wall clock: the drivers write a date-time's own date and
        // time, so it needs no local time made for it.
        return FieldValue::WallClock(Stored.toDateTime());
    }
    return Stored;
}

// A value to be written: text longer than its field is refused by name
// before the engine raises its own text. Only a value the client typed is
// checked; an unchanged one is what the table already holds.
QVariant WrittenValue(TField &Field, QVariant Stored, bool Typed = true)
{
    const int max = Field.Size();
    if (max > 0 && (Field.DataType() == ftString || Field.DataType() == ftWideString)) {
        // Mostly a text within its size already: measured in place and kept.
        if (Stored.typeId() == QMetaType::QString && static_cast<const QString *>(Stored.constData())->size() <= max)
            return Stored;
        if (Typed && !VarIsNullOrUnassigned(Stored)) {
            const QString text = Stored.toString();
            // QString::size counts UTF-16 units, in which a character outside the basic plane
            // takes two. The cheap count goes first, and only a text over the limit is counted by
            // character. With a limit of 10, a text of 11 units that holds one such pair has 10
            // characters and passes.
            if (text.size() > max && text.toUcs4().size() > max)
                throw Exception(TdmBaseDataSnap::ValueTooLongMessage(Field.FieldName(), max));
        }
    }
    return BindValue(Field, std::move(Stored));
}
}

QString TdmBaseDataSnap::ValueTooLongMessage(const QString &FieldName, int MaxLength)
{
    return QStringLiteral("Value too long for field %1 (at most %2 characters)").arg(FieldName).arg(MaxLength);
}

// Copies field values as they now stand in the dataset. The two name lists pair up by position, so
// they must have the same length and order.
void TdmBaseDataSnap::SetParamsFromFields(TModuleQuery &Query, TDataSet &Dataset, const QStringList &FieldNames,
                                          const QStringList &ParamNames)
{
    for (int i = 0; i < FieldNames.size(); ++i) {
        TField *f = Dataset.FieldByName(FieldNames[i]);
        Query.SetParam(ParamNames.value(i), WrittenValue(*f, f->Value()));
    }
    // Set last on purpose: if the lists also name an agency parameter, the session's agency
    // replaces what the row carried.
    SetAgencyParam(Query);
}

namespace {
// How a field's value is made ready to be written.
enum : char {
    kAsStored, // as the record holds it
    kWritten,  // text checked against its field's size, currency, date-times (WrittenValue)
};

// The parameters' field positions of the query, found again only when the
// dataset's fields differ from those they were found in.
const std::vector<int> &ParamFieldsOf(TModuleQuery &Query, TDataSet &Dataset)
{
    // Works in three steps, cheapest first. The same non-zero index serial and field count return
    // the kept positions at once; otherwise the kept names are compared with the fields at those
    // positions; only if that fails is each parameter looked up by name. The result belongs to the
    // query and changes with the next call for it.
    const QStringList &names = Query.ParamNames();
    const TFieldDefs::TNameIndex *index = Dataset.NameIndex();
    // Serial 0 stands for a dataset without a name index; it can't prove that the fields are the
    // same, so the names are compared on each call.
    const quint64 serial = index ? index->Serial : 0;
    if (serial != 0 && serial == Query.ParamFieldsSerial && Query.ParamFieldsCount == Dataset.FieldCount())
        return Query.ParamFields;
    // The equal field count is also what keeps the stored positions within range for Fields(at) in
    // the loop below.
    bool same = Query.ParamFieldsCount == Dataset.FieldCount() && Query.ParamFields.size() == size_t(names.size()) &&
                Query.ParamFieldNames.size() == names.size();
    for (qsizetype i = 0; same && i < names.size(); ++i) {
        const int at = Query.ParamFields[size_t(i)];
        same = at < 0 || Dataset.Fields(at)->FieldName() == Query.ParamFieldNames[i];
    }
    if (!same) {
        // -1 marks a parameter that has no field of its name; SetAllParamsFromFields passes over
        // it.
        Query.ParamFields.assign(size_t(names.size()), -1);
        Query.ParamFieldNames = QStringList();
        Query.ParamFieldNames.reserve(names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            TField *f = Dataset.FindField(names[i]);
            if (f)
                Query.ParamFields[size_t(i)] = f->Index();
            Query.ParamFieldNames << (f ? f->FieldName() : QString());
        }
        Query.ParamFieldsCount = Dataset.FieldCount();
    }
    // Kinds are worked out again even when the positions are kept, since equal names don't prove
    // equal types and sizes.
    Query.ParamKinds.assign(Query.ParamFields.size(), kAsStored);
    for (size_t i = 0; i < Query.ParamFields.size(); ++i) {
        const int at = Query.ParamFields[i];
        if (at < 0)
            continue;
        const TField &f = *Dataset.Fields(at);
        // These are the types that WrittenValue checks or converts. For the rest it would only
        // turn a null into an invalid value, which SetAllParamsFromFields does itself without the
        // call. A type newly handled in BindValue must be added here too, or whole-row saves would
        // bind it unconverted.
        if (f.DataType() == ftCurrency || f.DataType() == ftDateTime || f.DataType() == ftTimeStamp ||
            (f.Size() > 0 && (f.DataType() == ftString || f.DataType() == ftWideString)))
            Query.ParamKinds[i] = kWritten;
    }
    Query.ParamFieldsSerial = serial;
    return Query.ParamFields;
}
}

// The fast way to bind a whole row: positions and kinds are found once by ParamFieldsOf and reused
// for later rows. The values are written straight into the query's storage, one slot for each
// parameter, in the order of its names.
void TdmBaseDataSnap::SetAllParamsFromFields(TModuleQuery &Query, TDataSet &Dataset)
{
    const std::vector<int> &fields = ParamFieldsOf(Query, Dataset);
    // The row's values read at once into the query's own, then made ready
    // in place: most go as they are stored.
    QVariant *values = Query.RowValues(fields);
    Dataset.GetFieldValues(fields, values);
    const std::vector<char> &kinds = Query.ParamKinds;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] < 0)
            continue;
        QVariant &v = values[i];
        if (kinds[i] == kWritten)
            v = WrittenValue(*Dataset.Fields(fields[i]), std::move(v));
        else if (v.isValid() && VarIsNullOrUnassigned(v))
            v = QVariant();
    }
    SetAgencyParam(Query);
}

void TdmBaseDataSnap::SetParamsFromSameFields(TModuleQuery &Query, TDataSet &Dataset, const QStringList &Names)
{
    SetParamsFromFields(Query, Dataset, Names, Names);
}

void TdmBaseDataSnap::SetParamsFromSameDeltaFields(TModuleQuery &Query, TDataSet &Delta, const QStringList &Names)
{
    SetParamsFromDeltaFields(Query, Delta, Names, Names);
}

// Limits a query to the branches the user may see. False means that no condition was added and the
// rows are not restricted by branch, either because the application type has no such limit or
// because the user's rights don't set one.
bool TdmBaseDataSnap::AddBranchRestrictionWhere(const QString &Column)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    QString list;
    if (dm.AppType() == 1) {
        const QString allowed = dm.KDVUserPermissions().AllowBranchList.trimmed();
        // An empty list counts as all branches here, the same as "*".
        if (allowed.isEmpty() || allowed == QLatin1String("*"))
            return false;
        list = allowed;
    } else if (dm.AppType() == 2000) {
        if (!dm.QMUserPermissions().UseBranchRestrictions())
            return false;
        list = dm.QMUserPermissions().AllowedBranchesCommaText();
    } else {
        return false;
    }
    // Branch numbers only: anything else raises before it reaches the SQL.
    int count = 0;
    return AddWhere(ServerSQL::BoundValueList(Column, QStringLiteral("BRANCH_RS"), NumberValues(list, count),
                                              GeneratedParams));
}

// Like SetParamsFromFields, but for a delta: an unchanged field supplies its old value, so an
// update can write all the listed columns whichever of them the client touched. The last argument
// limits the length check to fields that really have a new value.
void TdmBaseDataSnap::SetParamsFromDeltaFields(TModuleQuery &Query, TDataSet &Delta, const QStringList &FieldNames,
                                               const QStringList &ParamNames)
{
    for (int i = 0; i < FieldNames.size(); ++i) {
        TField *f = Delta.FieldByName(FieldNames[i]);
        Query.SetParam(ParamNames.value(i), WrittenValue(*f, GetFieldValue(*f), !VarIsUnassigned(f->NewValue())));
    }
    SetAgencyParam(Query);
}

// Starts from the query's parameters instead of a list of fields: each one not excepted must have
// a field of the same name in the delta. AGENCY_LINKNO is left out of the loop because
// SetAgencyParam supplies it from the session.
void TdmBaseDataSnap::SetParamsFromDeltaExcept(TModuleQuery &Query, TDataSet &Delta, const QString &ExceptNames)
{
    const QStringList except = NameList(ExceptNames);
    for (const QString &n : Query.ParamNames()) {
        if (Listed(except, n) || n == QLatin1String("AGENCY_LINKNO"))
            continue;
        TField *f = Delta.FieldByName(n);
        Query.SetParam(n, WrittenValue(*f, GetFieldValue(*f), !VarIsUnassigned(f->NewValue())));
    }
    SetAgencyParam(Query);
}

// Binds the values the row had before the change, as needed to find it by its former contents.
// Parameters without a matching field are left alone, and no length is checked because old values
// come from the table.
void TdmBaseDataSnap::SetParamsFromOldValues(TModuleQuery &Query, TDataSet &Delta)
{
    for (const QString &n : Query.ParamNames())
        if (TField *f = Delta.FindField(n))
            Query.SetParam(n, BindValue(*f, FieldValueOfKind(*f, fvtOld)));
    SetAgencyParam(Query);
}

namespace {
// Where AGENCYNO and AGENCY_LINKNO sit among a statement's names (-1: not
// there). Asked for every saved row: the thread's recent name lists are
// found by the address of their shared names; an entry holds its list.
std::array<qsizetype, 2> AgencyParamsOf(const QStringList &Names)
{
    // The copy held in Names makes the address a valid key. It keeps the shared buffer alive, so
    // no other list can get that address, and a list that is changed while shared moves to a
    // buffer of its own. Holding only the pointer would give wrong positions once the memory was
    // reused.
    struct TEntry
    {
        QStringList Names;
        std::array<qsizetype, 2> At{-1, -1};
        bool Made = false;
    };
    // Each thread has its own 32 entries, so no lock is needed. They are overwritten in turn, the
    // oldest first.
    thread_local TEntry kept[32];
    thread_local unsigned next = 0;
    for (const TEntry &e : kept)
        if (e.Made && e.Names.constData() == Names.constData() && e.Names.size() == Names.size())
            return e.At;
    static const QString agencyNo = QStringLiteral("AGENCYNO");
    static const QString agencyLinkNo = QStringLiteral("AGENCY_LINKNO");
    TEntry &e = kept[next];
    next = (next + 1) % std::size(kept);
    // Cleared until the entry is complete, so that a failure halfway can't leave new positions
    // matched with the old list.
    e.Made = false;
    e.At = {Names.indexOf(agencyNo), Names.indexOf(agencyLinkNo)};
    e.Names = Names;
    // Empty lists are not kept: they may share one address or have none, so it identifies nothing.
    e.Made = !Names.isEmpty();
    return e.At;
}
}

// Both AGENCYNO and AGENCY_LINKNO receive the session's agency number, whichever of them the
// statement has. The result tells whether it has either. The parameter setters call this last, so
// that no row value can stand in for the session's agency.
bool TdmBaseDataSnap::SetAgencyParam(TModuleQuery &Query)
{
    // Runs for every saved row: the names are upper case already.
    bool found = false;
    for (const qsizetype at : AgencyParamsOf(Query.ParamNames())) {
        if (at >= 0) {
            Query.SetParamAt(int(at), DatabaseDM().AgencyNo());
            found = true;
        }
    }
    return found;
}

// Turns "RECNO" with AddAgency into "RECNO=:RECNO and AGENCY_LINKNO=:AGENCY_LINKNO". An agency
// column already in KeyFields is not added twice. The key names double as parameter names, and the
// caller must bind them.
QString TdmBaseDataSnap::BuildKeyWhereSQL(const QString &KeyFields, bool AddAgency)
{
    QStringList keys = NameList(KeyFields);
    if (AddAgency && !Listed(keys, QStringLiteral("AGENCY_LINKNO")))
        keys << QStringLiteral("AGENCY_LINKNO");
    QStringList parts;
    for (const QString &k : keys)
        parts << k + QStringLiteral("=:") + k;
    return parts.join(QStringLiteral(" and "));
}

// Writes one blob column with an update of its own, and only if the delta changed it. The row must
// already be in the table under its key, so for a new record this has to run after the insert.
void TdmBaseDataSnap::UpdateBlobField(TDataSet &Delta, TField &Field, bool AddAgency, const QString &KeyFields,
                                      const QString &TableName)
{
    if (!DatasetProcs::DeltaFieldModified(Field))
        return;
    const QVariant value = GetFieldValue(Field);
    const QString where = BuildKeyWhereSQL(KeyFields, AddAgency);
    const QString column = Field.FieldName();
    // A null is written into the text, so that form has no parameter for the column; this is why
    // the value is bound below only when there is one.
    UpdateBlobQuery.SetSQL(value.isNull() ? QStringLiteral("update %1 set %2=NULL where %3").arg(TableName, column, where)
                                          : QStringLiteral("update %1 set %2=:%2 where %3").arg(TableName, column, where));
    if (AddAgency)
        UpdateBlobQuery.SetParam(QStringLiteral("AGENCY_LINKNO"), DatabaseDM().AgencyNo());
    for (const QString &k : NameList(KeyFields)) {
        if (SameName(k, QStringLiteral("AGENCY_LINKNO")))
            continue;
        // The new key value counts before the old one, so a key just assigned to an inserted row
        // is found.
        TField *kf = Delta.FieldByName(k);
        UpdateBlobQuery.SetParam(k, BindValue(*kf, GetFieldValue(*kf)));
    }
    if (!value.isNull())
        UpdateBlobQuery.SetParam(column, value);
    LogQueryStart(UpdateBlobQuery);
    LogQueryParams(UpdateBlobQuery);
    ExecuteQuery(UpdateBlobQuery);
}

// Settles the key of the delta's current row. An inserted row with a key of 0 or less draws a new
// one; a changed row keeps its own. True means RecNo holds a usable key; for a deleted row the
// result is false and RecNo is not touched. For example, an inserted row with key -1 may draw 501,
// and its inserted nested rows then get 501 in ParentLinkFieldName.
bool TdmBaseDataSnap::GetOrAssignRecNo(TClientDataSet &Delta, const QString &KeyFieldName,
                                       const QString &ParentLinkFieldName, qint64 &RecNo, const QString &GeneratorName,
                                       const QString &Table)
{
    const TUpdateStatus status = Delta.UpdateStatus();
    TField *key = Delta.FieldByName(KeyFieldName);
    bool result = false;
    if (status == usInserted && key->AsLargeInt() <= 0) {
        RecNo = DatabaseDM().TakeGeneratorKey(GeneratorName);
        DatasetProcs::SetRowKey(Delta, *key, RecNo);
        result = true;
    } else if (status != usDeleted) {
        // An inserted row that already has a positive key got it from the client, so it must be
        // shown to be one this session drew, or be checked against the table, before it is used.
        if (status == usInserted)
            RequireDrawnKey(GeneratorName, key->AsLargeInt(), Table, KeyFieldName);
        RecNo = key->AsLargeInt();
        result = RecNo > 0;
    }
    if (result && !ParentLinkFieldName.isEmpty()) {
        // Most nested tables of a saved row are empty: no dataset is opened for them.
        for (int i = 0; i < Delta.FieldCount(); ++i)
            if (Delta.Fields(i)->DataType() == ftDataSet && DatasetProcs::NestedRowsStored(Delta, i))
                if (TClientDataSet *nested = static_cast<TDataSetField *>(Delta.Fields(i))->NestedDataSet())
                    DatasetProcs::AssignInsertedRowKeys(*nested, ParentLinkFieldName, true, RecNo);
    }
    return result;
}

// Returns quietly if the session's data module drew this key from the generator. Otherwise a given
// Table lets RequireAgencyRow decide by the stored row, and without a Table the key is refused.
// The wording is the same either way.
void TdmBaseDataSnap::RequireDrawnKey(const QString &GeneratorName, qint64 Key, const QString &Table,
                                      const QString &KeyColumn)
{
    if (DatabaseDM().DrewGeneratorKey(TextMemo::Upper(GeneratorName), Key))
        return;
    const QString refusal = QStringLiteral("Invalid Record Number");
    if (Table.isEmpty())
        throw Exception(refusal);
    RequireAgencyRow(LookupTransaction(QStringLiteral("RequireDrawnKey")), Table, KeyColumn, Key, refusal);
}

// Decrypts into a field of Target's current row, as text or as bytes depending on the target
// field's type. A null source changes nothing and doesn't put the row into edit mode. Edit and
// Post happen in here, so edits the caller has pending in that row are posted along.
void TdmBaseDataSnap::DecryptFields(TField &SourceField, TDataSet &Target, const QString &TargetFieldName)
{
    if (SourceField.IsNull())
        return;
    TField *target = Target.FieldByName(TargetFieldName);
    Target.Edit();
    if (IsTextFieldType(target->DataType())) {
        target->SetAsString(DatabaseDM().DecryptField(SourceField));
    } else if (target->DataType() == ftBlob) {
        QByteArray plain;
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        DatabaseDM().DecryptFieldToStream(SourceField, buffer);
        target->SetAsBytes(plain);
    } else {
        // Ends the edit begun above before raising, so the dataset is not left in edit mode.
        Target.Cancel();
        throw Exception(QStringLiteral("DecryptFields: Unsupported Field Type"));
    }
    Target.Post();
}

// Source and target fields are in the same row of Dataset. The walk moves the cursor and leaves it
// at the end.
void TdmBaseDataSnap::DecryptDatasetFields(TClientDataSet &Dataset, const QString &SourceFieldName,
                                           const QString &TargetFieldName)
{
    for (Dataset.First(); !Dataset.Eof(); Dataset.Next())
        DecryptFields(*Dataset.FieldByName(SourceFieldName), Dataset, TargetFieldName);
}

// Finds the row of Target with Source's key values, or copies one in. True means the row is there,
// so the caller can go on to its nested tables. This is how repeated master columns of a join end
// up as a single record.
bool TdmBaseDataSnap::CheckAddRecord(TDataSet &Source, TClientDataSet &Target, bool IsParentLevel,
                                     const QString &ExcludeCols, const QString &KeyFields,
                                     std::vector<qint32> &FieldMap, const QString &Prefix)
{
    const QStringList keys = NameList(KeyFields);
    // FindKey searches by the index fields. An index the caller has set is kept, so it must begin
    // with the key fields in the same order.
    if (Target.IndexFieldNames().isEmpty())
        Target.SetIndexFieldNames(keys.join(QLatin1Char(';')));
    QVariantList keyValues;
    bool anyKey = false;
    for (const QString &k : keys) {
        TField *f = FindSourceField(Source, Prefix, k);
        if (!f)
            throw Exception(ClassName() + QStringLiteral(".CheckAddRecord: Key Field Not Found: ") + k);
        QVariant v = f->Value();
        // At a parent level a null text key is looked up as empty text.
        if (v.isNull() && IsParentLevel && IsTextFieldType(f->DataType()))
            v = QString();
        anyKey = anyKey || !v.isNull();
        keyValues << v;
    }
    // Below the parent level, a key that is null throughout means the join found no row here, so
    // none is added.
    if (!anyKey && !IsParentLevel)
        return false;
    try {
        if (Target.FindKey(keyValues))
            return true;
    } catch (const Exception &e) {
        LogMessage(ClassName() + QStringLiteral(".CheckAddRecord: Error setting Target Lookup Key, IndexFieldNames=%1, "
                                                "KeyName=%2, KeyValue=%3")
                                     .arg(Target.IndexFieldNames(), KeyFields, keyValues.value(0).toString()),
                   2);
        throw;
    }
    const QStringList exclude = NameList(ExcludeCols);
    return DatasetProcs::CopyDatasetRecord(Source, Target, ColumnList(exclude), QString(), Prefix, true, false, FieldMap);
}

Misc::ParseStr TdmBaseDataSnap::ColumnList(const QStringList &Names)
{
    Misc::ParseStr list;
    list.Parse(Names.join(QLatin1Char(',')), QStringLiteral(","));
    return list;
}

// False only when each key column exists and is null, or when KeyFields is empty. This is how a
// left join's missing side is told from a real row.
bool TdmBaseDataSnap::AnyKeyValue(TDataSet &Source, const QString &KeyFields, const QString &Prefix)
{
    for (const QString &k : NameList(KeyFields))
        if (TField *f = FindSourceField(Source, Prefix, k); !f || !f->IsNull())
            return true; // a missing column is reported by CheckAddRecord
    return false;
}

// Tries the prefix at full length and then one character shorter each time, before the plain name.
// With prefix ABC and name NO the order is ABC_NO, AB_NO, A_NO, NO, so the most specific column
// wins. Lengthening a prefix or adding a column can therefore change which one is picked.
TField *TdmBaseDataSnap::FindSourceField(TDataSet &Source, const QString &Prefix, const QString &Name)
{
    for (qsizetype len = Prefix.size(); len > 0; --len)
        if (TField *f = Source.FindField(Prefix.left(len) + QLatin1Char('_') + Name))
            return f;
    return Source.FindField(Name);
}

// Folds the flat rows of a join into Target and its nested tables. Each row walks down the levels,
// finding or adding its record at each. Rows (M1,C1), (M1,C2) and (M2,null) give two master
// records, M1 with two nested rows and M2 with none.
void TdmBaseDataSnap::ProcessMasterDetailQuery(TModuleQuery &Query, TClientDataSet &Target, const QString &SQL,
                                               const QString &MasterKeyFields, const QStringList &Levels,
                                               const QString &ExcludeCols, bool Nested, bool AllowCancel,
                                               qint64 FirstRow, qint64 LastRow, qint64 TopRows, const TParams *Params,
                                               bool CheckAgency)
{
    struct TLevel
    {
        QString NestedField;
        QString KeyFields;
        std::vector<qint32> FieldMap;
    };
    std::vector<TLevel> levels;
    // Level 0 is Target itself: it has no nested field, and so no column prefix either.
    levels.push_back({QString(), MasterKeyFields, {}});
    for (const QString &l : Levels) {
        const qsizetype comma = l.indexOf(QLatin1Char(','));
        // A level reads "field,key,key": "ITEMS,RECNO,LINENO" gives the nested field ITEMS with
        // the keys "RECNO,LINENO". Without a comma there are no keys, and its rows are added
        // without a search for an existing one.
        levels.push_back({(comma < 0 ? l : l.left(comma)).trimmed(), comma < 0 ? QString() : l.mid(comma + 1).trimmed(), {}});
    }
    if (!SQL.isEmpty())
        Query.SetSQL(SQL);
    AssignQueryParams(Query, Params, CheckAgency);
    LogQueryStart(Query);
    LogQueryParams(Query);
    qint64 taken = 0;
    try {
        OpenQuery(Query, AllowCancel);
        LogQueryExecutionTime(Query);
        if (Query.Eof()) {
            Query.Close();
            return;
        }
        LogMessage(ClassName() + QStringLiteral(".ProcessMasterDetailQuery processing results."), 0);
        TQueryResultDataSet &rows = *Query.Rows();
        qint64 rowNo = 0;
        for (; !rows.Eof(); rows.Next()) {
            ++rowNo;
            // The limits count joined rows from 1, not master records, and 0 turns a limit off.
            // FirstRow 11 with LastRow 20 takes rows 11 to 20; TopRows 5 on top of that stops
            // after row 15. A cut can thus fall in the middle of a master's details.
            if (FirstRow > 0 && rowNo < FirstRow)
                continue;
            if ((LastRow > 0 && rowNo > LastRow) || (TopRows > 0 && taken >= TopRows))
                break;
            ++taken;
            TClientDataSet *target = &Target;
            for (size_t i = 0; i < levels.size(); ++i) {
                TLevel &lv = levels[i];
                if (i > 0) {
                    if (lv.NestedField.isEmpty())
                        continue;
                    TField *nf = target->FieldByName(lv.NestedField);
                    // The nested dataset belongs to the current row of the level above, so that
                    // level must have just been found or added. NestedField must name a dataset
                    // field, as the cast doesn't check it.
                    target = static_cast<TDataSetField *>(nf)->NestedDataSet();
                }
                // True when a further nested level follows; CheckAddRecord then keeps the row even
                // if its key is null.
                const bool parent = Nested && i + 1 < levels.size() && !levels[i + 1].NestedField.isEmpty();
                bool found;
                if (lv.KeyFields.isEmpty()) {
                    // A left join without a child row gives only nulls: no row then.
                    const int before = target->RecordCount();
                    // Nothing reports whether a row was added, so the record count before and
                    // after tells.
                    DatasetProcs::CopyDatasetRecord(rows, *target, ColumnList(NameList(ExcludeCols)), QString(), lv.NestedField,
                                                    false, false, lv.FieldMap);
                    found = target->RecordCount() > before;
                } else if (i > 0 && !AnyKeyValue(rows, lv.KeyFields, lv.NestedField)) {
                    // A left join without a row at this level: the parent keeps an empty nested table.
                    found = false;
                } else {
                    found = CheckAddRecord(rows, *target, parent || i == 0, ExcludeCols, lv.KeyFields, lv.FieldMap,
                                           lv.NestedField);
                }
                // Without a row at this level there is nothing for deeper levels to hang on, so
                // the rest of them are skipped for this joined row.
                if (!found)
                    break;
            }
            if (AllowCancel)
                CheckCancelQuery(int(rowNo));
        }
    } catch (...) {
        // An error or a cancelled query closes the cursor before it goes on to the caller; rows
        // already folded stay in Target.
        Query.Close();
        throw;
    }
    Query.Close();
    LogMessage(ClassName() + QStringLiteral(".ProcessMasterDetailQuery processing completed, %1 records processed.").arg(taken), 0);
}
