/*
 * Describes the Branch table with its ItinInvDefaults rows nested, and reads both in one
 * agency-bound select. Most of the code is the field list: the flag names sit in arrays, which
 * CreateVeskoFieldDefs walks in turn, placing the fields of other types between them. RunQuery
 * then builds the select from these definitions, so a column added there is read and written
 * without further code.
 */
#include "setup/server/TdmServerNewBranch.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewBranch)

namespace
{
// The Y/N flags of a branch's printing defaults, in their order.
const char *const kItinInvFlags1[] = {
    "INVUSEGLOBALHEADER",   "INVUSEGLOBALREMARKS",   "INVUSEGLOBALSETTINGS", "INVPRINTINVONLY",
    "INVINCLUDESUMM",       "INVPREVBEFOREPRINT",    "INVPRINTGRAPHICS",     "INVHIDEVENNAME",
    "INVHIDERESTOTALS",     "INVPRINTSFASLINE"};
// The flags are split into several arrays because text and number fields stand between them. This
// run follows INVSERVICEFEELABEL and ends where ITINFORMAT comes in.
const char *const kItinInvFlags2[] = {
    "INVPRINTAIRASLINE",    "INVPRINTHOTELASLINE",   "INVPRINTCARASLINE",    "INVPRINTCRUISEASLINE",
    "INVPRINTINSASLINE",    "INVPRINTMISCASLINE",    "INVPRINTRAILASLINE",   "INVPRINTTOURASLINE",
    "INVPRINTTRANSASLINE",  "ITINUSEGLOBALHEADER",   "ITINUSEGLOBALREMARKS", "ITINUSEGLOBALSETTINGS"};
// Stands between ITINFORMAT and ITINSERVICEFEELABEL.
const char *const kItinInvFlags3[] = {"ITININCREMARKS", "ITINPRINTGRAPHICS", "ITINHIDEVENNAME", "ITINHIDERESTOTALS",
                                      "ITINPRINTSFASLINE"};
// Follows ITINSERVICEFEELABEL and runs up to TRIPPROPFORMAT. TRIPPROPREMARKS is a flag as well,
// but comes after that number field and is therefore added on its own.
const char *const kItinInvFlags4[] = {
    "ITINPRINTAIRASLINE",       "ITINPRINTHOTELASLINE",      "ITINPRINTCARASLINE",        "ITINPRINTCRUISEASLINE",
    "ITINPRINTINSASLINE",       "ITINPRINTMISCASLINE",       "ITINPRINTRAILASLINE",       "ITINPRINTTOURASLINE",
    "ITINPRINTTRANSASLINE",     "TRIPSTMTUSEGLOBALHEADER",   "TRIPSTMTUSEGLOBALREMARKS",  "TRIPSTMTUSEGLOBALSETTINGS",
    "TRIPSTMTINCUNAPPBAL",      "TRIPSTMTINCUNAPPVOUCH",     "TRIPSTMTINCSPDETAILS",      "TRIPSTMTINCREMARKS",
    "RCPTUSEGLOBALHEADER",      "RCPTUSEGLOBALREMARKS",      "RCPTUSEGLOBALSETTINGS",     "RCPTINCREMINVOUCH",
    "RCPTINCREMINPAYMENT",      "TRIPPROPUSEGLOBALHEADER",   "TRIPPROPUSEGLOBALREMARKS",  "TRIPPROPUSEGLOBALSETTINGS"};
// The last flags, added after INVLANGUAGE.
const char *const kItinInvFlags5[] = {"INVSHOWAGENCYCURR", "INVSHOWVENDORCURR", "INVSHOWCLIENTCURR",
                                      "DISPLAYINVZEROBAL"};
} // namespace

TdmServerNewBranch::TdmServerNewBranch()
{
    // The name under which the result is kept in the agency cache.
    CachedDatasetName = QStringLiteral("BranchCDS");
}

