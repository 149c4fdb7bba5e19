/*
 * Turns two kinds of reservation XML into card XML along the same path: a parser fills a
 * TPnrRescard that lives only for the call, and the card then writes itself out as text. The tax,
 * GST and country codes go to the parser unchanged, so whatever depends on them is decided there.
 */
#include "reservation/server/TdmServerParloPNR.h"

#include "framework/server/ServerModuleRegistration.h"
#include "reservation/server/getreservation/TParloGetReservation.h"
#include "reservation/server/itinerary/TParsePNRFuncs.h"
#include "reservation/server/pnr/TPnrRescard.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerParloPNR)

QString TdmServerParloPNR::ParseParloGetReservationXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                                    const QString &Tax2Code,
                                                                    const QString &Tax3Code,
                                                                    const QString &Tax4Code, const QString &GSTCode,
                                                                    qint16 CountryCode)
{
    // Returning here keeps an empty text away from the parser, so the result does not depend on
    // what a parser makes of it.
    if (ItinXML.isEmpty())
        return {};
    TPnrRescard card;
    TParloGetReservation::ParseGetReservationXML(ItinXML, Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTCode,
                                                 CountryCode, false, card);
    return card.ToOndreviaXml();
}

QString TdmServerParloPNR::ParseParloWebServicesXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                                 const QString &Tax2Code, const QString &Tax3Code,
                                                                 const QString &Tax4Code, const QString &GSTCode,
                                                                 qint16 CountryCode)
{
    if (ItinXML.isEmpty())
        return {};
    TPnrRescard card;
    // This parser is an object made for one call, so nothing it gathers can reach the next.
    TParsePNRFuncs parser;
    parser.ParseParloWebServicesXml(ItinXML, Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTCode, CountryCode, card);
    return card.ToOndreviaXml();
}
