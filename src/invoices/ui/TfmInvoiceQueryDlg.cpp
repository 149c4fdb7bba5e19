/*
 * Searches invoices by a wide set of criteria and lists the rows either by invoice or by booking,
 * each view with its own data module, columns and layout. PrepareQuery turns the edits into
 * parameters of the current module, and toggling the view swaps module and columns under one list.
 * The row commands first place the dataset on the selected row, then open, copy, refund, void or
 * print through replaceable function members. A global modify leaves a result for the records it
 * handled, which drives the result tabs and tips. The free functions run the same dialog as a
 * modal picker, and a shell action opens it by name.
 */
#include "invoices/ui/TfmInvoiceQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TKDVWindowList.h"
#include "controls/TPickTypeForm.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TScrollBox.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalBookingQuery.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "invoices/ui/TInvoiceUserRights.h"
#include "invoices/ui/TfmInvoiceBookingGlobalModifyDlg.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "invoices/ui/TfmVoidInvDlg.h"
#include "invoices/ui/reports/TfmInvoicePrintDlg.h"
#include "platform/Exception.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/BranchGroupCombo.h"
#include "setup/ui/TfmAddModifyCityCodeDlg.h"
#include "setup/ui/TfmAddModifyGroups.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTabBar>
#include <QToolTip>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const int kInvoiceGroupType = 5;
const int kClientGroupType = 2;
const int kVendorGroupType = 4;
// One letter for each entry of ComboInvoiceType after "All", in the same order. PrepareQuery
// indexes it with the combo position less one, so Refund at position 2 gives "R". Reordering the
// combo without this string would query the wrong type.
const QString kTypeLetters = QStringLiteral("SRAV");

// The position in this list is what PrepareQuery sends as the compare mode, so the order is part
// of the contract with the query. Reset picks "Starting With" by its position 5, and
// kTicketConfirmCompare refers to positions 1, 5 and 6. A new entry is best added at the end.
QStringList CompareItems()
{
    return {QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"), QStringLiteral("Is Blank"),
            QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"), QStringLiteral("Contains"),
            QStringLiteral("In"), QStringLiteral("Not In")};
}

// Listens to textEdited, which Qt emits for typing but not for setText, so the setText inside does
// not call the handler again. For the same reason text set by code is not converted, and callers
// such as the city buttons convert it themselves. The cursor is put back because setText moves it
// to the end, which would spoil typing in the middle of a word.
void UpperCase(QLineEdit *Edit)
{
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, [Edit](const QString &Text) {
        if (Text != Text.toUpper()) {
            const int at = Edit->cursorPosition();
            Edit->setText(Text.toUpper());
            Edit->setCursorPosition(at);
        }
    });
}

QString TypeText(const QString &Code)
{
    static const QHash<QString, QString> names{{QStringLiteral("S"), QStringLiteral("Sale")},
                                               {QStringLiteral("R"), QStringLiteral("Refund")},
                                               {QStringLiteral("A"), QStringLiteral("Adjustment")},
                                               {QStringLiteral("V"), QStringLiteral("Voucher")}};
    // An unknown code is shown as it is instead of as a blank cell, because the code is also the
    // fallback value. SubmitToText and StatusText work the same way.
    return names.value(Code, Code);
}

QString SubmitToText(const QString &Code)
{
    static const QHash<QString, QString> names{{QStringLiteral("A"), QStringLiteral("Settlement Plan")},
                                               {QStringLiteral("S"), QStringLiteral("Supplier")},
                                               {QStringLiteral("C"), QStringLiteral("Commission Tracking")}};
    return names.value(Code, Code);
}

QString TravelTypeText(const QString &No)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    // The number list and the text list run in parallel, so the position found in one is used in
    // the other. The size check covers a text list shorter than the number list, and a number not
    // found shows as the raw text passed in.
    const int at = int(g.SortedTravelTypeNoList.indexOf(No.toInt()));
    return at >= 0 && at < g.SortedTravelTypeList.size() ? g.SortedTravelTypeList.at(at) : No;
}

QString StatusText(const QString &Code)
{
    static const QHash<QString, QString> names{{QStringLiteral("O"), QStringLiteral("Open")},
                                               {QStringLiteral("C"), QStringLiteral("Closed")},
                                               {QStringLiteral("V"), QStringLiteral("Voided")},
                                               {QStringLiteral("N"), QStringLiteral("N/A")}};
    return names.value(Code, Code);
}
} // namespace

