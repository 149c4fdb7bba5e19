#pragma once
// The question before the program ends: Yes lets it end, No keeps it open; the box stops
// the question for this login from then on.

#include "controls/TfmBaseDlg.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TExitForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TExitForm(QWidget *Owner = nullptr);

    QLabel *LabelQuestion = nullptr;
    QCheckBox *CheckBoxDontPrompt = nullptr;
    QPushButton *BtnYes = nullptr;
    QPushButton *BtnNo = nullptr;

    // Asks while the login's "PromptWhenExit" says so; true when the program may end. Yes
    // stores the box's choice for the next exit.
    static bool ConfirmExit(QWidget *Owner);
};
