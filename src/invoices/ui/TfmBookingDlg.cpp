/*
 * Edits one booking of an invoice: a new one, a copy or an existing one. LoadBooking fills the
 * widgets from the current row of the invoice module's booking dataset, and SaveBooking writes
 * them back and posts. Money runs in its own loop: ReadAmounts copies the edits into m_amounts,
 * one calculation runs there, and ShowAmounts writes the results back with m_loading set.
 * UpdateControlStates then hides or locks fields by payment status, closed period and detail rows.
 * StartingSavePoint is taken at load and again after a save, and FormClose rolls back to it unless
 * the dialog was accepted.
 */
#include "invoices/ui/TfmBookingDlg.h"

#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/money/MoneyMath.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TBookingTicketNumbers.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "invoices/ui/BookingFrameRows.h"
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
#include "setup/ui/THistoryForm.h"
#include "setup/ui/TfmAddModifyFareCodeDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeySequence>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Looks the field up by name on the dataset's current row, so the result must be used before the
// cursor is moved on to mean that row's value.
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// Indexed by the position in ComboBoxSubmitTo: 0 ARC is "A", 1 Supplier is "S", 2 Comm Track is
// "C". Reordering the combo's items without this array, or the reverse mapping in LoadBooking,
// would store the wrong code.
const char *const SubmitCodes[] = {"A", "S", "C"};
// Indexed by the position in ComboBoxInternational: "D" Domestic, "I" International, "T"
// Transborder. LoadBooking maps the same codes back by hand, so the two must change together.
const char *const InterCodes[] = {"D", "I", "T"};

// A number kept as text, so leading zeros survive. An empty edit is allowed, and the callers that
// convert it with toLongLong see 0.
QLineEdit *DigitsEdit(QWidget *Parent, int Length)
{
    auto *e = new QLineEdit(Parent);
    e->setMaxLength(Length);
    // The validator is a child of the edit and is deleted with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// Turns a status code into the caption shown. A closed status also carries its payment number when
// there is one, so "C" with payment 812 reads "Closed (812)". A code not listed here is shown as
// it is stored.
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

// Dates are stored as midnight of the day, and an invalid QDate, which a blank date edit gives,
// becomes null. DateOf is the way back.
void SetDate(TField *Field, const QDate &D)
{
    if (D.isValid())
        Field->SetAsDateTime(QDateTime(D, QTime(0, 0)));
    else
        Field->Clear();
}

// Null becomes an invalid QDate, which callers test with isValid before comparing dates.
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

// Blank means unknown and is stored as null, while a typed 0 is a real count. The IsNull test
// comes before the comparison so that 0 is still written into a field that was null.
void SetCount(TField *Field, const QString &Text)
{
    if (Text.trimmed().isEmpty())
        Field->Clear();
    else if (Field->IsNull() || Field->AsInteger() != Text.toInt())
        Field->SetAsInteger(Text.toInt());
}

// Carriers in the edit's layout: the first after four blanks, the second after "/" and four,
// every later one after "/" and three.
QString CarrierMask(const QStringList &Carriers)
{
    // "AA", "DL" and "UA" give "    AA/    DL/   UA". The spacing has to match the input mask
    // built for EditFlownCarrier in the constructor, or the codes would land in the wrong
    // positions of the edit.
    QString text;
    for (int i = 0; i < Carriers.size(); ++i)
        text += (i == 0 ? QStringLiteral("    ") : i == 1 ? QStringLiteral("/    ") : QStringLiteral("/   ")) +
                Carriers.at(i);
    return text;
}

// Stored carriers are blocks of three: the code and a blank.
QString CarrierText(const QString &Stored)
{
    // Cuts "AA DL " into "AA" and "DL" and lays them out for the edit. A blank block is dropped,
    // so the carriers after it move up by one place.
    QStringList carriers;
    for (int i = 0; i < Stored.size(); i += 3) {
        const QString c = Stored.mid(i, 3).trimmed();
        if (!c.isEmpty())
            carriers << c;
    }
    return CarrierMask(carriers);
}

// Reverse of CarrierText: "    AA/    DL" becomes "AA/DL", then "AA DL", then "AA DL ".
QString StoredCarriers(QString Text)
{
    // The layout blanks must go before the slashes become blanks, otherwise the separators between
    // the codes would be removed along with the padding.
    Text.remove(u' ');
    Text.replace(u'/', u' ');
    // The masked edit also returns the slashes of unfilled positions. They are blanks by now, and
    // trimming removes those at the end.
    Text = Text.trimmed();
    // The blank put back completes the last block of three. An empty text stays empty, so a
    // booking without carriers does not store a lone blank.
    return Text.isEmpty() ? Text : Text + u' ';
}

// Finds the caption through the buddy link that place() sets in the constructor. The label has to
// be a direct child of the same parent as the widget, and the widget must have a parent. Returns
// null when no label points at it.
QLabel *LabelOf(QWidget *W)
{
    for (QLabel *l : W->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == W)
            return l;
    return nullptr;
}

// Hides or shows a field together with its caption, so that no caption is left standing alone.
// Without a label only the widget changes.
void ShowWithLabel(QWidget *W, bool Visible)
{
    W->setVisible(Visible);
    if (QLabel *l = LabelOf(W))
        l->setVisible(Visible);
}

// Same pairing as ShowWithLabel, for the enabled state: a locked field gets a greyed caption.
void EnableWithLabel(QWidget *W, bool Enabled)
{
    W->setEnabled(Enabled);
    if (QLabel *l = LabelOf(W))
        l->setEnabled(Enabled);
}

// Puts the edit and its caption in a row of the grid.
void MoveTo(QGridLayout *G, QWidget *W, int Row, int Col)
{
    // Caption in Col and widget in Col + 1, as place() lays them out. Both are taken out of the
    // layout before being added again, so neither keeps an entry in its old cell.
    if (QLabel *l = LabelOf(W)) {
        G->removeWidget(l);
        G->addWidget(l, Row, Col);
    }
    G->removeWidget(W);
    G->addWidget(W, Row, Col + 1);
}
using BookingFrameRows::UpperEdit;
} // namespace

