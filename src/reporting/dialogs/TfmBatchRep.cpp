/*
 * Keeps a list of report entries with their stored criteria, lets the user edit, reorder, load and
 * save it as a batch, and runs the entries one after another to the printer, to one shared preview
 * or into one e-mail. Row n of the list view stands for entry n of ReportList, so code that
 * changes one must bring the other into step. To run or edit an entry, its report dialog is built
 * from the report tag through CreateReportDialog and filled from the stored field list. BatchNo
 * ties the window to a stored batch; zero means that none is open, and LoadBatch relies on this to
 * choose between replacing and appending.
 */
#include "reporting/dialogs/TfmBatchRep.h"

#include "controls/ControlErrors.h"
#include "controls/TReportPermission.h"
#include "foundation/net/BaseEmail.h"
#include "foundation/net/DesktopEmail.h"
#include "framework/client/TDMLocalBatchReport.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/dialogs/TfmLoadBatchRepDlg.h"
#include "reporting/dialogs/TfmPromptBatchDesc.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

// May be left unset, in which case entries cannot be opened or run. The last argument is true when
// EditEntry opens the dialog for the user and false when EntryDialog builds one for a run.
std::function<std::unique_ptr<TfmBaseReportDlg>(QWidget *, int, bool)> TfmBatchRep::CreateReportDialog;
std::function<std::unique_ptr<TBaseEmail>()> TfmBatchRep::UnattendedEmailFactory;

TfmBatchRep::TfmBatchRep(TDMAppServerClient *Connection, QWidget *Owner) : TfmBaseKDVDlg(Owner, false)
{
    setObjectName(QStringLiteral("fmBatchRep"));
    setWindowTitle(QStringLiteral("Batch Report"));
    auto *grid = new QGridLayout(this);
    auto *top = new QGridLayout;
    BatchName = new QLineEdit(this);
    BatchName->setObjectName(QStringLiteral("BatchName"));
    BatchName->setMaxLength(20);
    BatchDesc = new QPlainTextEdit(this);
    BatchDesc->setObjectName(QStringLiteral("BatchDesc"));
    BatchDesc->setMaximumHeight(48);
    // QPlainTextEdit has no length limit of its own, so longer text is cut here. The cut fires
    // textChanged again, but the nested call ends at once: 95 characters become 80, and 80 is not
    // above the limit.
    connect(BatchDesc, &QPlainTextEdit::textChanged, this, [this] {
        if (BatchDesc->toPlainText().size() > 80)
            BatchDesc->setPlainText(BatchDesc->toPlainText().left(80));
    });
    DisplayBatchNo = new QLineEdit(this);
    DisplayBatchNo->setObjectName(QStringLiteral("DisplayBatchNo"));
    DisplayBatchNo->setReadOnly(true);
    top->addWidget(new QLabel(QStringLiteral("Batch Name"), this), 0, 0);
    top->addWidget(BatchName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Batch No"), this), 0, 2);
    top->addWidget(DisplayBatchNo, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    top->addWidget(BatchDesc, 1, 1, 1, 3);
    grid->addLayout(top, 0, 0, 1, 2);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("Report Name"), QStringLiteral("Description")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setSectionResizeMode(QHeaderView::Stretch);
    grid->addWidget(ListView1, 1, 0);
    auto *right = new QVBoxLayout;
    // Each button goes below the one before it, so the order of the calls is the order on screen.
    auto button = [&](const QString &Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(Name);
        right->addWidget(b);
        return b;
    };
    BtnLoad = button(QStringLiteral("BtnLoad"), QStringLiteral("Load"));
    BtnSave = button(QStringLiteral("BtnSave"), QStringLiteral("Save"));
    BtnPrint = button(QStringLiteral("BtnPrint"), QStringLiteral("Print"));
    BtnClear = button(QStringLiteral("BtnClear"), QStringLiteral("Clear"));
    BtnDelete = button(QStringLiteral("BtnDelete"), QStringLiteral("Delete"));
    BtnEmail = button(QStringLiteral("BtnEmail"), QStringLiteral("Email"));
    BtnPreview = button(QStringLiteral("BtnPreview"), QStringLiteral("Preview"));
    BtnMoveUp = button(QStringLiteral("BtnMoveUp"), QStringLiteral("Move Up"));
    BtnMoveDown = button(QStringLiteral("BtnMoveDown"), QStringLiteral("Move Down"));
    right->addStretch();
    grid->addLayout(right, 1, 1);
    BtnHideWindow = new QPushButton(QStringLiteral("Hide Window"), this);
    BtnHideWindow->setObjectName(QStringLiteral("BtnHideWindow"));
    grid->addWidget(BtnHideWindow, 2, 0, 1, 2, Qt::AlignRight);

    connect(BtnLoad, &QPushButton::clicked, this, &TfmBatchRep::BtnLoadClick);
    connect(BtnSave, &QPushButton::clicked, this, &TfmBatchRep::BtnSaveClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfmBatchRep::BtnPrintClick);
    connect(BtnClear, &QPushButton::clicked, this, &TfmBatchRep::BtnClearClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TfmBatchRep::BtnDeleteClick);
    connect(BtnEmail, &QPushButton::clicked, this, &TfmBatchRep::BtnEmailClick);
    connect(BtnPreview, &QPushButton::clicked, this, &TfmBatchRep::BtnPreviewClick);
    connect(BtnMoveUp, &QPushButton::clicked, this, &TfmBatchRep::BtnMoveUpClick);
    connect(BtnMoveDown, &QPushButton::clicked, this, &TfmBatchRep::BtnMoveDownClick);
    connect(BtnHideWindow, &QPushButton::clicked, this, &QWidget::hide);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item) {
        const int row = ListView1->indexOfTopLevelItem(Item);
        ControlErrors::Run(this, [this, row] { EditEntry(row); });
    });

    BatchReport = std::make_unique<TBatchRep>();
    fDMLocalBatchReport = TDMBaseLocalDatasnap::Create<TDMLocalBatchReport>(Connection);
    fDMLocalBatchReport->LoadBatchReports();
}

