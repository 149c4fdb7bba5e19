/*
 * Answers the questions of interface processing with modal windows. Each selection method builds
 * its dialog on the stack, copies the caller's values in, runs it and, after acceptance, copies
 * the result back through the reference parameters. Cancelling returns false before anything is
 * written, so the caller's values stay as they were. Log lines go to the pane given at
 * construction, and queued window events are run on request.
 */
#include "interface/ui/TIntfWindowPrompter.h"

#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "foundation/text/MiscDates.h"
#include "interface/reports/TfmRecLocDlg.h"
#include "interface/ui/TErrPromptDlg.h"
#include "interface/ui/TSelBranch.h"
#include "interface/ui/TSelClientDlg.h"
#include "controls/TVKProfileEdit.h"
#include "interface/ui/TSelDateForm.h"
#include "interface/ui/TSelInvNumber.h"
#include "interface/ui/TSelTicketNo.h"
#include "interface/ui/TSelAgentDlg.h"
#include "interface/ui/TSelVendorDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

void TIntfWindowPrompter::ShowLogLine(const QString &Line)
{
    // Without a log pane the line is dropped.
    if (fLogPane)
        fLogPane->appendPlainText(Line);
}

void TIntfWindowPrompter::ProcessEvents()
{
    // Slots of the window can run inside this call, while the processing that asked for it is
    // still on the stack.
    QCoreApplication::processEvents();
}

TIntfPrompter::TErrPromptAnswer TIntfWindowPrompter::ErrPrompt(const QString &Msg, bool CanViewSource)
{
    // A callback set here replaces the dialog entirely, including the check on the source record
    // below.
    if (OnErrPrompt)
        return OnErrPrompt(Msg, CanViewSource);
    TErrPromptDlg dlg(fOwner);
    // With no callback the number is -1, which switches off View Source in the call to Ask even if
    // the caller allows it.
    dlg.Source_RecNo = SourceRecNo ? SourceRecNo() : -1;
    dlg.ViewSource = [this](qint64 RecNo) { ShowRecordLocators(fOwner, QString(), RecNo, fConnection); };
    return dlg.Ask(Msg, CanViewSource && dlg.Source_RecNo > 0);
}

bool TIntfWindowPrompter::SelBranch(qint32 &BranchNo, qint32 &ARCNo)
{
    TSelBranch dlg(fOwner);
    dlg.BranchNo = BranchNo;
    dlg.ARCNo = ARCNo;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    BranchNo = dlg.BranchNo;
    ARCNo = dlg.ARCNo;
    return true;
}

bool TIntfWindowPrompter::SelClient(const TClientChoice &Choice, qint64 &ClientNo, InfoTypes &ClientType)
{
    TSelClientDlg dlg(fOwner);
    dlg.Connection = fConnection;
    // The name is kept twice: the edit's text is turned into last/first form for a leisure client,
    // while FullName stays as received and is put back when the type is switched to corporate.
    dlg.FullName = Choice.Name;
    dlg.AgentNo = Choice.AgentNo;
    dlg.EditClient->setText(Choice.Name);
    dlg.EditAddress1->setText(Choice.Address1);
    dlg.EditAddress2->setText(Choice.Address2);
    dlg.SetCityStateZip(Choice.City, Choice.State, Choice.Zip);
    dlg.EditInterfaceId->setText(Choice.InterfaceId);
    dlg.EditPhone->setText(Choice.Phone);
    dlg.EditFax->setText(Choice.Fax);
    dlg.EditEmail->setText(Choice.Email);
    dlg.EditAgentId->setText(Choice.AgentId);
    // Leisure first: the name is shown last name first.
    dlg.ComboProfileType->setCurrentIndex(0);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    ClientNo = dlg.EditClient->ProfileNo();
    // Any type other than "I" counts as Com, not just "C".
    ClientType = dlg.ChosenProfileType() == QLatin1String("I") ? Ind : Com;
    return true;
}

bool TIntfWindowPrompter::SelInvNumber(qint64 &InvoiceNo, qint32 &BranchNo, TranTypes Type)
{
    TSelInvNumber dlg(fOwner, fConnection);
    dlg.InvType = Type == Return_Tran ? QStringLiteral("R") : QStringLiteral("S");
    // A negative number, meaning none yet, is shown as 0.
    dlg.EditInvoiceNo->SetValue(InvoiceNo > 0 ? InvoiceNo : 0);
    // Branch 0 is a real value and is passed on; a negative one leaves the dialog's own initial
    // branch.
    if (BranchNo >= 0)
        dlg.EditBranch->SetBranchNo(BranchNo);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    InvoiceNo = dlg.EditInvoiceNo->Value();
    BranchNo = qint32(dlg.EditBranch->BranchNo());
    return true;
}

bool TIntfWindowPrompter::SelDate(quint16 &DayNo)
{
    TSelDateForm dlg(fOwner);
    dlg.EditIssueDate->SetValue(Misc::DayNoToDate(DayNo));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    DayNo = quint16(Misc::DateToDayNo(dlg.EditIssueDate->Value()));
    return true;
}

bool TIntfWindowPrompter::SelTicketNo(qint64 &TicketNo)
{
    TSelTicketNo dlg(fOwner);
    // Zero or less leaves the field as the dialog made it.
    if (TicketNo > 0)
        dlg.EditTicketNo->SetValue(TicketNo);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    TicketNo = dlg.EditTicketNo->Value();
    return true;
}

bool TIntfWindowPrompter::SelVendor(const TVendorChoice &Choice, qint64 &VendorNo, qint32 &CommRate)
{
    TSelVendorDlg dlg(fOwner);
    dlg.Connection = fConnection;
    dlg.EditProfile->setText(Choice.Name);
    dlg.EditInterfaceId->setText(Choice.InterfaceId);
    // An airline number selects the short form: name, interface ID and number, with the first
    // travel category. Otherwise the address and phone fields are filled and the category comes
    // from the record.
    if (!Choice.AirlineNo.isEmpty()) {
        dlg.EditAirlineNo->setText(Choice.AirlineNo);
        dlg.ComboTravelCategory->setCurrentIndex(0);
    } else {
        dlg.EditAddress1->setText(Choice.Address1);
        dlg.EditAddress2->setText(Choice.Address2);
        dlg.SetCityStateZip(Choice.City, Choice.State, Choice.Zip);
        dlg.EditPhone->setText(Choice.Phone);
        dlg.EditFax->setText(Choice.Fax);
        // The enum value serves as the combo index, so the combo's entries must keep the enum's
        // order up to TC_ServFee; a later value gives -1, which selects nothing.
        dlg.ComboTravelCategory->setCurrentIndex(Choice.Category <= TC_ServFee ? int(Choice.Category) : -1);
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    VendorNo = dlg.EditProfile->ProfileNo();
    CommRate = dlg.CmRate;
    return true;
}

bool TIntfWindowPrompter::SelAgent(const QString &AgentId, qint64 &AgentNo)
{
    TSelAgentDlg dlg(fOwner);
    dlg.Connection = fConnection;
    // The agent ID is the search text, and it also becomes the name and interface ID if a new
    // agent is made.
    dlg.EditProfile->setText(AgentId);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    AgentNo = dlg.EditProfile->ProfileNo();
    return true;
}
