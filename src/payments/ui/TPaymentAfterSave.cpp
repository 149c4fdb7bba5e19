/*
 * Carries out the follow-ups to a payment that is already saved: a journal entry, an agent
 * adjustment and a printed check, in that order. The steps share the payment dialog and read both
 * its saved row and its controls. For the journal entry, an offer rule first picks between doing
 * nothing, showing the linked entry, asking, or proposing a new one. A proposal gathers its input
 * from the row, the dialog and the G/L setup, turns it into debit and credit lines, and fills an
 * entry dialog that goes through one replaceable show function.
 */
#include "payments/ui/TPaymentAfterSave.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TfmJEDlg.h"
#include "payments/client/TJEPayAmt.h"
#include "payments/reports/TfmCheckWriterDlg.h"
#include "payments/ui/TfmAgentAdjDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "setup/client/TDMLocalGLSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>

namespace
{
// Pay types and methods as stored.
constexpr int kReceived = 1, kMade = 2, kDeposit = 3, kWithdrawal = 4;
constexpr int kCheck = 2, kCC = 3, kOther = 4, kCCMerch = 5;
// Miscellaneous G/L setup numbers.
constexpr int kClientBalances = 1, kVendorBalances = 2, kSettlementBalances = 3, kCCMerchantReceivables = 6,
              kTaxPayable = 8, kTaxReceivable = 10;
constexpr int kMultipleBalanceSheets = 3;

TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QLatin1String(Name));
}

// A null field reads as 0, so callers can treat "no link" and "no amount" as plain zero.
qint64 LinkOrZero(TClientDataSet &Ds, const char *Name)
{
    TField *f = F(Ds, Name);
    return f->IsNull() ? 0 : f->AsLargeInt();
}

// Card, Other and merchant-card payments are not checked against a bank account.
bool NoBankCheck(int PayMethod)
{
    return PayMethod == kCC || PayMethod == kOther || PayMethod == kCCMerch;
}
} // namespace

// Only a reference to the dialog is kept, so the dialog must outlive this object.
TPaymentAfterSave::TPaymentAfterSave(TfmPaymentDlg &Dlg, TDMAppServerClient *Connection)
    : m_dlg(Dlg), m_connection(Connection)
{
}

// Returns a reference to one process-wide function, so assigning to it replaces how entries are
// shown for later calls too. The default runs the dialog modally. The entry is a local of the
// caller, so a replacement must not keep the reference after it returns.
std::function<int(TfmJEDlg &)> &TPaymentAfterSave::ShowEntry()
{
    static std::function<int(TfmJEDlg &)> show = [](TfmJEDlg &Dlg) { return Dlg.exec(); };
    return show;
}

void TPaymentAfterSave::Run()
{
    // The payment is saved: a step that fails is told and the others follow.
    ControlErrors::Run(&m_dlg, [this] { OfferJournalEntry(m_dlg.Show_JE); });
    ControlErrors::Run(&m_dlg, [this] { CreateAgentAdjustment(); });
    ControlErrors::Run(&m_dlg, [this] { PrintCheckAfterSave(); });
}

void TPaymentAfterSave::OfferJournalEntry(bool ShowJE)
{
    using namespace PaymentJEProposal;
    TClientDataSet &pay = m_dlg.PaymentRow();
    const qint64 jeNo = LinkOrZero(pay, "JERecord_LinkNo");
    const TOffer offer =
        Offer(QString(TGlobalDefaults::Instance().JEPrompt), jeNo > 0, F(pay, "Voided")->AsString() == QLatin1String("Y"),
              ShowJE, F(pay, "PayType_LinkNo")->AsInteger(), F(pay, "PayMethod_LinkNo")->AsInteger(),
              m_dlg.ProfileType->currentIndex());
    switch (offer) {
    case TOffer::Nothing: return;
    case TOffer::ShowExisting: ShowExistingEntry(jeNo); return;
    case TOffer::Ask:
        // With no question callback set, the answer counts as no and no entry is proposed.
        if (!m_dlg.AskYesNo || !m_dlg.AskYesNo(QStringLiteral("Create Journal Entry?")))
            return;
        break;
    case TOffer::Propose: break;
    }
    ProposeEntry();
}

int TPaymentAfterSave::IsPromptLevel() const
{
    // A mandatory entry warns that cancelling it cancels the payment's changes too.
    return TGlobalDefaults::Instance().JEPrompt == QLatin1Char('M') ? 2 : 1;
}

