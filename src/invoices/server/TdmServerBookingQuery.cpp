#include "invoices/server/TdmServerBookingQuery.h"

#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBookingQuery)

namespace {
// Name of the booking's first agent with a given status, first meaning the lowest agentbkgno; null
// when there is none. %1 is a prefix for the aliases and %2 the status: with "ia" and "I" the
// aliases become iap, iab and iab1, which keeps them apart from those of the "oa" column in the
// same select. The +0 makes the key an expression, so that Firebird does not walk the key's index
// to find the minimum.
const QString kFirstAgent = QStringLiteral(
    "(  select %1p.name from profile %1p where %1p.profileno=  (    select %1b.agent_linkno from agentbkg %1b where "
    "%1b.agentbkgno=      (        select min(%1b1.agentbkgno+0) from agentbkg %1b1 where %1b1.booking_linkno=B.BookingNo "
    "AND %1b1.AGENTSTATUS_LINKCODE='%2'      )  ))");
}

// The base runs first because the expressions below are set on fields it has created.
void TdmServerBookingQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerInvoiceQuery::CreateVeskoFieldDefs(FieldDefs);
    // Replaces the SQL of an inherited field; a name that is not among the inherited fields is
    // passed over without an error.
    auto expr = [&](const char *Name, const QString &SQL) {
        if (TVeskoFieldDef *f = FieldDefs.FindField(QString::fromLatin1(Name)))
            f->SetSQL(SQL);
    };
    // The booking's first agent of any status, unlike the two columns built from kFirstAgent,
    // which filter by status.
    expr("agentName", QStringLiteral("(  select name from profile where profileno=  (    select agent_linkno from agentbkg "
                                     "where agentbkgno=      (        select min(agentbkgno+0) from agentbkg where "
                                     "booking_linkno=b.BookingNo       )  ))"));
    expr("resCardNo", QStringLiteral("(select rescard_linkno from rescardreservation where reservationno=b.reservation_linkno)"));
    expr("totalFare", QStringLiteral("B.TotalFare"));
    expr("passengerName", QStringLiteral("B.PassengerName"));
    FieldDefs.SetName(QStringLiteral("bookingQuery"));
    FieldDefs.TableAlias = QStringLiteral("B");
    // A Size above 0 makes a string field and Type is then not looked at; with 0 the field gets
    // Type. The field is returned so that a differing column name can be set on it.
    auto add = [&](const char *Name, TFieldType Type, const char *Display, qint32 Size = 0, const QString &Alias = QStringLiteral("B"),
                   const QString &SQL = QString()) {
        const QString n = QString::fromLatin1(Name);
        TVeskoFieldDef *f = Size > 0 ? FieldDefs.AddString(n, Size, Alias, SQL, QString::fromLatin1(Display))
                                     : FieldDefs.Add(n, Type, Alias, SQL, QString::fromLatin1(Display));
        return f;
    };
    add("bookingNo", ftLargeint, "Booking_BookingNo");
    add("submitTo_LinkCode", ftString, "Booking_SubmitTo_LinkCode", 1);
    add("travelType_LinkNo", ftInteger, "Booking_TravelTypeNo");
    add("vendorName", ftString, "Booking_VendorName", 150, QStringLiteral("B"),
        QStringLiteral("(select Name from profile where profileno=b.vendor_linkno)"));
    add("commAmt", ftLargeint, "Booking_CommAmt");
    add("ticketConfirmNo", ftString, "Booking_TicketConfirmNo", 30, QStringLiteral("B"),
        QStringLiteral("%CoalesceStrings(StartingTicketNo, ConfirmNo)%"));
    add("startingTicketNo", ftString, "Booking_StartingTicketNo", 10);
    add("origTicketNo", ftString, "Booking_OrigTicketNo", 10);
    add("confirmNo", ftString, "Booking_ConfirmNo", 20);
    add("clientPayStatus_LinkCode", ftString, "Booking_ClientPayStatus_LinkCode", 1);
    add("vendorPayStatus_LinkCode", ftString, "Booking_VendorPayStatus_LinkCode", 1);
    add("reservation_LinkNo", ftLargeint, "Booking_ReservationNo");
    add("departDate", ftDate, "Booking_DepartDate");
    add("returnDate", ftDate, "Booking_ReturnDate");
    add("passengerDept", ftString, "Booking_PassengerDept", 20);
    add("tourCode", ftString, "Booking_TourCode", 20);
    add("ticketDesig", ftString, "Booking_TicketDesig", 10);
    add("itinerary", ftString, "Booking_Itinerary", 80);
    add("clientGSTAmt", ftLargeint, "Booking_ClientGSTAmt");
    add("GSTAmt", ftLargeint, "Booking_GSTAmt");
    // Read from alias T, the TravelType join that PrepareQuery adds to every statement.
    add("travelCategory_LinkNo", ftInteger, "Booking_TravelCategoryNo", 0, QStringLiteral("T"));
    add("firstInsideAgent", ftString, "Booking_FirstInsideAgent", 150, QStringLiteral("B"),
        kFirstAgent.arg(QStringLiteral("ia"), QStringLiteral("I")));
    add("firstOutsideAgent", ftString, "Booking_FirstOutsideAgent", 150, QStringLiteral("B"),
        kFirstAgent.arg(QStringLiteral("oa"), QStringLiteral("O")));
    add("clientRemarks", ftString, "Booking_ClientRemarks", 1024);
    add("vendorRemarks", ftString, "Booking_VendorRemarks", 1024);
    add("tripTitle", ftString, "Booking_TripTitle", 30, QStringLiteral("B"),
        QStringLiteral("(   select r.triptitle from rescardreservation rr     join rescard r on r.rescardno=rr.rescard_linkno   "
                       "where rr.reservationno=b.reservation_linkno )"));
    // Date of the latest vendor payment applied to the booking, null while there is none.
    add("vendorDatePaid", ftDateTime, "Booking_VendorDatePaid", 0, QStringLiteral("B"),
        QStringLiteral("(   select max(Py.PaymentDate)   from PayDtl PD       join Payment Py on Py.PaymentNo=PD.Payment_LinkNo   "
                       "where PD.Booking_LinkNo=B.BookingNo and PD.ProfileType_LinkCode='V' )"));
    add("bookingRecordLocator", ftString, "Booking_RecordLocator", 20)->SetDBFieldName(QStringLiteral("RecordLocator"));
    // The ab_ prefix matters: PrepareQuery looks for selected columns that begin with it to decide
    // whether AGENTBKG is joined as QMWAB. A column read from QMWAB under another prefix would not
    // bring in its join.
    add("ab_agentCommAmt", ftFloat, "AgentBkg_AgentCommAmt", 0, QStringLiteral("QMWAB"))->SetDBFieldName(QStringLiteral("Amount"));
    add("ab_agentCommRate", ftFloat, "AgentBkg_AgentCommRate", 0, QStringLiteral("QMWAB"))->SetDBFieldName(QStringLiteral("Rate"));
    add("ab_agentCommDatePaid", ftDateTime, "AgentBkg_AgentCommDatePaid", 0, QStringLiteral("QMWAB"))
        ->SetDBFieldName(QStringLiteral("DatePaid"));
}

