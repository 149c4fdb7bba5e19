#include "invoices/ui/TfmBookingDlg.h"

#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/money/MoneyMath.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalLookupLists.h"
#include "invoices/client/TBookingTicketNumbers.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "invoices/ui/TBookingDlgHost.h"
#include "invoices/ui/TFmBookingUDIDFrame.h"
#include "invoices/ui/TfmBookingAgentFrame.h"
#include "invoices/ui/TfmBookingSegmentFrame.h"
#include "invoices/ui/TfmBookingTaxDetailsFrame.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

const char *const SubmitCodes[] = {"A", "S", "C"};
const char *const InterCodes[] = {"D", "I", "T"};

QLineEdit *DigitsEdit(QWidget *Parent, int Length)
{
    auto *e = new QLineEdit(Parent);
    e->setMaxLength(Length);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QString PayStatusText(TDataSet &B, const char *Status, const char *PaymentNo)
{
    const QString s = F(B, Status)->AsString();
    if (s == QLatin1String("O"))
        return QStringLiteral("Open");
    if (s == QLatin1String("C"))
        return F(B, PaymentNo)->IsNull() ? QStringLiteral("Closed")
                                         : QStringLiteral("Closed (%1)").arg(F(B, PaymentNo)->AsString());
    if (s == QLatin1String("V"))
        return QStringLiteral("Voided");
    if (s == QLatin1String("N"))
        return QStringLiteral("N/A");
    return s;
}

void SetDate(TField *Field, const QDate &D)
{
    if (D.isValid())
        Field->SetAsDateTime(QDateTime(D, QTime(0, 0)));
    else
        Field->Clear();
}

QDate DateOf(TField *Field)
{
    return Field->IsNull() ? QDate() : Field->AsDateTime().date();
}

// Text columns are written only when changed, so an untouched row stays unmodified.
void SetText(TField *Field, const QString &Text)
{
    if (Field->AsString() != Text)
        Field->SetAsString(Text);
}
} // namespace

