/*
 * Collects the settings for a run of finance charge invoices and starts it. The constructor checks
 * the invoice permission and builds the form, and FormShow fills in the starting values. Ok goes
 * through BtnOkClick to RunPass, which checks the entries, queries the client balances, counts the
 * clients that owe something, checks the invoice numbers and asks for confirmation. Only then is
 * the server told to create the invoices, and the window closes when that call has returned.
 */
#include "payments/ui/TfmFinanceCharge.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionPermissions.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TInvoiceHeaderCheck.h"
#include "payments/client/TDMLocalFinChg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace
{
constexpr int kDefaultBranchSetting = 38;
constexpr int kClientGroupType = 2;
} // namespace

TfmFinanceCharge::TfmFinanceCharge(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmFinanceCharge"));
    setWindowTitle(QStringLiteral("Finance Charges"));
    // Comes before any control is built: the check throws, so without permission the dialog never
    // comes into being and the caller has to catch the exception.
    FormCreateChecks();
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Each call takes the next grid row, so the order of the calls is the order on screen. The &
    // in a caption makes a shortcut key, which reaches the control through the label's buddy.
    auto add = [&](const char *Caption, QWidget *Control, const char *Name) {
        Control->setObjectName(QLatin1String(Name));
        auto *label = new QLabel(QString::fromLatin1(Caption), this);
        label->setBuddy(Control);
        grid->addWidget(label, row, 0);
        grid->addWidget(Control, row++, 1);
    };
    DateEditFrom = new TDateEdit(this);
    // Blank is allowed while the form is being filled in; RunPass refuses the pass if either date
    // is still missing.
    DateEditFrom->SetAllowBlank(true);
    add("&From", DateEditFrom, "DateEditFrom");
    DateEditTo = new TDateEdit(this);
    DateEditTo->SetAllowBlank(true);
    add("&To", DateEditTo, "DateEditTo");
    DateEditFrom->SetToDateControl(DateEditTo);
    ComboBoxTravelType = new QComboBox(this);
    add("Travel T&ype", ComboBoxTravelType, "ComboBoxTravelType");
    EditStartInvoiceNo = new TNumEdit(this);
    EditStartInvoiceNo->SetMin(1);
    EditStartInvoiceNo->SetMax(TInvoiceHeaderCheck::MaxInvoiceNumber);
    EditStartInvoiceNo->SetLeadZeros(false);
    EditStartInvoiceNo->SetAllowBlank(true);
    add("&Starting Invoice Number", EditStartInvoiceNo, "EditStartInvoiceNo");
    ComboBranch = new TQLXComboBranch(this);
    ComboBranch->SetAllowBlank(false);
    add("&Branch", ComboBranch, "ComboBranch");
    EditVendor = new TVKProfileEdit(this);
    EditVendor->ProfileTypes = prVendor;
    EditVendor->AllowNew = false;
    add("&Vendor", EditVendor, "EditVendor");
    EditFinanceRate = new TDecimalEdit(this);
    // With one decimal the edit's whole-number value counts tenths: 1.5 is held as 15, and RunPass
    // hands it on in that form.
    EditFinanceRate->SetDecimals(1);
    add("Finance &Rate", EditFinanceRate, "EditFinanceRate");
    DateEditInvoice = new TDateEdit(this);
    DateEditInvoice->SetAllowBlank(false);
    add("&Invoice Date", DateEditInvoice, "DateEditInvoice");
    ComboBoxClientGroup = new QComboBox(this);
    ComboBoxClientGroup->setEditable(true);
    ComboBoxClientGroup->lineEdit()->setMaxLength(128);
    // textEdited fires for typing but not for setText, so the correction does not trigger itself.
    // setText puts the cursor at the end, which is why its position is saved and restored;
    // otherwise typing in the middle of a name would jump.
    connect(ComboBoxClientGroup->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (Text != Text.toUpper()) {
            const int pos = ComboBoxClientGroup->lineEdit()->cursorPosition();
            ComboBoxClientGroup->lineEdit()->setText(Text.toUpper());
            ComboBoxClientGroup->lineEdit()->setCursorPosition(pos);
        }
    });
    // Dropping the list down reads the groups again.
    ComboBoxClientGroup->installEventFilter(this);
    add("Client Group", ComboBoxClientGroup, "ComboBoxClientGroup");
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    grid->addWidget(BtnOk, row, 0);
    grid->addWidget(BtnCancel, row, 1);
    connect(BtnOk, &QPushButton::clicked, this, &TfmFinanceCharge::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // RunPass puts its question through this function object, so the answer can be supplied
    // without a message box by assigning another one.
    Ask = [this](const QString &Text) {
        return QMessageBox::information(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    Created();
}

TfmFinanceCharge::~TfmFinanceCharge() = default;

void TfmFinanceCharge::FormCreateChecks()
{
    // Levels 0 and 3 are refused; any other level may go on.
    const int level = TSessionPermissions::Read(m_connection).InvoicePermissions;
    if (level == 0 || level == 3)
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Invoices"));
}

void TfmFinanceCharge::FormShow()
{
    const TGlobalDefaults &d = TGlobalDefaults::Instance();
    ComboBoxTravelType->clear();
    // The two lists run in parallel, name and number at the same index. A name without a number
    // gets -1 as its data.
    for (int i = 0; i < d.SortedTravelTypeList.size(); ++i)
        ComboBoxTravelType->addItem(d.SortedTravelTypeList.at(i),
                                    i < d.SortedTravelTypeNoList.size() ? d.SortedTravelTypeNoList.at(i) : -1);
    ComboBoxTravelType->setCurrentIndex(ComboBoxTravelType->count() > 0 ? 0 : -1);
    EditFinanceRate->SetValue(0);
    DateEditInvoice->SetValue(QDate::currentDate());
    ControlErrors::Run(this, [this] {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
        bool ok = false;
        // The setting is text. A missing, unreadable or negative value ends as -1, while "12"
        // selects branch 12.
        const int branch = settings->GetGlobalSetting(1, kDefaultBranchSetting, QStringLiteral("-1")).toInt(&ok);
        ComboBranch->SetBranchNo(ok && branch >= 0 ? branch : -1);
    });
}

void TfmFinanceCharge::ComboBoxClientGroupDropDown()
{
    // Refilling the list would lose what the user typed, so the text is saved here and put back at
    // the end.
    const QString text = ComboBoxClientGroup->currentText();
    const QSignalBlocker block(ComboBoxClientGroup);
    ComboBoxClientGroup->clear();
    ComboBoxClientGroup->addItems(TGlobalDefaults::Instance().GroupNames(kClientGroupType));
    // Adding items to an empty combo box selects the first one. The selection is removed so that
    // the restored text stands alone and no group is picked by accident.
    ComboBoxClientGroup->setCurrentIndex(-1);
    ComboBoxClientGroup->setEditText(text);
}

bool TfmFinanceCharge::eventFilter(QObject *Watched, QEvent *Event)
{
    // The list is refilled on the press, before the combo box handles it. The event is then passed
    // on, so the list still opens.
    if (Watched == ComboBoxClientGroup && Event->type() == QEvent::MouseButtonPress)
        ComboBoxClientGroupDropDown();
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}

void TfmFinanceCharge::BtnOkClick()
{
    // Every refusal leaves the window open with its entries.
    ControlErrors::Run(this, [this] { RunPass(); });
}

// Entries are checked first, so a missing one is reported before the query runs. Each refusal is
// an exception that ends the pass; BtnOkClick runs it under ControlErrors.
void TfmFinanceCharge::RunPass()
{
    const QDate from = DateEditFrom->Value();
    const QDate to = DateEditTo->Value();
    if (!from.isValid() || !to.isValid())
        throw Exception(QStringLiteral("Invalid Date Range."));
    const qint64 start = EditStartInvoiceNo->Value();
    // Zero is what counts as no number entered.
    if (start == 0)
        throw Exception(QStringLiteral("Starting Invoice No must be specified"));
    const qint64 vendor = EditVendor->ProfileNo();
    if (vendor <= 0)
        throw Exception(QStringLiteral("Vendor Name Is Missing."));
    const qint64 rate = EditFinanceRate->Value();
    if (rate == 0)
        throw Exception(QStringLiteral("Finance Rate must be specified"));
    const QDate invoiceDate = DateEditInvoice->Value();
    const QDate eop = TSessionValues::Current().GetEOPDate();
    // The end-of-period date itself belongs to the closed period: with 31 January, an invoice
    // dated 31 January is refused and one dated 1 February passes. Without a valid end-of-period
    // date this check is skipped.
    if (eop.isValid() && eop >= invoiceDate)
        throw Exception(QStringLiteral("Finance Charge Invoice Date Cannot Be In A Closed Period"));

    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFinChg>(m_connection);
    const QString group = ComboBoxClientGroup->currentText().trimmed().toUpper();
    dm->PrepareQuery();
    // The group parameter is set only when a group was entered, and like the dates it goes in
    // between PrepareQuery and RunQuery.
    if (!group.isEmpty())
        dm->ParamByName(QStringLiteral("ClientGroup")).SetValue(group);
    dm->ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime(0, 0)));
    dm->ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime(0, 0)));
    dm->RunQuery();
    TClientDataSet &ds = *dm->MainQueryDataset();
    if (ds.IsEmpty())
        throw Exception(QStringLiteral("No Client Balances found"));
    // The rows come by client, so a client's balance is the sum of its run.
    int clients = 0;
    qint64 client = 0;
    qint64 balance = 0;
    // Marks that a first row has been read. The client number alone could not show this, because
    // its starting value 0 might also occur in the data.
    bool any = false;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const qint64 no = ds.FieldByName(QStringLiteral("Client_LinkNo"))->AsLargeInt();
        // A new client number closes the previous run, which counts only if its sum is above zero.
        // Rows of 500 and -500 for client 7 and 300 for client 9 give one invoice: client 7 sums
        // to 0 and is left out.
        if (any && no != client) {
            clients += balance > 0 ? 1 : 0;
            balance = 0;
        }
        any = true;
        client = no;
        balance += ds.FieldByName(QStringLiteral("Balance"))->AsLargeInt();
    }
    // No row follows the last client to close its run, so it is counted here.
    clients += any && balance > 0 ? 1 : 0;
    const qint32 branch = static_cast<qint32>(ComboBranch->BranchNo());
    // The number range depends on how many invoices are due, so it can be checked only after the
    // count, and it is checked before the user is asked.
    dm->CheckInvoiceNumberRange(branch, start, clients);
    // Answering No returns without accept(), so the window stays open with its entries.
    if (!Ask(QStringLiteral("%1 Finance Charge Invoices will be created.  Continue?").arg(clients)))
        return;
    // An empty travel type list has no current data, which converts to 0.
    const qint32 travelType = ComboBoxTravelType->currentData().toInt();
    // The server makes every invoice of the pass or none.
    dm->CreateFinanceCharges(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)), group, branch,
                             start, vendor, static_cast<qint32>(rate), travelType,
                             QDateTime(invoiceDate, QTime(0, 0)));
    accept();
}

// Makes the dialog available as a shell action under its class name. Construction is caught
// separately because the permission check throws there; the message is shown and no window opens.
// The pointer is declared outside the try block so the dialog lives on for exec().
VESKO_REGISTER_SHELL_ACTION(TfmFinanceCharge, QStringLiteral("TfmFinanceCharge"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmFinanceCharge> dlg;
    try {
        dlg = std::make_unique<TfmFinanceCharge>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
