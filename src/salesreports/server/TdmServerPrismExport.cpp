/*
 * Exports invoices with their bookings, and under each booking its segments and UDIDs. The field
 * definitions double as the select list, so their SQL expressions lean on the table aliases that
 * PrepareQuery joins. PrepareQuery builds two statements over the same conditions, returning the
 * main one and leaving the other in UDIDSQL, so it has to run before RunQuery can use either.
 * RunQuery loads invoices, bookings and segments with the first and adds the UDIDs to the loaded
 * rows with the second. Card numbers are decrypted last, and only when the caller asked for them
 * unmasked.
 */
#include "salesreports/server/TdmServerPrismExport.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPrismExport)

namespace {
// The same names serve as child datasets in the field definitions, as levels of the select list
// and as detail names for the master-detail load, so they have to agree in all three.
const QString kBooking = QStringLiteral("BookingQuery");
const QString kSegment = QStringLiteral("SegmentQuery");
const QString kUDID = QStringLiteral("UDIDQuery");
} // namespace

// The third argument is the alias a column comes from and the fourth its SQL where it differs from
// the plain column. A new alias here needs a matching join in PrepareQuery.
void TdmServerPrismExport::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Invoice");
    FieldDefs.TableAlias = QStringLiteral("I");
    const QString I = QStringLiteral("I"), CP = QStringLiteral("CP"), AC = QStringLiteral("AC");
    // The loads in RunQuery tell one invoice from the next by this number, as the joins repeat the
    // invoice for each booking and segment.
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint, I)->Flags.Include(tffPKField);
    FieldDefs.AddString(QStringLiteral("ARC_LinkNo"), 8, I, QStringLiteral("cast(I.ARC_LinkNo as varchar(11))"));
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger, I);
    // A subselect and not a join, so an invoice whose branch is not found stays in the export with
    // a null name.
    FieldDefs.AddString(QStringLiteral("BranchName"), 80, I,
                        QStringLiteral("(select Br.Name from Branch Br where Br.BranchNo=I.Branch_LinkNo and "
                                       "Br.Agency_LinkNo=I.Agency_LinkNo)"));
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint, I);
    FieldDefs.AddString(QStringLiteral("InvoiceType_LinkCode"), 1, I);
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime, I);
    FieldDefs.AddString(QStringLiteral("RecordLocator"), 6, I, QStringLiteral("cast(I.RecordLocator as varchar(20))"));
    FieldDefs.Add(QStringLiteral("PNRCreationDate"), ftDateTime, I);
    FieldDefs.Add(QStringLiteral("Client_LinkNo"), ftLargeint, I);
    FieldDefs.AddString(QStringLiteral("ClientID"), 10, CP, QStringLiteral("CP.InterfaceID"));
    FieldDefs.AddString(QStringLiteral("ClientName"), 150, CP, QStringLiteral("CP.Name"));
    FieldDefs.AddString(QStringLiteral("ClientAddress"), 80, AC, QStringLiteral("AC.Address1"));
    FieldDefs.AddString(QStringLiteral("ClientCity"), 50, AC, QStringLiteral("AC.City"));
    FieldDefs.AddString(QStringLiteral("ClientState"), 20, AC, QStringLiteral("AC.State"));
    FieldDefs.AddString(QStringLiteral("ClientZip"), 20, AC, QStringLiteral("AC.Zip"));
    // The text between percent signs is a macro taking a table alias and its key column; it has to
    // be expanded before the database can run the statement.
    FieldDefs.AddString(QStringLiteral("ClientPhone"), 80, CP, QStringLiteral("%PRIMARYPHONESUBSELECT(CP, ProfileNo)%"));
    FieldDefs.AddString(QStringLiteral("ClientOther"), 80, CP, QStringLiteral("CP.Other"));
    // The queries here bring no value for the two refund fields. The cast gives the bare null a
    // column type that fits the field.
    FieldDefs.Add(QStringLiteral("RefundInvoiceNumber"), ftLargeint, I, QStringLiteral("cast(null as bigint)"));
    FieldDefs.Add(QStringLiteral("RefundIssueDate"), ftDateTime, I, QStringLiteral("cast(null as timestamp)"));

    TVeskoFieldDefs &b = *FieldDefs.AddChild(kBooking);
    b.TableName = QStringLiteral("Booking");
    b.TableAlias = QStringLiteral("B");
    const QString B = QStringLiteral("B"), VP = QStringLiteral("VP"), AV = QStringLiteral("AV"),
                  AP = QStringLiteral("AP"), P = QStringLiteral("P");
    b.Add(QStringLiteral("BookingNo"), ftLargeint, B)->Flags.Include(tffPKField);
    b.AddString(QStringLiteral("StartingTicketNo"), 10, B);
    b.AddString(QStringLiteral("EndingTicketNo"), 10, B);
    b.Add(QStringLiteral("TotalFare"), ftLargeint, B);
    // Each part is coalesced, since one null would make the whole sum null: 500, null, 120 and
    // null give 620.
    b.Add(QStringLiteral("TotalTaxAmt"), ftLargeint, B,
          QStringLiteral("(coalesce(B.Tax1Amt,0)+coalesce(B.Tax2Amt,0)+coalesce(B.Tax3Amt,0)+coalesce(B.Tax4Amt,0))"));
    b.Add(QStringLiteral("CommAmt"), ftLargeint, B);
    b.AddString(QStringLiteral("ValidAL"), 2, B, QStringLiteral("cast(B.ValidAL as varchar(3))"));
    b.AddString(QStringLiteral("PassengerName"), 80, B);
    b.AddString(QStringLiteral("TourCode"), 25, B);
    b.AddString(QStringLiteral("ClientPayStatus_LinkCode"), 1, B);
    b.AddString(QStringLiteral("ClientPaidByCC"), 1, B);
    b.Add(QStringLiteral("HighFare"), ftLargeint, B);
    b.Add(QStringLiteral("LowFare"), ftLargeint, B);
    b.AddString(QStringLiteral("FareCode"), 10, B);
    b.AddString(QStringLiteral("OrigTicketNo"), 10, B);
    b.AddString(QStringLiteral("ClientRemarks"), 512, B, QStringLiteral("cast(B.ClientRemarks as varchar(1024))"));
    b.AddString(QStringLiteral("ConfirmNo"), 40, B);
    b.AddString(QStringLiteral("SubmitTo_LinkCode"), 1, B);
    b.Add(QStringLiteral("NumberInParty"), ftInteger, B);
    b.Add(QStringLiteral("NumberOfDays"), ftInteger, B, QStringLiteral("B.CalcNumOfDays"));
    b.Add(QStringLiteral("NumberOfRooms"), ftInteger, B);
    b.Add(QStringLiteral("DailyRate"), ftLargeint, B, QStringLiteral("B.CalcDailyRate"));
    b.AddString(QStringLiteral("CarDesc"), 40, B);
    b.Add(QStringLiteral("DepartDate"), ftDateTime, B);
    b.Add(QStringLiteral("ReturnDate"), ftDateTime, B);
    b.AddString(QStringLiteral("VendorID"), 10, VP, QStringLiteral("VP.InterfaceID"));
    b.AddString(QStringLiteral("Itinerary"), 80, B, QStringLiteral("cast(B.Itinerary as varchar(85))"));
    b.AddString(QStringLiteral("VendorName"), 80, VP, QStringLiteral("VP.Name"));
    b.AddString(QStringLiteral("VendorAddress"), 80, AV, QStringLiteral("AV.Address1"));
    b.AddString(QStringLiteral("VendorCity"), 50, AV, QStringLiteral("AV.City"));
    b.AddString(QStringLiteral("VendorState"), 20, AV, QStringLiteral("AV.State"));
    b.AddString(QStringLiteral("VendorZip"), 20, AV, QStringLiteral("AV.Zip"));
    b.AddString(QStringLiteral("VendorPhone"), 80, VP, QStringLiteral("%PRIMARYPHONESUBSELECT(VP, ProfileNo)%"));
    b.AddString(QStringLiteral("VendorFax"), 80, VP, QStringLiteral("%PRIMARYFAXSUBSELECT(VP, ProfileNo)%"));
    // The category belongs to the booking's travel type, so it is null when that type is not
    // found.
    b.Add(QStringLiteral("TravelCategoryNo"), ftInteger, QStringLiteral("TT"), QStringLiteral("TT.TravelCategory_LinkNo"));
    b.AddString(QStringLiteral("AgentID"), 10, AP, QStringLiteral("AP.InterfaceID"));
    b.AddString(QStringLiteral("AgentName"), 80, AP, QStringLiteral("AP.Name"));
    b.Add(QStringLiteral("PaymentNo"), ftLargeint, P, QStringLiteral("P.PaymentNo"));
    b.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger, P, QStringLiteral("P.PayMethod_LinkNo"));
    // The card type is looked up from the leading digits of the payment's number, in the
    // CCNo_Lookup join. That join appends '00' to the number so that an empty one still leaves
    // digits for the cast to integer.
    b.AddString(QStringLiteral("CCCode"), 2, QStringLiteral("T"), QStringLiteral("cast(T.Code as varchar(10))"));
    // DecryptCardNumbers reads this flag and goes on only when it is exactly N.
    b.AddString(QStringLiteral("CCDataMasked"), 1, P, QStringLiteral("P.CCDataMasked"));
    b.AddString(QStringLiteral("CKCCNo"), 40, P, QStringLiteral("P.CkCCNo"));
    b.Add(QStringLiteral("CKCCNoEncrypt"), ftBlob, P, QStringLiteral("P.CkCCNoEncrypt"));
    // Null from the query. DecryptCardNumbers fills it for the bookings that qualify when unmasked
    // numbers were asked for; otherwise it stays null.
    b.AddString(QStringLiteral("CKCCNoDecrypt"), 40, P, QStringLiteral("cast(null as varchar(40))"));
    b.Add(QStringLiteral("RefundInvoiceNumber"), ftLargeint, B, QStringLiteral("cast(null as bigint)"));
    b.Add(QStringLiteral("RefundIssueDate"), ftDateTime, B, QStringLiteral("cast(null as timestamp)"));
    b.Add(QStringLiteral("AirlineNo"), ftInteger, VP, QStringLiteral("VP.AirlineNo"));
    b.Add(QStringLiteral("ValidatingAirlineNo"), ftInteger, B, QStringLiteral("cast(null as integer)"));
    b.AddString(QStringLiteral("ValidatingAirlineId"), 10, B, QStringLiteral("cast(null as varchar(10))"));
    b.Add(QStringLiteral("Vendor_LinkNo"), ftLargeint, B);
    b.AddString(QStringLiteral("IntlInd"), 1, B, QStringLiteral("B.Inter_LinkCode"));
    b.Add(QStringLiteral("IndexNo"), ftInteger, B);

    TVeskoFieldDefs &s = *b.AddChild(kSegment);
    s.TableName = QStringLiteral("Segments");
    s.TableAlias = QStringLiteral("S");
    const QString S = QStringLiteral("S");
    s.Add(QStringLiteral("SegmentNo"), ftLargeint, S)->Flags.Include(tffPKField);
    // Renamed because the booking has an IndexNo too, and both columns stand in the same select
    // list.
    s.Add(QStringLiteral("SegmentIndexNo"), ftInteger, S, QStringLiteral("S.IndexNo"));
    s.AddString(QStringLiteral("DepartCity"), 3, S);
    s.AddString(QStringLiteral("ArriveCity"), 3, S);
    s.AddString(QStringLiteral("Airline"), 2, S, QStringLiteral("cast(S.Airline as varchar(3))"));
    s.AddString(QStringLiteral("FareBasis"), 15, S);
    s.AddString(QStringLiteral("FlightNo"), 4, S, QStringLiteral("cast(S.FlightNo as varchar(11))"));
    s.Add(QStringLiteral("DepartDateTime"), ftDateTime, S);
    s.Add(QStringLiteral("ArriveDateTime"), ftDateTime, S);
    s.AddString(QStringLiteral("Connection"), 1, S);
    s.Add(QStringLiteral("Fare"), ftLargeint, S);
    s.AddString(QStringLiteral("ClassOfSvc"), 2, S);
    s.AddString(QStringLiteral("TicketDesig"), 25, S);

    // These fields are left out of the main select list and loaded by UDIDSQL. Joined there beside
    // the segments they would multiply: a booking with 3 segments and 4 UDIDs would come back as
    // 12 rows instead of 3 and 4.
    TVeskoFieldDefs &u = *b.AddChild(kUDID);
    u.TableName = QStringLiteral("UDIDS");
    u.TableAlias = QStringLiteral("U");
    u.Add(QStringLiteral("UDIDNo"), ftInteger, QStringLiteral("U"));
    u.AddString(QStringLiteral("UDID"), 80, QStringLiteral("U"), QStringLiteral("cast(U.UDID as varchar(128))"));
}