// Builds the whole dialog without any booking data: pages and fields first, then the menu and
// signals, then the replaceable callbacks, and last what depends on country and global settings.
// DMInvoice is set only by LoadBooking, which is why many handlers test it for null.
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
    // The order of these calls fixes the page indexes. Other methods pick pages by index through
    // TabGeneral, TabAgents and TabSegments, so a page inserted in between shifts them.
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
    // Gives the widget its object name and its caption, linked as buddy. LabelOf, and with it
    // ShowWithLabel, EnableWithLabel and MoveTo, depends on that link. The label is returned for
    // captions whose text changes later.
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
    // Left without items here, because the choices depend on the invoice type. ApplyInvoiceType
    // fills it.
    ComboBoxTicketType = new QComboBox(general);
    ComboBoxPassenger = new QComboBox(general);
    ComboBoxPassenger->setEditable(true);
    ComboBoxTravelType = new QComboBox(general);
    // The combo's index is also the index into SortedTravelTypeNoList and
    // SortedTravelTypeSubmitToList, so items must not be sorted, added or removed here.
    ComboBoxTravelType->addItems(TGlobalDefaults::Instance().SortedTravelTypeList);
    ComboBoxHostCode = new TQLXComboHostAgencyNo(general);
    ComboBoxHostCode->SetAllowBlank(true);
    ComboBoxHostCode->LoadItems();
    EditPassengerDepartment = new QLineEdit(general);
    EditPassengerDepartment->setMaxLength(40);
    QMReservationNo = new QLabel(general);
    EditVendorName = new TVKProfileEdit(general);
    EditVendorName->ProfileTypes = prVendor;
    EditVendorName->MatchSingle = true;
    EditVendorName->AllowNew = true;
    EditValidAL = new QLineEdit(general);
    EditValidAL->setMaxLength(3);
    EditStartTicketNo = DigitsEdit(general, 10);
    // Holds just the last three digits of the range's final ticket. LoadBooking cuts them from the
    // stored ten-digit number, and SaveBooking builds the full number again from the starting
    // ticket.
    EditEndTicketNo = DigitsEdit(general, 3);
    EditOriginalTicketNo = DigitsEdit(general, 10);
    EditConfirmNo = UpperEdit(general, 40);
    EditDepartDate = new TDateEdit(general);
    EditDepartDate->SetAllowBlank(true);
    EditReturnDate = new TDateEdit(general);
    EditReturnDate->SetAllowBlank(true);
    EditReSubmitDate = new TDateEdit(general);
    EditReSubmitDate->SetAllowBlank(true);
    EditItinerary = new QLineEdit(general);
    EditFlownCarrier = new QLineEdit(general);
    // Up to 29 cities as "AAA/BBB/..." and 28 carriers in their columns, typed in capitals.
    QString cityMask = QStringLiteral(">AAA");
    for (int i = 1; i < 29; ++i)
        cityMask += QStringLiteral("/AAA");
    EditItinerary->setInputMask(cityMask);
    // The blanks before each code are fixed characters of the mask and must agree with
    // CarrierMask. 29 cities make 28 legs, hence one carrier fewer than cities.
    QString carrierMask = QStringLiteral(">");
    for (int i = 0; i < 28; ++i)
        carrierMask += i == 0 ? QStringLiteral("    NN") : i == 1 ? QStringLiteral("/    NN") : QStringLiteral("/   NN");
    EditFlownCarrier->setInputMask(carrierMask);
    EditRecordLocator = UpperEdit(general, 20);
    EditQuorvelCCNo = new QLineEdit(general);
    EditQuorvelCCNo->setMaxLength(35);
    CheckBoxETicket = new QCheckBox(QStringLiteral("E-Ticket"), general);
    CheckBoxETicket->setObjectName(QStringLiteral("CheckBoxETicket"));
    ClientPayStatus = new QLabel(general);
    VendorPayStatus = new QLabel(general);
    place(grid, general, QStringLiteral("Submit To"), ComboBoxSubmitTo, "ComboBoxSubmitTo", 0, 0);
    place(grid, general, QStringLiteral("Dom/Intl"), ComboBoxInternational, "ComboBoxInternational", 0, 2);
    place(grid, general, QStringLiteral("Travel Type"), ComboBoxTravelType, "ComboBoxTravelType", 0, 4);
    place(grid, general, QStringLiteral("Vendor Name"), EditVendorName, "EditVendorName", 1, 0);
    VendorButton = new QPushButton(QStringLiteral("Vendor Name"), general);
    VendorButton->setObjectName(QStringLiteral("VendorButton"));
    grid->addWidget(VendorButton, 1, 2);
    place(grid, general, QStringLiteral("Airline"), EditValidAL, "EditValidAL", 2, 0);
    LabelStartTicketNo = place(grid, general, QStringLiteral("Ticket No"), EditStartTicketNo, "EditStartTicketNo", 2, 2);
    place(grid, general, QStringLiteral("To"), EditEndTicketNo, "EditEndTicketNo", 2, 4);
    place(grid, general, QStringLiteral("Ticket Type"), ComboBoxTicketType, "ComboBoxTicketType", 3, 0);
    LabelOriginalTicketNo =
        place(grid, general, QStringLiteral("Original Ticket"), EditOriginalTicketNo, "EditOriginalTicketNo", 3, 2);
    ViewOrigBookingButton = new QPushButton(QStringLiteral("View Original Booking"), general);
    ViewOrigBookingButton->setObjectName(QStringLiteral("ViewOrigBookingButton"));
    grid->addWidget(ViewOrigBookingButton, 3, 4, 1, 2);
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
    place(grid, general, QStringLiteral("Department"), EditPassengerDepartment, "EditPassengerDepartment", 8, 4);
    ClientPayStatusButton = new QPushButton(QStringLiteral("Client Payment"), general);
    ClientPayStatusButton->setObjectName(QStringLiteral("ClientPayStatusButton"));
    VendorPayStatusButton = new QPushButton(QStringLiteral("Vendor Payment"), general);
    VendorPayStatusButton->setObjectName(QStringLiteral("VendorPayStatusButton"));
    grid->addWidget(ClientPayStatusButton, 14, 1);
    grid->addWidget(VendorPayStatusButton, 14, 3);
    LabelReservationNo =
        place(grid, general, QStringLiteral("Dolvantrix Reservation No"), QMReservationNo, "QMReservationNo", 14, 4);

    // Makes an edit for either an amount or a rate. Decimals has no effect when Currency is true.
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
    // A blank commission rate is kept apart from 0: ReadAmounts turns it into an empty optional,
    // and ShowAmounts clears the edit again for one.
    EditCommRate->SetAllowBlank(true);
    EditTotalTax = money(true);
    EditGSTAmt = money(true);
    EditGSTRate = money(false);
    EditQSTAmt = money(true);
    // Three decimals, since a rate such as 9.975 would not fit in two.
    EditQSTRate = money(false, 3);
    EditClientGSTAmt = money(true);
    EditClientGSTRate = money(false);
    EditSingleTaxRate = money(false);
    EditFaceValue = money(true);
    EditDiscount = money(true);
    EditDiscountRate = money(false);
    // Base fare and net remit are labels because they are results: ShowAmounts writes them and
    // ReadAmounts never reads them.
    DispBaseFare = new QLabel(general);
    DispNetRemit = new QLabel(general);
    place(grid, general, QStringLiteral("Total Fare"), EditTotalFare, "EditTotalFare", 9, 0);
    place(grid, general, QStringLiteral("Total Tax"), EditTotalTax, "EditTotalTax", 9, 2);
    place(grid, general, QStringLiteral("Base Fare"), DispBaseFare, "DispBaseFare", 9, 4);
    LabelCommission = place(grid, general, QStringLiteral("Comm Amt"), EditCommission, "EditCommission", 10, 0);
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
    LabelHostCode = place(grid, general, QStringLiteral("Host Code"), ComboBoxHostCode, "ComboBoxHostCode", 12, 4);
    // Kept so that ApplyInvoiceType can move fields to other cells when the invoice type changes.
    m_generalGrid = grid;

    auto *currencyGrid = new QGridLayout(currency);
    ComboBoxCurrency = new QComboBox(currency);
    ComboBoxCurrency->setEditable(true);
    // Entries are tab-separated with the currency code first. The list shows the code alone, and
    // ComboBoxCurrencyChange passes the complete list on to the calculation.
    for (const QString &entry : TGlobalLookupLists::Instance().CurrencyRateList)
        ComboBoxCurrency->addItem(entry.section(QLatin1Char('\t'), 0, 0));
    EditConvRate = new TDecimalEdit(currency);
    EditConvRate->SetDecimals(4);
    // Blank stands for no rate at all, again kept as an empty optional and not as 0.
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
    auto *fareGrid = new QGridLayout(fareInfo);
    EditFareCode = UpperEdit(fareInfo, 6);
    Button3 = new QPushButton(QStringLiteral("Fare Code"), fareInfo);
    Button3->setObjectName(QStringLiteral("Button3"));
    EditDescription = new QLineEdit(fareInfo);
    EditDescription->setMaxLength(10);
    EditNumberInParty = new QLineEdit(fareInfo);
    // The limit applies to typed numbers. An emptied edit is still possible, and SetCount stores
    // that as null.
    EditNumberInParty->setValidator(new QIntValidator(0, 9999, EditNumberInParty));
    EditNumberOfRooms = new QLineEdit(fareInfo);
    EditNumberOfRooms->setValidator(new QIntValidator(0, 9999, EditNumberOfRooms));
    EditTicketDesig = UpperEdit(fareInfo, 25);
    EditTourCode = UpperEdit(fareInfo, 25);
    EditFinalPayDate = new TDateEdit(fareInfo);
    EditFinalPayDate->SetAllowBlank(true);
    auto fareMoney = [fareInfo] {
        auto *e = new TDecimalEdit(fareInfo);
        e->SetIsCurrency(true);
        return e;
    };
    EditHigh = fareMoney();
    EditLow = fareMoney();
    EditFinalPayAmt = fareMoney();
    EditFinalPayCommAmt = fareMoney();
    DisplayOrigComm = new QLabel(fareInfo);
    place(fareGrid, fareInfo, QStringLiteral("Fare Code"), EditFareCode, "EditFareCode", 0, 0);
    fareGrid->addWidget(Button3, 0, 2);
    place(fareGrid, fareInfo, QStringLiteral("High Fare"), EditHigh, "EditHigh", 1, 0);
    place(fareGrid, fareInfo, QStringLiteral("Low Fare"), EditLow, "EditLow", 2, 0);
    place(fareGrid, fareInfo, QStringLiteral("Orig Comm"), DisplayOrigComm, "DisplayOrigComm", 3, 0);
    place(fareGrid, fareInfo, QStringLiteral("Final Payment Date"), EditFinalPayDate, "EditFinalPayDate", 4, 0);
    place(fareGrid, fareInfo, QStringLiteral("Final Payment"), EditFinalPayAmt, "EditFinalPayAmt", 5, 0);
    place(fareGrid, fareInfo, QStringLiteral("Final Payment Comm"), EditFinalPayCommAmt, "EditFinalPayCommAmt", 6, 0);
    place(fareGrid, fareInfo, QStringLiteral("Description"), EditDescription, "EditDescription", 0, 3);
    place(fareGrid, fareInfo, QStringLiteral("Number In Party"), EditNumberInParty, "EditNumberInParty", 1, 3);
    place(fareGrid, fareInfo, QStringLiteral("Number Of Rooms"), EditNumberOfRooms, "EditNumberOfRooms", 2, 3);
    place(fareGrid, fareInfo, QStringLiteral("Ticket Designator"), EditTicketDesig, "EditTicketDesig", 3, 3);
    place(fareGrid, fareInfo, QStringLiteral("Tour Code"), EditTourCode, "EditTourCode", 4, 3);
    fareGrid->setRowStretch(7, 1);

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
        // Object names count from 1 while the arrays count from 0, so EditTaxAmt[0] is
        // "EditTax1Amt". The temporary byte array lives until the end of this statement, long
        // enough for place() to copy the name.
        place(taxGrid, taxAmounts, QStringLiteral("Tax %1").arg(n + 1), EditTaxAmt[n],
              QStringLiteral("EditTax%1Amt").arg(n + 1).toLatin1().constData(), n, 0);
        place(taxGrid, taxAmounts, QStringLiteral("%"), EditTaxRate[n],
              QStringLiteral("EditTax%1Rate").arg(n + 1).toLatin1().constData(), n, 2);
    }
    // These two edits were created on the General page. Adding them to this layout makes them
    // children of the tax page, where their new labels live too, so LabelOf still finds the
    // captions.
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
    BtnPrev = new QPushButton(QStringLiteral("<"), this);
    BtnPrev->setObjectName(QStringLiteral("BtnPrev"));
    BtnPrev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    BtnNext = new QPushButton(QStringLiteral(">"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    BtnNewBk = new QPushButton(QStringLiteral("&New Booking"), this);
    BtnNewBk->setObjectName(QStringLiteral("BtnNewBk"));
    BtnCopyBk = new QPushButton(QStringLiteral("&Copy Booking"), this);
    BtnCopyBk->setObjectName(QStringLiteral("BtnCopyBk"));
    BtnHistory = new QPushButton(QStringLiteral("History"), this);
    BtnHistory->setObjectName(QStringLiteral("BtnHistory"));
    buttons->addWidget(BtnPrev);
    buttons->addWidget(BtnNext);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnNewBk);
    buttons->addWidget(BtnCopyBk);
    buttons->addWidget(BtnHistory);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);

    PopupMenu2 = new QMenu(this);
    // The editing actions go straight to the line edit, so the dialog needs no slot for them. Its
    // own part is PopupMenu2Popup, which sets what is enabled each time the menu is about to show.
    Cut1 = PopupMenu2->addAction(QStringLiteral("Cut"), EditQuorvelCCNo, &QLineEdit::cut);
    Copy1 = PopupMenu2->addAction(QStringLiteral("Copy"), EditQuorvelCCNo, &QLineEdit::copy);
    Paste1 = PopupMenu2->addAction(QStringLiteral("Paste"), EditQuorvelCCNo, &QLineEdit::paste);
    Delete1 = PopupMenu2->addAction(QStringLiteral("Delete"), EditQuorvelCCNo, &QLineEdit::clear);
    SelectAll1 = PopupMenu2->addAction(QStringLiteral("Select All"), EditQuorvelCCNo, &QLineEdit::selectAll);
    ShowFullCreditCardNumber1 = PopupMenu2->addAction(QStringLiteral("Show Full Credit Card Number"));
    connect(ShowFullCreditCardNumber1, &QAction::triggered, this, &TfmBookingDlg::ShowFullCreditCardNumber1Click);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TfmBookingDlg::PopupMenu2Popup);
    // The custom policy replaces the line edit's built-in menu with PopupMenu2.
    EditQuorvelCCNo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditQuorvelCCNo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { PopupMenu2->popup(EditQuorvelCCNo->mapToGlobal(P)); });
    // The filter sees the focus leave this edit, which is when a number shown in full is replaced
    // by the stored text.
    EditQuorvelCCNo->installEventFilter(this);

    connect(BtnOK, &QPushButton::clicked, this, &TfmBookingDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmBookingDlg::BtnCancelClick);
    connect(BtnNewBk, &QPushButton::clicked, this, &TfmBookingDlg::BtnNewBkClick);
    connect(BtnCopyBk, &QPushButton::clicked, this, &TfmBookingDlg::BtnCopyBkClick);
    connect(BtnPrev, &QPushButton::clicked, this, &TfmBookingDlg::BtnPrevClick);
    connect(BtnNext, &QPushButton::clicked, this, &TfmBookingDlg::BtnNextClick);
    connect(BtnHistory, &QPushButton::clicked, this, &TfmBookingDlg::BtnHistoryClick);
    connect(Button3, &QPushButton::clicked, this, &TfmBookingDlg::Button3Click);
    connect(ViewOrigBookingButton, &QPushButton::clicked, this, &TfmBookingDlg::ViewOrigBookingButtonClick);
    connect(ClientPayStatusButton, &QPushButton::clicked, this, &TfmBookingDlg::ClientPayStatusButtonClick);
    connect(VendorPayStatusButton, &QPushButton::clicked, this, &TfmBookingDlg::VendorPayStatusButtonClick);
    connect(ComboBoxTravelType, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (m_loading)
            return;
        // Submit To may change first, since the travel type can prescribe one. The caption follows
        // because it contains the travel type's name.
        ApplyTravelTypeSubmitTo(Index);
        SetWindowCaption(QString());
    });
    EditItinerary->installEventFilter(this);
    connect(ComboBoxSubmitTo, &QComboBox::currentIndexChanged, this, &TfmBookingDlg::ComboBoxSubmitToChange);
    connect(ComboBoxTicketType, &QComboBox::currentIndexChanged, this, &TfmBookingDlg::ComboBoxTicketTypeChange);
    // textEdited is sent for the user's typing but not for setText, so the number that
    // OfferTicketNo fills in does not count as typed and DefaultTicketNo survives.
    connect(EditStartTicketNo, &QLineEdit::textEdited, this, &TfmBookingDlg::EditStartTicketNoValueChanged);
    connect(EditEndTicketNo, &QLineEdit::editingFinished, this, &TfmBookingDlg::EditEndTicketNoValueChanged);
    connect(VendorButton, &QPushButton::clicked, this, &TfmBookingDlg::VendorButtonClick);
    connect(EditVendorName, &TVKBaseComboEdit::OnCreateNew, this, &TfmBookingDlg::EditVendorNameCreateNew);
    connect(EditVendorName, &TVKProfileEdit::OnDblClick, this, &TfmBookingDlg::EditVendorNameDblClick);
    connect(EditVendorName, &TVKBaseComboEdit::OnValueChanged, this, &TfmBookingDlg::EditVendorNameValueChanged);
    connect(EditValidAL, &QLineEdit::editingFinished, this, &TfmBookingDlg::EditValidALExit);
    connect(PassengerButton, &QPushButton::clicked, this, &TfmBookingDlg::PassengerButtonClick);
    // Amounts recalculate only on a committed value, so one never sets off another.
    for (TDecimalEdit *e : {EditTotalFare, EditCommission, EditCommRate, EditTotalTax, EditGSTAmt, EditGSTRate,
                            EditQSTAmt, EditQSTRate, EditClientGSTAmt, EditClientGSTRate, EditTaxAmt[0], EditTaxAmt[1],
                            EditTaxAmt[2], EditTaxAmt[3], EditTaxRate[0], EditTaxRate[1], EditTaxRate[2],
                            EditTaxRate[3], EditSingleTaxRate, EditDiscount, EditDiscountRate, EditConvRate,
                            EditFaceValue})
        connect(e, &TBaseEdit::OnValueChanged, this, &TfmBookingDlg::AmountCommitted);
    // Entering the markup edit must be noticed before its value changes. The event filter hands
    // that moment to m_amounts.DiscountEntered.
    EditDiscount->installEventFilter(this);
    // A typed code arrives through editingFinished and a picked one through activated. When both
    // fire for one change, the handler leaves the second time because the code already matches.
    connect(ComboBoxCurrency->lineEdit(), &QLineEdit::editingFinished, this, &TfmBookingDlg::ComboBoxCurrencyChange);
    connect(ComboBoxCurrency, &QComboBox::activated, this, &TfmBookingDlg::ComboBoxCurrencyChange);

    // The dialog's own steps after a frame's button.
    for (QPushButton *b : {fmBookingSegmentFrame1->AddButton, fmBookingSegmentFrame1->UpdateButton,
                           fmBookingSegmentFrame1->DeleteButton, fmBookingSegmentFrame1->DeleteAllButton})
        connect(b, &QPushButton::clicked, this, [this] {
            // The header is rebuilt from the rows first, then UpdateControlStates locks the dates,
            // carriers and itinerary for as long as there are segments.
            ApplySegmentsToHeader();
            UpdateControlStates();
        });
    for (QPushButton *b : {fmBookingTaxDetailsFrame1->AddButton, fmBookingTaxDetailsFrame1->UpdateButton,
                           fmBookingTaxDetailsFrame1->DeleteButton, fmBookingTaxDetailsFrame1->DeleteAllButton})
        connect(b, &QPushButton::clicked, this, [this] {
            // Collects code and amount of the tax lines and lets m_amounts work out the taxes from
            // them. The loop moves the frame's own cursor, so the row the user was on is
            // remembered and restored afterwards.
            QList<TTaxDetailRec> details;
            TClientDataSet &ds = *fmBookingTaxDetailsFrame1->Dataset();
            const int keep = ds.RecNo();
            for (ds.First(); !ds.Eof(); ds.Next())
                details << TTaxDetailRec{F(ds, "Code")->AsString(), F(ds, "Amount")->AsLargeInt()};
            // A record number of 0 or less means there was no current row to return to.
            if (keep > 0)
                ds.SetRecNo(keep);
            // Takes what the other edits show now, so that ShowAmounts below does not overwrite
            // them with older figures.
            ReadAmounts();
            m_amounts.ApplyTaxDetails(details);
            ShowAmounts();
            UpdateControlStates();
        });
    connect(PageControlBooking, &QTabWidget::currentChanged, this, [this](int Index) {
        // On entering the Agents page the frame gets the current commission, which its rates apply
        // to. On showing another page, a pending AgentBkgChange is consumed here and the locks are
        // worked out again.
        if (Index == TabAgents)
            fmBookingAgentFrame1->SetBookingCommission(m_amounts.Edits.Commission);
        else if (fmBookingAgentFrame1->AgentBkgChange) {
            fmBookingAgentFrame1->AgentBkgChange = false;
            UpdateControlStates();
        }
    });
    // This prompt and the profile, fare code and history callbacks below are assignable functions.
    // The handlers call them without knowing which window answers, so a caller can put in its own.
    ConfirmContinue = [this](const QString &Question) {
        return QMessageBox::information(this, windowTitle(), Question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    AskYesNo = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // The number stays 0 when the selection sets none. Callers accept only a result above 0.
    PickProfile = [](int TypeIndex, const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(TypeIndex, Name, no);
        return no;
    };
    CreateProfile = [this](const QString &Type, const QString &Name) { return NewProfile(Type, Name, true, this); };
    // The type is set before NewRecord and the airline's data is loaded into the record after it.
    // Anything but an accepted form returns -1, which callers treat as no vendor.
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
    PickFareCode = [this] { return SelectFareCode(this); };
    // Without an invoice module the history is opened with a null server client.
    ShowHistory = [this](qint64 BookingNo) {
        ShowRecordHistory(BookingNo, QStringLiteral("BOOKING"), QStringLiteral("Booking"),
                          DMInvoice ? &DMInvoice->DMAppServerClient() : nullptr);
    };

    // GST and QST exist in some countries only; QST in one.
    const int country = TSessionValues::Current().CountryVersionNo;
    // Versions 2 to 8 show the GST fields and version 2 alone shows QST as well: 2 has both, 3 has
    // GST only, 1 has neither. Hidden edits still exist and are still read and written with the
    // other amounts.
    const bool gst = country >= 2 && country <= 8;
    for (QWidget *w : std::initializer_list<QWidget *>{EditGSTAmt, EditGSTRate, EditClientGSTAmt, EditClientGSTRate,
                                                        DispConvGSTAmt})
        ShowWithLabel(w, gst);
    for (QWidget *w : std::initializer_list<QWidget *>{EditQSTAmt, EditQSTRate, DispConvQSTAmt})
        ShowWithLabel(w, country == 2);
    const TGlobalDefaults &codes = TGlobalDefaults::Instance();
    const QString taxCodes[] = {codes.Tax1Code, codes.Tax2Code, codes.Tax3Code, codes.Tax4Code};
    // A configured code replaces the caption, and a blank one leaves "Tax 1" to "Tax 4". LabelOf
    // cannot return null here, because place() gave each of these edits a label.
    for (int n = 0; n < 4; ++n)
        if (!taxCodes[n].trimmed().isEmpty())
            LabelOf(EditTaxAmt[n])->setText(taxCodes[n].trimmed());

    // A combo that allows a blank has one row even without host codes. One row then counts as
    // empty and the field is hidden, while two rows show it.
    const bool hostCodes = ComboBoxHostCode->count() > (ComboBoxHostCode->AllowBlank() ? 1 : 0);
    ComboBoxHostCode->setVisible(hostCodes);
    LabelHostCode->setVisible(hostCodes);
    // The stored tab may be missing, not a number or beyond the last tab, and each of these falls
    // back to the first. FormClose writes it when the dialog is accepted.
    const int taxTab = SessionRoutines::GetRegString(QStringLiteral("BookingTaxTab"), QStringLiteral("0"), true).toInt();
    PageControlTaxes->setCurrentIndex(taxTab >= 0 && taxTab < PageControlTaxes->count() ? taxTab : 0);
}

TfmBookingDlg::~TfmBookingDlg() = default;

// Needs DMInvoice, so it may be called only after a load has set it. It returns the live dataset
// on its current row, not a copy.
TClientDataSet &TfmBookingDlg::Booking() const
{
    return DMInvoice->BookingCDS();
}

// Comes from the invoice, not the booking. Invalid when the invoice has no issue date yet.
QDate TfmBookingDlg::IssueDate() const
{
    return DateOf(F(*DMInvoice->MainQueryDataset(), "IssueDate"));
}

// The closing day itself counts as closed: with a period end of 31 March, an invoice of 31 March
// is closed and one of 1 April is open. If either date is missing, the period counts as open.
bool TfmBookingDlg::PeriodClosed() const
{
    const QDate eop = SessionRoutines::GetEOPDate();
    const QDate issue = IssueDate();
    return eop.isValid() && issue.isValid() && issue <= eop;
}

// BookingNo selects an existing booking. With BookingNo -1, CopyBookingNo names the one to copy,
// or -1 starts an empty booking. A null Invoice_DM keeps the modules of the previous load, which
// is how SaveAndLoad and Step use it, so the first call must pass one.
void TfmBookingDlg::LoadBooking(qint64 BookingNo, qint64 CopyBookingNo, TDMLocalInvoice *Invoice_DM,
                                TDMLocalProfile *Profile_DM)
{
    m_loading = true;
    // SaveBooking sets this again after posting. BtnOKClick closes the dialog only if that has
    // happened for the booking loaded now.
    m_saved = false;
    if (Invoice_DM) {
        DMInvoice = Invoice_DM;
        DMProfile = Profile_DM;
        // Taken before a new or copied row is appended, so cancelling removes that row too. On a
        // reload without a module, the save point SaveBooking took stays in force.
        StartingSavePoint = Booking().SavePoint();
        // Has to run before the values are shown, because it fills the ticket type list that is
        // selected from further down.
        ApplyInvoiceType(F(*DMInvoice->MainQueryDataset(), "InvoiceType_LinkCode")->AsString());
        // The travelers listed are those of the client the list was filled for, even when the
        // invoice dialog set the number beforehand.
        TField *client = F(*DMInvoice->MainQueryDataset(), "Client_LinkNo");
        // -1 stands for no client: LoadPassengers then lists nobody and the traveler button stays
        // off.
        InvoiceClientNo = client->IsNull() ? -1 : client->AsLargeInt();
        if (InvoiceClientNo != m_listedClientNo)
            LoadPassengers();
        PassengerButton->setEnabled(InvoiceClientNo > 0);
    }
    // Off from the load until SaveBooking switches it on right before its own Post.
    DMInvoice->CheckDupeTicketNoOnPost = false;
    TClientDataSet &b = Booking();
    if (BookingNo == -1 && CopyBookingNo == -1) {
        NewBookingDefaults();
        CaptionStr = QStringLiteral("New Booking %1 (Invoice # %2)");
    } else if (BookingNo == -1) {
        CaptionStr = QStringLiteral("Copy Booking %1 (Invoice # %2)");
        // Read through a second cursor: the copy is appended to this one. No target type: a
        // copy within the invoice keeps its amounts' signs.
        TClientDataSet source;
        source.CloneCursor(&b, false);
        DMInvoice->CopyBookings(source, CopyBookingNo, false, QString(), false);
    } else {
        bool found = false;
        // The loop's Next still runs after a match, so the cursor ends one row past it. Looking
        // for 12 among 11, 12, 13 stops on 13, and the Prior below steps back to 12.
        for (b.First(); !b.Eof() && !found; b.Next())
            found = F(b, "BookingNo")->AsLargeInt() == BookingNo;
        if (!found) {
            // Cleared before throwing, because otherwise the handlers that test it would go on
            // ignoring the user's input.
            m_loading = false;
            throw Exception(QStringLiteral("Booking Not Found"));
        }
        b.Prior();
        // When the match was the last row, Next ran into the end and Prior may land elsewhere. The
        // row is checked, and if it is not the wanted one the search runs again and stops on the
        // match itself.
        if (b.RecNo() <= 0 || F(b, "BookingNo")->AsLargeInt() != BookingNo)
            for (b.First(); !b.Eof() && F(b, "BookingNo")->AsLargeInt() != BookingNo; b.Next()) {
            }
        CaptionStr = QStringLiteral("Edit Booking %1 (Invoice # %2)");
    }
    // A number shown in full belongs to the booking it was requested for and must not be compared
    // with the next one's.
    fQuorvelCCNoDecrypt.clear();

    // The four detail frames are initialized without data and then attached to the detail
    // datasets, after the booking cursor has been placed above.
    fmBookingSegmentFrame1->Initialize(nullptr);
    fmBookingSegmentFrame1->SetDataset(&DMInvoice->SegmentCDS());
    fmBookingAgentFrame1->DMProfile = DMProfile;
    if (Host && Host->CanShowPayment())
        fmBookingAgentFrame1->ShowPayment = [this](qint64 PaymentNo) { Host->ShowPayment(PaymentNo); };
    else
        fmBookingAgentFrame1->ShowPayment = {};
    fmBookingAgentFrame1->Initialize(nullptr);
    fmBookingAgentFrame1->SetDataset(&DMInvoice->AgentBkgCDS());
    FmBookingUDIDFrame1->Initialize(nullptr);
    FmBookingUDIDFrame1->SetDataset(&DMInvoice->UdidCDS());
    fmBookingTaxDetailsFrame1->Initialize(nullptr);
    fmBookingTaxDetailsFrame1->SetDataset(&DMInvoice->TaxDetailCDS());

    // Stored numbers cover several invoice types: 1 normal, 2 or 3 the exchange kinds, 4 to 6 the
    // three memo kinds. So 5 selects "Debit Memo" on an adjustment. An unset 0 selects the first
    // entry. SaveBooking holds the reverse mapping. The list is empty for an invoice type that
    // ApplyInvoiceType does not know.
    const int type = F(b, "TicketType_LinkNo")->AsInteger();
    if (ComboBoxTicketType->count() > 0)
        ComboBoxTicketType->setCurrentIndex(type == 0 || type == 1 || type == 4   ? 0
                                            : type == 2 || type == 3 || type == 5 ? 1
                                                                                  : 2);
    // A code other than "S" or "C", including none, shows as ARC.
    const QString submit = F(b, "SubmitTo_LinkCode")->AsString();
    ComboBoxSubmitTo->setCurrentIndex(submit == QLatin1String("S") ? 1 : submit == QLatin1String("C") ? 2 : 0);

    EditStartTicketNo->setText(F(b, "StartingTicketNo")->AsString());
    // Comes after both Submit To and the stored ticket number are shown, since it offers a number
    // only when ARC is selected and the edit is empty.
    OfferTicketNo();
    const QString ending = F(b, "EndingTicketNo")->AsString();
    // "4000000012" shows as "012". A stored value shorter than ten digits shows as blank.
    EditEndTicketNo->setText(ending.size() >= 10 ? ending.mid(7, 3) : QString());
    EditOriginalTicketNo->setText(F(b, "OrigTicketNo")->AsString());

    // The invoice type, list positions, payment state and agent rows are set before Load.
    // AgentRows points to the live dataset, so later edits of agents are seen as well.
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
    // "YYZORDLAX" becomes "YYZ/ORD/LAX". A rest shorter than three letters at the end is not
    // shown.
    for (int i = 0; i + 3 <= itin.size(); i += 3)
        cities << itin.mid(i, 3);
    EditItinerary->setText(cities.join(u'/'));
    EditFlownCarrier->setText(CarrierText(F(b, "FlownCarrier")->AsString()));
    EditRecordLocator->setText(F(b, "RecordLocator")->AsString());
    EditQuorvelCCNo->setText(F(b, "QuorvelCCNo")->AsString());
    CheckBoxETicket->setChecked(F(b, "ETicketInd")->AsString() == QLatin1String("1"));
    ClientRemarksMemo->setPlainText(F(b, "ClientRemarks")->AsString());
    VendorRemarksMemo->setPlainText(F(b, "VendorRemarks")->AsString());
    ComboBoxPassenger->setEditText(F(b, "PassengerName")->AsString());
    EditPassengerDepartment->setText(F(b, "PassengerDept")->AsString());
    // A travel type missing from the list gives -1 and leaves the combo without a selection.
    // SaveBooking then does not touch the stored number.
    const int travelType = TGlobalDefaults::Instance().SortedTravelTypeNoList.indexOf(F(b, "TravelType_LinkNo")->AsInteger());
    ComboBoxTravelType->setCurrentIndex(travelType);
    ComboBoxHostCode->SetHostNo(F(b, "HomeHost_LinkNo")->IsNull() ? -1 : F(b, "HomeHost_LinkNo")->AsLargeInt());
    EditFareCode->setText(F(b, "FareCode")->AsString());
    EditDescription->setText(F(b, "CarDesc")->AsString());
    EditNumberInParty->setText(F(b, "NumberInParty")->AsString());
    EditNumberOfRooms->setText(F(b, "NumberOfRooms")->AsString());
    EditTicketDesig->setText(F(b, "TicketDesig")->AsString());
    EditTourCode->setText(F(b, "TourCode")->AsString());
    EditFinalPayDate->SetValue(DateOf(F(b, "FinalPayDate")));
    QMReservationNo->setText(F(b, "Reservation_LinkNo")->AsString());
    // Shown without asking for the vendor's default commission.
    EditVendorName->setEnabled(false);
    // EditVendorNameValueChanged passes the edit's enabled state on when it asks whether a default
    // commission is wanted, so the name is set while the edit is disabled.
    EditVendorName->SetProfileNameAndNo(F(b, "VendorName")->AsString(), F(b, "Vendor_LinkNo")->AsLargeInt());
    EditVendorName->setEnabled(true);
    ClientPayStatus->setText(PayStatusText(b, "ClientPayStatus_LinkCode", "ClientPaymentNo"));
    VendorPayStatus->setText(PayStatusText(b, "VendorPayStatus_LinkCode", "VendorPaymentNo"));
    // The commission goes first, since the agents' rates apply to it when the totals are
    // refreshed.
    fmBookingAgentFrame1->SetBookingCommission(m_amounts.Edits.Commission);
    fmBookingAgentFrame1->UpdateAgentTotals();
    // The refresh just done comes from the load and not from a change by the user, so the flag
    // must not set off an update later.
    fmBookingAgentFrame1->AgentBkgChange = false;
    if (TClientDataSet *c = Cloned()) {
        const int at = ClonedPosition();
        // Positions count from 1, and 0 means the cursor does not hold this booking, such as one
        // just added. With three rows, position 3 allows "<" only. At 0, "<" is offered if there
        // are rows, matching Step, which then goes to the last one.
        BtnPrev->setEnabled(at > 1 || (at == 0 && c->RecordCount() > 0));
        BtnNext->setEnabled(at > 0 && at < c->RecordCount());
    } else {
        BtnPrev->setEnabled(false);
        BtnNext->setEnabled(false);
    }
    m_loading = false;
    UpdateControlStates();
    SetWindowCaption(QString());
    // Anything that closes the dialog without OK must find a result other than Accepted, because
    // FormClose decides on it whether to roll back.
    setResult(0);
    PageControlBooking->setCurrentIndex(TabGeneral);
}

// Appends a booking row with starting values and leaves it unposted here. LoadBooking then shows
// it like a stored one, so a default set here reaches the widgets without further code.
void TfmBookingDlg::NewBookingDefaults()
{
    TClientDataSet &b = Booking();
    b.Append();
    const bool closed = PeriodClosed();
    // In a closed period a new booking starts as commission tracking with client status "N".
    // Otherwise it starts as ARC and open.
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
    // 5 shows as "Debit Memo" on an adjustment, and 1 is the normal ticket.
    F(b, "TicketType_LinkNo")->SetAsInteger(InvoiceType == QLatin1String("A") ? 5 : 1);
    F(b, "VendorPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
    F(b, "ClientPaidByCC")->SetAsString(QStringLiteral("N"));
    F(b, "PassengerName")->SetAsString(InvoiceClientName);
    AddDefaultAgents();
}

// Gives a new booking the client's standing agents that apply on the issue date. Does nothing
// without a profile module or client.
void TfmBookingDlg::AddDefaultAgents()
{
    if (!DMProfile || InvoiceClientNo <= 0)
        return;
    TClientDataSet &agents = DMProfile->GetAgentOnlyDataset(InvoiceClientNo);
    if (!agents.Active())
        return;
    const QDate issue = IssueDate();
    TClientDataSet &rows = DMInvoice->AgentBkgCDS();
    for (agents.First(); !agents.Eof(); agents.Next()) {
        const QDate start = DateOf(F(agents, "StartDate"));
        const QDate end = DateOf(F(agents, "EndDate"));
        // Start and end day are included, and a missing date leaves that side open. For an invoice
        // of 15 May, an agent starting 1 June or ending 30 April is skipped, and one ending 15 May
        // is taken.
        if ((start.isValid() && issue.isValid() && start > issue) || (end.isValid() && issue.isValid() && end < issue))
            continue;
        rows.Append();
        for (const char *name : {"Name", "Agent_LinkNo", "AgentStatus_LinkCode", "Remarks"})
            F(rows, name)->SetValue(F(agents, name)->Value());
        // A refund's agent amounts are stored negative, like its fares.
        F(rows, "Amount")->SetAsLargeInt(F(agents, "Amount")->AsLargeInt() * (InvoiceType == QLatin1String("R") ? -1 : 1));
        // The rate is copied unchanged. On a refund the sign is carried by the amount alone.
        F(rows, "Rate")->SetAsInteger(F(agents, "Rate")->AsInteger());
        // Keys of a booking not saved yet; the save sets the real ones.
        for (const char *link : {"Invoice_LinkNo", "Booking_LinkNo"})
            if (F(rows, link)->IsNull())
                F(rows, link)->SetAsLargeInt(0);
        rows.Post();
    }
}

// Switches the General page to the invoice type: ticket types, captions, field positions and
// visible fields. It may run again for another type, so moves and visibility are set for both
// cases and not just for adjustments.
void TfmBookingDlg::ApplyInvoiceType(const QString &Type)
{
    InvoiceType = Type;
    // Refilling the list changes its index, which would call ComboBoxTicketTypeChange and
    // recalculate amounts. The block lasts until the end of the method and so covers the selection
    // made below as well.
    QSignalBlocker block(ComboBoxTicketType);
    // The position in the refilled list is what SaveBooking turns into the stored number, so the
    // order of the items matters. A type other than "S", "R" or "A" leaves the list empty.
    ComboBoxTicketType->clear();
    if (Type == QLatin1String("S"))
        ComboBoxTicketType->addItems({QStringLiteral("Normal"), QStringLiteral("Ex-Add-Coll")});
    else if (Type == QLatin1String("R"))
        ComboBoxTicketType->addItems({QStringLiteral("Normal"), QStringLiteral("Ex-Refund")});
    else if (Type == QLatin1String("A"))
        ComboBoxTicketType->addItems({QStringLiteral("Credit Memo"), QStringLiteral("Debit Memo"), QStringLiteral("TAAD")});
    const bool adjustment = Type == QLatin1String("A");
    LabelStartTicketNo->setText(adjustment ? QStringLiteral("Memo No") : QStringLiteral("Ticket No"));
    LabelCommission->setText(adjustment ? QStringLiteral("Commission") : QStringLiteral("Comm Amt"));
    // An adjustment has no fares or travel: its few fields take the rows of the hidden ones.
    MoveTo(m_generalGrid, ComboBoxTicketType, adjustment ? 5 : 3, 0);
    // For an adjustment the original ticket takes the cell of Total Fare, which is hidden then. In
    // the same way the ticket type and commission take those of the travel dates, and the resubmit
    // date that of Base Fare. The other value in each pair must equal the cell given in the
    // constructor.
    MoveTo(m_generalGrid, EditOriginalTicketNo, adjustment ? 9 : 3, adjustment ? 0 : 2);
    MoveTo(m_generalGrid, EditCommission, adjustment ? 5 : 10, adjustment ? 2 : 0);
    MoveTo(m_generalGrid, EditReSubmitDate, adjustment ? 9 : 5, 4);
    if (adjustment) {
        setTabOrder(ComboBoxTicketType, EditCommission);
        setTabOrder(EditCommission, EditOriginalTicketNo);
        setTabOrder(EditOriginalTicketNo, EditReSubmitDate);
    }
    // Hiding the tab, unlike removing it, leaves the other pages' indexes as they are.
    PageControlBooking->setTabVisible(TabSegments, !adjustment);
    for (QWidget *w : std::initializer_list<QWidget *>{EditDepartDate, EditReturnDate, EditTotalFare, DispBaseFare,
                                                        EditTotalTax, EditSingleTaxRate, EditFlownCarrier,
                                                        EditItinerary, EditCommRate, EditEndTicketNo})
        ShowWithLabel(w, !adjustment);
    // Preselects "Debit Memo", in line with the type NewBookingDefaults stores. LoadBooking
    // replaces it with the row's own type.
    if (adjustment)
        ComboBoxTicketType->setCurrentIndex(1);
    fmBookingAgentFrame1->SetInvoiceType(Type);
    fmBookingTaxDetailsFrame1->SetInvoiceType(Type);
}

// Writes the figures of m_amounts into the widgets. It does not calculate, so it can be called
// after whichever calculation has run.
void TfmBookingDlg::ShowAmounts()
{
    const TBookingAmountEdits &e = m_amounts.Edits;
    // Setting a value can raise the edits' change signal. AmountCommitted returns at once while
    // this is set, so showing one result does not start the next calculation.
    m_loading = true;
    EditTotalFare->SetValue(e.TotalFare);
    EditCommission->SetValue(e.Commission);
    // No rate is shown as a blank edit, so that it reads back as no rate and not as 0.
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
    EditHigh->SetValue(e.High);
    EditLow->SetValue(e.Low);
    EditFinalPayAmt->SetValue(e.FinalPayAmt);
    EditFinalPayCommAmt->SetValue(e.FinalPayCommAmt);
    DisplayOrigComm->setText(e.OrigComm ? FormatCents(*e.OrigComm) : QString());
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
    // Shown as what the agency remits: money owed to the vendor is a positive figure, money
    // the vendor owes the agency (its commission) a negative one.
    DispNetRemit->setText(FormatCents(Money::Negate(e.NetRemit)));
    m_loading = false;
}

// Counterpart of ShowAmounts, called before a calculation so that it starts from what the user
// sees. Results such as base fare, net remit and the converted amounts are not read. Neither is
// the currency code, which reaches m_amounts through ComboBoxCurrencyChange.
void TfmBookingDlg::ReadAmounts()
{
    TBookingAmountEdits &e = m_amounts.Edits;
    e.TotalFare = EditTotalFare->Value();
    e.Commission = EditCommission->Value();
    // A blank edit becomes an empty optional, so the calculation can tell no rate from 0 percent.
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
    e.High = EditHigh->Value();
    e.Low = EditLow->Value();
    e.FinalPayAmt = EditFinalPayAmt->Value();
    e.FinalPayCommAmt = EditFinalPayCommAmt->Value();
    e.ConvRate = EditConvRate->IsBlank() ? std::optional<qint64>() : std::optional<qint64>(EditConvRate->Value());
}

// One slot for the amount and rate edits. It reads the edits, runs the one calculation that
// belongs to the edit that changed, and shows the outcome. A new amount edit must be connected in
// the constructor and also given a branch here.
void TfmBookingDlg::AmountCommitted(TBaseEdit *Sender)
{
    if (m_loading)
        return;
    ReadAmounts();
    TBookingAmounts &a = m_amounts;
    // Total fare and face value share one calculation. The sender matters because one set of
    // figures leads to different results depending on which was changed, such as commission from
    // rate or rate from commission.
    if (Sender == EditTotalFare || Sender == EditFaceValue)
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
    // The tax edits sit in arrays, so the sender is found by index, which is also the number of
    // the tax passed on.
    for (int n = 0; n < 4; ++n) {
        if (Sender == EditTaxAmt[n])
            a.TaxAmtChanged(n);
        else if (Sender == EditTaxRate[n])
            a.TaxRateChanged(n);
    }
    ShowAmounts();
    // A changed fare or rate may have changed the commission, so the agents' shares are refreshed
    // after each calculation, commission first.
    fmBookingAgentFrame1->SetBookingCommission(a.Edits.Commission);
    fmBookingAgentFrame1->UpdateAgentTotals();
}

// The amounts can depend on where the booking is submitted. m_amounts reports whether it changed
// something, and only then are the edits rewritten.
void TfmBookingDlg::ComboBoxSubmitToChange(int Index)
{
    if (m_loading || !DMInvoice)
        return;
    ReadAmounts();
    if (m_amounts.SubmitToChanged(Index))
        ShowAmounts();
    // Follows the combo: a number is offered on switching to ARC and withdrawn on leaving it. The
    // visibility of the ticket fields is updated after that.
    OfferTicketNo();
    UpdateControlStates();
}

// Keeps the offered ticket number in step with Submit To. DefaultTicketNo is -1 while none has
// been fetched, and only a value above 0 is offered.
void TfmBookingDlg::OfferTicketNo()
{
    const auto suggestion = [this] {
        // Padded with zeros to ten digits: 1234567 is offered as "0001234567".
        return DefaultTicketNo > 0 ? QStringLiteral("%1").arg(DefaultTicketNo, 10, 10, QLatin1Char('0')) : QString();
    };
    const QString typed = EditStartTicketNo->text();
    if (ComboBoxSubmitTo->currentIndex() == TBookingAmounts::SubmitARC) {
        if (!typed.isEmpty())
            return;
        // Asked for once and then kept, so switching back and forth does not fetch again.
        // SaveBooking moves it on after a save, and typing a number resets it to -1.
        if (DefaultTicketNo == -1)
            DefaultTicketNo = DMInvoice->GetNextTicketNo(F(*DMInvoice->MainQueryDataset(), "Branch_LinkNo")->AsInteger());
        EditStartTicketNo->setText(suggestion());
    } else if (!typed.isEmpty() && typed == suggestion()) {
        // Only the number offered goes; one the user typed waits in case ARC/BSP is picked again.
        EditStartTicketNo->clear();
    }
}

// Selects the Submit To that the travel type prescribes. A disabled combo means the booking is
// locked and is left alone. A missing or unknown code, or an index of -1, finds no match and
// changes nothing.
void TfmBookingDlg::ApplyTravelTypeSubmitTo(int Index)
{
    // Adjustments are memos of the settlement plan whatever the travel type.
    if (!ComboBoxSubmitTo->isEnabled() || InvoiceType == QLatin1String("A"))
        return;
    const QString code = TGlobalDefaults::Instance().SortedTravelTypeSubmitToList.value(Index);
    for (int i = 0; i < int(std::size(SubmitCodes)); ++i)
        if (code == QLatin1String(SubmitCodes[i])) {
            // Changing the index also runs ComboBoxSubmitToChange, which takes care of amounts,
            // ticket number and field states.
            ComboBoxSubmitTo->setCurrentIndex(i);
            return;
        }
}

// Works like ComboBoxSubmitToChange, for the ticket type. UpdateControlStates runs in either case,
// because the original ticket fields depend on the type.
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
    // The user's own number replaces the offer, so what was fetched no longer counts. For a new
    // booking SaveBooking then continues from the number typed.
    DefaultTicketNo = -1;
}

// Checks the three ending digits against the starting ticket and puts back the text that
// CheckEnding returns. A refused ending is removed before the message appears, so it cannot be
// saved. Blank means a single ticket.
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

// Does not return: it throws after putting the focus on the field. Callers run inside
// ControlErrors::Run. The field has to be on the General page, which is selected first because a
// field on a hidden page could not take the focus.
void TfmBookingDlg::Refuse(QWidget *Field, const QString &Message)
{
    PageControlBooking->setCurrentIndex(TabGeneral);
    Field->setFocus();
    throw Exception(Message);
}

// Stops a save in two ways. Refuse throws with a message, while a plain false ends it without one.
// Callers have to handle both and must not call SaveBooking after either.
bool TfmBookingDlg::ValidateBooking()
{
    const bool arc = ComboBoxSubmitTo->currentIndex() == TBookingAmounts::SubmitARC;
    const bool adjustment = InvoiceType == QLatin1String("A");
    // The conversion gives 0 for an empty text and for one of zeros alone, so both count as
    // missing.
    if (arc && EditStartTicketNo->text().toLongLong() == 0)
        Refuse(EditStartTicketNo,
               adjustment ? QStringLiteral("Memo Number Is Missing.") : QStringLiteral("Ticket Number Is Missing."));
    // Required for adjustments and for ticket types after the first entry, the same condition that
    // makes the field visible in UpdateControlStates.
    if (arc && EditOriginalTicketNo->text().toLongLong() == 0 && (ComboBoxTicketType->currentIndex() > 0 || adjustment))
        Refuse(EditOriginalTicketNo, QStringLiteral("Original Ticket Number Is Missing."));
    if (DMInvoice->AgentBkgCDS().RecordCount() == 0 &&
        !ConfirmContinue(QStringLiteral("No Agents Specified -- Save Booking Anyway?")))
        return false;
    // What counts is the profile number, not the text. An empty name is refused with a message,
    // and a typed name without a profile stops the save with a plain false.
    if (EditVendorName->ProfileNo() <= 0) {
        if (EditVendorName->text().trimmed().isEmpty())
            Refuse(EditVendorName, QStringLiteral("Vendor Name Is Missing."));
        return false;
    }
    // A partial ending such as "45" is refused, and blank passes.
    if (arc && EditEndTicketNo->text().toLongLong() > 0 && EditEndTicketNo->text().size() != 3)
        Refuse(EditEndTicketNo, QStringLiteral("Invalid Ending Ticket Number."));
    const QDate resubmit = EditReSubmitDate->Value();
    // The issue date itself is too early: for an invoice of 10 June, 10 June is refused and 11
    // June accepted. The date is cleared before the refusal.
    if (arc && resubmit.isValid() && resubmit <= IssueDate()) {
        EditReSubmitDate->SetValue(QDate());
        Refuse(EditReSubmitDate, QStringLiteral("Resubmit Date Must Be Later Than Invoice Issue Date."));
    }
    return true;
}

// Writes the widgets into the current row and posts it. Expects ValidateBooking to have passed,
// since it stores what it finds without checking again.
void TfmBookingDlg::SaveBooking()
{
    TClientDataSet &b = Booking();
    // A new or copied row is still being inserted and must not be switched to editing. Only a row
    // at rest needs it.
    if (b.State() == dsBrowse)
        b.Edit();
    const int submit = ComboBoxSubmitTo->currentIndex();
    // An index of -1, meaning no selection, is stored as the first code.
    F(b, "SubmitTo_LinkCode")->SetAsString(QString::fromLatin1(SubmitCodes[qMax(0, submit)]));
    const QString status = F(b, "ClientPayStatus_LinkCode")->AsString();
    // Adjustments and commission tracking have no client payment, so their status becomes "N"
    // unless voided. Switching back turns "N" into "O". Other states survive: a closed "C" stays
    // "C" under ARC.
    if (InvoiceType == QLatin1String("A") || submit == TBookingAmounts::SubmitCommTracking) {
        if (status != QLatin1String("V"))
            F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("N"));
    } else if (status == QLatin1String("N"))
        F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));

    // "YYZ/ORD/LAX" is stored as "YYZORDLAX", the form LoadBooking cuts into threes. The blanks of
    // unfilled mask positions are removed as well.
    QString itin = EditItinerary->text();
    itin.remove(u'/');
    itin.remove(u' ');
    SetText(F(b, "Itinerary"), itin.trimmed());
    SetText(F(b, "FlownCarrier"), StoredCarriers(EditFlownCarrier->text().toUpper()));
    if (ComboBoxTravelType->currentIndex() >= 0)
        F(b, "TravelType_LinkNo")
            ->SetAsInteger(TGlobalDefaults::Instance().SortedTravelTypeNoList.value(ComboBoxTravelType->currentIndex(), 1));
    SetText(F(b, "PassengerName"), ComboBoxPassenger->currentText());
    SetText(F(b, "PassengerDept"), EditPassengerDepartment->text());

    // Tickets.
    const bool arc = submit == TBookingAmounts::SubmitARC;
    const QString start = EditStartTicketNo->text();
    const qint64 startNo = start.toLongLong();
    const bool isNew = F(b, "BookingNo")->AsLargeInt() <= 0;
    // Prepares the number offered to the next booking when this one was changed, is new without an
    // offer, or used the offer. After ticket 4000000010 the next offer is 4000000011. The
    // comparison needs the stored number, so this has to come before the field is written.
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
            // Padded to ten digits, because LoadBooking takes the ending from the eighth digit on.
            F(b, "EndingTicketNo")->SetAsString(QStringLiteral("%1").arg(endNo, 10, 10, QLatin1Char('0')));
            // With a range the next offer must lie past its last ticket: an end of 4000000012
            // makes it 4000000013.
            DefaultTicketNo = endNo + 1;
        }
        SetText(F(b, "ValidAL"), EditValidAL->text().toUpper());
    } else {
        // Outside ARC the ticket fields are emptied in the row, even if a number the user typed is
        // still waiting in the hidden edit.
        F(b, "StartingTicketNo")->Clear();
        F(b, "EndingTicketNo")->Clear();
        F(b, "ValidAL")->Clear();
    }
    const qint64 orig = EditOriginalTicketNo->text().toLongLong();
    // Kept only for the types that show the field. A number left over from an earlier choice of
    // type is cleared.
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
    // Reverse of the mapping in LoadBooking. Adjustments store 4 plus the position, so "TAAD" at
    // position 2 becomes 6. The second entry is stored as 3 on a refund and as 2 otherwise.
    if (InvoiceType == QLatin1String("A"))
        F(b, "TicketType_LinkNo")->SetAsInteger(4 + qMax(0, type));
    else if (type == 1)
        F(b, "TicketType_LinkNo")->SetAsInteger(InvoiceType == QLatin1String("R") ? 3 : 2);
    else
        F(b, "TicketType_LinkNo")->SetAsInteger(1);
    SetText(F(b, "ClientRemarks"), ClientRemarksMemo->toPlainText());
    SetText(F(b, "VendorRemarks"), VendorRemarksMemo->toPlainText());
    SetText(F(b, "RecordLocator"), EditRecordLocator->text().toUpper());
    SetText(F(b, "FareCode"), EditFareCode->text().toUpper());
    SetDate(F(b, "FinalPayDate"), EditFinalPayDate->Value());
    SetCount(F(b, "NumberInParty"), EditNumberInParty->text());
    SetCount(F(b, "NumberOfRooms"), EditNumberOfRooms->text());
    SetText(F(b, "CarDesc"), EditDescription->text());
    SetText(F(b, "TicketDesig"), EditTicketDesig->text().toUpper());
    SetText(F(b, "TourCode"), EditTourCode->text().toUpper());
    // LoadBooking ticks the box for "1" alone. Unticked is stored as a blank character, not as
    // null.
    F(b, "ETicketInd")->SetAsString(CheckBoxETicket->isChecked() ? QStringLiteral("1") : QStringLiteral(" "));

    // Read once more so that figures which set off no calculation, such as the high and low fare,
    // are saved too.
    ReadAmounts();
    m_amounts.Save(b);
    // A number shown in full never goes back into the row: the stored one stays masked.
    if (fQuorvelCCNoDecrypt.isEmpty() || EditQuorvelCCNo->text() != fQuorvelCCNoDecrypt)
        SetText(F(b, "QuorvelCCNo"), EditQuorvelCCNo->text());
    // 0 or less means no host is chosen. The field is cleared only if it held one, which avoids a
    // needless change to the row.
    const qint64 host = ComboBoxHostCode->HostNo();
    if (host > 0)
        F(b, "HomeHost_LinkNo")->SetAsLargeInt(host);
    else if (!F(b, "HomeHost_LinkNo")->IsNull())
        F(b, "HomeHost_LinkNo")->Clear();
    DMInvoice->CheckDupeTicketNoOnPost = true;
    // If the post fails, the exception skips the lines below: m_saved stays unset, the old save
    // point stays valid, and the dialog remains open on the unsaved row.
    b.Post();
    fmBookingAgentFrame1->UpdateAgentTotals();
    // Taken after the post and the totals, so a later cancel keeps this booking and drops only
    // what follows.
    StartingSavePoint = b.SavePoint();
    m_saved = true;
}

