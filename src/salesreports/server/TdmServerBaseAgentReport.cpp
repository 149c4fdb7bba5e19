/*
 * Builds the SQL text of the agent reports from the request's parameters. The booking select is
 * made of up to three parts joined with Union All, one per date basis, and a booking category goes
 * into the part whose number its parameter holds. Conditions common to the parts are gathered once
 * in WhereSQL, while the category, date and agency conditions are added to each part. Agent
 * adjustments have their own select, which does not use WhereSQL. Parameters are read through
 * small helpers that turn null into 0 or empty text, and the SQL refers to values such as the
 * agent by parameter name.
 */
#include "salesreports/server/TdmServerBaseAgentReport.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/Misc.h"
#include "framework/server/ListParamWhere.h"

namespace
{
// The date bases: 1 issue date, 2 client payment date, 3 vendor payment date.
struct TBasis
{
    // Serves twice: as the column of the FromDate..ToDate condition and as the replacement for the
    // DatePaid macro in the finished part.
    const char *DateColumn;
    const char *AgencyCondition;
    // The part is built only when at least one of these parameters equals the basis number.
    // CategoryCondition does not consult this list, so the two have to be kept in step by hand.
    QList<const char *> Starters; // categories that start this part
    // Has no join to AgentBkg or to the agent's profile PA; kGroupJoin or kAgentJoin must follow
    // it.
    const char *FromText;         // the plain form
    // Already joins AB and PA, so only the address and branch joins are added after it. A %1
    // stands where the AgentBkg join may become a left join; the third basis has none.
    const char *BookingText;      // the booking-first form
};

// Indexed by basis - 1, so the row order is part of the meaning of the parameters. Bases 2 and 3
// both go through Payment and PayDtl and differ in the ProfileType_LinkCode test: <>'V' for the
// client side, ='V' for the vendor side. Each text ends in a space because further joins are
// appended directly.
const TBasis kBases[] = {
    {"I.IssueDate", "I.Agency_LinkNo=:AgencyNo",
     {"ARCNonCC", "ARCCC", "ARCAdj", "SuppNonCC", "SuppCC", "SuppCCNoRemit", "Quorvel"},
     "from Invoice I join booking b on b.invoice_linkno=I.InvoiceNo join profile pv on pv.profileno=b.vendor_linkno ",
     "from Booking B join profile pv on pv.profileno=b.vendor_linkno Join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
     "%1 Join AgentBkg AB On AB.Booking_LinkNo=B.BookingNo left join Profile PA on PA.ProfileNo=ab.agent_linkno "},
    {"PayC.PaymentDate", "PayC.Agency_LinkNo=:AgencyNo",
     {"ARCNonCC", "ARCCC", "SuppNonCC", "SuppCC", "SuppCCNoRemit"},
     "from Payment PayC join PayDtl PDC on PDC.Payment_LinkNo=PayC.PaymentNo and PDC.ProfileType_LinkCode<>'V' "
     "join booking b on b.bookingno=pdc.booking_linkno join profile pv on pv.profileno=b.vendor_linkno "
     "join invoice i on b.invoice_linkno=i.invoiceno ",
     "from Booking B %1 Join AgentBkg AB On AB.Booking_LinkNo=B.BookingNo join Invoice I on "
     "I.InvoiceNo=B.Invoice_LinkNo join PayDtl PDC on PDC.Booking_LinkNo=B.BookingNo and "
     "PDC.ProfileType_LinkCode<>'V' join Payment PayC on PayC.PaymentNo=PDC.Payment_LinkNo left join profile pv on "
     "pv.profileno=b.vendor_linkno left join Profile PA on PA.ProfileNo=ab.agent_linkno "},
    {"PayV.PaymentDate", "PayV.Agency_LinkNo=:AgencyNo",
     {"ARCNonCC", "ARCCC", "ARCAdj", "SuppNonCC", "SuppCC", "Quorvel"},
     "from Payment PayV join PayDtl PDV on PDV.Payment_LinkNo=PayV.PaymentNo and PDV.ProfileType_LinkCode='V' "
     "join booking b on b.bookingno=pdv.booking_linkno join profile pv on pv.profileno=b.vendor_linkno "
     "join invoice i on b.invoice_linkno=i.invoiceno ",
     "from Booking B Join AgentBkg AB On AB.Booking_LinkNo=B.BookingNo Join Invoice I on "
     "I.InvoiceNo=B.Invoice_LinkNo join PayDtl PDV on PDV.Booking_LinkNo=B.BookingNo and "
     "PDV.ProfileType_LinkCode='V' join Payment PayV on PayV.PaymentNo=PDV.Payment_LinkNo left join profile pv on "
     "pv.profileno=b.vendor_linkno left join Profile PA on PA.ProfileNo=ab.agent_linkno "},
};

// The booking categories of sales and refunds, in the order their
// conditions are joined.
struct TCategory
{
    const char *Param;
    // Tab-separated values for the template's placeholders, in order: submit-to code, paid-by-card
    // flag, optional extra condition.
    const char *Args; // for kCategoryTemplate; empty: Condition
    const char *Condition;
};
const QString kCategoryTemplate = QStringLiteral("(B.SubmitTo_LinkCode='%1' and B.ClientPaidByCC='%2' %3)");
// Example: "S\tY\tand B.RemitAmount=0" becomes (B.SubmitTo_LinkCode='S' and B.ClientPaidByCC='Y'
// and B.RemitAmount=0). The two SuppCC rows differ only in that last test, so a booking cannot
// match both.
const TCategory kCategories[] = {
    {"ARCNonCC", "A\tN", nullptr},
    {"ARCCC", "A\tY", nullptr},
    {"SuppNonCC", "S\tN", nullptr},
    {"SuppCC", "S\tY\tand B.RemitAmount<>0", nullptr},
    {"SuppCCNoRemit", "S\tY\tand B.RemitAmount=0", nullptr},
    {"Quorvel", nullptr, "(B.SubmitTo_LinkCode='C')"},
};

// Refers to the aliases PA and I, so it can only follow text that has joined both. It must also
// stay defined above kGroupJoin and kAgentJoin, which copy its value during static initialization.
const QString kAddressBranchJoin = QStringLiteral(
    "left Join Address A On A.AddressNo=   (select AI.Address_LinkNo from AddrInstance AI where "
    "AI.Profile_LinkNo=PA.ProfileNo and AI.AddrType_LinkNo=1) left join branch br on br.branchno=I.Branch_LinkNo "
    "and br.agency_linkno=I.agency_linkno ");
// Adds Marketing as M, which the agent group condition tests, and reaches PA through it. The %1
// takes "Left" or nothing for the AgentBkg join.
const QString kGroupJoin =
    QStringLiteral("%1 join agentbkg ab on ab.booking_linkno=b.bookingno left join Marketing M on "
                   "M.Profile_LinkNo=ab.agent_linkno left Join Profile PA On PA.ProfileNo=M.Profile_LinkNo ") +
    kAddressBranchJoin;
const QString kAgentJoin = QStringLiteral("%1 join agentbkg ab on ab.booking_linkno=b.bookingno left join Profile PA "
                                          "on PA.ProfileNo=ab.agent_linkno ") +
                           kAddressBranchJoin;

// "(B.SubmitTo_LinkCode<>'A' or (...))" from a client and a vendor status: 1 open, 2 closed.
QString PayStatusCondition(const QString &SubmitTo, int ClientStatus, int VendorStatus)
{
    // The leading <> test lets bookings of other submit-to kinds pass, so the conditions of
    // several kinds can be joined with AND. For 'A' with client 1 and vendor 2 the result is
    // (B.SubmitTo_LinkCode<>'A' or (B.ClientPayStatus_LinkCode='O' and
    // B.VendorPayStatus_LinkCode='C')).
    QStringList list;
    if (ClientStatus == 1 || ClientStatus == 2)
        list << QStringLiteral("B.ClientPayStatus_LinkCode='%1'").arg(ClientStatus == 1 ? QStringLiteral("O") : QStringLiteral("C"));
    if (VendorStatus == 1 || VendorStatus == 2)
        list << QStringLiteral("B.VendorPayStatus_LinkCode='%1'").arg(VendorStatus == 1 ? QStringLiteral("O") : QStringLiteral("C"));
    // Neither status is 1 or 2: the empty result means no restriction, and StatusConditions
    // removes it from its list.
    if (list.isEmpty())
        return {};
    return QStringLiteral("(B.SubmitTo_LinkCode<>'%1' or (").arg(SubmitTo) + list.join(QStringLiteral(" and ")) +
           QStringLiteral("))");
}
} // namespace

