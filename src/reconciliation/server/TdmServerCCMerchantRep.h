#pragma once

#include "reconciliation/server/TdmServerCCMerchantRec.h"

// The card-merchant items for the card-merchant report. Its mail-merge
// export (Format 1) carries the full card texts: deciphered here only for a
// user who may see them and run card-number reports, each item's view
// logged.
class TdmServerCCMerchantRep : public TdmServerCCMerchantRec
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerCCMerchantRep"); }
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    void OrderByCardNumber(TClientDataSet &DataSet);
};