// Some filters outrank others: a client or vendor number goes before its group, and a single
// branch before the branch list.
void TdmServerPrismExport::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
    Params.AddLargeInt(QStringLiteral("ClientNo"));
    Params.AddString(QStringLiteral("ClientGroup"));
    Params.AddLargeInt(QStringLiteral("VendorNo"));
    Params.AddString(QStringLiteral("VendorGroup"));
    Params.AddInteger(QStringLiteral("BranchNo"));
    // Branch numbers, each bound; never SQL text.
    Params.AddString(QStringLiteral("BranchList"), true);
    // The three UDID parameters work together: the number picks which UDID to test, the value is
    // what it is compared with, and the last turns the test round when it is 2. Without a number
    // above zero the other two have no effect.
    Params.AddInteger(QStringLiteral("UDIDNo"));
    Params.AddString(QStringLiteral("UDIDVal"));
    Params.AddInteger(QStringLiteral("InclExclUDID"));
    // Left null, this means masked; full numbers need an explicit false.
    Params.AddBoolean(QStringLiteral("MaskCC"));
    // Does not touch the queries; it is written to the log with each decrypted number.
    Params.AddString(QStringLiteral("ExportName"));
}

// Checks the card rights before building anything, then collects the conditions and puts them into
// both statements. Besides its return value it leaves UDIDSQL and m_udidJoin set for RunQuery.
QString TdmServerPrismExport::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    const bool masked = IsParamNull(QStringLiteral("MaskCC")) || GetParamAsBoolean(QStringLiteral("MaskCC"));
    if (!masked) {
        // Full numbers leave the server only for a user holding both card rights.
        const TKDVUserPermissions &rights = DatabaseDM().KDVUserPermissions();
        if (!rights.EnableViewFullCCNo || !rights.EnableCCReportGenerator)
            throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    }
    AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
    TSQLParamMap dates;
    // A missing date is handed on as a null value, so the range can tell it from a real day.
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")})
        dates.Set(n, IsParamNull(n) ? QVariant() : QVariant(GetParamAsDateTime(n)));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("I.IssueDate"), dates, QStringLiteral("FromDate"),
                                      QStringLiteral("ToDate"), true, DatabaseDM().DBType()));
    // The <> tests also drop rows whose status is null, as a comparison with null is not true in
    // SQL.
    AddWhere(QStringLiteral("I.PayStatus_LinkCode<>'V'"));
    AddWhere(QStringLiteral("I.InvoiceType_LinkCode in ('S','R')"));
    // Bookings are joined with an inner join, so an invoice none of whose bookings pass the
    // conditions disappears altogether.
    AddWhere(QStringLiteral("B.ClientPayStatus_LinkCode<>'V'"));
    // Limits a profile column to the members of a marketing group. Only the parameter's name goes
    // into the text, its value being bound. The parameter is upper-cased but the stored value is
    // not, so a group matches only if it is stored in upper case.
    auto group = [](const QString &Column, const QString &Param) {
        return Column + QStringLiteral(" in (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 And "
                                       "MarketingValue=Upper(:%1) and Agency_LinkNo=:AgencyNo)")
                            .arg(Param);
    };
    // A number of zero or less counts as no client, and then the group is tried.
    if (!IsParamNull(QStringLiteral("ClientNo")) && GetParamAsLargeInt(QStringLiteral("ClientNo")) > 0)
        AddWhere(QStringLiteral("I.Client_LinkNo=:ClientNo"));
    else if (!GetParamAsString(QStringLiteral("ClientGroup")).isEmpty())
        AddWhere(group(QStringLiteral("I.Client_LinkNo"), QStringLiteral("ClientGroup")));
    // The vendor is tested on the booking, so an invoice shows only its bookings with that vendor
    // and not its others.
    if (!IsParamNull(QStringLiteral("VendorNo")) && GetParamAsLargeInt(QStringLiteral("VendorNo")) > 0)
        AddWhere(QStringLiteral("B.Vendor_LinkNo=:VendorNo"));
    else if (!GetParamAsString(QStringLiteral("VendorGroup")).isEmpty())
        AddWhere(group(QStringLiteral("B.Vendor_LinkNo"), QStringLiteral("VendorGroup")));
    // Emptied on each call, or a run without a UDID filter would keep the join of the run before.
    m_udidJoin.clear();
    if (!IsParamNull(QStringLiteral("UDIDNo")) && GetParamAsInteger(QStringLiteral("UDIDNo")) > 0) {
        // U1 serves the filter alone, and the UDIDs that are exported come through U. The left
        // join keeps bookings that lack this UDID, which the exclude test below needs.
        m_udidJoin = QStringLiteral(" Left Join UDIDS U1 on U1.Booking_LinkNo=B.BookingNo and U1.UDIDNo=:UDIDNo and "
                                    "U1.Agency_LinkNo=B.Agency_LinkNo ");
        const bool exclude = !IsParamNull(QStringLiteral("InclExclUDID")) &&
                             GetParamAsInteger(QStringLiteral("InclExclUDID")) == 2;
        // Asked to exclude "abc" for UDID 12, a booking holding ABC is dropped, while one holding
        // XYZ and one without UDID 12 stay. The null test is what keeps the latter, since <> alone
        // is not true for null. When including, that booking drops out by itself.
        AddWhere(exclude ? QStringLiteral("(Upper(U1.UDID)<>Upper(:UDIDVal) or U1.UDID is null)")
                         : QStringLiteral("Upper(U1.UDID)=Upper(:UDIDVal)"));
    }
    // Unlike the client and vendor numbers, any value that is not null counts here, zero included,
    // and the list is then ignored.
    if (!IsParamNull(QStringLiteral("BranchNo")))
        AddOperatorParamWhere(QStringLiteral("I.Branch_LinkNo"), QStringLiteral("BranchNo"), QStringLiteral("="), false);
    else if (!GetParamAsString(QStringLiteral("BranchList")).trimmed().isEmpty()) {
        int count = 0;
        QString set;
        GetListParamAsSQLSet(QStringLiteral("BranchList"), count, set, true);
        AddWhere(QStringLiteral("I.Branch_LinkNo in ") + set);
    }
    // Comes on top of whichever branches were asked for, so it applies even when no branch
    // parameter is given.
    AddBranchRestrictionWhere(QStringLiteral("I.Branch_LinkNo"));
    // The same text closes both statements, so a condition may name only I, B and U1, the aliases
    // present in both. One on S or CP, for instance, would break the UDID statement.
    const QString where = SQLProcs::WhereClause(WhereSQL);
    // Carries InvoiceNo and BookingNo only so that each UDID finds its place among the rows
    // already loaded. The inner join leaves out bookings that have no UDID numbered 99 or below.
    UDIDSQL = QStringLiteral("select I.InvoiceNo, B.BookingNo, U.UDIDNo, cast(U.UDID as varchar(128)) UDID from Invoice I "
                             "join Booking B on B.Invoice_LinkNo=I.InvoiceNo and B.Agency_LinkNo=I.Agency_LinkNo "
                             "join UDIDS U on U.Booking_LinkNo=B.BookingNo and U.UDIDNo+0<=99 and "
                             "U.Agency_LinkNo=B.Agency_LinkNo ") +
              m_udidJoin + where;
    auto columns = [&](const QString &Level, const TVeskoFieldDefs &Defs) {
        return TVeskoFieldDefs::GenerateFieldList(Defs, Level, true);
    };
    // Segments are a child of the booking, so their columns are generated from the booking's
    // definitions and not from the invoice's. The three lists are then put in by a single arg
    // call, which does not scan inserted text again, so the percent signs of the macros in them
    // come through unchanged.
    TVeskoFieldDefs &bookings = *VeskoFieldDefs().FindField(kBooking)->ChildDefs();
    // Every join keeps to the invoice's agency; the agent is the booking's
    // first inside agent and the payment its first client-side detail's.
    return QStringLiteral(
               "select %1, %2, %3 from Invoice I join Booking B on B.Invoice_LinkNo=I.InvoiceNo and "
               "B.Agency_LinkNo=I.Agency_LinkNo left join Segments S on S.Booking_LinkNo=B.BookingNo and "
               "S.Agency_LinkNo=B.Agency_LinkNo left join TravelType TT on TT.TravelTypeNo=B.TravelType_LinkNo and "
               "TT.Agency_LinkNo=B.Agency_LinkNo left join Profile CP on CP.ProfileNo=I.Client_LinkNo and "
               "CP.Agency_LinkNo=I.Agency_LinkNo left join AddrInstance AIC on AIC.Profile_LinkNo=CP.ProfileNo and "
               "AIC.AddrType_LinkNo=1 and AIC.Agency_LinkNo=I.Agency_LinkNo left join Address AC on "
               "AC.AddressNo=AIC.Address_LinkNo and AC.Agency_LinkNo=I.Agency_LinkNo left join Profile VP on "
               "VP.ProfileNo=B.Vendor_LinkNo and VP.Agency_LinkNo=B.Agency_LinkNo left join AddrInstance AIV on "
               "AIV.Profile_LinkNo=VP.ProfileNo and AIV.AddrType_LinkNo=1 and AIV.Agency_LinkNo=B.Agency_LinkNo "
               "left join Address AV on AV.AddressNo=AIV.Address_LinkNo and AV.Agency_LinkNo=B.Agency_LinkNo "
               "left join AgentBkg AG on AG.AgentBkgNo=(select min(AG2.AgentBkgNo+0) from AgentBkg AG2 where "
               "AG2.Booking_LinkNo=B.BookingNo and AG2.AgentStatus_LinkCode='I' and AG2.Agency_LinkNo=B.Agency_LinkNo) "
               "and AG.Agency_LinkNo=B.Agency_LinkNo left join Profile AP on AP.ProfileNo=AG.Agent_LinkNo and "
               "AP.Agency_LinkNo=B.Agency_LinkNo left join PayDtl PD on PD.PayDtlNo=(select min(PD2.PayDtlNo+0) from "
               "PayDtl PD2 where PD2.Booking_LinkNo=B.BookingNo and PD2.ProfileType_LinkCode<>'V' and "
               "PD2.Agency_LinkNo=B.Agency_LinkNo) and PD.Agency_LinkNo=B.Agency_LinkNo left join Payment P on "
               "P.PaymentNo=PD.Payment_LinkNo and P.Agency_LinkNo=B.Agency_LinkNo left join CCNo_Lookup L on "
               "L.CCNo=cast(%SubStr(f_fixccno(P.CkCCNo)||'00', 0, 2)% as integer) left join CCTypes T on "
               "T.TypeNo=L.CCType_LinkNo ")
               .arg(columns(QString(), VeskoFieldDefs()), columns(kBooking, VeskoFieldDefs()),
                    columns(kSegment, bookings)) +
           m_udidJoin + where;
}

