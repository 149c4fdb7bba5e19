#pragma once

class TVeskoFieldDefs;
class TVeskoFieldDef;

// The levels of one invoice record below the payment level: the header,
// its bookings and each booking's segments, agent commissions, user-defined
// fields and tax details, as nested definitions.
namespace InvoiceRecordDefs
{
// Adds the header's columns to Defs and returns its key.
TVeskoFieldDef *AddHeader(TVeskoFieldDefs &Defs);
// Adds the nested "BookingQuery" level with its children under the header.
void AddBookings(TVeskoFieldDefs &Defs, TVeskoFieldDef *InvoiceKey);
}
