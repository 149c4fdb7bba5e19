#pragma once

#include "framework/server/TdmBaseDataSnap.h"

// Converts Parlo reservation XML (a GetReservation response or a
// web-services itinerary) into reservation-card XML. Uses no database and
// keeps nothing between calls, so calls of several sessions run side by side.
class TdmServerParloPNR : public TdmBaseDataSnap
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerParloPNR"); }

    // Server methods. An empty ItinXML gives an empty text; a parse failure
    // is raised with the parser's message.
    QString ParseParloGetReservationXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                     const QString &Tax2Code, const QString &Tax3Code,
                                                     const QString &Tax4Code, const QString &GSTCode,
                                                     qint16 CountryCode);
    QString ParseParloWebServicesXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                  const QString &Tax2Code, const QString &Tax3Code,
                                                  const QString &Tax4Code, const QString &GSTCode, qint16 CountryCode);

    // The module has no request parameters.
    QString GetParamAsString(const QString &) override { return {}; }
    int GetParamAsInteger(const QString &) override { return 0; }
    qint64 GetParamAsLargeInt(const QString &) override { return 0; }
    QDateTime GetParamAsDateTime(const QString &) override { return {}; }
    bool GetParamAsBoolean(const QString &) override { return false; }
    double GetParamAsFloat(const QString &) override { return 0; }
    bool IsParamNull(const QString &) override { return true; }
    QString ExpandMacros(const QString &SQL) override { return SQL; }
};
