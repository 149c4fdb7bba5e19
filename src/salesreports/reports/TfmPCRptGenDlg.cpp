/*
 * Builds a two-page criteria form for a report generator, turns its fields into query parameters
 * and then prints a report or writes a mail-merge file. Building the pages creates the controls,
 * FormCreate fills their lists and Reset puts them at their starting values. For a run, Validate
 * loads the chosen report definition into the data module, PrepareQuery copies criteria and
 * definition into that module's parameters, and ExecuteReport picks one of three output routes.
 * That order matters, because the later steps read the definition that Validate loaded. Many
 * parameters are plain combo indexes, so the order of items in those lists is part of what is sent
 * to the query.
 */
#include "salesreports/reports/TfmPCRptGenDlg.h"

#include "foundation/sql/SQLProcs.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TShellActions.h"
#include "controls/TfmBaseItemSelectionDlg.h"
#include "controls/TfmReportProcessingDlg.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionPermissions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalReportGenerator.h"
#include "salesreports/reports/TrmReportGenerator.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

VESKO_REGISTER_REPORT_DIALOG(TfmPCRptGenDlg, 112)

namespace
{
// These group type numbers select which names TGlobalDefaults::GroupNames returns when FormCreate
// fills the group combos. The agent type serves both the inside and the outside agent list.
constexpr int kClientGroupType = 2;
constexpr int kAgentGroupType = 3;
constexpr int kVendorGroupType = 4;
constexpr int kInvoiceGroupType = 5;
// Position of Batch in the ClientType list (All, Individual, Commercial, Batch). It must move with
// that list, since ClientTypeChange and Validate both compare the combo's index with it.
constexpr int kBatchClientType = 3;

// Needed for texts that carry %...% tokens, such as "%STRARC% No"; such a text must pass through
// here before it reaches a caption or a list.
QString Subst(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}

// The position is the code of a condition: ConditionIndex sends it as a number, with Equal at 1,
// Blank at 3, In at 7 and Not In at 8. The group rows on the Advanced page test for 1, 7 and 8
// directly, so reordering or inserting items here changes both the query and the enabling of the
// Groups buttons.
QStringList ConditionItems()
{
    using namespace GlobalConsts;
    return {QString(), StrEqual, StrNotEqual, StrBlank, StrNotBlank, StrStartWith, StrContains, StrIn, StrNotIn};
}

// An empty or unreadable date gives an empty text, so the criteria lines can join two ends of a
// range without testing each one.
QString DateText(TDateEdit *D)
{
    const QDate d = D->Value();
    return d.isValid() ? SessionRoutines::DateToText(d) : QString();
}

// One criteria line is caption, TAB, text; the tab is what separates the two columns.
QString Line(const QString &Caption, const QString &Text)
{
    return Caption + u'\t' + Text;
}

// Removes the keyboard-shortcut marks so that the printed criteria can reuse the captions from the
// form: "Bran&ch" becomes "Branch".
QString Caption(const char *Text)
{
    return QString::fromLatin1(Text).remove(u'&');
}

// The parameter of a condition combo: its index, -1 when none is chosen.
int ConditionIndex(QComboBox *C)
{
    // Row 0 of a condition list is blank and an unselected combo has index -1; both come out as
    // -1. Contains, at row 6, comes out as 6.
    return C->currentIndex() > 0 ? C->currentIndex() : -1;
}

// Two label-and-control pairs per row of a page.
struct TPageGrid
{
    explicit TPageGrid(QWidget *Page) : Page(Page), Layout(new QGridLayout(Page)) {}
    QWidget *Page;
    QGridLayout *Layout;
    // The cell for the next label. Column is 0 or 2, with the control going one to the right of
    // its label. The page builders hold references to both values so that they can place check
    // boxes by hand and then move on.
    int Row = 0, Column = 0;

    // Puts a label and its control in the next free pair of cells and moves on: from row 0, column
    // 0 to column 2, then to row 1, column 0. When L is given, that layout fills the control's
    // cell and must already contain W, which is still the widget that gets the object name and the
    // label's shortcut. The label is returned for callers that change it later.
    QLabel *Place(const char *Caption, QWidget *W, const char *Name, QLayout *L)
    {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), Page);
        l->setBuddy(W);
        Layout->addWidget(l, Row, Column);
        if (L)
            Layout->addLayout(L, Row, Column + 1);
        else
            Layout->addWidget(W, Row, Column + 1);
        if (Column == 2) {
            Column = 0;
            ++Row;
        } else {
            Column = 2;
        }
        return l;
    }
    // Creates the combo without placing it. The page is its parent and so owns it, even when the
    // combo later sits inside a nested row layout.
    QComboBox *Combo(const QStringList &Items) const
    {
        auto *c = new QComboBox(Page);
        c->addItems(Items);
        return c;
    }
};
} // namespace

// Held in a replaceable function so that the group choice can be made without this dialog box.
// Chosen goes in as the present selection and comes back as the new one; a false result means
// cancelled and leaves Chosen as it was.
std::function<bool(QWidget *, const QString &, const QString &, QStringList &, const QStringList &)>
    TfmPCRptGenDlg::SelectGroups = [](QWidget *Parent, const QString &Caption, const QString &Kind, QStringList &Chosen,
                                      const QStringList &Available) {
        TfmBaseItemSelectionDlg dlg(Parent);
        dlg.setWindowTitle(Caption);
        dlg.SetItemKind(Kind);
        dlg.SrcList->addItems(Available);
        dlg.DstList->addItems(Chosen);
        // Called after both lists are filled, so that the buttons are set for the lists' real
        // contents.
        dlg.SetButtons();
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // Cleared only once the box was accepted; the result is then read back in the order in
        // which the right-hand list shows it.
        Chosen.clear();
        for (int i = 0; i < dlg.DstList->count(); ++i)
            Chosen << dlg.DstList->item(i)->text();
        return true;
    };

// Also replaceable. By default the file is handed to whatever program the desktop has set for its
// type.
std::function<void(const QString &)> TfmPCRptGenDlg::OpenTextViewer = [](const QString &FileName) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(FileName));
};

TfmPCRptGenDlg::TfmPCRptGenDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Report Generator"));
    auto *layout = new QVBoxLayout(pnMain);
    PageControl = new QTabWidget(pnMain);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);
    GeneralPage = new QWidget(PageControl);
    GeneralPage->setObjectName(QStringLiteral("GeneralPage"));
    AdvancedPage = new QWidget(PageControl);
    AdvancedPage->setObjectName(QStringLiteral("AdvancedPage"));
    PageControl->addTab(GeneralPage, QStringLiteral("&General"));
    PageControl->addTab(AdvancedPage, QStringLiteral("&Advanced"));
    BuildGeneralPage();
    BuildAdvancedPage();
    pnMain->setMinimumSize(720, 520);
    // Comes last, once both pages have created their controls, because FormCreate and Reset use
    // those pointers without checking them.
    Created();
}

TfmPCRptGenDlg::~TfmPCRptGenDlg()
{
    // This pointer was borrowed from m_dm in FormCreate, so it is dropped here, before the object
    // that m_dm owns goes away.
    LocalReportDM = nullptr;
}