void TdmServerNewBranch::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Branch");
    FieldDefs.TableAlias = QStringLiteral("B");
    FieldDefs.Description = QStringLiteral("Branch");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    // A plain key field: unlike ItinInvDefNo below, no generator is named for it. The definition
    // is kept in a variable because the nested table's relation refers to it.
    TVeskoFieldDef *key = FieldDefs.Add(QStringLiteral("BranchNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("Address"), 50);
    FieldDefs.AddString(QStringLiteral("CityStZip"), 50);
    FieldDefs.Add(QStringLiteral("ARCNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("PseudoCity"), 5);
    for (const char *name : {"GLBranch_LinkNo", "Bank_LinkNo", "BankCCMerchant_LinkNo", "BankEFT_LinkNo"})
        FieldDefs.Add(QString::fromLatin1(name), ftInteger);
    // Invoice numbers are 64-bit, and so are the counters that hand them out.
    for (const char *name : {"SalesInvoiceNextNo", "RefundInvoiceNextNo", "AdjustmentInvoiceNextNo",
                             "VoucherInvoiceNextNo", "SpoiledInvoiceNextNo", "QMPInvoiceNextNo",
                             "QMPRefundInvoiceNextNo"})
        FieldDefs.Add(QString::fromLatin1(name), ftLargeint);
    FieldDefs.AddString(QStringLiteral("TicketNo"), 10);
    FieldDefs.AddString(QStringLiteral("Name"), 40);
    FieldDefs.AddString(QStringLiteral("BranchID"), 12);
    FieldDefs.AddString(QStringLiteral("Phone"), 40);
    FieldDefs.AddString(QStringLiteral("Fax"), 40);
    FieldDefs.AddString(QStringLiteral("Email"), 40);
    FieldDefs.AddString(QStringLiteral("WebSite"), 128);
    FieldDefs.AddString(QStringLiteral("MailmergeID"), 255);
    FieldDefs.AddString(QStringLiteral("BranchCode"), 12);
    FieldDefs.AddString(QStringLiteral("Misc1"), 20);
    FieldDefs.AddString(QStringLiteral("Misc2"), 20);
    // The upper bound is 64-bit like the counters above, so that it can hold any number the sales
    // counter can reach.
    FieldDefs.Add(QStringLiteral("SalesInvoiceMaxNo"), ftLargeint);
    for (const char *name : {"DefaultPrintInvOnly", "DefaultItinInvTextFormat", "DefaultInvIncldSum",
                             "DefaultInvPrevBefPrint", "DefaultInvPrintSPGraphics"})
        FieldDefs.AddYNField(QString::fromLatin1(name));
    FieldDefs.Add(QStringLiteral("GSTRate"), ftFloat);
    FieldDefs.Add(QStringLiteral("QSTRate"), ftFloat);
    FieldDefs.AddYNField(QStringLiteral("IsActive"));
    FieldDefs.Add(QStringLiteral("SortNo"), ftInteger);
    // A computed column that gives 1 as soon as one of the four exists tests holds, and null, not
    // 0, when none does. A branch with no invoice but one payment reads 1. The tests refer to the
    // outer row through the alias B, so the alias set above must stay in step with this text. Each
    // test also compares the agency, since another agency may use the same branch number.
    TVeskoFieldDef *linked = FieldDefs.Add(
        QStringLiteral("LinkedRecordsExist"), ftInteger, QString(),
        QStringLiteral("(   select 1 from %GenericTableName%   where "
                       "    exists (select * from invoice where branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) or "
                       "    exists (select * from rescard where branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) or "
                       "    exists (select * from payment where branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) or "
                       "    exists (select * from profile where branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) )"));
    // The value comes from the subselect and has no column in Branch, so there is nothing to write
    // it to.
    linked->Flags.Include(tffReadOnly);
    FieldDefs.AddAgencyLinkNo();

    TVeskoFieldDefs *defaults = FieldDefs.AddChild(QStringLiteral("ItinInvDefaults"));
    defaults->TableName = QStringLiteral("ItinInvDefaults");
    defaults->TableAlias = QStringLiteral("II");
    defaults->UseUniqueNames = false;
    defaults->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    defaults->AddGeneratorField(QStringLiteral("ItinInvDefNo"), QStringLiteral("ItinInvDefNo_Gen"));
    // Ties each defaults row to its branch: Branch_LinkNo holds the BranchNo of the row it is
    // nested in.
    defaults->AddRelation(QStringLiteral("Branch_LinkNo"), key);
    // The parameter is generic so that each array arrives by reference with its own length, which
    // the loop needs to find its end. Taken as a plain pointer, the length would be lost.
    auto flags = [&](const auto &names) {
        for (const char *name : names)
            defaults->AddYNField(QString::fromLatin1(name));
    };
    flags(kItinInvFlags1);
    defaults->AddString(QStringLiteral("INVSERVICEFEELABEL"), 25);
    flags(kItinInvFlags2);
    defaults->Add(QStringLiteral("ITINFORMAT"), ftInteger);
    flags(kItinInvFlags3);
    defaults->AddString(QStringLiteral("ITINSERVICEFEELABEL"), 25);
    flags(kItinInvFlags4);
    defaults->Add(QStringLiteral("TRIPPROPFORMAT"), ftInteger);
    defaults->AddYNField(QStringLiteral("TRIPPROPREMARKS"));
    defaults->Add(QStringLiteral("INVLANGUAGE"), ftInteger);
    flags(kItinInvFlags5);
    defaults->AddAgencyLinkNo();
}

// The agency is bound once on the branch, and the join condition carries it over to the defaults
// rows, so a defaults row of another agency with the same branch number is not picked up. The last
// argument names the column that points back to BranchNo.
void TdmServerNewBranch::RunQuery()
{
    PrepareQuery();
    AddWhere(QStringLiteral("B.Agency_LinkNo=:Agency_LinkNo"));
    GetMasterDetailSelectSQL(QStringLiteral("ItinInvDefaults"), QStringLiteral("BranchNo"), true,
                             QStringLiteral("II.Agency_LinkNo=B.Agency_LinkNo"), QString(),
                             QStringLiteral("Branch_LinkNo"));
}
