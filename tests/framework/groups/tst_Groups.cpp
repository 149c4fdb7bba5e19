/*
 * Tests groups and their member rows on each database engine, with two agencies sharing one
 * database. One fixture per engine and one application server live for the whole run, while the
 * groups are written afresh from a fixed table before every test. The tests reach the group code
 * in three ways: the server module directly, a client module on a local database session, and a
 * client module logged in through the application server. Results are compared with the fixed
 * table or read back by SQL, and the in-process and remote answers must agree.
 */
#include "../ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "database/login/TDatabaseLogin.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/pools/TUserSettingsPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalGroup.h"
#include "framework/server/TdmServerGroup.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Groups of agency 1 by name, with their fixed numbers; agency 2 has one.
struct TSeedGroup
{
    // Written as the real GroupNo, so tests and security items can name a group by a known number.
    qint64 No;
    const char *Name;
    int Type;
    // Null for a group that has no member table. Such a group must leave Members empty, since the
    // table name is used for each member inserted.
    const char *Table;
    QList<int> Members;
    int Agency;
};
// Several expected values follow from this table: eight groups in agency 1, one in agency 2, nine
// in all. Changing a row means checking those counts and name lists.
const TSeedGroup kGroups[] = {
    {9001, "LABEL", 1, nullptr, {}, 1},
    {9002, "B12", 10, "BranchGroups", {1, 2}, 1},
    {9003, "B3", 10, "BranchGroups", {3}, 1},
    {9004, "BEMPTY", 10, "BranchGroups", {}, 1},
    {9005, "K100", 12, "BankGroups", {100}, 1},
    {9006, "GB5", 11, "GLBranchGroups", {5}, 1},
    {9007, "GA4000", 13, "GLAcctGroups", {4000}, 1},
    {9008, "GAEMPTY", 13, "GLAcctGroups", {}, 1},
    {9101, "OTHER", 10, "BranchGroups", {1}, 2},
};

// Gives the link column that belongs to a member table. Any name not matched above the last line
// gets the G/L account column, so a new member table needs its own branch here.
QString MemberColumn(const QString &Table)
{
    if (Table == QLatin1String("BranchGroups"))
        return QStringLiteral("Branch_LinkNo");
    if (Table == QLatin1String("BankGroups"))
        return QStringLiteral("Bank_LinkNo");
    if (Table == QLatin1String("GLBranchGroups"))
        return QStringLiteral("GLBranch_LinkNo");
    return QStringLiteral("GL_LinkNo");
}

// Sorted and trimmed, so comparisons depend neither on row order nor on padding. The dataset is
// left at its end; callers that need a certain row must locate it afterwards.
QStringList Names(TClientDataSet &Ds, const QString &Field)
{
    QStringList names;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        names << Ds.FieldByName(Field)->AsString().trimmed();
    names.sort();
    return names;
}

// Returns the detail rows of the master row the dataset stands on, so position the master first.
// The cast is unchecked: the named field has to be a dataset field.
TClientDataSet &Nested(TClientDataSet &Ds, const QString &Name)
{
    return *static_cast<TDataSetField *>(Ds.FieldByName(Name))->NestedDataSet();
}
}

// Groups and their members: the server module's reads and writes, the
// groups a user may see, the login's group lists, in-process and through
// the application server, two agencies in one database.
class tst_Groups : public QObject
{
    Q_OBJECT

