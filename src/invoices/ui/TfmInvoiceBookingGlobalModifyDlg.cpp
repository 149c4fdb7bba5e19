/*
 * Applies one chosen change to many invoices or bookings and shows progress while it runs. The
 * item picked in cmbModifyItem selects a page, the page's edits decide through ModifyButtonEnabled
 * whether a run may start, and btnModifyClick collects the record numbers and hands them with the
 * page's values to InvoiceQuery. The query reports back through Progress, which also carries a
 * cancel request. IsBookingQuery, the list view and the payment right must be set before the
 * dialog is first shown, because FormShow reads them just once. A dialog allows one run, except
 * that UDID changes may be repeated.
 */
#include "invoices/ui/TfmInvoiceBookingGlobalModifyDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
const int kInvoiceGroupType = 5;
// Serves both as the first entry of ComboGroup and as the text ModifyButtonEnabled refuses as a
// group name, so the two cannot drift apart.
const QString kGroupPlaceholder = QStringLiteral("Enter or select group name");
const QString kNoPaymentRight = QStringLiteral("No permission to modify payments.");
} // namespace

// Builds all pages, then the record choice, progress and buttons, and connects them last. Captions
// that depend on invoices or bookings are left empty here and filled by FormShow.
TfmInvoiceBookingGlobalModifyDlg::TfmInvoiceBookingGlobalModifyDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmInvoiceBookingGlobalModifyDlg"));
    auto *main = new QVBoxLayout(this);
    auto *modify = new QGroupBox(QStringLiteral("Modify"), this);
    modify->setObjectName(QStringLiteral("GroupModify"));
    auto *modifyLayout = new QVBoxLayout(modify);
    cmbModifyItem = new QComboBox(modify);
    cmbModifyItem->setObjectName(QStringLiteral("cmbModifyItem"));
    modifyLayout->addWidget(cmbModifyItem);
    Pages = new QStackedWidget(modify);
    modifyLayout->addWidget(Pages);
    main->addWidget(modify);

    // Each call appends a page, so the order of the calls fixes the page indexes. The pg constants
    // are used as indexes into Pages, so a page added or moved here needs the same change there.
    auto page = [&]() {
        auto *w = new QWidget(Pages);
        Pages->addWidget(w);
        return new QFormLayout(w);
    };
    // Returns the widget with its own type, so it can be created, named and assigned in one
    // expression. Some names matter later: FormShow and SetControlsEnabled find widgets by them.
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto combo = [&](const char *Name, const QStringList &Items) {
        auto *c = named(new QComboBox(Pages), Name);
        c->addItems(Items);
        return c;
    };
    // Blank is allowed because SetRateOrigin empties the amount and the rate when neither is to be
    // entered.
    auto amount = [&](const char *Name, bool Currency) {
        auto *e = named(new TDecimalEdit(Pages), Name);
        e->SetAllowBlank(true);
        e->SetIsCurrency(Currency);
        return e;
    };
    auto agent = [&](const char *Name) {
        auto *e = named(new TVKProfileEdit(Pages), Name);
        e->ProfileTypes = prAgent;
        return e;
    };
    // Shared by the replacement and addition pages, so position 0 means modify and 1 means add in
    // both lists.
    const QStringList actions{QStringLiteral("Modify existing agent"), QStringLiteral("Add agent")};

    QFormLayout *f = page(); // branch
    ComboBranch = named(new TQLXComboBranch(Pages), "ComboBranch");
    f->addRow(QStringLiteral("Reassign to branch number:"), ComboBranch);
    f = page(); // group
    ComboGroup = combo("ComboGroup", {});
    // Editable, so a group can be typed as well as picked; ModifyButtonEnabled therefore looks at
    // the text and not at the index.
    ComboGroup->setEditable(true);
    f->addRow(QStringLiteral("Assign Invoice to:"), ComboGroup);
    CheckPaymentGroup = named(new QCheckBox(QStringLiteral("Update Matching/Linked Payment Group"), Pages), "CheckPaymentGroup");
    f->addRow(CheckPaymentGroup);
    f = page(); // agent replacement
    cmbAgentModAction = combo("cmbAgentModAction", actions);
    f->addRow(QStringLiteral("Action required:"), cmbAgentModAction);
    EditOldAgent = agent("EditOldAgent");
    f->addRow(QStringLiteral("Agent to change:"), EditOldAgent);
    // The positions are passed on as numbers: 0 any, 1 inside, 2 outside. The list for the new
    // agent keeps 1 and 2 and uses 0 for "same".
    ComboOldAgentRole = combo("ComboOldAgentRole", {QStringLiteral("Any (inside or outside)"), QStringLiteral("Inside"),
                                                    QStringLiteral("Outside")});
    f->addRow(QStringLiteral("Agent role:"), ComboOldAgentRole);
    EditNewAgent = agent("EditNewAgent");
    f->addRow(QStringLiteral("New Agent:"), EditNewAgent);
    ComboNewAgentRole = combo("ComboNewAgentRole", {QStringLiteral("Same As Old Agent"), QStringLiteral("Inside"),
                                                    QStringLiteral("Outside")});
    f->addRow(QStringLiteral("Agent role:"), ComboNewAgentRole);
    cmbNewAgentRateOrigin = combo("cmbNewAgentRateOrigin",
                                  {QStringLiteral("Retain current rate on booking"),
                                   QStringLiteral("Use new agent's default rate (from profile)"),
                                   QStringLiteral("Enter a new rate for modified bookings only"),
                                   QStringLiteral("Enter a new amount for modified bookings only")});
    f->addRow(QStringLiteral("New agent's rate or amount for modified bookings:"), cmbNewAgentRateOrigin);
    EditNewAgentAmount = amount("EditNewAgentAmount", true);
    f->addRow(QStringLiteral("Amount ($):"), EditNewAgentAmount);
    EditNewAgentRate = amount("EditNewAgentRate", false);
    f->addRow(QStringLiteral("Percent:"), EditNewAgentRate);
    EditNewAgentRemarks = named(new QLineEdit(Pages), "EditNewAgentRemarks");
    EditNewAgentRemarks->setMaxLength(50);
    f->addRow(QStringLiteral("Remarks:"), EditNewAgentRemarks);
    f = page(); // agent addition
    cmbAgentAddAction = combo("cmbAgentAddAction", actions);
    f->addRow(QStringLiteral("Action required:"), cmbAgentAddAction);
    EditAddAgent = agent("EditAddAgent");
    f->addRow(QStringLiteral("Agent name:"), EditAddAgent);
    ComboAddAgentRole = combo("ComboAddAgentRole", {QStringLiteral("Inside"), QStringLiteral("Outside")});
    f->addRow(QStringLiteral("Agent role:"), ComboAddAgentRole);
    cmbAddAgentRateOrigin = combo("cmbAddAgentRateOrigin",
                                  {QStringLiteral("Use agent's default rate (from profile)"),
                                   QStringLiteral("Enter a new rate for modified bookings only"),
                                   QStringLiteral("Enter a new amount for modified bookings only")});
    f->addRow(QStringLiteral("Agent rate or amount for bookings:"), cmbAddAgentRateOrigin);
    EditAddAgentAmount = amount("EditAddAgentAmount", true);
    f->addRow(QStringLiteral("Amount ($):"), EditAddAgentAmount);
    EditAddAgentRate = amount("EditAddAgentRate", false);
    f->addRow(QStringLiteral("Percent:"), EditAddAgentRate);
    ComboAddAgentAction = combo("ComboAddAgentAction", {QString(), QStringLiteral("Booking"), QStringLiteral("Ticketing")});
    f->addRow(QStringLiteral("Action:"), ComboAddAgentAction);
    EditAddAgentRemarks = named(new QLineEdit(Pages), "EditAddAgentRemarks");
    EditAddAgentRemarks->setMaxLength(50);
    f->addRow(QStringLiteral("Remarks:"), EditAddAgentRemarks);
    auto *addNotice = named(new QLabel(QStringLiteral("<b>ATTENTION:</b> Agent will be added to all bookings linked to the invoice."), Pages), "LabelAddNotice");
    f->addRow(addNotice);
    f = page(); // commission
    EditCommRate = amount("EditCommRate", false);
    f->addRow(QStringLiteral("Set Commission Rate to:"), EditCommRate);
    f = page(); // UDID
    UDIDSel = combo("UDIDSel", {});
    UdidSel2 = combo("UdidSel2", {});
    // Lets eventFilter bring the UDID lists up to date just before the list opens.
    UdidSel2->installEventFilter(this);
    f->addRow(UDIDSel, UdidSel2);
    EditUDIDValue = named(new QLineEdit(Pages), "EditUDIDValue");
    EditUDIDValue->setMaxLength(128);
    f->addRow(QStringLiteral("New assigned value:"), EditUDIDValue);
    CheckBoxUDIDContinue = named(new QCheckBox(QStringLiteral("Continue Modifying UDIDs"), Pages), "CheckBoxUDIDContinue");
    f->addRow(CheckBoxUDIDContinue);
    auto *udidNotice = named(new QLabel(QStringLiteral("ATTENTION: UDID will be added to all bookings linked to invoice."), Pages), "LabelUDIDNotice");
    f->addRow(udidNotice);
    // This empty page is shown while no item is chosen. It takes up an index like the others, so
    // it cannot be dropped without shifting the pages after it.
    page(); // blank
    f = page(); // traveler
    EditTraveler = named(new QLineEdit(Pages), "EditTraveler");
    EditTraveler->setMaxLength(255);
    f->addRow(QStringLiteral("Replace traveler name with*:"), EditTraveler);
    f->addRow(new QLabel(QStringLiteral("* Modified traveler name will replace all existing content in the traveler\n"
                                        "name field. For example, if \"Smith/Jane;Smith/John\" is the current value,\n"
                                        "whatever you specify in the field above will replace both names."),
                         Pages));
    f = page(); // department
    EditDepartment = named(new QLineEdit(Pages), "EditDepartment");
    EditDepartment->setMaxLength(40);
    f->addRow(QStringLiteral("Replace department with*:"), EditDepartment);
    f->addRow(new QLabel(QStringLiteral("* Modified department value will replace existing content in the department field."), Pages));
    f = page(); // travel type
    ComboTravelType = combo("ComboTravelType", {});
    f->addRow(QStringLiteral("Update travel type:"), ComboTravelType);
    f = page(); // client
    EditClientName = named(new TVKProfileEdit(Pages), "EditClientName");
    EditClientName->ProfileTypes = prIndividual | prCommercial;
    ClientButton = named(new QPushButton(QStringLiteral("Client Name"), Pages), "ClientButton");
    f->addRow(ClientButton, EditClientName);
    connect(ClientButton, &QPushButton::clicked, this, &TfmInvoiceBookingGlobalModifyDlg::ClientButtonClick);
    connect(EditClientName, &TVKProfileEdit::OnDblClick, this, &TfmInvoiceBookingGlobalModifyDlg::EditClientNameDblClick);
    // Returns 0 unless SelectProfile fills in a number, and ClientButtonClick takes 0 as nothing
    // chosen.
    PickClient = [](const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(6, Name, no);
        return no;
    };
    OpenProfile = [this](qint64 ProfileNo) { ShowProfile(ProfileNo, 0, false, nullptr, this); };
    CheckClientPayments = named(new QCheckBox(QStringLiteral("Update Client Name on all associated CC payments"), Pages), "CheckClientPayments");
    f->addRow(CheckClientPayments);

    auto *include = new QGroupBox(QStringLiteral("Include Records"), this);
    include->setObjectName(QStringLiteral("GroupInclude"));
    auto *includeLayout = new QVBoxLayout(include);
    RadioSelected = named(new QRadioButton(include), "RadioSelected");
    RadioAll = named(new QRadioButton(include), "RadioAll");
    includeLayout->addWidget(RadioSelected);
    includeLayout->addWidget(RadioAll);
    main->addWidget(include);
    auto *progress = new QGroupBox(QStringLiteral("Progress"), this);
    auto *progressLayout = new QFormLayout(progress);
    LabelModified = named(new QLabel(QStringLiteral("0"), progress), "LabelModified");
    LabelSkipped = named(new QLabel(QStringLiteral("0"), progress), "LabelSkipped");
    LabelPercent = named(new QLabel(progress), "LabelPercent");
    ProgressBar = named(new QProgressBar(progress), "ProgressBar");
    progressLayout->addRow(named(new QLabel(progress), "LabelModifiedCaption"), LabelModified);
    progressLayout->addRow(named(new QLabel(progress), "LabelSkippedCaption"), LabelSkipped);
    progressLayout->addRow(LabelPercent, ProgressBar);
    main->addWidget(progress);
    auto *buttons = new QHBoxLayout;
    btnModify = named(new QPushButton(this), "btnModify");
    btnClose = named(new QPushButton(QStringLiteral("Close"), this), "btnClose");
    buttons->addStretch();
    buttons->addWidget(btnModify);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);

    // Any answer but Yes counts as a refusal, and btnModifyClick then stops before it has changed
    // any state.
    Ask = [this](const QString &Text) {
        return QMessageBox::question(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    connect(cmbModifyItem, &QComboBox::currentIndexChanged, this, &TfmInvoiceBookingGlobalModifyDlg::cmbModifyItemChange);
    connect(btnModify, &QPushButton::clicked, this, &TfmInvoiceBookingGlobalModifyDlg::btnModifyClick);
    connect(btnClose, &QPushButton::clicked, this, &TfmInvoiceBookingGlobalModifyDlg::btnCloseClick);
    // The two action lists mirror each other: each opens the other page.
    connect(cmbAgentModAction, &QComboBox::activated, this, [this](int Index) {
        ResetValues();
        // The page changes along with the list: the addition page always opens with "Add agent"
        // selected, the replacement page with "Modify existing agent".
        if (Index == 1) {
            Pages->setCurrentIndex(pgAgentAdd);
            cmbAgentAddAction->setCurrentIndex(1);
        }
        ModifyButtonEnabled();
    });
    connect(cmbAgentAddAction, &QComboBox::activated, this, [this](int Index) {
        // Picking "Add agent" again on the addition page keeps what has been entered; only the way
        // back to replacement resets it.
        if (Index == 0) {
            ResetValues();
            Pages->setCurrentIndex(pgAgentReplace);
            cmbAgentModAction->setCurrentIndex(0);
        }
        ModifyButtonEnabled();
    });
    connect(cmbNewAgentRateOrigin, &QComboBox::currentIndexChanged, this, [this](int I) { SetRateOrigin(I, false); });
    connect(cmbAddAgentRateOrigin, &QComboBox::currentIndexChanged, this, [this](int I) { SetRateOrigin(I, true); });
    // A UDID number selects its description and back.
    // Both carry the UDID's own number as item data: the agency's numbers need not run 1, 2, 3.
    connect(UDIDSel, &QComboBox::activated, this, [this](int Index) {
        // The two lists are ordered differently, so entries are matched by number. With UDIDs
        // listed as 10, 3, 7, the sorted number list has 3 at index 1 while the descriptions have
        // it at index 2. A number that is not found falls back to the prompt at 0.
        const int at = Index > 0 ? UdidSel2->findData(UDIDSel->itemData(Index)) : 0;
        UdidSel2->setCurrentIndex(at < 0 ? 0 : at);
        ModifyButtonEnabled();
    });
    connect(UdidSel2, &QComboBox::activated, this, [this](int Index) {
        const int at = Index > 0 ? UDIDSel->findData(UdidSel2->itemData(Index)) : 0;
        UDIDSel->setCurrentIndex(at < 0 ? 0 : at);
        ModifyButtonEnabled();
    });
    connect(CheckBoxUDIDContinue, &QCheckBox::toggled, this, [this](bool Checked) {
        // Ticking the box fixes the UDID page before a run. Once a UDID run has taken place the
        // item list stays locked either way, and the box only opens or closes the three UDID
        // edits.
        cmbModifyItem->setEnabled(!Checked && !m_udidModified);
        if (m_udidModified) {
            for (QWidget *w : std::initializer_list<QWidget *>{UDIDSel, UdidSel2, EditUDIDValue})
                w->setEnabled(Checked);
            ModifyButtonEnabled();
        }
    });
    // Any value changed decides Modify again.
    for (QLineEdit *e : {EditNewAgentRemarks, EditAddAgentRemarks, EditUDIDValue, EditTraveler, EditDepartment,
                         static_cast<QLineEdit *>(EditCommRate)})
        connect(e, &QLineEdit::textChanged, this, [this] { ModifyButtonEnabled(); });
    connect(ComboGroup, &QComboBox::editTextChanged, this, [this] { ModifyButtonEnabled(); });
    connect(ComboTravelType, &QComboBox::currentIndexChanged, this, [this] { ModifyButtonEnabled(); });
    // The text is only the trigger; ModifyButtonEnabled asks for the profile number, so a typed
    // name without a profile does not enable Modify.
    for (TVKProfileEdit *e : {EditOldAgent, EditNewAgent, EditAddAgent, EditClientName})
        connect(e, &QLineEdit::textChanged, this, [this] { ModifyButtonEnabled(); });
}

TfmInvoiceBookingGlobalModifyDlg::~TfmInvoiceBookingGlobalModifyDlg() = default;

void TfmInvoiceBookingGlobalModifyDlg::showEvent(QShowEvent *Event)
{
    // FormShow resets every value, so showing the dialog again after it was hidden must not repeat
    // it.
    if (!m_shown)
        FormShow();
    TfmBaseDlg::showEvent(Event);
}

int TfmInvoiceBookingGlobalModifyDlg::CurrentPage() const
{
    return Pages->currentIndex();
}

// Fits the dialog to its kind of query and puts every input into its starting state.
void TfmInvoiceBookingGlobalModifyDlg::FormShow()
{
    m_shown = true;
    const QString what = IsBookingQuery ? QStringLiteral("Bookings") : QStringLiteral("Invoices");
    setWindowTitle(QStringLiteral("Global Modify ") + what);
    // Stays in force to the end of the method. Otherwise clearing and filling the list would call
    // cmbModifyItemChange while m_itemPages does not match the entries yet.
    const QSignalBlocker block(cmbModifyItem);
    cmbModifyItem->clear();
    m_itemPages.clear();
    // Each caption is paired with its page, and m_itemPages keeps the pages by list position.
    // Position 2, for example, is the commission page for bookings but the client page for
    // invoices.
    const QList<std::pair<const char *, int>> items =
        IsBookingQuery ? QList<std::pair<const char *, int>>{{"Select item to modify", pgBlank}, {"Agent", pgAgentReplace},
                                                            {"Quorvel booking commission", pgCommission},
                                                            {"Department", pgDepartment}, {"Traveler name", pgTraveler},
                                                            {"Travel type", pgTravelType}, {"UDID", pgUDID}}
                       : QList<std::pair<const char *, int>>{{"Select item to modify", pgBlank}, {"Agent", pgAgentReplace},
                                                            {"Client Name", pgClient}, {"Invoice branch", pgBranch},
                                                            {"Invoice/payment group", pgGroup}, {"UDID", pgUDID}};
    for (auto [caption, pageNo] : items) {
        cmbModifyItem->addItem(QString::fromLatin1(caption));
        m_itemPages << pageNo;
    }
    // The notices speak of all bookings linked to an invoice, which does not apply when bookings
    // themselves are modified.
    for (const char *name : {"LabelAddNotice", "LabelUDIDNotice"})
        findChild<QLabel *>(QString::fromLatin1(name))->setVisible(!IsBookingQuery);
    findChild<QLabel *>(QStringLiteral("LabelModifiedCaption"))->setText(what + QStringLiteral(" modified"));
    findChild<QLabel *>(QStringLiteral("LabelSkippedCaption"))->setText(what + QStringLiteral(" skipped"));
    btnModify->setText(QStringLiteral("Modify ") + what);

    // Payments are changed only with a right to write them.
    if (PaymentPermissionLevel != 1 && PaymentPermissionLevel != 2) {
        // Disabling the boxes matters beyond this point: ResetValues ticks CheckClientPayments
        // again only if it is enabled, so without the right it stays clear.
        for (QCheckBox *c : {CheckClientPayments, CheckPaymentGroup}) {
            c->setChecked(false);
            c->setEnabled(false);
            c->setToolTip(kNoPaymentRight);
        }
    }

    // Without a list view, or with a closed dataset, the counts show 0 and do not fail.
    const int selected = ModifyQueryListView ? ModifyQueryListView->SelCount() : 0;
    TClientDataSet *rows = ModifyQueryListView ? ModifyQueryListView->Dataset() : nullptr;
    const int all = rows && rows->Active() ? rows->RecordCount() : 0;
    RadioSelected->setText(QStringLiteral("Selected %1 only (%2)").arg(what).arg(selected));
    RadioAll->setText(QStringLiteral("All %1 in query (%2)").arg(what).arg(all));
    // With nothing selected only the whole query can be chosen, and it becomes the default;
    // otherwise the selection does.
    RadioSelected->setEnabled(selected > 0);
    (selected > 0 ? RadioSelected : RadioAll)->setChecked(true);

    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    ComboGroup->clear();
    ComboGroup->addItem(kGroupPlaceholder);
    ComboGroup->addItems(g.GroupNames(kInvoiceGroupType));
    FillUDIDLists();
    ComboTravelType->clear();
    // The prompt takes index 0, so real types start at 1; btnModifyClick subtracts 1 to find the
    // number of the type.
    ComboTravelType->addItem(QStringLiteral("Select Travel type"));
    ComboTravelType->addItems(g.SortedTravelTypeList);
    cmbModifyItem->setCurrentIndex(0);
    // Set by hand, because the blocked signals keep cmbModifyItemChange from doing it.
    Pages->setCurrentIndex(pgBlank);
    ResetValues();
    ProcessedRecCount = 0;
    Skipped = 0;
    btnModify->setEnabled(false);
}

// Fills both UDID lists from the same source. The descriptions keep the order of that source,
// while the numbers are sorted.
void TfmInvoiceBookingGlobalModifyDlg::FillUDIDLists()
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    UDIDSel->clear();
    // The prompt carries 0 as its data. It is recognised by its index 0, which is why the code
    // tests for an index above 0.
    UDIDSel->addItem(QStringLiteral("Select UDID"), 0);
    UdidSel2->clear();
    UdidSel2->addItem(QString(), 0);
    QList<int> numbers;
    for (const auto &u : g.UDIDDescNoList) {
        UdidSel2->addItem(u.Text, int(u.No));
        numbers << int(u.No);
    }
    // Sorted as integers and not as text, so 2 comes before 10.
    std::sort(numbers.begin(), numbers.end());
    for (int no : numbers)
        UDIDSel->addItem(QString::number(no), no);
}

