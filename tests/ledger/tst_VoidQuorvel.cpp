/*
 * Runs TDMLocalVoidQuorvel against a small fixed set of bookings on each test engine and compares
 * the database before and after. Each data row empties and refills the shared tables through Fill,
 * opens a session, sets the invoice permission level with Allow, and only then creates the data
 * module and calls GetVoidCount and Void with the same arguments. Statuses condenses the booking
 * table into one string, so a wrongly voided row shows up as clearly as a missed one. The refusal
 * tests expect the same error text from both calls and unchanged bookings.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "ledger/client/TDMLocalVoidQuorvel.h"

// The bulk void of open commission-tracking bookings: the count and the void
// take the same rows under every selection, the user's invoice rights are
// checked by the server, and the travel-type list is bound.
namespace
{
// One set of limits as passed to GetVoidCount and Void. The defaults mean no limit: an invalid
// date, branch -1 and an empty travel type list.
struct TSelection
{
    QDate Issue;
    QDate Depart;
    qint32 Branch = -1;
    QString TravelTypes;
};
} // namespace
// QTest carries column values by their meta type. The macro has to stand at global scope, hence
// after the closed namespace.
Q_DECLARE_METATYPE(TSelection)

class tst_VoidQuorvel : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    void Exec(TSqlEngine E, const char *Sql, const QVariantMap &Params = {})
    {
        m_dbs.Exec(E, QString::fromLatin1(Sql), Params);
    }
    // No serves as both key and printed invoice number, so bookings can refer to an invoice by the
    // number given here.
    void Invoice(TSqlEngine E, int No, int Agency, int Branch, const QDate &Issued)
    {
        Exec(E, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, InvoiceNumber, "
                "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate) values (:N, :A, :B, 100, :NUM, 'S', 'O', :D)",
             {{"N", No}, {"NUM", No}, {"A", Agency}, {"B", Branch}, {"D", Issued}});
    }
    // The vendor status comes before the client status here, while Statuses prints the client
    // first. A null Invoice or Depart is stored as SQL NULL.
    void Booking(TSqlEngine E, int No, QVariant Invoice, const char *SubmitTo, const char *Vendor, const char *Client,
                 QVariant Depart, int TravelType, int Agency = 1)
    {
        Exec(E, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, SubmitTo_LinkCode, "
                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, DepartDate, TotalFare, CommAmt, Vendor_LinkNo) "
                "values (:N, :A, :I, :T, :S, :C, :V, :D, 10000, 1000, 200)",
             {{"N", No}, {"A", Agency}, {"I", Invoice}, {"T", TravelType}, {"S", QString::fromLatin1(SubmitTo)},
              {"C", QString::fromLatin1(Client)}, {"V", QString::fromLatin1(Vendor)}, {"D", Depart}});
    }
    // Bookings 1, 2, 3 and 8 are open commission tracking of agency 1 with
    // client side "N"; 4 to 7 never qualify.
    void Fill(TSqlEngine E)
    {
        // Bookings point at invoices through Invoice_LinkNo, so they are deleted first. Emptying
        // ChangeLog lets the tests compare its whole content.
        for (const char *t : {"Booking", "Invoice", "ChangeLog"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        Invoice(E, 10, 1, 1, QDate(2026, 3, 1));
        Invoice(E, 11, 1, 2, QDate(2026, 5, 1));
        Invoice(E, 12, 2, 1, QDate(2026, 3, 1));
        // A typed null, so the driver still knows the column type when it binds NULL.
        const QVariant none(QMetaType::fromType<qint64>());
        Booking(E, 1, 10, "C", "O", "N", QDate(2026, 3, 10), 1);
        Booking(E, 2, 11, "C", "O", "N", QDate(2026, 5, 10), 2);
        Booking(E, 3, none, "C", "O", "N", QDate(2026, 1, 5), 1);
        // Each of the next four differs from booking 1 in the one thing that rules it out: client
        // status O, SubmitTo S, vendor status C, and agency 2 with that agency's own invoice.
        Booking(E, 4, 10, "C", "O", "O", QDate(2026, 3, 10), 1);
        Booking(E, 5, 10, "S", "O", "N", QDate(2026, 3, 10), 1);
        Booking(E, 6, 10, "C", "C", "N", QDate(2026, 3, 10), 1);
        Booking(E, 7, 12, "C", "O", "N", QDate(2026, 3, 10), 1, 2);
        Booking(E, 8, 10, "C", "O", "N", QVariant(QMetaType::fromType<QDate>()), 3);
    }
    // Gives entries such as "1:NO,2:NO", client status before vendor status. The order by is
    // needed because the result is compared as a single string.
    QString Statuses(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select BookingNo || ':' || ClientPayStatus_LinkCode || "
                                             "VendorPayStatus_LinkCode from Booking order by BookingNo"));
    }
    // An invalid date must stay an invalid QDateTime, since that is how "no limit" reaches the
    // data module.
    static QDateTime At(const QDate &D) { return D.isValid() ? QDateTime(D, QTime(0, 0)) : QDateTime(); }
    static void Allow(TSetupSession &S, int Level)
    {
        S.Database->SetAppType(1);
        S.Database->KDVUserPermissions().InvoicePermissions = Level;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("voidquorvel")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void countAndVoidTakeTheSameRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TSelection>("selection");
        QTest::addColumn<QString>("voided");
        // Date limits are inclusive upper bounds, and a row lacking the date drops out. With issue
        // date 1 April, bookings 1 and 8 remain through invoice 10 of 1 March; booking 2 is too
        // late and booking 3 has no invoice. With depart date 1 April, booking 8 drops out because
        // its date is null.
        struct
        {
            const char *name;
            TSelection selection;
            const char *voided;
        } rows[] = {
            {"no limits", {}, "1,2,3,8"},
            {"issue date leaves out bookings without invoice", {QDate(2026, 4, 1), {}, -1, {}}, "1,8"},
            {"issue date inclusive", {QDate(2026, 5, 1), {}, -1, {}}, "1,2,8"},
            {"depart date", {{}, QDate(2026, 4, 1), -1, {}}, "1,3"},
            {"branch of the invoice", {{}, {}, 2, {}}, "2"},
            {"travel types", {{}, {}, -1, QStringLiteral("1, 2")}, "1,2,3"},
            {"all limits", {QDate(2026, 12, 31), QDate(2026, 12, 31), 1, QStringLiteral("1")}, "1"},
            {"nothing selected", {QDate(2025, 1, 1), {}, -1, {}}, ""},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &r : rows)
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), r.name)
                    << e << r.selection << QString::fromLatin1(r.voided);
    }
    void countAndVoidTakeTheSameRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TSelection, selection);
        QFETCH(QString, voided);
        Fill(engine);
        TSetupSession session(m_dbs(engine), 1);
        Allow(session, 2);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVoidQuorvel>(session.Connection.get());
        // Splitting an empty string would give one empty entry and an expected count of 1, so the
        // empty case is handled apart.
        const QStringList expected = voided.isEmpty() ? QStringList() : voided.split(QLatin1Char(','));
        const qint32 count =
            dm->GetVoidCount(At(selection.Issue), At(selection.Depart), selection.Branch, selection.TravelTypes);
        QCOMPARE(count, expected.size());
        dm->Void(At(selection.Issue), At(selection.Depart), selection.Branch, selection.TravelTypes);
        QStringList want;
        // Indexed by booking number, so entry 0 is a filler. These are the statuses from Fill,
        // client then vendor; a voided booking has both sides set to V.
        const char *kept[] = {"", "NO", "NO", "NO", "OO", "NO", "NC", "NO", "NO"};
        for (int n = 1; n <= 8; ++n)
            want << QStringLiteral("%1:%2").arg(n).arg(expected.contains(QString::number(n)) ? QStringLiteral("VV")
                                                                                             : QLatin1String(kept[n]));
        QCOMPARE(Statuses(engine), want.join(QLatin1Char(',')));
        // Exactly one summary entry without a record number is expected per Void call, even for
        // the selection that matches no booking.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TableName || '/' || LogAction from ChangeLog "
                                                    "where RecNo is null")),
                 QStringLiteral("System/Void Quorvel Bkgs"));
        // A second pass finds nothing left.
        QCOMPARE(dm->GetVoidCount(At(selection.Issue), At(selection.Depart), selection.Branch, selection.TravelTypes),
                 0);
    }

    void refusedWithoutDeleteRights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        // Level 3 is refused although level 2 is accepted, so the right is not a simple minimum
        // level.
        for (TSqlEngine e : TestDatabases::Engines())
            for (int level : {0, 1, 3})
                QTest::addRow("%s level %d", qPrintable(TestDatabases::EngineName(e)), level) << e << level;
    }
    void refusedWithoutDeleteRights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        Fill(engine);
        const QString before = Statuses(engine);
        TSetupSession session(m_dbs(engine), 1);
        Allow(session, level);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVoidQuorvel>(session.Connection.get());
        const QString refusal = QStringLiteral("You Do Not Have Permission To Void Bookings");
        // The selection has no limits and would match four bookings, so the refusal can come only
        // from the permission level.
        QCOMPARE(RaisedText([&] { dm->GetVoidCount({}, {}, -1, {}); }), refusal);
        QCOMPARE(RaisedText([&] { dm->Void({}, {}, -1, {}); }), refusal);
        QCOMPARE(Statuses(engine), before);
        // Fill emptied ChangeLog, so a count of 0 shows that the refused calls logged nothing
        // either.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from ChangeLog")), QStringLiteral("0"));
    }

    void travelTypeListIsBound_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("list");
        // Pasted into an "in (...)" condition, the first text would make it true for every row.
        // The others have a wrong separator and a non-number; "1, 2" with a space is accepted in
        // the test above.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *list : {"1) or (1=1", "1;2", "x"})
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), list)
                    << e << QString::fromLatin1(list);
    }
    void travelTypeListIsBound()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, list);
        Fill(engine);
        const QString before = Statuses(engine);
        TSetupSession session(m_dbs(engine), 1);
        // Level 2 passes the permission check, so the error seen below comes from the list itself.
        Allow(session, 2);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVoidQuorvel>(session.Connection.get());
        const QString refusal = QStringLiteral("Invalid travel type list: ") + list;
        QCOMPARE(RaisedText([&] { dm->GetVoidCount({}, {}, -1, list); }), refusal);
        QCOMPARE(RaisedText([&] { dm->Void({}, {}, -1, list); }), refusal);
        QCOMPARE(Statuses(engine), before);
    }
};

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_VoidQuorvel)
#include "tst_VoidQuorvel.moc"
