/*
 * Takes a vendor's payment file, turns it into reconciliation lines, pairs those with commission
 * bookings and posts the resulting payment. Import reads the file into the datasets of m_dm, saves
 * header and lines, has the server run its matching passes and reloads the result. Loading a saved
 * reconciliation joins the same path at the reload. From there the user matches, unmatches or
 * deletes lines, UpdateTotals recomputes the balance, and Finish sends the payment. The list and
 * the code share one current record, so a handler makes its row current before it reads a field.
 * Server calls mostly go through Run, which turns an exception into a message and a false result.
 */
#include "reconciliation/ui/TFmPegasusNPCRecDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TRowColourDelegate.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/files/TextFile.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/ui/TProfileForm1.h"
#include "reconciliation/client/TDMLocalPegasusNPCRec.h"
#include "reconciliation/client/TPaymentImportFile.h"
#include "reconciliation/reports/TrmPegasusNPCRecCDS.h"
#include "reconciliation/ui/TVoucherFm.h"
#include "reporting/reports/PrintCDSListView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// Per-user registry value that remembers the import folder of each payment source. The three
// tables here are indexed by the position in PaySourceComboBox, so a new source needs an entry in
// each of them at the same place.
const char *const kFolderValues[TPaymentImportFile::PaySourceCount] = {
    "NPCRecFileSpec",     "PegasusRecFileSpec",   "QuorvelRecFileSpec", "Pegasus2RecFileSpec",
    "VeskoHostRecFileSpec", "ParloMeSRecFileSpec", "TACSRecFileSpec",    "MarriottRecFileSpec"};
const char *const kFileHeadings[TPaymentImportFile::PaySourceCount] = {
    "Paymode Data", "Onyx Data", "Quorvel Data", "Onyx Data", "Vesko Host Data", "Parlo Card Services Data",
    "TACS -- Perot Systems Data", "Marriott Data"};
const char *const kPayeeTexts[TPaymentImportFile::PaySourceCount] = {"Paymode", "Onyx", "Quorvel", "Onyx",
                                                                     "",        "",     "TACS",    "Marriott"};
// "Hide Items": the filter on the lines.
const char *const kHideFilters[] = {"", "RecStatus='R' Or RecStatus='D'",
                                    "RecStatus='R' Or RecStatus='D' Or CommAmt<>0",
                                    "RecStatus<>'R' And RecStatus<>'D'"};
// Positions of the two entries FormShow puts into PayMethod. The header stores this position too,
// so reordering the entries would change the meaning of saved reconciliations.
constexpr int kCheckEntry = 0;
constexpr int kEFTEntry = 1;
constexpr int kDefaultBranchSetting = 38;
// Zero-based place of the GST amount among the columns the constructor adds: Vendor Name is 0,
// Commission Variance 12, GST 13. Adding a column before it means raising this number, or the
// wrong column is hidden.
constexpr int kGSTColumn = 13;

// A named string, or its built-in text before the session's are loaded.
QString Named(const QString &Value, const char *Default)
{
    return Value.isEmpty() ? QString::fromLatin1(Default) : Value;
}

// Both statuses count as applied in the totals and can be unreconciled. Code that needs the
// difference compares with "R" directly: the red colouring, unreconciling several lines at once,
// and the total fare in Finish.
bool Marked(const QString &Status)
{
    return Status == QLatin1String("R") || Status == QLatin1String("D");
}

// A null amount gives blank text while a stored zero is shown as an amount, so the user can tell
// "not given" from "nothing".
QString MoneyText(TField *F)
{
    return F->IsNull() ? QString() : TfmBaseKDVDlg::FormatCurrency(F->AsLargeInt());
}

QString DateText(TField *F)
{
    return F->IsNull() ? QString() : SessionRoutines::DateToText(F->AsDateTime().date());
}

QLineEdit *ReadOnly(QWidget *Parent)
{
    auto *e = new QLineEdit(Parent);
    e->setReadOnly(true);
    return e;
}

TDecimalEdit *Amount(QWidget *Parent, bool ReadOnlyEdit)
{
    auto *e = new TDecimalEdit(Parent);
    e->SetDecimals(2);
    e->setReadOnly(ReadOnlyEdit);
    return e;
}
} // namespace

