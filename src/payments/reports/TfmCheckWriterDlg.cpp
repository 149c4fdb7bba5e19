/*
 * Lets the user choose a check layout, bank, numbers and printer, and then prints or previews the
 * checks. FormCreate makes the layout, check and bank modules, and Reset fills the controls from
 * them; a failure there is kept and reported when the window is shown. ExecuteReport selects the
 * chosen layout row, which the rest of the run reads, and goes either to the raw continuous feed
 * printer or to the graphic report. PrintCheck opens the same window for given payments with bank
 * and numbering locked, and several methods test that lock before they touch the numbers.
 */
#include "payments/reports/TfmCheckWriterDlg.h"

#include "controls/ControlErrors.h"
#include "controls/ENoRecords.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TfmReportProcessingDlg.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "payments/client/TdmLocalNewCheckWriter.h"
#include "payments/reports/TCheckWriterRepRaw.h"
#include "payments/reports/TCheckWriterRun.h"
#include "payments/reports/TDMLocalCheckWriterChecks.h"
#include "payments/reports/TrmCheckWriter.h"
#include "payments/ui/LegacyCheckWriterDefaults.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/engines/TPrinterSelection.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/layout/TSectionDesigner.h"
#include "setup/client/TDMLocalBank.h"

#include <QBuffer>
#include <QEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <optional>

// PrintCheck creates the dialog by this same number, so the two must be changed together.
VESKO_REGISTER_REPORT_DIALOG(TfmCheckWriterDlg, 87)

