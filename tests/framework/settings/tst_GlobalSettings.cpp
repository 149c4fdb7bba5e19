/*
 * Runs the global settings from the database table up through the server module and the client
 * module, and checks what is read, what Save writes and what is refused. initTestCase builds one
 * login fixture for each engine, holding two agencies with a manager apiece, and then a single
 * application server shared by the tests. init restores a known set of rows before a test's data
 * row runs, so a test may write freely. A test seeds rows with Put, acts through TwoTier, through
 * a server module on a LoggedIn session or through the application server, and then reads the
 * table directly with Stored. Seeding comes before the settings are first read, because agencies'
 * settings are cached.
 */
#include "../ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "database/login/TDatabaseLogin.h"
#include "database/permissions/BaseUserPermissions.h"
#include "database/pools/TAgencySettingsPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/server/TdmServerGlobalSettings.h"
#include "platform/dataset/Params.h"

#include <QTemporaryDir>
#include <QtTest>

// engines, the client module in-process and through the application server.
class tst_GlobalSettings : public QObject
{
    Q_OBJECT

    struct TTwoTier
    {
        // Members are destroyed in reverse order, so this one must stay first: Connection holds a
        // raw pointer to the session, and Settings is created on the address of Connection.
        std::unique_ptr<TTestSession> Session;
        // Held by value while Settings keeps working on its address, so the struct is handled
        // through a unique_ptr and must not be moved or copied.
        TDMAppServerClient Connection;
        std::unique_ptr<TDMLocalGlobalSettings> Settings;
    };

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each data row, not once per test function, so an engine's second
    // row does not see what the first one wrote.
    void init();

    void requestByApplicationType_data();
    void requestByApplicationType();
    void readsText_data();
    void readsText();
    void readsYesNo_data();
    void readsYesNo();
    // Qt Test finds a data function by the test's name plus "_data", so a test that varies by
    // engine alone still needs its own forwarding slot.
    void unchangedValueSendsNothing_data() { engines(); }
    void unchangedValueSendsNothing();
    void emptyTextOnNullIsStored_data() { engines(); }
    void emptyTextOnNullIsStored();
    void newRowNameAndType_data();
    void newRowNameAndType();
    void allowBranchChangeIsLoggedAndApplied_data() { engines(); }
    void allowBranchChangeIsLoggedAndApplied();
    void failedSaveLeavesAllowBranch_data() { engines(); }
    void failedSaveLeavesAllowBranch();
    void cardKeyNeverLeavesTheServer_data() { engines(); }
    void cardKeyNeverLeavesTheServer();
    void cardKeyChangesRefused_data();
    void cardKeyChangesRefused();
    void agenciesKeepTheirOwn_data() { engines(); }
    void agenciesKeepTheirOwn();
    void threeTier_data() { engines(); }
    void threeTier();

private:
    void engines();
    // The engine's integer value is the index, so it must be 0 or 1, and initTestCase must have
    // built that fixture: for an engine that TestDatabases::Engines() leaves out, the pointer is
    // null.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    std::unique_ptr<TTestSession> LoggedIn(TSqlEngine e, const QString &User, int Agency = 1);
    std::unique_ptr<TTwoTier> TwoTier(TSqlEngine e, const QString &User = QStringLiteral("MANAGER"), int Agency = 1);
    void Put(TSqlEngine e, int No, const QVariant &Value, const QVariant &AppType = QVariant(), int Agency = 1);
    QVariant Stored(TSqlEngine e, int No, int Agency = 1);
    int AllowBranchLogRows(TSqlEngine e);

    // Declared before the fixtures and the server so that the directory with the registry files is
    // removed after both are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixtures[2];
    std::unique_ptr<TThreeTierServer> m_server;
};

