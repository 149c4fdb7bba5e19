#pragma once

#include "framework/server/TdmServerBaseDataset.h"

class TClientDataSet;
class TdmServerBaseQuery;
class TdmServerBaseUpdateDataset;

// Removes the personal data of one leisure or corporate profile while its
// invoices, payments and reservation cards stay: names become
// "AnonymizedProfile<n>", travelers are unlinked, remarks, addresses,
// communications, cards and attachments go, card numbers on the accounting
// records are masked and their enciphered copies cleared, activities are
// deleted. The record modules of the other areas are made by class name.
// The whole run is one transaction ("Anonymize") with progress and cancel.
class TdmServerAnonymizeProfile : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAnonymizeProfile"); }

    // Server methods.
    void CheckAnonymize(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg);
    QString Anonymize(qint64 ProfileNo);

    int Progress() const { return fProgress; }
    static QString GenericName(qint64 ProfileNo) { return QStringLiteral("AnonymizedProfile%1").arg(ProfileNo); }

private:
    void InternalCheck(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg);
    void Report(const QString &Msg, int Progress, bool Force);
    RecNoArray RecNoList(const QString &ClassName, const QVariantMap &Params, const QString &Column);
    std::unique_ptr<TdmServerBaseUpdateDataset> RecordModule(const QString &ClassName);
    void AnonymizeProfile(qint64 ProfileNo, const QString &Name);
    void AnonymizeInvoice(qint64 InvoiceNo, const QString &Name);
    void AnonymizePayment(qint64 PaymentNo);
    void AnonymizeResCard(qint64 ResCardNo, const QString &Name);
    void RemovePendingRecords(const QString &RecLoc);
    // Masks the visible card numbers and drops their enciphered copies.
    void ClearCardNumbers(const QString &Table, const QString &KeyColumn, const QString &NumberColumn,
                          const QString &Where, const QVariantMap &Params);
    void Log(const QString &Table, qint64 RecNo, const QString &Description);

    TModuleQuery m_read{QStringLiteral("AnonymizeRead")};
    TModuleQuery m_update{QStringLiteral("AnonymizeCardUpdate"), true};
    int fProgress = 0;
    QString m_type;
};