TfmBookingDlg::TfmBookingDlg(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmBookingDlg"));
    setWindowTitle(QStringLiteral("Booking"));
    auto *outer = new QVBoxLayout(this);
    PageControlBooking = new QTabWidget(this);
    PageControlBooking->setObjectName(QStringLiteral("PageControlBooking"));
    outer->addWidget(PageControlBooking, 1);

    auto page = [this](const QString &Caption) {
        auto *w = new QWidget(PageControlBooking);
        PageControlBooking->addTab(w, Caption);
        return w;
    };
    auto *general = page(QStringLiteral("General Info"));
    auto *remarks = page(QStringLiteral("Remarks"));
    auto *fareInfo = page(QStringLiteral("Expanded Fare Info"));
    auto *moreTaxes = page(QStringLiteral("More Taxes"));
    auto *agents = page(QStringLiteral("Agents"));
    auto *udids = page(QStringLiteral("UDIDs"));
    auto *segments = page(QStringLiteral("Segments"));
    auto *currency = page(QStringLiteral("Foreign Currency"));
    // Alt+1 .. Alt+8 pick the pages.
    for (int i = 0; i < PageControlBooking->count(); ++i)
        PageControlBooking->setTabText(i, QStringLiteral("&%1 %2").arg(i + 1).arg(PageControlBooking->tabText(i)));

    auto *grid = new QGridLayout(general);
    auto place = [](QGridLayout *G, QWidget *Parent, const QString &Caption, QWidget *W, const char *Name, int Row,
                    int Col) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(Caption, Parent);
        l->setBuddy(W);
        G->addWidget(l, Row, Col);
        G->addWidget(W, Row, Col + 1);
        return l;
    };
    ComboBoxSubmitTo = new QComboBox(general);
    ComboBoxSubmitTo->addItems({QStringLiteral("ARC"), QStringLiteral("Supplier"), QStringLiteral("Comm Track")});
    ComboBoxInternational = new QComboBox(general);
    ComboBoxInternational->addItems(
        {QStringLiteral("Domestic"), QStringLiteral("International"), QStringLiteral("Transborder")});
    ComboBoxTicketType = new QComboBox(general);
    ComboBoxPassenger = new QComboBox(general);
    ComboBoxPassenger->setEditable(true);
    EditVendorName = new TVKProfileEdit(general);
    EditVendorName->ProfileTypes = prVendor;
    EditVendorName->MatchSingle = true;
    EditValidAL = new QLineEdit(general);
    EditValidAL->setMaxLength(3);
    EditStartTicketNo = DigitsEdit(general, 10);
    EditEndTicketNo = DigitsEdit(general, 3);
    EditOriginalTicketNo = DigitsEdit(general, 10);
    EditConfirmNo = new QLineEdit(general);
    EditConfirmNo->setMaxLength(40);
    EditDepartDate = new TDateEdit(general);
    EditDepartDate->SetAllowBlank(true);
    EditReturnDate = new TDateEdit(general);
    EditReturnDate->SetAllowBlank(true);
    EditReSubmitDate = new TDateEdit(general);
    EditReSubmitDate->SetAllowBlank(true);
    EditItinerary = new QLineEdit(general);
    EditFlownCarrier = new QLineEdit(general);
    EditRecordLocator = new QLineEdit(general);
    EditRecordLocator->setMaxLength(20);
    EditQuorvelCCNo = new QLineEdit(general);
    EditQuorvelCCNo->setMaxLength(35);
    CheckBoxETicket = new QCheckBox(QStringLiteral("E-Ticket"), general);
    CheckBoxETicket->setObjectName(QStringLiteral("CheckBoxETicket"));
    ClientPayStatus = new QLabel(general);
    VendorPayStatus = new QLabel(general);
    place(grid, general, QStringLiteral("Submit To"), ComboBoxSubmitTo, "ComboBoxSubmitTo", 0, 0);
    place(grid, general, QStringLiteral("Dom/Intl"), ComboBoxInternational, "ComboBoxInternational", 0, 2);
    place(grid, general, QStringLiteral("Vendor Name"), EditVendorName, "EditVendorName", 1, 0);
    VendorButton = new QPushButton(QStringLiteral("Vendor Name"), general);
    VendorButton->setObjectName(QStringLiteral("VendorButton"));
    grid->addWidget(VendorButton, 1, 2);
    place(grid, general, QStringLiteral("Airline"), EditValidAL, "EditValidAL", 2, 0);
    place(grid, general, QStringLiteral("Ticket No"), EditStartTicketNo, "EditStartTicketNo", 2, 2);
    place(grid, general, QStringLiteral("To"), EditEndTicketNo, "EditEndTicketNo", 2, 4);
    place(grid, general, QStringLiteral("Ticket Type"), ComboBoxTicketType, "ComboBoxTicketType", 3, 0);
    place(grid, general, QStringLiteral("Original Ticket"), EditOriginalTicketNo, "EditOriginalTicketNo", 3, 2);
    place(grid, general, QStringLiteral("Traveler"), ComboBoxPassenger, "ComboBoxPassenger", 4, 0);
    PassengerButton = new QPushButton(QStringLiteral("Traveler"), general);
    PassengerButton->setObjectName(QStringLiteral("PassengerButton"));
    grid->addWidget(PassengerButton, 4, 4);
    place(grid, general, QStringLiteral("Confirmation No"), EditConfirmNo, "EditConfirmNo", 4, 2);
    place(grid, general, QStringLiteral("Depart Date"), EditDepartDate, "EditDepartDate", 5, 0);
    place(grid, general, QStringLiteral("Return Date"), EditReturnDate, "EditReturnDate", 5, 2);
    LabelReSubmitDate =
        place(grid, general, QStringLiteral("Resubmit Date"), EditReSubmitDate, "EditReSubmitDate", 5, 4);
    place(grid, general, QStringLiteral("Itinerary"), EditItinerary, "EditItinerary", 6, 0);
    place(grid, general, QStringLiteral("Flown Carrier"), EditFlownCarrier, "EditFlownCarrier", 6, 2);
    place(grid, general, QStringLiteral("Booking Rec Loc"), EditRecordLocator, "EditRecordLocator", 7, 0);
    place(grid, general, QStringLiteral("Comm Track CC No"), EditQuorvelCCNo, "EditQuorvelCCNo", 7, 2);
    grid->addWidget(CheckBoxETicket, 7, 5);
    place(grid, general, QStringLiteral("Client Status"), ClientPayStatus, "ClientPayStatus", 8, 0);
    place(grid, general, QStringLiteral("Vendor Status"), VendorPayStatus, "VendorPayStatus", 8, 2);

    auto money = [general](bool Currency, int Decimals = 2) {
        auto *e = new TDecimalEdit(general);
        if (Currency)
            e->SetIsCurrency(true);
        else
            e->SetDecimals(Decimals);
        return e;
    };
    EditTotalFare = money(true);
    EditCommission = money(true);
    EditCommRate = money(false);
    EditCommRate->SetAllowBlank(true);
    EditTotalTax = money(true);
    EditGSTAmt = money(true);
    EditGSTRate = money(false);
    EditQSTAmt = money(true);
    EditQSTRate = money(false, 3);
    EditClientGSTAmt = money(true);
    EditClientGSTRate = money(false);
    EditSingleTaxRate = money(false);
    EditFaceValue = money(true);
    EditDiscount = money(true);
    EditDiscountRate = money(false);
    DispBaseFare = new QLabel(general);
    DispNetRemit = new QLabel(general);
    place(grid, general, QStringLiteral("Total Fare"), EditTotalFare, "EditTotalFare", 9, 0);
    place(grid, general, QStringLiteral("Total Tax"), EditTotalTax, "EditTotalTax", 9, 2);
    place(grid, general, QStringLiteral("Base Fare"), DispBaseFare, "DispBaseFare", 9, 4);
    place(grid, general, QStringLiteral("Commission"), EditCommission, "EditCommission", 10, 0);
    place(grid, general, QStringLiteral("%"), EditCommRate, "EditCommRate", 10, 2);
    place(grid, general, QStringLiteral("Net Remit"), DispNetRemit, "DispNetRemit", 10, 4);
    place(grid, general, QStringLiteral("GST"), EditGSTAmt, "EditGSTAmt", 11, 0);
    place(grid, general, QStringLiteral("GST %"), EditGSTRate, "EditGSTRate", 11, 2);
    place(grid, general, QStringLiteral("QST"), EditQSTAmt, "EditQSTAmt", 12, 0);
    place(grid, general, QStringLiteral("QST %"), EditQSTRate, "EditQSTRate", 12, 2);
    place(grid, general, QStringLiteral("Tax %"), EditSingleTaxRate, "EditSingleTaxRate", 11, 4);
    place(grid, general, QStringLiteral("Face Value"), EditFaceValue, "EditFaceValue", 13, 0);
    place(grid, general, QStringLiteral("Markup +/Discount -"), EditDiscount, "EditDiscount", 13, 2);
    place(grid, general, QStringLiteral("%"), EditDiscountRate, "EditDiscountRate", 13, 4);

    auto *currencyGrid = new QGridLayout(currency);
    ComboBoxCurrency = new QComboBox(currency);
    ComboBoxCurrency->setEditable(true);
    for (const QString &entry : TGlobalLookupLists::Instance().CurrencyRateList)
        ComboBoxCurrency->addItem(entry.section(QLatin1Char('\t'), 0, 0));
    EditConvRate = new TDecimalEdit(currency);
    EditConvRate->SetDecimals(4);
    EditConvRate->SetAllowBlank(true);
    DispConvTotalFare = new QLabel(currency);
    DispConvBaseFare = new QLabel(currency);
    DispConvCommission = new QLabel(currency);
    DispConvGSTAmt = new QLabel(currency);
    DispConvQSTAmt = new QLabel(currency);
    place(currencyGrid, currency, QStringLiteral("Currency"), ComboBoxCurrency, "ComboBoxCurrency", 0, 0);
    place(currencyGrid, currency, QStringLiteral("Rate"), EditConvRate, "EditConvRate", 0, 2);
    place(currencyGrid, currency, QStringLiteral("Total Fare"), DispConvTotalFare, "DispConvTotalFare", 1, 0);
    place(currencyGrid, currency, QStringLiteral("Base Fare"), DispConvBaseFare, "DispConvBaseFare", 2, 0);
    place(currencyGrid, currency, QStringLiteral("Commission"), DispConvCommission, "DispConvCommission", 3, 0);
    place(currencyGrid, currency, QStringLiteral("GST"), DispConvGSTAmt, "DispConvGSTAmt", 4, 0);
    place(currencyGrid, currency, QStringLiteral("QST"), DispConvQSTAmt, "DispConvQSTAmt", 5, 0);

    auto *remarksGrid = new QGridLayout(remarks);
    ClientRemarksMemo = new QPlainTextEdit(remarks);
    VendorRemarksMemo = new QPlainTextEdit(remarks);
    place(remarksGrid, remarks, QStringLiteral("Client Remarks"), ClientRemarksMemo, "ClientRemarksMemo", 0, 0);
    place(remarksGrid, remarks, QStringLiteral("Vendor Remarks"), VendorRemarksMemo, "VendorRemarksMemo", 1, 0);
    new QGridLayout(fareInfo);

    auto *taxLayout = new QVBoxLayout(moreTaxes);
    PageControlTaxes = new QTabWidget(moreTaxes);
    PageControlTaxes->setObjectName(QStringLiteral("PageControlTaxes"));
    taxLayout->addWidget(PageControlTaxes);
    auto *taxAmounts = new QWidget(PageControlTaxes);
    auto *taxGrid = new QGridLayout(taxAmounts);
    for (int n = 0; n < 4; ++n) {
        EditTaxAmt[n] = new TDecimalEdit(taxAmounts);
        EditTaxAmt[n]->SetIsCurrency(true);
        EditTaxRate[n] = new TDecimalEdit(taxAmounts);
        EditTaxRate[n]->SetDecimals(2);
        place(taxGrid, taxAmounts, QStringLiteral("Tax %1").arg(n + 1), EditTaxAmt[n],
              QStringLiteral("EditTax%1Amt").arg(n + 1).toLatin1().constData(), n, 0);
        place(taxGrid, taxAmounts, QStringLiteral("%"), EditTaxRate[n],
              QStringLiteral("EditTax%1Rate").arg(n + 1).toLatin1().constData(), n, 2);
    }
    place(taxGrid, taxAmounts, QStringLiteral("Client GST"), EditClientGSTAmt, "EditClientGSTAmt", 4, 0);
    place(taxGrid, taxAmounts, QStringLiteral("%"), EditClientGSTRate, "EditClientGSTRate", 4, 2);
    PageControlTaxes->addTab(taxAmounts, QStringLiteral("Tax Amounts"));
    fmBookingTaxDetailsFrame1 = new TfmBookingTaxDetailsFrame(PageControlTaxes);
    PageControlTaxes->addTab(fmBookingTaxDetailsFrame1, QStringLiteral("Tax Details"));

    auto frameIn = [](QWidget *Page, QWidget *Frame) {
        auto *l = new QVBoxLayout(Page);
        l->addWidget(Frame);
    };
    fmBookingAgentFrame1 = new TfmBookingAgentFrame(agents);
    frameIn(agents, fmBookingAgentFrame1);
    FmBookingUDIDFrame1 = new TFmBookingUDIDFrame(udids);
    frameIn(udids, FmBookingUDIDFrame1);
    fmBookingSegmentFrame1 = new TfmBookingSegmentFrame(segments);
    frameIn(segments, fmBookingSegmentFrame1);

    auto *buttons = new QHBoxLayout();
    BtnNewBk = new QPushButton(QStringLiteral("&New Booking"), this);
    BtnNewBk->setObjectName(QStringLiteral("BtnNewBk"));
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnNewBk);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->addAction(QStringLiteral("Cut"), EditQuorvelCCNo, &QLineEdit::cut);
    PopupMenu2->addAction(QStringLiteral("Copy"), EditQuorvelCCNo, &QLineEdit::copy);
    PopupMenu2->addAction(QStringLiteral("Paste"), EditQuorvelCCNo, &QLineEdit::paste);
    PopupMenu2->addAction(QStringLiteral("Delete"), EditQuorvelCCNo, &QLineEdit::clear);
    PopupMenu2->addAction(QStringLiteral("Select All"), EditQuorvelCCNo, &QLineEdit::selectAll);
    ShowFullCreditCardNumber1 = PopupMenu2->addAction(QStringLiteral("Show Full Credit Card Number"));
    connect(ShowFullCreditCardNumber1, &QAction::triggered, this, &TfmBookingDlg::ShowFullCreditCardNumber1Click);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TfmBookingDlg::PopupMenu2Popup);
    EditQuorvelCCNo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditQuorvelCCNo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { PopupMenu2->popup(EditQuorvelCCNo->mapToGlobal(P)); });
    EditQuorvelCCNo->installEventFilter(this);

    connect(BtnOK, &QPushButton::clicked, this, &TfmBookingDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmBookingDlg::BtnCancelClick);
    connect(BtnNewBk, &QPushButton::clicked, this, &TfmBookingDlg::BtnNewBkClick);
    connect(ComboBoxSubmitTo, &QComboBox::currentIndexChanged, this, &TfmBookingDlg::ComboBoxSubmitToChange);
    connect(ComboBoxTicketType, &QComboBox::currentIndexChanged, this, &TfmBookingDlg::ComboBoxTicketTypeChange);
    connect(EditStartTicketNo, &QLineEdit::textEdited, this, &TfmBookingDlg::EditStartTicketNoValueChanged);
    connect(EditEndTicketNo, &QLineEdit::editingFinished, this, &TfmBookingDlg::EditEndTicketNoValueChanged);
    connect(VendorButton, &QPushButton::clicked, this, &TfmBookingDlg::VendorButtonClick);
    connect(EditValidAL, &QLineEdit::editingFinished, this, &TfmBookingDlg::EditValidALExit);
    connect(PassengerButton, &QPushButton::clicked, this, &TfmBookingDlg::PassengerButtonClick);
    // Amounts recalculate only on a committed value, so one never sets off another.
    for (TDecimalEdit *e : {EditTotalFare, EditCommission, EditCommRate, EditTotalTax, EditGSTAmt, EditGSTRate,
                            EditQSTAmt, EditQSTRate, EditClientGSTAmt, EditClientGSTRate, EditTaxAmt[0], EditTaxAmt[1],
                            EditTaxAmt[2], EditTaxAmt[3], EditTaxRate[0], EditTaxRate[1], EditTaxRate[2],
                            EditTaxRate[3], EditSingleTaxRate, EditDiscount, EditDiscountRate, EditConvRate,
                            EditFaceValue})
        connect(e, &TBaseEdit::OnValueChanged, this, &TfmBookingDlg::AmountCommitted);
    EditDiscount->installEventFilter(this);
    connect(ComboBoxCurrency->lineEdit(), &QLineEdit::editingFinished, this, &TfmBookingDlg::ComboBoxCurrencyChange);
    connect(ComboBoxCurrency, &QComboBox::activated, this, &TfmBookingDlg::ComboBoxCurrencyChange);

    // The dialog's own steps after a frame's button.
    for (QPushButton *b : {fmBookingSegmentFrame1->AddButton, fmBookingSegmentFrame1->UpdateButton,
                           fmBookingSegmentFrame1->DeleteButton, fmBookingSegmentFrame1->DeleteAllButton})
        connect(b, &QPushButton::clicked, this, [this] {
            ApplySegmentsToHeader();
            UpdateControlStates();
        });
    for (QPushButton *b : {fmBookingTaxDetailsFrame1->AddButton, fmBookingTaxDetailsFrame1->UpdateButton,
                           fmBookingTaxDetailsFrame1->DeleteButton, fmBookingTaxDetailsFrame1->DeleteAllButton})
        connect(b, &QPushButton::clicked, this, [this] {
            QList<TTaxDetailRec> details;
            TClientDataSet &ds = *fmBookingTaxDetailsFrame1->Dataset();
            const int keep = ds.RecNo();
            for (ds.First(); !ds.Eof(); ds.Next())
                details << TTaxDetailRec{F(ds, "Code")->AsString(), F(ds, "Amount")->AsLargeInt()};
            if (keep > 0)
                ds.SetRecNo(keep);
            ReadAmounts();
            m_amounts.ApplyTaxDetails(details);
            ShowAmounts();
            UpdateControlStates();
        });
    connect(PageControlBooking, &QTabWidget::currentChanged, this, [this](int Index) {
        if (Index == TabAgents)
            fmBookingAgentFrame1->SetBookingCommission(m_amounts.Edits.Commission);
        else if (fmBookingAgentFrame1->AgentBkgChange) {
            fmBookingAgentFrame1->AgentBkgChange = false;
            UpdateControlStates();
        }
    });
    ConfirmContinue = [this](const QString &Question) {
        return QMessageBox::information(this, windowTitle(), Question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    AskYesNo = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    PickProfile = [](int TypeIndex, const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(TypeIndex, Name, no);
        return no;
    };
    CreateProfile = [this](const QString &Type, const QString &Name) { return NewProfile(Type, Name, true, this); };
    CreateAirlineVendor = [this](const QString &AirlineId) -> qint64 {
        TProfileForm1 form(this, true);
        form.ProfileView = false;
        form.Profile_Type = QStringLiteral("V");
        form.NewRecord();
        form.LoadAirlineProfileVendor(AirlineId);
        form.CheckBoxContinue->hide();
        return form.exec() == QDialog::Accepted ? form.RecNo() : -1;
    };
    OpenProfile = [this](qint64 ProfileNo, int Page) { ShowProfile(ProfileNo, Page, true, nullptr, this); };
}

TfmBookingDlg::~TfmBookingDlg() = default;

TClientDataSet &TfmBookingDlg::Booking() const
{
    return DMInvoice->BookingCDS();
}

QDate TfmBookingDlg::IssueDate() const
{
    return DateOf(F(*DMInvoice->MainQueryDataset(), "IssueDate"));
}

bool TfmBookingDlg::PeriodClosed() const
{
    const QDate eop = SessionRoutines::GetEOPDate();
    const QDate issue = IssueDate();
    return eop.isValid() && issue.isValid() && issue <= eop;
}

void TfmBookingDlg::LoadBooking(qint64 BookingNo, qint64 CopyBookingNo, TDMLocalInvoice *Invoice_DM,
                                TDMLocalProfile *Profile_DM)
{
    m_loading = true;
    m_saved = false;
    if (Invoice_DM) {
        DMInvoice = Invoice_DM;
        DMProfile = Profile_DM;
        StartingSavePoint = Booking().SavePoint();
        ApplyInvoiceType(F(*DMInvoice->MainQueryDataset(), "InvoiceType_LinkCode")->AsString());
        LoadPassengers();
        PassengerButton->setEnabled(InvoiceClientNo > 0);
    }
    DMInvoice->CheckDupeTicketNoOnPost = false;
    TClientDataSet &b = Booking();
    if (BookingNo == -1 && CopyBookingNo == -1) {
        NewBookingDefaults();
        CaptionStr = QStringLiteral("New Booking %1 (Invoice # %2)");
    } else if (BookingNo == -1) {
        CaptionStr = QStringLiteral("Copy Booking %1 (Invoice # %2)");
        DMInvoice->CopyBookings(b, CopyBookingNo, false, InvoiceType, false);
    } else {
        bool found = false;
        for (b.First(); !b.Eof() && !found; b.Next())
            found = F(b, "BookingNo")->AsLargeInt() == BookingNo;
        if (!found) {
            m_loading = false;
            throw Exception(QStringLiteral("Booking Not Found"));
        }
        b.Prior();
        if (b.RecNo() <= 0 || F(b, "BookingNo")->AsLargeInt() != BookingNo)
            for (b.First(); !b.Eof() && F(b, "BookingNo")->AsLargeInt() != BookingNo; b.Next()) {
            }
        CaptionStr = QStringLiteral("Edit Booking %1 (Invoice # %2)");
    }
    fQuorvelCCNoDecrypt.clear();

    fmBookingSegmentFrame1->Initialize(nullptr);
    fmBookingSegmentFrame1->SetDataset(&DMInvoice->SegmentCDS());
    fmBookingAgentFrame1->DMProfile = DMProfile;
    fmBookingAgentFrame1->Initialize(nullptr);
    fmBookingAgentFrame1->SetDataset(&DMInvoice->AgentBkgCDS());
    FmBookingUDIDFrame1->Initialize(nullptr);
    FmBookingUDIDFrame1->SetDataset(&DMInvoice->UdidCDS());
    fmBookingTaxDetailsFrame1->Initialize(nullptr);
    fmBookingTaxDetailsFrame1->SetDataset(&DMInvoice->TaxDetailCDS());

    const int type = F(b, "TicketType_LinkNo")->AsInteger();
    if (ComboBoxTicketType->count() > 0)
        ComboBoxTicketType->setCurrentIndex(type == 0 || type == 1 || type == 4   ? 0
                                            : type == 2 || type == 3 || type == 5 ? 1
                                                                                  : 2);
    const QString submit = F(b, "SubmitTo_LinkCode")->AsString();
    ComboBoxSubmitTo->setCurrentIndex(submit == QLatin1String("S") ? 1 : submit == QLatin1String("C") ? 2 : 0);

    const QString start = F(b, "StartingTicketNo")->AsString();
    if (!start.isEmpty())
        EditStartTicketNo->setText(start);
    else if (ComboBoxSubmitTo->currentIndex() == TBookingAmounts::SubmitARC) {
        if (DefaultTicketNo == -1)
            DefaultTicketNo = DMInvoice->GetNextTicketNo(F(*DMInvoice->MainQueryDataset(), "Branch_LinkNo")->AsInteger());
        EditStartTicketNo->setText(DefaultTicketNo > 0 ? QStringLiteral("%1").arg(DefaultTicketNo, 10, 10, QLatin1Char('0'))
                                                       : QString());
    } else
        EditStartTicketNo->clear();
    const QString ending = F(b, "EndingTicketNo")->AsString();
    EditEndTicketNo->setText(ending.size() >= 10 ? ending.mid(7, 3) : QString());
    EditOriginalTicketNo->setText(F(b, "OrigTicketNo")->AsString());

    m_amounts.InvoiceType = InvoiceType;
    m_amounts.SubmitToIndex = ComboBoxSubmitTo->currentIndex();
    m_amounts.TicketTypeIndex = ComboBoxTicketType->currentIndex();
    m_amounts.ClientPayStatus = F(b, "ClientPayStatus_LinkCode")->AsString();
    m_amounts.ClientPaidByCC = F(b, "ClientPaidByCC")->AsString() == QLatin1String("Y");
    m_amounts.AgentRows = &DMInvoice->AgentBkgCDS();
    m_amounts.Load(b);
    ShowAmounts();

    const QString inter = F(b, "Inter_LinkCode")->AsString();
    ComboBoxInternational->setCurrentIndex(inter == QLatin1String("I") ? 1 : inter == QLatin1String("T") ? 2 : 0);
    EditValidAL->setText(F(b, "ValidAL")->AsString());
    EditConfirmNo->setText(F(b, "ConfirmNo")->AsString());
    EditDepartDate->SetValue(DateOf(F(b, "DepartDate")));
    EditReturnDate->SetValue(DateOf(F(b, "ReturnDate")));
    EditReSubmitDate->SetValue(DateOf(F(b, "ReSubmitDate")));
    const QString itin = F(b, "Itinerary")->AsString();
    QStringList cities;
    for (int i = 0; i + 3 <= itin.size(); i += 3)
        cities << itin.mid(i, 3);
    EditItinerary->setText(cities.join(u'/'));
    EditFlownCarrier->setText(F(b, "FlownCarrier")->AsString());
    EditRecordLocator->setText(F(b, "RecordLocator")->AsString());
    EditQuorvelCCNo->setText(F(b, "QuorvelCCNo")->AsString());
    CheckBoxETicket->setChecked(F(b, "ETicketInd")->AsString() == QLatin1String("1"));
    ClientRemarksMemo->setPlainText(F(b, "ClientRemarks")->AsString());
    VendorRemarksMemo->setPlainText(F(b, "VendorRemarks")->AsString());
    ComboBoxPassenger->setEditText(F(b, "PassengerName")->AsString());
    // Shown without asking for the vendor's default commission.
    EditVendorName->setEnabled(false);
    EditVendorName->SetProfileNameAndNo(F(b, "VendorName")->AsString(), F(b, "Vendor_LinkNo")->AsLargeInt());
    EditVendorName->setEnabled(true);
    ClientPayStatus->setText(PayStatusText(b, "ClientPayStatus_LinkCode", "ClientPaymentNo"));
    VendorPayStatus->setText(PayStatusText(b, "VendorPayStatus_LinkCode", "VendorPaymentNo"));
    fmBookingAgentFrame1->SetBookingCommission(m_amounts.Edits.Commission);
    fmBookingAgentFrame1->UpdateAgentTotals();
    fmBookingAgentFrame1->AgentBkgChange = false;
    m_loading = false;
    UpdateControlStates();
    SetWindowCaption(QString());
    setResult(0);
    PageControlBooking->setCurrentIndex(TabGeneral);
}

void TfmBookingDlg::NewBookingDefaults()
{
    TClientDataSet &b = Booking();
    b.Append();
    const bool closed = PeriodClosed();
    if (closed) {
        F(b, "SubmitTo_LinkCode")->SetAsString(QStringLiteral("C"));
        F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("N"));
    } else {
        F(b, "SubmitTo_LinkCode")->SetAsString(QStringLiteral("A"));
        F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
    }
    TBookingAmounts::ApplyDefaultRates(b, !closed);
    F(b, "TravelType_LinkNo")->SetAsInteger(1);
    F(b, "Inter_LinkCode")->SetAsString(QStringLiteral("D"));
    F(b, "TicketType_LinkNo")->SetAsInteger(InvoiceType == QLatin1String("A") ? 5 : 1);
    F(b, "VendorPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
    F(b, "ClientPaidByCC")->SetAsString(QStringLiteral("N"));
    F(b, "PassengerName")->SetAsString(InvoiceClientName);
}

void TfmBookingDlg::ApplyInvoiceType(const QString &Type)
{
    InvoiceType = Type;
    QSignalBlocker block(ComboBoxTicketType);
    ComboBoxTicketType->clear();
    if (Type == QLatin1String("S"))
        ComboBoxTicketType->addItems({QStringLiteral("Normal"), QStringLiteral("Ex-Add-Coll")});
    else if (Type == QLatin1String("R"))
        ComboBoxTicketType->addItems({QStringLiteral("Normal"), QStringLiteral("Ex-Refund")});
    else if (Type == QLatin1String("A"))
        ComboBoxTicketType->addItems({QStringLiteral("Credit Memo"), QStringLiteral("Debit Memo"), QStringLiteral("TAAD")});
    const bool adjustment = Type == QLatin1String("A");
    PageControlBooking->setTabVisible(TabSegments, !adjustment);
    for (QWidget *w : std::initializer_list<QWidget *>{EditDepartDate, EditReturnDate, EditTotalFare, EditTotalTax,
                                                        EditFlownCarrier, EditItinerary, EditCommRate, EditEndTicketNo})
        w->setVisible(!adjustment);
    if (adjustment)
        ComboBoxTicketType->setCurrentIndex(1);
    fmBookingAgentFrame1->SetInvoiceType(Type);
    fmBookingTaxDetailsFrame1->SetInvoiceType(Type);
}

void TfmBookingDlg::ShowAmounts()
{
    const TBookingAmountEdits &e = m_amounts.Edits;
    m_loading = true;
    EditTotalFare->SetValue(e.TotalFare);
    EditCommission->SetValue(e.Commission);
    if (e.CommissionRate)
        EditCommRate->SetValue(*e.CommissionRate);
    else
        EditCommRate->clear();
    EditTotalTax->SetValue(e.TotalTaxAmt);
    for (int n = 0; n < 4; ++n) {
        EditTaxAmt[n]->SetValue(e.TaxAmt[n]);
        EditTaxRate[n]->SetValue(e.TaxRate[n]);
    }
    EditGSTAmt->SetValue(e.GSTAmt);
    EditGSTRate->SetValue(e.GSTRate);
    EditQSTAmt->SetValue(e.QSTAmt);
    EditQSTRate->SetValue(e.QSTRate);
    EditClientGSTAmt->SetValue(e.ClientGSTAmt);
    EditClientGSTRate->SetValue(e.ClientGSTRate);
    EditSingleTaxRate->SetValue(e.SingleTaxRate);
    EditFaceValue->SetValue(e.FaceValue);
    EditDiscount->SetValue(e.Discount);
    EditDiscountRate->SetValue(e.DiscountRate);
    ComboBoxCurrency->setEditText(e.ConvCurrCode);
    if (e.ConvRate)
        EditConvRate->SetValue(*e.ConvRate);
    else
        EditConvRate->clear();
    DispConvTotalFare->setText(FormatCents(e.ConvTotalFare));
    DispConvBaseFare->setText(FormatCents(e.ConvBaseFare));
    DispConvCommission->setText(FormatCents(e.ConvCommission));
    DispConvGSTAmt->setText(FormatCents(e.ConvGSTAmt));
    DispConvQSTAmt->setText(FormatCents(e.ConvQSTAmt));
    DispBaseFare->setText(FormatCents(e.BaseFare));
    DispNetRemit->setText(FormatCents(e.NetRemit));
    m_loading = false;
}

void TfmBookingDlg::ReadAmounts()
{
    TBookingAmountEdits &e = m_amounts.Edits;
    e.TotalFare = EditTotalFare->Value();
    e.Commission = EditCommission->Value();
    e.CommissionRate = EditCommRate->IsBlank() ? std::optional<qint32>() : std::optional<qint32>(qint32(EditCommRate->Value()));
    e.TotalTaxAmt = EditTotalTax->Value();
    for (int n = 0; n < 4; ++n) {
        e.TaxAmt[n] = EditTaxAmt[n]->Value();
        e.TaxRate[n] = qint32(EditTaxRate[n]->Value());
    }
    e.GSTAmt = EditGSTAmt->Value();
    e.GSTRate = qint32(EditGSTRate->Value());
    e.QSTAmt = EditQSTAmt->Value();
    e.QSTRate = qint32(EditQSTRate->Value());
    e.ClientGSTAmt = EditClientGSTAmt->Value();
    e.ClientGSTRate = qint32(EditClientGSTRate->Value());
    e.SingleTaxRate = qint32(EditSingleTaxRate->Value());
    e.FaceValue = EditFaceValue->Value();
    e.Discount = EditDiscount->Value();
    e.DiscountRate = qint32(EditDiscountRate->Value());
    e.ConvRate = EditConvRate->IsBlank() ? std::optional<qint64>() : std::optional<qint64>(EditConvRate->Value());
}

void TfmBookingDlg::AmountCommitted(TBaseEdit *Sender)
{
    if (m_loading)
        return;
    ReadAmounts();
    TBookingAmounts &a = m_amounts;
    if (Sender == EditTotalFare)
        a.FareChanged();
    else if (Sender == EditCommission)
        a.CommissionChanged();
    else if (Sender == EditCommRate)
        a.CommissionRateChanged();
    else if (Sender == EditTotalTax)
        a.TotalTaxChanged();
    else if (Sender == EditGSTAmt)
        a.GSTAmtChanged();
    else if (Sender == EditGSTRate)
        a.GSTRateChanged();
    else if (Sender == EditQSTAmt)
        a.QSTAmtChanged();
    else if (Sender == EditQSTRate)
        a.QSTRateChanged();
    else if (Sender == EditClientGSTAmt)
        a.ClientGSTAmtChanged();
    else if (Sender == EditClientGSTRate)
        a.ClientGSTRateChanged();
    else if (Sender == EditSingleTaxRate)
        a.SingleTaxRateChanged();
    else if (Sender == EditDiscount)
        a.DiscountChanged();
    else if (Sender == EditDiscountRate)
        a.DiscountRateChanged();
    else if (Sender == EditConvRate)
        a.ConvRateChanged();
    for (int n = 0; n < 4; ++n) {
        if (Sender == EditTaxAmt[n])
            a.TaxAmtChanged(n);
        else if (Sender == EditTaxRate[n])
            a.TaxRateChanged(n);
    }
    ShowAmounts();
    fmBookingAgentFrame1->SetBookingCommission(a.Edits.Commission);
    fmBookingAgentFrame1->UpdateAgentTotals();
}

void TfmBookingDlg::ComboBoxSubmitToChange(int Index)
{
    if (m_loading || !DMInvoice)
        return;
    ReadAmounts();
    if (m_amounts.SubmitToChanged(Index))
        ShowAmounts();
    UpdateControlStates();
}

void TfmBookingDlg::ComboBoxTicketTypeChange(int Index)
{
    if (m_loading || !DMInvoice)
        return;
    ReadAmounts();
    if (m_amounts.TicketTypeChanged(Index))
        ShowAmounts();
    UpdateControlStates();
}

void TfmBookingDlg::EditStartTicketNoValueChanged()
{
    DefaultTicketNo = -1;
}

void TfmBookingDlg::EditEndTicketNoValueChanged()
{
    const QString ending = EditEndTicketNo->text();
    if (ending.isEmpty())
        return;
    try {
        EditEndTicketNo->setText(TBookingTicketNumbers::CheckEnding(EditStartTicketNo->text().toLongLong(), ending));
    } catch (const std::exception &X) {
        EditEndTicketNo->clear();
        ControlErrors::Show(this, X);
    }
}

void TfmBookingDlg::Refuse(QWidget *Field, const QString &Message)
{
    PageControlBooking->setCurrentIndex(TabGeneral);
    Field->setFocus();
    throw Exception(Message);
}

bool TfmBookingDlg::ValidateBooking()
{
    const bool arc = ComboBoxSubmitTo->currentIndex() == TBookingAmounts::SubmitARC;
    const bool adjustment = InvoiceType == QLatin1String("A");
    if (arc && EditStartTicketNo->text().toLongLong() == 0)
        Refuse(EditStartTicketNo,
               adjustment ? QStringLiteral("Memo Number Is Missing.") : QStringLiteral("Ticket Number Is Missing."));
    if (arc && EditOriginalTicketNo->text().toLongLong() == 0 && (ComboBoxTicketType->currentIndex() > 0 || adjustment))
        Refuse(EditOriginalTicketNo, QStringLiteral("Original Ticket Number Is Missing."));
    if (DMInvoice->AgentBkgCDS().RecordCount() == 0 &&
        !ConfirmContinue(QStringLiteral("No Agents Specified -- Save Booking Anyway?")))
        return false;
    if (EditVendorName->ProfileNo() <= 0) {
        if (EditVendorName->text().trimmed().isEmpty())
            Refuse(EditVendorName, QStringLiteral("Vendor Name Is Missing."));
        return false;
    }
    if (arc && EditEndTicketNo->text().toLongLong() > 0 && EditEndTicketNo->text().size() != 3)
        Refuse(EditEndTicketNo, QStringLiteral("Invalid Ending Ticket Number."));
    const QDate resubmit = EditReSubmitDate->Value();
    if (arc && resubmit.isValid() && resubmit <= IssueDate()) {
        EditReSubmitDate->SetValue(QDate());
        Refuse(EditReSubmitDate, QStringLiteral("Resubmit Date Must Be Later Than Invoice Issue Date."));
    }
    return true;
}

void TfmBookingDlg::SaveBooking()
{
    TClientDataSet &b = Booking();
    if (b.State() == dsBrowse)
        b.Edit();
    const int submit = ComboBoxSubmitTo->currentIndex();
    F(b, "SubmitTo_LinkCode")->SetAsString(QString::fromLatin1(SubmitCodes[qMax(0, submit)]));
    const QString status = F(b, "ClientPayStatus_LinkCode")->AsString();
    if (InvoiceType == QLatin1String("A") || submit == TBookingAmounts::SubmitCommTracking) {
        if (status != QLatin1String("V"))
            F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("N"));
    } else if (status == QLatin1String("N"))
        F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));

    QString itin = EditItinerary->text();
    itin.remove(u'/');
    itin.remove(u' ');
    SetText(F(b, "Itinerary"), itin.trimmed());
    QString carriers = EditFlownCarrier->text();
    carriers.replace(u'/', u' ');
    SetText(F(b, "FlownCarrier"), carriers.trimmed());
    SetText(F(b, "PassengerName"), ComboBoxPassenger->currentText());

    // Tickets.
    const bool arc = submit == TBookingAmounts::SubmitARC;
    const QString start = EditStartTicketNo->text();
    const qint64 startNo = start.toLongLong();
    const bool isNew = F(b, "BookingNo")->AsLargeInt() <= 0;
    if (start != F(b, "StartingTicketNo")->AsString() || (DefaultTicketNo == -1 && isNew) ||
        QString::number(DefaultTicketNo) == start)
        DefaultTicketNo = startNo + 1;
    if (arc) {
        F(b, "StartingTicketNo")->SetAsString(start);
        const QString ending = EditEndTicketNo->text();
        if (ending.isEmpty())
            F(b, "EndingTicketNo")->Clear();
        else {
            const qint64 endNo = TBookingTicketNumbers::EndingTicketNo(start, ending);
            F(b, "EndingTicketNo")->SetAsString(QStringLiteral("%1").arg(endNo, 10, 10, QLatin1Char('0')));
            DefaultTicketNo = endNo + 1;
        }
        SetText(F(b, "ValidAL"), EditValidAL->text().toUpper());
    } else {
        F(b, "StartingTicketNo")->Clear();
        F(b, "EndingTicketNo")->Clear();
        F(b, "ValidAL")->Clear();
    }
    const qint64 orig = EditOriginalTicketNo->text().toLongLong();
    if ((ComboBoxTicketType->currentIndex() != 0 || InvoiceType == QLatin1String("A")) && orig > 0)
        F(b, "OrigTicketNo")->SetAsString(EditOriginalTicketNo->text());
    else
        F(b, "OrigTicketNo")->Clear();

    F(b, "Inter_LinkCode")->SetAsString(QString::fromLatin1(InterCodes[qMax(0, ComboBoxInternational->currentIndex())]));
    SetText(F(b, "ConfirmNo"), EditConfirmNo->text().toUpper());
    F(b, "Vendor_LinkNo")->SetAsLargeInt(EditVendorName->ProfileNo());
    SetText(F(b, "VendorName"), EditVendorName->text());
    SetDate(F(b, "DepartDate"), EditDepartDate->Value());
    SetDate(F(b, "ReturnDate"), EditReturnDate->Value());
    SetDate(F(b, "ReSubmitDate"), EditReSubmitDate->Value());
    const int type = ComboBoxTicketType->currentIndex();
    if (InvoiceType == QLatin1String("A"))
        F(b, "TicketType_LinkNo")->SetAsInteger(4 + qMax(0, type));
    else if (type == 1)
        F(b, "TicketType_LinkNo")->SetAsInteger(InvoiceType == QLatin1String("R") ? 3 : 2);
    else
        F(b, "TicketType_LinkNo")->SetAsInteger(1);
    SetText(F(b, "ClientRemarks"), ClientRemarksMemo->toPlainText());
    SetText(F(b, "VendorRemarks"), VendorRemarksMemo->toPlainText());
    SetText(F(b, "RecordLocator"), EditRecordLocator->text().toUpper());
    F(b, "ETicketInd")->SetAsString(CheckBoxETicket->isChecked() ? QStringLiteral("1") : QStringLiteral(" "));

    ReadAmounts();
    m_amounts.Save(b);
    // A number shown in full never goes back into the row: the stored one stays masked.
    if (fQuorvelCCNoDecrypt.isEmpty() || EditQuorvelCCNo->text() != fQuorvelCCNoDecrypt)
        SetText(F(b, "QuorvelCCNo"), EditQuorvelCCNo->text());
    DMInvoice->CheckDupeTicketNoOnPost = true;
    b.Post();
    fmBookingAgentFrame1->UpdateAgentTotals();
    StartingSavePoint = b.SavePoint();
    m_saved = true;
}

