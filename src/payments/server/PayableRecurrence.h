#pragma once

#include <QDateTime>
#include <QString>

class TClientDataSet;

// The dates a recurring payable's expressions give as of a day.
namespace PayableRecurrence
{
// "=" alone is the day itself, as a date edit reads it; an expression that
// does not evaluate gives a null date.
QDateTime DateOf(const QString &Expression, const QDate &Today);
// For every row of status 3 (recurring): DateField = DateOf(ExprField) for
// both pairs. Leaves the set on its first row.
void DateRecurringRows(TClientDataSet &Rows, const QString &StatusField, const QString &CreationField,
                       const QString &CreationExprField, const QString &PayableField, const QString &PayableExprField);
} // namespace PayableRecurrence
