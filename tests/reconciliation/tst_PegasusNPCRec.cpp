/*
 * Drives the payment reconciliation module on each engine and reads the outcome back with plain
 * SQL, past the module's own datasets. A test empties the shared databases with Reset, adds
 * bookings, a header and lines, opens a session for agency 1 and loads the reconciliation. Marks
 * and imported lines change the loaded datasets and reach the tables through ApplyUpdates, whereas
 * the matching passes and the payment are checked in the tables without such a call. The module
 * uses the session's connection, so the session is declared first and destroyed last.
 */
#include "../setup/SetupFixture.h"
#include "PaymentImportData.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TDMLocalPegasusNPCRec.h"
#include "reconciliation/client/TPaymentImportFile.h"

#include <QtTest>

using namespace PaymentImportData;

// Hotel-commission payment reconciliations on both engines: an imported
// file saved and read back with its lines, the saved list and its deletion
// limited to the agency, marks by hand, the matching passes, the booking
// lookup and the payment that closes the matched bookings.
class tst_PegasusNPCRec : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Binds the two helpers, running a statement and reading one value, to one engine. They
    // capture this, so the result must not outlive the test object.
    TDb Db(TSqlEngine E)
    {
        return {[this, E](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); },
                [this, E](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(E, Sql, P); }};
    }

    // "IndexNo:Status:Booking" of every line of reconciliation 1.
    QString Lines(TSqlEngine E)
    {
        // The coalesce is needed because joining a null booking number would make the whole text
        // null. A line without status and booking reads "1: :", and Texts puts a comma between
        // rows.
        return m_dbs.Texts(E, QStringLiteral("select cast(IndexNo as varchar(10)) || ':' || RecStatus || ':' || "
                                             "coalesce(cast(Booking_LinkNo as varchar(20)), '') from PaymentRecon "
                                             "where PaymentRecon_RecNo=1 order by IndexNo"));
    }

    static void RunPasses(TDMLocalPegasusNPCRec &Dm, qint32 DepartDays)
    {
        // The passes run in ascending order, and each one finds the statuses the earlier ones left
        // in the table. The vendor-name length is 0 here; vendorClause varies it.
        for (int pass = 1; pass <= 6; ++pass)
            Dm.PerformReconciliation(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 0, 0, DepartDays, true, true, true,
                                     false, pass);
    }

    // A payment without a voucher: the voucher arguments are -1, 0 or empty, so Amount has to be
    // covered by the matched lines alone. Amounts are in cents.
    static void Apply(TDMLocalPegasusNPCRec &Dm, qint64 Amount)
    {
        Dm.ApplyPayment(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 200, 1, Amount, 6, QStringLiteral("998877"),
                        QString(), -1, 0, -1, -1, -1, -1, QString(), 0, 0, 0, QString());
    }

