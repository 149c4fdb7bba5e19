/*
 * Adds a few invoices to the report books on each engine, then runs report definitions through the
 * server module and checks rows, messages and the tables it writes. Definition turns a short
 * column list into the JSON the module reads. A TRun bundles one session, one module and the
 * parameters; a test sets the parameters first and then calls Data for a dataset or
 * DirectExportReport for text. The engine databases are shared by the tests, so those that write
 * to a table empty it first or compare counts before and after.
 */
#include "support/ReportFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "salesreports/server/TdmServerReportGenerator.h"

#include <QtTest>

// User-defined reports run on each engine over the report books: folded
// groups, the profile cross-reference, full card numbers with and without
// the rights, and the direct export.
//
// Added to the books: invoice 1234 of Baker (10 Apr 2024) with two bookings
// of Sky Air (airline 1), 150.00 over JFKLAXJFK and 50.00 over blanks, and
// invoice 1235 of Acme (same day) with a booking of 1.00 whose vendor is
// Acme itself. Of Delta's two bookings of 5 Mar, one was paid by card
// 4111 1111 1111 1111.
class tst_ReportGenerator : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Filled by position as field, level, calculation, sort, caption: {14, 1, 1, 1} is field 14 on
    // level 1 with Calculation 1 and Sort 1. Calculation comes before Sort here, unlike the struct
    // of the same name in tst_ReportDefinition.cpp.
    struct TCol {
        int Field;
        int Level = 0;
        int Calc = 0;
        int Sort = 0;
        QString Caption = {};
    };

    // IndexNo follows the order of the list, and the tests rely on it when they read the results
    // as L1C1, L1C2 and so on.
    static QString Definition(const QList<TCol> &Cols)
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        TClientDataSet &c = r.ReportColumnsCDS();
        int index = 0;
        for (const TCol &col : Cols) {
            c.Append();
            c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(col.Field);
            c.FieldByName(QStringLiteral("Level"))->SetAsInteger(col.Level);
            c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(index++);
            c.FieldByName(QStringLiteral("Calculation"))->SetAsInteger(col.Calc);
            c.FieldByName(QStringLiteral("Sort"))->SetAsInteger(col.Sort);
            c.FieldByName(QStringLiteral("Caption"))->SetAsString(col.Caption);
            c.Post();
        }
        return r.SaveReportAsJSON();
    }

    // Db is declared before M, so the module is destroyed first, while its session still exists.
    struct TRun {
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerReportGenerator M;
        TParams P;
        // CardRights switches both card permissions together; there is no case with only one of
        // them.
        TRun(TReportFixture &Books, TSqlEngine E, bool CardRights = false)
        {
            // The counter gives a new alias to each run, so permissions set on one session are not
            // carried into the next under the same name.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("RG%1").arg(++aliasNo), TReportFixture::Agency);
            Db->KDVUserPermissions().EnableViewFullCCNo = CardRights;
            Db->KDVUserPermissions().EnableCCReportGenerator = CardRights;
            M.SetDatabaseDM(Db.get());
        }
        // The parameter type follows the variant's: bool, date and int have their own, and
        // anything else is sent as a string. A literal such as 0 therefore goes as an integer.
        void Set(const QString &Name, const QVariant &Value)
        {
            P.CreateParam(Value.metaType().id() == QMetaType::Bool ? ftBoolean
                              : Value.metaType().id() == QMetaType::QDate ? ftDate
                              : Value.metaType().id() == QMetaType::Int   ? ftInteger
                                                                          : ftString,
                          Name, ptInput)
                .SetValue(Value);
        }
        // Issue dates of one day.
        void Day(const QDate &D)
        {
            // Both ends are the same day and its invoices are still found, so the range includes
            // its limits.
            Set(QStringLiteral("DateRangeType"), 0);
            Set(QStringLiteral("FromDate"), D);
            Set(QStringLiteral("ToDate"), D);
        }
        // The dataset comes back by reference from the module, so callers keep the run alive while
        // they read it.
        TClientDataSet &Data(const QString &Def)
        {
            Set(QStringLiteral("ReportDef"), Def);
            return M.GetData(&P);
        }
    };

    // Joins values with commas and rows with bars, and puts a nested dataset in brackets with
    // semicolons, as in "Baker, Anna[5000;15000]". Values are not quoted, so a comma inside a name
    // looks like a separator.
    static QString Rows(TClientDataSet &Ds, const QStringList &Names, const char *Nested = nullptr,
                        const QStringList &NestedNames = {})
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList v;
            for (const QString &n : Names)
                v << Ds.FieldByName(n)->AsString();
            QString row = v.join(QLatin1Char(','));
            if (Nested) {
                // The cast is unchecked: Nested must name a dataset field.
                TClientDataSet &inner = *static_cast<TDataSetField *>(Ds.FieldByName(QLatin1String(Nested)))->NestedDataSet();
                // The inner call gets no nested name, so it goes one level deep. Its bars become
                // semicolons to keep inner rows apart from outer ones.
                row += QLatin1Char('[') + Rows(inner, NestedNames).replace(QLatin1Char('|'), QLatin1Char(';')) + QLatin1Char(']');
            }
            rows << row;
        }
        // Puts the cursor back on the first row for a caller that reads on.
        Ds.First();
        return rows.join(QLatin1Char('|'));
    }

    // The day of the two added invoices; the expected rows show that the books hold no other
    // bookings for it.
    static const inline QDate kDay{2024, 4, 10};

