/*
 * Lists the bookings of one IC for export, in up to three groups that each have their own date
 * basis. GetData first turns the date parameters into real dates, then calls BuildSQL, which reads
 * the basis of each group and asks GroupSelect for one select per group in use. The selects are
 * joined by Union All and run as a single statement. All of them share the column list in
 * GroupSelect, which the union and its ordering by position depend on.
 */
#include "reconciliation/server/TdmServerICExport.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerICExport)

namespace
{
// Date bases of the groups' lists.
enum { bIssue = 0, bClientPayment = 1, bVendorPayment = 2, bExclude = 3 };
} // namespace

void TdmServerICExport::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("ClientName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("SubmitTo"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("VendorName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("PassengerName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("Itinerary"), ftString, 80);
    FieldDefs.Add(QStringLiteral("ConfirmNo"), ftString, 40);
    FieldDefs.Add(QStringLiteral("TotalFare"), ftCurrency);
    FieldDefs.Add(QStringLiteral("CommAmt"), ftCurrency);
    FieldDefs.Add(QStringLiteral("DepartDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("ReturnDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("TravelCategory"), ftInteger);
}

void TdmServerICExport::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftLargeint, QStringLiteral("HomeNo"));
    Params.CreateParam(ftInteger, QStringLiteral("ARCSupplierNonCC"));
    Params.CreateParam(ftInteger, QStringLiteral("ARCSupplierCC"));
    Params.CreateParam(ftInteger, QStringLiteral("Quorvel"));
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
}

// Reads a group's date basis. A null parameter means the issue date, and a value outside 0 to 3,
// such as 7 or -1, leaves the group out rather than picking a basis for it.
int TdmServerICExport::Basis(const QString &Name)
{
    const int value = IsParamNull(Name) ? 0 : GetParamAsInteger(Name);
    return value < bIssue || value > bExclude ? int(bExclude) : value;
}

// A from-date of 0 (the empty edit) is an open start.
QString TdmServerICExport::DateWhere(const QString &Column)
{
    // The cleaned dates go into a map of their own, so the parameters themselves are not changed
    // here.
    TSQLParamMap dates;
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")}) {
        const QDateTime d = IsParamNull(n) ? QDateTime() : GetParamAsDateTime(n);
        // Years up to 1899 become null, which stands for an open end. The zero date 1899-12-30
        // falls under this, while 1900-01-01 is kept as a real bound.
        dates.Set(n, d.isValid() && d.date().year() > 1899 ? QVariant(d) : QVariant());
    }
    return SQLProcs::DateRangeWhere(Column, dates, QStringLiteral("FromDate"), QStringLiteral("ToDate"), true,
                                    DatabaseDM().DBType());
}

// Builds the select of one group. Condition picks its bookings, Basis decides which date is shown
// and filtered, and ClientPayments and ClientMethod matter only for the payment bases.
// TestClientStatus chooses which status must not be V; on a payment basis, false means that
// neither status is tested.
QString TdmServerICExport::GroupSelect(const QString &Condition, int Basis, bool ClientPayments,
                                       const QString &ClientMethod, bool TestClientStatus)
{
    // Conditions are collected freely and empty ones are removed before the clause is built. An
    // empty ClientMethod or an empty date condition therefore leaves no dangling And.
    QStringList where{QStringLiteral("I.HomeHost_LinkNo=:HomeNo"), QStringLiteral("I.Agency_LinkNo=:AgencyNo"),
                      Condition};
    QString date = QStringLiteral("I.IssueDate");
    QString join;
    // By issue date no payment table is joined, so the booking needs no payment to be listed and
    // payments cannot multiply its row.
    if (Basis == bIssue) {
        where << QStringLiteral("I.PayStatus_LinkCode<>'V'");
        if (TestClientStatus)
            where << QStringLiteral("B.ClientPayStatus_LinkCode<>'V'");
        else
            where << QStringLiteral("B.VendorPayStatus_LinkCode<>'V'");
        where << DateWhere(QStringLiteral("I.IssueDate"));
    } else {
        // These are inner joins: a booking without a matching payment line is left out, and one
        // with two matching lines gives two rows.
        join = QStringLiteral("Join PayDtl PD On PD.Booking_LinkNo=B.BookingNo Join Payment P On "
                              "P.PaymentNo=PD.Payment_LinkNo ");
        date = QStringLiteral("P.PaymentDate");
        // Payment lines of client and vendor lie in the same table and are told apart by profile
        // type. Without this test a vendor payment could date a row that is meant to follow the
        // client's payment.
        if (ClientPayments) {
            where << QStringLiteral("PD.ProfileType_LinkCode In ('I','C')") << ClientMethod;
        } else {
            where << QStringLiteral("PD.ProfileType_LinkCode='V'");
        }
        if (TestClientStatus)
            where << QStringLiteral("B.ClientPayStatus_LinkCode<>'V'");
        where << DateWhere(QStringLiteral("P.PaymentDate"));
    }
    where.removeAll(QString());
    // The chosen date replaces %1, so the InvDate column carries the payment date on a payment
    // basis. ConfirmNo shows the ticket number if there is one and the confirmation number
    // otherwise. Changing the order of these columns also changes what the Order By in BuildSQL
    // refers to.
    return QStringLiteral("Select CPR.Name ClientName, I.InvoiceNumber, B.SubmitTo_LinkCode SubmitTo, Cast(%1 As "
                          "Timestamp) InvDate, VPR.Name VendorName, B.PassengerName, B.Itinerary, Case When "
                          "B.StartingTicketNo Is Null Or B.StartingTicketNo='' Then B.ConfirmNo Else B.StartingTicketNo "
                          "End ConfirmNo, B.TotalFare, B.CommAmt, Cast(B.DepartDate As Timestamp) DepartDate, "
                          "Cast(B.ReturnDate As Timestamp) ReturnDate, TT.TravelCategory_LinkNo TravelCategory From "
                          "Booking B Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo ")
               .arg(date) +
           join +
           QStringLiteral("Left Join Profile CPR On CPR.ProfileNo=I.Client_LinkNo Left Join Profile VPR On "
                          "VPR.ProfileNo=B.Vendor_LinkNo Left Join TravelType TT On TT.TravelTypeNo=B.TravelType_LinkNo "
                          "And TT.Agency_LinkNo=B.Agency_LinkNo ") +
           SQLProcs::WhereClause(where, QStringLiteral("AND"));
}

