/*
 * Asks for a branch and, optionally, its ARC number. The caller sets BranchNo and ARCNo after
 * construction, FormShow carries them into the combos, and BtnOKClick writes the choice back
 * before accepting. The caller reads the two fields only after acceptance, since cancelling leaves
 * them at their starting values.
 */
#include "interface/ui/TSelBranch.h"

#include "controls/OkCancelRow.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBranch.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalLookupLists.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TSelBranch::TSelBranch(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("SelBranch"));
    setWindowTitle(QStringLiteral("Select Branch"));
    // A replaceable function, so the message can be caught without opening a modal box.
    ShowError = [this](const QString &Text) { QMessageBox::critical(this, windowTitle(), Text); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditBranch = new TQLXComboBranch(this);
    EditBranch->setObjectName(QStringLiteral("EditBranch"));
    EditBranch->SetAllowBlank(true);
    EditARCNo = new TQLXComboARCNo(this);
    EditARCNo->setObjectName(QStringLiteral("EditARCNo"));
    EditARCNo->SetAllowBlank(true);
    form->addRow(QStringLiteral("Branch"), EditBranch);
    form->addRow(Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRARC% No")), EditARCNo);
    layout->addLayout(form);
    LblNoARCNo = new QLabel(Translate::TranslationManager().StrSubstitute(
                                QStringLiteral("No %STRARC% numbers are set up. Choose the branch, or set the %STRARC% "
                                               "numbers under Utilities > Setup > Branches and process the record "
                                               "again.")),
                            this);
    LblNoARCNo->setObjectName(QStringLiteral("LblNoARCNo"));
    LblNoARCNo->setWordWrap(true);
    LblNoARCNo->setVisible(false);
    layout->addWidget(LblNoARCNo);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(BtnOK, &QPushButton::clicked, this, &TSelBranch::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

void TSelBranch::FormShow()
{
    // The combos are filled here and not in the constructor, because BranchNo and ARCNo are not
    // yet set by the caller at that point.
    TfmBaseKDVDlg::FormShow();
    if (BranchNo != -1)
        EditBranch->SetBranchNo(BranchNo);
    if (ARCNo > 0)
        EditARCNo->SetARCNo(ARCNo);
    // Looked up at each showing, so the hint follows the current list of ARC numbers.
    LblNoARCNo->setVisible(TGlobalLookupLists::Instance().ARCNoList.isEmpty());
}

void TSelBranch::BtnOKClick()
{
    // Branch 0 passes; only a negative number is refused. The check comes before the fields are
    // written, so a refused OK changes nothing. The ARC number is not checked, as it may be left
    // blank.
    if (EditBranch->BranchNo() < 0) {
        ShowError(QStringLiteral("Branch Number Is Missing."));
        return;
    }
    BranchNo = qint32(EditBranch->BranchNo());
    ARCNo = qint32(EditARCNo->ARCNo());
    accept();
}
