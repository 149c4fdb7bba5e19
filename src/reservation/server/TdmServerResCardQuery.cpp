/*
 * Searches reservation cards with one select on ResCard R that joins only the tables its columns
 * and filters need. BeforeRunQuery first runs child queries on the change log, profiles and
 * activities and keeps their hits as lists of record numbers. RunQuery then runs the select over
 * these lists in chunks, with PrepareQuery building the SQL, and AfterRunQuery drops excluded
 * cards and fills the status columns. Column SQL, filters and joins are tied together by the
 * aliases R, RD, RR, RP, RPA and P, and parameters are found by name, so a renaming must reach all
 * of these places.
 */
#include "reservation/server/TdmServerResCardQuery.h"

#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerResCardQuery)

namespace {
// Totals the reservations of the card in row R whose ResConfStatus_LinkNo is 2. As a correlated
// subquery it needs no join and gives the same total on each row of a card. The +0 does not change
// the value; it turns the column into an expression, which commonly keeps an optimizer from using
// an index on it.
const QString kConfirmed = QStringLiteral(
    "(select %CoalesceSumZero(RCR.calctotalfare)% from RescardReservation RCR where   RCR.Rescard_LinkNo=R.ResCardNo and "
    "RCR.ResConfStatus_LinkNo+0=2)");
// Counts bookings through the card's reservations, whatever the status of the reservation. In SQL
// a NULL compared with <>'V' is not true, so a booking without a client pay status is left out
// along with the 'V' ones.
const QString kInvoiced = QStringLiteral(
    "(select %CoalesceSumZero(B.totalfare)% from RescardReservation RCR   join Booking B on B.Reservation_LinkNo = "
    "RCR.ReservationNo where RCR.rescard_linkno=R.ResCardNo and (B.ClientPayStatus_LinkCode<>'V'))");
// Min over no rows is NULL, so a card without a counted booking on an invoice has no date.
// PrepareQuery relies on this: it tests the same subquery for NULL to answer resCardInvoiced.
const QString kInvoicedDate = QStringLiteral(
    "(  select Min(I.IssueDate)   from RescardReservation RCR     join Booking B on B.Reservation_LinkNo = "
    "RCR.ReservationNo       join Invoice I on I.InvoiceNo=B.Invoice_LinkNo   where RCR.ResCard_LinkNo=R.ResCardNo "
    "and B.ClientPayStatus_LinkCode<>'V')");
} // namespace

