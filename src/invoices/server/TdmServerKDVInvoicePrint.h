#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// The invoices to print, chosen by the printing criteria (or by a list of
// record numbers, which wins over every other criterion), each with its
// bookings (segments and UDIDs beneath) and the client payments applied to
// it (with the card charge logged for the payment). Every invoice returned
// is logged as reprinted when the request asks for it.
class TdmServerKDVInvoicePrint : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerKDVInvoicePrint"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;
    void AfterRunQuery() override;

private:
    // The booking join's condition that leaves voided bookings out unless
    // they are to be printed.
    QString VoidedBookingCondition();
    bool BoolParam(const QString &Name);
};