// Builds both criteria tabs, the extra buttons and the result tabs, then installs the default
// functions that reach other screens, and last attaches the invoice view's columns and module.
// Without a connection given, the process-wide one is used. The object names set here are what
// SetControlValue matches against, so renaming a control also changes the name under which a value
// reaches it.
TfmInvoiceQueryDlg::TfmInvoiceQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmInvoiceQueryDlg"));
    setWindowTitle(QStringLiteral("Invoice Query"));
    m_invoices = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceQuery>(m_connection);
    m_bookings = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(m_connection);
    AllowMultiSelect = true;
    // Read once here and kept for the life of the dialog. UpdateButtons works from this copy, so a
    // change of rights shows up only in a dialog opened later.
    InvoicePermissionLevel = TInvoiceUserRights::Read(m_connection).InvoicePermissions;

    auto *outer = new QVBoxLayout(PanelCriteria);
    outer->setContentsMargins(0, 0, 0, 0);
    CriteriaTabs = new QTabWidget(PanelCriteria);
    CriteriaTabs->setObjectName(QStringLiteral("CriteriaTabs"));
    outer->addWidget(CriteriaTabs);
    auto *general = new QWidget(CriteriaTabs);
    auto *advanced = new QWidget(CriteriaTabs);
    CriteriaTabs->addTab(general, QStringLiteral("General"));
    CriteriaTabs->addTab(advanced, QStringLiteral("Advanced"));

    QGridLayout *grid = nullptr;
    QWidget *page = nullptr;
    // Sets the page and grid that the helpers below capture by reference. It has to run before the
    // first label or edit of a tab, and everything created after it lands on that tab until it is
    // called again.
    auto on = [&](QWidget *P) {
        page = P;
        grid = new QGridLayout(P);
    };
    auto label = [&](const char *Caption, int Row, int Col) {
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), page), Row, Col);
    };
    auto place = [&](QWidget *W, const char *Name, int Row, int Col, int Span = 1) {
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(W, Row, Col, 1, Span);
    };
    auto text = [&](const char *Name, int Row, int Col, int Max, bool Upper = false, int Span = 1) {
        auto *e = new QLineEdit(page);
        e->setMaxLength(Max);
        if (Upper)
            UpperCase(e);
        place(e, Name, Row, Col, Span);
        return e;
    };
    auto digits = [&](const char *Name, int Row, int Col, int Max) {
        auto *e = text(Name, Row, Col, Max);
        // The validator admits digits up to the given length, so toLongLong in PrepareQuery gets
        // either a number or an empty string, which it reads as 0. Ten digits can reach
        // 9999999999, more than 32 bits hold, which is why the values are read as 64-bit numbers.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(Max)), e));
        return e;
    };
    auto date = [&](const char *Name, int Row, int Col) {
        auto *d = new TDateEdit(page);
        d->SetAllowBlank(true);
        place(d, Name, Row, Col);
        return d;
    };
    auto combo = [&](const char *Name, int Row, int Col) {
        auto *c = new QComboBox(page);
        place(c, Name, Row, Col);
        return c;
    };
    auto checks = [&](const char *Name, int Row, int Col) {
        auto *c = new TVKComboCheckList(page);
        place(c, Name, Row, Col);
        return c;
    };

    on(general);
    label("Invoice #", 0, 0);
    EditInvoiceNumber1 = digits("EditInvoiceNumber1", 0, 1, 10);
    label("To", 0, 2);
    EditInvoiceNumber2 = digits("EditInvoiceNumber2", 0, 3, 10);
    // Typing the first number copies it to the second at each keystroke, so typing 1205 alone
    // searches the range 1205 to 1205. For a real range the end is typed afterwards; going back to
    // the first edit overwrites it. Text set by code does not emit textEdited and so is not
    // copied.
    connect(EditInvoiceNumber1, &QLineEdit::textEdited, EditInvoiceNumber2, &QLineEdit::setText);
    label("Issue Date", 1, 0);
    EditIssueDate1 = date("EditIssueDate1", 1, 1);
    label("To", 1, 2);
    EditIssueDate2 = date("EditIssueDate2", 1, 3);
    label("Invoice Type", 2, 0);
    ComboInvoiceType = combo("ComboInvoiceType", 2, 1);
    label("Invoice Status", 2, 2);
    CheckListStatus = checks("CheckListStatus", 2, 3);
    label("Client Type", 3, 0);
    ComboClientType = combo("ComboClientType", 3, 1);
    label("Ticket Type", 3, 2);
    CheckListTicketType = checks("CheckListTicketType", 3, 3);
    label("Ticket No", 4, 0);
    EditTicketNo = text("EditTicketNo", 4, 1, 10);
    label("Orig. Ticket No", 4, 2);
    EditOrigTicketNo = text("EditOrigTicketNo", 4, 3, 10);
    label("Tic&ket/Confirm No", 5, 0);
    ComboTicketConfirm = combo("ComboTicketConfirm", 5, 1);
    EditTicketConfirmNo = text("EditTicketConfirmNo", 5, 2, 25, true, 2);
    label("Agent Action", 6, 0);
    ComboAgentAction = combo("ComboAgentAction", 6, 1);
    label("Submit To", 6, 2);
    CheckListSubmitTo = checks("CheckListSubmitTo", 6, 3);
    label("Traveler", 7, 0);
    ComboTraveler = combo("ComboTraveler", 7, 1);
    EditTraveler = text("EditTraveler", 7, 2, 25, false, 2);
    label("Depart Date", 8, 0);
    EditDepartDate1 = date("EditDepartDate1", 8, 1);
    label("To", 8, 2);
    EditDepartDate2 = date("EditDepartDate2", 8, 3);
    label("Return Date", 9, 0);
    EditReturnDate1 = date("EditReturnDate1", 9, 1);
    label("To", 9, 2);
    EditReturnDate2 = date("EditReturnDate2", 9, 3);
    label("Confir&m No", 10, 0);
    EditConfirmNo = text("EditConfirmNo", 10, 1, 25, true);
    label("Invoice Rec Loc", 11, 0);
    EditRecLoc = text("EditRecLoc", 11, 1, 6, true);
    label("Booking Rec Loc", 11, 2);
    EditBkgRecLoc = text("EditBkgRecLoc", 11, 3, 6, true);
    auto profile = [&](const char *Name, int Row, TProfileTypes Types) {
        auto *e = new TVKProfileEdit(page);
        e->ProfileTypes = Types;
        place(e, Name, Row, 1, 3);
        return e;
    };
    auto nameButton = [&](const char *Name, const char *Caption, int Row) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), page);
        place(b, Name, Row, 0);
        return b;
    };
    BtnClientName = nameButton("BtnClientName", "Client Name", 12);
    EditClientName = profile("EditClientName", 12, prIndividual | prCommercial);
    BtnInsideAgent = nameButton("BtnInsideAgent", "Inside Agent", 13);
    EditInsideAgent = profile("EditInsideAgent", 13, prAgent);
    BtnOutsideAgent = nameButton("BtnOutsideAgent", "Outside Agent", 14);
    EditOutsideAgent = profile("EditOutsideAgent", 14, prAgent);
    BtnVendorName = nameButton("BtnVendorName", "Vendor Name", 15);
    EditVendorName = profile("EditVendorName", 15, prVendor);
    // The copy e = e gives each lambda its own pointer. Capturing the loop variable by reference
    // would leave the handlers with a dangling reference once the loop has moved on.
    for (auto [b, e] : {std::pair{BtnClientName, EditClientName}, std::pair{BtnInsideAgent, EditInsideAgent},
                        std::pair{BtnOutsideAgent, EditOutsideAgent}, std::pair{BtnVendorName, EditVendorName}}) {
        e->AllowNew = true;
        connect(b, &QPushButton::clicked, this, [this, e = e] { ProfileButtonClick(e); });
        connect(e, &TVKBaseComboEdit::OnCreateNew, this, [this, e = e] { ProfileCreateNew(e); });
        connect(e, &TVKProfileEdit::OnDblClick, this, [this, e = e] {
            ControlErrors::Run(this, [&] {
                // A double click opens a profile only when the edit holds a matched one. Number 0,
                // which is also what Reset sets, means there is nothing to open.
                if (const qint64 no = e->ProfileNo(); no > 0)
                    OpenProfile(no);
            });
        });
    }
    label("Branch", 16, 0);
    ComboBranch = new TQLXComboBranch(page);
    ComboBranch->SetAllowBlank(true);
    place(ComboBranch, "ComboBranch", 16, 1, 3);
    label("Client Group", 17, 0);
    ComboClientGroup = combo("ComboClientGroup", 17, 1);
    label("Vendor Group", 17, 2);
    ComboVendorGroup = combo("ComboVendorGroup", 17, 3);
    for (QComboBox *c : {ComboClientGroup, ComboVendorGroup}) {
        c->setEditable(true);
        c->lineEdit()->setMaxLength(128);
        // Dropping the list down reads the agency's groups again.
        c->installEventFilter(this);
    }
    label("Branch Group", 18, 0);
    ComboBranchGroup = new TQLXComboNumCDS(page);
    // Blank has to be allowed here because a chosen branch group, even number 0, takes precedence
    // over the branch in PrepareQuery.
    ComboBranchGroup->SetAllowBlank(true);
    ComboBranchGroup->SetItemDescription(QStringLiteral("Branch Group"));
    place(ComboBranchGroup, "ComboBranchGroup", 18, 1);
    label("Travel Types", 18, 2);
    CheckListTravelTypes = checks("CheckListTravelTypes", 18, 3);
    label("ARC No", 19, 0);
    ComboARCNo = new TQLXComboARCNo(page);
    ComboARCNo->SetAllowBlank(true);
    place(ComboARCNo, "ComboARCNo", 19, 1, 3);

    on(advanced);
    label("Invoice Record No", 0, 0);
    EditInvoiceRecNo = digits("EditInvoiceRecNo", 0, 1, 9);
    label("Payment No", 0, 2);
    EditPaymentNo = digits("EditPaymentNo", 0, 3, 9);
    label("Department", 1, 0);
    EditDepartment = text("EditDepartment", 1, 1, 40);
    label("Flight No", 1, 2);
    EditFlightNo = text("EditFlightNo", 1, 3, 4, true);
    auto pageButton = [&](const char *Name, const char *Caption, int Row, int Col) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), page);
        place(b, Name, Row, Col);
        return b;
    };
    BtnDepartCity = pageButton("BtnDepartCity", "Depart City", 2, 0);
    EditDepartCity = text("EditDepartCity", 2, 1, 3, true);
    BtnArriveCity = pageButton("BtnArriveCity", "Arrive City", 2, 2);
    EditArriveCity = text("EditArriveCity", 2, 3, 3, true);
    label("Bkg Total Fare From", 3, 0);
    EditTotalFare1 = new TDecimalEdit(page);
    label("To ", 3, 2);
    EditTotalFare2 = new TDecimalEdit(page);
    for (auto [edit, name, col] : {std::tuple{EditTotalFare1, "EditTotalFare1", 1}, std::tuple{EditTotalFare2, "EditTotalFare2", 3}}) {
        edit->SetAllowBlank(true);
        edit->SetIsCurrency(true);
        place(edit, name, 3, col);
    }
    // The first amount fills a blank second.
    connect(EditTotalFare1, &QLineEdit::editingFinished, this, [this] {
        // Fills the end only while it is blank, unlike the invoice numbers, so an end amount the
        // user has entered stays. It runs on leaving the edit, when the amount is complete, and
        // not at each keystroke.
        if (!EditTotalFare1->text().trimmed().isEmpty() && EditTotalFare2->text().trimmed().isEmpty())
            EditTotalFare2->SetValue(EditTotalFare1->Value());
    });
    // A remarks criterion: its compare combo and text.
    auto remarks = [&](const char *Caption, const char *Name, int Row, QComboBox *&Combo, QLineEdit *&Edit) {
        label(Caption, Row, 0);
        // The object names are built from the caption-free name, so "Remarks" gives ComboRemarks
        // and EditRemarks. The temporary string behind qPrintable lives until the end of the
        // statement, and the helpers copy the name before that.
        Combo = combo(qPrintable(QStringLiteral("Combo%1").arg(QLatin1String(Name))), Row, 1);
        Edit = text(qPrintable(QStringLiteral("Edit%1").arg(QLatin1String(Name))), Row, 2, 512, false, 2);
    };
    remarks("Invoice Re&marks", "Remarks", 4, ComboRemarks, EditRemarks);
    remarks("Acctg Remarks", "AcctgRemarks", 5, ComboAcctgRemarks, EditAcctgRemarks);
    BtnInvoiceGroup = pageButton("BtnInvoiceGroup", "Invoice Gro&up", 6, 0);
    ComboInvoiceGroup = combo("ComboInvoiceGroup", 6, 1);
    ComboInvoiceGroup->setEditable(true);
    ComboInvoiceGroup->lineEdit()->setMaxLength(128);
    UpperCase(ComboInvoiceGroup->lineEdit());
    label("Has Attachments", 6, 2);
    ComboHasAttachments = combo("ComboHasAttachments", 6, 3);
    for (auto [b, e] : {std::pair{BtnDepartCity, EditDepartCity}, std::pair{BtnArriveCity, EditArriveCity}})
        connect(b, &QPushButton::clicked, this, [this, e = e] {
            ControlErrors::Run(this, [&] {
                const QString code = PickCityCode(e->text());
                if (!code.isEmpty())
                    e->setText(code.toUpper());
            });
        });
    connect(BtnInvoiceGroup, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            // An empty answer means no group was chosen and leaves the edit as it was. Otherwise
            // the list is refilled first, since the user may have added the group a moment ago,
            // and the text is set afterwards because FillGroupList puts the old text back.
            const QString group = EditInvoiceGroups();
            if (group.isEmpty())
                return;
            FillGroupList(ComboInvoiceGroup);
            ComboInvoiceGroup->setEditText(group);
        });
    });
    ComboInvoiceGroup->installEventFilter(this);
    label("Dolvantrix Res Card No", 7, 0);
    EditResCardNo = digits("EditResCardNo", 7, 1, 10);
    CheckInvoicedInDolvantrix = new QCheckBox(QStringLiteral("Invoiced in Dolvantrix"), page);
    place(CheckInvoicedInDolvantrix, "CheckInvoicedInDolvantrix", 7, 2, 2);
    // The check box is hidden, not left out, so Reset and PrepareQuery can use it without testing
    // for null. While hidden it stays unticked after a reset and adds no criterion.
    CheckInvoicedInDolvantrix->setVisible(TSessionValues::Current().ShowInvoicedInDolvantrix);
    label("IC Code", 8, 0);
    ComboICCode = new TQLXComboHomeAgencyNo(page);
    label("Host Code", 8, 2);
    ComboHostCode = new TQLXComboHostAgencyNo(page);
    // The tuple type is spelled out because the two combos are of different classes, while a
    // braced list in a for loop needs a single element type. Both are handled through their common
    // base.
    for (auto [c, name, col] : {std::tuple<TBaseQLXCombo *, const char *, int>{ComboICCode, "ComboICCode", 1},
                                std::tuple<TBaseQLXCombo *, const char *, int>{ComboHostCode, "ComboHostCode", 3}}) {
        c->SetAllowBlank(true);
        place(c, name, 8, col);
    }
    remarks("Client Remarks", "ClientRemarks", 9, ComboClientRemarks, EditClientRemarks);
    remarks("Vendor Remarks", "VendorRemarks", 10, ComboVendorRemarks, EditVendorRemarks);
    label("UDID No", 11, 0);
    ComboUDIDNo = combo("ComboUDIDNo", 11, 1);
    label("UDID Description", 11, 2);
    ComboUDIDDesc = combo("ComboUDIDDesc", 11, 3);
    ComboUDIDCond = combo("ComboUDIDCond", 12, 1);
    EditUDIDValue = text("EditUDIDValue", 12, 2, 128, false, 2);
    // Either UDID combo chooses the other; a saved setting applies only the number.
    connect(ComboUDIDNo, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // The two lists are ordered differently, so the partner is found by the UDID number stored
        // as item data, not by position. If the numbers run 3, 7 and the descriptions 7, 3, then
        // choosing number 3 at position 1 moves the description to position 2. The blank first
        // entry, or a number not found, selects the blank partner.
        const int at = Index > 0 ? ComboUDIDDesc->findData(ComboUDIDNo->itemData(Index)) : 0;
        // Without the blocker the partner's own handler would answer this change and set the first
        // combo in turn.
        const QSignalBlocker block(ComboUDIDDesc);
        ComboUDIDDesc->setCurrentIndex(at < 0 ? 0 : at);
    });
    connect(ComboUDIDDesc, &QComboBox::currentIndexChanged, this, [this](int Index) {
        const int at = Index > 0 ? ComboUDIDNo->findData(ComboUDIDDesc->itemData(Index)) : 0;
        const QSignalBlocker block(ComboUDIDNo);
        ComboUDIDNo->setCurrentIndex(at < 0 ? 0 : at);
    });

    for (QComboBox *c : {ComboRemarks, ComboAcctgRemarks, ComboTraveler, ComboClientRemarks, ComboVendorRemarks,
                         ComboUDIDCond})
        c->addItems(CompareItems());
    // A shorter list than CompareItems, so its positions are not compare modes by themselves.
    // PrepareQuery translates them through kTicketConfirmCompare; adding an entry here needs one
    // there too.
    ComboTicketConfirm->addItems({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Starting With"),
                                  QStringLiteral("Contains")});
    ComboInvoiceType->addItems({QStringLiteral("All"), QStringLiteral("Sale"), QStringLiteral("Refund"),
                                QStringLiteral("Adjustment"), QStringLiteral("Voucher")});
    ComboClientType->addItems({QStringLiteral("All"), QStringLiteral("Leisure"), QStringLiteral("Corporate")});
    ComboAgentAction->addItems({QString(), QStringLiteral("Booking"), QStringLiteral("Ticketing")});
    ComboHasAttachments->addItems({QStringLiteral("All"), QStringLiteral("Yes"), QStringLiteral("No")});

    // A range whose end comes before its start is pointed out on leaving the end.
    for (auto [from, to] : {std::pair{EditIssueDate1, EditIssueDate2}, std::pair{EditDepartDate1, EditDepartDate2},
                            std::pair{EditReturnDate1, EditReturnDate2}})
        connect(to, &QLineEdit::editingFinished, this, [this, from = from, to = to] {
            bool valid = true;
            try {
                // The range check can throw when an edit holds text that is not a date. The
                // handler then stays silent so the user does not get two messages for one mistake.
                // The same ranges are checked again in Validate, so moving on from this message
                // does not let a reversed range through.
                valid = SessionFormRoutines::ValidDateRange(from, to);
            } catch (const std::exception &) {
                return; // the edit reports its own bad date
            }
            if (!valid) {
                ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
                to->setFocus();
            }
        });

    // Relies on the base having given ScrollBox2's widget a vertical box layout and on
    // BtnQueryPrint being in it. Each new button is inserted at the place of BtnQueryPrint, which
    // moves down by one, so the buttons stand above it in the order they are created here.
    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    auto button = [&](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), ScrollBox2->widget());
        b->setObjectName(QString::fromLatin1(Name));
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        return b;
    };
    BtnVoid = button("BtnVoid", "V&oid");
    BtnCopy = button("BtnCopy", "Cop&y");
    BtnRefund = button("BtnRefund", "&Refund");
    BtnAdjustment = button("BtnAdjustment", "Ad&justment");
    // A button with a menu of two choices, placed with the others.
    auto menuButton = [&](const char *Name, const char *Caption, QToolButton::ToolButtonPopupMode Mode,
                          const char *First, const char *Second, QAction *&FirstAction, QAction *&SecondAction) {
        auto *b = new QToolButton(ScrollBox2->widget());
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(QString::fromLatin1(Caption));
        b->setPopupMode(Mode);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *menu = new QMenu(b);
        FirstAction = menu->addAction(QString::fromLatin1(First));
        SecondAction = menu->addAction(QString::fromLatin1(Second));
        b->setMenu(menu);
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        return b;
    };
    // MenuButtonPopup splits the button: a click on its face prints with the default criteria, and
    // the arrow opens the two choices. The reminders button uses InstantPopup, where a click opens
    // the menu, so it has no clicked handler of its own.
    BtnPrintInvoice = menuButton("BtnPrintInvoice", "&Print Invoice", QToolButton::MenuButtonPopup,
                                 "Use Default Criteria", "Use Print Dialog Screen", MenuPrintDefault, MenuPrintDialog);
    BtnReminders = menuButton("BtnReminders", "Re&minders", QToolButton::InstantPopup, "View Reminders", "New Reminder",
                              MenuViewReminders, MenuNewReminder);
    MenuQueryAllPayments = new QAction(QStringLiteral("Query All Payments"), this);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(MenuQueryAllPayments);
    // The same two actions serve the button's menu and the list's popup menu. Setting their state
    // once in UpdateButtons therefore keeps both places in step.
    PopupMenu1->addAction(MenuViewReminders);
    PopupMenu1->addAction(MenuNewReminder);
    connect(MenuPrintDefault, &QAction::triggered, this, &TfmInvoiceQueryDlg::BtnPrintInvoiceClick);
    connect(MenuPrintDialog, &QAction::triggered, this, &TfmInvoiceQueryDlg::PrintWithDialogClick);
    connect(MenuQueryAllPayments, &QAction::triggered, this, &TfmInvoiceQueryDlg::QueryAllPaymentsForInv1Click);
    connect(MenuViewReminders, &QAction::triggered, this, &TfmInvoiceQueryDlg::ViewReminders1Click);
    connect(MenuNewReminder, &QAction::triggered, this, &TfmInvoiceQueryDlg::NewReminder1Click);
    BtnToggleView = button("BtnToggleView", "View By Booking");
    BtnGlobalModify = button("BtnGlobalModify", "&Global Modify");
    GlobalModifyResults = new QTabBar(this);
    GlobalModifyResults->setObjectName(QStringLiteral("GlobalModifyResults"));
    // The tab positions carry meaning: 0 shows all rows, 1 the modified ones and 2 the skipped
    // ones. TabControl1Change, SkippedInfoTip and UpdateButtons test these numbers.
    GlobalModifyResults->addTab(QStringLiteral("Invoice Query"));
    GlobalModifyResults->addTab(QStringLiteral("Modified Records"));
    GlobalModifyResults->addTab(QStringLiteral("Skipped Records"));
    GlobalModifyResults->setTabTextColor(1, Qt::darkGreen);
    GlobalModifyResults->setTabTextColor(2, Qt::red);
    GlobalModifyResults->hide();
    // The bar goes directly above the list when the list sits in a box layout. It stays hidden
    // until a global modify has run and so takes up no room before that.
    if (auto *listLayout = QueryListView->parentWidget() ? QueryListView->parentWidget()->layout() : nullptr) {
        if (auto *box = qobject_cast<QBoxLayout *>(listLayout))
            box->insertWidget(box->indexOf(QueryListView), GlobalModifyResults);
    }
    connect(GlobalModifyResults, &QTabBar::currentChanged, this, &TfmInvoiceQueryDlg::TabControl1Change);
    connect(BtnGlobalModify, &QPushButton::clicked, this, &TfmInvoiceQueryDlg::BtnGlobalModifyClick);
    // Tooltip events of a Qt item view arrive at its viewport, not at the view itself, so
    // eventFilter needs a filter on the viewport to show the skip reasons.
    QueryListView->viewport()->installEventFilter(this);
    ShowGlobalModify = [](TfmInvoiceBookingGlobalModifyDlg &Dlg) { Dlg.exec(); };
    BatchId = 2;
    connect(BtnVoid, &QPushButton::clicked, this, &TfmInvoiceQueryDlg::BtnVoidClick);
    connect(BtnCopy, &QPushButton::clicked, this, &TfmInvoiceQueryDlg::BtnCopyClick);
    connect(BtnRefund, &QPushButton::clicked, this, &TfmInvoiceQueryDlg::BtnRefundClick);
    connect(BtnAdjustment, &QPushButton::clicked, this, &TfmInvoiceQueryDlg::BtnAdjustmentClick);
    connect(BtnPrintInvoice, &QToolButton::clicked, this, &TfmInvoiceQueryDlg::BtnPrintInvoiceClick);
    connect(BtnToggleView, &QPushButton::clicked, this, &TfmInvoiceQueryDlg::BtnToggleViewClick);

    // The handlers reach prompts and other screens through these function members, so a
    // replacement must keep the same answers. A profile number of 0 means none was picked, an
    // empty string from AskClientProfileType, PickCityCode or EditInvoiceGroups means the user
    // gave no answer, and false from AskVoid stops the void.
    Ask = [this](TClientPrompt::TKind, const QString &Text) {
        return QMessageBox::question(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    AskVoid = [](qint64 InvoiceNo, const QString &First, const QString &Second, int &TrackVoid) {
        return AskVoidInvoice(InvoiceNo, First, Second, TrackVoid);
    };
    OpenNewInvoice = [this](const QString &Type, qint64 CopyRecNo) {
        NewInvoice(false, Type, this, parentWidget(), CopyRecNo, m_connection);
    };
    OpenInvoice = [this](qint64 InvoiceNo, qint64 BookingNo) {
        ShowInvoice(false, InvoiceNo, BookingNo, this, parentWidget(), m_connection);
    };
    PickProfile = [](int TypeIndex, const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(TypeIndex, Name, no);
        return no;
    };
    CreateProfile = [this](const QString &Type, const QString &Name) { return NewProfile(Type, Name, true, this); };
    AskClientProfileType = [this]() {
        TPickTypeForm pick(this);
        pick.TypeSetting(5);
        if (pick.exec() != QDialog::Accepted)
            return QString();
        // The answer becomes the type letter handed to CreateProfile: the second choice gives "C"
        // and every other position "I". A cancelled dialog has already returned an empty string,
        // which ProfileCreateNew takes as a wish to stop.
        return pick.ItemIndex() == 1 ? QStringLiteral("C") : QStringLiteral("I");
    };
    OpenProfile = [this](qint64 ProfileNo) { ShowProfile(ProfileNo, 0, false, this, parentWidget()); };
    PickCityCode = [this](const QString &Code) { return SelectCityCode(Code, this); };
    EditInvoiceGroups = [this] { return AddModifyDefaultGroup(kInvoiceGroupType, this); };
    PrintInvoices = [](const QVector<qint64> &Invoices, bool ShowDialog) {
        auto dlg = std::make_unique<TfmInvoicePrintDlg>(nullptr, false);
        dlg->Reset(true);
        dlg->InvoiceList = QList<qint64>(Invoices.begin(), Invoices.end());
        if (ShowDialog) {
            // The user adjusts and prints; the dialog goes when closed.
            dlg->setAttribute(Qt::WA_DeleteOnClose);
            dlg.release()->show();
            return;
        }
        // On this path the print dialog is destroyed when the function returns. PreviewOwner is
        // therefore set to the main window instead of to anything that goes away with the dialog.
        dlg->PreviewOwner = TKDVWindowList::Instance().MainWindow();
        dlg->GenerateReport(true);
    };

    // The order matters: ExcludedColumns identifies columns by their position in the list, so the
    // columns must be defined before they are excluded, and both come before the module is
    // attached to the dialog.
    DefineColumns(QueryListView->QueryColFields(), false);
    QueryListView->SetExcludedColumns(ExcludedColumns(QueryListView->QueryColFields(), false));
    SetDMLocalQuery(m_invoices.get());
    // A dragged column is kept in the current view's layout at once.
    connect(QueryListView->header(), &QHeaderView::sectionMoved, this, [this] {
        // The save is queued so that it runs after the header has finished the move, and so
        // records the final order. With this dialog as the context object, a pending save is
        // dropped if the dialog is destroyed first.
        QMetaObject::invokeMethod(this, [this] { QueryListView->SaveColumnSettings(ColumnSettingsKey()); },
                                  Qt::QueuedConnection);
    });
}

TfmInvoiceQueryDlg::~TfmInvoiceQueryDlg()
{
    // The two modules are members of this class and are destroyed before the base destructor runs.
    // Detaching the module here keeps the base from holding a pointer to one that is already gone.
    SetDMLocalQuery(nullptr);
}

TDMLocalBaseQuery *TfmInvoiceQueryDlg::CurrentModule()
{
    return m_bookingView ? static_cast<TDMLocalBaseQuery *>(m_bookings.get()) : m_invoices.get();
}

// Rebuilds the column list for one view. The first block is common to both views, the invoice view
// then adds a few columns and returns, and the booking view adds its own. Column positions differ
// between the views, which is why layouts, sort order and exclusions are kept or worked out
// separately for each.
void TfmInvoiceQueryDlg::DefineColumns(TCDSListColumns &Columns, bool Booking)
{
    Columns.Clear();
    auto add = [&](const char *Caption, const char *Field) -> TCDSListColumn & {
        return Columns.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
    };
    auto lookup = [](TCDSListColumn &C, QString (*Text)(const QString &)) {
        // The field name is copied into the handler because the handler runs later, whenever a
        // cell is drawn or exported, when the column reference taken here may no longer be valid.
        // The text comes from the dataset's current record, so the list must stand on the row
        // being shown.
        const QString field = C.FieldName();
        C.OnGetText = [field, Text](TCDSListView &Sender, TCDSListColumn &, QString &Out, int) {
            Out = Text(Sender.Dataset()->FieldByName(field)->AsString());
        };
    };
    auto blankZero = [](TCDSListColumn &C) {
        const QString field = C.FieldName();
        C.OnGetText = [field](TCDSListView &Sender, TCDSListColumn &, QString &Out, int) {
            TField *f = Sender.Dataset()->FieldByName(field);
            // Null and 0 both show as an empty cell, so an invoice with no attachments or no
            // reservation card has no distracting zero.
            Out = f->IsNull() || f->AsLargeInt() == 0 ? QString() : f->AsString();
        };
    };
    // Amounts come as whole cents.
    auto money = [](TCDSListColumn &C) {
        C.ColType = ftCurrency;
        C.Alignment = Qt::AlignRight;
    };
    add("Issue Date", "IssueDate");
    // Two numbers identify an invoice. InvoiceNumber is the one shown to the user as "Invoice #",
    // while InvoiceNo, further down as "Invoice Rec #", is the record key the commands pass on.
    // Titles and messages use the first, lookups and updates the second.
    add("Invoice #", "InvoiceNumber");
    lookup(add("Type", "InvoiceType_LinkCode"), TypeText);
    add("Branch", "Branch_LinkNo");
    add("Client", "Name");
    add("Agent", "AgentName");
    lookup(add("Status", "PayStatus_LinkCode"), StatusText);
    add("Group", "InvoiceGroup");
    add("Rec Loc", "RecordLocator");
    add("ARC #", "ARC_LinkNo");
    add("Remarks", "Remarks");
    add("IC Code", "Code");
    add("Invoice Rec #", "InvoiceNo");
    add("Traveler Name", "PassengerName");
    // The remarks whole, for printing and export; never offered in the list.
    TCDSListColumn &fullRemarks = add("Full Remarks", "Remarks");
    fullRemarks.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Out, int) {
        Out = Sender.Dataset()->FieldByName(QStringLiteral("Remarks"))->AsString();
    };
    if (!Booking) {
        money(add("Invoice Total", "TotalFare"));
        blankZero(add("QM ResCard No", "rescardno"));
        add("Accounting Remarks", "AccountingRemarks");
        blankZero(add("Attachments", "AttachmentCount"));
        money(add("Partial Pay/Voucher Balance", "PartPayAmt"));
        return;
    }
    money(add("Total Fare", "TotalFare"));
    lookup(add("Submit To", "SubmitTo_LinkCode"), SubmitToText);
    lookup(add("Travel Type", "TravelType_LinkNo"), TravelTypeText);
    add("Airline/Vendor Name", "VendorName");
    money(add("Commission Amt", "commamt"));
    add("Ticket/Confirm No", "TicketConfirmNo");
    add("Confirm No", "confirmno");
    add("Orig Ticket No", "origticketno");
    lookup(add("Client Pay Status", "ClientPayStatus_LinkCode"), StatusText);
    lookup(add("Vendor Pay Status", "VendorPayStatus_LinkCode"), StatusText);
    add("QM Reservation No", "reservation_linkno");
    blankZero(add("QM ResCard No", "rescardno"));
    add("Depart Date", "DepartDate");
    add("Return Date", "ReturnDate");
    add("Department", "PassengerDept");
    add("Tour Code", "TourCode");
    add("Ticket Designator", "TicketDesig");
    add("Itinerary", "Itinerary");
    // The tax name in the captions comes from GlobalConsts and falls back to "GST" when none is
    // set. ExcludedColumns therefore recognises these two columns by field name and not by
    // caption.
    const QString gst = GlobalConsts::StrGSTVAT.isEmpty() ? QStringLiteral("GST") : GlobalConsts::StrGSTVAT;
    money(Columns.Add(QStringLiteral("Client ") + gst, QStringLiteral("ClientGSTAmt")));
    money(Columns.Add(QStringLiteral("Commission ") + gst, QStringLiteral("GSTAmt")));
    add("Ticket No", "StartingTicketNo");
    add("Accounting Remarks", "AccountingRemarks");
    blankZero(add("Attachments", "AttachmentCount"));
    money(add("Partial Pay/Voucher Balance", "PartPayAmt"));
}

