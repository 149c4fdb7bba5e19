/*
 * Asks how a dialog's current settings are to be kept and leaves the answer in Result. The options
 * are numbered 0 for per user, 1 for global and 2 for remove, and Choice and SetChoice translate
 * between these numbers and the radio buttons. OK goes through CheckOK, which stores the choice
 * only after the name has passed. AllowRemove should be set before the dialog is shown, because
 * FormShow reads it to offer or hide the third option.
 */
#include "controls/TFmSaveDialogDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFmSaveDialogDlg::TFmSaveDialogDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("FmSaveDialogDlg"));
    setWindowTitle(QStringLiteral("Save Settings"));
    resize(360, 250);
    auto *layout = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("Save Current Settings"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radios = new QVBoxLayout(RadioGroup1);
    // The three buttons share one parent, so Qt keeps them exclusive and checking one unchecks the
    // others.
    RadioPerUser = new QRadioButton(QStringLiteral("Per User -- The settings will be for the current user only"), RadioGroup1);
    RadioGlobal = new QRadioButton(QStringLiteral("Global -- The settings will be available to all users"), RadioGroup1);
    RadioRemove = new QRadioButton(QStringLiteral("Remove the current named setting"), RadioGroup1);
    for (QRadioButton *r : {RadioPerUser, RadioGlobal, RadioRemove})
        radios->addWidget(r);
    RadioPerUser->setChecked(true);
    layout->addWidget(RadioGroup1);
    LabelName = new QLabel(QStringLiteral("Setting Name"), this);
    LabelName->setObjectName(QStringLiteral("Label1"));
    EditSettingsName = new QLineEdit(this);
    EditSettingsName->setObjectName(QStringLiteral("EditSettingsName"));
    EditSettingsName->setMaxLength(40);
    LabelName->setBuddy(EditSettingsName);
    layout->addWidget(LabelName);
    layout->addWidget(EditSettingsName);
    CheckBoxDefault = new QCheckBox(QStringLiteral("Set As Default"), this);
    CheckBoxDefault->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBoxDefault);
    const TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(BtnOK, &QPushButton::clicked, this, &TFmSaveDialogDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Remove counts only while AllowRemove is set; otherwise a checked RadioRemove is read as 0, per
// user.
int TFmSaveDialogDlg::Choice() const
{
    if (RadioGlobal->isChecked())
        return 1;
    if (RadioRemove->isChecked() && AllowRemove)
        return 2;
    return 0;
}

// An index other than 1 or 2 selects per user.
void TFmSaveDialogDlg::SetChoice(int Index)
{
    (Index == 1 ? RadioGlobal : Index == 2 ? RadioRemove : RadioPerUser)->setChecked(true);
}

// Disabling the name edit also switches off the name check in CheckOK.
void TFmSaveDialogDlg::SetNameEnabled(bool Enabled)
{
    LabelName->setEnabled(Enabled);
    EditSettingsName->setEnabled(Enabled);
    CheckBoxDefault->setEnabled(Enabled);
}

void TFmSaveDialogDlg::FormShow()
{
    RadioRemove->setVisible(AllowRemove);
    // A hidden button can still be checked, which would leave the user with no visible selection,
    // so the choice falls back to per user.
    if (!AllowRemove && RadioRemove->isChecked())
        RadioPerUser->setChecked(true);
}

void TFmSaveDialogDlg::CheckOK()
{
    const int choice = Choice();
    // A name of spaces alone counts as empty. Removing needs no name, and a throw here leaves
    // Result as it was.
    if (EditSettingsName->isEnabled() && EditSettingsName->text().trimmed().isEmpty() && (choice == 0 || choice == 1))
        throw Exception(QStringLiteral("Setting Name Must Be Specified"));
    Result = choice;
}

void TFmSaveDialogDlg::BtnOKClick()
{
    if (ControlErrors::Run(this, [this] { CheckOK(); }))
        accept();
}
