#pragma once

#include "invoices/server/TdmServerInvoiceQuery.h"

// Searches bookings with the invoice search's criteria: one row per booking
// (per agent booking when an agent-booking column is selected), carrying the
// invoice's columns and the booking's own.
class TdmServerBookingQuery : public TdmServerInvoiceQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBookingQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString PrepareQuery() override;

protected:
    // A booking may come once per agent booking: rows are not merged by a key.
    QString MergeKeyField() const override { return QString(); }
};
