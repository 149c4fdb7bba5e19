#pragma once

#include "controls/TfmBaseDlg.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// Chooses between an in-process session ("Local") and an application
// server ("Remote"), offering the remembered servers.
class TfmAdvancedConnectionDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmAdvancedConnectionDlg(QWidget *Owner = nullptr);

    QComboBox *ComboBoxConnectionType = nullptr;
    QLabel *LabelRemoteServer = nullptr;
    QComboBox *EditRemoteServer = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Selects "Remote" with that server; nothing for an empty name.
    void SetAppServerName(const QString &Value);
    // The server when "Remote" is chosen, else empty (in process).
    QString GetAppServerName() const;
    // Raises "Remote Server Must Be Specified" for "Remote" without a server.
    bool Validate() override;

    // Runs the dialog through Exec on AppServerList; on OK AppServer takes
    // the choice and the result is true.
    static bool ShowAdvancedConnectionDialog(const QStringList &AppServerList, QString &AppServer,
                                             const std::function<int(QDialog &)> &Exec);

public slots:
    void ComboBoxConnectionTypeChange();
    void BtnOKClick();
};
