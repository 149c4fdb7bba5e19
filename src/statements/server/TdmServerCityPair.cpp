/*
 * Lists the city-pair trips an agency sold as one flat data set, filtered by the report's
 * parameters. GetData picks the joins by format and by whether departure dates are given, has
 * BuildWhere write the conditions of each direction, and copies the rows of the finished statement
 * into the result. BuildWhere puts values into m_bound instead of the SQL text, and GetData binds
 * them once the whole statement is set. The market-share formats add the opposite direction as a
 * second select that shares the same parameters. ListValues takes check-list text apart and raises
 * on a value its caller does not accept.
 */
#include "statements/server/TdmServerCityPair.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "platform/Exception.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "statements/server/TLatestTripDocument.h"

#include <QRegularExpression>

VESKO_REGISTER_SERVER_MODULE(TdmServerCityPair)

namespace
{
// %1 and %2 take the departure and arrival city columns, which come from CityPair for a whole trip
// and from two Segments rows in the by-segment format. GetData copies columns by name, so each
// alias has to match a field of CreateFieldDefs; a column under another name would leave its field
// empty.
const QString kSelect = QStringLiteral(
    "Select %1 DepartCity, CD.CityName DepartCityName, %2 ArriveCity, CA.CityName ArriveCityName, CP.Fare, CP.FareBasis, "
    "B.ValidAL, B.PASSENGERNAME, B.STARTINGTICKETNO, I.INVOICENUMBER, I.INVOICETYPE_LINKCODE INVOICETYPE, "
    "I.BRANCH_LINKNO BRANCHNO, I.CLIENT_LINKNO CLIENTNO, B.TRAVELTYPE_LINKNO TRAVELTYPENO, B.INTER_LINKCODE INTLIND, "
    "CP.DepartAirline ");
// City names are the agency's own.
const QString kCityNames = QStringLiteral(
    "Left Join City CD On %1=CD.City And CD.CodeType='A' And CD.Agency_LinkNo=:AgencyNo "
    "Left Join City CA On %2=CA.City And CA.CodeType='A' And CA.Agency_LinkNo=:AgencyNo ");
} // namespace

// The fields are filled by name from kSelect, so a new one needs an alias there as well.
void TdmServerCityPair::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("DepartCity"), ftString, 3);
    FieldDefs.Add(QStringLiteral("DepartCityName"), ftString, 40);
    FieldDefs.Add(QStringLiteral("ArriveCity"), ftString, 3);
    FieldDefs.Add(QStringLiteral("ArriveCityName"), ftString, 40);
    FieldDefs.Add(QStringLiteral("ValidAL"), ftString, 3);
    FieldDefs.Add(QStringLiteral("Fare"), ftCurrency);
    FieldDefs.Add(QStringLiteral("FareBasis"), ftString, 15);
    FieldDefs.Add(QStringLiteral("PassengerName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceType"), ftString, 1);
    FieldDefs.Add(QStringLiteral("BranchNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("ClientNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("TravelTypeNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("IntlInd"), ftString, 1);
    FieldDefs.Add(QStringLiteral("DepartAirline"), ftString, 3);
}

// BuildWhere and GetData look the parameters up by the same literal names and mostly treat a null
// one as a filter that is not set.
void TdmServerCityPair::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    for (const char *name : {"IssueDateFrom", "IssueDateTo", "DepartDateFrom", "DepartDateTo"})
        Params.CreateParam(ftDateTime, QString::fromLatin1(name));
    for (const char *name : {"ValidatingCarrier", "FlownCarrier", "FareBasis"})
        Params.CreateParam(ftString, QString::fromLatin1(name));
    Params.CreateParam(ftInteger, QStringLiteral("InvoiceType"));
    // The two lists are strings because they hold a whole condition, such as "Not In (1,2)", which
    // ListValues parses.
    for (const char *name : {"TravelTypeList", "SubmitToList", "DepartCity", "DestCity"})
        Params.CreateParam(ftString, QString::fromLatin1(name));
    for (const char *name : {"BranchNo", "Format", "SortBy", "ClientType", "ClientNo"})
        Params.CreateParam(ftInteger, QString::fromLatin1(name));
    Params.CreateParam(ftString, QStringLiteral("ClientGroup"));
    Params.CreateParam(ftString, QStringLiteral("DestIndList"));
}

// Works in three steps: an optional In or Not In wrapper is taken off, the rest is split at
// commas, and each item loses its blanks and one pair of quotes. "Not In ('A','S')" gives A and S
// with Negate set, while "1,2" gives 1 and 2 with Negate false. A null parameter, an empty text
// and "In ()" all give an empty list, which the callers take as no condition.
QVariantList TdmServerCityPair::ListValues(const QString &ParamName, const std::function<bool(const QString &)> &Valid,
                                           bool &Negate)
{
    Negate = false;
    QVariantList values;
    if (IsParamNull(ParamName))
        return values;
    QString text = GetParamAsString(ParamName).trimmed();
    // Static, so the pattern is built only once. It is anchored at both ends: text with words
    // after the closing bracket does not match, stays whole and then fails the checks the callers
    // pass in.
    static const QRegularExpression in(QStringLiteral("^(not\\s+)?in\\s*\\((.*)\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = in.match(text); m.hasMatch()) {
        Negate = !m.captured(1).isEmpty();
        text = m.captured(2);
    }
    // SkipEmptyParts lets a doubled or trailing comma pass, so "1,,2" is 1 and 2. An item made of
    // blanks is not empty at this point; it is trimmed to nothing and goes to Valid like the
    // others.
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2).trimmed();
        if (!Valid(item))
            throw Exception(QStringLiteral("Invalid %1: %2").arg(ParamName, item));
        values << item;
    }
    return values;
}

