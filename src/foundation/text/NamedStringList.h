#pragma once
// The named interface strings in fill order: X(name, built-in English default).
// Defaults may hold "%1".."%n" for the message formatter and "%Name%" placeholders.
#define VESKO_NAMED_STRINGS(X) \
  X(StrVeskoForWindows, "Vesko Back Office") \
  X(StrVeskoProductFamily, "") \
  X(StrCountryVersion, "US") \
  X(StrStateItemList, "AK\rAL\rAR\rAZ\rCA\rCO\rCT\rDC\rDE\rFL\rGA\rHI\rIA\rID\rIL\rIN\rKS\rKY\rLA\rMA\rMD\rME\rMI\rMN\rMO\rMS\rMT\rNC\rND\rNE\rNH\rNJ\rNM\rNV\rNY\rOH\rOK\rOR\rPA\rPR\rRI\rSC\rSD\rTN\rTX\rUT\rVA\rVT\rWA\rWI\rWV\rWY") \
  X(StrCheck, "Check") \
  X(StrChecks, "Checks") \
  X(StrZip, "Zip Code") \
  X(StrState, "State") \
  X(StrGSTVAT, "GST") \
  X(StrABNVAT, "VAT/ABN") \
  X(StrARC, "ARC") \
  X(StrIAR, "IAR") \
  X(StrOpen, "Open") \
  X(StrClosed, "Closed") \
  X(StrAll, "All") \
  X(StrAllClient, "All Clients") \
  X(StrDetail, "Detail") \
  X(StrIndividual, "Leisure") \
  X(StrCommercial, "Corporate") \
  X(StrVendor, "Vendor") \
  X(StrAgent, "Agent") \
  X(StrOther, "Other") \
  X(StrYes, "Yes") \
  X(StrNo, "No") \
  X(StrCleared, "Cleared") \
  X(StrNotCleared, "Not Cleared") \
  X(StrValid, "Valid") \
  X(StrVoided, "Voided") \
  X(StrReport, "Report") \
  X(StrCash, "Cash") \
  X(StrCC, "C/C") \
  X(StrCCMer, "CC Merch") \
  X(StrEFT, "EFT") \
  X(StrACH, "ACH") \
  X(StrNA, "N/A") \
  X(StrReceived, "Received") \
  X(StrMade, "Made") \
  X(StrDepost, "Deposit") \
  X(StrWithdrawal, "Withdrawal") \
  X(StrExchAddColl, "Exch Add-Collect") \
  X(StrExchRef, "Exch Refund") \
  X(StrCrMemo, "Credit Memo") \
  X(StrDbMemo, "Debit Memo") \
  X(StrTAAD, "TAAD") \
  X(StrEqual, "Equal") \
  X(StrBlank, "Blank") \
  X(StrNotBlank, "Not Blank") \
  X(StrNotEqual, "Not Equal") \
  X(StrStartWith, "Starting With") \
  X(StrContains, "Contains") \
  X(StrIn, "In") \
  X(StrNotIn, "Not In") \
  X(StrSingle, "Single") \
  X(StrGroup, "Group") \
  X(StrBatch, "Batch") \
  X(StrInside, "Inside") \
  X(StrOutside, "Outside") \
  X(StrDom, "Domestic") \
  X(StrIntl, "International") \
  X(StrTransbdr, "Transborder") \
  X(StrPreferred, "Preferred") \
  X(StrNonPref, "Non-Preferred") \
  X(StrToBePaid, "To Be Paid") \
  X(StrPaid, "Paid") \
  X(StrReocurring, "Recurring") \
  X(StrDate, "Date") \
  X(StrName, "Name") \
  X(StrClient, "Client") \
  X(StrStandard, "Standard") \
  X(StrEOP, "End-Of-Period") \
  X(StrYearEnd, "Year-End") \
  X(StrUnposted, "Unposted") \
  X(StrPosted, "Posted") \
  X(StrIssueDt, "Issue Date") \
  X(StrCliPymtDate, "Client Payment Date") \
  X(StrVenPymtDate, "Vendor Payment Date") \
  X(StrExclude, "Exclude") \
  X(StrTotalSales, "Total Sales") \
  X(StrTotalCommission, "Total Commission") \
  X(StrVendorName, "Vendor Name") \
  X(StrCliName, "Client Name") \
  X(StrTotalSalesByClientType, "Total Sales by Client Type") \
  X(StrTotalCommissionByClientType, "Total Commission by Client Type") \
  X(StrInterfaceID, "Interface ID") \
  X(StrValidOnly, "Valid Only") \
  X(StrVoidedOnly, "Voided Only") \
  X(StrNormalStr, "Normal") \
  X(StrExpanded, "Expanded") \
  X(StrMarketShare, "Market Share") \
  X(StrMarketShareBySeg, "Market Share by Segment") \
  X(StrCityPair, "City Pair") \
  X(StrSegCount, "Segment Count") \
  X(StrTotalFare, "Total Fare") \
  X(StrActual, "Actual") \
  X(StrBudget, "Budget") \
  X(StrSummaryByRev, "Summary by Revenue") \
  X(StrDetailByRev, "Detail by Revenue") \
  X(StrMailmerge, "Mail Merge") \
  X(StrStatement, "Statement") \
  X(StrStatementWide, "Statement (Wide)") \
  X(StrSummary, "Summary") \
  X(StrSummaryWide, "Summary (Wide)") \
  X(StrPortrait, "Portrait") \
  X(StrLandscape, "Landscape") \
  X(StrConfirmNo, "Confirmation No") \
  X(StrDepartDt, "Depart Date") \
  X(StrFareSavings1, "Fare Savings") \
  X(StrStatementSummary, "Statement Summary") \
  X(StrNone, "None") \
  X(StrBaseFare, "Base Fare") \
  X(StrCommission, "Commission") \
  X(StrCliVen, "Client/Vendor") \
  X(StrCliOnly, "Client Only") \
  X(StrVenOnly, "Vendor Only") \
  X(StrFullSingleBS, "Full Single-Column Balance Sheet") \
  X(StrFullMultiBS, "Full Multi-Column Balance Sheet") \
  X(StrSTP, "STP") \
  X(StrCommissionOnly, "Commission Only") \
  X(StrShortPaymentNo, "Pmt No") \
  X(StrRecNo, "Rec No") \
  X(StrReason, "Reason") \
  X(StrGrossFareByTravelType, "Gross Fare by Travel Type") \
  X(StrCommissionByTravelType, "Commission by Travel Type") \
  X(StrGrossFareByClientType, "Gross Fare by Client Type") \
  X(StrCommissionByClientType, "Commission by Client Type") \
  X(StrGrossFareByVendorType, "Gross Fare by Vendor Type") \
  X(StrCommissionByVendorType, "Commission by Vendor Type") \
  X(StrChartOfAccounts, "Chart of Accounts") \
  X(StrClientPositiveAmt, "Client Positive Amount") \
  X(StrClientNegativeAmt, "Client Negative Amount") \
  X(StrVendorPositiveAmt, "Vendor Positive Amount") \
  X(StrVendorNegativeAmt, "Vendor Negative Amount") \
  X(StrLessPartPay, "Less Partial Payments") \
  X(StrPaymentSummary, "Payment Summary") \
  X(StrPaymentSubTotal, "Payment Subtotal") \
  X(StrInvoiceSubTotal, "Invoice Subtotal") \
  X(StrVoucherSummary, "Voucher Summary") \
  X(StrAccountBalance, "Account Balance") \
  X(StrAddGLGroup, "Add G/L Group") \
  X(StrAged, "Aged") \
  X(StrAgentAdjQuery, "Agent Adjustment Query") \
  X(StrAgentComm, "Agent Commission") \
  X(StrAgentName, "Agent Name") \
  X(StrAgentStatement, "Agent Statement") \
  X(StrAlias, "Alias") \
  X(StrArrivalAirline, "Arrival Airline") \
  X(StrArrivalDateFrom, "Arrival Date From") \
  X(StrArrivalCity, "Arrival City") \
  X(StrArrivalFlightNo, "Arrival Flight No") \
  X(StrArriveDateTime, "Arrive Date/Time") \
  X(StrAsOfBranchParen, " (As Of %1, Branch %2)") \
  X(StrAsOfBranchGroupParen, " (As Of %1, Branch Group %2)") \
  X(StrAsOf, "As Of %1") \
  X(StrAsOfParen, " (As Of %1)") \
  X(StrAuthNo, "Auth No") \
  X(StrBank, "Bank") \
  X(StrBankAcct, "Bank Account") \
  X(StrBankNoBalance, "Bank %1 has no balance") \
  X(StrBooking, "Booking") \
  X(StrBookingRecordNo, "Booking Record No") \
  X(StrBranchNetRemitMsg, "Net remittance is shown by branch") \
  X(StrBranchNo, "Branch No") \
  X(StrBranchParen, " (Branch %1)") \
  X(StrBranchGroup, "Branch Group") \
  X(StrBranchGroupParen, " (Branch Group %1)") \
  X(StrBudgetActivityDate, "Budget Activity Date") \
  X(StrBudgetEntry, "Budget Entry") \
  X(StrBusinessAffil, "Business Affiliation") \
  X(StrBusinessName, "Business Name") \
  X(StrBusinessType, "Business Type") \
  X(StrBy, "By") \
  X(StrCancel, "Cancel") \
  X(StrCk, "Ck") \
  X(StrCityPairSummary, "City Pair Summary") \
  X(StrCityPairDetail, "City Pair Detail") \
  X(StrClientActivity, "Client Activity") \
  X(StrClientActivitySummary, "Client Activity Summary") \
  X(StrClientID, "Client ID") \
  X(StrClientNo, "Client No") \
  X(StrClientStatement, "Client Statement") \
  X(StrClientSummary, "Client Summary") \
  X(StrClientFareSave, "Client Fare Savings") \
  X(StrClose, "Close") \
  X(StrCommAmt, "Comm Amt") \
  X(StrCommissionPct, "Commission Pct") \
  X(StrCreateClientVoucher, "Create Client Voucher") \
  X(StrCreateVendorVoucher, "Create Vendor Voucher") \
  X(StrCreationDate, "Creation Date") \
  X(StrDatabaseLogin, "Database Login") \
  X(StrDateFrom, "Date From") \
  X(StrDatePayable, "Date Payable") \
  X(StrDBCRMemos, "Debit/Credit Memo") \
  X(StrDepartDateTime, "Depart Date/Time") \
  X(StrDepartureAirline, "Departure Airline") \
  X(StrDepartureDateFrom, "Departure Date From") \
  X(StrDepartureCity, "Departure City") \
  X(StrDepartureFlightNo, "Departure Flight No") \
  X(StrDiffBtwnReceiptsDeposits, "Difference Between Receipts and Deposits") \
  X(StrDisbursementsReport, "Disbursements Report") \
  X(StrEditProfileType, "Edit Profile Type") \
  X(StrEmail, "E-Mail") \
  X(StrEmployeeInfo, "Employee Information") \
  X(StrFamilyInfo, "Family Information") \
  X(StrFare, "Fare") \
  X(StrFax, "Fax") \
  X(StrFrom, "From") \
  X(StrFromXToXDays, "From %1 To %2 Days") \
  X(StrGenerateBudget, "Generate Budget") \
  X(StrGeneratingRecurringPayables, "Generating Recurring Payables") \
  X(StrGLAcctNo, "G/L Acct No") \
  X(StrGLName, "G/L Name") \
  X(StrGLNo, "G/L No") \
  X(StrGrossIncome, "Gross Income") \
  X(StrIncomeStatement, "Income Statement") \
  X(StrIncomeStmtPeriod, "Income Statement for the Period %1 to %2") \
  X(StrInvert, "Invert") \
  X(StrInverting, "Inverting") \
  X(StrInvoiceNo, "Invoice No") \
  X(StrInvoice, "Invoice") \
  X(StrInvoices, "Invoices") \
  X(StrInvoiceQuery, "Invoice Query") \
  X(StrInvoiceType, "Invoice Type") \
  X(StrISActual, "Actual") \
  X(StrISBudget, "Budget") \
  X(StrIssueDate, "Issue Date") \
  X(StrItin, "Itinerary") \
  X(StrJournalEntry, "Journal Entry") \
  X(StrJournalEntryType, "Journal Entry Type") \
  X(StrJournalPosting, "Journal Posting") \
  X(StrLastModified, "Last Modified") \
  X(StrLastName, "Last Name") \
  X(StrLatestPostingDate, "Latest Posting Date") \
  X(StrLessThanXDays, "Less Than %1 Days") \
  X(StrLogin, "Login") \
  X(StrMemoNo, "Memo No") \
  X(StrModifiedAt, "Modified At") \
  X(StrModifyGLGroup, "Modify G/L Group") \
  X(StrModifyUserProfile, "Modify User Profile") \
  X(StrNewProfileType, "New Profile Type") \
  X(StrNotes, "Notes") \
  X(StrOnlyActiveGLAcctsCnfMsg, "Only active G/L accounts will be included. Continue?") \
  X(StrOperatingPayables, "Operating Payables") \
  X(StrOverXDays, "Over %1 Days") \
  X(StrPaidTo, "Paid To") \
  X(StrPage, "Page") \
  X(StrPartialPayment, "Partial Payment") \
  X(StrPassenger, "Passenger") \
  X(StrPassengerName, "Passenger Name") \
  X(StrPayDate, "Pay Date") \
  X(StrPaymentMade, "Payment Made") \
  X(StrPaymentMethod, "Payment Method") \
  X(StrPaymentNo, "Payment No") \
  X(StrPaymentQuery, "Payment Query") \
  X(StrPaymentReceived, "Payment Received") \
  X(StrPayment, "Payment") \
  X(StrPaymentType, "Payment Type") \
  X(StrPayee, "Payee") \
  X(StrPayor, "Payor") \
  X(StrPendingRecordCount, "Pending Records: %1") \
  X(StrPerformingEOP, "Performing End-Of-Period") \
  X(StrPhone, "Phone") \
  X(StrPickInvoiceType, "Pick Invoice Type") \
  X(StrPickJournalEntryType, "Pick Journal Entry Type") \
  X(StrPickPaymentType, "Pick Payment Type") \
  X(StrPickProfileType, "Pick Profile Type") \
  X(StrPostingDate, "Posting Date") \
  X(StrPostingMsg, "Posting %1") \
  X(StrPriorUnapplied, "Prior Unapplied") \
  X(StrProfile, "Profile") \
  X(StrProfileQuery, "Profile Query") \
  X(StrProfileType, "Profile Type") \
  X(StrPseudoEOP, "Pseudo End-Of-Period") \
  X(StrPseudoPost, "Pseudo Post") \
  X(StrQuerying, "Querying") \
  X(StrRate, "Rate") \
  X(StrReceiptsReport, "Receipts Report") \
  X(StrReceivedFrom, "Received From") \
  X(StrRecurEntry, "Recurring Entry") \
  X(StrRemarks, "Remarks") \
  X(StrRemitAmt, "Remit Amt") \
  X(StrRemit, "Remit") \
  X(StrResubmitDate, "Resubmit Date") \
  X(StrRevenueTotals, "Revenue Totals") \
  X(StrSelectAirlineVendor, "Select Airline Vendor") \
  X(StrSelectVendor, "Select Vendor") \
  X(StrSpoiled, "Spoiled") \
  X(StrStartDt, "Start Dt") \
  X(StrStartDate, "Start Date") \
  X(StrStatus, "Status") \
  X(StrTicketNo, "Ticket No") \
  X(StrTicketing, "Ticketing") \
  X(StrTitle, "Title") \
  X(StrTo, "To") \
  X(StrTotalExpenses, "Total Expenses") \
  X(StrTotalIncome, "Total Income") \
  X(StrTotalOpen, "Total Open") \
  X(StrTotal, "Total") \
  X(StrTotalUnapplied, "Total Unapplied") \
  X(StrTotalUnappliedIs, "Total Unapplied Is %1") \
  X(StrTotalVouchers, "Total Vouchers") \
  X(StrTtlCash, "Ttl Cash") \
  X(StrTtlCredit, "Ttl Credit") \
  X(StrUDIDValue, "UDID Value") \
  X(StrUnappliedTotal, "Unapplied Total") \
  X(StrUnclassified, "Unclassified") \
  X(StrUpdateUserProfile, "Update User Profile") \
  X(StrUpdatingDatabaseStatistics, "Updating Database Statistics") \
  X(StrVendorVoucher, "Vendor Voucher") \
  X(StrVersion, "Version") \
  X(StrViewPartialPayment, "View Partial Payment") \
  X(StrVoid, "Void") \
  X(StrVoucherNo, "Voucher No") \
  X(StrWeb, "Web") \
  X(StrDatePaid, "Date Paid") \
  X(StrSupp, "Supplier") \
  X(StrQorv, "Quorvel") \
  X(StrQorvGrp, "Quorvel Group") \
  X(StrARCAdjQuery, "%STRARC% Adjustment Query") \
  X(StrARCBalancesReport, "%STRARC% Balances Report") \
  X(StrARCBalTitle2, "%STRARC% Balance") \
  X(StrARCNoBalances, "No %STRARC% Balances") \
  X(StrARCSalesReport, "%STRARC% Sales Report") \
  X(StrARCSettlement, "%STRARC% Settlement") \
  X(StrAllARCSuppClosedComm, "All %STRARC%/Supplier, Closed Quorvel") \
  X(StrTotalGSTVAT, "Total %STRGSTVAT%") \
  X(StrCheckRegRptTitle, "%STRCHECK% Register") \
  X(StrPrintingCheck, "Printing %STRCHECK% %1") \
  X(StrZipPlusName, "%STRZIP% + Name") \
  X(StrCommissionPlusGST, "Commission + %STRGSTVAT%") \
  X(StrSubmitToItemList, "%STRARC%\r%STRSUPP%\r%STRQORV%") \
  X(StrPaymentDate, "Payment Date") \
  X(StrProfileId, "Profile ID") \
  X(StrCkCCNo, "Ck/CC No") \
  X(StrAmount, "Amount") \
  X(StrPayMethod, "Pay Method") \
  X(StrBranch, "Branch") \
  X(StrDebits, "Debits") \
  X(StrCredits, "Credits") \
  X(StrTravelType, "Travel Type") \
  X(NotDepositedInPayPeriod, "Item(s) not deposited in the same period as the receipt") \

