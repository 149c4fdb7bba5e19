#pragma once

#include "ProfileRecordFixture.h"

// Shared by the profile client module tests: the profile data they load.
namespace LocalProfileFixture
{
// Client 10 (Acme) with travelers Ann Lee (20) and Bo Ray (21), one card
// each plus a card of a type the lists hide; a profile card, a profile
// phone and a phone of Ann, both primary; a billing address; agent 11.
inline void SeedCardsAndPhones(TSetupDatabases &Dbs, TSqlEngine E)
{
    ProfileRecordFixture::Clear(Dbs, E);
    ProfileRecordFixture::SeedTravelers(Dbs, E);
    Dbs.ExecAll(E, {
        QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Profile_LinkNo, CardType_LinkNo, CCNumber) "
                       "values (50, 1, 10, 0, 'XXXX1111')"),
        QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
                       "values (51, 1, 20, 0, 'XXXX2222')"),
        QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
                       "values (52, 1, 21, 6, 'XXXX3333')"),
        QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
                       "values (53, 1, 20, 3, 'XXXX4444')"),
        QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                       "CommValue, IsPrimary) values (60, 1, 10, 1, '555-0100', 'Y')"),
        QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Passenger_LinkNo, CommType_LinkNo, "
                       "CommValue, IsPrimary) values (61, 1, 20, 1, '555-0101', 'Y')"),
        QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City) "
                       "values (70, 1, 10, '9 Rue Haute', 'Paris')"),
        QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                       "AddrType_LinkNo) values (71, 1, 10, 70, 1)"),
        QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo) values (80, 1, 10, 11)"),
    });
}

inline QString Text(TDataSet &Ds, const char *Name)
{
    TField *f = Ds.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QStringLiteral("null") : f->AsString();
}

// The named columns of every row, "a/b" per row, rows joined by spaces.
inline QString Rows(TClientDataSet &Ds, const QList<const char *> &Names)
{
    QStringList rows;
    if (!Ds.Active())
        return QStringLiteral("unbound");
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        QStringList cols;
        for (const char *n : Names)
            cols << Text(Ds, n);
        rows << cols.join(u'/');
    }
    return rows.join(u' ');
}
} // namespace LocalProfileFixture
