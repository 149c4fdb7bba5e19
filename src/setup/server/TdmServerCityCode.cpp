/*
 * Defines the table of city codes and looks up single values in it. Both public lookups go through
 * FirstValue, which walks the rows in their given order and returns the wanted field of the first
 * match.
 */
#include "setup/server/TdmServerCityCode.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCityCode)

TdmServerCityCode::TdmServerCityCode()
{
    CachedDatasetName = QStringLiteral("CityCodeCDS");
}

void TdmServerCityCode::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("cityCode"));
    FieldDefs.TableName = QStringLiteral("city");
    FieldDefs.TableAlias = QStringLiteral("C");
    // The number comes from a generator and not from the code, so the same code can stand in more
    // than one row.
    FieldDefs.AddGeneratorField(QStringLiteral("cityNo"), QStringLiteral("CityNo_Gen"));
    FieldDefs.AddString(QStringLiteral("city"), 3);
    FieldDefs.AddString(QStringLiteral("inter_LinkCode"), 1);
    FieldDefs.AddString(QStringLiteral("cityName"), 80);
    FieldDefs.AddString(QStringLiteral("stateCountry"), 80);
    FieldDefs.AddString(QStringLiteral("countryCode"), 2);
    FieldDefs.Add(QStringLiteral("latitude"), ftFloat);
    FieldDefs.Add(QStringLiteral("longitude"), ftFloat);
    FieldDefs.AddString(QStringLiteral("codeType"), 1);
    FieldDefs.AddAgencyLinkNo();
}

QString TdmServerCityCode::FirstValue(const QString &CityCode, bool CanadaOnly, const QString &FieldName)
{
    // Compared as values: the typed code never becomes part of an
    // expression.
    const QString code = CityCode.toUpper();
    // The lookup moves the cursor of the returned dataset and leaves it on the match or at the
    // end.
    TClientDataSet &rows = InternalGetData(nullptr, false);
    TField *city = rows.FieldByName(QStringLiteral("city"));
    TField *country = rows.FieldByName(QStringLiteral("countryCode"));
    TField *value = rows.FieldByName(FieldName);
    // Only the typed code is upper-cased; the stored one is compared as it is. With CanadaOnly, a
    // row with the right code but another country is passed over and the search goes on.
    for (rows.First(); !rows.Eof(); rows.Next())
        if (city->AsString() == code && (!CanadaOnly || country->AsString() == QLatin1String("CA")))
            return value->AsString();
    return QString();
}

QString TdmServerCityCode::GetCityName(const QString &CityCode, const QString &CodeType)
{
    Q_UNUSED(CodeType);
    return FirstValue(CityCode, false, QStringLiteral("cityName"));
}

QString TdmServerCityCode::GetCityProvince(const QString &CityCode)
{
    return FirstValue(CityCode, true, QStringLiteral("stateCountry"));
}
