/*
 * Manages a list of setups held in one dataset and edited through one reused editor dialog.
 * Actions on an existing row call SelectedNo first, which also makes that row current in the
 * dataset. Modify and Copy load the layouts into the four shared buffers and the editor, Add
 * starts the editor empty, and all three end in EditCurrent, which stores the result or drops it.
 * RefreshList then rebinds the list, and OkClick saves everything at once.
 */
#include "setup/ui/TfmSelHeaderFooterDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalHeaderFooter.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/TfmEditHeaderFooterDlg.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace
{
// Null reads as 0. For SetupInd that is the Report kind; for HeaderFooterNo it falls in the
// built-in range, so such a row cannot be modified or deleted.
int IntOf(TDataSet &Ds, const QString &Field)
{
    TField *f = Ds.FieldByName(Field);
    return f->IsNull() ? 0 : f->AsInteger();
}

QByteArray BytesOf(QBuffer &Stream)
{
    return Stream.buffer();
}

void Fill(QBuffer &Stream, const QByteArray &Bytes)
{
    // QBuffer ignores setData while it is open, so it must be closed first. Reopening also puts
    // the position back at the start, where the next reader begins.
    Stream.close();
    Stream.setData(Bytes);
    Stream.open(QIODevice::ReadWrite);
}
} // namespace

TfmSelHeaderFooterDlg::TfmSelHeaderFooterDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmSelHeaderFooterDlg"));
    setWindowTitle(QStringLiteral("Select Report Header/Footers"));

    CDSListView1 = new TCDSListView(this);
    CDSListView1->setObjectName(QStringLiteral("CDSListView1"));
    // Sorting stays off because rows are matched by position: SelectedNo turns a list row into a
    // record number, and RefreshList counts records to find the list row.
    CDSListView1->SetAllowSort(false);
    TCDSListColumns &columns = CDSListView1->QueryColFields();
    columns.Add(QStringLiteral("Type"), QStringLiteral("SetupInd")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            static const QStringList kinds = {QStringLiteral("Report"), QStringLiteral("Invoice"),
                                              QStringLiteral("Statement")};
            // value() gives an empty string for an index outside the list, so an unknown kind
            // shows blank; 1 shows "Invoice".
            Text = kinds.value(IntOf(*Sender.Dataset(), QStringLiteral("SetupInd")));
        };
    columns.Add(QStringLiteral("Description"), QStringLiteral("Description"));
    columns.Add(QStringLiteral("Default"), QStringLiteral("IsDefault")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            Text = Sender.Dataset()->FieldByName(QStringLiteral("IsDefault"))->AsString() == QLatin1String("Y")
                       ? GlobalConsts::StrYes
                       : QString();
        };

    auto makeButton = [this](const QString &Caption, const QString &Name) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(Name);
        return b;
    };
    AddButton = makeButton(QStringLiteral("Add"), QStringLiteral("AddButton"));
    ModifyButton = makeButton(QStringLiteral("Modify"), QStringLiteral("ModifyButton"));
    CopyButton = makeButton(QStringLiteral("Copy"), QStringLiteral("CopyButton"));
    DeleteButton = makeButton(QStringLiteral("Delete"), QStringLiteral("DeleteButton"));
    DefaultButton = makeButton(QStringLiteral("Default"), QStringLiteral("DefaultButton"));
    OkButton = makeButton(QStringLiteral("Ok"), QStringLiteral("OkButton"));
    CancelButton = makeButton(QStringLiteral("Cancel"), QStringLiteral("CancelButton"));
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {AddButton, ModifyButton, CopyButton, DeleteButton, DefaultButton})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(OkButton);
    side->addWidget(CancelButton);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(CDSListView1, 1);
    layout->addLayout(side);
    resize(560, 360);

    DMHeaderFooter = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(Connection);
    DMHeaderFooter->LoadHeaderFooters(kAppType);
    // A plain pointer to the data module's dataset, not owned here; it is used for as long as
    // DMHeaderFooter lives.
    ClientDataset1 = DMHeaderFooter->MainQueryDataset();
    CDSListView1->SetDataset(ClientDataset1);
    for (QBuffer *b : {&Header, &Footer, &ReportHeader, &ReportFooter})
        b->open(QIODevice::ReadWrite);
    Form1 = new TfmEditHeaderFooterDlg(this);

    connect(CDSListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmSelHeaderFooterDlg::EnableButtons);
    // Follows the Modify button's state, so a double click on a built-in setup does nothing.
    connect(CDSListView1, &TCDSListView::DblClick, this, [this] {
        if (ModifyButton->isEnabled())
            ModifyClick();
    });
    // Turns a member function into a click handler that runs inside ControlErrors::Run with this
    // dialog as its owner. Action is captured by value, since the handler outlives this call.
    // Cancel needs no wrapper, as it only rejects.
    auto guarded = [this](void (TfmSelHeaderFooterDlg::*Action)()) {
        return [this, Action] { ControlErrors::Run(this, [this, Action] { (this->*Action)(); }); };
    };
    connect(AddButton, &QPushButton::clicked, this, guarded(&TfmSelHeaderFooterDlg::AddClick));
    connect(ModifyButton, &QPushButton::clicked, this, guarded(&TfmSelHeaderFooterDlg::ModifyClick));
    connect(CopyButton, &QPushButton::clicked, this, guarded(&TfmSelHeaderFooterDlg::CopyClick));
    connect(DeleteButton, &QPushButton::clicked, this, guarded(&TfmSelHeaderFooterDlg::DeleteClick));
    connect(DefaultButton, &QPushButton::clicked, this, guarded(&TfmSelHeaderFooterDlg::DefaultClick));
    connect(OkButton, &QPushButton::clicked, this, guarded(&TfmSelHeaderFooterDlg::OkClick));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // No selection signal has come yet, so the first button state is set by hand.
    EnableButtons();
}

