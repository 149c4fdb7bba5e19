#pragma once

#include "controls/TDateEdit.h"

#include <QDateTime>

// The start of the day an edit holds; null when the edit is blank.
inline QDateTime ReportDayOf(TDateEdit *Edit)
{
    const QDate d = Edit->text().trimmed().isEmpty() ? QDate() : Edit->Value();
    return d.isValid() ? d.startOfDay() : QDateTime();
}
