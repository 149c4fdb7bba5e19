#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// The sale and refund invoices of a period that the hand-off exports (Prism,
// Maritz, CWT) write: each invoice with its bookings, their air segments and
// their user-defined fields numbered up to 99. Full card numbers are
// deciphered only when the request clears MaskCC, only for a user holding
// both card rights, and each booking shown so is logged.
class TdmServerPrismExport : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPrismExport"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;

    // The select of the UDID pass, built with the main select.
    QString UDIDSQL;

private:
    void DecryptCardNumbers();
    QString m_udidJoin;
};