QString TdmServerBookingQuery::PrepareQuery()
{
    // The invoice search's where list, weights and level flags.
    TdmServerBaseQuery::PrepareQuery();
    // The from and join lists are built anew from here; the conditions already gathered stay.
    FromSQL.clear();
    JoinSQL.clear();
    LeftJoinSQL.clear();
    // Both tables count as possibly missing until a branch below starts from them, joins them with
    // an inner join or sets a condition that needs them.
    BookingLeftJoin = true;
    InvoiceLeftJoin = true;
    if (Int(QStringLiteral("recNo")) >= 1) {
        AddWhere(QStringLiteral("B.BookingNo=:recNo"));
        // Below, this counter is only tested for being above 0: together with an invoice condition
        // it selects the inner join of both tables.
        BookingLevelIndexedQuery += 999;
        BookingLeftJoin = false;
    } else if (HasText(QStringLiteral("invoiceRecNo"))) {
        if (AddNumberListWhere(QStringLiteral("I.InvoiceNo"), QStringLiteral("invoiceRecNo")))
            InvoiceLeftJoin = false;
    }
    // The invoice's status applies to the booking too.
    AddListParamWhere(QStringLiteral("B.ClientPayStatus_LinkCode"), QStringLiteral("invoiceStatus"), QString(), false, true, true);
    // Joining agents or city pairs can repeat a booking, so these searches select distinct rows.
    // Without a StartingRow, a search limited to one row has nothing to repeat and is spared the
    // work.
    if (Has(QStringLiteral("agentPaymentNo")) || Has(QStringLiteral("agentNo")) || HasText(QStringLiteral("departCity")) ||
        HasText(QStringLiteral("arriveCity"))) {
        if (Has(QStringLiteral("StartingRow")))
            SetSelectDistinct(true);
        else
            SetSelectDistinct(Int(QStringLiteral("RowCount")) != 1);
    }
    if (Int(QStringLiteral("paymentNo")) >= 1) {
        FromSQL << QStringLiteral("PayDtl PD");
        LeftJoinSQL << QStringLiteral("Left Join Booking B On B.BookingNo=PD.Booking_LinkNo")
                    << QStringLiteral("Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo");
        AddWhere(QStringLiteral("PD.Agency_LinkNo=:Agency_LinkNo"));
    } else if (Int(QStringLiteral("agentPaymentNo")) >= 1) {
        FromSQL << QStringLiteral("AgentBkg ABP");
        LeftJoinSQL << QStringLiteral("Left Join Booking B On B.BookingNo=ABP.Booking_LinkNo")
                    << QStringLiteral("Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo");
        AddWhere(QStringLiteral("ABP.Agency_LinkNo=:Agency_LinkNo"));
    } else if (Int(QStringLiteral("resCardNo")) >= 1) {
        FromSQL << QStringLiteral("ResCardReservation RCR ");
        LeftJoinSQL << QStringLiteral("Left Join Booking B On RCR.ReservationNo=B.Reservation_linkno")
                    << QStringLiteral("Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo");
        AddWhere(QStringLiteral("RCR.Agency_LinkNo=:Agency_LinkNo"));
    } else if ((InvoiceLevelIndexedQuery > 0 || InvoiceLevelQuery) && BookingLevelIndexedQuery > 0) {
        // Conditions on both levels: an inner join leaves the database free to start from either
        // table.
        FromSQL << QStringLiteral("Invoice I");
        JoinSQL << QStringLiteral("Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
        BookingLeftJoin = false;
        InvoiceLeftJoin = false;
    } else if (InvoiceLevelIndexedQuery > 0 || InvoiceLevelQuery) {
        // Conditions on the invoice alone: the left join fixes Invoice as the leading table, and
        // the null test then drops invoices without bookings, so the rows are those of an inner
        // join.
        FromSQL << QStringLiteral("Invoice I");
        LeftJoinSQL << QStringLiteral("Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
        AddWhere(QStringLiteral("B.BookingNo Is Not Null"));
        InvoiceLeftJoin = false;
    } else {
        FromSQL << QStringLiteral("Booking B");
        LeftJoinSQL << QStringLiteral("Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo");
        BookingLeftJoin = false;
    }
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const bool abSelected = IsColumnSelected(QStringLiteral("ab_"));
    // The agent rows are needed for a search by agent, for a selected ab_ column, and for a user
    // who may see only their own cards.
    if (Has(QStringLiteral("agentNo")) || abSelected || (dm.AppType() == 2000 && dm.QMUserPermissions().ViewOwnResCardsOnly)) {
        // When an agent column is shown, the left join itself keeps bookings that have no agent;
        // otherwise an inner join may drop them.
        if (BookingLeftJoin || abSelected)
            LeftJoinSQL << QStringLiteral("LEFT JOIN AGENTBKG QMWAB ON QMWAB.BOOKING_LINKNO=B.BOOKINGNO");
        else
            JoinSQL << QStringLiteral("JOIN AGENTBKG QMWAB ON QMWAB.BOOKING_LINKNO=B.BOOKINGNO");
    }
    if (HasText(QStringLiteral("departCity")) || HasText(QStringLiteral("arriveCity"))) {
        // When B is sure to be there the city pair is tied to it directly; otherwise it is joined
        // by invoice and matched to the booking in the where list.
        if (!BookingLeftJoin) {
            JoinSQL << QStringLiteral("Join CityPair CP on CP.Booking_LinkNo=B.BookingNo");
        } else {
            JoinSQL << QStringLiteral("Join CityPair CP on CP.Invoice_LinkNo=I.InvoiceNo");
            AddWhere(QStringLiteral("B.BookingNo=CP.Booking_LinkNo"));
        }
    }
    LeftJoinSQL << QStringLiteral("Left Join TravelType T on T.TravelTypeNo=B.TravelType_LinkNo and T.Agency_LinkNo=B.Agency_LinkNo ");
    if (Has(QStringLiteral("profilePrimaryAgent")) || Int(QStringLiteral("clientType")) != 0) {
        // The client profile hangs on the invoice, so an inner join would lose the rows that have
        // no invoice.
        if (InvoiceLeftJoin)
            LeftJoinSQL << QStringLiteral("left join Profile P on P.ProfileNo=I.Client_LinkNo ");
        else
            JoinSQL << QStringLiteral("join Profile P on P.ProfileNo=I.Client_LinkNo ");
    }
    // Exists, not a join: a flight number found on several segments still gives the booking once.
    if (Has(QStringLiteral("flightNo")))
        AddWhere(QStringLiteral("Exists (Select * from Segments Where FlightNo=:flightNo And Booking_LinkNo=B.BookingNo)"));
    AddUDIDWhere(QStringLiteral("Booking_LinkNo=B.BookingNo"));
    if (!InvoiceLeftJoin)
        AddWhere(QStringLiteral("I.Agency_LinkNo=:Agency_LinkNo"));
    if (!BookingLeftJoin)
        AddWhere(QStringLiteral("B.Agency_LinkNo=:Agency_LinkNo"));
    return SelectFromLists();
}
