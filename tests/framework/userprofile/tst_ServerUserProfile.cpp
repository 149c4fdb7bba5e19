/*
 * Exercises TdmServerUserProfile against real tables on each configured database engine: who may
 * read, insert, update and reset users, and which values never come back to a client. One fixture
 * per engine is built once and shared by all tests, so rows added by one test stay for the later
 * ones. A typical test logs in through LoggedIn, hands that session to a module, builds client
 * rows with ClientRows, turns their changes into JSON with DeltaJSON and applies them. It then
 * checks the result with plain SQL through the fixture or with Read. The session has to outlive
 * the module that uses it.
 */
#include "../../database/login/LoginFixture.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "database/permissions/BaseUserPermissions.h"
#include "database/login/VeskoLoginExceptions.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/TdmServerUserProfile.h"
#include "platform/dataset/Params.h"

#include <QtTest>

namespace
{

// Turns the pending changes of a client dataset into the text that ApplyUpdatesJSON takes. The
// converter yields a name and value pair, which is wrapped in an object; when it yields no pair,
// the object stays empty.
QString DeltaJSON(TClientDataSet &Ds)
{
    const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(Ds, QStringLiteral("userProfile"));
    TJSONObject obj;
    if (pair)
        obj.AddPair(pair->Name, pair->Value);
    return QString::fromUtf8(TJSONValue(obj).ToJSON());
}
}

class tst_ServerUserProfile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the first test and cleanupTestCase once after the
    // last, while init runs again before every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Slots run in declaration order. This test compares against the exact set of users from
    // initTestCase, so it has to stay ahead of the tests that add NEWBIE, CHANGER, RESETTEE and
    // the OWNROW users.
    void whoReadsWhom_data();
    void whoReadsWhom();
    // Qt Test finds a data function by its name, the test's name plus _data. Tests that vary by
    // engine alone therefore forward to the shared engines().
    void itemsOfTheProgramAndNoSecrets_data() { engines(); }
    void itemsOfTheProgramAndNoSecrets();
    void newUserGetsAHashedPassword_data() { engines(); }
    void newUserGetsAHashedPassword();
    void limitedSessionRefusals_data() { engines(); }
    void limitedSessionRefusals();
    void ownRowFields_data();
    void ownRowFields();
    void passwordChangeFollowsHistory_data() { engines(); }
    void passwordChangeFollowsHistory();
    void secretsAreWriteOnly_data() { engines(); }
    void secretsAreWriteOnly();
    void viewIsLogged_data() { engines(); }
    void viewIsLogged();
    void userListAndReset_data() { engines(); }
    void userListAndReset();

private:
    void engines();
    // Uses the enum's integer value as the array index, so an engine must map to 0 or 1, and its
    // fixture exists only between initTestCase and cleanupTestCase.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    // A session logged in as User, and a module on it.
    std::unique_ptr<TTestSession> LoggedIn(TSqlEngine e, const QString &User, const QString &Password = kRight);
    // Gives an empty client-side dataset with the module's fields, as a client would hold before
    // editing.
    std::unique_ptr<TClientDataSet> ClientRows(TdmServerUserProfile &M);
    static TClientDataSet &Read(TdmServerUserProfile &M, const QString &Param = {}, const QVariant &Value = {});

    // Indexed by engine. A slot stays null when TestDatabases::Engines() does not list that
    // engine.
    std::unique_ptr<TLoginFixture> m_fixtures[2];
};

void tst_ServerUserProfile::engines()
{
    // The column name must match the name in QFETCH, which looks the value up by it.
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_ServerUserProfile::initTestCase()
{
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("UPROF"));
        TLoginFixture &f = F(e);
        // BOSS and MANAGER both read the whole agency in whoReadsWhom; BOSS is also the one the
        // tests use for creating users, editing others and resetting passwords. CLERK, added with
        // the defaults, is the limited user.
        f.AddUser("BOSS", kRight, 0, 1, 2);
        f.AddUser("MANAGER", kRight, 0, 1, 0);
        const qint64 clerk = f.AddUser("CLERK", kRight);
        // An item with FieldNo1 = 2, stored directly. itemsOfTheProgramAndNoSecrets expects it to
        // be missing from what the module returns.
        f.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
               "values (:NO, 2, 0, 7, 1)",
               {{"NO", clerk}});
        // Differs from CLERK by the 0 in the fourth argument. userListAndReset relies on it: IDLE
        // must appear in GetUserList(true) and be absent from GetUserList(false).
        f.AddUser("IDLE", kRight, 0, 0);
        // Must not show up in the reads and lists made by the other users, which is what
        // whoReadsWhom and userListAndReset check.
        f.AddUser("OTHERAGENCY", QString(), 0, 1, 1, QString(), 2);
        // Gives CLERK a non-null LoginPassword, so the null check on that field in
        // itemsOfTheProgramAndNoSecrets really tests that the value is withheld. Later logins as
        // CLERK still use kRight.
        f.Exec("update UserProfile set LoginPassword = 'legacy-clear' where LoginName = 'CLERK'");
    }
}