// Either list can supply the number, with the number list taking precedence. -1 means no UDID, the
// same neutral value btnModifyClick passes for the other pages.
qint32 TfmInvoiceBookingGlobalModifyDlg::ChosenUDID() const
{
    if (UDIDSel->currentIndex() > 0)
        return UDIDSel->currentData().toInt();
    if (UdidSel2->currentIndex() > 0)
        return UdidSel2->currentData().toInt();
    return -1;
}

// Compares the list with the current defaults and rebuilds both lists only if they differ, since a
// rebuild loses the chosen UDID.
void TfmInvoiceBookingGlobalModifyDlg::UdidSel2DropDown()
{
    const QList<TGlobalDefaults::TNumberedText> &udids = TGlobalDefaults::Instance().UDIDDescNoList;
    // The extra one is the empty first entry; for the same reason entry i of the defaults is
    // compared with item i + 1.
    bool same = UdidSel2->count() == udids.size() + 1;
    for (int i = 0; same && i < udids.size(); ++i)
        same = UdidSel2->itemText(i + 1) == udids.at(i).Text && UdidSel2->itemData(i + 1).toInt() == int(udids.at(i).No);
    if (same)
        return;
    FillUDIDLists();
    // The old choice may no longer exist, so both lists return to the prompt and Modify is decided
    // again.
    UDIDSel->setCurrentIndex(0);
    UdidSel2->setCurrentIndex(0);
    ModifyButtonEnabled();
}

bool TfmInvoiceBookingGlobalModifyDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == UdidSel2 && Event->type() == QEvent::MouseButtonPress)
        UdidSel2DropDown();
    // The press is passed on, so the list still opens, now with refreshed entries.
    return TfmBaseDlg::eventFilter(Watched, Event);
}

void TfmInvoiceBookingGlobalModifyDlg::ClientButtonClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 no = PickClient(EditClientName->text());
        // A cancelled search yields no positive number and leaves the present client in place.
        if (no > 0)
            EditClientName->SetProfileNo(no);
        ModifyButtonEnabled();
    });
}

void TfmInvoiceBookingGlobalModifyDlg::EditClientNameDblClick()
{
    ControlErrors::Run(this, [this] {
        // A name typed without a matching profile has no number to open, so the double click does
        // nothing.
        if (const qint64 no = EditClientName->ProfileNo(); no > 0)
            OpenProfile(no);
    });
}

// Returns the inputs of all pages to neutral, not just those of the visible one, so nothing
// entered for one item is carried into another. ComboBranch gets -1, the same value a run passes
// when no branch is to change.
void TfmInvoiceBookingGlobalModifyDlg::ResetValues()
{
    for (QLineEdit *e : {EditNewAgentRemarks, EditAddAgentRemarks, EditUDIDValue, EditTraveler, EditDepartment})
        e->clear();
    for (TVKProfileEdit *e : {EditOldAgent, EditNewAgent, EditAddAgent, EditClientName})
        e->SetProfileNameAndNo(QString(), 0);
    ComboBranch->SetBranchNo(-1);
    ComboGroup->setCurrentIndex(0);
    for (QComboBox *c : {ComboOldAgentRole, ComboNewAgentRole, cmbNewAgentRateOrigin, ComboAddAgentRole,
                         cmbAddAgentRateOrigin, ComboAddAgentAction, UDIDSel, UdidSel2, ComboTravelType})
        c->setCurrentIndex(0);
    // Called explicitly because setting an index that is already 0 emits no signal, so the edits
    // would keep their old text and state.
    SetRateOrigin(0, false);
    SetRateOrigin(0, true);
    // Has to follow SetRateOrigin, which has just emptied these two edits.
    EditAddAgentAmount->setText(QStringLiteral("0.00"));
    EditAddAgentRate->setText(QStringLiteral("0.00"));
    EditCommRate->setText(QStringLiteral("0.00"));
    if (CheckClientPayments->isEnabled())
        CheckClientPayments->setChecked(true);
}