// Conditions go into the returned list and their values into m_bound, which is not cleared here,
// so that GetData can call this twice for one statement. The second call writes the same values
// under the same names, except for the cities, whose names carry Direction. The aliases must be
// joined by GetData: I, B and CP in each format, SD and SA by segment, M and PC only for the
// client conditions below.
QStringList TdmServerCityPair::BuildWhere(int Format, const QString &Origin, const QString &Destination, int Direction)
{
    auto text = [this](const char *Name) {
        const QString name = QString::fromLatin1(Name);
        return IsParamNull(name) ? QString() : GetParamAsString(name).trimmed();
    };
    auto given = [this](const char *Name) { return !IsParamNull(QString::fromLatin1(Name)); };
    auto integer = [this, &given](const char *Name, int Default) {
        return given(Name) ? GetParamAsInteger(QString::fromLatin1(Name)) : Default;
    };
    auto bindList = [this](const QString &Column, const QString &Name, const QVariantList &Values, bool Negate) {
        return ServerSQL::BoundInList(Column, Name, Values, Negate, m_bound);
    };
    // GetData reaches some of these tables by left joins. A missing invoice, booking or city pair
    // has a null agency number, which fails the comparison, so such rows drop out again.
    QStringList where{TLatestTripDocument::Condition(),
                      QStringLiteral("I.Paystatus_LinkCode <> 'V'"),
                      QStringLiteral("I.InvoiceType_LinkCode='S'"),
                      QStringLiteral("B.ClientPayStatus_LinkCode <> 'V'"),
                      QStringLiteral("I.Agency_LinkNo=:AgencyNo"),
                      QStringLiteral("B.Agency_LinkNo=:AgencyNo"),
                      QStringLiteral("CP.Agency_LinkNo=:AgencyNo")};
    const QString carrier = text("ValidatingCarrier").toUpper();
    // Only the summary and detail formats filter by validating carrier. Bookings with SubmitTo A
    // are matched by their validating airline, those with another code by the airline of
    // departure; a null code satisfies neither side.
    if (Format <= fmDetail && !carrier.isEmpty()) {
        where << QStringLiteral("((B.SubmitTo_LinkCode='A' and B.ValidAL=:ValidatingCarrier) Or "
                                "(B.SubmitTo_LinkCode<>'A' and CP.DepartAirline=:ValidatingCarrier))");
        m_bound.insert(QStringLiteral("ValidatingCarrier"), carrier);
    }
    // A negative number means no single branch, while 0 is bound like other numbers.
    if (given("BranchNo") && GetParamAsInteger(QStringLiteral("BranchNo")) >= 0) {
        where << QStringLiteral("I.Branch_LinkNo=:BranchNo");
        m_bound.insert(QStringLiteral("BranchNo"), GetParamAsInteger(QStringLiteral("BranchNo")));
    }
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == 1) {
        const QString branches = dm.KDVUserPermissions().AllowBranchList.trimmed();
        // An empty list or a star sets no limit. Otherwise this condition is added to the branch
        // chosen above, so choosing a branch outside the user's list gives no rows.
        if (!branches.isEmpty() && branches != QLatin1String("*")) {
            int count = 0;
            SQLProcs::ListToSQLSet(branches, count); // numbers only
            QVariantList values;
            for (const QString &b : ServerSQL::SplitList(branches))
                values << b.toLongLong();
            where << bindList(QStringLiteral("I.Branch_LinkNo"), QStringLiteral("AllowBranch"), values, false);
        }
    }
    // Shared by the three check lists below. Each ListValues call overwrites it, so the condition
    // of one list has to be written before the next list is read.
    bool negate = false;
    const QVariantList travelTypes = ListValues(QStringLiteral("TravelTypeList"), [](const QString &V) {
        bool ok = false;
        V.toInt(&ok);
        return ok;
    }, negate);
    if (!travelTypes.isEmpty()) {
        // The checked items are still text and are converted here so that they bind as numbers.
        QVariantList numbers;
        for (const QVariant &v : travelTypes)
            numbers << v.toInt();
        where << bindList(QStringLiteral("B.TravelType_LinkNo"), QStringLiteral("TravelType"), numbers, negate);
    }
    const int clientNo = integer("ClientNo", 0);
    const int clientType = integer("ClientType", 0);
    // A client number wins, and group and type are then left out. GetData joins M under the same
    // test, a group given and the client number null or below 1, so the two must change together;
    // without the join the condition would name an unknown alias.
    if (clientNo >= 1) {
        where << QStringLiteral("I.Client_LinkNo=:ClientNo");
        m_bound.insert(QStringLiteral("ClientNo"), clientNo);
    } else {
        // Upper is applied to the parameter and not to the column, so stored values are expected
        // in upper case.
        if (!text("ClientGroup").isEmpty()) {
            where << QStringLiteral("M.MarketingType_LinkNo=1 And M.MarketingValue=Upper(:ClientGroup)");
            m_bound.insert(QStringLiteral("ClientGroup"), text("ClientGroup"));
        }
        if (clientType == 1)
            where << QStringLiteral("PC.ProfileType_LinkCode='I'");
        else if (clientType == 2)
            where << QStringLiteral("PC.ProfileType_LinkCode='C'");
    }
    const QVariantList submitTo = ListValues(QStringLiteral("SubmitToList"), [](const QString &V) {
        return V == QLatin1String("A") || V == QLatin1String("S") || V == QLatin1String("C");
    }, negate);
    if (!submitTo.isEmpty())
        where << bindList(QStringLiteral("B.SubmitTo_LinkCode"), QStringLiteral("SubmitTo"), submitTo, negate);
    if (given("IssueDateFrom")) {
        where << QStringLiteral("I.IssueDate >= :IssueFromDay");
        m_bound.insert(QStringLiteral("IssueFromDay"), GetParamAsDateTime(QStringLiteral("IssueDateFrom")).date().startOfDay());
    }
    // The to date counts in full: with the 5th at 14:30 given, the bound is the 6th at 0:00, and
    // an invoice from late on the 5th still passes.
    if (given("IssueDateTo")) {
        where << QStringLiteral("I.IssueDate < :IssueNextDay");
        m_bound.insert(QStringLiteral("IssueNextDay"),
                       GetParamAsDateTime(QStringLiteral("IssueDateTo")).date().addDays(1).startOfDay());
    }
    where << QStringLiteral("CP.Booking_LinkNo Is Not Null");
    const bool bySegment = Format == fmMarketShareBySeg;
    // By segment, the dates and the fare basis are tested on the departing segment itself,
    // otherwise on the city pair.
    const QString trip = bySegment ? QStringLiteral("SD.") : QStringLiteral("CP.");
    // The dialog sends the day after the to date.
    if (given("DepartDateFrom")) {
        where << trip + QStringLiteral("DepartDateTime >= :DepartDateFrom");
        m_bound.insert(QStringLiteral("DepartDateFrom"), GetParamAsDateTime(QStringLiteral("DepartDateFrom")));
    }
    if (given("DepartDateTo")) {
        where << trip + QStringLiteral("DepartDateTime < :DepartDateTo");
        m_bound.insert(QStringLiteral("DepartDateTo"), GetParamAsDateTime(QStringLiteral("DepartDateTo")));
    }
    if (const QString basis = text("FareBasis").toUpper(); !basis.isEmpty()) {
        where << QStringLiteral("Upper(%1FareBasis) like :FareBasisStart escape '\\'").arg(trip);
        QString pattern = basis;
        // The backslash is doubled first; done last, it would also double the ones just put before
        // the percent sign and the underscore. The pattern ends in an unescaped percent sign, so
        // Y_1 finds each fare basis that starts with exactly these three characters, and not YX1.
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        m_bound.insert(QStringLiteral("FareBasisStart"), pattern + QLatin1Char('%'));
    }
    // The number keeps the cities of the two selects apart. For LON to PAR the first select binds
    // Origin1=LON and Destination1=PAR, the reverse one Origin2=PAR and Destination2=LON; with
    // shared names the second call would overwrite the first.
    const QString origin = QStringLiteral("Origin%1").arg(Direction);
    const QString destination = QStringLiteral("Destination%1").arg(Direction);
    if (!Origin.isEmpty()) {
        where << (bySegment ? QStringLiteral("SD.DepartCity") : QStringLiteral("CP.DepartCity")) + QStringLiteral(" = :") + origin;
        m_bound.insert(origin, Origin);
    }
    if (!Destination.isEmpty()) {
        where << (bySegment ? QStringLiteral("SA.ArriveCity") : QStringLiteral("CP.ArriveCity")) + QStringLiteral(" = :") +
                     destination;
        m_bound.insert(destination, Destination);
    }
    // The flown carrier must be the airline of both departure and arrival. The by-segment format
    // ignores this filter.
    if (!bySegment) {
        if (const QString flown = text("FlownCarrier").toUpper(); !flown.isEmpty()) {
            where << QStringLiteral("CP.DepartAirline = :FlownCarrier") << QStringLiteral("CP.ArriveAirline = :FlownCarrier");
            m_bound.insert(QStringLiteral("FlownCarrier"), flown);
        }
    }
    const QVariantList indicators = ListValues(QStringLiteral("DestIndList"), [](const QString &V) {
        return V == QLatin1String("D") || V == QLatin1String("I") || V == QLatin1String("T");
    }, negate);
    if (!indicators.isEmpty())
        where << bindList(QStringLiteral("B.INTER_LINKCODE"), QStringLiteral("DestInd"), indicators, negate);
    // SA is left-joined in GetData; its comparison drops departing segments for which no matching
    // SA row was found.
    if (bySegment)
        where << QStringLiteral("SD.Agency_LinkNo=:AgencyNo") << QStringLiteral("SA.Agency_LinkNo=:AgencyNo");
    return where;
}