    struct TTwoTier
    {
        // The order of these members matters: Groups is destroyed first, then the connection it
        // was created on, then the session that connection uses.
        std::unique_ptr<TTestSession> Session;
        TDMAppServerClient Connection;
        std::unique_ptr<TDMLocalGroup> Groups;
    };

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void allowedGroups_data();
    void allowedGroups();
    void listsAreCheckedNumbers_data();
    void listsAreCheckedNumbers();
    void loginTakesTheGroupsMembers_data();
    void loginTakesTheGroupsMembers();
    void groupsWithMembersAndTypes_data() { engines(); }
    void groupsWithMembersAndTypes();
    void newGroupGivesItsNumberToMembers_data() { engines(); }
    void newGroupGivesItsNumberToMembers();
    void changesStayInTheAgency_data() { engines(); }
    void changesStayInTheAgency();
    void deletedGroupTakesItsMembers_data() { engines(); }
    void deletedGroupTakesItsMembers();
    void threeTierAgreesWithTheServer_data() { engines(); }
    void threeTierAgreesWithTheServer();

private:
    void engines();
    // Fixtures exist only for the engines listed by TestDatabases and only after initTestCase; the
    // pointer is dereferenced without a check.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    std::unique_ptr<TTestSession> LoggedIn(TSqlEngine e, const QString &User, int Agency = 1);
    std::unique_ptr<TTwoTier> TwoTier(TSqlEngine e, const QString &User = QStringLiteral("CLERK"), int Agency = 1);
    void SetItems(TSqlEngine e, const QString &User, const QList<QList<int>> &Items);
    int Count(TSqlEngine e, const QString &Sql, const QVariantMap &Params = {})
    {
        return F(e).Value(Sql, Params).toInt();
    }

    QTemporaryDir m_dir;
    // Indexed by the engine's numeric value, so there is room for the values 0 and 1.
    std::unique_ptr<TLoginFixture> m_fixtures[2];
    std::unique_ptr<TThreeTierServer> m_server;
};

// Adds one row per available engine, named after it. Tests that need nothing but the engine share
// it as their data function.
void tst_Groups::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_Groups::initTestCase()
{
    // Machine and user settings are redirected to files in the temporary directory before any
    // fixture is built, so the tests neither read nor change the real ones.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("GRPS"));
        TLoginFixture &f = F(e);
        TThreeTierServer::AddAgency(f, 1);
        TThreeTierServer::AddAgency(f, 2);
        // The groups window's saves are a manager's.
        TThreeTierServer::AddUser(f, "CLERK", kRight, 1, 0);
        TThreeTierServer::AddUser(f, "LIMITED", kRight, 1);
        TThreeTierServer::AddUser(f, "SECOND", kRight, 2);
        TThreeTierServer::AddAlias(f, 1);
        // These are agency 1's types, with the numbers the fixed groups refer to.
        for (const auto &[no, name] : {std::pair{1, "Invoice"}, {10, "Branch"}, {11, "G/L Branch"}, {12, "Bank"},
                                       {13, "G/L Account"}})
            f.Exec("insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) values (:N, 1, :T)",
                   {{"N", no}, {"T", QString::fromLatin1(name)}});
        // Type 10 exists in both agencies under different names, so a lookup that ignored the
        // agency would show the wrong name.
        f.Exec("insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) values (10, 2, 'Their Branch')");
    }
    m_server = std::make_unique<TThreeTierServer>();
}

void tst_Groups::cleanupTestCase()
{
    // The server goes first because its sessions work on the databases that the fixtures hold.
    m_server.reset();
    for (auto &f : m_fixtures)
        f.reset();
}

// Puts every engine's data back to the fixed table, so a test may rename, add or delete groups
// without affecting the next one. Cached users are dropped for the same reason.
void tst_Groups::init()
{
    TLoginFixture::DropUserCache();
    for (TSqlEngine e : TestDatabases::Engines()) {
        TLoginFixture &f = F(e);
        f.Exec("delete from Groups");
        for (const TSeedGroup &g : kGroups) {
            f.Exec("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, Description, IsActive) "
                   "values (:NO, :A, :NAME, :T, :D, 'Y')",
                   {{"NO", g.No}, {"A", g.Agency}, {"NAME", QString::fromLatin1(g.Name)}, {"T", g.Type},
                    {"D", QStringLiteral("about ") + QString::fromLatin1(g.Name)}});
            // Table and column names cannot be bound as parameters, so they are put into the text
            // from the constants above; the values are bound. A group without members skips the
            // statement altogether.
            for (int m : g.Members)
                f.Exec(QStringLiteral("insert into %1 (Groups_LinkNo, %2, Agency_LinkNo) values (:G, :M, :A)")
                           .arg(QString::fromLatin1(g.Table), MemberColumn(QString::fromLatin1(g.Table))),
                       {{"G", g.No}, {"M", m}, {"A", g.Agency}});
        }
        // This range covers all items that SetItems is given in these tests, 5200 to 5202 and 5300
        // to 5302, so no user keeps rights from an earlier test.
        f.Exec("delete from UserSecurityItem where FieldNo1 between 5200 and 5399");
    }
}

