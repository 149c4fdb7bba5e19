/*
 * Runs the main window: a menu bar and query tabs built from MainMenuTable, with the session's
 * rights deciding what is enabled and shown. BuildPages and BuildMenu create the widgets once;
 * AfterLogin then has ApplyMenuPermissions work out the state anew for each login. A click goes
 * through Guarded and RunItem to RunEntry, which starts a shell action, a report dialog, a query
 * tab or an item handled here. The enabled state of the menu also decides whether a report may
 * run. Closing the window asks the user, closes the other windows and ends the program.
 */
#include "app/TMainForm.h"

#include "VeskoVersion.h"
#include "app/OutsidePrograms.h"
#include "app/TExitForm.h"
#include "app/TSessionVariables.h"
#include "app/TfrmSplash.h"
#include "app/TVeskoApplication.h"
#include "controls/FormTranslation.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TKDVWindowList.h"
#include "controls/TReportPermission.h"
#include "controls/TShellActions.h"
#include "controls/TWindowPlacement.h"
#include "controls/TfmBaseKDVDlg.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/dialogs/TfmBatchRep.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
const QString kTitle = QStringLiteral("Vesko Back Office");

// The case is ignored, so "sysdba" gets the same restricted menu.
bool IsSysdba(const QString &LoginName)
{
    return LoginName.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0;
}

// The area levels that allow changes: Read/Write, Read/Write/Delete, Create.
bool LevelAllowsChanges(int Level)
{
    // Other values give false, among them 3, which ApplyMenuPermissions treats as no G/L right at
    // all.
    return Level == 1 || Level == 2 || Level == 4;
}

// A null CaptionName or HintName leaves that text of the entry as it is. Item has to be the name
// of an entry in MainMenuTable, because its action is used directly.
struct TTranslatedText
{
    const char *Item;
    const char *CaptionName;
    const char *Caption;
    const char *HintName;
    const char *Hint;
};

// Texts that depend on the agency's country, applied after every login.
const TTranslatedText kTranslatedTexts[] = {
    {"TAFPServiceFee1", nullptr, nullptr, "StrTAFPServiceFeeHint", "Print The %STRARC% TAFP Report For Service Fees"},
    {"ARCNumber1", nullptr, nullptr, "StrARCNumbersHint", "Enter %STRARC% Numbers And Addresses For Main Office And Branches"},
    {"ARCSettlement1", "StrARCSettlementCaption", "%STRARC% Settlement", "StrARCSettlementHint", "Enter %STRARC% Payment"},
    {"ARCBalances1", "StrARCBalancesCaption", "%STRARC% Balances", "StrARCBalancesHint", "Any Pending %STRARC% Balances"},
    {"ARC1", "StrARCReportCaption", "%STRARC%", "StrARCReportHint",
     "Weekly %STRARC% Report Used To Submit To %STRARC% Along With All Auditor Coupons"},
    {"ARCReconciliation1", "StrARCReconciliationCaption", "%STRARC% Reconciliation", "StrARCReconciliationHint",
     "%STRARC% Reconciliation Report"},
    {"IARReconciliation1", "StrIARReconciliationCaption", "%STRIAR% Reconciliation", "StrIARReconciliationHint",
     "%STRIAR% Reconciliation Report"},
    {"CheckRegister1", "StrCheckRegister", "%STRCHECK% Register", nullptr, nullptr},
    {"CheckWriter1", "StrCheckWriter", "%STRCHECK% Writer", nullptr, nullptr},
    {"Checks1", "StrChecks", "Checks", nullptr, nullptr},
};

QString Substitute(const QString &S)
{
    return Translate::TranslationManager().StrSubstitute(S);
}
} // namespace

TMainForm::TMainForm(QWidget *Parent)
    : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setMinimumSize(700, 440);
    BuildPages();
    BuildMenu();
    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(27);
    m_panel5 = new QLabel(bar);
    m_panel5->setObjectName(QStringLiteral("Panel5"));
    m_panel6 = new QLabel(bar);
    m_panel6->setObjectName(QStringLiteral("Panel6"));
    bar->addPermanentWidget(m_panel5);
    bar->addPermanentWidget(m_panel6);
    // Has to come after BuildMenu, since the window list is handed the Window1 menu. The menu
    // starts disabled; ApplyMenuPermissions enables it when the list has windows.
    TKDVWindowList::Instance().SetMainWindow(this, Menu(QStringLiteral("Window1")));
    Enable(QStringLiteral("Window1"), false);
    UpdateVisibility();
    setWindowTitle(kTitle);
    // The menus and tabs in the user's language (again after login, for the agency's country).
    FormTranslation::LoadTranslations(this, Translate::TranslationManager());
    // Report batches make their entries' dialogs here, with the menu's permission checks.
    QPointer<TMainForm> self(this);
    // The hook is static and can outlive this window; the QPointer then gives null instead of a
    // dangling pointer.
    TfmBatchRep::CreateReportDialog = [self](QWidget *Owner, int ReportId,
                                             bool Modal) -> std::unique_ptr<TfmBaseReportDlg> {
        if (!self)
            return nullptr;
        return self->MakeReportDialog(Owner, ReportId, Modal);
    };
}