void TdmServerPrismExport::RunQuery()
{
    // Has to come first: it refuses a caller without the card rights before any data is read, and
    // it sets UDIDSQL for the second load.
    const QString sql = PrepareQuery();
    const bool allowCancel = !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    // The joined result is flat, one row per segment, with invoice and booking values repeated.
    // The keys given here, InvoiceNo, BookingNo and SegmentNo, fold it back into three levels.
    RunMasterDetailQuery(sql, QStringLiteral("InvoiceNo"),
                         {kBooking + QStringLiteral(",BookingNo"), kSegment + QStringLiteral(",SegmentNo")}, QString(),
                         allowCancel, true);
    // With no invoices there is nothing for UDIDs to be attached to and no card number to decrypt.
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    // Finds the invoices and bookings of the first load again by their numbers and adds the UDID
    // rows beneath them. UDIDs are given without a key of their own.
    RunMasterDetailQuery(UDIDSQL, QStringLiteral("InvoiceNo"), {kBooking + QStringLiteral(",BookingNo"), kUDID},
                         QString(), allowCancel, true);
    // The exact reverse of the masked test in PrepareQuery, null included, so decryption is
    // reached only after the rights check has passed. The two tests have to change together.
    if (!IsParamNull(QStringLiteral("MaskCC")) && !GetParamAsBoolean(QStringLiteral("MaskCC")))
        DecryptCardNumbers();
    // The loads and the decryption loop move the cursor, so it is put back on the first invoice.
    m_mainCDSQuery.First();
}

