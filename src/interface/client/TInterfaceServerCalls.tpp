#pragma once

// The definitions of TInterfaceServerCalls, included only by the converter's
// source, which instantiates it.

#include "foundation/datasetjson/TransportValues.h"
#include "interface/client/TInterfaceServerCalls.h"
#include "interface/server/TdmServerInterface.h"

template <class TDerived, class TBase>
void TInterfaceServerCalls<TDerived, TBase>::FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo,
                                                               qint64 &InvoiceNo, qint64 &BookingNo,
                                                               qint64 &InvoiceNumber)
{
    this->CallServer(QStringLiteral("TDMLocalInterface.FindBookingToVoid"), [&] {
        if (TdmServerInterface *s = Self().Server())
            return s->FindBookingToVoid(TicketNo, ConfirmNo, InvoiceNo, BookingNo, InvoiceNumber);
        TTransportValues args{TransportValues::FromText(TicketNo), TransportValues::FromText(ConfirmNo),
                              TransportValues::FromInt64(InvoiceNo), TransportValues::FromInt64(BookingNo),
                              TransportValues::FromInt64(InvoiceNumber)};
        this->Channel().Call(QStringLiteral("FindBookingToVoid"), args);
        InvoiceNo = TransportValues::ToInt64(args[2]);
        BookingNo = TransportValues::ToInt64(args[3]);
        InvoiceNumber = TransportValues::ToInt64(args[4]);
    });
}

template <class TDerived, class TBase>
bool TInterfaceServerCalls<TDerived, TBase>::FindValidBooking(qint64 InvoiceNo)
{
    return this->CallServer(QStringLiteral("TDMLocalInterface.FindValidBooking"), [&] {
        if (TdmServerInterface *s = Self().Server())
            return s->FindValidBooking(InvoiceNo);
        return TransportValues::ToBoolean(this->Channel().Call(
            QStringLiteral("FindValidBooking"), TTransportValues{TransportValues::FromInt64(InvoiceNo)}));
    });
}

template <class TDerived, class TBase>
void TInterfaceServerCalls<TDerived, TBase>::ReadAgentRate(qint64 AgentNo, const QString &AgentType, qint32 TrTyp,
                                                           qint32 &Rate, qint64 &Amount)
{
    this->CallServer(QStringLiteral("TDMLocalInterface.GetAgentRateInfo"), [&] {
        if (TdmServerInterface *s = Self().Server())
            return s->GetAgentRateInfo(AgentNo, AgentType, TrTyp, Rate, Amount);
        TTransportValues args{TransportValues::FromInt64(AgentNo), TransportValues::FromText(AgentType),
                              TransportValues::FromInt32(TrTyp), TransportValues::FromInt32(Rate),
                              TransportValues::FromInt64(Amount)};
        this->Channel().Call(QStringLiteral("GetAgentRateInfo"), args);
        Rate = TransportValues::ToInt32(args[3]);
        Amount = TransportValues::ToInt64(args[4]);
    });
}

template <class TDerived, class TBase>
bool TInterfaceServerCalls<TDerived, TBase>::Find_Client(const QString &ProfileId, qint64 &ClientNo,
                                                         InfoTypes &ClientType, bool &Active, bool &MultiMatch)
{
    return this->CallServer(QStringLiteral("TDMLocalInterface.Find_Client"), [&] {
        qint32 type = qint32(ClientType);
        if (TdmServerInterface *s = Self().Server()) {
            const bool found = s->Find_Client(ProfileId, ClientNo, type, Active, MultiMatch);
            ClientType = InfoTypes(type);
            return found;
        }
        TTransportValues args{TransportValues::FromText(ProfileId), TransportValues::FromInt64(ClientNo),
                              TransportValues::FromInt32(type), TransportValues::FromBoolean(Active),
                              TransportValues::FromBoolean(MultiMatch)};
        const bool found = TransportValues::ToBoolean(this->Channel().Call(QStringLiteral("Find_Client"), args));
        ClientNo = TransportValues::ToInt64(args[1]);
        ClientType = InfoTypes(TransportValues::ToInt32(args[2]));
        Active = TransportValues::ToBoolean(args[3]);
        MultiMatch = TransportValues::ToBoolean(args[4]);
        return found;
    });
}