// Fills both combos from one list, storing the UDID number as the data of each entry so the two
// can find each other. Descriptions keep the order of the defaults and numbers are sorted
// ascending. Signals are blocked throughout, since otherwise the half-filled lists would start
// choosing entries for each other.
void TfmInvoiceQueryDlg::FillUDIDLists()
{
    const QSignalBlocker blockNo(ComboUDIDNo), blockDesc(ComboUDIDDesc);
    ComboUDIDNo->clear();
    ComboUDIDDesc->clear();
    ComboUDIDNo->addItem(QString(), 0);
    ComboUDIDDesc->addItem(QString(), 0);
    // Taken as a copy because it is sorted below; the shared defaults keep their own order.
    QList<TGlobalDefaults::TNumberedText> udids = TGlobalDefaults::Instance().UDIDDescNoList;
    for (const auto &u : udids)
        ComboUDIDDesc->addItem(u.Text, int(u.No));
    std::sort(udids.begin(), udids.end(), [](const auto &A, const auto &B) { return A.No < B.No; });
    for (const auto &u : udids)
        ComboUDIDNo->addItem(QString::number(u.No), int(u.No));
}

// Reloads the group names for a combo without losing what the user typed. The combo itself decides
// the group type, and a combo that is neither the client's nor the vendor's counts as the invoice
// group. Callers that want the text blank must clear it first, as Reset does.
void TfmInvoiceQueryDlg::FillGroupList(QComboBox *Combo)
{
    const int type = Combo == ComboClientGroup   ? kClientGroupType
                     : Combo == ComboVendorGroup ? kVendorGroupType
                                                 : kInvoiceGroupType;
    const QString text = Combo->currentText();
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(TGlobalDefaults::Instance().GroupNames(type));
    // Qt selects the first entry when items are added to an empty combo, which would put the first
    // group's name in the edit. Deselecting it and then restoring the saved text avoids a
    // criterion the user never chose.
    Combo->setCurrentIndex(-1);
    Combo->setEditText(text);
}