void TdmServerBaseAgentReport::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    // Assigned after the inherited call, so it replaces any flags set there instead of adding to
    // them.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfReadOnly};
}

void TdmServerBaseAgentReport::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    // The first seven hold a date basis, 1 to 3, and 0 or null leaves the category out. The last
    // five hold a pay status, 1 open or 2 closed, and other values set no condition.
    for (const char *name : {"ARCNonCC", "ARCCC", "ARCAdj", "SuppNonCC", "SuppCC", "SuppCCNoRemit", "Quorvel", "ARCCS",
                             "ARCVS", "SuppCS", "SuppVS", "QuorvelVS"})
        Params.AddInteger(QString::fromLatin1(name));
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
    // AStatus and APStatus act on the values 1 and 2, and the three AA flags count as chosen when
    // they are 1. A BranchGroup that is not null takes the place of BranchList.
    for (const char *name : {"AStatus", "APStatus", "AANone", "AABooking", "AATicketing", "BranchGroup"})
        Params.AddInteger(QString::fromLatin1(name));
    Params.AddLargeInt(QStringLiteral("AgentNo"));
    Params.AddString(QStringLiteral("AgentGroup"));
    // Check-list values with their In (7) or Not In (8), bound by the server.
    Params.AddString(QStringLiteral("TravelTypeList"));
    Params.AddInteger(QStringLiteral("TravelTypeListCompare"));
    Params.AddString(QStringLiteral("BranchList"));
    Params.AddInteger(QStringLiteral("BranchListCompare"));
    Params.AddInteger(QStringLiteral("VendorStatus"));
    Params.AddBoolean(QStringLiteral("Adjustment"));
    Params.AddInteger(QStringLiteral("BranchNo"));
    Params.AddDate(QStringLiteral("DepartDateFrom"));
    Params.AddDate(QStringLiteral("DepartDateTo"));
    Params.AddInteger(QStringLiteral("Format"));
    Params.AddLargeInt(QStringLiteral("AgentBkgNo"));
    Params.AddLargeInt(QStringLiteral("AgentAdjNo"));
}

