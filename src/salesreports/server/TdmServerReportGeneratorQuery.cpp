/*
 * Turns the report dialog's parameters into one SQL select over invoices, bookings and payments.
 * PrepareQuery drives the build: it clears the state of the last run, collects conditions in
 * WhereSQL, then has SelectList write the columns and BuildSelect put the statement together.
 * Criteria and columns share m_needed, the set of tables the statement must join, and FromText
 * turns that set into join text, so both must be done before the From part is written. Values made
 * here go to GeneratedParams under names of their own. CreateVeskoFieldDefs stands apart and
 * declares result fields from the same FieldList.
 */
#include "salesreports/server/TdmServerReportGeneratorQuery.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/CreditCardFuncs.h"
#include "foundation/text/MiscDates.h"
#include "framework/server/ListParamWhere.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "salesreports/catalog/RepGenFields.h"

#include <QRegularExpression>

namespace {
const QString kCRLF = QStringLiteral("\r\n");

// Parameters in the order the report dialog lists them.
struct TParamSpec
{
    // The name must match the one passed to IntOf, StringOf or DateOf further down. Some names,
    // such as BranchGroup and VendorPayStatus, also stand as :Name in condition text, so a rename
    // has to reach those literals too.
    const char *Name;
    char Kind; // i integer, s string, d date, b boolean
};
const TParamSpec kParams[] = {
    {"Format", 'i'}, {"HeaderFormat", 'i'}, {"DateRangeType", 'i'}, {"FromDate", 'd'}, {"ToDate", 'd'},
    {"InvoiceTypeList", 's'}, {"InvoiceTypeListCompare", 'i'}, {"BranchList", 's'}, {"SubmitToList", 's'}, {"TravelTypeList", 's'},
    {"TicketTypeList", 's'}, {"ETicketStatus", 'i'}, {"PassengerNameCond", 'i'}, {"PassengerNameValue", 's'},
    {"TicketConfirmNo", 's'}, {"DomIntl", 'i'}, {"BranchGroup", 'i'}, {"ARCNo", 'i'},
    {"ClientPayStatusList", 's'}, {"ClientPayMethodList", 's'}, {"ClientPayCkCCNo", 's'},
    {"VendorPayStatus", 's'}, {"FareType", 'i'}, {"FareMin", 'i'}, {"FareMax", 'i'}, {"ClientNo", 'i'},
    {"ClientType", 'i'}, {"VendorNo", 'i'}, {"VendorPreferred", 'i'}, {"ClientRemarksCond", 'i'},
    {"ClientRemarksValue", 's'}, {"VendorRemarksCond", 'i'}, {"VendorRemarksValue", 's'}, {"UDIDSelNo", 'i'},
    {"UDIDCond", 'i'}, {"UDIDValue", 's'}, {"Department", 's'}, {"UseProfileDepartment", 'b'},
    {"FlownCarrier", 's'}, {"ValidatingCarrier", 's'}, {"CCTypesList", 's'}, {"City", 's'}, {"Origin", 's'},
    {"Destination", 's'}, {"InsideAgentNo", 'i'}, {"InsideAgentAction", 'i'}, {"OutsideAgentNo", 'i'},
    {"ICNo", 'i'}, {"HostNo", 'i'}, {"GenXRef", 'i'}, {"TopX", 'i'}, {"DepartDateFrom", 'd'},
    {"DepartDateTo", 'd'}, {"ReturnDateFrom", 'd'}, {"ReturnDateTo", 'd'}, {"FinalPayDateFrom", 'd'},
    {"FinalPayDateTo", 'd'}, {"ClientGroupCond", 'i'}, {"ClientGroupValue", 's'}, {"VendorGroupCond", 'i'},
    {"VendorGroupValue", 's'}, {"InvoiceGroupCond", 'i'}, {"InvoiceGroupValue", 's'},
    {"InsideAgentGroupCond", 'i'}, {"InsideAgentGroupValue", 's'}, {"OutsideAgentGroupCond", 'i'},
    {"OutsideAgentGroupValue", 's'}, {"HasFullCCData", 'b'}, {"IncVouchers", 'b'},
    {"ExcRefundExchTickets", 'b'}, {"FieldList", 's'},
};

// Indexed by FareType minus 1. Type 2 is the fare without taxes and client GST: a total of 500
// with taxes of 30 and 20 and GST of 10 is compared as 440. In SQL a null in any of these columns
// makes the whole sum null, and such a booking then fails the range.
const char *const kFareColumns[] = {
    "B.TotalFare", "(B.TotalFare-B.Tax1Amt-B.Tax2Amt-B.Tax3Amt-B.Tax4Amt-B.ClientGSTamt)", "B.CommAmt"};

// Replaces the catalogue's join for AI when an action is chosen; %1 takes the action code. The
// subquery yields the lowest matching agentbkgno of the booking, a single value, so a booking with
// several inside agents is not repeated once per agent.
const QString kInsideAgentByAction = QStringLiteral(
    "Left Join AgentBkg AI On ai.agentbkgno = (select min(agentbkgno+0) from agentbkg where "
    "booking_linkno=b.bookingno and agentstatus_linkcode='I' and action_linkcode='%1')");

// A ticket counts unless a later booking of the agency refunds or exchanges
// it, or sells the same ticket or confirmation again.
const QString kNotRefundedOrExchanged = QStringLiteral(
    "((B.SubmitTo_LinkCode='A' and (B.StartingTicketNo is null or B.StartingTicketNo='' or B.StartingTicketNo='0' "
    "or (not exists (select 1 from Booking RB join Invoice RI on RI.InvoiceNo=RB.Invoice_LinkNo where "
    "RB.Agency_LinkNo=B.Agency_LinkNo and RI.IssueDate>=I.IssueDate and RB.OrigTicketNo=B.StartingTicketNo and "
    "RB.TicketType_LinkNo in (1,2,3)) and not exists (select 1 from Booking DB join Invoice DI on "
    "DI.InvoiceNo=DB.Invoice_LinkNo where DB.Agency_LinkNo=B.Agency_LinkNo and DB.BookingNo<>B.BookingNo and "
    "DB.StartingTicketNo=B.StartingTicketNo and DB.ClientPayStatus_LinkCode<>'V' and DI.IssueDate>=I.IssueDate)))) "
    "or (B.SubmitTo_LinkCode in ('S','C') and (B.ConfirmNo is null or B.ConfirmNo='' or not exists (select 1 from "
    "Booking CB join Invoice CI on CI.InvoiceNo=CB.Invoice_LinkNo where CB.Agency_LinkNo=B.Agency_LinkNo and "
    "CB.BookingNo<>B.BookingNo and CB.ConfirmNo=B.ConfirmNo and CB.Vendor_LinkNo=B.Vendor_LinkNo and "
    "CB.PassengerName=B.PassengerName and CB.ClientPayStatus_LinkCode<>'V' and CI.IssueDate>=I.IssueDate))))");
} // namespace


