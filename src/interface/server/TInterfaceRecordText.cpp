/*
 * Cuts an interface record's text into lines and fields and turns the fields into numbers, dates
 * and times. Lines comes first, Field then picks one value out of a line, and the converters take
 * that value. No state is kept between calls.
 */
#include "interface/server/TInterfaceRecordText.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/MiscDates.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/text/ParseStr.h"

QList<QByteArray> TInterfaceRecordText::Lines(const QByteArray &Text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < Text.size()) {
        qsizetype end = Text.indexOf('\n', start);
        if (end < 0)
            end = Text.size();
        qsizetype stop = end;
        // A CR is dropped just before an LF or at the very end of the text; one inside a line
        // stays.
        if (stop > start && Text.at(stop - 1) == '\r')
            --stop;
        lines << Text.mid(start, stop - start);
        start = end + 1;
    }
    return lines;
}

QByteArray TInterfaceRecordText::Field(const QByteArray &Line, int Index)
{
    Misc::ParseStr fields;
    fields.Parse(Line, QByteArrayLiteral("\t"));
    return fields.GetField(Index);
}

qint32 TInterfaceRecordText::WholeNumber(const QByteArray &Field)
{
    return Misc::StrToInt32(Text(Field));
}

qint64 TInterfaceRecordText::Amount(const QByteArray &Field)
{
    return Misc::StrToInt64Checked(Text(Field));
}

QDate TInterfaceRecordText::Date(const QByteArray &Field)
{
    return Misc::DayNoToDate(Misc::MMDDYYToDayNo(Text(Field)));
}

int TInterfaceRecordText::Time(const QByteArray &Field)
{
    qint64 value = 0;
    // The cap keeps a long run of digits from overflowing the number.
    for (char c : Field)
        if (c >= '0' && c <= '9')
            value = qMin<qint64>(value * 10 + (c - '0'), 999999);
    // "0130P" gives 130 + 1200 = 1330 and "1215A" gives 15, while "1215P" stays 1215.
    if (!Field.isEmpty()) {
        const char last = Field.back();
        if (last == 'P' && value < 1200)
            value += 1200;
        else if (last == 'A' && value >= 1200)
            value -= 1200;
    }
    return int(value);
}

QDateTime TInterfaceRecordText::DateTime(const QByteArray &DateField, const QByteArray &TimeField)
{
    const QDate date = Date(DateField);
    if (!date.isValid())
        return {};
    // "2400" gives hour 24, which QTime rejects, so the result is midnight at the start of that
    // same date.
    const int hhmm = Time(TimeField);
    // A time past the day's end keeps the date alone.
    const QTime time(hhmm / 100, hhmm % 100);
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

QString TInterfaceRecordText::Text(const QByteArray &Field)
{
    return AnsiCodec::FromAnsi(Field);
}