// Goes through the bookings of each loaded invoice, writes the readable number into CKCCNoDecrypt
// and logs each one. The stored CKCCNo and the encrypted field are left as they were.
void TdmServerPrismExport::DecryptCardNumbers()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString exportName = GetParamAsString(QStringLiteral("ExportName"));
    for (m_mainCDSQuery.First(); !m_mainCDSQuery.Eof(); m_mainCDSQuery.Next()) {
        // Fetched anew for each invoice, as the nested dataset belongs to the current main row.
        TClientDataSet &b = *static_cast<TDataSetField *>(m_mainCDSQuery.FieldByName(kBooking))->NestedDataSet();
        for (b.First(); !b.Eof(); b.Next()) {
            const int method = b.FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger();
            TField &cipher = *b.FieldByName(QStringLiteral("CKCCNoEncrypt"));
            // Skips a booking unless its payment method is 3 or 5, its flag is exactly N and there
            // is encrypted data. A booking without a payment has no encrypted data and drops out
            // here as well.
            if ((method != 3 && method != 5) || b.FieldByName(QStringLiteral("CCDataMasked"))->AsString() != u"N" ||
                cipher.IsNull())
                continue;
            const QString clear = dm.DecryptField(cipher);
            b.Edit();
            // Cut to 40 characters, the size the field is defined with.
            b.FieldByName(QStringLiteral("CKCCNoDecrypt"))->SetAsString(clear.left(40));
            // Posted before the log entry is written. The entry is given the CKCCNo value and not
            // the decrypted number, which keeps the readable one out of the log call.
            b.Post();
            // One row per booking shown, even when bookings share a payment.
            dm.LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("View Encrypted Field"),
                      b.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), exportName, QStringLiteral("CK/CC No"),
                      b.FieldByName(QStringLiteral("CKCCNo"))->AsString(), QString(), QString());
        }
    }
}