TdmServerReportGeneratorQuery::TdmServerReportGeneratorQuery()
{
    // A typed card number is no masked one the log would recognise.
    LogMaskedParams = QStringLiteral("ClientPayCkCCNo");
}

void TdmServerReportGeneratorQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    CreateReportGeneratorQueryParams(Params);
}

// Kind picks the declaring call, and any letter other than i, d or b ends up as a string. A
// parameter missing from kParams is not declared here, so a new criterion needs its entry there
// before PrepareQuery can read it.
void TdmServerReportGeneratorQuery::CreateReportGeneratorQueryParams(TVeskoParamDefs &Params)
{
    for (const TParamSpec &p : kParams) {
        const QString name = QString::fromLatin1(p.Name);
        switch (p.Kind) {
        case 'i': Params.AddInteger(name); break;
        case 'd': Params.AddDate(name); break;
        case 'b': Params.AddBoolean(name); break;
        default: Params.AddString(name); break;
        }
    }
}

// Declares fields only for FieldList items without an alias. For "A,B:X" a field is added for A,
// while B:X is passed over here even though SelectList still selects it as X. Both methods take
// the name from FieldColumnName, which keeps field and select column in step.
void TdmServerReportGeneratorQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    if (IsParamNull(QStringLiteral("FieldList")))
        return;
    for (const QString &item : GetParamAsString(QStringLiteral("FieldList")).split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char(':')))
            continue;
        const int no = RepGenFields::FindFieldNo(name);
        const RepDataField &f = RepGenFields::RepDataFields(no);
        const QString column = RepGenFields::FieldColumnName(no);
        switch (f.FTyp) {
        case RepDataField::ftText: FieldDefs.AddString(column, f.Size); break;
        case RepDataField::ftInteger: FieldDefs.Add(column, ftInteger); break;
        case RepDataField::ftMoney:
        case RepDataField::ftRate: FieldDefs.Add(column, ftCurrency); break;
        case RepDataField::ftDate: FieldDefs.Add(column, ftDate); break;
        // A catalogue type outside the cases above gets no field definition; its column is still
        // selected.
        default: break;
        }
    }
}

// Null reads as 0, so tests such as "< 1" treat a parameter that was not sent and one sent as 0
// alike: the criterion is off.
int TdmServerReportGeneratorQuery::IntOf(const char *Name)
{
    const QString n = QString::fromLatin1(Name);
    return IsParamNull(n) ? 0 : GetParamAsInteger(n);
}

// Null and blank-only text both come back empty, which callers take as "not given". The trim
// applies to this copy only; conditions that bind the parameter by its name use the parameter's
// own value.
QString TdmServerReportGeneratorQuery::StringOf(const char *Name)
{
    const QString n = QString::fromLatin1(Name);
    return IsParamNull(n) ? QString() : GetParamAsString(n).trimmed();
}

// A null parameter gives an invalid QDate, which is what the day counts in PrepareQuery receive
// for an open end.
QDate TdmServerReportGeneratorQuery::DateOf(const char *Name)
{
    const QString n = QString::fromLatin1(Name);
    return IsParamNull(n) ? QDate() : GetParamAsDateTime(n).date();
}