void TfmBookingDlg::UpdateControlStates()
{
    if (!DMInvoice)
        return;
    TClientDataSet &b = Booking();
    const bool arc = ComboBoxSubmitTo->currentIndex() == TBookingAmounts::SubmitARC;
    const bool closed = PeriodClosed();
    const bool notC = F(b, "SubmitTo_LinkCode")->AsString() != QLatin1String("C");
    const bool clientClosed = F(b, "ClientPayStatus_LinkCode")->AsString() == QLatin1String("C");
    const bool vendorClosed = F(b, "VendorPayStatus_LinkCode")->AsString() == QLatin1String("C");
    const qint64 bookingNo = F(b, "BookingNo")->AsLargeInt();
    const bool agentPaid = bookingNo > 0 && DMInvoice->CheckAgentPaid(bookingNo);
    const bool adjustment = InvoiceType == QLatin1String("A");
    LabelReSubmitDate->setText(arc ? QStringLiteral("Resubmit Date") : QStringLiteral("Date Payable"));
    EditStartTicketNo->setVisible(arc);
    EditValidAL->setVisible(arc);
    EditEndTicketNo->setVisible(arc && !adjustment);
    ComboBoxSubmitTo->setEnabled(!closed && !clientClosed && !vendorClosed && !agentPaid);
    EditReSubmitDate->setEnabled(!vendorClosed);
    EditVendorName->setEnabled(!vendorClosed);
    // The button stays: on a locked vendor it shows the profile.
    VendorButton->setEnabled(true);
    ComboBoxTicketType->setEnabled(!vendorClosed && !(closed && notC));
    for (QLineEdit *e : {EditOriginalTicketNo, EditStartTicketNo, EditEndTicketNo})
        e->setReadOnly(vendorClosed);
    const bool commLocked = vendorClosed || (closed && notC) || agentPaid;
    for (QWidget *w : std::initializer_list<QWidget *>{EditCommission, EditCommRate, EditGSTAmt, EditGSTRate, EditQSTAmt,
                                                        EditQSTRate})
        w->setEnabled(!commLocked);
    const bool locked = vendorClosed || clientClosed || (closed && notC) || agentPaid;
    EditTotalFare->setEnabled(!locked);
    const bool taxLines = DMInvoice->TaxDetailCDS().RecordCount() > 0;
    for (int n = 0; n < 4; ++n) {
        EditTaxAmt[n]->setEnabled(!locked && !taxLines);
        EditTaxRate[n]->setEnabled(!locked && !taxLines);
    }
    EditClientGSTAmt->setEnabled(!locked && !taxLines);
    EditClientGSTRate->setEnabled(!locked && !taxLines);
    const TBookingAmountEdits &e = m_amounts.Edits;
    EditTotalTax->setEnabled(!locked && !taxLines && e.TaxAmt[1] == 0 && e.TaxAmt[2] == 0 && e.TaxAmt[3] == 0 &&
                             e.ClientGSTAmt == 0);
    fmBookingTaxDetailsFrame1->SetTaxReadOnly(locked);
    const bool segments = DMInvoice->SegmentCDS().RecordCount() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{EditDepartDate, EditReturnDate, EditFlownCarrier, EditItinerary})
        w->setEnabled(!segments);
}

