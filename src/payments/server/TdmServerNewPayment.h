#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "payments/server/TdmServerNewPaymentMethods.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <memory>

class TPaymentStatements;
class TdmServerNewAttachment;
class TdmServerNewJE;

// One payment of the session's agency as a nested record (pay details,
// deposit details, attachments, its journal entry with the entry's lines),
// read and saved by the update base, also as JSON. Saving follows the
// user's payment permission level; a saved payment is never edited away
// but voided: its applications, unapplied balance, deposited receipts,
// paid commissions and payables, journal entry and voucher invoice undone,
// then the payment kept with zero amounts (tracked) or deleted. A deleted
// payment row in an apply is such an untracked void.
class TdmServerNewPayment : public TdmServerBaseUpdateDataset, public TdmServerNewPaymentMethods
{
public:
    TdmServerNewPayment();
    ~TdmServerNewPayment() override;

    QString ClassName() const override { return QStringLiteral("TdmServerNewPayment"); }
    QString GetGeneratorName() override { return QStringLiteral("PaymentNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Payment"); }
    QString GetTableAlias() override { return QStringLiteral("P"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("paymentNo"); }

    TModuleQuery InsertAttachmentPayment{QStringLiteral("InsertAttachmentPayment"), true};

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void PrepareUpdateQueries() override;
    // Raises "No permission to view payments." for a user without the
    // right; without recNo nothing is read (the empty record of a new
    // payment). The card number is never deciphered here.
    void RunQuery() override;
    void BeginApplyUpdates() override;
    void EndApplyUpdates() override;
    // The untracked void, inside the caller's bracket.
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;
    void InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo, qint64 ParentRecNo,
                             const QString &OldValueText, const QString &FieldName, QString &Result) override;

    // Server methods.
    bool CheckDupeInvoiceRef(qint64 PaymentNo, const QString &InvoiceRef, qint64 ProfileNo) override;
    bool CheckVoidPayment(qint64 PaymentNo, QString &Msg) override;
    // In the update bracket: the save permission, then the void's own.
    bool VoidPayment(qint64 PaymentNo, bool TrackVoid) override;
    bool FindCheckNo(qint32 BankNo, qint32 CheckNo) override;
    // A payment row added to the module's own dataset (opened here when it
    // is not yet), saved by CommitTransaction; returns its new key.
    qint64 InsertPay(qint64 PayType, qint64 Amount, qint32 BankNo, const QDateTime &PayDate, qint32 PayMethod,
                     qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo, const QString &SubmitTo,
                     const QString &PayGroup, qint32 BranchNo);

protected:
    void UnbindQueries() override;

private:
    void CheckVoidPermission(bool TrackVoid);
    void VoidSteps(qint64 PaymentNo, bool TrackVoid);

    void PreparePayment(TClientDataSet &Row);
    void WritePayment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied);
    void WritePayDtl(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied);
    void WriteDepositDtl(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied);
    void WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied);
    void CreateVoucherInvoice(TClientDataSet &Row);
    QString ProfileTypeOf(qint64 ProfileNo);
    // Statements in the transaction open now.
    TPaymentStatements Statements();

    qint64 Execute(const QString &Sql, const QVariantMap &Params);
    void Open(const QString &Sql, const QVariantMap &Params);

    std::unique_ptr<TdmServerNewAttachment> m_attachment;
    std::unique_ptr<TdmServerNewJE> m_je;
    QList<qint64> m_invoiceChangeList;
    // The apply in progress runs inside another module's transaction.
    bool m_inCallersTransaction = false;
    TModuleQuery m_work{QStringLiteral("PaymentWork"), true};
    TModuleQuery m_read{QStringLiteral("PaymentRead")};
    TModuleQuery m_rows{QStringLiteral("PaymentRows")};
};