TMainForm::~TMainForm()
{
    // The permission checker, the batch hook and the window list are shared by the whole process,
    // so this window's entries are taken out. The list is reset only while it still names this
    // window.
    TReportPermission::Clear();
    TfmBatchRep::CreateReportDialog = nullptr;
    if (TKDVWindowList::Instance().MainWindow() == this)
        TKDVWindowList::Instance().SetMainWindow(nullptr, nullptr);
}

void TMainForm::BuildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::South);
    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("TabSheet1"));
    auto *layout = new QVBoxLayout(main);
    auto *banner = new TfrmSplash(main);
    banner->setObjectName(QStringLiteral("frmSplash1"));
    layout->addWidget(banner);
    layout->addStretch(1);
    auto *panel2 = new QWidget(main);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto *bottom = new QHBoxLayout(panel2);
    m_labelAgencyName = new QLabel(panel2);
    m_labelAgencyName->setObjectName(QStringLiteral("LabelAgencyName"));
    m_labelVersion = new QLabel(panel2);
    m_labelVersion->setObjectName(QStringLiteral("LabelKDVVersion"));
    bottom->addWidget(m_labelAgencyName, 1);
    bottom->addWidget(m_labelVersion);
    layout->addWidget(panel2);
    m_pages->addTab(main, QStringLiteral("Main"));
    for (const MainMenuTable::TTab &t : MainMenuTable::Tabs()) {
        auto *page = new QWidget;
        page->setObjectName(t.Name);
        m_pages->addTab(page, t.Caption);
        m_tabs.insert(t.Name, page);
        // Query tabs start hidden and empty. ApplyMenuPermissions or SelectTab shows them, and
        // PageControl1Change creates the screen on the first visit.
        m_pages->setTabVisible(m_pages->indexOf(page), false);
    }
    setCentralWidget(m_pages);
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { Guarded([this] { PageControl1Change(); }); });
}

// Walks the table once, so a menu has to stand before its children: the parent is looked up among
// the menus made so far. Only menus may have an empty parent, since separators and items are added
// to their parent directly.
void TMainForm::BuildMenu()
{
    for (const TMainMenuEntry &e : MainMenuTable::Entries()) {
        m_entries.insert(e.Name, e);
        m_children[e.Parent].append(e.Name);
        QMenu *parent = e.Parent.isEmpty() ? nullptr : m_menus.value(e.Parent);
        QAction *a = nullptr;
        if (e.Kind == TMainMenuEntry::mkMenu) {
            QMenu *m = parent ? parent->addMenu(Substitute(e.Caption)) : menuBar()->addMenu(Substitute(e.Caption));
            m->setObjectName(e.Name);
            m_menus.insert(e.Name, m);
            a = m->menuAction();
            const QString hint = e.Hint;
            connect(m, &QMenu::aboutToShow, this, [this, hint] {
                if (!hint.isEmpty())
                    statusBar()->showMessage(hint);
            });
        } else if (e.Kind == TMainMenuEntry::mkSeparator) {
            a = parent->addSeparator();
        } else {
            a = parent->addAction(Substitute(e.Caption));
            if (!e.Shortcut.isEmpty())
                a->setShortcut(e.Shortcut);
            const QString name = e.Name;
            // The entry is looked up by name when clicked. Guarded is needed because an exception
            // must not leave a slot into Qt's event loop.
            connect(a, &QAction::triggered, this, [this, name] { Guarded([this, name] { RunItem(name); }); });
        }
        a->setObjectName(e.Name);
        a->setProperty("Tag", e.Tag);
        if (!e.Hint.isEmpty())
            a->setStatusTip(e.Hint);
        // For a menu this is its menuAction, so enabling and hiding work the same way for menus
        // and items.
        m_items.insert(e.Name, a);
    }
}

// Decides whether an entry leads anywhere in this program; UpdateVisibility hides the ones that do
// not. Report 66 also counts when just TFmHotRecDlg is registered, because IsHotReconciliation can
// send it there. Menus give true here, as UpdateVisibility judges them by their children.
bool TMainForm::Registered(const TMainMenuEntry &E) const
{
    switch (E.Kind) {
    case TMainMenuEntry::mkAction:
    case TMainMenuEntry::mkTab: return !E.Action.isEmpty() && TShellActions::Has(E.Action);
    case TMainMenuEntry::mkReport:
        return TShellActions::HasReport(E.Tag) || (E.Tag == 66 && TShellActions::Has(QStringLiteral("TFmHotRecDlg")));
    case TMainMenuEntry::mkShell:
        if (E.Name == QLatin1String("Calculator1"))
            return !OutsidePrograms::CalculatorPath().isEmpty();
        if (E.Name == QLatin1String("Download1"))
            return !OutsidePrograms::DownloadProgram().isEmpty();
        if (E.Name == QLatin1String("BackupRestore1"))
            return !OutsidePrograms::BackupProgram().isEmpty();
        // 0, 0 merely tests whether there is an address; RunShellItem passes the real version.
        if (E.Name == QLatin1String("ReleaseNotes1"))
            return !OutsidePrograms::ReleaseNotesURL(0, 0).isEmpty();
        return true;
    case TMainMenuEntry::mkSeparator:
    case TMainMenuEntry::mkMenu: return true;
    }
    return false;
}

