/*
 * Writes a fixed set of search data through a callback that takes SQL and named values, so the
 * same rows can go to more than one engine; TProfileScreenFixture calls it once per engine.
 * Profiles go in first, then the addresses, travelers and communications that refer to them by
 * number, with one small lambda per kind of row. Nothing is deleted and the keys are constants, so
 * the tables must not hold those rows yet.
 */
#pragma once

#include <QtCore/QVariantMap>

#include <functional>

// A small agency for the profile search: profiles 1-3 (never searched), a
// leisure profile with its own and its traveler's phone, a company without a
// billing state, a vendor, a service provider, an agent, an inactive other
// party, a family without address or travelers, and a profile of agency 2.
namespace ProfileSearchFixture
{
using TExec = std::function<void(const QString &, const QVariantMap &)>;

inline void Fill(const TExec &Exec)
{
    const QString profile = QStringLiteral(
        "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, IsActive, "
        "ServiceProviderOnly, Branch_LinkNo, PrimaryAgent_LinkNo, InterfaceID, AltInterfaceID) "
        "values (:N, :A, :T, :W, :U, :Y, :S, :B, :G, :I, :J)");
    // The defaults give an active profile of agency 1 with the three optional columns null. For
    // profile 10 InterfaceID becomes ID10, NameUpper ADAMS LEISURE and PrimaryAgent_LinkNo 14.
    auto add = [&](qint64 No, const char *Type, const QString &Name, int Agency = 1, const char *Active = "Y",
                   QVariant ServiceOnly = QVariant(), QVariant Agent = QVariant(), QVariant Alt = QVariant()) {
        Exec(profile, {{"N", No}, {"A", Agency}, {"T", QString::fromLatin1(Type)}, {"W", Name}, {"U", Name.toUpper()},
                       {"Y", QString::fromLatin1(Active)}, {"S", ServiceOnly}, {"B", 1}, {"G", Agent},
                       {"I", QStringLiteral("ID%1").arg(No)}, {"J", Alt}});
    };
    add(1, "I", QStringLiteral("Aaron House"));
    add(2, "C", QStringLiteral("Abbey Company"));
    add(3, "V", QStringLiteral("Able Vendor"));
    add(10, "I", QStringLiteral("Adams Leisure"), 1, "Y", QVariant(), 14);
    add(11, "C", QStringLiteral("Baker Corp"));
    // ServiceProviderOnly occurs in three states: N here, S for profile 13 and null for the rest.
    add(12, "V", QStringLiteral("Carter Air"), 1, "Y", QStringLiteral("N"), QVariant(), QStringLiteral("AB77"));
    add(13, "V", QStringLiteral("Delta Provider"), 1, "Y", QStringLiteral("S"));
    add(14, "A", QStringLiteral("Evans Agent"));
    add(15, "O", QStringLiteral("Fox Other"), 1, "N");
    // Shares the word Adams with profile 10, so a name search that ignores the agency would find
    // one row too many.
    add(16, "I", QStringLiteral("Adams Elsewhere"), 2);
    add(17, "I", QStringLiteral("Green Family"));

    const QString address = QStringLiteral(
        "insert into Address (AddressNo, Agency_LinkNo, Address1, Address1Upper, City, State) values (:K, 1, :L, :LU, :C, :S)");
    const QString instance = QStringLiteral(
        "insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, AddrType_LinkNo) "
        "values (:K, 1, :P, :K, :T)");
    // No is the key of both rows: addAddress(4, 17, 2, ...) writes Address 4 and AddrInstance 4,
    // which ties that address to profile 17 with type 2.
    auto addAddress = [&](qint64 No, qint64 Profile, int Type, const QString &City, QVariant State) {
        Exec(address, {{"K", No}, {"L", "1 Main St"}, {"LU", "1 MAIN ST"}, {"C", City}, {"S", State}});
        Exec(instance, {{"K", No}, {"P", Profile}, {"T", Type}});
    };
    addAddress(1, 10, 1, QStringLiteral("New York"), QStringLiteral("NY"));
    // Profile 11 has an address row with a null State, unlike profile 13, which has no address row
    // at all.
    addAddress(2, 11, 1, QStringLiteral("Boston"), QVariant());
    addAddress(3, 12, 1, QStringLiteral("Dallas"), QStringLiteral("TX"));
    // A mailing address is no billing address.
    addAddress(4, 17, 2, QStringLiteral("Miami"), QStringLiteral("FL"));

    const QString traveler = QStringLiteral(
        "insert into Passenger (PassengerNo, Agency_LinkNo, Name, NameUpper) values (:N, 1, :W, :U)");
    const QString link = QStringLiteral(
        "insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
        "values (:K, 1, :P, :T, 'Y')");
    auto addTraveler = [&](qint64 No, qint64 Profile, const QString &Name) {
        Exec(traveler, {{"N", No}, {"W", Name}, {"U", Name.toUpper()}});
        Exec(link, {{"K", No}, {"P", Profile}, {"T", No}});
    };
    addTraveler(100, 10, QStringLiteral("John Adams"));
    addTraveler(101, 11, QStringLiteral("Mary Baker"));

    const QString comm = QStringLiteral(
        "insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, CommType_LinkNo, "
        "CommValue, CommValueUpper, IsPrimary) values (:K, 1, :P, :T, :C, :V, :VU, :Y)");
    // Callers pass either Profile or Passenger and leave the other null. IsPrimary follows from
    // that: row 1 of profile 10 gets Y, row 2 of traveler 100 gets N.
    auto addComm = [&](qint64 No, QVariant Profile, QVariant Passenger, int Type, const QString &Value) {
        Exec(comm, {{"K", No}, {"P", Profile}, {"T", Passenger}, {"C", Type}, {"V", Value}, {"VU", Value.toUpper()},
                    {"Y", Profile.isNull() ? QStringLiteral("N") : QStringLiteral("Y")}});
    };
    // Phones (type 2), faxes (1) and e-mail (3).
    addComm(1, 10, QVariant(), 2, QStringLiteral("+1 (555) 212-1000"));
    // Same number as row 1, so profile 10 matches both directly and through its traveler.
    addComm(2, QVariant(), 100, 2, QStringLiteral("+1 (555) 212-1000"));
    addComm(3, 11, QVariant(), 2, QStringLiteral("+1 (666) 212-2000"));
    addComm(4, 17, QVariant(), 2, QStringLiteral("+44 (555) 212-3000"));
    // A fax that also starts with +1 (555), so a phone search by that prefix has to check the type
    // to leave profile 12 out.
    addComm(5, 12, QVariant(), 1, QStringLiteral("+1 (555) 999-0000"));
    addComm(6, 12, QVariant(), 3, QStringLiteral("info@carter.example"));
    addComm(7, QVariant(), 101, 3, QStringLiteral("mary@baker.example"));

    Exec(QStringLiteral("insert into ProfileTrvlCat (ProfileTrvlCatNo, Agency_LinkNo, Profile_LinkNo, TravelCategory_LinkNo) "
                        "values (1, 1, 10, 3)"),
         {});
    Exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                        "MarketingValue) values (1, 1, 11, 1, 'VIP')"),
         {});
    // A second value of the same type for profile 11, so a plain join on Marketing yields that
    // profile twice.
    Exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                        "MarketingValue) values (2, 1, 11, 1, 'GOLF')"),
         {});
}
} // namespace ProfileSearchFixture
