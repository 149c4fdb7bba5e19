/*
 * Lists the pending interface records of an agency and answers the lookups that tie a record's
 * identifiers to clients, vendors, agents and bookings. For the list, PrepareQuery builds the
 * statement and RunQuery, when detail is asked for, deciphers and unzips each record's text and
 * has it read into nested rows. The lookups go through Select, which copies the rows out and
 * closes the query, so one query object can serve several searches in turn. They hold the database
 * connection from their first statement to their last and give it back on failure too. UpdateEmail
 * is the one lookup that also writes, inside a transaction.
 */
#include "interface/server/TdmServerInterface.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/ServerModuleRegistration.h"
#include "interface/server/TInterfacePhone.h"
#include "interface/server/TInterfaceRecordReader.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "profiles/server/TdmServerNewProfile.h"
#include "setup/server/TdmServerTravelType.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerInterface)

namespace
{
const QString kAgency = QStringLiteral("AgencyNo");

// The vendor searches; all of them leave out vendors that only provide
// services, and all but the telephone search answer ProfileNo, AirlineNo, Rate1.
enum class TVendorQuery { Airline, NonAirline, Any, NonCar, ByName, ByPhone };

// An address with a blank or null state or zip passes, so incomplete vendor data does not hide a
// vendor. The text between percent signs is a macro that Select expands before the statement runs.
// The fragment ends in "and" because VendorSelect puts further conditions behind it.
const QString kStateZip = QStringLiteral(
    "(%StartingWith(Upper(A.State), :State)% or A.State='' or A.State is null) and "
    "(%StartingWith(Upper(A.Zip), :Zip)% or A.Zip='' or A.Zip is null) and ");

// Other must be empty or end in " and ", while IdCondition must not, since the joining "and" after
// it is added here. The order of the selected columns matters: Find_Vendor reads the number at
// position 0 and the rate at position 2.
QString VendorSelect(const QString &IdCondition, const QString &Other, bool StateZip)
{
    // The main address is left-joined: a vendor without one passes the filter.
    return QStringLiteral("Select P.ProfileNo, P.AirlineNo, P.Rate1 From Profile P Left Join AddrInstance AI On "
                          "AI.Profile_LinkNo=P.ProfileNo and AI.AddrType_LinkNo=1 and "
                          "AI.Agency_LinkNo=P.Agency_LinkNo Left Join Address A On A.AddressNo=AI.Address_LinkNo "
                          "and A.Agency_LinkNo=P.Agency_LinkNo Where P.ProfileType_LinkCode='V' and "
                          "(P.ServiceProviderOnly is null or P.ServiceProviderOnly='N') and ") +
           IdCondition + QStringLiteral(" and ") + Other + (StateZip ? kStateZip : QString()) +
           QStringLiteral("P.IsActive=:IsActive and P.Agency_LinkNo=:AgencyNo");
}

QString VendorSQL(TVendorQuery Kind)
{
    // The condition that sets one kind of search apart from the next; it goes into both halves of
    // the union below. The two cases that return directly do not use it.
    QString other;
    switch (Kind) {
    case TVendorQuery::Airline:
        other = QStringLiteral("P.AirlineNo>0 and ");
        break;
    case TVendorQuery::NonAirline:
        other = QStringLiteral("P.AirlineNo is null and ");
        break;
    case TVendorQuery::Any:
        break;
    case TVendorQuery::NonCar:
        // Having no airline number is not enough here: a vendor linked to travel category 3 is
        // left out as well.
        other = QStringLiteral("P.AirlineNo is null and Not Exists (Select * from ProfileTrvlCat T where "
                               "T.Profile_LinkNo=P.ProfileNo and T.TravelCategory_LinkNo=3 and "
                               "T.Agency_LinkNo=P.Agency_LinkNo) and ");
        break;
    case TVendorQuery::ByName:
        return VendorSelect(QStringLiteral("P.NameUpper=:NameUpper"), QString(), true);
    case TVendorQuery::ByPhone:
        // The number is compared as a whole with the stored value, so the caller has to bring it
        // into the stored form first. State and zip play no part in this search.
        return QStringLiteral("Select P.ProfileNo, P.AirlineNo, P.Rate1 From Profile P Where "
                              "P.ProfileType_LinkCode='V' and (P.ServiceProviderOnly is null or "
                              "P.ServiceProviderOnly='N') and Exists (Select * from Communication C where "
                              "C.Profile_LinkNo=P.ProfileNo and C.CommType_LinkNo=2 and C.CommValue=:PhoneStr and "
                              "C.Agency_LinkNo=P.Agency_LinkNo) and P.IsActive=:IsActive and "
                              "P.Agency_LinkNo=:AgencyNo");
    }
    // Union drops equal rows, so a vendor whose InterfaceId and AltInterfaceId both match comes
    // back once. With "union all" it would come back twice, and Find_Vendor, which goes by the
    // number of rows, would report an ambiguous match.
    return VendorSelect(QStringLiteral("P.InterfaceId=:InterfaceId"), other, true) + QStringLiteral(" Union ") +
           VendorSelect(QStringLiteral("P.AltInterfaceId=:InterfaceId"), other, true);
}

QString ClientSQL(bool ActiveOnly)
{
    const QString active = ActiveOnly ? QStringLiteral(" and IsActive='Y'") : QString();
    return QStringLiteral("Select ProfileNo, ProfileType_LinkCode from Profile Where ProfileType_LinkCode In "
                          "('I','C') And InterfaceId=:InterfaceId") +
           active +
           QStringLiteral(" and Agency_LinkNo=:AgencyNo Union Select ProfileNo, ProfileType_LinkCode from Profile "
                          "Where ProfileType_LinkCode In ('I','C') And AltInterfaceId=:InterfaceId") +
           active + QStringLiteral(" and Agency_LinkNo=:AgencyNo");
}

// Column positions are fixed by Find_Agent: 1 and 2 are the agent's own inside and outside rates,
// 3 and 4 the rates for the travel type, 5 and 6 the amounts for it. Because of the left join an
// agent without an entry for the travel type is still found, with nulls in 3 to 6. An agent
// matching on both identifiers may appear twice, which does no harm as the first row alone is
// used.
QString AgentSQL(bool ActiveOnly)
{
    const QString active = ActiveOnly ? QStringLiteral(" and P.IsActive='Y'") : QString();
    const QString select = QStringLiteral(
        "Select P.ProfileNo, P.Rate1, P.OutsideRate, PTT.InsideRate InsideRateByTT, PTT.OutsideRate "
        "OutsideRateByTT, PTT.InsideAmt InsideAmtByTT, PTT.OutsideAmt OutsideAmtByTT From Profile P Left Join "
        "ProfAgentRateByTT PTT On PTT.Profile_LinkNo=P.ProfileNo And PTT.TravelType_LinkNo=:TravelTypeNo and "
        "PTT.Agency_LinkNo=P.Agency_LinkNo Where P.ProfileType_LinkCode='A' And ");
    return select + QStringLiteral("P.InterfaceId=:AgentId") + active +
           QStringLiteral(" and P.Agency_LinkNo=:AgencyNo union all ") + select +
           QStringLiteral("P.AltInterfaceId=:AgentId") + active + QStringLiteral(" and P.Agency_LinkNo=:AgencyNo");
}

bool IsInsideAgent(const QString &AgentType)
{
    // A single blank counts as inside just like "I"; an empty type does not and takes the outside
    // rates.
    return AgentType == QLatin1String(" ") || AgentType == QLatin1String("I");
}
} // namespace