void TfmBookingDlg::ApplySegmentsToHeader()
{
    TClientDataSet &s = DMInvoice->SegmentCDS();
    if (s.RecordCount() == 0)
        return;
    const int keep = s.RecNo();
    QStringList cities;
    QStringList carriers;
    QString prevArrive;
    QDate depart;
    QDate ret;
    for (s.First(); !s.Eof(); s.Next()) {
        const QString from = F(s, "DepartCity")->AsString().toUpper();
        const QString to = F(s, "ArriveCity")->AsString().toUpper();
        if (s.RecNo() == 1)
            depart = DateOf(F(s, "DepartDateTime"));
        if (!from.isEmpty() && from != prevArrive)
            cities << from;
        if (!to.isEmpty())
            cities << to;
        prevArrive = to;
        carriers << F(s, "Airline")->AsString().toUpper();
        ret = DateOf(F(s, "ArriveDateTime"));
    }
    if (keep > 0)
        s.SetRecNo(keep);
    if (depart.isValid())
        EditDepartDate->SetValue(depart);
    if (ret.isValid())
        EditReturnDate->SetValue(ret);
    EditItinerary->setText(cities.join(u'/'));
    QString carrierText;
    for (int i = 0; i < carriers.size(); ++i)
        carrierText += (i == 0 ? QStringLiteral("    ") : i == 1 ? QStringLiteral("/    ") : QStringLiteral("/   ")) +
                       carriers.at(i);
    EditFlownCarrier->setText(carrierText);
}

