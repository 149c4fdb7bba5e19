#pragma once

#include "../ledger/JEDlgLines.h"

#include "controls/TDateEdit.h"
#include "ledger/ui/TfmJEDlg.h"
#include "payments/ui/TPaymentAfterSave.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

// What the journal-entry window a saved payment opens held when it was shown.
struct TShownEntry
{
    int Count = 0;
    QString Lines, Memo;
    qint64 PaymentLink = 0, PromptAmount = 0, BankGLNo = 0, JENo = 0;
    int IsPrompt = 0;
    QDate ActivityDate, PromptDate;
    bool ContinueShown = true, IsNew = false;
};

// Records the entry window in S instead of showing it; Save presses its OK
// (every question answered yes), else it is cancelled.
inline void WatchEntryWindow(TShownEntry &S, bool Save)
{
    TPaymentAfterSave::ShowEntry() = [&S, Save](TfmJEDlg &D) {
        ++S.Count;
        S.Lines = JEDlgLines(D);
        S.Memo = D.MemoRemarks->toPlainText();
        S.PaymentLink = D.Payment_LinkNo;
        S.PromptAmount = D.PromptAmount;
        S.BankGLNo = D.BankGLNo;
        S.IsPrompt = D.IsPrompt;
        S.ActivityDate = D.EditActivityDate->Value();
        S.PromptDate = D.PromptDate;
        S.ContinueShown = D.CheckBoxContinue->isVisibleTo(&D);
        S.IsNew = D.IsNew;
        S.JENo = D.JENo;
        if (!Save)
            return int(QDialog::Rejected);
        D.Ask = [](TClientPrompt::TKind, const QString &) { return true; };
        D.Button1->click();
        return D.result();
    };
}

// The entry window shown again, and the ledger closed to the user.
inline void RestoreEntryWindow()
{
    TPaymentAfterSave::ShowEntry() = [](TfmJEDlg &D) { return D.exec(); };
    TfmJEDlg::Session().GLPermissionLevel = 3;
}