PaymentJEProposal::TInput TPaymentAfterSave::ProposalInput()
{
    TClientDataSet &pay = m_dlg.PaymentRow();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    PaymentJEProposal::TInput in;
    in.PayType = F(pay, "PayType_LinkNo")->AsInteger();
    in.PayMethod = F(pay, "PayMethod_LinkNo")->AsInteger();
    in.ProfileType = m_dlg.ProfileType->currentIndex();
    in.SubmitTo = F(pay, "SubmitTo_LinkCode")->AsString().trimmed();
    in.Amount = LinkOrZero(pay, "Amount");
    in.EquivAmount = LinkOrZero(pay, "EquivAmount");

    auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(m_connection);
    // The refresh has to come before the bank and default accounts are read from the setup below.
    setup->RefreshGLSetupCDS();
    const TDMLocalGLSetup::TBankDefaults bank = setup->GL_BankDefaults.value(qint32(LinkOrZero(pay, "Bank_LinkNo")));
    in.PrimaryGL = bank.GLNo;
    in.ConversionGL = bank.ConvGLNo;
    in.BankGLBranch = qint32(m_dlg.BankNo->GLBranchNo());
    // With no branch chosen (a negative number) the input keeps its initial G/L branch. A chosen
    // branch whose G/L branch is blank gives -1, which keeps it apart from a real branch 0.
    if (m_dlg.PayBranch->BranchNo() >= 0) {
        const QString glBranch = m_dlg.PayBranch->SelectedField(6).trimmed();
        in.PaymentGLBranch = glBranch.isEmpty() ? -1 : glBranch.toInt();
    }
    in.DefaultGLBranch = defaults.DefaultGLBr;
    in.ClientBalances = setup->GL_Defaults[kClientBalances];
    in.VendorBalances = setup->GL_Defaults[kVendorBalances];
    in.SettlementBalances = setup->GL_Defaults[kSettlementBalances];
    in.CCMerchantReceivables = setup->GL_Defaults[kCCMerchantReceivables];
    in.TaxPayable = setup->GL_Defaults[kTaxPayable];
    in.TaxReceivable = setup->GL_Defaults[kTaxReceivable];

    in.DefaultToGLNo = m_dlg.DefaultToGLNo;
    in.DefaultTo2GLNo = m_dlg.DefaultTo2GLNo;
    in.DefaultTo2Amt = m_dlg.DefaultTo2Amt;
    const bool ownAccounts = in.ProfileType == TfmPaymentDlg::ptAgent || in.ProfileType == TfmPaymentDlg::ptOther;
    // The profile's own accounts are looked up only for money received from or made to an agent or
    // other profile, and only when the dialog brings no default account. With DefaultToGLNo at
    // 4000, for example, the lookup is skipped.
    if ((in.PayType == kReceived || in.PayType == kMade) && in.DefaultToGLNo == 0 && ownAccounts) {
        qint32 gl1 = 0, gl2 = 0, rate = 0, glBranch = -1;
        m_dlg.DMProfile->GetGLNumbers(LinkOrZero(pay, "Profile_LinkNo"), gl1, gl2, rate, glBranch);
        in.ProfileGL = gl1;
        in.ProfileGL2 = gl2;
        in.ProfileGL2Rate = rate;
        in.ProfileGLBranch = glBranch;
    }
    in.CountryVersionNo = TSessionValues::Current().CountryVersionNo;
    in.AgencyTaxRate = defaults.GSTRate;
    in.JEPrompt = QString(defaults.JEPrompt);
    return in;
}

// Pairs the five amounts of a preset row with the five accounts by position and drops zero
// amounts. With BankSideGL 1010, GLNo1 -1 and GLNo3 2050, a row holding Amount1 500 and Amount3
// 200 gives two lines, 500 on 1010 and 200 on 2050.
QList<PaymentJEProposal::TLine> TPaymentAfterSave::PresetLines(const TJEPayAmt &Preset, qint32 BankSideGL,
                                                               int AllowBranch)
{
    QList<PaymentJEProposal::TLine> lines;
    // Only the first account may be -1, which stands for the bank-side account of the proposal.
    const qint32 accounts[] = {Preset.GLNo1 == -1 ? BankSideGL : Preset.GLNo1, Preset.GLNo2, Preset.GLNo3,
                               Preset.GLNo4, Preset.GLNo5};
    for (size_t i = 0; i < Preset.JEPayAmtArray.size(); ++i) {
        const TJEPayAmtRec &r = Preset.JEPayAmtArray[i];
        const qint64 amounts[] = {r.Amount1, r.Amount2, r.Amount3, r.Amount4, r.Amount5};
        if (std::all_of(std::begin(amounts), std::end(amounts), [](qint64 A) { return A == 0; }))
            continue;
        // The row's position in the array is its branch number, so rows must not be removed or
        // reordered beforehand. In other modes the branch is -1.
        const qint32 branch = AllowBranch == kMultipleBalanceSheets ? qint32(i) : -1;
        for (int k = 0; k < 5; ++k)
            if (amounts[k] != 0)
                lines.append({accounts[k], branch, amounts[k], 0});
    }
    return lines;
}

