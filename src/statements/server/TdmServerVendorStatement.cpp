/*
 * Builds vendor statements: one row per vendor with its address, contact and branch details, and
 * bookings, vouchers and payments in nested datasets. RunQuery fills them through separate queries
 * that share the vendor key. The two statement kinds take open bookings, vouchers and unapplied
 * balances, while other report types take bookings whatever their status except 'V', and payments.
 * ModuleConditions supplies the filter shared by the booking and voucher queries, and values made
 * up during a run are bound through GeneratedParams. DropBelowMinimum comes last, since it needs
 * the loaded amounts.
 */
#include "statements/server/TdmServerVendorStatement.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ListParamWhere.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerVendorStatement)

namespace
{
// Needs the vendor under the alias PV, and A and Br from kAddressBranchJoins, so the two constants
// go together in each query.
const QString kVendorColumns = QStringLiteral(
    "PV.ProfileNo, PV.Name, PV.FirstName, PV.LastName, PV.CourtesyTitle, A.Address1, A.Address2, A.City, A.State, "
    "A.Zip, A.Country, PV.Other, PV.StmtRemarks, PV.UnappliedBalance, %PrimaryFaxSubSelect(PV, Profileno)% Fax, "
    "%PrimaryPhoneSubSelect(PV, Profileno)% Phone, %PrimaryEmailSubSelect(PV, Profileno)% Email, PV.InterfaceID, "
    "Br.Name BranchName, Br.Address BranchAddr, Br.CityStZip BranchCityStZip, Br.Misc1 BranchMisc1, A.AptSuite, "
    "PV.Misc1 ProfileMisc1");
// Both are left joins, so a vendor without an address or a branch setting still appears, with
// nulls. Taking the lowest address number keeps the vendor to one row: with addresses 12 and 40 of
// type 1, address 12 is used. The branch number is stored as text in setting 38, hence the cast.
const QString kAddressBranchJoins = QStringLiteral(
    " left join Address A on A.AddressNo=(select min(AI.Address_LinkNo) from AddrInstance AI where "
    "AI.Profile_LinkNo=PV.ProfileNo and AI.AddrType_LinkNo=1 and AI.Agency_LinkNo=PV.Agency_LinkNo)"
    " left join Branch Br on Br.Agency_LinkNo=PV.Agency_LinkNo and Br.BranchNo=(select cast(S38.FieldStrValue as "
    "integer) from Vesko_Settings S38 where S38.FieldNo=38 and S38.Agency_LinkNo=PV.Agency_LinkNo)");
// Appended straight to a vendor number column. Upper is applied to the parameter and not to the
// column, so a stored MarketingValue with small letters does not match.
const QString kGroupOf = QStringLiteral(
    " In (Select M.Profile_LinkNo From Marketing M Where M.MarketingType_LinkNo=1 And "
    "M.MarketingValue=Upper(:VendorGroupBatch) and M.Agency_LinkNo=:AgencyNo)");
// The queries share this key, so that bookings, vouchers and payments come under the same vendor.
const QString kMasterKey = QStringLiteral("ProfileNo");

// The lists passed here can hold an empty string, since VendorCondition returns one when no vendor
// is chosen; the joining has to pass over such entries.
QString And(const QStringList &Conditions)
{
    return SQLProcs::JoinConditions(Conditions, QStringLiteral("and"));
}

// Gives the nested rows of D's current record, so D must be positioned first. The cast is
// unchecked: Name has to be one of the child datasets.
TClientDataSet &Nested(TDataSet &D, const char *Name)
{
    return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}
} // namespace

