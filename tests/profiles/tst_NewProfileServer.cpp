/*
 * Drives one server module class directly, with no client in between, against the databases that
 * TestDatabases::Engines() lists. A test takes its engine from the data row, reseeds that database
 * through Seed, opens a session, hands it to a fresh TdmServerNewProfile and then compares
 * messages, JSON or rows read back through Texts. The databases are created once for the whole
 * class, so a test relies on Seed and not on what an earlier test left behind. Calls that may
 * raise go through RaisedText, where an empty text means that nothing was raised.
 */
#include "ProfileRecordFixture.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/json/JSONValue.h"
#include "profiles/server/TdmServerNewProfile.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace ProfileRecordFixture;

// The newer profile module: the delete check that lists every reason, the
// delete itself, the silent traveler link, the JSON exports and the save
// rules of the profile row and its marketing codes.
class tst_NewProfileServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Puts one database back to a known state before a test changes it. Profile 10 gets an invoice
    // and a payment, vendor 12 gets booking 51 on invoice 50, 13 gets nothing that blocks a
    // delete, and 14 carries a sync id. The tests quote these numbers and names in their expected
    // texts, so a change here must be carried through to them.
    void Seed(TSqlEngine E)
    {
        Clear(m_dbs, E);
        SeedTravelers(m_dbs, E);
        // Profiles go in before the rows that link to them, and invoice 50 before booking 51, so a
        // link points to a row that is already there. Card 40 belongs to profile 10 and card 41 to
        // traveler 21, which lets the two JSON exports be told apart.
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (12, 1, 'V', 'Sky Air')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (13, 1, 'O', 'Plain One')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, YPUniqueID, PCC) "
                           "values (14, 1, 'I', 'Synced Sue', 'YP-1', 'AB1')"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo) values (50, 1, 10)"),
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo) values (60, 1, 10)"),
            QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo) values (51, 1, 50, 12)"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Profile_LinkNo, CardType_LinkNo, CCNumber) values (40, 1, 10, 0, 'XXXX1111')"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) values (41, 1, 21, 0, 'XXXX2222')"),
            QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, CommValue) "
                           "values (42, 1, 10, 1, '555-0100')"),
            QStringLiteral("insert into ProfileMarketing (Agency_LinkNo, Profile_LinkNo, Code_LinkNo, Checked) values (1, 10, 7, 'Y')"),
        });
    }

    // Text that is not valid JSON, or that has no dataset object, comes back as an empty object
    // without an error, so a single isEmpty check covers both cases.
    static QJsonObject Dataset(const QString &Json)
    {
        return QJsonDocument::fromJson(Json.toUtf8()).object().value(QStringLiteral("dataset")).toObject();
    }

    // Counts the top-level rows by loading the text with the converter, so the result also depends
    // on the export being readable as a dataset again.
    static int Rows(const QString &Json)
    {
        TClientDataSet ds;
        TDatasetJSONConverter::JSONToDataset(Json, ds);
        return ds.RecordCount();
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("newprofileserver")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The expected texts are complete, line breaks included, because the test compares them whole.
    // An error does not suppress the warning: the rows for 10 and 12 expect both, and just the
    // unknown number 999 expects an empty warning.
    void checkDelete_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("profileNo");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        const QString plainWarning = QStringLiteral("Associated activities will be deleted with the profile. Linked "
                                                    "travelers/contacts will be unlinked.\r\n\r\nDelete profile %1?");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The byte array has to stay in a named variable: n points into its buffer, and a
            // temporary would be gone before addRow formats the row name.
            const QByteArray name = TestDatabases::EngineName(e).toUtf8();
            const char *n = name.constData();
            QTest::addRow("%s company with invoices and payments", n)
                << e << qint64(10)
                << QStringLiteral("Acme cannot be deleted for the following reasons: \r\n\r\nInvoices exist for Client "
                                  "Acme.\r\n\r\nPayments exist for Acme.\r\n\r\nConsider making this profile \"anonymous\" "
                                  "to remove personally identifiable information or resolve conditions above to delete.")
                << plainWarning.arg(QStringLiteral("Acme"));
            QTest::addRow("%s vendor with bookings", n)
                << e << qint64(12)
                << QStringLiteral("Sky Air cannot be deleted for the following reasons: \r\n\r\nInvoice Bookings exist "
                                  "for Vendor Sky Air.\r\n\r\nResolve conditions above to delete.")
                << plainWarning.arg(QStringLiteral("Sky Air"));
            QTest::addRow("%s unknown number", n) << e << qint64(999) << QStringLiteral("Record Not Found.") << QString();
            QTest::addRow("%s plain profile", n) << e << qint64(13) << QString() << plainWarning.arg(QStringLiteral("Plain One"));
            // A sync id does not block the delete. The error stays empty, and the advice to set
            // the profile inactive is put in front of the usual question.
            QTest::addRow("%s synced client", n)
                << e << qint64(14) << QString()
                << QStringLiteral("Synced Sue is syncing with Parlo Profiles.\r\n\r\nWe recommend that you set Synced Sue "
                                  "to inactive status.\r\n\r\n") +
                       plainWarning.arg(QStringLiteral("Synced Sue"));
        }
    }
    void checkDelete()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, profileNo);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        // Declared after the session and so destroyed before it, which keeps the raw pointer
        // passed on the next line valid for the module's whole life. The other tests here keep the
        // same order.
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        // Both texts start with a wrong value, so a method that leaves an output untouched fails
        // the rows that expect an empty error or warning.
        QString errorMsg = QStringLiteral("stale"), warningMsg = QStringLiteral("stale");
        m.CheckDeleteProfile(profileNo, errorMsg, warningMsg);
        QCOMPARE(errorMsg, error);
        QCOMPARE(warningMsg, warning);
    }

    // Only the level that may delete passes; the refusal is a message, not an exception.
    void checkDeleteRefused_data() { EngineRows(); }
    void checkDeleteRefused()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // The last argument lowers the permission level to 1. Profile 13 has no invoices, payments
        // or bookings, so the refusal can come from the permission alone.
        auto session = Session(m_dbs, engine, 1);
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        QString errorMsg, warningMsg;
        m.CheckDeleteProfile(13, errorMsg, warningMsg);
        QCOMPARE(errorMsg, QStringLiteral("No permission to delete profiles."));
        // CheckDeleteProfile reports the refusal in its text, while DeleteRecord raises for the
        // same level; the count that follows shows the row is still there.
        QVERIFY(!RaisedText([&] { m.DeleteRecord(13); }).isEmpty());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ProfileNo=13")), QStringLiteral("1"));
    }

    // A refused delete keeps everything; an allowed one takes the profile and
    // its own travelers, and keeps a traveler another profile still holds.
    void deleteRecord_data() { EngineRows(); }
    // Uses one module object throughout: the first delete of profile 10 is refused, the blocking
    // rows are then removed by SQL, and the same call must succeed. A refused delete therefore
    // must not leave the module or its session unusable.
    void deleteRecord()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        QVERIFY(RaisedText([&] { m.DeleteRecord(10); }).contains(QStringLiteral("Acme cannot be deleted")));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ProfileNo=10")), QStringLiteral("1"));
        // Booking 51 points to invoice 50, so bookings are removed before invoices.
        m_dbs.ExecAll(engine, {QStringLiteral("delete from Payment"), QStringLiteral("delete from Booking"),
                               QStringLiteral("delete from Invoice")});
        QString result;
        const QString raised = RaisedText([&] { result = m.DeleteRecord(10); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(result, QStringLiteral("The profile was successfully deleted.\r\n\r\nProfiles may still exist "
                                                    "in local backup files. Travelers/contacts may be linked to other profiles."));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ProfileNo=10")), QStringLiteral("0"));
        // Profile 10 held travelers 20 and 21. No other profile held 21, so it goes with the
        // profile, and 20 is the one number left.
        QCOMPARE(Texts(engine, QStringLiteral("select PassengerNo from Passenger order by 1")), QStringLiteral("20"));
    }

    void silentLink_data() { EngineRows(); }
    void silentLink()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        // Traveler 21 starts out linked to profile 10 alone, so a link to 11 must give the sorted
        // list 10,11.
        m.SilentLinkProfilePassenger(11, 21);
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=21 order by 1")),
                 QStringLiteral("10,11"));
        // An existing link reaches the caller and the session goes on.
        QVERIFY(!RaisedText([&] { m.SilentLinkProfilePassenger(11, 21); }).isEmpty());
        // A further link on the same session would fail if the refused insert had left a broken
        // transaction open. The count is then 3, for profiles 10, 11 and 13.
        m.SilentLinkProfilePassenger(13, 21);
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ProfilePassenger where Passenger_LinkNo=21")),
                 QStringLiteral("3"));
    }

    void profileJSON_data() { EngineRows(); }
    void profileJSON()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto session = Session(m_dbs, engine);
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        QString json;
        const QString raised = RaisedText([&] { json = m.ProfileToJSON(10); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        // The names are searched with their quotes and in exact case, so a change in the casing of
        // an exported field shows up here. Acme and XXXX1111 prove that values are exported and
        // not just field names.
        for (const char *key : {"\"profileNo\"", "\"profileType_LinkCode\"", "\"card\"", "\"comm\"", "\"CCNumber\"",
                                "\"commValue\"", "\"Acme\"", "\"XXXX1111\""})
            QVERIFY2(json.contains(QLatin1String(key)), key);
        // The profile export leaves its travelers out, and the enciphered number must not appear
        // in it. The second name is searched without quotes, so a longer field name that contains
        // it would be found too.
        QVERIFY(!json.contains(QLatin1String("\"passengerNo\"")));
        QVERIFY(!json.contains(QLatin1String("numberEncrypt")));
        QVERIFY(!Dataset(json).isEmpty());
        QCOMPARE(Rows(json), 1);
    }

    void travelerJSON_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("travelerNo");
        QTest::addColumn<int>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray name = TestDatabases::EngineName(e).toUtf8();
            const char *n = name.constData();
            QTest::addRow("%s own traveler", n) << e << qint64(21) << 1;
            QTest::addRow("%s another profile's traveler", n) << e << qint64(99) << 0;
        }
    }
    void travelerJSON()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, travelerNo);
        QFETCH(int, rows);
        Seed(engine);
        // Traveler 99 exists but is linked to profile 11. Asking for it through profile 10 must
        // give 0 rows, which tests the link to the profile and not merely whether the traveler
        // exists.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (99, 1, 'Other Guy')"),
            QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) values (1, 11, 99)"),
        });
        auto session = Session(m_dbs, engine);
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        QString json;
        const QString raised = RaisedText([&] { json = m.TravelerToJSON(10, travelerNo); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(Rows(json), rows);
        // The nested card field is part of the export even when no traveler matches, so this check
        // holds for both data rows.
        QVERIFY(json.contains(QLatin1String("\"passengerCard\"")));
        if (rows)
            QVERIFY(json.contains(QLatin1String("XXXX2222")));
        QVERIFY(!json.contains(QLatin1String("Other Guy")));
        // The filter is gone afterwards: the whole profile reads again.
        QCOMPARE(Rows(m.TravelerToJSON(10, 20)), 1);
    }

    // A modified profile without a PCC loses its sync id; a modified code is unchecked.
    void saveRules_data() { EngineRows(); }
    void saveRules()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // Both fields are filled first, so that clearing the PCC further down has a sync id to
        // remove.
        m_dbs.Exec(engine, QStringLiteral("update Profile set YPUniqueID='YP-9', PCC='AB1' where ProfileNo=10"));
        auto session = Session(m_dbs, engine);
        session->SetAppUserName(QStringLiteral("frontdesk"));
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        const QString loaded = RaisedText([&] { m.LoadRecordData(10); });
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
        TClientDataSet &record = m.MainCDSQuery();
        // Change logging has to be on before the edits, because ApplyUpdates works from the logged
        // changes; edits made earlier would not be sent.
        record.SetLogChanges(true);
        QCOMPARE(record.RecordCount(), 1);
        EditRow(record, {{"PCC", ""}});
        TClientDataSet &codes = *static_cast<TDataSetField *>(record.FieldByName(QStringLiteral("profileMarketing")))->NestedDataSet();
        QCOMPARE(codes.RecordCount(), 1);
        // The seeded value is already Y and the edit writes Y again. The save must still treat the
        // row as modified and store N.
        EditRow(codes, {{"checked", "Y"}});
        // A negative result stands for a failed save, and the module's own text is then printed as
        // the reason.
        QVERIFY2(m.ApplyUpdates(record) >= 0, qPrintable(m.GetExceptionMsg()));
        QCOMPARE(m.GetExceptionMsg(), QString());
        // Coalesce turns a null id into a dash, so the expected text proves that the id is null
        // and not an empty string. The user name was set in lower case and is stored in upper
        // case.
        QCOMPARE(Texts(engine, QStringLiteral("select coalesce(YPUniqueID, '-') || '/' || ModifyBy from Profile where ProfileNo=10")),
                 QStringLiteral("-/FRONTDESK"));
        QCOMPARE(Texts(engine, QStringLiteral("select Checked from ProfileMarketing where Profile_LinkNo=10")), QStringLiteral("N"));
    }
};

// No widgets are used, so a core application without a GUI is enough. The moc include after it is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_NewProfileServer)
#include "tst_NewProfileServer.moc"