// Sets visibility and locks from the row, the combos and the detail counts in one pass. It can be
// called again after whatever change, and new rules belong here and not in single handlers.
void TfmBookingDlg::UpdateControlStates()
{
    if (!DMInvoice)
        return;
    TClientDataSet &b = Booking();
    const bool arc = ComboBoxSubmitTo->currentIndex() == TBookingAmounts::SubmitARC;
    const bool closed = PeriodClosed();
    // This looks at the code stored in the row, while arc above looks at the combo. Picking Comm
    // Track therefore does not lift the locks of a closed period until the booking has been saved.
    const bool notC = F(b, "SubmitTo_LinkCode")->AsString() != QLatin1String("C");
    const bool clientClosed = F(b, "ClientPayStatus_LinkCode")->AsString() == QLatin1String("C");
    const bool vendorClosed = F(b, "VendorPayStatus_LinkCode")->AsString() == QLatin1String("C");
    const qint64 bookingNo = F(b, "BookingNo")->AsLargeInt();
    // Asked only for a booking that has a number. An unsaved one cannot have paid agents.
    const bool agentPaid = bookingNo > 0 && DMInvoice->CheckAgentPaid(bookingNo);
    const bool adjustment = InvoiceType == QLatin1String("A");
    LabelReSubmitDate->setText(arc ? QStringLiteral("Resubmit Date") : QStringLiteral("Date Payable"));
    ShowWithLabel(EditStartTicketNo, arc);
    ShowWithLabel(EditValidAL, arc);
    ShowWithLabel(EditEndTicketNo, arc && !adjustment);
    ShowWithLabel(ComboBoxTicketType, arc || !adjustment);
    const bool original = ComboBoxTicketType->currentIndex() > 0 || adjustment;
    ShowWithLabel(EditOriginalTicketNo, original);
    ViewOrigBookingButton->setVisible(original);
    ViewOrigBookingButton->setEnabled(original && Host && Host->CanShowInvoice());
    // One settled side is enough to fix Submit To: a closed period, a client or vendor payment, or
    // a paid agent.
    EnableWithLabel(ComboBoxSubmitTo, !closed && !clientClosed && !vendorClosed && !agentPaid);
    // Locked in a closed period if the stored code is not "C" or the vendor is paid. A closed
    // period with "C" and an open vendor still allows a change, and an open period does too.
    EnableWithLabel(ComboBoxTravelType, !(closed && notC) && !(closed && !notC && vendorClosed));
    BtnHistory->setVisible(bookingNo > 0);
    const bool payments = Host && Host->CanShowPayment();
    ClientPayStatusButton->setEnabled(payments && !F(b, "ClientPaymentNo")->IsNull());
    VendorPayStatusButton->setEnabled(payments && !F(b, "VendorPaymentNo")->IsNull());
    ShowWithLabel(QMReservationNo, !QMReservationNo->text().isEmpty());
    EditReSubmitDate->setEnabled(!vendorClosed);
    EditVendorName->setEnabled(!vendorClosed);
    // The button stays: on a locked vendor it shows the profile.
    VendorButton->setEnabled(true);
    ComboBoxTicketType->setEnabled(!vendorClosed && !(closed && notC));
    for (QLineEdit *e : {EditOriginalTicketNo, EditStartTicketNo, EditEndTicketNo})
        e->setReadOnly(vendorClosed);
    // A client payment alone does not lock commission, GST and QST. The stricter lock below adds
    // it for fares, markup and taxes.
    const bool commLocked = vendorClosed || (closed && notC) || agentPaid;
    for (QWidget *w : std::initializer_list<QWidget *>{EditCommission, EditCommRate, EditGSTAmt, EditGSTRate, EditQSTAmt,
                                                        EditQSTRate})
        w->setEnabled(!commLocked);
    const bool locked = vendorClosed || clientClosed || (closed && notC) || agentPaid;
    for (QWidget *w : std::initializer_list<QWidget *>{EditTotalFare, EditFaceValue, EditDiscount, EditDiscountRate})
        w->setEnabled(!locked);
    // With tax lines present the amounts come from their sum, so typing into the tax edits is
    // switched off until the lines are deleted.
    const bool taxLines = DMInvoice->TaxDetailCDS().RecordCount() > 0;
    for (int n = 0; n < 4; ++n) {
        EditTaxAmt[n]->setEnabled(!locked && !taxLines);
        EditTaxRate[n]->setEnabled(!locked && !taxLines);
    }
    EditClientGSTAmt->setEnabled(!locked && !taxLines);
    EditClientGSTRate->setEnabled(!locked && !taxLines);
    const TBookingAmountEdits &e = m_amounts.Edits;
    // One total can be edited only while taxes 2 to 4 and the client GST are zero. With tax 1 at
    // 12.00 and tax 2 at 3.00 it would be unclear how to split a new total, so it is locked.
    const bool oneTax =
        !locked && !taxLines && e.TaxAmt[1] == 0 && e.TaxAmt[2] == 0 && e.TaxAmt[3] == 0 && e.ClientGSTAmt == 0;
    EnableWithLabel(EditTotalTax, oneTax);
    EnableWithLabel(EditSingleTaxRate, oneTax);
    fmBookingTaxDetailsFrame1->SetTaxReadOnly(locked);
    // While there are segments, ApplySegmentsToHeader supplies these fields, and typed values
    // would be overwritten by the next change of a segment.
    const bool segments = DMInvoice->SegmentCDS().RecordCount() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{EditDepartDate, EditReturnDate, EditFlownCarrier, EditItinerary})
        EnableWithLabel(w, !segments);
}

