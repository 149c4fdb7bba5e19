/*
 * Asks whether the program may end and keeps the answer about future questions with the login.
 * ConfirmExit is the way in: it reads the login's setting, runs the dialog only when that setting
 * asks for it, and after a Yes writes the box back to the same setting.
 */
#include "app/TExitForm.h"

#include "framework/client/SessionRoutines.h"
#include "foundation/translation/TranslationManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TExitForm::TExitForm(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("ExitForm"));
    TTranslationManager &t = Translate::TranslationManager();
    setWindowTitle(t.StrSubstitute(QStringLiteral("Exit %StrVeskoForWindows%")));
    auto *layout = new QVBoxLayout(this);
    auto *question = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    question->addWidget(icon, 0, Qt::AlignTop);
    LabelQuestion = new QLabel(t.StrSubstitute(QStringLiteral("Are you sure you want to exit %StrVeskoForWindows%?")), this);
    LabelQuestion->setObjectName(QStringLiteral("LabelQuestion"));
    LabelQuestion->setWordWrap(true);
    question->addWidget(LabelQuestion, 1);
    layout->addLayout(question);
    CheckBoxDontPrompt = new QCheckBox(QStringLiteral("Please do not prompt me again."), this);
    CheckBoxDontPrompt->setObjectName(QStringLiteral("CheckBoxDontPrompt"));
    layout->addWidget(CheckBoxDontPrompt);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnYes = new QPushButton(QStringLiteral("&Yes"), this);
    BtnYes->setObjectName(QStringLiteral("BtnYes"));
    // Enter answers Yes.
    BtnYes->setDefault(true);
    BtnNo = new QPushButton(QStringLiteral("&No"), this);
    BtnNo->setObjectName(QStringLiteral("BtnNo"));
    buttons->addWidget(BtnYes);
    buttons->addWidget(BtnNo);
    layout->addLayout(buttons);
    connect(BtnYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnNo, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog keeps the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TExitForm::ConfirmExit(QWidget *Owner)
{
    // With the question switched off, the exit is allowed without building a dialog.
    if (!SessionRoutines::GetPromptWhenExit())
        return true;
    TExitForm form(Owner);
    // Any result but Accepted keeps the program open and leaves the setting alone, even when the
    // box was ticked.
    if (form.exec() != QDialog::Accepted)
        return false;
    // The stored value is the reverse of the box: ticked gives "N", unticked gives "Y".
    SessionRoutines::SetPromptWhenExit(form.CheckBoxDontPrompt->isChecked() ? QStringLiteral("N")
                                                                            : QStringLiteral("Y"));
    return true;
}