template <class TDerived, class TBase>
void TInterfaceServerCalls<TDerived, TBase>::Find_Vendor(const QString &ProfileName, const QString &ProfileId,
                                                         const QString &AirlineNo, const QString &State,
                                                         const QString &Zip, const QString &Phone, qint64 &VendorNo,
                                                         qint32 &VendorCmRate, qint32 TravelCategory,
                                                         const QString &ChainCode, const QString &PropCode,
                                                         const QString &CityCode, bool &Active, bool &MultiMatch,
                                                         bool &MatchPhone, bool MatchVendorStateZip)
{
    this->CallServer(QStringLiteral("TDMLocalInterface.Find_Vendor"), [&] {
        if (TdmServerInterface *s = Self().Server())
            return s->Find_Vendor(ProfileName, ProfileId, AirlineNo, State, Zip, Phone, VendorNo, VendorCmRate,
                                  TravelCategory, ChainCode, PropCode, CityCode, Active, MultiMatch, MatchPhone,
                                  MatchVendorStateZip);
        TTransportValues args{TransportValues::FromText(ProfileName),    TransportValues::FromText(ProfileId),
                              TransportValues::FromText(AirlineNo),      TransportValues::FromText(State),
                              TransportValues::FromText(Zip),            TransportValues::FromText(Phone),
                              TransportValues::FromInt64(VendorNo),      TransportValues::FromInt32(VendorCmRate),
                              TransportValues::FromInt32(TravelCategory), TransportValues::FromText(ChainCode),
                              TransportValues::FromText(PropCode),       TransportValues::FromText(CityCode),
                              TransportValues::FromBoolean(Active),      TransportValues::FromBoolean(MultiMatch),
                              TransportValues::FromBoolean(MatchPhone),  TransportValues::FromBoolean(MatchVendorStateZip)};
        this->Channel().Call(QStringLiteral("Find_Vendor"), args);
        VendorNo = TransportValues::ToInt64(args[6]);
        VendorCmRate = TransportValues::ToInt32(args[7]);
        Active = TransportValues::ToBoolean(args[12]);
        MultiMatch = TransportValues::ToBoolean(args[13]);
        MatchPhone = TransportValues::ToBoolean(args[14]);
    });
}

template <class TDerived, class TBase>
bool TInterfaceServerCalls<TDerived, TBase>::Find_Agent(const QString &AgentId, qint64 &AgentNo,
                                                        const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                                                        qint64 &Amount, bool &Active)
{
    return this->CallServer(QStringLiteral("TDMLocalInterface.Find_Agent"), [&] {
        if (TdmServerInterface *s = Self().Server())
            return s->Find_Agent(AgentId, AgentNo, AgentType, TrTyp, Rate, Amount, Active);
        TTransportValues args{TransportValues::FromText(AgentId),   TransportValues::FromInt64(AgentNo),
                              TransportValues::FromText(AgentType), TransportValues::FromInt32(TrTyp),
                              TransportValues::FromInt32(Rate),     TransportValues::FromInt64(Amount),
                              TransportValues::FromBoolean(Active)};
        const bool found = TransportValues::ToBoolean(this->Channel().Call(QStringLiteral("Find_Agent"), args));
        AgentNo = TransportValues::ToInt64(args[1]);
        Rate = TransportValues::ToInt32(args[4]);
        Amount = TransportValues::ToInt64(args[5]);
        Active = TransportValues::ToBoolean(args[6]);
        return found;
    });
}

template <class TDerived, class TBase>
bool TInterfaceServerCalls<TDerived, TBase>::UpdateEmail(qint64 CliNo, const QString &Email)
{
    return this->CallServerOnce(QStringLiteral("TDMLocalInterface.UpdateEmail"), [&](const QString &onceKey) {
        if (TdmServerInterface *s = Self().Server())
            return s->UpdateEmail(CliNo, Email);
        return TransportValues::ToBoolean(this->Channel().Call(
            QStringLiteral("UpdateEmail"),
            TTransportValues{TransportValues::FromInt64(CliNo), TransportValues::FromText(Email)}, onceKey));
    });
}
