#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The flights of the departure or arrival manifest in time order, and
// DetailCDS on the current flight's passengers in name order.
class TDMLocalDepartArriveManifest : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalDepartArriveManifest", "TdmServerDepartArriveManifest")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;
    ~TDMLocalDepartArriveManifest() override;

    TClientDataSet DetailCDS;

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;

private:
    bool IsDetailFormat();
};
