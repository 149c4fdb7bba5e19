/*
 * Delivers booking items and agent adjustments as rows of one shape and writes edits back with a
 * statement built for each changed row. RunQuery sends up to two selects to ProcessQueryDataset;
 * both list the columns declared in CreateVeskoFieldDefs under the same names and in the same
 * order, so a column added in one place belongs in all three. AgentAdjNo tells the rows apart: it
 * is null on an item and set on an adjustment, and ProcessRecordUpdate picks the table by it.
 * BeginApplyUpdates has to come before the rows, because their statement texts differ.
 */
#include "reconciliation/server/TdmServerAgentRec.h"

#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Field.h"

#include <cmath>

VESKO_REGISTER_SERVER_MODULE(TdmServerAgentRec)

namespace
{
// The aliases AB, I, B, PV, BR and PA must come from whatever FROM clause follows, be it
// kOneItemFrom or the one BuildAgentBookingSQL adds. The null AgentAdjNo at the end marks the row
// as an item.
const QString kItemColumns = QStringLiteral(
    "AB.AgentBkgNo, I.InvoiceNo, I.InvoiceNumber, I.IssueDate, B.TotalFare, B.CommAmt, AB.Amount AgentAmt, "
    "B.StartingTicketNo TicketNo, B.ConfirmNo, B.DepartDate, AB.Rate, AB.AgentStatus_LinkCode AgentStatusCode, "
    "AB.Remarks, (Select Name from Profile where ProfileNo=I.Client_LinkNo) ClientName, PV.Name VendorName, "
    "B.PassengerName, B.BookingNo, I.InvoiceType_LinkCode InvoiceType, AB.DatePaid DateAgentPaid, BR.BranchNo, "
    "AB.Payment_LinkNo, PA.Name, B.TravelType_LinkNo, PA.ProfileNo, Cast(Null as Integer) AgentAdjNo");

// One item whatever the criteria: what a re-read of a single row needs.
const QString kOneItemFrom = QStringLiteral(
    " from AgentBkg AB Join Booking B On B.BookingNo=AB.Booking_LinkNo Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo "
    "left join profile pv on pv.profileno=b.vendor_linkno left join Profile PA on PA.ProfileNo=AB.Agent_LinkNo "
    "left join branch br on br.branchno=I.Branch_LinkNo and br.agency_linkno=I.agency_linkno "
    "Where AB.AgentBkgNo=:AgentBkgNo and AB.Agency_LinkNo=:AgencyNo");

QVariant CurrentValue(TClientDataSet &Delta, const char *Name)
{
    return TdmBaseDataSnap::GetFieldValue(*Delta.FieldByName(QString::fromLatin1(Name)));
}

// Replaces an untyped null by a null of the given type, so an empty value still reaches the
// statement with its type; any other value passes through unconverted.
QVariant OrNull(const QVariant &Value, QMetaType::Type Type)
{
    return Value.isNull() ? QVariant(QMetaType(Type)) : Value;
}

// The stored rate is a whole number of hundredths of a percent; a client may
// still send a fraction.
QVariant WholeRate(const QVariant &Value)
{
    if (Value.isNull())
        return QVariant(QMetaType::fromType<qint64>());
    // Halves round away from zero: 1050.5 is stored as 1051, that is 10.51 percent, and 1050.4 as
    // 1050.
    return QVariant(qint64(std::llround(Value.toDouble())));
}
} // namespace

