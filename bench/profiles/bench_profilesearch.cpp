// The first page of 50 profiles sorted by name for a name starting-with
// search, a state search and a phone search, through TdmServerProfileQuery
// against the same statements written by hand, on embedded Firebird and
// (with VESKO_TEST_PG) PostgreSQL.
//
// 1,000,000 profiles, each with a billing address and a primary phone, every
// second one with a traveler; VESKO_BENCH_ROWS sets the number of profiles
// (below about 40,000 the phone search finds less than a page).
// The module/hand ratios are printed at the end.
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "profiles/server/TdmServerProfileQuery.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include "../support/BenchDatabase.h"
#include "../support/TRatioReporter.h"

namespace {

// Times a module search and a hand-written SQL search over the same generated rows, once per
// engine and search kind. The first benchmark that needs an engine makes Bench create and fill its
// database, and the later ones reuse it through the map in Benches. Criteria and HandSQL describe
// the same three searches in two forms, and both must agree with the values Fill writes, or the
// two sides measure different work. An empty result is reported as an error instead of a time. The
// main function prints the ratios, then closes the sessions before the databases.
const qint64 kProfiles = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                        : 1000000;
constexpr int kPage = 50;
// The same eight columns, in the same order, as the select list in HandSQL, so both sides fetch
// equally wide rows.
const QString kColumns = QStringLiteral("ProfileNo,ProfileType_LinkCode,Name,Address1,City,State,Zip,InterfaceID");

// One engine's database and the session opened on it. Members are destroyed in reverse order of
// declaration, so the session goes before the database it uses.
struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
};

// Keyed by the engine's integer value. A std::map keeps its elements in place, so a reference
// handed out by Bench stays valid when the other engine is added.
std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

// Profiles 4.., names "<letter>NAME <n>", states S0..S49, phones
// "+1 (<200..999>) <n>", a traveler for every second profile.
void Fill(TSqlEngine Engine, TTestDatabase &Db)
{
    const bool fb = Engine == TSqlEngine::Firebird;
    QString numbers;
    if (fb) {
        CreateBenchNumbers(Db);
        // Builds N from thousands and units: a.N = 2 and b.N = 345 give 2346. The filter is
        // applied before the 1 is added, so N ends at kProfiles and not one past it.
        numbers = QStringLiteral("(select a.N * 1000 + b.N + 1 as N from BENCH_N a cross join BENCH_N b "
                                 "where a.N * 1000 + b.N < %1) s")
                      .arg(kProfiles);
    } else {
        numbers = QStringLiteral("(select generate_series(1, %1) as N) s").arg(kProfiles);
    }
    // Code 65 is 'A', so the initial cycles through the alphabet: N = 10 gives 'K', and so does N
    // = 36.
    const QString letter = fb ? QStringLiteral("ascii_char(65 + mod(s.N, 26))") : QStringLiteral("chr(65 + mod(s.N, 26))");
    const QString text = fb ? QStringLiteral("cast(s.N as varchar(12))") : QStringLiteral("cast(s.N as varchar)");
    // ProfileNo is N + 3 because HandSQL's base condition drops numbers up to 3. N = 10 becomes
    // profile 13 with NameUpper 'KNAME 10', which the name search finds; N = 36 gives 'KNAME 36',
    // which it does not.
    ExecDirect(Db, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, IsActive, "
                            "InterfaceID) select s.N + 3, 1, case when mod(s.N, 2) = 0 then 'I' else 'C' end, "
                            "%1 || 'name ' || %2, %1 || 'NAME ' || %2, 'Y', 'ID' || %2 from %3")
                 .arg(letter, text, numbers));
    // One profile in fifty falls in each state, so with 1,000,000 profiles the S7 search has
    // 20,000 matches to sort for one page.
    ExecDirect(Db, QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, Address1Upper, City, State, Zip) "
                            "select s.N, 1, '1 Main St', '1 MAIN ST', 'City', 'S' || %1, '10001' from %2")
                 .arg(fb ? QStringLiteral("cast(mod(s.N, 50) as varchar(2))") : QStringLiteral("cast(mod(s.N, 50) as varchar)"),
                      numbers));
    // Each profile gets exactly one link of address type 1. HandSQL relies on this: its state
    // search uses the link as a scalar subquery, which fails if it returns two rows.
    ExecDirect(Db, QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                            "AddrType_LinkNo) select s.N, 1, s.N + 3, s.N, 1 from %1")
                 .arg(numbers));
    // N = 1155 gives 200 + 355 = 555, hence '+1 (555) 1155', which the phone search finds. N = 355
    // has the same area code but gives '(555) 355', which does not match.
    const QString phone = QStringLiteral("'+1 (' || %1 || ') ' || %2")
                              .arg(fb ? QStringLiteral("cast(200 + mod(s.N, 800) as varchar(3))")
                                      : QStringLiteral("cast(200 + mod(s.N, 800) as varchar)"),
                                   text);
    // The phone is attached to the profile and no passenger number is set, so the profile half of
    // the union in HandSQL is the one that finds these rows.
    ExecDirect(Db, QStringLiteral("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                            "CommValue, CommValueUpper, IsPrimary) select s.N, 1, s.N + 3, 2, %1, %1, 'Y' from %2")
                 .arg(phone, numbers));
    ExecDirect(Db, QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, NameUpper) "
                            "select s.N, 1, 'Traveler ' || %1, 'TRAVELER ' || %1 from %2 where mod(s.N, 2) = 0")
                 .arg(text, numbers));
    ExecDirect(Db, QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                            "Passenger_LinkNo, IsPrimary) select s.N, 1, s.N + 3, s.N, 'Y' from %1 where mod(s.N, 2) = 0")
                 .arg(numbers));
    // The indexes were in place before the bulk inserts, and Firebird does not refresh their
    // selectivity by itself as rows arrive. Without this step the optimizer would plan from the
    // figures of the empty tables.
    if (fb) {
        QStringList indexes;
        {
            auto c = Db.Connect();
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            // System tables store unquoted names in upper case and pad them with blanks, hence the
            // capitals in the list and the trim. The names are collected first, so this
            // transaction is closed before the statistics statements run.
            for (const QVariantList &r : t->SelectRows(QStringLiteral(
                     "select trim(rdb$index_name) from rdb$indices where rdb$relation_name in ('PROFILE', 'ADDRESS', "
                     "'ADDRINSTANCE', 'COMMUNICATION', 'PASSENGER', 'PROFILEPASSENGER')")))
                indexes << r.value(0).toString();
        }
        for (const QString &i : indexes)
            ExecDirect(Db, QStringLiteral("set statistics index %1").arg(i));
    } else {
        // Gives the PostgreSQL planner row counts and value distributions for the rows just
        // loaded, without waiting for autovacuum.
        ExecDirect(Db, QStringLiteral("analyze"));
    }
}

TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    // A set Db marks the engine as prepared. The benchmark library may call a benchmark function
    // several times to settle its iteration count, and this keeps the load from being repeated.
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchprofiles"));
    Fill(Engine, *b.Db);
    b.Session = b.Db->NewSession(QStringLiteral("BENCHPROF%1").arg(int(Engine)), 1);
    return b;
}

enum TSearch { sName, sState, sPhone };

// The parameters that differ between the searches, by name. The combo values have to select the
// same comparison that HandSQL spells out; a change to a value here needs the same change there
// and in HandSearch.
QVariantMap Criteria(TSearch Search)
{
    switch (Search) {
    case sName:
        return {{QStringLiteral("ProfileNameCombo"), 5}, {QStringLiteral("ProfileName"), QStringLiteral("KNAME 1")}};
    case sState:
        return {{QStringLiteral("StateCombo"), 1}, {QStringLiteral("State"), QStringLiteral("S7")}};
    case sPhone:
        return {{QStringLiteral("AreaCode"), QStringLiteral("555")}, {QStringLiteral("Phone"), QStringLiteral("1")}};
    }
    return {};
}

void ModuleSearch(benchmark::State &State, TSqlEngine Engine, TSearch Search)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerProfileQuery module;
    module.SetDatabaseDM(b.Session.get());
    // One complete search, from setting the parameters to the row count. The parameter setup is
    // inside the timed part.
    auto run = [&] {
        TParams &p = module.ParamDefs().Params;
        // Must come before the assignments below, which would otherwise be wiped out.
        module.ParamDefs().ResetValues(true);
        p.ParamByName(QStringLiteral("includeCols")).SetValue(kColumns);
        p.ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("Name"));
        p.ParamByName(QStringLiteral("StartingRow")).SetValue(1);
        p.ParamByName(QStringLiteral("RowCount")).SetValue(kPage);
        const QVariantMap c = Criteria(Search);
        for (auto it = c.cbegin(); it != c.cend(); ++it)
            p.ParamByName(it.key()).SetValue(it.value());
        return module.GetData(&p).RecordCount();
    };
    // An untimed first search, so that cold caches do not count against either side; HandSearch
    // does the same.
    run();
    for (auto _ : State)
        if (run() == 0)
            State.SkipWithError("nothing found");
}

