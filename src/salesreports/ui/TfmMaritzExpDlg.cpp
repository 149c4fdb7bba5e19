/*
 * Collects a client, period, optional branch and destination folder, and runs TDMLocalMaritzExport
 * with them. FormCreate makes the export module, which OkClick then uses for each run while the
 * dialog is open. Changes in the client edit and the group combo are passed to HandOffDialogParts,
 * which gets the opposite control and its label to lock. OkClick validates, sets the module's
 * properties, prepares the query, binds the parameters and reports the outcome through Inform.
 */
#include "salesreports/ui/TfmMaritzExpDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/TDMLocalMaritzExport.h"
#include "salesreports/ui/HandOffDialogParts.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kClientGroupType = 2;
} // namespace

TfmMaritzExpDlg::TfmMaritzExpDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, true), m_connection(Connection)
{
    using namespace HandOffDialogParts;
    setObjectName(QStringLiteral("fmMaritzExpDlg"));
    setWindowTitle(QStringLiteral("Maritz Hand-Off"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    DateEdit1 = PlaceDate(grid, row, QStringLiteral("From"), "DateEdit1");
    DateEdit2 = PlaceDate(grid, row, QStringLiteral("To"), "DateEdit2");
    EditClient = new TVKProfileEdit(this);
    EditClient->ProfileTypes = prIndividual | prCommercial;
    // The label is kept because LockProfile takes it together with the edit; LabelGroup is kept
    // for LockGroup in the same way.
    LabelClient = Place(grid, row, QStringLiteral("Client Name"), EditClient, "EditClient");
    ComboGroup = GroupCombo(this, kClientGroupType);
    LabelGroup = Place(grid, row, QStringLiteral("Client Group"), ComboGroup, "ComboGroup");
    QLXComboBranch1 = new TQLXComboBranch(this);
    QLXComboBranch1->SetAllowBlank(true);
    Place(grid, row, QStringLiteral("Branch"), QLXComboBranch1, "QLXComboBranch1");
    AddDestinationRow(outer, Button2, "Button2", DirSpec);
    AddOkCancel(outer, Ok, Cancel);

    Inform = InformBox(this);
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Button2, &QPushButton::clicked, this, &TfmMaritzExpDlg::Button2Click);
    // These two connections make the locking work both ways: a client change acts on the group, a
    // group change on the client.
    connect(EditClient, &TVKBaseComboEdit::OnValueChanged, this, &TfmMaritzExpDlg::EditClientValueChanged);
    connect(ComboGroup, &QComboBox::editTextChanged, this, &TfmMaritzExpDlg::ComboGroupChange);
    Created();
}

TfmMaritzExpDlg::~TfmMaritzExpDlg() = default;

// Has to run before OkClick, which dereferences MaritzExportDM without testing it.
void TfmMaritzExpDlg::FormCreate()
{
    TfmBaseKDVDlg::FormCreate();
    MaritzExportDM = TDMBaseLocalDatasnap::Create<TDMLocalMaritzExport>(m_connection);
}

void TfmMaritzExpDlg::Button2Click()
{
    // Cancelling gives an empty string, and the folder already entered is kept.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), DirSpec->text());
    if (!dir.isEmpty())
        DirSpec->setText(dir);
}

void TfmMaritzExpDlg::EditClientValueChanged()
{
    HandOffDialogParts::LockGroup(EditClient, ComboGroup, LabelGroup);
}

void TfmMaritzExpDlg::ComboGroupChange()
{
    HandOffDialogParts::LockProfile(ComboGroup, EditClient, LabelClient);
}

// A profile number of zero or below counts as no client. The return value is not looked at by
// OkClick, so a refusal depends on ValidateError throwing.
bool TfmMaritzExpDlg::Validate()
{
    if (EditClient->ProfileNo() <= 0)
        ValidateError(QStringLiteral("Client Must Be Specified"), EditClient);
    if (DirSpec->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Destination File Path Must Be Specified"), DirSpec);
    return true;
}

bool TfmMaritzExpDlg::OkClick()
{
    // Validation has its own guarded call, so a refused entry ends here, before the module is
    // touched.
    if (!ControlErrors::Run(this, [this] { Validate(); }))
        return false;
    return HandOffDialogParts::Run(Ok, Cancel, this, [this] {
        TDMLocalMaritzExport &dm = *MaritzExportDM;
        // The module gets a folder that ends in a separator: "out" becomes "out/" on Unix and
        // "out\" on Windows.
        dm.FilePath = DirSpec->text().trimmed() + QDir::separator();
        dm.Title = TGlobalDefaults::Instance().Title1;
        dm.PrepareQuery();
        HandOffDialogParts::SetDates(dm, DateEdit1, DateEdit2);
        dm.ParamByName(QStringLiteral("ClientNo")).SetAsLargeInt(EditClient->ProfileNo());
        const qint64 branch = QLXComboBranch1->BranchNo();
        // The value -1 means no branch was chosen, and no branch is then bound here; other values,
        // 0 included, are bound as they are.
        if (branch != -1)
            dm.ParamByName(QStringLiteral("BranchNo")).SetAsInteger(int(branch));
        HandOffDialogParts::RunExport(this, dm);
        Inform(HandOffDialogParts::Completed(QStringLiteral("Processing Complete"), dm));
    });
}

VESKO_REGISTER_SHELL_ACTION(TfmMaritzExpDlg, QStringLiteral("TfmMaritzExpDlg"), [](QWidget *Owner, const QVariantMap &) {
    TfmMaritzExpDlg dlg(Owner);
    dlg.exec();
})