bool TdmServerBaseAgentReport::IsNull(const char *Name)
{
    return IsParamNull(QString::fromLatin1(Name));
}

int TdmServerBaseAgentReport::IntOf(const char *Name)
{
    // Reading null as 0 is what makes an unset parameter inactive: no basis, status or flag is
    // tested against 0.
    return IsNull(Name) ? 0 : GetParamAsInteger(QString::fromLatin1(Name));
}

qint64 TdmServerBaseAgentReport::LargeIntOf(const char *Name)
{
    return IsNull(Name) ? 0 : GetParamAsLargeInt(QString::fromLatin1(Name));
}

QString TdmServerBaseAgentReport::StringOf(const char *Name)
{
    // Trimming makes a value of blanks count as not given.
    return IsNull(Name) ? QString() : GetParamAsString(QString::fromLatin1(Name)).trimmed();
}

QString TdmServerBaseAgentReport::DateRange(const QString &Column, const QString &From, const QString &To)
{
    TSQLParamMap values;
    // The helper gets the two values under the same names that the condition refers to, so From
    // and To must be declared parameters.
    values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
    return SQLProcs::DateRangeWhere(Column, values, From, To, false, DatabaseDM().DBType());
}

QStringList TdmServerBaseAgentReport::StatusConditions()
{
    QStringList list;
    list << PayStatusCondition(QStringLiteral("A"), IntOf("ARCCS"), IntOf("ARCVS"));
    list << PayStatusCondition(QStringLiteral("S"), IntOf("SuppCS"), IntOf("SuppVS"));
    // This kind has only a vendor status, so PayStatusCondition, which also takes a client status,
    // is not used.
    const int quorvel = IntOf("QuorvelVS");
    if (quorvel == 1 || quorvel == 2)
        list << QStringLiteral("(B.SubmitTo_LinkCode<>'C' or B.VendorPayStatus_LinkCode='%1')")
                    .arg(quorvel == 1 ? QStringLiteral("O") : QStringLiteral("C"));
    const int agentStatus = IntOf("AStatus");
    if (agentStatus == 1 || agentStatus == 2)
        list << QStringLiteral("AB.AgentStatus_LinkCode='%1'").arg(agentStatus == 1 ? QStringLiteral("I") : QStringLiteral("O"));
    // The two cases are exact opposites: unpaid needs both the date and the payment link to be
    // null, paid needs just one of them filled.
    const int paid = IntOf("APStatus");
    if (paid == 1)
        list << QStringLiteral("AB.DatePaid is NULL") << QStringLiteral("AB.Payment_LinkNo is NULL");
    else if (paid == 2)
        list << QStringLiteral("(AB.DatePaid is NOT NULL OR AB.Payment_LinkNo is NOT NULL)");
    const bool none = IntOf("AANone") == 1, booking = IntOf("AABooking") == 1, ticketing = IntOf("AATicketing") == 1;
    // With all three flags set no condition is added, the same as with none set. With AANone and
    // AABooking the result is (AB.Action_LinkCode is NULL OR AB.Action_LinkCode='B').
    if (!(none && booking && ticketing)) {
        QStringList actions;
        if (none)
            actions << QStringLiteral("AB.Action_LinkCode is NULL");
        if (booking)
            actions << QStringLiteral("AB.Action_LinkCode='B'");
        if (ticketing)
            actions << QStringLiteral("AB.Action_LinkCode='T'");
        // No action chosen selects every action.
        if (!actions.isEmpty())
            list << u'(' + actions.join(QStringLiteral(" OR ")) + u')';
    }
    list.removeAll(QString());
    return list;
}

