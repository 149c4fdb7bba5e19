/*
 * Keeps an amount as a 64-bit integer and converts between it and grouped text. ValidateEdit is
 * the centre: it parses the text, checks the scaled limits, writes value and tidied text back
 * through SetValue, and marks a change if the edit is enabled and not read-only. m_divisor has to
 * stay 10 to the power of m_decimals, because FormatValue splits the integer with it. The limits
 * are derived separately, from Min, Max and Digits.
 */
#include "controls/TDecimalEdit.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

#include <algorithm>
#include <limits>

namespace {
const QString InvalidNumber = QStringLiteral("Invalid Number. Please enter again.");
const QString InRange = QStringLiteral("Invalid Number.  Number must be in range %1 .. %2");
constexpr int MaxDecimals = 9;
int g_currencyDecimals = 2;

// The result fits 64 bits up to N = 18; the clamps on decimals and digits keep the callers below
// that.
qint64 Power10(int N)
{
    qint64 P = 1;
    for (int I = 0; I < N; ++I)
        P *= 10;
    return P;
}
} // namespace

int TDecimalEdit::CurrencyDecimals()
{
    return g_currencyDecimals;
}

void TDecimalEdit::SetCurrencyDecimals(int Decimals)
{
    g_currencyDecimals = std::clamp(Decimals, 0, MaxDecimals);
}

TDecimalEdit::TDecimalEdit(QWidget* Parent)
    : TBaseEdit(Parent)
{
    m_allowBlank = false;
    m_decimals = g_currencyDecimals;
    m_divisor = Power10(m_decimals);
    setAlignment(Qt::AlignRight);
}

bool TDecimalEdit::AcceptsChar(QChar C) const
{
    const TFormatSettings& F = TFormatSettings::Current();
    return C == QLatin1Char('-') || (C >= QLatin1Char('0') && C <= QLatin1Char('9')) || C == F.DecimalSeparator
        || (!F.ThousandSeparator.isNull() && C == F.ThousandSeparator);
}

QString TDecimalEdit::FormatValue(qint64 V) const
{
    const TFormatSettings& F = TFormatSettings::Current();
    // Negating as unsigned also covers the lowest 64-bit value, whose magnitude has no signed
    // counterpart.
    const quint64 Magnitude = V < 0 ? quint64(0) - quint64(V) : quint64(V);
    const QString Whole = QString::number(Magnitude / quint64(m_divisor));
    QString Grouped;
    for (qsizetype I = 0; I < Whole.size(); ++I) {
        // With two decimals 123456789 has the whole part 1234567, and a separator goes in where 6
        // and 3 digits remain: 1,234,567.89. A thousand separator equal to the decimal one is left
        // out, as ParseAmount would read it as the start of a fraction.
        if (I > 0 && (Whole.size() - I) % 3 == 0 && !F.ThousandSeparator.isNull()
            && F.ThousandSeparator != F.DecimalSeparator)
            Grouped += F.ThousandSeparator;
        Grouped += Whole.at(I);
    }
    QString S = V < 0 ? QStringLiteral("-") + Grouped : Grouped;
    if (m_decimals > 0)
        S += F.DecimalSeparator
            + QString::number(Magnitude % quint64(m_divisor)).rightJustified(m_decimals, QLatin1Char('0'));
    return S;
}

QString TDecimalEdit::RangeMessage() const
{
    return Misc::FormatTabArgs(InRange, FormatValue(m_calcMin) + QLatin1Char('\t') + FormatValue(m_calcMax));
}

