/*
 * Checks how a user's security items become a permission set and are written back, and how user
 * lists, passwords, new users and a user's own mail server work through the client modules. Client
 * supplies the connection, either in-process on a logged-in session or through the shared
 * application server, and the tests driven by tiers run the same steps over both. initTestCase
 * builds the users and groups for each engine; init drops the cached users and lists. The
 * permission tests write items with SetItems before opening the client, act through a
 * TDMLocalKDVUserProfile, and compare one-line texts or the rows read back by StoredItems.
 */
#include "../ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "support/SmtpTestServer.h"
#include "support/TestPasswords.h"

#include "database/ciphers/RijndaelCipher.h"
#include "database/login/TDatabaseLogin.h"
#include "database/login/UserProfileSmtp.h"
#include "database/login/VeskoLoginExceptions.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/UserPermissionsJSON.h"
#include "database/pools/TUserSettingsPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalKDVUserProfile.h"
#include "framework/client/TDMLocalUserProfile.h"
#include "framework/client/TUserEmail.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "proxy/TdmServerUserProfileClient.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using TItems = QList<QList<int>>;

namespace
{

// Groups of agency 1 and one of agency 2: number, type, member table, members.
struct TSeedGroup
{
    qint64 No;
    int Type;
    // Table and column names are inserted into the SQL text in initTestCase, where parameters
    // cannot stand, so they have to be constants from the table below.
    const char *Table;
    const char *Column;
    // May be empty: the group then exists without member rows, which is a case of its own in
    // readPermissions.
    QList<int> Members;
    int Agency;
};
// Group 9002 lists its members as 2, 1 while the tests expect "1,2", so the members must come back
// in order. Group 9004 has no members, and 9101 belongs to agency 2 although its member, 1, is
// also in a group of agency 1.
const TSeedGroup kGroups[] = {
    {9002, 10, "BranchGroups", "Branch_LinkNo", {2, 1}, 1},
    {9004, 10, "BranchGroups", "Branch_LinkNo", {}, 1},
    {9005, 12, "BankGroups", "Bank_LinkNo", {100}, 1},
    {9006, 11, "GLBranchGroups", "GLBranch_LinkNo", {5}, 1},
    {9101, 10, "BranchGroups", "Branch_LinkNo", {1}, 2},
};

// Everything a permission set holds, in one line a failing row shows whole.
QString Text(const TKDVUserPermissions &P)
{
    // Each arg call fills the lowest-numbered marker still open, so the calls must keep the order
    // of the template. The lists go in through calls with several arguments, and the flags are
    // cast to int to print as 0 or 1. A new field needs a marker here and a place in the expected
    // texts.
    return QStringLiteral("on=%1 lv=%2,%3,%4,%5 bank=%6 br=%7 gl=%8 grp=%9,%10,%11 cc=%12,%13 je=%14 void=%15 "
                          "track=%16 rem=%17 menu=%18 auth=%19")
        .arg(int(P.KDVEnabled))
        .arg(P.InvoicePermissions)
        .arg(P.PaymentPermissions)
        .arg(P.ProfilePermissions)
        .arg(P.GLPermissions)
        .arg(P.AllowBankList, P.AllowBranchList, P.AllowGLBranchList)
        .arg(P.AllowBankGroup)
        .arg(P.AllowBranchGroup)
        .arg(P.AllowGLBranchGroup)
        .arg(int(P.EnableViewFullCCNo))
        .arg(int(P.EnableCCReportGenerator))
        .arg(int(P.DisableJEClosedPeriod))
        .arg(P.AllowVoidPayMethods)
        .arg(int(P.AlwaysTrackVoidPay))
        .arg(int(P.ViewOwnRemindersOnly))
        .arg(P.DisabledMenuItems)
        .arg(P.Authorization);
}
}

// The user-profile client modules in-process and through the application
// server: permission sets read from and written into a user's security
// items, the pick lists of login names, and the password operations
// forwarded to the server.
class tst_LocalUserProfile : public QObject
{
    Q_OBJECT

    // One client side: in-process on a logged-in session, or logged in to
    // the test's application server.
    struct TClientSide
    {
        // Declared before Local, which holds a raw pointer to the session, so that the session is
        // destroyed after it.
        std::unique_ptr<TTestSession> Session;
        std::unique_ptr<TDMAppServerClient> Local;
        std::unique_ptr<TThreeTierServer::TClient> Remote;
        // Expects that Client has filled either Remote or Local; with neither set it would
        // dereference a null pointer.
        TDMAppServerClient &Connection() { return Remote ? Remote->Connection : *Local; }
        // Logs out while the remote methods object still exists, so a three-tier test ends its
        // server session even when a failed check returns early. In-process there is nothing to
        // log out.
        ~TClientSide()
        {
            if (Remote)
                Remote->Methods->Logout();
        }
    };

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readPermissions_data();
    void readPermissions();
    void storePermissions_data();
    void storePermissions();
    // Qt Test pairs a test with the slot named after it plus "_data". Tests that vary only by
    // engine or tier forward to the two shared builders.
    void serverMethodFillsTheObject_data() { engines(); }
    void serverMethodFillsTheObject();
    void userListsAreKept_data() { tiers(); }
    void userListsAreKept();
    void profilesHideTheSyncUser_data() { tiers(); }
    void profilesHideTheSyncUser();
    void passwordOperationsReachTheServer_data() { tiers(); }
    void passwordOperationsReachTheServer();
    void newUsers_data() { tiers(); }
    void newUsers();
    void rowWithoutItemsIsRefused_data() { engines(); }
    void rowWithoutItemsIsRefused();
    void mailLeavesThroughTheUsersOwnServer_data() { tiers(); }
    void mailLeavesThroughTheUsersOwnServer();

private:
    void engines();
    void tiers();
    // Indexed by the engine's integer value; the entry is filled by initTestCase for the engines
    // under test and is null otherwise.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    std::unique_ptr<TClientSide> Client(TSqlEngine e, bool ThreeTier, const QString &User = QStringLiteral("BOSS"));
    qint64 UserNo(TSqlEngine e, const QString &Login);
    void SetItems(TSqlEngine e, const QString &Login, const TItems &Items);
    TItems StoredItems(TSqlEngine e, const QString &Login, const QList<int> &Watched);

