/*
 * Holds the main menu as one flat list that is built once. The small helpers each fill a
 * TMainMenuEntry of one kind, Build strings them together in menu order, and Entries keeps the
 * result. The tree is carried by names: an entry's Parent is the Name of a menu entry listed
 * before it, or empty at the top level. The report functions below use the Tags of the report
 * entries as their ReportId, and Tabs points back to entries by Name, so a changed Tag or Name
 * must be changed there too.
 */
#include "app/MainMenuTable.h"

namespace
{
using K = TMainMenuEntry::TKind;

// Makes an entry that holds others. Its Name is what the children give as Parent, and an empty
// Parent puts it on the menu bar. An ampersand in a Caption marks the access key, so a visible one
// is written twice, as in "Lists && Labels".
TMainMenuEntry Menu(const QString &Parent, int Tag, const QString &Name, const QString &Caption, const QString &Hint = {})
{
    TMainMenuEntry e;
    e.Kind = K::mkMenu;
    e.Parent = Parent;
    e.Tag = Tag;
    e.Name = Name;
    e.Caption = Caption;
    e.Hint = Hint;
    return e;
}

// Makes an entry that runs a named action with fixed arguments. Action is the name under which the
// action is registered: "TfmBatchRep" here is the one registered in BatchReportRuns.cpp. The
// optional parameters go by position, so an entry with only a Hint passes three empty ones first,
// as Spoiled1 does.
TMainMenuEntry Act(const QString &Parent, int Tag, const QString &Name, const QString &Caption, const QString &Action,
                   bool Modal, QVariantMap Args = {}, const QString &AfterOk = {}, const QKeySequence &Key = {},
                   const QString &Hint = {})
{
    TMainMenuEntry e;
    e.Kind = K::mkAction;
    e.Parent = Parent;
    e.Tag = Tag;
    e.Name = Name;
    e.Caption = Caption;
    e.Action = Action;
    e.Modal = Modal;
    // Args came in by value, so the map can be moved instead of copied.
    e.Args = std::move(Args);
    // Names a follow-up such as "LoadGlobalSettings" or "BuildBankList"; empty when the entry
    // needs none.
    e.AfterOk = AfterOk;
    e.Shortcut = Key;
    e.Hint = Hint;
    return e;
}

// Makes a report entry. It carries no Action, so the report is known by its Tag alone: 84 is
// Receipts here and in ReportExtraArgs. A new report needs a Tag of its own and a place in the
// list of IsReportWithoutDialog if it has a dialog.
TMainMenuEntry Rep(const QString &Parent, int Tag, const QString &Name, const QString &Caption)
{
    TMainMenuEntry e;
    e.Kind = K::mkReport;
    e.Parent = Parent;
    e.Tag = Tag;
    e.Name = Name;
    e.Caption = Caption;
    return e;
}

// Makes an entry for one of the query screens that also stand as tabs. Its Screen should equal the
// one given for the same entry in Tabs().
TMainMenuEntry Tab(const QString &Parent, int Tag, const QString &Name, const QString &Caption, const QString &Screen,
                   const QKeySequence &Key = {}, const QString &Hint = {})
{
    TMainMenuEntry e;
    e.Kind = K::mkTab;
    e.Parent = Parent;
    e.Tag = Tag;
    e.Name = Name;
    e.Caption = Caption;
    // The screen's name travels in Action, the field that holds the action's name for Act entries,
    // so Kind must be looked at before Action is used.
    e.Action = Screen;
    e.Shortcut = Key;
    e.Hint = Hint;
    return e;
}

// Makes an entry of kind mkShell, such as Login1, Exit1 or Calculator1.
TMainMenuEntry Own(const QString &Parent, int Tag, const QString &Name, const QString &Caption,
                   const QKeySequence &Key = {})
{
    TMainMenuEntry e;
    e.Kind = K::mkShell;
    e.Parent = Parent;
    e.Tag = Tag;
    e.Name = Name;
    e.Caption = Caption;
    // The Name doubles as the action, so renaming such an entry also changes what it asks for.
    e.Action = Name;
    e.Shortcut = Key;
    return e;
}

// Makes a separating line. It has a Name but no Tag or Caption of its own; those keep the defaults
// of TMainMenuEntry.
TMainMenuEntry Sep(const QString &Parent, const QString &Name)
{
    TMainMenuEntry e;
    e.Kind = K::mkSeparator;
    e.Parent = Parent;
    e.Name = Name;
    return e;
}

// Turns pairs written in the table into an argument map. A({{"PayType", 2}, {"Settlement", true}})
// gives two keys, one with a number and one with a truth value, while text such as "S" is stored
// as a string. The types matter to whoever reads them: ProfileType is the number 4 for
// ARCSettlement1 but a letter for the NewProfile entries.
QVariantMap A(std::initializer_list<std::pair<const char *, QVariant>> Pairs)
{
    QVariantMap m;
    // A key given twice keeps its last value, and the map sorts by key, so the order of the pairs
    // does not matter.
    for (const auto &[k, v] : Pairs)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// Lists the whole menu from top to bottom. The order of the lines is the order within each menu,
// and a menu stands before its children, so a new entry goes after its parent at the place where
// it should appear. Tag 0 is shared by several entries, among them NewReminder and Alarms1, so a
// Tag of 0 cannot identify an entry; the Name has to. Marks such as %STRARC% and %STRCHECK% are
// left in the captions as plain text here.
QList<TMainMenuEntry> Build()
{
    // The follow-up shared by the entries whose dialogs or actions change global settings, kept in
    // one place so that its spelling cannot differ between them.
    const QString lgs = QStringLiteral("LoadGlobalSettings");
    // Several Names differ by little and are easily mixed up as Parent: GeneralLedger1 is the menu
    // on the bar and GeneralLedger the submenu of Reports1; Invoices1 and Payments1 are on the bar
    // while Invoice1 and Payment1 hold reports; Vendor1 makes a profile, Vendor2 is a submenu and
    // Vendor3 a report.
    QList<TMainMenuEntry> t;
    // File
    t << Menu({}, 144, "File1", "&File", "Log In Again, Choose A Printer Or Leave The Program")
      << Own("File1", 145, "Login1", "Login") << Act("File1", 146, "PrinterSetup1", "Printer Setup", "PrinterSetup", true)
      << Sep("File1", "N1") << Own("File1", 147, "Exit1", "E&xit");
    // Invoices
    t << Menu({}, 1, "Invoices1", "&Invoices", "Enter, Retrieve Or Void Invoices")
      << Tab("Invoices1", 2, "InvoiceQuery1", "&Query", "TfmInvoiceQueryDlg", QKeySequence(Qt::CTRL | Qt::Key_F1),
             "Retrieve, Void Or Copy An Existing Invoice.")
      << Act("Invoices1", 3, "Sales1", "&Sale", "NewInvoice", false, A({{"InvoiceType", "S"}}))
      << Act("Invoices1", 4, "Refund1", "&Refund", "NewInvoice", false, A({{"InvoiceType", "R"}}))
      << Act("Invoices1", 5, "CreditDebitMemo1", "Adjustment", "NewInvoice", false, A({{"InvoiceType", "A"}}))
      << Act("Invoices1", 6, "Spoiled1", "S&poiled", "TSpoiledForm", true, {}, {}, {},
             "Enter Voided Invoices And/Or Tickets Not Yet Entered Into VESKO.")
      << Sep("Invoices1", "N2") << Act("Invoices1", 139, "FinanceCharges1", "Finance Charges", "TfmFinanceCharge", true);
    // Payments
    t << Menu({}, 8, "Payments1", "&Payments", "Enter Or Retrieve Payments") << Menu("Payments1", 9, "Query4", "Query")
      << Tab("Query4", 10, "Query1", "Payment", "TFmPaymentQueryDlg", QKeySequence(Qt::CTRL | Qt::Key_F2))
      << Tab("Query4", 11, "Payable1", "Operating Payable", "TFmPayableQueryDlg", QKeySequence(Qt::CTRL | Qt::Key_F3))
      << Act("Payments1", 12, "Received1", "&Received", "NewPayment", false, A({{"PayType", 1}}))
      << Act("Payments1", 13, "Made1", "&Made", "NewPayment", false, A({{"PayType", 2}}))
      << Act("Payments1", 14, "Deposit1", "&Deposit", "NewPayment", false, A({{"PayType", 3}}))
      << Act("Payments1", 15, "Withdrawal1", "&Withdrawal", "NewPayment", false, A({{"PayType", 4}}))
      << Act("Payments1", 16, "Transfer1", "&Transfer", "TBankTransferForm", false)
      << Menu("Payments1", 17, "Reconciliation1", "Reconciliation")
      << Act("Reconciliation1", 18, "BankReconciliation1", "Bank Reconciliation", "TfmBankRecDlg", false)
      << Act("Reconciliation1", 19, "CCMerchantReconciliation1", "CC Merchant Reconciliation", "TfmCCMerchantRecDlg", false)
      << Act("Reconciliation1", 173, "AgentReconciliation1", "Agent Reconciliation", "TfmAgentRecDlg", false)
      << Act("Payments1", 20, "CreatePayable1", "&Create Payable", "NewPayable", false)
      << Act("Payments1", 21, "ARCSettlement1", "%STRARC% S&ettlement", "NewPayment", false,
             A({{"PayType", 2}, {"ProfileType", 4}, {"Settlement", true}}))
      << Menu("Payments1", 148, "PayrollImport1", "Payroll Import")
      << Act("PayrollImport1", 149, "ImportKISPayroll1", "Import AssetHR Payroll +", "TKISPayForm", true, A({{"NoOwner", true}}))
      << Act("PayrollImport1", 150, "ImportZPayPayroll1", "Import Z-Pay Payroll", "TZPayForm", true)
      << Sep("Payments1", "N3") << Act("Payments1", 138, "HCCNPCImport1", "Import", "TFmPegasusNPCRecDlg", false);
    // Adjustment
    t << Menu({}, 22, "Adjustment1", "&Adjustment", "Agent Commission Adjustments")
      << Tab("Adjustment1", 23, "AgentAdjustmentQuery1", "Query", "TfmAgentAdjQueryDlg", QKeySequence(Qt::CTRL | Qt::Key_F6))
      << Act("Adjustment1", 26, "AgentAdjustment2", "Agent Comm Adjustment", "NewAgentAdjustment", false);
    // Profiles
    t << Menu({}, 27, "Profiles1", "P&rofiles", "Enter Or Retrieve Profiles")
      << Tab("Profiles1", 28, "ProfileQuery1", "&Query", "TfmProfileQueryDlg", QKeySequence(Qt::CTRL | Qt::Key_F5))
      << Menu("Profiles1", 29, "Client2", "Client")
      << Act("Client2", 30, "Individual1", "Leisure", "NewProfile", false, A({{"ProfileType", "I"}}))
      << Act("Client2", 31, "Commercial1", "Corporate", "NewProfile", false, A({{"ProfileType", "C"}}))
      << Act("Profiles1", 32, "Vendor1", "Vendor", "NewProfile", false, A({{"ProfileType", "V"}}))
      << Act("Profiles1", 33, "Other1", "Other", "NewProfile", false, A({{"ProfileType", "O"}}))
      << Act("Profiles1", 34, "Agent2", "Agent", "NewProfile", false, A({{"ProfileType", "A"}}));
    // Reminders
    t << Menu({}, 182, "Reminders1", "Re&minders")
      << Tab("Reminders1", 183, "ReminderQueryMenu", "Query", "TfmReminderQueryDlg")
      << Act("Reminders1", 0, "NewReminder", "New", "NewReminder", false);
    // General-Ledger
    t << Menu({}, 35, "GeneralLedger1", "&General-Ledger", "Journal Entries, Period End And Accounts")
      << Tab("GeneralLedger1", 36, "Query2", "Query", "TFmJEQueryDlg", QKeySequence(Qt::CTRL | Qt::Key_F4))
      << Act("GeneralLedger1", 37, "EndofPeriod1", "&End of Period", "TfmEndOfPeriodDlg", false)
      << Act("GeneralLedger1", 38, "journalEntry1", "&Journal Entry", "NewJE", false, A({{"JEType", 1}}))
      << Act("GeneralLedger1", 39, "BudgetEntry1", "&Budget Entry", "NewJE", false, A({{"JEType", 5}}))
      << Act("GeneralLedger1", 40, "YearEnd1", "&Year-End", "TfmYearEndDlg", false)
      << Act("GeneralLedger1", 41, "Posting1", "&Posting", "TfmPostingDlg", true)
      << Menu("GeneralLedger1", 42, "Void1", "&Void")
      << Act("Void1", 43, "EndofPeriod2", "End of Period", "VoidLastEndOfPeriod", true, {}, lgs)
      << Act("Void1", 44, "YearEnd2", "Year-End", "VoidLastYearEnd", true, {}, lgs)
      << Act("GeneralLedger1", 45, "Accounts1", "&Accounts", "TfmGLListDlg", true)
      << Act("GeneralLedger1", 46, "AccountGroup1", "Account Groups", QString(), false)
      << Act("GeneralLedger1", 47, "GenerateBudge1", "&Generate Budget", "TfmCreateBudgetDlg", false)
      << Act("GeneralLedger1", 175, "GLAccountReconciliation1", "G/L Account Reconciliation", "TfmGLAcctRecDlg", false);
    // Interface
    t << Menu({}, 48, "Interface1", "I&nterface", "Download And Process Reservation Records")
      << Own("Interface1", 49, "Download1", "&Download")
      << Act("Interface1", 50, "Process1", "&Process", "TIntfMainForm", true, A({{"CardRights", true}}))
      << Act("Interface1", 152, "ImportFromFile1", "Import From File", "ImportInterfaceFile", true);
    // Reports
    t << Menu({}, 51, "Reports1", "Re&ports", "Print Reports") << Menu("Reports1", 52, "Core", "Core")
      << Rep("Core", 53, "ClientBalance1", "Client Balances") << Rep("Core", 54, "VendorBalance", "Vendor Balances")
      << Rep("Core", 55, "ARCBalances1", "%STRARC% Balances") << Rep("Core", 56, "CheckRegister1", "%STRCHECK% Register")
      << Rep("Core", 57, "ManagementSummary1", "Management Summary") << Menu("Reports1", 58, "Invoice1", "Invoice")
      << Rep("Invoice1", 59, "ARC1", "%STRARC%") << Rep("Invoice1", 60, "Activity2", "Activity")
      << Rep("Invoice1", 61, "Analysis2", "Analysis") << Rep("Invoice1", 62, "CityPair1", "City Pair")
      << Rep("Invoice1", 63, "DepartArriveManifest1", "Depart/Arrive Manifest")
      << Rep("Invoice1", 64, "InvoicePrinting1", "Invoice Printing") << Rep("Invoice1", 65, "TAFPServiceFee1", "TAFP Service Fee")
      << Rep("Invoice1", 66, "IARReconciliation1", "%STRIAR% Reconciliation")
      << Rep("Invoice1", 68, "ARCReconciliation1", "%STRARC% Reconciliation")
      << Act("Invoice1", 67, "TASFForm1", "TASF Form Printing", QString(), false)
      << Menu("Reports1", 70, "Client1", "Client") << Rep("Client1", 71, "Activity1", "Activity")
      << Rep("Client1", 72, "Statement1", "Statement") << Rep("Client1", 73, "ListsLabels1", "Lists && Labels")
      << Menu("Reports1", 75, "Vendor2", "Vendor") << Rep("Vendor2", 76, "Vendor3", "Activity")
      << Rep("Vendor2", 77, "Statement2", "Statement") << Rep("Vendor2", 78, "ListsLables1", "Lists && Labels")
      << Menu("Reports1", 80, "Agent1", "Agent") << Rep("Agent1", 81, "Activity3", "Activity")
      << Rep("Agent1", 82, "Statement3", "Statement") << Rep("Agent1", 171, "ICExport1", "IC Export")
      << Menu("Reports1", 83, "Payment1", "Payment") << Rep("Payment1", 84, "Receipt1", "Receipts")
      << Rep("Payment1", 85, "Disbursements1", "Disbursements") << Rep("Payment1", 86, "Analysis1", "Analysis")
      << Act("Payment1", 87, "CheckWriter1", "%STRCHECK% Writer", "TfmCheckWriterDlg", false)
      << Rep("Payment1", 88, "CCMerchant1", "CC Merchant") << Rep("Payment1", 89, "AmexReconciliation1", "Credit Card Reconciliation")
      << Rep("Payment1", 141, "GroupProfitAnalysis1", "Group Revenue")
      << Rep("Payment1", 163, "OperatingPayables1", "Operating Payables") << Rep("Payment1", 172, "ACHExport1", "ACH Export")
      << Rep("Payment1", 179, "CreditCardAudit1", "Audits") << Menu("Reports1", 90, "GeneralLedger", "General Ledger")
      << Rep("GeneralLedger", 91, "JournalEntryAnalysis1", "Journal Entry Analysis")
      << Rep("GeneralLedger", 92, "AccountHistory1", "Account History") << Rep("GeneralLedger", 93, "TrialBalance1", "Trial Balance")
      << Rep("GeneralLedger", 94, "IncomeStatement1", "Income Statement")
      << Rep("GeneralLedger", 95, "BalanceSheet1", "Balance Sheet")
      << Rep("GeneralLedger", 96, "ChartofAccounts1", "Chart of Accounts")
      << Rep("GeneralLedger", 97, "GLReconciliation1", "G/L Reconciliation") << Menu("Reports1", 100, "Interface2", "Interface")
      << Act("Interface2", 101, "InvoiceList1", "Invoice List", "TfmInterfaceInvoiceList", true)
      << Rep("Interface2", 102, "RecordList1", "Record List")
      << Rep("Interface2", 181, "DownloadingProcessingLog1", "Downloading/Processing Log")
      << Rep("Reports1", 110, "Profile", "Profile") << Menu("Reports1", 111, "ReportGenerator2", "Report Generator")
      << Rep("ReportGenerator2", 112, "ReportGenerator1", "Print Report")
      << Act("ReportGenerator2", 113, "BuildReport1", "Build Report", "TfmRepGenBuildRepDlg", false)
      << Rep("Reports1", 151, "FinancialModeling1", "Financial Modeling") << Menu("Reports1", 114, "Export1", "Export")
      << Act("Export1", 115, "PRISMHandOff1", "PRISM Hand-Off", "TfmPrismExpDlg", true, A({{"CardRights", true}}))
      << Act("Export1", 155, "MaritzHandOff1", "Maritz Hand-Off", "TfmMaritzExpDlg", true)
      << Act("Export1", 156, "CWTHandOff1", "CWT Hand-Off", "TfmCwtExport", true, A({{"CardRights", true}}))
      << Sep("Reports1", "N4") << Act("Reports1", 154, "BatchReports1", "Batch Reports...", "TfmBatchRep", false)
      << Act("Reports1", 170, "CRViewer1", "DLP Viewer", "TfmDLPViewerDlg", false) << Sep("Reports1", "AuditSeparator")
      << Menu("Reports1", 1184, "Audit1", "Audit")
      << Act("Audit1", 1158, "LoginAudit1", "Login Audit", "TLoginExceptionHistoryForm", false);
    // Utilities
    t << Menu({}, 120, "Utilities1", "&Utilities", "Setup, Backup And Purge") << Menu("Utilities1", 121, "Setup1", "Setup")
      << Act("Setup1", 122, "UserProfile1", "User Profile", "TfmAddModifyUserDlg", true)
      << Act("Setup1", 123, "GlobalDefault1", "Global Defaults", "TDefaultForm", true, {}, lgs)
      << Act("Setup1", 124, "ARCNumber1", "Branches", "TfmAddModifyBranch", true, {}, QStringLiteral("BuildBranchList"))
      << Act("Setup1", 125, "TravelType1", "Travel Types", "TfmModifyTravelTypeDlg", true, {}, lgs)
      << Act("Setup1", 126, "BankAccount1", "Bank Accounts", "TFmAddModifyBankDlg", true, {}, QStringLiteral("BuildBankList"))
      << Act("Setup1", 127, "GLAccts1", "G/L Accts", "TfmGLSetupDlg", true, {}, lgs)
      << Act("Setup1", 128, "Checks1", "%STRCHECKS%", "TfmAddModifyCheckWriterSetupDlg", true)
      << Act("Setup1", 157, "ConversionRates1", "Conversion Rates", "TfmAddModifyCurrencyConvDlg", true, {},
             QStringLiteral("BuildConversionRateList"))
      << Act("Setup1", 178, "RegionTaxRates", "Province Tax Rates", "TfmAddModifyRegionTaxRateDlg", true)
      << Act("Setup1", 129, "PrinterDefaults1", "Printer Defaults", "TPrinterDefDlg", true)
      << Act("Setup1", 164, "HeadersFooters1", "Headers/Footers", "TfmSelHeaderFooterDlg", true, {}, lgs)
      << Act("Setup1", 130, "FareCode1", "Fare Codes", "TfmAddModifyFareCodeDlg", true)
      << Act("Setup1", 132, "CityCode1", "City Codes", "TfmAddModifyCityCodeDlg", true)
      << Act("Setup1", 133, "Groups1", "Groups", "TfmAddModifyGroups", true, {}, lgs)
      << Act("Setup1", 165, "HomeHostCodes1", "IC/Host Codes", "TfmAddModifyHomeHosts", true, {},
             QStringLiteral("BuildHomeHostLists"))
      << Act("Setup1", 0, "CCProcessors1", "CC Processors", "TFmCCProcessorSetupDlg", true)
      << Act("Setup1", 174, "UDIDs1", "UDIDs", "TfmModifyUDIDDescDlg", true, {}, lgs)
      << Act("Setup1", 0, "UserDefinedFields1", "User-Defined Fields", "TFmAddModifyUserDefinedFields", true, {},
             QStringLiteral("RefreshLookupItems"))
      << Act("Setup1", 0, "Alarms1", "Alarms", "TfmAlarmsSettingsDlg", true)
      << Own("Utilities1", 134, "BackupRestore1", "Backup...")
      << Own("Utilities1", 135, "Calculator1", "Calculator", QKeySequence(Qt::Key_F5))
      << Menu("Utilities1", 136, "Purge1", "Purge...")
      << Act("Purge1", 137, "PNRHistory1", "PNR History", "TfmPurgePNRHistory", true)
      << Act("Purge1", 162, "OpenQuorvelBookings1", "Open Quorvel Bookings", "TfmVoidQuorvelDlg", true)
      << Act("Purge1", 176, "CreditCardData1", "Credit Card Data", "TfmPurgeCCData", true)
      << Act("Purge1", 177, "ChangeHistory1", "Change History", "TfmPurgeChangeLog", true)
      << Act("Purge1", 180, "InterfaceLogs1", "Interface Logs", "TfmPurgeInterfaceLogsDlg", true)
      << Act("Purge1", 166, "ReopenPeriod1", "Reopen Period", "TfmReopenPeriodDlg", true, {}, lgs)
      << Act("Purge1", 167, "PurgeJournalEntries1", "Journal Entries", "TfmPurgeJEDlg", true)
      << Act("Purge1", 168, "PurgePayments1", "Payments/Payables", "TfmPurgePayDlg", true)
      << Act("Purge1", 169, "PurgeInvoices", "Invoices", "TfmPurgeInvoiceDlg", true)
      << Act("Utilities1", 0, "DisplayEncryptionKey1", "Display Encryption Key", "DisplayEncryptionKey", true);
    // Window
    t << Menu({}, 153, "Window1", "&Window") << Own("Window1", 0, "CloseAll1", "Close All") << Sep("Window1", "N5");
    // Help
    t << Menu({}, 158, "Help1", "&Help") << Own("Help1", 159, "VESKOHelp1", "VESKO Help", QKeySequence(Qt::Key_F1))
      << Own("Help1", 0, "ReleaseNotes1", "Release Notes") << Act("Help1", 161, "About2", "About", "TfmAboutBoxDlg", true)
      << Act("Help1", 0, "HelpCheckForUpdates", "Check For Updates", "CheckForUpdates", true, A({{"Force", true}}))
      << Act("Help1", 0, "HelpEnableBetaUpdates", "Enable Beta Updates", "EnableBetaUpdates", true);
    return t;
}
} // namespace

// Gives the same list to each caller by reference, so it may be kept but not changed.
const QList<TMainMenuEntry> &MainMenuTable::Entries()
{
    // Build runs on the first call only; later calls return the finished list.
    static const QList<TMainMenuEntry> t = Build();
    return t;
}

// Lists the query screens that appear as tabs, in their own order, which is not that of the menu:
// Journal Entry comes before Profiles here but after it there.
const QList<MainMenuTable::TTab> &MainMenuTable::Tabs()
{
    // Each row holds the tab's name, its caption, its screen and the Name of the menu entry for
    // the same screen. TFmPayableQueryDlg, for example, goes with Payable1, which Build lists
    // under Query4. A renamed entry or screen has to be changed in both places.
    static const QList<TTab> t = {
        {"TabSheet2", "Invoices", "TfmInvoiceQueryDlg", "InvoiceQuery1"},
        {"TabSheet4", "Payments", "TFmPaymentQueryDlg", "Query1"},
        {"TabSheet8", "Operating Payables", "TFmPayableQueryDlg", "Payable1"},
        {"TabSheet6", "Journal Entry", "TFmJEQueryDlg", "Query2"},
        {"TabSheet5", "Profiles", "TfmProfileQueryDlg", "ProfileQuery1"},
        {"TabSheetAgentAdj", "Agent Adjustments", "TfmAgentAdjQueryDlg", "AgentAdjustmentQuery1"},
        {"TabSheetReminders", "Reminders", "TfmReminderQueryDlg", "ReminderQueryMenu"},
    };
    return t;
}

// Tells whether a report number lacks a dialog. The answer comes from a list of those that have
// one, so an unknown number counts as being without: 53 gives false, while 67, which is not a
// report entry in the menu, gives true.
bool MainMenuTable::IsReportWithoutDialog(int ReportId)
{
    // Holds the Tag of every Rep entry that Build makes. A report added there but not here would
    // be taken for one without a dialog.
    static const QList<int> reports = {53, 54, 55, 56, 57, 59, 60, 61, 62, 63, 64, 65, 66, 68, 71, 72, 73, 76, 77, 78, 81, 82,
                                       84, 85, 86, 88, 89, 91, 92, 93, 94, 95, 96, 97, 102, 110, 112, 141, 151, 163, 171, 172,
                                       179, 181};
    return !reports.contains(ReportId);
}

// Gives the further arguments that set apart reports which need more than their number. Other
// reports get an empty map, so the result can be used without asking first whether there is
// anything in it.
QVariantMap MainMenuTable::ReportExtraArgs(int ReportId)
{
    QVariantMap a;
    switch (ReportId) {
    case 73: a.insert(QStringLiteral("ProfileTypeValues"), QStringLiteral("I,C")); break;
    case 78: a.insert(QStringLiteral("ProfileTypeValues"), QStringLiteral("V")); break;
    case 84:
        // CaptionName and Caption go together: one names the text, the other spells it out. The
        // pair has to be changed as one.
        a.insert(QStringLiteral("CaptionName"), QStringLiteral("StrReceiptsReport"));
        a.insert(QStringLiteral("Caption"), QStringLiteral("Receipts Report"));
        // ReportCode separates this report from Disbursements, which takes the same three keys
        // with the code 2.
        a.insert(QStringLiteral("ReportCode"), 1);
        break;
    case 85:
        a.insert(QStringLiteral("CaptionName"), QStringLiteral("StrDisbursementsReport"));
        a.insert(QStringLiteral("Caption"), QStringLiteral("Disbursements Report"));
        a.insert(QStringLiteral("ReportCode"), 2);
        break;
    // A report without special arguments is normal, not an error, so nothing is raised or logged.
    default: break;
    }
    return a;
}