void TfmBookingDlg::SetWindowCaption(const QString &Value)
{
    Q_UNUSED(Value);
    if (!DMInvoice)
        return;
    const qint64 invoiceNo = F(*DMInvoice->MainQueryDataset(), "InvoiceNumber")->AsLargeInt();
    const QString traveler = ComboBoxPassenger->currentText();
    TfmBaseKDVDlg::SetWindowCaption(
        invoiceNo != 0 ? CaptionStr.arg(traveler + QStringLiteral("  "), QString::number(invoiceNo))
                       : CaptionStr.arg(traveler + u' ', QStringLiteral("Unassigned")));
}

void TfmBookingDlg::BtnOKClick()
{
    const bool ok = ControlErrors::Run(this, [this] {
        if (ValidateBooking())
            SaveBooking();
    });
    if (ok && m_saved)
        accept();
    else {
        setResult(0);
        raise();
    }
}

void TfmBookingDlg::BtnNewBkClick()
{
    ControlErrors::Run(this, [this] {
        if (!ValidateBooking())
            return;
        SaveBooking();
        LoadBooking(-1, -1, nullptr, nullptr);
        ComboBoxSubmitTo->setFocus();
    });
}

void TfmBookingDlg::BtnCancelClick()
{
    reject();
}

void TfmBookingDlg::FormClose()
{
    // Anything but OK drops every change since the booking was loaded or last posted.
    if (result() != QDialog::Accepted && DMInvoice) {
        Booking().SetSavePoint(StartingSavePoint);
        fmBookingAgentFrame1->SetDataset(&DMInvoice->AgentBkgCDS());
        fmBookingSegmentFrame1->SetDataset(&DMInvoice->SegmentCDS());
        FmBookingUDIDFrame1->SetDataset(&DMInvoice->UdidCDS());
        fmBookingTaxDetailsFrame1->SetDataset(&DMInvoice->TaxDetailCDS());
    }
    fQuorvelCCNoDecrypt.clear();
    TfmBaseKDVDlg::FormClose();
    if (Host)
        Host->ReactivateInvoiceDlg();
}

