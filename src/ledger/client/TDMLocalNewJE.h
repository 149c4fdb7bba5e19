#pragma once

#include "framework/client/TClientPrompt.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QDate>
#include <QDateTime>

#include <memory>

class TDataSet;

// One journal entry as a header row with its nested lines: load, start,
// copy (optionally reversed, with a new amount for the bank line), lines
// written under the debit/credit and branch rules, entries and lines
// appended to another module's datasets, the void of the latest
// end-of-period or year-end entry, and posting.
class TDMLocalNewJE : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewJE", "TDMServerNewJE")
public:
    explicit TDMLocalNewJE(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewJE() override;

    // The lines of the loaded entry, ordered by indexNo.
    TClientDataSet &JEDtlCDS() { return *m_jeDtl; }
    // The void's questions go here.
    TClientPrompt Prompt;

    qint64 LoadJE(qint64 RecNo);
    // The entry is dated JEDate, or today when JEDate is null.
    qint64 NewJE(int JEType, const QDate &JEDate, bool UseDummyRecNo);
    // Needs the header NewJE started; leaves it in edit state.
    void CopyJE(qint64 JENo, bool ReverseCopy, qint32 BankGLNo, qint64 PromptAmount);
    void CopyJEDtls(TClientDataSet &CopyFromJEDtlCDS, bool ReverseCopy, qint32 BankGLNo, qint64 PromptAmount);
    // Writes one line into CDS. The caller's amounts come back after the
    // sign rule: a negative amount moves to the other side as positive.
    void SaveJEDtlToCDS(TClientDataSet &CDS, qint32 GLNo, const QString &GLName, qint32 BranchNo, qint64 &DebitAmt,
                        qint64 &CreditAmt, const QString &Remarks, const QString &JEDtlGroup, bool IsNew,
                        int IndexNo);
    void SaveJEDtl(qint32 GLNo, const QString &GLName, qint32 BranchNo, qint64 &DebitAmt, qint64 &CreditAmt,
                   const QString &Remarks, const QString &JEDtlGroup, bool IsNew, int IndexNo);
    // Appends a header to another module's JE dataset; returns its
    // provisional key. PaymentNo / PayableNo 0 leave the link empty.
    qint64 InsertJE(TClientDataSet &JECDS, int JEType, const QDate &CreateDate, const QString &Remarks,
                    bool PostByBranch, qint64 PaymentNo, qint64 PayableNo);
    // Appends a line to another module's line dataset; nothing for two zeros.
    void InsertJEDtl(TClientDataSet &JEDtlCDS, qint64 JENo, qint32 GL_No, qint32 BranchNo, qint64 DebitAmt,
                     qint64 CreditAmt);
    // Asks, then voids the latest entry of the type (2 end of period, any
    // other year end); a posted entry needs a second Yes.
    void VoidJE(int JeTypeNo);
    int PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly);

    qint32 GL_BalSheet_Min();
    qint32 GL_BalSheet_Max();

    void RunQuery() override;

private:
    void LoadBalSheetRange();
    void BindLines();

    std::unique_ptr<TClientDataSet> m_jeDtl;
    qint32 fGL_BalSheet_Min = 0;
    qint32 fGL_BalSheet_Max = 0;
};
