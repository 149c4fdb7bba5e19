#pragma once

#include <QString>

class QDialog;

// Where the login meets the user: its dialogs are run and its messages
// shown through here. The program uses the desktop's own; tests put a
// scripted user in its place.
class TLoginPrompts
{
public:
    virtual ~TLoginPrompts() = default;

    // Runs a modal dialog; its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog &Dialog);
    // A plain message with OK.
    virtual void ShowMessage(const QString &Text);
    // An information box with OK.
    virtual void ShowInformation(const QString &Text);
    // A passing notice that does not wait for the user: the main window's
    // status line shows it for a while.
    virtual void ShowNotice(const QString &Text);
    // An error box with OK.
    virtual void ShowError(const QString &Text);
    // An information box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const QString &Text);
    // A warning with Retry and Cancel and the stop icon; true for Retry.
    virtual bool AskRetryCancel(const QString &Caption, const QString &Text);

    // The prompts in use; the desktop's when none was set.
    static TLoginPrompts &Current();
    // Null: back to the desktop's. Not owned.
    static void SetCurrent(TLoginPrompts *Prompts);
};
