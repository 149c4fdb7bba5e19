/*
 * Keeps a combo box list of evenly spaced times and adds the odd times a user types. Each setter
 * that changes the step, format or start rebuilds the list through UpdateList, and text edits
 * reach AddTime through TextChanged. m_adding is set while the code itself changes the list, so
 * the text signals this causes do not add entries. Comparisons are made in whole minutes to avoid
 * rounding trouble with fractions of a day.
 */
#include "controls/TTimeEdit.h"

#include <QtCore/QTime>
#include <QtWidgets/QLineEdit>

#include <cmath>

namespace {
constexpr int MinutesPerDay = 1440;

// Minutes of a fraction of a day, to the nearest minute.
int MinutesOf(double Value)
{
    const double frac = Value - std::floor(Value);
    // The remainder wraps a time that rounds up to midnight: 0.9999 of a day is 1439.856 minutes,
    // rounds to 1440 and becomes 0.
    return int(std::lround(frac * MinutesPerDay)) % MinutesPerDay;
}
} // namespace

TTimeEdit::TTimeEdit(QWidget* Parent)
    : QComboBox(Parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    UpdateList();
    connect(this, &QComboBox::editTextChanged, this, &TTimeEdit::TextChanged);
}

QString TTimeEdit::Format() const
{
    QString f = m_military ? m_formatMilitary : m_formatNormal;
    // Qt's marker for AM/PM is "AP", so "h:mm AMPM" becomes "h:mm AP".
    f.replace(QLatin1String("AMPM"), QLatin1String("AP"), Qt::CaseInsensitive);
    return f;
}

QString TTimeEdit::FormatTime(double Value) const
{
    return QTime(0, 0).addSecs(MinutesOf(Value) * 60).toString(Format());
}

double TTimeEdit::ReadTime(const QString& Text)
{
    const QString t = Text.trimmed().toUpper();
    if (t.isEmpty())
        return -1;
    // Tried in turn until one fits the whole text: "1:30 PM" matches the first, "13:30" falls
    // through to "H:mm".
    static const char* const formats[] = {"h:mm AP", "h:mmAP", "h:mm:ss AP", "h:mm:ssAP", "h AP", "hAP",
                                          "H:mm", "H:mm:ss"};
    for (const char* f : formats) {
        const QTime time = QTime::fromString(t, QLatin1String(f));
        if (time.isValid())
            return time.msecsSinceStartOfDay() / 86400000.0;
    }
    return -1;
}

void TTimeEdit::UpdateList()
{
    const bool wasAdding = m_adding;
    m_adding = true;
    // Text and caret are saved because clearing and refilling the combo changes the edit box.
    const QString text = currentText();
    const int caret = lineEdit() ? lineEdit()->cursorPosition() : 0;
    clear();
    const int n = MinutesPerDay / m_minuteIntervals;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // The small allowance keeps an entry equal to the start time from being lost to
        // floating-point rounding.
        if (m_startTime <= t + 1e-9)
            addItem(FormatTime(t));
    }
    setEditText(text);
    if (lineEdit())
        lineEdit()->setCursorPosition(qMin(caret, text.size()));
    m_adding = wasAdding;
    // A time off the grid, such as 1:07 PM, was lost in the rebuild and is put back here.
    if (!text.isEmpty())
        AddTime(ReadTime(text));
}

void TTimeEdit::AddTime(double Value)
{
    // Leaves out both -1 (no time) and 0 (midnight).
    if (Value <= 0)
        return;
    const QString text = FormatTime(Value);
    if (findText(text, Qt::MatchFixedString) >= 0)
        return;
    const int minutes = MinutesOf(Value);
    const bool wasAdding = m_adding;
    m_adding = true;
    const QString edit = currentText();
    int at = count();
    for (int i = 0; i < count(); ++i) {
        const double item = ReadTime(itemText(i));
        if (item < 0)
            continue;
        const int m = MinutesOf(item);
        // The same minute may be listed under another text, so minutes are compared too; -1 means
        // there is nothing to insert. Otherwise the new time goes before the first later one: 1:07
        // PM lands ahead of 1:30 PM.
        if (m == minutes) {
            at = -1;
            break;
        }
        if (m > minutes) {
            at = i;
            break;
        }
    }
    if (at >= 0) {
        insertItem(at, text);
        setEditText(edit);
    }
    m_adding = wasAdding;
}

void TTimeEdit::TextChanged(const QString& Text)
{
    if (!m_adding)
        AddTime(ReadTime(Text));
}

void TTimeEdit::SetMinuteIntervals(int Value)
{
    if (Value == m_minuteIntervals || Value <= 0 || Value > 60)
        return;
    m_minuteIntervals = Value;
    UpdateList();
}

void TTimeEdit::SetFormatNormalTime(const QString& Value)
{
    m_formatNormal = Value;
    UpdateList();
}

void TTimeEdit::SetFormatMilitaryTime(const QString& Value)
{
    m_formatMilitary = Value;
    UpdateList();
}

void TTimeEdit::SetMilitary(bool Value)
{
    m_military = Value;
    UpdateList();
}

void TTimeEdit::SetStartTime(double Value)
{
    m_startTime = Value;
    UpdateList();
}

void TTimeEdit::SetAutoUpdateList(bool Value)
{
    m_autoUpdateList = Value;
    if (Value)
        UpdateList();
}

double TTimeEdit::Value() const
{
    return ReadTime(currentText());
}

void TTimeEdit::SetValue(double Value)
{
    if (Value < 0)
        setEditText(QString());
    else
        setEditText(FormatTime(Value));
}

void TTimeEdit::GotoClosestTime(double Value)
{
    const double target = MinutesOf(Value);
    const double half = m_minuteIntervals / 2.0;
    for (int i = 0; i < count(); ++i) {
        const double item = ReadTime(itemText(i));
        // With a 30 minute step, 10:20 is 620, less 15 gives 605, so 10:30 is chosen; 10:10 gives
        // 595 and chooses 10:00.
        if (item >= 0 && MinutesOf(item) >= target - half) {
            setCurrentIndex(i);
            return;
        }
    }
    if (count() > 0)
        setCurrentIndex(0);
}