// Builds the window in code, with the working buttons disabled until EnableAfterImport finds them
// lines to work on. PayMethod stays empty here and is filled by FormShow. The saved list is read
// after the signals are connected, and a failure there is reported without stopping the window
// from opening.
TFmPegasusNPCRecDlg::TFmPegasusNPCRecDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, Modal), m_connection(Connection)
{
    CaptionBase = tr("Payment Import");
    setWindowTitle(CaptionBase);
    setObjectName(QStringLiteral("FmPegasusNPCRecDlg"));
    // Must exist before the list is set up, since the column callbacks and most handlers reach the
    // lines through it.
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(Connection);
    // The order is the meaning: a line's VendorType is the one-based position in this list, so 1
    // is Air, 2 is Hotel and 10 is Other.
    fTravelCategoryItemList = QStringLiteral("Air\rHotel\rCar\rCruise\rTour\rRail\rTransportation\rInsurance\rServ "
                                             "Fee\rOther")
                                  .split(QLatin1Char('\r'));
    auto *main = new QVBoxLayout(this);

    // Header.
    auto *header = new QGridLayout;
    LabelPaySource = new QLabel(tr("Payment Source"), this);
    PaySourceComboBox = new QComboBox(this);
    PaySourceComboBox->addItems(TPaymentImportFile::PaySourceNames());
    PaySourceComboBox->setCurrentIndex(0);
    Button2 = new QPushButton(tr("Import Filename"), this);
    Edit1 = new QLineEdit(this);
    BtnImport = new QPushButton(tr("Import"), this);
    VendorName = new TVKProfileEdit(this);
    VendorName->setObjectName(QStringLiteral("VendorName"));
    VendorName->ProfileTypes = prVendor;
    BankNo = new TQLXComboBank(this);
    BankNo->setObjectName(QStringLiteral("BankNo"));
    PayDate = new TDateEdit(this);
    PayDate->setObjectName(QStringLiteral("PayDate"));
    PayDate->SetValue(QDate::currentDate());
    PayMethod = new QComboBox(this);
    PayMethod->setObjectName(QStringLiteral("PayMethod"));
    CheckNo = new QLineEdit(this);
    CheckNo->setObjectName(QStringLiteral("CheckNo"));
    NPCFeeEdit = Amount(this, false);
    NPCFeeEdit->setObjectName(QStringLiteral("NPCFeeEdit"));
    LabelSavedRecs = new QLabel(tr("Saved Reconciliations"), this);
    SavedRecsComboBox = new QComboBox(this);
    BtnLoadSavedRec = new QPushButton(tr("Load"), this);
    BtnDeleteSavedRec = new QPushButton(tr("Delete"), this);
    header->addWidget(LabelPaySource, 0, 0);
    header->addWidget(PaySourceComboBox, 0, 1);
    header->addWidget(Button2, 1, 0);
    header->addWidget(Edit1, 1, 1);
    header->addWidget(BtnImport, 1, 2);
    header->addWidget(new QLabel(tr("Payee Name"), this), 2, 0);
    header->addWidget(VendorName, 2, 1);
    header->addWidget(new QLabel(tr("Bank Acct"), this), 3, 0);
    header->addWidget(BankNo, 3, 1);
    header->addWidget(new QLabel(tr("Payment Date"), this), 0, 3);
    header->addWidget(PayDate, 0, 4);
    header->addWidget(new QLabel(tr("Pay Method"), this), 1, 3);
    header->addWidget(PayMethod, 1, 4);
    header->addWidget(new QLabel(QStringLiteral("ACH/%1 No").arg(Named(GlobalConsts::StrCheck, "Check")), this), 2, 3);
    header->addWidget(CheckNo, 2, 4);
    header->addWidget(new QLabel(tr("Service Fee"), this), 3, 3);
    header->addWidget(NPCFeeEdit, 3, 4);
    header->addWidget(LabelSavedRecs, 4, 0);
    header->addWidget(SavedRecsComboBox, 4, 1);
    header->addWidget(BtnLoadSavedRec, 4, 2);
    header->addWidget(BtnDeleteSavedRec, 4, 3);
    main->addLayout(header);

    // The selected line and the totals.
    auto *middle = new QHBoxLayout;
    auto *detail = new QGridLayout;
    auto *detailBox = new QGroupBox(this);
    detailBox->setLayout(detail);
    auto *fileHeading = new QLabel(tr("Paymode Data"), detailBox);
    // The label is held in a local variable only, and PaySourceComboBoxChange finds it again by
    // this object name to change the heading.
    fileHeading->setObjectName(QStringLiteral("LabelFileData"));
    detail->addWidget(fileHeading, 0, 1);
    detail->addWidget(new QLabel(tr("Vesko Data"), detailBox), 0, 2);
    const QString gst = Named(GlobalConsts::StrGSTVAT, "GST");
    const QStringList rows{tr("Vendor Name"),   tr("Passenger Name"), tr("Confirmation Number"),
                           tr("Gross Amt"),     tr("Commission Amt"), QStringLiteral("%1 Amt").arg(gst),
                           tr("From/To"),       tr("Notes")};
    // Addresses of the member pointers, in the same order as rows, so that one loop creates both
    // edits of a row and stores them in their members. A new row needs an entry at the same place
    // in all three lists.
    QLineEdit **fileSide[] = {&FileVendorName, &FileCustName, &FileConfirmNo, &FileGross,
                              &FileCommAmt,    &FileGST,      &FileDates,     &FileNotes};
    QLineEdit **bkgSide[] = {&BkgVendorName, &BkgCustName, &BkgConfirmNo, &BkgGross,
                             &BkgCommAmt,    &BkgGST,      &BkgDates,     &BkgNotes};
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i], detailBox);
        // Index 5 is the GST row. Its label is kept because it is hidden together with its two
        // edits where GST does not apply.
        if (i == 5)
            LabelGST = label;
        detail->addWidget(label, i + 1, 0);
        *fileSide[i] = ReadOnly(detailBox);
        *bkgSide[i] = ReadOnly(detailBox);
        detail->addWidget(*fileSide[i], i + 1, 1);
        detail->addWidget(*bkgSide[i], i + 1, 2);
    }
    middle->addWidget(detailBox, 1);
    auto *totals = new QGroupBox(tr("Totals"), this);
    auto *totalsForm = new QFormLayout(totals);
    EditGross = Amount(totals, true);
    EditServFee = Amount(totals, true);
    EditNet = Amount(totals, true);
    EditApplied = Amount(totals, true);
    EditBalance = Amount(totals, true);
    totalsForm->addRow(tr("Gross"), EditGross);
    totalsForm->addRow(tr("Serv Fee"), EditServFee);
    totalsForm->addRow(tr("Net"), EditNet);
    totalsForm->addRow(tr("Applied"), EditApplied);
    totalsForm->addRow(tr("Balance"), EditBalance);
    middle->addWidget(totals);
    main->addLayout(middle);

    // The lines.
    RecListView = new TCDSListView(this);
    RecListView->setObjectName(QStringLiteral("RecListView"));
    RecListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RecListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    RecListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RecListView->SetAddMissingColumns(false);
    auto *colours = new TRowColourDelegate(RecListView);
    RecListView->setItemDelegate(colours);
    auto &cols = RecListView->QueryColFields();
    // Adds a right-aligned money column. The text callback ignores the row it is asked about and
    // reads the current record, so it relies on the list having made that row current. Field is
    // captured by value because the callback runs long after this constructor has ended.
    auto money = [this, &cols](const QString &Caption, const QString &Field) {
        TCDSListColumn &c = cols.Add(Caption, Field);
        c.Alignment = Qt::AlignRight;
        c.OnGetText = [this, Field](TCDSListView &, TCDSListColumn &, QString &T, int) {
            TClientDataSet *lines = Lines();
            T = lines ? MoneyText(lines->FieldByName(Field)) : QString();
        };
    };
    cols.Add(tr("Vendor Name"), QStringLiteral("VendorName"));
    cols.Add(tr("Customer Name"), QStringLiteral("CustName"));
    cols.Add(tr("Confirmation No"), QStringLiteral("ConfirmNo"));
    money(tr("Gross Fare"), QStringLiteral("Gross"));
    money(tr("Commission"), QStringLiteral("CommAmt"));
    cols.Add(tr("Start Date"), QStringLiteral("StartDate"));
    cols.Add(tr("Status"), QStringLiteral("RecStatus"));
    cols.Add(tr("Invoice Rec No"), QStringLiteral("Invoice_LinkNo"));
    cols.Add(tr("Notes"), QStringLiteral("Notes"));
    cols.Add(QStringLiteral("%1 No").arg(Named(GlobalConsts::StrARC, "ARC")), QStringLiteral("ARCNo"));
    cols.Add(tr("Rec Loc"), QStringLiteral("RecLoc"));
    cols.Add(tr("City"), QStringLiteral("CityCode"));
    money(tr("Commission Variance"), QStringLiteral("CommVariance"));
    money(QStringLiteral("%1 Amount").arg(gst), QStringLiteral("GSTAmt"));
    TCDSListColumn &category = cols.Add(tr("Travel Category"), QStringLiteral("VendorType"));
    category.OnGetText = [this](TCDSListView &, TCDSListColumn &, QString &T, int) {
        TClientDataSet *lines = Lines();
        // VendorType 2 reads entry 1, Hotel. With ten entries, 0 and 11 both fall outside the
        // range and show as blank.
        const int n = lines ? lines->FieldByName(QStringLiteral("VendorType"))->AsInteger() : 0;
        T = n > 0 && n <= fTravelCategoryItemList.size() ? fTravelCategoryItemList.at(n - 1) : QString();
    };
    const int version = TSessionValues::Current().CountryVersionNo;
    // Country versions 2 to 8 show GST; elsewhere the column and the detail row are hidden. This
    // affects the display only: UpdateTotals adds GST amounts whenever the lines hold them.
    const bool withGST = version >= 2 && version <= 8;
    if (!withGST) {
        TCDSListView::TExcludedColumns excluded;
        excluded.set(kGSTColumn);
        RecListView->SetExcludedColumns(excluded);
        LabelGST->hide();
        FileGST->hide();
        BkgGST->hide();
    }
    // A reconciled line is drawn red; the filler has the row current.
    RecListView->OnDataRow = [this, colours](TCDSListView &Sender, TCDSListItem &Item) {
        Sender.OnDataRowProc(Sender, Item);
        TClientDataSet *lines = Lines();
        // Colours belong to row numbers, not to lines. Without the clearing branch, a row that was
        // red would stay red after sorting, hiding or unreconciling had put another line there.
        if (lines && lines->FieldByName(QStringLiteral("RecStatus"))->AsString() == QLatin1String("R"))
            colours->SetRowColour(Item.Index, QColor(255, 0, 0));
        else
            colours->ClearRowColour(Item.Index);
    };
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(RecListView, 1);
    RadioGroup1 = new QGroupBox(tr("Hide Items"), this);
    auto *hide = new QVBoxLayout(RadioGroup1);
    HideItems = new QButtonGroup(this);
    const QStringList hideTexts{tr("None"), tr("All Unreconciled"), tr("$0 Unreconciled"), tr("All Reconciled")};
    for (int i = 0; i < hideTexts.size(); ++i) {
        auto *b = new QRadioButton(hideTexts[i], RadioGroup1);
        // The button id is the index into kHideFilters, which BindList looks up, so texts and
        // filters must stay in the same order.
        HideItems->addButton(b, i);
        hide->addWidget(b);
    }
    HideItems->button(0)->setChecked(true);
    listRow->addWidget(RadioGroup1);
    main->addLayout(listRow, 1);

    auto *buttons = new QHBoxLayout;
    BtnReconcile = new QPushButton(tr("Reconcile"), this);
    Button3 = new QPushButton(tr("Unreconcile"), this);
    Button4 = new QPushButton(tr("Delete"), this);
    Button5 = new QPushButton(tr("Refresh"), this);
    Button9 = new QPushButton(tr("Create Invoice"), this);
    ButtonColumns = new QPushButton(tr("Columns"), this);
    ButtonPrint = new QToolButton(this);
    ButtonPrint->setText(tr("Print"));
    ButtonPrint->setPopupMode(QToolButton::MenuButtonPopup);
    PrintMenu = new QMenu(ButtonPrint);
    const struct
    {
        const char *Caption;
        TReportOutputFormat Format;
    } kinds[] = {{"As PDF", TReportOutputFormat::ofPDF},
                 {"As Excel", TReportOutputFormat::ofXLS},
                 {"As Doc", TReportOutputFormat::ofRTF},
                 {"As HTML", TReportOutputFormat::ofHTM},
                 {"As Text", TReportOutputFormat::ofText}};
    for (const auto &k : kinds) {
        // Copied into the lambda by value, since the menu action is triggered after the loop
        // variable is gone. Print takes the format as an int.
        const int kind = int(k.Format);
        connect(PrintMenu->addAction(tr(k.Caption)), &QAction::triggered, this, [this, kind] { Print(kind); });
    }
    PrintMenu->addSeparator();
    connect(PrintMenu->addAction(tr("Export")), &QAction::triggered, this, [this] {
        // AskExportFileName, when set, answers in place of the file dialog. Either way an empty
        // name means the user gave up.
        const QString name = AskExportFileName ? AskExportFileName()
                                               : QFileDialog::getSaveFileName(
                                                     this, QString(), QString(),
                                                     tr("Text files (*.txt);;All files (*.*)"));
        if (name.isEmpty())
            return;
        // A name without a suffix gets one: "march" becomes "march.txt", while "march.csv" is kept
        // as typed.
        const QString file = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name;
        Run([&] { RecListView->ExportToFile(file, false, QStringLiteral("\t"), true); });
    });
    ButtonPrint->setMenu(PrintMenu);
    for (QWidget *w : std::initializer_list<QWidget *>{BtnReconcile, Button3, Button4, Button5, Button9,
                                                       ButtonColumns, ButtonPrint})
        buttons->addWidget(w);
    buttons->addStretch();
    BtnSave = new QPushButton(tr("Save"), this);
    Button6 = new QPushButton(tr("Ok"), this);
    Button7 = new QPushButton(tr("Cancel"), this);
    for (QPushButton *b : {BtnSave, Button6, Button7})
        buttons->addWidget(b);
    main->addLayout(buttons);

    // These work on loaded lines and are switched on together by EnableAfterImport. Button6 also
    // serves as the sign that lines are loaded, which RecListViewSelectItem tests.
    for (QWidget *w : std::initializer_list<QWidget *>{Button6, BtnSave, RadioGroup1, ButtonPrint, Button5, Button9,
                                                       Button4, Button3, BtnReconcile})
        w->setEnabled(false);
    BtnImport->setEnabled(false);
    BtnLoadSavedRec->setEnabled(false);
    BtnDeleteSavedRec->setEnabled(false);
    BtnImport->setDefault(true);
    Button6->setAutoDefault(false);

    connect(Button2, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::Button2Click);
    connect(BtnImport, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::BtnImportClick);
    connect(BtnReconcile, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::BtnReconcileClick);
    connect(Button3, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &QWidget::close);
    connect(Button9, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::Button9Click);
    connect(BtnSave, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::BtnSaveClick);
    connect(BtnLoadSavedRec, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::BtnLoadSavedRecClick);
    connect(BtnDeleteSavedRec, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::BtnDeleteSavedRecClick);
    connect(ButtonColumns, &QPushButton::clicked, this, &TFmPegasusNPCRecDlg::ButtonColumnsClick);
    connect(ButtonPrint, &QToolButton::clicked, this, &TFmPegasusNPCRecDlg::ButtonPrintClick);
    connect(HideItems, &QButtonGroup::idClicked, this, &TFmPegasusNPCRecDlg::RadioGroup1Change);
    // Both signals are connected so the totals follow the fee while it is typed as well as when
    // its value is set. A double call does no harm, because UpdateTotals computes everything
    // afresh.
    connect(NPCFeeEdit, &TBaseEdit::OnValueChanged, this, &TFmPegasusNPCRecDlg::NPCFeeEditValueChanged);
    connect(NPCFeeEdit, &QLineEdit::textChanged, this, &TFmPegasusNPCRecDlg::NPCFeeEditValueChanged);
    connect(PaySourceComboBox, &QComboBox::currentIndexChanged, this, &TFmPegasusNPCRecDlg::PaySourceComboBoxChange);
    connect(Edit1, &QLineEdit::textChanged, this, &TFmPegasusNPCRecDlg::Edit1Change);
    connect(SavedRecsComboBox, &QComboBox::currentIndexChanged, this,
            &TFmPegasusNPCRecDlg::SavedRecsComboBoxChange);
    // This follows the selection model the list has at this moment. Qt gives a view a new one when
    // setModel is called, so the list has to keep its model for the buttons and detail fields to
    // follow the selection.
    connect(RecListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFmPegasusNPCRecDlg::RecListViewSelectItem);
    connect(VendorName, &TVKBaseComboEdit::OnCreateNew, this, [this] {
        Run([this] { NewProfile(QStringLiteral("V"), VendorName->text(), true, this); });
    });

    Run([this] { ReadSavedList(); });
    LoadWindowSizeFromRegistry(QStringLiteral("PegasusNPCRec"), nullptr, false);
    RecListView->LoadColumnSettings(ColumnsKey());
    Created();
}

