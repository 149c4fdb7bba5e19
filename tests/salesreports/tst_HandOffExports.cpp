/*
 * Tests the export data modules directly, without their dialogs. A test opens a TSession, creates
 * a module on its connection, sets the file path, calls PrepareQuery, fills in the parameters and
 * then calls RunQuery, which selects the sales and, in the three file exports, writes the files.
 * The results are checked in three places: the linked invoice records, the files in a temporary
 * folder, and the rows added to ChangeLog when card numbers are deciphered. The databases are
 * filled once and the log keeps growing from test to test, so log checks compare with a count
 * taken at the start of the test.
 */
#include "../setup/SetupFixture.h"
#include "HandOffBooks.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/TCWTAirFile.h"
#include "salesreports/client/TDMLocalCWTExport.h"
#include "salesreports/client/TDMLocalMaritzExport.h"
#include "salesreports/client/TDMLocalPrismExport.h"
#include "salesreports/client/TMaritzLines.h"
#include "salesreports/client/TPrismLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The hand-off exports end to end over the report books and their April
// sales: the real query on each engine, the files compared byte for byte
// with their golden copies (VESKO_UPDATE_GOLDEN=1 writes them), the card
// numbers and their change-log rows, and the selection criteria.
class tst_HandOffExports : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // A session in which both card rights are on unless the test says otherwise. Declare it before
    // the data module that uses its connection: locals are destroyed in reverse order, so the
    // module goes first.
    struct TSession
    {
        TSetupSession S;
        TSession(TReportFixture &Books, TSqlEngine E, bool CardRights = true) : S(Books.Dbs(E), TReportFixture::Agency)
        {
            S.Database->KDVUserPermissions().EnableViewFullCCNo = CardRights;
            S.Database->KDVUserPermissions().EnableCCReportGenerator = CardRights;
        }
        // The session keeps ownership of the connection; the pointer is good only as long as the
        // session lives.
        TDMAppServerClient *Connection() { return S.Connection.get(); }
    };

    // Sets the April limits, and is called after PrepareQuery like the other parameter changes.
    // With From false the FromDate parameter is left as it was, for the export that runs without
    // one.
    static void SetApril(TDMLocalInvoiceExport &Dm, bool From = true)
    {
        if (From)
            Dm.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
        Dm.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
    }
    int ViewLogRows(TSqlEngine E)
    {
        // Counts the log rows of payments 8101 to 8103, whichever export wrote them. Only the
        // difference between two calls tells something about a single run.
        return m_books.Dbs
            .Value(E, QStringLiteral("select count(*) from ChangeLog where TableName='PAYMENT' and "
                                     "LogAction='View Encrypted Field' and RecNo between 8101 and 8103"))
            .toInt();
    }
    int NamedLogRows(TSqlEngine E, const QString &ExportName)
    {
        // Counts by the name of the export that is logged as Description, and not by payment.
        return m_books.Dbs
            .Value(E, QStringLiteral("select count(*) from ChangeLog where TableName='PAYMENT' and "
                                     "LogAction='View Encrypted Field' and Description=:D"),
                   {{"D", ExportName}})
            .toInt();
    }
    QString ViewLogText(TSqlEngine E)
    {
        // The order by ChangeLogNo puts new rows at the end of the text, so a caller can cut off
        // the earlier part by its length.
        return m_books.Dbs.Texts(E, QStringLiteral("select cast(RecNo as varchar(20))||' '||Description||' '||"
                                                   "FieldName||' '||OldValue from ChangeLog where TableName='PAYMENT' "
                                                   "and LogAction='View Encrypted Field' and RecNo between 8101 and "
                                                   "8103 order by ChangeLogNo"));
    }
    static QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        // A missing file gives a text of its own, which makes it differ from an empty file and
        // easy to spot in a failed comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Each file of the folder against its golden copy under Golden.
    static void CompareGolden(const QString &Folder, const QString &Golden, const QStringList &Files)
    {
        const QString dir = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/salesreports/golden/handoff/") + Golden;
        for (const QString &name : Files) {
            const QByteArray got = Read(Folder + u'/' + name);
            // In update mode the fresh files become the golden copies and nothing is compared, so
            // a run in that mode says nothing about the content.
            if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
                QDir().mkpath(dir);
                QFile out(dir + u'/' + name);
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(got);
                continue;
            }
            QCOMPARE(got, Read(dir + u'/' + name));
        }
    }
    // "invoice:booking,booking ..." of the linked datasets.
    static QString Selected(TDMLocalInvoiceExport &Dm)
    {
        // Keeps the order in which the module returns invoices and bookings, so a comparison
        // covers the order as well as the choice.
        QStringList out;
        for (const PrismRecords::TInvoice &i : Dm.Invoices()) {
            QStringList bookings;
            for (const PrismRecords::TBooking &b : i.Bookings)
                bookings << QString::number(b.BookingNo);
            out << QString::number(i.InvoiceNo) + u':' + bookings.join(u',');
        }
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("handoff"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            TSetupSession session(m_books.Dbs(e), TReportFixture::Agency);
            // One callback runs the SQL of the fixture, the other encrypts texts with this
            // session's database, so the stored values are ones that the same database can
            // decipher.
            THandOffBooks::Fill([&](const QString &Sql, const QVariantMap &P) { m_books.Dbs.Exec(e, Sql, P); },
                                [&](const QString &Plain) { return session.Database->EncryptParam(Plain); });
        }
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral(" USD ");
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // The levels the query folds from its one flat join, by criteria: no
    // dates, clients, groups, vendors, branches and the UDID filter; voided
    // invoices and bookings and the other agency's sales never come.
    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // The full April result: three invoices with six bookings. The expectations below are this
        // text or a part of it.
        const QString april = QStringLiteral("6101:61011,61012,61013 6102:61021 6103:61031,61032");
        const QVariantMap from{{"FromDate", QDateTime(QDate(2024, 4, 1), QTime(0, 0))}};
        // Adds the From date to the criteria of a row. No To date is given, so the selection is
        // open at the end.
        auto with = [&](QVariantMap Extra) {
            Extra.insert(from);
            return Extra;
        };
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " April") << e << from << april;
            QTest::newRow(n + " group") << e << with({{"ClientGroup", "handoff"}}) << april;
            // Client 502 has only invoice 6103, while the group alone gives all three. The short
            // result therefore proves that the group was passed over.
            QTest::newRow(n + " client wins over group")
                << e << with({{"ClientNo", 502}, {"ClientGroup", "HANDOFF"}}) << QStringLiteral("6103:61031,61032");
            // A vendor narrows the bookings as well as the invoices: 6101 keeps one booking of
            // three, and 6102 drops out because none of its bookings is left.
            QTest::newRow(n + " vendor") << e << with({{"VendorNo", 203}}) << QStringLiteral("6101:61012 6103:61032");
            // The vendor group named here would not fit, yet the vendor's bookings come, so the
            // single vendor decides.
            QTest::newRow(n + " vendor wins over group")
                << e << with({{"VendorNo", 202}, {"VendorGroup", "NONE"}}) << QStringLiteral("6101:61013 6103:61031");
            QTest::newRow(n + " branch") << e << with({{"BranchNo", 1}}) << april;
            QTest::newRow(n + " other branch") << e << with({{"BranchNo", 2}}) << QString();
            QTest::newRow(n + " branch list") << e << with({{"BranchList", "2,1"}}) << april;
            // The user's branch limits hold whatever the criteria.
            QTest::newRow(n + " the user's branches include the sales'") << e << with({{"allowed", "2,1"}}) << april;
            QTest::newRow(n + " the user's branch is another") << e << with({{"allowed", "2"}}) << QString();
            // The value is matched in any letter case: "DEPT x" finds the stored "Dept X".
            // InclExclUDID 1 keeps only the matching booking, and 2 in the next row keeps the
            // other five, among them the bookings that have no such field.
            QTest::newRow(n + " UDID included")
                << e << with({{"UDIDNo", 3}, {"UDIDVal", "DEPT x"}, {"InclExclUDID", 1}}) << QStringLiteral("6101:61011");
            QTest::newRow(n + " UDID excluded")
                << e << with({{"UDIDNo", 3}, {"UDIDVal", "dept X"}, {"InclExclUDID", 2}})
                << QStringLiteral("6101:61012,61013 6102:61021 6103:61031,61032");
            QTest::newRow(n + " UDID 0 filters nothing") << e << with({{"UDIDNo", 0}, {"UDIDVal", "x"}}) << april;
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TSession s(m_books, engine);
        // "allowed" is not a query parameter but a right of the user. It is taken out of the local
        // map here, so that the loop below passes on only names the query knows.
        s.S.Database->KDVUserPermissions().AllowBranchList = params.take(QStringLiteral("allowed")).toString();
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceExport>(s.Connection());
        TDMLocalInvoiceExport &dm = *made;
        dm.PrepareQuery();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            dm.ParamByName(it.key()).SetValue(it.value());
        dm.RunQuery();
        QCOMPARE(Selected(dm), expected);
    }

    // Without dates every sale and refund of the agency comes: vouchers,
    // voided invoices and the other agency's never.
    void noDates_data() { EngineRows(); }
    void noDates()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceExport>(s.Connection());
        TDMLocalInvoiceExport &dm = *made;
        dm.PrepareQuery();
        dm.RunQuery();
        QStringList invoices;
        for (const PrismRecords::TInvoice &i : dm.Invoices())
            invoices << QString::number(i.InvoiceNo);
        // The order is not under test, so the numbers are sorted as text; with four digits each
        // this is also their numeric order.
        invoices.sort();
        QCOMPARE(invoices.join(u' '), QStringLiteral("1001 1002 1003 1004 1005 2001 2002 2003 4001 4002 6101 6102 6103"));
    }

    // The levels of one booking: five segments in order, UDIDs by number
    // up to 99, the first inside agent, the card type of the payment.
    void bookingLevels_data() { EngineRows(); }
    void bookingLevels()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceExport>(s.Connection());
        TDMLocalInvoiceExport &dm = *made;
        dm.PrepareQuery();
        // Client 501 has the invoices 6101 and 6102, which gives the count of two below.
        dm.ParamByName(QStringLiteral("ClientNo")).SetAsLargeInt(501);
        SetApril(dm);
        dm.RunQuery();
        // The list is kept in a local variable because the reference to the first booking points
        // into it.
        const QList<PrismRecords::TInvoice> invoices = dm.Invoices();
        QCOMPARE(invoices.size(), 2);
        const PrismRecords::TBooking &air = invoices.at(0).Bookings.at(0);
        QStringList segments;
        for (const PrismRecords::TSegment &g : air.Segments)
            segments << QString::number(g.SegmentIndexNo) + g.DepartCity;
        // The index in front of each city shows that the segments are in travel order and that
        // none is missing.
        QCOMPARE(segments.join(u' '), QStringLiteral("1JFK 2ORD 3DEN 4SFO 5LAX"));
        QStringList udids;
        for (const PrismRecords::TUDID &u : air.UDIDs)
            udids << QString::number(u.UDIDNo) + u'=' + u.UDID;
        QCOMPARE(udids.join(u' '), QStringLiteral("1=PROJ-7 3=Dept X 9=Cost 9"));
        QCOMPARE(air.AgentID, QStringLiteral("SMITH"));
        QCOMPARE(air.CCCode, QStringLiteral("VI"));
        QCOMPARE(air.TotalTaxAmt, 4000);
        QCOMPARE(air.NumberOfDays, 3);
        // No full number is filled in, because this run did not ask for one.
        QCOMPARE(air.CKCCNoDecrypt, QString());
    }

    // Prism with the mask box on: the eight files byte for byte; the
    // stored masked number goes out and nothing is logged.
    void prismFiles_data() { EngineRows(); }
    void prismFiles()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        QTemporaryDir dir;
        // Taken before the run, since earlier tests may have added log rows for the same payments.
        const int logged = ViewLogRows(engine);
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalPrismExport>(s.Connection());
        TDMLocalPrismExport &dm = *made;
        dm.FilePath = dir.path();
        dm.PrepareQuery();
        SetApril(dm);
        dm.RunQuery();
        CompareGolden(dir.path(), QStringLiteral("prism"), TPrismLines::FileNames());
        QCOMPARE(ViewLogRows(engine), logged);
        // Each line of invoice.inp stands for one booking. The search text joins the shown number
        // 7101 and the key 6101, so only lines of that one invoice are counted.
        const QList<QByteArray> lines = Read(dir.path() + QStringLiteral("/invoice.inp")).split('\n');
        // Air, car and hotel of invoice 6101 give three invoice lines.
        QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray &L) { return L.contains("\t7101\t6101\t"); }),
                 3);
        QVERIFY(lines.at(0).contains("\tVI\tVI 41-XXXX-1111\t"));
        QVERIFY(Read(dir.path() + QStringLiteral("/htlbook.inp")).contains("\t16.67\t"));
    }

    // A run with air bookings only leaves no car or hotel file of an earlier
    // run behind for Prism to import again.
    void prismRemovesStaleFiles_data() { EngineRows(); }
    void prismRemovesStaleFiles()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        QTemporaryDir dir;
        // Puts three files in place as if left by an earlier run: two that this run has no data
        // for and one that it writes anew.
        for (const char *name : {"carbook.inp", "htlbook.inp", "invoice.inp"}) {
            QFile old(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier run\r\n");
        }
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalPrismExport>(s.Connection());
        TDMLocalPrismExport &dm = *made;
        dm.FilePath = dir.path();
        dm.PrepareQuery();
        SetApril(dm);
        // Vendor 201 leaves only air bookings, so there is nothing to write for cars and hotels.
        dm.ParamByName(QStringLiteral("VendorNo")).SetAsLargeInt(201);
        dm.RunQuery();
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, QStringList({"invoice.inp", "segment.inp", "ticket.inp", "userdef.inp"}));
        // Exactly two lines also shows that the old invoice.inp was replaced: had the run added to
        // it, the line "earlier run" would have made three.
        QCOMPARE(Read(dir.filePath(QStringLiteral("invoice.inp"))).count('\n'), 2);
    }

    // Without the mask box the full numbers go out, the files are the
    // owner's only, and each booking shown is logged once (a payment of two
    // bookings twice); a number held masked only is never deciphered.
    void prismFullNumbers_data() { EngineRows(); }
    void prismFullNumbers()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        QTemporaryDir dir;
        const int logged = ViewLogRows(engine);
        // The whole log text is kept too, because the rows added by this run are compared by
        // content and not just by number.
        const QString before = ViewLogText(engine);
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalPrismExport>(s.Connection());
        TDMLocalPrismExport &dm = *made;
        dm.FilePath = dir.path();
        dm.PrepareQuery();
        SetApril(dm);
        // MaskCC is on unless it is turned off, so this line is what makes the run decipher the
        // numbers.
        dm.ParamByName(QStringLiteral("MaskCC")).SetAsBoolean(false);
        dm.RunQuery();
        const QByteArray invoice = Read(dir.path() + QStringLiteral("/invoice.inp"));
        QVERIFY2(invoice.contains("\tVI\t4111111111111111\t"), invoice.constData());
        QVERIFY2(invoice.contains("\tVI\t4222222222222222\t"), invoice.constData());
        // For this card only the masked text is stored, so it goes out as it is even though full
        // numbers were asked for.
        QVERIFY(invoice.contains("\tVI\tVI 41-XXXX-3333\t"));
        QCOMPARE(QFile::permissions(dir.path() + QStringLiteral("/invoice.inp")) &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // Payment 8101 pays one booking and payment 8102 pays two, which makes 1 + 2 = 3 rows.
        QCOMPARE(ViewLogRows(engine), logged + 3);
        QString added = ViewLogText(engine).mid(before.size());
        // The log text is joined with commas. If it already held rows, the new part begins with
        // the comma that followed the last of them.
        if (added.startsWith(u','))
            added.remove(0, 1);
        QCOMPARE(added, QStringLiteral("8101 Prism Export CK/CC No VI 41-XXXX-1111,8102 Prism Export CK/CC No VI "
                                       "41-XXXX-2222,8102 Prism Export CK/CC No VI 41-XXXX-2222"));
    }

    // Full numbers need both card rights, checked by the server: without
    // either nothing is deciphered, logged or written.
    void fullNumbersNeedBothRights_data()
    {
        // Covers the three combinations in which a right is missing; cwtFiles covers the one in
        // which both are there.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("viewFull");
        QTest::addColumn<bool>("reports");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " neither") << e << false << false;
            QTest::newRow(n + " view only") << e << true << false;
            QTest::newRow(n + " reports only") << e << false << true;
        }
    }
    void fullNumbersNeedBothRights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, viewFull);
        QFETCH(bool, reports);
        TSession s(m_books, engine);
        // Replaces the rights that the TSession constructor turned on.
        s.S.Database->KDVUserPermissions().EnableViewFullCCNo = viewFull;
        s.S.Database->KDVUserPermissions().EnableCCReportGenerator = reports;
        QTemporaryDir dir;
        const int logged = ViewLogRows(engine);
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalCWTExport>(s.Connection());
        TDMLocalCWTExport &dm = *made;
        dm.FilePath = dir.filePath(QStringLiteral("cwt.txt"));
        dm.PrepareQuery();
        SetApril(dm);
        dm.ParamByName(QStringLiteral("ClientGroup")).SetAsString(QStringLiteral("HANDOFF"));
        // The refusal comes from RunQuery itself, and the checks after it show that neither a log
        // row nor a file was left behind.
        QCOMPARE(RaisedText([&] { dm.RunQuery(); }), QStringLiteral("Access Denied, User Permission Setting"));
        QCOMPARE(ViewLogRows(engine), logged);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Maritz: the twelve files of one client byte for byte, without a From
    // date; card numbers are never deciphered.
    void maritzFiles_data() { EngineRows(); }
    void maritzFiles()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        QTemporaryDir dir;
        const int logged = ViewLogRows(engine);
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalMaritzExport>(s.Connection());
        TDMLocalMaritzExport &dm = *made;
        // The folder ends with a slash here and without one in the Prism tests, so each module is
        // tried with a different form.
        dm.FilePath = dir.path() + u'/';
        dm.Title = QStringLiteral("Vesko Travel");
        dm.PrepareQuery();
        // Only the To date is set, and client 501 is the one whose files are in the golden folder.
        SetApril(dm, false);
        dm.ParamByName(QStringLiteral("ClientNo")).SetAsLargeInt(501);
        dm.RunQuery();
        CompareGolden(dir.path(), QStringLiteral("maritz"), TMaritzLines::FileNames());
        QCOMPARE(ViewLogRows(engine), logged);
        // The mask is still on after the run, and the loop below confirms that no booking carries
        // a deciphered number.
        QVERIFY(dm.ParamByName(QStringLiteral("MaskCC")).AsBoolean());
        for (const PrismRecords::TInvoice &i : dm.Invoices())
            for (const PrismRecords::TBooking &b : i.Bookings)
                QCOMPARE(b.CKCCNoDecrypt, QString());
    }

    // CWT: the air file and the hotel and car file of group HANDOFF byte
    // for byte, full numbers logged once per booking; the file is the
    // owner's only.
    void cwtFiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QString>("exportName");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The type is turned into an int because the column and the module's FileType hold
            // plain numbers.
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " air") << e << int(TDMLocalCWTExport::ftAir) << QStringLiteral("CWT Export Air");
            QTest::newRow(n + " hotel and car")
                << e << int(TDMLocalCWTExport::ftHotelCar) << QStringLiteral("CWT Export Hotel/Car");
        }
    }
    void cwtFiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, fileType);
        QFETCH(QString, exportName);
        TSession s(m_books, engine);
        QTemporaryDir dir;
        const int logged = ViewLogRows(engine);
        // Counted by export name as well, because the air export and the hotel and car export log
        // under different names.
        const int named = NamedLogRows(engine, exportName);
        const QString name = fileType == TDMLocalCWTExport::ftAir ? QStringLiteral("cwtair.txt") : QStringLiteral("cwthotelcar.txt");
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalCWTExport>(s.Connection());
        TDMLocalCWTExport &dm = *made;
        // Both the file content and the name written to the log depend on this type, so it is set
        // before the run.
        dm.FileType = fileType;
        dm.FilePath = dir.filePath(name);
        dm.PrepareQuery();
        SetApril(dm);
        dm.ParamByName(QStringLiteral("ClientGroup")).SetAsString(QStringLiteral("HANDOFF"));
        dm.RunQuery();
        CompareGolden(dir.path(), QStringLiteral("cwt"), {name});
        // Both file types are expected to add three rows. The count by payment shows that the
        // right payments were logged, and the count by name shows that they were logged for this
        // export.
        QCOMPARE(ViewLogRows(engine), logged + 3);
        QCOMPARE(NamedLogRows(engine, exportName), named + 3);
        // Group and others must have no right to read the file, since it holds full card numbers.
        QCOMPARE(QFile::permissions(dm.FilePath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // No invoice for the criteria: the message, and no file.
    void cwtNoResults_data() { EngineRows(); }
    void cwtNoResults()
    {
        QFETCH(TSqlEngine, engine);
        TSession s(m_books, engine);
        QTemporaryDir dir;
        auto made = TDMBaseLocalDatasnap::Create<TDMLocalCWTExport>(s.Connection());
        TDMLocalCWTExport &dm = *made;
        dm.FilePath = dir.filePath(QStringLiteral("cwt.txt"));
        dm.PrepareQuery();
        SetApril(dm);
        // No client belongs to this group, so the query returns no invoice. The run ends by
        // raising the message, and the check after it shows that the file was not even created
        // empty.
        dm.ParamByName(QStringLiteral("ClientGroup")).SetAsString(QStringLiteral("NOBODY"));
        QCOMPARE(RaisedText([&] { dm.RunQuery(); }), QStringLiteral("Processing Completed -- No Results"));
        QVERIFY(!QFile::exists(dm.FilePath));
    }
};

// No widget is used here, so this macro creates only the core application and the test runs
// without a display.
QTEST_GUILESS_MAIN(tst_HandOffExports)
#include "tst_HandOffExports.moc"