// Works out the visibility of each entry from m_ruleHidden, Registered and the children. The
// enabled state plays no part, so an entry the user may not use stays in the menu, greyed. Call it
// after every change to m_ruleHidden.
void TMainForm::UpdateVisibility()
{
    QHash<QString, bool> shown;
    const QList<TMainMenuEntry> &entries = MainMenuTable::Entries();
    // Children follow their menu in the table, so a walk from the end sees them first.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const TMainMenuEntry &e = *it;
        bool visible = !m_ruleHidden.contains(e.Name);
        if (e.Kind == TMainMenuEntry::mkMenu) {
            bool any = false;
            // Separators do not count: a menu with two hidden items and a separator ends with any
            // false and disappears. A submenu emptied this way counts as hidden for its own parent
            // in turn.
            for (const QString &child : m_children.value(e.Name))
                any = any || (m_entries.value(child).Kind != TMainMenuEntry::mkSeparator && shown.value(child));
            visible = visible && any;
        } else if (visible) {
            visible = Registered(e);
        }
        shown.insert(e.Name, visible);
        m_items.value(e.Name)->setVisible(visible);
    }
}

// Climbs from the entry to the top menu, because an action keeps its own visible flag when a menu
// above it is hidden. With Audit1 hidden by rule, its children can still be visible themselves,
// yet this gives false. An unknown name gives false.
bool TMainForm::IsShown(const QString &Name) const
{
    for (QString n = Name; !n.isEmpty(); n = m_entries.value(n).Parent) {
        const QAction *a = m_items.value(n);
        if (!a || !a->isVisible())
            return false;
    }
    return true;
}

QList<QAction *> TMainForm::ItemsWithTag(int Tag) const
{
    QList<QAction *> r;
    // 0 stands for no tag, so it must not collect the untagged entries.
    if (Tag == 0)
        return r;
    for (const TMainMenuEntry &e : MainMenuTable::Entries())
        if (e.Tag == Tag)
            r.append(m_items.value(e.Name));
    return r;
}

// Changes this one entry, not its children. A name without an action is ignored, which lets
// EnableTree start from the empty root name.
void TMainForm::Enable(const QString &Name, bool Enabled)
{
    if (QAction *a = m_items.value(Name)) {
        a->setEnabled(Enabled);
        m_enabled.insert(Name, Enabled);
    }
}

// Top-level entries have an empty parent, so an empty name reaches the whole menu.
void TMainForm::EnableTree(const QString &Name, bool Enabled)
{
    Enable(Name, Enabled);
    for (const QString &child : m_children.value(Name))
        EnableTree(child, Enabled);
}

// Searches depth first, disables the first entry with the tag together with everything below it,
// and stops. The result tells the calling levels of the recursion to stop as well.
bool TMainForm::DisableTag(const QString &Menu, int Tag)
{
    for (const QString &child : m_children.value(Menu)) {
        if (m_entries.value(child).Tag == Tag) {
            EnableTree(child, false);
            return true;
        }
        if (DisableTag(child, Tag))
            return true;
    }
    return false;
}

void TMainForm::DisableTagTree(int Tag)
{
    // A 0 would match the first entry without a tag and switch that off.
    if (Tag != 0)
        DisableTag(QString(), Tag);
}

