/*
 * Drives the void dialog without a user, against a database of each engine in
 * TestDatabases::Engines(). Fill puts four known bookings in place, a session supplies the invoice
 * rights, and the dialog's Confirm and Inform callbacks are replaced so that Button1Click runs
 * straight through. A case is then judged by the question asked, the texts gathered in m_shown and
 * the status letters read back from Booking. The global branch and travel type lists are set once,
 * before any dialog is built.
 */
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "ledger/ui/TfmVoidQuorvelDlg.h"

#include <QtTest>

// The void window of open commission-tracking bookings, offscreen: the
// invoice rights at opening, the selection it hands over (blank branch and
// dates, travel types all or none meaning no limit) and its messages.
class tst_VoidQuorvelDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled from two sources, the ControlErrors handler and the dialog's Inform callback, so an
    // unexpected control error breaks the message comparison too.
    QStringList m_shown;

    void Exec(TSqlEngine E, const char *Sql, const QVariantMap &Params = {})
    {
        m_dbs.Exec(E, QString::fromLatin1(Sql), Params);
    }
    void Invoice(TSqlEngine E, int No, int Branch, const QDate &Issued)
    {
        Exec(E, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, InvoiceNumber, "
                "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate) values (:N, 1, :B, 100, :NUM, 'S', 'O', :D)",
             {{"N", No}, {"NUM", No}, {"B", Branch}, {"D", Issued}});
    }
    // Invoice is a QVariant so that a booking can have none. The vendor status is fixed at 'O',
    // which leaves the client status as the only status that varies between bookings.
    void Booking(TSqlEngine E, int No, QVariant Invoice, const char *Client, const QDate &Depart, int TravelType)
    {
        Exec(E, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, SubmitTo_LinkCode, "
                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, DepartDate, TotalFare, CommAmt, Vendor_LinkNo) "
                "values (:N, 1, :I, :T, 'C', :C, 'O', :D, 10000, 1000, 200)",
             {{"N", No}, {"I", Invoice}, {"T", TravelType}, {"C", QString::fromLatin1(Client)}, {"D", Depart}});
    }
    // Bookings 1 to 3 qualify; 4 is open on the vendor side but its client side is not "N".
    void Fill(TSqlEngine E)
    {
        // Booking goes before Invoice because its rows point there. Clearing first gives each data
        // row the same four bookings, although an earlier row may have voided some.
        for (const char *t : {"Booking", "Invoice", "ChangeLog"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // The two invoices differ in both branch and issue date, so a limit on either one can tell
        // booking 1 from booking 2.
        Invoice(E, 10, 1, QDate(2026, 3, 1));
        Invoice(E, 11, 2, QDate(2026, 5, 1));
        Booking(E, 1, 10, "N", QDate(2026, 3, 10), 1);
        Booking(E, 2, 11, "N", QDate(2026, 5, 10), 2);
        // A typed null: booking 3 hangs on no invoice and so has no issue date. It is voided while
        // the date is blank and left alone once an issue date is given.
        Booking(E, 3, QVariant(QMetaType::fromType<qint64>()), "N", QDate(2026, 1, 5), 3);
        Booking(E, 4, 10, "O", QDate(2026, 3, 10), 1);
    }
    // Reads like "1:NO,2:VV": booking number, client letter, vendor letter. The order by keeps the
    // text the same whatever order an engine stores the rows in.
    QString Statuses(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select BookingNo || ':' || ClientPayStatus_LinkCode || "
                                             "VendorPayStatus_LinkCode from Booking order by BookingNo"));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("voidquorveldlg"));
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        // Parallel lists: position 0 is Air with number 1, position 2 is Hotel with number 3. They
        // must keep the same length and order.
        d.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Car"), QStringLiteral("Hotel")};
        d.SortedTravelTypeNoList = {1, 2, 3};
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tEast\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase()
    {
        // The handler captured this object, so it is taken out before the object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt Test calls this before each data row as well, so messages do not carry over from one row
    // to the next.
    void init() { m_shown.clear(); }

    void refusedWithoutDeleteRights_data()
    {
        QTest::addColumn<int>("level");
        // Level 2 is left out because it is the one the other tests open the dialog with.
        for (int level : {0, 1, 3, 4})
            QTest::addRow("level %d", level) << level;
    }
    void refusedWithoutDeleteRights()
    {
        QFETCH(int, level);
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        session.Database->KDVUserPermissions().InvoicePermissions = level;
        // The lambda does nothing but construct the dialog, so the refusal has to come out of the
        // constructor. The level is therefore set on the session beforehand.
        QCOMPARE(RaisedText([&] { TfmVoidQuorvelDlg dlg(nullptr, session.Connection.get()); }),
                 QStringLiteral("You Do Not Have Permission To Void Bookings"));
    }

    void opensWithEveryTravelTypeChecked()
    {
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        session.Database->KDVUserPermissions().InvoicePermissions = 2;
        TfmVoidQuorvelDlg dlg(nullptr, session.Connection.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Void Open Quorvel Bookings"));
        QCOMPARE(dlg.TravelTypeComboCheckList->Count(), 3);
        QVERIFY(dlg.TravelTypeComboCheckList->AllChecked());
        // A blank branch reads as -1, the same value the data rows below use for no branch limit.
        QCOMPARE(dlg.EditBranch->GetNumber(), -1);
    }

    void voidsTheSelection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("issue");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("statuses");
        const QString none = QStringLiteral("1:NO,2:NO,3:NO,4:OO");
        const QString done = QStringLiteral("Purge Complete");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The one row that spells out the question. Its count of 3 is bookings 1 to 3; booking
            // 4 fails on its client status.
            QTest::addRow("%s no limits", n.constData())
                << e << QDate() << qint64(-1) << QList<int>{0, 1, 2} << true
                << QStringLiteral("3 Bookings Will Be Voided. Ensure That You Have A Current Backup Completed In "
                                  "Case You Inadvertently Void Unintended Bookings.")
                << QStringList{done} << QStringLiteral("1:VV,2:VV,3:VV,4:OO");
            QTest::addRow("%s no travel type checked is no limit", n.constData())
                << e << QDate() << qint64(-1) << QList<int>{} << true << QString() << QStringList{done}
                << QStringLiteral("1:VV,2:VV,3:VV,4:OO");
            // These are list positions, not travel type numbers: 1 and 2 mean Car and Hotel,
            // numbers 2 and 3, so bookings 2 and 3 are voided and booking 1 stays.
            QTest::addRow("%s two travel types", n.constData())
                << e << QDate() << qint64(-1) << QList<int>{1, 2} << true << QString() << QStringList{done}
                << QStringLiteral("1:NO,2:VV,3:VV,4:OO");
            // Invoice 10 (branch 1, March 1) passes both limits. Invoice 11 fails both, being
            // branch 2 and issued May 1, after April 1; booking 3 has no invoice to match.
            QTest::addRow("%s branch and issue date", n.constData())
                << e << QDate(2026, 4, 1) << qint64(1) << QList<int>{0, 1, 2} << true << QString()
                << QStringList{done} << QStringLiteral("1:VV,2:NO,3:NO,4:OO");
            // The date lies before both invoices, and booking 3 without an invoice does not slip
            // through either.
            QTest::addRow("%s nothing found", n.constData())
                << e << QDate(2025, 1, 1) << qint64(-1) << QList<int>{0, 1, 2} << true << QString()
                << QStringList{QStringLiteral("No Bookings Found")} << none;
            QTest::addRow("%s declined", n.constData())
                << e << QDate() << qint64(-1) << QList<int>{0, 1, 2} << false << QString()
                << QStringList{QStringLiteral("Purge Cancelled")} << none;
        }
    }
    void voidsTheSelection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, issue);
        QFETCH(qint64, branch);
        QFETCH(QList<int>, checked);
        QFETCH(bool, answer);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, messages);
        QFETCH(QString, statuses);
        Fill(engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->SetAppType(1);
        session.Database->KDVUserPermissions().InvoicePermissions = 2;
        TfmVoidQuorvelDlg dlg(nullptr, session.Connection.get());
        dlg.DateEdit1->SetValue(issue);
        // Blank in each row, so the only date limit tried here is the one in DateEdit1.
        dlg.DateEdit2->SetValue(QDate());
        dlg.EditBranch->SetNumber(branch);
        // Sets each box both ways, because the dialog opens with all of them checked.
        for (int i = 0; i < 3; ++i)
            dlg.TravelTypeComboCheckList->SetChecked(i, checked.contains(i));
        QStringList asked;
        // Plays the user's yes or no. The locals are captured by reference, which holds because
        // Button1Click is called while they are in scope.
        dlg.Confirm = [&](const QString &Text) {
            asked << Text;
            return answer;
        };
        dlg.Inform = [&](const QString &Text) { m_shown << Text; };
        dlg.Button1Click();
        // An empty confirmation means the row does not check the question, not that none may be
        // asked.
        if (!confirmation.isEmpty())
            QCOMPARE(asked, QStringList{confirmation});
        QCOMPARE(m_shown, messages);
        QCOMPARE(Statuses(engine), statuses);
    }
};

// Creates a widget application, which the dialog needs.
QTEST_MAIN(tst_VoidQuorvelDlg)
#include "tst_VoidQuorvelDlg.moc"
