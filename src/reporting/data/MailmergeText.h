#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QList>
#include <QString>

// The pieces of a mail-merge file: the field list a report data module names,
// and how a value joins a delimited line.
namespace MailmergeText
{
// One item of a field list: NAME, NAME:TYPE, NAME\HEADING or NAME:TYPE\HEADING.
struct TItem
{
    QString Name;
    QString Heading;                    // empty: Name heads the column
    TFieldType ForcedType = ftUnknown;  // ftString, ftCurrency, ftFloat or ftUnknown (the field's own)
};

// Split at TABs when the list holds one, else at commas (an item may be in
// double quotes); blanks and carriage returns around items dropped, empty
// items skipped. KnowsFloat false reads FLOAT as no type.
QList<TItem> ParseFieldList(const QString &fields, bool knowsFloat);

// Appends value to line, after the delimiter unless it is the first. A value
// can never shift the columns: with a TAB delimiter TABs inside become blanks;
// with a comma the value is quoted and its quotes doubled; otherwise every
// occurrence of the delimiter becomes a blank.
void AppendField(const QString &value, QString &line, const QString &delimiter, bool first);

// The text up to its first line break: a record is one line.
QString FirstLine(const QString &text);
} // namespace MailmergeText
