#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The bookings of one IC code whose commission is due to or through the
// agency: submitted to ARC or the supplier and paid by the client in cash
// (non-card group) or by card (card group), and those tracked by Quorvel.
// Each group is dated by invoice issue, client payment or vendor payment, or
// left out; a booking paid by two payments in the range is listed twice.
class TdmServerICExport : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerICExport"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select over the current parameters (values bound); empty when every
    // group is left out.
    QString BuildSQL();

private:
    int Basis(const QString &Name);
    QString GroupSelect(const QString &Condition, int Basis, bool ClientPayments, const QString &ClientMethod,
                        bool TestClientStatus);
    QString DateWhere(const QString &Column);
};
