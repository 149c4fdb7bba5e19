/*
 * Exercises TUpdateCheck from reading a manifest to unpacking a package, with the network, the
 * clock and the program version under the test's control. Serve places manifests and packages on a
 * loopback server, Check builds a checker that points at it, and a test then asks for an update or
 * answers its prompt through callbacks. Time passes by changing m_now, which the checkers made by
 * Check read through their Now callback, so a snooze or release date can be stepped over on a live
 * object. The server, the settings file and the temporary folder are shared by the whole class, so
 * tests set the routes they rely on and undo settings that would affect later ones.
 */
#include "app/TUpdateCheck.h"
#include "app/TfmPromptUpdateSnoozeDlg.h"
#include "platform/RegistryStore.h"
#include "foundation/zip/ZipProcs.h"
#include "support/HttpTestServer.h"
#include "reporting/layout/ModalDriver.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Needed so that a TVersion can be stored in a data column and fetched again by QFETCH.
Q_DECLARE_METATYPE(TUpdateCheck::TVersion)

// The update check against a loopback server the test starts: manifests,
// release gates, snooze, the prompt and verified downloads.
class tst_UpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One server serves the whole class and nothing here takes a route away, so a path set by one
    // test may still answer in a later one unless that test sets it again.
    std::unique_ptr<THttpTestServer> m_server;
    // The checkers' idea of the present. Tests that move it put the old value back, since later
    // tests and rows start from the same moment.
    QDateTime m_now{QDate(2026, 5, 4), QTime(10, 0)};

    QString Url() const { return QString::fromLatin1(m_server->BaseUrl()) + QStringLiteral("/upd/"); }
    // Path is relative to the "/upd/" root that Url hands to the checker. Serving the same path
    // again gives it the new body.
    void Serve(const QByteArray &Path, const QByteArray &Body, int Status = 200)
    {
        m_server->SetRoute("/upd/" + Path, THttpTestServer::TRoute(Status, Body));
    }
    // Now captures this and not the time itself, so a later change of m_now reaches a checker that
    // already exists. OpenServer comes last, when the folders and callbacks are in place.
    std::unique_ptr<TUpdateCheck> Check(const TUpdateCheck::TVersion &Version)
    {
        auto c = std::make_unique<TUpdateCheck>();
        c->Now = [this] { return m_now; };
        c->FileVersion = [Version](const QString &) { return Version; };
        c->ProgramBaseName = QStringLiteral("veskotest");
        c->TempFolder = m_dir.filePath(QStringLiteral("tmp"));
        // A folder this class does not create; the tests that really unpack a package point
        // InstallerFolder at the built installer program instead.
        c->InstallerFolder = m_dir.filePath(QStringLiteral("none"));
        QDir().mkpath(c->TempFolder);
        c->OpenServer(Url());
        return c;
    }
    static QByteArray Sha(const QByteArray &Data)
    {
        return QCryptographicHash::hash(Data, QCryptographicHash::Sha256).toHex();
    }

