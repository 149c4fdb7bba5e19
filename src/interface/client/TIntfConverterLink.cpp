/*
 * Carries out the converter requests of interface processing on the one converter module it was
 * constructed with. Most methods are plain forwards: arguments go through unchanged, and results
 * come back in the return value or the caller's reference parameters. Voids are passed on to the
 * converter's invoice module instead, and a missing hotel vendor is built here in a profile
 * module, saved and then looked up through the converter. Nothing is kept between calls except the
 * converter reference, and exceptions raised by the converter reach the caller unhandled.
 */
#include "interface/client/TIntfConverterLink.h"

#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterface.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"

// Gives the converter's own record, not a copy, so the fields the processor fills in are already
// in place when it calls Generate_Invoice or Append_Invoice, which take no record as an argument.
TransHdrRec &TIntfConverterLink::Header()
{
    return fConverter.TransHdr;
}

// The live booking list as well: clearing it or appending to it changes what the converter holds,
// and a reference to one of its bookings should not be kept across an append.
TBookingRecList &TIntfConverterLink::Bookings()
{
    return fConverter.Bookings();
}

DefaultsRec &TIntfConverterLink::GetDefaults()
{
    return fConverter.GetDefaults();
}

void TIntfConverterLink::FindTrvlType(const QString &S, TrvlTypes &TType, TrvlCategories &TTCat)
{
    fConverter.FindTrvlType(S, TType, TTCat);
}

double TIntfConverterLink::GetConversionRate(const QString &FromCurrency, const QString &ToCurrency)
{
    return fConverter.GetConversionRate(FromCurrency, ToCurrency);
}

void TIntfConverterLink::GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo,
                                    qint64 VendorNo, const QString &Itin, qint64 &Amount, qint32 &Rate,
                                    QString &RuleMsg)
{
    fConverter.GetHSTRate(TvlCategory, IntlInd, ClientNo, VendorNo, Itin, Amount, Rate, RuleMsg);
}

void TIntfConverterLink::GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo,
                                    qint64 VendorNo, const QString &Itin, qint64 &Amount, qint32 &Rate,
                                    QString &RuleMsg)
{
    fConverter.GetQSTRate(TvlCategory, IntlInd, ClientNo, VendorNo, Itin, Amount, Rate, RuleMsg);
}

bool TIntfConverterLink::Find_Branch(qint32 &BranchNo, qint32 &ARC_Id, QString &Branch_Id, bool &BranchNoInvalid,
                                     bool &ARCNoInvalid)
{
    return fConverter.Find_Branch(BranchNo, ARC_Id, Branch_Id, BranchNoInvalid, ARCNoInvalid);
}

// May raise for a number the invoices cannot hold; the exception is let through because the
// processor turns its text into the question put to the user.
bool TIntfConverterLink::CheckDupeInvoiceNo(qint64 InvoiceNo, qint32 Branch, TranTypes InvType)
{
    return fConverter.CheckDupeInvoiceNo(InvoiceNo, Branch, InvType);
}

qint64 TIntfConverterLink::Check_Append_Invoice()
{
    return fConverter.Check_Append_Invoice();
}

bool TIntfConverterLink::Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active,
                                     bool &MultiMatch)
{
    return fConverter.Find_Client(ProfileId, ClientNo, ClientType, Active, MultiMatch);
}

bool TIntfConverterLink::UpdateEmail(qint64 ClientNo, const QString &Email)
{
    return fConverter.UpdateEmail(ClientNo, Email);
}

void TIntfConverterLink::Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                                     const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                                     qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode,
                                     const QString &PropCode, const QString &CityCode, bool &Active, bool &MultiMatch,
                                     bool &MatchPhone, bool MatchVendorStateZip)
{
    fConverter.Find_Vendor(ProfileName, ProfileId, AirlineNo, State, Zip, Phone, VendorNo, VendorCmRate, TravelCategory,
                           ChainCode, PropCode, CityCode, Active, MultiMatch, MatchPhone, MatchVendorStateZip);
}

bool TIntfConverterLink::Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp,
                                    qint32 &Rate, qint64 &Amount, bool &Active)
{
    return fConverter.Find_Agent(AgentId, AgentNo, AgentType, TrTyp, Rate, Amount, Active);
}

void TIntfConverterLink::ReadAgentRate(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                                       qint64 &Amount)
{
    fConverter.ReadAgentRate(AgentNo, AgentType, TrTyp, Rate, Amount);
}

bool TIntfConverterLink::CheckDupeTicketNo(TranTypes InvoiceType, qint64 TicketNo)
{
    return fConverter.CheckDupeTicketNo(InvoiceType, TicketNo);
}

bool TIntfConverterLink::CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode)
{
    return fConverter.CheckDupeConfirmNo(ConfirmNo, VendorNo, SubmitToCode);
}

void TIntfConverterLink::Log_Interface_Msg(const QString &Msg, qint32 MsgSource, qint32 MsgType, qint32 MsgCategory,
                                           qint64 Interface_LinkNo)
{
    fConverter.Log_Interface_Msg(Msg, MsgSource, MsgType, MsgCategory, Interface_LinkNo);
}

void TIntfConverterLink::Generate_Invoice()
{
    fConverter.Generate_Invoice();
}

void TIntfConverterLink::KeepAnswersForPass()
{
    fConverter.KeepAnswersForPass();
}

void TIntfConverterLink::Append_Invoice()
{
    fConverter.Append_Invoice();
}

// The processor reads a result above 0 as updated and one below 0 as locator not found; 0 gets
// neither message. Both strings are filled for the caller.
qint32 TIntfConverterLink::Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo)
{
    return fConverter.Update_Invoice(InvoiceNumberList, MsgList, Source_RecNo);
}

