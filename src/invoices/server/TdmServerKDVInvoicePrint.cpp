/*
 * Loads invoices for printing as a tree: each invoice holds its bookings, with segments and UDIDs
 * below them, and its payments, with change-log entries below those. CreateVeskoFieldDefs
 * describes that tree, and RunQuery generates its select lists from it, so field definitions and
 * joins have to agree on table aliases. PrepareQuery turns the request into conditions in
 * WhereSQL, and RunQuery puts that one where clause into up to three statements, which all load
 * m_mainCDSQuery. AfterRunQuery then walks the loaded invoices to log the views.
 */
#include "invoices/server/TdmServerKDVInvoicePrint.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerKDVInvoicePrint)

namespace {
// Each name serves twice: as the child definition added in CreateVeskoFieldDefs and as the level
// name given to RunMasterDetailQuery. Sharing the constant keeps the two in step.
const QString kBooking = QStringLiteral("Booking");
const QString kSegment = QStringLiteral("Segment");
const QString kUDID = QStringLiteral("UDID");
const QString kPayment = QStringLiteral("Payment");
const QString kChangeLog = QStringLiteral("ChangeLog");
} // namespace

// Builds the definitions level by level. A field without an explicit expression names a column of
// its alias; one with an expression can rename a column or compute a value. Any alias used here
// has to be joined in the RunQuery statement that selects the level.
void TdmServerKDVInvoicePrint::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Invoice");
    FieldDefs.TableAlias = QStringLiteral("I");
    const QString I = QStringLiteral("I"), CP = QStringLiteral("CP"), AC = QStringLiteral("AC"), Br = QStringLiteral("Br");
    // InvoiceNo is the record key on which all three statements in RunQuery group their rows.
    // InvoiceNumber is a separate column with its own range criterion, so the two must not be
    // swapped.
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint, I)->Flags.Include(tffPKField);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint, I);
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime, I);
    FieldDefs.Add(QStringLiteral("PartPayAmt"), ftLargeint, I);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger, I);
    FieldDefs.AddString(QStringLiteral("RecordLocator"), 6, I, QStringLiteral("cast(I.RecordLocator as varchar(20))"));
    FieldDefs.AddString(QStringLiteral("InvoiceGroup"), 128, I);
    FieldDefs.Add(QStringLiteral("Remarks"), ftMemo, I);
    FieldDefs.AddString(QStringLiteral("PayStatus_LinkCode"), 1, I);
    FieldDefs.AddString(QStringLiteral("InvoiceType_LinkCode"), 1, I);
    FieldDefs.AddString(QStringLiteral("ReceivedBy"), 80, I);
    FieldDefs.Add(QStringLiteral("ServicioNo"), ftInteger, I);
    FieldDefs.Add(QStringLiteral("FacturaNo"), ftInteger, I);
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint, CP);
    FieldDefs.AddString(QStringLiteral("ProfileType_LinkCode"), 1, CP);
    FieldDefs.AddString(QStringLiteral("ClientName"), 80, CP, QStringLiteral("CP.Name"));
    FieldDefs.AddString(QStringLiteral("FirstName"), 50, CP);
    FieldDefs.AddString(QStringLiteral("LastName"), 80, CP);
    FieldDefs.AddString(QStringLiteral("CourtesyTitle"), 30, CP);
    FieldDefs.AddString(QStringLiteral("Other"), 128, CP);
    FieldDefs.AddString(QStringLiteral("ProfileMisc1"), 20, CP, QStringLiteral("CP.Misc1"));
    FieldDefs.AddString(QStringLiteral("ClientID"), 10, CP, QStringLiteral("CP.InterfaceID"));
    for (const char *c : {"Address1", "Address2"})
        FieldDefs.AddString(QString::fromLatin1(c), 80, AC);
    FieldDefs.AddString(QStringLiteral("AptSuite"), 20, AC);
    FieldDefs.AddString(QStringLiteral("City"), 80, AC);
    FieldDefs.AddString(QStringLiteral("State"), 30, AC);
    FieldDefs.AddString(QStringLiteral("Zip"), 12, AC);
    FieldDefs.AddString(QStringLiteral("Country"), 80, AC);
    // The %...% macros are not SQL yet. RunQuery passes the generated list through ExpandMacros
    // before the text goes into a statement.
    FieldDefs.AddString(QStringLiteral("Phone"), 200, CP, QStringLiteral("%PRIMARYPHONESUBSELECT(CP, ProfileNo)%"));
    FieldDefs.AddString(QStringLiteral("CFax"), 200, CP, QStringLiteral("%PRIMARYFAXSUBSELECT(CP, ProfileNo)%"));
    FieldDefs.AddString(QStringLiteral("CEMail"), 200, CP, QStringLiteral("%PRIMARYEMAILSUBSELECT(CP, ProfileNo)%"));
    // The first inside agent of the invoice's bookings.
    const QString firstAgent = QStringLiteral(
        "(select %1 from AgentBkg AB join Profile AP on AP.ProfileNo=AB.Agent_LinkNo and AP.Agency_LinkNo=AB.Agency_LinkNo "
        "where AB.AgentBkgNo=(select min(AB2.AgentBkgNo) from AgentBkg AB2 where AB2.Invoice_LinkNo=I.InvoiceNo and "
        "AB2.AGENTSTATUS_LINKCODE='I' and AB2.Agency_LinkNo=I.Agency_LinkNo) and AB.Agency_LinkNo=I.Agency_LinkNo)");
    // Name and id use the same subselect, which settles on the lowest AgentBkgNo with status 'I',
    // so both describe the same agent. As a scalar subselect it adds no rows to the join, and it
    // gives null when the invoice has no such agent.
    FieldDefs.AddString(QStringLiteral("AgentName"), 80, I, firstAgent.arg(QStringLiteral("AP.Name")));
    FieldDefs.AddString(QStringLiteral("AgentId"), 10, I, firstAgent.arg(QStringLiteral("AP.InterfaceID")));
    FieldDefs.AddString(QStringLiteral("BranchName"), 40, Br, QStringLiteral("Br.Name"));
    FieldDefs.AddString(QStringLiteral("BranchAddr"), 50, Br, QStringLiteral("Br.Address"));
    FieldDefs.AddString(QStringLiteral("BranchCityStZip"), 50, Br, QStringLiteral("Br.CityStZip"));
    FieldDefs.AddString(QStringLiteral("BranchMisc1"), 20, Br, QStringLiteral("Br.Misc1"));

    // Bookings hang below the invoice; segments and UDIDs are in turn added to b, not to
    // FieldDefs. RunQuery relies on this nesting when it looks up their definitions through the
    // Booking field.
    TVeskoFieldDefs &b = *FieldDefs.AddChild(kBooking);
    b.TableName = QStringLiteral("Booking");
    b.TableAlias = QStringLiteral("B");
    const QString B = QStringLiteral("B"), AV = QStringLiteral("AV");
    b.Add(QStringLiteral("BookingNo"), ftLargeint, B)->Flags.Include(tffPKField);
    b.AddString(QStringLiteral("PassengerName"), 80, B);
    b.Add(QStringLiteral("DepartDate"), ftDateTime, B);
    b.Add(QStringLiteral("ReturnDate"), ftDateTime, B);
    b.AddString(QStringLiteral("StartingTicketNo"), 10, B);
    b.AddString(QStringLiteral("ConfirmNo"), 40, B);
    b.AddString(QStringLiteral("ValidAL"), 3, B);
    b.AddString(QStringLiteral("Itinerary"), 85, B);
    for (const char *c : {"TotalFare", "Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt"})
        b.Add(QString::fromLatin1(c), ftLargeint, B);
    // Each tax is coalesced on its own, because one null would make the whole sum null. Amounts of
    // 100, null, 25 and null give 125.
    b.Add(QStringLiteral("Tax1234Amt"), ftLargeint, B,
          QStringLiteral("(coalesce(B.Tax1Amt,0)+coalesce(B.Tax2Amt,0)+coalesce(B.Tax3Amt,0)+coalesce(B.Tax4Amt,0))"));
    b.AddString(QStringLiteral("ClientRemarks"), 1024, B);
    b.AddString(QStringLiteral("SubmitTo_LinkCode"), 1, B);
    b.AddString(QStringLiteral("ClientPaidByCC"), 1, B);
    b.AddString(QStringLiteral("ClientPayStatus_LinkCode"), 1, B);
    b.AddString(QStringLiteral("TravelType"), 40, QStringLiteral("TT"), QStringLiteral("TT.TravelType"));
    for (const char *c : {"GSTAmt", "CommAmt", "ClientGSTAmt"})
        b.Add(QString::fromLatin1(c), ftLargeint, B);
    b.Add(QStringLiteral("TravelCategory_LinkNo"), ftInteger, QStringLiteral("TT"), QStringLiteral("TT.TravelCategory_LinkNo"));
    b.AddString(QStringLiteral("OrigTicketNo"), 10, B);
    b.AddString(QStringLiteral("QuorvelCCNo"), 35, B);
    b.AddString(QStringLiteral("EndingTicketNo"), 10, B);
    b.AddString(QStringLiteral("PassengerDept"), 40, B);
    b.Add(QStringLiteral("FaceValue"), ftLargeint, B);
    b.Add(QStringLiteral("Vendor_LinkNo"), ftLargeint, B);
    // The vendor name comes from a subselect and needs no join of Profile, while the vendor
    // address fields below depend on the AV join in RunQuery.
    b.AddString(QStringLiteral("VendorName"), 80, B,
                QStringLiteral("(select VP.Name from Profile VP where VP.ProfileNo=B.Vendor_LinkNo and "
                               "VP.Agency_LinkNo=B.Agency_LinkNo)"));
    b.AddString(QStringLiteral("VAddress1"), 80, AV, QStringLiteral("AV.Address1"));
    b.AddString(QStringLiteral("VAddress2"), 80, AV, QStringLiteral("AV.Address2"));
    b.AddString(QStringLiteral("VCity"), 80, AV, QStringLiteral("AV.City"));
    b.AddString(QStringLiteral("VState"), 30, AV, QStringLiteral("AV.State"));
    b.AddString(QStringLiteral("VZip"), 12, AV, QStringLiteral("AV.Zip"));
    b.AddString(QStringLiteral("VPhone"), 200, B, QStringLiteral("%PRIMARYPHONESUBSELECT(B, Vendor_LinkNo)%"));
    // Adds up only the booking's tax details with code 'RC'. The cast brings the sum back to the
    // 64-bit type of the field; a booking without such details gets null, not 0.
    b.Add(QStringLiteral("HSTTaxAmount"), ftLargeint, B,
          QStringLiteral("(select cast(sum(TD.Amount) as bigint) from TaxDetail TD where TD.Booking_LinkNo=B.BookingNo "
                         "and TD.Code='RC' and TD.Agency_LinkNo=B.Agency_LinkNo)"));

    TVeskoFieldDefs &s = *b.AddChild(kSegment);
    s.TableName = QStringLiteral("Segments");
    s.TableAlias = QStringLiteral("S");
    const QString S = QStringLiteral("S");
    s.Add(QStringLiteral("SegmentNo"), ftLargeint, S)->Flags.Include(tffPKField);
    s.Add(QStringLiteral("IndexNo"), ftInteger, S);
    s.AddString(QStringLiteral("FlightNo"), 4, S, QStringLiteral("cast(S.FlightNo as varchar(11))"));
    s.AddString(QStringLiteral("Airline"), 3, S);
    s.Add(QStringLiteral("DepartDateTime"), ftDateTime, S);
    s.AddString(QStringLiteral("DepartCity"), 3, S);
    const QString cityName = QStringLiteral(
        "(select min(C.CityName) from City C where C.City=S.%1 and C.CodeType='%2' and C.Agency_LinkNo=S.Agency_LinkNo)");
    // The pattern takes the column first and the code type second, so this field looks up
    // S.DepartCity among the 'A' codes and the next one looks it up among the 'R' codes. The min
    // in the pattern keeps the subselect to one value when several City rows share a code; a code
    // with no match gives null.
    s.AddString(QStringLiteral("DepartCityName"), 80, S, cityName.arg(QStringLiteral("DepartCity"), QStringLiteral("A")));
    s.AddString(QStringLiteral("DepartCityNameRail"), 80, S, cityName.arg(QStringLiteral("DepartCity"), QStringLiteral("R")));
    s.Add(QStringLiteral("ArriveDateTime"), ftDateTime, S);
    s.AddString(QStringLiteral("ArriveCity"), 3, S);
    s.AddString(QStringLiteral("ArriveCityName"), 80, S, cityName.arg(QStringLiteral("ArriveCity"), QStringLiteral("A")));
    s.AddString(QStringLiteral("ArriveCityNameRail"), 80, S, cityName.arg(QStringLiteral("ArriveCity"), QStringLiteral("R")));

    TVeskoFieldDefs &u = *b.AddChild(kUDID);
    u.TableName = QStringLiteral("UDIDS");
    u.TableAlias = QStringLiteral("U");
    // Unlike the booking, segment and payment keys, this field carries no key flag, and RunQuery
    // names the UDID level without a key column.
    u.Add(QStringLiteral("UDIDNo"), ftLargeint, QStringLiteral("U"));
    u.AddString(QStringLiteral("Description"), 80, QStringLiteral("U"),
                QStringLiteral("(select UD.Description from UDIDDesc UD where UD.UDIDNo=U.UDIDNo and "
                               "UD.Agency_LinkNo=U.Agency_LinkNo)"));
    u.AddString(QStringLiteral("UDID"), 128, QStringLiteral("U"));

    // Payments belong to the invoice, not to a booking, so this level is a sibling of Booking.
    TVeskoFieldDefs &p = *FieldDefs.AddChild(kPayment);
    p.TableName = QStringLiteral("Payment");
    p.TableAlias = QStringLiteral("P");
    const QString P = QStringLiteral("P");
    p.Add(QStringLiteral("PaymentNo"), ftLargeint, P)->Flags.Include(tffPKField);
    p.Add(QStringLiteral("PaymentDate"), ftDateTime, P);
    p.AddString(QStringLiteral("CKCCNo"), 35, P);
    p.AddString(QStringLiteral("Remarks"), 255, P);
    // Both invoice fields are read from I, since the payment statement starts at Invoice. They
    // therefore also stand in its group by.
    p.Add(QStringLiteral("InvoiceNumber"), ftLargeint, I, QStringLiteral("I.InvoiceNumber"));
    p.Add(QStringLiteral("InvoiceNo"), ftLargeint, I, QStringLiteral("I.InvoiceNo"));
    p.Add(QStringLiteral("PayType_LinkNo"), ftInteger, P);
    p.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger, P);
    p.Add(QStringLiteral("Amount"), ftLargeint, P);
    p.Add(QStringLiteral("EquivAmount"), ftLargeint, P);
    p.AddString(QStringLiteral("CurrCode"), 3, QStringLiteral("BK"), QStringLiteral("BK.CurrCode"));
    p.AddString(QStringLiteral("ProfileType_LinkCode"), 1, QStringLiteral("PD"), QStringLiteral("PD.ProfileType_LinkCode"));
    // The sign is turned: details of -100 and -50 for one payment give a PayAmount of 150. This
    // aggregate is why the payment statement is grouped, so any plain field added to this level or
    // to the change log below must also be added to the group by in RunQuery.
    p.Add(QStringLiteral("PayAmount"), ftLargeint, QStringLiteral("PD"), QStringLiteral("cast(-sum(PD.Amount) as bigint)"));

    TVeskoFieldDefs &cl = *p.AddChild(kChangeLog);
    cl.TableName = QStringLiteral("ChangeLog");
    cl.TableAlias = QStringLiteral("CL");
    // The approval code is the description text of a change-log row. The join in RunQuery admits
    // only 'Charge' entries of the payment, so other log texts do not end up here.
    cl.AddString(QStringLiteral("CCApprovalCode"), 128, QStringLiteral("CL"), QStringLiteral("CL.Description"));
    cl.Add(QStringLiteral("Time_Stamp"), ftDateTime, QStringLiteral("CL"), QStringLiteral("CL.Time_Stamp"));
}