// Derives dates, itinerary and carriers from the segments in row order. With no segments left the
// header keeps its last values and becomes editable again.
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
        // A connection is listed once: YYZ-ORD and ORD-LAX give YYZ/ORD/LAX. If the next leg
        // starts elsewhere, both cities appear: YYZ-ORD and MDW-LAX give YYZ/ORD/MDW/LAX.
        if (!from.isEmpty() && from != prevArrive)
            cities << from;
        if (!to.isEmpty())
            cities << to;
        prevArrive = to;
        carriers << F(s, "Airline")->AsString().toUpper();
        // Overwritten on each pass, so the last segment's arrival becomes the return date. If that
        // one has no date, the edit below keeps what it shows.
        ret = DateOf(F(s, "ArriveDateTime"));
    }
    // The loop moved the cursor the segment frame works on, so its row is selected again.
    if (keep > 0)
        s.SetRecNo(keep);
    if (depart.isValid())
        EditDepartDate->SetValue(depart);
    if (ret.isValid())
        EditReturnDate->SetValue(ret);
    EditItinerary->setText(cities.join(u'/'));
    EditFlownCarrier->setText(CarrierMask(carriers));
}

// Ignores the value passed and builds the caption from CaptionStr, the traveler and the travel
// type. Callers pass an empty string just to refresh it.
void TfmBookingDlg::SetWindowCaption(const QString &Value)
{
    Q_UNUSED(Value);
    if (!DMInvoice)
        return;
    const qint64 invoiceNo = F(*DMInvoice->MainQueryDataset(), "InvoiceNumber")->AsLargeInt();
    const QString traveler = ComboBoxPassenger->currentText();
    const QString travelType = ComboBoxTravelType->currentText();
    // Both placeholders are filled in one call, so a percent sign with a digit inside a traveler's
    // name is not taken for the second one. Without an invoice number the caption says
    // "Unassigned".
    TfmBaseKDVDlg::SetWindowCaption(
        invoiceNo != 0 ? CaptionStr.arg(traveler + QStringLiteral("  ") + travelType, QString::number(invoiceNo))
                       : CaptionStr.arg(traveler + u' ' + travelType, QStringLiteral("Unassigned")));
}

