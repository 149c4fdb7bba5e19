#pragma once
// The session's cache of the agency's lookup tables: cursors cloned from the
// datasets of the thirteen client modules it owns, so that screens and the
// login-time loader read one copy of branches, banks, travel types, groups and
// the rest. Each Refresh... reloads one table and replaces its cursors; the
// cursors are empty (closed) until then. Errors of the modules reach the caller.
// Main thread only.

#include <QtCore/QString>

#include <memory>

#include <QtCore/QStringList>
class TClientDataSet;
class TDataSet;
class TDMAppServerClient;
class TDMBaseLocalDatasnap;
class TDMLocalBranch;
class TDMLocalGLBranch;
class TDMLocalRegionTaxRate;
class TDMLocalCurrencyConv;
class TDMLocalHomeHost;
class TDMLocalTravelType;
class TDMLocalBank;
class TDMLocalARCBranch;
class TDMLocalUDID;
class TDMLocalGroup;
class TDMLocalHeaderFooter;
class TDMLocalGLSetup;
class TdmLocalLookupItem;

class TdmLocalGlobal
{
public:
    // The owned modules join DMAppServerClient (null: the process-wide connection).
    explicit TdmLocalGlobal(TDMAppServerClient *DMAppServerClient = nullptr);
    ~TdmLocalGlobal();
    TdmLocalGlobal(const TdmLocalGlobal &) = delete;
    TdmLocalGlobal &operator=(const TdmLocalGlobal &) = delete;

    // The instance the session module publishes; null before.
    static TdmLocalGlobal *Instance();
    static void SetInstance(TdmLocalGlobal *Global);

    TClientDataSet &BranchCDS() { return *m_cds[cBranch]; }
    TClientDataSet &GLBranchCDS() { return *m_cds[cGLBranch]; }
    TClientDataSet &RegionTaxCodeCDS() { return *m_cds[cRegionTax]; }
    TClientDataSet &CurrencyCDS() { return *m_cds[cCurrency]; }
    TClientDataSet &HomeHostCDS() { return *m_cds[cHomeHost]; }
    TClientDataSet &TravelTypeSortedCDS() { return *m_cds[cTravelTypeSorted]; }
    TClientDataSet &TravelTypeCDS() { return *m_cds[cTravelType]; }
    TClientDataSet &BankCDS() { return *m_cds[cBank]; }
    TClientDataSet &ARCBranchCDS() { return *m_cds[cARCBranch]; }
    TClientDataSet &UDIDDescCDS() { return *m_cds[cUDID]; }
    TClientDataSet &GroupCDS() { return *m_cds[cGroup]; }
    TClientDataSet &BranchGroupCDS() { return *m_cds[cBranchGroup]; }
    TClientDataSet &BankGroupCDS() { return *m_cds[cBankGroup]; }
    TClientDataSet &GLBranchGroupCDS() { return *m_cds[cGLBranchGroup]; }
    TClientDataSet &GLAcctGroupCDS() { return *m_cds[cGLAcctGroup]; }
    TClientDataSet &HeaderFooterCDS() { return *m_cds[cHeaderFooter]; }
    TClientDataSet &ReportHeaderFooterCDS() { return *m_cds[cReportHF]; }
    TClientDataSet &InvoiceHeaderFooterCDS() { return *m_cds[cInvoiceHF]; }
    TClientDataSet &StatementHeaderFooterCDS() { return *m_cds[cStatementHF]; }
    TClientDataSet &LookupItemCDS() { return *m_cds[cLookupItem]; }

    TDMLocalBranch &dmLocalBranch() { return *fdmLocalBranch; }
    TDMLocalGLSetup &DMLocalGLSetup() { return *fdmLocalGLSetup; }
    TDMLocalGroup &dmLocalGroup() { return *fdmLocalGroup; }

    void RefreshBranchCDS();
    void RefreshGLBranchCDS();
    void RefreshRegionTaxCodeCDS();
    void RefreshCurrencyCDS();
    void RefreshHomeHostCDS();
    void RefreshTravelTypeCDS();
    // Without the columns CheckNo, HasPay and BookBalance.
    void RefreshBankCDS();
    void RefreshARCBranchCDS();
    void RefreshUDIDDescCDS();
    // Inactive member groups (types 10 to 13) read "<name> (Inactive)".
    void RefreshGroupCDS();
    void RefreshHeaderFooterCDS(int AppType);
    // Also sets the program-wide G/L account range.
    void RefreshGLSetup();
    void RefreshLookupItems();

    // The item values of category CatNo; with an unknown category, those of
    // the category the cursor is on.
    void SetLookupItems(int CatNo, QStringList &ItemList);
    bool GetLookupItemFreeFlow(int CatNo);
    // Empty when there is no such travel type.
    QString GetTravelType(int TravelTypeNo);
    // By 0-based position in SortNo order.
    int GetTravelTypeNoFromOffset(int IndexNo);
    // -1 when absent.
    int GetTravelTypeOffsetFromNo(int TravelTypeNo);
    TDataSet &FindHeaderFooter(int RecNo, int HeaderType);
    TDataSet &FindDefaultHeaderFooter(int HeaderType);

private:
    enum TCursor {
        cBranch, cGLBranch, cRegionTax, cCurrency, cHomeHost, cTravelTypeSorted, cTravelType, cBank, cARCBranch,
        cUDID, cGroup, cBranchGroup, cBankGroup, cGLBranchGroup, cGLAcctGroup, cHeaderFooter, cReportHF, cInvoiceHF,
        cStatementHF, cLookupItem, cCount
    };
    void RefreshTable(TDMBaseLocalDatasnap &Module, TClientDataSet &Target, const QString &IndexFieldNames,
                      const QString &ExcludeCols = QString());
    static void CloneView(TClientDataSet &Target, TClientDataSet &Source, const QString &IndexFieldNames,
                          const QString &Filter = QString());

    std::unique_ptr<TClientDataSet> m_cds[cCount];
    std::unique_ptr<TDMLocalBranch> fdmLocalBranch;
    std::unique_ptr<TDMLocalGLBranch> fdmLocalGLBranch;
    std::unique_ptr<TDMLocalRegionTaxRate> fdmLocalRegionTaxRate;
    std::unique_ptr<TDMLocalCurrencyConv> fdmLocalCurrencyConv;
    std::unique_ptr<TDMLocalHomeHost> fdmLocalHomeHost;
    std::unique_ptr<TDMLocalTravelType> fdmLocalTravelType;
    std::unique_ptr<TDMLocalBank> fdmLocalBank;
    std::unique_ptr<TDMLocalARCBranch> fdmLocalARCBranch;
    std::unique_ptr<TDMLocalUDID> fdmLocalUDID;
    std::unique_ptr<TDMLocalGroup> fdmLocalGroup;
    std::unique_ptr<TDMLocalHeaderFooter> fdmLocalHeaderFooter;
    std::unique_ptr<TDMLocalGLSetup> fdmLocalGLSetup;
    std::unique_ptr<TdmLocalLookupItem> fdmLocalLookupItem;
};