// Starts with everything enabled and nothing hidden by rule, so that the rights of an earlier
// login do not linger, and then takes entries away. The order matters, as a later Enable overrides
// an earlier one. Visibility, tabs and the report checker are settled at the end, from the
// finished state.
void TMainForm::ApplyMenuPermissions()
{
    const TSessionVariables &v = TSessionVariables::Current();
    m_ruleHidden.clear();
    EnableTree(QString(), true);
    // Stays empty for SYSDBA, so the lookup at the end gives false for each query tab and hides
    // it.
    QHash<QString, bool> tabVisible;
    if (IsSysdba(v.LoginName)) {
        for (int tag : {1, 8, 22, 27, 35, 48, 121, 164, 134, 135, 136})
            DisableTagTree(tag);
        for (const char *name : {"GlobalDefault1", "ARCNumber1", "TravelType1", "BankAccount1", "GLAccts1", "Checks1",
                                 "ConversionRates1", "RegionTaxRates", "PrinterDefaults1", "HeadersFooters1", "FareCode1",
                                 "CityCode1", "Groups1", "HomeHostCodes1", "CCProcessors1", "UDIDs1", "UserDefinedFields1",
                                 "Alarms1"})
            Enable(QString::fromLatin1(name), false);
        // Follows the disabling above, so these three are on again even where a tag's tree covered
        // them. Their siblings stay as they were, since Enable touches a single entry.
        for (const char *name : {"Utilities1", "Setup1", "UserProfile1"})
            Enable(QString::fromLatin1(name), true);
        DisableTagTree(182);
        DisableTagTree(51);
        // The card-data key is released to the database administrator only
        // (and only where its access code is set): the one login offered it.
        Enable(QStringLiteral("DisplayEncryptionKey1"), v.DatabaseEncrypted);
        if (!v.DatabaseEncrypted)
            m_ruleHidden << QStringLiteral("DisplayEncryptionKey1");
    } else {
        // Parts are trimmed and anything that is not a number is skipped: "8, x,22" disables tags
        // 8 and 22. An empty list gives one empty part, which is skipped too.
        for (const QString &entry : v.DisabledMenuTags.split(QLatin1Char(','))) {
            bool ok = false;
            const int tag = entry.trimmed().toInt(&ok);
            if (ok)
                DisableTagTree(tag);
        }
        auto enabled = [this](const char *Name) { return IsEnabled(QString::fromLatin1(Name)); };
        // Read after the disabled tags and before the level rules below, so the tabs follow the
        // tags only. TabSheet8 needs two entries enabled.
        tabVisible.insert(QStringLiteral("TabSheet2"), enabled("InvoiceQuery1"));
        tabVisible.insert(QStringLiteral("TabSheet4"), enabled("Query1"));
        tabVisible.insert(QStringLiteral("TabSheet8"), enabled("Query4") && enabled("Payable1"));
        tabVisible.insert(QStringLiteral("TabSheet6"), enabled("Query2"));
        tabVisible.insert(QStringLiteral("TabSheetAgentAdj"), enabled("AgentAdjustmentQuery1"));
        tabVisible.insert(QStringLiteral("TabSheetReminders"), enabled("ReminderQueryMenu"));
        tabVisible.insert(QStringLiteral("TabSheet5"), enabled("ProfileQuery1"));

        auto disable = [this](std::initializer_list<const char *> Names) {
            for (const char *n : Names)
                EnableTree(QString::fromLatin1(n), false);
        };
        // Levels 1, 2 and 4 keep the entries; with level 0 or 3 these five and whatever lies below
        // them are greyed. The next three areas work the same way.
        if (!LevelAllowsChanges(v.InvoicePermissionLevel))
            disable({"Sales1", "Refund1", "CreditDebitMemo1", "Spoiled1", "FinanceCharges1"});
        if (!LevelAllowsChanges(v.PaymentPermissionLevel))
            disable({"Received1", "Made1", "Deposit1", "Withdrawal1", "Transfer1", "Reconciliation1", "ARCSettlement1",
                     "PayrollImport1", "HCCNPCImport1", "CreatePayable1"});
        if (!LevelAllowsChanges(v.ProfilePermissionLevel))
            disable({"Client2", "Vendor1", "Other1", "Agent2"});
        // Level 0 loses the entries that post or change but keeps Accounts1 and AccountGroup1;
        // level 3 loses those two as well, and the GeneralLedger menu further down.
        if (!LevelAllowsChanges(v.GLPermissionLevel)) {
            disable({"EndofPeriod1", "YearEnd1", "journalEntry1", "BudgetEntry1", "Posting1", "Void1", "GenerateBudge1"});
            if (v.GLPermissionLevel == 3)
                disable({"Accounts1", "AccountGroup1"});
        }
        // Without any G/L right every G/L report is refused when it is run: not offered.
        if (v.GLPermissionLevel == 3)
            disable({"GeneralLedger"});

        // Without the hook the value is -1, which is neither manager (0) nor admin (2), so the
        // restricted menu applies.
        const int auth = UserAuthorization ? UserAuthorization() : -1;
        const bool managerOrAdmin = auth == 0 || auth == 2;
        if (!managerOrAdmin) {
            EnableTree(QStringLiteral("Purge1"), false);
            // The separator is hidden by name because UpdateVisibility does not drop a separator
            // on its own when its neighbour goes.
            m_ruleHidden << QStringLiteral("Audit1") << QStringLiteral("AuditSeparator");
        }
        // No program user is given the card-data key, whatever its level.
        Enable(QStringLiteral("DisplayEncryptionKey1"), false);
        m_ruleHidden << QStringLiteral("DisplayEncryptionKey1");
        if (!v.DatabaseEncrypted)
            Enable(QStringLiteral("CreditCardData1"), false);

        // Country 4, for example, loses AmexReconciliation1, PayrollImport1, N3, TAFPServiceFee1
        // and RegionTaxRates but keeps IARReconciliation1 and N2.
        const int country = v.CountryVersionNo;
        if (country != 1 && country != 2)
            m_ruleHidden << QStringLiteral("AmexReconciliation1") << QStringLiteral("PayrollImport1") << QStringLiteral("N3");
        if (country != 1)
            m_ruleHidden << QStringLiteral("TAFPServiceFee1");
        else
            m_ruleHidden << QStringLiteral("N2");
        if (country != 1 && country != 2 && country != 4)
            m_ruleHidden << QStringLiteral("IARReconciliation1");
        if (country != 2)
            m_ruleHidden << QStringLiteral("RegionTaxRates");
    }

    // The text is looked up before its placeholders are filled, so a translation can use the same
    // placeholders.
    for (const TTranslatedText &t : kTranslatedTexts) {
        QAction *a = Item(QString::fromLatin1(t.Item));
        if (t.CaptionName)
            a->setText(Substitute(Translate::TranslationManager().LookupString(QString::fromLatin1(t.CaptionName),
                                                                               QString::fromLatin1(t.Caption))));
        if (t.HintName)
            a->setStatusTip(Substitute(Translate::TranslationManager().LookupString(QString::fromLatin1(t.HintName),
                                                                                    QString::fromLatin1(t.Hint))));
    }
    // Set again here because the reset at the top enabled Window1 along with everything else.
    Enable(QStringLiteral("Window1"), TKDVWindowList::Instance().Count() > 0);
    UpdateVisibility();
    for (const MainMenuTable::TTab &t : MainMenuTable::Tabs()) {
        QWidget *page = m_tabs.value(t.Name);
        // A tab needs both the user's right and a registered action that can create its screen.
        const bool visible = tabVisible.value(t.Name) && TShellActions::Has(t.Action);
        m_pages->setTabVisible(m_pages->indexOf(page), visible);
    }

    QPointer<TMainForm> self(this);
    // Replaces the checker of the previous login. A report is refused as soon as one of its menu
    // entries is disabled, and allowed when it has no entry or this window is gone. The state is
    // read at each call, so later changes count.
    TReportPermission::SetChecker([self](int ReportId) {
        if (!self)
            return true;
        for (const QAction *a : self->ItemsWithTag(ReportId))
            if (!self->IsEnabled(a->objectName()))
                return false;
        return true;
    });
}

