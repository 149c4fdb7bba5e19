#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// The locale facts that number and date routines depend on. Taken from the
// system locale unless a test or the program sets them.
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u','; // null: the locale groups no digits
    QChar DateSeparator = u'/';
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QStringList ShortMonthNames; // twelve names

    static TFormatSettings FromSystemLocale();
    // The process-wide settings; set them before other threads start.
    static const TFormatSettings &Current();
    static void SetCurrent(const TFormatSettings &settings);
};
