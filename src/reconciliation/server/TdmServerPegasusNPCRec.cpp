/*
 * Loads, saves, matches and pays out a commission reconciliation, kept as a PaymentReconHeader row
 * with PaymentRecon lines. GetData, or a header insert or update, leaves the current key in
 * fPaymentReconRecNo; matching and payment work on that key, so one of them has to come first.
 * PerformReconciliation runs passes that pair open lines with open bookings and write the outcome
 * to RecStatus. ApplyPayment then turns the matched lines into one payment, updates the bookings
 * and deletes the reconciliation. SQL sent through Select and Execute gets the session's agency
 * and the current key from Scoped.
 */
#include "reconciliation/server/TdmServerPegasusNPCRec.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/money/MoneyMath.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TdmServerBaseDSEditProvider.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/FieldValue.h"
#include "platform/dataset/Params.h"
#include "platform/sql/TSqlTransaction.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <cmath>

VESKO_REGISTER_SERVER_MODULE(TdmServerPegasusNPCRec)

namespace
{
const QString kPaymentModule = QStringLiteral("TdmServerPayment");
// BeforeApplyUpdates splits this text on a comma and one space, so the separator must stay exactly
// that. The key has to stay first, because the update statement leaves out the first name.
const QString kHeaderColumns = QStringLiteral(
    "PaymentRecon_RecNo, Provider, PayorProfile_LinkNo, Bank_LinkNo, ACHCheckNo, PayDate, PayMethod, ServFee, "
    "Description");

// A null that still carries the 64-bit integer type. SetLine binds it to clear a link column.
QVariant NullLarge()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

// Null and zero come out alike, so a caller that must tell them apart, as ApplyPayment does for
// the GST amount, has to test for null first.
qint64 Large(const QVariant &V)
{
    return V.isNull() ? 0 : V.toLongLong();
}

// One table drives both the nested field definitions and the line SQL, so a column added to it
// reaches the select, the insert and the update together. The key columns PaymentRecon_RecNo and
// IndexNo must stay the first two entries, because the update statement skips them by position.
struct TLineColumn
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// The stored columns of a payment line, in table order.
const TLineColumn kLineColumns[] = {
    {"PaymentRecon_RecNo", ftLargeint, 0}, {"IndexNo", ftInteger, 0},
    {"VendorType", ftInteger, 0},          {"VendorName", ftString, 80},
    {"CustName", ftString, 80},            {"ConfirmNo", ftString, 30},
    {"StartDate", ftDateTime, 0},          {"EndDate", ftDateTime, 0},
    {"Gross", ftLargeint, 0},              {"CommAmt", ftLargeint, 0},
    {"CommRate", ftInteger, 0},            {"ServicingCarrier", ftString, 80},
    {"Notes", ftString, 80},               {"ChainCode", ftString, 2},
    {"RecStatus", ftString, 1},            {"Booking_LinkNo", ftLargeint, 0},
    {"Invoice_LinkNo", ftLargeint, 0},     {"TravelCategory_LinkNo", ftInteger, 0},
    {"SortGross", ftLargeint, 0},          {"ARCNo", ftInteger, 0},
    {"RecLoc", ftString, 6},               {"CityCode", ftString, 3},
    {"Agency_LinkNo", ftLargeint, 0},      {"VoidBkg", ftString, 1},
    {"GSTAmt", ftLargeint, 0},             {"GSTRate", ftInteger, 0},
    {"IssueDate", ftDateTime, 0},          {"MarkedByHand", ftString, 1},
};

// BindDelta uses this to pick the values that need converting back to a date before they are
// bound.
bool IsDateType(TFieldType Type)
{
    return Type == ftDate || Type == ftDateTime || Type == ftTime || Type == ftTimeStamp;
}
} // namespace

// The settings of one matching run. PerformReconciliation fills them once and hands the same
// values to each pass it runs.
struct TdmServerPegasusNPCRec::TMatchOptions
{
    QDateTime PayDate;
    // Number of leading characters of the passenger name to compare; zero or less leaves the
    // passenger test out.
    qint32 PassChars = 0;
    // Number of leading characters of the vendor name to compare. Below 1 the name is not
    // compared, and a line without a chain code then accepts any vendor.
    qint32 VenChars = 0;
    // Days allowed on either side of the line's start date in the passes that go by departure.
    qint32 DepartDays = 0;
    bool MatchOnARC = false;
    bool MatchOnCity = false;
    bool MatchOnRecLoc = false;
    // Also admits the bookings described by the supplier condition in CandidateSQL, next to those
    // submitted to 'C'.
    bool IncSupp = false;
    // May be invalid. The SQL then has no :EOPDate and the parameter is not bound, so the two
    // tests must stay in step.
    QDateTime EOPDate;
};

// The list is built on the first call and shared after that; callers that change it, as
// BeforeApplyUpdates does, work on their own copy.
const QStringList &TdmServerPegasusNPCRec::LineColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const TLineColumn &c : kLineColumns)
            list << QString::fromLatin1(c.Name);
        return list;
    }();
    return columns;
}

TdmServerPegasusNPCRec::TdmServerPegasusNPCRec() = default;
TdmServerPegasusNPCRec::~TdmServerPegasusNPCRec() = default;

// Makes the payment module on first use and keeps it for later calls. Throws if the factory gives
// nothing or gives a module of another base type, so a returned reference is always valid.
TdmServerBaseDSEditProvider &TdmServerPegasusNPCRec::DMServerPayment()
{
    if (!fDMServerPayment) {
        // The payment area comes later: its module is made by name.
        std::unique_ptr<TdmBaseDataSnap> made = ServerModuleFactory::Create(kPaymentModule);
        // The cast looks at the pointer while the first owner still holds it, so a module of the
        // wrong type is destroyed when the exception leaves this block.
        auto *payment = dynamic_cast<TdmServerBaseDSEditProvider *>(made.get());
        if (!payment)
            throw Exception(kPaymentModule + QStringLiteral(" is not available"));
        // Ownership moves from the base-type pointer to the member. Nothing between the release
        // and the reset can throw, so the module cannot leak.
        made.release();
        fDMServerPayment.reset(payment);
        // Without a database module yet the payment module stays unconnected here; SetDatabaseDM
        // passes the connection on when it arrives.
        if (HasDatabaseDM())
            fDMServerPayment->SetDatabaseDM(&DatabaseDM());
    }
    return *fDMServerPayment;
}

// Keeps an already made payment module on the same database as this one. One made later gets the
// database in DMServerPayment.
void TdmServerPegasusNPCRec::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmBaseDSUpdateProvider::SetDatabaseDM(Value);
    if (fDMServerPayment)
        fDMServerPayment->SetDatabaseDM(Value);
}

// The work query and the three line statements are prepared apart from the base class's queries,
// so they are unprepared here as well.
void TdmServerPegasusNPCRec::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    for (TModuleQuery *q : {&m_work, &m_insertLine, &m_updateLine, &m_deleteLine})
        q->Unprepare();
}

