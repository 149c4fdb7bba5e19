#pragma once

#include "framework/server/TdmBaseDSProvider.h"

#include <QDate>

// The account history: the journal lines of a date range per account, with
// each account's balance before the range from the balance procedure and
// the sum of its listed lines, for the logged-in agency only.
class TdmServerGLAccountHistory : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerGLAccountHistory"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The day whose closing balance opens the history: the day before the
    // from date, 1979-12-31 without one.
    static QDate BeginBalanceDate(const QDate &FromDate);

private:
    void AddConditions();
    void ReadBeginBalances(TClientDataSet &DataSet);
    QDate ParamDate(const QString &Name);
};
