/*
 * Holds query parameters as variants and converts them on the way in and out according to their
 * declared type. SetValue coerces to that type, and the As methods pass the type along with the
 * stored value to the FieldValue conversions. TParams finds parameters by a linear search through
 * SameName, with a hint that shortens lookups made in list order.
 */
#include "platform/dataset/Params.h"

#include "platform/dataset/FieldValue.h"

void TParam::SetValue(const QVariant &value)
{
    // These two types keep the value exactly as given, without coercion.
    if (DataType == ftUnknown || DataType == ftDataSet) {
        m_value = value;
        return;
    }
    m_value = FieldValue::Coerce(DataType, value, Name);
}

QString TParam::AsString() const
{
    if (DataType == ftUnknown)
        return m_value.toString();
    return FieldValue::ToString(DataType, m_value);
}

qint64 TParam::AsLargeInt() const
{
    return FieldValue::ToInt64(DataType == ftUnknown ? ftLargeint : DataType, m_value);
}

double TParam::AsFloat() const
{
    return FieldValue::ToDouble(DataType == ftUnknown ? ftFloat : DataType, m_value);
}

bool TParam::AsBoolean() const
{
    return FieldValue::ToBool(DataType, m_value);
}

QDateTime TParam::AsDateTime() const
{
    return FieldValue::ToDateTime(DataType, m_value);
}

TParam &TParams::CreateParam(TFieldType type, const QString &name, TParamType paramType)
{
    TParam p;
    p.Name = name;
    p.DataType = type;
    p.ParamType = paramType;
    m_items.push_back(p);
    // The reference points into a vector, so adding another parameter may leave it dangling.
    return m_items.back();
}

namespace {

// QString's case-blind comparison, done here for plain ASCII names (what
// parameters are called) and left to it for anything else.
bool SameName(const QString &a, const QString &b)
{
    // Case folding keeps lengths, so a length check skips most names cheaply.
    if (a.size() != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const unsigned c = x[i].unicode();
        const unsigned d = y[i].unicode();
        if (c == d)
            continue;
        if ((c | d) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). The range test rejects '[' and '{',
        // which also differ by just that bit: 0x7B - 'a' is 26.
        if ((c | 0x20u) != (d | 0x20u) || (c | 0x20u) - 'a' >= 26u)
            return false;
    }
    return true;
}

} // namespace

TParam *TParams::FindParam(const QString &name)
{
    for (TParam &p : m_items)
        if (SameName(p.Name, name))
            return &p;
    return nullptr;
}

TParam *TParams::FindParamFrom(const QString &name, int &Hint)
{
    // Returns the item at the old Hint and then advances it. After the last item Hint equals the
    // size, and the bounds check sends the next call to the full search.
    if (Hint >= 0 && size_t(Hint) < m_items.size() && SameName(m_items[size_t(Hint)].Name, name))
        return &m_items[size_t(Hint++)];
    TParam *p = FindParam(name);
    // A name that is not found leaves Hint where it was.
    if (p)
        Hint = int(p - m_items.data()) + 1;
    return p;
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}