void TPaymentAfterSave::ProposeEntry()
{
    TClientDataSet &pay = m_dlg.PaymentRow();
    const PaymentJEProposal::TInput in = ProposalInput();
    const QDate date = F(pay, "PaymentDate")->AsDate();
    // A CopyJENo of -1 means nothing is copied; otherwise the lines come from the copied entry and
    // no proposal is made.
    const bool copied = m_dlg.CopyJENo != -1;

    TfmJEDlg je(&m_dlg, m_connection, true);
    // A copied entry is copied against the payment's bank account and amount.
    je.BankGLNo = NoBankCheck(in.PayMethod) ? 0 : in.PrimaryGL;
    je.PromptAmount = in.Amount;
    je.LoadJE(-1, 1, m_dlg.CopyJENo, false);

    // Remarks "Refund" on a deposit give "Refund:Deposit"; without remarks it is just "Deposit".
    // Other pay types end with the profile name.
    QString memo = F(pay, "Remarks")->AsString();
    if (!memo.isEmpty())
        memo += QLatin1Char(':');
    if (in.PayType == kWithdrawal)
        memo += QStringLiteral("Withdrawal");
    else if (in.PayType == kDeposit)
        memo += QStringLiteral("Deposit");
    else
        memo += m_dlg.ProfileName->text();
    je.MemoRemarks->setPlainText(memo);
    je.CheckBoxContinue->hide();
    je.Payment_LinkNo = m_dlg.PaymentNo;
    je.EditActivityDate->SetValue(date);

    if (!copied) {
        // The proposal is computed even when preset amounts supply the lines, because the
        // bank-side account, bank account and prompt amount still come from it.
        const PaymentJEProposal::TProposal proposal = PaymentJEProposal::Propose(in);
        const QList<PaymentJEProposal::TLine> lines =
            m_dlg.JEPayAmt ? PresetLines(*m_dlg.JEPayAmt, proposal.BankSideGLNo, TGlobalDefaults::Instance().AllowBranch)
                           : proposal.Lines;
        for (const PaymentJEProposal::TLine &l : lines)
            je.AddDetail(l.GLNo, QString(), l.BranchNo, QString(), QString(), l.Debit, l.Credit);
        // Replaces the account and amount set before loading, which now stand only for a copied
        // entry.
        je.BankGLNo = proposal.BankGLNo;
        je.PromptAmount = proposal.PromptAmount;
    }
    je.PromptDate = date;
    je.IsPrompt = IsPromptLevel();
    ShowEntry()(je);
}

void TPaymentAfterSave::ShowExistingEntry(qint64 JENo)
{
    // The exception ends only this step: Run reports it and goes on to the adjustment and the
    // check.
    if (TfmJEDlg::Session().GLPermissionLevel == 3)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Journal Entries."));
    TClientDataSet &pay = m_dlg.PaymentRow();
    const int method = F(pay, "PayMethod_LinkNo")->AsInteger();
    TfmJEDlg je(&m_dlg, m_connection, true);
    je.LoadJE(JENo, 0, 0, false);
    je.PromptDate = F(pay, "PaymentDate")->AsDate();
    je.PromptAmount = LinkOrZero(pay, "Amount");
    // Methods without a bank check get account 0 and need no setup refresh.
    if (NoBankCheck(method)) {
        je.BankGLNo = 0;
    } else {
        auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(m_connection);
        setup->RefreshGLSetupCDS();
        je.BankGLNo = setup->GL_BankDefaults.value(qint32(LinkOrZero(pay, "Bank_LinkNo"))).GLNo;
    }
    je.IsPrompt = IsPromptLevel();
    ShowEntry()(je);
}

void TPaymentAfterSave::CreateAgentAdjustment()
{
    if (!m_dlg.CheckBoxAgentAdj->isChecked())
        return;
    NewAgentAdjustment(-1, nullptr, &m_dlg, m_connection);
}

void TPaymentAfterSave::PrintCheckAfterSave()
{
    if (!m_dlg.CheckBoxPrintCheck->isChecked())
        return;
    TClientDataSet &pay = m_dlg.PaymentRow();
    // The ticked box is not enough: the saved row must also be a payment made by check, otherwise
    // nothing is printed.
    if (F(pay, "PayType_LinkNo")->AsInteger() != kMade || F(pay, "PayMethod_LinkNo")->AsInteger() != kCheck)
        return;
    // The check number is taken from the dialog's text, the bank from the saved row. Text that is
    // empty or not a whole number becomes 0, so " 1025 " gives 1025 and "A12" gives 0.
    TfmCheckWriterDlg::PrintCheck(QString(), m_dlg.PaymentNo, int(LinkOrZero(pay, "Bank_LinkNo")),
                                  m_dlg.CheckNo->currentText().trimmed().toInt(), &m_dlg);
}