// Creates the controls and fixes the item order of the lists. PrepareQuery sends the index of most
// of these combos as it stands, so new items belong at the end unless the reader of the parameters
// changes too. Lists that depend on loaded data stay empty here and are filled in FormCreate.
void TfmPCRptGenDlg::BuildGeneralPage()
{
    using namespace GlobalConsts;
    TPageGrid grid(GeneralPage);
    int &row = grid.Row, &column = grid.Column;
    QWidget *page = GeneralPage;
    auto place = [&](const char *Caption, QWidget *W, const char *Name, QLayout *L = nullptr) {
        return grid.Place(Caption, W, Name, L);
    };
    auto combo = [&](const QStringList &Items) { return grid.Combo(Items); };
    // Items and Lookup are matched by position: the text is what the user sees, the lookup value
    // is the code that goes into the query. Without a Lookup none is set, as for travel types,
    // whose numbers FormCreate supplies.
    auto checkList = [&](const QStringList &Items, const QStringList &Lookup = {}) {
        auto *c = new TVKComboCheckList(page);
        c->SetItems(Items);
        if (!Lookup.isEmpty())
            c->SetLookup(Lookup);
        return c;
    };
    auto date = [&] {
        auto *d = new TDateEdit(page);
        // A blank date has to be possible, because it means that this end of the range is open.
        d->SetAllowBlank(true);
        return d;
    };

    // Starts empty and is editable: the user may type a file name, and ReportRan adds the names of
    // reports that were run.
    ReportName = combo({});
    ReportName->setEditable(true);
    ReportButton = new QPushButton(QStringLiteral("..."), page);
    ReportButton->setObjectName(QStringLiteral("ReportButton"));
    auto *reportRow = new QHBoxLayout;
    reportRow->addWidget(ReportName, 1);
    reportRow->addWidget(ReportButton);
    place("&Report", ReportName, "ReportName", reportRow);
    place("&Format", ComboFormat = combo({StrReport, StrMailmerge}), "ComboFormat");
    place("&Hdr Format", HdrFormat = combo({StrReport, QStringLiteral("Client Statement"), QStringLiteral("Vendor Statement")}),
          "HdrFormat");
    EditHeaderFooter = new TQLXComboNumCDS(page);
    EditHeaderFooter->SetAllowBlank(true);
    place("Header/Footer", EditHeaderFooter, "EditHeaderFooter");
    place("Date Range", DateRangeComboBox = combo({StrIssueDt, StrCliPymtDate, StrVenPymtDate, Subst(StrAllARCSuppClosedComm)}),
          "DateRangeComboBox");
    FromDate = date();
    ToDate = date();
    auto *dates = new QHBoxLayout;
    dates->addWidget(FromDate);
    auto *andLabel = new QLabel(QStringLiteral("A&nd"), page);
    andLabel->setBuddy(ToDate);
    dates->addWidget(andLabel);
    dates->addWidget(ToDate);
    // Place names just the widget it is given, here FromDate, so the second date in the row gets
    // its object name by hand.
    ToDate->setObjectName(QStringLiteral("ToDate"));
    place("&Between", FromDate, "FromDate", dates);
    // Voucher must stay at position 3: Reset unchecks that position, and PrepareQuery reads it for
    // IncVouchers.
    InvoiceTypeCheckList = checkList({Subst(QStringLiteral("%StrSale%")), Subst(QStringLiteral("%StrRefund%")),
                                      Subst(QStringLiteral("%StrAdjustment%")), Subst(QStringLiteral("%StrVoucher%"))},
                                     {QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("V")});
    place("Invoice Type", InvoiceTypeCheckList, "InvoiceTypeCheckList");
    // The substituted text is split at carriage returns and the voucher entry is added behind it.
    // The codes A, S, C, V are matched by position, so V belongs to the voucher entry only as long
    // as the text yields exactly three items.
    QStringList submitTo = Subst(StrSubmitToItemList).split(u'\r');
    submitTo << StrVendorVoucher;
    SubmitToCheckList = checkList(submitTo, {QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("V")});
    place("Submit To", SubmitToCheckList, "SubmitToCheckList");
    TravelTypeCheckList = checkList({});
    place("Travel Type", TravelTypeCheckList, "TravelTypeCheckList");
    TicketTypeCheckList = checkList({StrNormalStr, StrExchAddColl, StrExchRef, StrCrMemo, StrDbMemo, StrTAAD},
                                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                     QStringLiteral("5"), QStringLiteral("6")});
    place("Ticket Type", TicketTypeCheckList, "TicketTypeCheckList");
    place("E-Ticket Status",
          ETicketStatusComboBox = combo({StrAll, QStringLiteral("E-Tickets Only"), QStringLiteral("Non E-Tickets Only")}),
          "ETicketStatusComboBox");
    BranchCheckList = checkList({});
    place("Bran&ch", BranchCheckList, "BranchCheckList");
    ComboBoxBranchGroup = new TQLXComboNumCDS(page);
    ComboBoxBranchGroup->SetAllowBlank(true);
    place("Branch Group", ComboBoxBranchGroup, "ComboBoxBranchGroup");
    cbARCNo = combo({});
    // Place takes a fixed Latin-1 caption, so the translated text is set afterwards on the label
    // it returns.
    place("ARC No", cbARCNo, "cbARCNo")->setText(Subst(QStringLiteral("%STRARC% No")));
    place("Dom/Intl", DomIntl = combo({StrAll, StrDom, StrIntl, StrTransbdr}), "DomIntl");
    TktConfNo = new QLineEdit(page);
    TktConfNo->setMaxLength(20);
    place("T&kt/Conf No", TktConfNo, "TktConfNo");
    PassNameCond = combo(ConditionItems());
    PassNameCond->setObjectName(QStringLiteral("PassNameCond"));
    PassName = new QLineEdit(page);
    auto *passRow = new QHBoxLayout;
    passRow->addWidget(PassNameCond);
    passRow->addWidget(PassName, 1);
    place("Traveler Name", PassName, "PassName", passRow);
    ClientName = new TVKProfileEdit(page);
    ClientName->ProfileTypes = prIndividual | prCommercial;
    // The label is kept so that ClientTypeChange can gray it together with its field.
    ClientNameLabel = place("Client Name", ClientName, "ClientName");
    place("&Type", ClientType = combo({StrAll, StrIndividual, StrCommercial, StrBatch}), "ClientType");
    VendorName = new TVKProfileEdit(page);
    VendorName->ProfileTypes = prVendor;
    place("Vendor Name", VendorName, "VendorName");
    place("Preferred &Status", VendorStatus = combo({StrAll, StrPreferred, StrNonPref}), "VendorStatus");
    // Voided is at position 2, which Reset unchecks; the two places have to agree.
    ClientPayStatus = checkList({StrOpen, StrClosed, StrVoided, StrNA},
                                {QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("N")});
    place("C&lient", ClientPayStatus, "ClientPayStatus");
    ClientPayMethod = checkList({StrCash, StrCheck, StrCC, StrOther, StrCCMer, StrEFT, StrACH},
                                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")});
    place("Pay method", ClientPayMethod, "ClientPayMethod");
    place("Ck/CC No", ClientCkCCNo = new QLineEdit(page), "ClientCkCCNo");
    VendorPayStatus = checkList({StrOpen, StrClosed}, {QStringLiteral("O"), QStringLiteral("C")});
    place("Vendor", VendorPayStatus, "VendorPayStatus");
    place("Fare T&ype", ComboFareType = combo({QString(), StrTotalFare, StrBaseFare, StrCommission}), "ComboFareType");
    EditMinFare = new TDecimalEdit(page);
    EditMaxFare = new TDecimalEdit(page);
    // Both amounts may stay blank; PrepareQuery then sends 0 for them.
    for (TDecimalEdit *e : {EditMinFare, EditMaxFare}) {
        e->SetDecimals(2);
        e->SetAllowBlank(true);
    }
    place("M&in", EditMinFare, "EditMinFare");
    place("&Max", EditMaxFare, "EditMaxFare");
    SelCritCheckBox = new QCheckBox(QStringLiteral("Print Selection Criteria"), page);
    SelCritCheckBox->setObjectName(QStringLiteral("SelCritCheckBox"));
    PageBreakCheckBox = new QCheckBox(QStringLiteral("Page Break on Sort Change"), page);
    PageBreakCheckBox->setObjectName(QStringLiteral("PageBreakCheckBox"));
    // The two check boxes take a whole row, two cells each. The 28 pairs above end with column 0
    // of row 14, so the boxes go there; with an odd number of pairs the last row would be half
    // full, and this step avoids placing a box over it.
    if (column == 2)
        ++row;
    grid.Layout->addWidget(SelCritCheckBox, row, 0, 1, 2);
    grid.Layout->addWidget(PageBreakCheckBox, row, 2, 1, 2);

    // These signals fire when an index changes, not when it is set to its present value, which is
    // why Reset calls the two change handlers itself.
    connect(ReportButton, &QPushButton::clicked, this, &TfmPCRptGenDlg::ReportButtonClick);
    connect(ClientType, &QComboBox::currentIndexChanged, this, &TfmPCRptGenDlg::ClientTypeChange);
    connect(HdrFormat, &QComboBox::currentIndexChanged, this, &TfmPCRptGenDlg::HdrFormatChange);
}