// The result tells the caller whether a condition was added, so that a table is joined only when
// something refers to it. Without a compare parameter an empty name is handed on.
bool TdmServerReportGeneratorQuery::AddListWhere(const QString &Column, const char *ParamName, bool Numeric,
                                                 const char *CompareParamName)
{
    return ListParamWhere::Add(*this, Column, QString::fromLatin1(ParamName),
                               CompareParamName ? QString::fromLatin1(CompareParamName) : QString(), Numeric);
}

// Marketing groups (type 1) of the agency; the values are bound, upper-cased.
void TdmServerReportGeneratorQuery::AddGroupWhere(const QString &Subject, const char *CondParam, const char *ValueParam)
{
    // Subject is a profile column of the outer statement, such as I.Client_LinkNo. Not-equal,
    // blank and not-blank are settled in the switch, before the test for an empty value, because
    // blank and not-blank need no value at all. The remaining codes fall through to the text
    // compare.
    const int code = IntOf(CondParam);
    if (code < 1)
        return;
    const QString param = QString::fromLatin1(ValueParam);
    const QString value = StringOf(ValueParam);
    const QString inGroups = QStringLiteral(
        " In (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 And Agency_LinkNo=:AgencyNo and %1)");
    switch (code) {
    case SQLProcs::scNotEqual:
        AddWhere(Subject + QStringLiteral(" Not In (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 "
                                          "And MarketingValue=Upper(:%1) and Agency_LinkNo=:AgencyNo)")
                               .arg(param));
        return;
    // Only group entries (marketing type 1) of this agency make a group blank or not.
    case SQLProcs::scBlank:
        AddWhere(QStringLiteral("Not Exists (Select MarketingNo From Marketing Where Profile_LinkNo=%1 And "
                                "Agency_LinkNo=:AgencyNo And MarketingType_LinkNo=1)")
                     .arg(Subject));
        return;
    case SQLProcs::scNotBlank:
        AddWhere(QStringLiteral("Exists (Select MarketingNo From Marketing Where Profile_LinkNo=%1 And "
                                "Agency_LinkNo=:AgencyNo And MarketingType_LinkNo=1)")
                     .arg(Subject));
        return;
    default:
        break;
    }
    if (value.isEmpty())
        return;
    // The typed list is split, trimmed and upper-cased here because its items are bound one by one
    // under generated names. "abc, ,def" becomes ABC and DEF, bound under the prefix
    // CLIENTGROUPVALUE_NI for the client group. A list holding nothing but commas adds no
    // condition.
    if (code == SQLProcs::scNotIn) {
        QVariantList values;
        for (const QString &v : value.split(QLatin1Char(',')))
            if (!v.trimmed().isEmpty())
                values << v.trimmed().toUpper();
        const QString list = ServerSQL::BoundInList(QStringLiteral("MarketingValue"), param.toUpper() + QStringLiteral("_NI"),
                                                    values, false, GeneratedParams);
        if (!list.isEmpty())
            AddWhere(Subject + QStringLiteral(" Not") + inGroups.arg(list));
        return;
    }
    const QString compare =
        BuildStringCompareSQL(QStringLiteral("MarketingValue"), param, false, false, true, code);
    if (!compare.isEmpty())
        AddWhere(Subject + inGroups.arg(compare));
}

// For bookings submitted as 'A' the ticket number decides: a refund or exchange is found through
// OrigTicketNo, a resale through the same StartingTicketNo. For 'S' and 'C' the confirmation
// number decides, together with vendor and passenger name. An empty number always passes, since
// there is nothing to match. A booking with any other SubmitTo code, or none, fails both halves
// and drops out.
void TdmServerReportGeneratorQuery::AddExcludeRefundedExchanged()
{
    AddWhere(kNotRefundedOrExchanged);
    // Only invoices of type 'S' remain, so this option also removes voucher invoices, whatever
    // IncVouchers says.
    AddWhere(QStringLiteral("I.InvoiceType_LinkCode='S'"));
}

void TdmServerReportGeneratorQuery::AddClientPayStatus()
{
    const QString param = QStringLiteral("ClientPayStatusList");
    if (StringOf("ClientPayStatusList").isEmpty())
        return;
    const QVariantList values = ListParamWhere::Values(param, GetParamAsString(param));
    const QString name = QStringLiteral("CLIENTPAYSTATUSLIST_LV");
    const QString booking = ServerSQL::BoundInList(QStringLiteral("B.ClientPayStatus_LinkCode"), name, values, false,
                                                   GeneratedParams);
    if (booking.isEmpty())
        return;
    // A voucher invoice without a booking has null in every B column, so the booking's status
    // could never match it. Such rows are tested on the invoice's own PayStatus_LinkCode against
    // the same values. This relies on m_vouchersIncluded having been worked out before the call.
    if (GetParamAsBoolean(QStringLiteral("IncVouchers")) && m_vouchersIncluded) {
        const QString voucher = ServerSQL::BoundInList(QStringLiteral("I.PayStatus_LinkCode"), name, values, false,
                                                       GeneratedParams);
        AddWhere(QStringLiteral("(%1 or (I.InvoiceType_LinkCode='V' and B.SubmitTo_LinkCode is NULL and %2))")
                     .arg(booking, voucher));
    } else {
        AddWhere(booking);
    }
}