void TfmInvoiceQueryDlg::ProfileButtonClick(TVKProfileEdit *Edit)
{
    ControlErrors::Run(this, [&] {
        // The picker offers the kinds of profile the edit takes; clients follow the client type.
        int typeIndex = Edit == EditVendorName ? 2 : 3;
        if (Edit == EditClientName) {
            // Indexed by the client type combo: All gives 6, Leisure 0 and Corporate 1. The bound
            // covers a combo with no selection, where the position -1 is treated as All.
            static const int kByClientType[] = {6, 0, 1};
            typeIndex = kByClientType[qBound(0, ComboClientType->currentIndex(), 2)];
        }
        const qint64 no = PickProfile(typeIndex, Edit->text());
        // A result of 0 means the picker was closed without a choice, and the edit keeps its
        // present profile.
        if (no > 0)
            Edit->SetProfileNo(no);
    });
}

void TfmInvoiceQueryDlg::ProfileCreateNew(TVKProfileEdit *Edit)
{
    ControlErrors::Run(this, [&] {
        // The vendor edit creates type "V" and both agent edits type "A". The client edit accepts
        // two kinds of profile, so there the user is asked, and giving no answer creates nothing.
        QString type = Edit == EditVendorName ? QStringLiteral("V") : QStringLiteral("A");
        if (Edit == EditClientName) {
            type = AskClientProfileType();
            if (type.isEmpty())
                return;
        }
        const qint64 no = CreateProfile(type, Edit->text());
        if (no > 0)
            Edit->SetProfileNo(no);
    });
}

void TfmInvoiceQueryDlg::SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue)
{
    // The description follows the number.
    if (ControlName.compare(ComboUDIDDesc->objectName(), Qt::CaseInsensitive) == 0)
        return;
    TfmBaseRecQueryDlg::SetControlValue(ControlName, TxtValue, NumValue);
}

TCDSListView::TExcludedColumns TfmInvoiceQueryDlg::ExcludedColumns(const TCDSListColumns &Columns, bool Booking)
{
    TCDSListView::TExcludedColumns excluded;
    // The GST columns belong to the Canadian versions.
    const int country = TSessionValues::Current().CountryVersionNo;
    const bool gst = country >= 2 && country <= 8;
    // The loop stops at the size of the bit set as well as at the column count, because setting a
    // position beyond its size would throw.
    for (int i = 0; i < Columns.Count() && i < int(excluded.size()); ++i) {
        const QString caption = Columns.Items(i).Caption();
        const QString field = Columns.Items(i).FieldName();
        // "Full Remarks" is matched by caption because it shares its field with the ordinary
        // "Remarks" column; a test on the field would hide both. The tax columns exist only in the
        // booking view and are hidden when the country number lies outside 2 to 8.
        if (caption == QLatin1String("Full Remarks") ||
            (Booking && !gst && (field == QLatin1String("ClientGSTAmt") || field == QLatin1String("GSTAmt"))))
            excluded.set(size_t(i));
    }
    return excluded;
}

QString TfmInvoiceQueryDlg::GetRegistryKeyName() const
{
    return m_bookingView ? QStringLiteral("BookingQuery") : QStringLiteral("InvoiceQuery");
}

// Moves the selection by one row for an invoice window that is stepping through the list, and
// returns the invoice to show, or -1 when it should stay as it is. In the booking view with rows
// for invoices 501, 501, 502, the first step from the top selects the second row and returns -1,
// and the next one returns 502. The selection has moved in both cases.
qint64 TfmInvoiceQueryDlg::StepInvoice(int Step)
{
    if (QueryListView->SelCount() == 0 || !MainQuery() || !MainQuery()->Active())
        return -1;
    const int row = QueryListView->ItemIndex();
    // List rows count from 0 and record numbers from 1, hence the added one here and below. The
    // dataset has to stand on the old row before its invoice number is read for the comparison.
    QueryListView->SetCurrentRecNo(row + 1);
    const qint64 before = RowNumber("InvoiceNo");
    const int next = QueryListView->StepRow(row, Step);
    if (next < 0)
        return -1;
    QueryListView->StepToRow(next);
    QueryListView->SetCurrentRecNo(next + 1);
    const qint64 after = RowNumber("InvoiceNo");
    UpdateButtons();
    // The next booking of the same invoice leaves the invoice window where it is.
    return after != before ? after : -1;
}

qint64 TfmInvoiceQueryDlg::GetNextRecNo()
{
    return StepInvoice(1);
}

qint64 TfmInvoiceQueryDlg::GetPrevRecNo()
{
    return StepInvoice(-1);
}

// Names the key field of the current view. The global modify results are matched to rows through
// it, so its records are invoices in one view and bookings in the other.
QString TfmInvoiceQueryDlg::GetRecNoFieldName() const
{
    return m_bookingView ? QStringLiteral("BookingNo") : QStringLiteral("InvoiceNo");
}