QString TdmServerBaseAgentReport::CategoryCondition(int Basis)
{
    // Basis must be 1 to 3, as it also indexes kBases below. The categories that hold this basis
    // are alternatives, hence the OR between them.
    QStringList bookings;
    for (const TCategory &c : kCategories)
        if (IntOf(c.Param) == Basis)
            bookings << (c.Args ? Misc::FormatTabArgs(kCategoryTemplate, QString::fromLatin1(c.Args))
                                : QString::fromLatin1(c.Condition));
    QString p;
    if (!bookings.isEmpty())
        p = QStringLiteral("I.InvoiceType_LinkCode in ('S','R') and (") + bookings.join(QStringLiteral(" OR ")) + u')';
    // Adjustment invoices are recognized by their invoice type alone, so they stand beside the
    // sales and refunds test, not inside it.
    if (IntOf("ARCAdj") == Basis)
        p = p.isEmpty() ? QStringLiteral("I.InvoiceType_LinkCode='A'") : p + QStringLiteral(" OR I.InvoiceType_LinkCode='A'");
    QStringList parts;
    // The outer parentheses keep the OR before the adjustment test from escaping the AND with the
    // date range and the conditions added later.
    if (!p.isEmpty())
        parts << u'(' + p + u')';
    parts << DateRange(QString::fromLatin1(kBases[Basis - 1].DateColumn), QStringLiteral("FromDate"),
                       QStringLiteral("ToDate"));
    return SQLProcs::JoinConditions(parts, QStringLiteral("AND"));
}