void tst_ServerUserProfile::cleanupTestCase()
{
    for (auto &f : m_fixtures)
        f.reset();
}

void tst_ServerUserProfile::init()
{
    // Tests change users behind the module's back with SQL and AddUser, so each data row starts
    // without cached users from the row before.
    TLoginFixture::DropUserCache();
}

std::unique_ptr<TTestSession> tst_ServerUserProfile::LoggedIn(TSqlEngine e, const QString &User, const QString &Password)
{
    // A failed login leaves as an exception and the session is freed on the way. userListAndReset
    // depends on that to detect the expired password.
    auto s = F(e).Session();
    TDatabaseLogin(*s).Login(F(e).Request(User, Password));
    return s;
}

std::unique_ptr<TClientDataSet> tst_ServerUserProfile::ClientRows(TdmServerUserProfile &M)
{
    auto ds = std::make_unique<TClientDataSet>();
    // The definitions are created just once per module. Several tests call ClientRows repeatedly
    // on the same module, and a second creation would be applied to a list that is already filled.
    if (M.VeskoFieldDefs().Count() == 0)
        M.CreateVeskoFieldDefs(M.VeskoFieldDefs());
    TVeskoFieldDefs::PopulateFieldDefs(M.VeskoFieldDefs(), ds->FieldDefs(), false);
    ds->CreateDataSet();
    return ds;
}

TClientDataSet &tst_ServerUserProfile::Read(TdmServerUserProfile &M, const QString &Param, const QVariant &Value)
{
    TParams p;
    // An empty Param sends an empty parameter list, which asks for whatever the session may see.
    // Otherwise the variant's type picks the parameter type: the string "boss" goes as ftString, a
    // qint64 such as -1 as ftLargeint.
    if (!Param.isEmpty()) {
        if (Value.typeId() == QMetaType::QString)
            p.CreateParam(ftString, Param).SetAsString(Value.toString());
        else
            p.CreateParam(ftLargeint, Param).SetAsLargeInt(Value.toLongLong());
    }
    return M.GetData(&p);
}

void tst_ServerUserProfile::whoReadsWhom_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("seen");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        // Kept in alphabetical order because the test sorts the names it reads before comparing.
        const QStringList agency1 = {"BOSS", "CLERK", "IDLE", "MANAGER"};
        QTest::newRow(qPrintable(n + "administrator reads the agency")) << e << "BOSS" << "" << "" << agency1;
        QTest::newRow(qPrintable(n + "manager reads the agency")) << e << "MANAGER" << "" << "" << agency1;
        QTest::newRow(qPrintable(n + "user reads only itself")) << e << "CLERK" << "" << "" << QStringList{"CLERK"};
        QTest::newRow(qPrintable(n + "user asking for another login")) << e << "CLERK" << "loginName" << "boss" << QStringList{};
        // For userProfileNo the asked column holds a login name, which the test replaces with that
        // user's number. Here CLERK asks for the number of BOSS and must get no rows rather than
        // an error.
        QTest::newRow(qPrintable(n + "user asking for another number")) << e << "CLERK" << "userProfileNo" << "BOSS" << QStringList{};
        QTest::newRow(qPrintable(n + "administrator asking for one")) << e << "BOSS" << "userProfileNo" << "CLERK" << QStringList{"CLERK"};
        // "-1" is passed on as the number -1 without a lookup, and even an administrator gets an
        // empty result for it.
        QTest::newRow(qPrintable(n + "minus one asks for nothing")) << e << "BOSS" << "userProfileNo" << "-1" << QStringList{};
    }
}