TFmPegasusNPCRecDlg::~TFmPegasusNPCRecDlg()
{
    // The list is a child widget, which Qt deletes only after the members of this class are gone.
    // It therefore lets go of the dataset here, while both still exist.
    RecListView->SetDataset(nullptr);
}

QString TFmPegasusNPCRecDlg::ColumnsKey() const
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\NPCPegasusRec");
}

// Runs Action and reports an exception to the user. Callers take false as "failed and already
// shown", so they stop without a message of their own.
bool TFmPegasusNPCRecDlg::Run(const std::function<void()> &Action)
{
    return ControlErrors::Run(this, Action);
}

// The combo position is the source number itself: it is compared with the constants of
// TPaymentImportFile, indexes the tables above and is stored as the header's Provider. It is -1
// when nothing is chosen.
int TFmPegasusNPCRecDlg::PaySource() const
{
    return PaySourceComboBox->currentIndex();
}

// Can be null, so callers test it first. The dataset is the one the list shows, and moving its
// cursor or changing its filter affects both.
TClientDataSet *TFmPegasusNPCRecDlg::Lines()
{
    return m_dm->ReconDetailCDS();
}

void TFmPegasusNPCRecDlg::FormShow()
{
    // A window that is hidden and shown again must not have its pay method, payee, path and bank
    // set back to the defaults.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The entries have to be there before PaySourceComboBoxChange runs, because that selects one
    // of them by position.
    PayMethod->clear();
    PayMethod->addItems({Named(GlobalConsts::StrCheck, "Check"), Named(GlobalConsts::StrEFT, "EFT")});
    PaySourceComboBoxChange();
    Run([this] { BankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(0)); });
}

