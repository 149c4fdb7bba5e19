/*
 * Collects a file type, period, client group, branches and destination file, and runs
 * TDMLocalCWTExport with them. OkClick validates first, then creates the export module, sets its
 * properties, prepares the query, binds the parameters and runs it. The shared layout, date, run
 * and message steps come from HandOffDialogParts. Success does not close the dialog here, so
 * another period or file type can follow.
 */
#include "salesreports/ui/TfmCwtExport.h"

#include "controls/CheckListFillers.h"
#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/TDMLocalCWTExport.h"
#include "salesreports/ui/HandOffDialogParts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kClientGroupType = 2;
} // namespace

TfmCwtExport::TfmCwtExport(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, true), m_connection(Connection)
{
    using namespace HandOffDialogParts;
    setObjectName(QStringLiteral("fmCwtExport"));
    setWindowTitle(QStringLiteral("CWT Export"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    FileTypeCombo = new QComboBox(this);
    FileTypeCombo->addItems({QStringLiteral("Air"), QStringLiteral("Hotel/Car")});
    Place(grid, row, QStringLiteral("File Type"), FileTypeCombo, "FileTypeCombo");
    FromDate = PlaceDate(grid, row, QStringLiteral("From"), "FromDate");
    ToDate = PlaceDate(grid, row, QStringLiteral("To"), "ToDate");
    ClientGroupCombo = GroupCombo(this, kClientGroupType);
    Place(grid, row, QStringLiteral("Client Group"), ClientGroupCombo, "ClientGroupCombo");
    BranchList = new TVKComboCheckList(this);
    FillBranchCheckList(*BranchList);
    Place(grid, row, QStringLiteral("Branch"), BranchList, "BranchList");
    AddDestinationRow(outer, Button2, "Button2", DirSpec);
    AddOkCancel(outer, Ok, Cancel);

    Inform = InformBox(this);
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Button2, &QPushButton::clicked, this, &TfmCwtExport::Button2Click);
    // Comes last, when the controls and their connections are in place.
    Created();
}

TfmCwtExport::~TfmCwtExport() = default;

void TfmCwtExport::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    FileTypeCombo->setCurrentIndex(0);
    // Starting with all branches checked means no branch filter, unless the list is itself a
    // subset.
    BranchList->SetAllChecked(true);
}

void TfmCwtExport::Button2Click()
{
    // The result is empty when the user cancels, and the path already entered then stays.
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), DirSpec->text());
    if (!file.isEmpty())
        DirSpec->setText(file);
}

bool TfmCwtExport::Validate()
{
    if (DirSpec->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Destination File Path Must Be Specified."), DirSpec);
    if (ClientGroupCombo->currentText().trimmed().isEmpty())
        ValidateError(QStringLiteral("Client Group Must Be Specified."), ClientGroupCombo);
    return true;
}

// Returns false without starting the export when validation fails. BranchList is bound just when
// it narrows the result: with nothing checked, or with everything checked in a full list, the
// parameter is left alone. When the list is a subset, checking all of it still sends the numbers,
// because "all" there is less than all branches.
bool TfmCwtExport::OkClick()
{
    if (!ControlErrors::Run(this, [this] { Validate(); }))
        return false;
    return HandOffDialogParts::Run(Ok, Cancel, this, [this] {
        // A new module for this run, so a BranchList bound in an earlier run cannot carry over.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCWTExport>(m_connection);
        // The combo position is the file type: 0 for Air, 1 for Hotel/Car, so the order of the
        // items in the constructor matters.
        dm->FileType = FileTypeCombo->currentIndex();
        dm->FilePath = DirSpec->text().trimmed();
        dm->PrepareQuery();
        HandOffDialogParts::SetDates(*dm, FromDate, ToDate);
        dm->ParamByName(QStringLiteral("ClientGroup")).SetAsString(ClientGroupCombo->currentText().trimmed());
        // The checked branches travel as numbers, each bound on the server.
        if (BranchList->SomethingChecked() && (!BranchList->AllChecked() || BranchList->IsSubset))
            dm->ParamByName(QStringLiteral("BranchList")).SetAsString(BranchList->CheckedValueList());
        HandOffDialogParts::RunExport(this, *dm);
        // Built after RunExport, as the message text is made from the module that has just run.
        Inform(HandOffDialogParts::Completed(QStringLiteral("Processing Completed"), *dm));
    });
}

VESKO_REGISTER_SHELL_ACTION(TfmCwtExport, QStringLiteral("TfmCwtExport"), [](QWidget *Owner, const QVariantMap &) {
    TfmCwtExport dlg(Owner);
    dlg.exec();
})