void TdmServerVendorStatement::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Profile");
    FieldDefs.TableAlias = QStringLiteral("PV");
    FieldDefs.Flags.Include(tdfReadOnly);
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint)->Flags.Include(tffPKField);
    const std::pair<const char *, int> profileText[] = {{"Name", 80}, {"FirstName", 30}, {"LastName", 50},
        {"CourtesyTitle", 15}, {"Address1", 80}, {"Address2", 80}, {"AptSuite", 20}, {"City", 80}, {"State", 30},
        {"Zip", 12}, {"Country", 80}, {"Other", 128}, {"ProfileMisc1", 20}, {"Fax", 200}, {"Phone", 200},
        {"EMail", 200}, {"BranchName", 40}, {"StmtRemarks", 128}, {"BranchAddr", 50}, {"BranchCityStZip", 50},
        {"BranchMisc1", 20}};
    for (const auto &[name, size] : profileText)
        FieldDefs.AddString(QString::fromLatin1(name), size);
    FieldDefs.Add(QStringLiteral("UnappliedBalance"), ftCurrency);
    FieldDefs.AddString(QStringLiteral("InterfaceID"), 20);

    // The child names here must match the level names RunQuery passes and those DropBelowMinimum
    // opens.
    TVeskoFieldDefs &bookings = *FieldDefs.AddChild(QStringLiteral("InvoiceCDS"));
    bookings.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    bookings.Add(QStringLiteral("BookingNo"), ftLargeint);
    bookings.Add(QStringLiteral("IssueDate"), ftDateTime);
    bookings.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    bookings.AddString(QStringLiteral("InvoiceGroup"), 20);
    bookings.Add(QStringLiteral("Branch"), ftInteger);
    const std::pair<const char *, int> bookingText[] = {{"InvoiceType", 20}, {"ConfirmNo", 40},
        {"PassengerName", 80}, {"Itinerary", 80}, {"SubmitTo", 20}};
    for (const auto &[name, size] : bookingText)
        bookings.AddString(QString::fromLatin1(name), size);
    // These names are the column aliases of the booking query; B.RemitAmount, for one, is selected
    // as RemitAmt.
    for (const char *money : {"TotalFare", "CommAmt", "RemitAmt"})
        bookings.Add(QString::fromLatin1(money), ftCurrency);
    bookings.Add(QStringLiteral("DepartDate"), ftDateTime);
    bookings.Add(QStringLiteral("ReturnDate"), ftDateTime);
    bookings.AddString(QStringLiteral("Remarks"), 255);
    for (const char *money : {"GSTAmt", "ConvTotalFare", "ConvCommAmt", "ConvRemitAmt"})
        bookings.Add(QString::fromLatin1(money), ftCurrency);
    bookings.AddString(QStringLiteral("ConvCurrCode"), 20);
    bookings.Add(QStringLiteral("ConvFaceValue"), ftCurrency);
    bookings.Add(QStringLiteral("ConvGSTAmt"), ftCurrency);
    bookings.Add(QStringLiteral("TravelType"), ftInteger);
    bookings.Add(QStringLiteral("ARCNo"), ftInteger);
    bookings.Add(QStringLiteral("FaceValue"), ftCurrency);
    bookings.AddString(QStringLiteral("UDID"), 80);

    TVeskoFieldDefs &vouchers = *FieldDefs.AddChild(QStringLiteral("VoucherCDS"));
    vouchers.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    vouchers.Add(QStringLiteral("IssueDate"), ftDateTime);
    // Has the same name as in InvoiceCDS, which lets DropBelowMinimum add up both datasets with
    // one function.
    vouchers.Add(QStringLiteral("RemitAmt"), ftCurrency);
    vouchers.AddString(QStringLiteral("VoucherRemarks"), 255);

    TVeskoFieldDefs &payments = *FieldDefs.AddChild(QStringLiteral("PaymentCDS"));
    payments.Add(QStringLiteral("PaymentDate"), ftDateTime);
    payments.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    payments.AddString(QStringLiteral("CKCCNo"), 40);
    payments.Add(QStringLiteral("PayAmount"), ftCurrency);
    payments.AddString(QStringLiteral("PayRemarks"), 255);
}

void TdmServerVendorStatement::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddInteger(QStringLiteral("ReportType"));
    Params.AddLargeInt(QStringLiteral("VendorNo"));
    Params.AddDate(QStringLiteral("IssueDateFrom"));
    Params.AddDate(QStringLiteral("IssueDateTo"));
    Params.AddDate(QStringLiteral("LatestDepartDate"));
    Params.AddString(QStringLiteral("VendorGroupBatch"));
    Params.AddInteger(QStringLiteral("InvoiceType"));
    // Check-list values with their In (7) or Not In (8).
    for (const char *list : {"BranchList", "TravelTypeList", "SubmitToList"}) {
        // Each list gets a partner named after it, such as BranchListCompare, and the conditions
        // look it up by that name.
        Params.AddString(QString::fromLatin1(list));
        Params.AddInteger(QString::fromLatin1(list) + QStringLiteral("Compare"));
    }
    Params.AddString(QStringLiteral("PassengerName"));
    Params.AddString(QStringLiteral("InvoicePaymentGroup"));
    Params.AddInteger(QStringLiteral("PrintUDIDNo"));
    Params.AddInteger(QStringLiteral("SortBy"));
    // Null means no minimum. Zero is a real one: it drops vendors whose credit is larger than
    // their open items.
    Params.AddLargeInt(QStringLiteral("MinTotalOpen"));
}

