#pragma once
// "Save Settings": how the current values of a dialog are kept: for this user, for all
// users, or (when a saved setting is applied) removing it; under a name, optionally as
// the dialog's default.

#include "controls/TfmBaseDlg.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFmSaveDialogDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TFmSaveDialogDlg(QWidget *Owner = nullptr);

    int Result = 0;           // the chosen option after OK
    bool AllowRemove = false; // offer "Remove the current named setting"

    QLabel *LabelName = nullptr;
    QLineEdit *EditSettingsName = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioPerUser = nullptr;
    QRadioButton *RadioGlobal = nullptr;
    QRadioButton *RadioRemove = nullptr;
    QCheckBox *CheckBoxDefault = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    int Choice() const;
    void SetChoice(int Index);
    // The name label, name edit and default box together.
    void SetNameEnabled(bool Enabled);

    // OK's check: with the name edit enabled, an empty name for "Per User" or "Global"
    // raises "Setting Name Must Be Specified" and the dialog stays open; otherwise
    // Result takes the choice.
    void CheckOK();

public slots:
    void BtnOKClick();

protected:
    void FormShow() override;
};