    // Holds the registry files, and its path later serves as a PATH without programs. Declared
    // first, so it outlives the fixtures and the server.
    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixtures[2];
    std::unique_ptr<TThreeTierServer> m_server;
};

void tst_LocalUserProfile::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

// Adds a two-tier and a three-tier row for each engine. The tests fetch the columns by these
// names, so renaming one here breaks the QFETCH lines.
void tst_LocalUserProfile::tiers()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<bool>("threeTier");
    for (TSqlEngine e : TestDatabases::Engines())
        for (bool three : {false, true})
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + (three ? " three-tier" : " two-tier")))
                << e << three;
}

void tst_LocalUserProfile::initTestCase()
{
    // The redirection comes before the fixtures and aliases, so the registry entries of this run
    // stay in the temporary directory.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("LUPROF"));
        TLoginFixture &f = F(e);
        TThreeTierServer::AddAgency(f, 1);
        TThreeTierServer::AddAgency(f, 2);
        // BOSS is the user Client logs in by default. The permission tests work on another user's
        // items, so that the account doing the reading keeps its own.
        TThreeTierServer::AddUser(f, "BOSS", kRight, 1, 2);
        // The user whose items the permission tests rewrite, so no test may count on what an
        // earlier one left there.
        TThreeTierServer::AddUser(f, "SUBJECT", kRight, 1);
        // Exists in order to be absent: the user lists and the loaded profiles must leave this
        // login out.
        TThreeTierServer::AddUser(f, "SYNCUSER", kRight, 1);
        // The fixture may already have created SYSDBA in agency 1; a second row would make lookups
        // by login name ambiguous.
        if (f.Value("select count(*) from UserProfile where LoginName = 'SYSDBA' and Agency_LinkNo = 1").toInt() == 0)
            TThreeTierServer::AddUser(f, "SYSDBA", kRight, 1, 2);
        // Only agency 1 gets an alias, so three-tier logins go through the name ending in _A1.
        TThreeTierServer::AddAlias(f, 1);
        // These numbers are the ones the Type field in kGroups refers to: 10 for branches, 11 for
        // G/L branches and 12 for banks.
        for (const auto &[no, name] : {std::pair{10, "Branch"}, {11, "G/L Branch"}, {12, "Bank"}})
            f.Exec("insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) values (:N, 1, :T)",
                   {{"N", no}, {"T", QString::fromLatin1(name)}});
        for (const TSeedGroup &g : kGroups) {
            f.Exec("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                   "values (:NO, :A, :NAME, :T, 'Y')",
                   {{"NO", g.No}, {"A", g.Agency}, {"NAME", QStringLiteral("G%1").arg(g.No)}, {"T", g.Type}});
            // The member table and its column are put into the text by arg, since names cannot be
            // bound; the values stay parameters. For an empty member list the loop writes nothing.
            for (int m : g.Members)
                f.Exec(QStringLiteral("insert into %1 (Groups_LinkNo, %2, Agency_LinkNo) values (:G, :M, :A)")
                           .arg(QString::fromLatin1(g.Table), QString::fromLatin1(g.Column)),
                       {{"G", g.No}, {"M", m}, {"A", g.Agency}});
        }
    }
    m_server = std::make_unique<TThreeTierServer>();
}

void tst_LocalUserProfile::cleanupTestCase()
{
    // The server is released first because its sessions use the databases that belong to the
    // fixtures.
    m_server.reset();
    for (auto &f : m_fixtures)
        f.reset();
}

void tst_LocalUserProfile::init()
{
    TLoginFixture::DropUserCache();
    // The user lists are kept in static caches that outlive a module, so without this a test would
    // see the list another test had loaded.
    TDMLocalUserProfile::ResetUserListCaches();
}