// Declares the criteria PrepareQuery reads. BranchNo, InvoiceGroup, ClientNo and ClientGroup also
// appear there as bind names inside SQL text, so renaming one means changing both places.
void TdmServerKDVInvoicePrint::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("InvoiceNoList"), true);
    Params.AddDate(QStringLiteral("IssueDateFrom"));
    Params.AddDate(QStringLiteral("IssueDateTo"));
    // The RecNo pair limits I.InvoiceNo, the record key, while the InvoiceNo pair below limits
    // I.InvoiceNumber.
    Params.AddLargeInt(QStringLiteral("InvoiceRecNoMin"));
    Params.AddLargeInt(QStringLiteral("InvoiceRecNoMax"));
    Params.AddLargeInt(QStringLiteral("InvoiceNoMin"));
    Params.AddLargeInt(QStringLiteral("InvoiceNoMax"));
    Params.AddString(QStringLiteral("InvoiceTypeList"), true);
    Params.AddInteger(QStringLiteral("ValidVoided"));
    Params.AddInteger(QStringLiteral("BranchNo"));
    Params.AddString(QStringLiteral("InvoiceGroup"));
    Params.AddLargeInt(QStringLiteral("ClientNo"));
    Params.AddString(QStringLiteral("ClientGroup"));
    Params.AddBoolean(QStringLiteral("OpenOnly"));
    Params.AddBoolean(QStringLiteral("PrintVoids"));
    Params.AddBoolean(QStringLiteral("PrintSegments"));
    Params.AddString(QStringLiteral("UDIDList"), true);
}

