/*
 * Reads and writes one field of the current record for TField, which holds no value itself, only
 * its dataset, position and type. Reads fetch the stored variant from the dataset and convert it
 * by field type through FieldValue. Writes go through FieldValue::Coerce to SetFieldData, except
 * where the value already has the stored type. TDataSetField adds the nested dataset it owns and
 * the detail datasets linked to it, which it detaches when it ends.
 */
#include "platform/dataset/Field.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldValue.h"

#include <algorithm>

namespace {
// fn applied to the current value, read where the dataset keeps it when it
// can be, else to a copy: fields are read far more often than written.
template <typename Fn>
auto WithValue(const TDataSet &ds, int field, Fn &&fn)
{
    // The pointer is good only until the record or cursor changes, so fn must finish with it and
    // return its result by value.
    if (const QVariant *at = ds.FieldDataAt(field))
        return fn(*at);
    const QVariant value = ds.GetFieldData(field);
    return fn(value);
}
} // namespace

TField::TField(TDataSet *dataSet, int index, const TFieldDef &def)
    : Required(def.Required), m_dataSet(dataSet), m_index(index), m_name(def.Name), m_type(def.DataType), m_size(def.Size)
{
}

TField::~TField() = default;

QVariant TField::Value() const
{
    // Unassigned is hidden here as an invalid variant; callers who must tell the two apart need
    // the dataset's own GetFieldData.
    return WithValue(*m_dataSet, m_index, [](const QVariant &v) { return VarIsUnassigned(v) ? QVariant() : v; });
}

bool TField::IsNull() const
{
    return WithValue(*m_dataSet, m_index, [](const QVariant &v) { return VarIsNullOrUnassigned(v); });
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet->SetFieldData(m_index, FieldValue::Coerce(m_type, value, m_name));
}

QString TField::AsString() const
{
    return WithValue(*m_dataSet, m_index, [this](const QVariant &v) { return FieldValue::ToString(m_type, v); });
}
// A value already in the form the field keeps goes to the record as it is:
// new records get dozens of these each.
void TField::SetAsString(const QString &value)
{
    // Skips Coerce, which is right only because text fields store a QString as it is.
    if (IsTextFieldType(m_type))
        m_dataSet->SetFieldData(m_index, QVariant(value));
    else
        SetValue(value);
}
int TField::AsInteger() const { return int(AsLargeInt()); }
void TField::SetAsInteger(int value)
{
    // Both types store an int. A currency field takes cents, so 5 is passed on as 500.
    if (m_type == ftInteger || m_type == ftSmallint)
        m_dataSet->SetFieldData(m_index, QVariant(value));
    else
        SetValue(m_type == ftCurrency ? QVariant(qint64(value) * 100) : QVariant(value));
}
qint64 TField::AsLargeInt() const
{
    return WithValue(*m_dataSet, m_index, [this](const QVariant &v) { return FieldValue::ToInt64(m_type, v); });
}
void TField::SetAsLargeInt(qint64 value)
{
    // These two types store a qint64 as given; for currency the whole units become cents first.
    if (m_type == ftLargeint || m_type == ftFMTBcd)
        m_dataSet->SetFieldData(m_index, QVariant(value));
    else
        SetValue(m_type == ftCurrency ? QVariant(value * 100) : QVariant(value));
}
double TField::AsFloat() const { return FieldValue::ToDouble(m_type, m_dataSet->GetFieldData(m_index)); }
void TField::SetAsFloat(double value) { SetValue(value); }
bool TField::AsBoolean() const { return FieldValue::ToBool(m_type, m_dataSet->GetFieldData(m_index)); }
void TField::SetAsBoolean(bool value) { SetValue(value); }
QDateTime TField::AsDateTime() const { return FieldValue::ToDateTime(m_type, m_dataSet->GetFieldData(m_index)); }
void TField::SetAsDateTime(const QDateTime &value) { SetValue(value); }
QDate TField::AsDate() const { return FieldValue::HeldDateTime(m_dataSet->GetFieldData(m_index)).date(); }
void TField::SetAsDate(const QDate &value) { SetValue(value); }
QTime TField::AsTime() const { return FieldValue::HeldDateTime(m_dataSet->GetFieldData(m_index)).time(); }
void TField::SetAsBytes(const QByteArray &value) { SetValue(value); }

QByteArray TField::AsBytes() const
{
    const QVariant v = m_dataSet->GetFieldData(m_index);
    if (VarIsNullOrUnassigned(v))
        return {};
    // Goes by the type the value holds, not by the field type: text gives its UTF-8 bytes. Null
    // gave an empty array above.
    return v.metaType().id() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

qint64 TField::AsCurrency() const
{
    return WithValue(*m_dataSet, m_index, [this](const QVariant &v) { return CurrencyOf(v); });
}

// Gives cents for any field type. Null counts as 0, a currency value is in cents already, and text
// that doesn't parse raises EDatabaseError. Other types are read as whole units, so 7 becomes 700.
qint64 TField::CurrencyOf(const QVariant &v) const
{
    if (VarIsNullOrUnassigned(v))
        return 0;
    switch (m_type) {
    case ftCurrency:
        return v.toLongLong();
    case ftFloat:
        return FieldValue::DoubleToCents(v.toDouble());
    default:
        if (IsTextFieldType(m_type)) {
            qint64 cents = 0;
            if (!FieldValue::StringToCents(v.toString(), cents))
                throw EDatabaseError(QStringLiteral("'%1' is not a valid amount").arg(v.toString()));
            return cents;
        }
        return FieldValue::ToInt64(m_type, v) * 100;
    }
}

// The reverse of CurrencyOf, and lossy for whole-number fields: 1999 cents is 19.99 in a float
// field but 19 in an integer one, as the division drops the rest toward zero (-1999 gives -19).
void TField::SetAsCurrency(qint64 cents)
{
    switch (m_type) {
    case ftCurrency:
        SetValue(cents);
        break;
    case ftFloat:
        SetValue(double(cents) / 100.0);
        break;
    default:
        if (IsTextFieldType(m_type))
            SetValue(FieldValue::CentsToString(cents));
        else
            SetValue(cents / 100);
    }
}

// Unlike Value, this and NewValue pass unassigned through, so a field the change didn't touch can
// be told from one set to null.
QVariant TField::OldValue() const { return m_dataSet->GetOldFieldData(m_index); }
QVariant TField::NewValue() const { return m_dataSet->GetNewFieldData(m_index); }

TDataSetField::~TDataSetField()
{
    m_nested.reset();
    // Loops over a copy, since an Unlink call during SetDataSetField would erase from m_linked and
    // break the iteration.
    const std::vector<TClientDataSet *> linked = m_linked;
    for (TClientDataSet *detail : linked)
        detail->SetDataSetField(nullptr);
}

// Linking the same detail twice keeps one entry. The pointers are not owned, so a detail must be
// unlinked before it is destroyed.
void TDataSetField::Link(TClientDataSet *detail)
{
    if (std::find(m_linked.begin(), m_linked.end(), detail) == m_linked.end())
        m_linked.push_back(detail);
}

void TDataSetField::Unlink(TClientDataSet *detail)
{
    m_linked.erase(std::remove(m_linked.begin(), m_linked.end(), detail), m_linked.end());
}

// Made on first use and owned by the field, so callers must not delete it. A null result isn't
// remembered: the next call asks the dataset again.
TClientDataSet *TDataSetField::NestedDataSet()
{
    if (!m_nested) {
        TClientDataSet *made = DataSet()->CreateNestedDataSet(this);
        m_nested.reset(made);
    }
    return m_nested.get();
}