namespace
{
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

// Both message windows are assignable functions, so a caller can put something else in their
// place. This one returns true for Yes alone.
std::function<bool(QWidget *, const QString &)> TfmCheckWriterDlg::ConfirmFirstCheck =
    [](QWidget *Parent, const QString &Question) {
        return QMessageBox::question(Parent, QString(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
std::function<void(QWidget *, const QString &)> TfmCheckWriterDlg::ShowFinished = [](QWidget *Parent,
                                                                                     const QString &Message) {
    QMessageBox::information(Parent, QString(), Message);
};

TfmCheckWriterDlg::TfmCheckWriterDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(Translated("StrCheckWriter", "%STRCHECK% Writer"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Adds one row to the grid and returns its label, which is kept only where it has to be
    // enabled and disabled with its field.
    auto add = [&](const QString &Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(Caption, pnMain);
        grid->addWidget(l, row, 0);
        grid->addWidget(Edit, row++, 1);
        return l;
    };
    // The order counts: index 0 means yes wherever these two combo boxes are read or set, in
    // PreNumbered, SetupRun, Reset and ApplyLock.
    const QStringList yesNo{Translated("StrYes", "Yes"), Translated("StrNo", "No")};
    ComboBoxCW = new TQLXComboNumCDS(pnMain);
    add(Translated("StrCheckWriterName", "%STRCHECK% Writer Name"), ComboBoxCW, "ComboBoxCW");
    ComboBoxPrint = new QComboBox(pnMain);
    ComboBoxPrint->addItems(yesNo);
    add(Translated("StrPrintPreNumbered", "Print Pre-Numbered %STRCHECK%"), ComboBoxPrint, "ComboBoxPrint");
    ComboBoxPause = new QComboBox(pnMain);
    ComboBoxPause->addItems(yesNo);
    add(Translated("StrPauseAfterFirst", "Pause after first %STRCHECK%"), ComboBoxPause, "ComboBoxPause");
    EditBankNo = new TQLXComboBank(pnMain);
    add(QStringLiteral("Bank Account No"), EditBankNo, "EditBankNo");
    EditStartCheckNo = new TDecimalEdit(pnMain);
    add(Translated("StrStartingCheckNo", "Starting %STRCHECK% No"), EditStartCheckNo, "EditStartCheckNo");
    EditEndCheckNo = new TDecimalEdit(pnMain);
    LabelEndCheckNo = add(Translated("StrToEndingCheckNo2", "to Ending %STRCHECK% No "), EditEndCheckNo, "EditEndCheckNo");
    for (TDecimalEdit *e : {EditStartCheckNo, EditEndCheckNo}) {
        e->SetDecimals(0);
        e->SetMin(0);
        e->SetMax(9999999999LL);
    }
    NumCheck = new QSpinBox(pnMain);
    NumCheck->setRange(1, 99);
    add(QStringLiteral("Number of Copies"), NumCheck, "NumCheck");
    PrintContFeedCheckBox = new QCheckBox(QStringLiteral("Use Continuous Feed Checks"), pnMain);
    PrintContFeedCheckBox->setObjectName(QStringLiteral("PrintContFeedCheckBox"));
    grid->addWidget(PrintContFeedCheckBox, row++, 1);
    cbCheckPrinter = new QComboBox(pnMain);
    cbCheckPrinter->setEditable(true);
    add(Translated("StrCheckPrinter", "%STRCHECK% Printer"), cbCheckPrinter, "cbCheckPrinter");
    pnMain->setMinimumSize(380, 300);
    connect(ComboBoxPrint, &QComboBox::currentIndexChanged, this, [this](int) { PrintChange(); });
    // With a locked bank the check numbers were given by the caller, and a change of the box must
    // not replace them.
    connect(EditBankNo, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_bankLocked)
            BankChange();
    });
    // The box is editable, so typing has to be followed as well as choosing. Continuous feed
    // changes which printer texts are accepted and therefore runs the same test.
    connect(cbCheckPrinter, &QComboBox::currentIndexChanged, this, [this](int) { cbCheckPrinterChange(); });
    connect(cbCheckPrinter, &QComboBox::editTextChanged, this, [this](const QString &) { cbCheckPrinterChange(); });
    connect(PrintContFeedCheckBox, &QCheckBox::toggled, this, [this](bool) { cbCheckPrinterChange(); });
    // The base opens Print again after every run; the check printer decides.
    btnPrint->installEventFilter(this);
    // On pre-numbered stock, leaving the start field sets the end to the same number, a range of
    // one check, until the user enters a higher end.
    connect(EditStartCheckNo, &QLineEdit::editingFinished, this, [this] {
        if (PreNumbered())
            EditEndCheckNo->SetValue(EditStartCheckNo->Value());
    });
    Created();
}

TfmCheckWriterDlg::~TfmCheckWriterDlg()
{
    // This pointer only borrows the module m_checks holds, so it is cleared before that member is
    // destroyed and the base destructor runs.
    LocalReportDM = nullptr;
}

void TfmCheckWriterDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    TDMAppServerClient *connection = TDMAppServerClient::ProcessConnection();
    m_layouts = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(connection);
    m_checks = TDMBaseLocalDatasnap::Create<TDMLocalCheckWriterChecks>(connection);
    m_bank = TDMBaseLocalDatasnap::Create<TDMLocalBank>(connection);
    LocalReportDM = m_checks.get();
    // The list of printers comes from a function that may not be set; the box then starts empty
    // but can still be typed into.
    if (TPrinterDefDlg::PrinterNames)
        cbCheckPrinter->addItems(TPrinterDefDlg::PrinterNames());
    const QString preferred = TGlobalDefaults::Instance().CheckPrinterName;
    // A preferred printer that is not in the list gives -1, so nothing is selected and Print stays
    // off until the user picks one.
    cbCheckPrinter->setCurrentIndex(preferred.isEmpty() ? -1 : cbCheckPrinter->findText(preferred));
    cbCheckPrinterChange();
    // A window cannot refuse to exist: without layouts it tells so when
    // shown and prints nothing.
    try {
        Reset(true);
    } catch (const std::exception &E) {
        // The failure is kept in two forms: Validate throws the text again, and FormShow needs the
        // exception itself.
        m_createError = ControlErrors::MessageOf(E);
        m_createFailure = std::current_exception();
    }
}

void TfmCheckWriterDlg::FormShow()
{
    if (m_createFailure) {
        // An agency that has designed no check yet is told so as information (the designs are
        // made under Setup); a failure to read them is an error. Either way nothing can print.
        try {
            // Thrown again so that the error display receives the original exception type and can
            // tell missing layouts from a real failure.
            std::rethrow_exception(m_createFailure);
        } catch (const std::exception &E) {
            ControlErrors::Show(this, E);
        }
        close();
        return;
    }
    TfmBaseReportDlg::FormShow();
    // Showing loads the saved settings; a check of a payment keeps its own.
    if (m_bankLocked)
        ApplyLock();
}

bool TfmCheckWriterDlg::CheckPrinterChosen() const
{
    const QString text = cbCheckPrinter->currentText();
    // Only an exact match counts, including case: "laser" typed for a listed "Laser" is not a
    // chosen printer.
    return !text.isEmpty() && cbCheckPrinter->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0;
}

bool TfmCheckWriterDlg::PrintAllowed() const
{
    // Continuous feed also accepts a typed name or path that is not in the list, as long as it is
    // not blank.
    return CheckPrinterChosen() ||
           (PrintContFeedCheckBox->isChecked() && !cbCheckPrinter->currentText().trimmed().isEmpty());
}

void TfmCheckWriterDlg::cbCheckPrinterChange()
{
    // The program's own printer is not changed here: the check printer is
    // current only while a run prints on it.
    btnPrint->setEnabled(PrintAllowed() && PrinterAvailable && PrinterAvailable());
}

bool TfmCheckWriterDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // Disabling the button raises this event once more, but by then it is no longer enabled, so
    // the filter does not repeat itself.
    if (Watched == btnPrint && Event->type() == QEvent::EnabledChange && btnPrint->isEnabled() && !PrintAllowed())
        btnPrint->setEnabled(false);
    return TfmBaseReportDlg::eventFilter(Watched, Event);
}

bool TfmCheckWriterDlg::PreNumbered() const
{
    return ComboBoxPrint->currentIndex() == 0;
}

void TfmCheckWriterDlg::BankChange()
{
    if (!m_bank || EditBankNo->BankNo() < 0)
        return;
    // The bank's number is used as it is for pre-numbered stock and raised by one otherwise: 1050
    // gives a start of 1050 or 1051. With -1 the fields keep what they hold.
    const int last = m_bank->GetNewCheckNo(int(EditBankNo->BankNo()));
    if (last == -1)
        return;
    EditStartCheckNo->SetValue(PreNumbered() ? last : last + 1);
    if (PreNumbered())
        EditEndCheckNo->SetValue(EditStartCheckNo->Value());
}

void TfmCheckWriterDlg::PrintChange()
{
    const bool pre = PreNumbered();
    // An end number has a meaning only for pre-numbered checks, so it is emptied and disabled
    // together with its label.
    if (!pre)
        EditEndCheckNo->setText(QString());
    EditEndCheckNo->setEnabled(pre);
    LabelEndCheckNo->setEnabled(pre);
    // The proposed start number depends on this choice, so it is fetched again unless the bank is
    // locked.
    if (!m_bankLocked)
        BankChange();
}

void TfmCheckWriterDlg::Reset(bool LoadDefaults)
{
    m_layouts->RunQuery();
    // Thrown before any control is filled; FormCreate catches it when this is the first reset.
    if (m_layouts->MainQueryDataset()->IsEmpty())
        throw ENoRecords(Translated("StrNoChecksDefined", "No Checks Defined"));
    ComboBoxCW->SetDataset(m_layouts->MainQueryDataset());
    // The check module reads language, prefix and suffix from this same set, so it follows the
    // layout row chosen later.
    m_checks->CheckWriterDS = m_layouts->MainQueryDataset();
    ComboBoxPrint->setCurrentIndex(TGlobalDefaults::Instance().AutoCkNum ? 0 : 1);
    ComboBoxPause->setCurrentIndex(1);
    m_layouts->MainQueryDataset()->First();
    ComboBoxCW->SetValue(m_layouts->MainQueryDataset()->FieldByName(QStringLiteral("CWNo"))->AsLargeInt());
    NumCheck->setValue(1);
    EditStartCheckNo->setText(QString());
    EditEndCheckNo->setText(QString());
    if (!m_bankLocked)
        EditBankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(1));
    PrintContFeedCheckBox->setChecked(false);
    // Called directly because setting a combo box to the index it already has sends no signal.
    PrintChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
    // Worked out again after the base's reset, so that the number fits the bank and numbering it
    // leaves selected.
    if (!m_bankLocked)
        BankChange();
}

