/*
 * Opens the finance charge window on a prepared database, fills in its fields, runs its OK handler
 * and compares the messages, the question and the new invoices with what each data row expects.
 * Allow has to run before the window is made, because the constructor already checks the invoice
 * right. Messages reach m_shown through a handler set for the whole process, and the question goes
 * to a lambda, so nothing waits for a user. Fill puts the same June invoices in place before each
 * pass, and Charges reads back the ones the pass added.
 */
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "payments/ui/TfmFinanceCharge.h"

#include <QComboBox>
#include <QtTest>

// The finance-charge window offscreen: the invoice rights at opening, the
// defaults, the checks on OK in their order, the question with the number of
// clients to bill, and the invoices the pass makes.
class tst_FinanceChargeDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Error texts in the order shown. It is emptied before each data row by init, so a message
    // cannot carry over into the next one.
    QStringList m_shown;
    // Counts on through the whole run although Fill empties the table each time, so a booking
    // number is never used twice.
    int m_nextBooking = 9001;

    void Exec(TSqlEngine E, const char *Sql, const QVariantMap &Params = {})
    {
        m_dbs.Exec(E, QString::fromLatin1(Sql), Params);
    }
    // No is a short number within the test; the stored InvoiceNo is 9000 + No. That keeps these
    // invoices apart from the ones the pass creates. PartPay is in cents.
    void Invoice(TSqlEngine E, int No, qint64 Client, const QDate &Issued, qint64 PartPay, int Number)
    {
        Exec(E, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, InvoiceNumber, "
                "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate, PartPayAmt) values (:N, 1, 1, :C, :NUM, 'S', "
                "'O', :D, :P)",
             {{"N", 9000 + No}, {"NUM", Number}, {"C", Client}, {"D", Issued}, {"P", PartPay}});
    }
    // Invoice is the same short number as in the call for the invoice, so both add 9000 and the
    // booking finds its invoice.
    void Booking(TSqlEngine E, int Invoice, qint64 TotalFare)
    {
        Exec(E, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, SubmitTo_LinkCode, "
                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, TotalFare, CommAmt, Vendor_LinkNo) values (:N, "
                "1, :I, 1, 'S', 'O', 'O', :TF, 0, 200)",
             {{"N", m_nextBooking++}, {"I", 9000 + Invoice}, {"TF", TotalFare}});
    }
    // June: client 101 owes 500.00 less 200.00 paid, 102 owes 100.00, 103
    // has paid all. Sale invoice number 1001 is taken by an invoice of May.
    void Fill(TSqlEngine E)
    {
        // Bookings go before the invoices they refer to.
        for (const char *t : {"Booking", "Invoice"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        const QDate in(2026, 6, 10);
        // All amounts are cents. 101 owes 50000 - 20000 = 30000, 102 owes 10000, and 103 owes 5000
        // - 5000 = 0 and so must get no charge.
        Invoice(E, 1, 101, in, 20000, 1);
        Booking(E, 1, 50000);
        Invoice(E, 2, 102, in, 0, 2);
        Booking(E, 2, 10000);
        Invoice(E, 3, 103, in, 5000, 3);
        Booking(E, 3, 5000);
        // Dated before June and without a booking, this invoice adds no balance; it only takes up
        // the number 1001.
        Invoice(E, 4, 104, QDate(2026, 5, 2), 0, 1001);
    }
    // One text per new invoice: number, client, fare, vendor, travel type and confirmation, joined
    // by colons. The limit of 9000 leaves out the invoices of Fill, so it works only while the
    // pass gives its own invoices an InvoiceNo below that. An empty text means nothing was
    // created.
    QString Charges(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select I.InvoiceNumber || ':' || I.Client_LinkNo || ':' || B.TotalFare "
                                             "|| ':' || B.Vendor_LinkNo || ':' || B.TravelType_LinkNo || ':' || "
                                             "B.ConfirmNo from Invoice I join Booking B on B.Invoice_LinkNo = "
                                             "I.InvoiceNo where I.InvoiceNo < 9000 order by I.InvoiceNumber"));
    }
    // The level is set on the session's own database object, so it ends with the session and does
    // not reach the next data row.
    static void Allow(TSetupSession &S, int Level)
    {
        S.Database->SetAppType(1);
        S.Database->KDVUserPermissions().InvoicePermissions = Level;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("financechargedlg"));
        // The handler takes the place of a message window, which would block the test. It captures
        // this object, so cleanupTestCase has to remove it again.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        // The two lists belong together by position: index 1 is "Misc" with number 7. They must
        // keep the same length and order.
        d.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Misc")};
        d.SortedTravelTypeNoList = {1, 7};
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tEast\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
        // The same end of period that okChecksThenCreates stores in the database, so the cached
        // and the stored date agree.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 6, 30);
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void opensOnlyForUsersWhoMayCreateInvoices_data()
    {
        // The levels are not a rising scale: 3 allows less than 1, and 4 allows creating again. A
        // plain "at least" comparison would get the row with 3 wrong.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opens");
        QTest::newRow("read only") << 0 << false;
        QTest::newRow("read/write") << 1 << true;
        QTest::newRow("read/write/delete") << 2 << true;
        QTest::newRow("none") << 3 << false;
        QTest::newRow("create") << 4 << true;
    }
    void opensOnlyForUsersWhoMayCreateInvoices()
    {
        QFETCH(int, level);
        QFETCH(bool, opens);
        // The rights are checked in the program, so one engine is enough here.
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        Allow(session, level);
        // A refusal comes as an exception out of the constructor, so the window never exists in
        // that case. The text stays empty when it opens.
        const QString raised = RaisedText([&] { TfmFinanceCharge dlg(nullptr, session.Connection.get()); });
        QCOMPARE(raised, opens ? QString() : QStringLiteral("You Do Not Have Permission To Create Invoices"));
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("defaultBranch");
        QTest::addColumn<qint64>("branch");
        // This row has to run before the next, which saves a default branch into the database both
        // of them use.
        QTest::newRow("no default branch: the first") << QString() << qint64(1);
        QTest::newRow("default branch of new invoices") << QStringLiteral("2") << qint64(2);
    }
    void defaults()
    {
        QFETCH(QString, defaultBranch);
        QFETCH(qint64, branch);
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        Allow(session, 2);
        if (!defaultBranch.isEmpty()) {
            // Global Defaults are a manager's to set; the dialog is then opened as before.
            const int authorization = session.Database->UserAuthorization();
            // The authorization is changed only for saving the setting and put back before the
            // window is made, so the window sees the same user in both rows.
            session.Database->SetUserAuthorization(0);
            auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(session.Connection.get());
            settings->SetGlobalSetting(1, 38, QStringLiteral("DefaultBranch"), defaultBranch, 1);
            settings->Save();
            session.Database->SetUserAuthorization(authorization);
        }
        // The window reads the default branch while it is being made, so the setting has to be
        // saved by now.
        TfmFinanceCharge dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.ComboBranch->BranchNo(), branch);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Finance Charges"));
        QCOMPARE(dlg.ComboBoxTravelType->currentText(), QStringLiteral("Air"));
        QCOMPARE(dlg.EditFinanceRate->Value(), 0);
        QCOMPARE(dlg.DateEditInvoice->Value(), QDate::currentDate());
        // The start date and the starting number are left unset on purpose of the form: the user
        // has to give both, and OK refuses to go on without them.
        QVERIFY(!dlg.DateEditFrom->Value().isValid());
        QCOMPARE(dlg.EditStartInvoiceNo->Value(), 0);
    }

    void okChecksThenCreates_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QDate>("invoiceDate");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("charges");
        const QDate june(2026, 6, 1);
        const QDate july(2026, 7, 1);
        // Two and not three: 103 has nothing left to pay and 104 has no balance in June.
        const QStringList question{QStringLiteral("2 Finance Charge Invoices will be created.  Continue?")};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Starts a row with the engine's name in front and the engine as its first value. It
            // returns the row itself, so the other columns can be streamed on in the order they
            // were added.
            auto row = [&](const char *Name) -> QTestData & { return QTest::addRow("%s %s", n.constData(), Name) << e; };
            row("no from date") << QDate() << qint64(1000) << qint64(300) << qint64(15) << july << true
                                << QStringList{QStringLiteral("Invalid Date Range.")} << QStringList() << QString();
            // Date, starting number, vendor and rate are missing together, and only the date may
            // be reported. The rows below fill in one more field at a time, which pins down the
            // order of the checks and that the first failure ends them.
            row("dates before start number")
                << QDate() << qint64(0) << qint64(0) << qint64(0) << july << true
                << QStringList{QStringLiteral("Invalid Date Range.")} << QStringList() << QString();
            row("no starting number") << june << qint64(0) << qint64(0) << qint64(0) << july << true
                                      << QStringList{QStringLiteral("Starting Invoice No must be specified")}
                                      << QStringList() << QString();
            row("no vendor") << june << qint64(1000) << qint64(0) << qint64(0) << july << true
                             << QStringList{QStringLiteral("Vendor Name Is Missing.")} << QStringList() << QString();
            row("no rate") << june << qint64(1000) << qint64(300) << qint64(0) << july << true
                           << QStringList{QStringLiteral("Finance Rate must be specified")} << QStringList()
                           << QString();
            // The last day of the period still counts as closed: 30 June is refused, while 1 July
            // passes in the other rows.
            row("invoice date on the end of period")
                << june << qint64(1000) << qint64(300) << qint64(15) << QDate(2026, 6, 30) << true
                << QStringList{QStringLiteral("Finance Charge Invoice Date Cannot Be In A Closed Period")}
                << QStringList() << QString();
            // August holds no invoices, so the fields are in order but nobody is left to bill, and
            // no question is asked.
            row("no balances") << QDate(2026, 8, 1) << qint64(1000) << qint64(300) << qint64(15) << july << true
                               << QStringList{QStringLiteral("No Client Balances found")} << QStringList()
                               << QString();
            // Two invoices from 1000 on need 1000 and 1001. The first number is free but the
            // second is taken, so the whole range has to be checked, and that before the question
            // is asked.
            row("number taken") << june << qint64(1000) << qint64(300) << qint64(15) << july << true
                                << QStringList{QStringLiteral("Invalid starting invoice number")} << QStringList()
                                << QString();
            row("declined") << june << qint64(2000) << qint64(300) << qint64(15) << july << false << QStringList()
                            << question << QString();
            // A rate of 15 means 1.5 percent: 30000 gives 450 for client 101 and 10000 gives 150
            // for client 102. The numbers run on from the starting one, 2000 and then 2001.
            row("created") << june << qint64(2000) << qint64(300) << qint64(15) << july << true << QStringList()
                           << question << QStringLiteral("2000:101:450:300:7:FIN CHG,2001:102:150:300:7:FIN CHG");
        }
    }
    void okChecksThenCreates()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(qint64, start);
        QFETCH(qint64, vendor);
        QFETCH(qint64, rate);
        QFETCH(QDate, invoiceDate);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, asked);
        QFETCH(QString, charges);
        Fill(engine);
        Exec(engine, "delete from VESKO_Global");
        // The end of the period is stored for agency 1 before the session opens, so the date check
        // finds it.
        Exec(engine, "insert into VESKO_Global (Agency_LinkNo, EOPDate) values (1, :D)", {{"D", QDate(2026, 6, 30)}});
        TSetupSession session(m_dbs(engine), 1);
        Allow(session, 2);
        TfmFinanceCharge dlg(nullptr, session.Connection.get());
        dlg.show();
        dlg.DateEditFrom->SetValue(from);
        // 1 June plus 29 days is 30 June, so the range covers the whole month. Without a start
        // date the end stays empty too.
        dlg.DateEditTo->SetValue(from.isValid() ? from.addDays(29) : QDate());
        // Picks "Misc", whose number 7 has to turn up in the new bookings; the preset first entry
        // would give 1.
        dlg.ComboBoxTravelType->setCurrentIndex(1);
        // A start or vendor of 0 leaves the field as the window opened it, which is the case of a
        // user who never filled it in.
        if (start > 0)
            dlg.EditStartInvoiceNo->SetValue(start);
        dlg.ComboBranch->SetBranchNo(1);
        if (vendor > 0)
            dlg.EditVendor->SetProfileNameAndNo(QStringLiteral("Card Bank"), vendor);
        dlg.EditFinanceRate->SetValue(rate);
        dlg.DateEditInvoice->SetValue(invoiceDate);
        QStringList questions;
        // Takes the place of the question window: it notes the text and gives the answer of the
        // data row. Both locals outlive the call to BtnOkClick, so capturing them by reference
        // holds.
        dlg.Ask = [&](const QString &Text) {
            questions << Text;
            return answer;
        };
        dlg.BtnOkClick();
        QCOMPARE(m_shown, messages);
        // An empty list here also shows that a failed check stops the pass before the user is
        // asked.
        QCOMPARE(questions, asked);
        // After a refusal or a "no" the text is empty: not even a part of the invoices may have
        // been written.
        QCOMPARE(Charges(engine), charges);
        // Only a finished pass closes the window.
        QCOMPARE(dlg.result(), charges.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
    }
};

// The window needs a QApplication, which this macro provides.
QTEST_MAIN(tst_FinanceChargeDlg)
#include "tst_FinanceChargeDlg.moc"
