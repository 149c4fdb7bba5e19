#pragma once

// One run of the program as a person uses it, for the scenario tests: an empty home folder,
// the program's first run or, with VESKO_SCENARIO_THREE_TIER set, the application server's
// administrator making a PostgreSQL database (VESKO_TEST_PG) and the program logging in to
// that server; then the login dialog, the main window and what the program writes out.

#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "database/schema/EmbeddedDatabase.h"
#include "framework/client/SessionRoutines.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/NewAgencySteps.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

#include <functional>
#include <memory>

namespace ScenarioRun
{
using namespace ShellDriver;

// The server alias of a three-tier run's database.
inline const QString kServerAlias = QStringLiteral("OFFICE");

inline bool ThreeTier()
{
    return qEnvironmentVariableIsSet("VESKO_SCENARIO_THREE_TIER");
}

// The folder that stands for the user's home, made before the application object reads it.
inline QTemporaryDir &Home()
{
    static QTemporaryDir dir;
    return dir;
}

struct TSides
{
    qint64 Debit = 0;
    qint64 Credit = 0;
};

struct TPrintedTrialBalance
{
    QMap<QString, TSides> Accounts; // by account number
    TSides Totals;
};

// An amount as the reports print it ("1,175.50", "-40.00") in cents.
inline qint64 PrintedCents(QString Text)
{
    return Text.remove(QLatin1Char(',')).remove(QLatin1Char('.')).toLongLong();
}

// The trial balance as the program writes it to a text file: each amount counts as a debit
// or a credit by the column heading it is printed under; the line of amounts without an
// account is the totals.
inline TPrintedTrialBalance ReadTrialBalance(const QString &Text)
{
    TPrintedTrialBalance result;
    int debits = -1, credits = -1;
    static const QRegularExpression amount(QStringLiteral("-?[0-9][0-9,]*\\.[0-9]{2}"));
    static const QRegularExpression account(QStringLiteral("^\\s*([0-9]{4,})\\s"));
    for (const QString &line : Text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Debits")) && line.contains(QLatin1String("Credits"))) {
            debits = int(line.indexOf(QLatin1String("Debits")));
            credits = int(line.indexOf(QLatin1String("Credits")));
            continue;
        }
        if (debits < 0)
            continue;
        TSides sides;
        bool any = false;
        for (auto it = amount.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qint64 cents = PrintedCents(m.captured());
            (qAbs(m.capturedStart() - debits) < qAbs(m.capturedStart() - credits) ? sides.Debit : sides.Credit) += cents;
            any = true;
        }
        if (!any)
            continue;
        const QRegularExpressionMatch no = account.match(line);
        if (no.hasMatch())
            result.Accounts.insert(no.captured(1), sides);
        else
            result.Totals = sides;
    }
    return result;
}

// The program, its session and, three-tier, the application server it logs in to.
class TScenarioProgram
{
public:
    explicit TScenarioProgram(QString DatabaseTag) : m_tag(std::move(DatabaseTag)) {}
    ~TScenarioProgram() { Stop(); }

    // The alias the login dialog is given: the desktop's own, or the server's.
    QString Alias() const { return ThreeTier() ? kServerAlias : ProgramStart::LocalAliasName(); }
    TMainForm &Main() { return *m_main; }

    // The first start on an empty home folder makes the database and its alias; three-tier,
    // the server's administrator makes it and starts the server.
    void FirstRun()
    {
        if (ThreeTier()) {
            MakeServerDatabase();
            return;
        }
        const QString path = EmbeddedDatabase::DefaultPath();
        QVERIFY(path.startsWith(Home().path()));
        QVERIFY(EmbeddedDatabase::Ensure(path, [] { return NewAgencySteps::kAdminPassword; }));
        QVERIFY(ProgramStart::EnsureLocalAlias(path));
        QVERIFY(QFile::exists(path));
    }