bool TfmCheckWriterDlg::Validate()
{
    // A dialog that failed to load its layouts can never pass, even if Print is reached in some
    // other way.
    if (!m_createError.isEmpty())
        throw Exception(m_createError);
    if (EditStartCheckNo->Value() == 0) {
        EditStartCheckNo->setFocus();
        throw Exception(Translated("StartCheckNoMissing", "Starting %STRCHECK% Number Is Required"));
    }
    // An end number is demanded for pre-numbered stock only; in the other mode the field is empty
    // and disabled.
    if (PreNumbered() && EditEndCheckNo->Value() == 0) {
        EditEndCheckNo->setFocus();
        throw Exception(Translated("EndCheckNoMissing", "Ending %STRCHECK% Number Is Required"));
    }
    if (ComboBoxCW->Value() < 0)
        throw Exception(QStringLiteral("Please select a check definition"));
    return true;
}

void TfmCheckWriterDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_checks->GetParams();
    p.ParamByName(QStringLiteral("BankNo")).SetAsInteger(int(EditBankNo->BankNo()));
    p.ParamByName(QStringLiteral("StartCheckNo")).SetAsInteger(int(EditStartCheckNo->Value()));
    // The end number and the payment number are optional, and zero means that the query is not
    // given one.
    if (EditEndCheckNo->Value() > 0)
        p.ParamByName(QStringLiteral("EndCheckNo")).SetAsInteger(int(EditEndCheckNo->Value()));
    if (PaymentNo != 0)
        p.ParamByName(QStringLiteral("PaymentNo")).SetAsInteger(int(PaymentNo));
    p.ParamByName(QStringLiteral("PreNumbered")).SetAsBoolean(PreNumbered());
    p.ParamByName(QStringLiteral("PaymentNoList")).SetAsString(PaymentList);
}