// Couples each result column with its SQL and display name. The start of the name matters:
// PrepareQuery looks for pr_, prv_, rsv_, rpa_ and rc_destination among the selected columns to
// choose its joins. A new column that reads one of these tables must carry the matching prefix, or
// the select names an alias that was never joined.
void TdmServerResCardQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("resCardQuery"));
    FieldDefs.TableName = QStringLiteral("ResCard");
    FieldDefs.TableAlias = QStringLiteral("R");
    // A Size above zero makes a string column and leaves Type unused; without a size, Type
    // decides. A ftString column therefore has to be given its size, as tripTitle is with 30.
    auto add = [&](const QString &Name, TFieldType Type, const QString &Alias, const QString &SQL,
                   const QString &Display, qint32 Size = 0) {
        return Size > 0 ? FieldDefs.AddString(Name, Size, Alias, SQL, Display)
                        : FieldDefs.Add(Name, Type, Alias, SQL, Display);
    };
    // Card columns: "rc_x" reads R.X, displayed as "ResCard_X".
    auto card = [&](const QString &Name, const QString &Column, TFieldType Type, qint32 Size = 0,
                    const QString &SQL = QString()) {
        // A given SQL replaces the column, and Column is then not looked at. Only the first letter
        // of the name is raised: tripTitle gives rc_tripTitle, reads R.TripTitle and is shown as
        // ResCard_TripTitle. The name must not be empty, as its first character is read.
        return add(QStringLiteral("rc_") + Name, Type, QStringLiteral("R"),
                   SQL.isEmpty() ? QStringLiteral("R.") + Column : SQL,
                   QStringLiteral("ResCard_") + Name[0].toUpper() + Name.mid(1), Size);
    };
    // The card key has no rc_ prefix. RunQuery and AfterRunQuery pass this exact name when they
    // take excluded cards out of the result.
    FieldDefs.Add(QStringLiteral("resCardNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    add(QStringLiteral("rc_branch_LinkNo"), ftInteger, QStringLiteral("R"), QStringLiteral("R.Branch_LinkNo"),
        QStringLiteral("ResCard_Branch_LinkNo"));
    card(QStringLiteral("createDate"), QStringLiteral("CreateDate"), ftDateTime);
    card(QStringLiteral("tripStartDate"), QStringLiteral("TripStartDate"), ftDateTime);
    card(QStringLiteral("tripEndDate"), QStringLiteral("TripEndDate"), ftDateTime);
    card(QStringLiteral("tripTitle"), QStringLiteral("TripTitle"), ftString, 30);
    card(QStringLiteral("tripLocator"), QStringLiteral("TripLocator"), ftString, 20);
    card(QStringLiteral("groupName"), QStringLiteral("GroupName"), ftString, 128);
    card(QStringLiteral("destinationByRegion"), QStringLiteral("DestinationByRegion"), ftString, 30);
    card(QStringLiteral("tripSource"), QStringLiteral("TripSource"), ftString, 30);
    // PrepareQuery makes the select distinct as soon as reservations, destinations or providers
    // are joined. Many databases cannot compare memo values for that, so the memo columns carry a
    // second SQL that casts them to varchar.
    card(QStringLiteral("agentRemarks"), QStringLiteral("AgentRemarks"), ftMemo)->DistinctSQL =
        QStringLiteral("%DistinctVarCharCast(R.AgentRemarks)%");
    card(QStringLiteral("clientFeedback"), QStringLiteral("ClientFeedback"), ftMemo)->DistinctSQL =
        QStringLiteral("%DistinctVarCharCast(R.ClientFeedback)%");
    card(QStringLiteral("status"), QStringLiteral("Status"), ftInteger);
    card(QStringLiteral("resCycle"), QStringLiteral("ResCycle"), ftString, 30);
    // The client of a card is its Profile_LinkNo. The clientNo parameter filters on the same
    // column, and the P join is made on it.
    card(QStringLiteral("clientNo"), QStringLiteral("Profile_LinkNo"), ftLargeint);
    // The name is fetched by a subquery, so showing it does not bring in the join of P, which is
    // made for the pr_ columns and the profile filters.
    card(QStringLiteral("clientName"), QString(), ftString, 150,
         QStringLiteral("(Select Name From Profile Where ProfileNo=R.Profile_Linkno)"));
    add(QStringLiteral("rc_createAgent_LinkNo"), ftLargeint, QStringLiteral("R"), QStringLiteral("R.CreateAgent_LinkNo"),
        QStringLiteral("ResCard_CreateAgent_LinkNo"));
    add(QStringLiteral("rc_createAgent_Name"), ftString, QStringLiteral("R"),
        QStringLiteral("(Select Name From Profile Where ProfileNo=R.CreateAgent_Linkno)"),
        QStringLiteral("ResCard_CreateAgent_Name"), 150);
    card(QStringLiteral("confirmedTotal"), QString(), ftLargeint, 0, kConfirmed);
    card(QStringLiteral("invoicedTotal"), QString(), ftLargeint, 0, kInvoiced);
    // Goes below zero when the bookings add up to more than the confirmed reservations: 500
    // confirmed and 700 invoiced give -200. The invoiced part is not limited to
    // ResConfStatus_LinkNo 2, so bookings on other reservations of the card lower the balance too.
    card(QStringLiteral("balance"), QString(), ftLargeint, 0, kConfirmed + QLatin1Char('-') + kInvoiced);
    card(QStringLiteral("confirmedTotalComm"), QString(), ftLargeint, 0,
         QStringLiteral("(select %CoalesceSumZero(RCR.CalcTotalComm)% from RescardReservation RCR where   "
                        "RCR.Rescard_LinkNo=R.ResCardNo and RCR.ResConfStatus_LinkNo+0=2)"));
    card(QStringLiteral("billToAddress"), QStringLiteral("BillToAddress"), ftString, 256);
    card(QStringLiteral("shipToAddress"), QStringLiteral("ShipToAddress"), ftString, 256);
    card(QStringLiteral("useProfBillTo"), QStringLiteral("UseProfBillTo"), ftString, 1);
    card(QStringLiteral("useProfShipTo"), QStringLiteral("UseProfShipTo"), ftString, 1);
    // In spite of its rc_ name this column reads RD. Selecting it joins ResCardDestination, so a
    // card with three different destinations comes back as three rows.
    add(QStringLiteral("rc_destination"), ftString, QStringLiteral("RD"), QStringLiteral("RD.Destination"),
        QStringLiteral("ResCard_Destination"), 80);
    // The creation time (first argument true) and the update time (false) come from the change
    // log, within the modifyDate limits. Both columns are hidden: PrepareQuery adds them when a
    // modify date is given and a status column is selected, and AfterRunQuery works out the status
    // from them.
    FieldDefs.Add(QStringLiteral("rc_statusCreated"), ftDateTime, TVeskoFieldFlagsSet{tffHidden}, QStringLiteral("R"),
                  ServerSQL::ChangeLogTimeSQL(true, QStringLiteral("RESCARD"), QStringLiteral("R"), QStringLiteral("ResCardNo"),
                            QStringLiteral("modifyDateFrom"), QStringLiteral("modifyDateTo")));
    FieldDefs.Add(QStringLiteral("rc_statusUpdated"), ftDateTime, TVeskoFieldFlagsSet{tffHidden}, QStringLiteral("R"),
                  ServerSQL::ChangeLogTimeSQL(false, QStringLiteral("RESCARD"), QStringLiteral("R"), QStringLiteral("ResCardNo"),
                            QStringLiteral("modifyDateFrom"), QStringLiteral("modifyDateTo")));
    // This column and rc_modifyStatus have no SQL of their own. FillStatus fills them after the
    // run, and only when modifyDateFrom or modifyDateTo was given.
    FieldDefs.Add(QStringLiteral("rc_StatusDateTime"), ftDateTime, TVeskoFieldFlagsSet{tffCalculated})->DisplayName =
        QStringLiteral("ResCard_StatusDateTime");
    TVeskoFieldDef *status = FieldDefs.Add(QStringLiteral("rc_modifyStatus"), ftInteger, TVeskoFieldFlagsSet{tffCalculated});
    status->DisplayName = QStringLiteral("ResCard_ModifyStatus");
    status->Description = QStringLiteral("0 = Created, 1 = Modified");
    card(QStringLiteral("invoicedDate"), QString(), ftDate, 0, kInvoicedDate);

    // Client profile columns: "pr_x" reads P.<column>.
    auto profile = [&](const QString &Name, const QString &Column, TFieldType Type, qint32 Size = 0,
                       const QString &SQL = QString()) {
        add(QStringLiteral("pr_") + Name, Type, QStringLiteral("P"), SQL.isEmpty() ? QStringLiteral("P.") + Column : SQL,
            QStringLiteral("Profile_") + Name[0].toUpper() + Name.mid(1), Size);
    };
    profile(QStringLiteral("isActive"), QStringLiteral("IsActive"), ftString, 1);
    profile(QStringLiteral("profileNo"), QStringLiteral("ProfileNo"), ftLargeint);
    profile(QStringLiteral("profileType_LinkCode"), QStringLiteral("ProfileType_LinkCode"), ftString, 1);
    profile(QStringLiteral("name"), QStringLiteral("Name"), ftString, 150);
    profile(QStringLiteral("interfaceID"), QStringLiteral("InterfaceID"), ftString, 10);
    profile(QStringLiteral("firstName"), QStringLiteral("FirstName"), ftString, 50);
    profile(QStringLiteral("middleName"), QStringLiteral("MiddleInit"), ftString, 50);
    profile(QStringLiteral("lastName"), QStringLiteral("LastName"), ftString, 50);
    profile(QStringLiteral("courtesyTitle"), QStringLiteral("CourtesyTitle"), ftString, 15);
    profile(QStringLiteral("creationDate"), QStringLiteral("CreationDate"), ftDateTime);
    profile(QStringLiteral("createBy"), QStringLiteral("CreateBy"), ftString, 20);
    profile(QStringLiteral("webId"), QStringLiteral("WebID"), ftString, 128);
    // A web password is a secret: the column is kept for callers that list it, but reads empty.
    profile(QStringLiteral("webPassword"), QString(), ftString, 128, QStringLiteral("Cast(NULL as varchar(128))"));
    profile(QStringLiteral("additionalName"), QStringLiteral("AdditionalName"), ftString, 80);
    profile(QStringLiteral("modifyBy"), QStringLiteral("ModifyBy"), ftString, 20);
    profile(QStringLiteral("modifyDateTime"), QStringLiteral("ModifyDateTime"), ftDateTime);
    profile(QStringLiteral("primaryAgent_Name"), QString(), ftString, 150,
            QStringLiteral("(select Name from Profile PA where PA.ProfileNo=P.PrimaryAgent_LinkNo)"));
    profile(QStringLiteral("referredBy"), QStringLiteral("ReferredBy"), ftString, 30);
    profile(QStringLiteral("salutation"), QStringLiteral("Salutation"), ftString, 80);

    // Reservation columns: "rsv_x" reads RR.<column>.
    auto rsv = [&](const QString &Name, const QString &Column, TFieldType Type, qint32 Size = 0,
                   const QString &SQL = QString()) {
        // Selecting a rsv_ column joins the reservations, so a card then gives a row per
        // reservation instead of one row. The join is outer unless a filter makes it inner, and a
        // card without reservations then keeps one row with these columns null.
        add(QStringLiteral("rsv_") + Name, Type, QStringLiteral("RR"), SQL.isEmpty() ? QStringLiteral("RR.") + Column : SQL,
            QStringLiteral("Reservation_") + Name[0].toUpper() + Name.mid(1), Size);
    };
    rsv(QStringLiteral("reservationNo"), QStringLiteral("ReservationNo"), ftLargeint);
    rsv(QStringLiteral("calcTotalBase"), QStringLiteral("CalcTotalBase"), ftLargeint);
    rsv(QStringLiteral("calcTotalComm"), QStringLiteral("CalcTotalComm"), ftLargeint);
    rsv(QStringLiteral("calcTotalTax"), QStringLiteral("CalcTotalTax"), ftLargeint);
    rsv(QStringLiteral("calcTotalFare"), QStringLiteral("CalcTotalFare"), ftLargeint);
    rsv(QStringLiteral("resConfStatus_LinkNo"), QStringLiteral("ResConfStatus_LinkNo"), ftInteger);
    rsv(QStringLiteral("confirmationNumber"), QStringLiteral("ConfirmationNumber"), ftString, 20);
    rsv(QStringLiteral("travelCategory_LinkNo"), QStringLiteral("TravelCategory_LinkNo"), ftInteger);
    rsv(QStringLiteral("vendor"), QString(), ftString, 150,
        QStringLiteral("(select Name from Profile PV where PV.ProfileNo=RR.Vendor_LinkNo)"));
    rsv(QStringLiteral("resDate"), QStringLiteral("ResDate"), ftDateTime);
    rsv(QStringLiteral("depositDueDate"), QStringLiteral("DepositDueDate"), ftDateTime);
    rsv(QStringLiteral("finalPymntDueDate"), QStringLiteral("FinalPymntDueDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("rsv_statusCreated"), ftDateTime, TVeskoFieldFlagsSet{tffHidden}, QStringLiteral("RR"),
                  ServerSQL::ChangeLogTimeSQL(true, QStringLiteral("RESCARDRESERVATION"), QStringLiteral("RR"), QStringLiteral("ReservationNo"),
                            QStringLiteral("reservationModifyDateFrom"), QStringLiteral("reservationModifyDateTo")));
    // The capital S in rsv_StatusUpdated differs from rsv_statusCreated. PrepareQuery and
    // AfterRunQuery spell both names just as they stand here, so a change of case has to be made
    // in all three places.
    FieldDefs.Add(QStringLiteral("rsv_StatusUpdated"), ftDateTime, TVeskoFieldFlagsSet{tffHidden}, QStringLiteral("RR"),
                  ServerSQL::ChangeLogTimeSQL(false, QStringLiteral("RESCARDRESERVATION"), QStringLiteral("RR"),
                            QStringLiteral("ReservationNo"), QStringLiteral("reservationModifyDateFrom"),
                            QStringLiteral("reservationModifyDateTo")));
    FieldDefs.Add(QStringLiteral("rsv_StatusDateTime"), ftDateTime, TVeskoFieldFlagsSet{tffCalculated})->DisplayName =
        QStringLiteral("Reservation_StatusDateTime");
    status = FieldDefs.Add(QStringLiteral("rsv_modifyStatus"), ftInteger, TVeskoFieldFlagsSet{tffCalculated});
    status->DisplayName = QStringLiteral("Reservation_ModifyStatus");
    status->Description = QStringLiteral("0 = Created, 1 = Modified");
    // A plain Sum over no rows is NULL, so a reservation without counted bookings has no value
    // here rather than 0.
    rsv(QStringLiteral("invoicedCommission"), QString(), ftLargeint, 0,
        QStringLiteral("(   Select Sum(CommAmt) From Booking B   where B.Reservation_LinkNo=RR.ReservationNo and     "
                       "B.ClientPayStatus_LinkCode<>'V' )"));

    // RP hangs on the reservation and not on the card. Selecting a prv_ column therefore joins RR
    // as well and gives a row per provider.
    add(QStringLiteral("prv_providerNo"), ftLargeint, QStringLiteral("RP"), QStringLiteral("RP.ProviderNo"),
        QStringLiteral("Provider_ProviderNo"));
    // A base of 300 and a tax of 45 give 345. If either is NULL the sum is NULL too. The
    // SPAllocatedTotalFare range in PrepareQuery tests the same sum, so the two should change
    // together.
    add(QStringLiteral("prv_allocatedTotalFare"), ftLargeint, QStringLiteral("RP"), QStringLiteral("(RP.BASE + RP.TAX)"),
        QStringLiteral("Provider_AllocatedTotalFare"));
    add(QStringLiteral("prv_startDate"), ftDateTime, QStringLiteral("RP"), QStringLiteral("RP.StartDate"),
        QStringLiteral("Provider_StartDate"));
    add(QStringLiteral("prv_endDate"), ftDateTime, QStringLiteral("RP"), QStringLiteral("RP.EndDate"),
        QStringLiteral("Provider_EndDate"));
    add(QStringLiteral("prv_name"), ftString, QStringLiteral("RP"), QStringLiteral("RP.ServiceProviderName"),
        QStringLiteral("Provider_Name"), 150);
    add(QStringLiteral("prv_travelCategory_LinkNo"), ftInteger, QStringLiteral("RP"),
        QStringLiteral("RP.TravelCategory_LinkNo"), QStringLiteral("Provider_TravelCategory_LinkNo"));
    add(QStringLiteral("rpa_passname"), ftString, QStringLiteral("RPA"), QStringLiteral("RPA.PassName"),
        QStringLiteral("ResCardPassenger_PassengerName"), 150);
    // Works from the inside out: the lowest sortno of the card, then the lowest rescardpassengerno
    // that has it, then the name. With travelers 11 (sortno 2), 12 (sortno 1) and 13 (sortno 1),
    // the lowest sortno is 1 and traveler 12 is taken. The second step keeps the subquery to a
    // single row when sortno repeats. Without travelers the name is NULL.
    add(QStringLiteral("rc_leadPassname"), ftString, QStringLiteral("R"),
        QStringLiteral("(   select passname from rescardpassengers   where rescardpassengerno=     (       select "
                       "min(rescardpassengerno) from rescardpassengers where rescard_linkno=r.rescardno and sortno=      "
                       "   (           select min(sortno) from rescardpassengers where rescard_linkno=r.rescardno         "
                       ")     ) )"),
        QStringLiteral("ResCardPassenger_LeadPassengerName"), 150);
    // Picks the reservation's traveler in the same way, then follows rescardpassenger_linkno to
    // the card's traveler, who holds the name. Within this subquery rp means resrvtnpassengers and
    // hides the provider alias RP of the outer select.
    add(QStringLiteral("rsv_leadPassname"), ftString, QStringLiteral("RR"),
        QStringLiteral("(   select     (       select passname from rescardpassengers where "
                       "rescardpassengerno=rp.rescardpassenger_linkno     )   from resrvtnpassengers rp   where "
                       "rp.resrvtnpassengerno=     (        select min(resrvtnpassengerno) from resrvtnpassengers where "
                       "reservation_linkno=rr.reservationno and sortno=       (         select min(sortno) from "
                       "resrvtnpassengers where reservation_linkno=rr.reservationno       )     ) )"),
        QStringLiteral("Reservation_LeadPassengerName"), 150);
}

// Defines the criteria that PrepareQuery, SetHistory and RunQueryJSON look up by their text names.
// With NoChildDefs the profile and activity children are not created here; BeforeRunQuery tests
// the profile child for null before it uses it.
void TdmServerResCardQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    // One call makes both ends of a range: tripStartDate becomes tripStartDateFrom and
    // tripStartDateTo. The filters ask for these names with the same two endings; ints and larges
    // work alike.
    auto dates = [&](const QString &Name) {
        Params.AddDate(Name + QStringLiteral("From"));
        Params.AddDate(Name + QStringLiteral("To"));
    };
    auto ints = [&](const QString &Name) {
        Params.AddInteger(Name + QStringLiteral("From"));
        Params.AddInteger(Name + QStringLiteral("To"));
    };
    auto larges = [&](const QString &Name) {
        Params.AddLargeInt(Name + QStringLiteral("From"));
        Params.AddLargeInt(Name + QStringLiteral("To"));
    };
    Params.AddLargeInt(QStringLiteral("clientNo"));
    dates(QStringLiteral("tripStartDate"));
    dates(QStringLiteral("tripEndDate"));
    dates(QStringLiteral("depositDueDate"));
    dates(QStringLiteral("finalPayDate"));
    larges(QStringLiteral("resCardNo"));
    Params.AddString(QStringLiteral("travelerName"));
    Params.AddLargeInt(QStringLiteral("createAgentNo"));
    Params.AddString(QStringLiteral("status"));
    // Says how the resCycle list is to be compared, with "1" as its default. PrepareQuery hands
    // both parameters to AddListParamWhere together.
    Params.AddStringCompare(QStringLiteral("resCycleCombo"), QStringLiteral("1"));
    Params.AddString(QStringLiteral("resCycle"), true);
    for (const char *n : {"marketingSource", "tripName", "group"})
        Params.AddString(QString::fromLatin1(n));
    Params.AddInteger(QStringLiteral("region"));
    Params.AddString(QStringLiteral("destination"));
    Params.AddString(QStringLiteral("locator"));
    Params.AddString(QStringLiteral("activities"));
    Params.AddInteger(QStringLiteral("branch"));
    larges(QStringLiteral("confirmedTotalFare"));
    larges(QStringLiteral("confirmedTotalComm"));
    Params.AddString(QStringLiteral("modifyAction"), true);
    dates(QStringLiteral("modifyDate"));
    Params.AddString(QStringLiteral("modifyBy"));
    Params.AddBoolean(QStringLiteral("profileIsActive"));
    Params.AddLargeInt(QStringLiteral("profilePrimaryAgent"));
    // Makes 36 parameters: two families, nine pairs each, a field number and its value. The loop
    // in PrepareQuery runs over the same 1 to 9, so the two limits must change together.
    for (const char *family : {"resCard", "reservation"})
        for (int i = 1; i <= 9; ++i) {
            Params.AddInteger(QStringLiteral("%1MoreFieldNo%2").arg(QLatin1String(family)).arg(i));
            Params.AddString(QStringLiteral("%1MoreFieldValue%2").arg(QLatin1String(family)).arg(i));
        }
    Params.AddBoolean(QStringLiteral("resCardInvoiced"));
    dates(QStringLiteral("reservationInvoiceIssueDate"));
    Params.AddBoolean(QStringLiteral("reservationInvoiced"));
    Params.AddBoolean(QStringLiteral("reservationPulledFromInventory"));
    Params.AddInteger(QStringLiteral("reservationTravelCategory"));
    Params.AddLargeInt(QStringLiteral("reservationVendor"));
    dates(QStringLiteral("reservationDate"));
    dates(QStringLiteral("reservationDepositDueDate"));
    dates(QStringLiteral("reservationFinalPymntDueDate"));
    for (const char *n : {"reservationConfirmationNumber", "reservationLocator", "reservationPromoID",
                          "reservationGroupRateCode", "reservationGroupID", "reservationSourceOfBooking"})
        Params.AddString(QString::fromLatin1(n));
    Params.AddLargeInt(QStringLiteral("reservationHomeHost_LinkNo"));
    Params.AddInteger(QStringLiteral("reservationBookingStatus"));
    Params.AddString(QStringLiteral("reservationStatus"));
    Params.AddString(QStringLiteral("reservationInvoiceOutOfQMP"));
    ints(QStringLiteral("reservationDuration"));
    ints(QStringLiteral("reservationNoOfUnits"));
    ints(QStringLiteral("reservationNoOfPax"));
    Params.AddString(QStringLiteral("reservationInternationalInd"));
    larges(QStringLiteral("reservationTotalFare"));
    larges(QStringLiteral("reservationTotalComm"));
    Params.AddString(QStringLiteral("reservationModifyAction"), true);
    dates(QStringLiteral("reservationModifyDate"));
    Params.AddString(QStringLiteral("reservationModifyBy"));
    Params.AddInteger(QStringLiteral("SPTravelCategory"));
    dates(QStringLiteral("SPStartDate"));
    dates(QStringLiteral("SPEndDate"));
    for (const char *n : {"SPDepartCityCode", "SPDepartCityName", "SPArriveCityCode", "SPArriveCityName", "SPAirlineCode",
                          "SPServiceProviderCode", "SPServiceProviderName", "SPCategory", "SPDescription", "SPDeck",
                          "SPCabinRoom", "SPDining"})
        Params.AddString(QString::fromLatin1(n));
    Params.AddBoolean(QStringLiteral("SPSmoking"));
    larges(QStringLiteral("SPAllocatedTotalFare"));
    larges(QStringLiteral("SPAllocatedTotalComm"));
    // The activity query is created twice because each copy holds its own criteria: the first
    // narrows the result to the cards it finds, the second takes the cards it finds out.
    if (!NoChildDefs) {
        m_profileQuery = CreateChildQuery(QStringLiteral("TdmServerQMProfileQuery"));
        m_activityQuery = CreateChildQuery(QStringLiteral("TdmServerActivityQuery"));
        m_activityQueryExclude = CreateChildQuery(QStringLiteral("TdmServerActivityQuery"));
        for (auto [child, name] : {std::pair{m_profileQuery.get(), "profileQuery"},
                                   {m_activityQuery.get(), "activityQuery"},
                                   {m_activityQueryExclude.get(), "activityQueryExclude"}}) {
            // A child that was not created is passed over, and its group of parameters is then
            // absent.
            if (!child)
                continue;
            child->GenerateParams(true);
            // The name given here is the one BeforeRunQuery and RunQueryJSON use to reach the
            // child's criteria, so it has to be the same in all three.
            Params.AddChild(QString::fromLatin1(name), &child->ParamDefs());
        }
    }
    // The history filters are there in every case, hidden.
    m_resCardHistory = CreateChildQuery(QStringLiteral("TdmServerHistory"));
    m_reservationHistory = CreateChildQuery(QStringLiteral("TdmServerHistory"));
    for (auto [child, name] : {std::pair{m_resCardHistory.get(), "ResCardHistory"},
                               {m_reservationHistory.get(), "ReservationHistory"}}) {
        if (!child)
            continue;
        child->GenerateParams(true);
        // Callers do not fill these groups themselves. They give the modifyDate, modifyBy and
        // modifyAction criteria, which SetHistory copies into the child.
        Params.AddChild(QString::fromLatin1(name), &child->ParamDefs())->Flags.Include(tpfHidden);
    }
}

