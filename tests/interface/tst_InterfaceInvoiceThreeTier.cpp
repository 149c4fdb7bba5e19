/*
 * Generates a cash invoice through a client logged in to a server, once per database engine, and
 * checks the stored rows by SQL. initTestCase seeds a database and an alias for each engine and
 * then builds the server. The test logs in through the alias, tries the lookups, and generates
 * twice from the record FillRecord makes: the first attempt has to fail without leaving rows, the
 * second has to store them all.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "../invoices/InvoiceThreeTierDatabases.h"

#include "interface/client/TDMLocalInterface.h"
#include "invoices/client/TDMLocalInvoice.h"

// its defaults, lookups and branch come over the wire, and an invoice with
// its bookings, agents and payment is saved as one record or not at all.
class tst_InterfaceInvoiceThreeTier : public QObject
{
    Q_OBJECT

    TInvoiceThreeTierDatabases m_tt;

    // Gives the row counts of the six tables as one string such as 1/1/1/1/1/1, so that a single
    // comparison shows whether any of them gained or lost rows.
    QString RowCounts(TSqlEngine e)
    {
        QStringList counts;
        for (const char *t : {"Invoice", "Booking", "Segments", "AgentBkg", "Payment", "PayDtl"})
            counts << m_tt.Texts(e, QStringLiteral("select count(*) from %1").arg(QLatin1String(t)));
        return counts.join(QLatin1Char('/'));
    }

    // Starts from an empty booking list and a fresh header because the test fills the same
    // converter twice; otherwise the first record's booking could end up on the second invoice.
    static void FillRecord(TDMLocalInterface &C, qint32 Branch)
    {
        C.Bookings().clear();
        C.TransHdr = TransHdrRec();
        C.TransHdr.TCliTp = Com;
        C.TransHdr.TCliNm = 100;
        C.TransHdr.TIsuDt = 16954;
        C.TransHdr.TBranch = Branch;
        C.TransHdr.TPNRId = QStringLiteral("QWE987");
        C.TransHdr.TInvoiceFOP = QStringLiteral("CASH");
        TBookingRec air;
        air.TransDtl.DDtlNm = 1;
        air.TransDtl.DHowPy = ARC;
        air.TransDtl.DVAcNm = 200;
        air.TransDtl.DTFare = 50000;
        air.TransDtl.DCmAmt = 4000;
        air.TransDtl.DTicNo = 7001234567LL;
        TSegmentRec s;
        s.DepartCity = QStringLiteral("YUL");
        s.ArriveCity = QStringLiteral("YYZ");
        s.Mileage = 300;
        air.SegmentList << s;
        C.Bookings() << air;
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_tt.Dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_tt.Engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("IFINV3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("IFCLERK"), kRight, 1), {{5100, 2}, {5101, 2}});
            // Several expectations rest on these rows: RECEIPTBANKNO gives default bank 2, branch
            // 1 gives ARC number 111, bank 6 and next invoice number 500, and ClientAgent ties
            // agent 301 to client 100 at rate 5000. Only branch 1 is inserted, which the failing
            // case depends on.
            for (const char *sql :
                 {"insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) values "
                  "(1, 1, 1, 'Air')",
                  "insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) values "
                  "(2, 1, 2, 'Hotel')",
                  "insert into Branch (BranchNo, Agency_LinkNo, Name, ARCNo, BranchID, Bank_LinkNo, IsActive, "
                  "SalesInvoiceNextNo) values (1, 1, 'Main', 111, 'MAIN', 6, 'Y', 500)",
                  "insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (1, 1, 1)",
                  "insert into ARCBranch (ARCNo, Agency_LinkNo, Name) values (111, 1, 'Main ARC')",
                  "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) values (100, "
                  "1, 'C', 'Acme', 'Y')",
                  "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) values (200, "
                  "1, 'V', 'Air Canada', 'Y')",
                  "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) values (301, "
                  "1, 'A', 'House Agent', 'Y')",
                  "insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, AgentStatus_LinkCode, "
                  "Amount, Rate) values (1, 1, 100, 301, 'I', 0, 5000)",
                  "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                  "values (29, 1, 'ALLOWBRANCH', '1', 1)",
                  "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                  "values (35, 1, 'RECEIPTBANKNO', '2', 1)",
                  "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                  "values (1010, 1, 'ALLOWIFCASH', 'Y', 1)"})
                f->Exec(QString::fromLatin1(sql));
            m_tt.Aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_tt.Server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase() { m_tt.Release(); }

    void generationOverTheWire_data() { EngineRows(); }
    void generationOverTheWire()
    {
        QFETCH(TSqlEngine, engine);
        // client has to outlive c, which is built on the address of its Connection.
        auto client = m_tt.Server->LogIn(m_tt.Aliases[int(engine)], QStringLiteral("IFCLERK"), kRight);
        auto c = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(&client->Connection);
        QVERIFY(!c->LocalAppServer());

        QCOMPARE(c->GetDefaults().RecBankAcct, 2);
        // Both values start as air, so Tr_Hotel can only come from the lookup, which finds the
        // type Hotel from the letters HOT.
        TrvlTypes type = Tr_Air;
        TrvlCategories category = TC_Air;
        c->FindTrvlType(QStringLiteral("HOT"), type, category);
        QCOMPARE(int(type), int(Tr_Hotel));
        // The branch goes in as -1 beside ARC number 111, so the 1 expected below has to be found
        // through the ARC number.
        qint32 branch = -1, arc = 111;
        QString id;
        bool branchInvalid = false, arcInvalid = false;
        QVERIFY(c->Find_Branch(branch, arc, id, branchInvalid, arcInvalid));
        QCOMPARE(branch, 1);
        QCOMPARE(c->GetDefaults().BranchBankAcct, 6);

        // A branch without numbers: nothing is stored.
        const QString before = RowCounts(engine);
        // Branch 9 has no row among those seeded, so no next number can be read and the call
        // raises.
        FillRecord(*c, 9);
        QCOMPARE(RaisedText([&] { c->Generate_Invoice(); }), QStringLiteral("Unable To Retrieve Next Invoice Number"));
        QCOMPARE(RowCounts(engine), before);

        FillRecord(*c, branch);
        c->Generate_Invoice();
        // 500 is the seeded SalesInvoiceNextNo, so the failed attempt above used up no number.
        QCOMPARE(c->InvoiceNumber(), qint64(500));
        // CASH as the form of payment, with ALLOWIFCASH set to Y, makes generation write the
        // payment too, so booking and header come back closed without a separate payment step.
        QCOMPARE(int(c->Bookings()[0].TransDtl.DCliPay), int(Closed));
        QCOMPARE(int(c->TransHdr.TPayStat), int(Closed));
        // TRecNm holds the InvoiceNo key after generation, and the queries below select by it; 500
        // is InvoiceNumber, a different column.
        const QString invoice = QString::number(c->TransHdr.TRecNm);
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || PayStatus_LinkCode from Invoice where "
                                              "InvoiceNo=%1")
                                   .arg(invoice)),
                 QStringLiteral("500/C"));
        // The inner join yields text only if the agent row was saved with its booking. Itinerary
        // is the segment's two cities run together, and 2000 is the agent's share of the 4000
        // commission: 4000 * 5000 / 10000.
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select b.StartingTicketNo || '/' || b.Itinerary || '/' || a.Amount from "
                                              "Booking b join AgentBkg a on a.Booking_LinkNo=b.BookingNo where "
                                              "b.Invoice_LinkNo=%1")
                                   .arg(invoice)),
                 QStringLiteral("7001234567/YULYYZ/2000"));
        // What the airline is owed, as the booking window has it: commission less the fare.
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select RemitAmount from Booking where Invoice_LinkNo=%1").arg(invoice)),
                 QStringLiteral("-46000"));
        // The branch's bank receives the cash.
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select Remarks || '/' || Amount || '/' || Bank_LinkNo from Payment")),
                 QStringLiteral("Pymt For Inv #500/50000/6"));
    }
};

QTEST_GUILESS_MAIN(tst_InterfaceInvoiceThreeTier)
#include "tst_InterfaceInvoiceThreeTier.moc"
