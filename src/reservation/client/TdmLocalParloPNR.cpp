/*
 * Turns reservation XML into the Ondrevia form by handing the text and its codes to the server
 * module. Each conversion runs inside CallServer, which is given a label and a lambda; the lambda
 * calls the module directly when it lives in this process and otherwise sends the same arguments
 * over the channel. The record operations that the base class asks for are refused with an
 * exception.
 */
#include "reservation/client/TdmLocalParloPNR.h"

#include "foundation/datasetjson/TransportValues.h"
#include "platform/Exception.h"
#include "reservation/server/TdmServerParloPNR.h"

VESKO_REGISTER_CLIENT_DM(TdmLocalParloPNR, "TdmLocalParloPNR")

namespace
{
// The values travel without names, so their order is the contract with the server method: XML,
// four tax codes, GST code, and last the country code as a 16-bit integer.
TTransportValues Arguments(const QString &ItinXML, const QString &Tax1Code, const QString &Tax2Code,
                           const QString &Tax3Code, const QString &Tax4Code, const QString &GSTCode,
                           qint16 CountryCode)
{
    return {TransportValues::FromText(ItinXML),  TransportValues::FromText(Tax1Code),
            TransportValues::FromText(Tax2Code), TransportValues::FromText(Tax3Code),
            TransportValues::FromText(Tax4Code), TransportValues::FromText(GSTCode),
            TransportValues::FromInt16(CountryCode)};
}
} // namespace

QString TdmLocalParloPNR::ParseParloGetReservationXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                                   const QString &Tax2Code, const QString &Tax3Code,
                                                                   const QString &Tax4Code, const QString &GSTCode,
                                                                   qint16 CountryCode)
{
    return CallServer(QStringLiteral("TdmLocalParloPNR.ParseParloGetReservationXmlToOndreviaXml"), [&] {
        // The cast gives null when there is no in-process module of this type, and the call then
        // goes over the channel. Both branches must return the same string type, because the
        // lambda's return type is deduced from them.
        if (auto *server = dynamic_cast<TdmServerParloPNR *>(LocalAppServer()))
            return server->ParseParloGetReservationXmlToOndreviaXml(ItinXML, Tax1Code, Tax2Code, Tax3Code, Tax4Code,
                                                                    GSTCode, CountryCode);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("ParseParloGetReservationXmlToOndreviaXml"),
                           Arguments(ItinXML, Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTCode, CountryCode)));
    });
}

QString TdmLocalParloPNR::ParseParloWebServicesXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                                const QString &Tax2Code, const QString &Tax3Code,
                                                                const QString &Tax4Code, const QString &GSTCode,
                                                                qint16 CountryCode)
{
    return CallServer(QStringLiteral("TdmLocalParloPNR.ParseParloWebServicesXmlToOndreviaXml"), [&] {
        // The server is looked up inside the lambda, so each run of it chooses the route afresh.
        if (auto *server = dynamic_cast<TdmServerParloPNR *>(LocalAppServer()))
            return server->ParseParloWebServicesXmlToOndreviaXml(ItinXML, Tax1Code, Tax2Code, Tax3Code, Tax4Code,
                                                                 GSTCode, CountryCode);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("ParseParloWebServicesXmlToOndreviaXml"),
                           Arguments(ItinXML, Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTCode, CountryCode)));
    });
}

// This module holds no dataset, so saving throws instead of returning a count that would look like
// success.
qint64 TdmLocalParloPNR::ApplyUpdates(const QString &)
{
    throw Exception(QStringLiteral("TdmLocalParloPNR has no data to apply"));
}

qint64 TdmLocalParloPNR::GetNewRecNo()
{
    throw Exception(QStringLiteral("TdmLocalParloPNR has no records"));
}

QString TdmLocalParloPNR::DeleteRecord(qint64)
{
    throw Exception(QStringLiteral("TdmLocalParloPNR has no records"));
}
