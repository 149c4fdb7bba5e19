#include "payments/PaymentStandIn.h"
#include "support/SqlEngineMetaType.h"

#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "invoices/server/TdmServerNewInvoiceMethods.h"
#include "framework/server/TModuleQuery.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/LoggedLines.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TTransportSession.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>

// The invoice server module's stand-in: a header with its bookings (and
// their segments, agent bookings, UDIDs and tax details), attachments,
// payments with their details and part payments over SI_INV* test tables.
class TdmStandInNewInvoice : public TStandInUpdateModule, public TdmServerNewInvoiceMethods
{
public:
    // The rows received so far by the module that last applied an update. It is static because the
    // module is created through the factory, so a test holds no instance to ask.
    static inline QStringList Log;
    // Holds the last number given out and not the next one: GetNextInvoiceNumber increments before
    // it returns, so the first draw gives 701.
    static inline qint64 NextNumber = 700;

    // Has to match the name used in Register and the prefix of the method names in
    // TInvoiceMethodServer.
    QString ClassName() const override { return QStringLiteral("TdmServerNewInvoice"); }

    // Describes the invoice as a tree: the header, its bookings, and under each booking its
    // segments, agent bookings, UDIDs and tax details; attachments, part payments and payments
    // hang directly from the header. The field names have to match the columns that TableSQL
    // creates. Keys come from the one generator SI_GEN, and each relation names the child column
    // that receives the parent's key.
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SI_INV");
        Defs.TableAlias = QStringLiteral("I");
        // Kept because the sets directly under the header relate to this key.
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("invoiceNo"), QStringLiteral("SI_GEN"));
        Defs.AddAgencyLinkNo();
        for (const char *name : {"branch_LinkNo", "ARC_LinkNo"})
            Defs.Add(QString::fromLatin1(name), ftInteger);
        for (const char *name : {"invoiceNumber", "client_LinkNo", "homeHost_LinkNo"})
            Defs.Add(QString::fromLatin1(name), ftLargeint);
        Defs.Add(QStringLiteral("partPayAmt"), ftLargeint);
        Defs.Add(QStringLiteral("issueDate"), ftDate);
        Defs.Add(QStringLiteral("PNRCreationDate"), ftDate);
        for (const char *name : {"invoiceType_LinkCode", "payStatus_LinkCode"})
            Defs.AddString(QString::fromLatin1(name), 1);
        for (const char *name : {"recordLocator", "invoiceGroup", "remarks", "receivedBy", "marketId"})
            Defs.AddString(QString::fromLatin1(name), 80);

        TVeskoFieldDefs *b = Defs.AddChild(QStringLiteral("booking"));
        b->TableName = QStringLiteral("SI_INVBKG");
        // The parent key for the four sets nested under a booking. While a new booking has no
        // final key, this relation is what ties its children to it.
        TVeskoFieldDef *bkey = b->AddGeneratorField(QStringLiteral("bookingNo"), QStringLiteral("SI_GEN"));
        b->AddRelation(QStringLiteral("invoice_LinkNo"), key);
        b->AddAgencyLinkNo();
        // These lists also build the booking table in TableSQL, so a name added to one of them
        // reaches both the definitions and the table.
        for (const QString &name : BookingInts())
            b->Add(name, ftInteger);
        for (const QString &name : BookingLargeInts())
            b->Add(name, ftLargeint);
        for (const QString &name : BookingAmounts())
            b->Add(name, ftLargeint);
        for (const QString &name : BookingDates())
            b->Add(name, ftDate);
        b->Add(QStringLiteral("convRate"), ftFloat);
        for (const QString &name : BookingTexts())
            b->AddString(name, 40);

        TVeskoFieldDefs *s = b->AddChild(QStringLiteral("segment"));
        s->TableName = QStringLiteral("SI_INVSEG");
        s->AddGeneratorField(QStringLiteral("segmentNo"), QStringLiteral("SI_GEN"));
        s->AddRelation(QStringLiteral("booking_LinkNo"), bkey);
        s->AddAgencyLinkNo();
        s->Add(QStringLiteral("indexNo"), ftInteger);
        s->Add(QStringLiteral("mileage"), ftInteger);
        s->Add(QStringLiteral("fare"), ftLargeint);
        s->Add(QStringLiteral("arriveDateTime"), ftDateTime);
        s->Add(QStringLiteral("departDateTime"), ftDateTime);
        for (const char *name : {"airline", "arriveCity", "connection", "departCity", "fareBasis", "flightNo",
                                 "classOfSvc", "ticketDesig"})
            s->AddString(QString::fromLatin1(name), 20);

        TVeskoFieldDefs *a = b->AddChild(QStringLiteral("agentBkg"));
        a->TableName = QStringLiteral("SI_INVAGT");
        a->AddGeneratorField(QStringLiteral("agentBkgNo"), QStringLiteral("SI_GEN"));
        a->AddRelation(QStringLiteral("booking_LinkNo"), bkey);
        a->AddAgencyLinkNo();
        a->Add(QStringLiteral("indexNo"), ftInteger);
        a->Add(QStringLiteral("rate"), ftInteger);
        a->Add(QStringLiteral("agent_LinkNo"), ftLargeint);
        a->Add(QStringLiteral("payment_LinkNo"), ftLargeint);
        a->Add(QStringLiteral("amount"), ftLargeint);
        a->Add(QStringLiteral("datePaid"), ftDate);
        for (const char *name : {"remarks", "agentStatus_LinkCode", "action_LinkCode"})
            a->AddString(QString::fromLatin1(name), 20);

        TVeskoFieldDefs *u = b->AddChild(QStringLiteral("UDID"));
        u->TableName = QStringLiteral("SI_INVUDID");
        u->AddGeneratorField(QStringLiteral("UDIDRecNo"), QStringLiteral("SI_GEN"));
        u->AddRelation(QStringLiteral("booking_LinkNo"), bkey);
        u->AddAgencyLinkNo();
        u->Add(QStringLiteral("UDIDNo"), ftLargeint);
        u->AddString(QStringLiteral("UDID"), 40);

        TVeskoFieldDefs *t = b->AddChild(QStringLiteral("taxDetail"));
        t->TableName = QStringLiteral("SI_INVTAX");
        t->AddGeneratorField(QStringLiteral("recNo"), QStringLiteral("SI_GEN"));
        t->AddRelation(QStringLiteral("booking_LinkNo"), bkey);
        t->AddAgencyLinkNo();
        t->AddString(QStringLiteral("code"), 10);
        t->Add(QStringLiteral("amount"), ftLargeint);

        // The table name is derived from the child name: partPay becomes SI_INVPARTPAY. TableSQL
        // spells out the same names, so a child added here needs a table there.
        for (const char *child : {"attachment", "partPay"}) {
            TVeskoFieldDefs *list = Defs.AddChild(QString::fromLatin1(child));
            list->TableName = QStringLiteral("SI_INV") + QString::fromLatin1(child).toUpper();
            list->AddGeneratorField(QStringLiteral("itemNo"), QStringLiteral("SI_GEN"));
            list->AddRelation(QStringLiteral("invoice_LinkNo"), key);
            list->AddAgencyLinkNo();
            list->Add(QStringLiteral("amount"), ftLargeint);
        }
        TdmStandInNewPayment::AddPaymentDefs(*Defs.AddChild(QStringLiteral("payment")), key);
    }

    // Lets the base class handle the row first and then copies its whole record, so after the last
    // row Log holds the complete change set in the order received. The tests read an entry as
    // parts separated by colons: table, kind of update, key and link to the parent.
    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override
    {
        TStandInUpdateModule::ProcessRecordUpdate(Delta, UpdateKind, Applied, DatasetName);
        Log = Received;
    }

    // The server calls over the test tables; the counters live here.
    static inline QMap<qint32, qint64> TicketNos;
    // Text of the set, void and unvoid calls for invoices and the void calls for bookings.
    // Counting the entries tells how often such a call really ran on the server's side. Draws,
    // duplicate checks and ticket numbers leave no entry.
    static inline QStringList Calls;

    // Type and branch are ignored, so one counter serves them all.
    qint64 GetNextInvoiceNumber(const QString &, qint32) override { return ++NextNumber; }
    // Stores one less than the number given, because a draw increments first: setting 5000 stores
    // 4999, and the next draw returns 5000.
    void SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber) override
    {
        Calls << QStringLiteral("SetNextInvoiceNumber %1 %2 %3").arg(InvoiceType).arg(Branch).arg(InvoiceNumber);
        NextNumber = InvoiceNumber - 1;
    }
    // A branch without an entry answers 1000000000. Reading neither stores that value nor moves
    // the number on, so two reads in a row give the same result.
    qint64 GetNextTicketNo(qint32 Branch) override { return TicketNos.value(Branch, 1000000000); }
    void SetNextTicketNo(qint32 Branch, qint64 TicketNo) override { TicketNos[Branch] = TicketNo; }
    // A number is taken only within the same type, branch and agency. With 4400 used by an invoice
    // of type I, the same number is still free for type S.
    bool CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber) override
    {
        return Count(QStringLiteral("select count(*) from SI_INV where invoiceType_LinkCode=:T and branch_LinkNo=:B "
                                    "and invoiceNumber=:N and Agency_LinkNo=:AgencyNo"),
                     {{QStringLiteral("T"), InvoiceType}, {QStringLiteral("B"), Branch}, {QStringLiteral("N"), InvoiceNumber}}) > 0;
    }
    // Uses no table: the ticket text DUP is reported as a duplicate and any other text is not.
    bool CheckDupeTicket(const QString &TicketNo, const QString &, qint64, qint64) override
    {
        return TicketNo == u"DUP";
    }
    // Leaves out the booking being checked, so that a saved booking does not clash with its own
    // confirmation number. A booking not yet saved has a negative key, which matches no stored row
    // and so excludes nothing.
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode, qint64,
                            qint64 BookingNo) override
    {
        return Count(QStringLiteral("select count(*) from SI_INVBKG where confirmNo=:C and vendor_LinkNo=:V and "
                                    "submitTo_LinkCode=:S and bookingNo<>:B and Agency_LinkNo=:AgencyNo"),
                     {{QStringLiteral("C"), ConfirmNo}, {QStringLiteral("V"), VendorNo}, {QStringLiteral("S"), SubmitToCode},
                      {QStringLiteral("B"), BookingNo}}) > 0;
    }
    // True as soon as one payment of the invoice is under another profile. A payment whose profile
    // is null does not count, since comparing null with <> is not true in SQL.
    bool CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo) override
    {
        return Count(QStringLiteral("select count(*) from SI_PAY where invoice_LinkNo=:I and profile_LinkNo<>:C "
                                    "and Agency_LinkNo=:AgencyNo"),
                     {{QStringLiteral("I"), InvoiceNo}, {QStringLiteral("C"), ClientNo}}) > 0;
    }
    // Sets the profile on all payments of the invoice, including those already under this client,
    // so running it again changes nothing more.
    void RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo) override
    {
        Write(QStringLiteral("update SI_PAY set profile_LinkNo=:C where invoice_LinkNo=:I"),
              {{QStringLiteral("I"), InvoiceNo}, {QStringLiteral("C"), ClientNo}});
    }
    // Any payment row blocks the void, whatever its amount. The message is compared word for word
    // in voidPaidInvoiceRefused, so the two texts have to change together.
    void Check_VoidInvoice(qint64 InvoiceNo) override
    {
        if (Count(QStringLiteral("select count(*) from SI_PAY where invoice_LinkNo=:I and Agency_LinkNo=:AgencyNo"),
                  {{QStringLiteral("I"), InvoiceNo}}) > 0)
            throw Exception(QStringLiteral("Invoice Has Been Paid -- Void Payment(s) First."));
    }
    // The check comes first, so a refused void leaves neither an entry in Calls nor a changed row.
    void VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool) override
    {
        Check_VoidInvoice(InvoiceNo);
        Calls << QStringLiteral("VoidInvoice %1 %2").arg(InvoiceNo).arg(TrackVoid);
        Write(QStringLiteral("update SI_INV set payStatus_LinkCode='V' where invoiceNo=:I"), {{QStringLiteral("I"), InvoiceNo}});
    }
    // Sets the status to O whatever it was before. The invoice type is only recorded and has no
    // part in the update.
    void UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType) override
    {
        Calls << QStringLiteral("UnvoidInvoice %1 %2").arg(InvoiceNo).arg(InvoiceType);
        Write(QStringLiteral("update SI_INV set payStatus_LinkCode='O' where invoiceNo=:I"), {{QStringLiteral("I"), InvoiceNo}});
    }
    // A second run restores the booking.
    void VoidBooking(qint64 BookingNo) override
    {
        Calls << QStringLiteral("VoidBooking %1").arg(BookingNo);
        // The case expression toggles the status: O becomes V on the first run and O again on the
        // second, so the stored value shows whether the statement ran once or twice. A null status
        // becomes V, because null is not equal to V.
        Write(QStringLiteral("update SI_INVBKG set clientPayStatus_LinkCode=case when clientPayStatus_LinkCode='V' "
                             "then 'O' else 'V' end where bookingNo=:B"),
              {{QStringLiteral("B"), BookingNo}});
    }
    // Accepts a ticket only on a booking submitted as A that belongs to an invoice of type S. When
    // several bookings match, the one with the lowest number is taken. Both keys are set to -1 up
    // front, so a miss is reported by the keys and not by an exception.
    void FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo) override
    {
        InvoiceNo = BookingNo = -1;
        // A local of the whole function, so the connection stays borrowed while the rows are read
        // below.
        TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("FindOriginalBooking"));
        const TQueryParams params{{QStringLiteral("T"), OrigTicketNo}};
        TClientDataSet &rows = DatabaseDM().RunQuery(
            QStringLiteral("select b.bookingNo, b.invoice_LinkNo from SI_INVBKG b join SI_INV i on i.invoiceNo=b.invoice_LinkNo "
                           "where b.startingTicketNo=:T and b.submitTo_LinkCode='A' and i.invoiceType_LinkCode='S' "
                           "and b.Agency_LinkNo=:AgencyNo order by b.bookingNo"),
            true, false, &params);
        if (rows.RecordCount() > 0) {
            rows.First();
            BookingNo = rows.Fields(0)->AsLargeInt();
            InvoiceNo = rows.Fields(1)->AsLargeInt();
        }
    }

    // Returns the first column of the first row without looking at the row count, so the query
    // must be one that yields a row even when nothing matches, as count(*) does. The callers use
    // :AgencyNo in their SQL without putting it into Params; the database module has to fill it
    // in.
    qint64 Count(const QString &Sql, const TQueryParams &Params)
    {
        TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("StandInCount"));
        TClientDataSet &rows = DatabaseDM().RunQuery(Sql, true, false, &Params);
        rows.First();
        return rows.Fields(0)->AsLargeInt();
    }
    // Runs one statement in a transaction of its own. Any exception, also one from the commit,
    // rolls back and is thrown on unchanged, so the client receives the original message and no
    // half-done write remains.
    void Write(const QString &Sql, const TQueryParams &Params)
    {
        const QString action = QStringLiteral("StandInWrite");
        StartDBTransaction(action);
        try {
            TModuleQuery query(action, true);
            query.SetSQL(Sql);
            for (const auto &[name, value] : Params)
                query.SetParam(name, value);
            ExecuteQuery(query);
            query.Unprepare();
            CommitDBTransaction(action);
        } catch (...) {
            RollbackDBTransaction(action);
            throw;
        }
    }

    // The five name lists sort the booking columns by type. A name belongs in exactly one of them:
    // twice would define the field twice and create a duplicate column.
    static QStringList BookingInts()
    {
        QStringList names;
        for (const char *n : {"indexNo", "ticketType_LinkNo", "travelType_LinkNo", "commRate", "tax1Rate", "tax2Rate",
                              "tax3Rate", "tax4Rate", "GSTRate", "QSTRate", "numberInParty", "numberOfRooms"})
            names << QString::fromLatin1(n);
        return names;
    }
    static QStringList BookingDates()
    {
        return {QStringLiteral("departDate"), QStringLiteral("returnDate"), QStringLiteral("finalPayDate"),
                QStringLiteral("resubmitDate")};
    }
    static QStringList BookingLargeInts()
    {
        return {QStringLiteral("vendor_LinkNo"), QStringLiteral("clientPaymentNo"), QStringLiteral("vendorPaymentNo"),
                QStringLiteral("reservation_LinkNo"), QStringLiteral("homeHost_LinkNo"),
                QStringLiteral("clientGSTRate")};
    }
    // Amounts are whole cents in bigint columns, so 10000 means 100.00 and no rounding takes
    // place. bookingFull sends amounts far beyond 32 bits through them.
    static QStringList BookingAmounts()
    {
        QStringList names;
        for (const char *n : {"totalFare", "commAmt", "faceValue", "finalPayAmt", "finalPayCommAmt", "GSTAmt",
                              "highFare", "lowFare", "QSTAmt", "tax1Amt", "tax2Amt", "tax3Amt", "tax4Amt",
                              "convTotalFare", "convCommAmt", "convFaceValue", "convGSTAmt", "convQSTAmt",
                              "convTax1Amt", "convTax2Amt", "convTax3Amt", "convTax4Amt", "convClientGSTAmt",
                              "clientGSTAmt"})
            names << QString::fromLatin1(n);
        return names;
    }
    // Statuses, flags and ticket numbers are text as well. The length 40 appears both in the field
    // definitions and in the create statement, so the two have to be changed together.
    static QStringList BookingTexts()
    {
        QStringList names;
        for (const char *n : {"submitTo_LinkCode", "startingTicketNo", "endingTicketNo", "origTicketNo",
                              "clientPayStatus_LinkCode", "vendorPayStatus_LinkCode", "clientPaidByCC", "fareCode",
                              "itinerary", "confirmNo", "inter_LinkCode", "carDesc", "passengerDept",
                              "passengerName", "validAL", "clientRemarks", "vendorRemarks", "flownCarrier", "tourCode",
                              "ticketDesig", "ETicketInd", "convCurrCode", "quorvelCCNo", "recordLocator"})
            names << QString::fromLatin1(n);
        return names;
    }

    static QStringList TableSQL()
    {
        QStringList sql = TdmStandInNewPayment::TableSQL();
        sql << QStringLiteral("create table SI_INV (invoiceNo bigint not null primary key, Agency_LinkNo bigint not null, "
                              "branch_LinkNo integer, ARC_LinkNo integer, invoiceNumber bigint, client_LinkNo bigint, "
                              "homeHost_LinkNo bigint, partPayAmt bigint, issueDate date, PNRCreationDate date, "
                              "invoiceType_LinkCode varchar(1), payStatus_LinkCode varchar(1), recordLocator varchar(80), "
                              "invoiceGroup varchar(80), remarks varchar(80), receivedBy varchar(80), marketId varchar(80))");
        // The booking columns that are in none of the lists: the key, the two links and the one
        // floating-point field.
        QStringList cols{QStringLiteral("bookingNo bigint not null primary key"), QStringLiteral("invoice_LinkNo bigint not null"),
                         QStringLiteral("Agency_LinkNo bigint not null"), QStringLiteral("convRate double precision")};
        for (const QString &n : BookingDates())
            cols << n + QStringLiteral(" date");
        for (const QString &n : BookingInts())
            cols << n + QStringLiteral(" integer");
        for (const QString &n : BookingLargeInts())
            cols << n + QStringLiteral(" bigint");
        for (const QString &n : BookingAmounts())
            cols << n + QStringLiteral(" bigint");
        for (const QString &n : BookingTexts())
            cols << n + QStringLiteral(" varchar(40)");
        sql << QStringLiteral("create table SI_INVBKG (%1)").arg(cols.join(QStringLiteral(", ")));
        sql << QStringLiteral("create table SI_INVSEG (segmentNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, indexNo integer, mileage integer, fare bigint, "
                              "arriveDateTime timestamp, departDateTime timestamp, airline varchar(20), arriveCity varchar(20), "
                              "connection varchar(20), departCity varchar(20), fareBasis varchar(20), flightNo varchar(20), "
                              "classOfSvc varchar(20), ticketDesig varchar(20))")
            << QStringLiteral("create table SI_INVAGT (agentBkgNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, indexNo integer, rate integer, agent_LinkNo bigint, "
                              "payment_LinkNo bigint, amount bigint, datePaid date, remarks varchar(20), "
                              "agentStatus_LinkCode varchar(20), action_LinkCode varchar(20))")
            << QStringLiteral("create table SI_INVUDID (UDIDRecNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, UDIDNo bigint, UDID varchar(40))")
            << QStringLiteral("create table SI_INVTAX (recNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, code varchar(10), amount bigint)");
        for (const char *t : {"SI_INVATTACHMENT", "SI_INVPARTPAY"})
            sql << QStringLiteral("create table %1 (itemNo bigint not null primary key, invoice_LinkNo bigint not null, "
                                  "Agency_LinkNo bigint not null, amount bigint)")
                       .arg(QLatin1String(t));
        return sql;
    }
    static void Register()
    {
        TdmStandInNewPayment::Register();
        // Replaces the real module when the program has it: the test's tables are the stand-in's.
        ServerModuleFactory::Register<TdmStandInNewInvoice>(QStringLiteral("TdmServerNewInvoice"));
    }
};