// The visible column holds the first two and last four digits; the rows it
// narrows to are deciphered here and only their keys reach the report's SQL.
void TdmServerReportGeneratorQuery::AddCardNumberWhere()
{
    const QString digits = CreditCardFuncs::ExtractCardDigits(StringOf("ClientPayCkCCNo"));
    if (digits.isEmpty())
        return;
    Need(TableAlias::Tbl_PayC);
    QString sql = QStringLiteral(
        "select PaymentNo, CkCCNoEncrypt from Payment where Agency_LinkNo=:AgencyNo and CkCCNoEncrypt is not null");
    // The mask is used only from six digits on, because with fewer the first two and last four
    // would overlap: 12345 would give 12 and 2345. Shorter input therefore deciphers every payment
    // of the agency that has an encrypted number. Digits starting with 41 and ending in 1111 give
    // "%41-XXXX-1111", where the leading % lets any text stand before the digits.
    if (digits.size() >= 6)
        sql += QStringLiteral(" and CkCCNo like :CardMask");
    const QString action = QStringLiteral("CardNumberCriterion");
    GrabDatabaseConnection(action);
    QVariantList keys;
    try {
        m_cardQuery.SetSQL(sql);
        m_cardQuery.SetParam(QStringLiteral("AgencyNo"), DatabaseDM().AgencyNo());
        if (digits.size() >= 6)
            m_cardQuery.SetParam(QStringLiteral("CardMask"),
                                 QStringLiteral("%") + digits.left(2) + QStringLiteral("-XXXX-") + digits.right(4));
        OpenQuery(m_cardQuery, false);
        TQueryResultDataSet &rows = *m_cardQuery.Rows();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString plain = DatabaseDM().DecryptField(*rows.Fields(1));
            // The mask leaves the middle digits open, so different cards can pass it. Only a full
            // match of the deciphered digits keeps the payment's key. Field 0 is PaymentNo and
            // field 1 the encrypted number, in the order of the select above.
            if (CreditCardFuncs::CardDigitsOnly(plain) == digits)
                keys << rows.Fields(0)->AsLargeInt();
        }
        m_cardQuery.Close();
    } catch (...) {
        // The query is closed before the connection is released, on this path as on the normal
        // one, and the release must name the same action as the grab. Without it an error while
        // deciphering would leave the connection held.
        m_cardQuery.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    // No matching card has to mean no rows. Leaving the condition out would widen the report to
    // all cards instead.
    if (keys.isEmpty())
        AddWhere(QStringLiteral("1=0"));
    else
        AddWhere(ServerSQL::BoundInList(QStringLiteral("PayC.PaymentNo"), QStringLiteral("CLIENTPAYCKCCNO_KEY"), keys,
                                        false, GeneratedParams));
}

void TdmServerReportGeneratorQuery::AddCardTypesWhere()
{
    QStringList items;
    for (const QString &v : StringOf("CCTypesList").split(QLatin1Char(',')))
        if (!v.trimmed().isEmpty())
            items << v.trimmed();
    if (items.isEmpty())
        return;
    Need(TableAlias::Tbl_PayC);
    QStringList parts;
    // Each type becomes a "starts with" test on the card number column, bound as CCTYPESLIST_1,
    // CCTYPESLIST_2 and so on. The tests are joined by OR inside brackets, so that the AND between
    // conditions does not split them.
    for (int i = 0; i < items.size(); ++i) {
        const QString name = QStringLiteral("CCTYPESLIST_%1").arg(i + 1);
        GeneratedParams.insert(name, items[i]);
        parts << SQLProcs::StringCompareWhere(QStringLiteral("PayC.CKCCNo"), items[i], SQLProcs::scStartingWith, false,
                                              false, false, name, DatabaseDM().DBType());
    }
    AddWhere(QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    if (!StringOf("ClientPayMethodList").isEmpty())
        AddWhere(QStringLiteral("PayC.PayMethod_LinkNo in (3,5)"));
}

// An item is "Name" or "Name:Alias"; without an alias the catalogue's column name is used. Besides
// returning the text, this adds each column's table to m_needed, so it must run before FromText or
// a selected column would refer to a table that is not joined.
QString TdmServerReportGeneratorQuery::SelectList()
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    QStringList entries;
    for (const QString &raw : StringOf("FieldList").split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? item : item.left(colon).trimmed();
        const int no = RepGenFields::FindFieldNo(name);
        QString alias = colon < 0 ? RepGenFields::FieldColumnName(no) : item.mid(colon + 1).trimmed();
        // The alias is written into the statement: a plain name only.
        if (!identifier.match(alias).hasMatch())
            throw Exception(QStringLiteral("Invalid Report Field Alias: ") + alias);
        const RepFieldSQL &sql = RepGenFields::RepFieldSQLs(no);
        QString expr = sql.F;
        TableAlias table = sql.T;
        // The replacement expression reads both B and PPP. B is needed in every build, so naming
        // the passenger link table is enough. The booking's own department wins, and the profile's
        // is used only where that one is null.
        if (no == 11 && m_profileDepartment) {
            // The traveller's department is kept on the profile's passenger link.
            expr = QStringLiteral("Coalesce(B.PassengerDept, PPP.Dept)");
            table = TableAlias::Tbl_PP;
        }
        Need(table);
        const QString entry = expr + QStringLiteral(" As ") + alias;
        // Only an exact repeat is dropped. The same field under two aliases stays as two columns,
        // which a report with one field on two levels depends on.
        if (!entries.contains(entry))
            entries << entry;
    }
    // Without a column the statement would be no statement at all.
    if (entries.isEmpty())
        throw Exception(QStringLiteral("The Report Has No Columns. Add At Least One Field To The Report."));
    return QStringLiteral("Select ") + entries.join(QStringLiteral(", ")) + kCRLF;
}

