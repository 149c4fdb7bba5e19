/*
 * Records spoiled tickets as one invoice with a booking per ticket. The user fills the invoice
 * head, adds ticket numbers to a one-column grid, and OK saves everything in a single transaction
 * through SaveSpoiledTickets. The grid is the only store of the tickets: its last row is the blank
 * one Add writes to, and Tickets() reads it back without the blanks. After a save the dialog
 * closes, or ClearEntries readies it for the next invoice when the check box is set.
 */
#include "invoices/ui/TSpoiledForm.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TInvoiceHeaderCheck.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
constexpr int kDefaultBranchSetting = 38;
// Spoiled stock is booked to these profiles, which the database set-up provides.
constexpr qint64 kSpoiledClientNo = 1;
constexpr qint64 kSpoiledVendorNo = 2;
// A ticket number must have all of these digits. The validator's pattern repeats the 10, so both
// have to change together.
constexpr int kTicketDigits = 10;
} // namespace

TSpoiledForm::TSpoiledForm(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseDlg(Owner, true), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("SpoiledForm"));
    setWindowTitle(QStringLiteral("Spoiled Invoice/Tickets"));
    ShowInformation = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    AskYesNo = [this](const QString &Text) {
        // Closing the box without an answer counts as No.
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto *layout = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    EditInvoiceNumber = named(new TNumEdit(this), "EditInvoiceNumber");
    EditInvoiceNumber->SetMin(0);
    EditInvoiceNumber->SetMax(TInvoiceHeaderCheck::MaxInvoiceNumber);
    EditInvoiceNumber->SetAllowBlank(true);
    EditInvoiceNumber->SetBlankZero(true);
    EditBranch = named(new TQLXComboBranch(this), "EditBranch");
    EditIssueDate = named(new TDateEdit(this), "EditIssueDate");
    EditIssueDate->SetAllowBlank(true);
    EditARCNo = named(new TQLXComboARCNo(this), "EditARCNo");
    EditARCNo->SetAllowBlank(true);
    int row = 0;
    // The order of this table is the order of the rows on screen.
    for (auto [caption, edit] : {std::pair<const char *, QWidget *>{"Invoice Number", EditInvoiceNumber},
                                 {"Branch", EditBranch},
                                 {"Issue Date", EditIssueDate},
                                 {"ARC No", EditARCNo}}) {
        auto *label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(edit);
        head->addWidget(label, row, 0);
        head->addWidget(edit, row++, 1);
    }
    layout->addLayout(head);

    auto *group = named(new QGroupBox(QStringLiteral("Booking Info "), this), "GroupBox1");
    auto *g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Ticket Number"), group), 0, 0);
    EditStartTicketNo = named(new QLineEdit(group), "EditStartTicketNo");
    EditStartTicketNo->setMaxLength(kTicketDigits);
    EditStartTicketNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), EditStartTicketNo));
    g->addWidget(EditStartTicketNo, 0, 1);
    BtnAdd = named(new QPushButton(QStringLiteral("&Add"), group), "BtnAdd");
    BtnUpdate = named(new QPushButton(QStringLiteral("&Update"), group), "BtnUpdate");
    g->addWidget(BtnAdd, 0, 2);
    g->addWidget(BtnUpdate, 0, 3);
    StringGrid1 = named(new QTableWidget(1, 1, group), "StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    g->addWidget(StringGrid1, 1, 0, 1, 3);
    BtnAgentDelete = named(new QPushButton(QStringLiteral("Delete"), group), "BtnAgentDelete");
    g->addWidget(BtnAgentDelete, 1, 3, Qt::AlignTop);
    layout->addWidget(group);

    CheckBox1 = named(new QCheckBox(QStringLiteral("Continue Entering Spoiled Invoices"), this), "CheckBox1");
    layout->addWidget(CheckBox1);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    BtnHelp = named(new QPushButton(QStringLiteral("Help"), this), "BtnHelp");
    buttons.Row->addWidget(BtnHelp);
    layout->addLayout(buttons.Row);

    BtnAdd->setEnabled(false);
    BtnUpdate->setEnabled(false);
    BtnAgentDelete->setEnabled(false);
    // Both buttons wait for the first typed digit; text set or cleared by code does not raise
    // textEdited.
    connect(EditStartTicketNo, &QLineEdit::textEdited, this, [this] {
        BtnAdd->setEnabled(true);
        BtnUpdate->setEnabled(true);
    });
    connect(EditInvoiceNumber, &QLineEdit::textEdited, this, [this] { Change = true; });
    connect(EditIssueDate, &QLineEdit::textEdited, this, [this] { Change = true; });
    // Choosing a branch replaces the ARC number with that branch's default, even one picked by
    // hand before. activated comes from the user only, so FormCreate has to set the default
    // itself.
    connect(EditBranch, qOverload<int>(&QComboBox::activated), this,
            [this] { EditARCNo->SetARCNo(EditBranch->DefaultARCNo()); });
    connect(BtnAdd, &QPushButton::clicked, this, &TSpoiledForm::BtnAddClick);
    connect(BtnUpdate, &QPushButton::clicked, this, &TSpoiledForm::BtnUpdateClick);
    connect(BtnAgentDelete, &QPushButton::clicked, this, &TSpoiledForm::BtnAgentDeleteClick);
    connect(BtnOK, &QPushButton::clicked, this, &TSpoiledForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TSpoiledForm::BtnCancelClick);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { SessionFormRoutines::ShowHelp(this); });
    // Stays last: FormCreate fills the edits and the grid, which have to exist by then.
    Created();
}