void TfmBookingDlg::PopupMenu2Popup()
{
    TClientDataSet *b = DMInvoice ? &Booking() : nullptr;
    ShowFullCreditCardNumber1->setEnabled(
        b && EnableViewFullCCNo && F(*b, "CCDataMasked")->AsString() == QLatin1String("N") &&
        !F(*b, "QuorvelCCNo")->AsString().isEmpty() && EditQuorvelCCNo->text() == F(*b, "QuorvelCCNo")->AsString());
}

void TfmBookingDlg::ShowFullCreditCardNumber1Click()
{
    PopupMenu2Popup();
    if (!ShowFullCreditCardNumber1->isEnabled())
        return;
    ControlErrors::Run(this, [this] {
        // The server checks the right and logs the view; the number is not kept elsewhere.
        const qint64 booking = F(Booking(), "BookingNo")->AsLargeInt();
        fQuorvelCCNoDecrypt = DMInvoice->DecryptCCNo(booking, booking);
        EditQuorvelCCNo->setText(fQuorvelCCNoDecrypt);
        EditQuorvelCCNo->setFocus();
    });
}

void TfmBookingDlg::EditQuorvelCCNoExit()
{
    if (!DMInvoice)
        return;
    if (!fQuorvelCCNoDecrypt.isEmpty() && EditQuorvelCCNo->text() == fQuorvelCCNoDecrypt)
        EditQuorvelCCNo->setText(F(Booking(), "QuorvelCCNo")->AsString());
    fQuorvelCCNoDecrypt.clear();
}