// Adds one row per engine. The column name must match the variable in QFETCH(TSqlEngine, engine),
// which looks the value up by name.
void tst_GlobalSettings::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_GlobalSettings::initTestCase()
{
    // Both registry roots are redirected before the first fixture or alias is made, so registry
    // access in the setup already goes to files in the temporary directory.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("GSET"));
        TLoginFixture &f = F(e);
        TThreeTierServer::AddAgency(f, 1);
        TThreeTierServer::AddAgency(f, 2);
        // Managers: the settings written here are the Global Defaults window's.
        TThreeTierServer::AddUser(f, "MANAGER", kRight, 1, 0);
        // The one user of agency 2. A login as SECOND therefore has to ask for agency 2, while
        // LoggedIn and TwoTier default to agency 1.
        TThreeTierServer::AddUser(f, "SECOND", kRight, 2, 0);
        // threeTier logs in through these aliases, as the fixture's alias name followed by _A1 or
        // _A2.
        TThreeTierServer::AddAlias(f, 1);
        TThreeTierServer::AddAlias(f, 2);
    }
    // Started after the loop, when the users and aliases it has to serve exist for the engines
    // under test.
    m_server = std::make_unique<TThreeTierServer>();
}

void tst_GlobalSettings::cleanupTestCase()
{
    // The server goes before the fixtures, because its sessions work on the databases they own.
    m_server.reset();
    for (auto &f : m_fixtures)
        f.reset();
}

void tst_GlobalSettings::init()
{
    TLoginFixture::DropUserCache();
    for (TSqlEngine e : TestDatabases::Engines()) {
        // Rows 47 and 48 are spared: no test seeds them with Put, and the card-key tests compare
        // against the values already stored there.
        F(e).Exec("delete from Vesko_Settings where FieldNo not in (47, 48)");
        // Both agencies start with setting 29 at "0" and application type 1. The AllowBranch tests
        // rely on that as the old value, and requestByApplicationType expects the row in its
        // lists.
        Put(e, 29, "0", 1);
        Put(e, 29, "0", 1, 2);
        // The rows changed behind the agencies' cached copies.
        for (int agency : {1, 2})
            AgencySettingsPool().ForceAgencyCachedDataRefresh(
                F(e).Request({}, {}).LoginAliasName + QStringLiteral("/%1").arg(agency),
                QStringLiteral("GlobalSettingsCDS"));
    }
}

// Replaces one agency's row for a setting, going straight to the table. Leaving out AppType stores
// a null type, which makes the setting shared by the application types, and the stored name is
// built from the number, as SETTING1032 for 1032.
void tst_GlobalSettings::Put(TSqlEngine e, int No, const QVariant &Value, const QVariant &AppType, int Agency)
{
    // Deleting first lets a test call Put for a row that init has already written, without ending
    // up with two rows for the same number and agency.
    F(e).Exec("delete from Vesko_Settings where FieldNo = :NO and Agency_LinkNo = :A", {{"NO", No}, {"A", Agency}});
    // A null argument is replaced by a null of a definite type, text for the value and integer for
    // the application type, so the bound parameter still has a type.
    F(e).Exec("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
              "values (:NO, :A, :NAME, :V, :T)",
              {{"NO", No},
               {"A", Agency},
               {"NAME", QStringLiteral("SETTING%1").arg(No)},
               {"V", Value.isNull() ? QVariant(QMetaType::fromType<QString>()) : Value},
               {"T", AppType.isNull() ? QVariant(QMetaType::fromType<int>()) : AppType}});
}

// Reads the column past the client module and the agency cache, so a test sees what reached the
// database. The QVariant is returned as it is, because emptyTextOnNullIsStored has to tell null
// from empty text.
QVariant tst_GlobalSettings::Stored(TSqlEngine e, int No, int Agency)
{
    return F(e).Value("select FieldStrValue from Vesko_Settings where FieldNo = :NO and Agency_LinkNo = :A",
                      {{"NO", No}, {"A", Agency}});
}

// Counts over both agencies and does not look at the values, so a test that expects an exact
// number after a change must empty these log rows first.
int tst_GlobalSettings::AllowBranchLogRows(TSqlEngine e)
{
    return F(e)
        .Value("select count(*) from ChangeLog where TableName = 'Vesko_Settings' and Description = 'AllowBranch'")
        .toInt();
}

// Opens a session and logs it in with the right password. The request is made for the user and
// then pointed at the agency, so User and Agency have to belong together: MANAGER with 1, SECOND
// with 2.
std::unique_ptr<TTestSession> tst_GlobalSettings::LoggedIn(TSqlEngine e, const QString &User, int Agency)
{
    auto s = F(e).Session();
    TLoginRequest r = F(e).Request(User, kRight);
    r.AgencyNo = Agency;
    TDatabaseLogin(*s).Login(r);
    return s;
}

