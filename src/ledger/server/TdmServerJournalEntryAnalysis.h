#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The journal entry analysis: the agency's entries with their home-currency
// lines nested as "JEDtlQuery", chosen by activity dates, type, posted
// state or number, or given as a list of entry numbers (which wins over
// every other criterion). An entry without such lines is not listed.
class TdmServerJournalEntryAnalysis : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerJournalEntryAnalysis"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    // A date parameter; null when not given (empty or the zero date).
    QDateTime DateParam(const QString &Name);
    void AddConditions();
};