// Writes the From part for one starting table and adds the conditions that belong to it, above all
// the limit to the agency, to the caller's list. The aliases put in "joined" are those the base
// text already contains, so that JoinClosure does not bring them in a second time.
QString TdmServerReportGeneratorQuery::FromText(TBaseKind Base, QStringList &Conditions)
{
    TableAliasSet joined;
    QString base;
    if (Base == bkInvoices) {
        base = QStringLiteral("Invoice I ");
        Conditions << QStringLiteral("I.Agency_LinkNo=:AgencyNo");
    } else {
        const bool client = Base == bkClientPayments;
        const QString pay = client ? QStringLiteral("PayC") : QStringLiteral("PayV");
        const QString prof = client ? QStringLiteral("PC1") : QStringLiteral("PV1");
        const QString dtl = client ? QStringLiteral("PDC") : QStringLiteral("PDV");
        base = QStringLiteral("Payment %1 Left Join Profile %2 on %2.ProfileNo=%1.Profile_LinkNo") + kCRLF +
               QStringLiteral("Left Join PayDtl %3 on %3.Payment_LinkNo=%1.PaymentNo") + kCRLF +
               QStringLiteral("Left Join Booking B On %3.Booking_LinkNo=B.BookingNo") + kCRLF +
               QStringLiteral("Left Join Invoice I on B.Invoice_LinkNo=I.InvoiceNo ");
        base = base.arg(pay, prof, dtl);
        // The tests on the payment detail's profile type also drop payments without any detail
        // line: the left join gives null there, and a comparison with null is not true. A detail
        // line without a booking can still pass these three conditions.
        Conditions << QStringLiteral("%1.Agency_LinkNo=:AgencyNo").arg(pay)
                   << (client ? QStringLiteral("PC1.ProfileType_LinkCode in ('I','C')")
                              : QStringLiteral("PV1.ProfileType_LinkCode='V'"))
                   << (client ? QStringLiteral("PDC.ProfileType_LinkCode<>'V'")
                              : QStringLiteral("PDV.ProfileType_LinkCode='V'"));
        joined.set(TableAliasOrdinal(TableAlias::Tbl_B));
        joined.set(TableAliasOrdinal(client ? TableAlias::Tbl_PDC : TableAlias::Tbl_PDV));
        joined.set(TableAliasOrdinal(client ? TableAlias::Tbl_PayC : TableAlias::Tbl_PayV));
    }
    // Read before the loop because the join of S depends on CP being in the set: with city pairs,
    // segments are limited to those between the pair's first and last segment instead of using the
    // catalogue's join.
    const bool cityPairs = m_needed.test(TableAliasOrdinal(TableAlias::Tbl_CP));
    const bool postgres = DatabaseDM().DBType() != SQLProcs::dbInterBase;
    QStringList inner, outer;
    for (TableAlias a : RepGenFields::JoinClosure(m_needed, joined)) {
        QString clause = RepGenFields::RepTableJoins(a).S;
        switch (a) {
        case TableAlias::Tbl_B:
            clause = clause.arg(RepGenFields::BookingTableName());
            // With vouchers wanted, Booking must be a left join, or invoices without a booking
            // would vanish. The prefix also moves the clause into the outer group, which is
            // written after all inner joins.
            if (m_vouchersIncluded)
                clause.prepend(QStringLiteral("LEFT "));
            break;
        case TableAlias::Tbl_PDC:
        case TableAlias::Tbl_PayC:
        case TableAlias::Tbl_PDV:
        case TableAlias::Tbl_PayV:
            clause.prepend(QStringLiteral("Left "));
            break;
        case TableAlias::Tbl_AI:
            if (!m_insideAgentJoin.isEmpty())
                clause = m_insideAgentJoin;
            break;
        case TableAlias::Tbl_S:
            if (cityPairs)
                clause = QStringLiteral("Join Segments S on S.Booking_LinkNo=CP.Booking_LinkNo and S.SegmentNo "
                                        "between CP.MinSegmentno and CP.MaxSegmentNo");
            break;
        case TableAlias::Tbl_CN:
        case TableAlias::Tbl_CityN:
            // A set-returning function that reads the booking's columns.
            if (postgres)
                clause.replace(QStringLiteral("Join CityCodesToNames("), QStringLiteral("Join Lateral CityCodesToNames("));
            break;
        default:
            break;
        }
        if (clause.isEmpty())
            continue;
        (clause.left(4).toUpper() == QLatin1String("LEFT") ? outer : inner) << clause;
    }
    // Inner joins come first and left joins after them, each group in the order JoinClosure gave.
    // An inner clause therefore must not refer to an alias that a left clause brings in, because
    // that alias would not exist yet at that point.
    QString from = QStringLiteral(" From ") + base;
    for (const QString &c : std::as_const(inner))
        from += c + kCRLF;
    for (const QString &c : std::as_const(outer))
        from += c + kCRLF;
    return from + kCRLF;
}

