/*
 * Drives the main window's Groups item as a user would and then checks the database rows it
 * leaves. initTestCase prepares a user, starter rows and a small chart of accounts for each
 * engine, along with one application server. Each data row logs in either directly or through that
 * server, and a script then works the two dialogs while the test waits. What the dialogs showed is
 * captured in local variables and compared only after the script has finished without failures.
 */
#include "AppSessionFixture.h"
#include "framework/ThreeTierServer.h"

#include "app/TMainForm.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/schema/AgencyStarterRows.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/ShellDriver.h"

#include <QApplication>
#include <QListWidget>
#include <QtTest>

#include <map>
#include <tuple>

using namespace ShellDriver;

namespace
{
// The user is created with this password and both ways of logging in use it, so they cannot drift
// apart.
const QString kDefaultGroupsMenuPassword = QStringLiteral("Gr0ups#Menu4");
} // namespace

// Default groups made from the main window (Utilities > Setup > Groups) in the program's
// own module set, in process and through the application server: a new agency offers
// every group type, and a G/L account group lists the agency's detail accounts from its
// chart of accounts and keeps the accounts chosen for it.
class tst_DefaultGroupsMenu : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    std::unique_ptr<TThreeTierServer> m_server;
    // Filled for each engine during set-up; at() in LogIn throws if an engine was never
    // registered.
    std::map<TSqlEngine, QString> m_aliases;

    // Logs in as BOOKKEEPER. In process the fixture does the work; for three-tier the session is
    // built here and finds its server and database through the session variables.
    void LogIn(TSqlEngine Engine, bool ThreeTier)
    {
        if (!ThreeTier) {
            QVERIFY(m_app.LogIn(Engine, QStringLiteral("BOOKKEEPER"), kDefaultGroupsMenuPassword));
            return;
        }
        m_app.Session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        // Set before ExecuteLogin, so a login that ends the program is reported as a test failure
        // with its exit code.
        m_app.Session->Terminate = [](int Code) { QFAIL(qPrintable(QStringLiteral("terminated with %1").arg(Code))); };
        TSessionVariables &v = TSessionVariables::Current();
        // The port is asked of the running server, so no fixed number has to be free on the
        // machine.
        v.AppServerName = QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port());
        v.LoginName = QStringLiteral("BOOKKEEPER");
        v.LoginPassword = kDefaultGroupsMenuPassword;
        v.AliasName = m_aliases.at(Engine);
        QVERIFY(m_app.Session->ExecuteLogin(false));
    }

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("GROUPSMENU"), [this](TSqlEngine e, TLoginFixture &f, int today) {
            const qint64 user = f.AddUser("BOOKKEEPER", kDefaultGroupsMenuPassword, today, 1, 2);
            // Gives the user every full-rights item except those with FieldNo1 5000, all for
            // agency 1.
            for (const TUserSecurityItem &i : UserProfilePermissions::FullRightsItems())
                if (i.FieldNo1 != 5000)
                    f.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                           "Agency_LinkNo) values (:U, :F1, :F2, :V, 1)",
                           {{"U", user}, {"F1", i.FieldNo1}, {"F2", i.FieldNo2}, {"V", i.FieldIntValue}});
            // What a new agency starts with.
            {
                // The starter rows are committed, and the transaction and connection are closed at
                // the end of this block, before the accounts are inserted.
                auto c = f.Db().Connect();
                auto t = c->StartTransaction();
                AgencyStarterRows::Add(*t, 1);
                t->Commit();
            }
            // The agency's chart: two accounts to post to and a heading.
            for (const auto &[no, name, type] : {std::tuple{1010, "Cash In Bank", "D"}, std::tuple{4000, "Revenue", "H"},
                                                 std::tuple{4010, "Commission Income", "D"}})
                f.Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                       "values (:N, 1, :NAME, :T, 'Y', 0)",
                       {{"N", no}, {"NAME", QString::fromLatin1(name)}, {"T", QString::fromLatin1(type)}});
            m_aliases[e] = TThreeTierServer::AddAlias(f, 1);
        });
        m_server = std::make_unique<TThreeTierServer>();
    }
    void init() { m_app.Init(); }
    void cleanup()
    {
        // Closes windows that are still visible, as after a failed row, before the fixture cleans
        // up its session.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        m_app.Cleanup();
    }
    void cleanupTestCase()
    {
        // Taken down in this order: the server, then the pools, and last the fixture's own state.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        m_app.Clear();
    }

    void glAccountGroup_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("threeTier");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" in process"))) << e << false;
            QTest::newRow(qPrintable(n + QStringLiteral(" three-tier"))) << e << true;
        }
    }
    void glAccountGroup()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, threeTier);
        TLoginFixture &f = m_app.F(engine);
        // The two modes use different group names, so a group left by one row cannot upset the
        // counts of the other.
        const QString name = threeTier ? QStringLiteral("Travel Income 3") : QStringLiteral("Travel Income 2");
        LogIn(engine, threeTier);
        TMainForm main;
        main.UserAuthorization = [this] { return m_app.Session->UserAuthorization(); };
        main.show();
        main.AfterLogin();

        QStringList types, offered;
        QString caption;
        // The steps are queued before the menu item is triggered and run as the named windows come
        // up. They write to the variables above by reference, which is why those are declared
        // first.
        TModalScript script;
        script.Then(QStringLiteral("fmAddModifyGroups"), [&](QWidget *D) {
            // The types are read before one is chosen, so the list is what the dialog offers when
            // it opens.
            auto *combo = Find<QComboBox>(D, QStringLiteral("ComboBoxGroupType"));
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
            Choose(D, QStringLiteral("ComboBoxGroupType"), QStringLiteral("G/L Account"));
            Type(D, QStringLiteral("EditGroup"), name);
            Click(D, QStringLiteral("AddButton"));
            Click(D, QStringLiteral("Button1"));
        });
        script.Then(QStringLiteral("fmBranchGroupSelectionDlg"), [&](QWidget *D) {
            caption = D->windowTitle();
            auto *available = Find<QListWidget>(D, QStringLiteral("SrcList"));
            for (int i = 0; i < available->count(); ++i) {
                offered << available->item(i)->text();
                // Sets the selection of every entry, so only 4010 is selected when IncludeBtn is
                // clicked, whatever was selected before.
                available->item(i)->setSelected(available->item(i)->text().contains(QLatin1String("Commission")));
            }
            Click(D, QStringLiteral("IncludeBtn"));
            Click(D, QStringLiteral("OKBtn"));
        });
        QStringList failures;
        try {
            TriggerMenu(main, QStringLiteral("Groups1"));
            // Stops waiting on the first script failure too, instead of running on to the time
            // limit.
            if (!WaitUntil([&] { return script.Done() || !script.Failures.isEmpty(); }))
                failures << QStringLiteral("a window never opened; on screen: ") + OnScreen();
        } catch (const std::exception &e) {
            failures << QString::fromUtf8(e.what());
        }
        // Messages count as failures as well: adding the group should not bring up a message box.
        failures << script.Failures << script.Messages;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

        QCOMPARE(types.size(), 15);
        // Index 12 is the thirteenth entry, matching the GroupType_LinkNo of 13 that the query
        // below expects.
        QCOMPARE(types.value(12), QStringLiteral("G/L Account"));
        QCOMPARE(caption, QStringLiteral("G/L Account Group Members: ") + name.toUpper());
        // Account 4000 is in the chart as type H, a heading, and must not be offered; the two D
        // accounts are.
        QCOMPARE(offered, (QStringList{QStringLiteral("1010  Cash In Bank"), QStringLiteral("4010  Commission Income")}));
        QCOMPARE(f.Value("select count(*) from GLAcctGroups M join Groups G on G.GroupNo = M.Groups_LinkNo "
                         "where G.Groups = :N and G.GroupType_LinkNo = 13 and M.GL_LinkNo = 4010 and G.Agency_LinkNo = 1",
                         {{"N", name.toUpper()}})
                     .toInt(),
                 1);
        // Counts the group's members without naming an account. Had 1010 been stored too, the
        // query above would still give 1 but this one would give 2.
        QCOMPARE(f.Value("select count(*) from GLAcctGroups M join Groups G on G.GroupNo = M.Groups_LinkNo "
                         "where G.Groups = :N",
                         {{"N", name.toUpper()}})
                     .toInt(),
                 1);
    }
};

QTEST_MAIN(tst_DefaultGroupsMenu)
#include "tst_DefaultGroupsMenu.moc"