// Builds the in-process client: a logged-in session, a connection that uses it directly, and the
// settings module on top. The caller owns the three together and must keep the result alive while
// it uses Settings.
std::unique_ptr<tst_GlobalSettings::TTwoTier> tst_GlobalSettings::TwoTier(TSqlEngine e, const QString &User, int Agency)
{
    auto t = std::make_unique<TTwoTier>();
    t->Session = LoggedIn(e, User, Agency);
    t->Connection.Connect(QString());
    // Passes a raw pointer and no ownership. The session stays with the struct, which is why it is
    // stored there before the connection is set up.
    t->Connection.SetLocalDatabaseConnection(t->Session.get());
    t->Settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&t->Connection);
    return t;
}

// The expected numbers are listed in ascending order because the test sorts what it gets before
// comparing.
void tst_GlobalSettings::requestByApplicationType_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("appType");
    QTest::addColumn<QList<int>>("expected");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        // Of the rows seeded by the test, 29 and 1032 have type 1 and 1033 has none. Row 46 is
        // stored with type 2000 and is still expected here, while 102, of the same type, is not.
        QTest::newRow(qPrintable(n + " back-office")) << e << 1 << QList<int>{29, 46, 1032, 1033};
        // Here 46 and 102 match by type and 1033 comes along as a shared row, while 29 and 1032
        // drop out because their type is 1.
        QTest::newRow(qPrintable(n + " customer-relationship")) << e << 2000 << QList<int>{46, 102, 1033};
        // The -1 is a marker of this test for sending no AppType parameter. Rows 47 and 48 are in
        // the table too and must still be missing from the answer.
        QTest::newRow(qPrintable(n + " every type")) << e << -1 << QList<int>{29, 46, 102, 1032, 1033};
    }
}

void tst_GlobalSettings::requestByApplicationType()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, appType);
    QFETCH(QList<int>, expected);
    Put(engine, 1032, "one", 1);
    Put(engine, 1033, "all", QVariant());
    Put(engine, 102, "crm", 2000);
    Put(engine, 46, "shared", 2000);
    // Same number, other agency: if the agency filter failed, 1032 would appear twice in the list
    // and the comparison would fail.
    Put(engine, 1032, "other agency", 1, 2);
    auto session = LoggedIn(engine, "MANAGER");
    TdmServerGlobalSettings m;
    m.SetDatabaseDM(session.get());
    // Twice: a request for one type must neither come from nor fill the cache.
    for (int pass = 0; pass < 2; ++pass) {
        TParams p;
        // For -1 the parameter is left out altogether; the value -1 itself is not sent to the
        // server module.
        if (appType != -1)
            p.CreateParam(ftInteger, QStringLiteral("AppType")).SetAsInteger(appType);
        TClientDataSet &ds = m.GetData(&p);
        QList<int> got;
        for (ds.First(); !ds.Eof(); ds.Next())
            got << ds.FieldByName("FieldNo")->AsInteger();
        // The order of the rows is not part of what is tested.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
    }
}

void tst_GlobalSettings::readsText_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("no");
    QTest::addColumn<QString>("expected");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        QTest::newRow(qPrintable(n + " stored")) << e << 1032 << "value";
        // A row whose value is null reads as empty text. The default is kept for a number without
        // a row, as 999 in the next case.
        QTest::newRow(qPrintable(n + " null value")) << e << 1033 << "";
        QTest::newRow(qPrintable(n + " no row")) << e << 999 << "default";
    }
}

void tst_GlobalSettings::readsText()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, no);
    QFETCH(QString, expected);
    Put(engine, 1032, "value", 1);
    Put(engine, 1033, QVariant(), 1);
    auto t = TwoTier(engine);
    QCOMPARE(t->Settings->GetGlobalSetting(1, no, "default"), expected);
}

void tst_GlobalSettings::readsYesNo_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        QTest::newRow(qPrintable(n + " Y")) << e << QVariant("Y") << false << true;
        // The default is true here, so a result of false proves that the stored text decided: "y"
        // and "Yes" are not taken for "Y", and neither falls back to the default.
        QTest::newRow(qPrintable(n + " lower-case y")) << e << QVariant("y") << true << false;
        QTest::newRow(qPrintable(n + " Yes")) << e << QVariant("Yes") << true << false;
        QTest::newRow(qPrintable(n + " N")) << e << QVariant("N") << true << false;
        QTest::newRow(qPrintable(n + " null")) << e << QVariant() << true << false;
        // "(none)" is not stored. It tells the test to seed no row, so that the default comes into
        // play.
        QTest::newRow(qPrintable(n + " no row, default yes")) << e << QVariant(QStringLiteral("(none)")) << true << true;
        QTest::newRow(qPrintable(n + " no row, default no")) << e << QVariant(QStringLiteral("(none)")) << false << false;
    }
}

