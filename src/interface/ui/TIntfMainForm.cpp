/*
 * Lists the pending interface records and lets the user filter, sort, delete, import and process
 * them, by hand or on a timer. List, sort and run share one dataset, MainQueryDataset: RefreshList
 * loads it and attaches the list, InterfaceSetting counts its rows, and Import hands it to fRun
 * and reloads it afterwards. While Import works, InProcess is set and the handlers that would
 * reload or re-sort that dataset return early. The shell actions at the end reuse the same form;
 * with fUnattended set, messages go to the log and errors outside the run itself reach the caller
 * instead of a box.
 */
#include "interface/ui/TIntfMainForm.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TNumEdit.h"
#include "controls/TShellActions.h"
#include "foundation/log/DebugLog.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterface.h"
#include "interface/client/TIntfConverterLink.h"
#include "interface/client/TIntfPendingRun.h"
#include "interface/client/TIntfProcessor.h"
#include "interface/ui/TIntfWindowPrompter.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "interface/reports/TfmInterfaceInvoiceList.h"
#include "interface/reports/TfmRecLocDlg.h"
#include "interface/reports/TrmInterfaceInvoiceList.h"
#include "interface/reports/TrmInterfaceProcessingLog.h"
#include "invoices/ui/reports/TfmInvoicePrintDlg.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/reports/PrintCDSListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
QString Named(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QLatin1String(Name), QString::fromLatin1(Default));
}

QString Substituted(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromLatin1(Text));
}

void Log(const QString &Text)
{
    DebugLog().AddPriority(Text, 0);
}

// The second code depends on the country: with country 3 it gives Galileo, with country 1 or 9
// Apollo. An unknown code gives an empty cell.
QString GDSText(qint32 CRS)
{
    switch (CRS) {
    case 1: return QStringLiteral("Amadeus");
    case 2: {
        const int country = TSessionValues::Current().CountryVersionNo;
        return country >= 2 && country <= 8 ? QStringLiteral("Galileo") : QStringLiteral("Apollo");
    }
    case 3:
    case 4: return QStringLiteral("Parlo");
    case 6:
    case 7: return QStringLiteral("Worldspan");
    default: return QString();
    }
}
} // namespace