void tst_ServerUserProfile::whoReadsWhom()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, reader);
    QFETCH(QString, param);
    QFETCH(QString, asked);
    QFETCH(QStringList, seen);
    auto s = LoggedIn(engine, reader);
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    // Starts as a string, which suits loginName. For userProfileNo both branches give a 64-bit
    // integer, so Read picks ftLargeint; with an empty param the value is ignored.
    QVariant value = asked;
    if (param == QLatin1String("userProfileNo"))
        value = asked == QLatin1String("-1")
                    ? qint64(-1)
                    : F(engine).Value("select UserProfileNo from UserProfile where LoginName = :L", {{"L", asked}}).toLongLong();
    TClientDataSet &rows = Read(m, param, value);
    QStringList names;
    for (rows.First(); !rows.Eof(); rows.Next())
        names << rows.FieldByName("LOGINNAME")->AsString();
    // Sorting keeps the comparison independent of the order in which the module returns its rows.
    names.sort();
    QCOMPARE(names, seen);
}

void tst_ServerUserProfile::itemsOfTheProgramAndNoSecrets()
{
    QFETCH(TSqlEngine, engine);
    auto s = LoggedIn(engine, "CLERK");
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    TClientDataSet &rows = Read(m);
    QCOMPARE(rows.RecordCount(), 1);
    // FindField is used because absence is the expected outcome: the hash must not even exist as a
    // field, whereas LOGINPASSWORD exists but comes back null.
    QVERIFY(rows.FindField("CURRENTPASSWORDHASH") == nullptr);
    QVERIFY(rows.FieldByName("LOGINPASSWORD")->IsNull()); // the legacy clear text stays in the table
    QCOMPARE(rows.FieldByName("AUTHORIZATION")->AsInteger(), 1);
    QCOMPARE(rows.FieldByName("KDVENABLED")->AsInteger(), 1);
    // The security items travel inside the user row as a nested dataset, not as a separate result.
    TClientDataSet *items = static_cast<TDataSetField *>(rows.FieldByName("USERSECURITYITEM"))->NestedDataSet();
    QList<int> numbers;
    for (items->First(); !items->Eof(); items->Next())
        numbers << items->FieldByName("FIELDNO1")->AsInteger();
    // CLERK also has the stored item with FieldNo1 = 2, so an exact match on {5000} proves that it
    // was filtered out.
    QCOMPARE(numbers, QList<int>{5000});
}

void tst_ServerUserProfile::newUserGetsAHashedPassword()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    auto s = LoggedIn(engine, "BOSS");
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    auto ds = ClientRows(m);
    ds->Append();
    // A negative placeholder key, since the real number is not known yet. The item below links to
    // its user through the same -2, and the two must agree.
    ds->FieldByName("USERPROFILENO")->SetAsLargeInt(-2);
    ds->FieldByName("LOGINNAME")->SetAsString("newbie");
    ds->FieldByName("LOGINPASSWORD")->SetAsString("Fresh#Start1");
    ds->FieldByName("USERNAME")->SetAsString("New Person");
    ds->FieldByName("AUTHORIZATION")->SetAsInteger(1);
    TClientDataSet *items = static_cast<TDataSetField *>(ds->FieldByName("USERSECURITYITEM"))->NestedDataSet();
    items->Append();
    items->FieldByName("USERPROFILE_LINKNO")->SetAsLargeInt(-2);
    items->FieldByName("FIELDNO1")->SetAsInteger(5000);
    items->FieldByName("FIELDNO2")->SetAsInteger(0);
    items->FieldByName("FIELDINTVALUE")->SetAsInteger(1);
    // The nested row is posted before its parent, so the parent's insert is complete with its item
    // when the delta is taken.
    items->Post();
    ds->Post();
    // Returns the number assigned to the new user in place of -2; the lookups below depend on it.
    const qint64 no = m.ApplyUpdatesJSON(DeltaJSON(*ds));
    QVERIFY(no > 0);
    // The login was entered as "newbie" and has to be stored in upper case.
    QCOMPARE(f.Value("select LoginName from UserProfile where UserProfileNo = :NO", {{"NO", no}}).toString(),
             QStringLiteral("NEWBIE"));
    // The password must reach the table only as a hash: the clear column stays null and the hash
    // is 256 characters long. The login that follows proves that the hash matches the password
    // entered.
    QVERIFY(f.Value("select LoginPassword from UserProfile where UserProfileNo = :NO", {{"NO", no}}).isNull());
    QCOMPARE(f.Value("select CurrentPasswordHash from UserProfile where UserProfileNo = :NO", {{"NO", no}}).toString().size(), 256);
    auto newbie = LoggedIn(engine, "NEWBIE", "Fresh#Start1");
    QCOMPARE(newbie->UserProfileNo(), no);

    // Without a password nobody is made.
    auto blank = ClientRows(m);
    blank->Append();
    blank->FieldByName("USERPROFILENO")->SetAsLargeInt(-2);
    blank->FieldByName("LOGINNAME")->SetAsString("NOPASS");
    blank->Post();
    // QFAIL returns from the test at once, so the checks after the block run only if the expected
    // exception was caught. The count then confirms that the refusal left no row behind.
    try {
        m.ApplyUpdatesJSON(DeltaJSON(*blank));
        QFAIL("a user without password was made");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Password Not Long Enough"));
    }
    QCOMPARE(f.Value("select count(*) from UserProfile where LoginName = 'NOPASS'").toInt(), 0);
}