// Reads a flag with null counting as false, so a request that leaves the flag out behaves as if it
// were off.
bool TdmServerKDVInvoicePrint::BoolParam(const QString &Name)
{
    return !IsParamNull(Name) && GetParamAsBoolean(Name);
}

// Gives an extra condition for the booking join, or nothing when voids are to be printed. The text
// starts with AND and has spaces at both ends because it is pasted straight after an existing ON
// condition. A null status is admitted by name, since null<>'V' is not true in SQL and such
// bookings would otherwise vanish.
QString TdmServerKDVInvoicePrint::VoidedBookingCondition()
{
    return BoolParam(QStringLiteral("PrintVoids"))
               ? QString()
               : QStringLiteral(" AND (B.ClientPayStatus_LinkCode is NULL or B.ClientPayStatus_LinkCode<>'V') ");
}

// Fills WhereSQL and returns an empty string, because RunQuery writes the statements itself.
// Conditions may refer only to Invoice, alias I, or stand as subselects of their own: the same
// clause goes into all three statements, and the client, address and branch tables are joined only
// in the first.
QString TdmServerKDVInvoicePrint::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The permission test comes before any condition is added here, so a refused user gets the
    // exception and no statement is run.
    if (dm.AppType() == 1 && dm.KDVUserPermissions().InvoicePermissions == TKDVUserPermissions::NoLevel)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Invoices"));
    // The lists are checked numbers or bound values; none becomes SQL text.
    if (dm.AppType() == 1)
        AddBranchRestrictionWhere(QStringLiteral("I.Branch_LinkNo"));
    // This condition is added on every path, so the where clause is not left empty. The payment
    // statement depends on that, as it continues the clause with "and".
    AddWhere(QStringLiteral("I.Agency_LinkNo=:Agency_LinkNo"));
    // An explicit list of record keys replaces the remaining criteria: dates, types, status,
    // branch, group and client are ignored after the return. The agency condition and the branch
    // restriction are already in place by then and still apply. PrintVoids also keeps working,
    // because RunQuery evaluates it separately.
    if (!GetParamAsString(QStringLiteral("InvoiceNoList")).trimmed().isEmpty()) {
        int count = 0;
        QString set;
        GetListParamAsSQLSet(QStringLiteral("InvoiceNoList"), count, set, true);
        AddWhere(QStringLiteral("I.InvoiceNo in ") + set);
        return QString();
    }
    TSQLParamMap values;
    // The range helpers look up their bounds by name in this map, so a new bound has to be listed
    // here before a range can use it.
    for (const char *n : {"IssueDateFrom", "IssueDateTo", "InvoiceRecNoMin", "InvoiceRecNoMax", "InvoiceNoMin",
                          "InvoiceNoMax"}) {
        const QString name = QString::fromLatin1(n);
        values.Set(name, ParamValue(name));
    }
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("I.IssueDate"), values, QStringLiteral("IssueDateFrom"),
                                      QStringLiteral("IssueDateTo"), false, DatabaseDM().DBType()));
    // The dialog sends 0 for an empty bound: a range only when one is set.
    auto range = [&](const QString &Column, const QString &Min, const QString &Max) {
        // Null and 0 both read as 0 here, so a pair of 0 and 0 adds no condition instead of
        // searching for number 0.
        if (ParamValue(Min).toLongLong() != 0 || ParamValue(Max).toLongLong() != 0)
            AddWhere(SQLProcs::IntRangeWhere(Column, values, Min, Max));
    };
    range(QStringLiteral("I.InvoiceNo"), QStringLiteral("InvoiceRecNoMin"), QStringLiteral("InvoiceRecNoMax"));
    range(QStringLiteral("I.InvoiceNumber"), QStringLiteral("InvoiceNoMin"), QStringLiteral("InvoiceNoMax"));
    // Invoice types are one-letter codes; anything else is refused before it
    // reaches the engine.
    for (const QString &type : ServerSQL::SplitList(GetParamAsString(QStringLiteral("InvoiceTypeList"))))
        if (type.size() != 1 || !type.at(0).isLetter())
            throw Exception(QStringLiteral("Invalid Invoice Type: ") + type);
    // By now each entry is known to be a single letter: "A" gets this far, while "AB" or "1" has
    // raised the exception above. An empty list passes the loop without a check.
    AddValueListParamWhere(QStringLiteral("I.InvoiceType_LinkCode"), QStringLiteral("InvoiceTypeList"));
    // 1 leaves out voided invoices and 2 keeps only those; null or another number adds no
    // condition. This concerns the invoice's own status and is independent of PrintVoids, which
    // concerns bookings.
    if (!IsParamNull(QStringLiteral("ValidVoided"))) {
        const int voided = GetParamAsInteger(QStringLiteral("ValidVoided"));
        if (voided == 1)
            AddWhere(QStringLiteral("I.PayStatus_LinkCode <> 'V'"));
        else if (voided == 2)
            AddWhere(QStringLiteral("I.PayStatus_LinkCode = 'V'"));
    }
    // 0 is accepted as a branch number, so only null or a negative value means all branches. The
    // client number below differs: there 0 also counts as not given.
    if (!IsParamNull(QStringLiteral("BranchNo")) && GetParamAsInteger(QStringLiteral("BranchNo")) >= 0)
        AddWhere(QStringLiteral("I.Branch_LinkNo=:BranchNo"));
    // Only the given value is upper-cased, not the column. With a case-sensitive collation, a
    // group stored in mixed case is not found.
    if (!GetParamAsString(QStringLiteral("InvoiceGroup")).isEmpty())
        AddWhere(QStringLiteral("I.InvoiceGroup=Upper(:InvoiceGroup)"));
    // A client number takes precedence, and the group is looked at only without one. The group is
    // resolved by a subselect on Marketing that repeats the agency condition, so a group of the
    // same name in another agency brings in no clients.
    if (!IsParamNull(QStringLiteral("ClientNo")) && GetParamAsLargeInt(QStringLiteral("ClientNo")) >= 1)
        AddWhere(QStringLiteral("I.Client_LinkNo=:ClientNo"));
    else if (!GetParamAsString(QStringLiteral("ClientGroup")).isEmpty())
        AddWhere(QStringLiteral("I.client_linkno in (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 "
                                "And MarketingValue=Upper(:ClientGroup) and Agency_LinkNo=:Agency_LinkNo)"));
    // This is combined with the status choice above. Together with ValidVoided=2 it selects
    // nothing, as a status cannot be 'O' and 'V' at once.
    if (BoolParam(QStringLiteral("OpenOnly")))
        AddWhere(QStringLiteral("I.PayStatus_LinkCode='O'"));
    return QString();
}