// Returns the condition as text instead of adding it, so that a caller can also put it inside an
// exists subquery. An empty text means there is nothing to restrict, which a caller that builds a
// larger condition around it must test for.
QString TdmServerResCardQuery::DateRange(const QString &Column, const QString &From, const QString &To)
{
    TSQLParamMap values;
    values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
    return SQLProcs::DateRangeWhere(Column, values, From, To, false, DatabaseDM().DBType());
}

// True when the search has to be held to the agents the user may see, which applies to AppType
// 2000 with ViewOwnResCardsOnly set. When createAgentNo names an allowed agent, its own filter is
// narrow enough and the rule is not needed. When it names another agent, both conditions are
// added: agent 7 with only 3 and 5 allowed finds no card.
bool TdmServerResCardQuery::OwnCardsRule()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() != 2000 || !dm.QMUserPermissions().ViewOwnResCardsOnly)
        return false;
    return !Has(QStringLiteral("createAgentNo")) ||
           !dm.QMUserPermissions().IsAgentInAllowedAgents(int(GetParamAsLargeInt(QStringLiteral("createAgentNo"))));
}

// Collects the filters before it writes the from clause, because a filter may need a table that no
// selected column reads. The selected columns give the first set of joins, each filter that was
// really added switches on its own, and only then are the joins put together.
QString TdmServerResCardQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    // The join flags are members and still hold the values of the last preparation, so they are
    // all set afresh here. Otherwise a filter of an earlier search would leave its join in this
    // one.
    ProfileJoin = IsColumnSelected(QStringLiteral("pr_"));
    ProviderJoin = IsColumnSelected(QStringLiteral("prv_"));
    ReservationJoin = IsColumnSelected(QStringLiteral("rsv_")) || ProviderJoin;
    DestinationJoin = IsColumnSelected(QStringLiteral("rc_destination"));
    PassengerJoin = IsColumnSelected(QStringLiteral("rpa_"));
    // The joins start as outer ones, so a card without reservations or destinations stays in the
    // result. A filter that such a card cannot meet makes the join inner further down.
    ReservationInner = DestinationInner = false;
    // The filter call is the argument, so it runs before the flag is looked at. Written as
    // ReservationJoin || AddParamWhere(...), the filter would be skipped whenever the join was
    // already on. The |= used for ProfileJoin evaluates its right side in the same way.
    auto rsv = [&](bool Added) { ReservationJoin = ReservationJoin || Added; };
    auto prv = [&](bool Added) { ProviderJoin = ProviderJoin || Added; };

    AddWhere(QStringLiteral("R.Agency_LinkNo=:AgencyNo"));
    ProfileJoin |= AddYNParamWhere(QStringLiteral("P.IsActive"), QStringLiteral("profileIsActive"));
    ProfileJoin |= AddParamWhere(QStringLiteral("P.PrimaryAgent_LinkNo"), QStringLiteral("profilePrimaryAgent"), 1);
    if (OwnCardsRule()) {
        // The allowed agents are numbers, bound as values; none allowed matches no card.
        const QVariantList agents = AllowedAgents();
        AddWhere(agents.isEmpty() ? QStringLiteral("1=0")
                                  : ServerSQL::BoundValueList(QStringLiteral("R.CreateAgent_LinkNo"),
                                                              QStringLiteral("AGENTS_OWN"), agents, GeneratedParams));
    }
    AddParamWhere(QStringLiteral("R.ResCardNo"), QStringLiteral("RecNo"), 1);
    AddParamWhere(QStringLiteral("R.Profile_LinkNo"), QStringLiteral("clientNo"), 1);
    AddWhere(DateRange(QStringLiteral("R.TripStartDate"), QStringLiteral("tripStartDateFrom"), QStringLiteral("tripStartDateTo")));
    AddWhere(DateRange(QStringLiteral("R.TripEndDate"), QStringLiteral("tripEndDateFrom"), QStringLiteral("tripEndDateTo")));
    // Both due dates are tested in one exists, so a single reservation has to meet both. A card
    // whose first reservation matches the deposit range and whose second matches the payment range
    // is not found. RR is local to this subquery and does not call for the reservation join.
    QStringList due;
    for (const QString &d : {DateRange(QStringLiteral("RR.DepositDueDate"), QStringLiteral("depositDueDateFrom"),
                                       QStringLiteral("depositDueDateTo")),
                             DateRange(QStringLiteral("RR.FinalPymntDueDate"), QStringLiteral("finalPayDateFrom"),
                                       QStringLiteral("finalPayDateTo"))})
        if (!d.isEmpty())
            due << d;
    if (!due.isEmpty())
        AddWhere(QStringLiteral("Exists (select * from ResCardReservation RR where RR.ResCard_LinkNo = R.ResCardNo and %1)")
                     .arg(due.join(QStringLiteral(" and "))));
    // The exists keeps a card to one row even when several of its travelers match, which a join on
    // the travelers would not.
    if (HasText(QStringLiteral("travelerName")))
        AddWhere(QStringLiteral("Exists (Select * from ResCardPassengers where ResCard_LinkNo=R.ResCardNo and %1)")
                     .arg(BuildStringCompareSQL(QStringLiteral("PassName"), QStringLiteral("travelerName"), false, true,
                                                false, SQLProcs::scEqual)));
    AddParamWhere(QStringLiteral("R.CreateAgent_LinkNo"), QStringLiteral("createAgentNo"), 1);
    AddParamWhere(QStringLiteral("R.Status"), QStringLiteral("status"), 0);
    AddParamWhere(QStringLiteral("R.Region_LinkNo"), QStringLiteral("region"), 1);
    AddParamWhere(QStringLiteral("R.Branch_LinkNo"), QStringLiteral("branch"), 0);
    AddListParamWhere(QStringLiteral("R.ResCycle"), QStringLiteral("resCycle"), QStringLiteral("resCycleCombo"), false, true,
                      false);
    Equals(QStringLiteral("R.TripSource"), QStringLiteral("marketingSource"));
    Equals(QStringLiteral("R.TripTitle"), QStringLiteral("tripName"));
    Equals(QStringLiteral("R.GroupName"), QStringLiteral("group"));
    Equals(QStringLiteral("R.TripLocator"), QStringLiteral("locator"), true);
    // The condition reads RD, so the table must be joined even when rc_destination is not
    // selected. The join can be inner, as only a card with a destination can match.
    if (Equals(QStringLiteral("RD.Destination"), QStringLiteral("destination")))
        DestinationJoin = DestinationInner = true;
    // The amount column takes the place of %1. A card without reservations has a sum of NULL and
    // not 0.
    const QString sum = QStringLiteral("(select sum(%1) from rescardreservation where rescard_linkno=r.rescardno)");
    AddIntRangeParamWhere(sum.arg(QStringLiteral("CalcTotalFare")), QStringLiteral("confirmedTotalFareFrom"),
                          QStringLiteral("confirmedTotalFareTo"));
    AddIntRangeParamWhere(sum.arg(QStringLiteral("CalcTotalComm")), QStringLiteral("confirmedTotalCommFrom"),
                          QStringLiteral("confirmedTotalCommTo"));
    // Each user-defined field searches the category its number gives.
    for (int i = 1; i <= 9; ++i) {
        // A missing number, or one not above zero, skips the pair even when a value is given. For
        // i = 3 the category is bound as :resCardMoreFieldNo3 and FieldValue is compared with
        // resCardMoreFieldValue3. Each pair gets its own exists, so a card must meet all the pairs
        // given. Both texts go into one arg call, which fills %1 and %2 in a single pass and
        // leaves any percent sign within them alone.
        const QString cardNo = QStringLiteral("resCardMoreFieldNo%1").arg(i);
        if (Has(cardNo) && GetParamAsInteger(cardNo) > 0)
            AddWhere(QStringLiteral("Exists (Select * from ResCardMoreField where ResCard_LinkNo=R.ResCardNo and "
                                    "ResCardMoreFieldCat_LinkNo=:%1 and %2)")
                         .arg(cardNo, BuildStringCompareSQL(QStringLiteral("FieldValue"),
                                                            QStringLiteral("resCardMoreFieldValue%1").arg(i), false, true,
                                                            false, SQLProcs::scEqual)));
        // Unlike the card's fields, this exists reads RR.ReservationNo of the outer select, so
        // adding it has to switch on the reservation join.
        const QString resNo = QStringLiteral("reservationMoreFieldNo%1").arg(i);
        if (Has(resNo) && GetParamAsInteger(resNo) > 0)
            rsv(AddWhere(QStringLiteral("Exists (Select * from ResCardMoreField where Reservation_LinkNo=RR.ReservationNo "
                                        "and ResCardMoreFieldCat_LinkNo=:%1 and %2)")
                             .arg(resNo, BuildStringCompareSQL(QStringLiteral("FieldValue"),
                                                               QStringLiteral("reservationMoreFieldValue%1").arg(i), false,
                                                               true, false, SQLProcs::scEqual))));
    }
    // The join is left outer here. With the value false, a card without reservations matches as
    // well, since its RR columns are null, unless another filter makes the join inner.
    if (Has(QStringLiteral("reservationPulledFromInventory"))) {
        AddWhere(GetParamAsBoolean(QStringLiteral("reservationPulledFromInventory"))
                     ? QStringLiteral("RR.InventoryInstance_LinkNo is not NULL")
                     : QStringLiteral("RR.InventoryInstance_LinkNo is NULL"));
        ReservationJoin = ProviderJoin = true;
    }
    // Looks at the card as a whole: one counted booking with an invoice date is enough for true.
    // The subquery depends on R alone, so no join is needed.
    if (Has(QStringLiteral("resCardInvoiced")))
        AddWhere(kInvoicedDate + (GetParamAsBoolean(QStringLiteral("resCardInvoiced")) ? QStringLiteral(" is not NULL")
                                                                                       : QStringLiteral(" is NULL")));
    // Puts the record numbers found by BeforeRunQuery into the select, a chunk at a time as
    // RunQuery repeats the query. Profile and card numbers are tested on R itself; the reservation
    // numbers need RR, and only a card with a reservation can match them.
    Profiles.AddNextChunkWhere(*this, QStringLiteral("R.Profile_LinkNo"));
    Cards.AddWhere(*this, QStringLiteral("R.ResCardNo"));
    if (Reservations.AddNextChunkWhere(*this, QStringLiteral("RR.ReservationNo")))
        ReservationJoin = ReservationInner = true;
    // Each pair couples a column of RR with its parameter. A further criterion of this kind takes
    // one more pair here and its definition in AddParamDefs.
    for (auto [column, param] :
         {std::pair{"RR.ConfirmationNumber", "reservationConfirmationNumber"}, {"RR.RecordLocator", "reservationLocator"},
          {"RR.PromoID", "reservationPromoID"}, {"RR.GroupRateCode", "reservationGroupRateCode"},
          {"RR.GroupID", "reservationGroupID"}, {"RR.SourceOfBooking", "reservationSourceOfBooking"},
          {"RR.InvoiceOutOfQMP", "reservationInvoiceOutOfQMP"}, {"RR.Inter_LinkCode", "reservationInternationalInd"},
          {"RR.Status", "reservationStatus"}})
        rsv(Equals(QString::fromLatin1(column), QString::fromLatin1(param)));
    rsv(AddParamWhere(QStringLiteral("RR.ResConfStatus_LinkNo"), QStringLiteral("reservationBookingStatus"), 1));
    rsv(AddParamWhere(QStringLiteral("RR.TravelCategory_LinkNo"), QStringLiteral("reservationTravelCategory"), 1));
    rsv(AddParamWhere(QStringLiteral("RR.Vendor_LinkNo"), QStringLiteral("reservationVendor"), 1));
    rsv(AddParamWhere(QStringLiteral("RR.HomeHost_LinkNo"), QStringLiteral("reservationHomeHost_LinkNo"), 1));
    rsv(AddDateRangeParamWhere(QStringLiteral("RR.ResDate"), QStringLiteral("reservationDateFrom"),
                               QStringLiteral("reservationDateTo")));
    // Stricter than kInvoiced: a booking counts only when neither its client status nor its vendor
    // status is 'V'.
    const QString booked = QStringLiteral(
        "B.Reservation_LinkNo=RR.ReservationNo and B.ClientPayStatus_LinkCode<>'V' and B.VendorPayStatus_LinkCode<>'V'");
    bool invoicing = false;
    // The issue dates go before reservationInvoiced, which is looked at only when the two dates
    // are not both given. With just one end of the range, the issue date is not filtered at all.
    if (Has(QStringLiteral("reservationInvoiceIssueDateFrom")) && Has(QStringLiteral("reservationInvoiceIssueDateTo"))) {
        const QString issued = DateRange(QStringLiteral("I.IssueDate"), QStringLiteral("reservationInvoiceIssueDateFrom"),
                                         QStringLiteral("reservationInvoiceIssueDateTo"));
        if (!issued.isEmpty())
            invoicing = AddWhere(QStringLiteral("exists (Select * from Booking B Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo "
                                                "Where %1 And I.Agency_LinkNo=RR.Agency_LinkNo And %2)")
                                     .arg(issued, booked));
    } else if (Has(QStringLiteral("reservationInvoiced"))) {
        invoicing = AddWhere((GetParamAsBoolean(QStringLiteral("reservationInvoiced")) ? QStringLiteral("exists")
                                                                                         : QStringLiteral("not exists")) +
                             QStringLiteral(" (select * from Booking B where ") + booked + QLatin1Char(')'));
    }
    // Both conditions read RR.ReservationNo from the outer select. The inner join matters most for
    // "not exists", which would otherwise hold for a card without reservations too, as no booking
    // can match its null number.
    if (invoicing)
        ReservationJoin = ReservationInner = true;
    rsv(AddDateRangeParamWhere(QStringLiteral("RR.DepositDueDate"), QStringLiteral("reservationDepositDueDateFrom"),
                               QStringLiteral("reservationDepositDueDateTo")));
    rsv(AddDateRangeParamWhere(QStringLiteral("RR.FinalPymntDueDate"), QStringLiteral("reservationFinalPymntDueDateFrom"),
                               QStringLiteral("reservationFinalPymntDueDateTo")));
    // The parameter names are completed here: reservationTotalFare gives reservationTotalFareFrom
    // and reservationTotalFareTo, both tested on RR.CalcTotalFare.
    for (auto [column, param] : {std::pair{"RR.Duration", "reservationDuration"}, {"RR.NoOfUnits", "reservationNoOfUnits"},
                                 {"RR.NoOfPax", "reservationNoOfPax"}, {"RR.CalcTotalFare", "reservationTotalFare"},
                                 {"RR.CalcTotalComm", "reservationTotalComm"}})
        rsv(AddIntRangeParamWhere(QString::fromLatin1(column), QLatin1String(param) + QLatin1String("From"),
                                  QLatin1String(param) + QLatin1String("To")));
    prv(AddParamWhere(QStringLiteral("RP.TravelCategory_LinkNo"), QStringLiteral("SPTravelCategory"), 1));
    prv(AddDateRangeParamWhere(QStringLiteral("RP.StartDate"), QStringLiteral("SPStartDateFrom"), QStringLiteral("SPStartDateTo")));
    prv(AddDateRangeParamWhere(QStringLiteral("RP.EndDate"), QStringLiteral("SPEndDateFrom"), QStringLiteral("SPEndDateTo")));
    // A code wins over its name.
    for (const char *city : {"Depart", "Arrive"}) {
        // For Depart, a filled SPDepartCityCode is compared with RP.DepartCityCode and
        // SPDepartCityName is then ignored; only without a code is the name compared with
        // RP.DepartCityName.
        const QString code = QStringLiteral("SP%1CityCode").arg(QLatin1String(city));
        if (HasText(code))
            prv(AddOperatorParamWhere(QStringLiteral("RP.%1CityCode").arg(QLatin1String(city)), code, QStringLiteral("="),
                                      false));
        else
            prv(Equals(QStringLiteral("RP.%1CityName").arg(QLatin1String(city)),
                       QStringLiteral("SP%1CityName").arg(QLatin1String(city))));
    }
    prv(Equals(QStringLiteral("RP.AirlineCode"), QStringLiteral("SPAirlineCode")));
    // Again the code goes first. The name is matched from its beginning, so "Grand" also finds
    // "Grand Hotel", while the city names above go through Equals.
    if (HasText(QStringLiteral("SPServiceProviderCode")))
        prv(Equals(QStringLiteral("RP.ServiceProviderCode"), QStringLiteral("SPServiceProviderCode")));
    else
        prv(AddStringCompareWhere(QStringLiteral("RP.ServiceProviderName"), QStringLiteral("SPServiceProviderName"), false,
                                  true, false, SQLProcs::scStartingWith));
    for (auto [column, param] : {std::pair{"RP.Category", "SPCategory"}, {"RP.Description", "SPDescription"},
                                 {"RP.ShipDeck", "SPDeck"}, {"RP.CabinRoom", "SPCabinRoom"}, {"RP.Dining", "SPDining"}})
        prv(Equals(QString::fromLatin1(column), QString::fromLatin1(param)));
    // The flag is stored as 'T' or 'F'. A provider row where it is NULL matches neither choice.
    if (Has(QStringLiteral("SPSmoking")))
        prv(AddWhere(GetParamAsBoolean(QStringLiteral("SPSmoking")) ? QStringLiteral("RP.Smoking='T'")
                                                                    : QStringLiteral("RP.Smoking='F'")));
    prv(AddIntRangeParamWhere(QStringLiteral("RP.Base+RP.Tax"), QStringLiteral("SPAllocatedTotalFareFrom"),
                              QStringLiteral("SPAllocatedTotalFareTo")));
    prv(AddIntRangeParamWhere(QStringLiteral("RP.Commission"), QStringLiteral("SPAllocatedTotalCommFrom"),
                              QStringLiteral("SPAllocatedTotalCommTo")));
    AddBranchRestrictionWhere(QStringLiteral("R.Branch_LinkNo"));

    QString from = QStringLiteral("ResCard R ");
    if (DestinationJoin) {
        from += SQLProcs::JoinClause(QStringLiteral("ResCardDestination"), QStringLiteral("RD"),
                                     QStringLiteral("RD.ResCard_LinkNo=R.ResCardNo"), DestinationInner);
        // The condition goes into the where clause, so with an outer join it would drop the cards
        // that have no destination. It is added only when the join is inner and such cards are
        // gone anyway. The same holds for RR below.
        if (DestinationInner)
            AddWhere(QStringLiteral("RD.Agency_LinkNo=:AgencyNo"));
    }
    // A provider filter sets ProviderJoin alone, yet RP is joined on RR.ReservationNo. RR must
    // therefore be joined whenever RP is, and stand before it in the from clause.
    if (ReservationJoin || ProviderJoin) {
        from += SQLProcs::JoinClause(QStringLiteral("resCardReservation"), QStringLiteral("RR"),
                                     QStringLiteral("RR.ResCard_LinkNo=R.ResCardNo"), ReservationInner);
        if (ReservationInner)
            AddWhere(QStringLiteral("RR.Agency_LinkNo=:AgencyNo"));
    }
    // A filter on the primary agent can only match a card that has a profile, so the join is inner
    // then. Otherwise a card without a client profile keeps its row, with the pr_ columns null.
    if (ProfileJoin)
        from += SQLProcs::JoinClause(QStringLiteral("Profile"), QStringLiteral("P"), QStringLiteral("P.ProfileNo=R.Profile_LinkNo"),
                                     Has(QStringLiteral("profilePrimaryAgent")));
    if (ProviderJoin)
        from += SQLProcs::JoinClause(QStringLiteral("ResCardProvider"), QStringLiteral("RP"),
                                     QStringLiteral("RP.Reservation_LinkNo=RR.ReservationNo"), false);
    if (PassengerJoin)
        from += SQLProcs::JoinClause(QStringLiteral("ResCardPassengers"), QStringLiteral("RPA"),
                                     QStringLiteral("RPA.ResCard_LinkNo=R.ResCardNo"), false);
    // The hidden change times are read only when they can be used, that is with a modify date
    // given and a status column selected. Cards and reservations are decided separately, each by
    // its own dates.
    const bool cardDates = Has(QStringLiteral("modifyDateFrom")) || Has(QStringLiteral("modifyDateTo"));
    const bool rsvDates = Has(QStringLiteral("reservationModifyDateFrom")) || Has(QStringLiteral("reservationModifyDateTo"));
    QStringList hidden;
    if (cardDates && (IsColumnSelected(QStringLiteral("rc_modifyStatus")) || IsColumnSelected(QStringLiteral("rc_StatusDateTime"))))
        hidden << QStringLiteral("rc_statusCreated,rc_statusUpdated");
    if (rsvDates &&
        (IsColumnSelected(QStringLiteral("rsv_modifyStatus")) || IsColumnSelected(QStringLiteral("rsv_StatusDateTime"))))
        hidden << QStringLiteral("rsv_statusCreated,rsv_StatusUpdated");
    if (!hidden.isEmpty()) {
        // The names are added after the column lists were first consulted, so the lists are loaded
        // again to let GenerateSelectSQL take the hidden columns in.
        AddIncludeColumns(hidden.join(QLatin1Char(',')));
        LoadColumnLists();
    }
    // These joins can repeat a card, and distinct folds rows that are equal in all selected
    // columns. The passenger join alone does not switch it on, so two travelers of the same name
    // stay two rows.
    Distinct = ReservationJoin || DestinationJoin || ProviderJoin;
    SetSelectDistinct(Distinct);
    // Reads the setting back, so that the member also records a distinct that was asked for apart
    // from the joins.
    Distinct = Distinct || SelectDistinct();
    QString SQL;
    GenerateSelectSQL(from, &WhereSQL, SQL);
    return SQL;
}

