/*
 * Lets the user pick a drive and collects the archived passwords found there for the caller.
 * RecoverPasswords sets the hash, runs the dialog modally and returns the list that btnOKClick
 * filled. The hash must be set before the dialog runs, because it decides which of the two scans
 * OK starts.
 */
#include "app/passwordarchive/TfmLoadPasswordRecoveryDisk.h"

#include "controls/ControlErrors.h"
#include "database/passwordarchive/TPasswordArchiveLogs.h"
#include "platform/Exception.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

TfmLoadPasswordRecoveryDisk::TfmLoadPasswordRecoveryDisk(QWidget *Owner) : TfmBasePromptDrive(Owner)
{
    setObjectName(QStringLiteral("fmLoadPasswordRecoveryDisk"));
    setWindowTitle(QStringLiteral("Recover Password from Disk"));
    lblDrive->setText(QStringLiteral("Load from Drive"));
    Memo1->setPlainText(QStringLiteral("Please insert your password recovery drive/disk and select the appropriate "
                                       "drive letter to load your password. To refresh the drive list, click the "
                                       "down arrow.\n\nThen press OK to continue or Cancel to stop the process."));
}

void TfmLoadPasswordRecoveryDisk::btnOKClick()
{
    const QString drive = SelectedDrive();
    if (drive.isEmpty()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Please select a drive to scan for passwords"));
        return;
    }
    // An unreadable file ends the scan with its error; the dialog stays open for another drive.
    const bool scanned = ControlErrors::Run(this, [&] {
        TPasswordArchiveLogs logs;
        // A known hash narrows the scan to matching passwords; without one the scan goes by date
        // and time.
        if (!fPasswordHash.isEmpty()) {
            logs.ScanLocationByHashOnly(drive, fPasswordHash);
            FPasswordList << logs.PasswordListByHash();
        } else {
            logs.ScanLocationByDateTimeOnly(drive);
            FPasswordList << logs.PasswordListByDateTime();
        }
        // An empty result is raised as an error so that it takes the same path as a failed scan:
        // accept() is not reached and another drive can be tried.
        if (FPasswordList.isEmpty())
            throw Exception(QStringLiteral("There are no passwords on this drive. Please select another drive or "
                                           "disk to scan for passwords"));
    });
    if (scanned)
        accept();
}

QStringList TfmLoadPasswordRecoveryDisk::RecoverPasswords(const QString &PasswordHash, QWidget *Owner)
{
    TfmLoadPasswordRecoveryDisk dlg(Owner);
    dlg.fPasswordHash = PasswordHash;
    // Cancelling gives an empty list, so callers need no separate sign for it.
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.FPasswordList;
}
