#include "payments/PaymentStandIn.h"

#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "invoices/server/TdmServerNewInvoiceMethods.h"

#include <QtTest>

Q_DECLARE_METATYPE(TSqlEngine)

// The invoice server module's stand-in: a header with its bookings (and
// their segments, agent bookings, UDIDs and tax details), attachments,
// payments with their details and part payments over SI_INV* test tables.
class TdmStandInNewInvoice : public TStandInUpdateModule, public TdmServerNewInvoiceMethods
{
public:
    static inline QStringList Log;
    static inline int NextNumber = 700;

    QString ClassName() const override { return QStringLiteral("TdmServerNewInvoice"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SI_INV");
        Defs.TableAlias = QStringLiteral("I");
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("invoiceNo"), QStringLiteral("SI_GEN"));
        Defs.AddAgencyLinkNo();
        for (const char *name : {"branch_LinkNo", "ARC_LinkNo"})
            Defs.Add(QString::fromLatin1(name), ftInteger);
        for (const char *name : {"invoiceNumber", "client_LinkNo", "homeHost_LinkNo"})
            Defs.Add(QString::fromLatin1(name), ftLargeint);
        Defs.Add(QStringLiteral("partPayAmt"), ftCurrency);
        Defs.Add(QStringLiteral("issueDate"), ftDate);
        Defs.Add(QStringLiteral("PNRCreationDate"), ftDate);
        for (const char *name : {"invoiceType_LinkCode", "payStatus_LinkCode"})
            Defs.AddString(QString::fromLatin1(name), 1);
        for (const char *name : {"recordLocator", "invoiceGroup", "remarks", "receivedBy", "marketId"})
            Defs.AddString(QString::fromLatin1(name), 80);

        TVeskoFieldDefs *b = Defs.AddChild(QStringLiteral("booking"));
        b->TableName = QStringLiteral("SI_INVBKG");
        TVeskoFieldDef *bkey = b->AddGeneratorField(QStringLiteral("bookingNo"), QStringLiteral("SI_GEN"));
        b->AddRelation(QStringLiteral("invoice_LinkNo"), key);
        b->AddAgencyLinkNo();
        for (const QString &name : BookingInts())
            b->Add(name, ftInteger);
        for (const QString &name : BookingLargeInts())
            b->Add(name, ftLargeint);
        for (const QString &name : BookingAmounts())
            b->Add(name, ftCurrency);
        b->Add(QStringLiteral("departDate"), ftDate);
        b->Add(QStringLiteral("returnDate"), ftDate);
        for (const QString &name : BookingTexts())
            b->AddString(name, 40);

        TVeskoFieldDefs *s = b->AddChild(QStringLiteral("segment"));
        s->TableName = QStringLiteral("SI_INVSEG");
        s->AddGeneratorField(QStringLiteral("segmentNo"), QStringLiteral("SI_GEN"));
        s->AddRelation(QStringLiteral("booking_LinkNo"), bkey);
        s->AddAgencyLinkNo();
        s->Add(QStringLiteral("indexNo"), ftInteger);
        s->Add(QStringLiteral("mileage"), ftInteger);
        s->Add(QStringLiteral("fare"), ftCurrency);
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
        a->Add(QStringLiteral("amount"), ftCurrency);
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
        t->Add(QStringLiteral("amount"), ftCurrency);

        for (const char *child : {"attachment", "partPay"}) {
            TVeskoFieldDefs *list = Defs.AddChild(QString::fromLatin1(child));
            list->TableName = QStringLiteral("SI_INV") + QString::fromLatin1(child).toUpper();
            list->AddGeneratorField(QStringLiteral("itemNo"), QStringLiteral("SI_GEN"));
            list->AddRelation(QStringLiteral("invoice_LinkNo"), key);
            list->AddAgencyLinkNo();
            list->Add(QStringLiteral("amount"), ftCurrency);
        }
        TdmStandInNewPayment::AddPaymentDefs(*Defs.AddChild(QStringLiteral("payment")), key);
    }

    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override
    {
        TStandInUpdateModule::ProcessRecordUpdate(Delta, UpdateKind, Applied, DatasetName);
        Log = Received;
    }