// The application server's side of the invoice module on loopback: the
// stand-in's server methods by name, and a connection that can be dropped
// after a write ran, before its answer goes out.
class TInvoiceMethodServer
{
public:
    // How many write answers are still to be lost. The test's thread sets it and the server's side
    // lowers it, hence the atomic. It falls below zero as further writes come in, and those are
    // answered normally.
    std::atomic<int> DropAfterWrite{0};

    // Gives the module its database, registers the methods and starts listening last, so that no
    // call can arrive before its handler exists. The handlers capture this object, which therefore
    // has to stay in place while the server runs.
    explicit TInvoiceMethodServer(TTestDatabase &Db) : m_session(Db)
    {
        m_module.SetDatabaseDM(m_session.Database.get());
        const QString cls = QStringLiteral("TdmServerNewInvoice.");
        m_dispatcher.Register(cls + QStringLiteral("VoidInvoice"), [this](TTransportCallContext &c, TTransportValues &a) {
            // Checked before any element of the list is read, so a call with too few arguments
            // fails here and not on an index out of range.
            TransportValues::CheckArgCount(a, 3, QStringLiteral("VoidInvoice"));
            Run(c, [&] {
                m_module.VoidInvoice(TransportValues::ToInt64(a[0]), TransportValues::ToInt32(a[1]),
                                     TransportValues::ToBoolean(a[2]));
            });
            return TTransportValue();
        });
        m_dispatcher.Register(cls + QStringLiteral("VoidBooking"), [this](TTransportCallContext &c, TTransportValues &a) {
            TransportValues::CheckArgCount(a, 1, QStringLiteral("VoidBooking"));
            Run(c, [&] { m_module.VoidBooking(TransportValues::ToInt64(a[0])); });
            return TTransportValue();
        });
        // Being a read, this one does not go through Run: it takes the lock itself and never uses
        // up a pending drop.
        m_dispatcher.Register(
            cls + QStringLiteral("FindOriginalBooking"),
            [this](TTransportCallContext &, TTransportValues &a) {
                TransportValues::CheckArgCount(a, 3, QStringLiteral("FindOriginalBooking"));
                qint64 invoice = TransportValues::ToInt64(a[1]), booking = TransportValues::ToInt64(a[2]);
                {
                    QMutexLocker lock(&m_lock);
                    m_module.FindOriginalBooking(TransportValues::ToText(a[0]), invoice, booking);
                }
                // The found keys go back to the caller in arguments 1 and 2, counted from zero,
                // the same positions that are listed after the handler at registration.
                a[1] = TransportValues::FromInt64(invoice);
                a[2] = TransportValues::FromInt64(booking);
                return TTransportValue();
            },
            {1, 2});
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. Start returns
        // the port actually chosen, which the tests need in order to connect.
        options.port = 0;
        m_server = std::make_unique<TTransportServer>(m_dispatcher, options);
        Port = m_server->Start();
    }
    // Stops serving before any member is destroyed, since a handler still at work would use the
    // module and the lock.
    ~TInvoiceMethodServer() { m_server->Stop(); }

