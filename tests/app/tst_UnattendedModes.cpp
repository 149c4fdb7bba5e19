/*
 * Checks how UnattendedModes chooses the work of a run that nobody sits in front of, and the exit
 * code it gives back. RegisterAll puts small recording actions into the shared TShellActions
 * registry, Run reads the session variables and calls at most one of them, and m_ran together with
 * the exit code shows which one it was. The registry outlives a test row, so cleanup has to empty
 * it before the next one; some rows depend on an action being absent.
 */
#include "app/TSessionVariables.h"
#include "app/UnattendedModes.h"
#include "controls/TShellActions.h"
#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"

#include <QTemporaryDir>
#include <QtTest>

// Which unattended work a run does, and the exit code it ends with.
class tst_UnattendedModes : public QObject
{
    Q_OBJECT

    QStringList m_ran;
    QTemporaryDir m_dir;

    // The handlers note their call in a form the data rows can spell out: reports 12 without an
    // address become "batch 12 to ", trailing space included.
    void RegisterAll(bool InterfaceFileFails)
    {
        using namespace UnattendedModes;
        TShellActions::Register(AutoInterfaceAction(), [this](QWidget *, const QVariantMap &) { m_ran << "interface"; });
        TShellActions::Register(BatchReportAction(), [this](QWidget *, const QVariantMap &a) {
            m_ran << "batch " + a.value("ReportList").toString() + " to " + a.value("EmailAddress").toString();
        });
        // Only the bare file name is kept, because the temporary folder differs from run to run.
        // The call is noted before the throw, so a failed import still appears as "file in.txt".
        TShellActions::Register(InterfaceFileAction(), [this, InterfaceFileFails](QWidget *, const QVariantMap &a) {
            m_ran << "file " + QFileInfo(a.value("FileName").toString()).fileName();
            if (InterfaceFileFails)
                throw Exception("Invalid Interface Record");
        });
    }

private slots:
    // Qt Test calls this after each data row, also when a check in the row has failed. A handler
    // left behind would hide the "Not Available" cases. Rows that registered nothing pass through
    // here as well, so Unregister is also given names that are not registered.
    void cleanup()
    {
        for (const QString &n : {UnattendedModes::AutoInterfaceAction(), UnattendedModes::BatchReportAction(),
                                 UnattendedModes::InterfaceFileAction()})
            TShellActions::Unregister(n);
        m_ran.clear();
    }

    // The rows with two requests fix the precedence: auto interface goes before a batch list, and
    // a batch list before an interface file, with the later request left undone. Exit code 0
    // stands for work that ran, 2 for missing rights, an unregistered action or a failed import.
    void dispatch_data()
    {
        QTest::addColumn<bool>("autoInterface");
        QTest::addColumn<QString>("batchList");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("cardRights");
        QTest::addColumn<bool>("areasBuilt");
        QTest::addColumn<bool>("fileFails");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("interface and batch: only the import")
            << true << "12" << "" << false << true << true << false << QStringList{"interface"} << 0
            << "Starting Auto Interface Processing";
        QTest::newRow("interface without the card rights")
            << true << "" << "" << false << false << true << false << QStringList{} << 2
            << "Access Denied, User Permission Setting";
        QTest::newRow("batch printed") << false << "12" << "" << false << true << true << false
                                       << QStringList{"batch 12 to "} << 0
                                       << "Starting Auto Batch Report Processing: 12";
        QTest::newRow("batch e-mailed") << false << "12,15" << "ap@x.example" << false << true << true << false
                                        << QStringList{"batch 12,15 to ap@x.example"} << 0
                                        << "Starting Auto Batch Report Processing: 12,15";
        QTest::newRow("batch before file") << false << "4" << "" << true << true << true << false
                                           << QStringList{"batch 4 to "} << 0 << "Starting Auto Batch";
        QTest::newRow("file imported and deleted") << false << "" << "" << true << true << true << false
                                                   << QStringList{"file in.txt"} << 0
                                                   << "Interface Import File Deleted: ";
        QTest::newRow("file import fails: kept") << false << "" << "" << true << true << true << true
                                                 << QStringList{"file in.txt"} << 2 << "Invalid Interface Record";
        QTest::newRow("interface area not built") << true << "" << "" << false << true << false << false
                                                  << QStringList{} << 2
                                                  << "Auto Interface Processing Is Not Available In This Program";
        QTest::newRow("batch area not built") << false << "3" << "" << false << true << false << false
                                              << QStringList{} << 2
                                              << "Batch Report Processing Is Not Available In This Program";
    }

    void dispatch()
    {
        QFETCH(bool, autoInterface);
        QFETCH(QString, batchList);
        QFETCH(QString, email);
        QFETCH(bool, withFile);
        QFETCH(bool, cardRights);
        QFETCH(bool, areasBuilt);
        QFETCH(bool, fileFails);
        QFETCH(QStringList, ran);
        QFETCH(int, exitCode);
        QFETCH(QString, logged);
        // Leaving the actions unregistered is what makes an area count as not built.
        if (areasBuilt)
            RegisterAll(fileFails);
        TSessionVariables v;
        v.BatchMode = true;
        v.AutoInterface = autoInterface;
        v.BatchReportList = batchList;
        v.BatchEmailAddress = email;
        const QString file = m_dir.filePath("in.txt");
        if (withFile) {
            // The inner scope closes the file before Run starts, so its content is written out and
            // no handle is open when the import deletes it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0\tHEADER\r\n");
            v.InterfaceFileName = file;
        }
        v.EnableViewFullCCNo = v.EnableCCReportGenerator = cardRights;
        QVERIFY(UnattendedModes::Requested(v));
        QCOMPARE(UnattendedModes::Run(v, nullptr), exitCode);
        QCOMPARE(m_ran, ran);
        QVERIFY2(DebugLog().LogList().contains(logged), qPrintable(DebugLog().LogList()));
        // Only a successful import removes the file. "batch before file" never ran the import, so
        // the first half is true and the file must remain; a failing import gives false || true
        // and it remains too; a good one gives false || false and it must be gone.
        if (withFile)
            QCOMPARE(QFile::exists(file), !ran.contains("file in.txt") || fileFails);
        QFile::remove(file);
    }

    void noModeAsked()
    {
        // All actions are registered here, so the -1 comes from nothing being asked for and not
        // from an action that could not be found.
        RegisterAll(false);
        TSessionVariables v;
        QVERIFY(!UnattendedModes::Requested(v));
        QCOMPARE(UnattendedModes::Run(v, nullptr), -1);
        QVERIFY(m_ran.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_UnattendedModes)
#include "tst_UnattendedModes.moc"