// Cuts the port from a printer text: "Laser on LPT1" gives "LASER". The last " on " is the one
// that counts, so "A on B on C" gives "A ON B", and a text without it is only put in upper case.
QString TfmCheckWriterDlg::RawPrinterName(const QString &Text)
{
    // A device or file path is taken as typed.
    if (Text.startsWith(QLatin1Char('/')))
        return Text;
    const QString upper = Text.toUpper();
    const qsizetype on = upper.lastIndexOf(QLatin1String(" ON "));
    return on >= 0 ? upper.left(on) : upper;
}

void TfmCheckWriterDlg::LoadLayout(TSectionDesigner &Designer)
{
    TClientDataSet &layout = *m_layouts->MainQueryDataset();
    Designer.SetFieldCharBegin(QStringLiteral("«"));
    Designer.SetFieldCharEnd(QStringLiteral("»"));
    const TField *section = layout.FieldByName(QStringLiteral("CWSection"));
    // A layout that was never saved has no stored section and is built from the defaults instead.
    if (!section->IsNull()) {
        QByteArray bytes = section->AsBytes();
        // The buffer reads the byte array in place, so the array has to outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        Designer.LoadFromBinaryStream(buffer);
    } else {
        SetupLegacyCheckWriterDefaults(*m_layouts, Designer);
    }
    // Automatic sizing is switched off so that the length and width of the layout row decide the
    // size of the check.
    Designer.SetAutoCalcMaxHeight(false);
    Designer.SetAutoCalcMaxWidth(false);
    Designer.SetMaxHeightInch(layout.FieldByName(QStringLiteral("CheckLength"))->AsFloat());
    Designer.SetMaxWidthInch(layout.FieldByName(QStringLiteral("CheckWidth"))->AsFloat());
}

