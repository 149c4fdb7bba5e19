/*
 * Prepares the profile tables with fixed rows and passes TdmServerProfile's records to tests as
 * client datasets. The seeded keys are constants, so a test empties the tables with Clear before
 * seeding, opens a Session with the permissions it needs, then gets a record with Read. AddRow and
 * EditRow change a dataset through Set; EditRow works on the current row, which Locate can choose.
 */
#pragma once

#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "profiles/server/TdmServerProfile.h"
#include "support/NestedRows.h"

// Shared by the profile record tests: a clean profile area, a session with
// a given profile level, and the record read or built through the module.
namespace ProfileRecordFixture
{
// Empties the listed tables outright, for every agency, so nothing else may rely on their rows.
// Link tables such as ProfilePassenger and AddrInstance go before Passenger and Address.
// UserProfile loses only row 90.
inline void Clear(TSetupDatabases &Dbs, TSqlEngine E)
{
    for (const char *t : {"ProfilePassenger", "Passenger", "CC", "Communication", "AddrInstance", "Address", "Marketing",
                          "ProfileMarketing", "ProfileTrvlCat", "ClientAgent", "PNREntry", "PASPREFVENDOR", "SpecialDate",
                          "ProfMoreField", "ItinInvRemarks", "VendorOndrevia", "ProfProvLink", "ProfAgentRateByTT",
                          "AttachmentProfile", "Attachment", "Booking", "AgentBkg", "PayDtl", "Payment", "Invoice",
                          "ResCardPassengers", "ResCard", "RESCARDRESERVATION", "Inventory", "VIRTPUB", "ChangeLog", "TravelType", "Profile"})
        Dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
    Dbs.Exec(E, QStringLiteral("delete from UserProfile where UserProfileNo=90"));
}

inline std::unique_ptr<TBaseDatabaseDataModule> Session(TSetupDatabases &Dbs, TSqlEngine E, int ProfileLevel = 2,
                                                        bool FullNumbers = false)
{
    // Static, so each call in the process gets a new name: PROFREC1, then PROFREC2, whichever
    // engine is asked for.
    static int sessionNo = 0;
    auto s = Dbs(E).NewSession(QStringLiteral("PROFREC%1").arg(++sessionNo), 1);
    s->KDVUserPermissions().ProfilePermissions = ProfileLevel;
    s->KDVUserPermissions().EnableViewFullCCNo = FullNumbers;
    return s;
}

inline std::unique_ptr<TClientDataSet> Read(TdmServerProfile &M, qint64 RecNo, const QVariant &NoCCData = QVariant())
{
    TParams params = M.GetProviderParams();
    params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
    // A null NoCCData leaves the parameter as GetProviderParams returned it, which may differ from
    // an explicit false.
    if (!NoCCData.isNull())
        params.ParamByName(QStringLiteral("NoCCData")).SetAsBoolean(NoCCData.toBool());
    QVariant owner;
    auto record = std::make_unique<TClientDataSet>();
    record->CopyDataFrom(*M.GetRecords(params, owner));
    record->First();
    return record;
}

inline void Set(TClientDataSet &Ds, const QVariantMap &Values)
{
    // QVariantMap iterates in key order, so fields are assigned sorted by name, not as the caller
    // listed them. AddRow and EditRow put the dataset in insert or edit state before this runs.
    for (auto it = Values.cbegin(); it != Values.cend(); ++it)
        Ds.FieldByName(it.key())->SetValue(it.value());
}

inline void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
{
    Ds.Append();
    Set(Ds, Values);
    Ds.Post();
}

inline void EditRow(TClientDataSet &Ds, const QVariantMap &Values)
{
    Ds.Edit();
    Set(Ds, Values);
    Ds.Post();
}

// Scans from the first row and stops with the cursor on the first match, ready for EditRow. A miss
// returns false with the cursor at the end, so the former position is lost either way.
inline bool Locate(TClientDataSet &Ds, const char *Key, qint64 Value)
{
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        if (Ds.FieldByName(QString::fromLatin1(Key))->AsLargeInt() == Value)
            return true;
    return false;
}

// Client 10 with traveler 20 (address 30, primary) shared with client 11,
// where it is primary too, and traveler 21 of client 10 alone.
inline void SeedTravelers(TSetupDatabases &Dbs, TSqlEngine E)
{
    Dbs.ExecAll(E, {
        QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (10, 1, 'C', 'Acme')"),
        QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (11, 1, 'C', 'Beta')"),
        QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, City) values (30, 1, '1 Main St', 'Lyon')"),
        QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, Address_LinkNo) values (20, 1, 'Ann Lee', 30)"),
        QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (21, 1, 'Bo Ray')"),
        QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
                       "values (1, 10, 20, 'Y')"),
        QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
                       "values (1, 11, 20, 'Y')"),
        QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
                       "values (1, 10, 21, 'N')"),
    });
}
} // namespace ProfileRecordFixture