// Returns a session on which the login has already run, so its permissions are filled. Security
// items must therefore be written before this call.
std::unique_ptr<TTestSession> tst_Groups::LoggedIn(TSqlEngine e, const QString &User, int Agency)
{
    auto s = F(e).Session();
    TLoginRequest r = F(e).Request(User, kRight);
    // Replaces the agency of the fixture's request, which lets one helper serve users of both
    // agencies.
    r.AgencyNo = Agency;
    TDatabaseLogin(*s).Login(r);
    return s;
}

// Builds the client module without a server between: the connection gets an empty address and
// works on the logged-in session directly.
std::unique_ptr<tst_Groups::TTwoTier> tst_Groups::TwoTier(TSqlEngine e, const QString &User, int Agency)
{
    auto t = std::make_unique<TTwoTier>();
    t->Session = LoggedIn(e, User, Agency);
    t->Connection.Connect(QString());
    // Has to come before the module is created and used, since this session is where its data
    // comes from.
    t->Connection.SetLocalDatabaseConnection(t->Session.get());
    t->Groups = TDMBaseLocalDatasnap::Create<TDMLocalGroup>(&t->Connection);
    return t;
}

// Each inner list is field one, field two and value, and a missing entry counts as 0. For example
// {5201, 4, 1} lists branch 4, and {5301, 0, 9002} assigns branch group 9002. The rows are written
// for agency 1.
void tst_Groups::SetItems(TSqlEngine e, const QString &User, const QList<QList<int>> &Items)
{
    const qint64 no = F(e).Value("select UserProfileNo from UserProfile where LoginName = :L", {{"L", User}}).toLongLong();
    for (const QList<int> &i : Items)
        F(e).Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                  "values (:NO, :F1, :F2, :V, 1)",
                  {{"NO", no}, {"F1", i.value(0)}, {"F2", i.value(1)}, {"V", i.value(2)}});
    // The user's row is cached per alias, the server's alias included.
    const QString alias = F(e).Request({}, {}).LoginAliasName;
    // Both aliases need the refresh, or a login through either could still see the user's row from
    // before the new items. The key is put in upper case as a whole.
    for (const QString &a : {alias, alias + "_A1"})
        UserSettingsPool().ForceUserSettingsCachedDataRefresh((a + "/" + User + "/*").toUpper(),
                                                              QStringLiteral("UserProfileCDS"));
}

