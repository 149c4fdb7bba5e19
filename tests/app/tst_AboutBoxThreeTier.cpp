/*
 * Runs the about box against a logged-in client of an application server and checks its row list,
 * its grid and its clipboard text against each other. The set-up gives each available engine its
 * own database, user and alias, then starts one server that the test rows share. Each row logs in
 * with its engine's alias, fills the session variables by hand and builds the dialog on the
 * client's remote methods.
 */
#include "framework/ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"

#include "app/TSessionVariables.h"
#include "app/TfmAboutBoxDlg.h"
#include "app/TfrmSplash.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTableWidget>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kAboutBoxPassword = QStringLiteral("Right#Pass7");
}

// The about box of a session through the application server: the alias alone, the
// server's rows in place of the database server's, Copy giving exactly the rows shown.
class tst_AboutBoxThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), as is m_aliases, so engine values must stay 0 or 1. An engine
    // that Engines() leaves out keeps a null slot.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("ABOUT3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'About', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddUser(*f, QStringLiteral("CLERK"), kAboutBoxPassword, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Tears down in the reverse of the set-up order: the server, then the pools, and the
        // fixtures last, after what worked on their databases.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void serverRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("encrypted");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::addRow("%s encrypted", qPrintable(TestDatabases::EngineName(e))) << e << true;
            QTest::addRow("%s plain", qPrintable(TestDatabases::EngineName(e))) << e << false;
        }
    }
    void serverRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, encrypted);
        std::unique_ptr<TThreeTierServer::TClient> client =
            m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK"), kAboutBoxPassword);
        TSessionVariables vars;
        vars.AliasName = m_aliases[int(engine)];
        vars.AppServerName = QStringLiteral("backoffice-server");
        // A three-tier session knows no database path; one left over must not show.
        vars.DatabasePath = QStringLiteral("/not/shown.fdb");
        // Just this flag differs between the encrypted and plain rows; both use the same fixture
        // database.
        vars.DatabaseEncrypted = encrypted;
        TfmAboutBoxDlg dlg(nullptr, *client->Methods, vars);
        QVERIFY(dlg.frmSplash1);
        const QStringList rows = dlg.Rows();
        QCOMPARE(rows.value(0), QStringLiteral("Database=") + m_aliases[int(engine)]);
        QVERIFY(rows.value(1).startsWith(QStringLiteral("Table Version=")));
        // A version of 0.0 would pass the prefix check above, so it is ruled out separately.
        QVERIFY(rows.value(1) != QStringLiteral("Table Version=0.0"));

        // filter() keeps the row order. With a module name the rows are host, filename, version;
        // without one, host and version, so last() finds the version either way.
        const QStringList server = rows.filter(QRegularExpression(QStringLiteral("^App Server ")));
        QCOMPARE(server.value(0), QStringLiteral("App Server Host=backoffice-server"));
        const QString module = client->Methods->ModuleName();
        QCOMPARE(server.size(), module.isEmpty() ? 2 : 3);
        if (!module.isEmpty())
            QCOMPARE(server.value(1), QStringLiteral("App Server Filename=") + module);
        QCOMPARE(server.last(), QStringLiteral("App Server Version=") + client->Methods->VersionStr());
        QVERIFY(!client->Methods->VersionStr().isEmpty());
        QVERIFY(rows.filter(QRegularExpression(QStringLiteral("^IB "))).isEmpty());
        QVERIFY(!rows.contains(QStringLiteral("App Server Access Method=Local")));
        // contains() compares whole strings, so the space after Yes counts.
        QVERIFY(rows.contains(encrypted ? QStringLiteral("Database Encrypted=Yes ") : QStringLiteral("Database Encrypted=No")));

        QStringList shown;
        for (int r = 0; r < dlg.ValueListEditor1->rowCount(); ++r)
            shown << dlg.ValueListEditor1->item(r, 0)->text() + QLatin1Char('=') + dlg.ValueListEditor1->item(r, 1)->text();
        QCOMPARE(shown, rows);
        dlg.BtnCopy->click();
        // The line break stands between rows only: A=1 and B=2 give A=1\r\nB=2, with nothing after
        // the last.
        QCOMPARE(QApplication::clipboard()->text(), rows.join(QStringLiteral("\r\n")));
        client->Methods->Logout();
    }
};

QTEST_MAIN(tst_AboutBoxThreeTier)
#include "tst_AboutBoxThreeTier.moc"