// Repeats the range checks made on leaving the end dates, because a range can also be reversed by
// changing the start, by a stored setting or by a caller. Here an exception from ValidDateRange is
// not caught and goes on to whoever asked for the validation.
bool TfmInvoiceQueryDlg::Validate()
{
    for (auto [from, to] : {std::pair{EditIssueDate1, EditIssueDate2}, std::pair{EditDepartDate1, EditDepartDate2},
                            std::pair{EditReturnDate1, EditReturnDate2}})
        if (!SessionFormRoutines::ValidDateRange(from, to))
            ValidateError(QStringLiteral("Invalid Date Range."), to);
    return TfmBaseRecQueryDlg::Validate();
}

// Brings every criterion back to its blank state, refills the lists that depend on agency defaults
// and closes both result sets. The base's Reset runs after this clearing, so values it puts into
// the controls are not wiped again. Callers that fill in criteria, such as Picker, must do so
// after this call.
void TfmInvoiceQueryDlg::Reset(bool LoadDefaults)
{
    for (QLineEdit *e : {EditInvoiceNumber1, EditInvoiceNumber2, EditTicketNo, EditOrigTicketNo, EditTicketConfirmNo,
                         EditTraveler, EditConfirmNo, EditRecLoc, EditBkgRecLoc, EditInvoiceRecNo, EditPaymentNo,
                         EditDepartment, EditFlightNo, EditDepartCity, EditArriveCity, EditRemarks, EditAcctgRemarks,
                         EditResCardNo, EditClientRemarks, EditVendorRemarks, EditUDIDValue})
        e->clear();
    for (TDateEdit *d : {EditIssueDate1, EditIssueDate2, EditDepartDate1, EditDepartDate2, EditReturnDate1, EditReturnDate2})
        d->setText(QString());
    EditTotalFare1->setText(QString());
    EditTotalFare2->setText(QString());
    for (TVKProfileEdit *e : {EditClientName, EditInsideAgent, EditOutsideAgent, EditVendorName})
        e->SetProfileNo(0);
    // The blank value is -1 and not 0, because 0 is a valid branch number in PrepareQuery.
    ComboBranch->SetNumber(-1);
    for (QComboBox *c : {ComboClientGroup, ComboVendorGroup}) {
        // The text is cleared before the list is filled, as FillGroupList keeps whatever text it
        // finds.
        c->setEditText(QString());
        FillGroupList(c);
    }
    ComboARCNo->SetNumber(-1);
    ComboICCode->SetNumber(-1);
    ComboHostCode->SetNumber(-1);
    BranchGroupCombo::Reset(*ComboBranchGroup);
    CheckInvoicedInDolvantrix->setChecked(false);
    FillUDIDLists();
    for (QComboBox *c : {ComboInvoiceType, ComboClientType, ComboTicketConfirm, ComboAgentAction, ComboHasAttachments,
                         ComboUDIDCond})
        c->setCurrentIndex(0);
    for (QComboBox *c : {ComboRemarks, ComboAcctgRemarks, ComboTraveler, ComboClientRemarks, ComboVendorRemarks})
        c->setCurrentIndex(5);
    {
        const TGlobalDefaults &g = TGlobalDefaults::Instance();
        QStringList numbers;
        for (int no : g.SortedTravelTypeNoList)
            numbers << QString::number(no);
        // Texts and lookup values pair up by position, so both lists must come from the same
        // sorted source. Ticking the third text sends the third number.
        CheckListTravelTypes->SetItems(g.SortedTravelTypeList);
        CheckListTravelTypes->SetLookup(numbers);
    }
    CheckListStatus->SetItems({QStringLiteral("Open"), QStringLiteral("Closed"), QStringLiteral("Voided"), QStringLiteral("N/A")});
    CheckListStatus->SetLookup({QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("N")});
    CheckListTicketType->SetItems({QStringLiteral("Normal"), QStringLiteral("Exch Add-Collect"), QStringLiteral("Exch Refund"),
                                   QStringLiteral("Credit Memo"), QStringLiteral("Debit Memo"), QStringLiteral("TAAD")});
    CheckListTicketType->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5"), QStringLiteral("6")});
    CheckListSubmitTo->SetItems({SubmitToText(QStringLiteral("A")), SubmitToText(QStringLiteral("S")),
                                 SubmitToText(QStringLiteral("C"))});
    CheckListSubmitTo->SetLookup({QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C")});
    for (TVKComboCheckList *c : {CheckListStatus, CheckListTicketType, CheckListSubmitTo, CheckListTravelTypes})
        c->SetAllChecked(true);
    ComboInvoiceGroup->setEditText(QString());
    FillGroupList(ComboInvoiceGroup);
    // This criterion has no control on the form, so a reset is the only thing here that takes it
    // away. While it is not 0 it replaces the ordinary criteria, unless a record or payment number
    // is given.
    AgentPaymentNo = 0;
    ResetGlobalModifyResults();
    m_invoices->MainQueryDataset()->Close();
    m_bookings->MainQueryDataset()->Close();
    TfmBaseRecQueryDlg::Reset(LoadDefaults);
    UpdateButtons();
}

// Translates the controls into parameters of the module behind the current view. Most blank
// controls set no parameter at all, so only criteria the user gave narrow the search. Names are
// checked before anything else, so an incomplete client or agent name is reported even when a
// record number would make it irrelevant.
void TfmInvoiceQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryDlg::PrepareQuery();
    ResetGlobalModifyResults();
    // Every run starts both views afresh.
    m_invoices->MainQueryDataset()->Close();
    m_bookings->MainQueryDataset()->Close();
    TDMLocalBaseQuery &m = *CurrentModule();
    auto param = [&](const char *Name) -> TParam & { return m.ParamByName(QString::fromLatin1(Name)); };
    // The report dates describe the issue range of this run. They are cleared first so that a run
    // without issue dates does not keep those of the run before.
    QueryRepFromDate = QDate();
    QueryRepToDate = QDate();

    // A name typed but not matched to one profile would silently drop the criterion.
    auto profileNo = [&](TVKProfileEdit *Edit, const QString &Incomplete) -> qint64 {
        // A negative number stands for typed text that matches no single profile, while 0 stands
        // for an empty edit. That difference is what lets an unfinished name be reported and a
        // blank one be ignored.
        const qint64 no = TypedProfileNo(Edit);
        if (no < 0) {
            // The tab holding the edit comes forward so the focus lands where the user sees it.
            for (int i = 0; i < CriteriaTabs->count(); ++i)
                if (CriteriaTabs->widget(i)->isAncestorOf(Edit))
                    CriteriaTabs->setCurrentIndex(i);
            ValidateError(Incomplete, Edit);
        }
        return no;
    };
    const qint64 clientNo = profileNo(EditClientName, QStringLiteral("Client Name Is Incomplete."));
    const qint64 insideAgentNo = profileNo(EditInsideAgent, QStringLiteral("Inside Agent Is Incomplete."));
    const qint64 outsideAgentNo = profileNo(EditOutsideAgent, QStringLiteral("Outside Agent Is Incomplete."));
    const qint64 vendorNo = profileNo(EditVendorName, QStringLiteral("Vendor Name Is Incomplete."));

    // A record, payment or agent payment named stands for every other criterion.
    const qint64 recNo = EditInvoiceRecNo->text().trimmed().toLongLong();
    const qint64 paymentNo = EditPaymentNo->text().trimmed().toLongLong();
    if (recNo > 0) {
        param("invoiceRecNo").SetAsString(QString::number(recNo));
    } else if (paymentNo != 0) {
        param("paymentNo").SetAsLargeInt(paymentNo);
    } else if (AgentPaymentNo != 0) {
        param("agentPaymentNo").SetAsLargeInt(AgentPaymentNo);
    } else {
        for (auto [edit, name] : {std::pair{EditInvoiceNumber1, "invoiceNumberFrom"}, std::pair{EditInvoiceNumber2, "invoiceNumberTo"}})
            if (!edit->text().trimmed().isEmpty())
                param(name).SetAsLargeInt(edit->text().trimmed().toLongLong());
        // The table pairs each date edit with its parameter, and the two issue dates also with the
        // report date they feed. Depart and return dates carry a null pointer there because they
        // do not define the report's period.
        for (auto [edit, name, reportDate] : {std::tuple{EditIssueDate1, "issueDateFrom", &QueryRepFromDate},
                                              std::tuple{EditIssueDate2, "issueDateTo", &QueryRepToDate},
                                              std::tuple{EditDepartDate1, "departDateFrom", static_cast<QDate *>(nullptr)},
                                              std::tuple{EditDepartDate2, "departDateTo", static_cast<QDate *>(nullptr)},
                                              std::tuple{EditReturnDate1, "returnDateFrom", static_cast<QDate *>(nullptr)},
                                              std::tuple{EditReturnDate2, "returnDateTo", static_cast<QDate *>(nullptr)}}) {
            if (edit->text().trimmed().isEmpty())
                continue;
            const QDate d = edit->Value();
            param(name).SetValue(d);
            if (reportDate)
                *reportDate = d;
        }
        // These criteria are sent in capitals, while the ones passed through typed below keep the
        // case the user entered. Both trim the text first, so an edit holding only spaces sets no
        // parameter.
        auto upper = [&](const char *Name, const QString &Text) {
            if (!Text.trimmed().isEmpty())
                param(Name).SetAsString(Text.trimmed().toUpper());
        };
        auto typed = [&](const char *Name, const QString &Text) {
            if (!Text.trimmed().isEmpty())
                param(Name).SetAsString(Text.trimmed());
        };
        upper("invoiceGroup", ComboInvoiceGroup->currentText());
        // A named client or vendor wins over its group.
        if (clientNo <= 0)
            upper("clientGroup", ComboClientGroup->currentText());
        if (vendorNo <= 0)
            upper("vendorGroup", ComboVendorGroup->currentText());
        upper("recLoc", EditRecLoc->text());
        upper("bkgRecLoc", EditBkgRecLoc->text());
        upper("confirmNo", EditConfirmNo->text());
        upper("ticketConfirmNo", EditTicketConfirmNo->text());
        upper("passengerName", EditTraveler->text());
        upper("accountingRemarks", EditAcctgRemarks->text());
        upper("clientRemarks", EditClientRemarks->text());
        upper("vendorRemarks", EditVendorRemarks->text());
        typed("UDIDVal", EditUDIDValue->text());
        typed("ticketNo", EditTicketNo->text());
        typed("origTicketNo", EditOrigTicketNo->text());
        typed("remarks", EditRemarks->text());
        typed("department", EditDepartment->text());
        typed("departCity", EditDepartCity->text());
        typed("arriveCity", EditArriveCity->text());
        if (!EditFlightNo->text().trimmed().isEmpty())
            param("flightNo").SetAsString(EditFlightNo->text().trimmed());
        // Position 0 is "All" and sets nothing. Position 1, Sale, takes the letter at index 0,
        // "S", and position 4, Voucher, takes "V" at index 3.
        if (ComboInvoiceType->currentIndex() > 0)
            param("invoiceType").SetAsString(kTypeLetters.mid(ComboInvoiceType->currentIndex() - 1, 1));
        // Some but not all ticked: those; all (or none) ticked: no condition.
        for (auto [list, name] : {std::pair{CheckListStatus, "invoiceStatus"}, std::pair{CheckListSubmitTo, "submitTo"},
                                  std::pair{CheckListTicketType, "ticketType"},
                                  std::pair{CheckListTravelTypes, "travelType"}})
            if (list->SomethingChecked() && !list->AllChecked())
                param(name).SetAsString(list->CheckedValueList());
        if (ComboClientType->currentIndex() > 0)
            param("clientType").SetAsInteger(ComboClientType->currentIndex());
        // Maps the short ticket combo to the positions of CompareItems: "Is Equal To" stays 1,
        // "Starting With" goes from 2 to 5 and "Contains" from 3 to 6. The maximum with 0 guards
        // the array against the position -1 of a combo without a selection.
        static const int kTicketConfirmCompare[] = {0, 1, 5, 6};
        param("ticketConfirmNoCombo").SetAsInteger(kTicketConfirmCompare[qMax(0, ComboTicketConfirm->currentIndex())]);
        // The compare modes are sent even when the matching text is blank. Modes such as "Is
        // Blank" need no text, so the mode cannot depend on the edit being filled.
        param("passengerNameCombo").SetAsInteger(ComboTraveler->currentIndex());
        param("remarksCombo").SetAsInteger(ComboRemarks->currentIndex());
        param("accountingRemarksCombo").SetAsInteger(ComboAcctgRemarks->currentIndex());
        param("clientRemarksCombo").SetAsInteger(ComboClientRemarks->currentIndex());
        param("vendorRemarksCombo").SetAsInteger(ComboVendorRemarks->currentIndex());
        const int udid = ComboUDIDNo->currentIndex() > 0 ? ComboUDIDNo->currentData().toInt() : 0;
        if (udid > 0)
            param("UDIDSel").SetAsInteger(udid);
        if (ComboUDIDCond->currentIndex() > 0)
            param("UDIDCond").SetAsInteger(ComboUDIDCond->currentIndex());
        for (auto [no, name] : {std::pair{ComboICCode->GetNumber(), "homeNo"}, std::pair{ComboHostCode->GetNumber(), "hostNo"},
                                std::pair{ComboARCNo->GetNumber(), "ARCBSPNo"}})
            if (no > 0)
                param(name).SetAsLargeInt(no);
        if (CheckInvoicedInDolvantrix->isChecked())
            param("QMPInvoice").SetAsBoolean(true);
        if (const qint64 resCard = EditResCardNo->text().trimmed().toLongLong(); resCard != 0)
            param("resCardNo").SetAsLargeInt(resCard);
        // The test is on the text and not on the value, so an amount of zero that was typed in is
        // still a limit, while an empty edit is none.
        if (!EditTotalFare1->text().trimmed().isEmpty())
            param("totalFareMin").SetAsLargeInt(EditTotalFare1->Value());
        if (!EditTotalFare2->text().trimmed().isEmpty())
            param("totalFareMax").SetAsLargeInt(EditTotalFare2->Value());
        if (ComboAgentAction->currentIndex() > 0)
            param("agentAction").SetAsInteger(ComboAgentAction->currentIndex());
        // Three states share one boolean: "All" sets no parameter, "Yes" at position 1 sends true
        // and "No" at position 2 sends false.
        if (ComboHasAttachments->currentIndex() > 0)
            param("hasAttachments").SetAsBoolean(ComboHasAttachments->currentIndex() == 1);
        for (auto [no, name] : {std::pair{clientNo, "clientNo"}, std::pair{insideAgentNo, "insideAgentNo"},
                                std::pair{outsideAgentNo, "outsideAgentNo"}, std::pair{vendorNo, "vendorNo"}})
            if (no > 0)
                param(name).SetAsLargeInt(no);
        // A branch group stands for its branches; branch 0 is a branch like any
        // other, blank is -1.
        const qint64 branchGroup = ComboBranchGroup->Dataset() ? ComboBranchGroup->Value() : -1;
        const qint64 branchNo = ComboBranch->BranchNo();
        if (branchGroup >= 0)
            param("branchGroup").SetAsInteger(int(branchGroup));
        else if (branchNo >= 0)
            param("branchNo").SetAsInteger(int(branchNo));
    }
}

// Works out which commands the user's level, the selection and the view allow. The code treats the
// levels like this: 1, 2 and 4 may create, 2 alone may void, and 3 may neither view nor print. It
// has to be called after anything that changes the selection, view or result tab, which is why so
// many handlers end with it.
void TfmInvoiceQueryDlg::UpdateButtons()
{
    TfmBaseRecQueryDlg::UpdateButtons();
    // A call that arrives before the constructor has built BtnVoid stops after the base part.
    if (!BtnVoid)
        return;
    const int level = InvoicePermissionLevel;
    const int selected = QueryListView->SelCount();
    const bool canCreate = level == 1 || level == 2 || level == 4;
    BtnNew->setEnabled(canCreate && (!AllowSelect || AllowNew));
    BtnView->setEnabled(level != 3 && selected > 0 && (!AllowSelect || AllowView));
    BtnVoid->setEnabled(level == 2 && selected > 0);
    // Copy, refund and adjustment work on whole invoices, so they are off in the booking view,
    // where one invoice can appear on several rows.
    const bool invoiceRow = canCreate && selected > 0 && !m_bookingView;
    BtnRefund->setEnabled(invoiceRow);
    BtnAdjustment->setEnabled(invoiceRow);
    BtnCopy->setEnabled(invoiceRow && (!AllowSelect || AllowView));
    BtnPrintInvoice->setEnabled(level != 3 && (m_bookingView ? selected == 1 : selected >= 1));
    // The reminder and payment commands belong to other screens and appear only when the matching
    // shell action is registered. With just one of the reminder actions present, the button stays
    // and its menu shows that one entry.
    const bool reminderQuery = TShellActions::Has(ReminderQueryAction());
    const bool newReminder = TShellActions::Has(NewReminderAction());
    BtnReminders->setVisible(reminderQuery || newReminder);
    BtnReminders->setEnabled(level != 3 && selected > 0);
    MenuViewReminders->setVisible(reminderQuery);
    MenuNewReminder->setVisible(newReminder);
    for (QAction *a : {MenuViewReminders, MenuNewReminder})
        a->setEnabled(BtnReminders->isEnabled());
    MenuQueryAllPayments->setVisible(TShellActions::Has(PaymentQueryAction()));
    MenuQueryAllPayments->setEnabled(selected > 0);
    const bool hasRows = MainQuery() && MainQuery()->Active() && MainQuery()->RecordCount() > 0;
    // After a global modify the toggle is disabled, so m_gmExecuted keeps the button usable for
    // another run. In a picker locked to the booking view the toggle is off and nothing has been
    // modified, which leaves the button off. It also works only on the first tab, where no rows
    // are hidden.
    BtnGlobalModify->setEnabled(canCreate && hasRows && (BtnToggleView->isEnabled() || m_gmExecuted) &&
                                GlobalModifyResults->currentIndex() <= 0);
}

// Puts the dataset on the first selected row and reports whether there is one. RowText and
// RowNumber read the current record without any check of their own, so the commands call this
// first and stop when it returns false.
bool TfmInvoiceQueryDlg::CurrentRow()
{
    const QVector<int> rows = QueryListView->SelectedRows();
    if (rows.isEmpty() || !MainQuery() || !MainQuery()->Active())
        return false;
    QueryListView->SetCurrentRecNo(rows.first() + 1);
    return true;
}

QString TfmInvoiceQueryDlg::RowText(const char *Field)
{
    return MainQuery()->FieldByName(QString::fromLatin1(Field))->AsString();
}

qint64 TfmInvoiceQueryDlg::RowNumber(const char *Field)
{
    return MainQuery()->FieldByName(QString::fromLatin1(Field))->AsLargeInt();
}

void TfmInvoiceQueryDlg::ViewRecord()
{
    if (!CurrentRow())
        return;
    // The second argument is the booking to go to within the invoice, and -1 asks for none in
    // particular.
    OpenInvoice(RowNumber("InvoiceNo"), m_bookingView ? RowNumber("BookingNo") : -1);
}

// Copies the keys of the chosen row into the Selected members before the base completes the
// selection, so whoever opened the picker finds them filled. In the invoice view the booking
// number is 0, as no single booking was chosen.
void TfmInvoiceQueryDlg::SelectRecord()
{
    if (!CurrentRow())
        return;
    SelectedInvoiceNo = RowNumber("InvoiceNo");
    SelectedInvoiceNumber = RowNumber("InvoiceNumber");
    SelectedProfileNo = RowNumber("Client_LinkNo");
    SelectedBookingNo = m_bookingView ? RowNumber("BookingNo") : 0;
    TfmBaseRecQueryDlg::SelectRecord();
}

void TfmInvoiceQueryDlg::NewRecord(QObject *)
{
    // Type "S" starts a sale, and -1 as the source record means nothing is copied. Copy, refund
    // and adjustment call the same function with the selected invoice as the source.
    OpenNewInvoice(QStringLiteral("S"), -1);
}

void TfmInvoiceQueryDlg::BtnCopyClick()
{
    ControlErrors::Run(this, [this] {
        if (!CurrentRow())
            return;
        if (RowText("InvoiceType_LinkCode") == QLatin1String("V"))
            throw Exception(QStringLiteral("Cannot Copy A Voucher Invoice."));
        // The type is left empty here, unlike refund "R" and adjustment "A", because a copy is not
        // meant to turn the invoice into another type.
        OpenNewInvoice(QString(), RowNumber("InvoiceNo"));
    });
}

void TfmInvoiceQueryDlg::BtnRefundClick()
{
    ControlErrors::Run(this, [this] {
        if (!CurrentRow())
            return;
        // The voided test comes first, so a voided sale gets the message about voiding. An invoice
        // that is neither voided nor a sale gets the one about the type.
        if (RowText("PayStatus_LinkCode") == QLatin1String("V"))
            throw Exception(QStringLiteral("Invoice Has Been Voided -- Cannot Refund."));
        if (RowText("InvoiceType_LinkCode") != QLatin1String("S"))
            throw Exception(QStringLiteral("You Can Only Create Refund On Sales Invoice."));
        OpenNewInvoice(QStringLiteral("R"), RowNumber("InvoiceNo"));
    });
}

void TfmInvoiceQueryDlg::BtnAdjustmentClick()
{
    ControlErrors::Run(this, [this] {
        if (!CurrentRow())
            return;
        if (RowText("InvoiceType_LinkCode") != QLatin1String("S"))
            throw Exception(QStringLiteral("You Can Only Create Adjustment On Sales Invoice."));
        OpenNewInvoice(QStringLiteral("A"), RowNumber("InvoiceNo"));
    });
}

// Voids the selected invoice, or offers to restore one that is already voided; in the booking view
// it acts on the booking instead. After a change the selected rows are read again so the list
// shows the new status. Buttons are updated at the end whatever the outcome, since the early
// returns leave only the inner function.
void TfmInvoiceQueryDlg::BtnVoidClick()
{
    ControlErrors::Run(this, [this] {
        if (!CurrentRow())
            return;
        auto invoice = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(m_connection);
        if (m_bookingView) {
            // A booking is voided, or restored, at once.
            invoice->VoidBooking(RowNumber("BookingNo"));
            RefreshSelectedRecords();
            return;
        }
        // Key, type and status are read into locals before anything is changed, because they come
        // from the dataset's current record and the refresh below may replace it.
        const qint64 invoiceNo = RowNumber("InvoiceNo");
        const QString type = RowText("InvoiceType_LinkCode");
        // "V" in the pay status means voided, while the same letter in the invoice type means
        // voucher. Both fields are used in this method and must not be swapped.
        const bool voided = RowText("PayStatus_LinkCode") == QLatin1String("V");
        const QDate issued = MainQuery()->FieldByName(QStringLiteral("IssueDate"))->AsDate();
        const bool openPeriod = SessionRoutines::IsAfterEOPDate(issued);
        if (!voided) {
            if (!openPeriod) {
                ControlErrors::ShowMessage(this, QStringLiteral("Cannot void an invoice from a closed period."));
                return;
            }
            // Runs before the question, so an invoice that fails this check by an exception is
            // reported without the user first having to confirm the void.
            invoice->Check_VoidInvoice(invoiceNo);
            // The agency default, 1 for tracking and 2 for not, is only the starting answer.
            // AskVoid takes it by reference, so the user's choice in the prompt is what reaches
            // VoidInvoice.
            int track = TGlobalDefaults::Instance().TrackVoidInv ? 1 : 2;
            if (!AskVoid(invoiceNo, TypeText(type), RowText("InvoiceNumber"), track))
                return;
            invoice->VoidInvoice(invoiceNo, track);
            RefreshSelectedRecords();
            return;
        }
        // Spoiled tickets are sold to the reserved client 1 and stay voided.
        if (RowNumber("Client_LinkNo") == 1) {
            ControlErrors::ShowMessage(this, QStringLiteral("Cannot Un-Void A Spoiled Invoice."));
            return;
        }
        if (!openPeriod)
            throw Exception(QStringLiteral("Cannot Unvoid An Invoice In A Closed Period."));
        if (Ask(TClientPrompt::pkWarningYesNo, QStringLiteral("Invoice Has Already Been Voided.  Do You Wish To Unvoid?"))) {
            invoice->UnvoidInvoice(invoiceNo, type);
            RefreshSelectedRecords();
        }
    });
    UpdateButtons();
}

// Prints each selected invoice once. It asks for InvoiceNo explicitly, because the key field of
// the booking view would give booking numbers. Repeats are dropped in list order, so 501, 502, 501
// prints 501 and then 502.
void TfmInvoiceQueryDlg::PrintSelected(bool ShowDialog)
{
    ControlErrors::Run(this, [&] {
        QVector<qint64> invoices;
        GetRecNoList(true, invoices, QStringLiteral("InvoiceNo"));
        QVector<qint64> unique;
        for (qint64 n : invoices)
            if (!unique.contains(n))
                unique << n;
        if (!unique.isEmpty())
            PrintInvoices(unique, ShowDialog);
    });
}

void TfmInvoiceQueryDlg::BtnPrintInvoiceClick()
{
    PrintSelected(false);
}

void TfmInvoiceQueryDlg::PrintWithDialogClick()
{
    PrintSelected(true);
}

void TfmInvoiceQueryDlg::QueryAllPaymentsForInv1Click()
{
    ControlErrors::Run(this, [this] {
        // The menu entry is already hidden without the action, but the check is repeated here
        // because the slot can be called in other ways. CurrentRow is tested last, as it moves the
        // dataset.
        if (!TShellActions::Has(PaymentQueryAction()) || !CurrentRow())
            return;
        QVariantMap args{{QStringLiteral("Modal"), true}, {QStringLiteral("RunQuery"), true}};
        if (m_bookingView) {
            const qint64 booking = RowNumber("BookingNo");
            args.insert(QStringLiteral("BookingNo"), booking);
            args.insert(QStringLiteral("TitleSuffix"), QStringLiteral(": All Payments For Booking #%1").arg(booking));
        } else {
            // The record key goes into the argument and the number the user knows goes into the
            // title. The booking branch above has just one number and uses it for both.
            args.insert(QStringLiteral("InvoiceNo"), RowNumber("InvoiceNo"));
            args.insert(QStringLiteral("AdvancedTab"), true);
            args.insert(QStringLiteral("TitleSuffix"),
                        QStringLiteral(": All Payments For Invoice #%1").arg(RowText("InvoiceNumber")));
        }
        TShellActions::Run(PaymentQueryAction(), this, args);
    });
}

void TfmInvoiceQueryDlg::ViewReminders1Click()
{
    ControlErrors::Run(this, [this] {
        if (!TShellActions::Has(ReminderQueryAction()) || !CurrentRow())
            return;
        // The invoice is fixed; an invoice without reminders is no error here.
        TShellActions::Run(ReminderQueryAction(), this,
                           {{QStringLiteral("Modal"), true},
                            {QStringLiteral("RunQuery"), true},
                            {QStringLiteral("ShowNotFound"), false},
                            {QStringLiteral("InvoiceNo"), RowNumber("InvoiceNo")},
                            {QStringLiteral("InvoiceNumber"), RowNumber("InvoiceNumber")},
                            {QStringLiteral("ProfileNo"), RowNumber("Client_LinkNo")},
                            {QStringLiteral("TitleSuffix"),
                             QStringLiteral(": All Reminders For Invoice #%1").arg(RowText("InvoiceNumber"))}});
    });
}

void TfmInvoiceQueryDlg::NewReminder1Click()
{
    ControlErrors::Run(this, [this] {
        if (!TShellActions::Has(NewReminderAction()) || !CurrentRow())
            return;
        TShellActions::Run(NewReminderAction(), this,
                           {{QStringLiteral("Modal"), false},
                            {QStringLiteral("InvoiceNo"), RowNumber("InvoiceNo")},
                            {QStringLiteral("InvoiceNumber"), RowNumber("InvoiceNumber")},
                            {QStringLiteral("ProfileNo"), RowNumber("Client_LinkNo")}});
    });
}

// Switches columns, module, sort order and layout to the other view without running a query.
// Everything that belongs to the old view is saved before m_bookingView changes, because the
// settings key and CurrentModule follow that flag.
void TfmInvoiceQueryDlg::SetView(bool Booking)
{
    // The view left keeps its layout as the user arranged it.
    QueryListView->SaveColumnSettings(ColumnSettingsKey());
    m_sortBy[m_bookingView ? 1 : 0] = QueryListView->SortBy;
    m_bookingView = Booking;
    QueryListView->SortBy = m_sortBy[Booking ? 1 : 0];
    // The dataset is taken away before the columns change. The booking columns name fields that
    // belong to the other module's rows, and their text handlers would look them up in the wrong
    // dataset if the list were drawn in between.
    QueryListView->SetDataset(nullptr);
    DefineColumns(QueryListView->QueryColFields(), Booking);
    QueryListView->SetExcludedColumns(ExcludedColumns(QueryListView->QueryColFields(), Booking));
    SetDMLocalQuery(CurrentModule());
    BtnToggleView->setText(Booking ? QStringLiteral("View By Invoice") : QStringLiteral("View By Booking"));
    // Loaded last, since a saved layout can only be applied to columns that already exist.
    QueryListView->LoadColumnSettings(ColumnSettingsKey());
}

void TfmInvoiceQueryDlg::BtnToggleViewClick()
{
    ControlErrors::Run(this, [this] {
        // Remembered before SetView, because afterwards MainQuery belongs to the other module.
        // Rows already open in the new view are simply attached; if they are closed, a query runs
        // only when the old view had results. On a fresh or reset dialog the toggle therefore
        // changes the columns and nothing more.
        const bool wasOpen = MainQuery() && MainQuery()->Active();
        SetView(!m_bookingView);
        TClientDataSet *ds = CurrentModule()->MainQueryDataset();
        if (ds->Active())
            QueryListView->SetDataset(ds);
        else if (wasOpen)
            DoQueryClick(false); // the other view's rows for the same criteria
    });
    UpdateButtons();
}

// Forgets the outcome of the last global modify and shows all rows again. Rows hidden by a result
// tab must be unhidden here, because the hidden state belongs to row positions and would otherwise
// carry over to the rows of the next query.
void TfmInvoiceQueryDlg::ResetGlobalModifyResults()
{
    if (!GlobalModifyResults)
        return;
    m_gmExecuted = false;
    m_gmResults.clear();
    m_gmModified = m_gmSkipped = 0;
    for (int row = 0; row < QueryListView->model()->rowCount(); ++row)
        QueryListView->setRowHidden(row, QModelIndex(), false);
    // Blocked so that going back to the first tab does not run TabControl1Change, which would read
    // the row keys while the results are being cleared. The rows have just been shown above.
    const QSignalBlocker block(GlobalModifyResults);
    GlobalModifyResults->setCurrentIndex(0);
    GlobalModifyResults->hide();
    // Gives the toggle back after a global modify, except in a picker fixed to one view. Since
    // PrepareQuery comes through here, the lock has to be its own flag; disabling the button alone
    // would last only until the next query.
    BtnToggleView->setEnabled(!ViewToggleLocked);
}

// Returns the first result stored for a record: 0 for modified, a positive number for the reason
// it was skipped, and -1 when the global modify did not report on it.
qint32 TfmInvoiceQueryDlg::ResultOf(qint64 RecNo) const
{
    for (const auto &[no, result] : m_gmResults)
        if (no == RecNo)
            return result;
    return -1;
}

// Runs the global modify dialog over the current list, then reads the changed records again and
// offers the outcome on the result tabs. Rows are followed by record key and not by position,
// because refreshing can shift them. If the dialog was closed without running, the earlier results
// are already cleared and nothing else changes.
void TfmInvoiceQueryDlg::BtnGlobalModifyClick()
{
    ControlErrors::Run(this, [this] {
        if (!MainQuery() || !MainQuery()->Active())
            return;
        const QString recField = GetRecNoFieldName();
        ResetGlobalModifyResults();
        QVector<qint64> selectedBefore;
        GetRecNoList(true, selectedBefore, recField);
        TfmInvoiceBookingGlobalModifyDlg dlg(this);
        dlg.ModifyQueryListView = QueryListView;
        dlg.InvoiceQuery = m_invoices.get();
        dlg.IsBookingQuery = m_bookingView;
        dlg.EOPDate = QDateTime(SessionRoutines::GetEOPDate(), QTime(0, 0));
        dlg.PaymentPermissionLevel = TInvoiceUserRights::Read(m_connection).PaymentPermissions;
        ShowGlobalModify(dlg);
        if (!dlg.GlobalModifyExecuted)
            return;
        m_gmExecuted = true;
        // Entries with number 0 are unused and skipped. The numbers kept are compared with the key
        // field of the current view, so in the booking view they stand for bookings.
        for (const auto &r : dlg.Int64StatusArray)
            if (r.InvNo != 0)
                m_gmResults << std::pair{r.InvNo, r.GMResult};
        // The modified records are read again from the server.
        QVector<qint64> rows;
        GetRecNoList(false, rows, recField);
        QList<qint64> refreshed;
        for (const auto &[no, result] : m_gmResults) {
            // Only modified records need reading again, and each just once even if it was reported
            // several times. A record no longer in the list is passed over.
            if (result != 0 || refreshed.contains(no))
                continue;
            refreshed << no;
            const int row = int(rows.indexOf(no));
            if (row < 0)
                continue;
            QueryListView->SelectRow(row);
            RefreshRecord(-1);
            // The key list is rebuilt after each refresh so that the next indexOf gives a position
            // that is valid in the list as it now stands.
            GetRecNoList(false, rows, recField);
        }
        QueryListView->clearSelection();
        // Puts back the selection the user had before the refresh loop used it for its own work.
        // Select with Rows adds whole rows one after another, so a multiple selection is rebuilt,
        // and records that have left the list are simply not selected.
        for (qint64 no : selectedBefore) {
            const int row = int(rows.indexOf(no));
            if (row >= 0)
                QueryListView->selectionModel()->select(QueryListView->model()->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QList<qint64> counted;
        for (const auto &[no, result] : m_gmResults) {
            // Each record counts once, by its first result, which is also the one ResultOf
            // returns. Results (10, 0), (10, 0), (11, 3) give one modified and one skipped record.
            if (counted.contains(no))
                continue;
            counted << no;
            (result == 0 ? m_gmModified : m_gmSkipped)++;
        }
        GlobalModifyResults->setTabText(1, QStringLiteral("Modified Records (%1)").arg(m_gmModified));
        GlobalModifyResults->setTabText(2, QStringLiteral("Skipped Records (%1)").arg(m_gmSkipped));
        GlobalModifyResults->show();
        // The stored results carry the keys of this view, so they would match nothing sensible in
        // the other one. The toggle stays off until ResetGlobalModifyResults runs, for example at
        // the next query.
        BtnToggleView->setEnabled(false);
        const QSignalBlocker block(GlobalModifyResults);
        GlobalModifyResults->setCurrentIndex(0);
    });
    UpdateButtons();
}

// Hides the rows that do not belong to the chosen tab; the dataset itself is untouched. With
// results 0, 3 and none for three rows, tab 1 shows the first, tab 2 the second and tab 0 all
// three. The keys are read in list order, so the index in the loop is also the row to hide.
void TfmInvoiceQueryDlg::TabControl1Change(int Index)
{
    QVector<qint64> rows;
    GetRecNoList(false, rows, GetRecNoFieldName());
    for (int row = 0; row < rows.size(); ++row) {
        const qint32 result = ResultOf(rows.at(row));
        const bool shown = Index <= 0 || (Index == 1 && result == 0) || (Index == 2 && result > 0);
        QueryListView->setRowHidden(row, QModelIndex(), !shown);
    }
    UpdateButtons();
}

// Gives the reason a record was skipped, but only on the skipped tab after a global modify. A
// mouse position below the last row arrives as row -1 and yields no tip.
QString TfmInvoiceQueryDlg::SkippedInfoTip(int Row)
{
    if (!m_gmExecuted || GlobalModifyResults->currentIndex() != 2)
        return {};
    QVector<qint64> rows;
    GetRecNoList(false, rows, GetRecNoFieldName());
    if (Row < 0 || Row >= rows.size())
        return {};
    return TDMLocalInvoiceQuery::SkipReasonText(ResultOf(rows.at(Row)));
}

// Handles three things before the base sees the event: refilling a group list when its combo is
// pressed, moving the default button in a picker, and showing skip reasons as tips. The refill
// does not consume the press, so the list still drops down with the new names.
bool TfmInvoiceQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == ComboClientGroup || Watched == ComboVendorGroup || Watched == ComboInvoiceGroup) &&
        Event->type() == QEvent::MouseButtonPress)
        FillGroupList(static_cast<QComboBox *>(Watched));
    // A picker's list: Enter selects the row.
    if (Watched == QueryListView && AllowSelect && !PanelSelect->isHidden()) {
        if (Event->type() == QEvent::FocusIn) {
            BtnSelect->setDefault(true);
            return TfmBaseKDVDlg::eventFilter(Watched, Event);
        }
        // Once the list loses the focus, Enter runs the query again, which is what a user typing
        // criteria expects. The check on isDefault leaves the buttons alone if the default has
        // already moved elsewhere.
        if (Event->type() == QEvent::FocusOut && BtnSelect->isDefault()) {
            BtnSelect->setDefault(false);
            BtnQuery->setDefault(true);
            return TfmBaseKDVDlg::eventFilter(Watched, Event);
        }
    }
    if (Watched == QueryListView->viewport() && Event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(Event);
        // The event position is relative to the viewport, which is the coordinate system indexAt
        // needs. An empty tip falls through to the base handling, and a shown one ends the event
        // here.
        const QString tip = SkippedInfoTip(QueryListView->indexAt(help->pos()).row());
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, QueryListView->viewport(), {}, 2000);
            return true;
        }
    }
    return TfmBaseRecQueryDlg::eventFilter(Watched, Event);
}

