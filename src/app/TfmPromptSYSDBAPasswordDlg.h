#pragma once
// Asks for the database administrator's password, behind a check box that says what it is
// for; the caller sets the texts and reads the box and the password after Ok.

#include "controls/TfmBaseKDVDlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfmPromptSYSDBAPasswordDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmPromptSYSDBAPasswordDlg(QWidget *Owner = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLabel *LabelPassword = nullptr;
    QLineEdit *EditPassword = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    QString Password() const;

public slots:
    void CheckBox1Click();
    void EditPasswordChange();

protected:
    void showEvent(QShowEvent *E) override;

private:
    QWidget *m_checkPanel = nullptr;
};
