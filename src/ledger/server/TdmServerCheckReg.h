#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The check register of one bank account: its payments of a period by
// register category (the pay type and pay method pairs of
// BankRecReportCode), all, cleared or not cleared, with the account's
// balance before the period on the bank row.
class TdmServerCheckReg : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerCheckReg"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select over the current parameters (values bound).
    QString BuildSQL();

private:
    qint64 StartingBalance();
    bool DateGiven(const QString &Name);
    int IntParam(const QString &Name);
};
