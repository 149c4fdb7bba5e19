#pragma once
// The session routines that touch windows: window placement kept per user (inside the
// screen's work area when it comes back), the end-of-period check with its message, the
// date range check of two date edits, and opening documents and the help page.

#include <QString>

class QAbstractButton;
class QDate;
class QWidget;
class TDateEdit;

namespace SessionFormRoutines
{
// Restores the placement stored under Key (see SessionRoutines::WindowPositionKey). The
// check box, when given, shows the stored <Key>"Continue". A stored width counts as a
// restored size (the result). The window ends inside the work area of its screen.
bool LoadFormPosition(const QString &Key, QWidget *Form, QAbstractButton *ContinueCheckBox, bool Always);
// Stores the placement (a maximized window only its state) and the visible check box.
bool SaveFormPosition(const QString &Key, QWidget *Form, QAbstractButton *ContinueCheckBox);

// True when Date is after the last closed end of period; otherwise Msg (when not empty)
// is shown and the result is false.
bool CheckEOPDate(const QString &Msg, const QDate &Date, QWidget *Parent = nullptr);
// True when either edit is empty, else when the second date is not before the first.
bool ValidDateRange(TDateEdit *FromEdit, TDateEdit *ToEdit);

// Opens a document, folder or web address with the desktop.
void ShellOpen(const QString &Target, QWidget *Form = nullptr);
void ShowHelp(QWidget *Form = nullptr);
} // namespace SessionFormRoutines
