/*
 * Builds and runs a filtered select over payables, joined to the payee's profile and the paying
 * payment, then completes the filled result in memory. PrepareQuery turns the parameters declared
 * in AddParamDefs into conditions, and a record number of 1 or more replaces the other filters.
 * RunQuery lets the base class fill m_mainCDSQuery, appends vendor bookings if they were asked
 * for, and has the recurring rows dated.
 */
#include "payments/server/TdmServerPayableQuery.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ListParamWhere.h"
#include "framework/server/ServerModuleRegistration.h"
#include "payments/server/PayableRecurrence.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPayableQuery)

namespace {
constexpr int kBackOffice = 1;
constexpr int kNoPermission = 3;
}

void TdmServerPayableQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("payableQuery"));
    FieldDefs.TableName = QStringLiteral("Payable");
    FieldDefs.TableAlias = QStringLiteral("P");
    const QString p = QStringLiteral("P"), o = QStringLiteral("O"), py = QStringLiteral("PY");
    // invoiceNo and bookingNo carry this flag instead of a table alias. AppendVendorPayables fills
    // them for the bookings it adds.
    const TVeskoFieldFlagsSet calculated{tffCalculated};
    // The aliases P, O and PY must match those in PrepareQuery's join text, because
    // GenerateSelectSQL is given no column list of its own there.
    FieldDefs.Add(QStringLiteral("payableNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField}, p);
    FieldDefs.Add(QStringLiteral("creationDate"), ftDateTime, p);
    FieldDefs.Add(QStringLiteral("payableDate"), ftDateTime, p);
    FieldDefs.Add(QStringLiteral("amount"), ftLargeint, p);
    FieldDefs.AddString(QStringLiteral("code"), 10, p);
    FieldDefs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint, p);
    FieldDefs.Add(QStringLiteral("profile_LinkNo"), ftLargeint, p);
    FieldDefs.AddString(QStringLiteral("profileType_LinkCode"), 1, o);
    FieldDefs.AddString(QStringLiteral("name"), 150, o);
    FieldDefs.AddString(QStringLiteral("payeeName"), 128, p);
    FieldDefs.AddString(QStringLiteral("remarks"), 512, p);
    FieldDefs.Add(QStringLiteral("payableStatus_LinkNo"), ftInteger, p);
    FieldDefs.AddString(QStringLiteral("payableGroup"), 128, p);
    FieldDefs.Add(QStringLiteral("payment_LinkNo"), ftLargeint, p);
    FieldDefs.Add(QStringLiteral("paymentDate"), ftDateTime, py);
    FieldDefs.AddString(QStringLiteral("invoiceRef"), 30, p);
    FieldDefs.Add(QStringLiteral("invoiceNo"), ftLargeint, calculated);
    FieldDefs.Add(QStringLiteral("bookingNo"), ftLargeint, calculated);
    FieldDefs.AddString(QStringLiteral("recurCreationDate"), 30, p);
    FieldDefs.AddString(QStringLiteral("recurPayableDate"), 30, p);
}

void TdmServerPayableQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("payableStatus"), true);
    for (const char *name : {"createDateFrom", "createDateTo", "payableDateFrom", "payableDateTo", "datePaidFrom",
                             "datePaidTo"})
        Params.AddDate(QString::fromLatin1(name));
    Params.AddLargeInt(QStringLiteral("amountMin"));
    Params.AddLargeInt(QStringLiteral("amountMax"));
    Params.AddString(QStringLiteral("remarks"));
    Params.AddStringCompare(QStringLiteral("remarksCombo"));
    Params.AddLargeInt(QStringLiteral("profileNo"));
    Params.AddString(QStringLiteral("payableCode"));
    Params.AddString(QStringLiteral("payableGroup"));
    Params.AddLargeInt(QStringLiteral("paymentNo"));
    Params.AddString(QStringLiteral("invoiceRef"));
    // Values above 0 ask for vendor bookings, and 2 narrows them to bookings whose
    // ClientPayStatus_LinkCode is 'C'.
    Params.AddInteger(QStringLiteral("vendorPayables"), QStringLiteral("0"), QStringLiteral("2"));
    // RunQuery requires this flag as well as vendorPayables before it adds vendor bookings.
    Params.AddBoolean(QStringLiteral("payableStatusToBePaid"));
    Params.AddBoolean(QStringLiteral("payableStatusPaid"));
    Params.AddBoolean(QStringLiteral("payableStatusRecurring"));
}