TfmSelHeaderFooterDlg::~TfmSelHeaderFooterDlg()
{
    // Members are destroyed before the QWidget base deletes the child widgets, so the data module
    // goes while the list still exists. Detaching the list here keeps it from holding a pointer to
    // a dead dataset.
    CDSListView1->SetDataset(nullptr);
}

int TfmSelHeaderFooterDlg::SelectedNo()
{
    if (CDSListView1->SelCount() < 1)
        return -1;
    // List rows count from 0 and records from 1, so row 0 is record 1. Moving the dataset is a
    // side effect that callers rely on: EnableButtons and DefaultClick read further fields of the
    // current record straight afterwards.
    CDSListView1->SetCurrentRecNo(CDSListView1->ItemIndex() + 1);
    return IntOf(*ClientDataset1, QStringLiteral("HeaderFooterNo"));
}

void TfmSelHeaderFooterDlg::EnableButtons()
{
    const bool selected = CDSListView1->SelCount() > 0;
    bool modify = false, notDefault = false;
    if (selected) {
        const int no = SelectedNo();
        // The same range as IsBuiltIn, put the other way round: number 3 keeps Modify and Delete
        // off, number 4 turns them on.
        modify = no < 0 || no > 3;
        notDefault = ClientDataset1->FieldByName(QStringLiteral("IsDefault"))->AsString() != QLatin1String("Y");
    }
    ModifyButton->setEnabled(modify);
    DeleteButton->setEnabled(modify);
    DefaultButton->setEnabled(selected && notDefault);
    CopyButton->setEnabled(selected);
    AddButton->setEnabled(true);
}

void TfmSelHeaderFooterDlg::RefreshList(int SelectNo)
{
    // The same dataset is detached and attached again so that the list takes up rows added,
    // changed or removed since.
    CDSListView1->SetDataset(nullptr);
    CDSListView1->SetDataset(ClientDataset1);
    // Counts records from 0 in dataset order, which is also the list's order. The break leaves the
    // dataset on the row just selected; a number that is not found selects nothing here.
    int row = 0;
    for (ClientDataset1->First(); !ClientDataset1->Eof(); ClientDataset1->Next(), ++row)
        if (IntOf(*ClientDataset1, QStringLiteral("HeaderFooterNo")) == SelectNo) {
            CDSListView1->SelectRow(row);
            break;
        }
    EnableButtons();
}