bool TfmBookingDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // The markup in place on entering is what a changed one replaces.
    if (Watched == EditDiscount && Event->type() == QEvent::FocusIn && !m_loading) {
        ReadAmounts();
        m_amounts.DiscountEntered();
    }
    if (Watched == EditQuorvelCCNo && Event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(Event)->reason() != Qt::PopupFocusReason)
        EditQuorvelCCNoExit();
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}

void TfmBookingDlg::SetVendor(qint64 ProfileNo)
{
    QString name;
    if (DMProfile && DMProfile->LoadProfile(ProfileNo, false) > 0)
        name = F(*DMProfile->MainQueryDataset(), "Name")->AsString();
    EditVendorName->SetProfileNameAndNo(name, ProfileNo);
}

void TfmBookingDlg::VendorButtonClick()
{
    const qint64 vendorNo = EditVendorName->ProfileNo();
    if (!EditVendorName->isEnabled()) {
        if (vendorNo > 0)
            OpenProfile(vendorNo, 0);
        return;
    }
    const qint64 chosen = PickProfile(2, EditVendorName->text());
    if (chosen > 0)
        SetVendor(chosen);
}

void TfmBookingDlg::EditVendorNameCreateNew()
{
    const qint64 created = CreateProfile(QStringLiteral("V"), EditVendorName->text());
    if (created > 0)
        SetVendor(created);
}