// Describes the header row and, nested in it, the line rows. The header names must agree with
// kHeaderColumns, because that text forms both the select and the save statements.
void TdmServerPegasusNPCRec::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("PaymentRecon_RecNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Provider"), ftInteger);
    FieldDefs.Add(QStringLiteral("PayorProfile_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Bank_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("ACHCheckNo"), ftString, 40);
    FieldDefs.Add(QStringLiteral("PayDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("PayMethod"), ftInteger);
    FieldDefs.Add(QStringLiteral("ServFee"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Description"), ftString, 80);
    // The nested field is found again by LinesName(), both when GetData fills it and when
    // InternalProcessUpdates decides whether a change belongs to a line.
    TFieldDefs &lines = FieldDefs.Add(LinesName(), ftDataSet).ChildDefs();
    for (const TLineColumn &c : kLineColumns)
        lines.Add(QString::fromLatin1(c.Name), c.Type, c.Size);
    // The booking's side, read with the line and never written.
    lines.Add(QStringLiteral("BGross"), ftLargeint);
    // The names in this group are the aliases of the select in GetData. The save statements are
    // built from LineColumns alone, so they have no parameter that BindDelta could fill from these
    // fields.
    lines.Add(QStringLiteral("BCommAmt"), ftLargeint);
    lines.Add(QStringLiteral("BGST"), ftLargeint);
    lines.Add(QStringLiteral("CommVariance"), ftLargeint);
    lines.Add(QStringLiteral("BStartDate"), ftDateTime);
    lines.Add(QStringLiteral("BEndDate"), ftDateTime);
    lines.Add(QStringLiteral("BCustName"), ftString, 150);
    lines.Add(QStringLiteral("BConfirmNo"), ftString, 40);
    lines.Add(QStringLiteral("BVendorName"), ftString, 150);
    lines.Add(QStringLiteral("BNotes"), ftString, 1024);
}

// LookupBooking sets these parameters and BookingDataSetProviderGetData reads them back by the
// same names. A null MatchCommAmt means that no amount is to be compared.
void TdmServerPegasusNPCRec::CreateBookingParams(TParams &Params)
{
    Params.CreateParam(ftInteger, QStringLiteral("PaySource"));
    Params.CreateParam(ftLargeint, QStringLiteral("BookingNo"));
    Params.CreateParam(ftLargeint, QStringLiteral("MatchCommAmt"));
    Params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
}

// The agency is always overwritten with the session's, so a caller cannot reach another agency by
// passing its own AgencyNo. The record number is just a default: a RecNo already in the map stays,
// even when it is null. The map is taken by value, so the caller's copy does not change.
QVariantMap TdmServerPegasusNPCRec::Scoped(QVariantMap Params) const
{
    Params.insert(QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo()));
    if (!Params.contains(QStringLiteral("RecNo")))
        Params.insert(QStringLiteral("RecNo"), fPaymentReconRecNo);
    return Params;
}

// Runs in the transaction of m_work, so rows changed earlier through Execute in the same
// transaction are visible. Classify depends on this when it looks for bookings already taken.
QList<QVariantList> TdmServerPegasusNPCRec::Select(const QString &SQL, const QVariantMap &Params)
{
    const QString sql = ExpandMacros(SQL);
    LogMessage(sql, 0);
    return QueryTransaction(m_work).SelectRows(sql, Scoped(Params));
}

qint64 TdmServerPegasusNPCRec::Execute(const QString &SQL, const QVariantMap &Params)
{
    const QString sql = ExpandMacros(SQL);
    LogMessage(sql, 0);
    // Scoped once, so the link check and the statement itself see the same values. The check must
    // come before the write.
    const QVariantMap params = Scoped(Params);
    TSqlTransaction &t = QueryTransaction(m_work);
    // The payment's rows link only rows of the session's agency.
    RequireAgencyLinks(t, sql, params);
    return t.Execute(sql, params);
}

// Reads the header and then its lines into the nested dataset. Without a RecNo parameter the
// result is whatever the base call delivered, and the current key is left as it was.
void TdmServerPegasusNPCRec::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    if (!HasParam(QStringLiteral("RecNo")) || IsParamNull(QStringLiteral("RecNo")))
        return;
    // Remembers the key for PerformReconciliation and ApplyPayment, which take no record number of
    // their own.
    fPaymentReconRecNo = GetParamAsLargeInt(QStringLiteral("RecNo"));
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(),
                       QStringLiteral("select %1 from PaymentReconHeader where PaymentRecon_RecNo=:RecNo and "
                                      "Agency_LinkNo=:AgencyNo")
                           .arg(kHeaderColumns));
    // A key that is unknown or belongs to another agency gives no header row, and then there is
    // nothing to hang lines on.
    DataSet.First();
    if (DataSet.Eof())
        return;
    // The prefix is needed because the joined Booking table has columns of the same names, such as
    // ConfirmNo and CommAmt.
    QStringList columns;
    for (const QString &c : LineColumns())
        columns << QStringLiteral("p.") + c;
    // The left join keeps lines that have no booking yet, with the booking side null. The variance
    // is the line's commission less the booking's remit amount plus its GST: 5000 on the line,
    // 4800 to remit and 300 GST give 5000-4800+300 = 500. It stays null without a booking, so an
    // unmatched line does not look like a full variance.
    const QString sql =
        QStringLiteral(
            "select %1, b.TotalFare BGross, b.RemitAmount BCommAmt, b.ClientGSTAmt BGST, "
            "case when b.BookingNo is null then null else "
            "p.CommAmt-coalesce(b.RemitAmount,0)+coalesce(b.GSTAmt,0) end CommVariance, "
            "b.DepartDate BStartDate, b.ReturnDate BEndDate, b.PassengerName BCustName, b.ConfirmNo BConfirmNo, "
            "(select v.Name from Profile v where v.ProfileNo=b.Vendor_LinkNo) BVendorName, b.VendorRemarks BNotes "
            "from PaymentRecon p left join Booking b on b.BookingNo=p.Booking_LinkNo and "
            "b.Agency_LinkNo=p.Agency_LinkNo "
            "where p.PaymentRecon_RecNo=:RecNo and p.Agency_LinkNo=:AgencyNo order by p.IndexNo")
            .arg(columns.join(QStringLiteral(", ")));
    DetailQuery.SetSQL(ExpandMacros(sql));
    AssignProviderParams(DetailQuery, true);
    LogQueryStart(DetailQuery);
    LogQueryParams(DetailQuery);
    OpenQuery(DetailQuery, false);
    try {
        // The cast holds because CreateFieldDefs declares this field as a nested dataset.
        TClientDataSet *nested = static_cast<TDataSetField *>(DataSet.FieldByName(LinesName()))->NestedDataSet();
        DatasetProcs::IntArray map;
        // The lines belong to the header row, so that row is in edit state while they are copied
        // in and is posted once they are complete.
        DataSet.Edit();
        for (TQueryResultDataSet &rows = *DetailQuery.Rows(); !rows.Eof(); rows.Next())
            DatasetProcs::CopyDatasetRecord(rows, *nested, Misc::ParseStr(), QString(), QString(), true, false, map);
        DataSet.Post();
        nested->First();
    } catch (...) {
        // Closed here and after the try block, so the detail query does not stay open when a copy
        // fails.
        DetailQuery.Close();
        throw;
    }
    DetailQuery.Close();
    DataSet.First();
}

// Builds the insert, update and delete statements for header and lines. Each parameter has the
// name of its column, which lets BindDelta fill them from the delta by name. Every statement also
// carries :AgencyNo, so a row of another agency is not touched.
void TdmServerPegasusNPCRec::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    const QStringList header = kHeaderColumns.split(QStringLiteral(", "));
    // The template gives the first colon and the join gives the others, so the values read
    // :PaymentRecon_RecNo, :Provider and so on up to :Description.
    InsertQuery.SetSQL(QStringLiteral("insert into PaymentReconHeader (%1, Agency_LinkNo) values (:%2, :AgencyNo)")
                           .arg(header.join(QStringLiteral(", ")), header.join(QStringLiteral(", :"))));
    QStringList sets;
    // Skipping the first name keeps the key out of the set list; it appears in the where clause
    // instead.
    for (const QString &c : header.mid(1))
        sets << c + QStringLiteral("=:") + c;
    UpdateQuery.SetSQL(QStringLiteral("update PaymentReconHeader set %1 where PaymentRecon_RecNo=:PaymentRecon_RecNo "
                                      "and Agency_LinkNo=:AgencyNo")
                           .arg(sets.join(QStringLiteral(", "))));
    DeleteQuery.SetSQL(QStringLiteral(
        "delete from PaymentReconHeader where PaymentRecon_RecNo=:PaymentRecon_RecNo and Agency_LinkNo=:AgencyNo"));
    QStringList lines = LineColumns();
    // The agency column is taken out because its value must come from the session and not from the
    // delta. Left in, it would also be named twice in the insert.
    lines.removeAll(QStringLiteral("Agency_LinkNo"));
    m_insertLine.SetSQL(QStringLiteral("insert into PaymentRecon (%1, Agency_LinkNo) values (:%2, :AgencyNo)")
                            .arg(lines.join(QStringLiteral(", ")), lines.join(QStringLiteral(", :"))));
    QStringList lineSets;
    // Skips PaymentRecon_RecNo and IndexNo, which identify the line. Taking out Agency_LinkNo
    // above does not move them from the front.
    for (const QString &c : lines.mid(2))
        lineSets << c + QStringLiteral("=:") + c;
    m_updateLine.SetSQL(QStringLiteral("update PaymentRecon set %1 where PaymentRecon_RecNo=:PaymentRecon_RecNo and "
                                       "IndexNo=:IndexNo and Agency_LinkNo=:AgencyNo")
                            .arg(lineSets.join(QStringLiteral(", "))));
    m_deleteLine.SetSQL(QStringLiteral("delete from PaymentRecon where PaymentRecon_RecNo=:PaymentRecon_RecNo and "
                                       "IndexNo=:IndexNo and Agency_LinkNo=:AgencyNo"));
}

// Binds each parameter from the delta field of the same name. A parameter without such a field is
// passed over, as happens with AgencyNo, which is set at the end. A delete asks for the old
// values, because those are the ones that identify the stored row.
void TdmServerPegasusNPCRec::BindDelta(TModuleQuery &Query, TClientDataSet &Delta, bool OldValues)
{
    for (const QString &name : Query.ParamNames()) {
        TField *f = Delta.FindField(name);
        if (!f)
            continue;
        QVariant v = OldValues ? f->OldValue() : GetFieldValue(*f);
        // An unassigned value means the field was not changed. The update statements set every
        // non-key column, so when just Notes was edited the other columns are written back with
        // their old values.
        if (VarIsUnassigned(v))
            v = f->OldValue();
        // Null and still unassigned values are both bound as an empty variant, before the date
        // conversion could see them.
        if (v.isNull() || VarIsUnassigned(v))
            v = QVariant();
        else if (IsDateType(f->DataType()))
            // Over the transport a date may arrive as text.
            v = FieldValue::ToDateTime(f->DataType(), v);
        Query.SetParam(name, v);
    }
    SetAgencyParam(Query);
}

// Saves one changed row. An empty provider name means the header and the LinesName() provider
// means a line. Other providers return with Applied already true and nothing written. A header has
// to come before its new lines, since they take the key it leaves in fPaymentReconRecNo.
void TdmServerPegasusNPCRec::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                    const QString &ProviderName, bool &Applied,
                                                    TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Applied = true;
    const bool isLine = ProviderName.compare(LinesName(), Qt::CaseInsensitive) == 0;
    if (!isLine && !ProviderName.isEmpty())
        return;
    if (!isLine) {
        // A new header gets its key before the insert is bound, because BindDelta reads the key
        // from the delta.
        if (UpdateKind == ukInsert) {
            qint64 recNo = 0;
            GetOrAssignRecNo(DeltaDS, QStringLiteral("PaymentRecon_RecNo"), QStringLiteral("PaymentRecon_RecNo"), recNo,
                             GetGeneratorName(), QStringLiteral("PaymentRecon"));
            fPaymentReconRecNo = recNo;
            m_providerRecNo = recNo;
        } else if (UpdateKind == ukModify) {
            // The key is taken on a change as well, so lines added to an existing header in the
            // same apply can find it.
            fPaymentReconRecNo = Large(GetFieldValue(*DeltaDS.FieldByName(QStringLiteral("PaymentRecon_RecNo"))));
            m_providerRecNo = fPaymentReconRecNo;
        }
        TModuleQuery &q = UpdateKind == ukInsert ? InsertQuery : UpdateKind == ukModify ? UpdateQuery : DeleteQuery;
        // Uses the old key value, since that is the key the lines are stored under, and runs
        // before the header's own delete.
        if (UpdateKind == ukDelete) {
            // The lines go with their header.
            Execute(QStringLiteral("delete from PaymentRecon where PaymentRecon_RecNo=:Key and "
                                   "Agency_LinkNo=:AgencyNo"),
                    {{QStringLiteral("Key"),
                      DeltaDS.FieldByName(QStringLiteral("PaymentRecon_RecNo"))->OldValue()}});
        }
        BindDelta(q, DeltaDS, UpdateKind == ukDelete);
        LogQueryStart(q);
        LogQueryParams(q);
        // An insert or update must hit exactly one row; an update of a row that has gone or
        // belongs to another agency therefore fails instead of being lost. A delete that finds
        // nothing is accepted.
        if (ExecuteQuery(q) != 1 && UpdateKind != ukDelete)
            throw Exception(QStringLiteral("Error Saving Payment Reconciliation"));
        return;
    }
    if (UpdateKind == ukInsert) {
        // A line of a header saved in this apply takes its key.
        TField *key = DeltaDS.FieldByName(QStringLiteral("PaymentRecon_RecNo"));
        // Large turns a null key into 0, so missing, zero and negative placeholder keys are all
        // replaced. A positive key is left as it came.
        if (Large(GetFieldValue(*key)) <= 0 && fPaymentReconRecNo > 0) {
            DeltaDS.Edit();
            key->SetAsLargeInt(fPaymentReconRecNo);
            DeltaDS.Post();
        }
    }
    TModuleQuery &q = UpdateKind == ukInsert ? m_insertLine : UpdateKind == ukModify ? m_updateLine : m_deleteLine;
    BindDelta(q, DeltaDS, UpdateKind == ukDelete);
    LogQueryStart(q);
    LogQueryParams(q);
    // The same one-row rule as for the header. Deletes are let through because the header's delete
    // may already have removed the line.
    if (ExecuteQuery(q) != 1 && UpdateKind != ukDelete)
        throw Exception(QStringLiteral("Error Saving Payment Reconciliation Line"));
}