void tst_ServerUserProfile::limitedSessionRefusals()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    auto s = LoggedIn(engine, "CLERK");
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    auto insert = ClientRows(m);
    insert->Append();
    insert->FieldByName("USERPROFILENO")->SetAsLargeInt(-2);
    insert->FieldByName("LOGINNAME")->SetAsString("SNEAKY");
    insert->FieldByName("LOGINPASSWORD")->SetAsString("Sneaky#Pw1");
    insert->Post();
    try {
        m.ApplyUpdatesJSON(DeltaJSON(*insert));
        QFAIL("inserted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No permission to insert/delete users"));
    }
    const qint64 boss = f.Value("select UserProfileNo from UserProfile where LoginName = 'BOSS'").toLongLong();
    auto other = ClientRows(m);
    other->Append();
    other->FieldByName("USERPROFILENO")->SetAsLargeInt(boss);
    other->FieldByName("USERNAME")->SetAsString("Boss");
    other->Post();
    // Merging makes the posted row the unchanged baseline, so the following Edit is recorded as an
    // update. Without it the delta would describe an insert, and the test would hit the insert
    // refusal instead.
    other->MergeChangeLog();
    other->Edit();
    other->FieldByName("USERNAME")->SetAsString("Hacked");
    other->Post();
    try {
        m.ApplyUpdatesJSON(DeltaJSON(*other));
        QFAIL("updated another user");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No permission to update other users"));
    }
    // An exception alone does not prove that nothing was written, so both refused changes are also
    // checked in the table.
    QVERIFY(f.Value("select UserName from UserProfile where LoginName = 'BOSS'").toString() != QLatin1String("Hacked"));
    QCOMPARE(f.Value("select count(*) from UserProfile where LoginName = 'SNEAKY'").toInt(), 0);
}

void tst_ServerUserProfile::ownRowFields_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("allowed");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        // Returns a pointer because a plain auto return type would try to copy the QTestData,
        // which cannot be copied. The callers dereference it to stream the row's values.
        const auto row = [&](const char *Name) { return &QTest::newRow(qPrintable(n + QLatin1Char(' ') + Name)); };
        // The second program and the group that would grant it.
        *row("second program") << e << "QMPENABLED" << "QMPEnabled" << QVariant(QStringLiteral("X")) << false;
        *row("group security") << e << "QMPGROUPSECURITY_LINKNO" << "QMPGroupSecurity_LinkNo" << QVariant(qint64(7))
                               << false;
        *row("agent profile") << e << "QMPDEFAGENTPROFILE_LINKNO" << "QMPDefAgentProfile_LinkNo"
                              << QVariant(qint64(55)) << false;
        *row("own name") << e << "USERNAME" << "UserName" << QVariant(QStringLiteral("Renamed")) << false;
        *row("single sign-on") << e << "ENABLESINGLESIGNON" << "EnableSingleSignOn" << QVariant(1) << false;
        *row("reservation identity") << e << "PCC" << "PCC" << QVariant(QStringLiteral("ZZ9")) << false;
        // What a user keeps for itself.
        *row("own e-mail") << e << "USERPROFEMAIL" << "UserProfEmail" << QVariant(QStringLiteral("me@agency.test"))
                           << true;
        *row("own title") << e << "TITLE" << "Title" << QVariant(QStringLiteral("Agent")) << true;
        *row("own default query") << e << "QMPDEFPROFQUERY" << "QMPDefProfQuery" << QVariant(3) << true;
    }
}