// Without a Connection the process-wide one is used. The order of the later steps matters: the
// prompter is given Memo1, so the widgets come first, and NewRun dereferences fLink and fPrompter,
// so both must exist before it is called.
TIntfMainForm::TIntfMainForm(QWidget *Owner, TDMAppServerClient *Connection, bool Unattended)
    : TfmBaseKDVDlg(Owner, false), fConnection(Connection ? Connection : TDMAppServerClient::ProcessConnection()),
      fUnattended(Unattended)
{
    setObjectName(QStringLiteral("IntfMain"));
    setWindowTitle(QStringLiteral("Interface Process"));
    // The boxes are held in function members and the rest of the form calls them through these, so
    // what they do can be changed in one place.
    ShowInformation = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    ShowError = [this](const QString &Text) { QMessageBox::critical(this, QStringLiteral("Error"), Text); };
    AskYesNo = [this](const QString &Text) {
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    AskFileName = [this] {
        QFileDialog dlg(this, QStringLiteral("Import From File"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilter(QStringLiteral("*.txt"));
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        dlg.selectFile(QStringLiteral("import.txt"));
        // A cancelled dialog gives an empty name, which FileImport takes as nothing chosen.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto *layout = new QVBoxLayout(this);
    Label1 = named(new QLabel(QStringLiteral("Pending Item "), this), "Label1");
    layout->addWidget(Label1);
    CDSListView1 = named(new TCDSListView(this), "CDSListView1");
    CDSListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(CDSListView1, 2);

    auto *filter = new QHBoxLayout;
    auto *arcLabel = LabelARCNo = named(new QLabel(Substituted("%STRARC% No"), this), "LabelARCNo");
    DispARCNo = named(new TNumEdit(this), "DispARCNo");
    DispARCNo->SetAllowBlank(true);
    DispARCNo->SetBlankZero(true);
    DispARCNo->SetMin(0);
    arcLabel->setBuddy(DispARCNo);
    filter->addWidget(arcLabel);
    filter->addWidget(DispARCNo);
    BtnDelete = named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
    Button3 = named(new QPushButton(QStringLiteral("Print Invoice List"), this), "Button3");
    Button4 = named(new QPushButton(QStringLiteral("View Source"), this), "Button4");
    Button5 = named(new QPushButton(QStringLiteral("Import From File"), this), "Button5");
    Button6 = named(new QPushButton(QStringLiteral("Print Pending"), this), "Button6");
    for (QPushButton *b : {BtnDelete, Button3, Button4, Button5, Button6})
        filter->addWidget(b);
    layout->addLayout(filter);

    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1, 1);

    auto *buttons = new QHBoxLayout;
    CheckBoxAutomatic = named(new QCheckBox(QStringLiteral("Automatic"), this), "CheckBoxAutomatic");
    CheckBoxPrintInvoice = named(new QCheckBox(QStringLiteral("Print Invoice"), this), "CheckBoxPrintInvoice");
    Button1 = named(new QPushButton(QStringLiteral("Print Log"), this), "Button1");
    BtnProcess = named(new QPushButton(QStringLiteral("Process"), this), "BtnProcess");
    BtnCancel = named(new QPushButton(Named("StrClose", "Close"), this), "BtnCancel");
    buttons->addWidget(CheckBoxAutomatic);
    buttons->addWidget(CheckBoxPrintInvoice);
    buttons->addStretch();
    for (QPushButton *b : {Button1, BtnProcess, BtnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    fDMInterface = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(fConnection);
    fLink = std::make_unique<TIntfConverterLink>(*fDMInterface);
    fPrompter = std::make_unique<TIntfWindowPrompter>(this, Memo1, fConnection);
    NewRun();

    TCDSListColumns &cols = CDSListView1->QueryColFields();
    // Makes a cell handler that reads the field from the dataset's current row, not from a row
    // passed in. The field name is copied into the handler because it outlives this constructor. A
    // missing field or a null value gives an empty cell.
    auto intText = [this](const char *Field, QString (*Text)(qint32)) {
        const QString name = QString::fromLatin1(Field);
        return [this, name, Text](TCDSListView &, TCDSListColumn &, QString &T, int) {
            const TField *f = fDMInterface->MainQueryDataset()->FindField(name);
            T = f && !f->IsNull() ? Text(f->AsInteger()) : QString();
        };
    };
    cols.Add(QStringLiteral("Invoice Type"), QStringLiteral("InvoiceType")).OnGetText =
        intText("InvoiceType", &TrmInterfaceInvoiceList::InvoiceTypeText);
    cols.Add(QStringLiteral("Invoice Number"), QStringLiteral("InvoiceNo")).Alignment = Qt::AlignRight;
    // The store keeps UTC; the user reads the clock of the desk.
    auto localStamp = [this](const char *Field) {
        const QString name = QString::fromLatin1(Field);
        return [this, name](TCDSListView &, TCDSListColumn &, QString &T, int) {
            const TField *f = fDMInterface->MainQueryDataset()->FindField(name);
            T = f && !f->IsNull()
                    ? TimeZoneFuncs::UTCToLocal(f->AsDateTime()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                    : QString();
        };
    };
    cols.Add(QStringLiteral("Date/Time Received"), QStringLiteral("Time_Stamp")).OnGetText = localStamp("Time_Stamp");
    cols.Add(QStringLiteral("Record Locator"), QStringLiteral("RecLoc"));
    cols.Add(Substituted("%STRARC% No"), QStringLiteral("ARCNo")).Alignment = Qt::AlignRight;
    cols.Add(QStringLiteral("Last Processed Date/Time"), QStringLiteral("Process_TimeStamp")).OnGetText =
        localStamp("Process_TimeStamp");
    cols.Add(QStringLiteral("Last Processed Error"), QStringLiteral("Process_ErrorMsg"));
    cols.Add(QStringLiteral("Agent ID"), QStringLiteral("AgentId"));
    cols.Add(QStringLiteral("GDS"), QStringLiteral("CRS")).OnGetText = intText("CRS", &GDSText);
    cols.Add(QStringLiteral("GDS Seq No"), QStringLiteral("GDSSeqNo"));

    connect(BtnProcess, &QPushButton::clicked, this, &TIntfMainForm::BtnProcessClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TIntfMainForm::BtnCancelClick);
    connect(CheckBoxAutomatic, &QCheckBox::clicked, this, &TIntfMainForm::CheckBoxAutomaticClick);
    connect(Timer1, &QTimer::timeout, this, &TIntfMainForm::Timer1Timer);
    connect(DispARCNo, &QLineEdit::textChanged, this, &TIntfMainForm::DispARCNoChange);
    connect(BtnDelete, &QPushButton::clicked, this, &TIntfMainForm::BtnDeleteClick);
    connect(Button5, &QPushButton::clicked, this, &TIntfMainForm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] { PrintCDSListView(CDSListView1, windowTitle(), QString(), {}, {}, false, this); });
    });
    connect(Button1, &QPushButton::clicked, this, &TIntfMainForm::Button1Click);
    connect(Button3, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            TfmInterfaceInvoiceList dlg(this, true);
            // The blank filter is -1 in this form but 0 for this dialog, so qMax turns -1 into 0
            // and leaves a number such as 45 alone.
            dlg.ARCNo = qMax(FilterARCNo(), 0);
            dlg.PrintReportMulti(true);
        });
    });
    connect(Button4, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            QVector<qint64> sources;
            // Acts on exactly one selected row that has a stored source; with several rows, or a
            // source number of 0 or less, the click does nothing.
            CDSListView1->BuildRecNoList(true, QStringLiteral("Source_RecNo"), sources);
            if (sources.size() == 1 && sources.first() > 0)
                ShowRecordLocators(this, QString(), sources.first(), fConnection);
        });
    });
    // The prompter asks for this while a record is being processed, so it reads the row the
    // dataset stands on at that moment. A closed dataset, a missing field or a null gives -1.
    fPrompter->SourceRecNo = [this]() -> qint64 {
        TClientDataSet *rows = fDMInterface->MainQueryDataset();
        const TField *source = rows && rows->Active() ? rows->FindField(QStringLiteral("Source_RecNo")) : nullptr;
        return source && !source->IsNull() ? source->AsLargeInt() : -1;
    };
    // RecordDone calls this for each invoice to be printed.
    PrintInvoice = [this](qint64 InvoiceRecNo) {
        TfmInvoicePrintDlg print(this, true);
        SetupInvoicePrint(print, InvoiceRecNo);
        print.GenerateReport(false);
    };
    // The window's own sort rule in place of the list's.
    CDSListView1->SetAllowSort(false);
    connect(CDSListView1->header(), &QHeaderView::sectionClicked, this, &TIntfMainForm::CDSListView1ColumnClick);
    // An unattended form neither reads nor, in FormClose, writes the stored window size, so it
    // leaves the user's layout as it was.
    if (!fUnattended)
        LoadWindowSizeFromRegistry(objectName(), nullptr, true);
    connect(CDSListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    Created();
}

