#pragma once
// The pieces the hand-off export windows (Prism, Maritz, CWT) share: their
// rows of controls, the criteria every export takes, and one run of an
// export behind the processing window.

#include <QString>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TDateEdit;
class TDMLocalInvoiceExport;
class TVKProfileEdit;

namespace HandOffDialogParts
{
// A captioned control in the next row of Grid; returns its label.
QLabel *Place(QGridLayout *Grid, int &Row, const QString &Caption, QWidget *Control, const char *Name);
// A blank-allowing date edit placed in the next row.
TDateEdit *PlaceDate(QGridLayout *Grid, int &Row, const QString &Caption, const char *Name);
// An editable combo of the program's groups of that type, kept in upper
// case, empty at first.
QComboBox *GroupCombo(QWidget *Parent, int GroupType);
// The "Save As" button and the destination edit.
void AddDestinationRow(QVBoxLayout *Outer, QPushButton *&Button, const char *ButtonName, QLineEdit *&Destination);
// "Ok" (default) and "Cancel" (rejects) at the bottom; Ok is the window's to connect.
void AddOkCancel(QVBoxLayout *Outer, QPushButton *&Ok, QPushButton *&Cancel);
// The message box that ends a run.
std::function<void(const QString &Text)> InformBox(QWidget *Parent);

// A chosen profile empties and locks its group (and the group's label);
// an emptied one frees them.
void LockGroup(TVKProfileEdit *Edit, QComboBox *Group, QLabel *Label);
// A typed group clears and locks the profile edit; an emptied one frees it.
void LockProfile(QComboBox *Group, TVKProfileEdit *Edit, QLabel *Label);

// FromDate and ToDate from the edits that hold a date.
void SetDates(TDMLocalInvoiceExport &Dm, TDateEdit *From, TDateEdit *To);
// Runs Work with both buttons disabled; a failure is shown. True when done.
bool Run(QPushButton *Ok, QPushButton *Cancel, QWidget *Parent, const std::function<void()> &Work);
// The export's query and files on the query thread behind the processing
// window; raises what the run raised.
void RunExport(QWidget *Parent, TDMLocalInvoiceExport &Dm);
// The closing message Done, followed by the records and fields the run
// could not write whole.
QString Completed(const QString &Done, const TDMLocalInvoiceExport &Dm);
} // namespace HandOffDialogParts
