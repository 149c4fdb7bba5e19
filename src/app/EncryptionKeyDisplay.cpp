/*
 * Shows the database's encryption key after a password prompt. Ask borrows the dialog of
 * TfmEnableMBSDlg with texts of its own, hands the entered password to the server call and returns
 * its answer; the registered action then shows that answer. How the dialog is run is passed in as
 * Exec, so Ask itself does not depend on a modal loop.
 */
#include "app/EncryptionKeyDisplay.h"

#include "app/TDataModule1.h"
#include "app/TfmEnableMBSDlg.h"
#include "controls/TShellActions.h"
#include "framework/client/TDMLocalAppMethods.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

QString EncryptionKeyDisplay::Ask(QWidget *Owner, TDMLocalAppMethods &AppMethods,
                                  const std::function<int(QDialog &)> &Exec)
{
    TfmEnableMBSDlg dlg(Owner);
    dlg.setWindowTitle(QStringLiteral("Display Vesko Encryption Key"));
    dlg.Msg = QStringLiteral(
        "This database is encrypted. Outside utilities that read the encrypted card and bank account data need the "
        "encryption key. The encryption password that shows the key is obtained by e-mail from Vesko support.\n\n"
        "Please enter the encryption password.");
    dlg.LabelPrompt->setText(QStringLiteral("Encryption Password"));
    dlg.CheckedElsewhere = true;
    // Any result but Accepted counts as a cancel, and the server is not asked.
    if (Exec(dlg) != QDialog::Accepted)
        return QString();
    return AppMethods.ReleaseCipherKeyString(dlg.Edit1->text());
}

VESKO_REGISTER_SHELL_ACTION(DisplayEncryptionKey, QStringLiteral("DisplayEncryptionKey"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TDataModule1 *dm = TDataModule1::Instance();
                                // Without the data module there is no server to ask, so the action
                                // does nothing.
                                if (!dm)
                                    return;
                                const QString key = EncryptionKeyDisplay::Ask(Owner, dm->DMLocalAppMethods(),
                                                                              [](QDialog &D) { return D.exec(); });
                                // Empty means cancelled, which needs no message.
                                if (!key.isEmpty())
                                    QMessageBox::information(Owner, QStringLiteral("Vesko Encryption Key"), key);
                            })
