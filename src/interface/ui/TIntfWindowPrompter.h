#pragma once

#include "interface/client/TIntfUnattendedPrompter.h"

#include <functional>

class QWidget;
class QPlainTextEdit;
class TDMAppServerClient;

// The processing window's answers: the option dialog for a refused check,
// its log pane for every line, and its own events between prompts so that
// Cancel is seen. While the window runs automatically or unattended nobody
// is asked. A selection dialog the window does not offer counts as
// cancelled, leaving the record pending with its message.
// Each dialog is made when asked for and freed after use.
class TIntfWindowPrompter : public TIntfUnattendedPrompter
{
public:
    TIntfWindowPrompter(QWidget *Owner, QPlainTextEdit *LogPane, TDMAppServerClient *Connection)
        : fOwner(Owner), fLogPane(LogPane), fConnection(Connection)
    {
    }

    // Whether the current run may ask; set by the window before each run.
    bool NoPrompt = false;
    // The option dialog; tests put their answer in its place.
    std::function<TErrPromptAnswer(const QString &Msg, bool CanViewSource)> OnErrPrompt;
    // The stored record the record in hand came from (-1: none), for the
    // option dialog's View Source.
    std::function<qint64()> SourceRecNo;

    bool Automatic() const override { return NoPrompt; }
    void ShowLogLine(const QString &Line) override;
    void ProcessEvents() override;
    TErrPromptAnswer ErrPrompt(const QString &Msg, bool CanViewSource) override;
    bool SelBranch(qint32 &BranchNo, qint32 &ARCNo) override;
    bool SelClient(const TClientChoice &Choice, qint64 &ClientNo, InfoTypes &ClientType) override;
    bool SelInvNumber(qint64 &InvoiceNo, qint32 &BranchNo, TranTypes Type) override;
    bool SelDate(quint16 &DayNo) override;
    bool SelTicketNo(qint64 &TicketNo) override;
    bool SelVendor(const TVendorChoice &Choice, qint64 &VendorNo, qint32 &CommRate) override;
    bool SelAgent(const QString &AgentId, qint64 &AgentNo) override;

private:
    QWidget *fOwner;
    QPlainTextEdit *fLogPane;
    TDMAppServerClient *fConnection;
};