void TfmBookingDlg::BtnOKClick()
{
    // A declined question ends the step without an error, so success alone does not prove a save.
    // That is why m_saved is tested as well.
    const bool ok = ControlErrors::Run(this, [this] {
        if (ValidateBooking())
            SaveBooking();
    });
    if (ok && m_saved)
        accept();
    else {
        // Stays open with a result other than Accepted, so a later close still rolls back.
        setResult(0);
        raise();
    }
}

// Saves the booking on screen and goes on with another in the same dialog. If validation or the
// save stops, the load is skipped and the current booking stays as it is.
void TfmBookingDlg::SaveAndLoad(qint64 BookingNo, qint64 CopyBookingNo)
{
    ControlErrors::Run(this, [&] {
        if (!ValidateBooking())
            return;
        SaveBooking();
        LoadBooking(BookingNo, CopyBookingNo, nullptr, nullptr);
        FocusFirstField();
    });
}

void TfmBookingDlg::BtnNewBkClick()
{
    SaveAndLoad(-1, -1);
}

void TfmBookingDlg::BtnCopyBkClick()
{
    if (DMInvoice)
        SaveAndLoad(-1, F(Booking(), "BookingNo")->AsLargeInt());
}

// The dialog's own cursor comes before the one of the host. Null means there is nothing to step
// through, and both arrows stay off.
TClientDataSet *TfmBookingDlg::Cloned() const
{
    if (ClonedBookingCDS)
        return ClonedBookingCDS;
    return Host ? Host->ClonedBookingCDS() : nullptr;
}