TfmBatchRep::~TfmBatchRep() = default;

// Takes ownership of FieldList. Unless Building is set, the entry is ignored and the field list is
// freed with the parameter.
void TfmBatchRep::AddReport(const QString &Title, const QString &Description, int ReportTag,
                            std::unique_ptr<TBatchRepFieldList> FieldList)
{
    if (!Building)
        return;
    BatchReport->ReportList.AddReport(Title, Description, ReportTag, std::move(FieldList));
    RefreshList();
}

// Rebuilds the rows from ReportList. Clearing the view also drops the selection and the current
// row, so a caller that needs them must set them again, as MoveSelected does.
void TfmBatchRep::RefreshList()
{
    ListView1->clear();
    for (int i = 0; i < BatchReport->ReportList.Count(); ++i) {
        const TBatchRepReport &r = BatchReport->ReportList.Items(i);
        new QTreeWidgetItem(ListView1, {r.Title, r.Description});
    }
}

// Reopens the report's dialog with the stored criteria and replaces them with what the user leaves
// there. The entry stays as it was unless the dialog is accepted and the question is answered with
// Yes. A row of -1, which the view gives for an unknown item, is ignored.
void TfmBatchRep::EditEntry(int Row)
{
    if (Row < 0 || Row >= BatchReport->ReportList.Count())
        return;
    TBatchRepReport &entry = BatchReport->ReportList.Items(Row);
    std::unique_ptr<TfmBaseReportDlg> dlg = CreateReportDialog ? CreateReportDialog(this, entry.ReportTag, true) : nullptr;
    if (!dlg)
        return;
    dlg->Created();
    // The reset has to come before the stored values, or it would act on the values just filled
    // in.
    dlg->Reset(true);
    try {
        dlg->SetControlValues(*entry.FieldList);
    } catch (const std::exception &e) {
        // The user can still correct the values in the dialog.
        ControlErrors::Show(this, e);
    }
    // Clears bits 7 and 8 and keeps the other buttons as they are: with all nine set, 0x1FF
    // becomes 0x07F. An entry that is already being edited in a batch is thus not offered for a
    // batch again.
    dlg->SetQueryDlgButtons(dlg->QueryDlgButtons() & ~(QueryDlgButton(qbBatch) | QueryDlgButton(qbDefault)));
    if (dlg->exec() != QDialog::Accepted)
        return;
    if (QMessageBox::question(this, QStringLiteral("Update Batch Report"), QStringLiteral("Update Report In Batch?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The criteria are collected into a new list, which UpdateReport then takes over, so the entry
    // keeps its old list until that call.
    auto list = std::make_unique<TBatchRepFieldList>();
    dlg->GetControlValues(*list, false);
    TfmPromptBatchDesc prompt(this);
    prompt.Edit1->setText(entry.Description);
    prompt.exec();
    TBatchRepReportList::UpdateReport(entry, dlg->windowTitle(), prompt.Edit1Text(), std::move(list));
    // Changing just this row's text, instead of calling RefreshList, keeps the selection.
    if (QTreeWidgetItem *item = ListView1->topLevelItem(Row)) {
        item->setText(0, entry.Title);
        item->setText(1, entry.Description);
    }
}

// Loads one batch, or several when ReportBatchList is not empty; ReportBatchNo is then ignored.
// With no batch open, "12, 15" loads 12 as the open batch and appends the entries of 15 to it, and
// the name, description and number shown remain those of 12. With a batch already open, both are
// appended.
void TfmBatchRep::LoadBatch(qint64 ReportBatchNo, const QString &ReportBatchList)
{
    QList<qint64> numbers;
    if (ReportBatchList.isEmpty()) {
        numbers << ReportBatchNo;
    } else {
        // The whole text is parsed before anything is loaded, so a bad part leaves the batch
        // untouched. Blanks around a number are fine, but an empty part, as in "12,,15", raises
        // the exception.
        for (const QString &part : ReportBatchList.split(QLatin1Char(','))) {
            bool ok = false;
            const qint64 n = part.trimmed().toLongLong(&ok);
            if (!ok)
                throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(part));
            numbers << n;
        }
    }
    for (qint64 n : numbers) {
        // Must be worked out anew for each number, because the first load into an empty window
        // sets BatchNo and so turns the following ones into appends.
        const bool append = BatchNo != 0;
        fDMLocalBatchReport->LoadBatchReport(n, BatchReport, append);
        if (!append) {
            BatchName->setText(BatchReport->Name);
            BatchDesc->setPlainText(BatchReport->Description);
            BatchNo = n;
            DisplayBatchNo->setText(QString::number(n));
        }
    }
    RefreshList();
}

void TfmBatchRep::BtnSaveClick()
{
    if (BatchName->text().isEmpty())
        ValidateError(QStringLiteral("Please Specify A Batch Name"), BatchName);
    // Compare before Name is overwritten below. If batch 12 was loaded as "A" and is now called
    // "B", the save gets -1 instead of 12; with the name unchanged it gets 12.
    if (BatchName->text() != BatchReport->Name)
        BatchNo = -1;
    BatchReport->Name = BatchName->text();
    BatchReport->Description = BatchDesc->toPlainText();
    fDMLocalBatchReport->SaveBatchReport(BatchNo, *BatchReport);
    DisplayBatchNo->setText(QString::number(BatchNo));
}

// Empties the window without touching the stored batch. Setting BatchNo back to zero makes the
// next LoadBatch replace the contents instead of appending to them.
void TfmBatchRep::BtnClearClick()
{
    BatchName->clear();
    BatchDesc->clear();
    BatchReport = std::make_unique<TBatchRep>();
    BatchNo = 0;
    DisplayBatchNo->clear();
    RefreshList();
}

void TfmBatchRep::BtnDeleteClick()
{
    // A row can be current without being selected, so both are checked. Without a current item the
    // index is -1.
    const int row = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (row < 0 || ListView1->selectedItems().isEmpty())
        return;
    BatchReport->ReportList.Delete(row);
    // takeTopLevelItem hands the item over to the caller, which must delete it.
    delete ListView1->takeTopLevelItem(row);
}

// Moves the single selected entry by Step rows; with none or several selected nothing happens. A
// move past either end is ignored: row 0 with -1 gives -1, and row 2 of three entries with 1 gives
// 3.
void TfmBatchRep::MoveSelected(int Step)
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = ListView1->indexOfTopLevelItem(selected.first());
    const int to = row + Step;
    if (to < 0 || to >= BatchReport->ReportList.Count())
        return;
    BatchReport->ReportList.Move(row, to);
    RefreshList();
    // RefreshList has dropped the selection; choosing the moved entry again lets repeated clicks
    // carry it further.
    ListView1->setCurrentItem(ListView1->topLevelItem(to));
}

void TfmBatchRep::BtnMoveUpClick()
{
    MoveSelected(-1);
}

void TfmBatchRep::BtnMoveDownClick()
{
    MoveSelected(1);
}

void TfmBatchRep::BtnLoadClick()
{
    TfmLoadBatchRepDlg dlg(fDMLocalBatchReport.get(), this);
    dlg.exec();
    // Zero means that no batch was chosen. A chosen one is appended if a batch is already open.
    if (dlg.SelectedReport != 0)
        LoadBatch(dlg.SelectedReport, QString());
}

// Locks the window while BtnPrintClick or BtnPreviewClick runs. EntryDialog processes events
// between entries, so a click on Delete or Move Up could otherwise change the list under the
// running loop.
void TfmBatchRep::SetControlsEnabled(bool Enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{BtnLoad, BtnSave, BtnPrint, BtnClear, BtnDelete, BtnEmail,
                                                       BtnPreview, BtnMoveUp, BtnMoveDown, BtnHideWindow, ListView1,
                                                       BatchName, BatchDesc})
        w->setEnabled(Enabled);
}