// The three lists use an empty text for nothing, an asterisk for everything, and otherwise numbers
// separated by commas. LABEL and GA4000 appear in each row because none of the three lists limits
// them. BEMPTY and GAEMPTY appear in no row: a group of a member kind that has no members is not
// offered.
void tst_Groups::allowedGroups_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("branches");
    QTest::addColumn<QString>("banks");
    QTest::addColumn<QString>("glBranches");
    QTest::addColumn<QStringList>("expected");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
        // Without any branch, B12 and B3 both disappear, while the bank and G/L branch groups
        // stay.
        QTest::newRow(qPrintable(n + "no branch allowed")) << e << "" << "*" << "*"
                                                           << QStringList{"GA4000", "GB5", "K100", "LABEL"};
        QTest::newRow(qPrintable(n + "every branch")) << e << "*" << "*" << "*"
                                                      << QStringList{"B12", "B3", "GA4000", "GB5", "K100", "LABEL"};
        // B12 holds branches 1 and 2. Branch 2 is not in the list, so one member outside is enough
        // to hide the whole group; B3 holds only 3 and stays.
        QTest::newRow(qPrintable(n + "one member outside the list")) << e << "1,3" << "*" << "*"
                                                                     << QStringList{"B3", "GA4000", "GB5", "K100", "LABEL"};
        // Neither the order of the numbers nor the blank after a comma may change the result.
        QTest::newRow(qPrintable(n + "every member inside")) << e << "3, 2,1" << "*" << "*"
                                                             << QStringList{"B12", "B3", "GA4000", "GB5", "K100", "LABEL"};
        QTest::newRow(qPrintable(n + "other branches only")) << e << "7,8" << "*" << "*"
                                                             << QStringList{"GA4000", "GB5", "K100", "LABEL"};
        // Bank 100 is the only member of K100, so that group stays, while the empty G/L branch
        // list removes GB5.
        QTest::newRow(qPrintable(n + "bank listed, no G/L branch")) << e << "*" << "100" << ""
                                                                    << QStringList{"B12", "B3", "GA4000", "K100", "LABEL"};
        // The reverse of the row before: 101 does not cover bank 100, so K100 goes, and 5 covers
        // GB5.
        QTest::newRow(qPrintable(n + "other bank, G/L branch listed")) << e << "*" << "101" << "5"
                                                                       << QStringList{"B12", "B3", "GA4000", "GB5", "LABEL"};
    }
}

void tst_Groups::allowedGroups()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, branches);
    QFETCH(QString, banks);
    QFETCH(QString, glBranches);
    QFETCH(QStringList, expected);
    auto session = LoggedIn(engine, "CLERK");
    // A reference to the session's own permissions. The lists set here after the login are those
    // the module sees, whatever the login had filled in.
    TKDVUserPermissions &p = session->KDVUserPermissions();
    p.AllowBranchList = branches;
    p.AllowBankList = banks;
    p.AllowGLBranchList = glBranches;
    TdmServerGroup m;
    m.SetDatabaseDM(session.get());
    QCOMPARE(Names(m.GetAllowedGroups(), "GroupName"), expected);
    // The next call refills the same dataset.
    QCOMPARE(Names(m.GetAllowedGroups(), "GroupName"), expected);
}

void tst_Groups::listsAreCheckedNumbers_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("list");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
        // The first three texts begin with a valid number, so checking only the start of an entry
        // would let them through.
        QTest::newRow(qPrintable(n + "closing bracket")) << e << "1) or (1=1";
        QTest::newRow(qPrintable(n + "statement")) << e << "1; delete from Groups";
        QTest::newRow(qPrintable(n + "comment")) << e << "1 --";
        QTest::newRow(qPrintable(n + "word")) << e << "north";
    }
}

void tst_Groups::listsAreCheckedNumbers()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, list);
    // Plain permissions are enough here: the statement is built by a static function that needs no
    // session.
    TKDVUserPermissions p;
    p.AllowBankList = p.AllowGLBranchList = QStringLiteral("*");
    p.AllowBranchList = QStringLiteral("1,2");
    QVariantMap params;
    const QString sql = TdmServerGroup::AllowedGroupsSQL(p, params);
    // The list must not appear in the statement text; its numbers have to arrive as parameters
    // instead.
    QVERIFY2(!sql.contains(QStringLiteral("1,2")), qPrintable(sql));
    QList<qint64> bound;
    for (const QVariant &v : params)
        bound << v.toLongLong();
    // The map is ordered by parameter name, not by value, so the numbers are sorted before
    // comparing. Exactly 1 and 2 are expected, which also shows that an asterisk adds no
    // parameter.
    std::sort(bound.begin(), bound.end());
    QCOMPARE(bound, (QList<qint64>{1, 2}));

    auto session = LoggedIn(engine, "CLERK");
    session->KDVUserPermissions().AllowBranchList = list;
    TdmServerGroup m;
    m.SetDatabaseDM(session.get());
    QVERIFY_THROWS_EXCEPTION(Exception, m.GetAllowedGroups());
    // The refused list left the table as it was, with all nine seeded groups of both agencies.
    QCOMPARE(Count(engine, "select count(*) from Groups"), int(std::size(kGroups)));
}