bool TdmServerVendorStatement::DateGiven(const QString &Name)
{
    // The dialog sends 0 for an empty date.
    return !IsParamNull(Name) && GetParamAsDateTime(Name).date() > QDate(1899, 12, 30);
}

// Column lets the same choice serve bookings, payments and profiles. A vendor group wins over a
// single vendor, and a VendorNo below 1 counts as none. The empty result then means no limit on
// the vendor.
QString TdmServerVendorStatement::VendorCondition(const QString &Column)
{
    if (!GetParamAsString(QStringLiteral("VendorGroupBatch")).isEmpty())
        return Column + kGroupOf;
    if (!IsParamNull(QStringLiteral("VendorNo")) && GetParamAsLargeInt(QStringLiteral("VendorNo")) >= 1)
        return Column + QStringLiteral("=:VendorNo");
    return {};
}

QString TdmServerVendorStatement::ModuleConditions(bool OpenItems)
{
    WhereSQL.clear();
    // The group is tested on the profile and a single vendor on the booking. Both select the same
    // vendors, because PV is joined on B.Vendor_LinkNo.
    AddWhere(GetParamAsString(QStringLiteral("VendorGroupBatch")).isEmpty() ? VendorCondition(QStringLiteral("B.Vendor_LinkNo"))
                                                                             : VendorCondition(QStringLiteral("PV.ProfileNo")));
    AddWhere(QStringLiteral("PV.ProfileType_LinkCode='V'"));
    if (DateGiven(QStringLiteral("IssueDateFrom")))
        AddWhere(QStringLiteral("I.IssueDate>=:IssueDateFrom"));
    if (DateGiven(QStringLiteral("IssueDateTo")))
        AddWhere(QStringLiteral("I.IssueDate<=:IssueDateTo"));
    if (!GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
        AddWhere(QStringLiteral("I.InvoiceGroup=Upper(:InvoicePaymentGroup)"));
    // A booking without a departure date fails this comparison, so it is left out once a latest
    // date is given.
    if (DateGiven(QStringLiteral("LatestDepartDate")))
        AddWhere(QStringLiteral("B.DepartDate+0<=:LatestDepartDate"));
    ListParamWhere::Add(*this, QStringLiteral("I.Branch_LinkNo"), QStringLiteral("BranchList"),
                        QStringLiteral("BranchListCompare"), true);
    ListParamWhere::Add(*this, QStringLiteral("B.TravelType_LinkNo"), QStringLiteral("TravelTypeList"),
                        QStringLiteral("TravelTypeListCompare"), true);
    // The choice goes by the sign of the remittance, not by the invoice's type code: 1 keeps zero
    // and above, 2 keeps negative amounts, and other values set no limit.
    const int invoiceType = IsParamNull(QStringLiteral("InvoiceType")) ? 0 : GetParamAsInteger(QStringLiteral("InvoiceType"));
    if (invoiceType == 1)
        AddWhere(QStringLiteral("B.RemitAmount>=0"));
    else if (invoiceType == 2)
        AddWhere(QStringLiteral("B.RemitAmount<0"));
    // A null status passes neither test, as SQL comparisons with null are not true.
    AddWhere(OpenItems ? QStringLiteral("B.VendorPayStatus_LinkCode='O'")
                       : QStringLiteral("B.VendorPayStatus_LinkCode<>'V'"));
    const QString conditions = And(WhereSQL);
    // Emptied again so that these conditions do not reach a later user of the shared list.
    WhereSQL.clear();
    return conditions;
}

// The booking query runs for each report type; the type then decides between payments on one side
// and vouchers with unapplied balances on the other.
void TdmServerVendorStatement::RunQuery()
{
    PrepareQuery();
    // Must come before BoundInList and the payment dates add their values, or those of an earlier
    // run would stay bound.
    GeneratedParams.clear();
    // A missing report type is treated as skStatement, and so as an open-items report.
    const int kind = IsParamNull(QStringLiteral("ReportType")) ? skStatement : GetParamAsInteger(QStringLiteral("ReportType"));
    const bool openItems = kind == skStatement || kind == skStatementWide;
    const bool allowCancel =
        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    const bool udid = !IsParamNull(QStringLiteral("PrintUDIDNo")) && GetParamAsInteger(QStringLiteral("PrintUDIDNo")) >= 1;
    const QString module = ModuleConditions(openItems);

    // Submit-to codes bound; without a choice vendor vouchers are not bookings.
    QString submitTo = QStringLiteral("B.SubmitTo_LinkCode<>'V'");
    // An empty choice keeps the default above, which leaves 'V' to the voucher query, so a voucher
    // is not listed a second time among the bookings.
    const QVariantList codes = ListParamWhere::Values(QStringLiteral("SubmitToList"),
                                                      GetParamAsString(QStringLiteral("SubmitToList")));
    // A missing comparison is read as In; the list is reversed just for scNotIn.
    if (!codes.isEmpty())
        submitTo = ServerSQL::BoundInList(QStringLiteral("B.SubmitTo_LinkCode"), QStringLiteral("SUBMITTO_LV"), codes,
                                          !IsParamNull(QStringLiteral("SubmitToListCompare")) &&
                                              GetParamAsInteger(QStringLiteral("SubmitToListCompare")) == SQLProcs::scNotIn,
                                          GeneratedParams);
    const int sortBy = IsParamNull(QStringLiteral("SortBy")) ? 0 : GetParamAsInteger(QStringLiteral("SortBy"));
    const QString bookingFrom = QStringLiteral(
        " from Booking B left join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
        "left join Profile PV on PV.ProfileNo=B.Vendor_LinkNo");
    // The UDID number is tested in the join and not in the where clause, so a booking without that
    // UDID stays, with a null. When no number is asked for, the column is an empty string and the
    // join is left out.
    RunMasterDetailQuery(
        QStringLiteral("Select %1, I.InvoiceNo, B.BookingNo, I.IssueDate, I.InvoiceNumber, I.InvoiceGroup, "
                       "I.Branch_LinkNo Branch, I.InvoiceType_LinkCode InvoiceType, B.ConfirmNo, B.PassengerName, "
                       "B.Itinerary, B.SubmitTo_LinkCode SubmitTo, B.TotalFare, B.CommAmt, B.RemitAmount RemitAmt, "
                       "B.DepartDate, B.ReturnDate, B.VendorRemarks Remarks, B.GSTAmt, B.ConvTotalFare, B.ConvCommAmt, "
                       "B.ConvRemitAmt, B.ConvGSTAmt, B.ConvCurrCode, B.TravelType_LinkNo TravelType, I.ARC_LinkNo ARCNo, "
                       "B.FaceValue, B.ConvFaceValue, %2 UDID%3%4%5 where B.Agency_LinkNo=:AgencyNo and "
                       "I.Agency_LinkNo=:AgencyNo and PV.Agency_LinkNo=:AgencyNo and %6 and %7 Order By PV.ProfileNo%8")
            .arg(kVendorColumns, udid ? QStringLiteral("U.UDID") : QStringLiteral("''"), bookingFrom,
                 udid ? QStringLiteral(" left join UDIDS U on U.Booking_LinkNo=B.BookingNo and U.UDIDNo=:PrintUDIDNo")
                      : QString(),
                 kAddressBranchJoins, module, submitTo,
                 sortBy == 1 ? QStringLiteral(", B.DepartDate, I.IssueDate, I.InvoiceNumber")
                             : QStringLiteral(", B.ConfirmNo, I.IssueDate, I.InvoiceNumber")),
        kMasterKey, {QStringLiteral("InvoiceCDS")}, QString(), allowCancel, true);

    if (!openItems) {
        // Payments get their own conditions, as the branch, travel type, submit-to and departure
        // filters belong to bookings. The test for voided payments names null separately, because
        // null<>'Y' is not true and would drop payments with no mark.
        QStringList where{QStringLiteral("Pm.Agency_LinkNo=:AgencyNo")};
        if (DateGiven(QStringLiteral("IssueDateFrom")))
            where << QStringLiteral("Pm.PaymentDate>=:IssueDateFrom");
        // With 31 March as the last day the limit is before 1 April 00:00, so a payment at 18:30
        // on the 31st is included.
        if (DateGiven(QStringLiteral("IssueDateTo"))) {
            // Payments carry a time of day: the whole last day counts.
            GeneratedParams[QStringLiteral("ISSUEDATENEXT")] =
                QDateTime(GetParamAsDateTime(QStringLiteral("IssueDateTo")).date().addDays(1), QTime(0, 0));
            where << QStringLiteral("Pm.PaymentDate<:IssueDateNext");
        }
        where << VendorCondition(QStringLiteral("Pm.Profile_LinkNo")) << QStringLiteral("PV.ProfileType_LinkCode='V'");
        // One parameter serves both sides: it is matched with the payment's group here and with
        // the invoice's group in ModuleConditions.
        if (!GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
            where << QStringLiteral("Pm.PaymentGroup=Upper(:InvoicePaymentGroup)");
        where << QStringLiteral("(Pm.Voided is null or Pm.Voided<>'Y')");
        RunMasterDetailQuery(QStringLiteral("Select %1, Pm.PaymentDate, Pm.PayMethod_LinkNo, Pm.CKCCNo, "
                                            "Pm.EquivAmount PayAmount, Pm.Remarks PayRemarks from Payment Pm "
                                            "join Profile PV on PV.ProfileNo=Pm.Profile_LinkNo%2 where %3 "
                                            "Order By Pm.Profile_LinkNo, Pm.PaymentDate")
                                 .arg(kVendorColumns, kAddressBranchJoins, And(where)),
                             kMasterKey, {QStringLiteral("PaymentCDS")}, QString(), allowCancel, true);
    } else {
        // Reuses the booking filter, here always with the open status, but not the submit-to
        // choice, since vouchers are fixed to 'V'.
        RunMasterDetailQuery(QStringLiteral("Select %1, I.InvoiceNumber, I.IssueDate, B.RemitAmount RemitAmt, "
                                            "I.Remarks VoucherRemarks%2%3 where B.Agency_LinkNo=:AgencyNo and "
                                            "I.Agency_LinkNo=:AgencyNo and PV.Agency_LinkNo=:AgencyNo and %4 and "
                                            "B.RemitAmount<>0 and B.SubmitTo_LinkCode='V' and "
                                            "I.InvoiceType_LinkCode='V' Order By PV.ProfileNo, I.IssueDate")
                                 .arg(kVendorColumns, bookingFrom, kAddressBranchJoins, module),
                             kMasterKey, {QStringLiteral("VoucherCDS")}, QString(), allowCancel, true);
        // An unapplied balance has no branch or payment group, so vendors are not added on its
        // account when either is chosen. A list of blanks counts as no list. The issue dates do
        // not limit this query.
        const bool branchList = !GetParamAsString(QStringLiteral("BranchList")).trimmed().isEmpty();
        if (!branchList && GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
            RunMasterDetailQuery(QStringLiteral("Select %1 from Profile PV%2 where %3 Order By PV.ProfileNo")
                                     .arg(kVendorColumns, kAddressBranchJoins,
                                          And({QStringLiteral("PV.Agency_LinkNo=:AgencyNo"),
                                               QStringLiteral("PV.ProfileType_LinkCode='V'"),
                                               QStringLiteral("PV.UnappliedBalance<>0"),
                                               VendorCondition(QStringLiteral("PV.ProfileNo"))})),
                                 kMasterKey, {}, QString(), allowCancel, true);
    }
    // Waits until the queries are done, because a total taken earlier could miss vouchers or
    // balances.
    if (!IsParamNull(QStringLiteral("MinTotalOpen")))
        DropBelowMinimum(allowCancel);
    // The removal above leaves the dataset on some later row, so callers are put back at the
    // start.
    m_mainCDSQuery.First();
}

// Needs a non-null MinTotalOpen, which RunQuery checks. The total is bookings plus vouchers less
// the unapplied balance: 80000 + 5000 - 30000 = 55000, which a minimum of 60000 drops and one of
// 55000 keeps. For the payment reports no voucher rows are loaded, so that part is 0.
void TdmServerVendorStatement::DropBelowMinimum(bool AllowCancel)
{
    TClientDataSet &vendors = m_mainCDSQuery;
    const qint64 minimum = GetParamAsLargeInt(QStringLiteral("MinTotalOpen"));
    // Leaves Rows at its end, and gives 0 for an empty dataset.
    auto remitSum = [](TClientDataSet &Rows) {
        qint64 sum = 0;
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            sum += Rows.FieldByName(QStringLiteral("RemitAmt"))->AsCurrency();
        return sum;
    };
    // By position: deleting the last row moves back to the one before.
    for (int row = 1; row <= vendors.RecordCount();) {
        // Comes before the sums, because Nested reads the current vendor's rows. After a delete
        // the number stays: if row 2 of 3 goes, the former row 3 is looked at next as row 2.
        vendors.SetRecNo(row);
        if (AllowCancel)
            CheckCancelQuery(row);
        const qint64 total = remitSum(Nested(vendors, "InvoiceCDS")) + remitSum(Nested(vendors, "VoucherCDS")) -
                             vendors.FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency();
        if (total < minimum)
            vendors.Delete();
        else
            ++row;
    }
}