void tst_GlobalSettings::readsYesNo()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QVariant, stored);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    // A null variant gives empty text here and therefore goes on to Put, which writes a row with a
    // null value. With "(none)" nothing is written, and init has already removed row 110.
    if (stored.toString() != QLatin1String("(none)"))
        Put(engine, 110, stored, 1);
    auto t = TwoTier(engine);
    QCOMPARE(t->Settings->GetGlobalYNSetting(1, 110, defaultValue), expected);
}

void tst_GlobalSettings::unchangedValueSendsNothing()
{
    QFETCH(TSqlEngine, engine);
    Put(engine, 1032, "same", 1);
    auto t = TwoTier(engine);
    // The name passed differs from the stored SETTING1032, yet no change is expected: with the
    // same text the row is left alone, its name included.
    t->Settings->SetGlobalSetting(1, 1032, "SETTING100", "same", 1);
    QCOMPARE(t->Settings->MainQueryDataset()->ChangeCount(), 0);
    t->Settings->SetGlobalSetting(1, 1032, "SETTING100", "changed", 1);
    QCOMPARE(t->Settings->MainQueryDataset()->ChangeCount(), 1);
    // Nothing reaches the database before Save.
    QCOMPARE(Stored(engine, 1032).toString(), QStringLiteral("same"));
    t->Settings->Save();
    QCOMPARE(Stored(engine, 1032).toString(), QStringLiteral("changed"));
    // After a successful Save the change log is empty again, so a further Save would have nothing
    // to send.
    QCOMPARE(t->Settings->MainQueryDataset()->ChangeCount(), 0);
}

void tst_GlobalSettings::emptyTextOnNullIsStored()
{
    QFETCH(TSqlEngine, engine);
    Put(engine, 1033, QVariant(), 1);
    auto t = TwoTier(engine);
    // The stored null already reads as empty text, so comparing texts alone would see no
    // difference. The change has to be noticed all the same, and even a null QString must arrive
    // as a non-null value.
    t->Settings->SetGlobalSetting(1, 1033, "SETTING101", QString(), 1);
    t->Settings->Save();
    const QVariant v = Stored(engine, 1033);
    QVERIFY(!v.isNull());
    QCOMPARE(v.toString(), QString());
}

void tst_GlobalSettings::newRowNameAndType_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("settingAppType");
    QTest::addColumn<QVariant>("storedAppType");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        // An application type of -1 passed to SetGlobalSetting means shared and has to end up as
        // null in the column, not as the number -1.
        QTest::newRow(qPrintable(n + " shared")) << e << -1 << QVariant();
        QTest::newRow(qPrintable(n + " back-office")) << e << 1 << QVariant(1);
    }
}

void tst_GlobalSettings::newRowNameAndType()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, settingAppType);
    QFETCH(QVariant, storedAppType);
    auto t = TwoTier(engine);
    // init has removed row 1031, so this call adds a row instead of changing one. The mixed-case
    // name is there to show that it is stored in capitals.
    t->Settings->SetGlobalSetting(1, 1031, "InvoiceNumbering", "Auto", settingAppType);
    t->Settings->Save();
    QCOMPARE(Stored(engine, 1031).toString(), QStringLiteral("Auto"));
    QCOMPARE(F(engine).Value("select FieldName from Vesko_Settings where FieldNo = 1031 and Agency_LinkNo = 1").toString(),
             QStringLiteral("INVOICENUMBERING"));
    const QVariant type =
        F(engine).Value("select AppType_LinkNo from Vesko_Settings where FieldNo = 1031 and Agency_LinkNo = 1");
    // Null is compared separately because toInt() turns a null into 0, which would hide the
    // difference between no type and type 0.
    QCOMPARE(type.isNull(), storedAppType.isNull());
    if (!storedAppType.isNull())
        QCOMPARE(type.toInt(), storedAppType.toInt());
    // Relies on the order of the slots: the tests declared before this one save no change of
    // setting 29, and this test does not empty the log itself.
    QCOMPARE(AllowBranchLogRows(engine), 0);
}