void tst_Groups::loginTakesTheGroupsMembers_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QList<QList<int>>>("items");
    QTest::addColumn<QString>("branches");
    QTest::addColumn<QString>("banks");
    QTest::addColumn<QString>("glBranches");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
        // Items 5200 and 5201 name single banks and branches: bank 100 gives "100", branches 4 and
        // 6 give "4,6". No item speaks of G/L branches, so that list stays empty.
        QTest::newRow(qPrintable(n + "lists only")) << e << QList<QList<int>>{{5200, 100, 1}, {5201, 4, 1}, {5201, 6, 1}}
                                                    << "4,6" << "100" << "";
        // Branch 4 is listed singly, but the group's members 1 and 2 take its place rather than
        // being added to it. The -1 in item 5202 stands for all G/L branches and becomes an
        // asterisk.
        QTest::newRow(qPrintable(n + "branch group replaces the list"))
            << e << QList<QList<int>>{{5201, 4, 1}, {5301, 0, 9002}, {5202, -1, 1}} << "1,2" << "" << "*";
        // One group for each list: 9005 brings bank 100, 9003 brings branch 3 and 9006 brings G/L
        // branch 5.
        QTest::newRow(qPrintable(n + "every kind of group"))
            << e << QList<QList<int>>{{5300, 0, 9005}, {5301, 0, 9003}, {5302, 0, 9006}} << "3" << "100" << "5";
        // A group with no members leaves the list empty, which means nothing is allowed, not
        // everything.
        QTest::newRow(qPrintable(n + "group without members")) << e << QList<QList<int>>{{5301, 0, 9004}} << "" << ""
                                                               << "";
        // Group 9101 has branch 1 as a member but belongs to agency 2, so a user of agency 1 gains
        // nothing from it.
        QTest::newRow(qPrintable(n + "another agency's group")) << e << QList<QList<int>>{{5301, 0, 9101}} << "" << ""
                                                                << "";
    }
}

void tst_Groups::loginTakesTheGroupsMembers()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QList<QList<int>>, items);
    QFETCH(QString, branches);
    QFETCH(QString, banks);
    QFETCH(QString, glBranches);
    // Written before the login, because the login is what turns the items into lists.
    SetItems(engine, "LIMITED", items);
    auto session = LoggedIn(engine, "LIMITED");
    const TKDVUserPermissions &p = session->KDVUserPermissions();
    QCOMPARE(p.AllowBranchList, branches);
    QCOMPARE(p.AllowBankList, banks);
    QCOMPARE(p.AllowGLBranchList, glBranches);

    // Through the application server the same lists decide what is offered.
    TdmServerGroup m;
    m.SetDatabaseDM(session.get());
    // Kept as the reference: the remote answer is compared with this one, so the two paths are
    // held to the same rule.
    const QStringList inProcess = Names(m.GetAllowedGroups(), "GroupName");
    const QString alias = F(engine).Request({}, {}).LoginAliasName + "_A1";
    // The server does its own login for this user, so its lists come from the stored items and not
    // from the session above.
    auto client = m_server->LogIn(alias, "LIMITED", kRight);
    auto groups = TDMBaseLocalDatasnap::Create<TDMLocalGroup>(&client->Connection);
    QCOMPARE(Names(*groups->AllowedGroupDataset(), "GroupName"), inProcess);
    client->Methods->Logout();
}