// The history child searches the change log of TableName when any of the
// Prefix change criteria (ModifyDateFrom, ModifyDateTo, ModifyBy) is given.
void TdmServerResCardQuery::SetHistory(TdmServerBaseQuery *History, const QString &TableName, const QString &Prefix)
{
    if (!History)
        return;
    // Clearing comes before the test for criteria. A search without change criteria thus leaves
    // the child empty instead of holding the dates and user of the search before.
    History->ParamDefs().ResetValues(true);
    auto name = [&](const char *Suffix) {
        // Builds the parameter name in the spelling of AddParamDefs. With the prefix "reservation"
        // it is reservationModifyDateFrom; with an empty prefix the first letter is lowered and it
        // becomes modifyDateFrom.
        const QString n = Prefix + QLatin1String(Suffix);
        return Prefix.isEmpty() ? n.left(1).toLower() + n.mid(1) : n;
    };
    const QString from = name("ModifyDateFrom"), to = name("ModifyDateTo"), by = name("ModifyBy"),
                  action = name("ModifyAction");
    // An action on its own does not start a search of the log; it only refines one that has a date
    // or a user.
    if (!Has(from) && !Has(to) && !Has(by))
        return;
    TParams &h = History->ParamDefs().Params;
    // The table name keeps the record numbers of other logged tables out. It is spelled as in the
    // ChangeLogTimeSQL calls of the field definitions.
    h.ParamByName(QStringLiteral("tableName")).SetValue(TableName);
    if (Has(from))
        h.ParamByName(QStringLiteral("timeStampFrom")).SetValue(ParamValue(from));
    if (Has(to))
        h.ParamByName(QStringLiteral("timeStampTo")).SetValue(ParamValue(to));
    if (Has(by))
        h.ParamByName(QStringLiteral("userID")).SetValue(GetParamAsString(by));
    // Without a chosen action both creations and updates count, given as a comma-separated list.
    h.ParamByName(QStringLiteral("logAction"))
        .SetValue(HasText(action) ? GetParamAsString(action) : QStringLiteral("Create,Update"));
}