// Returns a client logged in with the right password on either tier, so that a test can use
// Connection() without knowing which it got. The object owns the whole chain and must outlive the
// modules created on its connection.
std::unique_ptr<tst_LocalUserProfile::TClientSide> tst_LocalUserProfile::Client(TSqlEngine e, bool ThreeTier,
                                                                                const QString &User)
{
    auto c = std::make_unique<TClientSide>();
    if (ThreeTier) {
        // The fixture's plain alias is used for in-process logins; the application server is
        // reached through the alias of agency 1.
        c->Remote = m_server->LogIn(F(e).Request({}, {}).LoginAliasName + "_A1", User, kRight);
        return c;
    }
    c->Session = F(e).Session();
    TDatabaseLogin(*c->Session).Login(F(e).Request(User, kRight));
    c->Local = std::make_unique<TDMAppServerClient>();
    c->Local->Connect(QString());
    // Gives the connection a raw pointer, while the session remains owned by the same TClientSide.
    c->Local->SetLocalDatabaseConnection(c->Session.get());
    return c;
}

// Matches the login name as it is stored, and within agency 1, so callers with a lower-case name
// convert it first, as newUsers does.
qint64 tst_LocalUserProfile::UserNo(TSqlEngine e, const QString &Login)
{
    return F(e)
        .Value("select UserProfileNo from UserProfile where LoginName = :L and Agency_LinkNo = 1", {{"L", Login}})
        .toLongLong();
}

// Replaces a user's whole set of security items. An item is written as {FieldNo1, FieldNo2,
// FieldIntValue}, so {5300, 0, 9005} carries the group number in the value, while {5200, 3, 1}
// carries the bank number in the second key.
void tst_LocalUserProfile::SetItems(TSqlEngine e, const QString &Login, const TItems &Items)
{
    const qint64 no = UserNo(e, Login);
    // The login reads a user's row through a cache kept per alias.
    const QString alias = F(e).Request({}, {}).LoginAliasName;
    // Both names are needed because in-process logins use the plain alias and three-tier logins
    // the one ending in _A1. The key is put into capitals as a whole.
    for (const QString &a : {alias, alias + "_A1"})
        UserSettingsPool().ForceUserSettingsCachedDataRefresh((a + "/" + Login + "/*").toUpper(),
                                                              QStringLiteral("UserProfileCDS"));
    F(e).Exec("delete from UserSecurityItem where UserProfile_LinkNo = :NO", {{"NO", no}});
    // value() yields 0 for a position that is missing, so a shorter item would be stored with
    // zeros instead of failing.
    for (const QList<int> &i : Items)
        F(e).Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                  "values (:NO, :F1, :F2, :V, 1)",
                  {{"NO", no}, {"F1", i.value(0)}, {"F2", i.value(1)}, {"V", i.value(2)}});
}

// Returns the stored items whose first number is in Watched. Saving a permission set may write
// rows for other permissions too, and the filter keeps them out of the comparison.
TItems tst_LocalUserProfile::StoredItems(TSqlEngine e, const QString &Login, const QList<int> &Watched)
{
    // Reads over a connection of its own, so the result shows what was saved and not what a client
    // module still holds.
    auto conn = F(e).Db().Connect();
    auto t = conn->StartTransaction();
    TItems rows;
    // The order by makes the result comparable with the expected lists, which are written in
    // ascending order of the two key numbers.
    for (const QVariantList &r : t->SelectRows("select FieldNo1, FieldNo2, FieldIntValue from UserSecurityItem "
                                               "where UserProfile_LinkNo = :NO order by FieldNo1, FieldNo2",
                                               {{"NO", UserNo(e, Login)}}))
        if (Watched.contains(r.value(0).toInt()))
            rows << QList<int>{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()};
    t->Commit();
    return rows;
}