    qint32 GetNextInvoiceNumber(const QString &, qint32) override { return ++NextNumber; }
    bool CheckDupeTicket(const QString &TicketNo, const QString &, qint64, qint64) override
    {
        return TicketNo == u"DUP";
    }
    void VoidInvoice(qint64, qint32, bool) override {}

    static QStringList BookingInts()
    {
        return {QStringLiteral("indexNo"),  QStringLiteral("ticketType_LinkNo"), QStringLiteral("travelType_LinkNo"),
                QStringLiteral("commRate"), QStringLiteral("clientGSTRate"),     QStringLiteral("tax1Rate"),
                QStringLiteral("tax2Rate"), QStringLiteral("tax3Rate"),          QStringLiteral("tax4Rate")};
    }
    static QStringList BookingLargeInts()
    {
        return {QStringLiteral("vendor_LinkNo"), QStringLiteral("clientPaymentNo"), QStringLiteral("vendorPaymentNo"),
                QStringLiteral("reservation_LinkNo"), QStringLiteral("homeHost_LinkNo")};
    }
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
    static QStringList BookingTexts()
    {
        QStringList names;
        for (const char *n : {"submitTo_LinkCode", "startingTicketNo", "endingTicketNo", "origTicketNo",
                              "clientPayStatus_LinkCode", "vendorPayStatus_LinkCode", "clientPaidByCC", "fareCode",
                              "itinerary", "confirmNo", "inter_LinkCode"})
            names << QString::fromLatin1(n);
        return names;
    }

    static QStringList TableSQL()
    {
        QStringList sql = TdmStandInNewPayment::TableSQL();
        sql << QStringLiteral("create table SI_INV (invoiceNo bigint not null primary key, Agency_LinkNo bigint not null, "
                              "branch_LinkNo integer, ARC_LinkNo integer, invoiceNumber bigint, client_LinkNo bigint, "
                              "homeHost_LinkNo bigint, partPayAmt numeric(18,2), issueDate date, PNRCreationDate date, "
                              "invoiceType_LinkCode varchar(1), payStatus_LinkCode varchar(1), recordLocator varchar(80), "
                              "invoiceGroup varchar(80), remarks varchar(80), receivedBy varchar(80), marketId varchar(80))");
        QStringList cols{QStringLiteral("bookingNo bigint not null primary key"), QStringLiteral("invoice_LinkNo bigint not null"),
                         QStringLiteral("Agency_LinkNo bigint not null"), QStringLiteral("departDate date"),
                         QStringLiteral("returnDate date")};
        for (const QString &n : BookingInts())
            cols << n + QStringLiteral(" integer");
        for (const QString &n : BookingLargeInts())
            cols << n + QStringLiteral(" bigint");
        for (const QString &n : BookingAmounts())
            cols << n + QStringLiteral(" numeric(18,2)");
        for (const QString &n : BookingTexts())
            cols << n + QStringLiteral(" varchar(40)");
        sql << QStringLiteral("create table SI_INVBKG (%1)").arg(cols.join(QStringLiteral(", ")));
        sql << QStringLiteral("create table SI_INVSEG (segmentNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, indexNo integer, mileage integer, fare numeric(18,2), "
                              "arriveDateTime timestamp, departDateTime timestamp, airline varchar(20), arriveCity varchar(20), "
                              "connection varchar(20), departCity varchar(20), fareBasis varchar(20), flightNo varchar(20), "
                              "classOfSvc varchar(20), ticketDesig varchar(20))")
            << QStringLiteral("create table SI_INVAGT (agentBkgNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, indexNo integer, rate integer, agent_LinkNo bigint, "
                              "payment_LinkNo bigint, amount numeric(18,2), datePaid date, remarks varchar(20), "
                              "agentStatus_LinkCode varchar(20), action_LinkCode varchar(20))")
            << QStringLiteral("create table SI_INVUDID (UDIDRecNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, UDIDNo bigint, UDID varchar(40))")
            << QStringLiteral("create table SI_INVTAX (recNo bigint not null primary key, booking_LinkNo bigint not null, "
                              "Agency_LinkNo bigint not null, code varchar(10), amount numeric(18,2))");
        for (const char *t : {"SI_INVATTACHMENT", "SI_INVPARTPAY"})
            sql << QStringLiteral("create table %1 (itemNo bigint not null primary key, invoice_LinkNo bigint not null, "
                                  "Agency_LinkNo bigint not null, amount numeric(18,2))")
                       .arg(QLatin1String(t));
        return sql;
    }
    static void Register()
    {
        TdmStandInNewPayment::Register();
        if (!ServerModuleFactory::IsRegistered(QStringLiteral("TdmServerNewInvoice")))
            ServerModuleFactory::Register<TdmStandInNewInvoice>(QStringLiteral("TdmServerNewInvoice"));
    }
};