private slots:
    void initTestCase()
    {
        // Comes before any checker exists, so what the checks keep under the current user lands in
        // a temporary file and not in the settings of whoever runs the tests.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        m_server = std::make_unique<THttpTestServer>();
    }

    void versions_data()
    {
        QTest::addColumn<TUpdateCheck::TVersion>("app");
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("feature");
        QTest::addColumn<bool>("newer");
        const TUpdateCheck::TVersion m{5, 3, 2, 10}, f{5, 3, 9, 9};
        QTest::newRow("maintenance build") << m << "App_5.3.2.11.zip" << false << true;
        QTest::newRow("maintenance same") << m << "App_5.3.2.10.zip" << false << false;
        QTest::newRow("maintenance release") << m << "App_5.3.3.0.ZIP" << false << true;
        QTest::newRow("maintenance minor") << m << "App_5.4.0.0.zip" << false << false;
        QTest::newRow("maintenance major") << m << "App_6.0.0.0.zip" << false << false;
        // The version itself would be newer; the ending alone rules the package out. The row
        // before last in upper case shows that the ending is matched without regard to case.
        QTest::newRow("maintenance no zip") << m << "App_5.3.2.11.exe" << false << false;
        QTest::newRow("feature minor") << f << "App_5.4.0.0.zip" << true << true;
        QTest::newRow("feature build") << f << "App_5.3.9.10.zip" << true << false;
        QTest::newRow("feature major") << f << "App_6.0.0.0.zip" << true << false;
    }
    void versions()
    {
        QFETCH(TUpdateCheck::TVersion, app);
        QFETCH(QString, package);
        QFETCH(bool, feature);
        QFETCH(bool, newer);
        QString name, version;
        TUpdateCheck::TVersion p{};
        TUpdateCheck::ParseUpdateFilename(package, name, version, p);
        QCOMPARE(TUpdateCheck::IsNewer(app, p, feature), newer);
    }

    // The gate compares the manifest's release date with the checker's clock. Priority 0 waits
    // seven full days, so day 6 is refused and day 7 accepted, priority 1 is let through on the
    // release day, and priority 5 is still refused after 30 days.
    void releaseGate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<bool>("offered");
        const QString today = m_now.date().toString(Qt::ISODate);
        // There is no month 31, so no date can be read, and the update is offered at once instead
        // of being held back.
        QTest::newRow("unreadable date") << "31/31/31" << 0 << 0 << true;
        QTest::newRow("priority 0, same day") << today << 0 << 0 << false;
        QTest::newRow("priority 0, six days") << today << 0 << 6 << false;
        QTest::newRow("priority 0, seven days") << today << 0 << 7 << true;
        QTest::newRow("priority 1, same day") << today << 1 << 0 << true;
        QTest::newRow("priority 5") << today << 5 << 30 << false;
    }
    void releaseGate()
    {
        QFETCH(QString, date);
        QFETCH(int, priority);
        QFETCH(int, daysLater);
        QFETCH(bool, offered);
        Serve("App/5/03/filename.txt", "ReleaseDate=" + date.toLatin1() + "\r\nApp_5.3.2.11.zip\r\n");
        auto c = Check({5, 3, 2, 10});
        const QDateTime saved = m_now;
        // The clock moves after the checker was built, and the manifest's date stays on the
        // original day, so daysLater is the age of the release.
        m_now = m_now.addDays(daysLater);
        TDownloadFile f;
        f.AppName = QStringLiteral("/opt/App.exe");
        const bool got = c->CheckForUpdate(f, priority, false, false);
        QCOMPARE(got, offered);
        m_now = saved;
    }

    void redirect()
    {
        Serve("App/5/betafilename.txt", "ReleaseNotesURL=notes\r\nRedirectURL=sub/\r\nApp_9.9.9.9.zip\r\n");
        Serve("App/5/sub/filename.txt", "RedirectURL=other/\r\nApp_5.4.0.0.zip\r\n");
        Serve("App/5/sub/other/filename.txt", "App_5.9.0.0.zip\r\n");
        auto c = Check({5, 3, 9, 9});
        TDownloadFile f;
        f.AppName = QStringLiteral("/opt/App.exe");
        QVERIFY(c->CheckForUpdate(f, 9, false, true));
        QCOMPARE(f.DownloadFilename, QStringLiteral("App_5.4.0.0.zip"));
        // The download address has to follow the redirect too, because the package lies beside the
        // manifest that named it.
        QVERIFY(f.DownloadURL.endsWith(QStringLiteral("upd/App/5/sub/")));
        QCOMPARE(f.ReleaseNotesURL, QStringLiteral("notes"));
    }

    // The limits are tested in hours: a week is 168, so 167 is still held back and 169 is due.
    void snooze_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hoursLater");
        QTest::addColumn<bool>("due");
        QTest::newRow("week, six days") << 7 << 6 * 24 << false;
        QTest::newRow("week, seven days less a minute") << 7 << 7 * 24 - 1 << false;
        QTest::newRow("week, seven days and an hour") << 7 << 7 * 24 + 1 << true;
        QTest::newRow("day, an hour") << 1 << 1 << false;
        QTest::newRow("day, a day and an hour") << 1 << 25 << true;
    }
    void snooze()
    {
        QFETCH(int, days);
        QFETCH(int, hoursLater);
        QFETCH(bool, due);
        auto c = Check({5, 3, 2, 10});
        c->SnoozeUpdateCheck(days);
        const QDateTime saved = m_now;
        m_now = m_now.addSecs(qint64(hoursLater) * 3600);
        // The same checker that set the snooze is asked again after the clock has moved, so the
        // length is measured from the moment of snoozing.
        QCOMPARE(c->IsUpdateCheckDue(true), due);
        m_now = saved;
    }

    // The numbers are what the dialog's Result gives and CheckForUpdates passes on: -1 for closing
    // it, 2 for next week, 3 for opting out of beta versions.
    void promptChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("optOut");
        QTest::newRow("cancel skips the application pass") << "cancel" << -1 << false;
        QTest::newRow("never again") << "optout" << 3 << true;
        QTest::newRow("next week") << "week" << 2 << false;
    }
    void promptChoices()
    {
        QFETCH(QString, choice);
        QFETCH(int, result);
        QFETCH(bool, optOut);
        // An installer and a program update are both on the server.
        Serve("installupdates/5/betafilename.txt", "installupdates_5.9.0.0.zip\r\n");
        Serve("App/5/betafilename.txt", "App_5.9.0.0.zip\r\n");
        auto c = Check({5, 3, 2, 10});
        // The prompt under test belongs to the beta path, so an opt-out must not be in force when
        // the check starts.
        c->SetBetaOptOut(false);
        QStringList titles;
        c->PromptCallback = [&](const QString &Title, const QString &Body, const QString &Caption, const QString &,
                                bool AllowSnooze, bool AllowOptOut, const QColor &Colour) {
            titles << Title;
            TfmPromptUpdateSnoozeDlg dlg(nullptr, Title, Body, Caption, QString(), AllowSnooze, AllowOptOut, Colour);
            // exec blocks, so the answer is queued first and runs once the dialog's own event loop
            // has started. With the dialog as context object, the queued call cannot outlive it.
            QTimer::singleShot(0, &dlg, [&] {
                if (choice == QLatin1String("cancel"))
                    dlg.reject();
                else if (choice == QLatin1String("optout")) {
                    Q_ASSERT(dlg.MenuOptOut->isVisible());
                    dlg.MenuOptOut->trigger();
                } else
                    dlg.MenuNextWeek->trigger();
            });
            dlg.exec();
            return dlg.Result();
        };
        QCOMPARE(c->CheckForUpdates(QStringLiteral("/opt/App.exe"), Url(), false, true, 9, false, QStringLiteral("O"),
                                    QString()),
                 result);
        // Two updates are on the server but one title is expected: after any of these three
        // answers to the installer's prompt the application is not asked about.
        QCOMPARE(titles, QStringList{QStringLiteral("Beta Updates Available")});
        QCOMPARE(c->GetBetaOptOut(), optOut);
        // Put back because the opt-out is a lasting setting, and the next row and later tests
        // expect beta updates to be on.
        c->SetBetaOptOut(false);
    }

    // The two failures end at different points: a cancel stops the transfer on the way, while a
    // wrong checksum is noticed only when the whole package can be hashed. In neither case may a
    // file remain in the temporary folder.
    void download_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("goodSum");
        QTest::addColumn<QString>("error");
        QTest::newRow("complete") << false << true << QString();
        QTest::newRow("cancelled") << true << true << "Download Cancelled";
        QTest::newRow("wrong checksum") << false << false
                                        << "The downloaded update App_5.3.2.11.zip is damaged (checksum mismatch) and "
                                           "was not installed";
    }
    void download()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, goodSum);
        QFETCH(QString, error);
        QByteArray package(5 * 1024 * 1024, '\0');
        // Gives the bytes 0, 31, 62 and so on, repeating every 251 bytes. That period does not
        // divide a power-of-two block size, so blocks that were lost or swapped would alter the
        // checksum.
        for (int i = 0; i < package.size(); ++i)
            package[i] = char(i * 31 % 251);
        Serve("App/5/03/App_5.3.2.11.zip", package);
        auto c = Check({5, 3, 2, 10});
        qint64 seen = 0;
        int reports = 0;
        // The cancel waits until some bytes have arrived, so it tests breaking off a running
        // transfer and not one that has yet to begin.
        c->ProgressCallback = [&](const QString &, bool &Cancel, qint64 SoFar, qint64) {
            ++reports;
            seen = SoFar;
            Cancel = cancel && SoFar > 0;
        };
        TDownloadFile f;
        f.DownloadURL = QStringLiteral("/upd/App/5/03/");
        f.DownloadFilename = QStringLiteral("App_5.3.2.11.zip");
        f.SHA256 = goodSum ? QString::fromLatin1(Sha(package)) : QString::fromLatin1(Sha("other"));
        QString folder, raised;
        // The error text is caught and compared, not merely expected, so that a successful row can
        // use the same check with an empty string.
        try {
            c->DownloadUpdate(f, folder);
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, error);
        QVERIFY(reports > 0);
        const QString target = QDir(c->TempFolder).filePath(f.DownloadFilename);
        QCOMPARE(QFile::exists(target), error.isEmpty());
        // The last progress report has to reach the full size; a cancelled transfer has no fixed
        // count to compare with.
        if (error.isEmpty())
            QCOMPARE(seen, qint64(package.size()));
        QFile::remove(target);
    }

    // A package the manifest gives no checksum for is never downloaded;
    // the whole check tells the user.
    void noChecksumTold()
    {
        // An empty manifest offers nothing, which leaves the application's package as the only
        // thing this check can stumble over.
        Serve("installupdates/5/04/filename.txt", "");
        Serve("App/5/04/filename.txt", "App_5.4.0.1.zip\r\n");
        auto c = Check({5, 4, 0, 0});
        QStringList told;
        c->MessageCallback = [&](const QString &Text, const QString &Caption, bool) {
            told << Caption + QStringLiteral(": ") + Text;
            return true;
        };
        // The result is 0 although nothing was installed; the refusal reaches the user through
        // MessageCallback alone, so the text is checked separately.
        QCOMPARE(c->CheckForUpdates(QStringLiteral("/opt/App.exe"), Url(), false, true, 9, false, QString(), QString()),
                 0);
        QCOMPARE(told, QStringList{QStringLiteral(
                           "Installation Error: The update App_5.4.0.1.zip has no checksum and was not installed")});
    }

    // The installer program unpacks over a writable folder and answers 5,
    // told to the user, for one it cannot write.
    void installer_data()
    {
        // Each row unpacks into a folder of its own, so an App.txt from an earlier row cannot make
        // a later one pass.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "app" << QString() << QString();
        QTest::newRow("register group skipped") << "app2" << "RegisterProc" << QString();
        QTest::newRow("folder missing") << "missing/deeper" << QString()
                                        << "The update could not be installed: the program's folder is not writable. "
                                           "Ask your administrator to install it.";
    }
    void installer()
    {
        QFETCH(QString, folder);
        QFETCH(QString, extra);
        QFETCH(QString, error);
        const QString pkg = m_dir.filePath(QStringLiteral("App_5.3.2.11.zip"));
        QFile z(pkg);
        QVERIFY(z.open(QIODevice::WriteOnly));
        z.write(ZipProcs::ZipStreamToArchive("new program", QStringLiteral("App.txt")));
        // Closed by hand because the installer program opens the package by name, and buffered
        // data has to be on disk by then.
        z.close();
        const QString target = m_dir.filePath(folder);
        // For the failing row the folder is deliberately left out; a target that does not exist is
        // the case of a folder that cannot be written.
        if (error.isEmpty())
            QDir().mkpath(target);
        // Built directly and not through Check: running the installer on a local package needs no
        // server, clock or version.
        TUpdateCheck c;
        c.InstallerFolder = QStringLiteral(VESKO_INSTALLUPDATES_DIR);
        QStringList args{pkg, target + QLatin1Char('/')};
        if (!extra.isEmpty())
            args << extra << QStringLiteral("Proc1");
        QString raised;
        try {
            QCOMPARE(c.RunInstallUpdates(args), 0);
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, error);
        QFile out(QDir(target).filePath(QStringLiteral("App.txt")));
        // After an error the target must not hold the file either, so a failure cannot pass for a
        // finished installation.
        QCOMPARE(out.exists(), error.isEmpty());
        if (error.isEmpty()) {
            QVERIFY(out.open(QIODevice::ReadOnly));
            QCOMPARE(out.readAll(), QByteArray("new program"));
        }
    }

    // The prompt's own buttons: "Remind Me Tomorrow" and "Remind Me Next Week" hold
    // the next check back for a day or a week, counted on the check's clock.
    void snoozeThroughThePrompt_data()
    {
        // "Tomorrow" is tried at 1 and 25 hours, on both sides of the 24 hour limit, and next week
        // at 144, 167 and 169 hours, around 168.
        QTest::addColumn<bool>("nextWeek");
        QTest::addColumn<int>("hoursLater");
        QTest::addColumn<bool>("due");
        QTest::newRow("tomorrow, an hour later") << false << 1 << false;
        QTest::newRow("tomorrow, a day and an hour later") << false << 25 << true;
        QTest::newRow("next week, six days later") << true << 6 * 24 << false;
        QTest::newRow("next week, seven days less a minute") << true << 7 * 24 - 1 << false;
        QTest::newRow("next week, seven days and an hour") << true << 7 * 24 + 1 << true;
    }
    void snoozeThroughThePrompt()
    {
        QFETCH(bool, nextWeek);
        QFETCH(int, hoursLater);
        QFETCH(bool, due);
        Serve("installupdates/5/03/filename.txt", "");
        Serve("App/5/03/filename.txt", "App_5.3.2.11.zip\r\nSHA256=" + Sha("package") + "\r\n");
        auto c = Check({5, 3, 2, 10});
        c->PromptCallback = PromptUpdate;
        // Registered before the check because CheckForUpdates does not return while the dialog is
        // open. The button and the menu item are worked as a user would, so the dialog's own
        // wiring is part of the test.
        WhenModal<TfmPromptUpdateSnoozeDlg>([nextWeek](TfmPromptUpdateSnoozeDlg *D) {
            if (nextWeek)
                D->MenuNextWeek->trigger();
            else
                D->ButtonSnooze->click();
        });
        QCOMPARE(c->CheckForUpdates(QStringLiteral("/opt/App.exe"), Url(), false, true, 9, false, QString(), QString()),
                 nextWeek ? 2 : 1);
        const QDateTime saved = m_now;
        m_now = m_now.addSecs(qint64(hoursLater) * 3600);
        int prompts = 0;
        // From here on the prompt only counts itself, so the second check shows whether it got as
        // far as asking.
        c->PromptCallback = [&](const QString &, const QString &, const QString &, const QString &, bool, bool,
                                const QColor &) {
            ++prompts;
            return -1;
        };
        const int again =
            c->CheckForUpdates(QStringLiteral("/opt/App.exe"), Url(), false, false, 9, false, QString(), QString());
        m_now = saved;
        QCOMPARE(prompts, due ? 1 : 0);
        // Both outcomes give -1: a check held back by the snooze returns it, and so does a prompt
        // answered with -1. Only the prompt count above tells them apart.
        QCOMPARE(again, -1);
        // Lifts the snooze again, so that a check in a later test is not held back by it.
        c->SnoozeUpdateCheck(0);
    }

    // An unattended run installs a verified update and restarts nothing; an
    // interactive one that asks no question restarts.
    void installWithoutRestart_data()
    {
        QTest::addColumn<bool>("noRestart");
        QTest::addColumn<int>("restarts");
        QTest::newRow("unattended") << true << 0;
        QTest::newRow("interactive") << false << 1;
    }
    void installWithoutRestart()
    {
        QFETCH(bool, noRestart);
        QFETCH(int, restarts);
        // A real archive this time, since it will be unpacked, and its checksum is taken over the
        // archive's bytes and not over the text inside.
        const QByteArray package = ZipProcs::ZipStreamToArchive("updated program", QStringLiteral("App.txt"));
        Serve("installupdates/5/03/filename.txt", "");
        Serve("App/5/03/filename.txt", "App_5.3.2.11.zip\r\nSHA256=" + Sha(package) + "\r\n");
        Serve("App/5/03/App_5.3.2.11.zip", package);
        // The row's name goes into the folder's name, so the second row cannot find the file the
        // first one installed.
        const QString folder = m_dir.filePath(QStringLiteral("installed-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        auto c = Check({5, 3, 2, 10});
        c->InstallerFolder = QStringLiteral(VESKO_INSTALLUPDATES_DIR);
        c->NoRestart = noRestart;
        int restarted = 0;
        // Replaces the real restart, which would start a program from inside the test, with a
        // counter.
        c->Restart = [&](const QStringList &) { ++restarted; };
        // No App.exe has to exist in the folder, because the version comes from the FileVersion
        // callback. The call returns 0 with and without a restart, so the restart is counted apart
        // from it.
        QCOMPARE(c->CheckForUpdates(QDir(folder).filePath(QStringLiteral("App.exe")), Url(), false, true, 9, false,
                                    QString(), QString()),
                 0);
        QCOMPARE(restarted, restarts);
        QFile out(QDir(folder).filePath(QStringLiteral("App.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("updated program"));
        // The downloaded package does not stay behind.
        QVERIFY(!QFile::exists(QDir(c->TempFolder).filePath(QStringLiteral("App_5.3.2.11.zip"))));
    }
};

QTEST_MAIN(tst_UpdateCheck)
#include "tst_UpdateCheck.moc"