// Opens the amount or the rate edit, whichever the chosen origin calls for, and closes the other.
void TfmInvoiceBookingGlobalModifyDlg::SetRateOrigin(int Index, bool Addition)
{
    TDecimalEdit *amountEdit = Addition ? EditAddAgentAmount : EditNewAgentAmount;
    TDecimalEdit *rateEdit = Addition ? EditAddAgentRate : EditNewAgentRate;
    // The addition list has no "retain" item.
    const int kind = Addition ? Index + 1 : Index;
    const bool rate = kind == 2, amount = kind == 3;
    // Both edits show 0.00 once either is in use and are empty otherwise, which also discards a
    // value entered under the previous choice.
    amountEdit->setText(rate || amount ? QStringLiteral("0.00") : QString());
    rateEdit->setText(rate || amount ? QStringLiteral("0.00") : QString());
    amountEdit->setEnabled(amount);
    rateEdit->setEnabled(rate);
}

// Starts each item from clean values and shows its page; an index outside the list, such as -1,
// shows the blank page.
void TfmInvoiceBookingGlobalModifyDlg::cmbModifyItemChange(int Index)
{
    ResetValues();
    const int pageNo = Index >= 0 && Index < m_itemPages.size() ? m_itemPages.at(Index) : int(pgBlank);
    Pages->setCurrentIndex(pageNo);
    // The list may still stand on "Add agent" from an earlier switch to the addition page, which
    // would contradict the page now shown.
    if (pageNo == pgAgentReplace)
        cmbAgentModAction->setCurrentIndex(0);
    ModifyButtonEnabled();
}

