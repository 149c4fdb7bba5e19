#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

#include <QDateTime>

// The payments of one bank account for reconciling it: those cleared in a
// date range or not cleared at all, paid up to a date. Only their clearing
// dates (and remarks) are written back; rows are never added or removed here.
class TdmServerNewBankRec : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewBankRec"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

    // Server method: the bank's balance plus the amounts of its coded
    // payments cleared on or after AsOfDate, in cents.
    qint64 GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo);
};
