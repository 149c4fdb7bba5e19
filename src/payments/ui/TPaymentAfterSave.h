#pragma once
// What follows a saved payment on its dialog: the payment's journal entry
// proposed or shown, a blank agent adjustment, and the check printed. None
// of them can undo the saved payment.

#include "payments/client/PaymentJEProposal.h"

#include <functional>

class TDMAppServerClient;
class TfmJEDlg;
class TfmPaymentDlg;
struct TJEPayAmt;

class TPaymentAfterSave
{
public:
    // Connection: the dialog's session (null: the process's).
    TPaymentAfterSave(TfmPaymentDlg &Dlg, TDMAppServerClient *Connection);

    // The steps in order; a failing step is shown and the next one still runs.
    void Run();

    // By the agency's prompt letter: a new entry proposed for the payment,
    // its existing entry shown (ShowJE), or nothing.
    void OfferJournalEntry(bool ShowJE);
    // "Create Agent Adjustment" checked: a blank adjustment, not modal.
    void CreateAgentAdjustment();
    // "Print Check After Saving" checked on a check payment made.
    void PrintCheckAfterSave();

    // The proposal's values: the saved row, the dialog, the G/L setup and
    // the payee's accounts.
    PaymentJEProposal::TInput ProposalInput();

    // The five lines per preset record of a reconciliation; GLNo1 -1 is the
    // bank-side account. Branch by record index when every branch has its
    // own balance sheet.
    static QList<PaymentJEProposal::TLine> PresetLines(const TJEPayAmt &Preset, qint32 BankSideGL, int AllowBranch);

    // Shows the entry window modally and gives its result; tests act in it.
    static std::function<int(TfmJEDlg &Dlg)> &ShowEntry();

private:
    void ProposeEntry();
    void ShowExistingEntry(qint64 JENo);
    int IsPromptLevel() const;

    TfmPaymentDlg &m_dlg;
    TDMAppServerClient *m_connection = nullptr;
};
