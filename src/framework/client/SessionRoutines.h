#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Routines of the session that the whole client uses: the program's own
// settings (program-wide and per login, under "\SOFTWARE\VESKO\VESKOWIN" of
// the user's store), default banks, tax and conversion arithmetic on cents,
// end-of-period checks, date texts, telephone numbers, itinerary codes and
// the user's folders. They read TSessionValues::Current().
//
// The window-placement routines and those that show a message live with
// the widgets (SessionFormRoutines).
namespace SessionRoutines
{
// "\SOFTWARE\VESKO\VESKOWIN", and its "PerUser\<login name>" subkey.
QString ProgramKey();
QString PerUserKey();
// The per-user key + "\DEFAULT": window placements.
QString WindowPositionKey();

// Readers answer Default for a value that does not exist.
void SetRegBool(const QString &Name, bool Value, bool PerUser);
bool GetRegBool(const QString &Name, bool Default, bool PerUser);
void SetRegFloat(const QString &Name, bool PerUser, double Value);
double GetRegFloat(const QString &Name, bool PerUser, double Default);
void SetRegString(const QString &Name, const QString &Value, bool PerUser);
QString GetRegString(const QString &Name, const QString &Default, bool PerUser);
void SetPerUserRegString(const QString &Name, const QString &Value);
QString GetPerUserRegString(const QString &Name);
void SetPromptWhenExit(const QString &Value);
// True when the stored text is "Y" exactly (or when nothing is stored).
bool GetPromptWhenExit();

// BankType 1: disbursements; 2: card merchant; any other: receipts.
int GetDefaultBankNo(int BankType);
// Amount × 10000 / Rate (a conversion rate with four decimals), half away
// from zero; 0 for a zero rate.
qint64 ConvertByRate(qint64 Amount, qint64 Rate);
// GST (rate in hundredths of a percent); 0 outside country versions 2-8.
qint64 CalcGSTAmount(qint64 Amount, qint64 Rate);
// QST (rate in thousandths of a percent); 0 outside country versions 2-8
// and for amounts whose size is below the QST minimum.
qint64 CalcQSTAmount(qint64 Amount, qint64 Rate);
// "#,##0.00" with the session's separators.
QString FormatAmount(qint64 Amount);

QDate GetEOPDate();
// Whether Date is after the last closed end-of-period date (an unknown
// end of period refuses nothing).
bool IsAfterEOPDate(const QDate &Date);

// A typed date; a blank text is 31 December 1979 (the day before day 1 of
// the program's day numbers). Raises "Invalid Date. Please enter again."
// for a text that is no date.
QDate DateTextToDate(const QString &Text);
// Empty for a null date, else the user's short date format.
QString DateToText(const QDate &Date);
// Date unchanged for the empty time mask "  :  "; else Date at the time of
// day of TimeText ("h:mm", "hh:mm", with seconds or AM/PM). Raises
// "'<text>' is not a valid time" for anything else.
QDateTime AddTimeText(const QString &TimeText, const QDateTime &Date);

// "+CC (AAA) EEE-LLLL suffix" from a number as typed; what could not be
// placed goes to Rest. Raises "Area Code Not Specified" or "Invalid Phone
// Format". In country version 4 the text is returned unchanged.
void FormatPhoneNumber(const QString &CountryCode, const QString &AreaCode, const QString &Text, QString &Formatted,
                       QString &Rest);
QString ComposePhoneNumber(const QString &Country, const QString &Area, const QString &Number, const QString &Ext,
                           const QString &Suffix);
// "YULYYZYVR" -> "YUL/YYZ/YVR"; a trailing piece shorter than three is dropped.
QString FormatItineraryCodes(const QString &Text);

// The help page of this version, "<site>/KDV<major><minor>/index.html".
QString HelpPageAddress();

// With a trailing "/"; empty when the system gives none.
QString GetTempFolder();
// The user's application data folder + "/Vesko".
QString GetAppDataFolder();
QString GetMyDocumentsFolder();
QString GetCommonDocumentsFolder();
} // namespace SessionRoutines
