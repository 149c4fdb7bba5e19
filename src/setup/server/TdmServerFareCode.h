#pragma once

#include "setup/server/TdmServerSetupTable.h"

// The agency's two-character fare codes with their descriptions, keyed by
// code and agency. A renamed code is written as a delete of the old code
// and an insert of the new one.
class TdmServerFareCode : public TdmServerSetupTable
{
public:
    TdmServerFareCode();
    QString ClassName() const override { return QStringLiteral("TdmServerFareCode"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    void ProcessFareCodeUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs,
                               bool &Applied);
};