// Each case gives the items to store and the whole permission set expected from them. In the menu
// case the tags are stored as 40, 0, 12 and expected as "12,40", so they come back sorted and 0 is
// left out. The unknown item 5999 in the same case must have no effect.
void tst_LocalUserProfile::readPermissions_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<bool>("threeTier");
    QTest::addColumn<QString>("login");
    QTest::addColumn<TItems>("items");
    QTest::addColumn<QString>("expected");
    // The result for a user without items: the four levels are 3, not 0, and no group is -1. The
    // cases below can be read as differences from this line.
    const QString none = "on=0 lv=3,3,3,3 bank= br= gl= grp=-1,-1,-1 cc=0,0 je=0 void=0 track=0 rem=0 menu= auth=1";
    // A list item with -1 stands for everything and shows as "*", but a number after it wins: 5200
    // with -1 and then 7 gives "7". A group replaces the list altogether, so banks 1 and 3 with
    // group 9005 give its member "100". This holds for a group that yields nothing too: "all
    // branches" with the empty group 9004 gives an empty list, as does group 9101 of the other
    // agency.
    for (TSqlEngine e : TestDatabases::Engines())
        for (bool three : {false, true}) {
            const QString n = TestDatabases::EngineName(e) + (three ? " three-tier: " : " two-tier: ");
            // Returns a pointer because a lambda with a deduced return type would drop the
            // reference that newRow returns and try to copy the row.
            auto row = [&](const char *Name) { return &QTest::newRow(qPrintable(n + Name)); };
            *row("no item: disabled, no level, no list") << e << three << "SUBJECT" << TItems{} << none;
            *row("administrator has everything whatever its items")
                << e << three << "SYSDBA"
                << TItems{{5000, 0, 0}, {5100, 0, 0}, {5402, 0, 1}, {5405, 0, 1}, {5300, 0, 9005}, {5201, 3, 1}}
                << "on=1 lv=2,2,2,2 bank=* br=* gl=* grp=-1,-1,-1 cc=1,1 je=0 void=65535 track=0 rem=0 menu= auth=2";
            *row("levels, flags and menu tags by item order")
                << e << three << "SUBJECT"
                << TItems{{5000, 0, 1}, {5100, 0, 1}, {5101, 0, 2}, {5102, 0, 0}, {5103, 0, 4}, {5010, 40, 1},
                          {5010, 0, 1}, {5010, 12, 1}, {5400, 0, 1}, {5401, 0, 0}, {5402, 0, 1}, {5403, 0, 5},
                          {5404, 0, 1}, {5405, 0, 1}, {5999, 0, 1}}
                << "on=1 lv=1,2,0,4 bank= br= gl= grp=-1,-1,-1 cc=1,0 je=1 void=5 track=1 rem=1 menu=12,40 auth=1";
            *row("minus one is all, a number after it replaces it")
                << e << three << "SUBJECT" << TItems{{5200, -1, 1}, {5200, 7, 1}, {5201, -1, 1}, {5202, 3, 1}, {5202, 4, 1}}
                << "on=0 lv=3,3,3,3 bank=7 br=* gl=3,4 grp=-1,-1,-1 cc=0,0 je=0 void=0 track=0 rem=0 menu= auth=1";
            *row("a bank group replaces the bank rows")
                << e << three << "SUBJECT" << TItems{{5000, 0, 1}, {5200, 1, 1}, {5200, 3, 1}, {5300, 0, 9005}}
                << "on=1 lv=3,3,3,3 bank=100 br= gl= grp=9005,-1,-1 cc=0,0 je=0 void=0 track=0 rem=0 menu= auth=1";
            *row("branch and G/L branch groups give their members")
                << e << three << "SUBJECT" << TItems{{5000, 0, 1}, {5201, 4, 1}, {5301, 0, 9002}, {5302, 0, 9006}}
                << "on=1 lv=3,3,3,3 bank= br=1,2 gl=5 grp=-1,9002,9006 cc=0,0 je=0 void=0 track=0 rem=0 menu= auth=1";
            *row("a group without members allows no branch")
                << e << three << "SUBJECT" << TItems{{5201, -1, 1}, {5301, 0, 9004}}
                << "on=0 lv=3,3,3,3 bank= br= gl= grp=-1,9004,-1 cc=0,0 je=0 void=0 track=0 rem=0 menu= auth=1";
            *row("another agency's group allows no branch")
                << e << three << "SUBJECT" << TItems{{5201, 1, 1}, {5301, 0, 9101}}
                << "on=0 lv=3,3,3,3 bank= br= gl= grp=-1,9101,-1 cc=0,0 je=0 void=0 track=0 rem=0 menu= auth=1";
        }
}

void tst_LocalUserProfile::readPermissions()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    QFETCH(QString, login);
    QFETCH(TItems, items);
    QFETCH(QString, expected);
    // The items have to be in the table before the profile is loaded, and before the user logs in
    // for the comparison at the end.
    SetItems(engine, login, items);
    auto client = Client(engine, threeTier);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    // The return value is the number of the profile that was loaded, so comparing it confirms that
    // the row was found.
    QCOMPARE(dm->LoadUserProfile(UserNo(engine, login), false), UserNo(engine, login));
    QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
    // Whatever the set held before.
    TKDVUserPermissions p;
    // These fields are filled on purpose. If GetPermissions only added to the set, the "8", the
    // "3" or the group would still show in the text below.
    p.AllowBranchList = "8";
    p.DisabledMenuItems = "3";
    p.AllowBankGroup = 9005;
    dm->GetPermissions(p);
    QCOMPARE(Text(p), expected);
    QVERIFY(dm->dmGroups());
    // The session's own reading at login agrees, groups included.
    if (!threeTier && p.KDVEnabled && login != QLatin1String("SYSDBA")) {
        // Logs in as the user under test and compares the set the session built for itself. This
        // needs a local session, hence two-tier, and is confined to enabled users other than
        // SYSDBA.
        auto mine = Client(engine, false, login);
        QCOMPARE(Text(mine->Session->KDVUserPermissions()), expected);
    }
}