private slots:
    void initTestCase()
    {
        GlobalConsts::InitTranslatedConstants();
        m_books.Create(QStringLiteral("rptgen"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // This session is needed below to encrypt the card number.
            auto db = m_books.Dbs(e).NewSession(QStringLiteral("RGINIT%1").arg(int(e)), TReportFixture::Agency);
            auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_books.Dbs.Exec(e, Sql, P); };
            // Profile 201 is the vendor of invoice 1234's bookings, and this number is what the
            // export later prints as 001.
            exec(QStringLiteral("update Profile set AirlineNo=1 where ProfileNo=201"));
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values "
                                "(5101, 1, 102, 1234, 2, '2024-04-10', 'S', 'O')"));
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values "
                                "(5102, 1, 101, 1235, 1, '2024-04-10', 'S', 'O')"));
            // The values are booking, agency, invoice, vendor, fare and itinerary. Fares are in
            // hundredths, so 15000 is 150.00. In the last one vendor 101 is also the invoice's
            // client.
            const char *bookings[] = {"(51011, 1, 5101, 201, 15000, 'JFKLAXJFK')", "(51012, 1, 5101, 201, 5000, '   ')",
                                      "(51021, 1, 5102, 101, 100, 'YYZ')"};
            // The closing bracket is cut off so that the values common to all three bookings can
            // be appended.
            for (const char *b : bookings)
                exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TotalFare, "
                                    "Itinerary, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                    "VendorPayStatus_LinkCode, ClientPaidByCC) values ")
                     + QLatin1String(b).chopped(1) + QStringLiteral(", 0, 'S', 'O', 'O', 'N')"));
            // The masked and the encrypted number are stored side by side; which of them a report
            // shows is what cardNumbers tests.
            exec(QStringLiteral("update Payment set CkCCNo='41XXXXXXXXXX1111', CkCCNoEncrypt=:E where PaymentNo=8001"),
                 {{"E", db->EncryptParam(QStringLiteral("4111 1111 1111 1111"))}});
        }
    }

    void folds_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("topX");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            // Without a calculation the rows are not folded, so there is one for each booking.
            QTest::newRow(en + "detail rows in query order")
                << e << Definition({{1134}, {14}}) << QStringLiteral("51011,15000|51012,5000|51021,100") << 0;
            // Field 5 brings the client's number along as a second column. Baker's fares fold to
            // 15000 + 5000 = 20000.
            QTest::newRow(en + "sum per client")
                << e << Definition({{5}, {14, 0, 1}}) << QStringLiteral("Acme Travel,101,100|\"Baker, Anna\",102,20000") << 0;
            // The total is 20100, so Baker has 20000 / 20100 = 0.995 and Acme 100 / 20100 = 0.005.
            // Sort 2 on the name puts Baker first.
            QTest::newRow(en + "percent of total, sorted descending")
                << e << Definition({{5, 0, 0, 2}, {14, 0, 7}}) << QStringLiteral("\"Baker, Anna\",102,0.995|Acme Travel,101,0.005")
                << 0;
            // Baker has two bookings, so Calculation 4 gives 20000 / 2 = 10000.
            QTest::newRow(en + "count of bookings and average fare")
                << e << Definition({{5}, {199}, {14, 0, 4}})
                << QStringLiteral("Acme Travel,101,1,100|\"Baker, Anna\",102,2,10000") << 0;
            // Sorted downwards the fares are 15000, 5000 and 100; a limit of 2 drops the last. A
            // cut made before sorting would not be certain to keep the largest.
            QTest::newRow(en + "TopX keeps the first in the sorted order")
                << e << Definition({{14, 0, 0, 2}, {1134}}) << QStringLiteral("15000,51011|5000,51012") << 2;
        }
    }

    void folds()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, def);
        QFETCH(QString, expected);
        QFETCH(int, topX);
        TRun run(m_books, engine);
        run.Day(kDay);
        // Zero means that the parameter is not sent at all, which differs from sending a limit of
        // 0.
        if (topX > 0)
            run.Set(QStringLiteral("TopX"), topX);
        TClientDataSet &ds = run.Data(def);
        // The names come from the dataset itself, so a column too many or too few changes the text
        // and fails the test.
        QStringList names;
        for (int i = 0; i < ds.FieldCount(); ++i)
            names << ds.Fields(i)->FieldName();
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList v;
            for (const QString &n : names) {
                const QString s = ds.FieldByName(n)->AsString();
                // Quoted because "Baker, Anna" would otherwise look like two columns.
                v << (s.contains(QLatin1Char(',')) ? QLatin1Char('"') + s + QLatin1Char('"') : s);
            }
            rows << v.join(QLatin1Char(','));
        }
        QCOMPARE(rows.join(QLatin1Char('|')), expected);
    }

    void twoLevels_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }

    void twoLevels()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine);
        run.Day(kDay);
        // Level 1 in the definition is the nested dataset Level2 in the result. Baker's bookings
        // stay separate rows inside it, in ascending order of fare.
        TClientDataSet &ds = run.Data(Definition({{5}, {14, 1, 1, 1}}));
        QCOMPARE(Rows(ds, {QStringLiteral("L1C1")}, "Level2", {QStringLiteral("L2C1")}),
                 QStringLiteral("Acme Travel[100]|Baker, Anna[5000;15000]"));
    }

    void statementHeaders_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            QTest::newRow(en + "client header") << e << 1 << QStringLiteral("101:ACME|102:BAKER");
            // Acme appears among the vendors because it is the vendor on its own invoice.
            QTest::newRow(en + "vendor header") << e << 2 << QStringLiteral("101:ACME|201:SKY");
        }
    }

    // The profile's header columns come with each row, named by their catalogue names.
    void statementHeaders()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        run.Day(kDay);
        run.Set(QStringLiteral("HeaderFormat"), format);
        // The first column has to suit the header: field 5 for the client, field 12 for the
        // vendor.
        TClientDataSet &ds = run.Data(Definition({{format == 1 ? 5 : 12}, {14, 0, 1}}));
        const QString no = format == 1 ? QStringLiteral("ClientNo") : QStringLiteral("VendorNo");
        const QString id = format == 1 ? QStringLiteral("ClientID") : QStringLiteral("VendorID");
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.FieldByName(no)->AsString() + QLatin1Char(':') + ds.FieldByName(id)->AsString();
        // Sorted here because the order of the rows is not what this test is about.
        rows.sort();
        QCOMPARE(rows.join(QLatin1Char('|')), expected);
        // The first letter decides what to expect: Client names only with format 1, Vendor names
        // only with format 2.
        for (const char *name : {"ClientFirst", "ClientLast", "VendorFirst"})
            QCOMPARE(bool(ds.FindField(QLatin1String(name))), format == 1 ? name[0] == 'C' : name[0] == 'V');
    }

    void refusesBeforeTheQuery_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            // Level 1 in the definition is the report's second level, so a first level is missing
            // here.
            QTest::newRow(en + "level two only") << e << Definition({{14, 1}}) << QStringLiteral("Report Has No Level 1 Columns");
            // Field 1160 is an error when a report runs, although the reader of binary files drops
            // the same number without a word.
            QTest::newRow(en + "field past the catalogue") << e << Definition({{5}, {1160}})
                                                           << QStringLiteral("Invalid Report Field: 1160");
            QTest::newRow(en + "field 0") << e << Definition({{0}}) << QStringLiteral("Invalid Report Field: 0");
        }
    }

    void refusesBeforeTheQuery()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, def);
        QFETCH(QString, message);
        TRun run(m_books, engine);
        run.Day(kDay);
        try {
            run.Data(def);
            QFAIL("ran");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
        // An empty LastSQL shows that the refusal came before a statement was issued.
        QVERIFY(run.M.LastSQL().isEmpty());
    }

    void crossReference_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }

    void crossReference()
    {
        QFETCH(TSqlEngine, engine);
        // The list belongs to a login and an agency, so the rows planted below must carry the name
        // the session reports.
        const QString login = m_books.Dbs(engine).NewSession(QStringLiteral("RGX"), 1)->AppUserName();
        m_books.Dbs.Exec(engine, QStringLiteral("delete from ProfileCrossRef"));
        // Two old entries for profile 104, one in agency 1 and one in agency 2. The run belongs to
        // agency 1 and may replace only the first.
        m_books.Dbs.Exec(engine, QStringLiteral("insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, "
                                                "LoginName, Agency_LinkNo) values (104, 'I', :L, 1)"),
                         {{"L", login}});
        m_books.Dbs.Exec(engine, QStringLiteral("insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, "
                                                "LoginName, Agency_LinkNo) values (104, 'I', :L, 2)"),
                         {{"L", login}});
        {
            // Acme is client and vendor at once: the second row is skipped.
            TRun run(m_books, engine);
            run.Day(kDay);
            run.Set(QStringLiteral("GenXRef"), 3);
            TClientDataSet &ds = run.Data(Definition({{5, 0, 0, 2}, {14, 0, 1}}));
            // Sort 2 on the first column leaves the dataset on this index, and the rows must
            // follow it downwards.
            QCOMPARE(ds.IndexName(), QStringLiteral("Level1Index"));
            QCOMPARE(Rows(ds, {QStringLiteral("L1C1")}), QStringLiteral("Baker, Anna|Acme Travel"));
        }
        // Profile 101 appears once, as client; its vendor row is the one skipped. The entry of
        // agency 2 is untouched.
        QCOMPARE(m_books.Dbs.Texts(engine, QStringLiteral("select Agency_LinkNo || ':' || Profile_LinkNo || ProfileType_LinkCode "
                                                          "from ProfileCrossRef order by 1")),
                 QStringLiteral("1:101I,1:102I,1:201V,2:104I"));
        {
            // No rows: the earlier list stays.
            TRun run(m_books, engine);
            // No invoice has this date, so the report is empty.
            run.Day(QDate(2030, 1, 1));
            run.Set(QStringLiteral("GenXRef"), 1);
            QVERIFY(run.Data(Definition({{5}, {14, 0, 1}})).IsEmpty());
        }
        // Still the four rows from the first run: an empty result must not clear the list.
        QCOMPARE(m_books.Dbs.Value(engine, QStringLiteral("select count(*) from ProfileCrossRef")).toInt(), 4);
    }

    // The same rows serve here, one per engine.
    void crossReferenceFailureRollsBack_data() { crossReference_data(); }

    // A refused row other than a duplicate undoes the whole list.
    void crossReferenceFailureRollsBack()
    {
        QFETCH(TSqlEngine, engine);
        const bool pg = engine == TSqlEngine::PostgreSQL;
        const QString login = m_books.Dbs(engine).NewSession(QStringLiteral("RGF"), 1)->AppUserName();
        m_books.Dbs.Exec(engine, QStringLiteral("delete from ProfileCrossRef"));
        m_books.Dbs.Exec(engine, QStringLiteral("insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, "
                                                "LoginName, Agency_LinkNo) values (104, 'I', :L, 1)"),
                         {{"L", login}});
        // The trigger refuses only profile 102, so the list fails on one row while Acme's 101
        // would be accepted. One engine needs a function behind the trigger, the other a named
        // exception.
        if (pg) {
            m_books.Dbs.Exec(engine, QStringLiteral("create function XRefRefuse() returns trigger as $$ begin "
                                                    "if new.Profile_LinkNo = 102 then raise exception 'No cross reference'; "
                                                    "end if; return new; end $$ language plpgsql"));
            m_books.Dbs.Exec(engine, QStringLiteral("create trigger XRefRefuse before insert on ProfileCrossRef "
                                                    "for each row execute function XRefRefuse()"));
        } else {
            m_books.Dbs.Exec(engine, QStringLiteral("create exception E_XRefRefuse 'No cross reference'"));
            m_books.Dbs.Exec(engine, QStringLiteral("create trigger XRefRefuse for ProfileCrossRef before insert as "
                                                    "begin if (new.Profile_LinkNo = 102) then exception E_XRefRefuse; end"));
        }
        QString raised;
        {
            // The inner block ends the session before the trigger is dropped.
            TRun run(m_books, engine);
            run.Day(kDay);
            run.Set(QStringLiteral("GenXRef"), 1);
            try {
                run.Data(Definition({{5}, {14, 0, 1}}));
            } catch (const Exception &e) {
                raised = e.Message();
            }
        }
        // Dropped before the checks, because a failed check leaves the function at once and the
        // trigger would stay for later tests. The trigger goes before the function or exception it
        // depends on.
        if (pg) {
            m_books.Dbs.Exec(engine, QStringLiteral("drop trigger XRefRefuse on ProfileCrossRef"));
            m_books.Dbs.Exec(engine, QStringLiteral("drop function XRefRefuse()"));
        } else {
            m_books.Dbs.Exec(engine, QStringLiteral("drop trigger XRefRefuse"));
            m_books.Dbs.Exec(engine, QStringLiteral("drop exception E_XRefRefuse"));
        }
        QVERIFY2(raised.contains(QStringLiteral("No cross reference")), qPrintable(raised));
        // The old entry 104 is back, so removing the earlier list was undone together with the
        // inserts.
        QCOMPARE(m_books.Dbs.Texts(engine, QStringLiteral("select Profile_LinkNo from ProfileCrossRef")), QStringLiteral("104"));
    }

    void cancelStopsTheQuery_data() { crossReference_data(); }

    void cancelStopsTheQuery()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine);
        run.Day(kDay);
        QStringList asked;
        // Asks for a cancel at the first report of progress and keeps the messages in order.
        run.M.SetLocalQueryStatusCallback([&](const QString &Msg, int, bool &Cancel) {
            asked << Msg;
            Cancel = true;
        });
        try {
            run.Data(Definition({{5}, {14, 0, 1}}));
            QFAIL("ran");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Cancel Query"));
        }
        // value(0) gives an empty string if nothing was asked, so the comparison fails cleanly
        // instead of reading past the list.
        QCOMPARE(asked.value(0), QStringLiteral("Running Query"));
        // The module may leave the dataset closed or open; what matters is that it holds no rows.
        QVERIFY(!run.M.MainCDSQuery().Active() || run.M.MainCDSQuery().IsEmpty());
    }

    void cardNumbers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("rights");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("logged");
        // Delta's two bookings are on this day, one paid by card and one not, so the first row has
        // an empty card number.
        const QDate paid(2024, 3, 5);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            // The stored number has blanks between its groups and the report shows it without
            // them. One look at the report adds one log entry.
            QTest::newRow(en + "both rights: deciphered")
                << e << true << true << QStringLiteral(",5000|4111111111111111,3000") << paid << 1;
            // Asking without the rights ends in an error and not in masked numbers, and nothing is
            // logged.
            QTest::newRow(en + "without the rights")
                << e << false << true << QStringLiteral("Access Denied, User Permission Setting") << paid << 0;
            // Having the rights is not enough: unless full numbers are asked for, the mask is
            // shown and no entry is written.
            QTest::newRow(en + "not asked: masked")
                << e << true << false << QStringLiteral(",5000|41XXXXXXXXXX1111,3000") << paid << 0;
            QTest::newRow(en + "no rows: nothing logged") << e << true << true << QString() << QDate(2030, 1, 1) << 0;
        }
    }

    void cardNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, rights);
        QFETCH(bool, asked);
        QFETCH(QString, expected);
        QFETCH(QDate, day);
        QFETCH(int, logged);
        // The log keeps growing from one data row to the next, so only the difference across the
        // run is compared.
        const auto count = [&] {
            return m_books.Dbs.Value(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field' "
                                                           "and TableName='Report'")).toInt();
        };
        const int before = count();
        TRun run(m_books, engine, rights);
        run.Day(day);
        run.Set(QStringLiteral("HasFullCCData"), asked);
        QString got;
        try {
            // Sort 1 on the card number puts the booking without a card first.
            got = Rows(run.Data(Definition({{186, 0, 0, 1}, {14, 0, 1}})), {QStringLiteral("L1C1"), QStringLiteral("L1C2")});
        } catch (const Exception &e) {
            got = e.Message();
        }
        QCOMPARE(got, expected);
        QCOMPARE(count() - before, logged);
    }

    void directExport_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            // Fares are written as 50.00 where the dataset holds 5000, and the last line also ends
            // in CR LF.
            QTest::newRow(en + "tab") << e << Definition({{1}, {14}}) << QStringLiteral("\t") << kDay
                                      << QStringLiteral("Invoice Number\tTotal Fare\r\n1234\t50.00\r\n1234\t150.00\r\n1235\t1.00\r\n");
            // With a comma, headings and numbers are quoted too, and Inv "No" becomes "Inv
            // ""No""". The client's number, which folds() sees next to the name, is not exported.
            QTest::newRow(en + "comma quotes, quotes doubled")
                << e << Definition({{1, 0, 0, 0, QStringLiteral("Inv \"No\"")}, {5}}) << QStringLiteral(",") << kDay
                << QStringLiteral("\"Inv \"\"No\"\"\",\"Client Name\"\r\n\"1234\",\"Baker, Anna\"\r\n\"1234\",\"Baker, Anna\"\r\n"
                                  "\"1235\",\"Acme Travel\"\r\n");
            // The mark at the start of ">Amount" is left out of the heading. JFKLAXJFK is split
            // into groups of three, a blank itinerary gives an empty value, airline 1 is padded to
            // 001, and a vendor without an airline gives nothing.
            QTest::newRow(en + "itinerary, airline, marked caption")
                << e << Definition({{1134}, {9}, {187}, {14, 0, 0, 0, QStringLiteral(">Amount")}}) << QStringLiteral("\t") << kDay
                << QStringLiteral("Booking Rec No\tItinerary\tAirline No\tAmount\r\n51011\tJFK/LAX/JFK\t001\t150.00\r\n"
                                  "51012\t\t001\t50.00\r\n51021\tYYZ\t\t1.00\r\n");
            // The code S is stored in both columns, yet it reads Sale for the invoice type and
            // Supplier for the submission, so the word depends on the field.
            QTest::newRow(en + "codes as words")
                << e << Definition({{1134}, {215}, {7}}) << QStringLiteral("\t") << kDay
                << QStringLiteral("Booking Rec No\tInvoice Type\tSubmit To\r\n51011\tSale\tSupplier\r\n51012\tSale\tSupplier\r\n"
                                  "51021\tSale\tSupplier\r\n");
            // The bookings have no such number, so their lines begin with the tab.
            QTest::newRow(en + "settlement-plan number headed for the session")
                << e << Definition({{200}, {1134}}) << QStringLiteral("\t") << kDay
                << QStringLiteral("ARC No\tBooking Rec No\r\n\t51011\r\n\t51012\r\n\t51021\r\n");
            QTest::newRow(en + "no rows, no heading") << e << Definition({{1}, {14}}) << QStringLiteral("\t")
                                                      << QDate(2030, 1, 1) << QString();
        }
    }

    void directExport()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, def);
        QFETCH(QString, delimiter);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        run.Day(day);
        // The export is called on the module directly, so the definition that Data would add is
        // set here.
        run.Set(QStringLiteral("ReportDef"), def);
        // The starting text shows that the export clears its output even when there are no rows;
        // otherwise "unset" would remain.
        QString out = QStringLiteral("unset");
        run.M.DirectExportReport(run.P, out, delimiter);
        QCOMPARE(out, expected);
    }

    void cleanupTestCase() { m_books.Dbs.Clear(); }
};

QTEST_GUILESS_MAIN(tst_ReportGenerator)
#include "tst_ReportGenerator.moc"