private slots:
    // Tables and base rows are made once per engine; the tests rely on Reset to drop what an
    // earlier one left.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("PAYIMPORT"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            AddBase(Db(e));
            // Remarks the database refuses, for the rollback of a payment.
            m_dbs.Exec(e, QStringLiteral("alter table Booking add constraint CK_PayImportTest check (VendorRemarks is "
                                         "null or VendorRemarks not like '%REFUSED%')"));
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void saveLoadAndList_data() { EngineRows(); }
    void saveLoadAndList()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddBooking(db, {41, "ABC123"});
        // Another agency's reconciliation is neither listed nor deleted.
        AddHeader(db, 999, QStringLiteral("other agency"), 2);
        TPaymentImportFile file(TPaymentImportFile::psPaymode, {});
        // Two tab-separated lines; only the first one's confirmation number belongs to a booking
        // added above.
        file.ReadText("D\t2\t\tHILTON\t\tSMITH/JOHN\tABC123\t\t3/10/26\t3/12/26\t450.00\t10\t45.00\r\n"
                      "D\t2\t\tHILTON\t\tTAYLOR/JANE\tABC999\t\t3/10/26\t3/12/26\t300.00\t10\t30.00\r\n");
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
        // With -1 a new reconciliation is begun. Its header row is there already, which is why it
        // is edited and not appended.
        dm->LoadRecon(-1);
        TClientDataSet &header = *dm->GetMainQueryDataset();
        header.Edit();
        header.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("paymode.txt"));
        header.FieldByName(QStringLiteral("Provider"))->SetAsInteger(0);
        header.Post();
        // The lines are added after the header is posted, and one ApplyUpdates saves both; the new
        // record number is read only after that.
        dm->AppendImportedLines(file);
        dm->ApplyUpdates(QStringLiteral("Reconciliation"));
        const qint64 recNo = dm->PaymentReconRecno();
        QVERIFY(recNo > 0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ConfirmNo from PaymentRecon where PaymentRecon_RecNo=:R "
                                                     "order by IndexNo"),
                             {{QStringLiteral("R"), recNo}}),
                 QStringLiteral("ABC123,ABC999"));

        // Marked by hand, saved, read back with the booking's side.
        dm->LoadRecon(recNo);
        QCOMPARE(dm->ReconDetailCDS()->RecordCount(), 2);
        dm->ToggleReconciled(1, 41, 41, true, false, 0);
        dm->ApplyUpdates(QStringLiteral("Reconciliation"));
        dm->LoadRecon(recNo);
        // Fetched after the reload, so the checks see saved values and not the edited rows.
        TClientDataSet &lines = *dm->ReconDetailCDS();
        lines.First();
        QCOMPARE(lines.FieldByName(QStringLiteral("RecStatus"))->AsString(), QStringLiteral("R"));
        QCOMPARE(lines.FieldByName(QStringLiteral("BConfirmNo"))->AsString(), QStringLiteral("ABC123"));
        // Commission in cents: the line's 45.00 is 4500, the booking carries 1000, so the variance
        // is 3500.
        QCOMPARE(lines.FieldByName(QStringLiteral("CommVariance"))->AsLargeInt(), qint64(4500 - 1000));
        // Unmarking writes a blank status and a null booking. It is not saved, which does not
        // matter because the reconciliation is deleted further down.
        dm->ToggleReconciled(1, 0, 0, false, false, 0);
        QCOMPARE(lines.FieldByName(QStringLiteral("RecStatus"))->AsString(), QStringLiteral(" "));
        QVERIFY(lines.FieldByName(QStringLiteral("Booking_LinkNo"))->IsNull());

        QString desc, keys;
        // Descriptions and record numbers come as two parallel texts, one entry per line with CR
        // LF after each, so the same position in both means the same reconciliation.
        dm->BuildExistReconList(desc, keys);
        QCOMPARE(desc, QStringLiteral("paymode.txt\r\n"));
        QCOMPARE(keys, QString::number(recNo) + QStringLiteral("\r\n"));
        // Number 999 belongs to agency 2 while the session is agency 1's, so this call must change
        // nothing; the next one removes header and lines of the own reconciliation.
        dm->DeleteRecord(999);
        dm->DeleteRecord(recNo);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from PaymentRecon")).toInt(), 0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PaymentRecon_RecNo from PaymentReconHeader")),
                 QStringLiteral("999"));
        // desc still holds the earlier description, so an empty text also shows that the method
        // clears its output first.
        dm->BuildExistReconList(desc, keys);
        QCOMPARE(desc, QString());
    }

    void passes_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The line's AB1 begins both AB12 and AB13. With two candidates the line gets status M
            // and no booking, since nothing tells which one is meant.
            QTest::newRow(qPrintable(n + " prefix of two bookings")) << e << 1 << "1:M:";
            // Two lines with one number on one booking: neither is preferred, both end as D with
            // the booking filled in.
            QTest::newRow(qPrintable(n + " two lines, one booking")) << e << 2 << "1:D:21,2:D:21";
            QTest::newRow(qPrintable(n + " departure window")) << e << 3 << "1:R:31";
            // The first line finds booking 41 by its number and keeps it. The second has no
            // number, only the issue date 2 March 2026 that the booking also has, and becomes D on
            // the same booking.
            QTest::newRow(qPrintable(n + " issue date held")) << e << 4 << "1:R:41,2:D:41";
            // A line stored as R on booking 51 loses status and booking once that booking is no
            // longer open: a match from an earlier run is not simply kept.
            QTest::newRow(qPrintable(n + " no longer open")) << e << 5 << "1: :";
        }
    }
    void passes()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, scenario);
        QFETCH(QString, expected);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("passes"));
        const QDate air = QDate(2026, 3, 2);
        // The numbers are those of the scenario column above; bookings and lines have to be in the
        // tables before LoadRecon.
        switch (scenario) {
        case 1:
            AddBooking(db, {11, "AB12"});
            AddBooking(db, {12, "AB13"});
            AddLine(db, 1, {1, "AB1"});
            break;
        case 2:
            AddBooking(db, {21, "CC9"});
            AddLine(db, 1, {1, "CC9"});
            AddLine(db, 1, {2, "CC9"});
            break;
        case 3:
            // Three days after the stay's start is inside, four outside.
            AddBooking(db, {31, nullptr, 1000, QDate(2026, 3, 13)});
            // With a window of 3 days from 10 March, 13 March is the last day inside and 14 March
            // is out, so the line has one candidate and gets R instead of M.
            AddBooking(db, {32, nullptr, 1000, QDate(2026, 3, 14)});
            AddLine(db, 1, {1, nullptr});
            break;
        case 4:
            AddBooking(db, {41, "IS1", 1000, air, 1, air});
            AddLine(db, 1, {1, "IS1", 1000, " ", 0, {}, 1});
            AddLine(db, 1, {2, nullptr, 1000, " ", 0, {}, 1, air});
            break;
        case 5:
            AddBooking(db, {51, "FV1", 1000, QDate(2026, 3, 10), 2, QDate(2026, 3, 1), 1, "C", 5000});
            AddLine(db, 1, {1, "FV1", 1000, "R", 51});
            break;
        }
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
        dm->LoadRecon(1);
        // The 3 is the departure window; only scenario 3 sets its dates to test the limit.
        RunPasses(*dm, 3);
        // Read straight from the table: no ApplyUpdates comes after the passes, so they must have
        // stored their results themselves.
        QCOMPARE(Lines(engine), expected);
    }

    // The vendor clause of the matching: a line with a chain code matches
    // only a vendor with that interface id, whatever the vendor-name
    // setting; a line without one matches by the vendor's name.
    void vendorClause_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("vendorName");
        QTest::addColumn<int>("venChars");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The vendor's name would agree, but the line has a chain code and it is not the
            // vendor's, so the name is not consulted.
            QTest::newRow(qPrintable(n + " other chain, by name")) << e << "MC" << "HOLIDAY INN" << 3 << "1: :";
            QTest::newRow(qPrintable(n + " other chain")) << e << "MC" << "HOLIDAY INN" << 0 << "1: :";
            // The reverse case: the chain code agrees, and the wrong name does no harm.
            QTest::newRow(qPrintable(n + " own chain, by name")) << e << "HI" << "MARRIOTT" << 3 << "1:R:31";
            // Two blanks count as no chain code, so the name decides.
            QTest::newRow(qPrintable(n + " no chain, name agrees")) << e << "  " << "HOLIDAY INN" << 3 << "1:R:31";
            QTest::newRow(qPrintable(n + " no chain, other name")) << e << "  " << "MARRIOTT" << 3 << "1: :";
            // With neither chain code nor name there is nothing to contradict the vendor, and the
            // line still matches on the rest.
            QTest::newRow(qPrintable(n + " no chain, no name")) << e << "  " << "" << 3 << "1:R:31";
        }
    }
    void vendorClause()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, chain);
        QFETCH(QString, vendorName);
        QFETCH(int, venChars);
        QFETCH(QString, expected);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("vendors"));
        // Neither booking nor line has a confirmation number, and 11 March is well inside the
        // window of 3 days, so the vendor decides the result.
        AddBooking(db, {31, nullptr, 1000, QDate(2026, 3, 11)});
        AddLine(db, 1, {1, nullptr});
        // The vendor columns are set by SQL before the reconciliation is loaded and matched.
        m_dbs.Exec(engine, QStringLiteral("update PaymentRecon set ChainCode=:C, VendorName=:V where IndexNo=1"),
                   {{QStringLiteral("C"), chain}, {QStringLiteral("V"), vendorName}});
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
        dm->LoadRecon(1);
        // The same six passes as RunPasses, but with the vendor-name length taken from the row and
        // the three switches after the window off.
        for (int pass = 1; pass <= 6; ++pass)
            dm->PerformReconciliation(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 0, venChars, 3, false, false, false,
                                      false, pass);
        QCOMPARE(Lines(engine), expected);
    }

    // Pass "1" starts the matching over, but not for lines paired by hand:
    // a hand-marked duplicate stays, an automatic one is released.
    void firstPassKeepsHandMarks_data() { EngineRows(); }
    void firstPassKeepsHandMarks()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("by hand"));
        AddBooking(db, {41, "ABC123"});
        AddBooking(db, {42, "XYZ"});
        AddLine(db, 1, {1, "ABC123"});
        AddLine(db, 1, {2, "ABC123"});
        // Written directly as D on booking 42, so it counts as an automatic match; its number QQQ
        // fits no booking, and once released it stays without one.
        AddLine(db, 1, {3, "QQQ", 1000, "D", 42});
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
        dm->LoadRecon(1);
        dm->ToggleReconciled(1, 41, 41, true, false, 0);
        dm->ToggleReconciled(2, 41, 41, true, true, 0);
        // Needed before the pass, which works on the table and would not see marks that exist only
        // in the loaded rows.
        dm->ApplyUpdates(QStringLiteral("Reconciliation"));
        dm->PerformReconciliation(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 0, 0, 3, true, true, true, false, 1);
        QCOMPARE(Lines(engine), QStringLiteral("1:R:41,2:D:41,3: :"));
        // Unmarked, the line is the matching's again.
        dm->LoadRecon(1);
        // Loaded again first, because the pass has changed the table since the last load.
        dm->ToggleReconciled(2, 0, 0, false, false, 0);
        dm->ApplyUpdates(QStringLiteral("Reconciliation"));
        m_dbs.Exec(engine, QStringLiteral("update PaymentRecon set RecStatus='D', Booking_LinkNo=41 where IndexNo=2"));
        dm->PerformReconciliation(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 0, 0, 3, true, true, true, false, 1);
        QCOMPARE(Lines(engine), QStringLiteral("1:R:41,2: :,3: :"));
    }

    void bookingLookup_data() { EngineRows(); }
    void bookingLookup()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("lookup"));
        AddBooking(db, {61, "LK1"});
        AddBooking(db, {62, "LK2", 1000, QDate(2026, 3, 10), 2, QDate(2026, 3, 1), 1, "S"});
        // Two lines point at booking 61, the D with index 3 inserted first and the R with index 2
        // after it. The lookup must still give a single row, and it carries index 2.
        AddLine(db, 1, {3, "LK1", 1000, "D", 61});
        AddLine(db, 1, {2, "LK1", 1000, "R", 61});
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
        // A reference to the dataset the module hands out, not a copy; it is checked completely
        // before OpenBookingDataset is called again.
        TClientDataSet &found = *dm->OpenBookingDataset(1, 61, {}, 1);
        QCOMPARE(found.RecordCount(), 1);
        QCOMPARE(found.FieldByName(QStringLiteral("IndexNo"))->AsInteger(), 2);
        QCOMPARE(found.FieldByName(QStringLiteral("Booking_LinkNo"))->AsLargeInt(), qint64(61));
        QCOMPARE(found.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Holiday Inn"));
        // A supplier booking only for the sources that pay those.
        QCOMPARE(dm->OpenBookingDataset(1, 62, {}, 1)->RecordCount(), 0);
        // The same booking with 7 in place of 1 as the last argument brings back no line's index.
        QCOMPARE(dm->OpenBookingDataset(1, 61, {}, 7)->FieldByName(QStringLiteral("IndexNo"))->IsNull(), true);
    }

    void applyPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("bookings");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The void line voids its booking, adds no pay detail and goes.
            QTest::newRow(qPrintable(n + " void line")) << e << 1 << QString() << QString()
                                                        << "71:V:V:Booked No show:1000";
            // "R" and "D" on one booking: one detail of the sum; a "D"
            // alone is not paid.
            QTest::newRow(qPrintable(n + " summed")) << e << 2 << QString() << "71:1500"
                                                     << "71:N:C:Booked:1500,72:N:O:Booked:1000";
            QTest::newRow(qPrintable(n + " single with notes")) << e << 3 << QString() << "71:1200"
                                                                << "71:N:C:Booked Paid:1200";
            // The refused payment leaves the pay detail of 999 from before as the only one and
            // booking 71 as it was.
            QTest::newRow(qPrintable(n + " booking closed before"))
                << e << 4 << "Duplicate Booking Being Closed: 71" << "71:999" << "71:N:O:Booked:1000";
        }
    }
    void applyPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, scenario);
        QFETCH(QString, error);
        QFETCH(QString, details);
        QFETCH(QString, bookings);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("apply"));
        AddBooking(db, {71, "S1"});
        AddBooking(db, {72, "S2"});
        // An unpaid agent share of 12.50 %.
        db.Exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                               "Amount, Rate) values (1, 1, 71, 71, 0, 1250)"));
        qint64 amount = 0;
        switch (scenario) {
        case 1:
            // A void line of amount 0 and the only line, so the payment itself is 0 as well.
            AddLine(db, 1, {1, "S1", 0, "R", 71, {}, 2, {}, "Y", "No show"});
            break;
        case 2:
            // Booking 71 gets one detail of 1000 + 500 = 1500. The 700 on booking 72 hangs on a D
            // without an R beside it and stays unpaid, so the payment amount is 1500 and not 2200.
            AddLine(db, 1, {1, "S1", 1000, "R", 71});
            AddLine(db, 1, {2, "S1", 500, "D", 71});
            AddLine(db, 1, {3, "S2", 700, "D", 72});
            amount = 1500;
            break;
        case 3:
            AddLine(db, 1, {1, "S1", 1200, "R", 71, {}, 2, {}, nullptr, "Paid"});
            amount = 1200;
            break;
        case 4:
            db.Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, Amount, "
                                   "Profile_LinkNo) values (900, 1, 1, 999, 200)"));
            db.Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                   "Booking_LinkNo, Amount, ProfileType_LinkCode) values (900, 1, 900, 71, 71, 999, "
                                   "'V')"));
            AddLine(db, 1, {1, "S1", 1000, "R", 71});
            amount = 1000;
            break;
        }
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
        dm->LoadRecon(1);
        // Stays empty when nothing is raised, so a single comparison covers the rows that succeed
        // as well as the one that fails.
        QString raised;
        try {
            Apply(*dm, amount);
        } catch (const Exception &e) {
            raised = e.Message();
        }
        QCOMPARE(raised, error);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select cast(Booking_LinkNo as varchar(20)) || ':' || "
                                                     "cast(Amount as varchar(20)) from PayDtl order by PayDtlNo")),
                 details);
        // Only scenario 2 spells out both bookings in its row. For the others the first entry is
        // taken and booking 72 is added in its untouched form, so a change to a booking without
        // any line would show up too.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select cast(BookingNo as varchar(20)) || ':' || "
                                                     "ClientPayStatus_LinkCode || ':' || VendorPayStatus_LinkCode || "
                                                     "':' || VendorRemarks || ':' || cast(CommAmt as varchar(20)) "
                                                     "from Booking order by BookingNo")),
                 bookings.split(QLatin1Char(',')).mid(0, scenario == 2 ? 2 : 1).join(QLatin1Char(','))
                     + (scenario == 2 ? QString() : QStringLiteral(",72:N:O:Booked:1000")));
        QString desc, keys;
        dm->BuildExistReconList(desc, keys);
        // A payment that went through removes its reconciliation and the list is empty; a refused
        // one leaves it there to be tried again.
        QCOMPARE(desc.isEmpty(), error.isEmpty());
        // The agent's share follows the paid commission at 12.50 %: 1500 gives 187.5, stored as
        // 188, and 1200 gives exactly 150.
        if (scenario == 2 || scenario == 3)
            QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Amount from AgentBkg")).toLongLong(),
                     scenario == 2 ? qint64(188) : qint64(150));
    }

    // The balance as a vendor voucher beyond 32 bits of cents, numbered past
    // 32 bits too: the voucher's detail points at the voucher invoice made in
    // the same save.
    void voucherForBalance_data() { EngineRows(); }
    void voucherForBalance()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("voucher"));
        AddBooking(db, {71, "S1"});
        AddLine(db, 1, {1, "S1", 1000, "R", 71});
        // Above 2147483647, the largest signed 32-bit value, so a narrowing anywhere on the way
        // would change the amount read back.
        const qint64 voucher = Q_INT64_C(3000000000);
        QString raised;
        {
            TSetupSession s(m_dbs(engine), 1);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
            dm->LoadRecon(1);
            raised = RaisedText([&] {
                // The payment is the matched line's 1000 plus the balance of 3000000000. The
                // balance appears both as the voucher's amount and as a later argument, with
                // 9999999999 as the voucher's number.
                dm->ApplyPayment(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 200, 1, voucher + 1000, 6,
                                 QStringLiteral("77"), QString(), 1, voucher, 1, -1, Q_INT64_C(9999999999), 201,
                                 QString(), voucher, 0,
                                 0, QStringLiteral("Unapplied commission"));
            });
        }
        QCOMPARE(raised, QString());
        // The inner join drops a detail whose invoice does not exist, so seeing both rows proves
        // that the voucher detail points at the new invoice of type V and the commission detail at
        // the one of type S.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select cast(d.Amount as varchar(20)) || ':' || "
                                                     "i.InvoiceType_LinkCode from PayDtl d join Invoice i on "
                                                     "i.InvoiceNo=d.Invoice_LinkNo order by d.Amount")),
                 QStringLiteral("1000:S,3000000000:V"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber from Invoice where InvoiceType_LinkCode='V'")),
                 QStringLiteral("9999999999"));
    }

    // A vendor remarks update the database refuses fails the whole payment:
    // no payment, the bookings and the reconciliation as they were.
    void remarksFailureRollsBack_data() { EngineRows(); }
    void remarksFailureRollsBack()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("refused"));
        AddBooking(db, {71, "S1"});
        AddBooking(db, {72, "S2"});
        AddLine(db, 1, {1, "S1", 1000, "R", 71});
        AddLine(db, 1, {2, "S2", 0, "R", 72, {}, 2, {}, "Y", "REFUSED"});
        QString raised;
        {
            // The inner block ends module and session before the tables are read, so the checks
            // see only what has been committed.
            TSetupSession s(m_dbs(engine), 1);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(s.Connection.get());
            dm->LoadRecon(1);
            raised = RaisedText([&] { Apply(*dm, 1000); });
        }
        // The text is the database's own and differs between engines, so only its presence is
        // checked.
        QVERIFY(!raised.isEmpty());
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Payment")).toInt(), 0);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from PaymentRecon")).toInt(), 2);
        // Both bookings still open with their commission of 1000: neither the payment of 71 nor
        // the voiding of 72 has survived.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode || "
                                                     "cast(CommAmt as varchar(20)) from Booking order by BookingNo")),
                 QStringLiteral("NO1000,NO1000"));
    }
};

// The module is used without any form, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_PegasusNPCRec)
#include "tst_PegasusNPCRec.moc"
