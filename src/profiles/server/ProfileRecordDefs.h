#pragma once

#include <QString>
#include <QStringList>

class TVeskoFieldDefs;
class TFieldDefs;

// The profile record of the first-generation profile module: the profile
// row and its nested datasets, named as the profile client module and the
// profile window expect them.
namespace ProfileRecordDefs {

void Add(TVeskoFieldDefs &Defs, const TFieldDefs &AttachmentColumns);

// Stored columns of a level, for hand-written statements.
QStringList PassengerColumns();
QStringList AddressColumns();

// The address fields without a prefix, in record order.
void AddAddressFields(TFieldDefs &Defs);

} // namespace ProfileRecordDefs