// ---------------------------------------------------------------- pending list

void TdmServerInterface::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The base definitions come first; the table, its alias and the columns are then set on top of
    // them. The alias IT is the one that the subselect below and the conditions in PrepareQuery
    // refer to.
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Interface_Text");
    FieldDefs.TableAlias = QStringLiteral("IT");
    FieldDefs.Add(QStringLiteral("RecNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("RecLoc"), 6);
    FieldDefs.Add(QStringLiteral("Time_Stamp"), ftDateTime);
    FieldDefs.Add(QStringLiteral("IndexNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("SeqNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("ARCNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Process_TimeStamp"), ftDateTime);
    // The latest processing error: the last time stamp, and of messages
    // written at the same moment the greatest text; as wide as the column.
    FieldDefs.AddString(QStringLiteral("Process_ErrorMsg"), 80, QString(),
                        QStringLiteral("(select substring(max(M.Msg) from 1 for 80) from Interface_Msg M where "
                                       "M.Interface_LinkNo=IT.RecNo and M.Msg_Type=0 and M.Msg_Source=1 and "
                                       "M.Agency_LinkNo=IT.Agency_LinkNo and M.Time_Stamp=(select "
                                       "max(M2.Time_Stamp) from Interface_Msg M2 where M2.Interface_LinkNo=IT.RecNo "
                                       "and M2.Msg_Type=0 and M2.Msg_Source=1 and "
                                       "M2.Agency_LinkNo=IT.Agency_LinkNo))"));
    FieldDefs.Add(QStringLiteral("Source_RecNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceType"), ftInteger);
    // Gives 1 for a record whose invoice number is null or 0 and 0 for the others, so an ascending
    // sort puts the numbered records first.
    FieldDefs.Add(QStringLiteral("SortInvoiceNo"), ftLargeint, QString(),
                  QStringLiteral("case coalesce(IT.InvoiceNo, 0) when 0 then 1 else 0 end"));
    FieldDefs.AddString(QStringLiteral("AgentID"), 10);
    FieldDefs.AddString(QStringLiteral("GDSSeqNo"), 20);
    FieldDefs.Add(QStringLiteral("CRS"), ftInteger);
    FieldDefs.Add(QStringLiteral("Text_Encrypt"), ftBlob);
    // Not selected from the table: RunQuery fills it with the deciphered archive, from which the
    // record's text is then unzipped.
    FieldDefs.Add(QStringLiteral("Text2"), ftBlob, TVeskoFieldFlagsSet{tffNoSelect});
    TInterfaceRecordReader::AddDetailFieldDefs(FieldDefs);
}

void TdmServerInterface::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    // Each of these parameters may stay null. A null ARCNo or Timestamp adds no condition, and a
    // null flag counts as false.
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddInteger(QStringLiteral("ARCNo"));
    Params.AddDate(QStringLiteral("Timestamp"));
    Params.AddBoolean(QStringLiteral("IgnoreProcessed"));
    Params.AddBoolean(QStringLiteral("IncludeDetail"));
}

QString TdmServerInterface::PrepareQuery()
{
    // Called for its effect on the base state; the statement it returns is not used, as the whole
    // text is put together here.
    TdmServerBaseDataset::PrepareQuery();
    // These conditions hold for every listing: the agency, interface type 1, and sequence number 0
    // or none. The optional ones are added behind them and all are joined with AND.
    QStringList where{QStringLiteral("IT.Agency_LinkNo=:AgencyNo"), QStringLiteral("IT.IF_Type=1"),
                      QStringLiteral("(IT.SeqNo=0 or IT.SeqNo is null)")};
    if (!IsParamNull(QStringLiteral("ARCNo")))
        where << QStringLiteral("IT.ARCNo=:ARCNo");
    // The comparison is strict, so a record stamped exactly at the given moment is not listed
    // again.
    if (!IsParamNull(QStringLiteral("Timestamp")))
        where << QStringLiteral("IT.Time_Stamp>:Timestamp");
    if (!IsParamNull(QStringLiteral("IgnoreProcessed")) && GetParamAsBoolean(QStringLiteral("IgnoreProcessed")))
        where << QStringLiteral("IT.Process_TimeStamp is null");
    // The enciphered texts are read only to be deciphered here for the
    // details: no client can decipher them, and a pass over thousands of
    // pending records loads each record on its own anyway.
    const bool detail =
        !IsParamNull(QStringLiteral("IncludeDetail")) && GetParamAsBoolean(QStringLiteral("IncludeDetail"));
    // RunQuery works out the same flag from the same parameters, and the two must agree: it looks
    // up Text_Encrypt on each row when detail is wanted, so the column has to be in the select
    // list in that case. The column must be excluded before GenerateFieldList builds that list.
    if (!detail)
        ExcludeCols << QStringLiteral("TEXT_ENCRYPT");
    QString fields;
    GenerateFieldList(QString(), &VeskoFieldDefs(), fields, true);
    return QStringLiteral("select ") + fields + QStringLiteral(" from Interface_Text IT ") +
           SQLProcs::WhereClause(where, QStringLiteral("AND"));
}

void TdmServerInterface::RunQuery()
{
    const bool detail =
        !IsParamNull(QStringLiteral("IncludeDetail")) && GetParamAsBoolean(QStringLiteral("IncludeDetail"));
    if (detail) {
        // Both rights are required, and they are checked before the query runs, so a refused user
        // causes no read at all. The plain list without detail does not need them.
        const TKDVUserPermissions &rights = DatabaseDM().KDVUserPermissions();
        if (!rights.EnableViewFullCCNo || !rights.EnableCCReportGenerator)
            throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    }
    TdmServerBaseDataset::RunQuery();
    if (!detail)
        return;
    TClientDataSet &rows = MainCDSQuery();
    int rowNo = 0;
    // Each row is handled by itself: decipher into Text2, unzip, then read into the nested rows. A
    // failure in any of these steps is caught inside the loop, so the remaining rows still get
    // their turn.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QByteArray text;
        try {
            // DecryptFields leaves the clear archive in Text2 of the same row. A null there means
            // there is nothing to unzip, and the record is listed without detail and without an
            // error.
            DecryptFields(*rows.FieldByName(QStringLiteral("Text_Encrypt")), rows, QStringLiteral("Text2"));
            const TField *archive = rows.FieldByName(QStringLiteral("Text2"));
            if (!archive->IsNull())
                text = ZipProcs::UnzipEntryToStream(archive->AsBytes(), QStringLiteral("Text2"));
        } catch (const std::exception &e) {
            // A record that cannot be read is listed without its detail.
            if (rows.State() != dsBrowse)
                rows.Cancel();
            // The failure goes to the log alone; unlike a failure in ReadText below, it leaves the
            // row's Process_ErrorMsg as the query returned it.
            LogMessage(QStringLiteral("Interface record %1 not read: %2")
                           .arg(rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt())
                           .arg(QString::fromUtf8(e.what())),
                       0);
            text.clear();
        }
        if (!text.isEmpty()) {
            // The nested dataset is fetched anew for every row, so that the text is read into the
            // invoices of the record the cursor stands on.
            TClientDataSet &invoice =
                *static_cast<TDataSetField *>(rows.FieldByName(QStringLiteral("Invoice")))->NestedDataSet();
            try {
                TInterfaceRecordReader::ReadText(text, invoice);
            } catch (const std::exception &e) {
                // One record's bad text must not keep the others from the
                // list: it is listed without detail, its error on its row.
                ListWithoutDetail(rows, invoice, e);
            }
        }
        // Stands outside both try blocks, so an exception raised here ends the whole run instead
        // of being booked as the error of one record. Records that failed count as well.
        CheckCancelQuery(++rowNo);
    }
    // The loop leaves the cursor at the end; whoever reads the rows next starts at the first one.
    rows.First();
}