QString TdmServerBaseAgentReport::BuildAgentBookingSQL(const QString &SelectList, const QString &Tail, bool OuterAgents)
{
    // SelectList and Tail are repeated in each part, so both must be valid within a single select
    // and give the same columns for every basis. The conditions added from here on go into all the
    // parts.
    InitQuery();
    const QString head = QStringLiteral("Select ") + SelectList + u' ';

    AddWhere(QStringLiteral("B.ClientPayStatus_LinkCode<>'V'"));
    AddWhere(QStringLiteral("I.InvoiceType_LinkCode<>'V'"));
    ListParamWhere::Add(*this, QStringLiteral("B.TravelType_LinkNo"), QStringLiteral("TravelTypeList"),
                        QStringLiteral("TravelTypeListCompare"), true);
    // The group is used whenever BranchGroup is not null, and the branch list is then ignored.
    if (IsNull("BranchGroup"))
        ListParamWhere::Add(*this, QStringLiteral("I.Branch_LinkNo+0"), QStringLiteral("BranchList"),
                            QStringLiteral("BranchListCompare"), true);
    else
        AddWhere(QStringLiteral(
            "I.Branch_LinkNo In (Select branch_linkno from branchgroups where groups_linkno=:BranchGroup)"));
    const int vendorStatus = IntOf("VendorStatus");
    if (vendorStatus == 1)
        AddWhere(QStringLiteral("PV.PreferredVendor='Y'"));
    else if (vendorStatus == 2)
        AddWhere(QStringLiteral("PV.PreferredVendor='N'"));
    AddWhere(DateRange(QStringLiteral("B.DepartDate"), QStringLiteral("DepartDateFrom"), QStringLiteral("DepartDateTo")));
    // Narrows the result to one commission row, but the other conditions still apply to it.
    if (LargeIntOf("AgentBkgNo") >= 1)
        AddWhere(QStringLiteral("AB.AgentBkgNo=:AgentBkgNo"));
    for (const QString &c : StatusConditions())
        AddWhere(c);

    // Null and 0 differ here. Null allows the agent group to be used; 0 skips the group, adds no
    // agent condition and still selects the booking-first form.
    const bool noAgent = IsNull("AgentNo");
    const QString agentGroup = StringOf("AgentGroup");
    // A left join keeps bookings without an AgentBkg row, but conditions on AB can still drop
    // them. The null tests of APStatus 1 let such bookings through, while
    // AB.AgentStatus_LinkCode='I' does not.
    const QString outer = OuterAgents ? QStringLiteral("Left") : QString();
    QString join;
    if (noAgent && !agentGroup.isEmpty()) {
        // Only the parameter is put in upper case; the column is compared as stored.
        AddWhere(QStringLiteral("M.MarketingValue = Upper(:AgentGroup)"));
        AddWhere(QStringLiteral("AB.Agency_LinkNo=:AgencyNo"));
        join = kGroupJoin.arg(outer);
    } else if (!noAgent && LargeIntOf("AgentNo") >= 1) {
        AddWhere(QStringLiteral("AB.Agent_LinkNo=:AgentNo"));
        AddWhere(QStringLiteral("AB.Agency_LinkNo=:AgencyNo"));
        join = kAgentJoin.arg(QString());
    } else {
        join = kAgentJoin.arg(outer);
    }

    // Without an agent every booking can be read first; a chosen agent or
    // unpaid items only are read from the commission rows instead.
    const bool bookingFirst = IntOf("APStatus") == 1 || !noAgent;
    // With ARCCC=1 and SuppCC=2 two parts result: the first selects the ARC card bookings by issue
    // date, the second the supplier card bookings by client payment date. Each category parameter
    // holds one number, so a category is never in two parts.
    QStringList parts;
    for (int basis = 1; basis <= 3; ++basis) {
        const TBasis &b = kBases[basis - 1];
        bool started = false;
        for (const char *starter : b.Starters)
            started = started || IntOf(starter) == basis;
        if (!started)
            continue;
        QString from;
        if (!bookingFirst) {
            from = head + QString::fromLatin1(b.FromText) + join;
        } else {
            QString text = QString::fromLatin1(b.BookingText);
            // The third basis has no placeholder to fill, so its AgentBkg join stays an inner join
            // even when OuterAgents is set.
            if (basis < 3)
                text = text.arg(noAgent && OuterAgents ? QStringLiteral("Left") : QString());
            from = head + text + kAddressBranchJoin;
            // The group condition in WhereSQL tests M, which the booking-first text does not join;
            // the plain form gets it from kGroupJoin.
            if (noAgent && !agentGroup.isEmpty())
                from += QStringLiteral("left join Marketing M on M.Profile_LinkNo=PA.ProfileNo ");
        }
        QStringList conditions{CategoryCondition(basis)};
        // The agency is tested on the table that carries the basis date: the invoice for basis 1,
        // the payment for 2 and 3.
        conditions << WhereSQL << QString::fromLatin1(b.AgencyCondition);
        const QString part = from + SQLProcs::WhereClause(conditions, QStringLiteral("AND")) + u' ' + Tail;
        // Replaced only once the part is complete, so SelectList and Tail can both use the macro
        // and get this basis's own date column.
        parts << SQLProcs::ReplaceSQLMacro(part, QStringLiteral("DatePaid"), QString::fromLatin1(b.DateColumn));
    }
    // Empty when no category started a part, so a caller must be ready for no SQL at all. Union
    // All keeps equal rows, which matters for amounts that are summed later.
    return parts.join(QStringLiteral(" Union All "));
}

