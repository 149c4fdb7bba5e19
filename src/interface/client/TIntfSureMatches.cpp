/*
 * Puts a memo in front of the converter's three profile look-ups. Each look-up joins its arguments
 * into a key, answers from its own hash when that key is there, and otherwise calls the converter
 * and keeps the answer only if it is sure. In/out arguments count as input too, so a repeated
 * question hits only when the caller presets them the same way. The converter is held by reference
 * and must outlive this object.
 */
#include "interface/client/TIntfSureMatches.h"

#include "interface/client/TIntfConverterCalls.h"

#include <QStringList>

namespace
{
// Every input of a look-up, the values passed in included, so that only
// the very same question gets the kept answer.
QString Key(std::initializer_list<QString> Parts)
{
    // The separator keeps neighbouring parts apart: joined plainly, "12" and "3" would give the
    // same key as "1" and "23".
    return QStringList(Parts).join(QChar(0x1f));
}
} // namespace

TIntfSureMatches::TIntfSureMatches(TIntfConverterCalls &Converter) : fConverter(Converter)
{
}

void TIntfSureMatches::Clear()
{
    fClients.clear();
    fVendors.clear();
    fAgents.clear();
}

bool TIntfSureMatches::Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active,
                                   bool &MultiMatch)
{
    // Built before the converter overwrites the in/out arguments: a call entering with ClientNo -1
    // and leaving with 57 is kept under -1, which the next caller passes again.
    const QString key = Key({ProfileId, QString::number(ClientNo), QString::number(int(ClientType)),
                             QString::number(Active), QString::number(MultiMatch)});
    if (auto it = fClients.constFind(key); it != fClients.cend()) {
        ClientNo = it->No;
        ClientType = it->Type;
        // Not stored in the entry, because the insert below admits only active, single matches.
        Active = true;
        MultiMatch = false;
        return true;
    }
    const bool found = fConverter.Find_Client(ProfileId, ClientNo, ClientType, Active, MultiMatch);
    if (found && Active && !MultiMatch && ClientNo > 0)
        fClients.insert(key, {ClientNo, ClientType});
    return found;
}

void TIntfSureMatches::Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                                   const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                                   qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode,
                                   const QString &PropCode, const QString &CityCode, bool &Active, bool &MultiMatch,
                                   bool &MatchPhone, bool MatchVendorStateZip)
{
    const QString key =
        Key({ProfileName, ProfileId, AirlineNo, State, Zip, Phone, QString::number(VendorNo),
             QString::number(VendorCmRate), QString::number(TravelCategory), ChainCode, PropCode, CityCode,
             QString::number(Active), QString::number(MultiMatch), QString::number(MatchPhone),
             QString::number(MatchVendorStateZip)});
    if (auto it = fVendors.constFind(key); it != fVendors.cend()) {
        VendorNo = it->No;
        VendorCmRate = it->Rate;
        // Stored, unlike Active and MultiMatch, since a sure match may have it either way.
        MatchPhone = it->ByPhone;
        Active = true;
        MultiMatch = false;
        return;
    }
    fConverter.Find_Vendor(ProfileName, ProfileId, AirlineNo, State, Zip, Phone, VendorNo, VendorCmRate,
                           TravelCategory, ChainCode, PropCode, CityCode, Active, MultiMatch, MatchPhone,
                           MatchVendorStateZip);
    // The converter's call returns nothing here, so a positive VendorNo stands for "found".
    if (VendorNo > 0 && Active && !MultiMatch)
        fVendors.insert(key, {VendorNo, VendorCmRate, MatchPhone});
}

bool TIntfSureMatches::Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp,
                                  qint32 &Rate, qint64 &Amount, bool &Active)
{
    const QString key = Key({AgentId, QString::number(AgentNo), AgentType, QString::number(TrTyp),
                             QString::number(Rate), QString::number(Amount), QString::number(Active)});
    // Rate and Amount are part of both key and entry, as the converter may read and change them.
    if (auto it = fAgents.constFind(key); it != fAgents.cend()) {
        AgentNo = it->No;
        Rate = it->Rate;
        Amount = it->Amount;
        Active = true;
        return true;
    }
    const bool found = fConverter.Find_Agent(AgentId, AgentNo, AgentType, TrTyp, Rate, Amount, Active);
    if (found && Active && AgentNo > 0)
        fAgents.insert(key, {AgentNo, Rate, Amount});
    return found;
}