// The change column names the one field to alter and value holds its new content as text; the test
// translates both. The watched numbers decide which stored items are compared afterwards.
void tst_LocalUserProfile::storePermissions_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<bool>("threeTier");
    QTest::addColumn<TItems>("stored");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("watched");
    QTest::addColumn<TItems>("expected");
    // The cases check that saving works out the difference to what is stored. Banks 1, 3, 4 set to
    // "3,5" must leave 3 and 5, with 1 and 4 deleted and 5 added. A level changed from 1 to 2
    // stays a single row, and a flag switched off loses its row. The void pay methods are the
    // exception: 0 is written as a row and not left out.
    for (TSqlEngine e : TestDatabases::Engines())
        for (bool three : {false, true}) {
            const QString n = TestDatabases::EngineName(e) + (three ? " three-tier: " : " two-tier: ");
            auto row = [&](const char *Name) { return &QTest::newRow(qPrintable(n + Name)); };
            // The list and the group are watched together, since setting one of them has to remove
            // the rows of the other.
            const QList<int> banks{5200, 5300};
            *row("3,5 over 1, 3 and 4 leaves 3 and 5") << e << three << TItems{{5200, 1, 1}, {5200, 3, 1}, {5200, 4, 1}}
                                                       << "bank" << "3,5" << banks
                                                       << TItems{{5200, 3, 1}, {5200, 5, 1}};
            *row("all over 3 and 5 leaves minus one") << e << three << TItems{{5200, 3, 1}, {5200, 5, 1}} << "bank" << "*"
                                                      << banks << TItems{{5200, -1, 1}};
            *row("an empty list leaves no row") << e << three << TItems{{5201, 2, 1}, {5201, 9, 1}} << "branch" << ""
                                                << QList<int>{5201, 5301} << TItems{};
            *row("a group takes the list's place") << e << three << TItems{{5200, 1, 1}, {5200, 3, 1}} << "bankGroup"
                                                   << "9005" << banks << TItems{{5300, 0, 9005}};
            *row("a list takes the group's place") << e << three << TItems{{5300, 0, 9005}} << "bankList" << "4" << banks
                                                   << TItems{{5200, 4, 1}};
            *row("disabled removes the enabling row") << e << three << TItems{{5000, 0, 1}} << "enabled" << "0"
                                                      << QList<int>{5000} << TItems{};
            *row("menu tags replaced, not added") << e << three << TItems{{5010, 12, 1}, {5010, 40, 1}} << "menu"
                                                  << "40,77" << QList<int>{5010} << TItems{{5010, 40, 1}, {5010, 77, 1}};
            *row("no void pay method is still stored") << e << three << TItems{} << "void" << "0" << QList<int>{5403}
                                                       << TItems{{5403, 0, 0}};
            *row("a changed level stays one row") << e << three << TItems{{5100, 0, 1}} << "invoice" << "2"
                                                  << QList<int>{5100} << TItems{{5100, 0, 2}};
            *row("a flag switched off leaves no row") << e << three << TItems{{5400, 0, 1}, {5401, 0, 1}} << "fullCard"
                                                      << "0" << QList<int>{5400, 5401} << TItems{{5401, 0, 1}};
        }
}

void tst_LocalUserProfile::storePermissions()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    QFETCH(TItems, stored);
    QFETCH(QString, change);
    QFETCH(QString, value);
    QFETCH(QList<int>, watched);
    QFETCH(TItems, expected);
    SetItems(engine, "SUBJECT", stored);
    auto client = Client(engine, threeTier);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    // Loads the profiles together and moves to the user, so that the set is read from and written
    // to the current row among several.
    dm->LoadUserProfiles();
    QVERIFY(dm->MainQueryDataset()->Locate("loginName", "SUBJECT"));
    TKDVUserPermissions p;
    // Starts from what is stored and alters one field, so a difference in the watched items comes
    // from that change.
    dm->GetPermissions(p);
    if (change == "bank")
        p.AllowBankList = value;
    else if (change == "branch")
        p.AllowBranchList = value;
    else if (change == "bankGroup")
        p.AllowBankGroup = value.toInt();
    else if (change == "bankList") {
        // The group has to be cleared along with setting the list, because a group takes the
        // list's place.
        p.AllowBankGroup = TKDVUserPermissions::NoGroup;
        p.AllowBankList = value;
    } else if (change == "enabled")
        p.KDVEnabled = value == "1";
    else if (change == "menu")
        p.DisabledMenuItems = value;
    else if (change == "void")
        p.AllowVoidPayMethods = value.toInt();
    else if (change == "invoice")
        p.InvoicePermissions = value.toInt();
    else if (change == "fullCard")
        p.EnableViewFullCCNo = value == "1";
    else
        QFAIL("unknown change");
    // SetPermissions changes the items in the loaded row; nothing is in the database until
    // ApplyUpdates sends them.
    dm->SetPermissions(p);
    dm->ApplyUpdates("AddModifyUsers");
    QCOMPARE(StoredItems(engine, "SUBJECT", watched), expected);

    // Read back on a new module: what was set, a group's members in place of its list.
    auto again = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    // A new module, so that the comparison cannot be satisfied by rows the first one still holds.
    again->LoadUserProfile(UserNo(engine, "SUBJECT"), false);
    TKDVUserPermissions back;
    again->GetPermissions(back);
    // The set that was saved has the group with the old list beside it, while reading gives the
    // group's members. Group 9005 has the single member 100, so the expectation is adjusted to
    // that.
    if (p.AllowBankGroup == 9005)
        p.AllowBankList = "100";
    QCOMPARE(Text(back), Text(p));
}