// Runs the invoice, booking and segment statement first, then the UDIDs, then the payments. The
// later two select InvoiceNo as well, and the UDID one also BookingNo, so their rows can be placed
// under the right parents.
void TdmServerKDVInvoicePrint::RunQuery()
{
    // Must come first, since the where text on the next line is taken from what this call leaves
    // in WhereSQL.
    PrepareQuery();
    const QString where = SQLProcs::WhereClause(WhereSQL);
    const QString voided = VoidedBookingCondition();
    // Macros are expanded here, before the list is inserted into a statement. The multi-argument
    // arg() used below replaces its places in one pass, so a percent sign inside a generated list
    // is not taken for another placeholder.
    auto columns = [&](const QString &Level, const TVeskoFieldDefs &Defs) {
        return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(Defs, Level, true));
    };
    // Segment and UDID definitions are found in the booking's child definitions. In the statement
    // below, the joins are left joins, so an invoice without bookings, client or address still
    // gives a row. The voided condition belongs to the booking join and not to the where clause:
    // an invoice whose bookings are all voided is then printed without bookings instead of
    // dropping out.
    TVeskoFieldDefs &bookings = *VeskoFieldDefs().FindField(kBooking)->ChildDefs();
    // Every join keeps to the invoice's agency.
    RunMasterDetailQuery(
        QStringLiteral(
            "select B.BookingNo, S.SegmentNo, %1, %2, %3 from Invoice I left join Booking B on "
            "B.Invoice_LinkNo=I.InvoiceNo and B.Agency_LinkNo=I.Agency_LinkNo %4 left Join Segments S On "
            "S.Booking_LinkNo=B.BookingNo and S.Agency_LinkNo=B.Agency_LinkNo left join TravelType TT on "
            "TT.TravelTypeNo=B.TravelType_LinkNo and TT.Agency_LinkNo=B.Agency_LinkNo left join Profile CP On "
            "CP.ProfileNo=I.Client_LinkNo and CP.Agency_LinkNo=I.Agency_LinkNo left Join AddrInstance AIC On "
            "AIC.Profile_LinkNo=CP.ProfileNo And AIC.AddrType_LinkNo=1 and AIC.Agency_LinkNo=I.Agency_LinkNo left Join "
            "Address AC On AC.AddressNo=AIC.Address_LinkNo and AC.Agency_LinkNo=I.Agency_LinkNo left Join AddrInstance "
            "AIV On AIV.Profile_LinkNo=B.Vendor_LinkNo And AIV.AddrType_LinkNo=1 and AIV.Agency_LinkNo=I.Agency_LinkNo "
            "left Join Address AV On AV.AddressNo=AIV.Address_LinkNo and AV.Agency_LinkNo=I.Agency_LinkNo Left Join "
            "Branch Br on Br.BranchNo=I.Branch_LinkNo and BR.Agency_LinkNo=I.Agency_LinkNo %5")
            .arg(columns(QString(), VeskoFieldDefs()), columns(kBooking, VeskoFieldDefs()), columns(kSegment, bookings),
                 voided, where),
        QStringLiteral("InvoiceNo"), {kBooking + QStringLiteral(",BookingNo"), kSegment + QStringLiteral(",SegmentNo")},
        QString(), false, true);
    // Without invoices there is nothing to attach UDIDs or payments to, so the other two
    // statements are skipped.
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    // A blank list means no UDIDs are loaded, not all of them. The statement uses inner joins, so
    // it returns only bookings that have one of the listed numbers; the other bookings are already
    // loaded by the first statement. It repeats the voided condition so that no UDID arrives for a
    // booking left out there.
    if (!GetParamAsString(QStringLiteral("UDIDList")).trimmed().isEmpty()) {
        int count = 0;
        QString set;
        GetListParamAsSQLSet(QStringLiteral("UDIDList"), count, set, true);
        RunMasterDetailQuery(QStringLiteral("Select I.InvoiceNo, B.BookingNo, %1 from Invoice I join Booking B on "
                                            "B.Invoice_LinkNo=I.InvoiceNo and B.Agency_LinkNo=I.Agency_LinkNo %2 join "
                                            "UDIDS U on U.Booking_LinkNo=B.BookingNo and U.UDIDNo in %3 and "
                                            "U.Agency_LinkNo=B.Agency_LinkNo %4 order by U.UDIDNo")
                                 .arg(columns(kUDID, bookings), voided, set, where),
                             QStringLiteral("InvoiceNo"), {kBooking + QStringLiteral(",BookingNo"), kUDID}, QString(),
                             false, true);
    }
    // Client-side details only; several details of one payment on the
    // invoice give one row with their amounts summed.
    RunMasterDetailQuery(
        QStringLiteral(
            "Select I.InvoiceNo, P.PaymentNo, %1, %2 from Invoice I Left Outer Join PayDtl PD On "
            "PD.Invoice_LinkNo=I.InvoiceNo and PD.Agency_LinkNo=I.Agency_LinkNo Left Outer Join Payment P on "
            "P.PaymentNo=PD.Payment_LinkNo and P.Agency_LinkNo=I.Agency_LinkNo Left Outer Join Bank Bk on "
            "Bk.BankNo=P.Bank_LinkNo and Bk.Agency_LinkNo=P.Agency_LinkNo Left join changelog cl on "
            "cl.TableName='PAYMENT' and cl.RecNo=P.PaymentNo and cl.LogAction='Charge' and "
            "cl.Agency_LinkNo=P.Agency_LinkNo %3 and PD.ProfileType_LinkCode<>'V' and pd.invoice_linkno is not null "
            "and P.PaymentNo is not null Group by P.PaymentNo, I.InvoiceNumber, I.InvoiceNo, P.PaymentDate, P.CKCCNo, "
            "P.Remarks, P.Amount, P.EquivAmount, BK.CurrCode, P.PayMethod_LinkNo, P.PayType_LinkNo, "
            "PD.ProfileType_LinkCode, cl.Description, Cl.Time_Stamp Order By I.InvoiceNo, P.PaymentNo, Cl.Time_Stamp")
            .arg(columns(kPayment, VeskoFieldDefs()),
                 columns(kChangeLog, *VeskoFieldDefs().FindField(kPayment)->ChildDefs()), where),
        QStringLiteral("InvoiceNo"), {kPayment + QStringLiteral(",PaymentNo"), kChangeLog}, QString(), false, true);
    // Puts the cursor back on the first invoice after the loads, so that reading starts at the
    // top.
    m_mainCDSQuery.First();
}

// Logs one view per invoice, and only when the request sets logView. The active test stands before
// the empty test, so a dataset that was not opened is not examined further.
void TdmServerKDVInvoicePrint::AfterRunQuery()
{
    if (!m_mainCDSQuery.Active() || m_mainCDSQuery.IsEmpty() || !BoolParam(QStringLiteral("logView")))
        return;
    for (m_mainCDSQuery.First(); !m_mainCDSQuery.Eof(); m_mainCDSQuery.Next())
        DatabaseDM().LogMsg(QStringLiteral("INVOICE"), QStringLiteral("View"),
                            m_mainCDSQuery.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt(), QStringLiteral("Reprint"),
                            QString(), QString(), QString(), QString());
    // The loop leaves the cursor past the last row, and without this step whoever reads the result
    // next would start at the end.
    m_mainCDSQuery.First();
}
