#pragma once

#include "framework/server/TdmServerBaseDSEditProvider.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <memory>

class TdmServerAttachment;
class TdmServerJE;
class TPaymentJournalEntry;
class TPaymentStatements;

// Payments of the first generation: one payment with its applications (pay
// details), the receipts a deposit gathers, its attachments, read and saved
// in one apply, also as the payment level of an invoice's save. A new
// payment may ask for a voucher invoice, made in the same apply. Saving a
// payment of its own closes the bookings it pays, adds invoice-level
// applications to the invoice's PartPayAmt and carries its unapplied part
// in the payee's UnappliedBalance; its void takes all of that back. The
// payment's journal entry, nested in its record, is written in the same
// apply. Every statement is limited to the session's agency.
class TdmServerPayment : public TdmServerBaseDSEditProvider
{
public:
    TdmServerPayment();
    ~TdmServerPayment() override;

    QString ClassName() const override { return QStringLiteral("TdmServerPayment"); }
    QString GetGeneratorName() override { return QStringLiteral("PaymentNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Payment"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PaymentNo"); }

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    // RecNo and NoCCData (true: the card number is not deciphered).
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void PrepareUpdateQueries() override;
    int ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void AfterApplyUpdates() override;
    void LeaveRecordToCaller(qint64 RecNo) override { m_invoiceTouchedByCaller = RecNo; }
    void NoteBookingCardFlag(qint64 BookingNo, const QString &Flag) override { m_cardFlags.insert(BookingNo, Flag); }
    QHash<qint64, QString> NewPaymentsCardFlags(TClientDataSet &Payments) override;

    // Server methods.
    bool FindCheckNo(qint32 BankNo, qint32 CheckNo);
    bool CheckDupeInvoiceRef(qint64 PaymentNo, const QString &InvoiceRef, qint64 ProfileNo);
    // Raises "Payment not found" or a refusal; true with the question in
    // Msg when the void needs the user's confirmation.
    bool CheckVoidPayment(qint64 PaymentNo, QString &Msg);
    // The void in one transaction, the voucher invoice's deletion included.
    bool VoidPayment(qint64 PaymentNo, bool TrackVoid);
    // A payment appended to the edit buffer (StartTransaction("RecNo")
    // first, CommitTransaction to save); BranchNo -1 for none.
    qint64 InsertPay(qint64 PayType, qint64 Amount, qint32 BankNo, const QDateTime &PayDate, qint32 PayMethod,
                     qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo, const QString &SubmitTo,
                     const QString &PayGroup, qint32 BranchNo);

    TModuleQuery InsertPayDtl{QStringLiteral("InsertPayDtl"), true};
    TModuleQuery InsertDepositDtl{QStringLiteral("InsertDepositDtl"), true};

protected:
    void UnbindQueries() override;

private:
    TdmServerAttachment &Attachment();
    TdmServerJE &JE();
    TPaymentJournalEntry &Journal();
    TPaymentStatements Statements();
    template <class F> void InTransaction(const QString &Name, F Work);

    void WritePayment(TClientDataSet &Delta, TUpdateKind Kind, const QString &ProviderName);
    void InsertPayment(TClientDataSet &Delta);
    void ModifyPayment(TClientDataSet &Delta);
    void WritePayDetail(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteDepositDetail(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind);
    void CreateVoucher(TClientDataSet &Delta);
    // The check number of a check made, null otherwise; raises for a text
    // that is not a whole number.
    QVariant CheckNumber(int PayType, int PayMethod, const QString &CKCCNo);
    void RecordCheckNo(int BankNo, qint64 CheckNo);
    [[noreturn]] void RaiseWriteError(const std::exception &E, bool Modify);
    // Whether the client paid by card: the payment's method and type, from
    // this apply's rows, else as stored.
    bool PaidByCard(qint64 PaymentNo, const QString &DetailProfileType);
    static bool PaidByCard(int PayMethod, const QString &PaymentProfileType, const QString &DetailProfileType);
    // A payment's applications set their bookings' card-paid flag together:
    // queued per payment and flag, written before any other row or the end.
    void QueuePaidByCard(qint64 PaymentNo, qint64 BookingNo, bool Paid);
    void WritePaidByCard();

    struct TSavedPayment
    {
        int PayMethod = 0;
        QString ProfileType;
        bool WithinInvoice = false;
    };
    QHash<qint64, TSavedPayment> m_saved;
    QList<qint64> m_invoiceChangeList;
    QList<qint64> m_paidByCardBookings;
    qint64 m_paidByCardPayment = 0;
    bool m_paidByCard = false;
    // The invoice whose module updates it again after this apply.
    qint64 m_invoiceTouchedByCaller = 0;
    // Card-paid flags the bookings hold in this apply, as far as known.
    QHash<qint64, QString> m_cardFlags;
    std::unique_ptr<TdmServerAttachment> m_attachment;
    std::unique_ptr<TdmServerJE> m_je;
    std::unique_ptr<TPaymentJournalEntry> m_journal;
    TModuleQuery m_work{QStringLiteral("Work"), true};
    bool m_prepared = false;
};