// Builds the dialog for a run, without showing it here, and fills it from the entry. The result is
// null if no dialog can be made for the tag, and callers then skip the entry.
std::unique_ptr<TfmBaseReportDlg> TfmBatchRep::EntryDialog(const TBatchRepReport &Entry)
{
    TReportPermission::Check(Entry.ReportTag);
    std::unique_ptr<TfmBaseReportDlg> dlg =
        CreateReportDialog ? CreateReportDialog(this, Entry.ReportTag, false) : nullptr;
    if (!dlg)
        return nullptr;
    dlg->Reset(true);
    dlg->SetControlValues(*Entry.FieldList);
    dlg->BatchPrint = true;
    dlg->ReportName = Entry.Description;
    // Lets the window repaint between entries, since the loops that call this hold the GUI thread.
    QApplication::processEvents();
    return dlg;
}

// Runs one entry into Preview, or to the printer if Preview is null. The report dialog is
// destroyed on return, whereas Preview belongs to the caller and goes on to take the next entry.
void TfmBatchRep::RunEntry(const TBatchRepReport &Entry, TfmBaseRPPPreviewMulti *Preview)
{
    std::unique_ptr<TfmBaseReportDlg> dlg = EntryDialog(Entry);
    if (!dlg)
        return;
    dlg->PreviewDlg = Preview;
    if (!Preview)
        dlg->OutputAction = TOutputAction::oaPrint;
    dlg->GenerateReport(Preview != nullptr);
}