// Finds the booking by walking the cursor, and so moves it. The result counts from 1. A row still
// being inserted, or one the cursor does not contain, gives 0.
int TfmBookingDlg::ClonedPosition() const
{
    TClientDataSet *c = Cloned();
    if (!c || !DMInvoice || Booking().State() == dsInsert)
        return 0;
    const qint64 current = F(Booking(), "BookingNo")->AsLargeInt();
    for (c->First(); !c->Eof(); c->Next())
        if (F(*c, "BookingNo")->AsLargeInt() == current)
            return c->RecNo();
    return 0;
}

// Saves, then moves By rows in the cloned cursor and loads the booking found there. A refused save
// leaves the dialog where it is.
void TfmBookingDlg::Step(int By)
{
    TClientDataSet *c = Cloned();
    if (!c || !DMInvoice)
        return;
    ControlErrors::Run(this, [&] {
        if (!ValidateBooking())
            return;
        SaveBooking();
        // Looked up after the save, because before it a new booking is still being inserted and
        // would give 0.
        const int at = ClonedPosition();
        if (at == 0) {
            // A booking the cursor does not hold: "<" goes to its last one.
            if (By > 0)
                return;
            c->Last();
        } else {
            // Sets the starting row explicitly, so the move does not depend on where the search
            // left the cursor.
            c->SetRecNo(at);
            if (By < 0)
                c->Prior();
            else
                c->Next();
        }
        LoadBooking(F(*c, "BookingNo")->AsLargeInt(), -1, nullptr, nullptr);
        FocusFirstField();
    });
}

