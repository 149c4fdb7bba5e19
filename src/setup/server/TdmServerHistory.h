#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Reads the agency's change log: who did what to a record and when. The
// log is written by the other modules and the database; this module only
// searches it (by record, record kind, action, user and time).
class TdmServerHistory : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerHistory"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
