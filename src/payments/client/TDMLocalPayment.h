#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "invoices/client/TNewPaymentRows.h"

#include <QDate>

#include <memory>

class TDMLocalJE;
class TdmServerPayment;

// The first-generation payment client module: one payment of the payment
// server module as a tree of client datasets (pay details, deposit
// details, attachments, its journal entry with the entry's lines) that the
// payment screens load, start, copy and save; the server's duplicate
// checks and the void; and the batch through which the bank transfer, the
// payroll imports and the invoice module make payments without a dialog.
// A batch builds payments, their applications and journal entries in the
// module's own dataset and sends them in one apply on commit: whole or
// nothing. Provisional keys (-2, -3, ...) keep decreasing for the life of
// the module.
class TDMLocalPayment : public TDMBaseLocalDSEditProvider, public TNewPaymentRows
{
    VESKO_CLIENT_DM("TDMLocalPayment", "TdmServerPayment")
public:
    explicit TDMLocalPayment(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalPayment() override;

    TClientDataSet &PayDtlCDS() { return *m_payDtl; }
    TClientDataSet &DepositDtlCDS() { return *m_depositDtl; }
    TClientDataSet &AttachmentsCDS() { return *m_attachments; }
    TClientDataSet &JECDS() { return *m_je; }
    TClientDataSet &JEDtlCDS() { return *m_jeDtl; }

    // -1 starts a new payment under the next provisional key, -2 under a
    // key from the server; a number >= 0 loads that payment.
    qint64 LoadPayment(qint64 RecNo, bool LogView);
    // A new payment in edit: received, cash, the default payee 3.
    qint64 NewPayment();
    // Fills the payment NewPayment started; the date only when reapplying.
    // No code, clearing date, check number, submit-to code, currency,
    // reference, details or entry.
    void CopyPayment(qint64 RecNo, bool IsReapply);
    // The loaded payment's full number (deciphered by the server when the
    // payment was read); the view is logged.
    QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo);

    bool CheckDupeInvoiceRef(qint64 PaymentNo, qint64 ProfileNo, const QString &InvoiceRef);
    bool FindCheckNo(qint32 BankNo, qint32 CheckNo);
    bool CheckVoidPayment(qint64 PaymentNo, QString &Msg);
    bool VoidPayment(qint64 PaymentNo, bool TrackVoid);

    // The batch. A committed batch's rows stay in the main dataset and are
    // not sent again; a rollback, or a failed commit, closes it.
    void StartTransaction();
    // Appends to PayCDS (opened and bound when closed) and returns the
    // provisional key. Empty SubmitTo and PayGroup and BranchNo -1 are
    // stored as null; pay method 2 keeps CCCkNo as the check number, which
    // must then be a whole number (refused before anything is appended).
    qint64 InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate,
                     int PayMethod, qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                     const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                     qint32 BranchNo) override;
    qint64 InsertPay(int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate, int PayMethod, qint64 ProfileNo,
                     const QString &Remarks, const QString &CCCkNo, const QString &SubmitTo, const QString &ProfileType,
                     const QString &PayGroup, qint32 BranchNo);
    // BookingNo -1: an application to the whole invoice. The server gives
    // the detail its key and the payment's profile type.
    void InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo,
                      qint64 Amount, const QString &ProfileType) override;
    void InsertPayDtl(qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo, qint64 Amount, const QString &ProfileType);
    // The current payment's entry; the server links the two when it stores
    // them. PaymentNo and PayableNo are not used.
    qint64 InsertJE(int JEType, const QDate &CreateDate, const QString &Remarks, bool PostByBranch, qint64 PaymentNo,
                    qint64 PayableNo);
    // Raises when no InsertJE came first.
    void InsertJEDtl(qint64 JENo, qint32 GL_No, qint32 BranchNo, qint64 DebitAmt, qint64 CreditAmt);
    // One apply of everything unsent; a failure rolls the batch back and
    // raises "Error Saving Payment/JE: <server message>".
    void CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return m_inTrans; }

    // The journal-entry module, null before the first InsertJE.
    TDMLocalJE *dmJE() const { return m_dmJE.get(); }

private:
    // The in-process server module; null over the transport.
    TdmServerPayment *Server();
    void BindDetails(TClientDataSet &Payments);
    void UnbindDetails();

    std::unique_ptr<TClientDataSet> m_payDtl, m_depositDtl, m_attachments, m_je, m_jeDtl;
    std::unique_ptr<TDMLocalJE> m_dmJE;
    bool m_inTrans = false;
};
