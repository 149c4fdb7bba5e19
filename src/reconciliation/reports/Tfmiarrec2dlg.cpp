/*
 * Shows the exceptions between an IAR file and the bookings in a window next to the payment dialog
 * that opened it, and leads from a listed ticket to its booking. Query runs the comparison in the
 * data module, copies the exceptions to the list and then checks that the file belongs to the ARC
 * number and period given at construction. FindTicket works from the selected row, looking first
 * in the payment dialog and then in an invoice query. The button handlers wrap both, since Query
 * signals a mismatch by throwing.
 */
#include "reconciliation/reports/Tfmiarrec2dlg.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "framework/client/TDMAppServerClient.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalIARReconciliation.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace
{
QPushButton *Button(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    return b;
}

QCheckBox *Box(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *b = new QCheckBox(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    return b;
}
} // namespace

// Opened by the payment dialog: "ARCNo", "ARCFrom", "ARCTo" and "PaymentDlg".
VESKO_REGISTER_SHELL_ACTION(Tfmiarrec2dlg, QStringLiteral("Tfmiarrec2dlg"), [](QWidget *Owner, const QVariantMap &Args) {
    // A missing argument or an object of another class gives null here, and the dialog still
    // works: FindTicket then goes straight to the invoice query.
    auto *payment = qobject_cast<TfmPaymentDlg *>(Args.value(QStringLiteral("PaymentDlg")).value<QObject *>());
    auto *dlg = new Tfmiarrec2dlg(Args.value(QStringLiteral("ARCNo")).toInt(), Args.value(QStringLiteral("ARCFrom")).toDate(),
                                  Args.value(QStringLiteral("ARCTo")).toDate(), payment, Owner);
    // No pointer to the dialog is kept, so it has to delete itself when closed; OK closes it as
    // well.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
})

Tfmiarrec2dlg::Tfmiarrec2dlg(int ARCNo, const QDate &ARCFrom, const QDate &ARCTo, TfmPaymentDlg *PaymentDlg,
                             QWidget *Owner)
    : TfmBaseKDVDlg(Owner, false), m_arcNo(ARCNo), m_from(ARCFrom), m_to(ARCTo), m_payment(PaymentDlg)
{
    setWindowTitle(QStringLiteral("IAR Reconciliation"));
    auto *grid = new QGridLayout(this);
    BtnIARFile = Button(this, "BtnIARFile", QStringLiteral("IAR Filename"));
    EditIARFile = new QLineEdit(this);
    EditIARFile->setObjectName(QStringLiteral("EditIARFile"));
    grid->addWidget(BtnIARFile, 0, 0);
    grid->addWidget(EditIARFile, 0, 1, 1, 3);
    CheckBoxIgnoreValid = Box(this, "CheckBoxIgnoreValid", QStringLiteral("Ignore VESKO Voids That Are Valid In IAR (Dupes)"));
    CheckBoxIgnoreMissing =
        Box(this, "CheckBoxIgnoreMissing", QStringLiteral("Ignore VESKO Voids That Are Missing In IAR (Spoiled)"));
    grid->addWidget(CheckBoxIgnoreValid, 1, 0, 1, 4);
    grid->addWidget(CheckBoxIgnoreMissing, 2, 0, 1, 4);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    // The column order matters elsewhere: Query fills the rows in this order, and FindTicket reads
    // the ticket from column 1.
    ListView->setHeaderLabels({QStringLiteral("Invoice Number"), QStringLiteral("Ticket Number"),
                               QStringLiteral("Exception Msg")});
    grid->addWidget(ListView, 3, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    BtnQuery = Button(this, "BtnQuery", QStringLiteral("Query"));
    BtnFindTicket = Button(this, "BtnFindTicket", QStringLiteral("Find Ticket"));
    CheckBoxStayOnTop = Box(this, "CheckBoxStayOnTop", QStringLiteral("Stay On Top"));
    BtnOK = Button(this, "BtnOK", QStringLiteral("OK"));
    for (QWidget *w : {static_cast<QWidget *>(BtnQuery), static_cast<QWidget *>(BtnFindTicket),
                       static_cast<QWidget *>(CheckBoxStayOnTop), static_cast<QWidget *>(BtnOK)})
        buttons->addWidget(w);
    grid->addLayout(buttons, 4, 0, 1, 4);
    resize(640, 420);

    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalIARReconciliation>(TDMAppServerClient::ProcessConnection());
    // Held as a replaceable callable. FindTicket tests it before calling, so it may also be empty.
    OpenInvoiceQuery = [this](const QString &TicketNo) {
        TShellActions::Run(QStringLiteral("TfmInvoiceQueryDlg"), this,
                           {{QStringLiteral("AdvancedTab"), true},
                            {QStringLiteral("TicketNo"), TicketNo},
                            {QStringLiteral("BookingView"), true},
                            {QStringLiteral("RunQuery"), true},
                            {QStringLiteral("TitleSuffix"), QStringLiteral(": Find Ticket ") + TicketNo}});
    };
    connect(BtnIARFile, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("IAR Filename"), EditIARFile->text(),
                                                          QStringLiteral("All Files (*)"));
        // Cancelling the file dialog returns an empty string, and the name entered before is then
        // kept.
        if (!name.isEmpty())
            EditIARFile->setText(name);
    });
    connect(BtnQuery, &QPushButton::clicked, this, &Tfmiarrec2dlg::BtnQueryClick);
    connect(BtnFindTicket, &QPushButton::clicked, this, &Tfmiarrec2dlg::BtnFindTicketClick);
    connect(CheckBoxStayOnTop, &QCheckBox::clicked, this, &Tfmiarrec2dlg::CheckBoxStayOnTopClick);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::close);
}