    // The server's environment: the machine settings it reads are the run's own.
    static QProcessEnvironment ServerEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESKO_ADMIN_PASSWORD"), NewAgencySteps::kAdminPassword);
        return env;
    }

    // The server's administrator: the alias in the server's machine settings, written as
    // an administrator types it (credentials in clear; the server enciphers them), then
    // the server's command that makes the database, then the server itself.
    void MakeServerDatabase()
    {
        m_pg = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        m_pg.Database = QStringLiteral("%1_%2").arg(m_tag).arg(QCoreApplication::applicationPid());
        if (TSqlConnection::DatabaseExists(m_pg))
            TSqlConnection::DropDatabase(m_pg);
        {
            QSettings machine(Home().filePath(QStringLiteral("xdg/VESKO/registry.ini")), QSettings::IniFormat);
            machine.beginGroup(QStringLiteral("Software/vesko/appserver/aliases/") + kServerAlias);
            machine.setValue(QStringLiteral("DBPath"), QStringLiteral("%1/%2:%3").arg(m_pg.Host).arg(m_pg.Port).arg(m_pg.Database));
            machine.setValue(QStringLiteral("DBType"), QStringLiteral("POSTGRESQL"));
            machine.setValue(QStringLiteral("Username"), m_pg.User);
            machine.setValue(QStringLiteral("Password"), m_pg.Password);
            machine.setValue(QStringLiteral("AdminUsername"), m_pg.User);
            machine.setValue(QStringLiteral("AdminPassword"), m_pg.Password);
            machine.endGroup();
            machine.sync();
            QCOMPARE(machine.status(), QSettings::NoError);
        }
        QProcess create;
        create.setProcessEnvironment(ServerEnvironment());
        create.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--create-database"), kServerAlias});
        QVERIFY(create.waitForFinished(120000));
        const QString said = QString::fromUtf8(create.readAllStandardOutput() + create.readAllStandardError());
        QVERIFY2(create.exitStatus() == QProcess::NormalExit && create.exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("Setting up the agency...")), qPrintable(said));
        // Made once: a second run leaves the agency alone.
        create.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--create-database"), kServerAlias});
        QVERIFY(create.waitForFinished(120000));
        const QString again = QString::fromUtf8(create.readAllStandardError());
        QCOMPARE(create.exitCode(), 1);
        QVERIFY2(again.contains(QLatin1String("already has an agency")), qPrintable(again));

        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            freePort = probe.serverPort();
        }
        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(ServerEnvironment());
        m_server->start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--port"), QString::number(freePort),
                                                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        QByteArray seen;
        static const QRegularExpression port(QStringLiteral("listening on port ([0-9]+)"));
        while (!port.match(QString::fromUtf8(seen)).hasMatch() && m_server->waitForReadyRead(20000))
            seen += m_server->readAllStandardOutput();
        const QRegularExpressionMatch m = port.match(QString::fromUtf8(seen));
        QVERIFY2(m.hasMatch(), qPrintable(QString::fromUtf8(seen + m_server->readAllStandardError())));
        m_serverAddress = QStringLiteral("127.0.0.1:") + m.captured(1);
    }

    // Logs out, stops the server and drops its database.
    void Stop()
    {
        LogOut();
        if (m_server) {
            m_server->terminate();
            if (!m_server->waitForFinished(30000))
                m_server->kill();
            m_server.reset();
        }
        if (!m_pg.Database.isEmpty() && TSqlConnection::DatabaseExists(m_pg))
            TSqlConnection::DropDatabase(m_pg);
        m_pg.Database.clear();
    }

    // Runs Steps with the shared driver and fails with what went wrong; what the program said
    // meanwhile is written to the log and, when Said is given, kept there.
    static void Step(const std::function<void(QStringList *)> &Steps, QStringList *Said = nullptr)
    {
        QStringList said;
        QString failure;
        try {
            Steps(&said);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        for (const QString &m : std::as_const(said))
            qInfo("the program said: %s", qPrintable(m));
        if (Said)
            *Said << said;
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Runs Action (a click that opens modal windows) with Script answering them.
    static void Run(TModalScript &Script, const std::function<void()> &Action, QStringList *Said = nullptr)
    {
        Step([&](QStringList *S) { NewAgencySteps::Run(Script, Action, S); }, Said);
    }

    // Runs Steps (clicks and typing, in whatever windows they open) with Script watching the
    // modal windows.
    static void Drive(TModalScript &Script, const std::function<void()> &Steps, QStringList *Said = nullptr)
    {
        Step([&](QStringList *S) { NewAgencySteps::Drive(Script, Steps, S); }, Said);
    }

    // Logs in through the login dialog as User, in a main window of its own.
    void LogIn(const QString &User, const QString &Password)
    {
        m_main = std::make_unique<TMainForm>();
        QStringList arguments{QStringLiteral("veskowin")};
        if (ThreeTier())
            arguments << QStringLiteral("-APPSERVER") << m_serverAddress;
        m_session = std::make_unique<TDataModule1>(arguments);
        // As the program starts: the command line read into the session.
        m_session->SetCommandLineParams(arguments.mid(1));
        ProgramStart::ConnectMainForm(*m_main, *m_session);
        m_main->show();
        int code = 0;
        Step([&](QStringList *Said) { code = NewAgencySteps::LogIn(*m_main, *m_session, User, Password, Said, Alias()); });
        QCOMPARE(code, -1);
        QCOMPARE(TSessionVariables::Current().LoginName, User);
    }

    void LogOut()
    {
        if (m_session)
            m_session->ExecuteLogout();
        m_main.reset();
        m_session.reset();
    }

    // Closes every window but the main window: a step that failed half-way leaves none
    // behind for the next one.
    // A window that asks before it closes is told not to keep its changes.
    void CloseWindows()
    {
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != m_main.get() && !qobject_cast<QMenu *>(w))
                open << w;
        for (const QPointer<QWidget> &w : std::as_const(open))
            if (w && w->isVisible())
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        WaitUntil([&] {
            for (const QPointer<QWidget> &w : std::as_const(open))
                if (w && w->isVisible())
                    return false;
            return true;
        });
    }

    // Item's report window, its criteria as offered, exported "As PDF" from the window's own
    // menu: the PDF's title and the text of all its pages. A window that writes one file per
    // document (Several) asks for their folder instead of a file name.
    void PrintedAsPdf(const QString &Item, const QString &Window, bool Several, QString &Title, QString &Text)
    {
        const QString folder = Home().filePath(Item);
        QVERIFY(QDir().mkpath(folder));
        TModalScript script;
        if (Several) {
            script.Then(QStringLiteral("TfmSaveReportsDlg"), [&folder](QWidget *D) {
                Type(D, QStringLiteral("Edit1"), folder);
                Click(D, QStringLiteral("OkButton"));
            });
        } else {
            script.Then(QStringLiteral("QFileDialog"), [&folder, &Item](QWidget *D) {
                Type(D, QStringLiteral("fileNameEdit"), folder + QLatin1Char('/') + Item + QStringLiteral(".pdf"));
                Click(D, QStringLiteral("Save"));
            });
        }
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        const auto written = [&folder] { return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files); };
        Drive(script, [&] {
            TriggerMenu(Main(), Item);
            QWidget *report = WaitForWindow(Window);
            auto *asPdf = report->findChild<QAction *>(QStringLiteral("FileAsPDF"));
            if (!asPdf)
                throw EDriveFailure("no Export > To File > As PDF");
            asPdf->trigger();
            if (!script.Done() || written().isEmpty())
                throw EDriveFailure(("the report was not saved; on screen: " + OnScreen()).toStdString());
            report->close();
        });
        if (QTest::currentTestFailed())
            return;
        const QStringList files = written();
        QCOMPARE(files.size(), 1);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(QDir(folder).filePath(files.first()));
        QVERIFY(doc && doc->numPages() >= 1);
        Title = doc->info(QStringLiteral("Title"));
        Text.clear();
        for (int i = 0; i < doc->numPages(); ++i)
            Text += doc->page(i)->text(QRectF()).simplified() + QLatin1Char(' ');
    }

    // Item's report window exported "As Text" from the window's own menu; the text written.
    QString PrintedAsText(const QString &Item, const QString &Window, const std::function<void(QWidget *)> &Criteria = {})
    {
        const QString file = Home().filePath(Item + QStringLiteral(".txt"));
        QFile::remove(file);
        TModalScript script;
        script.Then(QStringLiteral("QFileDialog"), [&file](QWidget *D) {
            Type(D, QStringLiteral("fileNameEdit"), file);
            Click(D, QStringLiteral("Save"));
        });
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), Item);
            QWidget *report = WaitForWindow(Window);
            if (Criteria)
                Criteria(report);
            auto *asText = report->findChild<QAction *>(QStringLiteral("FileAsText"));
            if (!asText)
                throw EDriveFailure("no Export > To File > As Text");
            asText->trigger();
            if (!script.Done() || !QFile::exists(file))
                throw EDriveFailure(("the report was not saved; on screen: " + OnScreen()).toStdString());
            report->close();
        });
        QFile text(file);
        if (!text.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(text.readAll());
    }

    // What the program stored, read beside the running session.
    QList<QVariantList> Stored(const QString &Sql, const QVariantMap &Params = {})
    {
        auto c = TSqlConnection::Open(ThreeTier() ? m_pg : TSqlConnectParams::EmbeddedFirebird(EmbeddedDatabase::DefaultPath()));
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectRows(Sql, Params);
    }

private:
    QString m_tag;
    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<TDataModule1> m_session;
    std::unique_ptr<QProcess> m_server;
    QString m_serverAddress;
    TSqlConnectParams m_pg;
};
} // namespace ScenarioRun
