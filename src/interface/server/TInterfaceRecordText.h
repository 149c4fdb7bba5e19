#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The values of an interface record's text: 8-bit lines ending CR LF, TAB
// between fields, field 1 the line kind. Whole numbers are the digits of a
// field (other characters skipped, "-" first or last negative, empty 0);
// dates "MMDDYY"; times "HHMM", on the 12-hour clock when "A" or "P" ends
// the field.
class TInterfaceRecordText
{
public:
    // The record's lines without their line ends; the last line may lack one.
    static QList<QByteArray> Lines(const QByteArray &Text);
    // Field Index (from 1) of Line; empty past the last field.
    static QByteArray Field(const QByteArray &Line, int Index);
    // Raises "Invalid Integer Format: <field>" beyond 32 bits.
    static qint32 WholeNumber(const QByteArray &Field);
    // Cents. Raises "Invalid Int64 Format: <field>" beyond 64 bits.
    static qint64 Amount(const QByteArray &Field);
    // A null date for an empty or impossible date; a day past the month's
    // end becomes its last day.
    static QDate Date(const QByteArray &Field);
    // The time as the number HHMM on the 24-hour clock.
    static int Time(const QByteArray &Field);
    // The date of DateField at the time of TimeField; a null date-time when
    // the date is empty or impossible.
    static QDateTime DateTime(const QByteArray &DateField, const QByteArray &TimeField);
    // The Windows-1252 text of a field, unchanged.
    static QString Text(const QByteArray &Field);
};
