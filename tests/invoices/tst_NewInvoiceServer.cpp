/*
 * Runs the invoice server modules against real databases, once per engine that a test's data rows
 * name. Each test empties the invoice tables, puts its starting rows in by SQL or by a save
 * through a module, opens a session with chosen permissions and hands it to a module. The record
 * then travels as a client dataset: it is read into a detached copy, edited there, and given back
 * to ApplyUpdates as a set of logged changes. Results are checked by querying the tables directly,
 * so what the module reports and what is stored are tested apart. Modules hold a plain pointer to
 * their session, so the session has to be created first and live longer.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/ServerModuleFactory.h"
#include "invoices/server/TdmServerInvoice.h"
#include "invoices/server/TdmServerNewInvoice.h"

#include "NewInvoiceSale.h"

// The newer invoice server module on a real database: what each invoice
// permission level may do, a booking changed by someone else failing the
// whole save, the no-op invoice update, the same invoice saved as JSON and
// through the first generation giving the same rows, city pairs of new
// segments, the record read back, the void, invoices built row by row, and
// the invoice client module running on it in-process.
class tst_NewInvoiceServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Opens a session of its own for the caller, who owns it and must keep it alive while a module
    // uses it. The default level 2 is the one that the permission table lets both void and delete.
    // Payment permission stays fixed, so only the invoice level varies between cases.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E, int Level = 2)
    {
        // Static, so the count runs on through all tests and engines and no two sessions share an
        // alias: NEWINV1, NEWINV2 and so on.
        static int aliasNo = 0;
        auto s = m_dbs(E).NewSession(QStringLiteral("NEWINV%1").arg(++aliasNo), 1);
        s->KDVUserPermissions().InvoicePermissions = Level;
        s->KDVUserPermissions().PaymentPermissions = 2;
        return s;
    }
    // Brings the invoice tables back to empty at the start of a test. Branch and the attachment
    // tables are not in the list, so tests that depend on their content delete from them on their
    // own.
    void Clear(TSqlEngine E)
    {
        // Rows that point at others go first: segments, taxes and agents before Booking, PayDtl
        // before Payment, Booking before Invoice. A new table with a link to Booking belongs ahead
        // of it here.
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "ChangeLog", "JE"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // Gives the rows of a query as one text with commas between them, as in "5000/500,7525/753".
    // No rows give an empty text, which the cases expecting a deleted record rely on.
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Reaches the child rows under the current row of the parent, so the parent has to be
    // positioned first. The cast is unchecked: Name must be a dataset field. The reference belongs
    // to the parent's field and is not to be kept beyond the parent.
    static TClientDataSet &Nested(TDataSet &Ds, const QString &Name)
    {
        return *static_cast<TDataSetField *>(Ds.FieldByName(Name))->NestedDataSet();
    }
    // Writes the fields of the current row; the caller puts the dataset into edit or append state
    // before and posts after. The map is walked in key order, not in the order written at the
    // call, so no value may depend on another being set first.
    static void Set(TDataSet &Ds, const QVariantMap &Values)
    {
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
    }
    // Leaves the posted row current. Callers build on that: a Nested call straight afterwards
    // gives the children of the row just added.
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        Set(Ds, Values);
        Ds.Post();
    }
    // The module's record: empty for a new invoice, else as read.
    static std::unique_ptr<TClientDataSet> Record(TdmServerNewInvoice &M, qint64 RecNo = -1)
    {
        // A detached copy, so it stays usable after the module loads another record or is gone;
        // permissionLevels reads with one module and saves through another.
        auto record = std::make_unique<TClientDataSet>();
        if (RecNo < 0) {
            // A negative key takes the module's data without loading any record first, which gives
            // an empty dataset with the full field structure to fill.
            record->CopyDataFrom(M.GetData(nullptr));
        } else {
            // Loading has to come first, as the copy below is taken from the dataset that the load
            // fills. A key that is not stored leaves it with no rows and raises nothing.
            M.LoadRecordData(RecNo);
            record->CopyDataFrom(M.MainCDSQuery());
        }
        // Makes the rows as read the baseline and starts logging from there. ApplyUpdates then
        // sees just what the test edits afterwards, not the loaded rows as fresh inserts.
        record->MergeChangeLog();
        record->SetLogChanges(true);
        return record;
    }

    // The nested dataset names of the two generations.
    struct TShape
    {
        // The field that holds each kind of child row. Booking sits on the invoice, the other four
        // on the booking.
        QString Booking, Segment, Agent, UDID, Tax;
    };
    // Only these dataset names differ between the generations. The column names are shared, which
    // lets one FillInvoice serve both.
    static TShape Newer() { return {"booking", "segment", "agentBkg", "UDID", "taxDetail"}; }
    static TShape First() { return {"BookingQuery", "SegmentQuery", "AgentBkgQuery", "UDIDQuery", "TaxDetailQuery"}; }

    // A new invoice with bookings -2 and -3, each with a segment, an agent,
    // a user-defined field and a tax detail; the first booking carries a
    // card number.
    static void FillInvoice(TClientDataSet &Inv, const TShape &Shape, const QString &Type, int Number,
                            const QString &ClientStatus = QStringLiteral("O"))
    {
        // Negative keys are placeholders that tie the new rows together until the save hands out
        // real ones. The header's pay status is "O" whatever ClientStatus says; noOpInvoiceUpdate
        // needs the two to differ.
        AddRow(Inv, {{"InvoiceNo", -1}, {"Client_LinkNo", 100}, {"IssueDate", QDateTime(QDate(2026, 6, 1), QTime())}, {"Branch_LinkNo", 1},
                     {"PayStatus_LinkCode", "O"}, {"InvoiceType_LinkCode", Type}, {"InvoiceNumber", Number},
                     {"PartPayAmt", 0}, {"Remarks", "first"}, {"MarketId", "M1"}, {"InvoiceGroup", "TOUR"}});
        TClientDataSet &bookings = Nested(Inv, Shape.Booking);
        // An outward and a return trip. Only the first has a card number, so both the enciphered
        // and the plain form of that column get stored.
        const struct
        {
            // The booking's placeholder key, from which its index, fare and ticket number are
            // derived below.
            int Key;
            const char *From, *To, *Card;
        } trips[] = {{-2, "YUL", "CDG", "4111111111111111"}, {-3, "CDG", "YUL", ""}};
        // Subtracting the negative key makes each booking's values distinct. Key -2 gives index 2,
        // fare 50002 and ticket 1002; key -3 gives index 3, fare 50003 and ticket 1003. Other
        // tests find a booking again by that index.
        for (const auto &t : trips) {
            AddRow(bookings, {{"BookingNo", t.Key}, {"Invoice_LinkNo", -1}, {"Vendor_LinkNo", 200},
                              {"SubmitTo_LinkCode", "A"}, {"ClientPayStatus_LinkCode", ClientStatus},
                              {"VendorPayStatus_LinkCode", "O"}, {"TotalFare", 50000 - t.Key}, {"CommAmt", 5000},
                              {"Tax1Amt", 700}, {"IndexNo", -t.Key}, {"StartingTicketNo", QString::number(1000 - t.Key)},
                              {"TicketType_LinkNo", 1}, {"TravelType_LinkNo", 1}, {"Inter_LinkCode", "D"},
                              {"ClientPaidByCC", "N"}, {"CCDataMasked", "N"}, {"PassengerName", "DOE/JANE"},
                              {"ConvRate", 10000}, {"QuorvelCCNo", QString::fromLatin1(t.Card)}});
            // Goes under the booking posted just above, as that is still the current row. The
            // segment's own key -1 repeats under both bookings; Booking_LinkNo tells them apart.
            AddRow(Nested(bookings, Shape.Segment),
                   {{"SegmentNo", -1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key}, {"IndexNo", 1},
                    {"DepartCity", t.From}, {"ArriveCity", t.To}, {"Airline", "AC"}, {"Fare", 25000}, {"Mileage", 0},
                    {"Connection", "O"}});
            AddRow(Nested(bookings, Shape.Agent),
                   {{"AgentBkgNo", -1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key}, {"Agent_LinkNo", 300},
                    {"AgentStatus_LinkCode", "I"}, {"Amount", 100}, {"Rate", 0}, {"IndexNo", 1}});
            AddRow(Nested(bookings, Shape.UDID),
                   {{"UDIDNo", 1}, {"Invoice_LinkNo", -1}, {"Booking_LinkNo", t.Key}, {"UDID", "DEPT"}});
            // The tax detail has no invoice link and hangs on its booking alone, which is why Rows
            // joins it by booking key only.
            AddRow(Nested(bookings, Shape.Tax), {{"RecNo", -1}, {"Booking_LinkNo", t.Key}, {"Code", "XG"}, {"Amount", 700}});
        }
    }
    // Saves a filled invoice through the module at the full level and returns the key the database
    // side gave it, not the invoice number passed in.
    qint64 SaveNew(TSqlEngine E, const QString &Type, int Number, const QString &ClientStatus = QStringLiteral("O"))
    {
        // Declared before the module so that it is destroyed after it; the module is given only a
        // plain pointer.
        auto s = Session(E);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        auto inv = Record(m);
        FillInvoice(*inv, Newer(), Type, Number, ClientStatus);
        return m.ApplyUpdates(*inv);
    }
    // Every stored row of an invoice, its own keys left out.
    QStringList Rows(TSqlEngine E, qint64 InvoiceNo)
    {
        // The key is put into each query as text. It is a number, so it needs no quoting.
        const QString in = QString::number(InvoiceNo);
        // Two invoices with the same content must give equal lists. So the queries sort by the
        // booking's IndexNo, which the test sets, and leave out generated keys and the invoice
        // number, which differ. The enciphered card is reduced to a word saying whether it is
        // there. Segments, agents and user-defined fields join on booking and invoice key
        // together, so a child with a wrong invoice link drops out and shortens the list.
        const QStringList queries = {
            QStringLiteral("select Client_LinkNo, IssueDate, Branch_LinkNo, PayStatus_LinkCode, InvoiceType_LinkCode, "
                           "PartPayAmt, InvoiceGroup, Remarks, MarketId from Invoice where InvoiceNo=%1"),
            QStringLiteral("select Vendor_LinkNo, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                           "TotalFare, CommAmt, Tax1Amt, IndexNo, StartingTicketNo, TicketType_LinkNo, TravelType_LinkNo, "
                           "Inter_LinkCode, ClientPaidByCC, CCDataMasked, PassengerName, ConvRate, QuorvelCCNo, "
                           "case when QuorvelCCNoEncrypt is null then 'plain' else 'enciphered' end from Booking where "
                           "Invoice_LinkNo=%1 order by IndexNo"),
            QStringLiteral("select b.IndexNo, s.IndexNo, s.Airline, s.DepartCity, s.ArriveCity, s.Fare, s.Mileage, "
                           "s.Connection from Segments s join Booking b on b.BookingNo=s.Booking_LinkNo and "
                           "b.Invoice_LinkNo=s.Invoice_LinkNo where b.Invoice_LinkNo=%1 order by b.IndexNo"),
            QStringLiteral("select b.IndexNo, a.Agent_LinkNo, a.AgentStatus_LinkCode, a.Amount, a.IndexNo from AgentBkg a "
                           "join Booking b on b.BookingNo=a.Booking_LinkNo and b.Invoice_LinkNo=a.Invoice_LinkNo where "
                           "b.Invoice_LinkNo=%1 order by b.IndexNo"),
            QStringLiteral("select b.IndexNo, u.UDIDNo, u.UDID from UDIDS u join Booking b on b.BookingNo=u.Booking_LinkNo "
                           "and b.Invoice_LinkNo=u.Invoice_LinkNo where b.Invoice_LinkNo=%1 order by b.IndexNo"),
            QStringLiteral("select b.IndexNo, t.Code, t.Amount from TaxDetail t join Booking b on "
                           "b.BookingNo=t.Booking_LinkNo where b.Invoice_LinkNo=%1 order by b.IndexNo"),
            QStringLiteral("select b.IndexNo, c.DepartCity, c.ArriveCity, c.Fare from CityPair c join Booking b on "
                           "b.BookingNo=c.Booking_LinkNo where b.Invoice_LinkNo=%1 order by b.IndexNo")};
        // One text per row, in the order of the queries above, with cells parted by a bar.
        QStringList rows;
        auto c = m_dbs(E).Connect();
        // A read-only transaction on a connection of its own, apart from the session that saved,
        // so it sees committed rows only.
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        for (const QString &q : queries)
            for (const QVariantList &r : t->SelectRows(q.arg(in))) {
                QStringList cells;
                // A null turns into an empty cell here, so a null and an empty text compare as
                // equal.
                for (const QVariant &v : r)
                    cells << v.toString();
                rows << cells.join(QLatin1Char('|'));
            }
        return rows;
    }
    // Stores an old invoice with one booking by plain SQL, past the module and its checks, so a
    // test can start from states such as a closed booking under an open invoice. Both rows carry
    // the remark "old", which shows later whether a save got through.
    void AddInvoice(TSqlEngine E, qint64 InvoiceNo, const QString &Type, const QString &ClientStatus)
    {
        // The invoice number is the same as the key, and the header is open whatever status the
        // booking gets.
        m_dbs.Exec(E, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                     "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate, PartPayAmt, Remarks) values "
                                     "(:I, 1, 1, :N, :T, 'O', :D, 0, 'old')"),
                   {{"I", InvoiceNo}, {"N", int(InvoiceNo)}, {"T", Type}, {"D", QDate(2026, 6, 1)}});
        // The booking's key is ten times the invoice's: invoice 7 has booking 70, the number that
        // tests use directly.
        m_dbs.Exec(E, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                                     "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, IndexNo, ClientRemarks) values "
                                     "(:B, 1, :I, 'C', :C, 'O', 1, 'old')"),
                   {{"B", InvoiceNo * 10}, {"I", InvoiceNo}, {"C", ClientStatus}});
    }
    // Stores a payment of 1000 of which 500 is applied to the invoice. A null BookingNo applies it
    // to the invoice as a whole, a key to that one booking. The application row reuses the
    // payment's key, so a payment gets one application at most.
    void AddPayment(TSqlEngine E, qint64 PaymentNo, int PayMethod, qint64 InvoiceNo, const QVariant &BookingNo)
    {
        m_dbs.Exec(E, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayMethod_LinkNo, Amount, "
                                     "PaymentDate, Remarks) values (:P, 1, :M, 1000, :D, 'paid')"),
                   {{"P", PaymentNo}, {"M", PayMethod}, {"D", QDate(2026, 6, 2)}});
        m_dbs.Exec(E, QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                     "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:D, 1, :P, :I, :B, 'C', 500)"),
                   {{"D", PaymentNo}, {"P", PaymentNo}, {"I", InvoiceNo}, {"B", BookingNo}});
    }

private slots:
    // The databases are created once for the whole run, not per test, which is why tests begin
    // with Clear.
    void initTestCase() { m_dbs.Create(QStringLiteral("newinvoiceserver")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Crosses permission levels with actions. As the rows have it, 0 may only read, 1 may also
    // save and void but not delete, 2 may do both void and delete, 4 may save but neither void nor
    // delete, and 3 is refused even the view.
    void permissionLevels_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        // The refusal depends on which check comes first: level 0 fails a void or delete with the
        // insert/update text, while levels 1 and 4 pass that check and get the void text.
        const QString view = QStringLiteral("No permission to view invoices.");
        const QString save = QStringLiteral("No permission to insert/update invoices.");
        const QString voids = QStringLiteral("No permission to void invoices.");
        // Stored is the header as "pay status|remarks" after the action: "V|old" for a void,
        // "O|new" for a save, empty once the record is deleted.
        const struct
        {
            int Level;
            const char *Action;
            QString Message;
            const char *Stored;
        } rows[] = {
            {0, "read", QString(), "O|old"},    {0, "save", save, "O|old"},        {0, "void", save, "O|old"},
            {0, "delete", save, "O|old"},       {1, "read", QString(), "O|old"},   {1, "save", QString(), "O|new"},
            {1, "void", QString(), "V|old"},    {1, "delete", voids, "O|old"},     {2, "void", QString(), "V|old"},
            {2, "delete", QString(), ""},       {4, "read", QString(), "O|old"},   {4, "save", QString(), "O|new"},
            {4, "void", voids, "O|old"},        {4, "delete", voids, "O|old"},     {3, "read", view, "O|old"},
            {3, "save", save, "O|old"},         {3, "void", save, "O|old"},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &r : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1 level %2 %3").arg(TestDatabases::EngineName(e)).arg(r.Level)
                                             .arg(QLatin1String(r.Action))))
                    << e << r.Level << QString::fromLatin1(r.Action) << r.Message << QString::fromLatin1(r.Stored);
    }
    // Reads with a permitted session, acts with the one under test, and then checks both the
    // message and the table.
    void permissionLevels()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        Clear(engine);
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("O"));
        // The record to save is read at level 2. Reading it at the tested level would stop level 3
        // at the view check, and its refusal to save could not be tested.
        std::unique_ptr<TClientDataSet> read;
        {
            auto reader = Session(engine, 2);
            TdmServerNewInvoice m;
            m.SetDatabaseDM(reader.get());
            read = Record(m, 7);
        }
        // The module whose level matters. It never loaded the record for a save; the changes in
        // the dataset are all it gets.
        auto s = Session(engine, level);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        // RaisedText gives the message of an exception, or an empty text when none is raised, so
        // allowed and refused actions go through the same comparison.
        const QString raised = RaisedText([&] {
            if (action == u"read") {
                QCOMPARE(Record(m, 7)->FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("old"));
            } else if (action == u"save") {
                // One changed header field is enough to make the save a real update: remarks go
                // from "old" to "new".
                read->Edit();
                read->FieldByName(QStringLiteral("remarks"))->SetAsString(QStringLiteral("new"));
                read->Post();
                m.ApplyUpdates(*read);
            } else if (action == u"void") {
                m.VoidInvoice(7, 1, false);
            } else {
                m.DeleteRecord(7);
            }
        });
        QCOMPARE(raised, message);
        // The table is checked on refusals as well: an action that raised its error after writing
        // would be caught here.
        QCOMPARE(Texts(engine, QStringLiteral("select PayStatus_LinkCode || '|' || Remarks from Invoice")), stored);
    }

    void bookingChangedMeanwhileFailsTheSave_data() { EngineRows(); }
    // Puts a change from elsewhere between the read and the save, then checks that the save fails
    // as a whole and leaves the other user's change in place.
    void bookingChangedMeanwhileFailsTheSave()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("O"));
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        // Must be read before the status changes below, so that the copy still holds the booking
        // as open.
        auto inv = Record(m, 7);
        // Another user closes the booking after it was read as open.
        m_dbs.Exec(engine, QStringLiteral("update Booking set ClientPayStatus_LinkCode='C' where BookingNo=70"));
        // The header is changed too, though nobody else touched it. Without this edit there would
        // be no header write to show that it is lost along with the booking's.
        inv->Edit();
        inv->FieldByName(QStringLiteral("remarks"))->SetAsString(QStringLiteral("new"));
        inv->Post();
        TClientDataSet &bookings = Nested(*inv, QStringLiteral("booking"));
        bookings.First();
        bookings.Edit();
        // The edit leaves the pay status alone. The save must fail all the same, because the
        // stored row is no longer the one that was read.
        bookings.FieldByName(QStringLiteral("clientRemarks"))->SetAsString(QStringLiteral("new"));
        bookings.Post();
        QCOMPARE(RaisedText([&] { m.ApplyUpdates(*inv); }), QStringLiteral("Error Updating booking"));
        // The module also keeps the message for callers that ask for it after the failure.
        QCOMPARE(m.GetExceptionMsg(), QStringLiteral("Error Updating booking"));
        // The header still reads "old", so its valid change was not kept on its own.
        QCOMPARE(Texts(engine, QStringLiteral("select Remarks from Invoice")), QStringLiteral("old"));
        // "C" is the other user's status and "old" the untouched remark: neither side's row was
        // overwritten.
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || '/' || ClientRemarks from Booking")),
                 QStringLiteral("C/old"));
    }

    void closedStatusRefusedBeforeAnyWrite_data() { EngineRows(); }
    // Tries to reopen a booking whose client side is closed, together with a harmless header
    // change that must not get through either.
    void closedStatusRefusedBeforeAnyWrite()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // The client status is stored as closed, so the record as read already says "C" and
        // nothing changes behind the module's back. The refusal therefore comes from the change
        // itself, with its own message.
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("C"));
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        auto inv = Record(m, 7);
        inv->Edit();
        inv->FieldByName(QStringLiteral("remarks"))->SetAsString(QStringLiteral("new"));
        inv->Post();
        TClientDataSet &bookings = Nested(*inv, QStringLiteral("booking"));
        bookings.First();
        bookings.Edit();
        // From "C" to "O", the move that is refused.
        bookings.FieldByName(QStringLiteral("clientPayStatus_LinkCode"))->SetAsString(QStringLiteral("O"));
        bookings.Post();
        QCOMPARE(RaisedText([&] { m.ApplyUpdates(*inv); }),
                 QStringLiteral("Error updating booking: Client Pay Status Cannot be changed once closed."));
        QCOMPARE(Texts(engine, QStringLiteral("select Remarks from Invoice")), QStringLiteral("old"));
    }

    // The database derives the header's pay status from its bookings on the
    // no-op update, which tells whether it ran.
    void noOpInvoiceUpdate_data()
    {
        // Headers start with "O" and bookings with "N". A stored "N" on the header therefore means
        // that the no-op update ran, and an "O" that it did not.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("status");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The new voucher is the one case without the update. A new sale gets it, and so does
            // a voucher that already exists.
            QTest::newRow(qPrintable(n + " new voucher")) << e << "V" << false << "O";
            QTest::newRow(qPrintable(n + " new sale")) << e << "S" << false << "N";
            QTest::newRow(qPrintable(n + " changed voucher")) << e << "V" << true << "N";
        }
    }
    void noOpInvoiceUpdate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(bool, existing);
        QFETCH(QString, status);
        Clear(engine);
        // The key is not needed, as the invoice is the only one in the table after Clear.
        if (!existing) {
            SaveNew(engine, type, 5, QStringLiteral("N"));
        } else {
            AddInvoice(engine, 7, type, QStringLiteral("N"));
            auto s = Session(engine);
            TdmServerNewInvoice m;
            m.SetDatabaseDM(s.get());
            auto inv = Record(m, 7);
            // Only the booking is edited. The header has no change of its own, so a new status on
            // it can only follow from the update made for the booking.
            TClientDataSet &bookings = Nested(*inv, QStringLiteral("booking"));
            bookings.First();
            bookings.Edit();
            bookings.FieldByName(QStringLiteral("clientRemarks"))->SetAsString(QStringLiteral("new"));
            bookings.Post();
            m.ApplyUpdates(*inv);
        }
        QCOMPARE(Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice")), status);
    }

    void jsonAndFirstGenerationStoreTheSameRows_data() { EngineRows(); }
    // Sends the same content down two roads, as JSON into the newer module and as a dataset into
    // the first one, and compares what each stored.
    void jsonAndFirstGenerationStoreTheSameRows()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        // This module only supplies the empty record. Another one applies the JSON, so nothing but
        // the text passes from the filled dataset to the save.
        TdmServerNewInvoice newer;
        newer.SetDatabaseDM(s.get());
        auto inv = Record(newer);
        FillInvoice(*inv, Newer(), QStringLiteral("S"), 5);
        // Only the logged changes are converted, here all inserts with their placeholder keys. The
        // result is optional and has to be checked before use.
        const auto json = TDatasetJSONConverter::DeltaDatasetToJSON(*inv, QStringLiteral("TdmServerNewInvoice"));
        QVERIFY(json.has_value());
        TdmServerNewInvoice server;
        server.SetDatabaseDM(s.get());
        // Returns the new invoice's key like ApplyUpdates does.
        const qint64 viaJson = server.ApplyUpdatesJSON(QString::fromUtf8(json->Value.ToJSON()));
        QVERIFY(viaJson > 0);

        TdmServerInvoice first;
        first.SetDatabaseDM(s.get());
        // The first generation takes its key through provider parameters; -1 matches no invoice
        // and so gives an empty record to fill.
        TParams params = first.GetProviderParams();
        params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(-1);
        QVariant owner;
        TClientDataSet record;
        record.CopyDataFrom(*first.GetRecords(params, owner));
        // Number 6 sets it apart from the JSON invoice, which has 5. Rows does not select the
        // number, so the difference does not spoil the comparison.
        FillInvoice(record, First(), QStringLiteral("S"), 6);
        // The return value here is an error count, not a key. The new key comes back through
        // owner, which is read just below.
        QCOMPARE(first.ApplyUpdates(record, owner), 0);
        const qint64 viaFirst = owner.toLongLong();
        QVERIFY(viaFirst > 0 && viaFirst != viaJson);

        const QStringList rows = Rows(engine, viaJson);
        // One invoice row, plus one row per booking from each of the six other queries: 1 + 2 * 6
        // = 13. The count also keeps two equally incomplete lists from passing as equal.
        QCOMPARE(rows.size(), 13);
        QCOMPARE(Rows(engine, viaFirst), rows);
        // The card number is kept masked, its full form only enciphered.
        QVERIFY(!rows.join(QLatin1Char(' ')).contains(QLatin1String("4111111111111111")));
        // The word comes from the case expression in Rows and shows that the enciphered column was
        // filled for the booking with the card.
        QVERIFY(rows.join(QLatin1Char(' ')).contains(QLatin1String("enciphered")));
    }

    void cityPairsOfNewSegments_data()
    {
        // The expected pairs are those left for booking 70 after one segment is added, changed or
        // deleted.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("pairs");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " segment added")) << e << "add" << "YUL-CDG";
            QTest::newRow(qPrintable(n + " segment changed")) << e << "change" << "YYZ-LHR";
            QTest::newRow(qPrintable(n + " segment deleted")) << e << "delete" << "";
        }
    }
    void cityPairsOfNewSegments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(QString, pairs);
        Clear(engine);
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("O"));
        // Changing and deleting need a stored segment with its matching city pair; adding starts
        // from a booking with neither.
        if (change != u"add") {
            m_dbs.Exec(engine, QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, "
                                              "Booking_LinkNo, IndexNo, DepartCity, ArriveCity, Airline, Fare, Connection) "
                                              "values (1, 1, 7, 70, 1, 'YUL', 'CDG', 'AC', 100, 'O')"));
            m_dbs.Exec(engine, QStringLiteral("insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, "
                                              "Booking_LinkNo, DepartCity, ArriveCity) values (1, 1, 7, 70, 'YUL', 'CDG')"));
        }
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        auto inv = Record(m, 7);
        TClientDataSet &bookings = Nested(*inv, QStringLiteral("booking"));
        // Puts booking 70 in place so that the segments fetched next are its own.
        bookings.First();
        TClientDataSet &segments = Nested(bookings, QStringLiteral("segment"));
        if (change == u"add") {
            // The links to booking and invoice are left out on purpose: the save has to fill them
            // in from the parent rows.
            AddRow(segments, {{"segmentNo", -1}, {"indexNo", 1}, {"departCity", "YUL"}, {"arriveCity", "CDG"},
                              {"airline", "AC"}, {"connection", "O"}});
        } else if (change == u"change") {
            segments.First();
            segments.Edit();
            // The stored pair YUL-CDG must give way to YYZ-LHR. A leftover would show in the
            // result as a second pair after a comma.
            Set(segments, {{"departCity", "YYZ"}, {"arriveCity", "LHR"}});
            segments.Post();
        } else {
            segments.First();
            segments.Delete();
        }
        // Neither header nor booking was edited, so the segment's change alone has to be found
        // below two unchanged levels.
        m.ApplyUpdates(*inv);
        QCOMPARE(Texts(engine, QStringLiteral("select DepartCity || '-' || ArriveCity from CityPair where "
                                              "Booking_LinkNo=70")),
                 pairs);
        // The segment added without an invoice link was stored with the key of its invoice.
        if (change == u"add")
            QCOMPARE(Texts(engine, QStringLiteral("select Invoice_LinkNo from Segments")), QStringLiteral("7"));
    }

    void recordReadBack_data() { EngineRows(); }
    // Saves an invoice, adds two payments by SQL and checks the record as the module returns it,
    // then the separate way to the full card number.
    void recordReadBack()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        const qint64 invoiceNo = SaveNew(engine, QStringLiteral("S"), 5);
        // Index 2 is the booking filled from key -2, the one with the card number and the trip
        // from YUL.
        const qint64 bookingNo =
            m_dbs.Value(engine, QStringLiteral("select BookingNo from Booking where IndexNo=2")).toLongLong();
        // Payment 900 is applied to the invoice as a whole and 901 to the one booking; the record
        // has to show them in different places.
        AddPayment(engine, 900, 1, invoiceNo, QVariant());
        AddPayment(engine, 901, 1, invoiceNo, bookingNo);
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        auto inv = Record(m, invoiceNo);
        QCOMPARE(inv->RecordCount(), 1);
        QCOMPARE(inv->FieldByName(QStringLiteral("invoiceNumber"))->AsInteger(), 5);
        TClientDataSet &bookings = Nested(*inv, QStringLiteral("booking"));
        QCOMPARE(bookings.RecordCount(), 2);
        // Looked up by key, so the test does not depend on the order in which bookings are
        // returned.
        QVERIFY(bookings.Locate(QStringLiteral("bookingNo"), bookingNo));
        // 50000 - (-2) from FillInvoice.
        QCOMPARE(bookings.FieldByName(QStringLiteral("totalFare"))->AsLargeInt(), qint64(50002));
        // The payment applied to this booking, not the one applied to the invoice.
        QCOMPARE(bookings.FieldByName(QStringLiteral("clientPaymentNo"))->AsLargeInt(), qint64(901));
        // Masked on reading, never deciphered.
        QCOMPARE(bookings.FieldByName(QStringLiteral("quorvelCCNo"))->AsString().right(4), QStringLiteral("1111"));
        QVERIFY(bookings.FieldByName(QStringLiteral("quorvelCCNo"))->AsString() != QLatin1String("4111111111111111"));
        QVERIFY(bookings.FieldByName(QStringLiteral("quorvelCCNoEncrypt"))->IsNull());
        // One child each, although the invoice has two bookings: the other booking's rows must not
        // turn up here.
        for (const char *child : {"segment", "agentBkg", "UDID", "taxDetail"})
            QCOMPARE(Nested(bookings, QString::fromLatin1(child)).RecordCount(), 1);
        QCOMPARE(Nested(bookings, QStringLiteral("segment")).FieldByName(QStringLiteral("departCity"))->AsString(),
                 QStringLiteral("YUL"));
        // Only the payment applied to the invoice as a whole.
        TClientDataSet &partPay = Nested(*inv, QStringLiteral("partPay"));
        QCOMPARE(partPay.RecordCount(), 1);
        QCOMPARE(partPay.FieldByName(QStringLiteral("paymentNo"))->AsLargeInt(), qint64(900));
        // The applied part of 500, not the payment's full 1000.
        QCOMPARE(partPay.FieldByName(QStringLiteral("amount"))->AsLargeInt(), qint64(500));
        // A key that does not exist gives an empty record, not an error.
        QCOMPARE(Record(m, invoiceNo + 1000)->RecordCount(), 0);

        // The full number only for a user allowed to see it, the view logged.
        QCOMPARE(RaisedText([&] { m.DecryptCCNo(bookingNo, invoiceNo); }),
                 QStringLiteral("No Permission To View Full CC Number"));
        // Set on the session the module already uses, and it takes effect at the next call without
        // a new module.
        s->KDVUserPermissions().EnableViewFullCCNo = true;
        QCOMPARE(m.DecryptCCNo(bookingNo, invoiceNo), QStringLiteral("4111111111111111"));
        // Exactly one entry: the permitted view is logged, while the refused attempt and the save
        // before it left nothing.
        QCOMPARE(Texts(engine, QStringLiteral("select TableName from ChangeLog")), QStringLiteral("BOOKING"));
    }

    void newPaymentTakesTheInvoiceKeys_data() { EngineRows(); }
    // Saves a new invoice together with a new payment for it, all tied by placeholder keys, and
    // checks that the payment ends up with the real ones.
    void newPaymentTakesTheInvoiceKeys()
    {
        QFETCH(TSqlEngine, engine);
        // The payment rows are saved by another module, so without it in the build there is
        // nothing to test.
        if (!ServerModuleFactory::IsRegistered(QStringLiteral("TdmServerNewPayment")))
            QSKIP("no payment module in this build");
        Clear(engine);
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        auto inv = Record(m);
        FillInvoice(*inv, Newer(), QStringLiteral("S"), 5);
        // Puts the invoice row in place before its nested payments are fetched.
        inv->First();
        TClientDataSet &payments = Nested(*inv, QStringLiteral("payment"));
        // The amount is the sum of both fares, 50002 + 50003 = 100005. Client, branch and date are
        // left out so that the save has to take them from the invoice.
        AddRow(payments, {{"paymentNo", -4}, {"payType_LinkNo", 0}, {"payMethod_LinkNo", 3}, {"amount", 100005}});
        // Each application points at its booking by placeholder and pays that booking's fare in
        // full: 50002 for -2 and 50003 for -3.
        for (int booking : {-2, -3})
            AddRow(Nested(payments, QStringLiteral("payDtl")),
                   {{"payment_LinkNo", -4}, {"invoice_LinkNo", -1}, {"booking_LinkNo", booking},
                    {"amount", 50000 - booking}, {"profileType_LinkCode", "C"}});
        const qint64 invoiceNo = m.ApplyUpdates(*inv);
        QVERIFY(invoiceNo > 0);
        // The payment is the invoice's: its date, client and branch.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || '|' || Branch_LinkNo from Payment")),
                 QStringLiteral("100|1"));
        // The invoice's issue date as set in FillInvoice.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select PaymentDate from Payment")).toDate(), QDate(2026, 6, 1));
        // Each application points at the booking and invoice keys the save gave.
        QCOMPARE(Texts(engine, QStringLiteral("select b.IndexNo || '|' || d.Amount from PayDtl d join Booking b on "
                                              "b.BookingNo=d.Booking_LinkNo and b.Invoice_LinkNo=d.Invoice_LinkNo "
                                              "order by b.IndexNo")),
                 QStringLiteral("2|50002,3|50003"));
        // A single distinct value, so both applications carry the new invoice key and none kept
        // -1.
        QCOMPARE(Texts(engine, QStringLiteral("select distinct Invoice_LinkNo from PayDtl")), QString::number(invoiceNo));
    }

    // The client module in-process: a clerk of each level.
    void clientModuleInProcess_data() { NewInvoiceCaseRows(); }
    // Sells an invoice as one user, then runs the case as a clerk of the level under test, both
    // through the local client module and each on a session of its own.
    void clientModuleInProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, action);
        QFETCH(QString, message);
        Clear(engine);
        // The branch table is refilled with branch 1, as other tests leave different branches
        // behind.
        m_dbs.Exec(engine, QStringLiteral("delete from Branch"));
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
        qint64 key = 0;
        {
            // The seller works at level 2, so the sale succeeds whatever the clerk's level. The
            // scope ends this session before the clerk's begins.
            TSetupSession owner(m_dbs(engine), 1);
            owner.Database->KDVUserPermissions().InvoicePermissions = 2;
            key = SaveNewInvoiceSale(*TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(owner.Connection.get()), 601);
        }
        // Confirms the stored sale first, so that a later failure can be put down to the clerk's
        // action.
        QCOMPARE(Texts(engine, QStringLiteral("select TotalFare || '/' || CommAmt from Booking order by IndexNo")),
                 QStringLiteral("5000/500,7525/753"));
        TSetupSession clerk(m_dbs(engine), 1);
        clerk.Database->KDVUserPermissions().InvoicePermissions = level;
        // The callback plays another user who closes the first booking. It is handed over so that
        // the case can run it at the right moment.
        const QString raised =
            RunNewInvoiceCase(*TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(clerk.Connection.get()), action, key,
                              [&] {
                                  m_dbs.Exec(engine, QStringLiteral("update Booking set ClientPayStatus_LinkCode='C' "
                                                                    "where IndexNo=1"));
                              });
        // An empty message needs a branch of its own, as any text contains the empty one and an
        // unexpected error would pass. Other messages are only searched for, since the raised text
        // may hold more.
        if (message.isEmpty())
            QCOMPARE(raised, QString());
        else
            QVERIFY2(raised.contains(message), qPrintable(raised));
        // Only a void that was meant to succeed leaves "V"; refused voids and the other actions
        // leave the invoice open.
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceNumber || PayStatus_LinkCode from Invoice")),
                 action == u"void" && message.isEmpty() ? QStringLiteral("601V") : QStringLiteral("601O"));
        // The remark "changed" must not be stored in any of the cases.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Booking where ClientRemarks='changed'")),
                 QStringLiteral("0"));
    }

    void attachmentSavedAndReadWithItsInvoice_data() { EngineRows(); }
    void attachmentSavedAndReadWithItsInvoice()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // The link rows go before the attachments they point at.
        m_dbs.Exec(engine, QStringLiteral("delete from AttachmentInvoice"));
        m_dbs.Exec(engine, QStringLiteral("delete from Attachment"));
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("O"));
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        auto inv = Record(m, 7);
        // A placeholder key of -1 and the file's bytes. The header is not edited, so the
        // attachment is the only change to save.
        AddRow(Nested(*inv, QStringLiteral("attachment")),
               {{"attachNo", -1}, {"filename", "ticket.pdf"}, {"description", "e-ticket"},
                {"data", QByteArray("%PDF-1.4")}});
        m.ApplyUpdates(*inv);
        // The join finds the file only if the link row got the attachment's new key, and the 7
        // shows it was tied to the right invoice.
        QCOMPARE(Texts(engine, QStringLiteral("select a.Filename || '|' || ai.Invoice_LinkNo from Attachment a join "
                                              "AttachmentInvoice ai on ai.Attachment_LinkNo=a.AttachNo")),
                 QStringLiteral("ticket.pdf|7"));
        // Read afresh from the database, as the first copy would only show what the test itself
        // put in.
        auto again = Record(m, 7);
        TClientDataSet &attachments = Nested(*again, QStringLiteral("attachment"));
        QCOMPARE(attachments.RecordCount(), 1);
        QCOMPARE(attachments.FieldByName(QStringLiteral("description"))->AsString(), QStringLiteral("e-ticket"));
        // The stored file is read on demand, never with the record.
        QVERIFY(attachments.FieldByName(QStringLiteral("data"))->IsNull());
    }

    void voidInvoice_data()
    {
        // Statuses reads "invoice|client and vendor status|number of payments". "V|VV|0" is a full
        // void with the payment gone, "O|NO|1" a refusal that left everything as stored.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<bool>("ignoreError");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statuses");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Pay method 3 is the card payment and 1 the check. The card payment is removed with
            // the invoice, while the check has to be voided first.
            QTest::newRow(qPrintable(n + " card payment goes with it")) << e << 3 << false << QString() << "V|VV|0";
            QTest::newRow(qPrintable(n + " check payment refuses"))
                << e << 1 << false << "Invoice Has Been Paid -- Void Payment(s) First." << "O|NO|1";
            // IgnoreError set to true changes neither the message nor the rows.
            QTest::newRow(qPrintable(n + " refusal whatever IgnoreError says"))
                << e << 1 << true << "Invoice Has Been Paid -- Void Payment(s) First." << "O|NO|1";
        }
    }
    void voidInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payMethod);
        QFETCH(bool, ignoreError);
        QFETCH(QString, message);
        QFETCH(QString, statuses);
        Clear(engine);
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("N"));
        // Applied to the invoice as a whole, with no booking named.
        AddPayment(engine, 900, payMethod, 7, QVariant());
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        QCOMPARE(RaisedText([&] { m.VoidInvoice(7, 1, ignoreError); }), message);
        QCOMPARE(Texts(engine, QStringLiteral("select i.PayStatus_LinkCode || '|' || b.ClientPayStatus_LinkCode || "
                                              "b.VendorPayStatus_LinkCode || '|' || (select count(*) from Payment) from "
                                              "Invoice i join Booking b on b.Invoice_LinkNo=i.InvoiceNo")),
                 statuses);
    }

    // The card payment of a closed client side goes with the booking's void,
    // its journal entry with it when the payment module deletes it.
    void voidBookingTakesItsCardPayment_data() { EngineRows(); }
    // Voids a single booking whose client side is already closed by a card payment, and follows
    // the payment, its application and its journal entry.
    void voidBookingTakesItsCardPayment()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // The client status is closed, as for a paid booking; the void goes through even so.
        AddInvoice(engine, 7, QStringLiteral("S"), QStringLiteral("C"));
        AddPayment(engine, 900, 3, 7, 70);
        // The payment has to point at a journal entry for its removal to be seen, so one is stored
        // and linked here.
        m_dbs.Exec(engine, QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo) values (55, 1)"));
        m_dbs.Exec(engine, QStringLiteral("update Payment set JERecord_LinkNo=55 where PaymentNo=900"));
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        m.VoidBooking(70);
        // Both sides void, and after the bar the counts of payments and applications side by side:
        // "00" means none of either.
        QCOMPARE(Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode || '|' || "
                                              "(select count(*) from Payment) || (select count(*) from PayDtl) from "
                                              "Booking")),
                 QStringLiteral("VV|00"));
        // Checked only when the payment module is there, as the journal entry is removed by that
        // module.
        if (ServerModuleFactory::IsRegistered(QStringLiteral("TdmServerNewPayment")))
            QCOMPARE(Texts(engine, QStringLiteral("select count(*) from JE")), QStringLiteral("0"));
    }

    void customerRelationshipNumbers_data()
    {
        // The result column holds either the number returned or the message raised, as the test
        // folds both into one text.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("result");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " refund")) << e << "R"
                << "There are no Refund Invoice numbers set up for this Branch.  Please set your Next Refund Invoice "
                   "Number under Utilities/Branch.";
            QTest::newRow(qPrintable(n + " sale")) << e << "S"
                << "There are no Invoice numbers set up for this Branch.  Please set your Next Invoice Number under "
                   "Utilities/Branch.";
            // A voucher needs no number set up at the branch: counting starts at 1 where the other
            // types are refused.
            QTest::newRow(qPrintable(n + " voucher")) << e << "V" << "1";
        }
    }
    void customerRelationshipNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, result);
        Clear(engine);
        m_dbs.Exec(engine, QStringLiteral("delete from Branch"));
        // Branch 3 is stored without any next number, which is what brings out the messages.
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (3, 1, 'Main')"));
        auto s = Session(engine);
        // Set before the module gets the session and before the number is asked for.
        s->SetAppType(2000);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        QString got;
        // The number is captured from inside the lambda, as RaisedText itself returns only the
        // error text.
        const QString raised = RaisedText([&] { got = QString::number(m.GetNextInvoiceNumber(type, 3)); });
        QCOMPARE(raised.isEmpty() ? got : raised, result);
    }

    void builtRowByRow_data() { EngineRows(); }
    // Builds an invoice by separate insert calls in one transaction, without a dataset, and checks
    // the values the module fills in or converts on the way.
    void builtRowByRow()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        m_dbs.Exec(engine, QStringLiteral("delete from Branch"));
        // The next voucher number is 41, which the new invoice of type V must take.
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, VoucherInvoiceNextNo) values "
                                          "(3, 1, 'Main', 41)"));
        auto s = Session(engine);
        TdmServerNewInvoice m;
        m.SetDatabaseDM(s.get());
        // Opened by the caller, so that invoice, bookings and agent are committed together further
        // down.
        m.StartTransaction(QStringLiteral("recNo"));
        // Both are outputs as well: recNo receives the new invoice's key, and number goes in as -1
        // and comes back as the number assigned.
        qint64 recNo = 0;
        qint64 number = -1;
        // A null date, passed wherever a date is left open.
        const QDateTime none;
        m.InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 3, QString(), QStringLiteral("built"),
                        QString(), -1, QStringLiteral("O"), QStringLiteral("V"), number, none, QString(), -1, QString());
        QVERIFY(recNo > 0);
        QCOMPARE(number, qint64(41));
        // Receive the new booking keys; the agent check at the end compares with the second.
        qint64 first = 0, second = 0;
        // Two bookings alike but for SubmitTo, so a difference between the stored rows comes from
        // that code alone. City and airline codes are given in lower case to show that they are
        // stored in capitals.
        for (auto [key, submitTo] : {std::pair<qint64 *, const char *>{&first, "S"}, {&second, "A"}})
            m.InsertBookingFull(*key, 1, recNo, 200, QStringLiteral("T"), QStringLiteral("1111111111"),
                                QStringLiteral("1111111112"), QString(), QStringLiteral("CONF"), none, none, none, none,
                                12345, 100, 0, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 0, 500, 0, 0, 0, 0, 0, 1000, 0, 1, 0, 1,
                                QString::fromLatin1(submitTo), QStringLiteral("O"), QStringLiteral("O"),
                                QStringLiteral("yul cdg"), QString(), QString(), QString(), QStringLiteral("DOE/JOHN"),
                                QString(), QStringLiteral("ac"), QString(), QString(), QString(), QString(),
                                QStringLiteral("D"), false, true, 0, 0, 11, 12, 13, 14, 0, 0, 0, 0, 10000, QString(), 0, 0,
                                QString(), -1, QString());
        // No booking or invoice key is passed. The agent goes to the booking inserted last, as the
        // final check shows with the second key, so the order of the calls matters.
        m.InsertAgentBooking(1, 300, none, QStringLiteral("agent"), 250, 1000, QStringLiteral("O"), QString());
        m.CommitTransaction();
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceNo || '|' || InvoiceNumber || '|' || InvoiceType_LinkCode from "
                                              "Invoice")),
                 QStringLiteral("%1|41|V").arg(recNo));
        // With "S" the ticket number is dropped, shown as "-", while "A" keeps 1111111111. The 14
        // is the last of the converted taxes 11 to 14, which shows that they land in order.
        // Sorting by key puts the booking inserted first in front.
        QCOMPARE(Texts(engine, QStringLiteral("select SubmitTo_LinkCode || '|' || coalesce(StartingTicketNo, '-') || '|' "
                                              "|| TicketType_LinkNo || '|' || Itinerary || '|' || ValidAL || '|' || "
                                              "ConvTax4Amt || '|' || ETicketInd from Booking order by BookingNo")),
                 QStringLiteral("S|-|1|YUL CDG|AC|14|1,A|1111111111|1|YUL CDG|AC|14|1"));
        QCOMPARE(Texts(engine, QStringLiteral("select Booking_LinkNo || '|' || Invoice_LinkNo || '|' || Amount from "
                                              "AgentBkg")),
                 QStringLiteral("%1|%2|250").arg(second).arg(recNo));
    }
};

// Starts a core application without a GUI. As the test class is declared in a source file, its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(tst_NewInvoiceServer)
#include "tst_NewInvoiceServer.moc"
