#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

#include <QDateTime>

// The payments of one bank account to tick off against a statement: those
// dated up to the last clearing date that are not cleared or were cleared
// in the range, when their pay type and method have a reconciliation code.
// A save writes only the clearing dates.
class TdmServerBankRec : public TdmBaseDSUpdateProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBankRec"); }
    QString GetTableName() override { return QStringLiteral("Payment"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PaymentNo"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;

    // Server method: what the account held from the payments cleared before
    // AsOfDate, in cents (the database's BankRec procedure).
    qint64 GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo);
};