void tst_Groups::groupsWithMembersAndTypes()
{
    QFETCH(TSqlEngine, engine);
    auto t = TwoTier(engine);
    t->Groups->RunQuery();
    TClientDataSet &ds = *t->Groups->MainQueryDataset();
    QStringList names;
    // The module's main query is not limited by the allowed lists, so the groups without members
    // are expected here too.
    for (const TSeedGroup &g : kGroups)
        if (g.Agency == 1)
            names << QString::fromLatin1(g.Name);
    names.sort();
    QCOMPARE(Names(ds, "Groups"), names);
    // Collecting the names left the dataset at its end; the row has to be current before its
    // fields and nested rows are read.
    QVERIFY(ds.Locate("GroupNo", 9002));
    QCOMPARE(ds.FieldByName("GroupType")->AsString(), QStringLiteral("Branch"));
    QCOMPARE(ds.FieldByName("Description")->AsString(), QStringLiteral("about B12"));
    TClientDataSet &members = Nested(ds, "BranchGroupQuery");
    QList<int> branches;
    for (members.First(); !members.Eof(); members.Next()) {
        branches << members.FieldByName("Branch_LinkNo")->AsInteger();
        // Each nested row must point to its master; a stray row of another group would fail here.
        QCOMPARE(members.FieldByName("Groups_LinkNo")->AsLargeInt(), 9002);
    }
    std::sort(branches.begin(), branches.end());
    QCOMPARE(branches, (QList<int>{1, 2}));
    // The row is still the branch group 9002, so its bank rows must be empty even though agency 1
    // has a bank group.
    QCOMPARE(Nested(ds, "BankGroupQuery").RecordCount(), 0);
    QVERIFY(ds.Locate("GroupNo", 9007));
    QCOMPARE(Nested(ds, "GLAcctGroupQuery").RecordCount(), 1);

    TClientDataSet &types = *t->Groups->GroupTypeDataset();
    QCOMPARE(types.IndexFieldNames(), QStringLiteral("GroupTypeNo"));
    QCOMPARE(Names(types, "GroupType"), (QStringList{"Bank", "Branch", "G/L Account", "G/L Branch", "Invoice"}));

    // Agency 2 sees its one group and its own name for type 10, although agency 1's rows are in
    // the same tables.
    auto second = TwoTier(engine, "SECOND", 2);
    second->Groups->RunQuery();
    QCOMPARE(Names(*second->Groups->MainQueryDataset(), "Groups"), QStringList{"OTHER"});
    QCOMPARE(Names(*second->Groups->GroupTypeDataset(), "GroupType"), QStringList{"Their Branch"});
}

void tst_Groups::newGroupGivesItsNumberToMembers()
{
    QFETCH(TSqlEngine, engine);
    auto t = TwoTier(engine);
    t->Groups->RunQuery();
    TClientDataSet &ds = *t->Groups->MainQueryDataset();
    ds.Append();
    // A temporary negative key. The member rows below carry the same -2, which is how the save can
    // tie them to the group before it has a real number.
    ds.FieldByName("GroupNo")->SetAsLargeInt(-2);
    ds.FieldByName("Groups")->SetAsString("NORTH");
    ds.FieldByName("GroupType_LinkNo")->SetAsInteger(10);
    ds.FieldByName("IsActive")->SetAsString("Y");
    ds.Post();
    TClientDataSet &members = Nested(ds, "BranchGroupQuery");
    for (int b : {7, 8, 9}) {
        members.Append();
        members.FieldByName("Branch_LinkNo")->SetAsInteger(b);
        members.FieldByName("Groups_LinkNo")->SetAsLargeInt(-2);
        members.Post();
    }
    t->Groups->ApplyUpdates("Groups");
    // The number given by the server is read from the module after the save.
    const qint64 no = t->Groups->RecNo();
    QVERIFY(no > 0);
    QCOMPARE(F(engine).Value("select Groups from Groups where GroupNo = :N and Agency_LinkNo = 1", {{"N", no}}).toString(),
             QStringLiteral("NORTH"));
    QCOMPARE(Count(engine, "select count(*) from BranchGroups where Groups_LinkNo = :N and Agency_LinkNo = 1",
                   {{"N", no}}),
             3);
    // If the temporary key had been written for any member, a negative link would remain.
    QCOMPARE(Count(engine, "select count(*) from BranchGroups where Groups_LinkNo < 0"), 0);

    // A name-only change goes through the fixed statement; members stay.
    t->Groups->RunQuery();
    // The reference still names the module's dataset after the second query, but its position does
    // not carry over, so the row is found again by its new number.
    QVERIFY(ds.Locate("GroupNo", no));
    ds.Edit();
    ds.FieldByName("Groups")->SetAsString("NORTH EAST");
    ds.Post();
    t->Groups->ApplyUpdates("Groups");
    QCOMPARE(F(engine).Value("select Groups from Groups where GroupNo = :N", {{"N", no}}).toString(),
             QStringLiteral("NORTH EAST"));
    // Still three: saving a changed name must not delete or repeat the member rows.
    QCOMPARE(Count(engine, "select count(*) from BranchGroups where Groups_LinkNo = :N", {{"N", no}}), 3);
}

