/*
 * Creates the lookup modules and offers cursors cloned over their rows. Most refreshes go through
 * RefreshTable, which closes the cursor, runs the module's query and lets CloneView clone, sort
 * and filter the result; groups and headers clone one parent cursor first and then filtered views
 * of it. SetLookupItems and GetTravelType load their table when its cursor is closed, while the
 * free-flow and offset lookups rely on an earlier refresh. These lookups move the shared cursors,
 * so a caller cannot count on its position being kept.
 */
#include "setup/client/TdmLocalGlobal.h"

#include "framework/client/TDMLocalGroup.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "setup/client/TDMLocalARCBranch.h"
#include "setup/client/TDMLocalBank.h"
#include "setup/client/TDMLocalBranch.h"
#include "setup/client/TDMLocalCurrencyConv.h"
#include "setup/client/TDMLocalGLBranch.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TDMLocalHeaderFooter.h"
#include "setup/client/TDMLocalHomeHost.h"
#include "setup/client/TDMLocalRegionTaxRate.h"
#include "setup/client/TDMLocalTravelType.h"
#include "setup/client/TDMLocalUDID.h"
#include "setup/client/TdmLocalLookupItem.h"

#include <QtCore/QStringList>

namespace
{
// A plain pointer without ownership: SetInstance only stores it, and whoever created the object
// must also destroy it.
TdmLocalGlobal *g_instance = nullptr;

// Member group types: branches, G/L branches, banks, G/L accounts.
constexpr int BranchGroupType = 10;
// The four types must stay consecutive, because RefreshGroupCDS tests them as one range.
constexpr int GLBranchGroupType = 11;
constexpr int BankGroupType = 12;
constexpr int GLAcctGroupType = 13;
} // namespace

TdmLocalGlobal::TdmLocalGlobal(TDMAppServerClient *DMAppServerClient)
{
    // Every cursor object exists from here on, so the accessors can dereference it before any
    // refresh; it is merely closed.
    for (auto &cds : m_cds)
        cds = std::make_unique<TClientDataSet>();
    fdmLocalBranch = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(DMAppServerClient);
    fdmLocalGLBranch = TDMBaseLocalDatasnap::Create<TDMLocalGLBranch>(DMAppServerClient);
    fdmLocalRegionTaxRate = TDMBaseLocalDatasnap::Create<TDMLocalRegionTaxRate>(DMAppServerClient);
    fdmLocalCurrencyConv = TDMBaseLocalDatasnap::Create<TDMLocalCurrencyConv>(DMAppServerClient);
    fdmLocalHomeHost = TDMBaseLocalDatasnap::Create<TDMLocalHomeHost>(DMAppServerClient);
    fdmLocalTravelType = TDMBaseLocalDatasnap::Create<TDMLocalTravelType>(DMAppServerClient);
    fdmLocalBank = TDMBaseLocalDatasnap::Create<TDMLocalBank>(DMAppServerClient);
    fdmLocalARCBranch = TDMBaseLocalDatasnap::Create<TDMLocalARCBranch>(DMAppServerClient);
    fdmLocalUDID = TDMBaseLocalDatasnap::Create<TDMLocalUDID>(DMAppServerClient);
    fdmLocalGroup = TDMBaseLocalDatasnap::Create<TDMLocalGroup>(DMAppServerClient);
    fdmLocalHeaderFooter = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(DMAppServerClient);
    fdmLocalGLSetup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(DMAppServerClient);
    fdmLocalLookupItem = TDMBaseLocalDatasnap::Create<TdmLocalLookupItem>(DMAppServerClient);
}

TdmLocalGlobal::~TdmLocalGlobal()
{
    // Only the published object clears the pointer; destroying another instance leaves the
    // published one in place.
    if (g_instance == this)
        g_instance = nullptr;
    // The cursors share the modules' rows: close them first.
    for (auto &cds : m_cds)
        cds->Close();
}

TdmLocalGlobal *TdmLocalGlobal::Instance()
{
    return g_instance;
}

void TdmLocalGlobal::SetInstance(TdmLocalGlobal *Global)
{
    g_instance = Global;
}

// Replaces Target with a cursor over the rows of Source, with its own order and optional filter,
// and leaves it on the first row of that view. Source must already be loaded.
void TdmLocalGlobal::CloneView(TClientDataSet &Target, TClientDataSet &Source, const QString &IndexFieldNames,
                               const QString &Filter)
{
    Target.Close();
    Target.CloneCursor(&Source, true);
    Target.SetIndexFieldNames(IndexFieldNames);
    if (!Filter.isEmpty()) {
        Target.SetFilter(Filter);
        Target.SetFiltered(true);
    }
    Target.First();
}