bool TMainForm::IsTabVisible(const QString &TabName) const
{
    QWidget *page = m_tabs.value(TabName);
    return page && m_pages->isTabVisible(m_pages->indexOf(page));
}

// The screen is the page's direct child, so no pointer to it is kept and a deleted screen is
// simply not found.
QWidget *TMainForm::QueryScreen(const QString &TabName) const
{
    QWidget *page = m_tabs.value(TabName);
    return page ? page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TMainForm::SetCaption()
{
    const TSessionVariables &v = TSessionVariables::Current();
    m_labelVersion->setText(GlobalConsts::StrVeskoForWindows + QLatin1Char(' ') + QStringLiteral(VESKO_VERSION_STR));
    m_labelAgencyName->setText(v.AgencyName);
    QString alias = QLatin1Char(' ') + GlobalConsts::StrAlias + QStringLiteral(": ") + v.AliasName;
    if (!v.AppServerName.isEmpty())
        alias += QStringLiteral(" (") + v.AppServerName + QLatin1Char(')');
    m_panel5->setText(alias);
    m_panel6->setText(QLatin1Char(' ') + GlobalConsts::StrLogin + QStringLiteral(": ") + v.LoginName);
}

// Brings the window in line with the new session, and enables it again after RunShellItem disabled
// it for a new login. Permissions and translations come before the size, because OpenAtStartSize
// measures the visible menu captions.
void TMainForm::AfterLogin()
{
    setEnabled(true);
    ApplyMenuPermissions();
    FormTranslation::LoadTranslations(this, Translate::TranslationManager());
    if (!SessionFormRoutines::LoadFormPosition(QStringLiteral("Main"), this, nullptr, true) && !isMaximized())
        OpenAtStartSize();
    setWindowTitle(GlobalConsts::StrVeskoForWindows);
    // Creates the current tab's screen anew when a new login has deleted it.
    PageControl1Change();
    SetCaption();
    StartAlarms();
    const TSessionVariables &v = TSessionVariables::Current();
    // Queued so that AfterLogin has returned before the question opens; its answer can start
    // another login, which runs AfterLogin again. In batch mode nobody is there to answer.
    if (IsSysdba(v.LoginName) && !v.BatchMode)
        QTimer::singleShot(0, this, [this] { SysdbaWelcome(); });
}

// Adds up what the style needs for each visible top-level entry, so the result changes with rights
// and language. With a panel width of 1, a margin of 2, a spacing of 4 and entries of 50 and 60 it
// is 6 + 54 + 64 = 124.
int TMainForm::MenuBarWidth() const
{
    const QMenuBar *bar = menuBar();
    const QStyle *style = bar->style();
    int width = 2 * (style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar) +
                     style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar));
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, bar);
    for (QAction *a : bar->actions()) {
        if (!a->isVisible())
            continue;
        QStyleOptionMenuItem option;
        option.initFrom(bar);
        option.menuItemType = a->isSeparator() ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
        option.text = a->text();
        const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, a->text());
        width += style->sizeFromContents(QStyle::CT_MenuBarItem, &option, text, bar).width() + spacing;
    }
    return width;
}