// Decides whether the current page holds enough to start a run, sets the button accordingly and
// returns the same answer. btnModifyClick calls it again, so the rule holds at the moment of the
// click as well.
bool TfmInvoiceBookingGlobalModifyDlg::ModifyButtonEnabled()
{
    bool on = false;
    switch (CurrentPage()) {
    case pgBranch: on = true; break;
    case pgGroup: {
        const QString text = ComboGroup->currentText().trimmed();
        // The prompt is not a group name, even if it is retyped in different case.
        on = !text.isEmpty() && text.compare(kGroupPlaceholder, Qt::CaseInsensitive) != 0;
        break;
    }
    case pgAgentReplace: on = EditOldAgent->ProfileNo() > 0 && EditNewAgent->ProfileNo() > 0; break;
    case pgAgentAdd: on = EditAddAgent->ProfileNo() > 0; break;
    // ResetValues puts 0.00 here, so this page allows Modify at once; emptying the edit takes that
    // away.
    case pgCommission: on = !EditCommRate->text().trimmed().isEmpty(); break;
    case pgUDID: on = (UDIDSel->currentIndex() > 0 || UdidSel2->currentIndex() > 0) && !EditUDIDValue->text().isEmpty(); break;
    case pgTraveler: on = !EditTraveler->text().trimmed().isEmpty(); break;
    case pgDepartment: on = !EditDepartment->text().trimmed().isEmpty(); break;
    case pgTravelType: on = ComboTravelType->currentIndex() > 0; break;
    case pgClient: on = EditClientName->ProfileNo() > 0; break;
    default: on = false;
    }
    // Overrides the page's answer: nothing starts during a run, and after one only a further UDID
    // with the continue box ticked.
    if (ModifyInProgress || (GlobalModifyExecuted && !(m_udidModified && CheckBoxUDIDContinue->isChecked())))
        on = false;
    btnModify->setEnabled(on);
    return on;
}