void tst_ServerUserProfile::ownRowFields()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, allowed);
    TLoginFixture &f = F(engine);
    // Kept across data rows so that every row works on a new user and no earlier change can affect
    // its result. With nine rows per engine, the first uses OWNROW1 to OWNROW9 and a second engine
    // starts at OWNROW10.
    static int users = 0;
    const QString login = QStringLiteral("OWNROW%1").arg(++users);
    const qint64 no = f.AddUser(login, kRight);
    // A column name cannot be bound as an SQL parameter, so it is put into the text from the data
    // table above; the user number is still bound.
    const QString sql = QStringLiteral("select %1 from UserProfile where UserProfileNo = :N").arg(column);
    const QVariant before = f.Value(sql, {{"N", no}});
    auto s = LoggedIn(engine, login);
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    auto ds = ClientRows(m);
    ds->Append();
    ds->FieldByName("USERPROFILENO")->SetAsLargeInt(no);
    ds->FieldByName("LOGINNAME")->SetAsString(login);
    ds->Post();
    ds->MergeChangeLog();
    ds->Edit();
    // The key and login were merged into the baseline, so this is the single changed field and the
    // outcome depends on it alone.
    ds->FieldByName(field)->SetValue(value);
    ds->Post();
    QString refusal;
    try {
        m.ApplyUpdatesJSON(DeltaJSON(*ds));
    } catch (const Exception &e) {
        refusal = e.Message();
    }
    const QVariant after = f.Value(sql, {{"N", no}});
    if (allowed) {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        // Compared as text because the database may return another variant type than the one in
        // the data row, such as for the 3 of QMPDefProfQuery.
        QCOMPARE(after.toString(), value.toString());
    } else {
        // The refusal speaks of other users although the row is the user's own; the same message
        // covers fields a user may not change for itself.
        QCOMPARE(refusal, QStringLiteral("No permission to update other users"));
        QCOMPARE(after, before);
    }
}

void tst_ServerUserProfile::passwordChangeFollowsHistory()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    const qint64 no = f.AddUser("CHANGER", kRight);
    auto s = LoggedIn(engine, "CHANGER");
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    // Sends one password change for CHANGER and returns "ok" or the exception's message, so each
    // attempt below reads as a single comparison. Every call builds a new baseline, so no earlier
    // edit is sent again.
    auto change = [&](const QString &Password) {
        auto ds = ClientRows(m);
        ds->Append();
        ds->FieldByName("USERPROFILENO")->SetAsLargeInt(no);
        ds->FieldByName("LOGINNAME")->SetAsString("CHANGER");
        ds->Post();
        ds->MergeChangeLog();
        ds->Edit();
        ds->FieldByName("LOGINPASSWORD")->SetAsString(Password);
        ds->Post();
        try {
            m.ApplyUpdatesJSON(DeltaJSON(*ds));
            return QStringLiteral("ok");
        } catch (const Exception &e) {
            return e.Message();
        }
    };
    // The order matters: the current password is refused first, then a new one is accepted, and
    // the original must still be refused although it is no longer current.
    QCOMPARE(change(kRight), QStringLiteral("Password Has Been Used Before"));
    QCOMPARE(change("Second#Pw2"), QStringLiteral("ok"));
    QCOMPARE(change(kRight), QStringLiteral("Password Has Been Used Before"));
    auto again = LoggedIn(engine, "CHANGER", "Second#Pw2");
    QCOMPARE(again->UserProfileNo(), no);
}

