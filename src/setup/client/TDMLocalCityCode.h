/*
 * Declares a city code dataset client whose two lookups ask the server instead of searching the
 * loaded rows.
 */
#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// City and station codes.
class TDMLocalCityCode : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalCityCode", "TdmServerCityCode")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    QString GetCityName(const QString &CityCode, const QString &CodeType);
    QString GetCityProvince(const QString &CityCode);
};