QString TdmServerICExport::BuildSQL()
{
    QStringList selects;
    const QString arcOrSupplier = QStringLiteral("B.SubmitTo_LinkCode In ('A','S')");
    // The method condition excludes method 3 and is used only with the client payment date. The
    // client's pay status is tested on every basis of this group.
    const int nonCard = Basis(QStringLiteral("ARCSupplierNonCC"));
    if (nonCard != bExclude)
        selects << GroupSelect(arcOrSupplier + QStringLiteral(" And B.ClientPaidByCC='N'"), nonCard,
                               nonCard == bClientPayment, QStringLiteral("P.PayMethod_LinkNo<>3"), true);
    // Mirrors the group above for bookings paid by card, taking only method 3. The client's pay
    // status is tested only on the issue basis.
    const int card = Basis(QStringLiteral("ARCSupplierCC"));
    if (card != bExclude)
        selects << GroupSelect(arcOrSupplier + QStringLiteral(" And B.ClientPaidByCC='Y'"), card,
                               card == bClientPayment, QStringLiteral("P.PayMethod_LinkNo=3"), card == bIssue);
    // Quorvel's list has no client-payment entry: 1 is the vendor payment date, 2 leaves it out.
    int quorvel = IsParamNull(QStringLiteral("Quorvel")) ? 0 : GetParamAsInteger(QStringLiteral("Quorvel"));
    // Translates the shorter list to the shared values: 0 stays 0, 1 becomes 2, and anything else,
    // negative numbers included, becomes 3.
    quorvel = quorvel == 0 ? int(bIssue) : quorvel == 1 ? int(bVendorPayment) : int(bExclude);
    if (quorvel != bExclude)
        selects << GroupSelect(QStringLiteral("B.SubmitTo_LinkCode='C'"), quorvel, false, QString(), false);
    if (selects.isEmpty())
        return {};
    // Positions 4, 2 and 8 are InvDate, InvoiceNumber and ConfirmNo. Union All drops no rows, and
    // the groups cannot overlap, since they differ in SubmitTo or in ClientPaidByCC.
    return selects.join(QStringLiteral(" Union All ")) + QStringLiteral(" Order By 4, 2, 8");
}

void TdmServerICExport::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Over the transport the dates may arrive as text; the database wants dates.
    for (const QString &n : {QStringLiteral("FromDate"), QStringLiteral("ToDate")})
        if (!IsParamNull(n))
            m_params.ParamByName(n).SetAsDateTime(GetParamAsDateTime(n));
    // Built only after the dates have been converted, because DateWhere reads those same
    // parameters.
    const QString sql = BuildSQL();
    // Every group left out: nothing to select, and no statement is run.
    if (sql.isEmpty())
        return;
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, true, QString(), sql);
    DataSet.First();
}