void TFmPegasusNPCRecDlg::FormClose()
{
    // An import not saved by the user is not kept.
    if (!fPaymentReconSaved && m_dm->GetMainQueryDataset() && m_dm->GetMainQueryDataset()->Active()) {
        // Import already stores the reconciliation on the server so that the matching passes can
        // work on it, which is why leaving without Save has to delete it again. Save, loading a
        // saved one and a completed payment all set fPaymentReconSaved and so skip this. A failed
        // deletion is reported but does not keep the window open.
        Run([this] {
            const qint64 recNo = m_dm->PaymentReconRecno();
            if (recNo > 0)
                m_dm->DeleteRecord(recNo);
        });
    }
    TfmBaseKDVDlg::FormClose();
}

// Fills the combo from two parallel texts: entry i of DescList is shown and entry i of PayNoList
// is the record number it stands for. Nothing is selected afterwards, so Load and Delete wait for
// a choice.
void TFmPegasusNPCRecDlg::ReadSavedList()
{
    QString desc, keys;
    m_dm->BuildExistReconList(desc, keys);
    auto lines = [](const QString &T) {
        QStringList l = T.split(QStringLiteral("\r\n"));
        // Every entry ends in CR LF, so splitting "A", CR LF, "B", CR LF gives a third, empty
        // piece. It is dropped, or the combo would offer a blank entry without a record.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    };
    DescList = lines(desc);
    PayNoList = lines(keys);
    // Clearing and refilling would otherwise call SavedRecsComboBoxChange in between; it is called
    // once at the end instead.
    const QSignalBlocker block(SavedRecsComboBox);
    SavedRecsComboBox->clear();
    SavedRecsComboBox->addItems(DescList);
    SavedRecsComboBox->setCurrentIndex(-1);
    SavedRecsComboBox->setEnabled(!DescList.isEmpty());
    LabelSavedRecs->setEnabled(!DescList.isEmpty());
    SavedRecsComboBoxChange();
}

void TFmPegasusNPCRecDlg::SavedRecsComboBoxChange()
{
    const bool chosen = SavedRecsComboBox->currentIndex() >= 0 && SavedRecsComboBox->currentIndex() < PayNoList.size();
    BtnLoadSavedRec->setEnabled(chosen);
    BtnDeleteSavedRec->setEnabled(chosen);
}

// Applies the defaults of the chosen source: pay method, heading, payee text and remembered path.
// It overwrites what those fields held, so code that restores saved values must call it first and
// set the values afterwards.
void TFmPegasusNPCRecDlg::PaySourceComboBoxChange()
{
    const int source = PaySource();
    if (source < 0 || source >= TPaymentImportFile::PaySourceCount)
        return;
    PayMethod->setCurrentIndex(source == TPaymentImportFile::psVesko ? kCheckEntry : kEFTEntry);
    if (auto *heading = findChild<QLabel *>(QStringLiteral("LabelFileData")))
        heading->setText(tr(kFileHeadings[source]));
    VendorName->SetDisplayText(QString::fromLatin1(kPayeeTexts[source]));
    Edit1->setText(SessionRoutines::GetPerUserRegString(QString::fromLatin1(kFolderValues[source])));
    // Called directly because setText emits no textChanged when the text is the same as before,
    // and the Import button also depends on the source.
    Edit1Change();
}

void TFmPegasusNPCRecDlg::Edit1Change()
{
    // After an import or a load Edit1 is disabled. The test keeps a later change of its text, such
    // as loading a second saved reconciliation, from enabling Import again.
    if (Edit1->isEnabled())
        BtnImport->setEnabled(PaySource() >= 0 && !Edit1->text().trimmed().isEmpty());
}

void TFmPegasusNPCRecDlg::Button2Click()
{
    const QString name =
        AskFileName ? AskFileName()
                    : QFileDialog::getOpenFileName(this, QString(), QFileInfo(Edit1->text()).path(),
                                                   tr("All Files (*.*);;Zip Files (*.zip)"));
    if (name.isEmpty())
        return;
    // Choosing a file imports it at once; the Import button is for a path that was typed or
    // remembered.
    Edit1->setText(name);
    BtnImportClick();
}

void TFmPegasusNPCRecDlg::BtnImportClick()
{
    Import();
}

// Works in stages, each ending the import if it fails: settings, reading the file, filling the
// datasets, saving the header, then matching. The file is read completely before any dataset is
// touched, so an unreadable file leaves the current data as it was.
bool TFmPegasusNPCRecDlg::Import()
{
    TPaymentImportFile::TOptions options;
    options.CountryVersion = TSessionValues::Current().CountryVersionNo;
    bool ok = Run([&] {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
        options.VoidCancelled = settings->GetGlobalYNSetting(1, 1048, false);
        options.MatchOnChainCode = settings->GetGlobalYNSetting(1, 1014, false);
    });
    if (!ok)
        return false;
    TPaymentImportFile file(PaySource(), options);
    ok = Run([&] {
        const QString name = file.ResolveImportFile(Edit1->text().trimmed());
        SetWindowCaption(CaptionBase + QLatin1Char(' ') + QFileInfo(name).fileName());
        PayAmount = HCCMemberFees = HCCMediaFees = 0;
        int lineCount = 0;
        {
            QFile f(name);
            // Counts line breaks just to scale the progress bar: "a", break, "b" gives 2. The
            // reported line is capped at this count so the bar stays within its range.
            if (f.open(QIODevice::ReadOnly))
                lineCount = int(f.readAll().count('\n')) + 1;
        }
        auto text = TTextFile::Open(name);
        QProgressDialog progress(tr("Importing Payment Records"), QString(), 0, lineCount, this);
        progress.setMinimumDuration(500);
        file.Read(*text, [&](int Line) { progress.setValue(std::min(Line, lineCount)); });
    });
    // Comes before the test of ok, so extracted files are removed after a failed read too. What
    // was read is already held in the batch and needs no file any more.
    file.RemoveExtracted();
    if (!ok)
        return false;
    ok = Run([&] {
        const TPaymentImportFile::TBatch &batch = file.Batch();
        PayAmount = batch.PayAmount;
        HCCMemberFees = batch.HCCMemberFees;
        HCCMediaFees = batch.HCCMediaFees;
        // Fee, pay method and check number replace the user's entries only when the file supplied
        // them; otherwise what was typed stays.
        if (batch.HasServiceFee)
            NPCFeeEdit->SetValue(batch.ServiceFee);
        if (batch.PayMethodIndex >= 0)
            PayMethod->setCurrentIndex(batch.PayMethodIndex);
        if (batch.HasCheckNo)
            CheckNo->setText(batch.CheckNo);
        // Starts from no existing record, so the imported lines are not added to a reconciliation
        // that was open before.
        m_dm->LoadRecon(-1);
        m_dm->AppendImportedLines(file);
        // From here on closing the window deletes the stored reconciliation, until Save or the
        // payment sets the flag again.
        fPaymentReconSaved = false;
        // Taken from the path the user chose, not from the resolved file. For "/in/pay.zip" it is
        // "/in", even if the lines came from a file extracted elsewhere. Button6Click stores it
        // for the next import.
        m_importFolder = QFileInfo(Edit1->text().trimmed()).absolutePath();
    });
    if (!ok) {
        // Appending may have stopped halfway, so the partly filled data is replaced by a fresh
        // start and the list is bound again.
        Run([this] { m_dm->LoadRecon(-1); });
        BindList();
        return false;
    }
    // Has to come before SaveHeader, which stores the service fee from EditServFee, a field that
    // UpdateTotals fills.
    UpdateTotals();
    if (!Run([this] { SaveHeader(); }))
        return false;
    SaveAndRefresh(true);
    EnableAfterImport();
    return true;
}

// Switches the window from choosing a file to working on lines. The import controls are not
// enabled again, so one window handles one import. Enter now means Ok instead of Import.
void TFmPegasusNPCRecDlg::EnableAfterImport()
{
    for (QWidget *w : std::initializer_list<QWidget *>{BtnImport, Edit1, Button2, PaySourceComboBox, LabelPaySource})
        w->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{Button6, BtnSave, RadioGroup1, ButtonPrint, Button5, Button9,
                                                       Button4, Button3, BtnReconcile})
        w->setEnabled(true);
    BtnImport->setDefault(false);
    Button6->setDefault(true);
    // Last, because everything was just enabled regardless of the selection. This narrows the line
    // buttons down to what the selected line allows.
    RecListViewSelectItem();
}