Tfmiarrec2dlg::~Tfmiarrec2dlg() = default;

void Tfmiarrec2dlg::Query()
{
    // Cleared before the comparison, so if that throws, no rows of an earlier file are left to be
    // taken for the new one.
    ListView->clear();
    // Null dates impose no period. The one the module ends up with is compared with the expected
    // one below.
    m_dm->GenerateIARRec(QDate(), QDate(), EditIARFile->text().trimmed(), CheckBoxIgnoreValid->isChecked(),
                         CheckBoxIgnoreMissing->isChecked());
    TClientDataSet &rows = m_dm->IARExceptionCDS();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // An exception without an invoice has 0 here and shows an empty cell instead of a zero.
        const qint64 invoice = rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt();
        // The item adds itself to the list and is owned by it, so the pointer need not be kept.
        new QTreeWidgetItem(ListView, {invoice ? QString::number(invoice) : QString(),
                                       rows.FieldByName(QStringLiteral("TicketNo"))->AsString(),
                                       rows.FieldByName(QStringLiteral("Exception"))->AsString()});
    }
    // The loop leaves the cursor behind the last row, so it is put back to the start.
    rows.First();
    // The list stays for the user to see what the file holds.
    if (m_dm->ARCNo != m_arcNo)
        throw Exception(QStringLiteral("ARC Number does not match"));
    // Both ends must match exactly: with 1 to 7 June expected, a period of 1 to 8 June is refused
    // although it starts on the same day. A wrong ARC number is reported first, so this is reached
    // only when the number fits.
    if (m_dm->StartDate != m_from || m_dm->EndDate != m_to)
        throw Exception(QStringLiteral("ARC Period Dates do not match"));
}

bool Tfmiarrec2dlg::FindTicket()
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    // False means there was nothing to look for: no single selected row, or a row without a ticket
    // number. True means only that the search was handed on, not that a booking was found.
    if (selected.size() != 1 || selected.first()->text(1).isEmpty())
        return false;
    const QString ticket = selected.first()->text(1);
    // A booking in the open payment dialog wins, and that window is brought forward. The invoice
    // query opens only when there is no payment dialog or it does not have the ticket.
    if (m_payment && m_payment->FindBooking(ticket, QString())) {
        m_payment->raise();
        m_payment->activateWindow();
        return true;
    }
    if (OpenInvoiceQuery)
        OpenInvoiceQuery(ticket);
    return true;
}

void Tfmiarrec2dlg::BtnQueryClick()
{
    // Query throws on a mismatch, and Qt does not support exceptions that leave a slot, so the
    // call goes through ControlErrors::Run.
    ControlErrors::Run(this, [this] { Query(); });
}

void Tfmiarrec2dlg::BtnFindTicketClick()
{
    // The result is dropped, so a click without a usable selection does nothing.
    ControlErrors::Run(this, [this] { FindTicket(); });
}

void Tfmiarrec2dlg::CheckBoxStayOnTopClick()
{
    // Must be read before the flag changes, as the window is hidden afterwards. A window that was
    // not yet shown stays hidden.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, CheckBoxStayOnTop->isChecked());
    // Changing the flag hides the window.
    if (visible)
        show();
}