void tst_GlobalSettings::allowBranchChangeIsLoggedAndApplied()
{
    QFETCH(TSqlEngine, engine);
    // Both counts below are exact, so rows logged by earlier tests have to go first.
    F(engine).Exec("delete from ChangeLog where TableName = 'Vesko_Settings'");
    auto t = TwoTier(engine);
    // Derived from the session so that it differs from the current value. Starting from the seeded
    // 0 it is 2, and the log must then show '0' as old and '2' as new value.
    const int changed = t->Session->AllowBranch() + 2;
    t->Settings->SetGlobalSetting(1, 29, "ALLOWBRANCH", QString::number(changed), 1);
    t->Settings->Save();
    // The session that saved takes over the new value at once, without a new login.
    QCOMPARE(t->Session->AllowBranch(), changed);
    QCOMPARE(AllowBranchLogRows(engine), 1);
    // The first count matches on the description alone. This one pins down the content: record 29,
    // an update, and the old and new values as text.
    QCOMPARE(F(engine)
                 .Value("select count(*) from ChangeLog where TableName = 'Vesko_Settings' and RecNo = 29 and "
                        "LogAction = 'Update' and FieldName = 'FieldNo' and OldValue = '0' and NewValue = :V",
                        {{"V", QString::number(changed)}})
                 .toInt(),
             1);
    // Another session of the agency starts with the new value.
    auto other = LoggedIn(engine, "MANAGER");
    QCOMPARE(other->AllowBranch(), changed);

    // A new row of the setting (agency 2 has none) is not a change.
    F(engine).Exec("delete from Vesko_Settings where FieldNo = 29 and Agency_LinkNo = 2");
    // Opened after the row was deleted, so its module finds no setting 29 and the next call
    // inserts one.
    auto second = TwoTier(engine, "SECOND", 2);
    second->Settings->SetGlobalSetting(1, 29, "ALLOWBRANCH", "1", 1);
    second->Settings->Save();
    // Still the single row from agency 1's change: inserting the setting adds nothing to the log.
    QCOMPARE(AllowBranchLogRows(engine), 1);
    QCOMPARE(Stored(engine, 29, 2).toString(), QStringLiteral("1"));
}

void tst_GlobalSettings::failedSaveLeavesAllowBranch()
{
    QFETCH(TSqlEngine, engine);
    // The test ends by expecting no log row, so what allowBranchChangeIsLoggedAndApplied left
    // behind is removed.
    F(engine).Exec("delete from ChangeLog where TableName = 'Vesko_Settings'");
    auto t = TwoTier(engine);
    const int before = t->Session->AllowBranch();
    t->Settings->SetGlobalSetting(1, 29, "ALLOWBRANCH", QString::number(before + 3), 1);
    // This text of 2049 characters is what makes Save fail. It travels with the acceptable change
    // of setting 29, so the test shows that one refused row holds back the other.
    t->Settings->SetGlobalSetting(1, 1034, "TOOLONG", QString(2049, QLatin1Char('x')), 1);
    QVERIFY_THROWS_EXCEPTION(Exception, t->Settings->Save());
    // The session value, the stored row and the log have to stay together: after a failed Save
    // none of them may show the new number.
    QCOMPARE(t->Session->AllowBranch(), before);
    QCOMPARE(Stored(engine, 29).toString(), QStringLiteral("0"));
    QCOMPARE(AllowBranchLogRows(engine), 0);
}

void tst_GlobalSettings::cardKeyNeverLeavesTheServer()
{
    QFETCH(TSqlEngine, engine);
    // The checks below search for the stored text, so there has to be one. It comes from the
    // fixture, and init leaves it in place.
    QVERIFY(!Stored(engine, 47).isNull());
    auto session = LoggedIn(engine, "MANAGER");
    TdmServerGlobalSettings m;
    m.SetDatabaseDM(session.get());
    // Asks once without a filter and once for a single application type, since the two requests
    // may be answered in different ways.
    for (const QString &json : {m.GetDataJSON(QString()), m.GetDataJSON(QStringLiteral("{\"AppType\":1}"))}) {
        // Shows that the answer does carry settings. Without this, an empty answer would pass the
        // two checks that follow.
        QVERIFY(json.contains(QStringLiteral("SETTING29")));
        QVERIFY2(!json.contains(Stored(engine, 47).toString()), qPrintable(json));
        QVERIFY2(!json.contains(Stored(engine, 48).toString()), qPrintable(json));
    }
    auto t = TwoTier(engine);
    // To the client the withheld row looks like a missing one, so the caller's default comes back.
    QCOMPARE(t->Settings->GetGlobalSetting(1, 47, "none"), QStringLiteral("none"));
    QCOMPARE(t->Settings->GetGlobalSetting(1, 48, "none"), QStringLiteral("none"));
}