// Connects the list to the lines under the chosen "Hide Items" filter. It is needed after each
// reload and each filter change. The list is detached first so that it does not follow the dataset
// while the filter changes.
void TFmPegasusNPCRecDlg::BindList()
{
    RecListView->SetDataset(nullptr);
    TClientDataSet *lines = Lines();
    if (!lines)
        return;
    // Id 0, and -1 for no checked button, both mean no filter.
    const int hide = HideItems->checkedId();
    const QString filter = hide > 0 ? QString::fromLatin1(kHideFilters[hide]) : QString();
    lines->SetFilter(filter);
    lines->SetFiltered(!filter.isEmpty());
    RecListView->SetDataset(lines);
    RecListView->SetItemCount(lines->RecordCount());
}

// Adds up commission and GST of the marked lines, then derives the rest: net is gross less fee,
// balance is net less applied. With gross 1000, fee 50 and applied 900, net is 950 and balance 50.
// Finish pays directly on a zero balance and asks for a voucher or invoice otherwise.
void TFmPegasusNPCRecDlg::UpdateTotals()
{
    qint64 applied = 0;
    if (TClientDataSet *lines = Lines()) {
        // Every line counts, whatever the list hides.
        const bool filtered = lines->Filtered();
        RecListView->DisableControls();
        lines->SetFiltered(false);
        // Leaves the dataset behind its last record and does not go back, so code that needs a
        // line after this has to make it current itself.
        for (lines->First(); !lines->Eof(); lines->Next()) {
            if (!Marked(lines->FieldByName(QStringLiteral("RecStatus"))->AsString()))
                continue;
            TField *comm = lines->FieldByName(QStringLiteral("CommAmt"));
            // The file's GST wins, and the booking's is used only when the file gave none.
            // Commission 100 with a null GSTAmt and BGST 10 applies 110; with a GSTAmt of 0 it
            // applies 100.
            TField *gst = lines->FieldByName(QStringLiteral("GSTAmt"));
            TField *bgst = lines->FieldByName(QStringLiteral("BGST"));
            if (!comm->IsNull())
                applied = Money::Add(applied, comm->AsLargeInt());
            if (!gst->IsNull())
                applied = Money::Add(applied, gst->AsLargeInt());
            else if (!bgst->IsNull())
                applied = Money::Add(applied, bgst->AsLargeInt());
        }
        lines->SetFiltered(filtered);
        RecListView->EnableControls();
    }
    // The fee has three origins: the typed fee for psPaymode, the two fees read from the file for
    // psOnyx, and for other sources whatever the field already shows. BtnLoadSavedRecClick sets
    // all three for that reason.
    qint64 fee = EditServFee->Value();
    if (PaySource() == TPaymentImportFile::psPaymode)
        fee = NPCFeeEdit->Value();
    else if (PaySource() == TPaymentImportFile::psOnyx)
        fee = Money::Add(HCCMemberFees, HCCMediaFees);
    const qint64 net = Money::Subtract(PayAmount, fee);
    EditGross->SetValue(PayAmount);
    EditServFee->SetValue(fee);
    EditNet->SetValue(net);
    EditApplied->SetValue(applied);
    EditBalance->SetValue(Money::Subtract(net, applied));
}

void TFmPegasusNPCRecDlg::NPCFeeEditValueChanged()
{
    if (Lines())
        UpdateTotals();
}

// IndexNo of the topmost selected line, or -1 without a selection. Like SelectedLines, it moves
// the current record.
int TFmPegasusNPCRecDlg::SelectedIndexNo()
{
    const QList<int> lines = SelectedLines();
    return lines.isEmpty() ? -1 : lines.first();
}

// Gives the selection as IndexNo values, which stay with their lines while row numbers shift on
// sorting, hiding or deleting. Callers should therefore collect them before changing anything. The
// result runs from top to bottom.
QList<int> TFmPegasusNPCRecDlg::SelectedLines()
{
    QList<int> rows;
    for (const QModelIndex &i : RecListView->selectionModel()->selectedRows())
        rows << i.row();
    // Qt does not promise selectedRows in visual order, and SelectedIndexNo needs the topmost row
    // first.
    std::sort(rows.begin(), rows.end());
    QList<int> result;
    TClientDataSet *lines = Lines();
    if (!lines)
        return result;
    for (int row : rows) {
        // Rows count from 0 and records from 1, so row 0 is record 1.
        RecListView->SetCurrentRecNo(row + 1);
        result << lines->FieldByName(QStringLiteral("IndexNo"))->AsInteger();
    }
    return result;
}