void TdmLocalGlobal::RefreshTable(TDMBaseLocalDatasnap &Module, TClientDataSet &Target,
                                  const QString &IndexFieldNames, const QString &ExcludeCols)
{
    // The cursor shares the module's rows, so it is closed before the query replaces them.
    Target.Close();
    Module.PrepareQuery();
    // Set only when columns are to be left out, as for banks, so the other modules are not asked
    // for this parameter.
    if (!ExcludeCols.isEmpty())
        Module.ParamByName(QStringLiteral("excludeCols")).SetAsString(ExcludeCols);
    Module.RunQuery();
    CloneView(Target, *Module.MainQueryDataset(), IndexFieldNames);
}

void TdmLocalGlobal::RefreshBranchCDS()
{
    RefreshTable(*fdmLocalBranch, BranchCDS(), QStringLiteral("SortNo"));
}

void TdmLocalGlobal::RefreshGLBranchCDS()
{
    RefreshTable(*fdmLocalGLBranch, GLBranchCDS(), QStringLiteral("GLBranchNo"));
}

void TdmLocalGlobal::RefreshRegionTaxCodeCDS()
{
    RefreshTable(*fdmLocalRegionTaxRate, RegionTaxCodeCDS(), QString());
}

void TdmLocalGlobal::RefreshCurrencyCDS()
{
    RefreshTable(*fdmLocalCurrencyConv, CurrencyCDS(), QString());
}

void TdmLocalGlobal::RefreshHomeHostCDS()
{
    RefreshTable(*fdmLocalHomeHost, HomeHostCDS(), QString());
}

void TdmLocalGlobal::RefreshTravelTypeCDS()
{
    RefreshTable(*fdmLocalTravelType, TravelTypeCDS(), QStringLiteral("TravelTypeNo"));
    // Uses the rows just loaded, with no second query. The offset lookups count their positions in
    // this cursor's SortNo order.
    CloneView(TravelTypeSortedCDS(), *fdmLocalTravelType->MainQueryDataset(), QStringLiteral("SortNo"));
}

void TdmLocalGlobal::RefreshBankCDS()
{
    RefreshTable(*fdmLocalBank, BankCDS(), QStringLiteral("BankNo"), QStringLiteral("CheckNo,HasPay,BookBalance"));
}

void TdmLocalGlobal::RefreshARCBranchCDS()
{
    RefreshTable(*fdmLocalARCBranch, ARCBranchCDS(), QStringLiteral("ARCNo"));
}

void TdmLocalGlobal::RefreshUDIDDescCDS()
{
    RefreshTable(*fdmLocalUDID, UDIDDescCDS(), QString());
}

void TdmLocalGlobal::RefreshLookupItems()
{
    RefreshTable(*fdmLocalLookupItem, LookupItemCDS(), QStringLiteral("QMPLookupCatNo"));
}

void TdmLocalGlobal::RefreshGroupCDS()
{
    TClientDataSet &groups = GroupCDS();
    // The four views were cloned from the group cursor, so they are closed before it is.
    for (TClientDataSet *view : {&BranchGroupCDS(), &BankGroupCDS(), &GLBranchGroupCDS(), &GLAcctGroupCDS()})
        view->Close();
    groups.Close();
    // Takes the rows the group module provides as allowed; no query is run by this method itself.
    groups.CloneCursor(fdmLocalGroup->AllowedGroupDataset(), true);
    TField *type = groups.FieldByName(QStringLiteral("GroupType_LinkNo"));
    TField *active = groups.FieldByName(QStringLiteral("IsActive"));
    TField *name = groups.FieldByName(QStringLiteral("GroupName"));
    for (groups.First(); !groups.Eof(); groups.Next()) {
        const int t = type->AsInteger();
        // One range test covers the four member types 10 to 13: an inactive group "Main" of type
        // 12 becomes "Main (Inactive)", while one of type 14 keeps its name. This happens before
        // the views are cloned, so they show and sort by the marked name.
        if (t >= BranchGroupType && t <= GLAcctGroupType && active->AsString() == QLatin1String("N")) {
            groups.Edit();
            name->SetAsString(name->AsString() + QStringLiteral(" (Inactive)"));
            groups.Post();
        }
    }
    groups.First();
    const QString index = QStringLiteral("GroupName");
    const QString filter = QStringLiteral("GroupType_LinkNo=%1");
    CloneView(BranchGroupCDS(), groups, index, filter.arg(BranchGroupType));
    CloneView(GLBranchGroupCDS(), groups, index, filter.arg(GLBranchGroupType));
    CloneView(BankGroupCDS(), groups, index, filter.arg(BankGroupType));
    CloneView(GLAcctGroupCDS(), groups, index, filter.arg(GLAcctGroupType));
}