void TSpoiledForm::FormCreate()
{
    TfmBaseDlg::FormCreate();
    EditIssueDate->SetValue(QDate::currentDate());
    // The default branch is a convenience, so an error while reading it is handled here and the
    // form still opens.
    ControlErrors::Run(this, [this] {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
        bool ok = false;
        // The fallback text "-1" parses as a number but fails the range check, so a missing
        // setting leaves the branch as it was. Text that is not a number does the same through ok.
        const int branch = settings->GetGlobalSetting(1, kDefaultBranchSetting, QStringLiteral("-1")).toInt(&ok);
        if (ok && branch >= 0)
            EditBranch->SetBranchNo(branch);
        EditARCNo->SetARCNo(EditBranch->DefaultARCNo());
    });
    // The values filled in above are not the user's edits, so Cancel must not ask about them.
    Change = false;
    StringGrid1->setRowCount(1);
    StringGrid1->setItem(0, 0, new QTableWidgetItem);
}

QStringList TSpoiledForm::Tickets() const
{
    QStringList result;
    // item() is null for a cell never set, and blank cells are the input row at the end or deleted
    // tickets. Order follows the grid and becomes the booking order when saved.
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (QTableWidgetItem *item = StringGrid1->item(r, 0); item && !item->text().isEmpty())
            result << item->text();
    return result;
}

void TSpoiledForm::AddOrUpdateTicket(bool Add)
{
    const QString ticket = EditStartTicketNo->text().trimmed();
    // The edit allows at most ten characters, so this leaves exactly ten digits: 123456789 is
    // refused, 0123456789 is taken.
    if (ticket.size() < kTicketDigits) {
        ShowInformation(QStringLiteral("Invalid Ticket Number."));
        EditStartTicketNo->setFocus();
        return;
    }
    const QString padded = Misc::ZeroPad(ticket, kTicketDigits);
    // Add writes to the blank last row and then appends a new one. With two tickets the grid has
    // three rows; the third ticket goes into row 2 and the grid grows to four.
    int row = Add ? StringGrid1->rowCount() - 1 : StringGrid1->currentRow();
    if (row < 0)
        row = StringGrid1->rowCount() - 1;
    StringGrid1->setItem(row, 0, new QTableWidgetItem(padded));
    if (Add) {
        StringGrid1->setRowCount(StringGrid1->rowCount() + 1);
        StringGrid1->setItem(StringGrid1->rowCount() - 1, 0, new QTableWidgetItem);
    }
    BtnAgentDelete->setEnabled(true);
    EditStartTicketNo->clear();
}