void TMainForm::OpenAtStartSize()
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // Room the window manager's frame takes around the window.
    const QSize frame = frameGeometry().size() - size();
    const int tabs = m_pages->tabBar()->sizeHint().width() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The query tabs' criteria and a few rows of their lists want the room a laptop's screen
    // leaves; on a larger screen the window opens no larger than that.
    const QSize room = TWindowPlacement::LaptopRoom();
    // The widest need wins: a minimum of 700, a menu of 820, tabs of 760 and a room of 1250 give
    // 1250.
    const int wide = std::max({minimumWidth(), MenuBarWidth(), tabs, room.width()});
    const int high = std::max(minimumHeight(), room.height());
    // Limited to the screen's free area less the frame; on a very small screen the minimum size
    // from the constructor still holds.
    resize(std::min(wide, area.width() - frame.width()), std::min(high, area.height() - frame.height()));
    // Read again after the resize, which may have settled on another size. An outer size of 1266
    // by 800 in an area of 1280 by 984 is placed 7 in and 92 down.
    const QSize outer = size() + frame;
    TWindowPlacement::KeepOnScreen(this, area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                                 (area.height() - outer.height()) / 2));
}

void TMainForm::SysdbaWelcome()
{
    bool yes = false;
    // A set hook answers in place of the message box.
    if (AskSysdbaWelcome) {
        yes = AskSysdbaWelcome();
    } else {
        yes = QMessageBox::information(
                  this, kTitle,
                  QStringLiteral("Welcome, SYSDBA. The SYSDBA user is now restricted to creating and modifying Manager users "
                                 "and updating the SYSDBA password. You must log in as a non-SYSDBA user to do other work in "
                                 "Vesko Back Office. Would you like to create a Manager user that can perform all managerial "
                                 "tasks now?"),
                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    // No leads back to the login, as SYSDBA has no other work to do here.
    Guarded([this, yes] { RunItem(yes ? QStringLiteral("UserProfile1") : QStringLiteral("Login1")); });
}

void TMainForm::StartAlarms()
{
    if (TSessionVariables::Current().BatchMode)
        return;
    // The alarms log in a second time as the same user.
    const TSessionVariables &v = TSessionVariables::Current();
    // A failure to start the alarms is reported here and does not cut AfterLogin short.
    Guarded([&] {
        TShellActions::Run(QStringLiteral("StartAlarms"), this,
                           {{QStringLiteral("UserName"), v.LoginName},
                            {QStringLiteral("Password"), v.LoginPassword},
                            {QStringLiteral("DBPath"), v.DatabasePath},
                            {QStringLiteral("AliasName"), v.AliasName},
                            {QStringLiteral("AppServerName"), v.AppServerName}});
    });
}

QString TMainForm::Setting(int FieldNo, const QString &Default) const
{
    // Without the hook the caller's default stands for the setting.
    return GlobalSetting ? GlobalSetting(FieldNo, Default) : Default;
}

// Setting 1058 at "Y" turns the check off and gives 0; otherwise the check is started and the
// result is 1, whatever it finds.
int TMainForm::CheckUpdatesAtStart()
{
    if (Setting(1058, QStringLiteral("N")) == QLatin1String("Y"))
        return 0;
    CheckUpdates(false);
    return 1;
}

void TMainForm::CheckUpdates(bool Force)
{
    // Force passes over the setting, so a check asked for explicitly runs even when it is "Y".
    if (!Force && Setting(1058, QStringLiteral("N")) == QLatin1String("Y"))
        return;
    TShellActions::Run(QStringLiteral("CheckForUpdates"), this, {{QStringLiteral("Force"), Force}});
}

// Returns quietly or throws EReportPermission, so callers need Guarded or a handler of their own.
// The loop looks at this window's own menu, which refuses a disabled report whichever checker is
// installed.
void TMainForm::CheckReportPermission(int ReportId) const
{
    TReportPermission::Check(ReportId);
    for (const QAction *a : ItemsWithTag(ReportId))
        if (!IsEnabled(a->objectName()))
            throw EReportPermission(TReportPermission::DeniedMessage());
}

// CaptionName serves only to look up the translated Caption and is removed before the arguments go
// to the dialog. BatchId carries the report number.
QVariantMap TMainForm::ReportDialogArgs(int ReportId, bool Modal) const
{
    QVariantMap args = MainMenuTable::ReportExtraArgs(ReportId);
    if (args.contains(QStringLiteral("CaptionName")))
        args.insert(QStringLiteral("Caption"), Translate::TranslationManager().LookupString(
                                                   args.value(QStringLiteral("CaptionName")).toString(),
                                                   args.value(QStringLiteral("Caption")).toString()));
    args.remove(QStringLiteral("CaptionName"));
    args.insert(QStringLiteral("BatchId"), ReportId);
    args.insert(QStringLiteral("Modal"), Modal);
    return args;
}

bool TMainForm::IsHotReconciliation(int ReportId) const
{
    const int country = TSessionVariables::Current().CountryVersionNo;
    // In countries 2 and 4 report 66 opens TFmHotRecDlg; elsewhere it uses the dialog registered
    // under its number.
    return ReportId == 66 && (country == 2 || country == 4);
}

// The permission is checked first, so a denied report throws even if it has no dialog. False means
// that no dialog was run.
bool TMainForm::CreateReportDialog(QWidget *Owner, int ReportId, bool Modal)
{
    CheckReportPermission(ReportId);
    if (MainMenuTable::IsReportWithoutDialog(ReportId))
        return false;
    const QVariantMap args = ReportDialogArgs(ReportId, Modal);
    if (IsHotReconciliation(ReportId))
        return TShellActions::Run(QStringLiteral("TFmHotRecDlg"), Owner, args);
    return TShellActions::RunReport(ReportId, Owner, args);
}

// Makes the same choice as CreateReportDialog but hands the dialog to the caller, who owns it;
// null when the report has none. A change to the choice belongs in both methods.
std::unique_ptr<TfmBaseReportDlg> TMainForm::MakeReportDialog(QWidget *Owner, int ReportId, bool Modal)
{
    CheckReportPermission(ReportId);
    if (MainMenuTable::IsReportWithoutDialog(ReportId))
        return nullptr;
    const QVariantMap args = ReportDialogArgs(ReportId, Modal);
    if (IsHotReconciliation(ReportId))
        return TReportDialogs::Create(QStringLiteral("TFmHotRecDlg"), Owner, Modal, args);
    return TReportDialogs::Create(ReportId, Owner, Modal, args);
}

void TMainForm::ReportsClick(int Tag)
{
    // 87 is opened as a shell action by name, not looked up as a report.
    if (Tag == 87) {
        TShellActions::Run(QStringLiteral("TfmCheckWriterDlg"), this, {{QStringLiteral("Modal"), false}});
        return;
    }
    CreateReportDialog(this, Tag, false);
}

void TMainForm::RunItem(const QString &Name)
{
    if (!m_entries.contains(Name))
        return;
    RunEntry(m_entries.value(Name));
}

void TMainForm::RunEntry(const TMainMenuEntry &E)
{
    const TSessionVariables &v = TSessionVariables::Current();
    switch (E.Kind) {
    case TMainMenuEntry::mkAction: {
        // Entries marked CardRights need both card permissions. The mark is meant for this test,
        // so it is removed from the copy passed on.
        if (E.Args.value(QStringLiteral("CardRights")).toBool() && !(v.EnableViewFullCCNo && v.EnableCCReportGenerator))
            throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
        QVariantMap args = E.Args;
        args.remove(QStringLiteral("CardRights"));
        args.insert(QStringLiteral("Modal"), E.Modal);
        // Taken at the click, so a program left open overnight gets the new day.
        if (E.Action == QLatin1String("NewPayment"))
            args.insert(QStringLiteral("Date"), QDate::currentDate());
        if (!TShellActions::Run(E.Action, this, args))
            return;
        // The follow-up waits for a modal action that reported success; after a modeless one the
        // window could still be open.
        if (E.Modal && !E.AfterOk.isEmpty())
            TShellActions::Run(E.AfterOk, this);
        // The dialog may have changed the agency name shown in the window.
        if (E.Name == QLatin1String("GlobalDefault1"))
            SetCaption();
        return;
    }
    case TMainMenuEntry::mkReport: ReportsClick(E.Tag); return;
    case TMainMenuEntry::mkTab:
        for (const MainMenuTable::TTab &t : MainMenuTable::Tabs())
            if (t.QueryItem == E.Name)
                SelectTab(t.Name);
        return;
    case TMainMenuEntry::mkShell: RunShellItem(E.Name); return;
    case TMainMenuEntry::mkMenu:
        if (!E.Hint.isEmpty())
            statusBar()->showMessage(E.Hint);
        return;
    case TMainMenuEntry::mkSeparator: return;
    }
}

void TMainForm::RunShellItem(const QString &Name)
{
    const TSessionVariables &v = TSessionVariables::Current();
    if (Name == QLatin1String("Login1")) {
        // A window whose user kept the work keeps the session too.
        if (!CloseAllWindows(true))
            return;
        // The screens belong to the old session. Once they are deleted, PageControl1Change creates
        // new ones after the login.
        for (QWidget *page : std::as_const(m_tabs))
            if (QWidget *screen = page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                delete screen;
        // Keeps the user from starting anything between the two sessions; AfterLogin enables the
        // window again.
        setEnabled(false);
        TShellActions::Run(QStringLiteral("StopAlarms"), this);
        if (!NewLogin)
            return setEnabled(true);
        // The old session's windows and alarms are already gone at this point, so a login that
        // fails ends the program with code 1.
        if (!NewLogin()) {
            QCoreApplication::exit(1);
            return;
        }
        AfterLogin();
    } else if (Name == QLatin1String("Exit1")) {
        close();
    } else if (Name == QLatin1String("CloseAll1")) {
        CloseAllWindows(false);
    } else if (Name == QLatin1String("VESKOHelp1")) {
        SessionFormRoutines::ShowHelp(this);
    } else if (Name == QLatin1String("ReleaseNotes1")) {
        // A version such as "8.5.1" gives 8 and 5; a part that is absent counts as 0.
        const QStringList parts = QStringLiteral(VESKO_VERSION_STR).split(QLatin1Char('.'));
        SessionFormRoutines::ShellOpen(OutsidePrograms::ReleaseNotesURL(parts.value(0).toInt(), parts.value(1).toInt()), this);
    } else if (Name == QLatin1String("Calculator1")) {
        OutsidePrograms::Start(OutsidePrograms::CalculatorPath(), {});
    } else if (Name == QLatin1String("Download1")) {
        // The password goes to Start separately, not through the argument list.
        OutsidePrograms::Start(OutsidePrograms::DownloadProgram(),
                               OutsidePrograms::DownloadArguments(v.AliasName, v.LoginName), v.LoginPassword);
    } else if (Name == QLatin1String("BackupRestore1")) {
        OutsidePrograms::Start(OutsidePrograms::BackupProgram(), OutsidePrograms::BackupArguments(v.AliasName));
    }
}

void TMainForm::SelectTab(const QString &TabName)
{
    QWidget *page = m_tabs.value(TabName);
    if (!page)
        return;
    m_pages->setTabVisible(m_pages->indexOf(page), true);
    // setCurrentWidget emits no signal for the page already in front, so the change is run
    // directly, for instance to bring back a screen hidden with Escape.
    if (m_pages->currentWidget() == page)
        PageControl1Change();
    else
        m_pages->setCurrentWidget(page);
}

// Creates a tab's screen on its first visit: the action gets the page as Parent, and the screen is
// then looked up there again because the action may not have made one. The Main page matches no
// table row, so just the title is set.
void TMainForm::PageControl1Change()
{
    QWidget *page = m_pages->currentWidget();
    for (const MainMenuTable::TTab &t : MainMenuTable::Tabs()) {
        if (m_tabs.value(t.Name) != page)
            continue;
        QWidget *screen = QueryScreen(t.Name);
        if (!screen) {
            TShellActions::Run(t.Action, this, {{QStringLiteral("Parent"), QVariant::fromValue<QObject *>(page)}});
            screen = QueryScreen(t.Name);
        }
        // Escape hides a screen in its tab; coming back to the tab shows it again.
        if (screen && screen->isHidden()) {
            // The pages have no layout, so the screen is fitted by hand, as in resizeEvent.
            screen->setGeometry(page->rect());
            screen->show();
        }
        if (screen)
            screen->setFocus();
    }
    setWindowTitle(kTitle);
}

// True when no visible modeless window is left. Hidden and modal dialogs still in the list do not
// count as kept.
bool TMainForm::CloseAllWindows(bool AbortIfModal)
{
    TfmBaseKDVDlg::CloseAllWindows(AbortIfModal);
    // A window that asked about its changes and was told to keep them is still there.
    const TKDVWindowList &list = TKDVWindowList::Instance();
    for (int i = 0; i < list.Count(); ++i)
        if (const TfmBaseKDVDlg *d = list.Entry(i).Dialog; d && d->isVisible() && !d->IsModal())
            return false;
    return true;
}

// Hands a std::exception to the application's handler and returns normally, so the caller cannot
// tell that Work broke off unless Work sets a variable, as in CloseApp.
void TMainForm::Guarded(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const std::exception &e) {
        TVeskoApplication::ExceptionHandler(e);
    }
}

void TMainForm::resizeEvent(QResizeEvent *E)
{
    QMainWindow::resizeEvent(E);
    for (QWidget *page : std::as_const(m_tabs))
        if (QWidget *screen = page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            screen->setGeometry(page->rect());
}

bool TMainForm::CloseApp()
{
    // Saved before the windows close, so the position is stored even when closing is then refused.
    SessionFormRoutines::SaveFormPosition(QStringLiteral("Main"), this, nullptr);
    // Stays false if closing throws, which keeps the program open.
    bool closed = false;
    Guarded([&] { closed = CloseAllWindows(true); });
    return closed;
}

void TMainForm::closeEvent(QCloseEvent *E)
{
    // Without a session, or in batch mode, the exit question is left out. The question comes
    // before the windows are closed, so a No leaves them as they are.
    const bool session = LoggedIn && LoggedIn();
    if (session && !TSessionVariables::Current().BatchMode && !TExitForm::ConfirmExit(this)) {
        E->ignore();
        return;
    }
    if (!CloseApp()) {
        E->ignore();
        return;
    }
    QMainWindow::closeEvent(E);
    // The program ends with its main window, also while the debug window is open.
    if (E->isAccepted()) {
        // A set EndProgram takes the place of the plain quit.
        if (EndProgram)
            EndProgram();
        else
            QCoreApplication::quit();
    }
}