namespace
{
// A failed read leaves its row open at whatever level it failed: a booking
// under a posted invoice, or the invoice itself.
void CancelUnpostedRows(TClientDataSet &Rows)
{
    // Goes down before it cancels, so the innermost open row is closed first. If reading fails
    // inside a segment, the segment is cancelled, then its booking, then the invoice, as far as
    // each is still open. Rows that were already posted stay; the caller removes them.
    for (int i = 0; i < Rows.FieldCount(); ++i)
        if (auto *nested = dynamic_cast<TDataSetField *>(Rows.Fields(i)))
            if (TClientDataSet *d = nested->NestedDataSet(); d && d->Active())
                CancelUnpostedRows(*d);
    if (Rows.State() != dsBrowse)
        Rows.Cancel();
}
} // namespace

void TdmServerInterface::ListWithoutDetail(TClientDataSet &Rows, TClientDataSet &Invoice, const std::exception &E)
{
    // Open rows must be cancelled before the dataset is emptied. Emptying then also removes the
    // invoices posted before the failure, so a record shows its full detail or none, not a part
    // that looks complete.
    CancelUnpostedRows(Invoice);
    Invoice.EmptyDataSet();
    // The platform's own exception carries its message as a QString; for other exceptions the
    // bytes of what() are taken as UTF-8.
    const auto *x = dynamic_cast<const Exception *>(&E);
    const QString why = x ? x->Message() : QString::fromUtf8(E.what());
    const qint64 recNo = Rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
    const QString text = QStringLiteral("Interface Record %1 Not Read: %2").arg(recNo).arg(why);
    // The log gets the full text, whereas the row below has room for 80 characters. For record
    // 12345 the introduction takes 33 of them, which leaves 47 for the reason.
    LogMessage(text, 2);
    // Replaces the error that the query read from Interface_Msg, in this result row; no statement
    // is sent to the message table here.
    Rows.Edit();
    Rows.FieldByName(QStringLiteral("Process_ErrorMsg"))->SetAsString(text.left(80));
    Rows.Post();
}