namespace
{
// The picker set up as both routines share it; null when the user did not select.
std::unique_ptr<TfmInvoiceQueryDlg> Picker(bool IncludeSettlement, bool IncludeSupplier, bool AdvancedTab,
                                          bool BookingView, const std::function<void(TfmInvoiceQueryDlg &)> &Fill)
{
    auto dlg = std::make_unique<TfmInvoiceQueryDlg>(TKDVWindowList::Instance().MainWindow(), true);
    dlg->setSizeGripEnabled(true);
    // Reset comes before Fill and the ticks below, because it clears the criteria and ticks every
    // entry again.
    dlg->Reset(true);
    if (Fill)
        Fill(*dlg);
    // Entry 0 of the list is the settlement plan and entry 1 the supplier, in the order Reset sets
    // them. Clearing either one makes the list only partly ticked, and PrepareQuery then sends the
    // remaining codes as a condition.
    if (!IncludeSettlement)
        dlg->CheckListSubmitTo->SetChecked(0, false);
    if (!IncludeSupplier)
        dlg->CheckListSubmitTo->SetChecked(1, false);
    dlg->AllowSelect = true;
    if (AdvancedTab)
        dlg->CriteriaTabs->setCurrentIndex(1);
    if (BookingView) {
        // No query has run yet, so this changes the view without fetching rows. The lock is set
        // afterwards and keeps the toggle disabled through the resets that each query makes.
        dlg->BtnToggleViewClick();
        dlg->ViewToggleLocked = true;
        dlg->BtnToggleView->setEnabled(false);
    }
    if (dlg->ComboBoxDialogList && dlg->ComboBoxDialogList->count() > 0)
        dlg->ComboBoxDialogList->setCurrentIndex(0);
    if (dlg->exec() != QDialog::Accepted)
        return nullptr;
    // The dialog is closed but still alive, so the caller can read the Selected members from it
    // before the pointer destroys it.
    return dlg;
}
} // namespace

