/*
 * Reads an open SQL result as a forward-only dataset. Both constructors settle whether a first row
 * exists and then call Init, which fixes one field type per column. From then on Next steps the
 * shared result, and GetFieldData converts the current row's value to the type fixed for its
 * column. The result is held by reference, so it must outlive the dataset, and stepping it
 * elsewhere would move this cursor too.
 */
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/FieldValue.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include <QDateTime>

TQueryResultDataSet::TQueryResultDataSet(TSqlResult &Result, const TTypeHint &Hint) : m_result(Result)
{
    m_eof = !m_result.Next();
    Init(Hint);
}

// For a caller that has already stepped the result: another Next here would lose its first row.
TQueryResultDataSet::TQueryResultDataSet(TSqlResult &Result, bool HasRow, const TTypeHint &Hint) : m_result(Result)
{
    m_eof = !HasRow;
    Init(Hint);
}

// Needs m_eof set beforehand: it decides whether a row counts as read and whether a value may be
// looked at for its type.
void TQueryResultDataSet::Init(const TTypeHint &Hint)
{
    m_rowsRead = m_eof ? 0 : 1;
    TFieldDefs defs;
    for (int i = 0; i < m_result.ColumnCount(); ++i) {
        const QString name = m_result.ColumnName(i);
        TFieldType t = Hint ? Hint(name) : ftUnknown;
        // A hint of ftDataSet is passed over like a missing one, since a result column holds a
        // plain value.
        if (t == ftUnknown || t == ftDataSet)
            t = TypeOfColumn(m_result.Column(i));
        // With no row there is no value to judge by, so an undescribed column becomes text.
        if (t == ftUnknown)
            t = m_eof ? ftString : TypeOfValue(m_result.Value(i));
        defs.Add(name, t, t == ftString ? m_result.Column(i).Size : 0);
        // Kept in column order, because GetFieldData looks the type up by the field's index.
        m_types.push_back(t);
    }
    BuildFields(defs);
}

TFieldType TQueryResultDataSet::TypeOfColumn(const TSqlColumn &Column)
{
    // The same types the values of such a column are read as.
    switch (Column.Type) {
    case TSqlColumnType::Boolean: return ftBoolean;
    case TSqlColumnType::SmallInt: case TSqlColumnType::Integer: case TSqlColumnType::BigInt: return ftLargeint;
    // Scale 0 is read as a whole number and scale 2 as a float; a negative scale leaves the choice
    // to the first row's value.
    case TSqlColumnType::Numeric: return Column.Scale < 0 ? ftUnknown : Column.Scale == 0 ? ftLargeint : ftFloat;
    case TSqlColumnType::Float: case TSqlColumnType::Double: return ftFloat;
    case TSqlColumnType::Char: case TSqlColumnType::VarChar: case TSqlColumnType::Text: return ftString;
    case TSqlColumnType::Blob: return ftBlob;
    case TSqlColumnType::Date: return ftDate;
    case TSqlColumnType::Time: return ftTime;
    case TSqlColumnType::DateTime: return ftDateTime;
    case TSqlColumnType::Other: break;
    }
    return ftUnknown;
}

TFieldType TQueryResultDataSet::TypeOfValue(const QVariant &Value)
{
    // Checked before the switch, whose cases are built-in Qt types only; a decimal would otherwise
    // end up as text. Scale 0 gives ftLargeint, scale 2 gives ftFloat.
    if (Value.canConvert<TSqlDecimal>() && Value.userType() == qMetaTypeId<TSqlDecimal>())
        return Value.value<TSqlDecimal>().Scale() == 0 ? ftLargeint : ftFloat;
    switch (Value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
        return ftInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    // An invalid variant also lands here and makes the column text.
    default:
        return ftString;
    }
}

void TQueryResultDataSet::First()
{
    if (m_rowsRead > 1)
        throw EDatabaseError(QStringLiteral("TQueryResultDataSet.First: the query reads forward only"));
}

void TQueryResultDataSet::Next()
{
    if (m_eof)
        return;
    m_eof = !m_result.Next();
    // The step that finds the end is not counted, so after three rows RecordCount stays at 3.
    if (!m_eof)
        ++m_rowsRead;
}

void TQueryResultDataSet::Prior()
{
    throw EDatabaseError(QStringLiteral("TQueryResultDataSet.Prior: the query reads forward only"));
}

// Reads the remaining rows away and stops behind the last one: fields are null afterwards, and
// RecordCount is then the full total.
void TQueryResultDataSet::Last()
{
    while (!m_eof)
        Next();
}

QVariant TQueryResultDataSet::GetFieldData(int field) const
{
    if (m_eof)
        return QVariant();
    const QVariant v = m_result.Value(field);
    // A null that still carries a type is returned as a plain empty variant, so callers see one
    // kind of null.
    if (v.isNull())
        return QVariant();
    const TFieldType t = m_types[size_t(field)];
    // Decimals are converted here by the field's type, before the general path below.
    if (v.userType() == qMetaTypeId<TSqlDecimal>()) {
        const TSqlDecimal d = v.value<TSqlDecimal>();
        switch (t) {
        case ftCurrency:
            // Currency is returned as a whole number of hundredths: 12.34 becomes 1234.
            return d.Rescaled(2).Unscaled();
        case ftLargeint:
            return d.Rescaled(0).Unscaled();
        case ftInteger:
        case ftSmallint:
            return int(d.Rescaled(0).Unscaled());
        case ftFloat:
        case ftFMTBcd:
            return d.ToString().toDouble();
        default:
            return d.ToString();
        }
    }
    if (t == ftDateTime || t == ftTimeStamp) {
        // The engines hand back a time without zone: keep its wall-clock value.
        if (v.typeId() == QMetaType::QDateTime) {
            QDateTime dt = v.toDateTime();
            // Changes only the label, not the clock: 14:30 stays 14:30, now marked UTC. A
            // conversion to UTC would shift it by the local offset.
            dt.setTimeSpec(Qt::UTC);
            return dt;
        }
    }
    // The common columns come as their stored form already.
    switch (v.typeId()) {
    case QMetaType::QString:
        if (t == ftString || t == ftWideString)
            return v;
        break;
    case QMetaType::LongLong:
        if (t == ftLargeint)
            return v;
        break;
    case QMetaType::Int:
        if (t == ftInteger || t == ftSmallint)
            return v;
        break;
    default:
        break;
    }
    // What is left has a value type that differs from its field's type, or one not listed above,
    // and needs converting.
    return FieldValue::Coerce(t, v, Fields(field)->FieldName());
}
