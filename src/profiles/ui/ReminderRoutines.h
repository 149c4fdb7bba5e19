#pragma once
// Opening reminders from anywhere: a new one (optionally a copy, linked to an
// invoice or profile), an existing one, or a copy. Registered as the shell
// actions "NewReminder", "ShowReminder", "CopyReminder" and
// "TfmReminderQueryDlg".

#include <QtGlobal>

class QWidget;
class TDMAppServerClient;
class TfmReminderDlg;
class TfmReminderQueryDlg;

namespace ReminderRoutines
{
// Modal: the new reminder's number after OK, else -1. Modeless: -1.
qint64 NewReminder(bool Modal, qint64 CopyNo, TfmReminderQueryDlg *QueryFm, qint64 InvNo, qint64 InvoiceNumber,
                   qint64 ProfileNo, QWidget *Owner, TDMAppServerClient *Connection = nullptr);
void ShowReminder(qint64 RecNo, bool Modal, TfmReminderQueryDlg *QueryFm, QWidget *Owner,
                  TDMAppServerClient *Connection = nullptr);
// Modal: the copy's number after OK, else 0. Modeless: 0.
qint64 CopyReminder(qint64 CopyNo, bool Modal, QWidget *Owner, TDMAppServerClient *Connection = nullptr);
// The dialog opened last by these routines (tests look at it).
TfmReminderDlg *LastDialog();
}
