#pragma once

#include <QByteArray>

class TClientDataSet;
class TVeskoFieldDefs;

// Reads the text of one interface record into nested rows: an "Invoice"
// row per header line, under it a "Booking" row per booking line, and under
// each booking its "Agent", "Segment", "TaxDetail" and "UDID" rows. A client
// address line fills the next header's client fields and a vendor address
// line the next booking's vendor fields, within the same record only.
class TInterfaceRecordReader
{
public:
    // Adds the nested "Invoice" level and its children to a record level;
    // none of them is selected or written.
    static TVeskoFieldDefs *AddDetailFieldDefs(TVeskoFieldDefs &RecordDefs);
    // Appends the rows of Text to Invoice (the nested dataset of one record
    // row). A number out of its field's range raises the conversion error.
    static void ReadText(const QByteArray &Text, TClientDataSet &Invoice);
};
