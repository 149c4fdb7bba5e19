#include "app/UnattendedModes.h"
#include "controls/TShellActions.h"
#include "platform/sql/TSqlConnection.h"
#include "support/HttpTestServer.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kAdminPassword = QStringLiteral("Adm1n#Start");
}

// The desktop program run unattended, as a script runs it: no display, its
// own embedded database, the outcome in its exit code and its log.
class tst_VeskowinProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct TRun
    {
        int ExitCode = -1;
        QString Log;
        QString Output;
    };

    TRun Run(const QStringList &Args)
    {
        const QString logs = m_dir.filePath("tmp");
        QDir(logs).removeRecursively();
        QDir().mkpath(logs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without a display the program must choose none itself.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", m_dir.path());
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_CONFIG_DIRS", m_dir.filePath("xdg"));
        env.insert("TMPDIR", logs);
        env.insert("VESKO_ADMIN_PASSWORD", kAdminPassword);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(VESKO_VESKOWIN_EXE), Args);
        TRun r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        r.Output = QString::fromLocal8Bit(p.readAll());
        r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        QDirIterator it(logs, {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                r.Log += QString::fromLatin1(f.readAll());
        }
        return r;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void unattended_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("notLogged");
        const QStringList admin{"-DEBUG", "-USERNAME", "admin", "-PASSWORD", kAdminPassword, "-ALIAS", "vesko"};
        // The first run also creates the database and its alias.
        const bool batches = TShellActions::Has(UnattendedModes::BatchReportAction());
        // No batch 1 is stored: the run fails, and says why.
        QTest::newRow("batch not stored")
            << admin + QStringList{"-PRINTBATCH", "1"} << 2
            << QStringList{"Login Complete.", "Starting Auto Batch Report Processing: 1",
                           batches ? "Error Loading Batch Report" : "Batch Report Processing Is Not Available In This Program",
                           "-PASSWORD <XXXX> -ALIAS vesko"}
            << QStringList{kAdminPassword};
        QTest::newRow("wrong password of two words")
            << QStringList{"-DEBUG", "-USERNAME", "admin", "-PASSWORD", "not it", "-ALIAS", "vesko", "-PRINTBATCH", "1"}
            << 1 << QStringList{"Login Failed: Invalid Username/Password", "-PASSWORD <XXXX> -ALIAS"}
            << QStringList{"not it", "Starting Auto Batch"};
        QTest::newRow("no alias") << QStringList{"-DEBUG", "-USERNAME", "admin", "-PASSWORD", kAdminPassword,
                                                 "-EMAILBATCH", "1", "ap@x.example"}
                                  << 1 << QStringList{"Login Failed: Alias not specified"}
                                  << QStringList{"Starting Auto Batch"};
        // The first run's administrator holds the card rights the interface asks for.
        const bool interfaces = TShellActions::Has(UnattendedModes::AutoInterfaceAction());
        QTest::newRow("interface before batch")
            << admin + QStringList{"-AUTOINTERFACE", "-PRINTBATCH", "1"} << (interfaces ? 0 : 2)
            << QStringList{"Starting Auto Interface Processing"} << QStringList{"Starting Auto Batch"};
    }

    void unattended()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, notLogged);
        const TRun r = Run(args);
        QVERIFY2(r.ExitCode == exitCode, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.ExitCode).arg(r.Output, r.Log)));
        for (const QString &line : logged)
            QVERIFY2(r.Log.contains(line), qPrintable(line + "\n" + r.Log));
        for (const QString &line : notLogged)
            QVERIFY2(!r.Log.contains(line), qPrintable(line));
    }

    // The interface tasks against the database the runs above made: a file
    // imported into the pending list and deleted, then the pending records
    // processed by a user with the card rights, the run's log stored.
    void interfaceTasks()
    {
        if (!TShellActions::Has(UnattendedModes::AutoInterfaceAction()))
            QSKIP("interface processing is not part of this program");
        const QStringList admin{"-DEBUG", "-USERNAME", "admin", "-PASSWORD", kAdminPassword, "-ALIAS", "vesko"};
        const QString db = m_dir.filePath("data/VESKO/veskowin/vesko.fdb");
        // The first run's administrator holds the card rights: with nothing pending the run
        // goes through (and the first run makes the database).
        TRun r = Run(admin + QStringList{"-AUTOINTERFACE"});
        QVERIFY2(r.ExitCode == 0, qPrintable(r.Output + r.Log));
        QVERIFY2(!r.Log.contains("Access Denied"), qPrintable(r.Log));
        QVERIFY(QFileInfo::exists(db));
        auto query = [&db](const QString &Sql) {
            auto c = TSqlConnection::Open(TSqlConnectParams::EmbeddedFirebird(db));
            auto t = c->StartTransaction();
            const QVariant v = Sql.startsWith("select") ? t->SelectValue(Sql) : QVariant(t->Execute(Sql));
            t->Commit();
            return v;
        };
        // Without the card rights the run is refused.
        const QString cardRights = QStringLiteral(
            "update UserSecurityItem set FieldIntValue=%1 where FieldNo1 in (5400, 5401) and UserProfile_LinkNo in "
            "(select UserProfileNo from UserProfile where LoginName='ADMIN')");
        QCOMPARE(query(cardRights.arg(0)).toInt(), 2);
        r = Run(admin + QStringList{"-AUTOINTERFACE"});
        QCOMPARE(r.ExitCode, 2);
        QVERIFY2(r.Log.contains("Access Denied, User Permission Setting"), qPrintable(r.Log));
        query(cardRights.arg(1));
        const QString file = m_dir.filePath("import.txt");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0\t501\t\t060126\tACME CORP\tACME\t\tLOC501\t\t\t9\t0\r\n"
                    "1\t0\t0\tSMITH/ANN\t\t\t\t\t10800\r\n");
        }
        r = Run(admin + QStringList{"-INTERFACEFROMFILE", file});
        QVERIFY2(r.ExitCode == 0, qPrintable(r.Output + r.Log));
        QVERIFY2(r.Log.contains("Records Imported: 1"), qPrintable(r.Log));
        QVERIFY2(r.Log.contains("Interface Import File Deleted: " + file), qPrintable(r.Log));
        QVERIFY(!QFileInfo::exists(file));

        r = Run(admin + QStringList{"-AUTOINTERFACE"});
        QVERIFY2(r.ExitCode == 0, qPrintable(r.Output + r.Log));
        QVERIFY2(r.Log.contains("Starting Auto Interface Processing"), qPrintable(r.Log));
        QVERIFY2(r.Log.contains("1 Records Processed"), qPrintable(r.Log));
        QCOMPARE(query("select count(*) from Interface_Text where IF_Type=4").toInt(), 1);
        // Branch 9 does not exist: the record stays with its message.
        QCOMPARE(query("select Process_ErrorMsg from Interface_Text where IF_Type=1").toString(),
                 QStringLiteral("Invalid Branch Number: 9"));
    }

    // An unattended run looks for maintenance updates of the program before it logs in,
    // asking the update server named on the command line and showing nothing; the switch
    // that skips the check asks nothing.
    void unattendedUpdateCheck_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("checked before the login") << false;
        QTest::newRow("skipped by the switch") << true;
    }
    void unattendedUpdateCheck()
    {
        QFETCH(bool, skip);
        THttpTestServer server;
        const QString url = QString::fromLatin1(server.BaseUrl()) + QStringLiteral("/upd");
        QStringList args{"-DEBUG", "-USERNAME", "admin", "-PASSWORD", kAdminPassword, "-ALIAS", "vesko",
                         "-PRINTBATCH", "1", "-UPDATECHECKURL", url, "-FORCEUPDATECHECK"};
        if (skip)
            args << "-SKIPUPDATECHECK";
        const TRun r = Run(args);
        QVERIFY2(r.ExitCode == 2, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.ExitCode).arg(r.Output, r.Log)));
        QStringList asked;
        for (const THttpTestServer::TRequest &q : server.Requests())
            asked << QString::fromLatin1(q.target);
        if (skip) {
            QCOMPARE(asked, QStringList());
            QVERIFY2(!r.Log.contains("Checking for Update"), qPrintable(r.Log));
            return;
        }
        // The maintenance manifest of the program's own major and minor version.
        QVERIFY2(asked.filter(QRegularExpression("^/upd/veskowin/4/[0-9]{2}/filename\\.txt$")).size() == 1,
                 qPrintable(asked.join('\n')));
        QVERIFY2(asked.filter(QRegularExpression("(minor|beta)filename")).isEmpty(), qPrintable(asked.join('\n')));
        const qsizetype checked = r.Log.indexOf("Checking for Update for");
        const qsizetype login = r.Log.indexOf("Login Complete.");
        QVERIFY2(checked >= 0 && login > checked, qPrintable(r.Log));
    }

    // After all the runs above, first run included: the desktop program wrote
    // only to the user's own settings, never to the machine-wide ones.
    void machineSettingsUntouched()
    {
        QVERIFY(QFileInfo::exists(m_dir.filePath("config/VESKO/registry.ini")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("xdg/VESKO/registry.ini")));
    }

    void version()
    {
        const TRun r = Run({"--version"});
        QCOMPARE(r.ExitCode, 0);
        QVERIFY(r.Output.startsWith("veskowin 4."));
    }
};

QTEST_GUILESS_MAIN(tst_VeskowinProgram)
#include "tst_VeskowinProgram.moc"