bool TIntfConverterLink::FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo)
{
    return fConverter.FindOrigTicketNo(TicketNo, OrigInvoiceNo, OrigBookingNo);
}

void TIntfConverterLink::FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo,
                                           qint64 &BookingNo, qint64 &InvoiceNumber)
{
    fConverter.FindBookingToVoid(TicketNo, ConfirmNo, InvoiceNo, BookingNo, InvoiceNumber);
}

bool TIntfConverterLink::FindValidBooking(qint64 InvoiceNo)
{
    return fConverter.FindValidBooking(InvoiceNo);
}

void TIntfConverterLink::VoidBooking(qint64 BookingNo)
{
    fConverter.DMInvoice().VoidBooking(BookingNo);
}

// The check runs before the void, so an exception from it leaves the invoice untouched. The second
// argument of the void follows the global default: 1 with TrackVoidInv set, 2 without it.
void TIntfConverterLink::VoidInvoice(qint64 InvoiceNo)
{
    fConverter.DMInvoice().Check_VoidInvoice(InvoiceNo);
    fConverter.DMInvoice().VoidInvoice(InvoiceNo, TGlobalDefaults::Instance().TrackVoidInv ? 1 : 2);
}

// Fills a new vendor profile dataset by dataset, saves it once at the end, and gets its number by
// matching on the interface ID just stored. An exception before SaveProfile means nothing was sent
// to be saved.
qint64 TIntfConverterLink::CreateHotelVendor(const QString &Name, const QString &Address1, const QString &Address2,
                                             const QString &City, const QString &State, const QString &Zip,
                                             const QString &InterfaceId, const QString &Phone, const QString &Fax,
                                             TrvlCategories Category)
{
    auto profile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(&fConverter.DMAppServerClient());
    profile->NewProfile(QStringLiteral("V"), false);
    TClientDataSet &head = *profile->MainQueryDataset();
    head.FieldByName(QStringLiteral("Name"))->SetAsString(Name);
    // Stored in upper case whatever the record holds: "ab12" becomes "AB12".
    head.FieldByName(QStringLiteral("InterfaceId"))->SetAsString(InterfaceId.toUpper());
    TClientDataSet &address = profile->ProfileAddressCDS();
    // The address is edited in the current row, whereas the communication and category rows
    // further down are appended.
    address.Edit();
    address.FieldByName(QStringLiteral("Address1"))->SetAsString(Address1);
    address.FieldByName(QStringLiteral("Address2"))->SetAsString(Address2);
    address.FieldByName(QStringLiteral("City"))->SetAsString(City);
    address.FieldByName(QStringLiteral("State"))->SetAsString(State);
    address.FieldByName(QStringLiteral("Zip"))->SetAsString(Zip);
    address.Post();
    // Phone (kind 2) and fax (kind 1), each the primary one of its kind.
    TClientDataSet &comms = profile->ProfileCommCDS();
    const TSessionValues &session = TSessionValues::Current();
    // A blank number gets no row, so a record with a phone and no fax adds one row. If the
    // communication dataset is not open, both are passed over and the profile is still saved.
    for (auto [value, kind] : {std::pair{Phone.trimmed(), 2}, std::pair{Fax.trimmed(), 1}}) {
        if (value.isEmpty() || !comms.Active())
            continue;
        // Formatting may split the number, leaving in rest whatever does not belong to it; that
        // part goes to the row's description, cut to 50 characters.
        QString formatted = value, rest;
        try {
            SessionRoutines::FormatPhoneNumber(session.DefaultCountryCode, session.DefaultAreaCode, value, formatted,
                                               rest);
        } catch (const Exception &) {
            // Kept as the record gives it.
            formatted = value;
            // The failed call may have filled rest already, so it is emptied along with restoring
            // the number; otherwise a stray description would be stored.
            rest.clear();
        }
        comms.Append();
        comms.FieldByName(QStringLiteral("CommType_LinkNo"))->SetAsInteger(kind);
        comms.FieldByName(QStringLiteral("CommValue"))->SetAsString(formatted);
        if (!rest.isEmpty())
            comms.FieldByName(QStringLiteral("Description"))->SetAsString(rest.left(50));
        comms.Post();
        profile->SetPrimaryCommunication(comms, true);
    }
    // The travel categories are numbered from 1 in the order of the
    // enumeration up to service fees; Other is not marked.
    TClientDataSet &categories = profile->ProfileTravelCategoryCDS();
    // The row stores the enumeration value plus one. A category beyond TC_ServFee, or a closed
    // dataset, leaves the profile without a category row.
    if (Category <= TC_ServFee && categories.Active()) {
        categories.Append();
        categories.FieldByName(QStringLiteral("TravelCategory_LinkNo"))->SetAsInteger(int(Category) + 1);
        categories.Post();
    }
    profile->SaveProfile();
    // The saved profile's number as matching finds it.
    qint64 vendorNo = 0;
    // These variables just receive the lookup's answers. The rate and the active, multiple and
    // phone flags are not looked at; the vendor number alone decides.
    qint32 rate = -1;
    bool active = true, multi = false, byPhone = false;
    // Name, address and phone are left empty and state/zip matching is off, so that the interface
    // ID and the category are what the new profile is found by.
    fConverter.Find_Vendor(QString(), InterfaceId, QString(), QString(), QString(), QString(), vendorNo, rate,
                           qint32(Category), QString(), QString(), QString(), active, multi, byPhone, false);
    // MatchVendor catches this exception and goes on to ask for the vendor, as it does when
    // creation is turned off.
    if (vendorNo <= 0)
        throw Exception(QStringLiteral("Hotel Profile Not Saved: ") + Name);
    return vendorNo;
}