bool TDecimalEdit::ParseAmount(const QString& Text, qint64& V) const
{
    const QChar DecimalSeparator = TFormatSettings::Current().DecimalSeparator;
    QString Digits;
    int Fraction = 0;
    bool Negative = false;
    bool InFraction = false;
    for (QChar C : Text) {
        if (C >= QLatin1Char('0') && C <= QLatin1Char('9')) {
            Digits += C;
            if (InFraction)
                ++Fraction;
        } else if (C == QLatin1Char('-')) {
            if (Negative)
                return false;
            Negative = true;
        } else if (C == DecimalSeparator) {
            if (InFraction)
                return false;
            InFraction = true;
        }
    }
    bool RoundUp = false;
    if (Fraction < m_decimals) {
        Digits += QString(m_decimals - Fraction, QLatin1Char('0'));
    } else if (Fraction > m_decimals) {
        // For "1,234.567" and two decimals Digits is 1234567 and Keep is 6: the dropped 7 rounds
        // 123456 up to 123457. Rounding acts on the magnitude, so -0.005 becomes -0.01.
        const qsizetype Keep = Digits.size() - (Fraction - m_decimals);
        RoundUp = Digits.at(Keep) >= QLatin1Char('5');
        Digits.truncate(Keep);
    }
    // Text without digits, such as a lone "-", counts as zero; with no decimals Digits is empty
    // then, and toLongLong would refuse it.
    if (Digits.isEmpty() || Digits.count(QLatin1Char('0')) == Digits.size()) {
        V = RoundUp ? (Negative ? -1 : 1) : 0;
        return true;
    }
    bool Ok = false;
    qint64 Magnitude = Digits.toLongLong(&Ok);
    if (!Ok || (RoundUp && Magnitude == std::numeric_limits<qint64>::max()))
        throw Exception(RangeMessage());
    if (RoundUp)
        ++Magnitude;
    V = Negative ? -Magnitude : Magnitude;
    return true;
}

qint64 TDecimalEdit::Value()
{
    ValidateEdit();
    return fVal;
}

void TDecimalEdit::SetValue(qint64 V)
{
    fVal = V;
    if (V == 0 && (m_blankZero || GetIsBlank()))
        setText(QString());
    else
        setText(FormatValue(V));
}

void TDecimalEdit::SetEditText(const QString& Text)
{
    setText(Text);
    try {
        ValidateEdit();
    } catch (...) {
        // The refused text stays visible, but its value counts as 0.
        fVal = 0;
        throw;
    }
}

void TDecimalEdit::ValidateEdit()
{
    const qint64 Old = fVal;
    const bool WasBlank = GetIsBlank();
    qint64 V = 0;
    if (!(m_allowBlank && text().isEmpty()) && !ParseAmount(text(), V))
        throw Exception(InvalidNumber);
    // Two zero limits mean no limit. With just a positive Max set, the lower bound is 0 and
    // negative amounts are refused.
    if ((m_calcMin != 0 || m_calcMax != 0) && (V < m_calcMin || V > m_calcMax))
        throw Exception(RangeMessage());
    SetValue(V);
    setAlignment(Qt::AlignRight);
    // Going from blank to a shown zero counts as a change although fVal is 0 both times.
    if ((fVal != Old || GetIsBlank() != WasBlank) && !isReadOnly() && isEnabled())
        SetValueChanged(true);
}

void TDecimalEdit::SetParamValue(TParam& P)
{
    SetLargeIntParam(P);
}

void TDecimalEdit::SetControlValue(const QString& TxtValue, qint64 NumValue)
{
    SetNumericControlValue(TxtValue, NumValue);
}

void TDecimalEdit::RecalcLimits()
{
    // Starting from m_min and m_max keeps repeated calls from multiplying twice. Digits 4 turns a
    // Max of 25 into 25000, which is 250.00 with two decimals; Digits 0 or 1 leaves the limits as
    // given.
    m_calcMin = m_min;
    m_calcMax = m_max;
    if (m_digits >= 2) {
        m_calcMin *= Power10(m_digits - 1);
        m_calcMax *= Power10(m_digits - 1);
    }
}

void TDecimalEdit::SetMin(qint64 V)
{
    m_min = V;
    RecalcLimits();
}

void TDecimalEdit::SetMax(qint64 V)
{
    m_max = V;
    RecalcLimits();
}

void TDecimalEdit::SetDigits(int Digits)
{
    m_digits = std::clamp(Digits, 0, 18);
    RecalcLimits();
}

void TDecimalEdit::SetDecimals(int Decimals)
{
    m_decimals = std::clamp(Decimals, 0, MaxDecimals);
    m_divisor = Power10(m_decimals);
    // The integer stays and its meaning moves: 1234 shown as 12.34 becomes 1.234 with three
    // decimals.
    if (!GetIsBlank())
        SetValue(fVal);
}

void TDecimalEdit::SetAllowBlank(bool Allow)
{
    m_allowBlank = Allow;
    if (Allow)
        m_blankZero = false;
    if (!GetIsBlank())
        SetValue(fVal);
}

void TDecimalEdit::SetBlankZero(bool On)
{
    m_blankZero = On;
    SetValue(fVal);
}

void TDecimalEdit::SetIsCurrency(bool On)
{
    m_isCurrency = On;
    if (On)
        SetDecimals(g_currencyDecimals);
}
