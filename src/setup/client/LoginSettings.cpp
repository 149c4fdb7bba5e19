/*
 * Reads numbered settings into TGlobalDefaults, refills the pickers' lists from the datasets of
 * TdmLocalGlobal, and copies a few results into TSessionValues. LoadGlobalSettings drives it in a
 * fixed order: plain values come first, because later steps read them. The home currency, for one,
 * must be known before the rate list is filtered. The bank limits follow the list builds, and the
 * session copy comes last so that it carries the limited values. Each Build routine refreshes its
 * cache, clears its lists and fills them again, so it can also run alone after a save.
 */
#include "setup/client/LoginSettings.h"

#include "foundation/log/DebugLog.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

namespace LoginSettings
{
namespace
{
// Settings are read and written under this same number, so the codes saved after the prompt are
// found again by the next load.
constexpr int AppType = 1;

// Looks the instance up at each call and keeps no pointer, so a Build routine run while there are
// no session lookups throws here instead of using a null pointer.
TdmLocalGlobal &Global()
{
    TdmLocalGlobal *g = TdmLocalGlobal::Instance();
    if (!g)
        throw Exception(QStringLiteral("LoadGlobalSettings: Global Lookups Not Assigned"));
    return *g;
}

// Settings is the one hook that must be set. The others are tested where they are used and their
// step is left out when they are empty.
TDMLocalGlobalSettings &Settings()
{
    if (!Hooks().Settings)
        throw Exception(QStringLiteral("LoadGlobalSettings: Global Settings Not Assigned"));
    return *Hooks().Settings;
}

QString Text(TClientDataSet &Ds, const char *Field)
{
    return Ds.FieldByName(QString::fromLatin1(Field))->AsString();
}

// A link field's number, -1 when null.
// A bank's rate is stored scaled (10000 is 1.0000); the list carries it as the rate
// itself, as the bank picker reads it back.
QString RateText(TClientDataSet &Ds, const char *Field)
{
    // A stored 13500 becomes "1.3500". A null rate gives empty text, which keeps "no rate" apart
    // from a rate of zero, "0.0000".
    TField *f = Ds.FieldByName(QString::fromLatin1(Field));
    return f->IsNull() ? QString() : QString::number(f->AsFloat() / double(Money::RateScale), 'f', 4);
}

// Null becomes the text "-1" and not an empty one, because an empty text would turn into 0 through
// toInt, and 0 is GetBranchGLBranchNo's answer for a branch it cannot find.
QString Link(TClientDataSet &Ds, const char *Field)
{
    TField *f = Ds.FieldByName(QString::fromLatin1(Field));
    return f->IsNull() ? QStringLiteral("-1") : f->AsString();
}

bool InCommaList(int No, const QString &List)
{
    // The commas added at both ends make whole numbers match: 5 is found in "2,5" as ",5," but not
    // in "2,15". An empty list matches no number, and a list with blanks after its commas would
    // miss entries.
    return (QLatin1Char(',') + List + QLatin1Char(',')).contains(QStringLiteral(",%1,").arg(No));
}

// Descriptions without letter case, then numbers.
void SortNumbered(QList<TGlobalDefaults::TNumberedText> &List)
{
    // Upper-casing both sides makes "air" and "Air" equal, and the number then decides: "air" 7
    // comes after "Air" 3. This keeps the order the same from one rebuild to the next.
    std::stable_sort(List.begin(), List.end(), [](const auto &A, const auto &B) {
        const int c = QString::compare(A.Text.toUpper(), B.Text.toUpper(), Qt::CaseSensitive);
        return c != 0 ? c < 0 : A.No < B.No;
    });
}
} // namespace

THooks &Hooks()
{
    // One set for the whole program, created on the first call. Callers get a reference, so a
    // change made through it takes effect at once.
    static THooks hooks;
    return hooks;
}

void SetHooks(const THooks &Value)
{
    // Replaces the whole set: a hook left empty in Value is cleared even if an earlier call had
    // set it.
    Hooks() = Value;
}

void LoadGlobalSettings(bool ReadPrinters, bool ReadGroups)
{
    TDMLocalGlobalSettings &s = Settings();
    // Read again, not from the copy of the login: a setup window has just saved new values.
    s.Refresh(AppType);
    TGlobalDefaults &d = TGlobalDefaults::Instance();
    TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    auto get = [&](int No, const QString &Default = QString()) { return s.GetGlobalSetting(AppType, No, Default); };
    // Just the exact text "Y" counts as on. An empty setting, "N" or a lower-case "y" is off.
    auto flag = [&](int No) { return get(No) == QLatin1String("Y"); };
    auto integer = [&](int No) { return int(Misc::StrToInt32(get(No))); };

    d.Title1 = get(9);
    d.Title2 = get(10);
    d.Title3 = get(11);
    d.Title4 = get(12);
    d.Title5 = get(13);
    d.ReceiptBankNo = integer(35);
    // Must be settled before followReceipt runs, which falls back on this number. Empty or
    // negative text gives bank 1, while a stored 0 is kept.
    if (get(35).isEmpty() || d.ReceiptBankNo < 0)
        d.ReceiptBankNo = 1;
    // With receipt bank 4, an empty or negative setting gives 4 and a stored "7" gives 7. The
    // empty test is made on the text, so it does not depend on what the conversion makes of an
    // empty string.
    auto followReceipt = [&](int No) {
        const int v = integer(No);
        return get(No).isEmpty() || v < 0 ? d.ReceiptBankNo : v;
    };
    d.DisbursementBankNo = followReceipt(36);
    d.CCMerchantBankNo = followReceipt(37);
    d.EFTBankNo = followReceipt(53);
    d.AllowBranch = integer(29);
    d.Tax1Code = get(14).toUpper();
    d.Tax2Code = get(15).toUpper();
    d.Tax3Code = get(16).toUpper();
    d.Tax4Code = get(17).toUpper();
    d.GSTVATTaxCode = get(46).toUpper();
    d.Tax1Rate = integer(18);
    d.Tax2Rate = integer(19);
    d.Tax3Rate = integer(20);
    d.Tax4Rate = integer(21);
    d.Tax1ChargeGST = flag(25);
    d.Tax2ChargeGST = flag(26);
    d.Tax3ChargeGST = flag(27);
    d.Tax4ChargeGST = flag(28);
    d.GSTRate = integer(22);
    d.QSTRate = integer(23);
    d.COMMRate = integer(24);
    const QString delim = get(31);
    d.DelimChar = delim.isEmpty() ? QStringLiteral("\t") : delim;
    d.DefaultCurrencyCode = get(34).trimmed().left(3);
    d.DefaultCountryCode = get(33).trimmed();
    d.DefaultAreaCode = get(32).trimmed();
    d.AutoCashPay = flag(1);
    d.AllowPayMod = flag(4);
    d.AutoCkNum = flag(3);
    // The opposite default to flag(): on unless the setting is exactly "N", so an empty setting
    // leaves the check on.
    d.ValidateCCMerch = get(1051) != QLatin1String("N");
    d.ForceJEBranch = flag(1036);
    d.AllowIFBranchId = flag(1013);
    d.AllowIFBkgAgent = flag(1021);
    d.AllowIFTktAgent = flag(1022);
    const QString jePrompt = get(1031);
    // An empty setting gives the null character; at(0) on an empty string would be out of range.
    d.JEPrompt = jePrompt.isEmpty() ? QChar() : jePrompt.at(0);
    // AllowBranch 3 switches both unapplied options off whatever settings 5 and 6 say, so
    // AllowBranch has to be read before these two lines.
    d.AllowClientUnapp = flag(5) && d.AllowBranch != 3;
    d.AllowVendorUnapp = flag(6) && d.AllowBranch != 3;
    d.QSTOption = integer(42);
    bool ok = false;
    // Text that is not a number gives 0. A fraction is rounded to the nearest whole, so "1250.6"
    // becomes 1251.
    const double qstMin = get(43).trimmed().toDouble(&ok);
    d.QSTMin = ok ? int(std::lround(qstMin)) : 0;
    d.ClientStmtMsg = get(1032);
    d.VendorStmtMsg = get(1033);
    d.AgentStmtMsg = get(1034);
    d.RecMatchOnId = flag(1014);
    d.RecVoidCancelNoShow = s.GetGlobalYNSetting(AppType, 1048, false);
    d.AutoAssignInvoiceNum = flag(7);
    d.AllowIFQuorvelExch = flag(1015);
    d.AllowIFQuorvelCarHotel = flag(1016);
    // Maps a setting to 0, 1 or 2. "P" is 2, the text in Zero gives the opposite of Other, and
    // anything else, empty included, gives Other. For 1017 that is "Y" 0, "P" 2, otherwise 1; for
    // 1047 it is "N" 1, "P" 2, otherwise 0. Despite its name, Zero therefore stands for 1 when
    // Other is 0.
    auto threeWay = [&](int No, const char *Zero, int Other) {
        const QString v = get(No);
        return v == QLatin1String(Zero) ? (Other == 1 ? 0 : 1) : v == QLatin1String("P") ? 2 : Other;
    };
    d.AllowIFDupeTicketNo = threeWay(1017, "Y", 1);
    d.AllowIFDupeConfirmNo = threeWay(1047, "N", 0);
    d.AllowIFDupeServFeeConfirmNo = threeWay(1050, "Y", 1);
    d.AllowIFMultiAgent = flag(1018);
    d.AllowIFNewClient = flag(1019);
    d.AllowIFNewAgent = flag(1020);
    d.QueryAutoAddNewItems = flag(1037);
    d.StmtHdrFmt = integer(1030) == 0;
    d.TrackVoidPay = flag(8);
    d.TrackVoidInv = flag(1045);
    d.AutoCreateVendorProfile = get(1023) == QLatin1String("1");
    d.NotAllowBlankDupeInterfaceID = flag(44);
    d.IFMatchVendorStateZip = get(1042, QStringLiteral("N")) == QLatin1String("Y");
    d.AllowNegativeClientVoucher = get(1043, QStringLiteral("N")) == QLatin1String("Y");
    d.NoGSTIntlAir = flag(1049);
    d.UseGlobalGST = flag(54);
    d.WSInvoiceNumberPrepend = integer(1053);

    // The default G/L branch, limited to the user's G/L branches.
    const QString glBr = get(1040);
    if (glBr.isEmpty()) {
        d.DefaultGLBr = -1;
    } else if (lists.AllowedGLBranchList == QLatin1String("*")) {
        d.DefaultGLBr = Misc::StrToInt32(glBr);
    } else {
        const QStringList allowed = lists.AllowedGLBranchList.split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool kept = false;
        for (const QString &a : allowed)
            kept = kept || Misc::StrToInt32(a) == d.DefaultGLBr;
        if (!kept && !allowed.isEmpty())
            d.DefaultGLBr = Misc::StrToInt32(allowed.first());
    }

    // A missing country code alone triggers the question; an empty area code beside a stored
    // country does not. Without the hook both stay as they are.
    if (d.DefaultCountryCode.isEmpty() && Hooks().PromptDefaultCodes) {
        QString country = d.DefaultCountryCode, area = d.DefaultAreaCode;
        Hooks().PromptDefaultCodes(country, area);
        d.DefaultCountryCode = country.trimmed();
        d.DefaultAreaCode = area.trimmed();
        // Saved at once so that the next load finds the codes. If the country comes back blank,
        // the blank is stored and the next load asks again.
        s.SetGlobalSetting(AppType, 32, QStringLiteral("DefaultAreaCode"), d.DefaultAreaCode, -1);
        s.SetGlobalSetting(AppType, 33, QStringLiteral("DefaultCountryCode"), d.DefaultCountryCode, -1);
        s.Save();
    }

    // BuildConversionRateList filters on the DefaultCurrencyCode read above. BuildBankList writes
    // into GL_BankDefaults of the G/L setup and so runs after RefreshGLSetup.
    BuildTravelTypeLists();
    BuildUDIDLists();
    RefreshEOPDate();
    Global().RefreshGLSetup();
    BuildBankList();
    BuildBranchList();
    BuildARCNumberList();
    BuildHomeHostLists();
    BuildConversionRateList();
    Global().RefreshHeaderFooterCDS(AppType);

    // "*" means no limit. With "2,5" a default bank of 5 stays and one of 3 becomes -1; with an
    // empty list these defaults all become -1. It has to come after followReceipt, or a -1 here
    // would be replaced by the receipt bank.
    if (lists.AllowedBankList != QLatin1String("*")) {
        for (int *bank : {&d.ReceiptBankNo, &d.DisbursementBankNo, &d.CCMerchantBankNo})
            if (!InCommaList(*bank, lists.AllowedBankList))
                *bank = -1;
    }

    if (ReadPrinters) {
        d.ReportPrinterName = SessionRoutines::GetRegString(QStringLiteral("ReportPrinterDef"), QString(), true);
        d.CheckPrinterName = SessionRoutines::GetRegString(QStringLiteral("CheckPrinterDef"), QString(), true);
        d.LabelPrinterName = SessionRoutines::GetRegString(QStringLiteral("LabelPrinterDef"), QString(), true);
        d.ReportPrinterIndex = FindPrinterIndex(d.ReportPrinterName);
        d.CheckPrinterIndex = FindPrinterIndex(d.CheckPrinterName);
        d.LabelPrinterIndex = FindPrinterIndex(d.LabelPrinterName);
        // A stored name that is no longer among the system's printers has index -1, and the
        // current printer is then left alone.
        if (d.ReportPrinterIndex >= 0 && Hooks().SetCurrentPrinter) {
            try {
                Hooks().SetCurrentPrinter(d.ReportPrinterName);
            } catch (const std::exception &) {
                // Printing falls back to the system's default printer.
            }
        }
    }

    if (ReadGroups) {
        // Cleared only when groups are read again; with ReadGroups false the names of an earlier
        // load stay.
        for (QStringList &l : d.GroupNameLists)
            l.clear();
        TdmLocalGlobal &g = Global();
        g.RefreshGroupCDS();
        TClientDataSet &groups = g.GroupCDS();
        for (groups.First(); !groups.Eof(); groups.Next()) {
            // The type is used as an index into GroupNameLists, so numbers outside 1 to 15 are
            // dropped before they can reach past it.
            const int type = groups.FieldByName(QStringLiteral("GroupType_LinkNo"))->AsInteger();
            if (type < 1 || type > 15 || Text(groups, "IsActive") != QLatin1String("Y"))
                continue;
            const QString name = Text(groups, "GroupName");
            // Type 7 has no list of its own: its names go into lists 5 and 6, and list 7 instead
            // gathers the names of types 1 to 4. A group of type 2 thus shows in lists 2 and 7,
            // one of type 7 in 5 and 6.
            if (type == 7) {
                d.GroupNameLists[5] << name;
                d.GroupNameLists[6] << name;
                continue;
            }
            d.GroupNameLists[size_t(type)] << name;
            if (type <= 4)
                d.GroupNameLists[7] << name;
        }
    }

    d.LastPaymentMethod = -1;
    for (QStringList &l : d.GroupNameLists)
        l.sort();

    // The session-wide values the rest of the client reads.
    TSessionValues &sv = TSessionValues::Current();
    // Copied after the bank limits, so a bank the user may not use arrives here as -1 too.
    sv.DefaultReceiptBankNo = d.ReceiptBankNo;
    sv.DefaultDisbursementBankNo = d.DisbursementBankNo;
    sv.DefaultCCMerchantBankNo = d.CCMerchantBankNo;
    sv.DefaultCountryCode = d.DefaultCountryCode;
    sv.DefaultAreaCode = d.DefaultAreaCode;
    sv.QSTMinimum = d.QSTMin; // the setting holds cents
}

void BuildConversionRateList()
{
    TdmLocalGlobal &g = Global();
    g.RefreshCurrencyCDS();
    TClientDataSet &rates = g.CurrencyCDS();
    const QString home = TGlobalDefaults::Instance().DefaultCurrencyCode;
    // Keeps the rates whose target is the home currency, for example ToCurr='CAD'. Quotes in the
    // code are doubled so that the filter text stays valid. The filter is still set on the shared
    // dataset when the routine returns.
    rates.SetFilter(QStringLiteral("ToCurr=") + QLatin1Char('\'') + QString(home).replace(QLatin1Char('\''), QStringLiteral("''")) +
                    QLatin1Char('\''));
    rates.SetFiltered(true);
    QStringList &list = TGlobalLookupLists::Instance().CurrencyRateList;
    list.clear();
    for (rates.First(); !rates.Eof(); rates.Next())
        list << Text(rates, "FromCurr") + QLatin1Char('\t') + Text(rates, "RateValue");
}

void BuildHomeHostLists()
{
    TdmLocalGlobal &g = Global();
    g.RefreshHomeHostCDS();
    TClientDataSet &codes = g.HomeHostCDS();
    TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    lists.HomeCodeList.clear();
    lists.HostCodeList.clear();
    for (codes.First(); !codes.Eof(); codes.Next()) {
        const QString line = Text(codes, "HomeHostNo") + QLatin1Char('\t') + Text(codes, "Code") + QLatin1Char('\t') +
                             Text(codes, "Description");
        // The type decides the list: 1 goes to the home codes, 2 to the host codes, and other
        // types are left out.
        const int type = codes.FieldByName(QStringLiteral("TypeNo"))->AsInteger();
        if (type == 1)
            lists.HomeCodeList << line;
        else if (type == 2)
            lists.HostCodeList << line;
    }
}

void RebuildAfterSave(void (*Build)())
{
    // The Build routines throw when there are no session lookups; testing first makes that case a
    // quiet return instead of a log entry.
    if (!TdmLocalGlobal::Instance())
        return;
    // The data is already stored when this runs. An exception let through would reach the caller
    // of ApplyUpdates and look like a failed save.
    try {
        Build();
    } catch (const std::exception &e) {
        DebugLog().AddPriority(QStringLiteral("Lookup lists not rebuilt after a save: ") + QString::fromUtf8(e.what()), 2);
    }
}

void BuildBankList()
{
    TdmLocalGlobal &g = Global();
    g.RefreshBankCDS();
    TClientDataSet &banks = g.BankCDS();
    QStringList &list = TGlobalLookupLists::Instance().BankList;
    list.clear();
    TDMLocalGLSetup &glSetup = g.DMLocalGLSetup();
    // Readers find the values by position, so the order of the columns is fixed: the number is 0,
    // the rate 3, the G/L branch 4 and the active mark 5. Inactive banks are listed too.
    for (banks.First(); !banks.Eof(); banks.Next()) {
        const QString glBranch = Link(banks, "GLBranch_LinkNo");
        list << QStringList{Text(banks, "BankNo"), Text(banks, "Remarks"), Text(banks, "CurrCode"),
                            RateText(banks, "ConvRate"), glBranch, Text(banks, "IsActive"), Text(banks, "Name"),
                            Text(banks, "RoutingNo"), Text(banks, "AccountNo"), Text(banks, "ACHCompanyName"),
                            Text(banks, "ACHCompanyID"), Text(banks, "ACHEntryDesc"), Text(banks, "ACHDescriptorLine")}
                    .join(QLatin1Char('\t'));
        // The G/L setup's defaults are kept in step with the list; a bank without a G/L branch is
        // entered as -1.
        glSetup.GL_BankDefaults[banks.FieldByName(QStringLiteral("BankNo"))->AsInteger()].GLBranch = glBranch.toInt();
    }
}

void BuildBranchList()
{
    TdmLocalGlobal &g = Global();
    g.RefreshBranchCDS();
    g.RefreshGLBranchCDS();
    TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    lists.BranchList.clear();
    lists.GLBranchList.clear();
    TClientDataSet &branches = g.BranchCDS();
    // GetBranchGLBranchNo takes the branch number from position 0 and the G/L branch from position
    // 5, so a new column belongs at the end.
    for (branches.First(); !branches.Eof(); branches.Next())
        lists.BranchList << QStringList{Text(branches, "BranchNo"), Text(branches, "BranchID"), Text(branches, "Name"),
                                        Text(branches, "ARCNo"), Text(branches, "IsActive"),
                                        Link(branches, "GLBranch_LinkNo"), Link(branches, "Bank_LinkNo"),
                                        Link(branches, "BankCCMerchant_LinkNo"), Link(branches, "BankEFT_LinkNo")}
                                .join(QLatin1Char('\t'));
    TClientDataSet &glBranches = g.GLBranchCDS();
    for (glBranches.First(); !glBranches.Eof(); glBranches.Next())
        lists.GLBranchList << Text(glBranches, "GLBranchNo") + QLatin1Char('\t') + Text(glBranches, "Name");
}

void BuildARCNumberList()
{
    TdmLocalGlobal &g = Global();
    g.RefreshARCBranchCDS();
    TClientDataSet &arc = g.ARCBranchCDS();
    // Filled in place, in the order of the cached rows, as number, tab and name.
    QStringList &list = TGlobalLookupLists::Instance().ARCNoList;
    list.clear();
    for (arc.First(); !arc.Eof(); arc.Next())
        list << Text(arc, "ARCNo") + QLatin1Char('\t') + Text(arc, "Name");
}

void BuildTravelTypeLists()
{
    TdmLocalGlobal &g = Global();
    g.RefreshTravelTypeCDS();
    TGlobalDefaults &d = TGlobalDefaults::Instance();
    d.TravelTypeList.clear();
    d.SortedTravelTypeList.clear();
    d.SortedTravelTypeNoList.clear();
    d.SortedTravelTypeSubmitToList.clear();
    TClientDataSet &byNo = g.TravelTypeCDS();
    for (byNo.First(); !byNo.Eof(); byNo.Next())
        d.TravelTypeList << Text(byNo, "TravelType");
    TClientDataSet &sorted = g.TravelTypeSortedCDS();
    for (sorted.First(); !sorted.Eof(); sorted.Next()) {
        // These three lists run in parallel: one index means the same travel type in each, so a
        // row must add to all of them. TravelTypeList comes from another dataset, and its indexes
        // cannot be used here.
        d.SortedTravelTypeList << Text(sorted, "TravelType");
        d.SortedTravelTypeNoList << sorted.FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger();
        d.SortedTravelTypeSubmitToList << Text(sorted, "DefaultSubmitTo").trimmed().toUpper();
    }
}

void BuildUDIDLists()
{
    TdmLocalGlobal &g = Global();
    g.RefreshUDIDDescCDS();
    TGlobalDefaults &d = TGlobalDefaults::Instance();
    d.UDIDDescList.clear();
    d.UDIDDescNoList.clear();
    d.ActiveUDIDDescList.clear();
    d.ActiveUDIDDescNoList.clear();
    d.ActiveUDIDNoList.clear();
    TClientDataSet &udids = g.UDIDDescCDS();
    for (udids.First(); !udids.Eof(); udids.Next()) {
        const QString desc = Text(udids, "Description");
        const qint64 no = udids.FieldByName(QStringLiteral("UDIDNo"))->AsLargeInt();
        d.UDIDDescList << desc;
        d.UDIDDescNoList.append({desc, no});
        if (Text(udids, "IsActive") == QLatin1String("Y")) {
            d.ActiveUDIDDescList << desc;
            d.ActiveUDIDDescNoList.append({desc, no});
            // The text is the number itself. This list and ActiveUDIDDescList keep the dataset's
            // order, so their indexes match each other.
            d.ActiveUDIDNoList.append({QString::number(no), no});
        }
    }
    // After sorting, a position in the numbered lists no longer matches the plain description
    // lists; use the number stored in the entry.
    SortNumbered(d.UDIDDescNoList);
    SortNumbered(d.ActiveUDIDDescNoList);
}

void RefreshEOPDate()
{
    TSessionValues &sv = TSessionValues::Current();
    // The held date is dropped first so that the next call has to read it anew. That call is made
    // for the reading alone, and its result is not used.
    sv.InvalidateEOPDate();
    sv.GetEOPDate();
}

int FindPrinterIndex(const QString &Name)
{
    if (Name.isEmpty() || !Hooks().PrinterNames)
        return -1;
    // The match is case-sensitive, and with duplicate names the first one counts.
    return int(Hooks().PrinterNames().indexOf(Name));
}

int GetBranchGLBranchNo(int BranchNo)
{
    if (BranchNo < 0)
        return -1;
    const QString key = QString::number(BranchNo);
    for (const QString &line : TGlobalLookupLists::Instance().BranchList) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // A branch whose G/L link is null also gives -1, since the list carries it as "-1".
        if (f.value(0) == key)
            return f.value(5).toInt();
    }
    return 0;
}
} // namespace LoginSettings