// Members of this class are destroyed before the QWidget base frees the child widgets. The list is
// therefore detached here, while the dataset it shows still exists, and the timer is stopped so
// that no tick comes in between.
TIntfMainForm::~TIntfMainForm()
{
    Timer1->stop();
    CDSListView1->SetDataset(nullptr);
}

// Replaces the processor and the run together, since the run is built on the processor.
// AfterRecord belongs to the run object and has to be set on each new one, or RecordDone would no
// longer be called.
void TIntfMainForm::NewRun()
{
    fProcessor = std::make_unique<TIntfProcessor>(*fLink, *fPrompter);
    fRun = std::make_unique<TIntfPendingRun>(*fDMInterface, *fProcessor);
    fRun->AfterRecord = [this](qint64 RecNo, bool Done) { RecordDone(RecNo, Done); };
}

// Called by the run after each record: moves the selection and prints the new invoice if that is
// wanted. The invoice number comes from the data module's TransHdr, not from RecNo, which names
// the interface record.
void TIntfMainForm::RecordDone(qint64 RecNo, bool Done)
{
    Q_UNUSED(RecNo);
    // The selection moves on with the run (the list's cursor stays put).
    if (TClientDataSet *rows = fDMInterface->MainQueryDataset(); rows && rows->Active())
        CDSListView1->SelectRow(rows->RecNo());
    // Printing needs a record that went through, a user at the window and the box ticked; the box
    // is read for each record, so a change during the run counts from the next one.
    if (!Done || fUnattended || !CheckBoxPrintInvoice->isChecked())
        return;
    // A void or an update that made no invoice prints nothing.
    const qint64 invoice = fDMInterface->TransHdr.TRecNm;
    // A failed print is shown; the invoice stays made and the run goes on.
    if (invoice > 0)
        ControlErrors::Run(this, [&] { PrintInvoice(invoice); });
}