void TfmCheckWriterDlg::SetupRun(TCheckWriterRun &Run)
{
    // Numbers are assigned during the run only when the checks do not already have them.
    Run.Numbering = !PreNumbered();
    Run.StartCheckNo = int(EditStartCheckNo->Value());
    Run.Copies = NumCheck->value();
    Run.PauseAfterFirst = ComboBoxPause->currentIndex() == 0;
    // The run keeps a reference to this window and must not outlive it; both callers hold the run
    // as a local variable.
    Run.ConfirmFirstCheck = [this](const QString &Q) { return ConfirmFirstCheck(this, Q); };
}

void TfmCheckWriterDlg::ExecuteReport(bool IsPreview)
{
    // Must come first: the check length, the section and the merge texts are all read from the
    // current layout row.
    m_layouts->SetCurrentCheckWriterNo(ComboBoxCW->Value());
    // The two paths differ in how the page is built, but both load the same layout and are set up
    // by SetupRun.
    if (!PrintContFeedCheckBox->isChecked()) {
        PrintReportMulti(IsPreview);
        return;
    }
    // Continuous feed: the same with Preview and Print.
    TCheckWriterRepRaw raw;
    raw.CheckHeight =
        TCheckWriterRepRaw::LinesForLength(m_layouts->MainQueryDataset()->FieldByName(QStringLiteral("CheckLength"))->AsFloat());
    raw.CheckPrinter = RawPrinterName(cbCheckPrinter->currentText());
    LoadLayout(raw.SectionDesigner1());
    TCheckWriterRun run(*m_checks);
    SetupRun(run);
    const int printed = run.PrintRaw(raw);
    ShowFinished(this, QStringLiteral("%1 ").arg(printed) + Translated("FinishPrinting", "%STRCHECK%(s) Printed"));
}

void TfmCheckWriterDlg::PrintReportMulti(bool IsPreview)
{
    const bool printing = !IsPreview && OutputAction == TOutputAction::oaPrint;
    // Printed checks go to the check printer; the program's printer is
    // given back when the run ends, however it ends.
    std::optional<TPrinterSelection> checkPrinter;
    // Created only for real printing, so a preview or a file leaves the program's printer alone.
    if (printing && CheckPrinterChosen())
        checkPrinter.emplace(cbCheckPrinter->currentText());
    TrmCheckWriter report(printing);
    // Everything that does not go to paper is produced as PDF.
    if (IsPreview || OutputAction != TOutputAction::oaPrint)
        report.SetOutputFormat(TReportOutputFormat::ofPDF);
    report.CheckHeightInch = m_layouts->MainQueryDataset()->FieldByName(QStringLiteral("CheckLength"))->AsFloat();
    LoadLayout(report.ReportHeader());
    TCheckWriterRun run(*m_checks);
    SetupRun(run);
    // The processing window names each check as it goes; its Cancel ends the
    // run before the next check, without the count.
    std::unique_ptr<TfmReportProcessingDlg> progress;
    bool cancelled = false;
    // A modal preview runs without the processing window and so cannot be cancelled here.
    if (!PreviewModal) {
        progress = std::make_unique<TfmReportProcessingDlg>(this);
        progress->SetLabelCaption(QStringLiteral("Generating Report..."));
        progress->show();
        TfmReportProcessingDlg *window = progress.get();
        // The callback uses a bare window pointer and a reference to the local flag. Both stay
        // valid because the window is released only after PrintGraphic has returned.
        run.Progress = [window, &cancelled](const QString &Status) {
            window->SetLabelCaption(Status, cancelled);
            return !cancelled;
        };
    }
    const int printed = run.PrintGraphic(report, IsPreview);
    // Closed before any preview or message appears.
    progress.reset();
    if (cancelled) {
        // The files made before the cancel will not be shown, so they are removed.
        for (const TCheckWriterRun::TShownCheck &c : std::as_const(run.Shown))
            QFile::remove(c.File);
        return;
    }
    if (IsPreview)
        ShowChecks(run);
    ShowFinished(this, QStringLiteral("%1 ").arg(printed) + Translated("FinishPrinting", "%STRCHECK%(s) Printed"));
}

