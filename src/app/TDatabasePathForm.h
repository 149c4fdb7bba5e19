#pragma once

#include "controls/TfmBaseDlg.h"

#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAliasList;

// The login dialog: alias, login name and password, "Remember Password",
// and the links to the connection settings and to the password recovery.
// Through an application server the alias is typed (the server's aliases
// are offered); in process it is picked from the alias files and its
// database path is shown.
//
// The remembered values live in the program key of the user's store:
// "LastAliasName", "UserName", "RememberPassword" and "Password", the last
// enciphered with the installation's credential key.
class TDatabasePathForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TDatabasePathForm(QWidget *Owner = nullptr);
    ~TDatabasePathForm() override;

    QComboBox *ComboBoxAlias = nullptr;
    QLineEdit *ActualDatabasePath = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLineEdit *EditPassword = nullptr;
    QCheckBox *CheckBoxPassword = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *LinkShowAdvancedSettings = nullptr;
    QLabel *LinkForgotMyPassword = nullptr;

    // Set when "Show Advanced Settings" closed the dialog.
    bool ShowAdvancedSettings = false;

    // The caller's list of recovered passwords; not owned.
    void SetPasswordList(QStringList *List) { m_passwordList = List; }
    // A server name disables the database path and "Remember Password".
    void SetAppServerName(const QString &Name);
    // Through a server: the aliases it offers, one per line.
    void SetAppServerAliases(const QStringList &Aliases);
    // Fills the dialog from the defaults and the remembered values. Raises
    // "Invalid Alias: <alias>" when an in-process alias is not among the
    // alias files. Through a server, without a default alias: the alias last
    // used with that server while the server serves it, else the first alias
    // it serves.
    void ReadAlias(const QString &DefaultUserName, const QString &DefaultPassword, const QString &DefaultAlias);
    bool Validate() override;

    // Reads archived administrator passwords from a recovery drive, one per
    // entry; none when the user gave up. The recovery dialog unless replaced;
    // unset: the link is never offered.
    using TPasswordRecovery = std::function<QStringList()>;
    static void SetPasswordRecovery(TPasswordRecovery Recovery);

    // Through a server: asks it to mail a one-time password for the login
    // name typed. Unset: the link is not offered through a server.
    using TMailRecovery = std::function<void(const QString &LoginName)>;
    void SetMailRecovery(TMailRecovery Recovery) { m_mailRecovery = std::move(Recovery); }

    // The password kept by "Remember Password"; empty when none (or when it
    // cannot be read with this installation's key).
    static QString RememberedPassword();

public slots:
    void BtnOKClick();
    void ComboBoxAliasChange();
    void EditUserNameChange();
    void LinkShowAdvancedSettingsClick();
    void LinkForgotMyPasswordClick();

protected:
    void FormShow() override;

private:
    TMailRecovery m_mailRecovery;
    void FillLocalAliases();
    // OK's work: checks, then the remembered values.
    void AcceptLogin();
    // Three-tier: the alias proposed for the server's list.
    QString ServerAlias() const;
    static QString LastAliasOf(const QString &Server);
    static void SetLastAliasOf(const QString &Server, const QString &Alias);

    std::unique_ptr<TAliasList> m_aliasList;
    QStringList *m_passwordList = nullptr;
    QString m_appServerName;
    QString m_lastAlias;
};
