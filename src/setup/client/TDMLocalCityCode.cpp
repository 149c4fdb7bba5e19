/*
 * Looks up a city's name or province on the server, by one of two paths. If LocalAppServer is the
 * city code server object itself, its method is called directly; otherwise the arguments are
 * packed as transport values and the text reply is unpacked. Both lookups run inside CallServer
 * and return its result.
 */
#include "setup/client/TDMLocalCityCode.h"

#include "foundation/datasetjson/TransportValues.h"
#include "setup/server/TdmServerCityCode.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCityCode, "")

QString TDMLocalCityCode::GetCityName(const QString &CityCode, const QString &CodeType)
{
    return CallServer(QStringLiteral("TDMLocalCityCode.GetCityName"), [&] {
        if (auto *server = dynamic_cast<TdmServerCityCode *>(LocalAppServer()))
            return server->GetCityName(CityCode, CodeType);
        return TransportValues::ToText(Channel().Call(
            QStringLiteral("GetCityName"), {TransportValues::FromText(CityCode), TransportValues::FromText(CodeType)}));
    });
}

QString TDMLocalCityCode::GetCityProvince(const QString &CityCode)
{
    return CallServer(QStringLiteral("TDMLocalCityCode.GetCityProvince"), [&] {
        if (auto *server = dynamic_cast<TdmServerCityCode *>(LocalAppServer()))
            return server->GetCityProvince(CityCode);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("GetCityProvince"), {TransportValues::FromText(CityCode)}));
    });
}