    quint16 Port = 0;

private:
    // Carries out the write under the lock and then drops the session if a drop is due. The lock
    // is released before the wait, so a call that arrives on a new connection meanwhile is not
    // held up behind the old one.
    template <class W> void Run(TTransportCallContext &C, W Work)
    {
        {
            QMutexLocker lock(&m_lock);
            Work();
        }
        // fetch_sub returns the value from before the subtraction. With the counter at 1, the
        // first write sees 1 and closes the session; the next one sees 0 and its answer goes out.
        if (DropAfterWrite.fetch_sub(1) > 0) {
            C.Session().Close();
            // Waits up to 1000 times 5 ms, about five seconds, for the session to close, so that
            // the handler does not return while the answer could still be sent.
            for (int i = 0; i < 1000 && C.Session().IsOpen(); ++i)
                QThread::msleep(5);
        }
    }

    // One module serves all sessions, so calls into it have to take turns.
    QMutex m_lock;
    // The order of these members matters, as they are destroyed from the last to the first: the
    // server, then the dispatcher with its handlers, then the module, and finally the session
    // whose database the module uses.
    TStandInSession m_session;
    TdmStandInNewInvoice m_module;
    TTransportDispatcher m_dispatcher;
    std::unique_ptr<TTransportServer> m_server;
};

