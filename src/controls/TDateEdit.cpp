/*
 * Turns typed text, calendar picks and stored values into one day number, fVal, and writes the
 * edit's text from it. Typed text goes through ValidateEdit and SetEditText to the date parser,
 * while SetValue takes a date directly and signals nothing, so its callers mark the change where
 * one is due. A day number of 0 means no date, and refused input leaves 0, an empty edit and an
 * exception. A typed or picked date can also fill a partner edit that is still empty.
 */
#include "controls/TDateEdit.h"

#include "controls/TCalendarForm.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscDates.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QMouseEvent>

namespace {
const QDate DayZero(1899, 12, 30);
// Day number 1 (1 January 1980) is day 29221 of the desktop's count.
constexpr qint64 DayNoBase = 29220;
} // namespace

TDateEdit::TDateEdit(QWidget* Parent)
    : TBaseEdit(Parent)
{
    m_allowBlank = true;
    const QString Format = TFormatSettings::Current().ShortDateFormat;
    const QChar First = Format.isEmpty() ? QChar() : Format.at(0).toUpper();
    // "dd/MM/yyyy" gives 2 and "yyyy-MM-dd" gives 1; "MM/dd/yy" and an empty format both give 0.
    m_dateOrder = First == QLatin1Char('D') ? 2 : First == QLatin1Char('Y') ? 1 : 0;
    // A month shown by its name says nothing of the order of typed numbers: the agency's
    // short form does (the month first in the US, the day first elsewhere).
    if (Format.contains(QStringLiteral("MMM"))) {
        m_dateOrder = 2;
        m_monthFirst = TSessionValues::Current().CountryVersionNo == 1;
    }
}

QString TDateEdit::DayFirst(const QString& Text) const
{
    if (!m_monthFirst)
        return Text;
    // The second separator must equal the first, so "3/4/24" is swapped to "4/3/24" while "=-7" or
    // "4-Mar-24" goes to the parser as typed. The year is optional: "12/25" becomes "25/12".
    static const QRegularExpression Numbers(QStringLiteral("^\\s*(\\d{1,2})([/.-])(\\d{1,2})(\\2\\d{1,4})?\\s*$"));
    const QRegularExpressionMatch M = Numbers.match(Text);
    return M.hasMatch() ? M.captured(3) + M.captured(2) + M.captured(1) + M.captured(4) : Text;
}

QString TDateEdit::InvalidDateText(const QString& Format)
{
    // An example the user can copy says more than the format's letters.
    const QString Shown = Format.isEmpty() || Format == QLatin1String("c") ? TFormatSettings::Current().ShortDateFormat : Format;
    return QStringLiteral("Invalid Date. Please enter a date such as %1.")
        .arg(QDate(QDate::currentDate().year(), 12, 20).toString(Shown));
}

qint64 TDateEdit::TextToDate(const QString& Text, int Order)
{
    const int DayNo = Misc::StrToDayNo(Text, Order);
    if (DayNo == Misc::InvalidDayNo)
        throw Exception(InvalidDateText());
    return DayNo + DayNoBase;
}

QDate TDateEdit::DayValueToDate(qint64 Value)
{
    // Since 0 is taken for no date, 30 December 1899 itself cannot be held as a value.
    return Value == 0 ? QDate() : DayZero.addDays(Value);
}

qint64 TDateEdit::DateToDayValue(const QDate& Date)
{
    return Date.isValid() ? DayZero.daysTo(Date) : 0;
}

QString TDateEdit::FormatValue(qint64 Value) const
{
    const QString Format = m_dateFormat == QLatin1String("c") ? TFormatSettings::Current().ShortDateFormat : m_dateFormat;
    return DayValueToDate(Value).toString(Format);
}

QDate TDateEdit::Value()
{
    ValidateEdit();
    return DayValueToDate(fVal);
}

