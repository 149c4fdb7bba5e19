#pragma once

#include "interface/client/TInterfaceImportRecords.h"

#include <QString>

#include <functional>

class TDMAppServerClient;
class TdmLocalGlobal;

// The GST or HST, and the QST, that a vendor's commission on an imported
// booking carries, with the sentence that explains the choice: by travel
// category and international indicator first, then by the province of the
// car's city, of the client (service fees) or of the vendor. Rates are whole
// numbers: GST/HST in hundredths of a percent, QST in thousandths.
class TCommissionTaxRates
{
public:
    // LocalGlobal gives the converter's lookup cache with its province rows
    // loaded; the settings, profile and city modules are made per question.
    TCommissionTaxRates(TDMAppServerClient &Connection, std::function<TdmLocalGlobal &()> LocalGlobal);

    void GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                    const QString &Itin, qint64 &GSTOnCommAmt, qint32 &GSTOnCommRate, QString &GSTRuleMsg);
    // Keeps the rate passed in (the agency's QST) where Quebec applies.
    void GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                    const QString &Itin, qint64 &QSTOnCommAmt, qint32 &QSTOnCommRate, QString &QSTRuleMsg);
    // Spaces, commas and periods dropped, the first two letters are the
    // province: "Ontario" and "O.N." both read ON.
    bool FindProvinceRate(const QString &Province, qint32 &Rate);

private:
    QString ProfileProvince(qint64 ProfileNo, QString &ProfileName);
    QString CityProvince(const QString &CityCode);

    TDMAppServerClient &m_connection;
    std::function<TdmLocalGlobal &()> m_localGlobal;
};
