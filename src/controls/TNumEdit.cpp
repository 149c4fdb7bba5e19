/*
 * Holds a whole number in an edit field and keeps the number, fVal, and the shown text together.
 * Typed text is taken in by ValidateEdit, which parses it, checks it and passes it to SetValue;
 * Value does this before it returns, so reading the value can raise. CheckRange decides what is
 * allowed and ShowValue writes both number and text. A maximum of 0 means no upper limit, and with
 * the minimum also 0 there are no bounds at all.
 */
#include "controls/TNumEdit.h"

#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

#include <limits>

namespace {
const QString InvalidNumber = QStringLiteral("Invalid Number. Please enter again.");
const QString GreaterThan = QStringLiteral("Invalid Number.  Number must be greater than %1");
const QString InRange = QStringLiteral("Invalid Number.  Number must be in range %1 .. %2");

QString Args(qint64 A)
{
    return QString::number(A);
}
QString Args(qint64 A, qint64 B)
{
    return QString::number(A) + QLatin1Char('\t') + QString::number(B);
}
} // namespace

TNumEdit::TNumEdit(QWidget* Parent)
    : TBaseEdit(Parent)
{
    m_allowBlank = true;
}

qint64 TNumEdit::LowerLimit() const
{
    return m_numType == vkntInteger ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint64>::min();
}

qint64 TNumEdit::UpperLimit() const
{
    return m_numType == vkntInteger ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint64>::max();
}

bool TNumEdit::AcceptsChar(QChar C) const
{
    return C == QLatin1Char('-') || (C >= QLatin1Char('0') && C <= QLatin1Char('9'));
}

bool TNumEdit::GetIsBlank() const
{
    return fVal == 0 && m_allowBlank && text().isEmpty();
}

qint64 TNumEdit::Value()
{
    ValidateEdit();
    return fVal;
}

void TNumEdit::CheckRange(qint64 V) const
{
    // Zero with an empty text stands for blank, so a minimum of 5 does not refuse it.
    if (V == 0 && m_allowBlank && text().isEmpty())
        return;
    const bool Bounded = m_min != 0 || m_max != 0;
    if (!GetIsBlank() && Bounded && (V < m_min || (m_max != 0 && V > m_max))) {
        // With only a minimum set, the message names the number below it: a minimum of 5 reads
        // "greater than 4".
        if (m_max == 0)
            throw Exception(Misc::FormatTabArgs(GreaterThan, Args(m_min - 1)));
        throw Exception(Misc::FormatTabArgs(InRange, Args(m_min, m_max)));
    }
    if (m_numType == vkntInteger && (V < LowerLimit() || V > UpperLimit()))
        throw Exception(Misc::FormatTabArgs(InRange, Bounded ? Args(m_min, m_max) : Args(LowerLimit(), UpperLimit())));
}

void TNumEdit::ShowValue(qint64 V)
{
    // Must be read before fVal changes, since GetIsBlank depends on it.
    const bool Blank = GetIsBlank();
    fVal = V;
    if (V != 0 || !m_blankZero) {
        const QString T = QString::number(V);
        setText(m_leadZeros && !(V == 0 && Blank) ? Misc::ZeroPad(T, m_size) : T);
    } else if (!Blank) {
        setText(QString());
    }
}

// A refused value leaves the edit at 0 with no text, and the error goes on to the caller.
void TNumEdit::SetValue(qint64 V)
{
    try {
        CheckRange(V);
        ShowValue(V);
    } catch (...) {
        fVal = 0;
        setText(QString());
        throw;
    }
}

void TNumEdit::SetEditText(const QString& Text)
{
    setText(Text);
    try {
        ValidateEdit();
    } catch (...) {
        // Text that cannot be parsed fails before SetValue is reached, so the clearing is needed
        // here too.
        fVal = 0;
        setText(QString());
        throw;
    }
}

void TNumEdit::ValidateEdit()
{
    const qint64 Old = fVal;
    const bool WasBlank = GetIsBlank();
    qint64 V = 0;
    const QString T = text();
    if (T.isEmpty()) {
        if (WasBlank)
            return;
    } else {
        try {
            V = Misc::StrToComp(T);
        } catch (const std::exception&) {
            throw Exception(InvalidNumber);
        }
    }
    // Checked before SetValue so that a refused number throws from here and the typed text stays;
    // SetValue would clear it.
    CheckRange(V);
    SetValue(V);
    if (fVal != Old || GetIsBlank() != WasBlank)
        SetValueChanged(true);
}

void TNumEdit::SetParamValue(TParam& P)
{
    SetLargeIntParam(P);
}

void TNumEdit::SetControlValue(const QString& TxtValue, qint64 NumValue)
{
    SetNumericControlValue(TxtValue, NumValue);
}

void TNumEdit::Reshow()
{
    // A changed look never refuses the value the edit already holds.
    if (!GetIsBlank())
        ShowValue(fVal);
}

void TNumEdit::SetMin(qint64 V)
{
    // A minimum above the maximum is cut down to it: with a maximum of 10, asking for 20 gives 10.
    if (m_max != 0 && m_max < V)
        V = m_max;
    if (V < LowerLimit())
        V = LowerLimit();
    m_min = V;
    // m_min is already stored, so raising it to 5 lifts a value of 3 to 5 and passes the new
    // check.
    if (!GetIsBlank() && (m_min != 0 || m_max != 0) && m_min > fVal)
        SetValue(m_min);
}

void TNumEdit::SetMax(qint64 V)
{
    if (V != 0 && m_min > V)
        V = m_min;
    if (V > UpperLimit())
        V = UpperLimit();
    m_max = V;
    // The digits of the maximum set the width for leading zeros: 999 gives 3.
    m_size = int(QString::number(m_max).size());
    if (!GetIsBlank() && (m_min != 0 || m_max != 0) && m_max != 0 && fVal > m_max)
        SetValue(m_max);
}

void TNumEdit::SetLeadZeros(bool On)
{
    m_leadZeros = On;
    Reshow();
}

void TNumEdit::SetAllowBlank(bool Allow)
{
    m_allowBlank = Allow;
    Reshow();
}

void TNumEdit::SetBlankZero(bool On)
{
    m_blankZero = On;
    Reshow();
}

void TNumEdit::SetNumType(TVkNumType Type)
{
    if (Type == m_numType)
        return;
    m_numType = Type;
    // The held text is checked against the new type's limits, so switching an unbounded edit
    // holding 3000000000 to vkntInteger raises the range error with the type already changed.
    ValidateEdit();
}
