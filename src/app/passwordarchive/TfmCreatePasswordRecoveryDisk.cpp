/*
 * Fills the drive dialog with its texts and, on OK, writes the password to the chosen drive
 * through TPasswordArchive. The caller sets the password and the two version fields before showing
 * it. The dialog is accepted only after the archive was written, so acceptance means the file was
 * created.
 */
#include "app/passwordarchive/TfmCreatePasswordRecoveryDisk.h"

#include "controls/ControlErrors.h"
#include "database/passwordarchive/TPasswordArchive.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

TfmCreatePasswordRecoveryDisk::TfmCreatePasswordRecoveryDisk(QWidget *Owner) : TfmBasePromptDrive(Owner)
{
    setObjectName(QStringLiteral("fmCreatePasswordRecoveryDisk"));
    setWindowTitle(QStringLiteral("Create Password Recovery File"));
    // Replaces the caption set by the base constructor, which has already built the controls and
    // filled the list.
    lblDrive->setText(QStringLiteral("Save to Drive"));
    Memo1->setPlainText(QStringLiteral("Please insert your password recovery drive/disk and select the appropriate "
                                       "drive letter to archive the password. To refresh the drive list, click the "
                                       "drop down arrow.\n\nThen press OK to continue or Cancel to stop the process."));
}

void TfmCreatePasswordRecoveryDisk::btnOKClick()
{
    // With no password there is nothing to archive: the click has no effect and the dialog stays
    // open.
    if (fPassword.isEmpty())
        return;
    const QString drive = SelectedDrive();
    // Happens when no drive was found or the selected one vanished at a refresh; the user can
    // choose again.
    if (drive.isEmpty()) {
        ControlErrors::ShowMessage(this, QStringLiteral("Please select a drive to save the password recovery file"));
        return;
    }
    // A drive that is not ready or is write-protected keeps the dialog open.
    if (!ControlErrors::Run(this, [&] { TPasswordArchive().Execute(drive, fPassword, fIBODSVersion, fIBServerVersion); }))
        return;
    // Modal, so the dialog closes only after the user has dismissed the message.
    QMessageBox::information(this, windowTitle(), QStringLiteral("Password Recovery File Created"));
    accept();
}