// Opens no transaction of its own: InternalDeleteRecord and ApplyPayment both call it inside
// theirs, so lines and header go together or not at all. Lines are removed first, so none is left
// without a header.
void TdmServerPegasusNPCRec::DeleteReconciliation(qint64 RecNo)
{
    const QVariantMap key{{QStringLiteral("Key"), RecNo}};
    Execute(QStringLiteral("delete from PaymentRecon where PaymentRecon_RecNo=:Key and Agency_LinkNo=:AgencyNo"), key);
    Execute(QStringLiteral("delete from PaymentReconHeader where PaymentRecon_RecNo=:Key and Agency_LinkNo=:AgencyNo"),
            key);
}

// Deletes one reconciliation in its own transaction. The inner handler undoes the work and the
// outer one gives the connection back, so the rollback still has a connection when it runs.
void TdmServerPegasusNPCRec::InternalDeleteRecord(qint64 RecNo)
{
    const QString action = QStringLiteral("InternalDeleteRecord");
    GrabDatabaseConnection(action);
    try {
        StartDBTransaction(action);
        try {
            DeleteReconciliation(RecNo);
        } catch (...) {
            RollbackDBTransaction(action);
            throw;
        }
        CommitDBTransaction(action);
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

// Fills two texts that run in parallel: entry n of one belongs to entry n of the other. A null
// description still adds its line break, which keeps them in step. Records 12 "May" and 15 without
// a description give "May" and an empty entry beside 12 and 15.
void TdmServerPegasusNPCRec::BuildExistReconList(QString &DescList, QString &PaymentReconList)
{
    DescList.clear();
    PaymentReconList.clear();
    const QString action = QStringLiteral("BuildExistReconList");
    GrabDatabaseConnection(action);
    try {
        const QList<QVariantList> rows =
            Select(QStringLiteral("select Description, PaymentRecon_RecNo from PaymentReconHeader where "
                                  "Agency_LinkNo=:AgencyNo order by PaymentRecon_RecNo"),
                   {});
        for (const QVariantList &r : rows) {
            DescList += r.value(0).toString() + QStringLiteral("\r\n");
            PaymentReconList += QString::number(r.value(1).toLongLong()) + QStringLiteral("\r\n");
        }
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

// ---- Matching ---------------------------------------------------------------

QList<TdmServerPegasusNPCRec::TCandidate> TdmServerPegasusNPCRec::Candidates(const QString &SQL,
                                                                             const QVariantMap &Params)
{
    // Reads columns by position, so the query must return line index, booking number and invoice
    // number in that order, as CandidateSQL does.
    QList<TCandidate> list;
    for (const QVariantList &r : Select(SQL, Params))
        list.append({r.value(0).toInt(), r.value(1).toLongLong(), r.value(2).toLongLong()});
    return list;
}

// Builds the query that pairs open lines with payable bookings. Kind selects the main key:
// "confirmation" compares confirmation numbers, "issue" the invoice date, and anything else the
// departure date. The three flags limit the commission amounts. No pair is stored here; RunPass
// decides what to do with the result.
QString TdmServerPegasusNPCRec::CandidateSQL(const TMatchOptions &Options, const QString &Kind, bool NonZeroAmounts,
                                             bool ZeroComm, bool NonZeroComm) const
{
    // Decides how days are added to a date further down: type 0 takes a plain number, the other
    // databases need an interval.
    const bool firebird = DatabaseDM().DBType() == 0;
    // Conditions shared by all kinds. A line must be unlinked with a blank status, so lines
    // settled by one pass drop out of the next. Bookings with a face value, a vendor status other
    // than 'O' or agent commission already paid are left out. The entries are joined with "and",
    // so an entry containing "or" needs its own brackets.
    QStringList where{
        QStringLiteral("n.PaymentRecon_RecNo=:RecNo"),
        QStringLiteral("n.Agency_LinkNo=:AgencyNo"),
        QStringLiteral("n.Booking_LinkNo is null"),
        QStringLiteral("n.RecStatus=' '"),
        QStringLiteral("coalesce(b.FaceValue,0)=0"),
        QStringLiteral("b.VendorPayStatus_LinkCode='O'"),
        QStringLiteral("not exists (select 1 from AgentBkg a where a.Booking_LinkNo=b.BookingNo and "
                       "a.Agency_LinkNo=b.Agency_LinkNo and (a.DatePaid is not null or a.Payment_LinkNo is not null))"),
        QStringLiteral("t.TravelCategory_LinkNo=n.TravelCategory_LinkNo"),
    };
    // For bookings submitted to 'C' a sale qualifies at any commission, but an 'R' invoice needs a
    // negative one: a line of -500 can match a refund, a line of 500 cannot.
    QString track = QStringLiteral("(b.SubmitTo_LinkCode='C' and b.ClientPayStatus_LinkCode='N' and "
                                   "(i.InvoiceType_LinkCode='S' or (i.InvoiceType_LinkCode='R' and n.CommAmt<0)))");
    if (Options.IncSupp) {
        QString supplier = QStringLiteral(
            "((i.InvoiceType_LinkCode='S' and b.ClientPayStatus_LinkCode='C' and b.ClientPaidByCC='Y') or "
            "(i.InvoiceType_LinkCode='R' and ((n.CommAmt>=0 and b.ClientPayStatus_LinkCode='O' and "
            "b.ClientPaidByCC='N') or (n.CommAmt<0 and b.ClientPayStatus_LinkCode='C' and b.ClientPaidByCC='Y'))))");
        // Bookings issued on or before the EOP date stay eligible when their remit amount equals
        // the line's commission exactly; later ones need no equal amount.
        if (Options.EOPDate.isValid())
            supplier = QStringLiteral("(%1 and (i.IssueDate>:EOPDate or b.RemitAmount=n.CommAmt))").arg(supplier);
        track = QStringLiteral("(%1 or %2)").arg(track, supplier);
    }
    where << track;
    // Asks for a non-zero commission on the line and a non-zero remit amount on the booking.
    // Passes 1.5 and 2 use it, while passes 3 and 4 search without it.
    if (NonZeroAmounts)
        where << QStringLiteral("n.CommAmt<>0") << QStringLiteral("coalesce(b.RemitAmount,0)<>0");
    if (ZeroComm)
        where << QStringLiteral("n.CommAmt=0");
    if (NonZeroComm)
        where << QStringLiteral("n.CommAmt<>0");
    // The line's number has to be the start of the booking's number: 12345 on the line finds
    // 1234567 on the booking, but not the other way round. Bookings already linked to a line of
    // this reconciliation are excluded. The ARC, locator, city, passenger and vendor tests do not
    // apply to this kind.
    if (Kind == QLatin1String("confirmation")) {
        where << QStringLiteral("b.ConfirmNo is not null") << QStringLiteral("b.ConfirmNo<>''")
              << QStringLiteral("n.ConfirmNo is not null") << QStringLiteral("n.ConfirmNo<>''")
              << QStringLiteral("left(b.ConfirmNo, char_length(n.ConfirmNo))=n.ConfirmNo")
              << QStringLiteral("not exists (select 1 from PaymentRecon o where "
                                "o.PaymentRecon_RecNo=n.PaymentRecon_RecNo and o.Agency_LinkNo=n.Agency_LinkNo and "
                                "o.Booking_LinkNo=b.BookingNo)")
              << QStringLiteral("i.IssueDate<=:PayDate");
    } else {
        // The invoice must carry exactly the line's issue date, so this branch has no separate
        // limit by payment date.
        if (Kind == QLatin1String("issue")) {
            where << QStringLiteral("n.IssueDate is not null") << QStringLiteral("i.IssueDate=n.IssueDate");
        } else {
            const QString days = QStringLiteral("cast(:DepartDays as integer)");
            // With DepartDays 2 and a start date of 10 June the booking may depart from 8 June to
            // 12 June, both ends included. Zero days asks for the same date.
            const QString from = firebird ? QStringLiteral("n.StartDate-%1").arg(days)
                                          : QStringLiteral("n.StartDate-%1*interval '1 day'").arg(days);
            const QString to = firebird ? QStringLiteral("n.StartDate+%1").arg(days)
                                        : QStringLiteral("n.StartDate+%1*interval '1 day'").arg(days);
            where << QStringLiteral("n.StartDate is not null")
                  << QStringLiteral("b.DepartDate>=%1").arg(from) << QStringLiteral("b.DepartDate<=%1").arg(to)
                  << QStringLiteral("i.IssueDate<=:PayDate");
        }
        // In this test and the locator and city tests below, a missing value on either side does
        // not rule a pair out; two known values have to agree.
        if (Options.MatchOnARC)
            where << QStringLiteral("(n.ARCNo is null or i.ARC_LinkNo is null or n.ARCNo=i.ARC_LinkNo)");
        if (Options.MatchOnRecLoc)
            where << QStringLiteral("(n.RecLoc is null or i.RecordLocator is null or i.RecordLocator='' or "
                                    "n.RecLoc=i.RecordLocator)");
        // The city is compared with the first three characters of the booking's itinerary.
        if (Options.MatchOnCity)
            where << QStringLiteral("(n.CityCode is null or n.CityCode='' or b.Itinerary is null or b.Itinerary='' or "
                                    "n.CityCode=substring(b.Itinerary from 1 for 3))");
        // Both names are compared without case, over the length of the shortened line name. With
        // PassChars 5, "SMITH/JOHN" becomes "SMITH" and also finds "Smithson/Ann"; "LI" is
        // compared over two characters. A null name on the line finds nothing.
        if (Options.PassChars > 0)
            where << QStringLiteral("left(upper(b.PassengerName), char_length(left(n.CustName, cast(:PassChars as "
                                    "integer))))=upper(left(n.CustName, cast(:PassChars as integer)))");
        // Trimmed, so a code of blanks counts as none and padding does not disturb the prefix
        // comparison with the vendor's InterfaceID.
        const QString chainEmpty = QStringLiteral("coalesce(trim(n.ChainCode),'')=''");
        const QString byChain = QStringLiteral(
            "exists (select 1 from Profile v where v.ProfileNo=b.Vendor_LinkNo and v.Agency_LinkNo=b.Agency_LinkNo and "
            "v.ProfileType_LinkCode='V' and left(v.InterfaceID, char_length(trim(n.ChainCode)))=trim(n.ChainCode))");
        if (Options.VenChars < 1) {
            where << QStringLiteral("(%1 or %2)").arg(chainEmpty, byChain);
        } else {
            // Works like the passenger test: no case, and over the length of the shortened vendor
            // name. It is used for lines without a chain code, and a line without a vendor name
            // either accepts any vendor.
            const QString byName = QStringLiteral(
                "exists (select 1 from Profile v where v.ProfileNo=b.Vendor_LinkNo and v.Agency_LinkNo=b.Agency_LinkNo "
                "and v.ProfileType_LinkCode='V' and left(upper(v.Name), char_length(left(n.VendorName, "
                "cast(:VenChars as integer))))=upper(left(n.VendorName, cast(:VenChars as integer))))");
            // A line with a chain code matches by that code alone, never any vendor.
            where << QStringLiteral("((not %1 and %2) or (%1 and (coalesce(n.VendorName,'')='' or %3)))")
                         .arg(chainEmpty, byChain, byName);
        }
    }
    // Candidates reads these three columns by position. The order matters too: Classify detects
    // repeated bookings by looking at the previous one, and in pass 4 the highest booking number
    // is written last.
    return QStringLiteral("select n.IndexNo, b.BookingNo, b.Invoice_LinkNo from PaymentRecon n "
                          "join Booking b on b.Agency_LinkNo=n.Agency_LinkNo "
                          "join Invoice i on i.InvoiceNo=b.Invoice_LinkNo and i.Agency_LinkNo=b.Agency_LinkNo "
                          "join TravelType t on t.TravelTypeNo=b.TravelType_LinkNo and t.Agency_LinkNo=b.Agency_LinkNo "
                          "where %1 order by n.IndexNo, b.BookingNo")
        .arg(where.join(QStringLiteral(" and ")));
}

// Writes status and links together, so a line does not keep a link from an older result. Number 0
// clears a link. 'R' marks a matched line, 'M' one with several possible bookings and no link, 'D'
// one linked as a duplicate, and a blank an open line. The reconciliation is the current one,
// supplied by Scoped.
void TdmServerPegasusNPCRec::SetLine(int IndexNo, const QString &Status, qint64 BookingNo, qint64 InvoiceNo)
{
    Execute(QStringLiteral("update PaymentRecon set RecStatus=:Status, Booking_LinkNo=:BookingNo, "
                           "Invoice_LinkNo=:InvoiceNo where PaymentRecon_RecNo=:RecNo and IndexNo=:IndexNo and "
                           "Agency_LinkNo=:AgencyNo"),
            {{QStringLiteral("Status"), Status},
             {QStringLiteral("BookingNo"), BookingNo > 0 ? QVariant(BookingNo) : NullLarge()},
             {QStringLiteral("InvoiceNo"), InvoiceNo > 0 ? QVariant(InvoiceNo) : NullLarge()},
             {QStringLiteral("IndexNo"), IndexNo}});
}

// Settles each line by the number of different bookings found for it: several give 'M', one gives
// 'R' or 'D'. Lines without a candidate are not in the list and stay open for the next pass.
void TdmServerPegasusNPCRec::Classify(const QList<TCandidate> &Candidates)
{
    QMap<int, QList<TCandidate>> byLine;
    // A booking can appear more than once through the joins. Equal bookings of a line stand next
    // to each other in the query's order, so comparing with the last one kept is enough.
    for (const TCandidate &c : Candidates)
        if (!byLine[c.IndexNo].isEmpty() && byLine[c.IndexNo].last().BookingNo == c.BookingNo)
            continue;
        else
            byLine[c.IndexNo].append(c);
    for (auto it = byLine.cbegin(); it != byLine.cend(); ++it) {
        // A line marked 'M' no longer has a blank status, so later passes skip it until pass 1
        // opens it again.
        if (it->size() > 1) {
            SetLine(it.key(), QStringLiteral("M"), 0, 0);
            continue;
        }
        const TCandidate &c = it->first();
        const bool held = !Select(QStringLiteral("select 1 from PaymentRecon where PaymentRecon_RecNo=:RecNo and "
                                                 "Agency_LinkNo=:AgencyNo and RecStatus='R' and Booking_LinkNo=:BookingNo"),
                                  {{QStringLiteral("BookingNo"), c.BookingNo}})
                                .isEmpty();
        SetLine(c.IndexNo, held ? QStringLiteral("D") : QStringLiteral("R"), c.BookingNo, c.InvoiceNo);
    }
}

// Runs one pass by its label. Pass 1 reopens old results, 1.5 to 4 go by confirmation number, and
// 5 to 6.5 go by dates. Needs the transaction opened by PerformReconciliation, since each pass
// builds on what the earlier ones wrote.
void TdmServerPegasusNPCRec::RunPass(const QString &Label, const TMatchOptions &Options)
{
    LogMessage(QStringLiteral("Pass ") + Label, 0);
    QVariantMap params{{QStringLiteral("PayDate"), Options.PayDate},
                       {QStringLiteral("PassChars"), Options.PassChars},
                       {QStringLiteral("VenChars"), Options.VenChars},
                       {QStringLiteral("DepartDays"), Options.DepartDays}};
    // Bound under the same condition that puts :EOPDate into the SQL.
    if (Options.EOPDate.isValid())
        params.insert(QStringLiteral("EOPDate"), Options.EOPDate);
    // Clears results that may no longer hold, so matching can be repeated on the same
    // reconciliation. 'D' and 'M' lines not marked by hand are reopened. Linked 'R' and 'D' lines
    // are reopened when their booking has gone, or, if not marked by hand, when it has become
    // stale.
    if (Label == QLatin1String("1")) {
        // The states in which a linked booking can no longer be paid through this reconciliation,
        // such as a vendor status other than 'O' or a face value.
        QString stale = QStringLiteral(
            "coalesce(b.VendorPayStatus_LinkCode,'')<>'O' or (b.ClientPayStatus_LinkCode='O' and "
            "i.InvoiceType_LinkCode<>'R') or (b.ClientPayStatus_LinkCode='C' and coalesce(b.ClientPaidByCC,'N')<>'Y') "
            "or coalesce(b.FaceValue,0)<>0 or (b.SubmitTo_LinkCode='C' and i.InvoiceType_LinkCode='R')");
        // The commission needs its table name here, because the Booking row inside the subquery
        // has a CommAmt column as well.
        if (Options.IncSupp && Options.EOPDate.isValid())
            stale += QStringLiteral(" or (b.SubmitTo_LinkCode='S' and i.IssueDate<=:EOPDate and "
                                    "coalesce(b.RemitAmount,0)<>PaymentRecon.CommAmt)");
        // A line paired by hand keeps its pairing while its booking exists.
        Execute(QStringLiteral(
                    "update PaymentRecon set RecStatus=' ', Booking_LinkNo=null, Invoice_LinkNo=null, "
                    "MarkedByHand=null where PaymentRecon_RecNo=:RecNo and Agency_LinkNo=:AgencyNo and "
                    "((RecStatus in ('D','M') and coalesce(MarkedByHand,'N')<>'Y') or "
                    "(RecStatus in ('R','D') and Booking_LinkNo is not null and (not exists (select 1 from Booking b "
                    "where b.BookingNo=PaymentRecon.Booking_LinkNo and b.Agency_LinkNo=PaymentRecon.Agency_LinkNo) or "
                    "(coalesce(MarkedByHand,'N')<>'Y' and exists (select 1 from Booking b join Invoice i on "
                    "i.InvoiceNo=b.Invoice_LinkNo where b.BookingNo=PaymentRecon.Booking_LinkNo and "
                    "b.Agency_LinkNo=PaymentRecon.Agency_LinkNo and (%1))))))")
                    .arg(stale),
                params);
        return;
    }
    // Marks lines whose confirmation number fits several bookings before pass 2 runs. Pass 2
    // groups by booking and would otherwise link such a line to one of them. The set counts each
    // booking once, however often the query returns it.
    if (Label == QLatin1String("1.5")) {
        QMap<int, QSet<qint64>> byLine;
        for (const TCandidate &c : Candidates(CandidateSQL(Options, QStringLiteral("confirmation"), true, false, false),
                                              params))
            byLine[c.IndexNo].insert(c.BookingNo);
        for (auto it = byLine.cbegin(); it != byLine.cend(); ++it)
            if (it->size() > 1)
                SetLine(it.key(), QStringLiteral("M"), 0, 0);
        return;
    }
    if (Label == QLatin1String("2") || Label == QLatin1String("3")) {
        QMap<qint64, QList<TCandidate>> byBooking;
        for (const TCandidate &c : Candidates(
                 CandidateSQL(Options, QStringLiteral("confirmation"), Label == QLatin1String("2"), false, false),
                 params))
            byBooking[c.BookingNo].append(c);
        // Lines already linked in this pass. Bookings come in ascending order, so a line wanted by
        // two of them keeps the lower number.
        QSet<int> taken;
        for (auto it = byBooking.cbegin(); it != byBooking.cend(); ++it) {
            if (it->size() != 1 || taken.contains(it->first().IndexNo))
                continue;
            const TCandidate &c = it->first();
            taken.insert(c.IndexNo);
            SetLine(c.IndexNo, QStringLiteral("R"), c.BookingNo, c.InvoiceNo);
        }
        return;
    }
    if (Label == QLatin1String("4")) {
        // Every candidate as the query found it; a line with several keeps the last.
        for (const TCandidate &c : Candidates(CandidateSQL(Options, QStringLiteral("confirmation"), false, false, false),
                                              params))
            SetLine(c.IndexNo, QStringLiteral("D"), c.BookingNo, c.InvoiceNo);
        return;
    }
    // The whole-numbered labels go by issue date and the half ones by departure. The first digit
    // sets the commission: 5 and 5.5 take lines with a non-zero one, 6 and 6.5 those with zero.
    // Label 6.5 therefore means departure date and zero commission.
    const bool issue = Label == QLatin1String("5") || Label == QLatin1String("6");
    const bool zero = Label.startsWith(QLatin1Char('6'));
    Classify(Candidates(CandidateSQL(Options, issue ? QStringLiteral("issue") : QStringLiteral("depart"), false, zero,
                                     !zero),
                        params));
}

// Matches the lines of the current reconciliation in one transaction, so a failure in any pass
// undoes the earlier passes of the same call. Pass 0 runs them all, and another number runs just
// the passes filed under it.
void TdmServerPegasusNPCRec::PerformReconciliation(const QDateTime &PayDate, qint32 PassChars, qint32 VenChars,
                                                   qint32 DepartDays, bool MatchOnARC, bool MatchOnCity,
                                                   bool MatchOnRecLoc, bool IncSupp, qint32 Pass)
{
    const QString action = QStringLiteral("PerformReconciliation");
    GrabDatabaseConnection(action);
    try {
        TMatchOptions options;
        options.PayDate = PayDate;
        options.PassChars = PassChars;
        options.VenChars = VenChars;
        options.DepartDays = DepartDays;
        options.MatchOnARC = MatchOnARC;
        options.MatchOnCity = MatchOnCity;
        options.MatchOnRecLoc = MatchOnRecLoc;
        options.IncSupp = IncSupp;
        options.EOPDate = DatabaseDM().EOPDate();
        StartDBTransaction(action);
        try {
            // The second value is the number a caller asks for: 1 runs "1" and "1.5", and 5 runs
            // "5" and "5.5". The order counts, because a line settled by an early pass is no
            // longer open to a later one. Reopening therefore comes first, and confirmation
            // numbers take precedence over dates.
            const QList<QPair<QString, int>> passes{{QStringLiteral("1"), 1}, {QStringLiteral("1.5"), 1},
                                                    {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3},
                                                    {QStringLiteral("4"), 4}, {QStringLiteral("5"), 5},
                                                    {QStringLiteral("5.5"), 5}, {QStringLiteral("6"), 6},
                                                    {QStringLiteral("6.5"), 6}};
            for (const auto &p : passes)
                if (Pass == 0 || Pass == p.second)
                    RunPass(p.first, options);
        } catch (...) {
            RollbackDBTransaction(action);
            throw;
        }
        CommitDBTransaction(action);
    } catch (const std::exception &e) {
        // Logged while the connection is still held, then rethrown unchanged so the caller sees
        // the original error.
        LogMessage(ClassName() + QStringLiteral(".PerformReconciliation Error: ") + QString::fromUtf8(e.what()), 0);
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

// ---- Booking lookup ---------------------------------------------------------

void TdmServerPegasusNPCRec::BookingDataSetProviderGetData(TClientDataSet &DataSet)
{
    // Works on a copy, because the dataset is closed and its fields rebuilt below; the copy is
    // assigned back at the end.
    TParams params;
    params.Assign(DataSet.Params());
    // A missing parameter and a null one both give an empty value. A missing PaySource is
    // therefore read as 0, which falls in the wider group of sources below.
    auto value = [&](const char *Name) {
        const TParam *p = params.FindParam(QString::fromLatin1(Name));
        return p && !p->IsNull() ? p->Value() : QVariant();
    };
    const int paySource = value("PaySource").toInt();
    const QString action = QStringLiteral("BookingDataSetProviderGetData");
    GrabDatabaseConnection(action);
    try {
        if (DataSet.Active())
            DataSet.Close();
        TFieldDefs &defs = DataSet.FieldDefs();
        // The fields are filled by position, so their order must be the order of the select list
        // further down.
        defs.Clear();
        defs.Add(QStringLiteral("BookingNo"), ftLargeint);
        defs.Add(QStringLiteral("PassengerName"), ftString, 80);
        defs.Add(QStringLiteral("ConfirmNo"), ftString, 50);
        defs.Add(QStringLiteral("TotalFare"), ftLargeint);
        defs.Add(QStringLiteral("CommAmt"), ftLargeint);
        defs.Add(QStringLiteral("Name"), ftString, 80);
        defs.Add(QStringLiteral("TravelType"), ftString, 20);
        defs.Add(QStringLiteral("SubmitTo"), ftString, 10);
        defs.Add(QStringLiteral("Booking_LinkNo"), ftLargeint);
        defs.Add(QStringLiteral("IndexNo"), ftInteger);
        defs.Add(QStringLiteral("GSTAmt"), ftLargeint);
        defs.Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
        DataSet.CreateDataSet();
        const QDateTime eop = DatabaseDM().EOPDate();
        QString submit;
        // Sources other than 0, 4 and 5 may find just bookings submitted to 'C'. These three also
        // reach bookings submitted to 'S' under the conditions that follow.
        if (paySource != 0 && paySource != 4 && paySource != 5) {
            submit = QStringLiteral("b.SubmitTo_LinkCode='C'");
        } else if (!eop.isValid()) {
            submit = QStringLiteral(
                "(b.SubmitTo_LinkCode='C' or (b.SubmitTo_LinkCode='S' and ((i.InvoiceType_LinkCode='S' and "
                "b.ClientPayStatus_LinkCode='C' and b.ClientPaidByCC='Y') or (i.InvoiceType_LinkCode='R' and "
                "b.ClientPayStatus_LinkCode='O' and b.ClientPaidByCC='N'))))");
        } else {
            // With an EOP date, 'S' bookings issued up to that date need a remit amount equal to
            // MatchCommAmt. When that parameter is null the comparison is not true, so just the
            // later ones qualify.
            submit = QStringLiteral(
                "(b.SubmitTo_LinkCode='C' or (b.SubmitTo_LinkCode='S' and ((i.InvoiceType_LinkCode='S' and "
                "b.ClientPayStatus_LinkCode='C' and b.ClientPaidByCC='Y') or (i.InvoiceType_LinkCode='R' and "
                "b.ClientPayStatus_LinkCode='C' and b.ClientPaidByCC='Y')) and (i.IssueDate>:EOPDate or "
                "b.RemitAmount=:MatchCommAmt)))");
        }
        // The lowest line of this reconciliation that already holds the booking as 'R' or 'D', or
        // null when none does. It gives the IndexNo column and also decides whether Booking_LinkNo
        // is filled, so the caller can see that the booking is taken.
        const QString held = QStringLiteral(
            "(select min(n.IndexNo) from PaymentRecon n where n.PaymentRecon_RecNo=:RecNo and "
            "n.Agency_LinkNo=b.Agency_LinkNo and n.Booking_LinkNo=b.BookingNo and n.RecStatus in ('R','D'))");
        const QString sql = QStringLiteral(
            "select b.BookingNo, b.PassengerName, b.ConfirmNo, b.TotalFare, b.CommAmt, v.Name, t.TravelType, "
            "b.SubmitTo_LinkCode, case when %1 is null then null else b.BookingNo end, %1, b.GSTAmt, "
            "b.Invoice_LinkNo from Booking b join Invoice i on i.InvoiceNo=b.Invoice_LinkNo and "
            "i.Agency_LinkNo=b.Agency_LinkNo left join Profile v on v.ProfileNo=b.Vendor_LinkNo left join TravelType "
            "t on t.TravelTypeNo=b.TravelType_LinkNo and t.Agency_LinkNo=b.Agency_LinkNo where b.BookingNo=:BookingNo "
            "and b.Agency_LinkNo=:AgencyNo and b.VendorPayStatus_LinkCode='O' and coalesce(b.FaceValue,0)=0 and not "
            "exists (select 1 from AgentBkg a where a.Booking_LinkNo=b.BookingNo and a.Agency_LinkNo=b.Agency_LinkNo "
            "and (a.DatePaid is not null or a.Payment_LinkNo is not null)) and %2")
                                .arg(held, submit);
        QVariantMap bind{{QStringLiteral("BookingNo"), value("BookingNo")},
                         {QStringLiteral("RecNo"), value("RecNo")},
                         {QStringLiteral("MatchCommAmt"), value("MatchCommAmt")}};
        // The SQL names :EOPDate just in the branch with a valid date, so it is bound under the
        // same test.
        if (eop.isValid())
            bind.insert(QStringLiteral("EOPDate"), eop);
        for (const QVariantList &r : Select(sql, bind)) {
            DataSet.Append();
            // Stops at the shorter of the field list and the row. Nulls are cleared explicitly so
            // they do not turn into zeros or empty texts.
            for (int i = 0; i < DataSet.FieldCount() && i < r.size(); ++i) {
                if (r.at(i).isNull())
                    DataSet.Fields(i)->Clear();
                else
                    DataSet.Fields(i)->SetValue(r.at(i));
            }
            DataSet.Post();
        }
        DataSet.Params().Assign(params);
        DataSet.First();
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

// Looks up one payable booking and returns the dataset kept in this module. The next call refills
// the same dataset, so a caller must finish with the result, or copy it, before asking again. An
// unsuitable booking gives an empty dataset and not an error.
TClientDataSet &TdmServerPegasusNPCRec::LookupBooking(qint32 PaySource, qint64 BookingNo, bool CompareCommAmt,
                                                     qint64 MatchCommAmt, qint64 RecNo)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Back office levels 0, 1, 2 and 4 may view payments; the other programs
    // have no payment level here.
    const int level = dm.KDVUserPermissions().PaymentPermissions;
    // The level is checked for application type 1 alone. Within it, level 3, for example, is
    // refused.
    if (dm.AppType() == 1 && level != 0 && level != 1 && level != 2 && level != 4)
        throw EViewPermissionException(QStringLiteral("You Do Not Have Permission To View Payments"));
    // The dataset and its parameters are made once; creating the parameters on each call would add
    // them again.
    if (!fBookingLookup) {
        fBookingLookup = std::make_unique<TClientDataSet>();
        CreateBookingParams(fBookingLookup->Params());
    }
    TParams &params = fBookingLookup->Params();
    params.ParamByName(QStringLiteral("PaySource")).SetAsInteger(PaySource);
    params.ParamByName(QStringLiteral("BookingNo")).SetAsLargeInt(BookingNo);
    // The dataset is reused, so without the clearing an amount from an earlier call would still be
    // compared.
    if (CompareCommAmt)
        params.ParamByName(QStringLiteral("MatchCommAmt")).SetAsLargeInt(MatchCommAmt);
    else
        params.ParamByName(QStringLiteral("MatchCommAmt")).Clear();
    params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
    BookingDataSetProviderGetData(*fBookingLookup);
    return *fBookingLookup;
}

// ---- Payment ----------------------------------------------------------------

QString TdmServerPegasusNPCRec::ExtendedRemarks(qint64 BookingNo, const QString &Notes)
{
    // Appends the notes to the remarks now stored, so it has to run before the remarks are
    // updated. The result is cut to 1024 characters from the end, so the new text gives way first:
    // 1020 old characters, a blank and a note of 10 keep just 3 characters of the note.
    const QVariant old = QueryTransaction(m_work).SelectValue(
        ExpandMacros(QStringLiteral("select VendorRemarks from Booking where BookingNo=:BookingNo and "
                                    "Agency_LinkNo=:AgencyNo")),
        Scoped({{QStringLiteral("BookingNo"), BookingNo}}));
    return (old.toString() + QLatin1Char(' ') + Notes).left(1024);
}

// Turns the current reconciliation into one vendor payment: payment row, voided bookings, one
// detail for each paid booking, an optional voucher detail, and last the removal of the
// reconciliation. The matching must be finished, since the statuses stored on the lines decide
// what is paid. An exception at any step leads to the rollbacks at the end.
void TdmServerPegasusNPCRec::ApplyPayment(const QDateTime &PayDate, qint64 VendorNo, qint32 BankNo, qint64 Amount,
                                          qint32 PayMethod, const QString &CheckNo, const QString &Remarks,
                                          qint32 VoucherType, qint64 HCCAmount, qint32 BranchNo, qint64 AgentNo,
                                          qint64 InvoiceNumber, qint64 ClientNo, const QString &Group,
                                          qint64 VoucherAmount, qint64 VoucherTotalFare, qint32 VoucherTravelType,
                                          const QString &VoucherRemarks)
{
    Q_UNUSED(HCCAmount);
    const QString action = QStringLiteral("ApplyPayment");
    // Fetched before the connection is grabbed, so an unavailable payment module throws while
    // there is nothing to release.
    TdmServerBaseDSEditProvider &payment = DMServerPayment();
    GrabDatabaseConnection(action);
    try {
        StartDBTransaction(action);
        try {
            // The vendor paid, the voucher's client and agent: the agency's own.
            TSqlTransaction &own = QueryTransaction(m_work);
            // Checked before any write, so a vendor of another agency stops the payment before it
            // begins. Client and agent are checked just when there is a voucher.
            RequireAgencyRow(own, QStringLiteral("Profile"), QStringLiteral("ProfileNo"), VendorNo,
                             QStringLiteral("Vendor Not Found"));
            if (VoucherType > 0) {
                RequireAgencyRow(own, QStringLiteral("Profile"), QStringLiteral("ProfileNo"), ClientNo,
                                 QStringLiteral("Client Not Found"));
                RequireAgencyRow(own, QStringLiteral("Profile"), QStringLiteral("ProfileNo"), AgentNo,
                                 QStringLiteral("Agent Not Found"));
            }
            // 1. The payment row.
            payment.StartTransaction(QStringLiteral("RecNo"));
            TClientDataSet &pay = payment.MainCDS;
            // Fields the dataset does not have are passed over without an error, and a null value
            // clears the field. A misspelt name would therefore go unnoticed.
            auto set = [&](TDataSet &Ds, const char *Name, const QVariant &V) {
                if (TField *f = Ds.FindField(QString::fromLatin1(Name))) {
                    if (V.isNull())
                        f->Clear();
                    else
                        f->SetValue(V);
                }
            };
            pay.Append();
            set(pay, "PaymentNo", payment.GetNewRecNo());
            set(pay, "PayType_LinkNo", 1);
            set(pay, "Bank_LinkNo", BankNo);
            set(pay, "PaymentDate", PayDate);
            set(pay, "PayMethod_LinkNo", PayMethod);
            set(pay, "Profile_LinkNo", VendorNo);
            set(pay, "CKCCNo", CheckNo.isEmpty() ? QVariant() : QVariant(CheckNo));
            set(pay, "Amount", Amount);
            set(pay, "Remarks", Remarks.isEmpty() ? QVariant() : QVariant(Remarks));
            // Branch -1 means that no branch was given, so the field is left as the append created
            // it.
            if (BranchNo != -1)
                set(pay, "Branch_LinkNo", BranchNo);
            // A voucher type above 0 adds the voucher fields. Type 2 also records agent, total
            // fare, travel type and invoice group.
            if (VoucherType > 0) {
                set(pay, "Voucher_Type", VoucherType);
                set(pay, "Voucher_InvoiceNo", qint64(-1));
                set(pay, "Voucher_InvoiceNumber", InvoiceNumber);
                if (BranchNo != -1)
                    set(pay, "Voucher_BranchNo", BranchNo);
                set(pay, "Voucher_ClientNo", ClientNo);
                set(pay, "Voucher_Amount", VoucherAmount);
                set(pay, "Voucher_Remarks", VoucherRemarks);
                if (VoucherType == 2) {
                    set(pay, "Voucher_AgentNo", AgentNo);
                    set(pay, "Voucher_TotalFare", VoucherTotalFare);
                    set(pay, "Voucher_TravelType", VoucherTravelType);
                    set(pay, "Voucher_InvoiceGroup", Group);
                }
            }
            set(pay, "AppExCr", qint64(0));
            set(pay, "ConvRate", 10000);
            set(pay, "EquivAmount", Amount);
            set(pay, "CCDataMasked", QStringLiteral("N"));
            set(pay, "ProfileType_LinkCode", QStringLiteral("V"));
            // Posted before the nested details are opened, so they are added to an existing
            // payment row. SubmitTo_LinkCode follows in a second edit, because it depends on the
            // bookings paid.
            pay.Post();
            TClientDataSet &details =
                *static_cast<TDataSetField *>(pay.FieldByName(QStringLiteral("PayDtlQuery")))->NestedDataSet();
            // Invoice and booking pairs already on this payment. The query in addDetail covers
            // payments made earlier, while this set covers the one being built.
            QSet<QPair<qint64, qint64>> paid;
            // Adds one booking to the payment and refuses to pay it twice. A vendor detail on an
            // earlier payment counts unless that payment was voided, so a booking whose payment
            // was voided can be paid again. The exception undoes the whole payment, not just this
            // detail.
            auto addDetail = [&](qint64 InvoiceNo, qint64 BookingNo, qint64 DetailAmount) {
                const bool closedBefore =
                    BookingNo > 0 &&
                    !Select(QStringLiteral("select 1 from PayDtl d join Payment p on p.PaymentNo=d.Payment_LinkNo and "
                                           "p.Agency_LinkNo=d.Agency_LinkNo where d.Booking_LinkNo=:BookingNo and "
                                           "d.Invoice_LinkNo=:InvoiceNo and d.ProfileType_LinkCode='V' and "
                                           "d.Agency_LinkNo=:AgencyNo and coalesce(p.Voided,'N')<>'Y'"),
                            {{QStringLiteral("BookingNo"), BookingNo}, {QStringLiteral("InvoiceNo"), InvoiceNo}})
                         .isEmpty();
                if (paid.contains({InvoiceNo, BookingNo}) || closedBefore)
                    throw Exception(QStringLiteral("Duplicate Booking Being Closed: ") + QString::number(BookingNo));
                paid.insert({InvoiceNo, BookingNo});
                details.Append();
                set(details, "Invoice_LinkNo", InvoiceNo);
                set(details, "Booking_LinkNo", BookingNo);
                set(details, "Amount", DetailAmount);
                set(details, "ProfileType_LinkCode", QStringLiteral("V"));
                details.Post();
            };

            // 2. Cancelled and no-show stays void their bookings.
            const QList<QVariantList> voids = Select(
                QStringLiteral("select n.IndexNo, n.Booking_LinkNo, n.Notes from PaymentRecon n where "
                               "n.PaymentRecon_RecNo=:RecNo and n.Agency_LinkNo=:AgencyNo and n.Booking_LinkNo is not "
                               "null and n.CommAmt=0 and n.VoidBkg='Y' and not exists (select 1 from PaymentRecon o "
                               "where o.Agency_LinkNo=n.Agency_LinkNo and o.Booking_LinkNo=n.Booking_LinkNo and not "
                               "(o.PaymentRecon_RecNo=n.PaymentRecon_RecNo and o.IndexNo=n.IndexNo)) order by "
                               "n.IndexNo"),
                {});
            // These are lines with zero commission and VoidBkg 'Y' whose booking no other line of
            // the agency refers to, in this or another reconciliation. A booking still named
            // elsewhere is not voided.
            for (const QVariantList &v : voids) {
                const qint64 booking = v.value(1).toLongLong();
                const QString notes = v.value(2).toString();
                QVariantMap p{{QStringLiteral("BookingNo"), booking}};
                QString sql = QStringLiteral("update Booking set ClientPayStatus_LinkCode='V', "
                                             "VendorPayStatus_LinkCode='V'");
                if (!notes.isEmpty()) {
                    sql += QStringLiteral(", VendorRemarks=:Remarks");
                    p.insert(QStringLiteral("Remarks"), ExtendedRemarks(booking, notes));
                }
                // Just bookings submitted to 'C' change their status; for others the update finds
                // no row.
                Execute(sql + QStringLiteral(" where BookingNo=:BookingNo and SubmitTo_LinkCode='C' and "
                                             "Agency_LinkNo=:AgencyNo"),
                        p);
                // The line has to go before step 3 reads the matched lines, or a voided booking
                // would also be paid with a zero amount.
                Execute(QStringLiteral("delete from PaymentRecon where PaymentRecon_RecNo=:RecNo and IndexNo=:IndexNo "
                                       "and Agency_LinkNo=:AgencyNo"),
                        {{QStringLiteral("IndexNo"), v.value(0)}});
            }

            // 3. The matched bookings: a booking of one "R" line alone, then
            // each booking of several "R" or "D" lines once, summed.
            struct TItem
            {
                qint64 BookingNo = 0;
                qint64 CommAmt = 0;
                // Null means the line gave no GST, and the amount is then worked out from the
                // booking's rate. A given zero is kept as zero.
                QVariant GSTAmt;
                QVariant Gross;
                QString Notes;
                QVariant StartDate, EndDate;
                int Category = 0;
                // Set for a booking paid from several lines. Its gross, notes and dates stay
                // empty, because they belong to single lines, and so the booking updates that
                // depend on them are skipped.
                bool Summed = false;
            };
            // Grouped by booking, in ascending booking number, with the lines of each in index
            // order.
            QMap<qint64, QList<QVariantList>> byBooking;
            for (const QVariantList &r :
                 Select(QStringLiteral("select IndexNo, Booking_LinkNo, CommAmt, GSTAmt, Gross, Notes, StartDate, "
                                       "EndDate, TravelCategory_LinkNo, RecStatus from PaymentRecon where "
                                       "PaymentRecon_RecNo=:RecNo and Agency_LinkNo=:AgencyNo and RecStatus in "
                                       "('R','D') and Booking_LinkNo is not null order by IndexNo"),
                        {}))
                byBooking[r.value(1).toLongLong()].append(r);
            QList<TItem> items;
            for (auto it = byBooking.cbegin(); it != byBooking.cend(); ++it) {
                const QList<QVariantList> &lines = *it;
                if (lines.size() == 1) {
                    const QVariantList &r = lines.first();
                    if (r.value(9).toString() != QLatin1String("R"))
                        continue; // a duplicate alone is not paid
                    TItem item;
                    item.BookingNo = it.key();
                    item.CommAmt = Large(r.value(2));
                    item.GSTAmt = r.value(3);
                    item.Gross = r.value(4);
                    item.Notes = r.value(5).toString();
                    item.StartDate = r.value(6);
                    item.EndDate = r.value(7);
                    item.Category = r.value(8).toInt();
                    items.append(item);
                } else {
                    TItem item;
                    item.BookingNo = it.key();
                    item.Summed = true;
                    bool anyGST = false;
                    qint64 gst = 0;
                    for (const QVariantList &r : lines) {
                        // A null commission adds nothing. Two lines with 3000 and no GST, and 2000
                        // with 150 GST, give a commission of 5000 and a GST of 150.
                        item.CommAmt = Money::Add(item.CommAmt, Large(r.value(2)));
                        if (!r.value(3).isNull()) {
                            anyGST = true;
                            gst = Money::Add(gst, r.value(3).toLongLong());
                        }
                        // The last line decides the category of a summed booking.
                        item.Category = r.value(8).toInt();
                    }
                    // Stays null when no line gave GST, so the booking's rate can still be applied
                    // below.
                    item.GSTAmt = anyGST ? QVariant(gst) : QVariant();
                    items.append(item);
                }
            }
            // Summed bookings after the single ones.
            std::stable_sort(items.begin(), items.end(),
                             [](const TItem &a, const TItem &b) { return !a.Summed && b.Summed; });
            // One booking submitted to 'S' is enough to turn the code of the whole payment from
            // 'C' to 'V'.
            QString paymentSubmitTo = QStringLiteral("C");
            for (const TItem &item : items) {
                const QList<QVariantList> rows = Select(
                    QStringLiteral("select b.SubmitTo_LinkCode, b.ClientPayStatus_LinkCode, i.InvoiceType_LinkCode, "
                                   "b.GSTRate, b.QSTRate, b.Invoice_LinkNo from Booking b join Invoice i on "
                                   "i.InvoiceNo=b.Invoice_LinkNo and i.Agency_LinkNo=b.Agency_LinkNo where "
                                   "b.BookingNo=:BookingNo and b.Agency_LinkNo=:AgencyNo"),
                    {{QStringLiteral("BookingNo"), item.BookingNo}});
                // A linked booking that has gone, or has no invoice in the agency, stops the
                // payment instead of being left out of the total.
                if (rows.isEmpty())
                    throw Exception(QStringLiteral("Booking Not Found: ") + QString::number(item.BookingNo));
                const QVariantList &b = rows.first();
                const QString submitTo = b.value(0).toString();
                const QString clientStatus = b.value(1).toString();
                const bool refund = b.value(2).toString() == QLatin1String("R");
                const qint64 gstRate = Large(b.value(3));
                const qint64 qstRate = Large(b.value(4));
                const qint64 invoiceNo = Large(b.value(5));
                if (submitTo == QLatin1String("S"))
                    paymentSubmitTo = QStringLiteral("V");
                // Used to protect the fare: once the client side counts as settled, the booking's
                // TotalFare is not replaced by the line's gross.
                const bool clientSettled = clientStatus == QLatin1String("C") ||
                                           (refund && item.Category == 4 && submitTo == QLatin1String("S"));
                qint64 gst = 0;
                qint64 writtenGSTRate = 0;
                // The rate is applied just when the line gave no GST. A commission of 10000 at
                // rate 500 gives 10000*500/10000 = 500, and the rate is stored with it. With a
                // given amount the stored rate becomes 0.
                if (item.GSTAmt.isNull() && gstRate != 0) {
                    gst = Money::MulDiv(item.CommAmt, gstRate, 10000, TMoneyRounding::HalfAwayFromZero);
                    writtenGSTRate = gstRate;
                } else {
                    gst = Large(item.GSTAmt);
                }
                qint64 qst = 0;
                // The divisor is ten times that of the GST: a commission of 10000 at rate 9975
                // gives 997.5, rounded away from zero to 998.
                if (qstRate != 0)
                    qst = Money::MulDiv(item.CommAmt, qstRate, 100000, TMoneyRounding::HalfAwayFromZero);
                // The QST is taken out of the commission and the GST is not, so the example leaves
                // 10000-998 = 9002.
                const qint64 comm = Money::Subtract(item.CommAmt, qst);
                QVariantMap p{{QStringLiteral("BookingNo"), item.BookingNo},
                              {QStringLiteral("CommAmt"), comm},
                              {QStringLiteral("GSTAmt"), gst},
                              {QStringLiteral("GSTRate"), writtenGSTRate},
                              {QStringLiteral("QSTAmt"), qst}};
                QString fare;
                // The fare changes just for a single line that has a gross, with an unsettled
                // client and a commission of zero or more.
                if (!item.Summed && !item.Gross.isNull() && !clientSettled && comm >= 0) {
                    // Goes in front of the other assignments in the update, so the trailing comma
                    // and blank are needed.
                    fare = QStringLiteral("TotalFare=:Gross, ");
                    p.insert(QStringLiteral("Gross"), item.Gross.toLongLong());
                }
                Execute(QStringLiteral("update Booking set %1CommAmt=:CommAmt, CommRate=0, GSTAmt=:GSTAmt, "
                                       "GSTRate=:GSTRate, QSTAmt=:QSTAmt where BookingNo=:BookingNo and "
                                       "Agency_LinkNo=:AgencyNo")
                            .arg(fare),
                        p);
                if (!item.Notes.isEmpty())
                    Execute(QStringLiteral("update Booking set VendorRemarks=:Remarks where BookingNo=:BookingNo and "
                                           "Agency_LinkNo=:AgencyNo"),
                            {{QStringLiteral("BookingNo"), item.BookingNo},
                             {QStringLiteral("Remarks"), ExtendedRemarks(item.BookingNo, item.Notes)}});
                // Both dates must be present, so a stay is not left with one new and one old end.
                // The time of day is dropped.
                if (!item.StartDate.isNull() && !item.EndDate.isNull())
                    Execute(QStringLiteral("update Booking set DepartDate=:DepartDate, ReturnDate=:ReturnDate where "
                                           "BookingNo=:BookingNo and Agency_LinkNo=:AgencyNo"),
                            {{QStringLiteral("BookingNo"), item.BookingNo},
                             {QStringLiteral("DepartDate"), item.StartDate.toDateTime().date()},
                             {QStringLiteral("ReturnDate"), item.EndDate.toDateTime().date()}});
                // Unpaid agent commissions follow the new commission.
                for (const QVariantList &a :
                     Select(QStringLiteral("select AgentBkgNo, Rate from AgentBkg where Booking_LinkNo=:BookingNo and "
                                           "Agency_LinkNo=:AgencyNo and DatePaid is null and Rate<>0"),
                            {{QStringLiteral("BookingNo"), item.BookingNo}})) {
                    // The rate is scaled by 10000 and rounded to a whole number, which keeps four
                    // decimals while the money is reckoned in integers. The divisor undoes that
                    // scale and the rate's own 10000: a commission of 9002 at rate 5000 gives
                    // 9002*50000000/100000000 = 4501.
                    const qint64 rate = std::llround(a.value(1).toDouble() * 10000.0);
                    Execute(QStringLiteral("update AgentBkg set Amount=:Amount where AgentBkgNo=:AgentBkgNo and "
                                           "Agency_LinkNo=:AgencyNo"),
                            {{QStringLiteral("AgentBkgNo"), a.value(0)},
                             {QStringLiteral("Amount"),
                              Money::MulDiv(comm, rate, qint64(10000) * 10000, TMoneyRounding::HalfAwayFromZero)}});
                }
                // The vendor detail holds the commission with both taxes: 9002+500+998 = 10500 in
                // the example, which is the line's commission plus GST.
                addDetail(invoiceNo, item.BookingNo, Money::Add(Money::Add(comm, gst), qst));
            }
            // 4. and 5.
            pay.Edit();
            set(pay, "SubmitTo_LinkCode", paymentSubmitTo);
            pay.Post();
            // The voucher detail has no invoice or booking, shown by -1 in both. It is added
            // directly and not through addDetail, so it takes no part in the duplicate check.
            if (VoucherType > 0) {
                details.Append();
                set(details, "Invoice_LinkNo", qint64(-1));
                set(details, "Booking_LinkNo", qint64(-1));
                set(details, "Amount", VoucherAmount);
                set(details, "ProfileType_LinkCode", QStringLiteral("V"));
                details.Post();
            }
            // 6. and 7.
            payment.CommitTransaction();
            // Comes after the payment module's commit, so the lines are still there if that commit
            // throws.
            DeleteReconciliation(fPaymentReconRecNo);
        } catch (...) {
            // The payment module has its own transaction calls, so it is rolled back first and
            // this module's transaction after it.
            payment.RollbackTransaction();
            RollbackDBTransaction(action);
            throw;
        }
        CommitDBTransaction(action);
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QStringLiteral(".ApplyPayment Error: ") + QString::fromUtf8(e.what()), 0);
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}