// Prepares the lists that PrepareQuery filters by. The history criteria are set and the old lists
// cleared before any child runs. A false from any step ends the search at once, and the lists not
// yet reached are then empty rather than left from an earlier run.
bool TdmServerResCardQuery::BeforeRunQuery()
{
    SetHistory(m_resCardHistory.get(), QStringLiteral("RESCARD"), QString());
    SetHistory(m_reservationHistory.get(), QStringLiteral("RESCARDRESERVATION"), QStringLiteral("reservation"));
    Profiles.Clear();
    Reservations.Clear();
    Cards.Clear();
    if (!TdmServerBaseQuery::BeforeRunQuery())
        return false;
    // The history returns the numbers of the changed records. For RESCARDRESERVATION these are
    // reservation numbers, which is why they are later compared with RR.ReservationNo.
    if (m_reservationHistory && !FilterRecNosByChildQuery(*m_reservationHistory, QStringLiteral("ReservationHistory"),
                                                          Reservations.List, QStringLiteral("recno")))
        return false;
    if (m_profileQuery && !FilterRecNosByChildQuery(*m_profileQuery, QStringLiteral("profileQuery"), Profiles.List,
                                                    QStringLiteral("profileNo")))
        return false;
    // Card numbers: the changed cards, narrowed by the activities' cards.
    return Cards.Apply(*this,
                       {{m_resCardHistory.get(), QStringLiteral("ResCardHistory"), QStringLiteral("recno")},
                        {m_activityQuery.get(), QStringLiteral("activityQuery"), QStringLiteral("rc_resCardNo")}},
                       {{m_activityQueryExclude.get(), QStringLiteral("activityQueryExclude"), QStringLiteral("rc_resCardNo")}});
}

