/*
 * Feeds report parameters to a fresh TdmServerReportGeneratorQuery, takes the SQL that GetQuerySQL
 * builds from them, and checks its text, the rows it reads or the message it raises. Such a test
 * makes a TRun, which opens a session of its own and passes the parameters through JSON; Rows then
 * runs the text in the same module. The books in m_books are filled once in initTestCase and
 * shared, so the expected row counts and booking numbers depend on those inserts, and a test that
 * adds rows has to take them out again. An engine column in the data repeats a case on each
 * database engine.
 */
#include "support/ModuleQueryRows.h"
#include "support/ReportFixture.h"
#include "ReportCriteriaCases.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/json/JSONValue.h"
#include "salesreports/catalog/ERepGenFieldError.h"
#include "salesreports/catalog/RepGenFields.h"
#include "foundation/translation/TranslationManager.h"
#include "salesreports/server/RepGenFieldCaptions.h"
#include "salesreports/server/TdmServerReportGeneratorQuery.h"

#include <QtTest>

// The statement of a user-defined report from catalogue fields and criteria:
// its exact text on each engine, that the text runs there over the report
// books, that no criterion value ever becomes part of the text, and the card
// number criterion that deciphers on the server.
//
// Cards: payment 8001 (paying booking 40012) holds 4111 1111 1111 1111 and
// payment 8002 (paying booking 20011) 4199 9999 9999 1111; both show the
// masked "41-XXXX-1111".
class tst_ReportGeneratorQuery : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // One query module with its own session, ready for GetQuerySQL. M is declared after Db and so
    // is destroyed before it; the session therefore outlives the module that was given its raw
    // pointer.
    struct TRun
    {
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerReportGeneratorQuery M;
        // The type of each sent parameter follows from its QVariant: a QString goes as ftString, a
        // QDate as ftDate, a bool as ftBoolean and anything else as ftInteger. So {"ClientNo",
        // 101} is sent as an integer and {"IncVouchers", true} as a boolean, while a double would
        // also be declared an integer.
        TRun(TReportFixture &Books, TSqlEngine E, const QVariantMap &Params)
        {
            // The counter is static and runs on through the whole process, giving RGQ1, RGQ2 and
            // so on. Tests that hold two runs at once, such as injection, thus open their sessions
            // under different aliases.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("RGQ%1").arg(++aliasNo), TReportFixture::Agency);
            M.SetDatabaseDM(Db.get());
            M.CreateMainDataset();
            // Comes before the sent values are written into the same parameter list; a reset after
            // JSONObjectToParams would undo the criteria of the test.
            M.ParamDefs().ResetValues(true);
            // As the transport carries them: the parameter list to JSON and back.
            TParams sent;
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                sent.CreateParam(it.value().metaType().id() == QMetaType::QString ? ftString
                                 : it.value().metaType().id() == QMetaType::QDate ? ftDate
                                 : it.value().metaType().id() == QMetaType::Bool ? ftBoolean
                                                                                 : ftInteger,
                                 it.key(), ptInput)
                    .SetValue(it.value());
            const auto json = TDatasetJSONConverter::ParamsToJSON(sent);
            QVERIFY(json.has_value());
            TDatasetJSONConverter::JSONObjectToParams(*json, M.ParamDefs().Params, &M.ParamDefs());
        }
        // The first column of each row the statement reads, sorted.
        QStringList Rows(const QString &Sql)
        {
            // Trimming takes off the blanks that the invoice number is padded with, so results
            // compare by the number itself. Only column 0 is read, so the field a test wants to
            // check has to stand first in its FieldList.
            return ModuleQueryRows(M, Sql, [](TQueryResultDataSet &R) { return R.Fields(0)->AsString().trimmed(); });
        }
    };

    // The number is right-aligned to eleven places: one of five characters gets 11-5=6 blanks in
    // front. The closing line break is part of the expected text, since statement compares it
    // character by character.
    static inline const QString kInvoiceNumber =
        QStringLiteral("Select f_mid('           ', 0, 11-strlen(calcinvoicenumber))||calcinvoicenumber As L1C1\r\n");
    // An inner join, which drops an invoice without a booking. The case that has to keep such
    // invoices spells out its own LEFT Join instead of using this constant.
    static inline const QString kBooking = QStringLiteral(" From Invoice I Join Booking B On B.Invoice_LinkNo=I.InvoiceNo \r\n");
    static inline const QString kNoVouchers = QStringLiteral("I.InvoiceType_LinkCode<>'V'");
    // Closes each Where clause expected in statement_data. None of the cases written out here
    // passes AgencyNo among its criteria, so the value does not come from them.
    static inline const QString kAgency = QStringLiteral("I.Agency_LinkNo=:AgencyNo");

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("rgquery"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = m_books.Dbs(e).NewSession(QStringLiteral("RGQINIT%1").arg(int(e)), TReportFixture::Agency);
            auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_books.Dbs.Exec(e, Sql, P); };
            // The plain column gets only the mask, and the whole number goes in enciphered by a
            // session of the same engine. The two cards are stored with different separators,
            // blanks here and dashes in the next update, so cardNumber also shows that the way a
            // number was written does not matter.
            exec(QStringLiteral("update Payment set CkCCNo='41-XXXX-1111', CkCCNoEncrypt=:E where PaymentNo=8001"),
                 {{"E", db->EncryptParam(QStringLiteral("4111 1111 1111 1111"))}});
            exec(QStringLiteral("update Payment set CkCCNo='41-XXXX-1111', CkCCNoEncrypt=:E where PaymentNo=8002"),
                 {{"E", db->EncryptParam(QStringLiteral("4199-9999-9999-1111"))}});
            // This detail row links payment 8002 to booking 20011, which is the booking that
            // cardNumber expects for the second card.
            exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                "Booking_LinkNo, ProfileType_LinkCode, Amount) values (20, 1, 8002, 2001, 20011, 'C', 100)"));
            // Two three-letter codes without a separator. Only JFK gets a row in city below, so
            // cityNames meets one code with a name and one without.
            exec(QStringLiteral("update Booking set Itinerary='JFKLAX' where BookingNo=40012"));
            exec(QStringLiteral("insert into city (cityNo, city, cityName, Agency_LinkNo) values (1, 'JFK', 'New York', 1)"));
            // Credit Only's tickets: 1111111111 (1 Mar) refunded on 5 Mar,
            // 2222222222 (2 Mar) kept; confirmation CONF1 of Hotel Rex sold on
            // 2 Mar and again on 6 Mar.
            for (const char *inv : {"(7001, 1, 103, 97001, 1, '2024-03-01', 'S', 'O')",
                                    "(7002, 1, 103, 97002, 1, '2024-03-05', 'R', 'O')",
                                    "(7003, 1, 103, 97003, 1, '2024-03-02', 'S', 'O')",
                                    "(7004, 1, 103, 97004, 1, '2024-03-06', 'S', 'O')"})
                exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                                    "Branch_LinkNo, IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values ") +
                     QString::fromLatin1(inv));
            // The closing bracket of each tuple is cut off by chopped(1), so that the column
            // values shared by the five bookings can follow. The refund 70021 has no starting
            // ticket and names 1111111111 as its original ticket, which ties it to the sale 70011.
            // Bookings 70032 and 70041 are tied by the same vendor and confirmation number.
            for (const char *bk : {"(70011, 7001, 201, 'A', '1111111111', null, 1, null)",
                                   "(70021, 7002, 201, 'A', null, '1111111111', 3, null)",
                                   "(70031, 7003, 201, 'A', '2222222222', null, 1, null)",
                                   "(70032, 7003, 202, 'S', null, null, null, 'conf1')",
                                   "(70041, 7004, 202, 'S', null, null, null, 'conf1')"})
                exec(QStringLiteral("insert into Booking (BookingNo, Invoice_LinkNo, Vendor_LinkNo, SubmitTo_LinkCode, "
                                    "StartingTicketNo, OrigTicketNo, TicketType_LinkNo, ConfirmNo, Agency_LinkNo, "
                                    "TotalFare, RemitAmount, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                                    "ClientPaidByCC, PassengerName) values ") +
                     QString::fromLatin1(bk).chopped(1) + QStringLiteral(", 1, 1000, 0, 'O', 'O', 'N', 'X')"));
        }
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // Each row gives the criteria, the whole expected text and the number of rows it reads from
    // the shared books. The order of joins and conditions counts, so a change in the order in
    // which the module adds them shows up here even when the result stays the same.
    void statement_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        // The subselect picks the lowest agentbkgno among a booking's inside-agent rows, so at
        // most one agent row joins and a booking is not repeated. The agent case therefore still
        // reads the 17 rows of the plain statement.
        const QString agentJoins = QStringLiteral(
            "Left Join AgentBkg AI On ai.agentbkgno = (select min(agentbkgno+0) from agentbkg where "
            "booking_linkno=b.bookingno and agentstatus_linkcode='I') \r\n"
            "Left Join Profile AIP On AI.Agent_LinkNo=AIP.ProfileNo \r\n");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            // The expected text depends on the engine in one place, the word Lateral before
            // CityCodesToNames.
            const bool pg = e == TSqlEngine::PostgreSQL;
            const QString plain = kInvoiceNumber + kBooking + "\r\nWhere " + kNoVouchers + " AND " + kAgency;
            QTest::newRow(en + "no criteria") << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}} << plain << 17;
            // The range type alone changes nothing: without FromDate and ToDate the text is the
            // one for no criteria. The same type with dates is run in runs_data.
            QTest::newRow(en + "range type 3 without dates is one select")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"DateRangeType", 3}} << plain << 17;
            QTest::newRow(en + "agent: agent row, then its profile, both outer")
                << e << QVariantMap{{"FieldList", "Agent:L1C1"}}
                << "Select AIP.InterfaceID As L1C1\r\n" + kBooking + agentJoins + "\r\nWhere " + kNoVouchers +
                       " AND " + kAgency
                << 17;
            // ClientType is given as well but leaves no trace in the text, neither as a condition
            // nor as a join to the client's profile.
            QTest::newRow(en + "client number wins over client type")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"ClientNo", 101}, {"ClientType", 1}}
                << kInvoiceNumber + kBooking + "\r\nWhere " + kNoVouchers + " AND I.Client_LinkNo=:ClientNo AND " +
                       kAgency
                << 6;
            // IncVouchers is set, yet the vendor number brings back both the voucher condition and
            // the inner join to the booking.
            QTest::newRow(en + "vendor number leaves vouchers out")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"VendorNo", 202}, {"IncVouchers", true}}
                << kInvoiceNumber + kBooking + "\r\nWhere " + kNoVouchers + " AND B.Vendor_LinkNo=:VendorNo AND " +
                       kAgency
                << 8;
            // The voucher condition goes and the booking join turns outer together. With the inner
            // join an invoice that has no booking would still be lost; here the count rises from
            // 17 to 18.
            QTest::newRow(en + "vouchers included: booking outer")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"IncVouchers", true}}
                << kInvoiceNumber + " From Invoice I LEFT Join Booking B On B.Invoice_LinkNo=I.InvoiceNo \r\n\r\nWhere " +
                       kAgency
                << 18;
            // The condition on CP.DepartCity can hold only where a city pair exists, so outer
            // joins would gain nothing even with vouchers included. The voucher condition is
            // absent all the same, unlike in the vendor number case.
            QTest::newRow(en + "origin keeps the booking and city pair inner")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"Origin", "JFK"}, {"IncVouchers", true}}
                << kInvoiceNumber + kBooking + "Join CityPair CP On CP.Booking_LinkNo=B.BookingNo\r\n\r\n" +
                       "Where CP.DepartCity = :Origin AND " + kAgency
                << 0;
            // The UDID number becomes part of the text, in the alias U150 and in the join
            // condition, while the value is bound. The number is therefore held to a range, which
            // refusals_data tests with 1000.
            QTest::newRow(en + "udid 150 equal, bound")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"UDIDSelNo", 150}, {"UDIDCond", 1},
                                    {"UDIDValue", "abc"}}
                << kInvoiceNumber + kBooking +
                       "Left Join UDIDS U150 on U150.Booking_LinkNo=B.BookingNo and U150.UDIDNo=150 \r\n\r\nWhere " +
                       kNoVouchers + " AND Upper(U150.UDID) = Upper(:UDIDValue) AND " + kAgency
                << 0;
            // The list "a,b" is split into one parameter per item, named after the criterion in
            // capitals and numbered from 1, so the text depends on how many items there are but
            // not on what they say.
            QTest::newRow(en + "udid in-list bound")
                << e << QVariantMap{{"FieldList", "InvoiceNumber:L1C1"}, {"UDIDSelNo", 7}, {"UDIDCond", 7},
                                    {"UDIDValue", "a,b"}}
                << kInvoiceNumber + kBooking +
                       "Left Join UDIDS U7 on U7.Booking_LinkNo=B.BookingNo and U7.UDIDNo=7 \r\n\r\nWhere " +
                       kNoVouchers + " AND Upper(U7.UDID) in (:UDIDVALUE_IN_1,:UDIDVALUE_IN_2) AND " + kAgency
                << 0;
            // A list of one item gives an equals sign and a plain _LV parameter, as
            // InvoiceTypeList "S" does; two items, as in TicketTypeList "1,2", give an in-list
            // with _LV_1 and _LV_2. The list conditions come ahead of the voucher and client
            // conditions.
            QTest::newRow(en + "city names beside the booking")
                << e << QVariantMap{{"FieldList", "CityNames:L1C1"}, {"ClientNo", 101}, {"TicketTypeList", "1,2"},
                                    {"InvoiceTypeList", "S"}}
                << "Select CityN.CityNames As L1C1\r\n" + kBooking +
                       (pg ? "Left Join Lateral CityCodesToNames(B.Itinerary) CityN On 1=1\r\n"
                           : "Left Join CityCodesToNames(B.Itinerary) CityN On 1=1\r\n") +
                       "\r\nWhere I.InvoiceType_LinkCode=:INVOICETYPELIST_LV AND B.TicketType_LinkNo in "
                       "(:TICKETTYPELIST_LV_1,:TICKETTYPELIST_LV_2) AND " +
                       kNoVouchers + " AND I.Client_LinkNo=:ClientNo AND " + kAgency
                << 0;
            // Condition 7 looks for the client among the holders of the listed groups. Condition 8
            // puts the negation outside the subselect and keeps an equals sign inside, so a vendor
            // with no group entry at all also passes; Not inside the subselect would ask for some
            // other group instead.
            QTest::newRow(en + "client group and vendor group bound")
                << e << QVariantMap{{"FieldList", "ClientName:L1C1"}, {"ClientGroupCond", 7}, {"ClientGroupValue", "vip,gold"},
                                    {"VendorGroupCond", 8}, {"VendorGroupValue", "x"}}
                << "Select PC.Name As L1C1\r\n" + kBooking +
                       "Left Join Profile PC on PC.ProfileNo=I.Client_LinkNo \r\n\r\nWhere " + kNoVouchers +
                       " AND I.Client_LinkNo In (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 And "
                       "Agency_LinkNo=:AgencyNo and MarketingValue in (:CLIENTGROUPVALUE_IN_1,:CLIENTGROUPVALUE_IN_2)) "
                       "AND B.Vendor_LinkNo Not In (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 "
                       "And Agency_LinkNo=:AgencyNo and MarketingValue=:VENDORGROUPVALUE_NI) AND " +
                       kAgency
                << 3;
        }
    }
    void statement()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, sql);
        QFETCH(int, rows);
        TRun run(m_books, engine, params);
        // The text is built first and then read through the same run, because the values of its
        // parameters live in that module. Run through another module, the text alone would have
        // nothing to bind.
        const QString got = run.M.GetQuerySQL();
        QCOMPARE(got, sql);
        QCOMPARE(int(run.Rows(got).size()), rows);
    }

    // Only the client's group entries of this agency make its group blank
    // or not: another kind of marketing entry, or another agency's group, does not.
    void groupBlankCountsGroupsOnly_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("condition");
        QTest::addColumn<bool>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            // Condition 3 asks for clients without a group and 4 for clients with one. Client 103
            // has to count as having none, so its invoices are expected under 3 and not under 4.
            QTest::newRow(en + "blank") << e << 3 << true;
            QTest::newRow(en + "not blank") << e << 4 << false;
        }
    }
    // Compares two reports: the invoices of client 103 by client number, and the invoices that the
    // group condition finds over the whole agency. Each invoice of the first has to be in the
    // second, or absent from it, as the row says.
    void groupBlankCountsGroupsOnly()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, condition);
        QFETCH(bool, listed);
        auto exec = [&](const QString &Sql) { m_books.Dbs.Exec(engine, Sql, {}); };
        // Clears rows that an interrupted earlier case may have left, since the inserts below
        // reuse the same two numbers.
        exec(QStringLiteral("delete from Marketing where MarketingNo in (9701, 9702)"));
        // Right agency but marketing type 2, while the group subselect asks for type 1. The next
        // insert is the reverse: type 1, but under agency 2. Each would be counted if its own half
        // of the condition were missing.
        exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                            "MarketingValue) values (9701, 1, 103, 2, 'NEWSLETTER')"));
        exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                            "MarketingValue) values (9702, 2, 103, 1, 'VIP')"));
        QStringList all, found;
        {
            TRun run(m_books, engine, {{"FieldList", "InvoiceNumber:L1C1"}, {"ClientNo", 103}});
            all = run.Rows(run.M.GetQuerySQL());
        }
        {
            // A client number would win over the group condition.
            TRun run(m_books, engine, {{"FieldList", "InvoiceNumber:L1C1"}, {"ClientGroupCond", condition}});
            found = run.Rows(run.M.GetQuerySQL());
        }
        // Done before the checks, because a failing QVERIFY returns from the function at once and
        // would leave the two rows in the books that the other tests read.
        exec(QStringLiteral("delete from Marketing where MarketingNo in (9701, 9702)"));
        // Without this an empty list would let the loop below pass without checking anything.
        QVERIFY(!all.isEmpty());
        for (const QString &invoice : all)
            QVERIFY2(found.contains(invoice) == listed, qPrintable(invoice));
    }

    // Every kind of statement the criteria make runs on each engine.
    void runs_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        const QVariant from = QDate(2024, 1, 1), to = QDate(2024, 3, 31);
        // Only the first field carries an alias after a colon; the others are given by name alone,
        // so the list exercises both forms in one statement.
        const QString many = QStringLiteral(
            "InvoiceNumber:L1C1,ClientName,TicketConfNo,TravelType,AirlineVendorName,TotalFare,AgentName,"
            "OutsideAgentName,BookingAgentName,TicketingAgentName,ClientCity,VendorZip,BranchName,FareJustification,"
            "HostAgencyCode,ICCode,ClientPhone,VendorEmail,SegmentCount,DailyRate,NumberOfRoomNights,ClientPymtDate,"
            "FullCCNo,ClientPayCCNoEncrypt,ClientPayCCNoEncryptSort,CityNames,UDID042,UDID900,SegmentDepartCity,"
            "PassengerNameUpper,PassengerDepartment,ValidatingCarrier");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            QTest::newRow(en + "many fields") << e << QVariantMap{{"FieldList", many}};
            QTest::newRow(en + "many fields, profile department")
                << e << QVariantMap{{"FieldList", many}, {"UseProfileDepartment", true}};
            QTest::newRow(en + "client payment dates") << e << QVariantMap{{"FieldList", many}, {"DateRangeType", 1},
                                                                           {"FromDate", from}, {"ToDate", to}};
            QTest::newRow(en + "vendor payment dates") << e << QVariantMap{{"FieldList", many}, {"DateRangeType", 2},
                                                                           {"FromDate", from}, {"ToDate", to}};
            QTest::newRow(en + "issue or commission payment")
                << e << QVariantMap{{"FieldList", many}, {"DateRangeType", 3}, {"FromDate", from}, {"ToDate", to}};
            // Sets many criteria at once, so that their joins and parameters have to live together
            // in one statement. Some of them would hide others in a real report; what counts is
            // that the engine accepts the result.
            QTest::newRow(en + "every criterion")
                << e << QVariantMap{{"FieldList", "InvoiceNumber"}, {"FromDate", from}, {"ToDate", to},
                                    {"InvoiceTypeList", "S,R"}, {"BranchList", "1,2"}, {"SubmitToList", "A,S"},
                                    {"TravelTypeList", "1"}, {"TicketTypeList", "1"}, {"ETicketStatus", 2},
                                    {"PassengerNameCond", 6}, {"PassengerNameValue", "a"}, {"TicketConfirmNo", "1"},
                                    {"DomIntl", 1}, {"ARCNo", 5}, {"ClientPayStatusList", "O,C"},
                                    {"ClientPayMethodList", "1,3"}, {"ClientPayCkCCNo", "4111111111111111"},
                                    {"VendorPayStatus", "O"}, {"FareType", 2}, {"FareMin", 1}, {"FareMax", 100000},
                                    {"ClientType", 2}, {"VendorPreferred", 2}, {"ClientRemarksCond", 9},
                                    {"ClientRemarksValue", "x"}, {"VendorRemarksCond", 10}, {"VendorRemarksValue", "y"},
                                    {"Department", "S"}, {"FlownCarrier", "AA"}, {"ValidatingCarrier", "AA"},
                                    {"CCTypesList", "41,55"}, {"City", "JFK"}, {"Destination", "LAX"},
                                    {"InsideAgentGroupCond", 5}, {"InsideAgentGroupValue", "V"}, {"InsideAgentAction", 2},
                                    {"OutsideAgentGroupCond", 2}, {"OutsideAgentGroupValue", "V"}, {"ICNo", 3},
                                    {"HostNo", 4}, {"DepartDateFrom", from}, {"ReturnDateTo", to},
                                    {"FinalPayDateFrom", from}, {"FinalPayDateTo", to}, {"InvoiceGroupCond", 1},
                                    {"InvoiceGroupValue", "g"}, {"ExcRefundExchTickets", true}, {"IncVouchers", true},
                                    {"ClientGroupCond", 3}, {"VendorGroupCond", 4}};
            // Comparison 8 is the negated list, as in the vendor group case of statement_data, so
            // "V" here names the one type to leave out.
            QTest::newRow(en + "every invoice type but vouchers")
                << e << QVariantMap{{"FieldList", "InvoiceNumber"}, {"InvoiceTypeList", "V"}, {"InvoiceTypeListCompare", 8}};
            QTest::newRow(en + "branch group and voucher pay status")
                << e << QVariantMap{{"FieldList", "InvoiceNumber"}, {"BranchGroup", 1}, {"IncVouchers", true},
                                    {"ClientPayStatusList", "O"}, {"InsideAgentNo", 301}, {"OutsideAgentNo", 302}};
        }
    }
    // The rows are read but not compared, as these cases are only about the engine accepting the
    // statement.
    void runs()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        TRun run(m_books, engine, params);
        run.Rows(run.M.GetQuerySQL());
    }

    // A value typed into any text criterion is bound: the statement is the
    // one a harmless value gives. A list item that is no code or number is refused.
    void injection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QVariantMap>("with");
        // True for a criterion that takes a list of codes or numbers. For those the hostile value
        // has to be refused instead of bound.
        QTest::addColumn<bool>("list");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const ReportCriteriaCases::TCase &c : ReportCriteriaCases::All()) {
                QVariantMap with = c.With;
                with.insert(QStringLiteral("FieldList"), QStringLiteral("InvoiceNumber"));
                // The first value of With is put into the name, or 0 where there is none, so that
                // cases of one parameter under different conditions can be told apart. It is read
                // from c.With because the copy already has FieldList in it.
                QTest::addRow("%s: %s %d", qPrintable(TestDatabases::EngineName(e)), c.Param,
                              c.With.isEmpty() ? 0 : c.With.first().toInt())
                    << e << QString::fromLatin1(c.Param) << with << c.List;
            }
    }
    void injection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, param);
        QFETCH(QVariantMap, with);
        QFETCH(bool, list);
        QVariantMap harmless = with, hostile = with;
        harmless.insert(param, ReportCriteriaCases::Harmless(list));
        hostile.insert(param, ReportCriteriaCases::Hostile(list));
        TRun good(m_books, engine, harmless);
        TRun bad(m_books, engine, hostile);
        // Built before the branch on list, so a harmless list also has to get through without an
        // exception.
        const QString expected = good.M.GetQuerySQL();
        if (list) {
            QCOMPARE(RaisedText([&] { bad.M.GetQuerySQL(); }), QStringLiteral("Invalid List Parameter: ") + param);
            return;
        }
        const QString got = bad.M.GetQuerySQL();
        QCOMPARE(got, expected);
        // The comparison above shows only that both texts are equal; this looks at the text
        // itself.
        QVERIFY(!got.contains(QStringLiteral("delete")));
    }

    void refusals_data()
    {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("message");
        // A caption does not pass for a field name: "Ticket/Conf No" heads field 6 in
        // captions_data, but the list in runs_data uses TicketConfNo. The message names the
        // offending entry alone, not the valid one before it.
        QTest::newRow("unknown column") << QVariantMap{{"FieldList", "InvoiceNumber,Ticket/Conf No"}}
                                        << "Field Not Found: Ticket/Conf No";
        // Everything after the colon is taken as the alias and shown whole in the message.
        QTest::newRow("alias that is no name") << QVariantMap{{"FieldList", "InvoiceNumber:L1C1 from Invoice --"}}
                                               << "Invalid Report Field Alias: L1C1 from Invoice --";
        QTest::newRow("udid past 999") << QVariantMap{{"FieldList", "InvoiceNumber"}, {"UDIDSelNo", 1000}, {"UDIDCond", 1},
                                                      {"UDIDValue", "x"}}
                                       << "Invalid UDID Number: 1000";
        const QString noColumns = QStringLiteral("The Report Has No Columns. Add At Least One Field To The Report.");
        QTest::newRow("no columns") << QVariantMap{{"FieldList", ""}} << noColumns;
        // Empty entries between commas are not columns, so this ends in the same message as an
        // empty list.
        QTest::newRow("only separators") << QVariantMap{{"FieldList", " , ,"}} << noColumns;
    }
    // The refusal comes out of GetQuerySQL before any statement is run, so the cases use one
    // engine.
    void refusals()
    {
        QFETCH(QVariantMap, params);
        QFETCH(QString, message);
        TRun run(m_books, TSqlEngine::Firebird, params);
        QCOMPARE(RaisedText([&] { run.M.GetQuerySQL(); }), message);
    }

    // The masked column narrows, the deciphered numbers decide: only the
    // payment whose whole number matches, and no digits in the statement.
    void cardNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            QTest::newRow(en + "first card") << e << "4111-1111-1111-1111" << "40012";
            QTest::newRow(en + "second card, same mask") << e << "Visa 4199 9999 9999 1111" << "20011";
            // This number would show the same mask as the two stored cards, so a match on the mask
            // alone would wrongly return both bookings.
            QTest::newRow(en + "no such card") << e << "4100 0000 0000 1111" << "";
        }
    }
    void cardNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, number);
        QFETCH(QString, rows);
        TRun run(m_books, engine, {{"FieldList", "BookingRecNo:L1C1,MaskedCCNo:L1C2"}, {"ClientPayCkCCNo", number}});
        const QString sql = run.M.GetQuerySQL();
        // Both the mask and the number end in these four digits, so neither can have been written
        // into the text. The next check shows that the engine is not asked to decipher either.
        QVERIFY(!sql.contains(QStringLiteral("1111")));
        QVERIFY(!sql.contains(QStringLiteral("decrypt"), Qt::CaseInsensitive));
        QCOMPARE(run.Rows(sql).join(u' '), rows);
    }

    // Which bookings a criterion keeps, read on each engine.
    void bookings_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("bookings");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray en = TestDatabases::EngineName(e).toLatin1() + ": ";
            const QVariantMap credit{{"FieldList", "BookingRecNo:L1C1"}, {"ClientNo", 103}};
            // Copies the report of client 103 and adds one criterion, so each case differs from
            // the first by that criterion alone.
            const auto with = [&](const char *Name, const QVariant &Value) {
                QVariantMap m = credit;
                m.insert(QString::fromLatin1(Name), Value);
                return m;
            };
            QTest::newRow(en + "all of the client") << e << credit << "70011 70021 70031 70032 70041";
            // The sale 70011 goes together with its refund 70021. Of the two sales under conf1 the
            // earlier, 70032, goes and the later, 70041, stays; the ticket 70031 was never
            // refunded.
            QTest::newRow(en + "refunded ticket and resold confirmation left out")
                << e << with("ExcRefundExchTickets", true) << "70031 70041";
            QTest::newRow(en + "ticket or confirmation, any case")
                << e << with("TicketConfirmNo", "CoNf") << "70032 70041";
            QTest::newRow(en + "ticket number starting with")
                << e << with("TicketConfirmNo", "2222") << "70031";
            QTest::newRow(en + "submit-to list") << e << with("SubmitToList", "S")
                                                 << "70032 70041";
            QTest::newRow(en + "ticket type list") << e << with("TicketTypeList", "3")
                                                       << "70021";
        }
    }
    void bookings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, bookings);
        TRun run(m_books, engine, params);
        QCOMPARE(run.Rows(run.M.GetQuerySQL()).join(u' '), bookings);
    }

    // Each city code of the itinerary by its name, an unknown one as it is.
    void cityNames_data() { EngineRows(); }
    void cityNames()
    {
        QFETCH(TSqlEngine, engine);
        // The card number narrows the report to booking 40012, the one whose itinerary was set to
        // JFKLAX, so exactly one row comes back.
        TRun run(m_books, engine, {{"FieldList", "CityNames:L1C1"}, {"ClientPayCkCCNo", "4111111111111111"}});
        QCOMPARE(run.Rows(run.M.GetQuerySQL()), QStringList{QStringLiteral("New York/LAX")});
    }

    // Each session heads the settlement-plan field in its own country's
    // words; the shared catalogue keeps its placeholder.
    void captions_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("caption");
        QTest::newRow("settlement number, US") << 1 << 200 << "ARC No";
        QTest::newRow("settlement number, UK") << 4 << 200 << "BSP No";
        QTest::newRow("tax placeholder, UK") << 4 << 220 << "Client VAT Amount";
        QTest::newRow("plain") << 4 << 6 << "Ticket/Conf No";
    }
    // The US manager is asked after the session's caption was made, and the catalogue last. Had
    // the UK case written "BSP No" into the shared entry, one of these two checks would fail.
    void captions()
    {
        QFETCH(int, country);
        QFETCH(int, field);
        QFETCH(QString, caption);
        TTranslationManager us, session;
        us.LoadTranslations();
        session.LoadTranslations();
        us.SetCurrentCountryNo(1);
        session.SetCurrentCountryNo(country);
        QCOMPARE(RepGenFieldCaptions::FieldCaption(field, session), caption);
        QCOMPARE(RepGenFieldCaptions::FieldCaption(200, us), QStringLiteral("ARC No"));
        QCOMPARE(RepGenFields::RepDataFields(200).Desc, QStringLiteral("%1 No"));
    }

    // The build's inside-agent join belongs to its instance alone.
    void variantsPerInstance()
    {
        TRun byAction(m_books, TSqlEngine::Firebird, {{"FieldList", "Agent"}, {"InsideAgentAction", 1}});
        TRun plain(m_books, TSqlEngine::Firebird, {{"FieldList", "Agent"}});
        QVERIFY(byAction.M.GetQuerySQL().contains(QStringLiteral("action_linkcode='B'")));
        QVERIFY(!plain.M.GetQuerySQL().contains(QStringLiteral("action_linkcode")));
        QVERIFY(byAction.M.GetQuerySQL().contains(QStringLiteral("action_linkcode='B'")));
    }
};

// Starts a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_ReportGeneratorQuery)
#include "tst_ReportGeneratorQuery.moc"