// Works like the General page, with helpers for a condition plus value, a date range and a group
// row. The helpers take the control members as references to pointers, so one call both creates
// the controls and stores them in the dialog.
void TfmPCRptGenDlg::BuildAdvancedPage()
{
    using namespace GlobalConsts;
    TPageGrid grid(AdvancedPage);
    int &row = grid.Row, &column = grid.Column;
    QWidget *page = AdvancedPage;
    auto place = [&](const char *Caption, QWidget *W, const char *Name, QLayout *L = nullptr) {
        grid.Place(Caption, W, Name, L);
    };
    auto combo = [&](const QStringList &Items) { return grid.Combo(Items); };
    // A MaxLength of 0 keeps the line edit's own limit. Upper turns typed text into capitals; it
    // listens to textEdited, which setText does not emit, so the correction does not call itself
    // again.
    auto edit = [&](int MaxLength = 0, bool Upper = false) {
        auto *e = new QLineEdit(page);
        if (MaxLength > 0)
            e->setMaxLength(MaxLength);
        if (Upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString &T) {
                if (T != T.toUpper())
                    e->setText(T.toUpper());
            });
        return e;
    };
    auto date = [&] {
        auto *d = new TDateEdit(page);
        d->SetAllowBlank(true);
        return d;
    };
    // The condition combo gets its object name here because Place names the value control. The row
    // layout already holds condition, value and any extra button when it is handed to Place.
    auto condPair = [&](const char *Caption, QComboBox *&Cond, const char *CondName, QWidget *Value, const char *Name,
                        QWidget *Extra = nullptr) {
        Cond = combo(ConditionItems());
        Cond->setObjectName(QString::fromLatin1(CondName));
        auto *r = new QHBoxLayout;
        r->addWidget(Cond);
        r->addWidget(Value, 1);
        if (Extra)
            r->addWidget(Extra);
        place(Caption, Value, Name, r);
    };

    condPair("Client Remarks", ClientRemarksCond, "ClientRemarksCond", ClientRemarks = edit(), "ClientRemarks");
    condPair("Vendor Remarks", VendorRemarksCond, "VendorRemarksCond", VendorRemarks = edit(), "VendorRemarks");
    place("Department", PassDept = edit(), "PassDept");
    DeptCheckBox = new QCheckBox(QStringLiteral("Use Department From Profile"), page);
    DeptCheckBox->setObjectName(QStringLiteral("DeptCheckBox"));
    // The box fills the right half of the Department row: that pair took columns 0 and 1 of row 1,
    // so column is 2 here. Since Place was not used, the position is then moved by hand to the
    // start of row 2.
    grid.Layout->addWidget(DeptCheckBox, row, column, 1, 2);
    column = 0;
    ++row;
    // Both combos offer the same UDIDs, one sorted by number and one by description, and the
    // change handlers keep them on the same entry. PrepareQuery therefore reads just the first
    // one.
    place("UDID No", UdidSel = combo({}), "UdidSel");
    place("UDID Description", UdidSel2 = combo({}), "UdidSel2");
    condPair("UDID Value", UDIDCond, "UDIDCond", UDIDVal = edit(), "UDIDVal");
    InsideAgent = new TVKProfileEdit(page);
    InsideAgent->ProfileTypes = prAgent;
    place("Inside Agent", InsideAgent, "InsideAgent");
    place("Action", ComboBoxAgentAction = combo({QString(), StrBooking, StrTicketing}), "ComboBoxAgentAction");
    OutsideAgent = new TVKProfileEdit(page);
    OutsideAgent->ProfileTypes = prAgent;
    place("Outside Agent", OutsideAgent, "OutsideAgent");
    place("Cross Reference", ComboCrossRef = combo({StrNone, StrCliOnly, StrVenOnly, StrCliVen}), "ComboCrossRef");
    place("S&ub Title", ReportSubTitle = edit(), "ReportSubTitle");
    place("City", City = edit(3, true), "City");
    Origin = edit(3, true);
    Destination = edit(3, true);
    Destination->setObjectName(QStringLiteral("Destination"));
    auto *od = new QHBoxLayout;
    od->addWidget(Origin);
    od->addWidget(Destination);
    place("Origin/Destination", Origin, "Origin", od);
    place("Flo&wn Carrier", FlownCarrier = edit(2, true), "FlownCarrier");
    place("Validating Carrier", ValidCarrier = edit(2, true), "ValidCarrier");
    ComboFontName = combo({});
    ComboFontName->addItems(QFontDatabase::families());
    place("Font", ComboFontName, "ComboFontName");
    place("Size", FontSize = edit(3), "FontSize");
    place("IC Code", ComboBoxHomeCode = combo({}), "ComboBoxHomeCode");
    place("Host Code", ComboBoxHostCode = combo({}), "ComboBoxHostCode");
    place("Print first xx items", EditTopXRows = edit(6), "EditTopXRows");
    CCTypeCheckList = new TVKComboCheckList(page);
    CCTypeCheckList->SetItems({QStringLiteral("American Express"), QStringLiteral("Diners Club"), QStringLiteral("Discover"),
                               QStringLiteral("Mastercard"), QStringLiteral("Visa"), QStringLiteral("UATP"),
                               QStringLiteral("Other")});
    // The codes follow the order of the card names set just above; a card added to one list needs
    // its code at the same position in the other.
    CCTypeCheckList->SetLookup({QStringLiteral("AX"), QStringLiteral("DC"), QStringLiteral("DI"), QStringLiteral("MC"),
                                QStringLiteral("VI"), QStringLiteral("UA"), QStringLiteral("OT")});
    place("C/C Types", CCTypeCheckList, "CCTypeCheckList");
    CheckBoxExcRefundExchTickets = new QCheckBox(QStringLiteral("Exclude Refund/Exch/Dupe Tkts"), page);
    CheckBoxExcRefundExchTickets->setObjectName(QStringLiteral("CheckBoxExcRefundExchTickets"));
    // Lands at the left of row 11. Moving straight to row 12 leaves the right half empty, so the
    // Depart range starts on a row of its own.
    grid.Layout->addWidget(CheckBoxExcRefundExchTickets, row, column, 1, 2);
    column = 0;
    ++row;
    // Both dates share one cell. Place names the first, and the second is named here.
    auto range = [&](const char *Caption, TDateEdit *&From, const char *FromName, TDateEdit *&To, const char *ToName) {
        From = date();
        To = date();
        To->setObjectName(QString::fromLatin1(ToName));
        auto *r = new QHBoxLayout;
        r->addWidget(From);
        r->addWidget(new QLabel(QStringLiteral("To"), page));
        r->addWidget(To);
        place(Caption, From, FromName, r);
    };
    range("&Depart", DepartFrom, "DepartFrom", DepartTo, "DepartTo");
    range("R&eturn", ReturnFrom, "ReturnFrom", ReturnTo, "ReturnTo");
    range("Final &Pay", FinalPayFrom, "FinalPayFrom", FinalPayTo, "FinalPayTo");
    // Counts the group rows while they are built. The number becomes the index into GroupButtons
    // and into the tables of GroupButtonClick, so the group calls below must keep the order
    // client, vendor, invoice, inside agent, outside agent.
    int groupNo = 0;
    auto group = [&](const char *Caption, QComboBox *&Cond, const char *CondName, QComboBox *&Value, const char *Name) {
        Value = combo({});
        Value->setEditable(true);
        auto *button = new QPushButton(QStringLiteral("Groups"), page);
        button->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Button"));
        GroupButtons[groupNo] = button;
        condPair(Caption, Cond, CondName, Value, Name, button);
        // The lambda keeps its own copy of the number; groupNo itself goes on counting and is gone
        // once this method returns.
        const int n = groupNo++;
        connect(button, &QPushButton::clicked, this, [this, n] { GroupButtonClick(n); });
        // Plain copies of the pointers for the lambdas below, which live on after this call has
        // ended.
        QComboBox *cond = Cond, *value = Value;
        // Choosing among several groups needs In or Not In.
        auto enable = [cond, button] {
            // 7 and 8 are the rows of In and Not In in ConditionItems.
            button->setEnabled(cond->currentIndex() == 7 || cond->currentIndex() == 8);
        };
        connect(cond, &QComboBox::currentIndexChanged, button, enable);
        // No signal has fired yet, so the first state is set directly: with the blank row selected
        // the button starts disabled.
        enable();
        // A group typed in without a condition means that group.
        connect(value, &QComboBox::currentTextChanged, this, [cond](const QString &Text) {
            // Row 1 is Equal. A condition already chosen is kept, and emptying the text again does
            // not take the condition back.
            if (!Text.trimmed().isEmpty() && cond->currentIndex() <= 0)
                cond->setCurrentIndex(1);
        });
    };
    group("Client", ClientGroupCond, "ClientGroupCond", ClientGroup, "ClientGroup");
    group("Vendor", VendorGroupCond, "VendorGroupCond", VendorGroup, "VendorGroup");
    group("In&voice", InvoiceGroupCond, "InvoiceGroupCond", InvoiceGroup, "InvoiceGroup");
    group("Inside Agent", InsideAgtGroupCond, "InsideAgtGroupCond", InsideAgentGroup, "InsideAgentGroup");
    group("Outside Agent", OutsideAgtGroupCond, "OutsideAgtGroupCond", OutsideAgentGroup, "OutsideAgentGroup");

    connect(UdidSel, &QComboBox::currentIndexChanged, this, &TfmPCRptGenDlg::UdidSelChange);
    connect(UdidSel2, &QComboBox::currentIndexChanged, this, &TfmPCRptGenDlg::UdidSel2Change);
}

