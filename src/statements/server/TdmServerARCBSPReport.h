#pragma once

#include "framework/server/TdmBaseDSProvider.h"

#include <QDateTime>

#include <vector>

// The bookings of one settlement number and period as the settlement report
// lists them: one row per ticket, sales with a negative fare turned refunds
// and refunds with a positive fare sales, the further tickets of a
// conjunction set appended after all others.
class TdmServerARCBSPReport : public TdmBaseDSProvider
{
public:
    // A set of more tickets than this is taken for a typing error.
    static constexpr qint64 MaxConjunctionTickets = 99;

    QString ClassName() const override { return QStringLiteral("TdmServerARCBSPReport"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // What the plan may draw for the number and period: cash sales and
    // returns and adjustments less all commission.
    qint64 GetAuthorizedAmount(int ARCNo, const QDateTime &FromDate, const QDateTime &ToDate);

private:
    struct TRow;
    struct TCriteria
    {
        int ARCNo = 0;
        QDate From, To;
        int IncTickets = 0;
        int IncExcItems = 0;
        bool UseUDID = false;
        int UDIDNo = 0;
        QString UDIDVal;
    };
    std::vector<TRow> Fetch(const TCriteria &Criteria, bool AllowCancel);
};