// ---------------------------------------------------------------- lookups

void TdmServerInterface::UnbindQueries()
{
    // The module's own statements are released first and the base class's after them. A query
    // member added to this class needs its line here too.
    m_lookup.Unprepare();
    VendorQuery.Unprepare();
    UpdateEmailQuery.Unprepare();
    AddEmailQuery.Unprepare();
    TdmServerBaseDataset::UnbindQueries();
}

QList<QVariantList> TdmServerInterface::Select(TModuleQuery &Query, const QString &SQL, const QVariantMap &Params)
{
    // Macros such as the state and zip comparison are resolved here, so callers pass their SQL
    // unexpanded.
    Query.SetSQL(ExpandMacros(SQL));
    for (auto it = Params.begin(); it != Params.end(); ++it)
        Query.SetParam(it.key(), it.value());
    // The agency is bound here for every statement. Callers therefore leave it out of Params, but
    // their SQL must contain :AgencyNo in order to stay within the agency.
    SetAgencyParam(Query);
    LogQueryStart(Query);
    LogQueryParams(Query);
    QList<QVariantList> rows;
    try {
        OpenQuery(Query, false);
        LogQueryExecutionTime(Query);
        // Values are stored by position, not by name, so changing the column order of a statement
        // means changing the indexes at its caller.
        for (TQueryResultDataSet &q = *Query.Rows(); !q.Eof(); q.Next()) {
            QVariantList row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row << q.GetFieldData(i);
            rows << row;
        }
    } catch (...) {
        // Closed on failure as well, because the same query object is used again by the next
        // lookup.
        Query.Close();
        throw;
    }
    Query.Close();
    return rows;
}

