#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The change-log rows of the agency that tell who saw a full card number
// (audit type 0: payments, profiles, bookings and reservation-card
// reservations) or who changed a check's payee (type 1), with the profile
// each concerns.
class TdmServerCCAudit : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerCCAudit"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select for the current parameters.
    QString PrepareQuery();
};