// Conditions is taken by value: FromText appends the agency and payment limits to this copy, so
// WhereSQL stays unchanged and can serve both halves of a union. Empty entries are dropped here,
// as otherwise two ANDs would meet with nothing between them.
QString TdmServerReportGeneratorQuery::BuildSelect(TBaseKind Base, QStringList Conditions, const QString &Select)
{
    const QString from = FromText(Base, Conditions);
    QStringList where;
    for (const QString &c : std::as_const(Conditions))
        if (!c.isEmpty())
            where << c;
    return Select + from + (where.isEmpty() ? QString() : QStringLiteral("Where ") + where.join(QStringLiteral(" AND ")));
}

// The order of steps matters. The voucher flag is set before the status conditions that read it,
// the base follows from the date range type, and the select list comes after all criteria but
// before any From text. Each run starts from cleared members, so nothing carries over from the
// previous request.
QString TdmServerReportGeneratorQuery::PrepareQuery()
{
    // 1. A fresh build.
    InitQuery();
    WhereSQL.clear();
    GeneratedParams.clear();
    m_needed.reset();
    Need(TableAlias::Tbl_I);
    Need(TableAlias::Tbl_B);
    TBaseKind base = bkInvoices;
    m_insideAgentJoin.clear();
    m_profileDepartment = GetParamAsBoolean(QStringLiteral("UseProfileDepartment"));
    const int dbType = DatabaseDM().DBType();
    auto dateRange = [&](const QString &Column, const char *From, const char *To) {
        TSQLParamMap values;
        const QString f = QString::fromLatin1(From), t = QString::fromLatin1(To);
        values.Set(f, ParamValue(f)).Set(t, ParamValue(t));
        return SQLProcs::DateRangeWhere(Column, values, f, t, false, dbType);
    };

    // 2. Day counts.
    const int mainDays = Misc::DaysInDateRange(DateOf("FromDate"), DateOf("ToDate"));
    const int departDays = Misc::DaysInDateRange(DateOf("DepartDateFrom"), DateOf("DepartDateTo"));
    const int returnDays = Misc::DaysInDateRange(DateOf("ReturnDateFrom"), DateOf("ReturnDateTo"));
    // Vouchers can appear only when no criterion needs booking data they lack. A departure range,
    // a return range, a vendor or a vendor group rules them out, whether or not IncVouchers is
    // set.
    m_vouchersIncluded = departDays == 0 && returnDays == 0 && IntOf("VendorNo") < 1 && IntOf("VendorGroupCond") < 1;

    // 3. The main date range.
    const int dateRangeType = IntOf("DateRangeType");
    // The range type decides which date is compared and which table the From part starts with: 0
    // keeps invoices, 1 starts from client payments, 2 from vendor payments. Type 3 is handled at
    // the end because it needs two selects; any other value leaves the main dates unused.
    if (mainDays != 0) {
        if (dateRangeType == 0) {
            AddWhere(dateRange(QStringLiteral("I.IssueDate"), "FromDate", "ToDate"));
        } else if (dateRangeType == 1) {
            AddWhere(dateRange(QStringLiteral("PayC.PaymentDate"), "FromDate", "ToDate"));
            Need(TableAlias::Tbl_PayC);
            base = bkClientPayments;
        } else if (dateRangeType == 2) {
            AddWhere(dateRange(QStringLiteral("PayV.PaymentDate"), "FromDate", "ToDate"));
            Need(TableAlias::Tbl_PayV);
            base = bkVendorPayments;
        }
    }

    // 4. Check lists.
    AddListWhere(QStringLiteral("I.InvoiceType_LinkCode"), "InvoiceTypeList", false, "InvoiceTypeListCompare");
    AddListWhere(QStringLiteral("B.SubmitTo_LinkCode"), "SubmitToList", false);
    AddListWhere(QStringLiteral("B.TravelType_LinkNo+0"), "TravelTypeList", true);
    AddListWhere(QStringLiteral("B.TicketType_LinkNo"), "TicketTypeList", true);

    // 5-8.
    if (GetParamAsBoolean(QStringLiteral("ExcRefundExchTickets")))
        AddExcludeRefundedExchanged();
    AddClientPayStatus();
    // Either reason for leaving vouchers out leads to the same test. It also drops rows whose
    // invoice is null, such as payment lines without a booking.
    if (!GetParamAsBoolean(QStringLiteral("IncVouchers")) || !m_vouchersIncluded)
        AddWhere(QStringLiteral("I.InvoiceType_LinkCode<>'V'"));
    if (!StringOf("VendorPayStatus").isEmpty())
        AddWhere(QStringLiteral("B.VendorPayStatus_LinkCode||'' = :VendorPayStatus"));

    // 9-11. Client, vendor and agents.
    if (!AddParamWhere(QStringLiteral("I.Client_LinkNo"), QStringLiteral("ClientNo"), 1)) {
        // A single client takes precedence: group and client type are looked at only when no
        // client number condition was added. Vendors and agents below follow the same pattern.
        AddGroupWhere(QStringLiteral("I.Client_LinkNo"), "ClientGroupCond", "ClientGroupValue");
        const int clientType = IntOf("ClientType");
        if (clientType == 1 || clientType == 2) {
            AddWhere(clientType == 1 ? QStringLiteral("PC.ProfileType_LinkCode='I'")
                                     : QStringLiteral("PC.ProfileType_LinkCode='C'"));
            Need(TableAlias::Tbl_PC);
        }
    }
    if (!AddParamWhere(QStringLiteral("B.Vendor_LinkNo"), QStringLiteral("VendorNo"), 1)) {
        AddGroupWhere(QStringLiteral("B.Vendor_LinkNo"), "VendorGroupCond", "VendorGroupValue");
        const int preferred = IntOf("VendorPreferred");
        if (preferred > 0) {
            AddWhere(preferred == 1 ? QStringLiteral("PV.PreferredVendor='Y'") : QStringLiteral("PV.PreferredVendor='N'"));
            Need(TableAlias::Tbl_PV);
        }
    }
    auto agent = [&](const QString &Column, const char *NoParam, const char *Cond, const char *Value, TableAlias A) {
        // AddGroupWhere returns nothing, so growth of WhereSQL is the sign that a condition on
        // this agent table exists. The table is then joined only when a condition refers to it.
        const qsizetype before = WhereSQL.size();
        if (!AddParamWhere(Column, QString::fromLatin1(NoParam), 1))
            AddGroupWhere(Column, Cond, Value);
        if (WhereSQL.size() > before)
            Need(A);
    };
    agent(QStringLiteral("AI.Agent_LinkNo"), "InsideAgentNo", "InsideAgentGroupCond", "InsideAgentGroupValue",
          TableAlias::Tbl_AI);
    agent(QStringLiteral("AO.Agent_LinkNo"), "OutsideAgentNo", "OutsideAgentGroupCond", "OutsideAgentGroupValue",
          TableAlias::Tbl_AO);

    // 12. Text compares.
    AddStringCompareWhere(QStringLiteral("B.CalcTicketConfirmNo"), QStringLiteral("TicketConfirmNo"), false, true, true,
                          SQLProcs::scStartingWith);
    AddStringCompareWhere(QStringLiteral("B.ClientRemarks"), QStringLiteral("ClientRemarksValue"), false, true, false,
                          IntOf("ClientRemarksCond"));
    AddStringCompareWhere(QStringLiteral("B.VendorRemarks"), QStringLiteral("VendorRemarksValue"), false, true, false,
                          IntOf("VendorRemarksCond"));
    AddStringCompareWhere(QStringLiteral("B.PassengerNameUpper"), QStringLiteral("PassengerNameValue"), false, true,
                          true, IntOf("PassengerNameCond"));
    AddStringCompareWhere(QStringLiteral("B.PassengerDeptUpper"), QStringLiteral("Department"), false, true, true,
                          SQLProcs::scStartingWith);

    // 13. Which inside-agent row a booking shows.
    const int action = IntOf("InsideAgentAction");
    // Action 1 looks for agent rows with code B, 2 and above for code T; below 1 the catalogue's
    // join stays. The text has an effect only if AI is joined, through an agent criterion or a
    // selected column.
    if (action == 1)
        m_insideAgentJoin = kInsideAgentByAction.arg(QLatin1Char('B'));
    else if (action >= 2)
        m_insideAgentJoin = kInsideAgentByAction.arg(QLatin1Char('T')) + QLatin1Char(' ');

    // 14. Booking dates.
    AddWhere(dateRange(QStringLiteral("B.DepartDate"), "DepartDateFrom", "DepartDateTo"));
    AddWhere(dateRange(QStringLiteral("B.ReturnDate"), "ReturnDateFrom", "ReturnDateTo"));
    AddWhere(dateRange(QStringLiteral("B.FinalPayDate"), "FinalPayDateFrom", "FinalPayDateTo"));

    // 15. One UDID.
    const int udid = IntOf("UDIDSelNo");
    const int udidCond = IntOf("UDIDCond");
    if (udid > 0 && udidCond > 0) {
        // The number becomes part of an alias, so 5 gives U5.UDID and the join for table U5. One
        // beyond the catalogue has no such table, hence the error instead of a statement that
        // cannot run.
        if (udid > RepGenFields::UDIDCount)
            throw Exception(QStringLiteral("Invalid UDID Number: %1").arg(udid));
        if (AddStringCompareWhere(QStringLiteral("U%1.UDID").arg(udid), QStringLiteral("UDIDValue"), false, true, false,
                                  udidCond))
            Need(UDIDTableAlias(udid));
    }

    // 16. Branch, settlement number, destination, invoice group.
    if (IntOf("BranchGroup") < 1)
        AddListWhere(QStringLiteral("I.Branch_LinkNo"), "BranchList", true);
    else
        AddWhere(QStringLiteral(
            "I.Branch_LinkNo In (Select branch_linkno from branchgroups where groups_linkno=:BranchGroup)"));
    AddParamWhere(QStringLiteral("I.ARC_LinkNo"), QStringLiteral("ARCNo"), 1);
    const int domIntl = IntOf("DomIntl");
    // The string serves as a small lookup table: 1 gives 'D', 2 gives 'I' and 3 gives 'T'. The
    // range test keeps the index within it, and other values add no condition.
    if (domIntl >= 1 && domIntl <= 3)
        AddWhere(QStringLiteral("B.Inter_LinkCode='%1'").arg(QLatin1Char("DIT"[domIntl - 1])));
    AddStringCompareWhere(QStringLiteral("I.InvoiceGroup"), QStringLiteral("InvoiceGroupValue"), false, true, false,
                          IntOf("InvoiceGroupCond"));

    // 17. Fare range.
    const int fareType = IntOf("FareType");
    // One bound is enough, so an open-ended range is possible. The test on fareType also guards
    // the array index: without a type from 1 to 3, the bounds are ignored.
    if ((!IsParamNull(QStringLiteral("FareMin")) || !IsParamNull(QStringLiteral("FareMax"))) && fareType >= 1 &&
        fareType <= 3)
        AddIntRangeParamWhere(QString::fromLatin1(kFareColumns[fareType - 1]), QStringLiteral("FareMin"),
                              QStringLiteral("FareMax"));

    // 18. City pairs, carriers, itinerary, e-tickets, IC and host.
    for (const auto &[column, param] : {std::pair{"CP.DepartCity", "Origin"}, std::pair{"CP.ArriveCity", "Destination"},
                                        std::pair{"CP.DepartAirline", "FlownCarrier"}}) {
        if (AddOperatorParamWhere(QString::fromLatin1(column), QString::fromLatin1(param), QStringLiteral("="), false)) {
            Need(TableAlias::Tbl_CP);
            // A row chosen by city pair must have a booking. The voucher conditions are already
            // written at this point, so the flag now acts on FromText alone, where it keeps
            // Booking an inner join.
            m_vouchersIncluded = false;
        }
    }
    AddOperatorParamWhere(QStringLiteral("B.ValidAL"), QStringLiteral("ValidatingCarrier"), QStringLiteral("="), false);
    AddStringCompareWhere(QStringLiteral("B.Itinerary"), QStringLiteral("City"), false, true, true,
                          SQLProcs::scStartingWith);
    const int eTicket = IntOf("ETicketStatus");
    if (eTicket == 1)
        AddWhere(QStringLiteral("B.ETicketInd='1'"));
    else if (eTicket == 2)
        AddWhere(QStringLiteral("(B.ETicketInd='' Or B.ETicketInd Is Null)"));
    AddParamWhere(QStringLiteral("I.HomeHost_LinkNo"), QStringLiteral("ICNo"), 1);
    AddParamWhere(QStringLiteral("B.HomeHost_LinkNo"), QStringLiteral("HostNo"), 1);

    // 19. Client payments.
    if (AddListWhere(QStringLiteral("PayC.PayMethod_LinkNo"), "ClientPayMethodList", true))
        Need(TableAlias::Tbl_PayC);
    AddCardNumberWhere();
    AddCardTypesWhere();

    // 20.
    m_vouchersIncluded = m_vouchersIncluded && GetParamAsBoolean(QStringLiteral("IncVouchers"));

    // 21. The statement.
    const QString select = SelectList();
    // Type 3 dates bookings in two ways: 'A' and 'S' by the invoice's issue date, 'C' by the
    // vendor payment date. As no booking has both kinds of code, Union All cannot return one
    // booking from both halves. Both selects use the same column text, which a union needs in
    // order to line up.
    if (mainDays != 0 && dateRangeType == 3) {
        QStringList issued = WhereSQL;
        issued << dateRange(QStringLiteral("I.IssueDate"), "FromDate", "ToDate")
               << QStringLiteral("B.SubmitTo_LinkCode in ('A','S')");
        // The vendor payment table belongs to the second half only, so it is added after the first
        // select is built. The saved set is put back afterwards, leaving m_needed as the criteria
        // and columns made it.
        const TableAliasSet needed = m_needed;
        const QString first = BuildSelect(bkInvoices, issued, select);
        QStringList paid = WhereSQL;
        paid << QStringLiteral("B.SubmitTo_LinkCode='C'")
             << dateRange(QStringLiteral("PayV.PaymentDate"), "FromDate", "ToDate");
        Need(TableAlias::Tbl_PayV);
        const QString second = BuildSelect(bkVendorPayments, paid, select);
        m_needed = needed;
        return first + QStringLiteral(" Union All ") + second;
    }
    return BuildSelect(base, WhereSQL, select);
}