// Creates the data module and loads the lists from the client's shared defaults, lookups and
// datasets. The controls must exist by now, and the lists must be full before Reset runs at the
// end.
void TfmPCRptGenDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(TDMAppServerClient::ProcessConnection());
    // The dialog owns the module through m_dm; this second pointer refers to the same object
    // without owning it.
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    FillBranchCheckList(*BranchCheckList);
    // The names and the numbers come from two lists that are matched by position. The numbers are
    // turned into text because a lookup holds strings.
    TravelTypeCheckList->SetItems(defaults.SortedTravelTypeList);
    QStringList travelTypeNos;
    for (int no : defaults.SortedTravelTypeNoList)
        travelTypeNos << QString::number(no);
    TravelTypeCheckList->SetLookup(travelTypeNos);
    // Client group names are shown in capitals, while the other group lists are taken over as they
    // come.
    for (const QString &g : defaults.GroupNames(kClientGroupType))
        ClientGroup->addItem(g.toUpper());
    VendorGroup->addItems(defaults.GroupNames(kVendorGroupType));
    InvoiceGroup->addItems(defaults.GroupNames(kInvoiceGroupType));
    InsideAgentGroup->addItems(defaults.GroupNames(kAgentGroupType));
    OutsideAgentGroup->addItems(defaults.GroupNames(kAgentGroupType));
    // The blank first row carries the number 0, which means no UDID: PrepareQuery sends UDID
    // criteria only for a number above 0. The second combo needs the same row so that each can
    // find the other's match.
    UdidSel->addItem(QString(), 0);
    QList<TGlobalDefaults::TNumberedText> byDesc = defaults.ActiveUDIDDescNoList;
    // Sorted without regard to case, on a copy, so the shared default list keeps its order.
    std::sort(byDesc.begin(), byDesc.end(),
              [](const auto &A, const auto &B) { return A.Text.compare(B.Text, Qt::CaseInsensitive) < 0; });
    QList<TGlobalDefaults::TNumberedText> byNo = defaults.ActiveUDIDDescNoList;
    std::sort(byNo.begin(), byNo.end(), [](const auto &A, const auto &B) { return A.No < B.No; });
    for (const auto &u : byNo)
        UdidSel->addItem(QString::number(u.No), u.No);
    UdidSel2->addItem(QString(), 0);
    for (const auto &u : byDesc)
        UdidSel2->addItem(u.Text, u.No);
    // Lines of "number TAB code TAB description"; the code is shown.
    const TGlobalLookupLists &lookups = TGlobalLookupLists::Instance();
    for (const auto &[combo, lines] : {std::pair{ComboBoxHomeCode, &lookups.HomeCodeList},
                                       std::pair{ComboBoxHostCode, &lookups.HostCodeList}})
        for (const QString &line : *lines) {
            // The code is displayed and the number is kept as the item's data, which is what
            // PrepareQuery sends: a line with 12, AB and a description shows AB and holds 12. A
            // missing part reads as empty text, or as 0 for the number.
            const QStringList parts = line.split(u'\t');
            combo->addItem(parts.value(1), parts.value(0).toLongLong());
        }
    // Without the global module the ARC list stays empty and the two dataset combos get no dataset
    // from here, which is why later code asks for Dataset() before it uses their values.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance()) {
        TClientDataSet &arc = global->ARCBranchCDS();
        if (arc.Active())
            for (arc.First(); !arc.Eof(); arc.Next())
                cbARCNo->addItem(arc.FieldByName(QStringLiteral("ARCNo"))->AsString());
        ComboBoxBranchGroup->SetDataset(&global->BranchGroupCDS());
        EditHeaderFooter->SetDataset(&global->ReportHeaderFooterCDS());
    }
    // Must follow the filling. Adding the first item to an empty combo selects it, and for the
    // group combos that text change also sets the condition to Equal; Reset takes both back. The
    // check lists, too, can be checked only once they have items.
    Reset(true);
}

