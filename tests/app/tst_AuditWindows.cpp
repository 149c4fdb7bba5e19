/*
 * Runs the login exception history window and the about box on each database engine. initTestCase
 * writes six ChangeLog rows per engine, and the expectations in loginHistory_data are worked out
 * from exactly those rows, so the two have to be changed together. A handler installed for the
 * whole run collects the controls' error messages in m_messages, which loginHistory empties before
 * it queries. The about box test does not use the shared databases but makes its own fixture, user
 * and login.
 */
#include "setup/SetupFixture.h"
#include "database/login/LoginFixture.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>

#include "app/TLoginExceptionHistoryForm.h"
#include "app/TSessionVariables.h"
#include "app/TfmAboutBoxDlg.h"
#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// The login history of the audit menu and the about box, over a two-tier
// session on each engine.
class tst_AuditWindows : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_messages;

    void Log(TSqlEngine e, qint64 No, int Agency, const QString &Action, const QString &User, int DaysAgo)
    {
        // The time is fixed at 23:30, which puts the rows close to a day boundary. The row dated
        // eight days back lies only half an hour before the seventh day back begins, so a range
        // start that is slightly too early would let it in.
        m_dbs.Exec(e,
                   QStringLiteral("insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, "
                                  "Description, Agency_LinkNo, LoginName) values "
                                  "(:No, 'System', :W, :A, -1, :D, :Ag, :U)"),
                   {{QStringLiteral("No"), No},
                    {QStringLiteral("W"), QDateTime(QDate::currentDate().addDays(-DaysAgo), QTime(23, 30))},
                    {QStringLiteral("A"), Action},
                    {QStringLiteral("D"), QStringLiteral("Invalid password for %1").arg(User)},
                    {QStringLiteral("Ag"), Agency},
                    {QStringLiteral("U"), User}});
    }

