/*
 * Fills the program's shared display words: single strings, choice lists, version texts and tables
 * that pair stored codes with words. The strings start empty and get their values when
 * InitTranslatedConstants runs with a translation manager; a further run overwrites them. Its
 * steps build on each other: looked-up words come first, then the country-specific ones, then the
 * lists and version texts that copy from both. The code tables instead receive string names and
 * defaults, not finished words. Because the lists hold copies, changing a single word later does
 * not alter a list already built.
 */
#include "foundation/system/GlobalConsts.h"

#include "foundation/translation/TranslationManager.h"

#include "foundation/text/Misc.h"
#include "foundation/system/MiscSystem.h"

#include <initializer_list>

namespace GlobalConsts {

// The same name list is expanded again in InitTranslatedConstants to fill these variables, so an
// entry added to it is both defined here and looked up there.
#define VESKO_DEFINE_NAMED_STRING(Name, Default) QString Name;
VESKO_NAMED_STRINGS(VESKO_DEFINE_NAMED_STRING)
#undef VESKO_DEFINE_NAMED_STRING

QString StrAboutNotice;
QString StrABNVATNo, StrSubmitToStatusItemList, StrSummaryDetailItemList, StrProfileTypeItemList,
    StrAllClientTypeItemList, StrYesNoItemList, StrIARItemList, StrAllClearedItemList, StrAllValidVoidedItemList,
    StrReportMailmergeItemList, StrPayMethodItemList, StrPayMethodNAItemList, StrPaymentDirectionItemList,
    StrSaleTypeItemList, StrOpenClosedItemList, StrCardTypeItemList, StrCardTypeCodeItemList, StrCardProcessorItemList,
    StrStrCompareItemList, StrStrCompareNoBlankItemList, StrStrCompareNoContainsItemList, StrSingleGroupBatchItemList,
    StrInsideOutsideItemList, StrTravelCategoryItemList, StrDomIntlItemList, StrAllPreferredItemList,
    StrPayableStatusItemList, StrAllIncomingOutgoingItemList, StrAllProfileTypeItemList,
    StrAllClientProfileTypeItemList, StrSaleRefundItemList, StrInvoiceTypeItemList, StrProfileKindItemList,
    StrAllInvoiceTypeItemList, StrAllPostedItemList, StrJournalEntryTypeItemList, StrAllJournalEntryTypeItemList,
    StrPostedUnpostedItemList, StrAllInsideOutsideItemList, StrAllOpenClosedItemList, StrVendorDateBasisItemList,
    StrClientDateBasisItemList, StrAllNotClearedItemList, StrOrientationItemList, StrDateBasisItemList,
    StrChartItemList, StrBankEntryKindItemList, StrPriorityItemList;
QString StrFileVersion, StrBuildVersion, StrAboutVersion;

TTranslationLookupList InvoiceTypeWords, SaleTypeWords, SubmitToWords, PayStatusWords, PayMethodWords, ProfileTypeWords,
    JournalEntryTypeWords, CommTypeWords;

namespace {

const QString UnitName = QStringLiteral("GLOBALCONSTS");

// Joins the items with carriage returns. An item that is itself such a list is flattened into the
// result: StrAll plus StrOpenClosedItemList gives three entries, All, Open and Closed. An empty
// item still takes up a position.
QString Lines(std::initializer_list<QString> Items) { return QStringList(Items).join(QLatin1Char('\r')); }

QString Canadian() { return Lines({ "AB", "BC", "MB", "NB", "NL", "NS", "NT", "NU", "ON", "PE", "QC", "SK", "YT" }); }

// Full names, whereas the Canadian list holds two-letter codes, so a reader of StrStateItemList
// has to cope with entries of either width.
QString BritishCounties()
{
    return Lines({ "Bedfordshire", "Berkshire", "Buckinghamshire", "Cambridgeshire", "Cheshire", "Cornwall",
        "Cumberland", "Derbyshire", "Devon", "Dorset", "Durham", "Essex", "Gloucestershire", "Hampshire",
        "Herefordshire", "Hertfordshire", "Huntingdonshire", "Kent", "Lancashire", "Leicestershire", "Lincolnshire",
        "Middlesex", "Norfolk", "Northamptonshire", "Northumberland", "Nottinghamshire", "Oxfordshire", "Rutland",
        "Shropshire", "Somerset", "Staffordshire", "Suffolk", "Surrey", "Sussex", "Warwickshire", "Westmorland",
        "Wiltshire", "Worcestershire", "Yorkshire" });
}

// Sets the three strings that vary by country: version name, state list and tax number label. It
// must run before FillChoiceLists and FillVersionTexts, which copy from them.
void FillCountryWords(int CountryVersionNo)
{
    switch (CountryVersionNo) {
    case 2:
        StrCountryVersion = QStringLiteral("Canada");
        StrStateItemList = Canadian();
        StrABNVAT = QStringLiteral("VAT");
        break;
    case 4:
        StrCountryVersion = QStringLiteral("UK");
        StrStateItemList = BritishCounties();
        StrABNVAT = QStringLiteral("VAT");
        break;
    case 5:
        StrCountryVersion = QStringLiteral("South Pacific");
        // Assigned explicitly so that a list left by an earlier run for country 2 or 4 does not
        // survive.
        StrStateItemList = QString();
        StrABNVAT = QStringLiteral("ABN");
        break;
    case 8:
        StrCountryVersion = QStringLiteral("AMEA 2-digit");
        StrStateItemList = QString();
        StrABNVAT = QStringLiteral("VAT");
        break;
    // Other numbers leave the three strings as they were before the call.
    default:
        break;
    }
}

// Order matters here: a list that embeds another one needs it assigned earlier in the same run,
// otherwise it would pick up the text of the previous run, or nothing on the first. Entry order
// matters as well wherever a position is matched to a code, so append or reorder with care.
void FillChoiceLists(TTranslationManager& M)
{
    // Takes the label chosen by FillCountryWords, so country 5 gives "ABN No" and country 4 gives
    // "VAT No".
    StrABNVATNo = StrABNVAT + QStringLiteral(" No");
    StrSubmitToStatusItemList = Lines({ StrAll, StrAllARCSuppClosedComm, StrOpen, StrClosed });
    StrSummaryDetailItemList = Lines({ StrSummary, StrDetail });
    StrProfileTypeItemList = Lines({ StrIndividual, StrCommercial, StrVendor, StrAgent, StrOther });
    StrAllClientTypeItemList = Lines({ StrAll, StrIndividual, StrCommercial });
    StrYesNoItemList = Lines({ StrYes, StrNo });
    StrIARItemList = Lines({ "All", "IAR Only", "Non-IAR Only" });
    StrAllClearedItemList = Lines({ StrAll, StrCleared, StrNotCleared });
    StrAllValidVoidedItemList = Lines({ StrAll, StrValid, StrVoided });
    StrReportMailmergeItemList = Lines({ StrReport, StrMailmerge });
    // Entries follow the codes of PayMethodWords, shifted by one: Cash is at position 0 with code
    // 1, ACH at position 6 with code 7.
    StrPayMethodItemList = Lines({ StrCash, StrCheck, StrCC, StrOther, StrCCMer, StrEFT, StrACH });
    StrPayMethodNAItemList = Lines({ StrPayMethodItemList, StrNA });
    StrPaymentDirectionItemList = Lines({ StrReceived, StrMade, StrDepost, StrWithdrawal });
    StrSaleTypeItemList = Lines({ StrNormalStr, StrExchAddColl, StrExchRef, StrCrMemo, StrDbMemo, StrTAAD });
    StrOpenClosedItemList = Lines({ StrOpen, StrClosed });
    StrCardTypeItemList
        = Lines({ "American Express", "Diners Club", "Discover", "Mastercard", "Visa", "UATP", "Other" });
    // Runs parallel to StrCardTypeItemList: the code at a position belongs to the card name at the
    // same position, so both lists must change together.
    StrCardTypeCodeItemList = Lines({ "AX", "DC", "DI", "MC", "VI", "UA", "OT" });
    StrCardProcessorItemList
        = Lines({ "Echo", "TicketMaster", "PRI", "Pinnacle", "Card Services Intl", "Pinnacle PPS", "NTC", "Caledon" });
    // Positions 0 to 8 equal the TStringCompare codes from scIgnore to scNotIn, the blank first
    // entry being scIgnore. Codes 9 and 10 have no entry.
    StrStrCompareItemList
        = Lines({ "", StrEqual, StrNotEqual, StrBlank, StrNotBlank, StrStartWith, StrContains, StrIn, StrNotIn });
    // With the two blank tests left out, positions no longer equal TStringCompare codes:
    // StrStartWith is at 3 here, but scStartingWith is 5.
    StrStrCompareNoBlankItemList = Lines({ "", StrEqual, StrNotEqual, StrStartWith, StrContains, StrIn, StrNotIn });
    StrStrCompareNoContainsItemList
        = Lines({ "", StrEqual, StrNotEqual, StrBlank, StrNotBlank, StrStartWith, StrIn, StrNotIn });
    StrSingleGroupBatchItemList = Lines({ StrSingle, StrGroup, StrBatch });
    StrInsideOutsideItemList = Lines({ StrInside, StrOutside });
    StrTravelCategoryItemList = Lines(
        { "Air", "Hotel", "Car", "Cruise", "Tour", "Rail", "Transportation", "Insurance", "Serv Fee", "Other" });
    StrDomIntlItemList = Lines({ StrDom, StrIntl, StrTransbdr });
    StrAllPreferredItemList = Lines({ StrAll, StrPreferred, StrNonPref });
    StrPayableStatusItemList = Lines({ StrToBePaid, StrPaid, StrReocurring });
    // The percent-wrapped name is stored as written; this function does not replace it with a
    // word. The same goes for the sale, refund and invoice type lists below.
    StrAllIncomingOutgoingItemList = Lines({ "%StrAll%", "Incoming", "Outgoing" });
    StrAllProfileTypeItemList
        = Lines({ StrAll, StrAllClient, StrIndividual, StrCommercial, StrVendor, StrAgent, StrOther });
    // All clients come before All here, the reverse of StrAllProfileTypeItemList, so positions 0
    // and 1 mean different things in the two lists.
    StrAllClientProfileTypeItemList = Lines({ StrAllClient, StrAll, StrProfileTypeItemList });
    StrSaleRefundItemList = Lines({ "%StrSale%", "%StrRefund%" });
    StrInvoiceTypeItemList = Lines({ StrSaleRefundItemList, "%StrVoucher%", "%StrAdjustment%" });
    StrProfileKindItemList = Lines({ StrClient, StrVendor, StrAgent, StrOther, StrARC });
    // Not simply StrInvoiceTypeItemList with All in front: adjustment is at 3 and voucher at 4
    // here, while there voucher is at 2 and adjustment at 3.
    StrAllInvoiceTypeItemList = Lines({ "%StrAll%", StrSaleRefundItemList, "%StrAdjustment%", "%StrVoucher%" });
    StrAllPostedItemList = Lines({ StrAll, StrUnposted, StrPosted });
    StrJournalEntryTypeItemList = Lines({ StrStandard, StrEOP, StrYearEnd, StrReocurring, StrBudget });
    StrAllJournalEntryTypeItemList = Lines({ StrAll, StrJournalEntryTypeItemList });
    StrPostedUnpostedItemList = Lines({ StrPosted, StrUnposted });
    StrAllInsideOutsideItemList = Lines({ StrAll, StrInsideOutsideItemList });
    StrAllOpenClosedItemList = Lines({ StrAll, StrOpenClosedItemList });
    StrVendorDateBasisItemList = Lines({ StrIssueDt, StrVenPymtDate, StrExclude });
    StrClientDateBasisItemList = Lines({ StrIssueDt, StrCliPymtDate, StrExclude });
    // Holds the same words as StrAllClearedItemList with the last two swapped, so a position saved
    // from one list must not be read with the other.
    StrAllNotClearedItemList = Lines({ StrAll, StrNotCleared, StrCleared });
    StrOrientationItemList = Lines({ StrPortrait, StrLandscape });
    StrDateBasisItemList = Lines({ StrIssueDt, StrCliPymtDate, StrVenPymtDate, StrExclude });
    StrChartItemList = Lines({ "Color Charts", "No Charts" });
    StrBankEntryKindItemList
        = Lines({ StrDepost, "EFT Dep", "EFT W/D", StrWithdrawal, StrCheck, "ACH Dep", "ACH W/D" });
    // These words are looked up directly, without the placeholder step of InitTranslatedConstants;
    // their defaults contain no percent sign.
    StrPriorityItemList = Lines({ M.LookupString(QStringLiteral("StrHigh"), QStringLiteral("High")),
        M.LookupString(QStringLiteral("StrMedium"), QStringLiteral("Medium")),
        M.LookupString(QStringLiteral("StrLow"), QStringLiteral("Low")) });
}

// Needs StrVersion, StrCountryVersion and StrARC to be filled already, since the about text is put
// together from them. The build text is made first because it is the second value there.
void FillVersionTexts()
{
    const QString Program = Misc::ExeFileName();
    StrFileVersion = Misc::FileVersionStr(Program, QStringLiteral("%1.%2.%3.%4"), 2);
    StrBuildVersion = Misc::FileVersionStr(Program, QStringLiteral("%1.%2.%3 Build %4 "), 2);
    // Four values for five places: the last one stays empty.
    StrAboutVersion = Misc::TrimBlanks(Misc::FormatTabArgs(QStringLiteral("%1 %2 %3 (%4) %5"),
        QStringList { StrVersion, StrBuildVersion, StrCountryVersion, StrARC }.join(QLatin1Char('\t'))));
}

struct TWord {
    const char* Code; // the stored code; whole-number codes in decimal text
    const char* StringName;
    const char* DefaultValue;
};

// Empties the list before adding, so entries from an earlier run do not remain. No lookup happens
// here: the list gets the string's name and its default text.
void Refill(TTranslationLookupList& List, std::initializer_list<TWord> Words)
{
    List.Clear();
    for (const TWord& W : Words)
        List.AddItem(QString::fromLatin1(W.Code), QString::fromLatin1(W.StringName), QString::fromUtf8(W.DefaultValue));
}

// A code has meaning only within its own list: "V" is a voucher for invoices, voided for payment
// status and a vendor for profiles.
void FillCodeLists()
{
    Refill(InvoiceTypeWords,
        {
            { "S", "StrSale", "Sale" },
            { "R", "StrRefund", "Refund" },
            { "A", "StrAdjustment", "Adjustment" },
            { "V", "StrVoucher", "Voucher" },
            { "O", "StrSpoiled", "Spoiled" },
        });
    Refill(SaleTypeWords,
        {
            { "1", "StrNormal", "Normal" },
            { "2", "StrExchAddColl", "Exch Add-Collect" },
            { "3", "StrExchRef", "Exch Refund" },
            { "4", "StrCrMemo", "Credit Memo" },
            { "5", "StrDbMemo", "Debit Memo" },
            { "6", "StrTAAD", "TAAD" },
        });
    Refill(SubmitToWords,
        {
            { "A", "StrARC", "ARC" },
            { "S", "StrSupp", "Supplier" },
            { "C", "StrQorv", "Quorvel" },
            { "V", "StrVoucher", "Voucher" },
        });
    Refill(PayStatusWords,
        {
            { "O", "StrOpen", "Open" },
            { "C", "StrClosed", "Closed" },
            { "V", "StrVoided", "Voided" },
            { "N", "StrNA", "N/A" },
        });
    Refill(PayMethodWords,
        {
            { "1", "StrCash", "Cash" },
            { "2", "StrCheck", "Check" },
            { "3", "StrCC", "C/C" },
            { "4", "StrOther", "Other" },
            { "5", "StrCCMer", "CC Merch" },
            { "6", "StrEFT", "EFT" },
            { "7", "StrACH", "ACH" },
        });
    Refill(ProfileTypeWords,
        {
            { "I", "StrIndividual", "Leisure" },
            { "C", "StrCommercial", "Corporate" },
            { "V", "StrVendor", "Vendor" },
            { "A", "StrAgent", "Agent" },
            { "O", "StrOther", "Other" },
        });
    // Code 6 stands between 2 and 3, so a position in this list does not give the code.
    // StrJournalEntryTypeItemList has no entry for it.
    Refill(JournalEntryTypeWords,
        {
            { "1", "StrJournalEntry", "Journal Entry" },
            { "2", "StrEOP", "End-Of-Period" },
            { "6", "StrPseudoEOP", "Pseudo End-Of-Period" },
            { "3", "StrYearEnd", "Year-End" },
            { "4", "StrRecurEntry", "Recurring Entry" },
            { "5", "StrBudgetEntry", "Budget Entry" },
        });
    Refill(CommTypeWords,
        {
            { "1", "StrFax", "Fax" },
            { "2", "StrPhone", "Phone" },
            { "3", "StrEmail", "E-Mail" },
            { "4", "StrWeb", "Web" },
            { "5", "StrSocMed", "Social Media" },
        });
}

} // namespace

void InitTranslatedConstants() { InitTranslatedConstants(Translate::TranslationManager()); }

void InitTranslatedConstants(TTranslationManager& M)
{
    // Without tables a lookup hands back its default untouched; placeholders in
    // defaults still have to become words (the bare names, then).
    auto Lookup = [&M](const char* Name, const char* Default) {
        QString V = M.LookupString(QLatin1String(Name), QString::fromUtf8(Default));
        // Any percent sign counts, even one that is not part of a placeholder. Once tables are
        // loaded, the looked-up text is used as it comes.
        if (!M.TranslationsLoaded() && V.contains(QLatin1Char('%')))
            V = M.StrSubstitute(V);
        return V;
    };
// The variable's own name is turned into the lookup key, so renaming a variable also changes the
// key under which its translation is searched.
#define VESKO_FILL_NAMED_STRING(Name, Default) Name = Lookup(#Name, Default);
    VESKO_NAMED_STRINGS(VESKO_FILL_NAMED_STRING)
#undef VESKO_FILL_NAMED_STRING
    StrAboutNotice = QStringLiteral("This program is protected by copyright law and international treaties.");

    // The country words go first because both following steps copy them; FillCodeLists reads none
    // of these strings and does not depend on the order.
    FillCountryWords(M.CurrentCountryNo());
    FillChoiceLists(M);
    FillVersionTexts();
    FillCodeLists();
}

} // namespace GlobalConsts