void TSpoiledForm::BtnAddClick() { AddOrUpdateTicket(true); }
void TSpoiledForm::BtnUpdateClick() { AddOrUpdateTicket(false); }

void TSpoiledForm::BtnAgentDeleteClick()
{
    // Only the cell is blanked; the row stays and the others keep their positions. Tickets() skips
    // it, so the deleted number is not saved.
    const int row = StringGrid1->currentRow();
    if (row >= 0)
        StringGrid1->setItem(row, 0, new QTableWidgetItem);
}

void TSpoiledForm::SaveSpoiledTickets()
{
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(m_connection);
    // The invoice and its bookings are saved together or not at all, so a failure at the third
    // ticket leaves no invoice with two bookings behind.
    inv->StartTransaction();
    try {
        qint64 recNo = -1;
        qint64 number = EditInvoiceNumber->Value();
        // An ARC number of 0 or less is passed on as -1.
        const qint64 arc = EditARCNo->ARCNo();
        inv->InsertInvoice(recNo, kSpoiledClientNo, QDateTime(EditIssueDate->Value(), QTime(0, 0)),
                           qint32(EditBranch->BranchNo()), QString(), QString(), QString(), qint32(arc > 0 ? arc : -1),
                           QStringLiteral("V"), QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
        // Bookings are numbered from 0 in grid order. Without tickets the loop does not run and
        // the invoice is saved with no booking.
        qint64 index = 0;
        for (const QString &ticket : Tickets()) {
            qint64 booking = -1;
            inv->InsertBookingBasic(booking, index++, -1, kSpoiledVendorNo, 0, 0, 0, 0, 0, 1, 1, ticket, QString(),
                                    QStringLiteral("A"), QStringLiteral("V"), QStringLiteral("V"));
            // InsertBookingBasic is given no value for this field, so it is set on the booking's
            // record right after the insert, while the transaction is still open.
            TClientDataSet &b = inv->BookingCDS();
            b.Edit();
            b.FieldByName(QStringLiteral("Inter_LinkCode"))->SetAsString(QStringLiteral("D"));
            b.Post();
        }
        inv->CommitTransaction();
    } catch (...) {
        // The failure may have come from the commit itself, so the rollback is done only while a
        // transaction is still open.
        if (inv->InTransaction())
            inv->RollbackTransaction();
        // Passed on so that BtnOKClick learns of the failure and keeps the dialog and its entries.
        throw;
    }
}

void TSpoiledForm::ClearEntries()
{
    // Branch, issue date and ARC number stay, as the next spoiled invoice often shares them; only
    // the number and the tickets are emptied.
    Change = false;
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    StringGrid1->setItem(0, 0, new QTableWidgetItem);
    EditInvoiceNumber->clear();
    BtnAgentDelete->setEnabled(false);
}

void TSpoiledForm::BtnOKClick()
{
    // The date edit accepts a blank, but the invoice is stored with a date, so it is required here
    // before anything is written.
    if (!EditIssueDate->Value().isValid()) {
        ShowInformation(QStringLiteral("Issue Date Is Missing."));
        return;
    }
    // Run returns false when the save failed. Returning here keeps the entries for another try,
    // whereas clearing or closing would lose them.
    if (!ControlErrors::Run(this, [this] { SaveSpoiledTickets(); }))
        return;
    if (CheckBox1->isChecked())
        ClearEntries();
    else
        accept();
}

void TSpoiledForm::BtnCancelClick()
{
    // Without a change the dialog closes unasked; with one, any answer but Yes keeps it open.
    if (Change && !AskYesNo(QStringLiteral("Do You Want To Abandon Changes?")))
        return;
    reject();
}

// Opened from the shell the dialog gets no connection, so it works on the process's own. It is
// modal and lives only as long as exec().
VESKO_REGISTER_SHELL_ACTION(TSpoiledForm, QStringLiteral("TSpoiledForm"), [](QWidget *Owner, const QVariantMap &) {
    TSpoiledForm dlg(Owner);
    dlg.exec();
})