// What a developer would write for the same page.
QString HandSQL(TSqlEngine Engine, TSearch Search)
{
    const QString columns = QStringLiteral("P.ProfileNo, P.ProfileType_LinkCode, P.Name, A.Address1, A.City, A.State, "
                                           "A.Zip, P.InterfaceID");
    // The "+0" turns the column into an expression, which keeps the optimizer from using the
    // primary key index for this weak condition.
    const QString base = QStringLiteral("(P.ServiceProviderOnly<>'S' or P.ServiceProviderOnly is null) and "
                                        "P.Agency_LinkNo=:AgencyNo and P.ProfileNo+0>3");
    // Left joins keep a profile that has no address of type 1. The state search does without this
    // text, since its condition on A.State would reject such a profile anyway.
    const QString outer = QStringLiteral("left join AddrInstance AI on AI.Profile_LinkNo=P.ProfileNo and AI.AddrType_LinkNo=1 "
                                         "left join Address A on A.AddressNo=AI.Address_LinkNo");
    QString sql;
    switch (Search) {
    case sName:
        sql = QStringLiteral("select %1 from Profile P %2 where %3 and P.NameUpper starting with :Name")
                  .arg(columns, outer, base);
        // PostgreSQL has no "starting with", so the prefix test becomes a like pattern: 'KNAME 1'
        // turns into 'KNAME 1%'.
        if (Engine == TSqlEngine::PostgreSQL)
            sql.replace(QStringLiteral("starting with :Name"), QStringLiteral("like :Name || '%'"));
        break;
    case sState:
        sql = QStringLiteral("select %1 from Profile P join Address A on A.AddressNo=(select AI.Address_LinkNo from "
                             "AddrInstance AI where AI.Profile_LinkNo=P.ProfileNo and AI.AddrType_LinkNo=1) where %2 and "
                             "A.State=:State")
                  .arg(columns, base);
        break;
    case sPhone: {
        // The containing test as the engine's macro writes it (PostgreSQL has no "containing").
        const QString phone = QStringLiteral("%1 and C.CommType_LinkNo in (1, 2)")
                                  .arg(Engine == TSqlEngine::Firebird
                                           ? QStringLiteral("C.CommValueUpper containing '(555) 1'")
                                           : QStringLiteral("strpos(Upper(C.CommValueUpper), Upper('(555) 1')) > 0"));
        // The first half looks for phones of the profile's travelers, the second for the profile's
        // own. Union, unlike union all, returns a profile found both ways once. The outer alias P
        // lets the shared order by below work here too.
        sql = QStringLiteral("select * from (select %1 from Profile P join ProfilePassenger PPC on "
                             "PPC.Profile_LinkNo=P.ProfileNo join Communication C on C.Passenger_LinkNo=PPC.Passenger_LinkNo "
                             "%2 where %3 and %4 union select %1 from Profile P join Communication C on "
                             "C.Profile_LinkNo=P.ProfileNo %2 where %3 and %4) P")
                  .arg(columns, outer, base, phone);
        break;
    }
    }
    // The profile number breaks ties between equal names, so the page is the same on each run.
    sql += QStringLiteral(" order by P.Name, P.ProfileNo");
    sql += Engine == TSqlEngine::Firebird ? QStringLiteral(" rows 1 to %1").arg(kPage) : QStringLiteral(" limit %1").arg(kPage);
    return sql;
}

void HandSearch(benchmark::State &State, TSqlEngine Engine, TSearch Search)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    // Each run starts a transaction, prepares the statement, reads the page and commits, so these
    // costs are in the time. The connection is opened once, outside it.
    auto run = [&] {
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto q = t->Prepare(HandSQL(Engine, Search));
        q->SetParam(QStringLiteral("AgencyNo"), 1);
        // The phone search sets nothing more, as HandSQL writes its text into the statement as a
        // literal.
        if (Search == sName)
            q->SetParam(QStringLiteral("Name"), QStringLiteral("KNAME 1"));
        else if (Search == sState)
            q->SetParam(QStringLiteral("State"), QStringLiteral("S7"));
        TSqlResult &r = q->Open();
        int rows = 0;
        while (r.Next()) {
            // Keeps the compiler from dropping the row access as unused.
            benchmark::DoNotOptimize(r.Row());
            ++rows;
        }
        t->Commit();
        return rows;
    };
    run();
    for (auto _ : State)
        if (run() == 0)
            State.SkipWithError("nothing found");
}

} // namespace

// Each Module entry has a Hand entry with the same suffix, and a new search needs both for a
// ratio. Whichever entry runs first for an engine loads its data before its timed loop starts.
BENCHMARK_CAPTURE(ModuleSearch, firebird_name, TSqlEngine::Firebird, sName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandSearch, firebird_name, TSqlEngine::Firebird, sName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleSearch, firebird_state, TSqlEngine::Firebird, sState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandSearch, firebird_state, TSqlEngine::Firebird, sState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleSearch, firebird_phone, TSqlEngine::Firebird, sPhone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandSearch, firebird_phone, TSqlEngine::Firebird, sPhone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleSearch, postgres_name, TSqlEngine::PostgreSQL, sName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandSearch, postgres_name, TSqlEngine::PostgreSQL, sName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleSearch, postgres_state, TSqlEngine::PostgreSQL, sState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandSearch, postgres_state, TSqlEngine::PostgreSQL, sState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleSearch, postgres_phone, TSqlEngine::PostgreSQL, sPhone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandSearch, postgres_phone, TSqlEngine::PostgreSQL, sPhone)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    benchmark::Initialize(&argc, argv);
    // The first two arguments repeat the benchmark function names, so renaming a function means
    // changing them too.
    TRatioReporter reporter("ModuleSearch", "HandSearch", "module / hand-written, " + std::to_string(kProfiles) + " profiles (goal: at most 1.20)", 30, 2);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    // Closes the sessions of both engines before any database goes. The map is a static that would
    // otherwise outlive app, so it is emptied here while the application object still exists.
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    Benches().clear();
    return 0;
}