void TdmServerCityPair::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // m_bound outlives a run, so values from earlier filters would otherwise still be in it.
    m_bound.clear();
    auto text = [this](const char *Name) {
        const QString name = QString::fromLatin1(Name);
        return IsParamNull(name) ? QString() : GetParamAsString(name).trimmed().toUpper();
    };
    const int format = IsParamNull(QStringLiteral("Format")) ? fmSummary : GetParamAsInteger(QStringLiteral("Format"));
    // With a departure date the statement starts from the table that holds DepartDateTime, without
    // one from Invoice. The conditions of BuildWhere leave the same rows either way; only the join
    // order differs.
    const bool departDates = !IsParamNull(QStringLiteral("DepartDateFrom")) || !IsParamNull(QStringLiteral("DepartDateTo"));
    const QString departCity = text("DepartCity"), destCity = text("DestCity");
    QString joins;
    if (!text("ClientGroup").isEmpty() &&
        (IsParamNull(QStringLiteral("ClientNo")) || GetParamAsInteger(QStringLiteral("ClientNo")) < 1))
        joins += QStringLiteral("Join Marketing M On M.Profile_LinkNo=I.Client_LinkNo And M.Agency_LinkNo=:AgencyNo ");
    // PC is joined for each type but 0, while BuildWhere tests it only for 1 and 2. As a left join
    // it drops no rows in the other cases.
    if (!IsParamNull(QStringLiteral("ClientType")) && GetParamAsInteger(QStringLiteral("ClientType")) != 0)
        joins += QStringLiteral("left Join Profile PC On PC.ProfileNo=I.Client_LinkNo And PC.Agency_LinkNo=:AgencyNo ");

    QString source, select;
    // SD is the departing segment and SA each segment of the same trip from SD onwards, SD itself
    // included because of the >=. With IndexNo rising along the trip, three segments give 3+2+1 =
    // 6 rows: 1-1, 1-2, 1-3, 2-2, 2-3 and 3-3. The +0 changes no value but keeps an index on that
    // column from serving the comparison.
    if (format == fmMarketShareBySeg) {
        // A later segment belongs to the same booking's trip, not to any
        // booking whose segment numbers fall in the range.
        const QString pairing = QStringLiteral(
            "Left Join Segments SA On SA.Booking_LinkNo=SD.Booking_LinkNo And SA.SegmentNo Between CP.MinSegmentNo and "
            "CP.MaxSegmentNo And SA.IndexNo+0>=SD.IndexNo ");
        const QString cities = kCityNames.arg(QStringLiteral("SD.DepartCity"), QStringLiteral("SA.ArriveCity"));
        source = !departDates
                     ? QStringLiteral("From Invoice I Join Segments SD On SD.Invoice_LinkNo=I.InvoiceNo "
                                      "Left Join Booking B On B.BookingNo=SD.Booking_LinkNo "
                                      "Left Join CityPair CP On CP.Booking_LinkNo=B.BookingNo And SD.SegmentNo Between "
                                      "CP.MinSegmentNo+0 and CP.MaxSegmentNo+0 ") +
                           pairing + cities
                     : QStringLiteral("From Segments SD Left Join CityPair CP On SD.Booking_Linkno=CP.Booking_LinkNo And "
                                      "SD.SegmentNo Between CP.MinSegmentNo+0 and CP.MaxSegmentNo+0 ") +
                           pairing +
                           QStringLiteral("Left Join Invoice I On I.InvoiceNo=SD.Invoice_LinkNo "
                                          "Left Join Booking B On B.BookingNo=SD.Booking_LinkNo ") +
                           cities;
        select = kSelect.arg(QStringLiteral("SD.DepartCity"), QStringLiteral("SA.ArriveCity"));
    } else {
        const QString cities = kCityNames.arg(QStringLiteral("CP.DepartCity"), QStringLiteral("CP.ArriveCity"));
        source = !departDates ? QStringLiteral("From Invoice I Left Join Booking B On I.InvoiceNo=B.Invoice_LinkNo "
                                               "Left Outer Join CityPair CP On B.BookingNo=CP.Booking_LinkNo ") +
                                    cities
                              : QStringLiteral("From CityPair CP Left Join Booking B On B.BookingNo=CP.Booking_LinkNo "
                                               "Left Outer Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo ") +
                                    cities;
        select = kSelect.arg(QStringLiteral("CP.DepartCity"), QStringLiteral("CP.ArriveCity"));
    }
    // Fills m_bound through BuildWhere besides returning the text, so it has to run for each
    // direction before the values are bound.
    auto query = [&](const QString &Origin, const QString &Destination, int Direction) {
        return select + source + joins + QStringLiteral("Where ") +
               SQLProcs::JoinConditions(BuildWhere(format, Origin, Destination, Direction), QStringLiteral("AND"));
    };
    // Union All keeps equal rows, since each stands for a trip of its own. The market-share
    // formats get no Order By.
    QString sql = query(departCity, destCity, 1);
    // The reverse direction finds the trips into the origin; without a city
    // the first query already holds them, and a second would count each
    // trip twice.
    if (format >= fmMarketShare && (!departCity.isEmpty() || !destCity.isEmpty()))
        sql += QStringLiteral(" Union All ") + query(destCity, departCity, 2);
    else if (format <= fmDetail)
        sql += QStringLiteral(" Order By CP.DepartCity, CP.ArriveCity, I.InvoiceNumber");

    DetailQuery.SetSQL(ExpandMacros(sql));
    SetAgencyParam(DetailQuery);
    // HasParam asks about the parameters of the statement, so SetSQL has to come before this loop.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        if (DetailQuery.HasParam(it.key()))
            DetailQuery.SetParam(it.key(), it.value());
    OpenQuery(DetailQuery, true);
    int rowNo = 0;
    // If Rows() gives null, the result stays empty. Each field takes the column of its own name;
    // where that column is missing or null, the field is left as Append made it.
    for (TQueryResultDataSet *r = DetailQuery.Rows(); r && !r->Eof(); r->Next()) {
        DataSet.Append();
        for (int k = 0; k < DataSet.FieldCount(); ++k) {
            TField *target = DataSet.Fields(k);
            if (const TField *source = r->FindField(target->FieldName()); source && !source->IsNull())
                target->SetValue(source->Value());
        }
        DataSet.Post();
        CheckCancelQuery(++rowNo);
    }
    DetailQuery.Close();
    DataSet.First();
}