void TdmServerAgentRec::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The base class goes first, so the table name, alias and flags set below have the last word.
    TdmServerBaseAgentReport::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("AgentBkg");
    FieldDefs.TableAlias = QStringLiteral("AB");
    // Inserts and deletes are let through too, but ProcessRecordUpdate runs no statement for them.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    FieldDefs.Add(QStringLiteral("AgentBkgNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("TotalFare"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CommAmt"), ftLargeint);
    FieldDefs.Add(QStringLiteral("AgentAmt"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("TicketNo"), 10);
    FieldDefs.AddString(QStringLiteral("ConfirmNo"), 40);
    FieldDefs.Add(QStringLiteral("DepartDate"), ftDateTime);
    // A float here, though the column is saved as a whole number, so a delta can carry a fraction;
    // WholeRate rounds it.
    FieldDefs.Add(QStringLiteral("Rate"), ftFloat);
    FieldDefs.AddString(QStringLiteral("AgentStatusCode"), 1);
    FieldDefs.AddString(QStringLiteral("Remarks"), 50);
    FieldDefs.AddString(QStringLiteral("ClientName"), 80);
    FieldDefs.AddString(QStringLiteral("VendorName"), 80);
    FieldDefs.AddString(QStringLiteral("PassengerName"), 255);
    FieldDefs.Add(QStringLiteral("BookingNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("InvoiceType"), 1);
    FieldDefs.Add(QStringLiteral("DateAgentPaid"), ftDateTime);
    FieldDefs.Add(QStringLiteral("BranchNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Payment_LinkNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("Name"), 150);
    FieldDefs.Add(QStringLiteral("TravelType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("AgentAdjNo"), ftLargeint);
}

void TdmServerAgentRec::RunQuery()
{
    // A parameter that was not given counts as false; the null test runs first, so the getter is
    // not called on a null.
    const bool allowCancel =
        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    // Zero and negative numbers count as not given. A number from 1 up asks for that adjustment
    // alone and skips the items entirely.
    const bool oneAdjustment =
        !IsParamNull(QStringLiteral("AgentAdjNo")) && GetParamAsLargeInt(QStringLiteral("AgentAdjNo")) >= 1;
    if (!oneAdjustment) {
        QString sql;
        // A single item is re-read by its key alone: the criteria of a
        // refresh carry no category.
        if (!IsParamNull(QStringLiteral("AgentBkgNo")) && GetParamAsLargeInt(QStringLiteral("AgentBkgNo")) >= 1) {
            InitQuery();
            sql = QStringLiteral("Select ") + kItemColumns + kOneItemFrom;
        } else {
            sql = BuildAgentBookingSQL(kItemColumns, QString(), false);
        }
        // An empty statement means there are no items to fetch; adjustments may still follow
        // below.
        if (!sql.isEmpty())
            ProcessQueryDataset(sql, QString(), allowCancel, false, 0, 0, 0);
    }
    const bool adjustments =
        !IsParamNull(QStringLiteral("Adjustment")) && GetParamAsBoolean(QStringLiteral("Adjustment"));
    // With Adjustment set and no AgentAdjNo, both selects run, items first; with AgentAdjNo 7,
    // only this one does, whatever Adjustment says.
    if (adjustments || oneAdjustment) {
        // Every column of an item row; the booking's own stay empty. The
        // adjustment's payment as stored, so a paid one is not paid again.
        const QString sql =
            QStringLiteral(
                "Select Cast(Null as bigint) AgentBkgNo, Cast(Null as bigint) InvoiceNo, Cast(Null as integer) "
                "InvoiceNumber, X.IssueDate, Cast(Null as bigint) TotalFare, Cast(Null as bigint) CommAmt, X.AgentAmt, "
                "Cast(Null as varchar(10)) TicketNo, Cast(Null as varchar(40)) ConfirmNo, Cast(Null as timestamp) "
                "DepartDate, Cast(Null as integer) Rate, Cast(Null as varchar(1)) AgentStatusCode, "
                "substring(X.Remarks from 1 for 50) Remarks, Cast(Null as varchar(80)) ClientName, "
                "Cast(Null as varchar(80)) VendorName, Cast(Null as varchar(255)) PassengerName, Cast(Null as bigint) "
                "BookingNo, Cast(Null as varchar(1)) InvoiceType, X.DateAgentPaid, X.BranchNo, (Select "
                "AJP.Payment_LinkNo from AgentAdjustment AJP where AJP.AgentAdjNo=X.AgentAdjNo) Payment_LinkNo, X.Name, "
                "Cast(Null as integer) TravelType_LinkNo, X.ProfileNo, X.AgentAdjNo from (") +
            BuildAgentAdjustmentSQL() + QStringLiteral(") X");
        ProcessQueryDataset(sql, QString(), allowCancel, false, 0, 0, 0);
    }
}

void TdmServerAgentRec::BeginApplyUpdates()
{
    // BatchRows is cleared after the base call, so nothing set there can turn it on again.
    TdmServerBaseAgentReport::BeginApplyUpdates();
    // Each row's statement depends on what changed in it.
    BatchRows = false;
}

// Writes one changed row. An adjustment gets its paid date, an item also its amount and rate, and
// either gets the payment link only if that was edited. The key and the agency must together hit
// exactly one record, otherwise the exception ends the save.
void TdmServerAgentRec::ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                                            const QString &DatasetName)
{
    Q_UNUSED(DatasetName);
    // Set before the early return, so inserted and deleted rows are reported as handled as well.
    Applied = true;
    // Items are only changed here; they are made and removed with their bookings.
    if (UpdateKind != ukModify)
        return;
    TField &link = *Delta.FieldByName(QStringLiteral("Payment_LinkNo"));
    // Unassigned means the client left the link alone, while null means it was emptied. Only the
    // latter puts the column into the statement, where it is then written as null.
    const bool linkChanged = !VarIsUnassigned(link.NewValue());
    const QString setLink = linkChanged ? QStringLiteral(",   payment_linkno=:payment_linkno") : QString();
    const QVariant adjNo = CurrentValue(Delta, "AgentAdjNo");
    const QVariant paid = OrNull(CurrentValue(Delta, "DateAgentPaid"), QMetaType::QDateTime);
    if (!adjNo.isNull()) {
        UpdateQuery.SetSQL(QStringLiteral("update AgentAdjustment set   datepaid=:datepaid") + setLink +
                           QStringLiteral(" where agentadjno=:agentadjno and agency_linkno=:AgencyNo"));
        UpdateQuery.SetParam(QStringLiteral("agentadjno"), adjNo);
    } else {
        UpdateQuery.SetSQL(QStringLiteral("update AgentBkg set   amount=:amount,   rate=:rate,   datepaid=:datepaid") +
                           setLink + QStringLiteral(" where agentbkgno=:agentbkgno and agency_linkno=:AgencyNo"));
        UpdateQuery.SetParam(QStringLiteral("agentbkgno"), CurrentValue(Delta, "AgentBkgNo"));
        UpdateQuery.SetParam(QStringLiteral("amount"), OrNull(CurrentValue(Delta, "AgentAmt"), QMetaType::LongLong));
        UpdateQuery.SetParam(QStringLiteral("rate"), WholeRate(CurrentValue(Delta, "Rate")));
    }
    // Both statements have this parameter, so it is bound once after the branch.
    UpdateQuery.SetParam(QStringLiteral("datepaid"), paid);
    // The parameter exists only when setLink put it into the text, so the same flag must guard
    // both.
    if (linkChanged)
        UpdateQuery.SetParam(QStringLiteral("payment_linkno"), OrNull(GetFieldValue(link), QMetaType::LongLong));
    SetAgencyParam(UpdateQuery);
    // A row gone or of another agency fails the whole save.
    if (ExecuteQuery(UpdateQuery) != 1)
        throw Exception(QStringLiteral("Error Updating Agent Commission"));
}