class tst_NewInvoice : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    static QTestData &EngineRow(const char *Case, TSqlEngine e)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }
    static QString Text(TDataSet &Ds, const char *Name)
    {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QStringLiteral("null") : f->AsString();
    }
    static qint64 Cents(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name))->AsCurrency(); }
    static std::unique_ptr<TDMLocalNewInvoice> Module(TStandInSession &Session)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(Session.Connection.get());
    }
    // A booking built by the module, with only the values a case needs.
    static void AddBooking(TDMLocalNewInvoice &Inv, const QString &SubmitTo, const QString &Ticket,
                           const QString &ClientStatus)
    {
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
            // Invoice 8001: an air booking with a segment, an agent at 25 % and a tax;
            // a service booking and a vendor booking.
            sql << QStringLiteral("insert into SI_INV (invoiceNo, Agency_LinkNo, branch_LinkNo, invoiceNumber, "
                                  "client_LinkNo, issueDate, invoiceType_LinkCode, payStatus_LinkCode, remarks) "
                                  "values (8001, 1, 2, 4400, 77, '2026-01-10', 'I', 'O', 'Trip')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, startingTicketNo, totalFare, commAmt, tax1Amt, "
                                  "clientPayStatus_LinkCode, clientPaidByCC) values "
                                  "(8101, 8001, 1, 1, 'A', '0011234567890', 100.00, 10.00, 5.00, 'C', 'Y')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, totalFare, commAmt, clientPayStatus_LinkCode) values "
                                  "(8102, 8001, 1, 2, 'S', 50.00, 4.00, 'O')")
                << QStringLiteral("insert into SI_INVBKG (bookingNo, invoice_LinkNo, Agency_LinkNo, indexNo, "
                                  "submitTo_LinkCode, totalFare, commAmt, clientPayStatus_LinkCode) values "
                                  "(8103, 8001, 1, 3, 'V', 30.00, 3.00, 'O')")
                << QStringLiteral("insert into SI_INVSEG (segmentNo, booking_LinkNo, Agency_LinkNo, airline, fare) "
                                  "values (8201, 8101, 1, 'AA', 90.00)")
                << QStringLiteral("insert into SI_INVSEG (segmentNo, booking_LinkNo, Agency_LinkNo, airline, fare) "
                                  "values (8202, 8102, 1, 'BB', 40.00)")
                << QStringLiteral("insert into SI_INVAGT (agentBkgNo, booking_LinkNo, Agency_LinkNo, rate, amount, "
                                  "agent_LinkNo, datePaid) values (8301, 8101, 1, 2500, 2.50, 9, '2026-02-01')")
                << QStringLiteral("insert into SI_INVTAX (recNo, booking_LinkNo, Agency_LinkNo, code, amount) "
                                  "values (8401, 8101, 1, 'US', 5.00)");
            ExecStandIn(*m_dbs[int(e)], sql);
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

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
            QVERIFY_THROWS_EXCEPTION(Exception, inv->CopyBookings(inv->CopyBookingCDS(), 9999, false,
                                                                  QStringLiteral("R"), false));
        }
    }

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
                inv->SegmentCDS().First();
                got << Text(b, "submitTo_LinkCode") + u':' + QString::number(inv->SegmentCDS().RecordCount()) + u':' +
                           Text(b, "origTicketNo") + u':' + QString::number(Cents(b, "totalFare")) + u':' +
                           QString::number(Cents(b, "commAmt"));
            }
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
        TSessionValues::Current().CachedEOPDate = QDate::currentDate().addDays(eopDays);
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("I"), true);
        bool paidByCC = false;
        inv->CopyInvoice(8001, 8102, QString(), paidByCC);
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
        h.Post();
        for (QChar s : statuses)
            AddBooking(*inv, QStringLiteral("S"), QString(), QString(s));
        inv->PrepareAllCDSs();
        QCOMPARE(Text(h, "payStatus_LinkCode"), expected);
    }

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
        try {
            inv->PrepareAllCDSs();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
    }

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
        AddBooking(*inv, QStringLiteral("A"), QStringLiteral("111"), QStringLiteral("O"));
        AddBooking(*inv, QStringLiteral("A"), QStringLiteral("222"), QStringLiteral("O"));
        inv->SetBookingTaxDetails(QStringLiteral("222"),
                                  {{QStringLiteral("XG"), 500}, {QStringLiteral("US"), 700}, {QStringLiteral("YQ"), 300}},
                                  QStringLiteral("US"), QStringLiteral("YQ"), QStringLiteral("ZZ"), QString(),
                                  QStringLiteral("XG;RC"));
        TSessionValues::Current().CountryVersionNo = oldCountry;
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Text(b, "startingTicketNo"), QStringLiteral("222"));
        QStringList got;
        for (const char *n : {"tax1Amt", "tax2Amt", "tax3Amt", "tax4Amt", "clientGSTAmt"})
            got << QString::number(Cents(b, n));
        QCOMPARE(got.join(u' '), expected);
        QCOMPARE(inv->TaxDetailCDS().RecordCount(), 3);
        QVERIFY(b.Locate(QStringLiteral("startingTicketNo"), QStringLiteral("111")));
        QCOMPARE(Cents(b, "tax1Amt"), qint64(0));
    }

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
            QVERIFY(first < 0 && second < 0 && first != second);
            QVERIFY_THROWS_EXCEPTION(Exception, inv->InsertPayDtl(-9, recNo, first, 100, QStringLiteral("C")));
            const qint64 pay = inv->InsertPay(1, 25000, 1, QDate(2026, 4, 1), 1, 77, QString(), QString(), QString(),
                                              QStringLiteral("C"), QString(), 2);
            inv->InsertPayDtl(pay, recNo, first, 25000, QStringLiteral("C"));

            TdmStandInNewInvoice::Log.clear();
            inv->ApplyUpdates(QStringLiteral("Invoice"));
            const QStringList log = TdmStandInNewInvoice::Log;
            auto keyOf = [&](const QString &Prefix) {
                for (const QString &row : log)
                    if (row.startsWith(Prefix))
                        return row.section(u':', 2, 2);
                return QString();
            };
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
            QVERIFY(segmentLinks[0] != agentLinks[0]);
            QCOMPARE(linksOf(QStringLiteral("SI_PAY")), QStringList{head});
            QCOMPARE(linksOf(QStringLiteral("SI_PAYDTL")), QStringList{keyOf(QStringLiteral("SI_PAY:insert:"))});
            // Read back: the segment under the ticketed booking, the agent under the other.
            auto reload = Module(session);
            reload->LoadInvoice(head.toLongLong(), false);
            QCOMPARE(reload->BookingCDS().RecordCount(), 2);
            QVERIFY(reload->BookingCDS().Locate(QStringLiteral("startingTicketNo"), QStringLiteral("0017000000001")));
            QCOMPARE(reload->SegmentCDS().RecordCount(), 1);
            QCOMPARE(reload->AgentBkgCDS().RecordCount(), 0);
            QCOMPARE(Cents(reload->SegmentCDS(), "fare"), qint64(19000));
            QVERIFY(reload->BookingCDS().Locate(QStringLiteral("confirmNo"), QStringLiteral("C9")));
            QCOMPARE(reload->AgentBkgCDS().RecordCount(), 1);
            QCOMPARE(reload->AgentBkgCDS().FieldByName(QStringLiteral("agent_LinkNo"))->AsLargeInt(), qint64(1) << 36);
            QCOMPARE(reload->PaymentCDS().RecordCount(), 1);
            QCOMPARE(reload->PayDtlCDS().RecordCount(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_NewInvoice)
#include "tst_NewInvoice.moc"