qint64 SelectInvoiceOrBooking(const QString &PassengerName, const QString &ConfirmNo, bool IncludeSettlement,
                              const QDate &DepartFrom, const QDate &DepartTo, const QDate &IssueFrom,
                              const QDate &IssueTo, bool IncludeSupplier, bool AdvancedTab, bool BookingView)
{
    auto dlg = Picker(IncludeSettlement, IncludeSupplier, AdvancedTab, BookingView, [&](TfmInvoiceQueryDlg &D) {
        D.EditTraveler->setText(PassengerName);
        // Converted here because setText does not trigger the upper-case handler that works on
        // typing.
        D.EditConfirmNo->setText(ConfirmNo.toUpper());
        // A departure end date is used only together with a start date; DepartTo alone sets
        // nothing.
        if (DepartFrom.isValid()) {
            D.EditDepartDate1->SetValue(DepartFrom);
            if (DepartTo.isValid())
                D.EditDepartDate2->SetValue(DepartTo);
        }
        // When a start is given without an end, the end is blanked so that a date left there by
        // Reset(true) cannot limit the range.
        if (IssueFrom.isValid()) {
            D.EditIssueDate1->SetValue(IssueFrom);
            if (IssueTo.isValid())
                D.EditIssueDate2->SetValue(IssueTo);
            else
                D.EditIssueDate2->setText(QString());
        }
    });
    // Returns 0 when the user closed the picker without selecting. Otherwise the number is a
    // booking or an invoice key depending on the view, so the caller must know which view it asked
    // for.
    if (!dlg)
        return 0;
    return dlg->BookingView() ? dlg->SelectedBookingNo : dlg->SelectedInvoiceNo;
}