void TfmInvoiceBookingGlobalModifyDlg::SetControlsEnabled(bool Enabled)
{
    for (const char *name : {"GroupModify", "GroupInclude"})
        findChild<QGroupBox *>(QString::fromLatin1(name))->setEnabled(Enabled);
    btnModify->setEnabled(Enabled);
}

// Called back by the query for each record. Processed counts from 0 and SkipReason 0 means the
// record was modified.
void TfmInvoiceBookingGlobalModifyDlg::Progress(qint64 InvNo, qint32 Processed, qint32 SkipReason, bool &Cancel)
{
    // The run occupies the user interface thread, so pending events are handled here to repaint
    // the dialog and let a click on Cancel through. That is why m_cancel is read only afterwards.
    QApplication::processEvents();
    Cancel = m_cancel;
    if (SkipReason == 0)
        ++ProcessedRecCount;
    // An index outside the array is not recorded; the counters and the bar still move.
    if (Processed >= 0 && Processed < Int64StatusArray.size())
        Int64StatusArray[Processed] = TResultsRec{InvNo, SkipReason, -1};
    // With 8 records, Processed 1 gives 2 done and 25%. The limit keeps the bar within its range,
    // and with no records at all the label shows 100%.
    const int done = qMin(Processed + 1, m_total);
    LabelPercent->setText(QString::number(m_total > 0 ? done * 100 / m_total : 100) + u'%');
    ProgressBar->setValue(done);
    LabelModified->setText(QString::number(ProcessedRecCount));
}