// Hands the base query over as a function, so that it can be repeated for the chunks of the
// profile, card and reservation lists. The cards to exclude are not a chunk list of this run; they
// go along as a separate argument with the key column that identifies them.
void TdmServerResCardQuery::RunQuery()
{
    TRecNoChunkRuns::RunNested(*this, {&Profiles, &Cards.Include, &Reservations}, [this] { TdmServerBaseQuery::RunQuery(); },
                               QString(), Cards.AfterRunExclusion(), QStringLiteral("resCardNo"));
}

// Fills the calculated columns from the hidden times: the prefix rc leads to rc_modifyStatus and
// rc_StatusDateTime. The date test matches the one in PrepareQuery, since without a date the time
// columns were not put into the select. A search by modifyBy alone therefore gets no status.
void TdmServerResCardQuery::FillStatus(const QString &Prefix, const QString &Created, const QString &Updated,
                                       const QString &DateFrom, const QString &DateTo)
{
    if (Has(DateFrom) || Has(DateTo))
        FillModifyStatus(Created, Updated, Prefix + QStringLiteral("_modifyStatus"), Prefix + QStringLiteral("_StatusDateTime"));
}

void TdmServerResCardQuery::AfterRunQuery()
{
    TdmServerBaseQuery::AfterRunQuery();
    // Excluded cards go first, so that no status is worked out for rows that do not stay.
    Cards.RemoveExcludedRows(MainCDSQuery(), QStringLiteral("resCardNo"));
    FillStatus(QStringLiteral("rc"), QStringLiteral("rc_statusCreated"), QStringLiteral("rc_statusUpdated"),
               QStringLiteral("modifyDateFrom"), QStringLiteral("modifyDateTo"));
    FillStatus(QStringLiteral("rsv"), QStringLiteral("rsv_statusCreated"), QStringLiteral("rsv_StatusUpdated"),
               QStringLiteral("reservationModifyDateFrom"), QStringLiteral("reservationModifyDateTo"));
}

// Works out whether the JSON has to go by way of a dataset. That is so when the caller asks for
// it, when a modify status column is selected, as FillStatus fills it after the run, or when a
// criterion needs the record numbers of a child query.
void TdmServerResCardQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    // Card and reservation numbers of an earlier run would otherwise still be added as filters
    // when the select is prepared.
    Cards.Clear();
    Reservations.Clear();
    bool dataset = Inherited || IsColumnSelected(QStringLiteral("rc_modifyStatus")) ||
                   IsColumnSelected(QStringLiteral("rsv_modifyStatus"));
    // Once true the flag stays true. These are the criteria that SetHistory passes to the log
    // search; a new one there has to be listed here as well, as does a new child query in the loop
    // below.
    for (const char *n : {"modifyDateFrom", "modifyDateTo", "modifyBy", "reservationModifyDateFrom",
                          "reservationModifyDateTo", "reservationModifyBy"})
        dataset = dataset || Has(QString::fromLatin1(n));
    for (const char *n : {"profileQuery", "activityQuery", "activityQueryExclude"})
        dataset = dataset || ParamHasChildValues(QString::fromLatin1(n));
    TdmServerBaseQuery::RunQueryJSON(dataset, JSON);
}