// Puts the fields at their starting values. Lists with a real default go to row 0, optional ones
// to no selection, and most check lists to all checked, which PrepareQuery treats as no
// restriction.
void TfmPCRptGenDlg::Reset(bool LoadDefaults)
{
    ReportName->setEditText(QString());
    for (QComboBox *c : {ComboFormat, HdrFormat, DateRangeComboBox, ETicketStatusComboBox, DomIntl, ClientType,
                         VendorStatus, ComboFareType, ComboCrossRef})
        c->setCurrentIndex(0);
    // -1 means nothing chosen. For the condition combos it has the same effect as the blank row,
    // and for the home and host codes it keeps the parameter from being set.
    for (QComboBox *c : {PassNameCond, ClientRemarksCond, VendorRemarksCond, UDIDCond, ClientGroupCond, VendorGroupCond,
                         InvoiceGroupCond, InsideAgtGroupCond, OutsideAgtGroupCond, cbARCNo, ComboBoxAgentAction,
                         ComboFontName, ComboBoxHomeCode, ComboBoxHostCode})
        c->setCurrentIndex(-1);
    for (QComboBox *c : {ClientGroup, VendorGroup, InvoiceGroup, InsideAgentGroup, OutsideAgentGroup}) {
        // These combos are editable, so both the selected row and any typed text have to be
        // cleared. Empty text does not bring back the condition that was cleared just before.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    UdidSel->setCurrentIndex(0);
    UdidSel2->setCurrentIndex(0);
    for (TDateEdit *d : {FromDate, ToDate, DepartFrom, DepartTo, ReturnFrom, ReturnTo, FinalPayFrom, FinalPayTo})
        d->setText(QString());
    for (TVKComboCheckList *l : {InvoiceTypeCheckList, SubmitToCheckList, TravelTypeCheckList, TicketTypeCheckList,
                                 BranchCheckList, ClientPayMethod, VendorPayStatus, CCTypeCheckList})
        l->SetAllChecked(true);
    // Vouchers are left out by default, so IncVouchers goes as false unless the user checks the
    // entry.
    InvoiceTypeCheckList->SetChecked(3, false);
    ClientPayStatus->SetAllChecked(true);
    // Voided client payments start unchecked, so by default this list does restrict the query.
    ClientPayStatus->SetChecked(2, false);
    for (QLineEdit *e : {TktConfNo, PassName, ClientCkCCNo, ClientRemarks, VendorRemarks, PassDept, UDIDVal,
                         ReportSubTitle, City, Origin, Destination, FlownCarrier, ValidCarrier, FontSize, EditTopXRows})
        e->clear();
    // Number 0 means that no profile is chosen; setProfile in PrepareQuery passes on only numbers
    // above 0.
    for (TVKProfileEdit *p : {ClientName, VendorName, InsideAgent, OutsideAgent})
        p->SetProfileNameAndNo(QString(), 0);
    for (TDecimalEdit *e : {EditMinFare, EditMaxFare})
        e->setText(QString());
    for (QCheckBox *b : {SelCritCheckBox, PageBreakCheckBox, DeptCheckBox, CheckBoxExcRefundExchTickets})
        b->setChecked(false);
    // Setting a value makes sense only with a dataset attached. -1 selects no group, as
    // PrepareQuery looks for values above 0.
    if (ComboBoxBranchGroup->Dataset())
        ComboBoxBranchGroup->SetValue(-1);
    // Called directly because setting a combo to the row it already has emits no signal. The first
    // call also clears the header/footer choice, and the second restores the enabled state of the
    // client name.
    HdrFormatChange();
    ClientTypeChange();
    PageControl->setCurrentWidget(GeneralPage);
    btnHelp->setEnabled(false);
    // The base part comes last, so its handling of LoadDefaults starts from fields that are
    // already cleared.
    TfmBaseReportDlg::Reset(LoadDefaults);
}

// A batch run works on a client group, which Validate then demands, and not on one client.
// Disabling the field is enough to drop it from the query: setProfile skips disabled fields, so a
// name picked earlier stays visible but is not sent.
void TfmPCRptGenDlg::ClientTypeChange()
{
    const bool batch = ClientType->currentIndex() == kBatchClientType;
    ClientName->setEnabled(!batch);
    ClientNameLabel->setEnabled(!batch);
}

// Row 0, the plain report, uses the report headers and footers; both statement formats share the
// statement ones. The choice is cleared each time, because a number from one dataset need not mean
// anything in the other.
void TfmPCRptGenDlg::HdrFormatChange()
{
    TdmLocalGlobal *global = TdmLocalGlobal::Instance();
    if (!global)
        return;
    EditHeaderFooter->SetDataset(HdrFormat->currentIndex() == 0 ? &global->ReportHeaderFooterCDS()
                                                                : &global->StatementHeaderFooterCDS());
    EditHeaderFooter->SetValue(-1);
}

// Moves the description combo to the entry with the same UDID number. That move fires
// UdidSel2Change, which finds this combo already on the right entry and stops, so the two handlers
// do not chase each other. If no entry matches, the blank row is selected.
void TfmPCRptGenDlg::UdidSelChange()
{
    const int i = UdidSel2->findData(UdidSel->currentData());
    if (i != UdidSel2->currentIndex())
        UdidSel2->setCurrentIndex(i < 0 ? 0 : i);
}

// The same step in the other direction; the index comparison is what ends the exchange of signals.
void TfmPCRptGenDlg::UdidSel2Change()
{
    const int i = UdidSel->findData(UdidSel2->currentData());
    if (i != UdidSel->currentIndex())
        UdidSel->setCurrentIndex(i < 0 ? 0 : i);
}

void TfmPCRptGenDlg::ReportButtonClick()
{
    // Filled by the action through its address. The value is read right after Run, and the
    // variable dies with this method, so the action may not keep the pointer.
    QString chosen;
    // The action is started by name, and both objects travel as untyped pointers. The receiver has
    // to cast them back to exactly the types passed here, as the compiler cannot check it.
    TShellActions::Run(QStringLiteral("TfmOpenRptDialog"), this,
                       {{QStringLiteral("Report"), QVariant::fromValue<void *>(&m_dm->ReportDefinition())},
                        {QStringLiteral("Result"), QVariant::fromValue<void *>(&chosen)}});
    if (!chosen.isEmpty())
        ReportName->setEditText(chosen);
}

// N is the number the button got in BuildAdvancedPage. The two tables here must keep that same
// order: 0 client, 1 vendor, 2 invoice, 3 inside agent, 4 outside agent.
void TfmPCRptGenDlg::GroupButtonClick(int N)
{
    QComboBox *const combos[] = {ClientGroup, VendorGroup, InvoiceGroup, InsideAgentGroup, OutsideAgentGroup};
    const QString kinds[] = {GlobalConsts::StrClient, GlobalConsts::StrVendor, GlobalConsts::StrInvoice,
                             QStringLiteral("Inside Agent"), QStringLiteral("Outside Agent")};
    QComboBox *combo = combos[N];
    QStringList chosen;
    // Takes the present text apart so that the box opens with those groups on the chosen side:
    // "EAST, WEST" gives EAST and WEST. Spaces around a name and empty pieces are dropped.
    for (const QString &g : combo->currentText().split(u',', Qt::SkipEmptyParts))
        chosen << g.trimmed();
    // List entries that are already chosen are not offered again. The comparison is exact,
    // including case.
    QStringList available;
    for (int i = 0; i < combo->count(); ++i)
        if (!chosen.contains(combo->itemText(i)))
            available << combo->itemText(i);
    // On cancel the combo keeps its text. With an empty SelectGroups the button does nothing.
    if (!SelectGroups || !SelectGroups(this, QStringLiteral("Select ") + kinds[N] + QStringLiteral(" Groups"),
                                       kinds[N] + QStringLiteral(" Groups"), chosen, available))
        return;
    QStringList items;
    for (QString g : chosen) {
        // A name with a comma or a quote in it is wrapped in quotes and its inner quotes are
        // doubled, so A"B becomes "A""B".
        if (g.contains(u',') || g.contains(u'"'))
            g = u'"' + g.replace(u'"', QStringLiteral("\"\"")) + u'"';
        items << g;
    }
    // An accepted but empty selection clears the text, and PrepareQuery then leaves the group
    // value unset.
    combo->setEditText(items.join(u','));
}

// Besides checking the input, this loads the report definition that PrepareQuery,
// IsDirectMailmerge and the output steps go on to use. Skipping it would leave them with whatever
// definition was loaded before.
bool TfmPCRptGenDlg::Validate()
{
    if (ReportName->currentText().trimmed().isEmpty()) {
        // The tab is switched first so that the field named in the error is on the visible page;
        // the client group below is on the other one.
        PageControl->setCurrentWidget(GeneralPage);
        ValidateError(QStringLiteral("Report Not Specified"), ReportName);
    }
    if (ClientType->currentIndex() == kBatchClientType && ClientGroup->currentText().trimmed().isEmpty()) {
        PageControl->setCurrentWidget(AdvancedPage);
        ValidateError(QStringLiteral("Client Group Must Be Specified When Client Type is set to Batch"), ClientGroup);
    }
    TDMReportGeneratorReport &definition = m_dm->ReportDefinition();
    definition.LoadReportFromFile(ReportName->currentText().trimmed());
    // Only the loaded definition tells whether full card numbers are involved, so the permission
    // check has to follow the load. Both rights are needed; if either is missing, the exception
    // ends the run before any query is prepared.
    if (definition.HasFullCCData()) {
        const TKDVUserPermissions rights = TSessionPermissions::Read(TDMAppServerClient::ProcessConnection());
        if (!rights.EnableViewFullCCNo || !rights.EnableCCReportGenerator)
            throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    }
    return true;
}

// Copies the form into the parameters of the data module. Optional criteria are set only when they
// are filled in, while combo indexes and check boxes are sent as they stand. It needs the
// definition from Validate, which is sent along at the end.
void TfmPCRptGenDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // Blank text leaves the parameter untouched instead of sending an empty string, which would
    // read as a criterion. Outer spaces are cut off.
    auto setText = [&](const char *Name, const QString &Text) {
        if (!Text.trimmed().isEmpty())
            param(Name).SetAsString(Text.trimmed());
    };
    auto setDate = [&](const char *Name, TDateEdit *D) {
        const QDate d = D->Value();
        if (d.isValid())
            param(Name).SetValue(d);
    };
    // Skips a disabled field, which is how a batch run ignores the client name, and a field
    // without a chosen profile.
    auto setProfile = [&](const char *Name, TVKProfileEdit *E) {
        if (E->isEnabled() && E->ProfileNo() > 0)
            param(Name).SetValue(E->ProfileNo());
    };

    // General page.
    param("Format").SetAsInteger(ComboFormat->currentIndex());
    param("HeaderFormat").SetAsInteger(HdrFormat->currentIndex());
    param("DateRangeType").SetAsInteger(DateRangeComboBox->currentIndex());
    setDate("FromDate", FromDate);
    setDate("ToDate", ToDate);
    // The codes go as the checked values; all checked or none restricts nothing.
    // Leaving out only some types is sent as their exclusion, so invoice
    // types the list does not offer (spoiled invoices) stay in.
    const TCheckListValues invoiceTypes = InvoiceTypeCheckList->InValues();
    // Reset leaves just the voucher entry unchecked; when InValues gives that as an exclusion, the
    // list is "V" with the compare mode Not In.
    if (invoiceTypes.Negate && !invoiceTypes.IsEmpty()) {
        param("InvoiceTypeList").SetAsString(invoiceTypes.Values.join(u','));
        param("InvoiceTypeListCompare").SetAsInteger(SQLProcs::scNotIn);
    } else {
        InvoiceTypeCheckList->SetParamValue(param("InvoiceTypeList"));
        // Without this, a Not In still held by the parameter would turn the list of wanted types
        // into a list of unwanted ones.
        param("InvoiceTypeListCompare").Clear();
    }
    param("IncVouchers").SetAsBoolean(InvoiceTypeCheckList->Checked(3));
    SubmitToCheckList->SetParamValue(param("SubmitToList"));
    TravelTypeCheckList->SetParamValue(param("TravelTypeList"));
    TicketTypeCheckList->SetParamValue(param("TicketTypeList"));
    param("ETicketStatus").SetAsInteger(ETicketStatusComboBox->currentIndex());
    // Unlike the other check lists, where none checked means no restriction, an empty branch list
    // is refused.
    if (!BranchCheckList->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), BranchCheckList);
    BranchCheckList->SetParamValue(param("BranchList"));
    if (ComboBoxBranchGroup->Dataset() && ComboBoxBranchGroup->Value() > 0)
        param("BranchGroup").SetValue(ComboBoxBranchGroup->Value());
    // -1 stands for no ARC number chosen.
    param("ARCNo").SetAsInteger(cbARCNo->currentIndex() >= 0 ? cbARCNo->currentText().toInt() : -1);
    param("DomIntl").SetAsInteger(DomIntl->currentIndex());
    setText("TicketConfirmNo", TktConfNo->text());
    // Condition and value go separately, because Blank and Not Blank are complete without a value.
    param("PassengerNameCond").SetAsInteger(ConditionIndex(PassNameCond));
    setText("PassengerNameValue", PassName->text());
    setProfile("ClientNo", ClientName);
    param("ClientType").SetAsInteger(ClientType->currentIndex());
    setProfile("VendorNo", VendorName);
    param("VendorPreferred").SetAsInteger(VendorStatus->currentIndex());
    ClientPayStatus->SetParamValue(param("ClientPayStatusList"));
    // Sent only for a true selection. With all or none checked the parameter stays unset and the
    // query is not limited.
    if (ClientPayMethod->SomethingChecked() && !ClientPayMethod->AllChecked())
        param("ClientPayMethodList").SetAsString(ClientPayMethod->CheckedValueList());
    setText("ClientPayCkCCNo", ClientCkCCNo->text());
    // The two boxes differ only when exactly one is checked: Open alone sends O and Closed alone
    // sends C. Both or neither means any status, and nothing is sent.
    if (VendorPayStatus->Checked(0) != VendorPayStatus->Checked(1))
        param("VendorPayStatus").SetAsString(VendorPayStatus->Checked(0) ? QStringLiteral("O") : QStringLiteral("C"));
    param("FareType").SetAsInteger(ComboFareType->currentIndex());
    // A blank amount goes as 0, the same as a typed 0.
    param("FareMin").SetValue(EditMinFare->text().trimmed().isEmpty() ? 0 : EditMinFare->Value());
    param("FareMax").SetValue(EditMaxFare->text().trimmed().isEmpty() ? 0 : EditMaxFare->Value());

    // Advanced page.
    param("ClientRemarksCond").SetAsInteger(ConditionIndex(ClientRemarksCond));
    setText("ClientRemarksValue", ClientRemarks->text());
    param("VendorRemarksCond").SetAsInteger(ConditionIndex(VendorRemarksCond));
    setText("VendorRemarksValue", VendorRemarks->text());
    setText("Department", PassDept->text());
    param("UseProfileDepartment").SetAsBoolean(DeptCheckBox->isChecked());
    // The UDID condition and value belong to a chosen UDID number. Without one, neither is sent,
    // even if a value was typed.
    if (UdidSel->currentData().toInt() > 0) {
        param("UDIDSelNo").SetAsInteger(UdidSel->currentData().toInt());
        param("UDIDCond").SetAsInteger(ConditionIndex(UDIDCond));
        setText("UDIDValue", UDIDVal->text());
    }
    setProfile("InsideAgentNo", InsideAgent);
    // Reset leaves this combo at -1; it is raised to 0 so that no selection and the blank row send
    // the same number.
    param("InsideAgentAction").SetAsInteger(qMax(0, ComboBoxAgentAction->currentIndex()));
    setProfile("OutsideAgentNo", OutsideAgent);
    param("GenXRef").SetAsInteger(ComboCrossRef->currentIndex());
    setText("City", City->text());
    setText("Origin", Origin->text());
    setText("Destination", Destination->text());
    setText("FlownCarrier", FlownCarrier->text());
    setText("ValidatingCarrier", ValidCarrier->text());
    // Sends the number kept behind the code, not the code shown in the list.
    if (ComboBoxHomeCode->currentIndex() >= 0 && ComboBoxHomeCode->currentData().isValid())
        param("ICNo").SetValue(ComboBoxHomeCode->currentData());
    if (ComboBoxHostCode->currentIndex() >= 0 && ComboBoxHostCode->currentData().isValid())
        param("HostNo").SetValue(ComboBoxHostCode->currentData());
    // Blank or non-numeric text gives 0.
    param("TopX").SetAsInteger(EditTopXRows->text().trimmed().toInt());
    if (CCTypeCheckList->SomethingChecked() && !CCTypeCheckList->AllChecked())
        param("CCTypesList").SetAsString(CCTypeCheckList->CheckedValueList());
    setDate("DepartDateFrom", DepartFrom);
    setDate("DepartDateTo", DepartTo);
    setDate("ReturnDateFrom", ReturnFrom);
    setDate("ReturnDateTo", ReturnTo);
    setDate("FinalPayDateFrom", FinalPayFrom);
    setDate("FinalPayDateTo", FinalPayTo);
    // This table and the names below are read in step, so a row added to one needs its partner at
    // the same position in the other. The parameter names differ a little from the control names
    // for the two agent groups.
    const std::pair<QComboBox *, QComboBox *> groups[] = {{ClientGroupCond, ClientGroup},
                                                           {VendorGroupCond, VendorGroup},
                                                           {InvoiceGroupCond, InvoiceGroup},
                                                           {InsideAgtGroupCond, InsideAgentGroup},
                                                           {OutsideAgtGroupCond, OutsideAgentGroup}};
    const char *const names[][2] = {{"ClientGroupCond", "ClientGroupValue"},
                                    {"VendorGroupCond", "VendorGroupValue"},
                                    {"InvoiceGroupCond", "InvoiceGroupValue"},
                                    {"InsideAgentGroupCond", "InsideAgentGroupValue"},
                                    {"OutsideAgentGroupCond", "OutsideAgentGroupValue"}};
    for (int i = 0; i < 5; ++i) {
        // A condition is sent for each of the five groups, -1 when none is chosen, while the value
        // is set only if there is text.
        param(names[i][0]).SetAsInteger(ConditionIndex(groups[i].first));
        setText(names[i][1], groups[i].second->currentText());
    }

    TDMReportGeneratorReport &definition = m_dm->ReportDefinition();
    param("HasFullCCData").SetAsBoolean(definition.HasFullCCData());
    // The whole definition goes along as JSON, so the query works from what Validate loaded and
    // not from the file name.
    param("ReportDef").SetAsString(definition.SaveReportAsJSON());
    param("ExcRefundExchTickets").SetAsBoolean(CheckBoxExcRefundExchTickets->isChecked());
}

