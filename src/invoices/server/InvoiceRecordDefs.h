#pragma once

class TVeskoFieldDefs;
class TVeskoFieldDef;
class TFieldDefs;

// The levels of one invoice record below the payment level: the header,
// its bookings and each booking's segments, agent commissions, user-defined
// fields and tax details, as nested definitions.
namespace InvoiceRecordDefs
{
// Adds the header's columns to Defs and returns its key.
TVeskoFieldDef *AddHeader(TVeskoFieldDefs &Defs);
// Adds the nested "BookingQuery" level with its children under the header.
void AddBookings(TVeskoFieldDefs &Defs, TVeskoFieldDef *InvoiceKey);
// Adds the read-only "PartPayQuery" level: payments applied to the invoice.
void AddPartPayments(TVeskoFieldDefs &Defs);
// Adds the "AttachmentQuery" level: the attachment's own columns and the
// invoice it belongs to.
void AddAttachments(TVeskoFieldDefs &Defs, TVeskoFieldDef *InvoiceKey, const TFieldDefs &AttachmentColumns);
}
