#pragma once
// The named interface strings: user-visible words that differ by country, product or
// language, filled through the translation manager. The same names serve as "%Name%"
// placeholders in captions, hints, list items and messages. Choice lists hold their
// lines joined by CR.

#include "foundation/text/NamedStringList.h"
#include "foundation/translation/TranslationLookupList.h"

#include <QtCore/QString>

class TTranslationManager;

namespace GlobalConsts {

#define VESKO_DECLARE_NAMED_STRING(Name, Default) extern QString Name;
VESKO_NAMED_STRINGS(VESKO_DECLARE_NAMED_STRING)
#undef VESKO_DECLARE_NAMED_STRING

extern QString StrAboutNotice;

// Choice lists of combo boxes and radio groups, built from the strings above.
extern QString StrABNVATNo; // the tax-number caption
extern QString StrSubmitToStatusItemList; // All, all ARC/supplier closed, open, closed
extern QString StrSummaryDetailItemList;
extern QString StrProfileTypeItemList; // in profile type order I, C, V, A, O
extern QString StrAllClientTypeItemList;
extern QString StrYesNoItemList;
extern QString StrIARItemList;
extern QString StrAllClearedItemList;
extern QString StrAllValidVoidedItemList;
extern QString StrReportMailmergeItemList;
extern QString StrPayMethodItemList; // in pay method code order 1-7
extern QString StrPayMethodNAItemList;
extern QString StrPaymentDirectionItemList;
extern QString StrSaleTypeItemList; // in sale type code order 1-6
extern QString StrOpenClosedItemList;
extern QString StrCardTypeItemList;
extern QString StrCardTypeCodeItemList; // the codes of StrCardTypeItemList, line by line
extern QString StrCardProcessorItemList;
extern QString StrStrCompareItemList; // first line empty, then the compare codes 1-8
extern QString StrStrCompareNoBlankItemList;
extern QString StrStrCompareNoContainsItemList;
extern QString StrSingleGroupBatchItemList;
extern QString StrInsideOutsideItemList;
extern QString StrTravelCategoryItemList;
extern QString StrDomIntlItemList;
extern QString StrAllPreferredItemList;
extern QString StrPayableStatusItemList;
extern QString StrAllIncomingOutgoingItemList; // keeps %StrAll% for later substitution
extern QString StrAllProfileTypeItemList;
extern QString StrAllClientProfileTypeItemList;
extern QString StrSaleRefundItemList; // placeholders kept for later substitution
extern QString StrInvoiceTypeItemList; // placeholders kept for later substitution
extern QString StrProfileKindItemList;
extern QString StrAllInvoiceTypeItemList; // placeholders kept for later substitution
extern QString StrAllPostedItemList;
extern QString StrJournalEntryTypeItemList;
extern QString StrAllJournalEntryTypeItemList;
extern QString StrPostedUnpostedItemList;
extern QString StrAllInsideOutsideItemList;
extern QString StrAllOpenClosedItemList;
extern QString StrVendorDateBasisItemList;
extern QString StrClientDateBasisItemList;
extern QString StrAllNotClearedItemList;
extern QString StrOrientationItemList;
extern QString StrDateBasisItemList;
extern QString StrChartItemList;
extern QString StrBankEntryKindItemList;
extern QString StrPriorityItemList;

// The program's version as "4.10.00.002", as "4.10.00 Build 002 " and the about line.
extern QString StrFileVersion;
extern QString StrBuildVersion;
extern QString StrAboutVersion;

// Stored codes turned into words when shown.
extern TTranslationLookupList InvoiceTypeWords;
extern TTranslationLookupList SaleTypeWords;
extern TTranslationLookupList SubmitToWords;
extern TTranslationLookupList PayStatusWords;
extern TTranslationLookupList PayMethodWords;
extern TTranslationLookupList ProfileTypeWords;
extern TTranslationLookupList JournalEntryTypeWords;
extern TTranslationLookupList CommTypeWords;

// Fills everything above through the process-wide translation manager, for its current
// language and country number (the database's country version once logged in, 0 before).
// Called at start-up and again after login.
void InitTranslatedConstants();
void InitTranslatedConstants(TTranslationManager& Manager);

} // namespace GlobalConsts
