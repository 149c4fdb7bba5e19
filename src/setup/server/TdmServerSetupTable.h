#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// A small setup table of the agency, read whole (or one row by its key)
// with the standard single-table select and written through the generated
// statements. Descendants declare the table in CreateVeskoFieldDefs; those
// whose rows every session reads name a per-agency cache.
class TdmServerSetupTable : public TdmServerBaseUpdateDataset
{
public:
    QString PrepareQuery() override;
};
