#pragma once
// The "E-mail" page of Add/Modify Users: the address a user's mail comes from
// and the user's own mail server (host, port, secure connection, login) with
// the default way mail leaves. The server login is write-only: it is shown
// empty and stored only when typed.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TClientDataSet;

class TUserMailPage : public QWidget
{
    Q_OBJECT

public:
    explicit TUserMailPage(QWidget *Parent);

    // The row's settings into the controls.
    void ShowRow(TClientDataSet &Ds);
    // The controls into the row: only what differs, the login only when typed.
    void StoreRow(TClientDataSet &Ds);
    // A new user: everything empty.
    void Clear();

    QLineEdit *EditUserProfEmail = nullptr;
    QLineEdit *EditSMTPHost = nullptr;
    QLineEdit *EditSMTPPort = nullptr;
    QComboBox *ComboSMTPSecConn = nullptr;
    QCheckBox *CheckSMTPLogin = nullptr;
    QLineEdit *EditSMTPLogin = nullptr;
    QLineEdit *EditSMTPPassword = nullptr;
    QComboBox *ComboDefSMTPMode = nullptr;

signals:
    void Changed();

private:
    void EnableLogin();
};
