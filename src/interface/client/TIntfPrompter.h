#pragma once

#include "interface/client/TInterfaceImportRecords.h"

#include <QString>

// What interface processing asks of the person at the screen: the option
// dialog of a refused check, the selection dialogs that mend a value, the
// inactive-profile warning and the invoice windows of voids and refunds.
// The processing window answers with its dialogs; automatic and unattended
// runs answer Automatic() and are never asked.
class TIntfPrompter
{
public:
    // The option dialog's buttons: "&Modify", "&Ignore", "Ign&ore All",
    // "&Abort" (closing it counts as Abort).
    enum TErrPromptAnswer { epModify, epIgnore, epIgnoreAll, epAbort };

    // What the client selection dialog opens with.
    struct TClientChoice
    {
        QString Name; // mixed case, also the search text
        QString Address1, Address2, City, State, Zip;
        QString Phone, Fax, Email;
        QString AgentId;
        qint64 AgentNo = -1;
        QString InterfaceId;
    };
    // What the vendor selection dialog opens with.
    struct TVendorChoice
    {
        QString Name; // mixed case
        QString InterfaceId;
        QString AirlineNo; // empty: the address is shown instead
        QString Address1, Address2, City, State, Zip;
        QString Phone, Fax;
        TrvlCategories Category = TC_Other;
    };

    virtual ~TIntfPrompter() = default;

    // Automatic or unattended processing: no dialog at all.
    virtual bool Automatic() const = 0;
    // A line for the window's log pane.
    virtual void ShowLogLine(const QString &Line) { Q_UNUSED(Line); }
    // Lets the window handle its own events (its Cancel button) between prompts.
    virtual void ProcessEvents() {}

    virtual TErrPromptAnswer ErrPrompt(const QString &Msg, bool CanViewSource) = 0;
    // The inactive-profile warning: Msg followed by " -- Continue?"; true for OK.
    virtual bool ConfirmInactive(const QString &Msg) = 0;

    // Selection dialogs: true when the user chose a value (written to the
    // out arguments), false when cancelled.
    virtual bool SelBranch(qint32 &BranchNo, qint32 &ARCNo) = 0;
    virtual bool SelInvNumber(qint64 &InvoiceNo, qint32 &BranchNo, TranTypes Type) = 0;
    virtual bool SelClient(const TClientChoice &Choice, qint64 &ClientNo, InfoTypes &ClientType) = 0;
    virtual bool SelDate(quint16 &DayNo) = 0;
    virtual bool SelVendor(const TVendorChoice &Choice, qint64 &VendorNo, qint32 &CommRate) = 0;
    virtual bool SelAgent(const QString &AgentId, qint64 &AgentNo) = 0;
    virtual bool SelTicketNo(qint64 &TicketNo) = 0;

    // Voiding the whole invoice once its last booking is void; true to void.
    virtual bool ConfirmVoidInvoice(qint64 InvoiceNo, qint64 InvoiceNumber) = 0;
    // The invoice window on an invoice, for a void by hand.
    virtual void ShowInvoice(qint64 InvoiceNo) = 0;
    // The invoice window on a new refund of the sale's booking, preset from
    // Booking; true when the user saved it.
    virtual bool ShowRefundInvoice(qint64 OrigInvoiceNo, qint64 OrigBookingNo, const TBookingRec &Booking) = 0;
};