void tst_Groups::changesStayInTheAgency()
{
    QFETCH(TSqlEngine, engine);
    // Agency 2 sends changes naming agency 1's group, as a made-up client could.
    auto session = LoggedIn(engine, "SECOND", 2);
    TdmServerGroup m;
    m.SetDatabaseDM(session.get());
    // Needed before the helper below runs, because it copies its columns from MainCDSQuery.
    m.CreateMainDataset();
    // Builds a dataset holding agency 1's group 9002 as if it had been loaded, lets the caller
    // change it, and sends the result to agency 2's module. It returns the number of errors from
    // ApplyUpdates.
    auto rows = [&](auto Change) {
        TClientDataSet ds;
        ds.CopyStructure(m.MainCDSQuery);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("GroupNo")->SetAsLargeInt(9002);
        ds.FieldByName("Groups")->SetAsString("B12");
        ds.FieldByName("GroupType_LinkNo")->SetAsInteger(10);
        ds.FieldByName("IsActive")->SetAsString("Y");
        ds.Post();
        // Turns the appended row into unchanged base data. Without this the change log would hold
        // an insert, and the edit or deletion under test would not be sent as such.
        ds.MergeChangeLog();
        Change(ds);
        QVariant owner;
        return m.ApplyUpdates(ds, owner);
    };
    // The result is 0 errors although no row of agency 2 matches, so success alone proves nothing;
    // the queries further down check that the name and the active flag are untouched.
    QCOMPARE(rows([](TClientDataSet &ds) {
                 ds.Edit();
                 ds.FieldByName("Groups")->SetAsString("TAKEN");
                 ds.FieldByName("IsActive")->SetAsString("N");
                 ds.Post();
             }),
             0);
    QCOMPARE(rows([](TClientDataSet &ds) { ds.Delete(); }), 0);
    // A member for another agency's group is refused, and nothing is written.
    QCOMPARE(rows([](TClientDataSet &ds) {
                 // The helper leaves its single row current, so the nested rows reached here
                 // belong to group 9002.
                 TClientDataSet &members = Nested(ds, "BranchGroupQuery");
                 members.Append();
                 members.FieldByName("Branch_LinkNo")->SetAsInteger(99);
                 members.FieldByName("Groups_LinkNo")->SetAsLargeInt(9002);
                 members.Post();
             }),
             1);
    // The refusal has to be for the group not being found, not for some other error that would
    // also count as one.
    QVERIFY2(m.GetExceptionMsg().contains(QStringLiteral("Not Found")), qPrintable(m.GetExceptionMsg()));
    QCOMPARE(F(engine).Value("select Groups from Groups where GroupNo = 9002").toString(), QStringLiteral("B12"));
    QCOMPARE(F(engine).Value("select IsActive from Groups where GroupNo = 9002").toString(), QStringLiteral("Y"));
    QCOMPARE(Count(engine, "select count(*) from BranchGroups where Groups_LinkNo = 9002"), 2);
    // Deleting directly by number is held to the agency as well: 9003 is agency 1's and must
    // remain, and the call raises nothing.
    m.DeleteRecord(9003);
    QCOMPARE(Count(engine, "select count(*) from Groups where GroupNo = 9003"), 1);
}