void TfmBookingDlg::BtnPrevClick()
{
    Step(-1);
}

void TfmBookingDlg::BtnNextClick()
{
    Step(1);
}

// Submit To may be locked, in which case the travel type gets the focus. If both are locked the
// focus stays where it is.
void TfmBookingDlg::FocusFirstField()
{
    PageControlBooking->setCurrentIndex(TabGeneral);
    if (ComboBoxSubmitTo->isEnabled())
        ComboBoxSubmitTo->setFocus();
    else if (ComboBoxTravelType->isEnabled())
        ComboBoxTravelType->setFocus();
}

void TfmBookingDlg::showEvent(QShowEvent *Event)
{
    TfmBaseKDVDlg::showEvent(Event);
    FocusFirstField();
}

void TfmBookingDlg::BtnHistoryClick()
{
    if (!DMInvoice)
        return;
    const qint64 bookingNo = F(Booking(), "BookingNo")->AsLargeInt();
    ControlErrors::Run(this, [&] { ShowHistory(bookingNo); });
}

void TfmBookingDlg::Button3Click()
{
    // An empty code means nothing was picked, and the field keeps its value.
    const QString code = PickFareCode();
    if (!code.isEmpty())
        EditFareCode->setText(code.toUpper());
}

void TfmBookingDlg::ViewOrigBookingButtonClick()
{
    if (!DMInvoice || !Host || !Host->CanShowInvoice())
        return;
    ControlErrors::Run(this, [this] {
        // Both numbers are filled by the search. It uses the ticket number now in the edit, which
        // need not be saved yet, and nothing opens if no booking is found.
        qint64 invoiceNo = -1;
        qint64 bookingNo = -1;
        if (DMInvoice->FindOriginalBooking(EditOriginalTicketNo->text(), invoiceNo, bookingNo))
            Host->ShowInvoice(invoiceNo, bookingNo);
    });
}

