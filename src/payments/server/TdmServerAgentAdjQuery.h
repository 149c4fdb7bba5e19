#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Searches the agency's agent adjustments by date, amount, remarks, agent,
// IC or host code and group; a number given finds that adjustment alone.
class TdmServerAgentAdjQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAgentAdjQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

private:
    bool Has(const QString &Name) { return !IsParamNull(Name); }
    // Adds "Column=:Param" for a link number of 1 or more.
    void AddLinkWhere(const QString &Column, const QString &ParamName);
};
