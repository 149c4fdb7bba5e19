#pragma once
// The message boxes and file dialog of the payroll import windows; tests
// put recorders in their place.

#include "salesreports/client/TPayrollImportHooks.h"

#include <QString>

#include <functional>

class QDialog;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TVKGLNoEdit;

namespace PayrollPrompts
{
// A paycheck's problem with OK and Cancel; false for Cancel.
std::function<bool(QWidget *Parent, const QString &Message)> &AskToGoOn();
// A message with OK only.
std::function<void(QWidget *Parent, const QString &Message, bool IsError)> &Tell();
// The payroll file picked in a file dialog; empty when cancelled.
std::function<QString(QWidget *Parent, const QString &Current)> &BrowseFile();

// Browse: the picked file replaces the name in File.
void Browse(QWidget *Parent, QLineEdit *File);
// The "Ok" and "Cancel" row at the bottom of a payroll window (Cancel
// rejects; the window connects Ok), and Browse connected to File.
void AddButtons(QDialog *Dialog, QVBoxLayout *Outer, QLineEdit *File, QPushButton *BrowseBtn, QPushButton *&OkBtn,
                QPushButton *&CancelBtn);

// The hooks of an import run from Parent; Accounts, when given, checks
// account numbers the way its lookup does.
TPayrollImportHooks HooksFor(QWidget *Parent, TVKGLNoEdit *Accounts);
} // namespace PayrollPrompts
