/*
 * Runs reports from a criteria dialog: it builds the button row and output menus and turns a click
 * into a finished preview, file, e-mail or print. OutputChosen sets OutputAction and OutputFormat
 * from the clicked control and calls GenerateReport, which validates, runs the query and hands
 * over to ExecuteReport. CreateReport fills ReportForm, which PrintReport and PrintReportMulti
 * then render, deliver and release, so it has to run before them unless a mail merge is previewed.
 * Dialogs and file opening go through replaceable static functions.
 */
#include "reporting/dialogs/TfmBaseReportDlg.h"

#include "foundation/net/DesktopEmail.h"

#include "controls/ENoRecords.h"
#include "controls/TDateEdit.h"
#include "controls/TfmReportProcessingDlg.h"
#include "foundation/log/DebugLog.h"
#include "foundation/net/BaseEmail.h"
#include "foundation/net/DesktopEmail.h"
#include "foundation/system/MiscSystem.h"
#include "foundation/text/Misc.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/data/TDMLocalBaseDatasetReport.h"
#include "reporting/data/TDMLocalBaseReport.h"
#include "reporting/dialogs/TBatchTarget.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/dialogs/TfmPromptBatchDesc.h"
#include "reporting/engines/TBaseRenderEngine.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/preview/TfmSaveReportsDlg.h"
#include "reporting/reports/TrmBaseKDVReport.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

const QString TfmBaseReportDlg::ReportSaveFilter =
    QStringLiteral("DOC (*.rtf);;HTML (*.htm);;PDF (*.pdf);;Text (*.txt);;Excel (*.xlsx)");

// Either is enough: a default printer of the system, or a valid printer already set for the
// session.
std::function<bool()> TfmBaseReportDlg::PrinterAvailable = [] {
    return !QPrinterInfo::defaultPrinter().isNull() || TPrintRenderEngine::CurrentPrinter().isValid();
};

std::function<void(QWidget *, const QString &)> TfmBaseReportDlg::ShowWarning = [](QWidget *Parent,
                                                                                   const QString &Text) {
    // Not waited for: the report is shown or saved all the same.
    auto *box = new QMessageBox(QMessageBox::Warning, Parent ? Parent->windowTitle() : QString(), Text, QMessageBox::Ok,
                                Parent);
    // show() returns at once, so the box has to delete itself when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
};

std::function<void(const QString &)> TfmBaseReportDlg::OpenFile = [](const QString &FileName) {
    int code = 0;
    Misc::ShellExecuteAndWait(FileName, QString(), false, code, false);
};

std::function<QString(QWidget *, const QString &, int &)> TfmBaseReportDlg::ReportSaveDialog =
    [](QWidget *Parent, const QString &FileName, int &FilterIndex) {
        // FilterIndex counts from 1 on the way in and out, in the order of ReportSaveFilter: 3
        // preselects PDF, and a choice of Text comes back as 4.
        const QStringList filters = ReportSaveFilter.split(QStringLiteral(";;"));
        QFileDialog d(Parent);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilters(filters);
        d.selectNameFilter(filters.value(FilterIndex - 1));
        d.setDefaultSuffix(QStringLiteral("pdf"));
        d.selectFile(FileName);
        // Cancelling returns an empty string and leaves FilterIndex as it was; PrintReport takes
        // that as the end of the run.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        FilterIndex = filters.indexOf(d.selectedNameFilter()) + 1;
        return d.selectedFiles().first();
    };

std::function<QString(QWidget *, const QString &, const QString &)> TfmBaseReportDlg::MailmergeSaveDialog =
    [](QWidget *Parent, const QString &Folder, const QString &FileName) {
        QFileDialog d(Parent, QStringLiteral("Save Mailmerge File"), Folder,
                      QStringLiteral("Text files (*.txt);;All files (*.*)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("txt"));
        d.selectFile(FileName);
        // An empty result makes DoMailmerge stop without writing a file or changing the stored
        // folder.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().first();
    };

std::function<bool(QWidget *)> TfmBaseReportDlg::PrintSetupDialog = [](QWidget *Parent) {
    // The system's print dialog as a setup: the printer (or a PDF file), and under
    // Properties the paper and orientation, kept by the session's printer for the
    // runs that follow. It prints nothing itself, so it asks no pages or copies.
    QPrintDialog d(&TPrintRenderEngine::CurrentPrinter(), Parent);
    d.setObjectName(QStringLiteral("PrinterSetupDialog"));
    d.setWindowTitle(QStringLiteral("Printer Setup"));
    d.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The button box exists where Qt draws the dialog itself. A native print dialog has none, and
    // then no button is renamed.
    if (auto *buttons = d.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    return d.exec() == QDialog::Accepted;
};

std::function<bool(QWidget *, TReportOutputFormat &, QString &, bool &)> TfmBaseReportDlg::SaveReportsDialog =
    [](QWidget *Parent, TReportOutputFormat &Format, QString &Folder, bool &OpenFolder) {
        TfmSaveReportsDlg dlg(Parent);
        // The combo's entries must stand in the order of TReportOutputFormat, because the index
        // and the enum are cast into each other.
        dlg.ComboBox1->setCurrentIndex(int(Format));
        // On cancel the three reference arguments keep the caller's values.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        Format = TReportOutputFormat(dlg.ComboBox1->currentIndex());
        Folder = dlg.GetPath();
        OpenFolder = dlg.CheckBox1->isChecked();
        return true;
    };

namespace
{
// The items belong to no QActionGroup; OutputChosen keeps their check marks exclusive itself.
QAction *FormatItem(QMenu *Menu, const QString &Name, const QString &Caption, bool Checked)
{
    QAction *a = Menu->addAction(Caption);
    a->setObjectName(Name);
    a->setCheckable(true);
    a->setChecked(Checked);
    return a;
}

QToolButton *SplitButton(QWidget *Parent, const QString &Name, const QString &Caption, int Width, QMenu *Menu)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Caption);
    // In this mode clicked() comes from the main part of the button, while the arrow just opens
    // the menu.
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setMenu(Menu);
    b->resize(Width, 21);
    return b;
}

QPushButton *PlainButton(QWidget *Parent, const QString &Name, const QString &Caption, int Width)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(Name);
    b->resize(Width, 21);
    return b;
}

// The group's format: its checked item, tested PDF, Excel, Doc, Text, HTML; PDF when none.
TReportOutputFormat CheckedFormat(const std::array<QAction *, 5> &Items)
{
    // This order must match the arrays built in OutputChosen. It differs from the menus, which
    // list HTML before Text.
    static constexpr TReportOutputFormat formats[] = {TReportOutputFormat::ofPDF, TReportOutputFormat::ofXLS,
                                                      TReportOutputFormat::ofRTF, TReportOutputFormat::ofText,
                                                      TReportOutputFormat::ofHTM};
    for (int i = 0; i < 5; ++i)
        if (Items[i]->isChecked())
            return formats[i];
    return TReportOutputFormat::ofPDF;
}

// A dialog without a data module gives null, which FieldText and the recipient loop in
// PrintReportMulti both accept.
TDataSet *RecipientDataset(TDMBaseLocalDatasnap *DM)
{
    return DM ? DM->MainQueryDataset() : nullptr;
}

// A missing dataset or column reads as empty text, so a query need not supply every recipient
// field.
QString FieldText(TDataSet *D, const QString &Name)
{
    TField *f = D ? D->FindField(Name) : nullptr;
    return f ? f->AsString() : QString();
}
} // namespace