// Runs the change for the current page. The order matters: collect the records, lock the controls,
// set ModifyInProgress, call the query, then release only what may be used again.
void TfmInvoiceBookingGlobalModifyDlg::btnModifyClick()
{
    if (!ModifyButtonEnabled() || !InvoiceQuery || !ModifyQueryListView)
        return;
    if (!Ask(QStringLiteral("Are you sure you want to Global Modify now?")))
        return;
    m_cancel = false;
    SelectedOnly = RadioSelected->isChecked();
    QVector<qint64> invoices, bookings;
    // Invoice numbers are collected for both kinds of query, booking numbers only for bookings;
    // the total follows the list that matches the kind.
    ModifyQueryListView->BuildRecNoList(SelectedOnly, QStringLiteral("InvoiceNo"), invoices);
    if (IsBookingQuery)
        ModifyQueryListView->BuildRecNoList(SelectedOnly, QStringLiteral("BookingNo"), bookings);
    QList<qint64> invoiceList(invoices.begin(), invoices.end()), bookingList(bookings.begin(), bookings.end());
    m_total = int(IsBookingQuery ? bookingList.size() : invoiceList.size());
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty list still gets 1.
    ProgressBar->setRange(0, qMax(1, m_total));
    ProgressBar->setValue(0);
    // One entry for each record, sized before the run because Progress fills it by index.
    Int64StatusArray = QVector<TResultsRec>(m_total);
    ProcessedRecCount = 0;
    // Read once, so the call and the steps after it refer to the same page.
    const int pageNo = CurrentPage();
    SetControlsEnabled(false);
    btnClose->setText(QStringLiteral("Cancel"));
    // Must be set before the query starts: a click handled inside Progress then makes
    // btnCloseClick ask for a stop and not close the dialog in the middle of a run.
    ModifyInProgress = true;
    const TGlobalModifyProgressProcInv progress = [this](qint64 InvNo, qint32 Processed, qint32 Reason, bool &Cancel) {
        Progress(InvNo, Processed, Reason, Cancel);
    };
    ControlErrors::Run(this, [&] {
        if (pageNo == pgTraveler) {
            InvoiceQuery->gmSimpleBooking(invoiceList, bookingList, progress, QStringLiteral("PassengerName"), EditTraveler->text());
        } else if (pageNo == pgDepartment) {
            InvoiceQuery->gmSimpleBooking(invoiceList, bookingList, progress, QStringLiteral("PassengerDept"), EditDepartment->text());
        } else if (pageNo == pgTravelType) {
            const TGlobalDefaults &g = TGlobalDefaults::Instance();
            // The prompt at index 0 has no number, hence the 1 taken off. value() returns a
            // default for a position outside the list, where at() would not be allowed.
            const int at = ComboTravelType->currentIndex() - 1;
            InvoiceQuery->gmTravelType(EOPDate, invoiceList, bookingList, progress, g.SortedTravelTypeNoList.value(at), Skipped);
        } else {
            // Values of the other pages stay neutral.
            const bool replace = pageNo == pgAgentReplace, add = pageNo == pgAgentAdd;
            const int oldStatus = ComboOldAgentRole->currentIndex();
            // "Same As Old Agent" repeats the old role. Old "Inside" (1) with entry 0 passes 1,
            // while old "Any" (0) with new "Outside" passes 2.
            const int newStatus = ComboNewAgentRole->currentIndex() == 0 ? oldStatus : ComboNewAgentRole->currentIndex();
            const int rateOrigin = replace ? cmbNewAgentRateOrigin->currentIndex() : add ? cmbAddAgentRateOrigin->currentIndex() : -1;
            // Indexed by the entries of ComboAddAgentAction: none, Booking, Ticketing. qMax turns
            // an index of -1 into the empty code.
            static const char *const kActions[] = {"", "B", "T"};
            qint32 processed = 0;
            // One call serves all remaining pages. Arguments of pages not in use get 0, -1, false
            // or an empty text, so leftovers in their edits cannot take effect. The added agent's
            // role is the index plus 1, which gives the 1 for inside and 2 for outside used by the
            // replacement page.
            InvoiceQuery->DoGlobalModify(
                EOPDate, rateOrigin, replace ? EditOldAgent->ProfileNo() : 0, replace ? EditNewAgent->ProfileNo() : 0,
                replace ? oldStatus : 0, replace ? newStatus : 0, replace ? qint32(EditNewAgentAmount->Value()) : 0,
                replace ? qint32(EditNewAgentRate->Value()) : 0, replace ? EditNewAgentRemarks->text() : QString(),
                add ? ComboAddAgentRole->currentIndex() + 1 : 0, add ? qint32(EditAddAgentAmount->Value()) : 0,
                add ? qint32(EditAddAgentRate->Value()) : 0, add ? EditAddAgentRemarks->text() : QString(),
                add ? QString::fromLatin1(kActions[qMax(0, ComboAddAgentAction->currentIndex())]) : QString(),
                pageNo == pgUDID ? ChosenUDID() : -1, pageNo == pgUDID ? EditUDIDValue->text() : QString(),
                pageNo == pgGroup, pageNo == pgGroup && CheckPaymentGroup->isChecked(),
                pageNo == pgGroup ? ComboGroup->currentText().trimmed() : QString(),
                pageNo == pgCommission ? qint32(EditCommRate->Value()) : -1,
                pageNo == pgBranch ? qint32(ComboBranch->BranchNo()) : -1, add ? EditAddAgent->ProfileNo() : 0,
                pageNo == pgClient, pageNo == pgClient && CheckClientPayments->isChecked(),
                pageNo == pgClient ? EditClientName->ProfileNo() : -1, invoiceList, bookingList, IsBookingQuery, progress,
                processed, Skipped);
        }
    });
    // Both flags are set before ModifyButtonEnabled below, because it reads them to decide whether
    // another run is allowed.
    ModifyInProgress = false;
    GlobalModifyExecuted = true;
    if (pageNo == pgUDID) {
        // Another UDID may follow while the box stays ticked.
        m_udidModified = true;
        // The whole group was locked for the run, so it must be opened again before single edits
        // in it can be used. The item list stays locked, and GroupInclude is not reopened, so a
        // further UDID goes to the same choice of records.
        findChild<QGroupBox *>(QStringLiteral("GroupModify"))->setEnabled(true);
        cmbModifyItem->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{UDIDSel, UdidSel2, EditUDIDValue})
            w->setEnabled(CheckBoxUDIDContinue->isChecked());
    }
    ModifyButtonEnabled();
    btnClose->setFocus();
    // After a cancelled run the label keeps the percentage reached.
    if (!m_cancel)
        LabelPercent->setText(QStringLiteral("100%"));
    LabelModified->setText(QString::number(ProcessedRecCount));
    LabelSkipped->setText(QString::number(Skipped));
    btnClose->setText(QStringLiteral("View Results"));
}

// One button with three captions: Close before a run, Cancel during it and View Results
// afterwards.
void TfmInvoiceBookingGlobalModifyDlg::btnCloseClick()
{
    if (ModifyInProgress) {
        // Only asks for the stop. Progress hands the request to the query, and the dialog stays
        // open until the run returns.
        m_cancel = true;
        return;
    }
    // The dialog is accepted even if no run took place; GlobalModifyExecuted tells the two cases
    // apart.
    accept();
}