// Sets up the print dialog for a single invoice by giving the same number as both ends of the
// range. Reset comes first, because it would otherwise undo the values set after it.
void TIntfMainForm::SetupInvoicePrint(TfmInvoicePrintDlg &Dlg, qint64 InvoiceRecNo)
{
    Dlg.Reset(false);
    Dlg.NumEditRecordNoMin->SetValue(InvoiceRecNo);
    Dlg.NumEditRecordNoMax->SetValue(InvoiceRecNo);
    // For country 3, Servicio is ticked in place of the invoice and factura forms.
    if (TSessionValues::Current().CountryVersionNo == 3) {
        Dlg.CheckPrintInvoice->setChecked(false);
        Dlg.CheckPrintFactura->setChecked(false);
        Dlg.CheckPrintServicio->setChecked(true);
    }
}

// Gives the index fields for a clicked column. RecNo comes last as a tie-breaker, so rows with
// equal values keep a fixed order: "CRS" becomes "CRS;RecNo". Invoice numbers sort by their own
// field, sortinvoiceno, before the number shown.
QString TIntfMainForm::ColumnSortFields(const QString &FieldName)
{
    if (FieldName.compare(QLatin1String("InvoiceNo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("sortinvoiceno;invoiceno;recno");
    return FieldName + QStringLiteral(";RecNo");
}

void TIntfMainForm::CDSListView1ColumnClick(int Column)
{
    // The run goes through this dataset from a start row, so its order must not change under it.
    if (InProcess)
        return;
    // The tag is the column's index in QueryColFields, which is why it is checked against Count
    // before use.
    const int tag = CDSListView1->ColumnTag(Column);
    TCDSListColumns &cols = CDSListView1->QueryColFields();
    if (tag < 0 || tag >= cols.Count() || cols.Items(tag).FieldName().isEmpty())
        return;
    const QString fields = ColumnSortFields(cols.Items(tag).FieldName());
    // A second click on the same column changes nothing; there is no descending order.
    if (fields == fSortFields)
        return;
    fSortFields = fields;
    ControlErrors::Run(this, [this] { ApplySort(); });
}

// Reorders the rows and keeps the same record selected. The row position is worthless after a
// sort, so the record's RecNo is noted first and looked up again afterwards. Without a selection,
// or if the record isn't found, the first row is selected.
void TIntfMainForm::ApplySort()
{
    TClientDataSet *rows = fDMInterface->MainQueryDataset();
    if (fSortFields.isEmpty() || !rows || !rows->Active())
        return;
    // The selection follows its record.
    const int selected = CDSListView1->ItemIndex();
    qint64 recNo = -1;
    if (selected >= 0 && selected < rows->RecordCount()) {
        // List rows count from 0 and dataset records from 1: row 4 is record 5. The minus 1
        // further down is the way back.
        rows->SetRecNo(selected + 1);
        recNo = rows->FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
    }
    // The list is detached while the index changes and attached again when the new order stands.
    CDSListView1->SetDataset(nullptr);
    rows->SetIndexFieldNames(fSortFields);
    CDSListView1->SetDataset(rows);
    if (recNo >= 0 && rows->Locate(QStringLiteral("RecNo"), recNo, {}))
        CDSListView1->SelectRow(rows->RecNo() - 1);
    else if (!rows->IsEmpty())
        CDSListView1->SelectRow(0);
    CDSListView1->viewport()->update();
}

// Gives -1 for no filter, the value Initialize also passes. A blank field and 0 both give -1,
// while 45 gives 45.
qint32 TIntfMainForm::FilterARCNo() const
{
    const qint64 arc = DispARCNo->text().trimmed().isEmpty() ? 0 : DispARCNo->Value();
    return arc > 0 ? qint32(arc) : -1;
}

void TIntfMainForm::Message(const QString &Text)
{
    if (fUnattended)
        Log(Text);
    else
        ShowInformation(Text);
}

void TIntfMainForm::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // Unattended, the caller initializes, so that a failure reaches its log
    // instead of a message box nobody answers.
    if (!fUnattended)
        ControlErrors::Run(this, [this] { Initialize(); });
}

void TIntfMainForm::FormClose()
{
    TfmBaseKDVDlg::FormClose();
    if (!fUnattended)
        SaveWindowSizeToRegistry(objectName(), nullptr);
}

// Brings the form to its starting state: an empty log, a new run and a list without filter or time
// stamp. RefreshList must come before InterfaceSetting, which counts the rows it loaded, and
// InProcess must be false before UpdateButtons, which would else keep the buttons disabled.
void TIntfMainForm::Initialize()
{
    InProcess = false;
    Memo1->clear();
    // The stored log holds the lines since the window was shown.
    NewRun();
    RefreshList(-1, QDateTime());
    InterfaceSetting();
    UpdateButtons();
}

// Reloads the pending rows into the shared dataset with the list detached. An invalid TimeStamp
// means none is given; Timer1Timer passes the latest one the runs have reached.
void TIntfMainForm::RefreshList(qint32 ARCNo, const QDateTime &TimeStamp)
{
    CDSListView1->SetDataset(nullptr);
    fRun->Refresh(TimeStamp, ARCNo, fUnattended || TimeStamp.isValid());
    TClientDataSet *rows = fDMInterface->MainQueryDataset();
    // The column order the user chose is set again after each load, before the list sees the rows.
    if (rows && rows->Active() && !fSortFields.isEmpty())
        rows->SetIndexFieldNames(fSortFields);
    CDSListView1->SetDataset(rows);
    // Import starts at the selected row, so selecting the first one makes a run straight after a
    // load take the whole list.
    if (rows && rows->Active() && !rows->IsEmpty())
        CDSListView1->SelectRow(0);
    CDSListView1->viewport()->update();
}

void TIntfMainForm::InterfaceSetting()
{
    TClientDataSet *rows = fDMInterface->MainQueryDataset();
    PendingCount = rows && rows->Active() ? rows->RecordCount() : 0;
    // The label keeps its last text when the list becomes empty.
    if (PendingCount != 0)
        Label1->setText(Named("StrPendingRecordCount", "Pending Records: %1").arg(PendingCount));
}

// Works from the selection, InProcess and the Automatic box, so it has to be called after a change
// to InProcess; changes of selection call it through the signal set up in the constructor. View
// Source needs exactly one row, Delete at least one.
void TIntfMainForm::UpdateButtons()
{
    const int selected = CDSListView1->SelCount();
    BtnDelete->setEnabled(!InProcess && selected > 0);
    Button4->setEnabled(!InProcess && selected == 1);
    BtnProcess->setEnabled(!InProcess && !CheckBoxAutomatic->isChecked());
}

// Processes the rows already loaded; it loads none before the run, so callers refresh first. It
// puts the window into its running state, lets fRun work, then restores the window and reloads the
// list. A failed run is caught here, so the restoring part is reached after it as well.
void TIntfMainForm::Import()
{
    TClientDataSet *rows = fDMInterface->MainQueryDataset();
    if (!rows || !rows->Active() || rows->IsEmpty()) {
        Message(QStringLiteral("No Pending Interface Records To Process"));
        // The dataset is left closed, and BtnProcessClick loads it again at the next click.
        if (rows)
            rows->Close();
        return;
    }
    BtnProcess->setEnabled(false);
    BtnCancel->setText(Named("StrCancel", "Cancel"));
    InProcess = true;
    CDSListView1->setEnabled(false);
    CDSListView1->DisableControls();
    CDSListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // With nobody expected at the window, in an unattended or automatic run, the prompter must not
    // stop to ask.
    fPrompter->NoPrompt = fUnattended || CheckBoxAutomatic->isChecked();
    // From the selected row to the end; rows above it wait for another run.
    const int startRow = qMax(CDSListView1->ItemIndex(), 0);
    bool cancelled = false;
    try {
        ProcessCount = fRun->Run(startRow);
        cancelled = fProcessor->Cancelled();
    } catch (const std::exception &e) {
        // The error ends the run but not this method: it is logged, shown if a user is there, and
        // reported below as a cancelled run. An unattended caller therefore gets no exception from
        // a failed run.
        const QString msg = ControlErrors::MessageOf(e);
        Log(msg);
        if (!fUnattended)
            ShowError(msg);
        cancelled = true;
    }
    const QDateTime stamp = fRun->LastTimeStamp();
    // The stamp moves forward only: after a run that reached 10:00, one ending at 09:55 leaves
    // 10:00 in place. Timer1Timer hands it to the next refresh.
    if (stamp.isValid() && (!LastTimeStamp.isValid() || stamp > LastTimeStamp))
        LastTimeStamp = stamp;
    // An automatic run ends without a box, since a modal one would keep Timer1Timer from starting
    // the timer again until somebody closed it.
    if (fUnattended)
        Log(QString::number(ProcessCount) + QStringLiteral(" Records Processed"));
    else if (!CheckBoxAutomatic->isChecked())
        ShowInformation(cancelled ? QStringLiteral("Processing Canceled") : QStringLiteral("Processing Completed."));
    BtnCancel->setText(Named("StrClose", "Close"));
    // Cleared before the refresh and UpdateButtons, which would otherwise still see a run in
    // progress.
    InProcess = false;
    CDSListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CDSListView1->EnableControls();
    CDSListView1->setEnabled(true);
    Guarded([this] {
        // Reads the filter as it stands now, so a number typed during the run, which
        // DispARCNoChange passed over, takes effect here.
        RefreshList(FilterARCNo(), QDateTime());
        InterfaceSetting();
    });
    UpdateButtons();
}

void TIntfMainForm::Guarded(const std::function<void()> &Action)
{
    // Unattended, the error reaches the caller, which logs it.
    if (fUnattended)
        Action();
    else
        ControlErrors::Run(this, Action);
}

// Lets an error through: FileImport shows it to the user, and the unattended shell action passes
// it on.
int TIntfMainForm::InternalFileImport(const QString &Filename)
{
    return fDMInterface->ImportFromFile(Filename);
}

// Returns true if at least one record came in. A cancelled dialog, a failed import and a file
// without records all give false, so Button5Click reloads the list just when there is something
// new.
bool TIntfMainForm::FileImport()
{
    const QString file = AskFileName();
    if (file.isEmpty())
        return false;
    int count = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failure comes back as false, so the wait cursor is restored on both outcomes before a box
    // is shown.
    const bool ok = ControlErrors::Run(this, [&] { count = InternalFileImport(file); });
    QApplication::restoreOverrideCursor();
    if (!ok)
        return false;
    ShowInformation(QStringLiteral("Number of Records Imported: %1").arg(count));
    return count > 0;
}

// The form is built but not shown; it serves for its data module, file dialog and messages.
bool TIntfMainForm::ImportInterfaceFile(QWidget *Owner, TDMAppServerClient *Connection)
{
    TIntfMainForm form(Owner, Connection);
    return form.FileImport();
}

void TIntfMainForm::BtnProcessClick()
{
    ControlErrors::Run(this, [this] {
        TClientDataSet *rows = fDMInterface->MainQueryDataset();
        // Import closes an empty dataset, so a click after that loads the list anew with the
        // present filter.
        if (!rows || !rows->Active() || rows->IsEmpty())
            RefreshList(FilterARCNo(), QDateTime());
        // Ticking Automatic during this run would call Timer1Timer and start a second Import
        // inside the first.
        CheckBoxAutomatic->setEnabled(false);
        Import();
        CheckBoxAutomatic->setEnabled(true);
    });
    // Repeated outside the guarded part because an error skips the line above and would leave the
    // box disabled.
    CheckBoxAutomatic->setEnabled(true);
}

// One button with two meanings: it closes the window when idle and cancels while a run is going.
// The window stays open after a cancel, and a second click closes it once the run has ended.
void TIntfMainForm::BtnCancelClick()
{
    if (!InProcess) {
        close();
        return;
    }
    // The run ends after the record in hand.
    fProcessor->Cancel();
    if (CheckBoxAutomatic->isChecked()) {
        CheckBoxAutomatic->setChecked(false);
        // setChecked doesn't emit clicked, so the handler is called by hand to stop the timer.
        CheckBoxAutomaticClick();
    }
}

// Switches the timed runs on or off. Switching on clears LastTimeStamp, so the first pass loads
// without a time stamp, and runs that pass at once instead of after the first interval.
void TIntfMainForm::CheckBoxAutomaticClick()
{
    if (CheckBoxAutomatic->isChecked()) {
        BtnProcess->setEnabled(false);
        Timer1->setInterval(AutomaticInterval);
        LastTimeStamp = QDateTime();
        Timer1->start();
        Timer1Timer();
    } else {
        Timer1->stop();
        // If the box is unticked in the middle of a run, the button stays disabled until Import
        // ends and calls UpdateButtons.
        BtnProcess->setEnabled(!InProcess);
    }
}

// One automatic pass: load what is pending, process it if there is any, then wait again. The timer
// is stopped meanwhile, so a pass longer than the interval isn't entered twice and the wait counts
// from its end.
void TIntfMainForm::Timer1Timer()
{
    Timer1->stop();
    ControlErrors::Run(this, [this] {
        RefreshList(FilterARCNo(), LastTimeStamp);
        InterfaceSetting();
        TClientDataSet *rows = fDMInterface->MainQueryDataset();
        if (rows && rows->Active() && !rows->IsEmpty())
            Import();
    });
    // Checked after the pass, since Cancel may have unticked the box during it. An error in the
    // pass is handled above and doesn't end the automatic mode.
    if (CheckBoxAutomatic->isChecked())
        Timer1->start(AutomaticInterval);
}

void TIntfMainForm::DispARCNoChange()
{
    if (InProcess)
        return;
    ControlErrors::Run(this, [this] {
        RefreshList(FilterARCNo(), QDateTime());
        InterfaceSetting();
    });
}

void TIntfMainForm::BtnDeleteClick()
{
    if (!AskYesNo(QStringLiteral("Selected Interface records will be deleted.\r\n\r\n\r\nDeleted records will not be "
                                 "imported. Delete selected records?")))
        return;
    ControlErrors::Run(this, [this] {
        QVector<qint64> recNos;
        CDSListView1->BuildRecNoList(true, QStringLiteral("RecNo"), recNos);
        // DeleteImportRec takes no number and works on the record loaded just before, so each one
        // has to be loaded first and is skipped if that fails.
        for (qint64 recNo : recNos) {
            QString text;
            // A record held by another workstation stays.
            if (fDMInterface->LoadInterfaceRecord(recNo, QDateTime(), text))
                fDMInterface->DeleteImportRec();
        }
        RefreshList(-1, QDateTime());
        InterfaceSetting();
    });
    UpdateButtons();
}

// Builds the report from the lines now in Memo1, which Initialize empties. The subtitle appears
// only if a filter is typed, and the header and footer only if a loader has been set.
std::unique_ptr<TrmInterfaceProcessingLog> TIntfMainForm::MakeLogReport()
{
    auto report = std::make_unique<TrmInterfaceProcessingLog>(false);
    report->LogText = Memo1->toPlainText();
    if (!DispARCNo->text().trimmed().isEmpty())
        report->ReportSubTitle = LabelARCNo->text() + QStringLiteral(": ") + DispARCNo->text().trimmed();
    const TReportSessionValues &s = TReportSessionValues::Current();
    if (s.LoadHeaderFooter)
        s.LoadHeaderFooter(*report, 0, 0);
    s.FillReportFields(*report);
    return report;
}

void TIntfMainForm::Button1Click()
{
    ControlErrors::Run(this, [this] {
        std::unique_ptr<TrmInterfaceProcessingLog> report = MakeLogReport();
        report->SetOutputFormat(TReportOutputFormat::ofPDF);
        // Must run before the preview is filled, which shows the file made here. The preview gets
        // the file name and title, not the report object, which is freed when this action ends.
        report->GenerateReport();
        auto *preview = new TfmRPPPreviewMultiPDF(this, false);
        preview->AddReport(report->ReportFileName(), QString(), report->ReportTitle, QString(), QString(), QString(),
                           QString());
        preview->ShowReport(1);
    });
}

void TIntfMainForm::Button5Click()
{
    if (FileImport())
        ControlErrors::Run(this, [this] {
            RefreshList(FilterARCNo(), QDateTime());
            InterfaceSetting();
        });
}

VESKO_REGISTER_SHELL_ACTION(TIntfMainForm, QStringLiteral("TIntfMainForm"), [](QWidget *Owner, const QVariantMap &) {
    auto *form = new TIntfMainForm(Owner);
    // The window is shown without blocking and has no other owner in this action, so it frees
    // itself when closed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
})

VESKO_REGISTER_SHELL_ACTION(ImportInterfaceFile, QStringLiteral("ImportInterfaceFile"),
                            [](QWidget *Owner, const QVariantMap &) { TIntfMainForm::ImportInterfaceFile(Owner); })

// Unattended: every pending record of the agency, nobody asked.
VESKO_REGISTER_SHELL_ACTION(AutoInterfaceProcessing, QStringLiteral("AutoInterfaceProcessing"),
                            [](QWidget *Owner, const QVariantMap &) {
                                // Shown for the run (offscreen when the program runs unattended) and
                                // closed after it; freed here, not by the event loop.
                                auto form = std::make_unique<TIntfMainForm>(Owner, nullptr, true);
                                form->show();
                                try {
                                    // Called here because FormShow leaves it out for an unattended
                                    // form. Import relies on the list it loads.
                                    form->Initialize();
                                    form->Import();
                                } catch (...) {
                                    // Closes the form on the failure path too, then passes the
                                    // error on to whoever started the action.
                                    form->close();
                                    throw;
                                }
                                form->close();
                            })

// Unattended: one file into the pending list; the caller deletes the file
// once this returns, so a failure raises and keeps it.
VESKO_REGISTER_SHELL_ACTION(InterfaceFileImport, QStringLiteral("InterfaceFileImport"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // Neither shown nor initialized: the import needs just the data
                                // module made in the constructor, and no list is loaded.
                                TIntfMainForm form(Owner, nullptr, true);
                                const int count = form.InternalFileImport(Args.value(QStringLiteral("FileName")).toString());
                                Log(QStringLiteral("Records Imported: ") + QString::number(count));
                            })