bool TdmServerInterface::Find_Client(const QString &ProfileId, qint64 &ClientNo, qint32 &ClientType,
                                     bool &ClientActive, bool &MultiMatch)
{
    // ClientType is not reset: it is set when a client is taken and otherwise keeps the caller's
    // value.
    ClientNo = 0;
    ClientActive = false;
    MultiMatch = false;
    const QString action = QStringLiteral("Find_Client");
    GrabDatabaseConnection(action);
    bool found = false;
    try {
        const QVariantMap params{{QStringLiteral("InterfaceId"), ProfileId.toUpper()}};
        // Type "C" becomes 1 and "I" becomes 0. The code is trimmed first, as a fixed-width column
        // may pad it with blanks.
        auto take = [&](const QVariantList &Row) {
            found = true;
            ClientNo = Row.value(0).toLongLong();
            ClientType = Row.value(1).toString().trimmed() == QLatin1String("C") ? 1 : 0;
        };
        // Active clients take precedence: inactive ones are looked at when there is no active
        // match. Two active matches give MultiMatch with ClientActive true, ClientNo 0 and the
        // result false, since neither may be picked over the other.
        const QList<QVariantList> active = Select(m_lookup, ClientSQL(true), params);
        if (!active.isEmpty()) {
            ClientActive = true;
            if (active.size() == 1)
                take(active.first());
            else
                MultiMatch = true;
        } else {
            // This search has no filter on activity, but having found no active client before, it
            // is there to find inactive ones. Here the first row is taken even if there are
            // several, and MultiMatch stays false.
            const QList<QVariantList> any = Select(m_lookup, ClientSQL(false), params);
            if (!any.isEmpty())
                take(any.first());
        }
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return found;
}

void TdmServerInterface::Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                                     const QString &State, const QString &Zip, const QString &Phone,
                                     qint64 &VendorNo, qint32 &VendorCmRate, qint32 TravelCategory,
                                     const QString &ChainCode, const QString &PropCode, const QString &CityCode,
                                     bool &Active, bool &MultiMatch, bool &MatchPhone, bool MatchVendorStateZip)
{
    // VendorCmRate is written when a vendor row is taken, and MultiMatch is set to true or left
    // alone, so in the other cases both keep what the caller put in. Active stays true when no
    // vendor is found at all, so VendorNo has to be checked with it.
    VendorNo = 0;
    Active = true;
    MatchPhone = false;
    const QString action = QStringLiteral("Find_Vendor");
    GrabDatabaseConnection(action);
    try {
        // Without MatchVendorStateZip both values are blank and the address does not narrow the
        // search.
        const QString state = MatchVendorStateZip ? State.toUpper() : QString();
        const QString zip = MatchVendorStateZip ? Zip.toUpper() : QString();
        QString sql;
        QVariantMap params;
        QList<QVariantList> rows;
        // Remembers the statement and its parameters, because the last search made is repeated at
        // the end for inactive vendors.
        auto run = [&](const QString &Sql, const QVariantMap &Params) {
            sql = Sql;
            params = Params;
            params.insert(QStringLiteral("IsActive"), QStringLiteral("Y"));
            rows = Select(VendorQuery, sql, params);
        };
        auto byId = [&](TVendorQuery Kind, const QString &Id, const QString &St, const QString &Zp) {
            run(VendorSQL(Kind), {{QStringLiteral("InterfaceId"), Id.toUpper()},
                                  {QStringLiteral("State"), St},
                                  {QStringLiteral("Zip"), Zp}});
        };

        if (!ProfileId.isEmpty()) {
            // The kind of search follows from the booking: an airline number asks for airlines,
            // travel category 0 or 5 accepts any vendor, and every other category leaves airlines
            // out. Category 3 without an airline number, for example, searches NonAirline.
            TVendorQuery kind = TVendorQuery::NonAirline;
            QString st = state, zp = zip;
            if (!AirlineNo.isEmpty()) {
                // An airline is found wherever its address is.
                kind = TVendorQuery::Airline;
                st.clear();
                zp.clear();
            } else if (TravelCategory == 0 || TravelCategory == 5) {
                kind = TVendorQuery::Any;
            }
            // Just the first ten characters of the identifier are compared; the chain and property
            // codes used below are not cut.
            byId(kind, ProfileId.left(10), st, zp);
            // CityCode is not searched for itself; its presence, like that of PropCode, is what
            // permits the fallback to the chain.
            if (rows.isEmpty() && (!CityCode.isEmpty() || !PropCode.isEmpty())) {
                // With chain "AB" and property "1234" the search is for "AB1234", without state
                // and zip, since this code names a single property. If that fails, "AB" alone is
                // tried, now with state and zip to narrow the chain and with the vendors of travel
                // category 3 left out.
                byId(kind, ChainCode + PropCode, QString(), QString());
                if (rows.isEmpty())
                    byId(TVendorQuery::NonCar, ChainCode, state, zip);
            }
        } else if (!ProfileName.isEmpty()) {
            // The name is tried when the record has no identifier at all. An identifier that finds
            // nothing does not lead here but to the telephone search.
            run(VendorSQL(TVendorQuery::ByName), {{QStringLiteral("NameUpper"), ProfileName.toUpper()},
                                                   {QStringLiteral("State"), state},
                                                   {QStringLiteral("Zip"), zip}});
        }

        // The last resort after either search above, and also the first search when neither
        // identifier nor name is given.
        if (rows.isEmpty() && !Phone.isEmpty()) {
            QString phone;
            try {
                phone = TInterfacePhone::Normalize(Phone, DatabaseDM().CountryVersionNo());
            } catch (const Exception &) {
                // A number that cannot be normalized is tried as it was written.
                phone = Phone;
            }
            // Shorter numbers are not searched. The search is then skipped altogether, so the one
            // before it remains the search that is repeated for inactive vendors.
            if (phone.size() >= 10) {
                run(VendorSQL(TVendorQuery::ByPhone), {{QStringLiteral("PhoneStr"), phone}});
                // Set from the active vendors alone: an inactive vendor found by telephone further
                // down leaves it false.
                MatchPhone = !rows.isEmpty();
            }
        }

        auto first = [&] {
            VendorNo = rows.first().value(0).toLongLong();
            // A missing rate becomes -1, which keeps it apart from a real rate of 0.
            const QVariant rate = rows.first().value(2);
            VendorCmRate = rate.isNull() ? -1 : rate.toInt();
        };
        if (rows.size() == 1) {
            first();
        } else if (rows.size() > 1) {
            // Several active vendors match: VendorNo stays 0 and inactive ones are not searched.
            MultiMatch = true;
        } else if (!sql.isEmpty()) {
            // Repeats the last search alone. If the identifier, the chain with property and the
            // chain were tried in turn, just the chain is looked up among inactive vendors; if the
            // telephone was tried after them, just the telephone. An empty statement means that no
            // search was made, so there is nothing to repeat.
            params.insert(QStringLiteral("IsActive"), QStringLiteral("N"));
            rows = Select(VendorQuery, sql, params);
            if (!rows.isEmpty()) {
                // Among inactive vendors the first one's rate is kept even
                // when the match is ambiguous.
                first();
                Active = false;
                if (rows.size() > 1) {
                    VendorNo = 0;
                    MultiMatch = true;
                }
            }
        }
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

void TdmServerInterface::LoadTravelTypeAgentRates()
{
    // Clears what an earlier load left, so a travel type that no longer exists does not keep its
    // old rates.
    fTravelTypeAgentRates.fill(TTravelTypeAgentRate{});
    TdmServerTravelType travelTypes;
    travelTypes.SetDatabaseDM(&DatabaseDM());
    // The shared per-agency copy may predate a change; this instance reads
    // the table as it is now.
    travelTypes.CachedDatasetName.clear();
    TClientDataSet &rows = travelTypes.GetData(nullptr);
    // A missing column and a null value both give -1, meaning not set; Find_Agent tests for >= 0,
    // so a rate of 0 is a real default. Rates are rounded to whole numbers, 12.5 to 13.
    auto rate = [](TField *F) -> qint32 { return !F || F->IsNull() ? -1 : qint32(qRound64(F->AsFloat())); };
    auto amount = [](TField *F) -> qint64 { return !F || F->IsNull() ? -1 : F->AsLargeInt(); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Travel type numbers start at 1 and the array at 0, so type 7 lies in slot 6. Numbers
        // outside the array are passed over, and TravelTypeAgentRate answers them with an empty
        // entry.
        const int no = rows.FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger();
        if (no < 1 || no > int(fTravelTypeAgentRates.size()))
            continue;
        TTravelTypeAgentRate &r = fTravelTypeAgentRates[no - 1];
        r.InsideRate = rate(rows.FindField(QStringLiteral("InsideAgentRate")));
        r.InsideAmt = amount(rows.FindField(QStringLiteral("InsideAgentAmt")));
        r.OutsideRate = rate(rows.FindField(QStringLiteral("OutsideAgentRate")));
        r.OutsideAmt = amount(rows.FindField(QStringLiteral("OutsideAgentAmt")));
    }
    // Set last, so that a load broken off by an exception is made again by the next Find_Agent.
    fTravelTypeAgentRatesLoaded = true;
}

TdmServerInterface::TTravelTypeAgentRate TdmServerInterface::TravelTypeAgentRate(qint32 TravelTypeNo) const
{
    if (TravelTypeNo < 1 || TravelTypeNo > qint32(fTravelTypeAgentRates.size()))
        return {};
    return fTravelTypeAgentRates[TravelTypeNo - 1];
}

bool TdmServerInterface::Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType,
                                    qint32 TrTyp, qint32 &Rate, qint64 &Amount, bool &AgentActive)
{
    AgentNo = 0;
    Rate = 0;
    Amount = 0;
    // Leaves before the connection is taken, so there is nothing to release. AgentActive keeps the
    // caller's value here, as it does when no agent is found.
    if (AgentId.isEmpty())
        return false;
    const QString action = QStringLiteral("Find_Agent");
    GrabDatabaseConnection(action);
    bool found = false;
    try {
        const QVariantMap params{{QStringLiteral("AgentId"), AgentId.toUpper()},
                                 {QStringLiteral("TravelTypeNo"), TrTyp}};
        QList<QVariantList> rows = Select(m_lookup, AgentSQL(true), params);
        if (!rows.isEmpty()) {
            found = true;
            AgentActive = true;
            const QVariantList &r = rows.first();
            AgentNo = r.value(0).toLongLong();
            // Loaded at the first active agent found and kept for the later ones, so a batch of
            // bookings reads the travel types once.
            if (!fTravelTypeAgentRatesLoaded)
                LoadTravelTypeAgentRates();
            const bool inside = IsInsideAgent(AgentType);
            // Inside and outside select the columns in pairs: 3 or 4 for the rate by travel type,
            // 5 or 6 for the amount, and 1 or 2 for the agent's own rate.
            const QVariant ttRate = r.value(inside ? 3 : 4);
            const QVariant ttAmt = r.value(inside ? 5 : 6);
            const TTravelTypeAgentRate def = TravelTypeAgentRate(TrTyp);
            const qint32 defRate = inside ? def.InsideRate : def.OutsideRate;
            const qint64 defAmt = inside ? def.InsideAmt : def.OutsideAmt;
            const QVariant own = r.value(inside ? 1 : 2);
            // The first value that is set decides, from the most specific to the most general: the
            // agent's rate for the travel type, the agent's amount for it, the travel type's
            // default rate, its default amount, and last the agent's own rate. At most one of Rate
            // and Amount is filled. With no rate but an amount of 500 for the travel type, Amount
            // is 500 and Rate stays 0. A rate of 0 counts as set and ends the search.
            if (!ttRate.isNull())
                Rate = ttRate.toInt();
            else if (!ttAmt.isNull())
                Amount = ttAmt.toLongLong();
            else if (defRate >= 0)
                Rate = defRate;
            else if (defAmt >= 0)
                Amount = defAmt;
            else if (!own.isNull())
                Rate = own.toInt();
        } else {
            // An inactive agent is reported by number alone; Rate and Amount stay 0.
            rows = Select(m_lookup, AgentSQL(false), params);
            if (!rows.isEmpty()) {
                found = true;
                AgentActive = false;
                AgentNo = rows.first().value(0).toLongLong();
            }
        }
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return found;
}

void TdmServerInterface::GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                                          qint64 &Amount)
{
    // The profile module does the calculation. It is created by name, and "made" owns it until the
    // method ends, so the plain pointer below must not outlive this call.
    std::unique_ptr<TdmBaseDataSnap> made = ServerModuleFactory::Create(QStringLiteral("TdmServerNewProfile"));
    auto *profile = dynamic_cast<TdmServerNewProfile *>(made.get());
    if (!profile)
        throw Exception(QStringLiteral("TdmServerNewProfile is not available"));
    // The module works on this module's database session and must be given it before the call.
    profile->SetDatabaseDM(&DatabaseDM());
    // The called method also hands back the single rates behind its answer; they are received here
    // and dropped, since Rate and Amount are what the caller asked for.
    qint32 insideRate = 0, outsideRate = 0, ttInsideRate = 0, ttOutsideRate = 0;
    qint64 ttInsideAmt = 0, ttOutsideAmt = 0;
    QString interfaceId;
    profile->GetAgentRateInfo(AgentNo, AgentType, TrTyp, Rate, Amount, insideRate, outsideRate, ttInsideRate,
                              ttOutsideRate, ttInsideAmt, ttOutsideAmt, interfaceId);
}

bool TdmServerInterface::UpdateEmail(qint64 CliNo, const QString &Email)
{
    const QString action = QStringLiteral("UpdateEmail");
    GrabDatabaseConnection(action);
    try {
        // The address is compared without regard to case and among all the client's e-mail
        // entries, primary or not. If it is already there, nothing is written and the answer is
        // false.
        const QList<QVariantList> existing =
            Select(m_lookup,
                   QStringLiteral("Select CommNo from Communication where CommType_LinkNo=3 and "
                                  "Profile_LinkNo=:ProfileNo and upper(CommValue)=:CommValue and "
                                  "Agency_LinkNo=:AgencyNo"),
                   {{QStringLiteral("ProfileNo"), CliNo}, {QStringLiteral("CommValue"), Email.toUpper()}});
        if (!existing.isEmpty()) {
            ReleaseDatabaseConnection(action);
            return false;
        }
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    // The connection taken above is still held, so the check and the insert run on it one after
    // the other. It is released once the transaction has been committed or rolled back.
    StartDBTransaction(action);
    try {
        UpdateEmailQuery.SetSQL(QStringLiteral("Select CommNo from Communication where CommType_LinkNo=3 and "
                                               "IsPrimary='Y' and Profile_LinkNo=:ProfileNo and "
                                               "Agency_LinkNo=:AgencyNo"));
        UpdateEmailQuery.SetParam(QStringLiteral("ProfileNo"), CliNo);
        SetAgencyParam(UpdateEmailQuery);
        LogQueryStart(UpdateEmailQuery);
        LogQueryParams(UpdateEmailQuery);
        OpenQuery(UpdateEmailQuery, false);
        // Decides whether the new address becomes the primary one: it does when the client has
        // none yet, and an existing primary address is left as it is.
        const bool hasPrimary = !UpdateEmailQuery.Eof();
        UpdateEmailQuery.Close();
        // The row takes the agency of the profile, which must be the session's.
        AddEmailQuery.SetSQL(
            QStringLiteral("insert into Communication (CommNo, Profile_LinkNo, IsPrimary, CommType_LinkNo, "
                           "CommValue, Description, Agency_LinkNo) select cast(:CommNo as bigint), P.ProfileNo, "
                           "cast(:IsPrimary as char(1)), 3, cast(:Email as varchar(200)), '', P.Agency_LinkNo "
                           "from Profile P where P.ProfileNo=:ProfileNo and P.Agency_LinkNo=:AgencyNo"));
        AddEmailQuery.SetParam(QStringLiteral("CommNo"),
                               DatabaseDM().GetGeneratorValue(QStringLiteral("CommNo_Generator")));
        AddEmailQuery.SetParam(QStringLiteral("ProfileNo"), CliNo);
        AddEmailQuery.SetParam(QStringLiteral("IsPrimary"), hasPrimary ? QStringLiteral("N") : QStringLiteral("Y"));
        AddEmailQuery.SetParam(QStringLiteral("Email"), Email);
        SetAgencyParam(AddEmailQuery);
        LogQueryStart(AddEmailQuery);
        LogQueryParams(AddEmailQuery);
        // The insert draws its row from Profile, so a client number unknown in this agency inserts
        // no row and raises no database error. The count is what reveals it, and the exception
        // leads to the rollback below.
        if (ExecuteQuery(AddEmailQuery) != 1)
            throw Exception(QStringLiteral("Profile Not Found: %1").arg(CliNo));
        CommitDBTransaction(action);
    } catch (...) {
        // The query may still be open if the failure came while it was being read, so it is closed
        // before the rollback.
        UpdateEmailQuery.Close();
        RollbackDBTransaction(action);
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return true;
}

void TdmServerInterface::FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo,
                                           qint64 &BookingNo, qint64 &InvoiceNumber)
{
    // A ticket number takes precedence; ConfirmNo is used when there is none. The same flag later
    // chooses the wording of the errors.
    const bool ticket = !TicketNo.isEmpty();
    const QString action = QStringLiteral("FindBookingToVoid");
    QList<QVariantList> rows;
    GrabDatabaseConnection(action);
    try {
        // The ticket search compares the starting ticket number in any travel category, whereas
        // the confirmation search is limited to travel category 9. Both return the same four
        // columns in the same order, which the code after them depends on.
        if (ticket)
            rows = Select(m_lookup,
                          QStringLiteral("Select B.Invoice_LinkNo, I.InvoiceNumber, B.BookingNo, "
                                         "B.ClientPayStatus_LinkCode From Booking B join Invoice I on "
                                         "I.InvoiceNo=B.Invoice_LinkNo and I.Agency_LinkNo=B.Agency_LinkNo Where "
                                         "B.StartingTicketNo=:TicketNo and B.Agency_LinkNo=:AgencyNo order by "
                                         "B.BookingNo"),
                          {{QStringLiteral("TicketNo"), TicketNo}});
        else
            rows = Select(m_lookup,
                          QStringLiteral("Select B.Invoice_LinkNo, I.InvoiceNumber, B.BookingNo, "
                                         "B.ClientPayStatus_LinkCode From Booking B join TravelType TT on "
                                         "TT.TravelTypeNo=B.TravelType_LinkNo and TT.Agency_LinkNo=B.Agency_LinkNo "
                                         "join Invoice I on I.InvoiceNo=B.Invoice_LinkNo and "
                                         "I.Agency_LinkNo=B.Agency_LinkNo Where B.ConfirmNo=:ConfirmNo and "
                                         "TT.TravelCategory_LinkNo=9 and B.Agency_LinkNo=:AgencyNo order by "
                                         "B.BookingNo"),
                          {{QStringLiteral("ConfirmNo"), ConfirmNo}});
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    // The rows are already copied, so the connection can go back before the checks, whose
    // exceptions then need no release of their own.
    ReleaseDatabaseConnection(action);
    if (rows.isEmpty())
        throw Exception(ticket ? QStringLiteral("Unable To Void Ticket %1: Ticket Was Not Found.").arg(TicketNo)
                               : QStringLiteral("Unable To Void Service Fee Booking %1: Booking Was Not Found.")
                                     .arg(ConfirmNo));
    // The oldest booking decides, so that the answer does not depend on how
    // the engine happens to return the rows.
    const QVariantList &first = rows.first();
    // The three numbers are filled before the checks that follow, so a caller catching "Already
    // Voided" or the multiple match error still has the oldest booking's numbers.
    InvoiceNo = first.value(0).toLongLong();
    InvoiceNumber = first.value(1).toLongLong();
    BookingNo = first.value(2).toLongLong();
    // Checked ahead of the number of matches: if two bookings match and the older one is voided,
    // the error is "Already Voided" and not the one for multiple matches.
    if (first.value(3).toString().trimmed() == QLatin1String("V"))
        throw Exception(ticket ? QStringLiteral("Unable To Void Ticket %1: Already Voided.").arg(TicketNo)
                               : QStringLiteral("Unable To Void Service Fee Booking %1: Already Voided.")
                                     .arg(ConfirmNo));
    if (rows.size() > 1)
        throw Exception(ticket ? QStringLiteral("Unable To Void Ticket: Multiple Tickets Match Void Request")
                               : QStringLiteral("Unable To Void Service Fee Booking: Multiple Bookings Match Void "
                                                "Request"));
}

bool TdmServerInterface::FindValidBooking(qint64 InvoiceNo)
{
    const QString action = QStringLiteral("FindValidBooking");
    GrabDatabaseConnection(action);
    bool found = false;
    try {
        // True as soon as one booking of the invoice is not voided. An invoice without bookings
        // gives no row through the join, and a booking with a null pay status fails the <>
        // comparison, so neither counts as valid.
        found = !Select(m_lookup,
                        QStringLiteral("Select I.InvoiceNo From Invoice I join Booking B on "
                                       "B.Invoice_LinkNo=I.InvoiceNo and B.Agency_LinkNo=I.Agency_LinkNo Where "
                                       "I.InvoiceNo=:InvoiceNo and B.ClientPayStatus_LinkCode<>'V' and "
                                       "I.Agency_LinkNo=:AgencyNo"),
                        {{QStringLiteral("InvoiceNo"), InvoiceNo}})
                     .isEmpty();
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return found;
}