void tst_GlobalSettings::cardKeyChangesRefused_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("no");
    QTest::addColumn<bool>("existing");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        QTest::newRow(qPrintable(n + " key changed")) << e << 47 << true;
        QTest::newRow(qPrintable(n + " check value changed")) << e << 48 << true;
        QTest::newRow(qPrintable(n + " key inserted")) << e << 47 << false;
        QTest::newRow(qPrintable(n + " check value inserted")) << e << 48 << false;
    }
}

void tst_GlobalSettings::cardKeyChangesRefused()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, no);
    QFETCH(bool, existing);
    const QVariant before = Stored(engine, no);
    // Counts over both agencies, so an inserted row would be noticed whichever agency it was
    // written for.
    const QString rowsOfNo = QStringLiteral("select count(*) from Vesko_Settings where FieldNo = %1").arg(no);
    const int rowsBefore = F(engine).Value(rowsOfNo).toInt();
    auto session = LoggedIn(engine, "MANAGER");
    TdmServerGlobalSettings m;
    m.SetDatabaseDM(session.get());
    // The definitions must be created before PopulateFieldDefs copies them, so that the hand-made
    // data set has the columns ApplyUpdates works with.
    m.CreateVeskoFieldDefs(m.VeskoFieldDefs());
    TClientDataSet ds;
    TVeskoFieldDefs::PopulateFieldDefs(m.VeskoFieldDefs(), ds.FieldDefs(), false);
    ds.CreateDataSet();
    if (existing) {
        // A client that made up the row the server never sent.
        ds.Append();
        ds.FieldByName("FieldNo")->SetAsInteger(no);
        ds.FieldByName("FieldStrValue")->SetAsString(before.toString());
        ds.Post();
        // Merging turns the appended row into an original one. The Edit that follows is then
        // recorded as an update of an existing row; without the merge the server would be sent an
        // insert, which is the other case.
        ds.MergeChangeLog();
        ds.Edit();
    } else {
        // Not merged, so this row reaches the server as an insert.
        ds.Append();
        ds.FieldByName("FieldNo")->SetAsInteger(no);
        ds.FieldByName("FieldName")->SetAsString("KEY");
    }
    ds.FieldByName("FieldStrValue")->SetAsString("00112233445566778899AABBCCDDEEFF");
    ds.Post();
    try {
        // QFAIL returns from the test if the call comes back normally. An exception of another
        // class is not caught below and fails the test as well, so the refusal has to be an
        // EUpdatePermissionException.
        m.ApplyUpdates(ds);
        QFAIL("a change of the card-data key was applied");
    } catch (const EUpdatePermissionException &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("card-data key")), qPrintable(e.Message()));
    }
    // Checks value and row count, because an update would show in the first and an insert in the
    // second.
    QCOMPARE(Stored(engine, no), before);
    QCOMPARE(F(engine).Value(rowsOfNo).toInt(), rowsBefore);
}

