/*
 * Turns the date expressions of recurring payables into actual dates. DateOf evaluates one
 * expression against a given day, and DateRecurringRows applies it to the creation and payable
 * dates of each recurring row.
 */
#include "payments/server/PayableRecurrence.h"

#include "foundation/text/MiscDates.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

namespace PayableRecurrence
{
QDateTime DateOf(const QString &Expression, const QDate &Today)
{
    const QString text = Expression.trimmed();
    const int today = Misc::DateToDayNo(Today);
    const int day = text == QLatin1String("=") ? today : Misc::EvalDayNoExpr(text, today);
    // Only a positive day number counts as a date. The empty time makes it midnight of that day.
    return day > 0 ? QDateTime(Misc::DayNoToDate(day), QTime()) : QDateTime();
}

void DateRecurringRows(TClientDataSet &Rows, const QString &StatusField, const QString &CreationField,
                       const QString &CreationExprField, const QString &PayableField, const QString &PayableExprField)
{
    constexpr int kRecurring = 3;
    // Read once, so a run that crosses midnight still dates all rows from the same day.
    const QDate today = QDate::currentDate();
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        if (Rows.FieldByName(StatusField)->AsInteger() != kRecurring)
            continue;
        Rows.Edit();
        for (const auto &[date, expr] : {std::pair{CreationField, CreationExprField}, std::pair{PayableField, PayableExprField}}) {
            const QDateTime value = DateOf(Rows.FieldByName(expr)->AsString(), today);
            TField *f = Rows.FieldByName(date);
            if (value.isValid())
                f->SetAsDateTime(value);
            else
                f->Clear();
        }
        Rows.Post();
    }
    Rows.First();
}
} // namespace PayableRecurrence
