#pragma once

#include "salesreports/catalog/TableAlias.h"

#include <QtCore/QString>

// The select expression of a catalogue field and the table alias it needs.
// F may hold "%Macro(...)%" SQL macros, expanded per database type by the caller.
struct RepFieldSQL
{
    QString F;
    QString S;   // a second expression kept with a few entries; read by nothing
    TableAlias T = TableAlias::Tbl_I;
};