// Conditions gather in WhereSQL through AddWhere and the helpers, and GenerateSelectSQL puts them
// behind the join at the end.
QString TdmServerPayableQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The permission is tested for the back-office application type, and throwing here ends the
    // search before its SQL is built.
    if (dm.AppType() == kBackOffice && dm.KDVUserPermissions().PaymentPermissions == kNoPermission)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Payments"));
    // Stands outside the branch below so that a lookup by number is limited to the agency too.
    AddWhere(QStringLiteral("P.Agency_LinkNo=:Agency_LinkNo"));
    // A recNo that is null, 0 or negative counts as not given. With recNo 41 and a payableGroup
    // both set, the group is ignored and payable 41 is looked up alone.
    if (Has(QStringLiteral("recNo")) && GetParamAsLargeInt(QStringLiteral("recNo")) >= 1) {
        AddWhere(QStringLiteral("P.PayableNo=:RecNo"));
    } else {
        ListParamWhere::Add(*this, QStringLiteral("P.PayableStatus_LinkNo"), QStringLiteral("payableStatus"), QString(),
                            true);
        AddDateRangeParamWhere(QStringLiteral("P.CreationDate"), QStringLiteral("createDateFrom"),
                               QStringLiteral("createDateTo"));
        AddDateRangeParamWhere(QStringLiteral("P.PayableDate"), QStringLiteral("payableDateFrom"),
                               QStringLiteral("payableDateTo"));
        // PY comes from a left join, so giving either end of this range drops unpaid payables:
        // their PaymentDate is null and fails the comparison.
        AddDateRangeParamWhere(QStringLiteral("PY.PaymentDate"), QStringLiteral("datePaidFrom"),
                               QStringLiteral("datePaidTo"));
        // 0 leaves that end of the range open.
        if (Has(QStringLiteral("amountMin")) && GetParamAsLargeInt(QStringLiteral("amountMin")) != 0)
            AddWhere(QStringLiteral("P.Amount>=:amountMin"));
        if (Has(QStringLiteral("amountMax")) && GetParamAsLargeInt(QStringLiteral("amountMax")) != 0)
            AddWhere(QStringLiteral("P.Amount<=:amountMax"));
        // A compare kind of 0 means no remarks filter. The blank and not-blank kinds need no text
        // and pass with empty remarks, while the other kinds are dropped when there is no text to
        // compare.
        const int compare = Has(QStringLiteral("remarksCombo")) ? GetParamAsInteger(QStringLiteral("remarksCombo")) : 0;
        if (compare != 0 && (!GetParamAsString(QStringLiteral("remarks")).isEmpty() || compare == SQLProcs::scBlank ||
                             compare == SQLProcs::scNotBlank))
            AddStringCompareWhere(QStringLiteral("P.Remarks"), QStringLiteral("remarks"), false, true, false, compare);
        if (!GetParamAsString(QStringLiteral("invoiceRef")).isEmpty())
            AddWhere(QStringLiteral("P.InvoiceRef=:invoiceRef"));
        if (Has(QStringLiteral("profileNo")) && GetParamAsLargeInt(QStringLiteral("profileNo")) >= 1)
            AddWhere(QStringLiteral("P.Profile_LinkNo=:profileNo"));
        // Code and group match by their beginning, so AB finds AB12, whereas invoiceRef above must
        // match in full.
        if (!GetParamAsString(QStringLiteral("payableCode")).isEmpty())
            AddStringCompareWhere(QStringLiteral("P.Code"), QStringLiteral("payableCode"), false, true, false,
                                  SQLProcs::scStartingWith);
        if (!GetParamAsString(QStringLiteral("payableGroup")).isEmpty())
            AddStringCompareWhere(QStringLiteral("P.PayableGroup"), QStringLiteral("payableGroup"), false, true, false,
                                  SQLProcs::scStartingWith);
        if (Has(QStringLiteral("paymentNo")) && GetParamAsLargeInt(QStringLiteral("paymentNo")) >= 1)
            AddWhere(QStringLiteral("P.Payment_LinkNo=:paymentNo"));
    }
    QString sql;
    // The inner join leaves out a payable without a matching profile. The left join keeps unpaid
    // payables, with an empty paymentDate.
    GenerateSelectSQL(QStringLiteral("Payable P Join Profile O On O.ProfileNo=P.Profile_LinkNo Left Join Payment PY "
                                     "on PY.PaymentNo=P.Payment_LinkNo"),
                      &WhereSQL, sql);
    return sql;
}

void TdmServerPayableQuery::RunQuery()
{
    TdmServerBaseQuery::RunQuery();
    // Must stay the same test as in PrepareQuery, so that a lookup by number gets no vendor rows
    // added.
    const bool byNumber = Has(QStringLiteral("recNo")) && GetParamAsLargeInt(QStringLiteral("recNo")) >= 1;
    const int vendor = Has(QStringLiteral("vendorPayables")) ? GetParamAsInteger(QStringLiteral("vendorPayables")) : 0;
    const bool toBePaid =
        Has(QStringLiteral("payableStatusToBePaid")) && GetParamAsBoolean(QStringLiteral("payableStatusToBePaid"));
    // The vendor bookings come with the first page only, not again with every page.
    const bool laterPage = IntParam(QStringLiteral("StartingRow")) > 1;
    // With vendorPayables 1, the to-be-paid flag set and StartingRow 1 the bookings are appended;
    // with StartingRow 51 they are not.
    if (!byNumber && vendor > 0 && toBePaid && !laterPage)
        AppendVendorPayables();
    EvaluateRecurringDates();
    // Appending leaves the cursor on an added row, so it is put back to the first row for whoever
    // reads the result.
    m_mainCDSQuery.First();
}

void TdmServerPayableQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    Q_UNUSED(Inherited);
    TdmServerBaseQuery::RunQueryJSON(true, JSON);
}

// Reads the bookings in a transaction of its own and copies them into m_mainCDSQuery under the
// payable field names. A failure closes the query, rolls back and goes on to the caller.
void TdmServerPayableQuery::AppendVendorPayables()
{
    QStringList where{QStringLiteral("B.Agency_LinkNo=:AgencyNo"), QStringLiteral("B.SubmitTo_LinkCode='S'"),
                      QStringLiteral("B.VendorPayStatus_LinkCode='O'")};
    if (GetParamAsInteger(QStringLiteral("vendorPayables")) == 2)
        where << QStringLiteral("B.ClientPayStatus_LinkCode='C'");
    const bool from = Has(QStringLiteral("payableDateFrom")), to = Has(QStringLiteral("payableDateTo"));
    if (from)
        where << QStringLiteral("B.ResubmitDate>=:DateFrom");
    if (to)
        where << QStringLiteral("B.ResubmitDate<:DateTo");
    // With either bound given, the comparison itself already excludes a null ResubmitDate. Without
    // bounds this condition has to do it.
    if (!from && !to)
        where << QStringLiteral("B.ResubmitDate Is Not Null");
    m_vendor.Close();
    // The column aliases are the names the copy calls below look up. RemitAmount changes sign, so
    // a booking holding -500 is listed with amount 500.
    m_vendor.SetSQL(ExpandMacros(
        QStringLiteral("Select B.BookingNo As PayableNo, I.IssueDate As CreationDate, B.ResubmitDate As PayableDate, "
                       "-B.RemitAmount As Amount, V.Name, V.ProfileType_LinkCode, B.VendorRemarks As Remarks, "
                       "B.Vendor_LinkNo As Profile_LinkNo, I.InvoiceNo, B.BookingNo From Booking B left outer Join "
                       "Invoice I on B.Invoice_linkNo=I.InvoiceNo left outer Join Profile V on V.ProfileNo=B.Vendor_LinkNo "
                       "Where ") +
        where.join(QStringLiteral(" And "))));
    // QDateTime takes an invalid QTime as midnight, so the whole first day is included.
    if (from)
        m_vendor.SetParam(QStringLiteral("DateFrom"), QDateTime(GetParamAsDateTime(QStringLiteral("payableDateFrom")).date(), QTime()));
    // The upper bound is midnight of the following day and is compared with "less than". For a
    // payableDateTo of 31 March, a booking at 15:00 that day is found and one at 00:00 on 1 April
    // is not.
    if (to)
        m_vendor.SetParam(QStringLiteral("DateTo"),
                          QDateTime(GetParamAsDateTime(QStringLiteral("payableDateTo")).date().addDays(1), QTime()));
    SetAgencyParam(m_vendor);
    const QString action = QStringLiteral("VendorPayables");
    StartDBTransaction(action);
    try {
        LogQueryStart(m_vendor);
        LogQueryParams(m_vendor);
        OpenQuery(m_vendor, false);
        TQueryResultDataSet &rows = *m_vendor.Rows();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // Fields not copied below, such as code, payeeName and payment_LinkNo, get no value on
            // these rows.
            m_mainCDSQuery.Append();
            auto copy = [&](const char *To, const char *From) {
                m_mainCDSQuery.FieldByName(QString::fromLatin1(To))->SetValue(rows.FieldByName(QString::fromLatin1(From))->Value());
            };
            copy("payableNo", "PayableNo");
            copy("creationDate", "CreationDate");
            copy("payableDate", "PayableDate");
            copy("amount", "Amount");
            copy("name", "Name");
            copy("profileType_LinkCode", "ProfileType_LinkCode");
            copy("remarks", "Remarks");
            copy("profile_LinkNo", "Profile_LinkNo");
            copy("invoiceNo", "InvoiceNo");
            copy("bookingNo", "BookingNo");
            // The select returns no status column, so each booking row is given status 1 here.
            m_mainCDSQuery.FieldByName(QStringLiteral("payableStatus_LinkNo"))->SetAsInteger(1);
            m_mainCDSQuery.Post();
        }
        m_vendor.Close();
    } catch (...) {
        m_vendor.Close();
        RollbackDBTransaction(action);
        throw;
    }
    CommitDBTransaction(action);
}

// The helper takes the status field and then each date field followed by its expression field. The
// order matters: creationDate is paired with recurCreationDate, and payableDate with
// recurPayableDate.
void TdmServerPayableQuery::EvaluateRecurringDates()
{
    PayableRecurrence::DateRecurringRows(m_mainCDSQuery, QStringLiteral("payableStatus_LinkNo"),
                                         QStringLiteral("creationDate"), QStringLiteral("recurCreationDate"),
                                         QStringLiteral("payableDate"), QStringLiteral("recurPayableDate"));
}

void TdmServerPayableQuery::UnbindQueries()
{
    TdmServerBaseQuery::UnbindQueries();
    // m_vendor belongs to this class, so it is released here in addition to the base class's
    // queries.
    m_vendor.Unprepare();
}