void TDateEdit::SetValue(const QDate& Date)
{
    fVal = DateToDayValue(Date);
    setText(fVal == 0 ? QString() : FormatValue(fVal));
}

void TDateEdit::SetDefaultDate(const QString& Text)
{
    m_defaultDate = Text;
    const bool Resolve = m_resolveDateExpr;
    m_resolveDateExpr = true;
    try {
        SetEditText(Text);
    } catch (...) {
        // The old setting must come back on the failing path too, or one bad default would leave
        // expressions being resolved from then on.
        m_resolveDateExpr = Resolve;
        throw;
    }
    m_resolveDateExpr = Resolve;
}

void TDateEdit::SetEditText(const QString& Text)
{
    try {
        if (Misc::TrimBlanks(Text).isEmpty()) {
            // The parser would read no text as the day before its first day; an edit that
            // must hold a date refuses it instead.
            if (!m_allowBlank)
                throw Exception(InvalidDateText(m_dateFormat));
            fVal = 0;
            setText(QString());
            return;
        }
        fVal = TextToDate(DayFirst(Text), m_dateOrder);
        // With resolving off, "=-7" stays in the edit while fVal holds the day it means today;
        // other text is still rewritten in the edit's format.
        if (m_resolveDateExpr || !Text.startsWith(QLatin1Char('=')))
            setText(FormatValue(fVal));
        else
            setText(Text);
    } catch (...) {
        fVal = 0;
        setText(QString());
        throw;
    }
}

void TDateEdit::ValidateEdit()
{
    // SetEditText overwrites fVal, so the old day is kept to tell whether a change must be
    // signalled. Retyping the same day in another form signals nothing.
    const qint64 Old = fVal;
    try {
        if (m_allowBlank && text().isEmpty())
            fVal = 0;
        else
            SetEditText(text());
    } catch (...) {
        fVal = 0;
        throw Exception(InvalidDateText(m_dateFormat));
    }
    if (fVal != Old) {
        SetValueChanged(true);
        FillToDate();
    }
}

void TDateEdit::FillToDate()
{
    // SetValue signals no change on the partner, so the partner's own partner is not filled in
    // turn.
    if (m_toDateControl && fVal != 0 && m_toDateControl->DayValue() == 0)
        m_toDateControl->SetValue(DayValueToDate(fVal));
}

void TDateEdit::SetParamValue(TParam& P)
{
    TBaseEdit::SetParamValue(P);
    if (!GetIsBlank())
        P.SetAsDateTime(QDateTime(DayValueToDate(fVal), QTime(0, 0)));
}

void TDateEdit::GetControlValue(QString& TxtValue, qint64& NumValue)
{
    // An expression is handed out as text with the number 0, so SetControlValue evaluates it
    // afresh, relative to the day it is put back.
    if (text().startsWith(QLatin1Char('='))) {
        TxtValue = text();
        NumValue = 0;
    } else {
        TxtValue.clear();
        NumValue = fVal;
    }
}

void TDateEdit::SetControlValue(const QString& TxtValue, qint64 NumValue)
{
    if (TxtValue.startsWith(QLatin1Char('=')))
        SetEditText(TxtValue);
    else if (NumValue != 0)
        SetValue(DayValueToDate(NumValue));
    else
        Clear();
}

void TDateEdit::mouseDoubleClickEvent(QMouseEvent* E)
{
    E->accept();
    ShowCalendar();
}

void TDateEdit::ShowCalendar()
{
    TCalendarForm Calendar(this);
    if (fVal != 0)
        Calendar.SetDate(DayValueToDate(fVal));
    if (Calendar.exec() != QDialog::Accepted)
        return;
    if (Calendar.PrintDate().isEmpty()) {
        Clear();
    } else {
        SetValue(Calendar.GetDate());
        FillToDate(); // a picked date fills its range partner as a typed one does
    }
    // SetValue marks nothing itself, so the change is marked here, even when the same day was
    // picked again.
    SetValueChanged(true);
}