void TfmCheckWriterDlg::ShowChecks(const TCheckWriterRun &Run)
{
    const QString title = windowTitle();
    // A preview window supplied by the caller comes first and simply receives the checks.
    // Otherwise the modal setting decides between one window per check and one window for all of
    // them.
    if (PreviewDlg) {
        for (const TCheckWriterRun::TShownCheck &c : Run.Shown)
            PreviewDlg->AddReport(c.File, QString(), title, c.Payee, QString(), c.CheckNo, QString());
        return;
    }
    if (PreviewModal) {
        // One check at a time, each closed before the next is shown.
        for (const TCheckWriterRun::TShownCheck &c : Run.Shown) {
            TfmRPPPreviewMultiPDF preview(PreviewOwner, true);
            preview.AddReport(c.File, QString(), title, c.Payee, QString(), c.CheckNo, QString());
            preview.ShowReportModal();
        }
        return;
    }
    // A run that produced nothing opens no empty window.
    if (Run.Shown.isEmpty())
        return;
    auto *preview = new TfmRPPPreviewMultiPDF(PreviewOwner, false);
    for (const TCheckWriterRun::TShownCheck &c : Run.Shown)
        preview->AddReport(c.File, QString(), title, c.Payee, QString(), c.CheckNo, QString());
    preview->ShowReport(1);
}

void TfmCheckWriterDlg::ApplyLock()
{
    EditBankNo->SetBankNo(m_lockedBankNo);
    // A check number passed in means that the check already has one, so the window goes to
    // pre-numbered with that number as both start and end. Zero stands for none.
    ComboBoxPrint->setCurrentIndex(m_lockedCheckNo != 0 ? 0 : 1);
    if (m_lockedCheckNo != 0) {
        EditStartCheckNo->SetValue(m_lockedCheckNo);
        EditEndCheckNo->SetValue(m_lockedCheckNo);
    } else {
        m_bankLocked = false;
        // The lock kept the changes above from fetching a number, so the bank's next one is asked
        // for here.
        BankChange();
        m_bankLocked = true;
    }
    EditBankNo->setEnabled(false);
    ComboBoxPrint->setEnabled(false);
}

// Returns null if the registered dialog is of another type. Otherwise the window deletes itself
// when closed, so the caller must not keep using the pointer after that.
TfmCheckWriterDlg *TfmCheckWriterDlg::PrintCheck(const QString &PayList, qint64 PayNo, int BankNo, int CheckNo,
                                                 QWidget *Owner)
{
    std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(87, Owner, false);
    auto *dlg = dynamic_cast<TfmCheckWriterDlg *>(created.get());
    if (!dlg)
        return nullptr;
    // Ownership passes on only after the cast has succeeded; before that the smart pointer still
    // cleans up.
    created.release();
    dlg->m_bankLocked = true;
    dlg->m_lockedBankNo = BankNo;
    dlg->m_lockedCheckNo = CheckNo;
    // A list of payments takes precedence, and the single number is used only when the list is
    // empty.
    if (!PayList.isEmpty())
        dlg->PaymentList = PayList;
    else
        dlg->PaymentNo = PayNo;
    dlg->BtnDefault->hide();
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Fills the fields before the window appears; FormShow does it again, because the saved
    // settings loaded there would overwrite them.
    dlg->ApplyLock();
    dlg->show();
    return dlg;
}