// Opens the payment whose number is in the named field. A null field means there is no payment,
// and a host that cannot show payments makes this a no-op, the same conditions that disable the
// two buttons.
void TfmBookingDlg::ShowPaymentOf(const char *Field)
{
    if (!DMInvoice || !Host || !Host->CanShowPayment() || F(Booking(), Field)->IsNull())
        return;
    const qint64 paymentNo = F(Booking(), Field)->AsLargeInt();
    ControlErrors::Run(this, [&] { Host->ShowPayment(paymentNo); });
}

void TfmBookingDlg::ClientPayStatusButtonClick()
{
    ShowPaymentOf("ClientPaymentNo");
}

void TfmBookingDlg::VendorPayStatusButtonClick()
{
    ShowPaymentOf("VendorPaymentNo");
}

void TfmBookingDlg::BtnCancelClick()
{
    reject();
}

// Runs the rollback or keeps the changes, depending on the dialog's result. Cancel itself does
// nothing but reject, so dropping the changes happens here.
void TfmBookingDlg::FormClose()
{
    // Anything but OK drops every change since the booking was loaded or last posted.
    if (result() != QDialog::Accepted && DMInvoice) {
        // Going back to the save point also removes a new or copied row and detail rows added
        // since. The frames are then attached again, so they show the restored data and not the
        // dropped rows.
        Booking().SetSavePoint(StartingSavePoint);
        fmBookingAgentFrame1->SetDataset(&DMInvoice->AgentBkgCDS());
        fmBookingSegmentFrame1->SetDataset(&DMInvoice->SegmentCDS());
        FmBookingUDIDFrame1->SetDataset(&DMInvoice->UdidCDS());
        fmBookingTaxDetailsFrame1->SetDataset(&DMInvoice->TaxDetailCDS());
    }
    else if (result() == QDialog::Accepted)
        SessionRoutines::SetRegString(QStringLiteral("BookingTaxTab"), QString::number(PageControlTaxes->currentIndex()),
                                      true);
    // The number shown in full is forgotten on either way out.
    fQuorvelCCNoDecrypt.clear();
    TfmBaseKDVDlg::FormClose();
    if (Host)
        Host->ReactivateInvoiceDlg();
}

// Sets the enabled state of the menu entries from the selection, the clipboard and the row.
// ShowFullCreditCardNumber1Click uses it as its own check too.
void TfmBookingDlg::PopupMenu2Popup()
{
    const bool selected = EditQuorvelCCNo->hasSelectedText();
    Cut1->setEnabled(selected && !EditQuorvelCCNo->isReadOnly());
    Copy1->setEnabled(selected);
    Delete1->setEnabled(selected && !EditQuorvelCCNo->isReadOnly());
    Paste1->setEnabled(!EditQuorvelCCNo->isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    SelectAll1->setEnabled(!EditQuorvelCCNo->text().isEmpty());
    TClientDataSet *b = DMInvoice ? &Booking() : nullptr;
    // Offered only if the caller allows it, the row is marked "N", and the edit still shows
    // exactly the stored, non-empty text. Once the user has typed something else, showing the full
    // number would overwrite it.
    ShowFullCreditCardNumber1->setEnabled(
        b && EnableViewFullCCNo && F(*b, "CCDataMasked")->AsString() == QLatin1String("N") &&
        !F(*b, "QuorvelCCNo")->AsString().isEmpty() && EditQuorvelCCNo->text() == F(*b, "QuorvelCCNo")->AsString());
}

void TfmBookingDlg::ShowFullCreditCardNumber1Click()
{
    // The state is worked out again because the action may be triggered without the menu having
    // just been opened.
    PopupMenu2Popup();
    if (!ShowFullCreditCardNumber1->isEnabled())
        return;
    ControlErrors::Run(this, [this] {
        // The server checks the right and logs the view; the number is not kept elsewhere.
        const qint64 booking = F(Booking(), "BookingNo")->AsLargeInt();
        // Remembered before it is shown. EditQuorvelCCNoExit and SaveBooking recognize the full
        // number by comparing the edit with this copy.
        fQuorvelCCNoDecrypt = DMInvoice->DecryptCCNo(booking, booking);
        EditQuorvelCCNo->setText(fQuorvelCCNoDecrypt);
        // With the focus in the edit, leaving it is certain to send the focus-out event that takes
        // the number off the screen.
        EditQuorvelCCNo->setFocus();
    });
}

// Puts the stored text back if the full number is still there unchanged. A number typed over it
// stays in the edit and is saved as a new one. The copy is cleared in both cases.
void TfmBookingDlg::EditQuorvelCCNoExit()
{
    if (!DMInvoice)
        return;
    if (!fQuorvelCCNoDecrypt.isEmpty() && EditQuorvelCCNo->text() == fQuorvelCCNoDecrypt)
        EditQuorvelCCNo->setText(F(Booking(), "QuorvelCCNo")->AsString());
    fQuorvelCCNoDecrypt.clear();
}

// Watches three edits for focus changes and passes the events on to the base class, so their
// normal handling still takes place.
bool TfmBookingDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // The markup in place on entering is what a changed one replaces.
    if (Watched == EditDiscount && Event->type() == QEvent::FocusIn && !m_loading) {
        ReadAmounts();
        m_amounts.DiscountEntered();
    }
    if (Watched == EditItinerary && Event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, EditItinerary, &QLineEdit::selectAll);
    // Opening the edit's own context menu also takes the focus away. Without this exception the
    // full number would vanish as soon as the user opened the menu to copy it.
    if (Watched == EditQuorvelCCNo && Event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(Event)->reason() != Qt::PopupFocusReason)
        EditQuorvelCCNoExit();
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}

// Loads the profile for its name and puts both into the edit. The edit's change signal then leads
// to EditVendorNameValueChanged. Without a profile module, or if the profile cannot be loaded, the
// number is set with an empty name.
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
    // On a locked vendor the button opens the profile in use. Otherwise it lets the user pick
    // another one, and a pick that returns nothing leaves the vendor alone.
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
    // The typed name is offered for the new profile. -1 after a cancel leaves the edit as it is.
    const qint64 created = CreateProfile(QStringLiteral("V"), EditVendorName->text());
    if (created > 0)
        SetVendor(created);
}

void TfmBookingDlg::EditVendorNameDblClick()
{
    // Acts only on a locked vendor, just as VendorButtonClick opens the profile in that state.
    if (!EditVendorName->isEnabled() && EditVendorName->ProfileNo() > 0)
        OpenProfile(EditVendorName->ProfileNo(), 0);
}

// Fetches the vendor's default commission and airline code after a vendor is chosen. m_amounts
// decides whether a default is wanted at all and whether it may replace the present commission.
void TfmBookingDlg::EditVendorNameValueChanged()
{
    const qint64 vendorNo = EditVendorName->ProfileNo();
    if (m_loading || !DMInvoice || !DMProfile || vendorNo <= 0)
        return;
    ReadAmounts();
    const bool noAirline = EditValidAL->text().trimmed().isEmpty();
    if (!m_amounts.WantsVendorCommission(EditVendorName->isEnabled(), noAirline))
        return;
    // -1 stands for no rate, should the lookup find none. Only the inside rate is used below.
    qint32 inside = -1;
    qint32 outside = -1;
    QString interfaceId;
    DMProfile->GetRateInfo(vendorNo, -1, inside, outside, interfaceId);
    // Fills an empty airline only. setText also resets the modified mark, so EditValidALExit does
    // not look up a vendor for this code.
    if (noAirline)
        EditValidAL->setText(interfaceId.toUpper());
    // The rate is passed with the edit's enabled state, so a locked commission is known to the
    // calculation. The amounts and agents' shares are refreshed only if something was applied.
    if (m_amounts.ApplyVendorCommission(inside, EditCommission->isEnabled())) {
        ShowAmounts();
        fmBookingAgentFrame1->SetBookingCommission(m_amounts.Edits.Commission);
        fmBookingAgentFrame1->UpdateAgentTotals();
    }
}

void TfmBookingDlg::EditValidALExit()
{
    // Only once per change: Enter and losing the focus both finish the edit.
    if (!EditValidAL->isModified())
        return;
    // Reset by hand so that the second signal for the same edit finds nothing to do. It happens
    // before the lookup, whose question box takes the focus away and would finish the edit again.
    EditValidAL->setModified(false);
    const QString code = EditValidAL->text().trimmed().toUpper();
    // The airline leads to a vendor only under ARC and only while none is chosen. A vendor already
    // there is kept, even if the code does not belong to it.
    if (code.isEmpty() || !DMProfile || EditVendorName->ProfileNo() > 0 || !EditVendorName->isEnabled() ||
        ComboBoxSubmitTo->currentIndex() != TBookingAmounts::SubmitARC)
        return;
    qint64 vendorNo = DMProfile->FindProfileByID(code, QStringLiteral("V"), true);
    if (vendorNo <= 0) {
        if (!AskYesNo(QStringLiteral("No Matching Profile Found.  Do You Wish To Create A New Profile?")))
            return;
        // Reached only after the user agreed to create a profile. A cancelled form returns -1, and
        // the test below then leaves the vendor empty.
        vendorNo = CreateAirlineVendor(code);
    }
    if (vendorNo > 0)
        SetVendor(vendorNo);
}

void TfmBookingDlg::LoadPassengers()
{
    // Clearing the combo also wipes its edit text, so the traveler already entered is kept here
    // and put back at the end. The name need not be in the list.
    const QString typed = ComboBoxPassenger->currentText();
    ComboBoxPassenger->clear();
    // Remembered even for no client, so LoadBooking fills the list again only when the client
    // differs.
    m_listedClientNo = InvoiceClientNo;
    if (InvoiceClientNo > 0 && DMProfile) {
        // The travelers belong to the profile loaded last, so the client's profile has to be
        // loaded before they are read.
        DMProfile->LoadProfile(InvoiceClientNo, false);
        TClientDataSet &travelers = DMProfile->ProfilePassengerCDS();
        for (travelers.First(); !travelers.Eof(); travelers.Next())
            ComboBoxPassenger->addItem(F(travelers, "Name")->AsString());
    }
    ComboBoxPassenger->setEditText(typed);
}

// Takes over a new currency code and shows the converted amounts. An unchanged code is ignored, so
// just leaving the field does not recalculate.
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
    // Called directly, because the client is still the same and the test in LoadBooking would keep
    // the old list although travelers may have been changed in the profile.
    LoadPassengers();
}
