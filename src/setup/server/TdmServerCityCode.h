#pragma once

#include "setup/server/TdmServerSetupTable.h"

// Airport ("A") and train-station ("R") codes of the agency with their
// city, state or province, country and position. The same code may be kept
// once per kind. The table is served from the agency's cache.
class TdmServerCityCode : public TdmServerSetupTable
{
public:
    TdmServerCityCode();
    QString ClassName() const override { return QStringLiteral("TdmServerCityCode"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // The name of the first city with the code (compared upper-cased); empty
    // when none. The kind is not part of the match.
    QString GetCityName(const QString &CityCode, const QString &CodeType);
    // The state or province of the first Canadian city ("CA") with the code;
    // empty when none (other countries' cities have none here).
    QString GetCityProvince(const QString &CityCode);

private:
    QString FirstValue(const QString &CityCode, bool CanadaOnly, const QString &FieldName);
};