void SelectInvoice(bool IncludeSettlement, bool IncludeSupplier, bool AdvancedTab, bool BookingView, qint64 &InvoiceNo,
                   qint64 &InvoiceNumber)
{
    auto dlg = Picker(IncludeSettlement, IncludeSupplier, AdvancedTab, BookingView, {});
    // Without a selection both output arguments keep the values the caller passed in, so they
    // should be set beforehand.
    if (!dlg)
        return;
    InvoiceNo = dlg->SelectedInvoiceNo;
    InvoiceNumber = dlg->SelectedInvoiceNumber;
}

// The query of the main window's "Invoices" tab ("Parent": the page it fills),
// a window of its own, or a modal list asked for by another screen: the
// invoices of a payment ("PaymentNo", with "AdvancedTab") or of an agent
// payment ("AgentPaymentNo"), a ticket's ("TicketNo", "BookingView" for its
// bookings), "TitleSuffix", "RunQuery".
VESKO_REGISTER_SHELL_ACTION(TfmInvoiceQueryDlg, QStringLiteral("TfmInvoiceQueryDlg"), [](QWidget *Owner, const QVariantMap &Args) {
    auto *page = qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
    // An embedded page cannot be modal, so Parent overrides the Modal argument.
    const bool modal = !page && Args.value(QStringLiteral("Modal")).toBool();
    auto *dlg = new TfmInvoiceQueryDlg(page || modal ? nullptr : Owner, modal);
    if (page)
        dlg->setParent(page, Qt::Widget);
    // Runs before any argument is applied, since it would clear the criteria set from them.
    dlg->Reset(true);
    if (Args.contains(QStringLiteral("PaymentNo")))
        dlg->EditPaymentNo->setText(QString::number(Args.value(QStringLiteral("PaymentNo")).toLongLong()));
    // Reset clears it: set after.
    dlg->AgentPaymentNo = Args.value(QStringLiteral("AgentPaymentNo")).toLongLong();
    if (Args.value(QStringLiteral("AdvancedTab")).toBool())
        dlg->CriteriaTabs->setCurrentIndex(1);
    if (Args.contains(QStringLiteral("TicketNo")))
        dlg->EditTicketNo->setText(Args.value(QStringLiteral("TicketNo")).toString());
    // The handler toggles, so the current view is tested first; calling it on a dialog already in
    // the booking view would switch back to invoices.
    if (Args.value(QStringLiteral("BookingView")).toBool() && !dlg->BookingView())
        dlg->BtnToggleViewClick();
    // Comes last because it receives the arguments that include RunQuery, and the criteria and
    // view must be complete before a query can start.
    FinishQueryScreenOpening(dlg, Args, modal, page);
})
