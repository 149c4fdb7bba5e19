/*
 * Shows a length of time as words and reads it back as a number of days. SetInterval writes the
 * text through FormatInterval, and Interval parses the current text through ReadInterval, so the
 * text is what the getters go by. Formatting works in whole minutes, and so do AsHours and
 * AsMinutes.
 */
#include "controls/TIntervalComboBox.h"

#include "platform/Exception.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace {
// The order matters: ReadInterval takes positions 0 and 1 as minutes, 2 and 3 as hours, 4 and 5 as
// days.
const char* const UnitWords[] = {"minute", "minutes", "hour", "hours", "day", "days"};

// Fractions of a day are rarely exact in binary, so rounding keeps a value just below 20 minutes
// from becoming 19.
qint64 TotalMinutes(double Days)
{
    return std::llround(Days * 1440.0);
}

Exception InvalidInterval(const QString& Text)
{
    return Exception(QStringLiteral("Invalid time interval \"%1\"").arg(Text));
}
} // namespace

TIntervalComboBox::TIntervalComboBox(QWidget* Parent)
    : QComboBox(Parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    QStringList items;
    for (int m = 0; m <= 30; m += 5)
        items << QStringLiteral("%1 minutes").arg(m);
    items << QStringLiteral("1 hour");
    for (int h = 2; h <= 10; ++h)
        items << QStringLiteral("%1 hours").arg(h);
    items << QStringLiteral("1 day") << QStringLiteral("2 days");
    // Index 1 preselects "5 minutes".
    SetItems(items, 1);
}

void TIntervalComboBox::SetItems(const QStringList& Items, int Selected)
{
    clear();
    addItems(Items);
    if (Selected >= 0 && Selected < count())
        setCurrentIndex(Selected);
}

// Uses the largest unit that leaves no remainder. For 1.5 days the total is 2160 minutes, so d is
// 1, h is 12, m is 0 and the text is "36 hours"; 90 minutes leaves m at 30 and stays "90 minutes".
QString TIntervalComboBox::FormatInterval(double Days)
{
    const qint64 total = TotalMinutes(Days);
    if (total == 0)
        return QStringLiteral("0 minutes");
    // Truncation toward zero keeps the signs of hours and minutes with the days.
    const qint64 d = total / 1440;
    const qint64 h = (total % 1440) / 60;
    const qint64 m = total % 60;
    if (m != 0)
        return qAbs(total) < 2 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(total);
    if (h != 0) {
        const qint64 n = d * 24 + h;
        return n == 1 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(n);
    }
    return d == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(d);
}

double TIntervalComboBox::ReadInterval(const QString& Text)
{
    const QStringList words = Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = words.at(0).toLongLong(&ok);
    if (!ok || n < 0)
        throw InvalidInterval(Text);
    if (words.size() < 2)
        return 0;
    if (words.size() > 2)
        throw InvalidInterval(Text);
    int unit = -1;
    // Singular and plural are accepted with any number and in any case, so "36 HOURS" gives unit 3
    // and 36 / 24 = 1.5 days.
    for (int i = 0; i < 6; ++i)
        if (words.at(1).compare(QLatin1String(UnitWords[i]), Qt::CaseInsensitive) == 0)
            unit = i;
    if (unit < 0)
        throw InvalidInterval(Text);
    if (unit < 2)
        return n / 1440.0;
    if (unit < 4)
        return n / 24.0;
    return double(n);
}

double TIntervalComboBox::Interval() const
{
    return ReadInterval(currentText());
}

void TIntervalComboBox::SetInterval(double Days)
{
    m_interval = Days;
    const QString text = FormatInterval(Days);
    const int at = findText(text, Qt::MatchFixedString);
    // A length that is not offered yet joins the list, so the index has to be looked up again
    // afterwards.
    if (at < 0)
        addItem(text);
    setCurrentIndex(findText(text, Qt::MatchFixedString));
    setEditText(text);
}

double TIntervalComboBox::AsHours() const
{
    return TotalMinutes(Interval()) / 60.0;
}

double TIntervalComboBox::AsMinutes() const
{
    return double(TotalMinutes(Interval()));
}
