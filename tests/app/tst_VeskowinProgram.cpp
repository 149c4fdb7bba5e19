#include "app/UnattendedModes.h"
#include "controls/TShellActions.h"

#include <QDirIterator>
#include <QProcess>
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
        QTest::newRow("interface before batch")
            << admin + QStringList{"-AUTOINTERFACE", "-PRINTBATCH", "1"} << 2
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

    void version()
    {
        const TRun r = Run({"--version"});
        QCOMPARE(r.ExitCode, 0);
        QVERIFY(r.Output.startsWith("veskowin 4."));
    }
};

QTEST_GUILESS_MAIN(tst_VeskowinProgram)
#include "tst_VeskowinProgram.moc"
