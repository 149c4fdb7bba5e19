/*
 * Saves one invoice with a booking and one card payment for each of two agencies on each engine,
 * then asks for them back through new sessions of agency 1. initTestCase runs the saving once and
 * keeps the keys in m_keys; both data-driven tests look their record up there, so they need those
 * rows to stay in place. decipher empties the change log, asks for the number and compares both
 * the answer and the whole log, while readByKey compares row counts. RaisedText turns an exception
 * into text, so a refusal can be compared like a returned value.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "invoices/server/TdmServerNewInvoice.h"
#include "payments/server/TdmServerNewPayment.h"

// Card numbers of bookings and payments saved in agencies 1 and 2, asked for
// in full by a session of agency 1: refused without the right; with it, its
// own agency's number and one view logged; another agency's record gives
// nothing and logs nothing. Reading a record by key keeps to the agency too.
class tst_CardNumberByAgency : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Keys as the server gives them on saving. The rows are built with temporary negative keys, so
    // these can't be known beforehand.
    struct TKeys
    {
        qint64 Invoice = 0, Booking = 0, Payment = 0;
    };
    // Per engine, per agency.
    std::map<std::pair<int, int>, TKeys> m_keys;

    // A different number for each agency, so that a number taken from the wrong agency's record
    // can't pass for the right one.
    static QString Card(int Agency) { return Agency == 1 ? QStringLiteral("4111111111111111") : QStringLiteral("5500000000000004"); }

    // The caller owns the session and has to keep it alive while a module works on it, since the
    // modules are handed a bare pointer. Both permission levels are 2 whatever ViewFull says, so
    // the right to see full numbers is the one thing that differs between two sessions of the same
    // agency.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E, int Agency, bool ViewFull = false)
    {
        // Static, so the count runs on over engines and tests and each session gets an alias of
        // its own: CARDAG1, CARDAG2 and so on.
        static int aliasNo = 0;
        auto s = m_dbs(E).NewSession(QStringLiteral("CARDAG%1").arg(++aliasNo), Agency);
        s->KDVUserPermissions().InvoicePermissions = 2;
        s->KDVUserPermissions().PaymentPermissions = 2;
        s->KDVUserPermissions().EnableViewFullCCNo = ViewFull;
        return s;
    }

    // The cast is unchecked: Name has to be a nested dataset field, as "booking" is in the invoice
    // record. SaveRecords adds the invoice row before it asks for the bookings inside it.
    static TClientDataSet &Nested(TDataSet &Ds, const char *Name)
    {
        return *static_cast<TDataSetField *>(Ds.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }
    // A QVariantMap is sorted by key, so the fields are set in that order and not in the order
    // written at the call. A row can't count on one field being set before another.
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
        Ds.Post();
    }
    // Takes the record's structure from the module itself, so the test needs no field list of its
    // own.
    template <class M> static std::unique_ptr<TClientDataSet> NewRecord(M &Module)
    {
        auto record = std::make_unique<TClientDataSet>();
        record->CopyDataFrom(Module.GetData(nullptr));
        // Whatever came with the copy is merged away before logging is turned on, so the delta
        // sent back to the server holds just the rows the test adds.
        record->MergeChangeLog();
        record->SetLogChanges(true);
        return record;
    }
    // Loads by key and counts the rows of the main query; 0 means that the session got nothing for
    // that key.
    template <class M> static int ReadCount(M &Module, qint64 RecNo)
    {
        Module.LoadRecordData(RecNo);
        return Module.MainCDSQuery().RecordCount();
    }

    // A sale with one booking paid by card, and a card receipt, saved by a
    // session of the agency.
    TKeys SaveRecords(TSqlEngine E, int Agency)
    {
        // The session alone decides the agency of what is saved here: none of the rows below
        // carries an Agency_LinkNo.
        auto s = Session(E, Agency);
        TKeys keys;
        TdmServerNewInvoice invoices;
        invoices.SetDatabaseDM(s.get());
        auto inv = NewRecord(invoices);
        // InvoiceNo -1 is a temporary key, and the booking repeats it in Invoice_LinkNo to tie the
        // two rows together. Client_LinkNo comes to 101 or 102, the client profiles that
        // initTestCase inserts.
        AddRow(*inv, {{"InvoiceNo", -1}, {"Client_LinkNo", 100 + Agency}, {"IssueDate", QDateTime(QDate(2026, 6, 1), QTime())},
                      {"Branch_LinkNo", 1}, {"PayStatus_LinkCode", "O"}, {"InvoiceType_LinkCode", "S"},
                      {"InvoiceNumber", 70 + Agency}, {"PartPayAmt", 0}});
        // Vendor 201 or 202 is again a profile from initTestCase. The card number goes in as plain
        // digits; initTestCase checks afterwards that the encrypted column was filled from it.
        AddRow(Nested(*inv, "booking"),
               {{"BookingNo", -2}, {"Invoice_LinkNo", -1}, {"Vendor_LinkNo", 200 + Agency}, {"SubmitTo_LinkCode", "A"},
                {"ClientPayStatus_LinkCode", "O"}, {"VendorPayStatus_LinkCode", "O"}, {"TotalFare", 50000},
                {"CommAmt", 5000}, {"IndexNo", 1}, {"TicketType_LinkNo", 1}, {"TravelType_LinkNo", 1},
                {"Inter_LinkCode", "D"}, {"ClientPaidByCC", "N"}, {"CCDataMasked", "N"}, {"ConvRate", 10000},
                {"QuorvelCCNo", Card(Agency)}});
        keys.Invoice = invoices.ApplyUpdates(*inv);
        // ApplyUpdates hands back the invoice's key alone, so the booking's is looked up through
        // its link. With one booking to an invoice, the single value can't be ambiguous.
        keys.Booking = m_dbs.Value(E, QStringLiteral("select BookingNo from Booking where Invoice_LinkNo=:I"),
                                   {{"I", keys.Invoice}})
                           .toLongLong();

        TdmServerNewPayment payments;
        payments.SetDatabaseDM(s.get());
        auto pay = NewRecord(payments);
        AddRow(*pay, {{"paymentNo", -2}, {"payType_LinkNo", 1}, {"payMethod_LinkNo", 3}, {"bank_LinkNo", 1},
                      {"profile_LinkNo", 100 + Agency}, {"profileType_LinkCode", "C"}, {"amount", 10000},
                      {"equivAmount", 10000}, {"convRate", 10000}, {"appExCr", 0},
                      {"paymentDate", QDateTime(QDate(2026, 6, 1), QTime())}, {"ckCCNo", Card(Agency)}});
        // The payment travels as a JSON delta, whereas the invoice above is passed as a dataset.
        const auto json = TDatasetJSONConverter::DeltaDatasetToJSON(*pay, QStringLiteral("TdmServerNewPayment"));
        keys.Payment = payments.ApplyUpdatesJSON(QString::fromUtf8(json->Value.ToJSON()));
        return keys;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("cardagency"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            for (int agency : {1, 2}) {
                // Bank 1 is inserted under both agencies, so the same bank_LinkNo of 1 in the
                // payment holds for either.
                m_dbs.Exec(e, QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, :A)"), {{"A", agency}});
                // Gives agency 1 the profiles 101 and 201 and agency 2 the profiles 102 and 202,
                // the numbers SaveRecords links to.
                for (const char *type : {"C", "V"})
                    m_dbs.Exec(e,
                               QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, "
                                              "UnappliedBalance) values (:N, :A, :T, 0)"),
                               {{"N", (*type == 'C' ? 100 : 200) + agency}, {"A", agency}, {"T", QLatin1String(type)}});
            }
            // A second loop, because the saved records link to the banks and profiles inserted by
            // the first.
            for (int agency : {1, 2})
                m_keys[{int(e), agency}] = SaveRecords(e, agency);
            // One booking for each agency makes 2. If the number were not stored in this column,
            // the decipher rows would fail for a reason that has nothing to do with rights or
            // agencies.
            QCOMPARE(m_dbs.Value(e, QStringLiteral("select count(*) from Booking where QuorvelCCNoEncrypt is not null"))
                         .toInt(),
                     2);
            QCOMPARE(m_dbs.Value(e, QStringLiteral("select count(*) from Payment where CKCCNoEncrypt is not null")).toInt(), 2);
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The result column holds either a card number or an error text; empty means that neither came
    // back.
    void decipher_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("logged");
        const QString refused = QStringLiteral("No Permission To View Full CC Number");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *record : {"booking", "payment"}) {
                const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(record);
                QTest::newRow(qPrintable(n + " without the right")) << e << record << 1 << false << refused << false;
                QTest::newRow(qPrintable(n + " own agency")) << e << record << 1 << true << Card(1) << true;
                // The right is granted here, so the empty answer is due to the agency alone. It is
                // also not an error, unlike the refusal two rows up.
                QTest::newRow(qPrintable(n + " other agency")) << e << record << 2 << true << QString() << false;
            }
    }
    void decipher()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, record);
        QFETCH(int, owner);
        QFETCH(bool, right);
        QFETCH(QString, result);
        QFETCH(bool, logged);
        // The log outlives a row, so it is emptied to leave just the entries this request makes.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));
        // The owner column picks whose record is asked for; the session that asks belongs to
        // agency 1 in every row.
        const TKeys keys = m_keys.at({int(engine), owner});
        auto s = Session(engine, 1, right);
        QString got;
        QString error;
        if (record == u"booking") {
            TdmServerNewInvoice m;
            m.SetDatabaseDM(s.get());
            // A booking is asked for together with its invoice's key; the payment call below
            // passes 0 in that place.
            error = RaisedText([&] { got = m.DecryptCCNo(keys.Booking, keys.Invoice); });
        } else {
            TdmServerNewPayment m;
            m.SetDatabaseDM(s.get());
            error = RaisedText([&] { got = m.DecryptCCNo(keys.Payment, 0); });
        }
        // An error text takes the place of the number, so an unexpected error on a row that wants
        // a number shows up in the failure message.
        QCOMPARE(error.isEmpty() ? got : error, result);
        // Comparing the whole log checks count and content at once: for a booking with key 7 it
        // has to be exactly BOOKING/View Encrypted Field/7, and a second entry would break the
        // match.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TableName || '/' || LogAction || '/' || RecNo from ChangeLog")),
                 logged ? QStringLiteral("%1/View Encrypted Field/%2")
                              .arg(record.toUpper())
                              .arg(record == u"booking" ? keys.Booking : keys.Payment)
                        : QString());
    }

    // The record read by key: the agency's own, never another's.
    void readByKey_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("rows");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *record : {"invoice", "payment"}) {
                const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(record);
                QTest::newRow(qPrintable(n + " own agency")) << e << record << 1 << 1;
                QTest::newRow(qPrintable(n + " other agency")) << e << record << 2 << 0;
            }
    }
    void readByKey()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, record);
        QFETCH(int, owner);
        QFETCH(int, rows);
        const TKeys keys = m_keys.at({int(engine), owner});
        auto s = Session(engine, 1);
        // Starts at -1, so a count that was never taken can't pass for the 0 rows expected of
        // another agency's key.
        int got = -1;
        QString error;
        if (record == u"invoice") {
            TdmServerNewInvoice m;
            m.SetDatabaseDM(s.get());
            error = RaisedText([&] { got = ReadCount(m, keys.Invoice); });
        } else {
            TdmServerNewPayment m;
            m.SetDatabaseDM(s.get());
            error = RaisedText([&] { got = ReadCount(m, keys.Payment); });
        }
        // Checked on its own because another agency's key has to give an empty result and not an
        // exception.
        QCOMPARE(error, QString());
        QCOMPARE(got, rows);
    }
};

QTEST_GUILESS_MAIN(tst_CardNumberByAgency)
#include "tst_CardNumberByAgency.moc"