void TfmBatchRep::BtnPrintClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetControlsEnabled(false);
    // The guard unlocks the window and restores the cursor even when an entry throws, which also
    // ends the loop.
    auto restore = qScopeGuard([this] {
        SetControlsEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    for (int i = 0; i < BatchReport->ReportList.Count(); ++i) {
        ListView1->setCurrentItem(ListView1->topLevelItem(i));
        ListView1->scrollToItem(ListView1->topLevelItem(i));
        RunEntry(BatchReport->ReportList.Items(i), nullptr);
    }
}

void TfmBatchRep::BtnPreviewClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto preview = std::make_unique<TfmRPPPreviewMultiPDF>(nullptr, false);
    SetControlsEnabled(false);
    auto restore = qScopeGuard([this] {
        SetControlsEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    for (int i = 0; i < BatchReport->ReportList.Count(); ++i)
        RunEntry(BatchReport->ReportList.Items(i), preview.get());
    // The window is shown after the last entry has been added. Until then the unique_ptr frees it
    // if an entry throws; releasing it lets the window stay open after this method returns.
    preview.release()->ShowReport(1);
}

// Runs the entries by calling the dialog's steps directly, and goes on to the next one when an
// entry raises an Exception there. The result holds "Title: message" for each such entry. Files
// may be null; otherwise it receives the paths of the attachments made.
QStringList TfmBatchRep::RunUnattended(bool Email, QStringList *Files)
{
    QStringList failed;
    for (int i = 0; i < BatchReport->ReportList.Count(); ++i) {
        const TBatchRepReport &entry = BatchReport->ReportList.Items(i);
        ListView1->setCurrentItem(ListView1->topLevelItem(i));
        QApplication::processEvents();
        std::unique_ptr<TfmBaseReportDlg> dlg = EntryDialog(entry);
        if (!dlg)
            continue;
        try {
            if (!dlg->Validate())
                continue;
            dlg->SaveAttachments = Email;
            dlg->PrepareQuery();
            dlg->RunQuery(this);
            dlg->OutputAction = Email ? TOutputAction::oaEmail : TOutputAction::oaPrint;
            if (dlg->TestAllowExecution())
                dlg->ExecuteReport(false);
            // The dialog goes away at the end of this pass, so its attachment list has to be
            // copied out now.
            if (Files)
                *Files << dlg->AttachmentList;
        } catch (const Exception &E) {
            failed << entry.Title + QStringLiteral(": ") + E.Message();
        }
    }
    return failed;
}

QStringList TfmBatchRep::PrintReports()
{
    return RunUnattended(false, nullptr);
}

// Runs the batch and sends the resulting files in one mail. An empty EmailAddr leaves the mail for
// the user to review; otherwise it goes to the comma-separated recipients without review. The
// sender is obtained before the reports run, so missing mail support is noticed before that work
// is done.
QStringList TfmBatchRep::EmailReports(const QString &EmailAddr)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QApplication::processEvents();
    // Without review the mail has to leave on its own: the desktop hand-off
    // always waits for the user.
    std::unique_ptr<TBaseEmail> email;
    if (EmailAddr.isEmpty()) {
        email = TfmBaseRPPPreviewMulti::EmailSenderFactory ? TfmBaseRPPPreviewMulti::EmailSenderFactory() : nullptr;
        if (!email)
            RaiseNoMailProgram();
    } else {
        email = UnattendedEmailFactory ? UnattendedEmailFactory() : nullptr;
        if (!email)
            throw Exception(QStringLiteral("No SMTP Server Is Set Up For Sending E-mail Without Review."));
    }
    QStringList files;
    const QStringList failed = RunUnattended(true, &files);
    email->Attachments << files;
    if (!EmailAddr.isEmpty()) {
        // Blank parts are dropped: "A, ,B" gives the two recipients A and B.
        for (const QString &a : EmailAddr.split(QLatin1Char(',')))
            if (!a.trimmed().isEmpty())
                email->ToRecipients << a.trimmed();
        email->Review = false;
    } else {
        email->Review = true;
    }
    email->Subject = BatchName->text();
    // If no entry produced a file, no mail is sent, and the caller still gets the list of
    // failures.
    if (!email->Attachments.isEmpty())
        email->Send();
    return failed;
}

void TfmBatchRep::BtnEmailClick()
{
    EmailReports(QString());
}
