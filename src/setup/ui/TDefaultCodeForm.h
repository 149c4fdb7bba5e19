#pragma once
// Asks for the agency's default country and area code at login when the agency has no
// country code yet. The country code is required; leaving the dialog any other way than
// OK asks whether to leave the program, which ends it. The caller stores the codes.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TDefaultCodeForm : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TDefaultCodeForm(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EditAreaCode = nullptr;
    QLineEdit *EditCountryCode = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The information box of a refused OK; the Yes/No question before the program ends
    // (true: Yes); ending the program. Tests put their own.
    std::function<void(const QString &Message)> ShowInformation;
    std::function<bool(const QString &Question)> ConfirmExit;
    std::function<void()> ExitProgram;

    // "Exit <program name>?"
    static QString ExitQuestion();

    // Shows the dialog modally over the main window with the current codes, through
    // ExecDialog when given (the shell's way of running its login dialogs). OK: the codes
    // entered come back and the result is true. False when the user left the program;
    // the codes are then left as they were.
    static bool Execute(QString &CountryCode, QString &AreaCode,
                        const std::function<int(QDialog &Dialog)> &ExecDialog = {});

public slots:
    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormShow() override;
    void reject() override;
};
