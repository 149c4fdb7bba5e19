/*
 * Lets the user pick between an in-process session and an application server, and hands the pick
 * back as one string in which empty means in-process. The static entry point fills the dialog,
 * runs it through the caller's function and reads the result only after acceptance. The index of
 * the connection type box (0 local, 1 remote) decides whether the server text counts at all.
 */
#include "app/TfmAdvancedConnectionDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmAdvancedConnectionDlg::TfmAdvancedConnectionDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAdvancedConnectionDlg"));
    setWindowTitle(QStringLiteral("Advanced Connection Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBoxConnectionType = new QComboBox(this);
    ComboBoxConnectionType->setObjectName(QStringLiteral("ComboBoxConnectionType"));
    ComboBoxConnectionType->addItems({QStringLiteral("Local"), QStringLiteral("Remote")});
    EditRemoteServer = new QComboBox(this);
    EditRemoteServer->setObjectName(QStringLiteral("EditRemoteServer"));
    EditRemoteServer->setEditable(true);
    LabelRemoteServer = new QLabel(QStringLiteral("Remote Server "), this);
    LabelRemoteServer->setObjectName(QStringLiteral("LabelRemoteServer"));
    form->addRow(QStringLiteral("Connection Type"), ComboBoxConnectionType);
    form->addRow(LabelRemoteServer, EditRemoteServer);
    layout->addLayout(form);
    const TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    setFixedSize(360, 130);
    connect(ComboBoxConnectionType, &QComboBox::currentIndexChanged, this,
            &TfmAdvancedConnectionDlg::ComboBoxConnectionTypeChange);
    connect(BtnOK, &QPushButton::clicked, this, &TfmAdvancedConnectionDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The items were added before the signal was connected, so the slot has not run yet; this call
    // disables the server row to match the initial Local.
    ComboBoxConnectionTypeChange();
    Created();
}

void TfmAdvancedConnectionDlg::ComboBoxConnectionTypeChange()
{
    const bool remote = ComboBoxConnectionType->currentIndex() == 1;
    LabelRemoteServer->setEnabled(remote);
    EditRemoteServer->setEnabled(remote);
}

void TfmAdvancedConnectionDlg::SetAppServerName(const QString &Value)
{
    if (Value.isEmpty())
        return;
    // Moving the index to 1 fires the slot that enables the server row. The name goes in as free
    // text, so it need not be among the listed servers.
    ComboBoxConnectionType->setCurrentIndex(1);
    EditRemoteServer->setEditText(Value);
}

QString TfmAdvancedConnectionDlg::GetAppServerName() const
{
    return ComboBoxConnectionType->currentIndex() == 1 ? EditRemoteServer->currentText().trimmed() : QString();
}

bool TfmAdvancedConnectionDlg::Validate()
{
    // Trims as GetAppServerName does, so a name of blanks alone counts as missing. Failure leaves
    // by exception, which is why BtnOKClick ignores the returned value.
    if (ComboBoxConnectionType->currentIndex() == 1 && EditRemoteServer->currentText().trimmed().isEmpty())
        ValidateError(QStringLiteral("Remote Server Must Be Specified"), EditRemoteServer);
    return true;
}

void TfmAdvancedConnectionDlg::BtnOKClick()
{
    if (ControlErrors::Run(this, [this] { Validate(); }))
        accept();
}

bool TfmAdvancedConnectionDlg::ShowAdvancedConnectionDialog(const QStringList &AppServerList, QString &AppServer,
                                                            const std::function<int(QDialog &)> &Exec)
{
    TfmAdvancedConnectionDlg dlg;
    dlg.EditRemoteServer->addItems(AppServerList);
    // With no current server the dialog stays on Local and the first remembered server waits in
    // the disabled box; switching to Remote enables it.
    if (AppServer.isEmpty() && !AppServerList.isEmpty()) {
        dlg.EditRemoteServer->setCurrentIndex(0);
        dlg.EditRemoteServer->setEnabled(false);
    } else {
        dlg.SetAppServerName(AppServer);
    }
    if (Exec(dlg) != QDialog::Accepted)
        return false;
    // Choosing Local empties AppServer here, while a cancelled dialog has left it untouched.
    AppServer = dlg.GetAppServerName();
    return true;
}
