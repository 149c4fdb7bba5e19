#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The interface log of the logged-in agency: what the download of
// reservation records and their processing into invoices wrote, each entry
// with its interface record's sequence number; chosen by a stamp range
// (the end not included), download or processing, and category numbers.
class TdmServerInterfaceDownloadProcessLog : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerInterfaceDownloadProcessLog"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    void AddConditions();
};
