/*
 * Offers a recovery file and, on Yes, hands the password and server details to the dialog that
 * writes it.
 */
#include "app/passwordarchive/PasswordRecoveryOffer.h"

#include "app/passwordarchive/TfmCreatePasswordRecoveryDisk.h"
#include "platform/Exception.h"

#include <QMessageBox>

void PasswordRecoveryOffer::OfferPasswordRecoveryFile(const QString &Password, const QString &IBServerVersion,
                                                      qint32 ODSVersion, QWidget *Parent)
{
    // Closing the question counts as No.
    if (QMessageBox::question(Parent, QStringLiteral("Confirm"),
                              QStringLiteral("Do you wish to create a Password Recovery File?\n\nThe Password "
                                             "Recovery File will help you recover the password in case you forget it."),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    TfmCreatePasswordRecoveryDisk dlg(Parent);
    // Must be set before exec(): with an empty fPassword the dialog's OK does nothing.
    dlg.fPassword = Password;
    dlg.fIBServerVersion = IBServerVersion;
    dlg.fIBODSVersion = ODSVersion;
    // Once the user said Yes, cancelling is an error, so callers must be ready for the exception.
    if (dlg.exec() != QDialog::Accepted)
        throw Exception(QStringLiteral("Password Recovery File Not Created"));
}