void TdmLocalGlobal::RefreshHeaderFooterCDS(int AppType)
{
    // Dependent views come first and their parent cHeaderFooter last, all before the module
    // reloads the rows beneath them.
    for (TCursor c : {cReportHF, cInvoiceHF, cStatementHF, cHeaderFooter})
        m_cds[c]->Close();
    fdmLocalHeaderFooter->LoadHeaderFooters(AppType);
    TClientDataSet &source = *fdmLocalHeaderFooter->MainQueryDataset();
    CloneView(HeaderFooterCDS(), source, QString());
    const QString index = QStringLiteral("IsDefault");
    // The three views are cloned from HeaderFooterCDS, which therefore has to be open by now;
    // SetupInd 0, 1 and 2 select report, invoice and statement rows.
    CloneView(ReportHeaderFooterCDS(), HeaderFooterCDS(), index, QStringLiteral("SetupInd=0"));
    CloneView(InvoiceHeaderFooterCDS(), HeaderFooterCDS(), index, QStringLiteral("SetupInd=1"));
    CloneView(StatementHeaderFooterCDS(), HeaderFooterCDS(), index, QStringLiteral("SetupInd=2"));
}

void TdmLocalGlobal::RefreshGLSetup()
{
    // The module has to be refreshed first, since it sets GL_Min and GL_Max. The global defaults
    // get copies, which stay as they are until the next call.
    fdmLocalGLSetup->RefreshGLSetupCDS();
    TGlobalDefaults &d = TGlobalDefaults::Instance();
    d.GLMin = fdmLocalGLSetup->GL_Min;
    d.GLMax = fdmLocalGLSetup->GL_Max;
}

void TdmLocalGlobal::SetLookupItems(int CatNo, QStringList &ItemList)
{
    TClientDataSet &cats = LookupItemCDS();
    if (!cats.Active())
        RefreshLookupItems();
    // Searches by QMPLookupCatNo, the index RefreshLookupItems gives this cursor.
    cats.FindKey({CatNo});
    ItemList.clear();
    // Both ends at once mean there are no categories, and the caller gets an empty list.
    if (cats.Eof() && cats.Bof())
        return;
    // The items are nested in the category row, so they are fetched after the cursor has been
    // placed.
    TClientDataSet *items = static_cast<TDataSetField *>(cats.FieldByName(QStringLiteral("QMPLookupItem")))->NestedDataSet();
    TField *value = items->FieldByName(QStringLiteral("ItemValue"));
    for (items->First(); !items->Eof(); items->Next())
        ItemList << value->AsString();
}

bool TdmLocalGlobal::GetLookupItemFreeFlow(int CatNo)
{
    TClientDataSet &cats = LookupItemCDS();
    // Unlike SetLookupItems this does not load the table: a closed cursor or an unknown category
    // gives false. The order of the tests keeps FindKey off a closed cursor and the flag from
    // being read on an unmatched row.
    return cats.Active() && cats.FindKey({CatNo}) &&
           cats.FieldByName(QStringLiteral("IsFreeFlow"))->AsString() == QLatin1String("Y");
}

QString TdmLocalGlobal::GetTravelType(int TravelTypeNo)
{
    TClientDataSet &types = TravelTypeCDS();
    if (!types.Active())
        RefreshTravelTypeCDS();
    if (!types.Locate(QStringLiteral("TravelTypeNo"), TravelTypeNo))
        return QString();
    return types.FieldByName(QStringLiteral("TravelType"))->AsString();
}

int TdmLocalGlobal::GetTravelTypeNoFromOffset(int IndexNo)
{
    TClientDataSet &sorted = TravelTypeSortedCDS();
    // Record numbers start at 1, so offset 0 is record 1. The sorted cursor must be open and
    // IndexNo must lie within its rows.
    sorted.SetRecNo(IndexNo + 1);
    return sorted.FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger();
}

int TdmLocalGlobal::GetTravelTypeOffsetFromNo(int TravelTypeNo)
{
    TClientDataSet &sorted = TravelTypeSortedCDS();
    // The reverse of GetTravelTypeNoFromOffset: a type on record 3 gives 2. A cursor not yet
    // loaded gives -1, just like an unknown type.
    if (!sorted.Active() || !sorted.Locate(QStringLiteral("TravelTypeNo"), TravelTypeNo))
        return -1;
    return sorted.RecNo() - 1;
}

TDataSet &TdmLocalGlobal::FindHeaderFooter(int RecNo, int HeaderType)
{
    return fdmLocalHeaderFooter->FindHeaderFooter(RecNo, HeaderType);
}

TDataSet &TdmLocalGlobal::FindDefaultHeaderFooter(int HeaderType)
{
    return fdmLocalHeaderFooter->FindDefaultHeaderFooter(HeaderType);
}