void TfmBookingDlg::EditValidALExit()
{
    // Only once per change: Enter and losing the focus both finish the edit.
    if (!EditValidAL->isModified())
        return;
    EditValidAL->setModified(false);
    const QString code = EditValidAL->text().trimmed().toUpper();
    if (code.isEmpty() || !DMProfile || EditVendorName->ProfileNo() > 0 || !EditVendorName->isEnabled() ||
        ComboBoxSubmitTo->currentIndex() != TBookingAmounts::SubmitARC)
        return;
    qint64 vendorNo = DMProfile->FindProfileByID(code, QStringLiteral("V"), true);
    if (vendorNo <= 0) {
        if (!AskYesNo(QStringLiteral("No Matching Profile Found.  Do You Wish To Create A New Profile?")))
            return;
        vendorNo = CreateAirlineVendor(code);
    }
    if (vendorNo > 0)
        SetVendor(vendorNo);
}

void TfmBookingDlg::LoadPassengers()
{
    const QString typed = ComboBoxPassenger->currentText();
    ComboBoxPassenger->clear();
    if (InvoiceClientNo > 0 && DMProfile) {
        DMProfile->LoadProfile(InvoiceClientNo, false);
        TClientDataSet &travelers = DMProfile->ProfilePassengerCDS();
        for (travelers.First(); !travelers.Eof(); travelers.Next())
            ComboBoxPassenger->addItem(F(travelers, "Name")->AsString());
    }
    ComboBoxPassenger->setEditText(typed);
}

void TfmBookingDlg::ComboBoxCurrencyChange()
{
    if (m_loading || !DMInvoice || ComboBoxCurrency->currentText().trimmed() == m_amounts.Edits.ConvCurrCode)
        return;
    ReadAmounts();
    m_amounts.CurrencyCodeChanged(ComboBoxCurrency->currentText(), TGlobalLookupLists::Instance().CurrencyRateList);
    ShowAmounts();
}

void TfmBookingDlg::PassengerButtonClick()
{
    if (InvoiceClientNo <= 0)
        return;
    OpenProfile(InvoiceClientNo, 2);
    LoadPassengers();
}
