/*
 * Drives the recovery file dialogs as a user would and checks what they select, show and write.
 * The drive list and the error display are replaced by hooks that use the test object's m_drives
 * and m_messages, and the drives themselves are folders below a temporary directory. Modal windows
 * block the code that opens them, so each answer is scheduled with OnModal before the click or
 * call that opens the window. init and cleanup empty the lists and remove the folders, so each
 * test starts with no drives.
 */
#include "app/passwordarchive/PasswordRecoveryOffer.h"
#include "app/passwordarchive/TfmCreatePasswordRecoveryDisk.h"
#include "controls/ControlErrors.h"
#include "database/passwordarchive/PasswordArchiveFiles.h"
#include "database/passwordarchive/RemovableDrives.h"
#include "database/passwordarchive/TPasswordArchiveLogs.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{
// Runs Act on the next modal window that is not Except, once it is shown.
void OnModal(std::function<void(QWidget *)> Act, QWidget *Except = nullptr, int TriesLeft = 500)
{
    // Polls every 10 ms from the event loop, which the modal window itself keeps running. The
    // default of 500 retries gives about five seconds, after which polling stops without calling
    // Act. Everything is captured by value because the call has returned long before the timer
    // fires.
    QTimer::singleShot(10, [=] {
        QWidget *w = QApplication::activeModalWidget();
        // Except is the window being answered at the moment: it can still be the active one while
        // the next has yet to open, and must not be taken for it.
        if (w && w != Except && w->isVisible())
            Act(w);
        else if (TriesLeft > 0)
            OnModal(Act, Except, TriesLeft - 1);
    });
}

void Press(QWidget *Box, QMessageBox::StandardButton Button)
{
    auto *box = qobject_cast<QMessageBox *>(Box);
    // On a window of another kind the failure names its class, and the return leaves just this
    // function, without a click.
    QVERIFY2(box, Box->metaObject()->className());
    box->button(Button)->click();
}
}

// The drive prompt and the recovery file offer, offscreen, on folders of the
// test standing in for removable drives.
class tst_PasswordRecoveryDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstSelection_data();
    void firstSelection();
    void dropDownKeepsTheSelection();
    void okWritesTheFile();
    void okWithoutDriveWritesNowhere();
    void okWithoutPasswordDoesNothing();
    void offer_data();
    void offer();

private:
    QString Drive(const QString &Name, bool WithArchive = false);

    QTemporaryDir m_dir;
    QStringList m_drives;
    QStringList m_messages;
};

void tst_PasswordRecoveryDialogs::initTestCase()
{
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    // The list is read afresh at each query, so a test plugs a drive in or out by assigning
    // m_drives.
    RemovableDrives::SetSource([this] { return m_drives; });
    ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_messages << Message; });
}

void tst_PasswordRecoveryDialogs::init()
{
    m_drives.clear();
    m_messages.clear();
}

void tst_PasswordRecoveryDialogs::cleanup()
{
    // okWithoutDriveWritesNowhere relies on this removal, as it expects the folder not to exist at
    // all.
    QDir(m_dir.filePath("drives")).removeRecursively();
}

QString tst_PasswordRecoveryDialogs::Drive(const QString &Name, bool WithArchive)
{
    const QString root = PasswordArchiveFiles::EnsureTrailingBackslash(m_dir.filePath("drives/" + Name));
    QDir().mkpath(root);
    // Creates the archive folder alone, with no file in it; that is enough to mark a drive as
    // already holding the archive.
    if (WithArchive)
        QDir().mkpath(PasswordArchiveFiles::ArchiveFolder(root));
    return root;
}

void tst_PasswordRecoveryDialogs::firstSelection_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("withArchive");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("floppyShown");
    QTest::newRow("no removable drive: nothing selected") << QStringList{} << QStringList{} << -1 << false;
    // Index 2 is E, the last entry and the one that is not a floppy.
    QTest::newRow("floppies passed over, the last drive taken") << QStringList{"A:\\", "B:\\", "E"} << QStringList{}
                                                                << 2 << false;
    QTest::newRow("a floppy alone is not taken") << QStringList{"A:\\"} << QStringList{} << -1 << false;
    // F at index 1 is expected although G at index 2 comes last, so an existing archive outranks
    // the position in the list.
    QTest::newRow("the drive already holding the archive") << QStringList{"E", "F", "G"} << QStringList{"F"} << 1
                                                           << false;
}

void tst_PasswordRecoveryDialogs::firstSelection()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, withArchive);
    QFETCH(int, selected);
    QFETCH(bool, floppyShown);
    // Floppy names enter the list unchanged and get no folder; other names become real folders.
    // The list has to be complete before the dialog is constructed, since the selection is checked
    // right afterwards.
    for (const QString &n : names)
        m_drives << (RemovableDrives::IsFloppy(n) ? n : Drive(n, withArchive.contains(n)));
    TfmCreatePasswordRecoveryDisk dlg;
    QCOMPARE(dlg.cbTargetDrive->count(), names.size());
    QCOMPARE(dlg.cbTargetDrive->currentIndex(), selected);
    QCOMPARE(dlg.SelectedDrive(), selected < 0 ? QString() : m_drives.at(selected));
    // The dialog is never shown, so isVisible() would be false for both pictures; isVisibleTo()
    // tells which one would appear with it.
    QCOMPARE(dlg.imFloppy->isVisibleTo(&dlg), floppyShown);
    QCOMPARE(dlg.imUSB->isVisibleTo(&dlg), !floppyShown);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Create Password Recovery File"));
    QCOMPARE(dlg.lblDrive->text(), QStringLiteral("Save to Drive"));
}

