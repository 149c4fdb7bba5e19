#pragma once

#include "interface/client/TInterfaceImportRecords.h"

#include <QHash>
#include <QString>

class TIntfConverterCalls;

// The client, vendor and agent look-ups of one processing pass. A record
// of a batch mostly names the same profiles as the one before, so a sure
// match (found once, active, the only one) is kept for the rest of the
// pass; anything else (no match, several, inactive) is asked again, as it
// may be answered differently once the user has been asked.
class TIntfSureMatches
{
public:
    explicit TIntfSureMatches(TIntfConverterCalls &Converter);

    // A new pass: profiles may have changed since the last one.
    void Clear();

    bool Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active,
                     bool &MultiMatch);
    void Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                     const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                     qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode, const QString &PropCode,
                     const QString &CityCode, bool &Active, bool &MultiMatch, bool &MatchPhone,
                     bool MatchVendorStateZip);
    bool Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                    qint64 &Amount, bool &Active);

private:
    struct TClient
    {
        qint64 No;
        InfoTypes Type;
    };
    struct TVendor
    {
        qint64 No;
        qint32 Rate;
        bool ByPhone;
    };
    struct TAgent
    {
        qint64 No;
        qint32 Rate;
        qint64 Amount;
    };

    TIntfConverterCalls &fConverter;
    QHash<QString, TClient> fClients;
    QHash<QString, TVendor> fVendors;
    QHash<QString, TAgent> fAgents;
};