void tst_GlobalSettings::agenciesKeepTheirOwn()
{
    QFETCH(TSqlEngine, engine);
    Put(engine, 1032, "first", 1);
    Put(engine, 1032, "second", 1, 2);
    // Agency 2 gets no row 1033, so finding one there would mean that it was served agency 1's
    // rows.
    Put(engine, 1033, "only the first", 1);
    // Served from the cache: each agency still reads its own rows.
    for (int pass = 0; pass < 2; ++pass) {
        for (int agency : {1, 2}) {
            // A new session and module for each agency in each pass, so rows that are shared
            // between passes must come from outside the module.
            auto session = LoggedIn(engine, agency == 1 ? "MANAGER" : "SECOND", agency);
            TdmServerGlobalSettings m;
            m.SetDatabaseDM(session.get());
            TClientDataSet &ds = m.GetData(nullptr);
            QStringList rows;
            for (ds.First(); !ds.Eof(); ds.Next())
                rows << ds.FieldByName("FieldNo")->AsString() + "=" + ds.FieldByName("FieldStrValue")->AsString();
            // The joined rows serve only the failure message, which then shows what the agency was
            // actually given.
            QVERIFY2(ds.Locate("FieldNo", 1032), qPrintable(QString("pass %1 agency %2: %3").arg(pass).arg(agency).arg(rows.join(", "))));
            QCOMPARE(ds.FieldByName("FieldStrValue")->AsString(), agency == 1 ? QString("first") : QString("second"));
            QCOMPARE(ds.Locate("FieldNo", 1033), agency == 1);
        }
    }
    auto second = TwoTier(engine, "SECOND", 2);
    // The first argument is 1 for agency 2 as well, so it does not select the agency; the login
    // does.
    QCOMPARE(second->Settings->GetGlobalSetting(1, 1033, "none"), QStringLiteral("none"));
    // For agency 2 this changes an existing row and the next call adds a new one, so a single Save
    // covers both an update and an insert beside agency 1's rows of the same numbers.
    second->Settings->SetGlobalSetting(1, 1032, "SETTING100", "changed by the second", 1);
    second->Settings->SetGlobalSetting(1, 1033, "SETTING101", "the second's own", 1);
    second->Settings->Save();
    QCOMPARE(Stored(engine, 1032, 1).toString(), QStringLiteral("first"));
    QCOMPARE(Stored(engine, 1033, 1).toString(), QStringLiteral("only the first"));
    QCOMPARE(Stored(engine, 1032, 2).toString(), QStringLiteral("changed by the second"));
    QCOMPARE(Stored(engine, 1033, 2).toString(), QStringLiteral("the second's own"));
}

void tst_GlobalSettings::threeTier()
{
    QFETCH(TSqlEngine, engine);
    Put(engine, 1032, "first", 1);
    Put(engine, 1032, "second", 1, 2);
    const QString alias = F(engine).Request({}, {}).LoginAliasName;
    auto first = m_server->LogIn(alias + "_A1", "MANAGER", kRight);
    auto second = m_server->LogIn(alias + "_A2", "SECOND", kRight);
    TDMLocalGlobalSettings &a = first->Methods->dmGlobalSettings();
    // Repeated calls must return the same module: a change made through one call and saved through
    // another would otherwise be lost.
    QCOMPARE(&a, &first->Methods->dmGlobalSettings());
    QVERIFY(!a.LocalAppServer());
    QCOMPARE(a.GetGlobalSetting(1, 1032, "none"), QStringLiteral("first"));
    QCOMPARE(second->Methods->dmGlobalSettings().GetGlobalSetting(1, 1032, "none"), QStringLiteral("second"));
    QCOMPARE(a.GetGlobalSetting(1, 47, "none"), QStringLiteral("none"));

    a.SetGlobalSetting(1, 1032, "SETTING100", "saved remotely", 1);
    a.SetGlobalSetting(1, 29, "ALLOWBRANCH", "1", 1);
    a.Save();
    QCOMPARE(Stored(engine, 1032).toString(), QStringLiteral("saved remotely"));
    QCOMPARE(Stored(engine, 1032, 2).toString(), QStringLiteral("second"));
    QCOMPARE(Stored(engine, 29).toString(), QStringLiteral("1"));

    // Row 48 was not sent to this client, so the module has nothing to change and adds the setting
    // as a new row, which the server has to refuse.
    a.SetGlobalSetting(1, 48, "VESKOCIPHERTEST", "guess", 1);
    try {
        a.Save();
        QFAIL("a change of the card-data key was applied");
    } catch (const Exception &e) {
        // Catches the base class, unlike the test on the server module, and recognises the refusal
        // by its message after it has come back through the application server.
        QVERIFY2(e.Message().contains(QStringLiteral("card-data key")), qPrintable(e.Message()));
    }
    QVERIFY(Stored(engine, 48).toString() != QLatin1String("guess"));
}

// Starts the tests with a core application and no GUI. The moc output is included afterwards
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_GlobalSettings)
#include "tst_GlobalSettings.moc"