void tst_PasswordRecoveryDialogs::dropDownKeepsTheSelection()
{
    const QString e = Drive("E"), f = Drive("F"), g = Drive("G");
    m_drives = {e, f};
    TfmCreatePasswordRecoveryDisk dlg;
    QCOMPARE(dlg.SelectedDrive(), f);
    // A stick plugged in before the list is opened.
    m_drives = {g, e, f};
    dlg.cbTargetDriveDropDown();
    QCOMPARE(dlg.cbTargetDrive->count(), 3);
    // F has moved from index 1 to index 2, so this shows that the selection follows the drive and
    // not its position.
    QCOMPARE(dlg.SelectedDrive(), f);
    // The selected one pulled out.
    m_drives = {g, e};
    dlg.cbTargetDriveDropDown();
    // No other drive steps in for the missing one, although G and E are both on offer; the user
    // has to choose again.
    QCOMPARE(dlg.SelectedDrive(), QString());
}

void tst_PasswordRecoveryDialogs::okWritesTheFile()
{
    const QString e = Drive("E");
    m_drives = {e};
    TfmCreatePasswordRecoveryDisk dlg;
    dlg.fPassword = "Admin#Pw77";
    dlg.fIBServerVersion = "WI-V3.0";
    dlg.fIBODSVersion = 12;
    QString info;
    // Scheduled before the click, because click() does not return until the message box it opens
    // has been closed.
    OnModal([&](QWidget *w) {
        info = static_cast<QMessageBox *>(w)->text();
        Press(w, QMessageBox::Ok);
    });
    dlg.btnOK->click();
    QCOMPARE(info, QStringLiteral("Password Recovery File Created"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    TPasswordArchiveLogs logs;
    // Reads the file back through the archive's own scan, which proves that the password can be
    // recovered and not merely that a file exists.
    logs.ScanLocationByDateTimeOnly(e);
    QCOMPARE(logs.PasswordListByDateTime(), QStringList{"Admin#Pw77"});
}

void tst_PasswordRecoveryDialogs::okWithoutDriveWritesNowhere()
{
    TfmCreatePasswordRecoveryDisk dlg;
    dlg.fPassword = "Admin#Pw77";
    QCOMPARE(dlg.SelectedDrive(), QString());
    dlg.btnOK->click();
    QCOMPARE(m_messages, QStringList{"Please select a drive to save the password recovery file"});
    // Zero is the result of a dialog that has not been accepted, so OK left it unfinished.
    QCOMPARE(dlg.result(), 0);
    QVERIFY(!QDir(m_dir.filePath("drives")).exists());
}

void tst_PasswordRecoveryDialogs::okWithoutPasswordDoesNothing()
{
    const QString e = Drive("E");
    m_drives = {e};
    TfmCreatePasswordRecoveryDisk dlg;
    dlg.btnOK->click();
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(dlg.result(), 0);
    // A drive is selected here, so the missing password alone keeps the archive folder from being
    // created.
    QVERIFY(!QDir(PasswordArchiveFiles::ArchiveFolder(e)).exists());
}

void tst_PasswordRecoveryDialogs::offer_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("files");
    QTest::newRow("declined: nothing written, no error") << false << false << "" << 0;
    // Cancelling after a Yes raises an error, whereas answering No in the row above ends quietly.
    QTest::newRow("accepted, then cancelled") << true << false << "Password Recovery File Not Created" << 0;
    QTest::newRow("accepted and written") << true << true << "" << 1;
}

void tst_PasswordRecoveryDialogs::offer()
{
    QFETCH(bool, yes);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, files);
    const QString e = Drive("E");
    m_drives = {e};
    QString question;
    // Answers up to three windows in turn: the question, the drive prompt and the final message.
    // Each handler schedules the next one before its own click, because that click may lead
    // straight into the next blocking window.
    OnModal([&](QWidget *box) {
        question = static_cast<QMessageBox *>(box)->text();
        if (yes)
            OnModal(
                [&](QWidget *dlg) {
                    auto *prompt = qobject_cast<TfmCreatePasswordRecoveryDisk *>(dlg);
                    QVERIFY(prompt);
                    QCOMPARE(prompt->fIBODSVersion, 12);
                    if (!ok) {
                        prompt->btnCancel->click();
                        return;
                    }
                    // The prompt is passed as the exception because it is still open and modal
                    // while its message box comes up.
                    OnModal([](QWidget *info) { Press(info, QMessageBox::Ok); }, dlg);
                    prompt->btnOK->click();
                },
                box);
        Press(box, yes ? QMessageBox::Yes : QMessageBox::No);
    });
    QString raised;
    // Returns or throws only after the scheduled handlers have closed the windows, so the captured
    // locals outlive their use.
    try {
        PasswordRecoveryOffer::OfferPasswordRecoveryFile("Admin#Pw77", "WI-V3.0", 12);
    } catch (const Exception &x) {
        raised = x.Message();
    }
    // Compares the beginning alone, leaving the rest of the question's text free.
    QVERIFY2(question.startsWith("Do you wish to create a Password Recovery File?"), qPrintable(question));
    QCOMPARE(raised, error);
    QCOMPARE(PasswordArchiveFiles::ListArchiveFiles(PasswordArchiveFiles::ArchiveFolder(e)).size(), files);
}

// Supplies main() with a QApplication, which the widgets need; the moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_PasswordRecoveryDialogs)
#include "tst_PasswordRecoveryDialogs.moc"