// Covers copying, status and ticket rules, tax details, numbering, voiding and saving. A test
// usually opens a session on its engine's database, creates a client module on it and starts a new
// invoice or works on one of the seeded invoices 8001 to 8003. Seeded rows that a test changes are
// put back by it or set afresh by the test that depends on them, so a new test has to do likewise.
class tst_NewInvoice : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // Throws for an engine that initTestCase did not create, because at() does not add a missing
    // entry.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    // Names the row after the engine and the case and fills the first column, so the caller
    // streams in only the rest. The engine therefore has to be the first column a data function
    // declares.
    static QTestData &EngineRow(const char *Case, TSqlEngine e)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }
    // Spells a null field as the word null, which keeps it apart from an empty text in the joined
    // expectations.
    static QString Text(TDataSet &Ds, const char *Name)
    {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QStringLiteral("null") : f->AsString();
    }
    // Uses a connection of its own with a read of committed data, so a value that the module has
    // changed but not yet committed does not show.
    QVariant Value(TSqlEngine e, const QString &Sql)
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql);
    }
    static qint64 Cents(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name))->AsLargeInt(); }
    // The module works on a connection that the session owns, so the session has to live longer;
    // the tests declare it first for that reason.
    static std::unique_ptr<TDMLocalNewInvoice> Module(TStandInSession &Session)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(Session.Connection.get());
    }
    // A booking built by the module, with only the values a case needs.
    static void AddBooking(TDMLocalNewInvoice &Inv, const QString &SubmitTo, const QString &Ticket,
                           const QString &ClientStatus)
    {
        // The key handed back is dropped, since the callers go through the booking data set and
        // need just the submit-to code, the ticket and the client status to vary.
        qint64 no = -1;
        Inv.InsertBookingBasic(no, 0, 5, 10000, 0, 0, 1000, 0, 1, 1, Ticket, QString(), SubmitTo, ClientStatus,
                               QStringLiteral("O"));
    }

