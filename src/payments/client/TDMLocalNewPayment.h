#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "invoices/client/TNewPaymentRows.h"

#include <QDate>

#include <memory>

class TDMLocalNewJE;

// One payment as a tree of client datasets (pay details, deposit details,
// attachments, its journal entry with the entry's lines): load, start,
// copy, payment rows and pay details appended to another module's dataset,
// the payment's journal entry written through the journal-entry module,
// and the duplicate checks and the void of the server module.
class TDMLocalNewPayment : public TDMLocalBaseUpdateDataset, public TNewPaymentRows
{
    VESKO_CLIENT_DM("TDMLocalNewPayment", "TDMServerNewPayment")
public:
    explicit TDMLocalNewPayment(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewPayment() override;

    TClientDataSet &PayDtlCDS() { return *m_payDtl; }
    TClientDataSet &DepositDtlCDS() { return *m_depositDtl; }
    TClientDataSet &AttachmentsCDS() { return *m_attachments; }
    TClientDataSet &JECDS() { return *m_je; }
    TClientDataSet &JEDtlCDS() { return *m_jeDtl; }

    qint64 LoadPayment(qint64 RecNo, bool LogView);
    qint64 NewPayment();
    // Fills the payment NewPayment started; no details, entry, cheque
    // number, clearing date, code or currency.
    void CopyPayment(qint64 RecNo, bool IsReapply);
    // Appends a payment row to PayCDS (opened and bound when closed) and
    // returns its provisional key. PayMethod 2 stores CCCkNo as the cheque
    // number, which must then be a whole number.
    qint64 InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate,
                     int PayMethod, qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                     const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                     qint32 BranchNo) override;
    // BookingNo -1: a detail on the whole invoice.
    void InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo,
                      qint64 Amount, const QString &ProfileType) override;
    // The payment's entry; the payment points to it by JERecord_LinkNo.
    qint64 InsertJE(int JEType, const QDate &CreateDate, const QString &Remarks, bool PostByBranch,
                    qint64 PaymentNo, qint64 PayableNo);
    // Raises when no InsertJE came first.
    void InsertJEDtl(qint64 JENo, qint32 GL_No, qint32 BranchNo, qint64 DebitAmt, qint64 CreditAmt);

    bool CheckDupeInvoiceRef(qint64 PaymentNo, qint64 ProfileNo, const QString &InvoiceRef);
    bool FindCheckNo(qint32 BankNo, qint32 CheckNo);
    bool VoidPayment(qint64 PaymentNo, bool TrackVoid);
    bool CheckVoidPayment(qint64 PaymentNo, QString &Msg);

    // The journal-entry module, null before the first InsertJE.
    TDMLocalNewJE *dmJE() const { return m_dmJE.get(); }

    void RunQuery() override;

private:
    void BindDetails(TClientDataSet &Payments);
    void UnbindDetails();

    std::unique_ptr<TClientDataSet> m_payDtl, m_depositDtl, m_attachments, m_je, m_jeDtl;
    std::unique_ptr<TDMLocalNewJE> m_dmJE;
};
