#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The operating payables report's rows: one per payable of the session's
// agency with its paying payment and check and its journal entry lines
// nested. Recurring templates show the dates their expressions give today.
// A list of payable numbers, when given, decides alone (every number bound).
class TdmServerOperPayable : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerOperPayable"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    QString BuildSQL(bool &Templates);
    QStringList Conditions();
    bool Flag(const QString &Name);
    bool DateGiven(const QString &Name);
    static void EvaluateTemplateDates(TClientDataSet &DataSet);
};