private slots:
    void initTestCase()
    {
        // With the print action out of the registry, loginHistory can expect the Print button to
        // stay hidden.
        TShellActions::Unregister(TShellActions::PrintListViewName());
        m_dbs.Create(QStringLiteral("audit"));
        // Rows 4 and 5 are decoys: the first has another LogAction, the second belongs to agency 2
        // while the session is opened for agency 1. Neither CAT nor EVE may turn up in a result.
        for (TSqlEngine e : TestDatabases::Engines()) {
            Log(e, 1, 1, QStringLiteral("LoginException"), QStringLiteral("ANN"), 1);
            Log(e, 2, 1, QStringLiteral("LoginException"), QStringLiteral("BOB"), 7);
            Log(e, 3, 1, QStringLiteral("LoginException"), QStringLiteral("ANN"), 30);
            Log(e, 4, 1, QStringLiteral("Login"), QStringLiteral("CAT"), 0);
            Log(e, 5, 2, QStringLiteral("LoginException"), QStringLiteral("EVE"), 0);
            Log(e, 6, 1, QStringLiteral("LoginException"), QStringLiteral("DAN"), 8);
        }
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_messages << Message; });
    }
    void cleanupTestCase()
    {
        // The handler captures this, so it has to be removed before the test object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }

    void loginHistory_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("clearDates");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("queryUser");
        QTest::addColumn<QString>("message");
        // The names are expected in descending order, not by date: without dates the result is
        // DAN, BOB, ANN, ANN although the oldest row, 30 days back, is one of ANN's. The default
        // range takes in the rows 1 and 7 days back and leaves out those 8 and 30 days back.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The last seven days and today, the whole of today included.
            QTest::newRow(qPrintable(n + " last week")) << e << false << QString() << "BOB,ANN"
                                                       << "All Login Names" << QString();
            QTest::newRow(qPrintable(n + " name in lower case")) << e << false << "ann"
                                                                 << "ANN"
                                                                 << "ANN" << QString();
            QTest::newRow(qPrintable(n + " no dates")) << e << true << QString() << "DAN,BOB,ANN,ANN"
                                                       << "All Login Names" << QString();
            // A name without rows is still reported as the query's user, in upper case, together
            // with the message.
            QTest::newRow(qPrintable(n + " nobody")) << e << false << "zed" << QString() << "ZED"
                                                     << "No results found for the search entered.";
        }
    }
    void loginHistory()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, clearDates);
        QFETCH(QString, name);
        QFETCH(QString, users);
        QFETCH(QString, queryUser);
        QFETCH(QString, message);
        TSetupSession session(m_dbs(engine), 1);
        TLoginExceptionHistoryForm form(nullptr, session.Connection.get());
        form.Created();
        QCOMPARE(form.ComboBoxUIDs->itemText(0), QStringLiteral("[Any]"));
        QCOMPARE(form.ComboBoxUIDs->currentIndex(), 0);
        QVERIFY(!form.btnPrint->isVisibleTo(&form));
        m_messages.clear();
        if (clearDates) {
            // Emptying both date fields removes the limits, which brings in the rows 8 and 30 days
            // old.
            form.FromDate->SetEditText(QString());
            form.ToDate->SetEditText(QString());
        }
        // For an empty name the box stays on [Any], which the form reports as "All Login Names".
        if (!name.isEmpty())
            form.ComboBoxUIDs->setEditText(name);
        form.QueryHistory();
        QStringList shown;
        TClientDataSet &ds = *form.CDSListView1->Dataset();
        // The dataset is read in its own order, so the comparison covers the sorting as well as
        // the selection.
        for (ds.First(); !ds.Eof(); ds.Next())
            shown << ds.FieldByName(QStringLiteral("UserId"))->AsString();
        QCOMPARE(shown.join(QLatin1Char(',')), users);
        QCOMPARE(form.CurrentQueryUID(), queryUser);
        QCOMPARE(m_messages.join(QLatin1Char('|')), message);
    }

    void aboutBoxLocal_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("encrypted");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " encrypted")) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " plain")) << e << false;
        }
    }
    void aboutBoxLocal()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, encrypted);
        QTemporaryDir dir;
        // Both registry roots are pointed at files in the temporary directory, so the machine's
        // own settings are neither read nor changed.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath(QStringLiteral("machine.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath(QStringLiteral("user.ini")));
        TLoginFixture fixture(engine, QStringLiteral("ABOUT"));
        fixture.AddUser(QStringLiteral("CLERK"), QStringLiteral("Right#Pass7"));
        TLoginFixture::DropUserCache();
        auto db = fixture.Session();
        TDMAppServerClient connection;
        connection.Connect(QString());
        // The client gets the database session directly, which is the two-tier case: the about box
        // must then report the access method Local and show no App Server Host row.
        connection.SetLocalDatabaseConnection(db.get());
        auto methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&connection);
        {
            const TLoginRequest r = fixture.Request(QStringLiteral("CLERK"), QStringLiteral("Right#Pass7"));
            QString sid, msg;
            // The login has to return 0 before the about box is built on these methods. For DBType
            // 0 the alias is passed as a null string.
            QCOMPARE(methods->Login(r.DBType == 0 ? QString() : r.LoginAliasName, r.DatabasePath, r.DBUsername,
                                    r.DBPassword, QStringLiteral("CLERK"), QStringLiteral("Right#Pass7"), 1,
                                    QStringLiteral("AuditTest"), 0, r.DBType, 1, r.AdminUserName, r.AdminPassword,
                                    sid, msg, {}, false, {}, {}),
                     0);
        }
        TSessionVariables vars;
        // Alias and path are made up and do not match the fixture's database, so the first row can
        // only be right if the box takes them from vars.
        vars.AliasName = QStringLiteral("BACKOFFICE");
        vars.DatabasePath = QStringLiteral("/data/backoffice.fdb");
        vars.DatabaseEncrypted = encrypted;
        TfmAboutBoxDlg dlg(nullptr, *methods, vars);
        const QStringList rows = dlg.Rows();
        QCOMPARE(rows.value(0), QStringLiteral("Database=BACKOFFICE (/data/backoffice.fdb)"));
        QVERIFY(rows.contains(QStringLiteral("App Server Access Method=Local")));
        QVERIFY(!rows.filter(QStringLiteral("App Server Host=")).size());
        QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^IB (Server|Client) Version="))).size(), 2);
        // Counts the rows that begin with IB ODS, IB Forced or IB Sweep. Firebird must give at
        // least two of them and the other engines none, while the two version rows above are
        // expected everywhere.
        const int firebirdOnly = rows.filter(QRegularExpression(QStringLiteral("^IB (ODS|Forced|Sweep)"))).size();
        if (engine == TSqlEngine::Firebird)
            QVERIFY(firebirdOnly >= 2);
        else
            QCOMPARE(firebirdOnly, 0);
        // The blank after Yes is part of the expected text; contains() compares whole rows.
        QVERIFY(rows.contains(encrypted ? QStringLiteral("Database Encrypted=Yes ") : QStringLiteral("Database Encrypted=No")));
        QCOMPARE(dlg.ValueListEditor1->rowCount(), rows.size());
        dlg.BtnCopy->click();
        // The copied text separates the rows with CR LF and has no line break after the last one.
        QCOMPARE(QApplication::clipboard()->text(), rows.join(QStringLiteral("\r\n")));
        QStringList shown;
        for (int r = 0; r < dlg.ValueListEditor1->rowCount(); ++r)
            shown << dlg.ValueListEditor1->item(r, 0)->text() + QLatin1Char('=') + dlg.ValueListEditor1->item(r, 1)->text();
        QCOMPARE(shown, rows);
        // isVisibleTo tells whether the link would show once the dialog is shown, so the check
        // works without opening the window.
        QVERIFY(!dlg.LinkVesko->isVisibleTo(&dlg));
        QVERIFY(!dlg.LinkPrivacy->isVisibleTo(&dlg));
        // The logout comes while the connection and the database session, both declared earlier,
        // still exist.
        methods->Logout();
    }
};

QTEST_MAIN(tst_AuditWindows)
#include "tst_AuditWindows.moc"
