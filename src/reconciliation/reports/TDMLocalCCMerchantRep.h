#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The card-merchant items of the card-merchant report and its mail merge.
class TDMLocalCCMerchantRep : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalCCMerchantRep", "TdmServerCCMerchantRep")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void GetMailmergeFields(QString &Fields) override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    // The file holds full card numbers: readable by its owner only.
    void GenerateMailmerge(const QString &FileName, TDataSet *Dataset = nullptr) override;
};