void tst_LocalUserProfile::serverMethodFillsTheObject()
{
    QFETCH(TSqlEngine, engine);
    // Chosen so that the answer depends on the group rule: bank 1 is replaced by group 9005 and
    // its member 100, while branch 6 stands on its own because no branch group is stored.
    SetItems(engine, "SUBJECT", {{5000, 0, 1}, {5200, 1, 1}, {5300, 0, 9005}, {5101, 0, 2}, {5201, 6, 1}});
    auto client = Client(engine, true);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    dm->LoadUserProfile(UserNo(engine, "SUBJECT"), false);
    TKDVUserPermissions local;
    dm->GetPermissions(local);

    // The stub sends the row and a stale set; the server answers a new set.
    TdmServerUserProfileClient stub(client->Connection().TransportClient());
    auto sent = std::make_unique<TKDVUserPermissions>();
    // Stale content, to show that what the client sent is not mixed into the answer: neither the
    // "99" nor the "*" may survive.
    sent->DisabledMenuItems = "99";
    sent->AllowBranchList = "*";
    const TKDVUserPermissions *before = sent.get();
    // Ownership goes into the pointer that the call takes by reference, so afterwards it holds the
    // server's set.
    std::unique_ptr<TKDVUserPermissions> answer = std::move(sent);
    stub.GetKDVPermissions(dm->MainQueryDataset(), answer);
    QVERIFY(answer);
    QVERIFY(answer.get() != before);
    // The set computed on the server must equal the one the client module worked out from the same
    // row.
    QCOMPARE(Text(*answer), Text(local));
    QCOMPARE(answer->AllowBankList, QStringLiteral("100"));
    QCOMPARE(answer->AllowBranchList, QStringLiteral("6"));

    // The customer-relationship set travels the same way.
    std::unique_ptr<TQMUserPermissions> qm = std::make_unique<TQMUserPermissions>();
    stub.GetQMPermissions(dm->MainQueryDataset(), qm);
    QVERIFY(qm);

    // The row sent decides, not the session: the administrator's row reads as everything.
    dm->LoadUserProfile(UserNo(engine, "SYSDBA"), false);
    // The client is logged in as BOSS, so a full bank list and 65535 can only come from the SYSDBA
    // row that was sent. The earlier answer is passed in again and must be replaced.
    stub.GetKDVPermissions(dm->MainQueryDataset(), answer);
    QCOMPARE(answer->AllowBankList, QStringLiteral("*"));
    QCOMPARE(answer->AllowVoidPayMethods, 65535);
}

void tst_LocalUserProfile::userListsAreKept()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    auto client = Client(engine, threeTier);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(&client->Connection());
    // The flag asks for the full list with true and the list of enabled users with false. Both are
    // fetched before the new user is added, so that both are cached.
    const QString all = dm->GetUserList(true);
    const QString enabled = dm->GetUserList(false);
    // Names are separated by line ends and the last one is followed by one too, so the empty tail
    // of the split is skipped.
    const QStringList names = all.split("\r\n", Qt::SkipEmptyParts);
    QVERIFY2(names.contains("BOSS") && names.contains("SUBJECT"), qPrintable(all));
    QVERIFY(!names.contains("SYNCUSER"));
    QVERIFY(all.endsWith("\r\n"));
    // Sorting a copy without regard to case and comparing it checks the order without naming the
    // users.
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(names, sorted);

    // A user added behind the module's back shows only after a save.
    TThreeTierServer::AddUser(F(engine), QStringLiteral("LATE%1").arg(threeTier), kRight, 1);
    // The table has changed, but the kept text must still be returned for both lists.
    QCOMPARE(dm->GetUserList(true), all);
    QCOMPARE(dm->GetUserList(false), enabled);
    auto other = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    other->LoadUserProfile(UserNo(engine, "SUBJECT"), false);
    // Saved through another module of a different class, and without a change: even then the lists
    // have to be dropped for dm, which shows that they are shared and not kept per module.
    other->ApplyUpdates("nothing changed");
    QVERIFY(dm->GetUserList(true).contains(QStringLiteral("LATE%1\r\n").arg(threeTier)));
    // The new user appears in the full list and not among the enabled ones.
    QCOMPARE(dm->GetUserList(false), enabled);
    // Clears the items first, because UserNo still needs the profile row to find the number.
    // Removing the user keeps the lists of later tests as they were.
    F(engine).Exec("delete from UserSecurityItem where UserProfile_LinkNo = :N",
                   {{"N", UserNo(engine, QStringLiteral("LATE%1").arg(threeTier))}});
    F(engine).Exec("delete from UserProfile where LoginName = :L", {{"L", QStringLiteral("LATE%1").arg(threeTier)}});
}

void tst_LocalUserProfile::profilesHideTheSyncUser()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    auto client = Client(engine, threeTier);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    dm->LoadUserProfiles();
    QSet<QString> seen;
    // A reference to the module's own data set, so the loop moves its cursor and dm has to outlive
    // it.
    TClientDataSet &ds = *dm->MainQueryDataset();
    for (ds.First(); !ds.Eof(); ds.Next())
        seen << ds.FieldByName("loginName")->AsString();
    QVERIFY(!seen.contains("SYNCUSER"));
    // Guards against an empty result, which would also lack SYNCUSER. The login name is the
    // failure message, so the missing user is named.
    for (const char *u : {"BOSS", "SUBJECT", "SYSDBA"})
        QVERIFY2(seen.contains(QString::fromLatin1(u)), u);
}