TfmBaseReportDlg::TfmBaseReportDlg(QWidget *Owner, bool Modal) : TfmBaseKDVDlg(Owner, Modal)
{
    pnMain = new QFrame(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    pnMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnMain->setGeometry(10, 4, 477, 309);
    pnBottom = new QFrame(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    pnButtons = new QFrame(pnBottom);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    // The width stays 0 until ArrangeButtons has added up the visible buttons.
    pnButtons->resize(0, 21);

    DropdownMenuPreview = new QMenu(this);
    // PDF starts checked here and in the file and e-mail groups, in line with the fallback in
    // CheckedFormat.
    PreviewAsPDF = FormatItem(DropdownMenuPreview, QStringLiteral("PreviewAsPDF"), QStringLiteral("As PDF"), true);
    PreviewAsExcel = FormatItem(DropdownMenuPreview, QStringLiteral("PreviewAsExcel"), QStringLiteral("As Excel"), false);
    PreviewAsDoc = FormatItem(DropdownMenuPreview, QStringLiteral("PreviewAsDoc"), QStringLiteral("As Doc"), false);
    PreviewAsHTML = FormatItem(DropdownMenuPreview, QStringLiteral("PreviewAsHTML"), QStringLiteral("As HTML"), false);
    PreviewAsText = FormatItem(DropdownMenuPreview, QStringLiteral("PreviewAsText"), QStringLiteral("As Text"), false);
    DropdownMenuExport = new QMenu(this);
    QMenu *toFile = DropdownMenuExport->addMenu(QStringLiteral("To File"));
    toFile->setObjectName(QStringLiteral("oFile1"));
    FileAsPDF = FormatItem(toFile, QStringLiteral("FileAsPDF"), QStringLiteral("As PDF"), true);
    FileAsExcel = FormatItem(toFile, QStringLiteral("FileAsExcel"), QStringLiteral("As Excel"), false);
    FileAsDoc = FormatItem(toFile, QStringLiteral("FileAsDoc"), QStringLiteral("As Doc"), false);
    FileAsHTML = FormatItem(toFile, QStringLiteral("FileAsHTML"), QStringLiteral("As HTML"), false);
    FileAsText = FormatItem(toFile, QStringLiteral("FileAsText"), QStringLiteral("As Text"), false);
    QMenu *toEmail = DropdownMenuExport->addMenu(QStringLiteral("To Email"));
    toEmail->setObjectName(QStringLiteral("oEmail1"));
    EmailAsPDF = FormatItem(toEmail, QStringLiteral("EmailAsPDF"), QStringLiteral("As PDF"), true);
    EmailAsExcel = FormatItem(toEmail, QStringLiteral("EmailAsExcel"), QStringLiteral("As Excel"), false);
    EmailAsDoc = FormatItem(toEmail, QStringLiteral("EmailAsDoc"), QStringLiteral("As Doc"), false);
    EmailAsHTML = FormatItem(toEmail, QStringLiteral("EmailAsHTML"), QStringLiteral("As HTML"), false);
    // The item keeps its place in the menu but cannot be chosen.
    EmailAsHTML->setEnabled(false);
    EmailAsText = FormatItem(toEmail, QStringLiteral("EmailAsText"), QStringLiteral("As Text"), false);
    DropdownMenuPrint = new QMenu(this);
    PrintDefault = DropdownMenuPrint->addAction(QStringLiteral("Using Default Printer and Settings"));
    PrintDefault->setObjectName(QStringLiteral("PrintDefault"));
    PrinterSetup1 = DropdownMenuPrint->addAction(QStringLiteral("Printer Setup..."));
    PrinterSetup1->setObjectName(QStringLiteral("PrinterSetup1"));

    btnPreview = SplitButton(pnButtons, QStringLiteral("btnPreview"), QStringLiteral("Preview"), 75, DropdownMenuPreview);
    BtnExport = SplitButton(pnButtons, QStringLiteral("BtnExport"), QStringLiteral("Export"), 73, DropdownMenuExport);
    btnPrint = SplitButton(pnButtons, QStringLiteral("btnPrint"), QStringLiteral("Print"), 57, DropdownMenuPrint);
    btnPrinterSetup = PlainButton(pnButtons, QStringLiteral("btnPrinterSetup"), QStringLiteral("Printer Setup"), 89);
    btnReset = PlainButton(pnButtons, QStringLiteral("btnReset"), QStringLiteral("Reset"), 57);
    btnHelp = PlainButton(pnButtons, QStringLiteral("btnHelp"), QStringLiteral("Help"), 57);
    BtnDefault = PlainButton(pnButtons, QStringLiteral("BtnDefault"), QStringLiteral("Default"), 60);
    btnClose = PlainButton(pnButtons, QStringLiteral("btnClose"), QStringLiteral("Close"), 57);
    BtnBatch = PlainButton(pnButtons, QStringLiteral("BtnBatch"), QStringLiteral("Batch"), 60);

    // The split buttons and the menu items share one slot, which tells them apart by the sending
    // object.
    for (QToolButton *b : {btnPreview, BtnExport, btnPrint})
        connect(b, &QToolButton::clicked, this, &TfmBaseReportDlg::btnPreviewClick);
    // The export menu itself holds just the two submenus, so these are listed in its place.
    for (QMenu *m : {DropdownMenuPreview, toFile, toEmail, DropdownMenuPrint})
        for (QAction *a : m->actions())
            connect(a, &QAction::triggered, this, &TfmBaseReportDlg::btnPreviewClick);
    connect(btnPrinterSetup, &QPushButton::clicked, this, &TfmBaseReportDlg::btnPrinterSetupClick);
    connect(btnReset, &QPushButton::clicked, this, &TfmBaseReportDlg::btnResetClick);
    connect(BtnDefault, &QPushButton::clicked, this, &TfmBaseReportDlg::BtnDefaultClick);
    connect(btnClose, &QPushButton::clicked, this, &TfmBaseReportDlg::btnCloseClick);
    connect(BtnBatch, &QPushButton::clicked, this, &TfmBaseReportDlg::BtnBatchClick);
}

TfmBaseReportDlg::~TfmBaseReportDlg() = default;

// ArrangeButtons pairs this list with its flag array by index, so both must keep the same order
// and length.
QList<QWidget *> TfmBaseReportDlg::AllButtons() const
{
    return {btnPreview, BtnExport, btnPrint, btnPrinterSetup, btnReset, btnHelp, BtnDefault, btnClose, BtnBatch};
}

void TfmBaseReportDlg::FormCreate()
{
    TfmBaseKDVDlg::FormCreate();
    // Descendants have sized the criteria panel, or laid it out: then it takes at least the
    // room its layout asks for. The form follows it.
    if (pnMain->layout())
        pnMain->resize(pnMain->size().expandedTo(pnMain->sizeHint()));
    // With the panel's first size the form is 2 * 10 + 477 = 497 wide and 4 + 309 + 30 = 343 high,
    // the 30 being the button strip.
    const int width = 2 * pnMain->x() + pnMain->width();
    resize(width, pnMain->y() + pnMain->height() + 30);
    TQueryDlgButtons buttons = QueryDlgButton(qbPreview) | QueryDlgButton(qbExport) | QueryDlgButton(qbPrint) |
                               QueryDlgButton(qbPrinterSetup) | QueryDlgButton(qbReset) | QueryDlgButton(qbClose) |
                               QueryDlgButton(qbDefault);
    // The Batch button is offered only if a batch is being built at this moment; BtnBatchClick
    // checks again, since the batch may have ended by then.
    if (TBatchTarget::Current() && TBatchTarget::Current()->BuildingBatch())
        buttons |= QueryDlgButton(qbBatch);
    // Arranging comes after the resize above, because it reads the form's size to place the strip
    // and may widen the form.
    SetQueryDlgButtons(buttons);
    BatchPrint = false;
    DefaultDialogUserName.clear();

    TReportSessionValues &s = TReportSessionValues::Current();
    // -1 stands for the system default and leaves the session's printer alone, as does an index
    // beyond the present list. This runs before the availability test below, which by default
    // looks at that same printer.
    if (s.ReportPrinterIndex != -1) {
        const QStringList names = TPrinterDefDlg::PrinterNames ? TPrinterDefDlg::PrinterNames() : QStringList();
        if (s.ReportPrinterIndex < names.size())
            TPrintRenderEngine::CurrentPrinter().setPrinterName(names.at(s.ReportPrinterIndex));
    }
    // Only printing needs a printer; preview, export and e-mail write files.
    m_printerMissing = !(PrinterAvailable && PrinterAvailable());
    // The result is kept in a member so that SetButtonsEnabled does not switch Print back on after
    // a run.
    btnPrint->setEnabled(!m_printerMissing);
    OutputFormat = TReportOutputFormat::ofPDF;
    OutputAction = TOutputAction::oaPreview;
}

void TfmBaseReportDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // The reset comes first so that the user's saved defaults are laid over it; the other way
    // round they would be lost.
    if (FQueryDlgButtons & QueryDlgButton(qbDefault)) {
        Reset(true);
        LoadFormDefaults(TReportSessionValues::Current().LoginName);
    }
}

void TfmBaseReportDlg::SetQueryDlgButtons(TQueryDlgButtons Value)
{
    FQueryDlgButtons = Value;
    ArrangeButtons();
}

void TfmBaseReportDlg::ArrangeButtons()
{
    // Entry i here belongs to widget i of AllButtons.
    static constexpr TQueryDlgButton order[] = {qbPreview, qbExport, qbPrint, qbPrinterSetup, qbReset,
                                                qbHelp,    qbDefault, qbClose, qbBatch};
    const QList<QWidget *> buttons = AllButtons();
    int x = 0;
    for (int i = 0; i < 9; ++i) {
        QWidget *b = buttons.at(i);
        if (FQueryDlgButtons & QueryDlgButton(order[i])) {
            b->setVisible(true);
            b->move(x, 0);
            // Hidden buttons take no room: the next visible one follows after a gap of 10 pixels.
            x += b->width() + 10;
        } else {
            b->setVisible(false);
        }
    }
    // The gap after the last button is taken off. With Preview (75) and Close (57) alone, x ends
    // at 152 and the row is 142 wide. The max covers an empty set, where x is 0.
    pnButtons->resize(std::max(0, x - 10), 21);
    // The form is widened here but not narrowed. The seven standard buttons make a row of 528, too
    // much for a form of 497, so the form becomes 548 and pnMain 528 wide.
    if (width() < pnButtons->width() + 10) {
        resize(pnButtons->width() + 20, height());
        pnMain->resize(width() - 20, pnMain->height());
    }
    pnBottom->setGeometry(0, height() - 30, width(), 30);
    CenterButtons();
}

void TfmBaseReportDlg::CenterButtons()
{
    pnButtons->move((pnBottom->width() - pnButtons->width()) / 2, (pnBottom->height() - pnButtons->height()) / 2);
}

void TfmBaseReportDlg::resizeEvent(QResizeEvent *E)
{
    TfmBaseKDVDlg::resizeEvent(E);
    // A laid-out criteria panel grows with the form.
    if (pnMain->layout())
        pnMain->resize(width() - 2 * pnMain->x(), height() - pnMain->y() - 30);
    // The strip height of 30 is also used in FormCreate and ArrangeButtons; change it in all these
    // places together.
    pnBottom->setGeometry(0, height() - 30, width(), 30);
    CenterButtons();
}

void TfmBaseReportDlg::btnPreviewClick()
{
    // sender() is valid only while a signal is being handled, so it is read here and passed on as
    // a plain argument.
    OutputChosen(sender());
}

void TfmBaseReportDlg::OutputChosen(QObject *Clicked)
{
    // These starting values also serve as defaults: the Print choices set no format and so run as
    // PDF, and an unknown object gives a PDF preview.
    OutputAction = TOutputAction::oaPreview;
    OutputFormat = TReportOutputFormat::ofPDF;
    // A modal dialog can block other windows, so a preview opened from it is made modal as well.
    // Nothing here sets the flag back.
    if (IsModal())
        PreviewModal = true;
    const std::array<QAction *, 5> preview{PreviewAsPDF, PreviewAsExcel, PreviewAsDoc, PreviewAsText, PreviewAsHTML};
    const std::array<QAction *, 5> file{FileAsPDF, FileAsExcel, FileAsDoc, FileAsText, FileAsHTML};
    const std::array<QAction *, 5> email{EmailAsPDF, EmailAsExcel, EmailAsDoc, EmailAsText, EmailAsHTML};
    // Looks for the clicked item in one group. On a match it sets action and format, updates the
    // check marks and returns true; otherwise it changes nothing.
    auto pick = [&](const std::array<QAction *, 5> &Group, TOutputAction Action) {
        static constexpr TReportOutputFormat formats[] = {TReportOutputFormat::ofPDF, TReportOutputFormat::ofXLS,
                                                          TReportOutputFormat::ofRTF, TReportOutputFormat::ofText,
                                                          TReportOutputFormat::ofHTM};
        for (int i = 0; i < 5; ++i)
            if (Group[i] == Clicked) {
                OutputAction = Action;
                OutputFormat = formats[i];
                // Qt has already toggled the clicked item, so a click on the checked one has just
                // unchecked it. Setting the states here keeps it checked.
                for (int j = 0; j < 4; ++j)
                    Group[j]->setChecked(j == i);
                // HTML applies to this run alone. Choosing it leaves the whole group unchecked, so
                // the next click on the button itself falls back to PDF.
                Group[4]->setChecked(false);
                return true;
            }
        return false;
    };
    if (Clicked == btnPreview) {
        // A click on the button itself reuses the format last checked in its menu.
        OutputFormat = CheckedFormat(preview);
    } else if (Clicked == BtnExport) {
        OutputAction = TOutputAction::oaExportToFile;
        OutputFormat = CheckedFormat(file);
    } else if (Clicked == btnPrint || Clicked == PrintDefault) {
        OutputAction = TOutputAction::oaPrint;
    } else if (Clicked == PrinterSetup1) {
        // Cancelling the setup ends the click without running a report.
        if (!PrintSetupDialog(this))
            return;
        OutputAction = TOutputAction::oaPrint;
    } else if (!pick(preview, TOutputAction::oaPreview) && !pick(file, TOutputAction::oaExportToFile)) {
        // Reached when neither earlier group holds the item, since pick returns true on a match.
        pick(email, TOutputAction::oaEmail);
    }
    GenerateReport(OutputAction == TOutputAction::oaPreview);
}

void TfmBaseReportDlg::btnPrinterSetupClick()
{
    PrintSetupDialog(this);
}

void TfmBaseReportDlg::btnResetClick()
{
    Reset(true);
}

void TfmBaseReportDlg::BtnDefaultClick()
{
    DoDefaultClick(false);
}

void TfmBaseReportDlg::btnCloseClick()
{
    // Accepted ends the exec() of a modal dialog; a modeless one has no such loop and is closed as
    // a window.
    if (IsModal())
        done(QDialog::Accepted);
    else
        close();
}

void TfmBaseReportDlg::BtnBatchClick()
{
    // The batch window may have closed or stopped building since the button was shown.
    TBatchTarget *target = TBatchTarget::Current();
    if (!target || !target->BuildingBatch())
        return;
    QString msg;
    // An override of OkToBatch can explain its refusal in msg; an empty msg gives the standard
    // text.
    if (!OkToBatch(msg))
        throw Exception(msg.isEmpty() ? QStringLiteral("Unable To Submit Report For Batch Based On Specified Criteria.")
                                      : msg);
    auto list = std::make_unique<TBatchRepFieldList>();
    // The criteria are captured before the prompt opens.
    GetControlValues(*list, false);
    TfmPromptBatchDesc prompt(this);
    prompt.exec();
    // The target takes ownership of the field list, and the entry is filed under this dialog's
    // BatchId.
    target->AddReport(windowTitle(), prompt.Edit1Text(), BatchId, std::move(list));
}

// Reads the dataset's current row, so PrintReportMulti calls it before moving on. The report name
// becomes the file name of an export or attachment; here it is the recipient's name.
void TfmBaseReportDlg::GetReportRecipient(QString &ReportName, QString &ProfileName, QString &ProfileEmail,
                                          QString &ProfileFax)
{
    TDataSet *d = RecipientDataset(LocalReportDM);
    ProfileName = FieldText(d, QStringLiteral("Name"));
    ProfileEmail = FieldText(d, QStringLiteral("EMail"));
    ProfileFax = FieldText(d, QStringLiteral("Fax"));
    ReportName = ProfileName;
}

void TfmBaseReportDlg::PrepareQuery()
{
    if (LocalReportDM)
        LocalReportDM->PrepareQuery();
}

void TfmBaseReportDlg::RunQuery(QWidget *ParentForm)
{
    if (!LocalReportDM)
        return;
    TfmReportProcessingDlg::RunRemoteQueryThread(nullptr, QString(), QString(), ParentForm, LocalReportDM, false);
    // PrintReportMulti walks from the current row to the end, so the dataset must stand on the
    // first row after the query.
    LocalReportDM->MainQueryDataset()->First();
}

bool TfmBaseReportDlg::TestEmptyReport()
{
    // Without a data module the report does not count as empty and is allowed to run.
    return LocalReportDM && LocalReportDM->IsEmpty();
}

bool TfmBaseReportDlg::TestAllowExecution()
{
    if (TestEmptyReport()) {
        // An empty report is skipped quietly in a batch. For a user it raises ENoRecords, which
        // GenerateReport passes on after enabling the buttons again.
        if (BatchPrint)
            return false;
        throw ENoRecords(QStringLiteral("Record Not Found."));
    }
    return true;
}

// Accepts every report by default; a dialog that must refuse some criteria overrides this and
// fills the message for BtnBatchClick.
bool TfmBaseReportDlg::OkToBatch(QString &)
{
    return true;
}

TrmBaseReport &TfmBaseReportDlg::CreateReport(const TReportClass &ReportClass, bool)
{
    // Whether the form prints is fixed here, so OutputAction must be set first. The returned
    // reference ends with ReportForm, which PrintReport and PrintReportMulti release.
    ReportForm = ReportClass.Create(OutputAction == TOutputAction::oaPrint);
    if (LocalReportDM)
        ReportForm->ReportDMDataset = LocalReportDM->MainQueryDataset();
    // Paper size and orientation are taken from the printer for every output action, not just for
    // printing.
    ReportForm->PaperSize = TPrintRenderEngine::GetPrinterPaperSize();
    ReportForm->Orientation = TPrintRenderEngine::GetPrinterOrientation();
    return *ReportForm;
}

void TfmBaseReportDlg::SetButtonsEnabled(bool Enabled)
{
    for (QWidget *b : AllButtons())
        b->setEnabled(Enabled);
    // The loop above has also enabled Print, which must stay off when no printer was found.
    if (Enabled && m_printerMissing)
        btnPrint->setEnabled(false);
    pnMain->setEnabled(Enabled);
}

void TfmBaseReportDlg::GenerateReport(bool IsPreview)
{
    // The printer is asked for again at the time of printing, since it may have gone after the
    // dialog was created.
    if (OutputAction == TOutputAction::oaPrint && (m_printerMissing || !PrinterAvailable || !PrinterAvailable()))
        throw Exception(QStringLiteral("There Is No Default Printer Currently Selected."));
    // A failed validation ends the run quietly, before the query is prepared or any control is
    // disabled.
    if (!Validate())
        return;
    DebugLog().AddPriority(QStringLiteral("Starting Report Processing: ") + windowTitle(), 0);
    // Runs while the controls are still enabled, so an exception here leaves nothing to restore.
    PrepareQuery();
    // Keeps the user from starting a second run or changing criteria during this one. A batch run
    // leaves the controls alone.
    if (!BatchPrint)
        SetButtonsEnabled(false);
    try {
        RunQuery(this);
        if (TestAllowExecution()) {
            ExecuteReport(IsPreview);
            // After printing, exporting or e-mailing, the dialog returns to the front. After a
            // preview that would cover the preview window.
            if (!IsPreview && !BatchPrint) {
                raise();
                activateWindow();
            }
        }
    } catch (...) {
        // Without this a failed query or an empty result would leave the dialog disabled.
        if (!BatchPrint)
            SetButtonsEnabled(true);
        throw;
    }
    DebugLog().AddPriority(QStringLiteral("Finishing Report Processing: ") + windowTitle(), 0);
    if (!BatchPrint)
        SetButtonsEnabled(true);
}

void TfmBaseReportDlg::PrepareReportForm()
{
    TReportSessionValues &s = TReportSessionValues::Current();
    if (s.LoadHeaderFooter)
        s.LoadHeaderFooter(*ReportForm, ReportForm->HeaderFooterNo, ReportForm->HeaderFooterType);
    // OutputFormat has to be final by now. The save dialogs can change it, so both print methods
    // ask the user before calling this.
    ReportForm->SetOutputFormat(OutputFormat);
    // Reports of other classes lack these fields and go without them.
    if (auto *kdv = dynamic_cast<TrmBaseKDVReport *>(ReportForm.get()))
        s.FillReportFields(*kdv);
}

std::unique_ptr<TfmReportProcessingDlg> TfmBaseReportDlg::ShowProgress()
{
    // Returns null for a modal preview, so callers test the pointer before each use.
    if (PreviewModal)
        return nullptr;
    auto dlg = std::make_unique<TfmReportProcessingDlg>(this);
    dlg->SetLabelCaption(QStringLiteral("Generating Report..."));
    dlg->show();
    return dlg;
}

namespace
{
// Both data module classes offer GenerateMailmerge, so the right one is found by cast. Any other
// module writes nothing.
void WriteMailmerge(TDMBaseLocalDatasnap *DM, const QString &FileName)
{
    if (auto *p = dynamic_cast<TDMLocalBaseReport *>(DM))
        p->GenerateMailmerge(FileName);
    else if (auto *d = dynamic_cast<TDMLocalBaseDatasetReport *>(DM))
        d->GenerateMailmerge(FileName);
}
} // namespace

// Renders one report and delivers it as OutputAction says. ReportForm must exist except for a
// mail-merge preview, and it is gone again on every way out.
void TfmBaseReportDlg::PrintReport(bool)
{
    AttachmentList.clear();
    QString exportPath;
    if (OutputAction == TOutputAction::oaExportToFile) {
        // The dialog counts filters from 1 and the enum from 0, and both must share one order: PDF
        // is the third filter, so enum value 2 goes in as 3 and comes back as 2.
        int filterIndex = int(OutputFormat) + 1;
        exportPath = ReportSaveDialog(this, TfmBaseRPPPreviewMulti::FixFileName(ReportForm->ReportTitle), filterIndex);
        if (exportPath.isEmpty()) {
            ReportForm.reset();
            return;
        }
        // The user may have picked another format in the dialog, so this must precede
        // PrepareReportForm.
        OutputFormat = TReportOutputFormat(filterIndex - 1);
    }
    std::unique_ptr<TfmReportProcessingDlg> progress = ShowProgress();
    QString emailFile;
    try {
        // A mail merge draws no report; its text file is written further down.
        if (OutputFormat != TReportOutputFormat::ofMailmerge) {
            PrepareReportForm();
            if (progress) {
                TfmReportProcessingDlg *p = progress.get();
                // The callback keeps a bare pointer to the progress dialog, so the form must be
                // released before that dialog, on failure as well.
                ReportForm->StatusCallback = [p](const QString &Msg, bool &Cancel) { p->SetLabelCaption(Msg, Cancel); };
            }
            ReportForm->GenerateReport();
            WarnUndrawable();
        }
        switch (OutputAction) {
        case TOutputAction::oaPreview:
            // PDF and mail-merge text open in the preview window; other formats go to OpenFile.
            if (OutputFormat == TReportOutputFormat::ofPDF || OutputFormat == TReportOutputFormat::ofMailmerge) {
                QString file, title;
                if (OutputFormat == TReportOutputFormat::ofMailmerge) {
                    file = QDir::tempPath() + QLatin1Char('/');
                    Misc::MakeUniqueFileName(file, QStringLiteral("txt"));
                    if (LocalReportDM)
                        WriteMailmerge(LocalReportDM, file);
                    title = windowTitle();
                } else {
                    file = ReportForm->ReportFileName();
                    title = ReportForm->ReportTitle;
                }
                // A preview window supplied from outside just collects the report; showing it is
                // left to its owner.
                if (PreviewDlg) {
                    PreviewDlg->AddReport(file, QString(), title, QString(), QString(), ReportName, QString());
                } else {
                    auto *preview = new TfmRPPPreviewMultiPDF(PreviewOwner, PreviewModal);
                    preview->AddReport(file, QString(), title, QString(), QString(), ReportName, QString());
                    // A modal preview is freed here once it closes, while a modeless one lives on
                    // after this method.
                    if (PreviewModal) {
                        std::unique_ptr<TfmRPPPreviewMultiPDF> owned(preview);
                        owned->ShowReportModal();
                    } else {
                        preview->ShowReport(1);
                    }
                }
            } else {
                OpenFile(ReportForm->ReportFileName());
            }
            break;
        case TOutputAction::oaExportToFile: {
            const QString made = ReportForm->ReportFileName();
            // QFile::copy does not overwrite, so a file of that name has to go first.
            QFile::remove(exportPath);
            if (!QFile::copy(made, exportPath))
                throw Exception(QStringLiteral("Unable To Save File: ") + exportPath);
            QFile::remove(made);
            break;
        }
        case TOutputAction::oaEmail:
            // The generated file is renamed so that its attachment carries the report's name.
            emailFile = RenameOutputFile(ReportForm->ReportFileName(), ReportName);
            AttachmentList.append(emailFile);
            break;
        case TOutputAction::oaPrint:
            // CreateReport already made the form for printing, so there is no file to deliver.
            break;
        }
    } catch (...) {
        ReportForm.reset();
        throw;
    }
    // The form goes first because its status callback points at the progress dialog.
    ReportForm.reset();
    progress.reset();
    // In a batch nothing is mailed here; the file's path stays in AttachmentList.
    if (OutputAction == TOutputAction::oaEmail && !BatchPrint)
        EmailReportFile(emailFile);
}

void TfmBaseReportDlg::WarnUndrawable()
{
    const TBaseRenderEngine &e = ReportForm->RenderEngine();
    if (e.UndrawableTexts.isEmpty())
        return;
    QString text = QStringLiteral("No Installed Font Can Show Some Characters Of This Report; They Print As Empty "
                                  "Boxes:\n") +
                   e.UndrawableTexts.join(u'\n');
    // The engine may list fewer texts than it counted: with 25 counted and 20 listed, the message
    // ends in "... And 5 More".
    if (e.UndrawableCount > e.UndrawableTexts.size())
        text += QStringLiteral("\n... And %1 More").arg(e.UndrawableCount - e.UndrawableTexts.size());
    // A batch runs unattended: the log keeps what it could not show.
    if (BatchPrint)
        DebugLog().AddPriority(text, 0);
    else
        ShowWarning(this, text);
}

QString TfmBaseReportDlg::RenameOutputFile(const QString &FileName, const QString &Name)
{
    // An empty name falls back to the report title while the form still exists.
    const QString base = TfmBaseRPPPreviewMulti::FixFileName(
        Name.isEmpty() && ReportForm ? ReportForm->ReportTitle : Name);
    const QFileInfo fi(FileName);
    const QString dir = fi.absolutePath() + QLatin1Char('/');
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString candidate = dir + base + ext;
    // If Statement.pdf is taken, Statement.0.pdf is tried, then Statement.1.pdf. Meeting the
    // file's own path also ends the search, and no rename follows.
    for (int i = 0; QFileInfo::exists(candidate) && candidate != fi.absoluteFilePath(); ++i)
        candidate = dir + base + QLatin1Char('.') + QString::number(i) + ext;
    if (candidate != fi.absoluteFilePath() && !QFile::rename(FileName, candidate))
        throw Exception(QStringLiteral("Unable To Save File: ") + candidate);
    return candidate;
}

void TfmBaseReportDlg::EmailReportFile(const QString &FileName)
{
    // RaiseNoMailProgram has to throw, because the sender is used right after the test.
    std::unique_ptr<TBaseEmail> sender = TfmBaseRPPPreviewMulti::EmailSenderFactory();
    if (!sender)
        RaiseNoMailProgram();
    // The sender keeps the file until its mail client has read it; a failure
    // to hand it over reaches the user.
    sender->Attachments.append(FileName);
    // No recipient is known here, so the message opens for the user to address.
    SendReportEmail(*sender, QString(), true);
}

// Recipients are appended, not replaced, so a caller that reuses one sender clears the list
// between messages.
void TfmBaseReportDlg::SendReportEmail(TBaseEmail &Email, const QString &Recipient, bool Review)
{
    if (!Recipient.isEmpty())
        Email.ToRecipients.append(Recipient);
    // A message without an address always goes to the user to address.
    Email.Review = Review || Recipient.isEmpty();
    Email.Send();
}

// Renders one report per row of the recipient dataset and delivers them together: in one preview
// window, one folder, or as separate messages. ReportForm must have been created and is released
// on every way out.
void TfmBaseReportDlg::PrintReportMulti(bool IsPreview)
{
    QString folder;
    bool openFolder = false;
    if (OutputAction == TOutputAction::oaExportToFile) {
        if (!SaveReportsDialog(this, OutputFormat, folder, openFolder)) {
            // This and the other early exits lie before the try block, so they release the form
            // themselves.
            ReportForm.reset();
            return;
        }
        // File names are appended directly to the folder below, so it must end in a slash.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    } else if (IsPreview && OutputFormat != TReportOutputFormat::ofPDF) {
        ReportForm.reset();
        throw Exception(QStringLiteral("Multi-report preview in formats other than PDF is not supported at this time"));
    }
    std::unique_ptr<TfmReportProcessingDlg> progress = ShowProgress();
    std::unique_ptr<TBaseEmail> sender;
    if (OutputAction == TOutputAction::oaEmail) {
        // The sender is obtained before any report is drawn, so a missing mail program is noticed
        // before the work starts.
        sender = TfmBaseRPPPreviewMulti::EmailSenderFactory();
        if (!sender) {
            ReportForm.reset();
            RaiseNoMailProgram();
        }
        sender->DeleteAttachments = false; // the run itself removes them unless they are kept
    }
    AttachmentList.clear();
    // E-mail: each recipient's file with its address, sent in a message of its own.
    QList<QPair<QString, QString>> messages;
    TfmBaseRPPPreviewMulti *target = nullptr;
    std::unique_ptr<TfmRPPPreviewMultiPDF> created;
    // Runs after success and failure alike. The form goes before the progress dialog its callback
    // points to. With SaveAttachments set, the files and their list are left in place.
    auto cleanUp = [&] {
        ReportForm.reset();
        progress.reset();
        sender.reset();
        if (!SaveAttachments) {
            for (const QString &f : std::as_const(AttachmentList))
                QFile::remove(f);
            AttachmentList.clear();
        }
    };
    try {
        PrepareReportForm();
        if (progress) {
            TfmReportProcessingDlg *p = progress.get();
            ReportForm->StatusCallback = [p](const QString &Msg, bool &Cancel) { p->SetLabelCaption(Msg, Cancel); };
        }
        if (OutputAction == TOutputAction::oaPreview) {
            target = PreviewDlg;
            if (!target) {
                // Owned here until it is shown, so a failure or a cancelled run destroys the
                // unfinished window.
                created = std::make_unique<TfmRPPPreviewMultiPDF>(PreviewOwner, PreviewModal);
                target = created.get();
            }
        }
        TDataSet *d = RecipientDataset(LocalReportDM);
        bool cancelled = false;
        // The same form is generated anew for each row, with the dataset standing on that
        // recipient.
        while (d && !d->Eof()) {
            QString name, profile, email, fax;
            GetReportRecipient(name, profile, email, fax);
            if (progress)
                progress->SetLabelCaption(name);
            ReportForm->GenerateReport();
            WarnUndrawable();
            const QString made = ReportForm->ReportFileName();
            switch (OutputAction) {
            case TOutputAction::oaPreview:
                target->AddReport(made, QString(), ReportForm->ReportTitle, profile, email, name, fax);
                break;
            case TOutputAction::oaExportToFile: {
                // An existing file is kept; this report gets the next free name.
                const QFileInfo fi(made);
                const QString base = TfmBaseRPPPreviewMulti::FixFileName(name);
                const QString ext = QLatin1Char('.') + fi.suffix();
                QString path = folder + base + ext;
                // For two recipients with the same name, or a second run into the folder,
                // Statement.pdf is followed by Statement (2).pdf and Statement (3).pdf.
                for (int n = 2; QFileInfo::exists(path); ++n)
                    path = folder + base + QStringLiteral(" (%1)").arg(n) + ext;
                if (!QFile::copy(made, path))
                    throw Exception(QStringLiteral("Unable To Save File: ") + path);
                QFile::remove(made);
                break;
            }
            case TOutputAction::oaEmail: {
                const QString file = RenameOutputFile(made, name);
                AttachmentList.append(file);
                // A batch run queues no messages; cleanUp then deletes the files unless
                // SaveAttachments is set.
                if (!BatchPrint)
                    messages.append({file, email});
                break;
            }
            case TOutputAction::oaPrint:
                break;
            }
            d->Next();
            // Checked after the row is delivered, so files exported so far stay in the folder,
            // while queued messages are not sent and a preview made here is not shown.
            if (progress && progress->Cancelled()) {
                cancelled = true;
                break;
            }
        }
        if (!cancelled) {
            // Released early so that the form is not held while a modal preview stays open.
            ReportForm.reset();
            if (progress)
                progress->hide();
            if (OutputAction == TOutputAction::oaExportToFile && openFolder)
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            if (OutputAction == TOutputAction::oaEmail && !BatchPrint && !messages.isEmpty()) {
                // One message per recipient, carrying only its own statement,
                // sent without review; one without an address is left for the
                // user to address.
                for (const auto &[file, address] : std::as_const(messages)) {
                    // One sender serves all messages, so the previous recipient and file must be
                    // replaced before the next is sent.
                    sender->ToRecipients.clear();
                    sender->Attachments = QStringList{file};
                    SendReportEmail(*sender, address, false);
                }
                // Handed over: the files go back on the sender, which removes
                // them when released unless they are kept.
                sender->Attachments = AttachmentList;
                sender->DeleteAttachments = !SaveAttachments;
                // cleanUp removes the files still listed here; emptying the list leaves them to
                // the sender.
                AttachmentList.clear();
            }
            if (created) {
                // A modal window is taken back into ownership and freed after it closes; a
                // modeless one outlives this method.
                TfmRPPPreviewMultiPDF *shown = created.release();
                if (PreviewModal) {
                    std::unique_ptr<TfmRPPPreviewMultiPDF> owned(shown);
                    owned->ShowReportModal();
                } else {
                    shown->ShowReport(1);
                }
            }
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TfmBaseReportDlg::DoMailmerge(bool IsPreview)
{
    if (IsPreview) {
        // PrintReport recognises this format, skips the drawing and previews a temporary text file
        // instead.
        OutputFormat = TReportOutputFormat::ofMailmerge;
        PrintReport(true);
        return;
    }
    // The folder of the last saved mail merge is offered first, or the user's documents folder
    // when none is stored.
    QString folder = SessionRoutines::GetRegString(QStringLiteral("FileSavePath"), QString(), true);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = MailmergeSaveDialog(this, folder, windowTitle());
    if (file.isEmpty())
        return;
    if (LocalReportDM)
        WriteMailmerge(LocalReportDM, file);
    // Stored after the file is written, so an exception while writing leaves the old folder in
    // place.
    SessionRoutines::SetRegString(QStringLiteral("FileSavePath"), QFileInfo(file).absolutePath(), true);
}

// Text that starts with "=", leading blanks aside, gets the date it stands for added in brackets,
// so the criteria show the actual day. Other text is returned as typed.
QString TfmBaseReportDlg::FormatDateParam(TDateEdit *D)
{
    const QString text = D->text();
    if (!Misc::TrimBlanks(text).startsWith(QLatin1Char('=')))
        return text;
    return text + QStringLiteral(" (") + SessionRoutines::DateToText(D->Value()) + QLatin1Char(')');
}