void TfmSelHeaderFooterDlg::EditCurrent(bool Revert)
{
    // The caller must have made the row to edit current. Its number is kept from before the editor
    // opens, so that the right row can be found again afterwards.
    const int no = DMHeaderFooter->CurrentHeaderFooterNo();
    if (Form1->exec() != QDialog::Accepted) {
        if (Revert)
            DMHeaderFooter->RevertChanges();
        // A cancelled Add or Copy has lost its row, so no number is passed on; a cancelled Modify
        // selects the same row again.
        RefreshList(Revert ? -1 : no);
        return;
    }
    // Fills the buffers, Desc and SetupInd from the editor, so it must come before
    // SaveHeaderFooter, which is given those values.
    Form1->GetHeaderFooter(Header, Footer, ReportHeader, ReportFooter, Desc, SetupInd);
    DMHeaderFooter->FindHeaderFooter(no, -1);
    DMHeaderFooter->SaveHeaderFooter({BytesOf(Header), BytesOf(Footer), BytesOf(ReportHeader), BytesOf(ReportFooter)},
                                     Desc, SetupInd);
    RefreshList(no);
}

void TfmSelHeaderFooterDlg::ShowInEditor(const TDMLocalHeaderFooter::TLayoutStreams &Streams)
{
    Fill(Header, Streams.Header);
    Fill(Footer, Streams.Footer);
    Fill(ReportHeader, Streams.ReportHeader);
    Fill(ReportFooter, Streams.ReportFooter);
    // Desc and SetupInd are not part of Streams; the caller must have set them already, as
    // LoadHeaderFooter and CopyHeaderFooter do through their arguments.
    Form1->SetHeaderFooter(Header, Footer, ReportHeader, ReportFooter, Desc, SetupInd);
}

void TfmSelHeaderFooterDlg::ModifyClick()
{
    const int no = SelectedNo();
    // Built-in setups are never changed, whatever calls this.
    if (no == -1 || IsBuiltIn(no))
        return;
    TDMLocalHeaderFooter::TLayoutStreams streams;
    DMHeaderFooter->LoadHeaderFooter(no, streams, Desc, SetupInd);
    ShowInEditor(streams);
    // No revert: the row existed before, and nothing has been written to it when the editor is
    // cancelled.
    EditCurrent(false);
}

void TfmSelHeaderFooterDlg::AddClick()
{
    // The new row is made before the editor opens, so EditCurrent gets its number and, with Revert
    // set, takes it back on Cancel.
    DMHeaderFooter->NewHeaderFooter();
    Form1->NewHeaderFooter();
    EditCurrent(true);
}

void TfmSelHeaderFooterDlg::CopyClick()
{
    const int no = SelectedNo();
    if (no == -1)
        return;
    TDMLocalHeaderFooter::TLayoutStreams streams;
    DMHeaderFooter->CopyHeaderFooter(no, streams, Desc, SetupInd);
    // Added before the editor is filled, so the user sees the new name and can change it: "Plain"
    // becomes "Copy Of Plain". Built-in setups are accepted here, since the source row is only
    // read.
    Desc = QStringLiteral("Copy Of ") + Desc;
    ShowInEditor(streams);
    EditCurrent(true);
}

void TfmSelHeaderFooterDlg::DeleteClick()
{
    const int no = SelectedNo();
    if (no == -1 || IsBuiltIn(no))
        return;
    DMHeaderFooter->DeleteHeaderFooter(no);
    RefreshList(-1);
}

void TfmSelHeaderFooterDlg::DefaultClick()
{
    const int no = SelectedNo();
    if (no == -1)
        return;
    // Read from the record that SelectedNo made current, so the default is set for the setup's own
    // kind.
    const int kind = IntOf(*ClientDataset1, QStringLiteral("SetupInd"));
    DMHeaderFooter->SetDefault(no, kind);
    RefreshList(no);
}

void TfmSelHeaderFooterDlg::OkClick()
{
    // If saving throws, accept is not reached and the dialog stays open with its edits.
    DMHeaderFooter->SaveHeaderFooters();
    accept();
}

VESKO_REGISTER_SHELL_ACTION(TfmSelHeaderFooterDlg, QStringLiteral("TfmSelHeaderFooterDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                // The program's shared copy is refreshed only after Ok, as Cancel
                                // saves nothing. It is skipped when there is no TdmLocalGlobal
                                // instance.
                                TfmSelHeaderFooterDlg dlg(Owner);
                                if (dlg.exec() == QDialog::Accepted)
                                    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
                                        global->RefreshHeaderFooterCDS(TfmSelHeaderFooterDlg::kAppType);
                            })