void tst_LocalUserProfile::passwordOperationsReachTheServer()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    auto client = Client(engine, threeTier);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(&client->Connection());
    const QString generated = dm->GeneratePassword();
    QCOMPARE(generated.size(), 15);
    // A set drops duplicates, so 15 entries from 15 characters means that no character is
    // repeated.
    QCOMPARE(QSet<QChar>(generated.begin(), generated.end()).size(), 15);

    // The server's message arrives unchanged, in-process or not.
    try {
        dm->CheckPasswordStrength("SUBJECT", "abc", 1);
        QFAIL("a short password passed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Password Not Long Enough"));
    }
    try {
        // Eight letters get past the length check that stopped "abc", so it is the missing digit
        // that must be reported.
        dm->CheckPasswordStrength("SUBJECT", "abcdefgh", 1);
        QFAIL("a password without digits passed");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains("Password Needs To Be Alpha And Numeric"), qPrintable(e.Message()));
    }
    // Expected to pass: the method reports a weak password by throwing, so returning normally is
    // the whole check.
    dm->CheckPasswordStrength("SUBJECT", "Bright#Zone7", 2);

    // The new password is kept; offering it again is a reuse.
    const QString login = QStringLiteral("PWD%1").arg(threeTier);
    // The user is not removed afterwards. The name carries the tier as 0 or 1, so the two rows of
    // one engine do not collide.
    TThreeTierServer::AddUser(F(engine), login, kRight, 1);
    // The arguments run password first, then login, the reverse of CheckPasswordStrength.
    dm->ResetPassword("Fresh#Wind9", login);
    try {
        dm->ValidatePassword(UserNo(engine, login), "Fresh#Wind9");
        QFAIL("the current password was accepted again");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains("Password Has Been Used Before"), qPrintable(e.Message()));
    }
    // A different password passes for the same user, so the refusal above was about the reuse and
    // not about the user.
    dm->ValidatePassword(UserNo(engine, login), "Gold#Picky53");
    // Resetting the password must also record when it was changed.
    QVERIFY(!F(engine).Value("select PswdLastMod from UserProfile where LoginName = :L", {{"L", login}}).isNull());
}

void tst_LocalUserProfile::newUsers()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    auto client = Client(engine, threeTier);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    const QString login = QStringLiteral("newbie%1").arg(threeTier);
    // Queries the table again at each call, since the level is checked before and after the edit.
    // The login is put into capitals because CreateUser is given a lower-case name and the row is
    // found under the upper-case one.
    auto level = [&] {
        return F(engine)
            .Value("select AuthorizationLevel from UserProfile where LoginName = :L and Agency_LinkNo = 1",
                   {{"L", login.toUpper()}})
            .toInt();
    };
    dm->CreateUser(login, "Quick#Job5");
    // A plain user, not the column's default Manager.
    QCOMPARE(level(), 1);
    // The editor's change of level is stored.
    dm->LoadUserProfile(UserNo(engine, login.toUpper()), false);
    TClientDataSet &row = *dm->MainQueryDataset();
    QCOMPARE(row.FieldByName("authorization")->AsInteger(), 1);
    row.Edit();
    // Edited in the loaded row like any other field; the level in the table changes only with
    // ApplyUpdates.
    row.FieldByName("authorization")->SetAsInteger(2);
    row.Post();
    dm->ApplyUpdates("AddModifyUsers");
    QCOMPARE(level(), 2);

    // A row started for the editor carries its provisional key.
    const qint64 first = dm->NewUserProfile();
    // Provisional keys are negative and start no higher than -2, so they cannot be mistaken for a
    // stored user's number.
    QVERIFY(first <= -2);
    QCOMPARE(dm->MainQueryDataset()->FieldByName("userProfileNo")->AsLargeInt(), first);
    // Counts downwards: if the first key was -2, the next must be -3, so two rows started one
    // after the other never share a key.
    QCOMPARE(dm->NewUserProfile(), first - 1);
    // Drops the row that was started, so no unfinished user is left in the data set.
    dm->MainQueryDataset()->Cancel();
}

void tst_LocalUserProfile::rowWithoutItemsIsRefused()
{
    QFETCH(TSqlEngine, engine);
    auto client = Client(engine, false);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&client->Connection());
    // A hand-made row with a login name and a number but without the column for the security
    // items.
    TClientDataSet ds;
    ds.FieldDefs().Add("loginName", ftString, 20);
    ds.FieldDefs().Add("userProfileNo", ftLargeint);
    ds.CreateDataSet();
    // SYSDBA would otherwise read as having everything. Using that name shows that the row is
    // refused before the name can grant anything.
    ds.AppendRecord({"SYSDBA", 5});
    TKDVUserPermissions p;
    // Reading and writing must both refuse the row. The data set is passed explicitly, in place of
    // the module's own.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm->GetPermissions(p, &ds));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm->SetPermissions(p, &ds));
    // Nothing was filled from the row.
    QCOMPARE(p.KDVEnabled, false);
}