private slots:
    void initTestCase()
    {
        TdmStandInNewInvoice::Register();
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("newinv"));
            QStringList sql = TdmStandInNewInvoice::TableSQL();
            // Invoice 8001 (amounts in cents): an air booking with a segment, an agent at 25 % and a tax;
            // a service booking and a vendor booking.
            sql << QStringLiteral("insert into SI_INV (invoiceNo, Agency_LinkNo, branch_LinkNo, invoiceNumber, "
                                  "client_LinkNo, issueDate, invoiceType_LinkCode, payStatus_LinkCode, remarks) "
                                  "values (8001, 1, 2, 4400, 77, '2026-01-10', 'I', 'O', 'Trip')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, startingTicketNo, totalFare, commAmt, tax1Amt, "
                                  "clientPayStatus_LinkCode, clientPaidByCC) values "
                                  "(8101, 8001, 1, 1, 'A', '0011234567890', 10000, 1000, 500, 'C', 'Y')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, totalFare, commAmt, clientPayStatus_LinkCode) values "
                                  "(8102, 8001, 1, 2, 'S', 5000, 400, 'O')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, totalFare, commAmt, clientPayStatus_LinkCode) values "
                                  "(8103, 8001, 1, 3, 'V', 3000, 300, 'O')")
                << QStringLiteral("insert into SI_INVSEG (segmentNo, booking_LinkNo, Agency_LinkNo, airline, fare) "
                                  "values (8201, 8101, 1, 'AA', 9000)")
                << QStringLiteral("insert into SI_INVSEG (segmentNo, booking_LinkNo, Agency_LinkNo, airline, fare) "
                                  "values (8202, 8102, 1, 'BB', 4000)")
                << QStringLiteral("insert into SI_INVAGT (agentBkgNo, booking_LinkNo, Agency_LinkNo, rate, amount, "
                                  "agent_LinkNo, datePaid) values (8301, 8101, 1, 2500, 250, 9, '2026-02-01')")
                << QStringLiteral("insert into SI_INVTAX (recNo, booking_LinkNo, Agency_LinkNo, code, amount) "
                                  "values (8401, 8101, 1, 'US', 500)")
                << QStringLiteral("update SI_INVBKG set confirmNo='CF1', vendor_LinkNo=5 where bookingNo=8102")
                // Invoice 8002: a sale paid by another profile than its client.
                << QStringLiteral("insert into SI_INV (invoiceNo, Agency_LinkNo, branch_LinkNo, invoiceNumber, "
                                  "client_LinkNo, invoiceType_LinkCode, payStatus_LinkCode) "
                                  "values (8002, 1, 2, 4401, 77, 'S', 'O')")
                << QStringLiteral("insert into SI_PAY (paymentNo, Agency_LinkNo, invoice_LinkNo, profile_LinkNo, amount) "
                                  "values (8501, 1, 8002, 55, 20.00)")
                // Invoice 8003: an unpaid sale whose ticket a refund can refer back to.
                << QStringLiteral("insert into SI_INV (invoiceNo, Agency_LinkNo, branch_LinkNo, invoiceNumber, "
                                  "client_LinkNo, invoiceType_LinkCode, payStatus_LinkCode) "
                                  "values (8003, 1, 2, 4402, 77, 'S', 'O')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, startingTicketNo, clientPayStatus_LinkCode) values "
                                  "(8111, 8003, 1, 1, 'A', '0019999999999', 'O')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, startingTicketNo, clientPayStatus_LinkCode) values "
                                  "(8112, 8003, 1, 2, 'S', '0018888888888', 'O')");
            ExecStandIn(*m_dbs[int(e)], sql);
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    // Copies booking 8101 alone into a refund. Amounts change sign on every level: fare 10000 to
    // -10000, commission 1000 to -1000, agent share 250 to -250 and tax 500 to -500. The client
    // status goes from C back to O and the agent's paid date is emptied, while paidByCC reports
    // the Y of the original booking.
    void refundCopy()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            inv->NewInvoice(QStringLiteral("R"), true);
            bool paidByCC = false;
            inv->CopyInvoice(8001, 8101, QStringLiteral("R"), paidByCC);
            TClientDataSet &b = inv->BookingCDS();
            QCOMPARE(b.RecordCount(), 1);
            QCOMPARE(Cents(b, "commAmt"), qint64(-1000));
            QCOMPARE(Cents(b, "totalFare"), qint64(-10000));
            QCOMPARE(Text(b, "startingTicketNo"), QStringLiteral("0011234567890"));
            QCOMPARE(Text(b, "clientPayStatus_LinkCode"), QStringLiteral("O"));
            QVERIFY(paidByCC);
            TClientDataSet &agents = inv->AgentBkgCDS();
            QCOMPARE(agents.RecordCount(), 1);
            QCOMPARE(Cents(agents, "amount"), qint64(-250));
            QCOMPARE(Text(agents, "datePaid"), QStringLiteral("null"));
            QCOMPARE(inv->TaxDetailCDS().RecordCount(), 1);
            QCOMPARE(Cents(inv->TaxDetailCDS(), "amount"), qint64(-500));
            QCOMPARE(inv->SegmentCDS().RecordCount(), 1);
            // Booking 9999 does not exist on the invoice, and the copy has to raise an exception
            // for it instead of quietly copying nothing.
            QVERIFY_THROWS_EXCEPTION(Exception, inv->CopyBookings(inv->CopyBookingCDS(), 9999, false,
                                                                  QStringLiteral("R"), false));
        }
    }

    // Copies the whole invoice 8001 into an adjustment. Bookings 8101 and 8102 come across, while
    // 8103, submitted as V, does not. Fares become 0, commissions are reversed (1000 to -1000 and
    // 400 to -400), segments are left behind, and the old ticket number moves into origTicketNo.
    void adjustmentCopy()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            inv->NewInvoice(QStringLiteral("A"), true);
            bool paidByCC = false;
            inv->CopyInvoice(8001, -1, QStringLiteral("A"), paidByCC);
            TClientDataSet &b = inv->BookingCDS();
            QStringList got;
            for (b.First(); !b.Eof(); b.Next()) {
                // The segment set follows the current booking, so it is counted inside the loop,
                // once for each row.
                inv->SegmentCDS().First();
                got << Text(b, "submitTo_LinkCode") + u':' + QString::number(inv->SegmentCDS().RecordCount()) + u':' +
                           Text(b, "origTicketNo") + u':' + QString::number(Cents(b, "totalFare")) + u':' +
                           QString::number(Cents(b, "commAmt"));
            }
            // Sorted so that the check does not depend on the order in which the bookings were
            // copied.
            got.sort();
            QCOMPARE(got.join(u' '), QStringLiteral("A:0:0011234567890:0:-1000 S:0:null:0:-400"));
        }
    }

    void copyBeforeEndOfPeriod_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("eopDays");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("clientStatus");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // eopDays is the distance of the end of period from today: 30 puts it ahead, 0 on
            // today and -1 on yesterday. The first two turn the copied booking into C with status
            // N; the last keeps the S and O of booking 8102. The end day itself thus counts as
            // part of the period.
            EngineRow("dated before the end of period", e) << 30 << QStringLiteral("C") << QStringLiteral("N");
            EngineRow("dated on the end of period", e) << 0 << QStringLiteral("C") << QStringLiteral("N");
            EngineRow("dated after it", e) << -1 << QStringLiteral("S") << QStringLiteral("O");
        }
    }
    void copyBeforeEndOfPeriod()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, eopDays);
        QFETCH(QString, submitTo);
        QFETCH(QString, clientStatus);
        TStandInSession session(Db(engine));
        // Puts the date straight into the cache, so that the copy works with the day the case
        // needs and not with one from the database.
        TSessionValues::Current().CachedEOPDate = QDate::currentDate().addDays(eopDays);
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("I"), true);
        bool paidByCC = false;
        inv->CopyInvoice(8001, 8102, QString(), paidByCC);
        // Cleared before the checks, because a failing check leaves the function at once and the
        // made-up date would carry over into later tests.
        TSessionValues::Current().InvalidateEOPDate();
        QCOMPARE(Text(inv->BookingCDS(), "submitTo_LinkCode"), submitTo);
        QCOMPARE(Text(inv->BookingCDS(), "clientPayStatus_LinkCode"), clientStatus);
        QCOMPARE(Text(*inv->MainQueryDataset(), "invoiceType_LinkCode"), QStringLiteral("I"));
    }

    void prepareAll_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Each letter in statuses becomes one booking. One open booking makes the invoice
            // open; with none open, one closed booking makes it closed; bookings with N alone give
            // N. A void header stays void whatever its bookings say. In the other rows the
            // starting status differs from the expected one, so the result has to come from the
            // calculation.
            EngineRow("one open", e) << QStringLiteral("C") << QStringLiteral("CO") << QStringLiteral("O");
            EngineRow("all closed", e) << QStringLiteral("O") << QStringLiteral("CC") << QStringLiteral("C");
            EngineRow("closed and none", e) << QStringLiteral("O") << QStringLiteral("NC") << QStringLiteral("C");
            EngineRow("none", e) << QStringLiteral("O") << QStringLiteral("N") << QStringLiteral("N");
            EngineRow("void kept", e) << QStringLiteral("V") << QStringLiteral("O") << QStringLiteral("V");
        }
    }
    void prepareAll()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, head);
        QFETCH(QString, statuses);
        QFETCH(QString, expected);
        TStandInSession session(Db(engine));
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("I"), true);
        TClientDataSet &h = *inv->MainQueryDataset();
        h.FieldByName(QStringLiteral("payStatus_LinkCode"))->SetAsString(head);
        // NewInvoice leaves the header being edited, which is why the status could be set without
        // a call to Edit. It is posted before bookings are added beneath it.
        h.Post();
        // Submitted as S, since a booking submitted as A without a ticket number would be refused,
        // as ticketNumberMissing shows.
        for (QChar s : statuses)
            AddBooking(*inv, QStringLiteral("S"), QString(), QString(s));
        inv->PrepareAllCDSs();
        QCOMPARE(Text(h, "payStatus_LinkCode"), expected);
    }

    // The same fault is worded by invoice type: an adjustment speaks of a memo number and an
    // invoice of a ticket number.
    void ticketNumberMissing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            EngineRow("invoice", e) << QStringLiteral("I") << QStringLiteral("Ticket Number Is Missing.");
            EngineRow("adjustment", e) << QStringLiteral("A") << QStringLiteral("Memo Number Is Missing.");
        }
    }
    void ticketNumberMissing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, message);
        TStandInSession session(Db(engine));
        auto inv = Module(session);
        inv->NewInvoice(type, true);
        inv->MainQueryDataset()->Post();
        AddBooking(*inv, QStringLiteral("A"), QString(), QStringLiteral("O"));
        // Caught by hand because the message itself is under test. QFAIL returns from the function
        // and does not throw, so the handler below cannot swallow it.
        try {
            inv->PrepareAllCDSs();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    // Both rows send XG 500, US 700 and YQ 300. In the GST country XG goes to the client's GST,
    // and US and YQ fill tax1 and tax2. In the other one there is no GST amount to fill, so the
    // 500 is added to tax1: 700 + 500 = 1200.
    void taxDetails_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // tax1 tax2 tax3 tax4 clientGST
            EngineRow("GST country", e) << 2 << QStringLiteral("700 300 0 0 500");
            EngineRow("no GST country", e) << 1 << QStringLiteral("1200 300 0 0 0");
        }
    }
    void taxDetails()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, country);
        QFETCH(QString, expected);
        TStandInSession session(Db(engine));
        const int oldCountry = TSessionValues::Current().CountryVersionNo;
        TSessionValues::Current().CountryVersionNo = country;
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("I"), true);
        inv->MainQueryDataset()->Post();
        // Two bookings, so that the test can tell whether the ticket number picks the right one:
        // 222 receives the amounts, and 111 has to stay at zero.
        AddBooking(*inv, QStringLiteral("A"), QStringLiteral("111"), QStringLiteral("O"));
        AddBooking(*inv, QStringLiteral("A"), QStringLiteral("222"), QStringLiteral("O"));
        // The codes after the list say which tax goes to which column: US to tax1, YQ to tax2 and
        // ZZ to tax3. ZZ is not among the details, so tax3 stays 0. The last argument lists the
        // GST codes, separated by semicolons.
        inv->SetBookingTaxDetails(QStringLiteral("222"),
                                  {{QStringLiteral("XG"), 500}, {QStringLiteral("US"), 700}, {QStringLiteral("YQ"), 300}},
                                  QStringLiteral("US"), QStringLiteral("YQ"), QStringLiteral("ZZ"), QString(),
                                  QStringLiteral("XG;RC"));
        // The country is shared by the whole process. It is put back before the first check, since
        // a failing check returns at once and would leave later tests in the wrong country.
        TSessionValues::Current().CountryVersionNo = oldCountry;
        TClientDataSet &b = inv->BookingCDS();
        // The call leaves the data set on the booking it changed, which is why the amounts can be
        // read without a search.
        QCOMPARE(Text(b, "startingTicketNo"), QStringLiteral("222"));
        QStringList got;
        for (const char *n : {"tax1Amt", "tax2Amt", "tax3Amt", "tax4Amt", "clientGSTAmt"})
            got << QString::number(Cents(b, n));
        QCOMPARE(got.join(u' '), expected);
        // All three taxes are kept as detail rows, also XG, whichever amount column it was counted
        // in.
        QCOMPARE(inv->TaxDetailCDS().RecordCount(), 3);
        QVERIFY(b.Locate(QStringLiteral("startingTicketNo"), QStringLiteral("111")));
        QCOMPARE(Cents(b, "tax1Amt"), qint64(0));
    }

    void invoiceAndTicketNumbers()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            TdmStandInNewInvoice::Calls.clear();
            inv->SetNextInvoiceNumber(QStringLiteral("S"), 2, 5000);
            QCOMPARE(TdmStandInNewInvoice::Calls, QStringList{QStringLiteral("SetNextInvoiceNumber S 2 5000")});
            QCOMPARE(inv->GetNextInvoiceNumber(QStringLiteral("S"), 2), qint64(5000));
            // Numbers past 32 bits reach the server whole.
            inv->SetNextInvoiceNumber(QStringLiteral("S"), 2, qint64(1) << 32);
            QCOMPARE(TdmStandInNewInvoice::Calls.last(), QStringLiteral("SetNextInvoiceNumber S 2 4294967296"));
            QCOMPARE(inv->GetNextInvoiceNumber(QStringLiteral("S"), 2), qint64(1) << 32);
            QVERIFY(!inv->CheckDupeInvoice(QStringLiteral("S"), 2, qint64(1) << 32));
            // Still the two set calls: the draws and the duplicate check pass through the server
            // module without leaving an entry.
            QCOMPARE(TdmStandInNewInvoice::Calls.size(), 2);

            QCOMPARE(inv->GetNextTicketNo(3), qint64(1000000000));
            inv->SetNextTicketNo(3, Q_INT64_C(12345678901));
            QCOMPARE(inv->GetNextTicketNo(3), Q_INT64_C(12345678901));
            // The map is static, so the number of branch 3 would otherwise survive into the pass
            // for the next engine, which expects the starting value 1000000000 again.
            TdmStandInNewInvoice::TicketNos.clear();
        }
    }

    void duplicateChecks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("value");
        // Plays two parts: in the invoice rows it is the invoice number, in the confirmation rows
        // the key of the booking being checked.
        QTest::addColumn<qint64>("other");
        QTest::addColumn<bool>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Matches the seeded invoice 8001, which has type I, branch 2 and number 4400. The
            // confirmation rows match booking 8102 with CF1 and vendor 5; the branch and the
            // vendor are fixed in the test body.
            EngineRow("invoice number in use", e) << QStringLiteral("invoice") << QStringLiteral("I") << qint64(4400) << true;
            EngineRow("invoice number of another type", e) << QStringLiteral("invoice") << QStringLiteral("S") << qint64(4400) << false;
            EngineRow("invoice number free", e) << QStringLiteral("invoice") << QStringLiteral("I") << qint64(4499) << false;
            // other: the booking being checked.
            EngineRow("confirmation on another booking", e) << QStringLiteral("confirm") << QStringLiteral("CF1") << qint64(-2) << true;
            EngineRow("confirmation on the booking itself", e) << QStringLiteral("confirm") << QStringLiteral("CF1") << qint64(8102) << false;
            EngineRow("confirmation unknown", e) << QStringLiteral("confirm") << QStringLiteral("CF2") << qint64(-2) << false;
        }
    }
    void duplicateChecks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, check);
        QFETCH(QString, value);
        QFETCH(qint64, other);
        QFETCH(bool, expected);
        TStandInSession session(Db(engine));
        auto inv = Module(session);
        if (check == u"invoice")
            QCOMPARE(inv->CheckDupeInvoice(value, 2, other), expected);
        else
            QCOMPARE(inv->CheckDupeConfirmNo(value, 5, QStringLiteral("S"), -1, other), expected);
    }

    void renameClientPayments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<qint64>("owner");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Payment 8501 begins under profile 55. Client 77 differs from it, so one question is
            // asked, and only Yes moves the payment to 77. Client 55 already owns it, so nothing
            // is asked even though the answer would be Yes.
            EngineRow("another client, Yes", e) << qint64(77) << true << 1 << qint64(77);
            EngineRow("another client, No", e) << qint64(77) << false << 1 << qint64(55);
            EngineRow("paid by the client itself", e) << qint64(55) << true << 0 << qint64(55);
        }
    }
    void renameClientPayments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, client);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(qint64, owner);
        // The database is shared by all the rows, and the Yes row leaves the payment under 77, so
        // each run first puts it back to 55.
        ExecStandIn(Db(engine), {QStringLiteral("update SI_PAY set profile_LinkNo=55 where paymentNo=8501")});
        TStandInSession session(Db(engine));
        auto inv = Module(session);
        QStringList asked;
        // Takes the place of the user: it notes the yes/no questions and gives the row's answer to
        // whatever is asked.
        inv->Prompt.Answerer = [&](TClientPrompt::TKind Kind, const QString &Text) {
            if (Kind == TClientPrompt::pkInformationYesNo)
                asked << Text;
            return answer;
        };
        // Answering No is an ordinary outcome, so the call has to return normally for it; any
        // exception fails the row with its message.
        try {
            inv->RenameClientPayments(8002, client);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(asked.size(), questions);
        if (questions)
            QCOMPARE(asked[0], QStringLiteral("Warning: Payments For This Invoice Exist Under A Different Name Than The One "
                                              "Specified.  Do You Wish To Change The Names On The Payments As Well?"));
        QCOMPARE(Value(engine, QStringLiteral("select profile_LinkNo from SI_PAY where paymentNo=8501")).toLongLong(), owner);
    }

    // Payment 8501 belongs to invoice 8002, so the check on its own and the void itself have to
    // refuse with the same text, and the status has to stay O. Invoice 8003 has no payment, and
    // the check passes it without an exception.
    void voidPaidInvoiceRefused()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            const QString refusal = QStringLiteral("Invoice Has Been Paid -- Void Payment(s) First.");
            for (bool check : {true, false}) {
                try {
                    check ? inv->Check_VoidInvoice(8002) : inv->VoidInvoice(8002, 1);
                    QFAIL("no refusal");
                } catch (const Exception &e) {
                    QCOMPARE(e.Message(), refusal);
                }
            }
            QCOMPARE(Value(engine, QStringLiteral("select payStatus_LinkCode from SI_INV where invoiceNo=8002")).toString(),
                     QStringLiteral("O"));
            inv->Check_VoidInvoice(8003);
        }
    }

    // Works on invoice 8003, which has no payments and may therefore be voided. The unvoid also
    // brings the shared row back to the O it was seeded with.
    void voidAndUnvoid()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            const QString status = QStringLiteral("select payStatus_LinkCode from SI_INV where invoiceNo=8003");
            inv->VoidInvoice(8003, 1);
            QCOMPARE(Value(engine, status).toString(), QStringLiteral("V"));
            inv->UnvoidInvoice(8003, QStringLiteral("S"));
            QCOMPARE(Value(engine, status).toString(), QStringLiteral("O"));
        }
    }

    // Each miss fails a different condition: the first is on an invoice of type I, the second on a
    // booking submitted as S, and the third on no booking at all.
    void findOriginalBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("invoice");
        QTest::addColumn<qint64>("booking");
        for (TSqlEngine e : TestDatabases::Engines()) {
            EngineRow("ticket of a sale", e) << QStringLiteral("0019999999999") << true << qint64(8003) << qint64(8111);
            EngineRow("ticket of another invoice type", e) << QStringLiteral("0011234567890") << false << qint64(-1) << qint64(-1);
            EngineRow("booking not submitted to the plan", e) << QStringLiteral("0018888888888") << false << qint64(-1) << qint64(-1);
            EngineRow("unknown ticket", e) << QStringLiteral("0010000000000") << false << qint64(-1) << qint64(-1);
        }
    }
    void findOriginalBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticket);
        QFETCH(bool, found);
        QFETCH(qint64, invoice);
        QFETCH(qint64, booking);
        TStandInSession session(Db(engine));
        auto inv = Module(session);
        // Both start at 0, so the -1 expected in the rows without a match must have been written
        // by the call.
        qint64 invoiceNo = 0, bookingNo = 0;
        QCOMPARE(inv->FindOriginalBooking(ticket, invoiceNo, bookingNo), found);
        QCOMPARE(invoiceNo, invoice);
        QCOMPARE(bookingNo, booking);
    }

    void bookingFull_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<int>("ticketType");
        QTest::addColumn<qint64>("host");
        QTest::addColumn<QString>("quorvel");
        QTest::addColumn<QString>("expected"); // start end ticketType host quorvel
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The tickets 0017 and 0018 are kept for the A booking and left null for S and C. A
            // host of -1 is stored as null, and ticket type 0 becomes 1. The host 1099511627776 is
            // 2 to the power of 40, which would be lost if the key were cut to 32 bits.
            EngineRow("plan booking", e) << QStringLiteral("A") << 3 << qint64(-1) << QString()
                                         << QStringLiteral("0017 0018 3 null null");
            EngineRow("supplier booking", e) << QStringLiteral("S") << 0 << qint64(1) << QStringLiteral("4111XXXX")
                                             << QStringLiteral("null null 1 1 4111XXXX");
            EngineRow("large host key", e) << QStringLiteral("C") << 2 << (qint64(1) << 40) << QString()
                                           << QStringLiteral("null null 2 1099511627776 null");
        }
    }
    void bookingFull()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, submitTo);
        QFETCH(int, ticketType);
        QFETCH(qint64, host);
        QFETCH(QString, quorvel);
        QFETCH(QString, expected);
        TStandInSession session(Db(engine));
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("S"), true);
        inv->MainQueryDataset()->Post();
        TNewBookingValues v;
        v.IndexNo = 4;
        // Wider than 32 bits, so a narrowing anywhere on the way to the field would show in the
        // vendor check below.
        v.VendorNo = qint64(1) << 33;
        v.StartTicketNo = QStringLiteral("0017");
        v.EndTicketNo = QStringLiteral("0018");
        v.SubmitTo = submitTo;
        v.TicketTypeNo = ticketType;
        v.HostNo = host;
        v.QuorvelCC = quorvel;
        v.TotalFare = Q_INT64_C(500000000000); // five billion
        v.ClientGSTAmt = Q_INT64_C(300000000000);
        v.ClientGSTRate = 70000;
        v.CommRate = 1000;
        v.DepartDate = QDate(2026, 6, 1);
        // In lower case on purpose: the airline, the itinerary and the tour code are expected back
        // in capitals, as AA JFK/LAX IT5.
        v.ValidAL = QStringLiteral("aa");
        v.Itinerary = QStringLiteral("jfk/lax");
        v.TourCode = QStringLiteral("it5");
        v.ETicketInd = true;
        v.ClientPaidByCC = true;
        v.ConvRate = 1.25;
        v.IntlInd = QStringLiteral("I");
        qint64 no = -1;
        inv->InsertBookingFull(no, v);
        // The module replaces the -1 passed in with a temporary key below it, so an assigned key
        // can never be mistaken for the -1 that went in.
        QVERIFY(no < -1);
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(b.FieldByName(QStringLiteral("bookingNo"))->AsLargeInt(), no);
        QCOMPARE(QStringList({Text(b, "startingTicketNo"), Text(b, "endingTicketNo"), Text(b, "ticketType_LinkNo"),
                              Text(b, "homeHost_LinkNo"), Text(b, "quorvelCCNo")})
                     .join(u' '),
                 expected);
        // The two flags are stored differently: ETicketInd as 1 and clientPaidByCC as Y. The
        // return date was never set and so has to be null, not some default day.
        QCOMPARE(QStringList({Text(b, "validAL"), Text(b, "itinerary"), Text(b, "tourCode"), Text(b, "ETicketInd"),
                              Text(b, "clientPaidByCC"), Text(b, "inter_LinkCode"), Text(b, "returnDate"),
                              Text(b, "indexNo")})
                     .join(u' '),
                 QStringLiteral("AA JFK/LAX IT5 1 Y I null 4"));
        QCOMPARE(b.FieldByName(QStringLiteral("vendor_LinkNo"))->AsLargeInt(), qint64(1) << 33);
        QCOMPARE(b.FieldByName(QStringLiteral("convRate"))->AsFloat(), 1.25);
        QCOMPARE(b.FieldByName(QStringLiteral("departDate"))->AsDate(), QDate(2026, 6, 1));

        // Saved and read back: the large amounts keep every cent.
        inv->ApplyUpdates(QStringLiteral("Invoice"));
        // A fresh module holds none of the rows built above, so what it shows has come from the
        // tables. The header's invoiceNo must by then be the stored key, or the load would not
        // find the invoice.
        auto reload = Module(session);
        reload->LoadInvoice(inv->MainQueryDataset()->FieldByName(QStringLiteral("invoiceNo"))->AsLargeInt(), false);
        TClientDataSet &r = reload->BookingCDS();
        QCOMPARE(r.RecordCount(), 1);
        QCOMPARE(Cents(r, "totalFare"), Q_INT64_C(500000000000));
        QCOMPARE(Cents(r, "clientGSTAmt"), Q_INT64_C(300000000000));
        QCOMPARE(r.FieldByName(QStringLiteral("clientGSTRate"))->AsLargeInt(), qint64(70000));
        QCOMPARE(r.FieldByName(QStringLiteral("commRate"))->AsInteger(), 1000);
    }

    // The short form has no arguments for fields such as the departure date or the home host, and
    // these have to stay null. The two rates, 900 for the commission and 500 for tax1, are passed
    // apart from the amounts and must not be swapped.
    void bookingBasic()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            inv->NewInvoice(QStringLiteral("S"), true);
            inv->MainQueryDataset()->Post();
            qint64 no = -1;
            inv->InsertBookingBasic(no, 1, 5, 10000, 700, 500, 1000, 900, 0, 2, QStringLiteral("0015"),
                                    QStringLiteral("C7"), QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("O"));
            TClientDataSet &b = inv->BookingCDS();
            QCOMPARE(QStringList({Text(b, "commRate"), Text(b, "tax1Rate"), Text(b, "inter_LinkCode"),
                                  Text(b, "startingTicketNo"), Text(b, "ticketType_LinkNo"), Text(b, "confirmNo"),
                                  Text(b, "homeHost_LinkNo"), Text(b, "departDate")})
                         .join(u' '),
                     QStringLiteral("900 500 D 0015 1 C7 null null"));
        }
    }

    void writeWhoseAnswerIsLostRunsOnce_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("statusSql");
        QTest::addColumn<QString>("status");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Invoice 8003 carries no payment, so its void is not refused by the paid check.
            EngineRow("void of an invoice", e) << QStringLiteral("VoidInvoice")
                                               << QStringLiteral("select payStatus_LinkCode from SI_INV where invoiceNo=8003")
                                               << QStringLiteral("V");
            // Run twice, the void of a booking would restore it.
            EngineRow("void of a booking", e) << QStringLiteral("VoidBooking")
                                              << QStringLiteral("select clientPayStatus_LinkCode from SI_INVBKG where bookingNo=8112")
                                              << QStringLiteral("V");
        }
    }
    void writeWhoseAnswerIsLostRunsOnce()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, write);
        QFETCH(QString, statusSql);
        QFETCH(QString, status);
        // Both rows go back to O, since an earlier run or engine pass may have left them void, and
        // a void booking would be restored by its first run instead of voided.
        ExecStandIn(Db(engine), {QStringLiteral("update SI_INV set payStatus_LinkCode='O' where invoiceNo=8003"),
                                 QStringLiteral("update SI_INVBKG set clientPayStatus_LinkCode='O' where bookingNo=8112")});
        TInvoiceMethodServer server(Db(engine));
        TDMAppServerClient connection;
        connection.Connect(QStringLiteral("127.0.0.1:%1").arg(server.Port));
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(&connection);
        // With a server inside the client no answer could get lost, so the test makes sure that
        // the module really uses the connection.
        QVERIFY(!inv->LocalAppServer());

        TdmStandInNewInvoice::Calls.clear();
        // Created before the write, so that the line about the lost connection is caught.
        TLoggedLines log;
        // Armed for a single write: the first one is carried out and its answer lost, and any
        // later one would be answered.
        server.DropAfterWrite = 1;
        if (write == u"VoidInvoice")
            inv->VoidInvoice(8003, 1);
        else
            inv->VoidBooking(8112);
        // One entry means that the server did the write once although the client never received
        // its answer. For the invoice this is the telling check, because a second void would leave
        // V just the same.
        QCOMPARE(TdmStandInNewInvoice::Calls.size(), 1);
        QCOMPARE(Value(engine, statusSql).toString(), status);
        // Proves that the answer was lost, and lost once. Without this line in the log the checks
        // above could pass on a connection that never broke.
        QCOMPARE(log.Containing(QStringLiteral("TDMLocalNewInvoice.HandleDSException Error:TDMLocalInvoice.%1: "
                                               "ETransportConnectionLost")
                                    .arg(write))
                     .size(),
                 1);

        // A read over the same connection: the found keys come back in place.
        qint64 invoiceNo = 0, bookingNo = 0;
        QVERIFY(inv->FindOriginalBooking(QStringLiteral("0019999999999"), invoiceNo, bookingNo));
        QCOMPARE(invoiceNo, qint64(8003));
        QCOMPARE(bookingNo, qint64(8111));
    }

    // Builds an invoice through single insert calls in which the order counts: a segment or agent
    // booking is attached to the booking inserted last. The segment so belongs to the first
    // booking and the agent booking to the second, and the checks after the save look for exactly
    // that.
    void builtRowByRowSavedAsOneChangeSet()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto inv = Module(session);
            qint64 recNo = 0, number = -1;
            inv->InsertInvoice(recNo, 77, QDate(2026, 4, 1), 2, QStringLiteral("ABC123"), QStringLiteral("r"),
                               QString(), -1, QStringLiteral("O"), QStringLiteral("I"), number, QDate(), QString(), -1,
                               QString());
            QVERIFY(number > 700);
            qint64 first = -1, second = -1;
            inv->InsertBookingBasic(first, 1, 5, 20000, 1000, 0, 2000, 0, 1, 1, QStringLiteral("0017000000001"),
                                    QString(), QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("O"));
            inv->InsertSegment(1, QStringLiteral("AA"), QStringLiteral("JFK"), QDateTime(), QString(),
                               QStringLiteral("LAX"), QDateTime(QDate(2026, 5, 1), QTime(9, 0)), QStringLiteral("Y"),
                               QStringLiteral("12345"), 19000, QStringLiteral("Y"), QString(), 2475);
            inv->InsertBookingBasic(second, 2, 6, 5000, 0, 0, 500, 0, 1, 2, QString(), QStringLiteral("C9"),
                                    QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("O"));
            inv->InsertAgentBkg(1, qint64(1) << 36, QDate(), QString(), 125, 2500, QStringLiteral("O"), QString());
            // Until the save, the bookings carry negative temporary keys. They have to differ, or
            // the payment detail could not tell which booking it pays.
            QVERIFY(first < 0 && second < 0 && first != second);
            // No payment has the key -9, so the detail is refused at once instead of being stored
            // without a parent.
            QVERIFY_THROWS_EXCEPTION(Exception, inv->InsertPayDtl(-9, recNo, first, 100, QStringLiteral("C")));
            const qint64 pay = inv->InsertPay(1, 25000, 1, QDate(2026, 4, 1), 1, 77, QString(), QString(), QString(),
                                              QStringLiteral("C"), QString(), 2);
            inv->InsertPayDtl(pay, recNo, first, 25000, QStringLiteral("C"));

            // Rows saved by an earlier test or engine pass are still in the static log and would
            // spoil the count below.
            TdmStandInNewInvoice::Log.clear();
            inv->ApplyUpdates(QStringLiteral("Invoice"));
            const QStringList log = TdmStandInNewInvoice::Log;
            // Returns the third part of the first entry that begins with the prefix, which is the
            // row's key, or an empty text when there is none.
            auto keyOf = [&](const QString &Prefix) {
                for (const QString &row : log)
                    if (row.startsWith(Prefix))
                        return row.section(u':', 2, 2);
                return QString();
            };
            // Collects the fourth part of the insert entries of one table, which is the key of
            // each row's parent.
            auto linksOf = [&](const QString &Table) {
                QStringList links;
                for (const QString &row : log)
                    if (row.startsWith(Table + QStringLiteral(":insert:")))
                        links << row.section(u':', 3, 3);
                return links;
            };
            // The server sees each child linked to the key its parent was given.
            QCOMPARE(log.size(), 7);
            const QString head = keyOf(QStringLiteral("SI_INV:insert:"));
            // By the time the server sees the rows, a positive key has replaced the temporary one.
            QVERIFY(head.toLongLong() > 0);
            QCOMPARE(linksOf(QStringLiteral("SI_INVBKG")), QStringList({head, head}));
            QStringList bookings;
            for (const QString &row : log)
                if (row.startsWith(QStringLiteral("SI_INVBKG:insert:")))
                    bookings << row.section(u':', 2, 2);
            const QStringList segmentLinks = linksOf(QStringLiteral("SI_INVSEG"));
            const QStringList agentLinks = linksOf(QStringLiteral("SI_INVAGT"));
            QCOMPARE(segmentLinks.size(), 1);
            QCOMPARE(agentLinks.size(), 1);
            QVERIFY(bookings.contains(segmentLinks[0]) && bookings.contains(agentLinks[0]));
            // The two children have different parents, but the log alone does not say which
            // booking is which; the reload below settles that.
            QVERIFY(segmentLinks[0] != agentLinks[0]);
            QCOMPARE(linksOf(QStringLiteral("SI_PAY")), QStringList{head});
            QCOMPARE(linksOf(QStringLiteral("SI_PAYDTL")), QStringList{keyOf(QStringLiteral("SI_PAY:insert:"))});
            // Read back: the segment under the ticketed booking, the agent under the other.
            auto reload = Module(session);
            reload->LoadInvoice(head.toLongLong(), false);
            QCOMPARE(reload->BookingCDS().RecordCount(), 2);
            // Moving to a booking narrows the segment and agent sets to that booking's rows, so
            // the counts that follow are per booking and not for the whole invoice.
            QVERIFY(reload->BookingCDS().Locate(QStringLiteral("startingTicketNo"), QStringLiteral("0017000000001")));
            QCOMPARE(reload->SegmentCDS().RecordCount(), 1);
            QCOMPARE(reload->AgentBkgCDS().RecordCount(), 0);
            QCOMPARE(Cents(reload->SegmentCDS(), "fare"), qint64(19000));
            QVERIFY(reload->BookingCDS().Locate(QStringLiteral("confirmNo"), QStringLiteral("C9")));
            QCOMPARE(reload->AgentBkgCDS().RecordCount(), 1);
            // The agent key is 2 to the power of 36, so it also shows that the key came through
            // the save and the reload without being cut to 32 bits.
            QCOMPARE(reload->AgentBkgCDS().FieldByName(QStringLiteral("agent_LinkNo"))->AsLargeInt(), qint64(1) << 36);
            QCOMPARE(reload->PaymentCDS().RecordCount(), 1);
            QCOMPARE(reload->PayDtlCDS().RecordCount(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_NewInvoice)
#include "tst_NewInvoice.moc"