// Selects the given lines again after a reload. A line hidden by the current filter has no row and
// stays unselected.
void TFmPegasusNPCRecDlg::SelectLines(const QList<int> &IndexNos)
{
    RecListView->clearSelection();
    TClientDataSet *lines = Lines();
    if (!lines)
        return;
    for (int row = 0; row < RecListView->ItemCount(); ++row) {
        // Needed on each turn, because select() sets off RecListViewSelectItem, which moves the
        // current record itself.
        RecListView->SetCurrentRecNo(row + 1);
        if (IndexNos.contains(lines->FieldByName(QStringLiteral("IndexNo"))->AsInteger()))
            RecListView->selectionModel()->select(RecListView->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Saves pending changes, runs the server's matching passes if asked, then loads the reconciliation
// again so the list shows what the server holds. If saving fails it stops at once, so the unsaved
// lines stay on screen. The selected line is remembered by IndexNo because its row may change.
void TFmPegasusNPCRecDlg::SaveAndRefresh(bool WithPasses)
{
    const int keep = SelectedIndexNo();
    qint64 recNo = 0;
    const bool saved = Run([&] {
        m_dm->ApplyUpdates(QStringLiteral("Reconciliation"));
        recNo = m_dm->PaymentReconRecno();
    });
    if (!saved)
        return;
    // The list must not read the lines while they are being replaced. BindList attaches it again
    // below.
    RecListView->SetDataset(nullptr);
    QString failure;
    if (WithPasses) {
        QProgressDialog progress(tr("Reconciling Records"), QString(), 0, 6, this);
        progress.setMinimumDuration(500);
        try {
            auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
            const int passChars = settings->GetGlobalSetting(1, 1027, QStringLiteral("0")).toInt();
            const int venChars = settings->GetGlobalSetting(1, 1028, QStringLiteral("0")).toInt();
            const int departDays = settings->GetGlobalSetting(1, 1026, QStringLiteral("0")).toInt();
            const bool onARC = settings->GetGlobalYNSetting(1, 1024, false);
            const bool onCity = settings->GetGlobalYNSetting(1, 1025, false);
            const int source = PaySource();
            // Sources 1, 6 and 7 are the ones left out. The flag is only handed on to the server's
            // passes.
            const bool incSupp = source == 0 || source == 2 || source == 3 || source == 4 || source == 5;
            const QDateTime payDate(PayDate->Value(), QTime(0, 0));
            // One call for each pass instead of the single call with 0, so that the progress bar
            // can move between them.
            for (int pass = 1; pass <= 6; ++pass) {
                m_dm->PerformReconciliation(payDate, passChars, venChars, departDays, onARC, onCity, true, incSupp,
                                            pass);
                progress.setValue(pass);
            }
        } catch (const std::exception &e) {
            // Held back until the end: the list is detached here, and the lines have to be loaded
            // and bound again even when a pass fails.
            failure = ControlErrors::MessageOf(e);
        }
    }
    Run([&] { m_dm->LoadRecon(recNo); });
    BindList();
    RecListView->SortCDS();
    UpdateTotals();
    RecListView->clearSelection();
    if (keep >= 0)
        SelectLines({keep});
    RecListViewSelectItem();
    if (!failure.isEmpty())
        ControlErrors::ShowMessage(this, failure);
}

// Copies the form into the header record and sends it to the server. It throws on failure, so
// callers run it inside Run or a try block. The totals must be current, since the fee is taken
// from EditServFee.
void TFmPegasusNPCRecDlg::SaveHeader()
{
    TClientDataSet &header = *m_dm->GetMainQueryDataset();
    header.Edit();
    // A link number of 0 or -1 means nothing was chosen and is stored as null, so the header does
    // not point to a record that does not exist.
    auto setOrClear = [&](const char *Name, qint64 Value) {
        TField *f = header.FieldByName(QString::fromLatin1(Name));
        if (Value > 0)
            f->SetAsLargeInt(Value);
        else
            f->Clear();
    };
    header.FieldByName(QStringLiteral("Provider"))->SetAsInteger(PaySource());
    setOrClear("PayorProfile_LinkNo", VendorName->ProfileNo());
    setOrClear("Bank_LinkNo", BankNo->BankNo());
    const QDate pay = PayDate->Value();
    if (pay.isValid())
        header.FieldByName(QStringLiteral("PayDate"))->SetAsDateTime(QDateTime(pay, QTime(0, 0)));
    else
        header.FieldByName(QStringLiteral("PayDate"))->Clear();
    header.FieldByName(QStringLiteral("ACHCheckNo"))->SetAsString(CheckNo->text());
    header.FieldByName(QStringLiteral("ServFee"))->SetAsLargeInt(EditServFee->Value());
    header.FieldByName(QStringLiteral("PayMethod"))->SetAsInteger(PayMethod->currentIndex());
    TField *desc = header.FieldByName(QStringLiteral("Description"));
    // Set only while empty, so the name of the first import stays when a saved reconciliation is
    // loaded and saved again. "/in/pay.txt" gives "pay.txt".
    if (desc->IsNull() || desc->AsString().isEmpty())
        desc->SetAsString(QFileInfo(Edit1->text().trimmed()).fileName());
    header.Post();
    m_dm->ApplyUpdates(QStringLiteral("Reconciliation"));
}

// Shows the current line and sets the buttons to match: a marked line can be unreconciled, an
// unmarked one reconciled, and only one with zero commission deleted. With several lines selected,
// the current one decides. The click handlers therefore check the whole selection themselves.
void TFmPegasusNPCRecDlg::RecListViewSelectItem()
{
    ShowLine();
    const bool active = Button6->isEnabled();
    TClientDataSet *lines = Lines();
    const int row = RecListView->ItemIndex();
    if (!active || !lines || row < 0 || RecListView->SelCount() == 0) {
        Button3->setEnabled(false);
        BtnReconcile->setEnabled(false);
        return;
    }
    RecListView->SetCurrentRecNo(row + 1);
    const bool marked = Marked(lines->FieldByName(QStringLiteral("RecStatus"))->AsString());
    Button3->setEnabled(marked);
    BtnReconcile->setEnabled(!marked);
    Button4->setEnabled(lines->FieldByName(QStringLiteral("CommAmt"))->AsLargeInt() == 0);
}

// Shows the file's side of the line next to that of its booking. All fields are cleared first, so
// nothing of the previous line remains when no row is current.
void TFmPegasusNPCRecDlg::ShowLine()
{
    QLineEdit *all[] = {FileVendorName, FileCustName, FileConfirmNo, FileGross, FileCommAmt, FileGST,
                        FileDates,      FileNotes,    BkgVendorName, BkgCustName, BkgConfirmNo, BkgGross,
                        BkgCommAmt,     BkgGST,       BkgDates,      BkgNotes};
    for (QLineEdit *e : all)
        e->clear();
    TClientDataSet *lines = Lines();
    const int row = RecListView->ItemIndex();
    if (!lines || row < 0)
        return;
    RecListView->SetCurrentRecNo(row + 1);
    auto f = [lines](const char *Name) { return lines->FieldByName(QString::fromLatin1(Name)); };
    auto text = [](TField *F) { return F->IsNull() ? QString() : F->AsString(); };
    // For psOnyx the servicing carrier stands in the vendor field.
    FileVendorName->setText(text(PaySource() == TPaymentImportFile::psOnyx ? f("ServicingCarrier") : f("VendorName")));
    FileCustName->setText(text(f("CustName")));
    FileConfirmNo->setText(text(f("ConfirmNo")));
    FileGross->setText(MoneyText(f("Gross")));
    FileCommAmt->setText(MoneyText(f("CommAmt")));
    FileGST->setText(MoneyText(f("GSTAmt")));
    FileDates->setText(DateText(f("StartDate")) + QStringLiteral(" - ") + DateText(f("EndDate")));
    FileNotes->setText(text(f("Notes")));
    BkgVendorName->setText(text(f("BVendorName")));
    BkgCustName->setText(text(f("BCustName")));
    BkgConfirmNo->setText(text(f("BConfirmNo")));
    BkgGross->setText(MoneyText(f("BGross")));
    // The booking's commission includes its GST, which has its own field below, so it is shown
    // without it: 110 with GST 10 appears as 100. A missing GST counts as 0, and a missing
    // commission stays blank.
    if (!f("BCommAmt")->IsNull())
        BkgCommAmt->setText(
            FormatCurrency(Money::Subtract(f("BCommAmt")->AsLargeInt(), f("BGST")->IsNull() ? 0 : f("BGST")->AsLargeInt())));
    BkgGST->setText(MoneyText(f("BGST")));
    BkgDates->setText(DateText(f("BStartDate")) + QStringLiteral(" - ") + DateText(f("BEndDate")));
    BkgNotes->setText(text(f("BNotes")));
}

// Matches the current line by hand: the user picks a booking, the server confirms that it can be
// reconciled, and the line is marked and saved. Any exception on the way ends the whole action
// with a message.
void TFmPegasusNPCRecDlg::BtnReconcileClick()
{
    TClientDataSet *lines = Lines();
    const int row = RecListView->ItemIndex();
    if (!lines || row < 0)
        return;
    Run([&] {
        RecListView->SetCurrentRecNo(row + 1);
        const int indexNo = lines->FieldByName(QStringLiteral("IndexNo"))->AsInteger();
        TField *start = lines->FieldByName(QStringLiteral("StartDate"));
        QDate from, to;
        if (!start->IsNull() && PaySource() != TPaymentImportFile::psParloCardServices) {
            // Offers bookings starting within five days either way: a start on 10 June searches 5
            // to 15 June. Without a start date, or for psParloCardServices, the dates stay invalid
            // and set no such window.
            from = start->AsDateTime().date().addDays(-5);
            to = start->AsDateTime().date().addDays(5);
        }
        const QString cust = lines->FieldByName(QStringLiteral("CustName"))->AsString();
        // Only the part before the first comma is searched for: "SMITH,JOHN" gives "SMITH". A name
        // without a comma is used whole.
        const QString passenger = cust.left(cust.indexOf(QLatin1Char(',')) < 0 ? cust.size()
                                                                               : cust.indexOf(QLatin1Char(',')));
        const QString confirm = lines->FieldByName(QStringLiteral("ConfirmNo"))->AsString();
        const qint64 commAmt = lines->FieldByName(QStringLiteral("CommAmt"))->AsLargeInt();
        const bool includeSupplier = PaySource() != TPaymentImportFile::psOnyx;
        const qint64 bookingNo =
            PickBooking ? PickBooking(passenger, confirm, from, to, includeSupplier)
                        : SelectInvoiceOrBooking(passenger, confirm, false, from, to, {}, {}, includeSupplier, false,
                                                 true);
        if (bookingNo <= 0)
            return;
        const int source = PaySource();
        // Stays null, meaning the commission is not compared, unless the source is 0, 4 or 5 and
        // the session has a valid end-of-period date.
        QVariant match;
        if ((source == 0 || source == 4 || source == 5) && SessionRoutines::GetEOPDate().isValid())
            match = commAmt;
        SaveHeader();
        TClientDataSet &found = *m_dm->OpenBookingDataset(source, bookingNo, match, m_dm->PaymentReconRecno());
        if (found.RecordCount() == 0)
            throw Exception(tr("No Reconcilable Bookings Selected"));
        found.First();
        TField *held = found.FieldByName(QStringLiteral("IndexNo"));
        const bool dupe = !held->IsNull() && held->AsInteger() != indexNo;
        TField *gst = found.FieldByName(QStringLiteral("GSTAmt"));
        m_dm->ToggleReconciled(indexNo, found.FieldByName(QStringLiteral("Invoice_LinkNo"))->AsLargeInt(), bookingNo,
                               true, dupe, gst->IsNull() ? 0 : gst->AsLargeInt());
        // Without the passes, so one match by hand does not set off matching of the other lines.
        SaveAndRefresh(false);
    });
}

// Moves the current record to the line and returns its field. The field follows the cursor, so its
// value has to be read before the next call. The line must be visible under the current filter,
// and the lines must be loaded.
TField *TFmPegasusNPCRecDlg::LineField(int IndexNo, const char *Name)
{
    TClientDataSet &lines = *Lines();
    lines.Locate(QStringLiteral("IndexNo"), IndexNo);
    return lines.FieldByName(QString::fromLatin1(Name));
}

// Undoes the match of the selected lines. A single line may have either marked status, but several
// are accepted only if each one is "R". All are checked before the first is changed, so a refusal
// leaves every line as it was.
void TFmPegasusNPCRecDlg::Button3Click()
{
    TClientDataSet *lines = Lines();
    if (!lines)
        return;
    Run([&] {
        const QList<int> chosen = SelectedLines();
        if (chosen.isEmpty())
            return;
        auto status = [&](int IndexNo) { return LineField(IndexNo, "RecStatus")->AsString(); };
        if (chosen.size() == 1) {
            if (!Marked(status(chosen.first())))
                return;
        } else {
            for (int i : chosen)
                if (status(i) != QLatin1String("R"))
                    throw Exception(tr("One Or More Items Are Not Already Reconciled"));
        }
        for (auto it = chosen.crbegin(); it != chosen.crend(); ++it) {
            // Zero invoice and booking numbers, with the flag false, take the match away.
            m_dm->ToggleReconciled(*it, 0, 0, false, false, 0);
            UpdateTotals();
        }
    });
    // With a "Hide Items" filter on, a changed status can move a line out of view, so the number
    // of rows is set again.
    RecListView->SetItemCount(lines->RecordCount());
    RecListView->viewport()->update();
    RecListViewSelectItem();
}

// Deletes the selected lines, provided none carries a commission. One such line among several
// refuses the whole selection with a message, while a single one is simply left alone. The
// deletions are made in the local dataset.
void TFmPegasusNPCRecDlg::Button4Click()
{
    TClientDataSet *lines = Lines();
    if (!lines)
        return;
    Run([&] {
        const QList<int> chosen = SelectedLines();
        if (chosen.isEmpty())
            return;
        auto commission = [&](int IndexNo) { return LineField(IndexNo, "CommAmt")->AsLargeInt(); };
        for (int i : chosen)
            if (commission(i) != 0) {
                if (chosen.size() == 1)
                    return;
                throw Exception(tr("One Or More Items Have A Non-Zero Commission"));
            }
        RecListView->clearSelection();
        // The list is detached during the deletions so it does not follow rows that are
        // disappearing. Each line is found by IndexNo, because positions shift with every
        // deletion.
        RecListView->SetDataset(nullptr);
        for (auto it = chosen.crbegin(); it != chosen.crend(); ++it)
            if (lines->Locate(QStringLiteral("IndexNo"), *it))
                lines->Delete();
        BindList();
        UpdateTotals();
    });
    RecListViewSelectItem();
}

void TFmPegasusNPCRecDlg::Button5Click()
{
    // Refreshing also saves the pending changes and runs all passes again, so open lines may come
    // back matched.
    SaveAndRefresh(true);
}

void TFmPegasusNPCRecDlg::BtnSaveClick()
{
    // The flag is set only after a successful save; otherwise FormClose still treats the import as
    // unsaved and deletes it.
    if (Run([this] { SaveHeader(); }))
        fPaymentReconSaved = true;
}

// Opens a saved reconciliation and puts its header back into the form. The order matters: the
// source comes first because it brings its own defaults, then the stored fields, then the gross
// and the totals built on them.
void TFmPegasusNPCRecDlg::BtnLoadSavedRecClick()
{
    const int chosen = SavedRecsComboBox->currentIndex();
    if (chosen < 0 || chosen >= PayNoList.size())
        return;
    const qint64 recNo = PayNoList.at(chosen).toLongLong();
    PayAmount = HCCMemberFees = HCCMediaFees = 0;
    if (!Run([&] { m_dm->LoadRecon(recNo); }))
        return;
    SaveAndRefresh(true);
    TClientDataSet &header = *m_dm->GetMainQueryDataset();
    auto f = [&](const char *Name) { return header.FieldByName(QString::fromLatin1(Name)); };
    {
        // The change handler is kept quiet here and called once below, which also covers the case
        // where the source was already the selected one.
        const QSignalBlocker block(PaySourceComboBox);
        PaySourceComboBox->setCurrentIndex(f("Provider")->AsInteger());
    }
    PaySourceComboBoxChange();
    // A payee or bank account that cannot be set leaves its field as it is and does not stop the
    // loading. Finish still demands both before it pays.
    try {
        VendorName->SetProfileNo(f("PayorProfile_LinkNo")->AsLargeInt());
    } catch (const std::exception &) {
    }
    try {
        BankNo->SetBankNo(f("Bank_LinkNo")->AsLargeInt());
    } catch (const std::exception &) {
    }
    if (!f("PayDate")->IsNull())
        PayDate->SetValue(f("PayDate")->AsDateTime().date());
    CheckNo->setText(f("ACHCheckNo")->AsString());
    // Stored in all three places UpdateTotals may take the fee from, so the total is right
    // whatever the source. The two original fees are saved only as a sum, which is put into
    // HCCMemberFees while HCCMediaFees stays 0.
    const qint64 fee = f("ServFee")->IsNull() ? 0 : f("ServFee")->AsLargeInt();
    NPCFeeEdit->SetValue(fee);
    HCCMemberFees = fee;
    EditServFee->SetValue(fee);
    PayMethod->setCurrentIndex(f("PayMethod")->AsInteger());
    if (TClientDataSet *lines = Lines()) {
        const bool filtered = lines->Filtered();
        RecListView->DisableControls();
        lines->SetFiltered(false);
        // SaveHeader does not store the gross, so it is rebuilt as the sum of all commissions,
        // with the filter off to include hidden lines.
        for (lines->First(); !lines->Eof(); lines->Next())
            PayAmount = Money::Add(PayAmount, lines->FieldByName(QStringLiteral("CommAmt"))->AsLargeInt());
        lines->SetFiltered(filtered);
        RecListView->EnableControls();
    }
    UpdateTotals();
    RecListView->viewport()->update();
    EnableAfterImport();
    // This one was saved earlier, so closing the window must not delete it.
    fPaymentReconSaved = true;
}

void TFmPegasusNPCRecDlg::BtnDeleteSavedRecClick()
{
    const int chosen = SavedRecsComboBox->currentIndex();
    if (chosen < 0 || chosen >= PayNoList.size())
        return;
    const qint64 recNo = PayNoList.at(chosen).toLongLong();
    Run([&] {
        m_dm->DeleteRecord(recNo);
        // Reached only when the deletion succeeded, since an exception leaves the lambda first. On
        // failure the list keeps its entry.
        ReadSavedList();
    });
}

void TFmPegasusNPCRecDlg::RadioGroup1Change()
{
    // After a filter change the same row numbers stand for other lines, so the old selection is
    // dropped and the buttons are set again.
    BindList();
    RecListView->clearSelection();
    RecListViewSelectItem();
}

void TFmPegasusNPCRecDlg::Button9Click()
{
    Run([this] { NewInvoice(true, QStringLiteral("S"), nullptr, this, -1, m_connection); });
}

void TFmPegasusNPCRecDlg::ButtonColumnsClick()
{
    PickListViewColumns(ColumnsKey(), *RecListView);
}

void TFmPegasusNPCRecDlg::ButtonPrintClick()
{
    Print(int(TReportOutputFormat::ofPDF));
}

// Prints the list with the figures now in the total fields, so UpdateTotals must have run before.
// Kind is a TReportOutputFormat passed as an int, and the payment date serves as both ends of the
// report's period.
void TFmPegasusNPCRecDlg::Print(int Kind)
{
    Run([&] {
        TrmPegasusNPCRecCDS report(false);
        report.GrossAmt = EditGross->Value();
        report.ServFeeAmt = EditServFee->Value();
        report.NetAmt = EditNet->Value();
        report.AppliedAmt = EditApplied->Value();
        report.BalanceAmt = EditBalance->Value();
        report.ACHCheckNo = CheckNo->text();
        const QDateTime pay(PayDate->Value(), QTime(0, 0));
        PrintCDSListView(RecListView, windowTitle(), QString(), pay, pay, false, this, &report, nullptr,
                         static_cast<TReportOutputFormat>(Kind));
    });
}

void TFmPegasusNPCRecDlg::Button6Click()
{
    // If Finish fails or the user cancels, the window stays open with everything still in it.
    if (Finish()) {
        SaveWindowSizeToRegistry(QStringLiteral("PegasusNPCRec"), nullptr);
        const int source = PaySource();
        // The folder is empty when a saved reconciliation was loaded instead of a file, and the
        // remembered path is then left alone.
        if (source >= 0 && source < TPaymentImportFile::PaySourceCount && !m_importFolder.isEmpty())
            SessionRoutines::SetPerUserRegString(QString::fromLatin1(kFolderValues[source]), m_importFolder);
        // The payment deleted the reconciliation.
        fPaymentReconSaved = true;
        close();
    }
}

// Checks payee and bank, then posts the payment. A zero balance is paid directly; any other
// balance is first put on a voucher or an invoice through TVoucherFm. True means the server
// accepted the payment, and only then may the caller close the window.
bool TFmPegasusNPCRecDlg::Finish()
{
    if (VendorName->ProfileNo() <= 0) {
        VendorName->setFocus();
        ControlErrors::ShowMessage(this, tr("Profile Must Be Specified."));
        return false;
    }
    if (BankNo->BankNo() <= 0) {
        BankNo->setFocus();
        ControlErrors::ShowMessage(this, tr("Bank Number Is Missing."));
        return false;
    }
    // Report and fare total have to cover all lines. Checking the button in code does not emit
    // idClicked, so the handler is called directly.
    HideItems->button(0)->setChecked(true);
    RadioGroup1Change();
    UpdateTotals();
    const qint64 balance = EditBalance->Value();
    const QDateTime payDate(PayDate->Value(), QTime(0, 0));
    // The server receives its own method codes, 2 for the check entry and 6 for the other, not the
    // position in the combo that the header stores.
    const qint32 method = PayMethod->currentIndex() == kCheckEntry ? 2 : 6;
    // The payment takes at most ten characters: "123456789012" is sent as "1234567890". The header
    // keeps the full text.
    const QString checkNo = CheckNo->text().left(10);
    auto askPrint = [this] {
        const QString question = tr("Would You Like To Print Or Save The Report To A File?");
        const bool yes = AskYesNo ? AskYesNo(question)
                                  : QMessageBox::information(this, windowTitle(), question,
                                                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (yes)
            ButtonPrintClick();
    };
    // Nothing is left over, so voucher type -1 asks for neither voucher nor invoice. The report is
    // offered first because the payment deletes the reconciliation.
    if (balance == 0) {
        askPrint();
        return Run([&] {
            SaveHeader();
            m_dm->ApplyPayment(payDate, VendorName->ProfileNo(), qint32(BankNo->BankNo()), EditNet->Value(), method,
                               checkNo, QString(), -1, balance, -1, -1, -1, -1, QString(), 0, 0, 0, QString());
        });
    }

    TVoucherFm dlg(this);
    dlg.EditVoucherAmount->SetValue(balance);
    qint64 totalFare = 0;
    if (TClientDataSet *lines = Lines()) {
        // Suggests as total fare the gross of all lines that are not "R". With an "R" line of 500,
        // an unmarked one of 200 and a "D" line of 100 it is 300. Lines without a gross add
        // nothing.
        for (lines->First(); !lines->Eof(); lines->Next())
            if (lines->FieldByName(QStringLiteral("RecStatus"))->AsString() != QLatin1String("R")) {
                TField *gross = lines->FieldByName(QStringLiteral("Gross"));
                if (!gross->IsNull())
                    totalFare = Money::Add(totalFare, gross->AsLargeInt());
            }
    }
    dlg.EditTotalFare->SetValue(totalFare);
    Run([&] {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
        bool ok = false;
        // A setting that is not a number gives -1, no default branch. If the setting cannot be
        // read, the error is shown and the dialog still opens.
        const int branch = settings->GetGlobalSetting(1, kDefaultBranchSetting, QStringLiteral("-1")).toInt(&ok);
        dlg.EditBranchNo->SetBranchNo(ok ? branch : -1);
    });
    dlg.setWindowTitle(QStringLiteral("Create ") + PaySourceComboBox->currentText() + QStringLiteral(" Invoice"));
    // Repeats until the payment goes through or the user cancels. The same dialog object is shown
    // each time, so after a server error the entries are still there to correct.
    for (;;) {
        const bool accepted = ShowVoucher ? ShowVoucher(dlg) : dlg.exec() == QDialog::Accepted;
        if (!accepted)
            return false;
        const bool voucher = dlg.IsVoucher();
        const qint32 type = voucher ? 1 : 2;
        // Fare and travel type apply to an invoice only and go out as 0 for a voucher. The combo
        // position is translated through SortedTravelTypeNoList, and a position outside that list
        // also gives 0.
        qint64 fare = 0;
        qint32 travelType = 0;
        if (!voucher) {
            fare = dlg.EditTotalFare->Value();
            const QList<int> &numbers = TGlobalDefaults::Instance().SortedTravelTypeNoList;
            const int at = dlg.TravelType->currentIndex();
            travelType = at >= 0 && at < numbers.size() ? numbers.at(at) : 0;
        }
        askPrint();
        QString failure;
        try {
            SaveHeader();
            m_dm->ApplyPayment(payDate, VendorName->ProfileNo(), qint32(BankNo->BankNo()), EditNet->Value(), method,
                               checkNo, QString(), type, balance, qint32(dlg.EditBranchNo->BranchNo()),
                               voucher ? -1 : dlg.EditAgent->ProfileNo(), dlg.InvoiceNumber(),
                               dlg.EditClient->ProfileNo(), dlg.ComboBoxInvoiceGroup->currentText(), balance, fare,
                               travelType, dlg.EditRemarks->text());
            return true;
        } catch (const std::exception &e) {
            // Caught here instead of by Run, so that the message appears and the loop then offers
            // the dialog again.
            failure = ControlErrors::MessageOf(e);
        }
        ControlErrors::ShowMessage(this, failure);
    }
}

// Lets the shell open the window by this name. It is shown without blocking, so the action returns
// while the window is still open.
VESKO_REGISTER_SHELL_ACTION(TFmPegasusNPCRecDlg, QStringLiteral("TFmPegasusNPCRecDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                auto *dlg = new TFmPegasusNPCRecDlg(Owner, false);
                                dlg->show();
                            })
