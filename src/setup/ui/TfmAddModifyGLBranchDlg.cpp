/*
 * Maintains the general ledger's branches, each identified by its number. The overrides move a row
 * between the module's dataset and the edits, and m_shownNo remembers the number loaded last.
 * FieldChange compares against it, so an existing row can be updated only under its own number,
 * while a changed number leads to Add. That is why CheckAddUpdate looks for duplicates only when
 * adding.
 */
#include "setup/ui/TfmAddModifyGLBranchDlg.h"

#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalGLBranch.h"
#include "setup/ui/SetupNumberRows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TfmAddModifyGLBranchDlg::TfmAddModifyGLBranchDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyGLBranchDlg"));
    setWindowTitle(QStringLiteral("Add/Modify G/L Branches"));
    auto *grid = new QGridLayout(Panel1);
    EditGLBranchNo = new QLineEdit(Panel1);
    EditGLBranchNo->setObjectName(QStringLiteral("EditGLBranchNo"));
    EditGLBranchNo->setMaxLength(9);
    // Digits only and at most nine of them, so the largest entry, 999999999, still fits the 32-bit
    // integer that UpdateGridFromFields stores.
    EditGLBranchNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditGLBranchNo));
    grid->addWidget(new QLabel(QStringLiteral("Branch No"), Panel1), 0, 0);
    grid->addWidget(EditGLBranchNo, 0, 1);
    EditName = new QLineEdit(Panel1);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(80);
    grid->addWidget(new QLabel(QStringLiteral("Description"), Panel1), 1, 0);
    grid->addWidget(EditName, 1, 1);
    CheckBoxAllowSTP = new QCheckBox(QStringLiteral("Allow STPs"), Panel1);
    CheckBoxAllowSTP->setObjectName(QStringLiteral("CheckBoxAllowSTP"));
    // Never shown, but it holds the row's AllowSTP value between loading and writing, so an update
    // does not lose it.
    CheckBoxAllowSTP->hide();
    PrintButton->show();

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Branch No"), QStringLiteral("GLBranchNo"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("Name"));

    DMGLBranch = TDMBaseLocalDatasnap::Create<TDMLocalGLBranch>(Connection);
    SetDMLocalDSProvider(DMGLBranch.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("GLBranchNo"));

    for (QLineEdit *e : {EditGLBranchNo, EditName})
        connect(e, &QLineEdit::textEdited, this, &TfmAddModifyGLBranchDlg::FieldChange);
}

TfmAddModifyGLBranchDlg::~TfmAddModifyGLBranchDlg()
{
    // The module is a member and is destroyed right after this body, while the list lives on until
    // the base class goes. Detaching keeps it from pointing at a deleted dataset.
    AddModifyListView->SetDataset(nullptr);
}

void TfmAddModifyGLBranchDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    m_shownNo = ds.FieldByName(QStringLiteral("GLBranchNo"))->AsString();
    EditGLBranchNo->setText(m_shownNo);
    EditName->setText(ds.FieldByName(QStringLiteral("Name"))->AsString());
    // Anything other than "Y", including a null, counts as unchecked and is written back as "N".
    CheckBoxAllowSTP->setChecked(ds.FieldByName(QStringLiteral("AllowSTP"))->AsString() == QLatin1String("Y"));
}

void TfmAddModifyGLBranchDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("GLBranchNo"))->SetAsInteger(EditGLBranchNo->text().toInt());
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(EditName->text());
    ds.FieldByName(QStringLiteral("AllowSTP"))->SetAsString(CheckBoxAllowSTP->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

void TfmAddModifyGLBranchDlg::CheckAddUpdate(bool IsAdd)
{
    if (!IsAdd)
        return;
    AddModifyListView->DisableControls();
    const bool used = SetupNumberRows::Contains(AddUpdateQuery(), QStringLiteral("GLBranchNo"), EditGLBranchNo->text().toLongLong());
    AddModifyListView->EnableControls();
    if (used) {
        // Add stays off until the number itself is edited; FieldChange does not turn it on for a
        // new description.
        AddButton->setEnabled(false);
        throw Exception(QStringLiteral("Duplicate G/L Branch Number"));
    }
}

bool TfmAddModifyGLBranchDlg::EnableDelete()
{
    // JEDetailNo is read from the dataset's current row, and only when a row is selected. A value
    // there means the branch has journal lines and must stay.
    return AddModifyListView->ItemIndex() >= 0 && AddUpdateQuery().FieldByName(QStringLiteral("JEDetailNo"))->IsNull();
}

void TfmAddModifyGLBranchDlg::FieldChange()
{
    // Compared as text: with "7" loaded, "07" does not count as the same row. Before a row with a
    // number has been loaded, m_shownNo is empty and update stays off.
    const bool sameRow = !m_shownNo.isEmpty() && EditGLBranchNo->text() == m_shownNo;
    // sender() is set only while a signal is being delivered; a direct call of this slot would
    // count as no change of number.
    const bool numberChanged = sender() == EditGLBranchNo;
    EnableButtons(numberChanged || AddButton->isEnabled(), sameRow, true);
}

VESKO_REGISTER_SHELL_ACTION(TfmAddModifyGLBranchDlg, QStringLiteral("TfmAddModifyGLBranchDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TfmAddModifyGLBranchDlg dlg(Owner);
                                dlg.exec();
                            })