// True for Mailmerge, row 1 of the format list, when the definition has neither calculated nor
// sort fields. RunQuery, TestAllowExecution and ExecuteReport all ask here and must get the same
// answer: the first skips the query, and the other two then have to do without its rows. The
// answer depends on the definition loaded in Validate.
bool TfmPCRptGenDlg::IsDirectMailmerge() const
{
    TDMReportGeneratorReport &definition = m_dm->ReportDefinition();
    return ComboFormat->currentIndex() == 1 && !definition.HasCalcFields() && !definition.HasSortFields();
}

void TfmPCRptGenDlg::RunQuery(QWidget *ParentForm)
{
    // The server writes the whole file later; no rows come to the client.
    if (IsDirectMailmerge())
        return;
    TfmBaseReportDlg::RunQuery(ParentForm);
}

// The direct mail merge has run no query at this point, so it passes without the base test.
bool TfmPCRptGenDlg::TestAllowExecution()
{
    return IsDirectMailmerge() || TfmBaseReportDlg::TestAllowExecution();
}

// Keeps the report list ordered by last use, without repeats: with A, B, C in the list, running C
// gives C, A, B. A name that was typed in is simply put on top.
void TfmPCRptGenDlg::ReportRan()
{
    // Copied before the list is changed, since removing the selected item can change the text of
    // the combo.
    const QString name = ReportName->currentText();
    if (ReportName->count() > 0 && ReportName->itemText(0) == name)
        return;
    const int earlier = ReportName->findText(name, Qt::MatchExactly);
    if (earlier >= 0)
        ReportName->removeItem(earlier);
    ReportName->insertItem(0, name);
    ReportName->setCurrentIndex(0);
}