QString TdmServerBaseAgentReport::BuildAgentAdjustmentSQL()
{
    QStringList conditions{QStringLiteral("AJ.Agency_LinkNo=:AgencyNo")};
    // A given adjustment number replaces the date, paid and agent conditions; only the agency
    // condition stays beside it.
    if (LargeIntOf("AgentAdjNo") >= 1) {
        conditions << QStringLiteral("AJ.AgentAdjNo=:AgentAdjNo");
    } else {
        conditions << DateRange(QStringLiteral("AJ.AdjustmentDate"), QStringLiteral("FromDate"), QStringLiteral("ToDate"));
        const int paid = IntOf("APStatus");
        if (paid == 1)
            conditions << QStringLiteral("AJ.DatePaid Is Null");
        else if (paid == 2)
            conditions << QStringLiteral("AJ.DatePaid Is Not Null");
        if (LargeIntOf("AgentNo") != 0)
            conditions << QStringLiteral("AJ.Profile_LinkNo=:AgentNo");
    }
    // The adjustment date is returned as IssueDate, the amount as AgentAmt and the paid date as
    // DateAgentPaid. The %Primary...% macros are left in the returned text and must be expanded
    // before it is run.
    QString sql = QStringLiteral(
        "SELECT PA.InterfaceId, PA.Name, AJ.AdjustmentDate IssueDate,  AJ.AgentAdjNo, AJ.Amount AgentAmt, AJ.Remarks, "
        "AJ.Profile_LinkNo ProfileNo, Upper(AJ.AgentAdjGroup) AgentAdjGroup, AJ.DatePaid DateAgentPaid, PA.FirstName, "
        "PA.LastName, PA.CourtesyTitle, A.Address1, A.Address2, A.City, A.State, A.Zip, A.Country, PA.Other, "
        "PA.StmtRemarks, %PrimaryFaxSubSelect(PA, Profileno)% Fax, %PrimaryPhoneSubSelect(PA, Profileno)% Phone, "
        "%PrimaryEmailSubSelect(PA, Profileno)% Email, B.Name BranchName, B.Address BranchAddr, B.CityStZip "
        "BranchCityStZip, B.BranchNo, A.AptSuite, B.Misc1 BranchMisc1, PA.Misc1 ProfileMisc1 FROM AgentAdjustment AJ ");
    // The group is applied through inner joins, so adjustments of agents outside it drop out. This
    // happens even when a single adjustment number is given, as long as AgentNo is null.
    if (IsNull("AgentNo") && !StringOf("AgentGroup").isEmpty())
        sql += QStringLiteral("Join Marketing M On M.Profile_LinkNo=AJ.Profile_LinkNo And "
                              "M.MarketingType_LinkNo=1 And M.MarketingValue=Upper(:AgentGroup) And "
                              "M.Agency_LinkNo=:AgencyNo Join Profile PA On PA.ProfileNo=M.Profile_LinkNo ");
    else
        sql += QStringLiteral("JOIN Profile PA on PA.ProfileNo=AJ.Profile_LinkNo ");
    // The branch comes from the BranchNo parameter, not from the adjustment, so all rows show the
    // same branch. Both joins are left joins, so an adjustment without a matching address or
    // branch stays in the result with nulls.
    sql += QStringLiteral("    left Join Address A On A.AddressNo=       (select AI.Address_LinkNo from AddrInstance AI "
                          "where AI.Profile_LinkNo=PA.ProfileNo and AI.AddrType_LinkNo=1)       left join branch b on "
                          "b.branchno=:BranchNo and b.agency_linkno=AJ.agency_linkno ");
    return sql + SQLProcs::WhereClause(conditions, QStringLiteral("AND"));
}