// The main function needs just the class declaration, so a test slot may be defined after it. The
// moc include has to stay in the file for the Q_OBJECT class.
QTEST_GUILESS_MAIN(tst_LocalUserProfile)
// A user's own mail server, set in the user's own row: its login stored
// enciphered, mail that needs no review sent through it with the login, and
// a user without one told so. In-process and through the application server.
void tst_LocalUserProfile::mailLeavesThroughTheUsersOwnServer()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(bool, threeTier);
    // A local SMTP server that knows this one login. It records logins and mails, which are
    // examined at the end of the test.
    TSmtpTestServer smtp("mailer", "Mail#Secret9");
    const QString login = QStringLiteral("MAILER%1").arg(threeTier);
    TThreeTierServer::AddUser(F(engine), login, kRight, 1);
    const qint64 no = UserNo(engine, login);
    // Logs in as the new user and not as BOSS, because the mail settings are taken from the
    // sender's own profile.
    auto client = Client(engine, threeTier, login);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(&client->Connection());
    // The value of -1 means that the user has no mail server set; after the save below it must be
    // 0, the mode that was stored.
    QCOMPARE(dm->UserMailMode(), -1);
    TUserEmail unset(&client->Connection());
    unset.ToRecipients << QStringLiteral("anna@example.test");
    unset.Review = false;
    // Kept so that the search path can be put back after the mail has gone out.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir.path())); // no desktop mail program either
    try {
        unset.Send();
        QFAIL("a message left with no way to send it");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("No mail program took the message")), qPrintable(e.Message()));
    }
    try {
        // Asks the server side directly, which has its own message for a user without a mail
        // server, where TUserEmail reported that no mail program took the message.
        dm->SendUserMail({QStringLiteral("anna@example.test")}, QStringLiteral("s"), QString(), {});
        QFAIL("sent without a mail server");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("No mail server is set in your user profile")),
                 qPrintable(e.Message()));
    }

    // The user's own row, as the user editor saves it.
    dm->LoadUserProfile(no, false);
    TClientDataSet &row = *dm->MainQueryDataset();
    row.Edit();
    row.FieldByName(QStringLiteral("userProfEmail"))->SetAsString(QStringLiteral("office@agency.test"));
    row.FieldByName(QStringLiteral("SMTPHostAddr"))->SetAsString(QStringLiteral("127.0.0.1"));
    // The port is whatever the test server is listening on, and the field takes it as text.
    row.FieldByName(QStringLiteral("SMTPPort"))->SetAsString(QString::number(smtp.Port()));
    row.FieldByName(QStringLiteral("SMTPLoginType"))->SetAsString(QStringLiteral("Y"));
    row.FieldByName(QStringLiteral("SMTPAccountLogin"))->SetAsString(QStringLiteral("mailer"));
    // Entered in plain text in the client's row. The checks below look for it enciphered in the
    // column SMTP_Password_Encrypt.
    row.FieldByName(QStringLiteral("SMTPAccountPassword"))->SetAsString(QStringLiteral("Mail#Secret9"));
    row.FieldByName(QStringLiteral("SMTPSecConn"))->SetAsInteger(0);
    row.FieldByName(QStringLiteral("defSMTPMode"))->SetAsInteger(0);
    row.Post();
    dm->ApplyUpdates(QStringLiteral("UserProfile"));
    const QString stored =
        F(engine).Value("select SMTP_Password_Encrypt from UserProfile where UserProfileNo = :NO", {{"NO", no}}).toString();
    QVERIFY(!stored.isEmpty() && !stored.contains(QLatin1String("Secret")));
    // Deciphering with the fixture's key must give back the password, so the column holds the real
    // value and not just something unreadable.
    QCOMPARE(RijndaelCipher::DecryptHexToStr(stored, F(engine).Key()), QStringLiteral("Mail#Secret9"));
    QCOMPARE(dm->UserMailMode(), 0);

    QTemporaryDir files;
    const QString pdf = files.filePath(QStringLiteral("ACME.pdf"));
    // The loop adds 3000 bytes of i * 7 cut to eight bits: i = 37 gives 259 and is stored as 3. As
    // 7 is odd, 256 steps run through every byte value, zero and line ends included, so a transfer
    // that alters bytes would be noticed.
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7);
    {
        // The block closes the file, so its content is written out before the mail attaches it.
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    {
        TUserEmail mail(&client->Connection());
        mail.ToRecipients << QStringLiteral("acme@example.test");
        mail.Attachments << pdf;
        mail.Subject = QStringLiteral("Statement");
        mail.Body = QStringLiteral("Dear client,\nyour statement is attached.\n");
        mail.Review = false; // one of many: no review
        // Leaves the file in place after sending; the temporary directory removes it later.
        mail.DeleteAttachments = false;
        mail.Send();
    }
    // The message has been sent with no mail program within reach, so it must have gone through
    // the user's server.
    qputenv("PATH", oldPath);
    // Exactly one: the two attempts made before the server was set must not have left a mail
    // behind.
    QCOMPARE(smtp.Mails().size(), 1);
    QCOMPARE(smtp.Logins().value(0).user, QByteArray("mailer"));
    QVERIFY(smtp.Logins().value(0).accepted);
    const TSmtpTestServer::TMail sent = smtp.Mails().first();
    // The envelope sender is the address from the user's profile, not the login name of the mail
    // account.
    QCOMPARE(sent.mailFrom, QByteArray("<office@agency.test>"));
    QCOMPARE(sent.rcptTo, QList<QByteArray>{"<acme@example.test>"});
    const TMimeMessage mime = TMimeMessage::Parse(sent.data);
    QCOMPARE(mime.parts.size(), 2);
    // The body was written with bare line feeds and must arrive with CR LF, as mail requires.
    QCOMPARE(mime.parts[0].body, QByteArray("Dear client,\r\nyour statement is attached.\r\n"));
    QCOMPARE(mime.parts[1].fileName, QByteArray("ACME.pdf"));
    // Compared as raw bytes after decoding, so the attachment has to match in length and content.
    QVERIFY(mime.parts[1].body == bytes);
}

#include "tst_LocalUserProfile.moc"
