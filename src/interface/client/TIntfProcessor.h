#pragma once

#include "interface/client/TInterfaceImportRecords.h"
#include "interface/client/TIntfSureMatches.h"

#include <QString>
#include <QStringList>

class TIntfConverterCalls;
class TIntfPrompter;

// Reads one pending interface record into the converter's import records,
// runs the checks that may need the user (asked through the prompter) and
// dispatches the result: a new invoice, an append, an itinerary update, a
// void or an e-ticket refund. Without widgets: the processing window, the
// automatic timer and unattended runs share it.
//
// A run (StartRun) fixes whether anybody may be asked; each record then
// goes through ProcessRecord, which says whether the record is done (to be
// removed from the pending list) or stays pending with LastIgnoreMsg.
// The tab-separated fields of one line of a record's text, viewed in place.
using TLineFields = QList<QStringView>;

class TIntfProcessor
{
public:
    // Message types and categories of the record's message rows.
    enum TMsgType { mtError = 0, mtNote = 1, mtWarning = 2 };
    enum TMsgCategory {
        mcGeneral = 0,
        mcInvoice = 1,
        mcBooking = 2,
        mcTaxes = 5,
        mcVoid = 6,
        mcClient = 7,
        mcVendor = 8,
        mcAgent = 9
    };

    TIntfProcessor(TIntfConverterCalls &Converter, TIntfPrompter &Prompter);

    // Start of a run: No-prompt from the prompter, Cancel cleared.
    void StartRun();
    // Reads, checks and dispatches one loaded record. True when it is done
    // and leaves the pending list; false when it stays pending with
    // LastIgnoreMsg (also after a cancel).
    bool ProcessRecord(const QString &Text, qint32 CRS, qint64 RecNo, bool HasSource, qint64 Source_RecNo);

    // The steps of ProcessRecord, open to the window and to tests.
    void LoadRecord(const QString &Text, qint32 CRS, qint64 RecNo, bool HasSource, qint64 Source_RecNo);
    void ParseRecord();
    void DispatchRecord();

    void LogMsg(const QString &Msg, qint32 MsgType, qint32 MsgCategory);
    bool PromptMsg(const QString &Msg, bool Ask, bool Force, bool SetLast, qint32 MsgType, qint32 MsgCategory);

    // The window's Cancel button.
    void Cancel() { fCancel = true; }
    bool Cancelled() const { return fCancel; }
    bool NoPrompt() const { return fNoPrompt; }
    bool Skip() const { return fSkip; }
    bool Error() const { return fError; }
    bool Incomplete() const { return fIncomplete; }
    bool AppendRecord() const { return fAppend; }
    bool VoidRequest() const { return fVoidRequest; }
    bool ItinUpdate() const { return fItinUpdate; }
    const QString &LastIgnoreMsg() const { return fLastIgnoreMsg; }
    // Every line logged since the processor was made (the window's log pane).
    const QStringList &LogLines() const { return fLogLines; }

    // "HHMM", or on the 12-hour clock with "A" or "P" last, as HHMM.
    static quint16 ReadTime(const QString &Field);
    // Character 3 separates remark lines.
    static QString ExpandRemarks(const QString &Text);
    static bool IsKnownBank(qint32 BankNo);

private:
    TransHdrRec &Hdr();
    TBookingRecList &Bookings();

    void ReadHeaderLine(const TLineFields &F);
    void ReadBookingLine(const TLineFields &F);
    void ReadSegmentLine(const TLineFields &F);
    void ReadAgentLine(const TLineFields &F);
    void ReadTaxDetailLine(const TLineFields &F);
    void ReadUDIDLine(const TLineFields &F);
    void CompleteBookings();
    void CompleteBooking(TBookingRec &Booking);

    void CheckBranch(const QString &BranchId);
    void CheckInvoiceNumber();
    void MatchClient(const QString &ClientName, const QString &ClientId);
    void CheckIssueDate();
    // Sets Vendor missing when no vendor is found.
    void MatchVendor(TransDtlRec &Dtl, const QString &Name, const QString &Id, const QString &AirlineNo,
                     TrvlCategories Category, const QString &Chain, const QString &Prop, const QString &City,
                     qint32 &CommRate);
    // False: the booking is to be dropped.
    bool CheckTicketNumber(qint64 &TicketNo, const QString &Field, bool Original);
    bool CheckConfirmationNumber(TransDtlRec &Dtl);
    bool MatchAgent(const QString &AgentId, const QString &AgentType, qint32 TrTyp, qint64 &AgentNo, qint32 &Rate,
                    qint64 &Amount);
    // Keeps an inactive profile when the user says so.
    bool KeepInactive(const QString &Msg);

    void ProcessVoid();
    bool VoidTicket(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo);
    bool ProcessETicketRefund();
    void ProcessItinUpdate();

    QString Field(const TLineFields &F, int Index) const;
    QString ClientAddr(int FieldNo) const;
    QString VendorAddr(int FieldNo) const;

    TIntfConverterCalls &fConverter;
    TIntfPrompter &fPrompter;
    TIntfSureMatches fMatches;

    // Run state.
    bool fNoPrompt = false;
    bool fCancel = false;
    QStringList fLogLines;

    // Record state.
    QString fText;
    qint32 fCRS = 0;
    qint64 fRecNo = -1;
    bool fHasSource = false;
    qint64 fSourceRecNo = -1;
    QString fLastIgnoreMsg;
    bool fSkip = false;
    bool fIncomplete = true;
    bool fVoidRequest = false;
    bool fETicketRefund = false;
    bool fItinUpdate = false;
    bool fAppend = false;
    bool fError = false;
    bool fVendorMissing = false;
    bool fSkipBooking = false;
    QString fLastArriveCity;
    QStringList fClientAddr; // fields 2..16 of the last "P" line
    QStringList fVendorAddr; // fields 2..17 of the last "V" line
};