// Covers both ways to delete, a deleted row sent from the client dataset and DeleteRecord on the
// server module, and expects the member rows to go with the group in each case.
void tst_Groups::deletedGroupTakesItsMembers()
{
    QFETCH(TSqlEngine, engine);
    auto t = TwoTier(engine);
    t->Groups->RunQuery();
    TClientDataSet &ds = *t->Groups->MainQueryDataset();
    QVERIFY(ds.Locate("GroupNo", 9002));
    ds.Delete();
    t->Groups->ApplyUpdates("Groups");
    QCOMPARE(Count(engine, "select count(*) from Groups where GroupNo = 9002"), 0);
    QCOMPARE(Count(engine, "select count(*) from BranchGroups where Groups_LinkNo = 9002"), 0);
    auto session = LoggedIn(engine, "CLERK");
    TdmServerGroup m;
    m.SetDatabaseDM(session.get());
    // Uses a bank group this time, so a second member table is covered as well.
    m.DeleteRecord(9005);
    QCOMPARE(Count(engine, "select count(*) from BankGroups where Groups_LinkNo = 9005"), 0);
    // The list still loads.
    t->Groups->RunQuery();
    // Eight groups of agency 1, less 9002 and 9005.
    QCOMPARE(t->Groups->MainQueryDataset()->RecordCount(), 6);
}

void tst_Groups::threeTierAgreesWithTheServer()
{
    QFETCH(TSqlEngine, engine);
    // Every bank, branch and G/L branch.
    SetItems(engine, "CLERK", {{5200, -1, 1}, {5201, -1, 1}, {5202, -1, 1}});
    const QString alias = F(engine).Request({}, {}).LoginAliasName + "_A1";
    auto client = m_server->LogIn(alias, "CLERK", kRight);
    auto groups = TDMBaseLocalDatasnap::Create<TDMLocalGroup>(&client->Connection);
    // No local server object means that the calls below really go through the application server.
    QVERIFY(!groups->LocalAppServer());
    TClientDataSet *types = groups->GroupTypeDataset();
    QCOMPARE(types->IndexFieldNames(), QStringLiteral("GroupTypeNo"));
    QCOMPARE(Names(*types, "GroupType"), (QStringList{"Bank", "Branch", "G/L Account", "G/L Branch", "Invoice"}));
    QCOMPARE(Names(*groups->AllowedGroupDataset(), "GroupName"),
             (QStringList{"B12", "B3", "GA4000", "GB5", "K100", "LABEL"}));

    groups->RunQuery();
    TClientDataSet &ds = *groups->MainQueryDataset();
    // All eight groups of agency 1, including BEMPTY and GAEMPTY, which the allowed list above
    // leaves out.
    QCOMPARE(ds.RecordCount(), 8);
    ds.Append();
    ds.FieldByName("GroupNo")->SetAsLargeInt(-2);
    ds.FieldByName("Groups")->SetAsString("REMOTE");
    ds.FieldByName("GroupType_LinkNo")->SetAsInteger(12);
    ds.FieldByName("IsActive")->SetAsString("Y");
    ds.Post();
    TClientDataSet &members = Nested(ds, "BankGroupQuery");
    members.Append();
    members.FieldByName("Bank_LinkNo")->SetAsInteger(100);
    // The same temporary key as the new group's, to be replaced by the real number on the server.
    members.FieldByName("Groups_LinkNo")->SetAsLargeInt(-2);
    members.Post();
    groups->ApplyUpdates("Groups");
    // The join succeeds only if the member got the group's real number, and both rows must carry
    // agency 1.
    QCOMPARE(Count(engine, "select count(*) from BankGroups B join Groups G on G.GroupNo = B.Groups_LinkNo "
                           "where G.Groups = 'REMOTE' and B.Agency_LinkNo = 1 and G.Agency_LinkNo = 1"),
             1);
    // The new group is offered because it has a bank as a member and the user may see every bank.
    // It also shows that the allowed list is fetched anew and not kept from the first call.
    QVERIFY(Names(*groups->AllowedGroupDataset(), "GroupName").contains("REMOTE"));
}

QTEST_GUILESS_MAIN(tst_Groups)
#include "tst_Groups.moc"