void tst_ServerUserProfile::secretsAreWriteOnly()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    auto s = LoggedIn(engine, "BOSS");
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    const qint64 clerk = f.Value("select UserProfileNo from UserProfile where LoginName = 'CLERK'").toLongLong();
    auto ds = ClientRows(m);
    ds->Append();
    ds->FieldByName("USERPROFILENO")->SetAsLargeInt(clerk);
    ds->FieldByName("LOGINNAME")->SetAsString("CLERK");
    ds->Post();
    ds->MergeChangeLog();
    ds->Edit();
    ds->FieldByName("SMTPACCOUNTPASSWORD")->SetAsString("mail-secret");
    ds->FieldByName("PRIVLABWEBPASSWORD")->SetAsString("web-secret");
    // An ordinary field in the same delta, to show that handling the two secrets does not drop the
    // other changes.
    ds->FieldByName("TITLE")->SetAsString("Agent");
    ds->Post();
    m.ApplyUpdatesJSON(DeltaJSON(*ds));
    const QString smtp = f.Value("select SMTP_Password_Encrypt from UserProfile where UserProfileNo = :NO", {{"NO", clerk}}).toString();
    const QString web = f.Value("select PrivLabWeb_Password_Encrypt from UserProfile where UserProfileNo = :NO", {{"NO", clerk}}).toString();
    // Checks that something was stored and that the readable text is not in it. The second secret
    // goes further: decrypting it with the fixture's key must give back exactly what was entered.
    QVERIFY(!smtp.isEmpty() && !smtp.contains(QLatin1String("secret")));
    QCOMPARE(RijndaelCipher::DecryptHexToStr(web, f.Key()), QStringLiteral("web-secret"));
    QCOMPARE(f.Value("select Title from UserProfile where UserProfileNo = :NO", {{"NO", clerk}}).toString(), QStringLiteral("Agent"));
    // Reads as BOSS, who has just set the values: even an administrator gets null for both stored
    // secrets.
    TClientDataSet &rows = Read(m, "userProfileNo", clerk);
    QVERIFY(rows.FieldByName("SMTPACCOUNTPASSWORD")->IsNull());
    QVERIFY(rows.FieldByName("PRIVLABWEBPASSWORD")->IsNull());
}

void tst_ServerUserProfile::viewIsLogged()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    auto s = LoggedIn(engine, "BOSS");
    TdmServerUserProfile m;
    m.SetDatabaseDM(s.get());
    const qint64 idle = f.Value("select UserProfileNo from UserProfile where LoginName = 'IDLE'").toLongLong();
    // Built by hand because Read passes at most one parameter, and this call needs logView next to
    // the user number.
    TParams p;
    p.CreateParam(ftLargeint, "userProfileNo").SetAsLargeInt(idle);
    p.CreateParam(ftBoolean, "logView").SetAsBoolean(true);
    QCOMPARE(m.GetData(&p).RecordCount(), 1);
    // Expects exactly one entry, so a second logged view of IDLE in an earlier test would break
    // this check.
    QCOMPARE(f.Value("select count(*) from ChangeLog where TableName = 'USERPROFILE' and LogAction = 'View' and RecNo = :NO",
                     {{"NO", idle}})
                 .toInt(),
             1);
}

void tst_ServerUserProfile::userListAndReset()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    f.AddUser("RESETTEE", kRight);
    auto clerk = LoggedIn(engine, "CLERK");
    TdmServerUserProfile m;
    m.SetDatabaseDM(clerk.get());
    const QString all = m.GetUserList(true);
    // The login name stands directly before a carriage return in the list. Including it in the
    // search keeps a longer name that merely starts with IDLE from matching.
    QVERIFY2(all.contains(QLatin1String("IDLE\r")), qPrintable(all));
    QVERIFY(!m.GetUserList(false).contains(QLatin1String("IDLE\r")));
    // Searched without the carriage return, so the name must not occur anywhere in the text, even
    // in the full list.
    QVERIFY(!all.contains(QLatin1String("OTHERAGENCY")));
    try {
        m.ResetPassword("Reset#Pw33", "RESETTEE", false, false);
        QFAIL("reset by a user");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Insufficient permission to change user password"));
    }
    // An administrator resets it; the user must choose a new one at login.
    auto boss = LoggedIn(engine, "BOSS");
    TdmServerUserProfile a;
    a.SetDatabaseDM(boss.get());
    // The login is given in lower case and must still find RESETTEE.
    a.ResetPassword("Reset#Pw33", "resettee", true, false);
    // Here the exception is the success case, and its specific type matters: any other exception
    // is not caught and fails the test.
    try {
        LoggedIn(engine, "RESETTEE", "Reset#Pw33");
        QFAIL("an expired password logged in");
    } catch (const EVeskoDatabaseLoginPasswordExpiredException &) {
    }
    try {
        a.ResetPassword("Reset#Pw33", "NOSUCH", false, false);
        QFAIL("reset a missing user");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Username not found"));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_ServerUserProfile)
#include "tst_ServerUserProfile.moc"