// Asks for a file name, lets the data module write the file on a worker thread and shows a
// progress window meanwhile. The folder last used is offered first, with the user's documents
// folder as the fallback.
void TfmPCRptGenDlg::RunDirectMailmerge(bool IsPreview)
{
    QString folder = SessionRoutines::GetRegString(QStringLiteral("FileSavePath"), QString(), true);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = MailmergeSaveDialog(this, folder, QString());
    // An empty name means that the save box was cancelled; nothing is written or remembered.
    if (file.isEmpty())
        return;
    // An exception must not leave the thread it was thrown in, so the worker stores it here and it
    // is thrown again below, in the caller's thread. The worker writes to this local variable by
    // reference, so the call that runs it has to last until the worker has finished.
    std::exception_ptr failure;
    TDMLocalReportGenerator *dm = m_dm.get();
    QThread *worker = QThread::create([dm, file, &failure] {
        try {
            dm->GenerateMailmerge(file);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    TfmReportProcessingDlg::RunRemoteQueryThread(worker, windowTitle(), QString(), this, nullptr, false);
    // Thrown before the next steps, so a failed run neither remembers the folder nor opens the
    // file.
    if (failure)
        std::rethrow_exception(failure);
    // Only the folder part is kept, for the next save box.
    SessionRoutines::SetRegString(QStringLiteral("FileSavePath"), QFileInfo(file).absolutePath(), true);
    if (IsPreview && OpenTextViewer)
        OpenTextViewer(file);
}

// Chooses between the direct mail merge, the mail merge from fetched rows and the printed report.
// The direct case is tested first, because its format index is 1 as well and the second test would
// otherwise catch it.
void TfmPCRptGenDlg::ExecuteReport(bool IsPreview)
{
    if (IsDirectMailmerge()) {
        RunDirectMailmerge(IsPreview);
        ReportRan();
        return;
    }
    // Reached when the definition has calculated or sort fields; RunQuery has then fetched the
    // rows that this route works with.
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        ReportRan();
        return;
    }
    // The report class is looked up by name and the cast is unchecked, so the class registered
    // under this name must be TrmReportGenerator or derive from it.
    auto &report = static_cast<TrmReportGenerator &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmReportGenerator")), IsPreview));
    // The report borrows the data module, which stays owned by the dialog. This and the settings
    // below have to be in place before PrintReport.
    report.DMLocalReportGenerator = m_dm.get();
    // Font and size are passed on only when chosen, so the report otherwise keeps its own values.
    // A size that is blank, zero or not a number counts as not chosen.
    if (ComboFontName->currentIndex() >= 0)
        report.FontName = ComboFontName->currentText();
    if (FontSize->text().trimmed().toInt() > 0)
        report.FontSize = FontSize->text().trimmed().toInt();
    const QDate from = FromDate->Value(), to = ToDate->Value();
    // Both dates are passed at midnight, the end date too, so its time part does not mark the end
    // of that day. An open end becomes an invalid date-time.
    report.FromDate = from.isValid() ? QDateTime(from, QTime(0, 0)) : QDateTime();
    report.ToDate = to.isValid() ? QDateTime(to, QTime(0, 0)) : QDateTime();
    report.ReportSubTitle = ReportSubTitle->text();
    if (SelCritCheckBox->isChecked())
        report.SetReportParams(CriteriaLines());
    // The header format decides both values, in line with the dataset that HdrFormatChange
    // attached for the same index.
    report.StmtFormat = HdrFormat->currentIndex();
    report.HeaderFooterType = HdrFormat->currentIndex();
    if (EditHeaderFooter->Dataset() && EditHeaderFooter->Value() > 0)
        report.HeaderFooterNo = int(EditHeaderFooter->Value());
    report.PageBreakOnSortChange = PageBreakCheckBox->isChecked();
    PrintReport(IsPreview);
    ReportRan();
}

// Describes the criteria for the printed report, one line per field in a fixed order. It reads the
// controls and not the parameters, so a new criterion has to be added here as well as in
// PrepareQuery.
QStringList TfmPCRptGenDlg::CriteriaLines() const
{
    QStringList lines;
    // The lambda's own parameter hides the helper function of the same name, so the helper is
    // reached through the global scope.
    auto add = [&lines](const char *Caption, const QString &Text) { lines << Line(::Caption(Caption), Text); };
    // Puts the condition's text in front of the value; without a condition the value stands alone.
    auto cond = [](QComboBox *C, const QString &Value) {
        return C->currentIndex() > 0 ? C->currentText() + u' ' + Value : Value;
    };
    // Printed when at least one end is filled in; an open end simply leaves its side of " To "
    // empty.
    auto range = [&](const char *Caption, TDateEdit *From, TDateEdit *To) {
        if (!From->text().trimmed().isEmpty() || !To->text().trimmed().isEmpty())
            add(Caption, DateText(From) + QStringLiteral(" To ") + DateText(To));
    };
    add("&Report", ReportName->currentText());
    add("Date Range", DateRangeComboBox->currentText());
    if (!FromDate->text().trimmed().isEmpty() || !ToDate->text().trimmed().isEmpty())
        add("&Between", DateText(FromDate) + u' ' + Caption("A&nd") + u' ' + DateText(ToDate));
    add("Invoice Type", InvoiceTypeCheckList->text());
    // One line covers both fields: a chosen branch group is named in place of the branch list.
    if (ComboBoxBranchGroup->Dataset() && ComboBoxBranchGroup->Value() > 0)
        add("Branch Group", ComboBoxBranchGroup->currentText());
    else
        add("Bran&ch", BranchCheckList->text());
    // The caption is already translated text, so it goes to Line directly and not through add,
    // which expects a fixed one.
    lines << Line(Subst(QStringLiteral("%STRARC% No")), cbARCNo->currentText());
    add("Submit To", SubmitToCheckList->text());
    add("&Hdr Format", HdrFormat->currentText());
    add("Travel Type", TravelTypeCheckList->text());
    add("Header/Footer", EditHeaderFooter->currentText());
    add("Ticket Type", TicketTypeCheckList->text());
    add("T&kt/Conf No", TktConfNo->text());
    add("E-Ticket Status", ETicketStatusComboBox->currentText());
    add("Dom/Intl", DomIntl->currentText());
    // The condition is printed even without a name, because Blank and Not Blank need none. The
    // line has empty text when neither is set.
    add("Traveler Name", PassName->text().isEmpty() && PassNameCond->currentIndex() <= 0 ? QString()
                                                                                          : cond(PassNameCond, PassName->text()));
    add("C&lient", ClientPayStatus->text());
    if (!ClientPayMethod->text().isEmpty())
        add("Pay method", ClientPayMethod->text());
    if (!ClientCkCCNo->text().isEmpty())
        add("Ck/CC No", ClientCkCCNo->text());
    add("Vendor", VendorPayStatus->text());
    if (ComboFareType->currentIndex() > 0)
        add("Fare T&ype", ComboFareType->currentText() + QStringLiteral(" Min ") + EditMinFare->text() +
                              QStringLiteral(" Max ") + EditMaxFare->text());
    add("Client Name", ClientName->text());
    add("&Type", ClientType->currentText());
    add("Vendor Name", VendorName->text());
    add("Preferred &Status", VendorStatus->currentText());
    add("Client Remarks", ClientRemarks->text().isEmpty() ? QString() : cond(ClientRemarksCond, ClientRemarks->text()));
    add("Vendor Remarks", VendorRemarks->text().isEmpty() ? QString() : cond(VendorRemarksCond, VendorRemarks->text()));
    // Row 0 is the blank entry. For a chosen UDID the line joins its number, the condition and the
    // value.
    add("UDID No", UdidSel->currentIndex() > 0 ? UdidSel->currentText() + u' ' + cond(UDIDCond, UDIDVal->text()) : QString());
    add("Department", PassDept->text());
    if (CheckBoxExcRefundExchTickets->isChecked())
        add("Exclude Refund/Exch/Dupe Tkts", GlobalConsts::StrYes);
    add("Flo&wn Carrier", FlownCarrier->text());
    add("Validating Carrier", ValidCarrier->text());
    add("C/C Types", CCTypeCheckList->text());
    add("City", City->text());
    // The slash is kept when one side is empty, so an origin of JFK alone prints as "JFK/".
    if (!Origin->text().isEmpty() || !Destination->text().isEmpty())
        add("Origin/Destination", Origin->text() + u'/' + Destination->text());
    add("Inside Agent", InsideAgent->text());
    add("Outside Agent", OutsideAgent->text());
    add("IC Code", ComboBoxHomeCode->currentText());
    add("Host Code", ComboBoxHostCode->currentText());
    add("Cross Reference", ComboCrossRef->currentText());
    add("S&ub Title", ReportSubTitle->text());
    // Either part may be missing: a size without a font prints as a space and the size.
    if (ComboFontName->currentIndex() >= 0 || !FontSize->text().isEmpty())
        add("Font", (ComboFontName->currentIndex() >= 0 ? ComboFontName->currentText() : QString()) + u' ' + FontSize->text());
    add("Print first xx items", EditTopXRows->text());
    range("&Depart", DepartFrom, DepartTo);
    range("R&eturn", ReturnFrom, ReturnTo);
    range("Final &Pay", FinalPayFrom, FinalPayTo);
    const std::pair<const char *, std::pair<QComboBox *, QComboBox *>> groups[] = {
        {"Client", {ClientGroupCond, ClientGroup}},
        {"Vendor", {VendorGroupCond, VendorGroup}},
        {"In&voice", {InvoiceGroupCond, InvoiceGroup}},
        {"Inside Agent", {InsideAgtGroupCond, InsideAgentGroup}},
        {"Outside Agent", {OutsideAgtGroupCond, OutsideAgentGroup}}};
    // A group is listed only when it has a condition. Its label is cleaned of the shortcut mark
    // and followed by the common word for group, which keeps these lines apart from other captions
    // such as "Inside Agent".
    for (const auto &[label, pair] : groups)
        if (pair.first->currentIndex() > 0)
            lines << Line(Caption(label) + u' ' + GlobalConsts::StrGroup,
                          pair.first->currentText() + u' ' + pair.second->currentText());
    return lines;
}
