/*
 * Runs the payment window as a logged-in client of a three-tier server, on each database engine,
 * and checks the result in the window's list and by reading the tables directly. The databases,
 * the user, the bank and the server are made once; each test then calls Seed, LogIn and builds a
 * TfmPaymentDlg on that login's connection, in that order. The login fills process-wide singletons
 * that the window works with, so one login at a time may be alive. Messages raised by the controls
 * are collected in m_shown, and an empty list is the sign that nothing was refused.
 */
#include "PaymentEntryWatch.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TfmJEDlg.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/ui/TPaymentAfterSave.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

// saved with its pay details and, where the agency wants one, the journal
// entry the window proposes, saved over the wire and linked to the payment,
// on Firebird and PostgreSQL.
class tst_PaymentDlgThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, so that value must be 0 or 1. A slot is filled only for
    // an engine that TestDatabases::Engines() lists; Db() dereferences it unchecked, so call it
    // just with those engines.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    // Filled by the handler set in initTestCase and emptied by init before each data row, so a
    // message from one row cannot fail the next.
    QStringList m_shown;

    TLoginFixture &Db(TSqlEngine E) { return *m_engines[int(E)]; }
    // toLongLong turns a null or non-numeric value into 0, so a result of 0 cannot be told from a
    // null column.
    qint64 Number(TSqlEngine E, const QString &Sql, const QVariantMap &P = {})
    {
        return Db(E).Value(Sql, P).toLongLong();
    }

    // Bank 1 on G/L 1000; landlord 100 (other profile) on G/L 6000; client
    // 101 with invoice 10 of one booking of 80.00.
    void Seed(TSqlEngine E)
    {
        // Rows that point to others go before the rows they point to: details before entries and
        // payments, bookings before invoices, profiles last. The bank, its check number, the
        // accounts and the user from initTestCase stay, so a test must not count on the check
        // number starting again at 1000.
        for (const char *t : {"PayDtl", "DepositDtl", "JEDtl", "JE", "Payment", "Booking", "Invoice", "Profile"})
            Db(E).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        Db(E).Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                  "IsActive, GL_LinkNo, UnappliedBalance) values (100, 1, 'O', 'Landlord', 'LANDLORD', "
                                  "'Y', 6000, 0)"));
        Db(E).Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                  "IsActive, UnappliedBalance) values (101, 1, 'I', 'Smith', 'SMITH', 'Y', 0)"));
        Db(E).Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                                  "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values (10, 1, 510, "
                                  "101, 'O', 'S', :D, 0)"),
                   {{"D", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
        // Money is held in hundredths, so 80.00 is 8000. Status 'O' marks the booking as open,
        // matching its invoice, and a test that pays exactly 8000 leaves nothing unapplied.
        Db(E).Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                                  "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values (11, 1, "
                                  "10, 8000, 'S', 'O', 'O')"));
    }

    // The client's view of the agency after its login, as the shell builds it.
    struct TClientSide
    {
        // Members are destroyed in reverse order, so the three modules built on the connection go
        // before the Client that owns it. Keep Client first.
        std::unique_ptr<TThreeTierServer::TClient> Client;
        std::unique_ptr<TdmLocalGlobal> Global;
        std::unique_ptr<TDMLocalSelectProfile> Profiles;
        std::unique_ptr<TDMLocalSelectGLAcct> Accounts;
        TDMAppServerClient *Connection() { return &Client->Connection; }
        // The body runs before the members are destroyed, so the global instance pointer and the
        // settings hook are dropped while the objects they refer to still exist.
        ~TClientSide()
        {
            TdmLocalGlobal::SetInstance(nullptr);
            LoginSettings::SetHooks({});
        }
    };
    // Prompt becomes the JEPrompt default: the rent row passes 'M' and expects a journal entry,
    // the other callers pass 'N' and expect none. The caller must keep the result alive longer
    // than the window, which is built on its connection.
    std::unique_ptr<TClientSide> LogIn(TSqlEngine E, QChar Prompt)
    {
        auto c = std::make_unique<TClientSide>();
        c->Client = m_server->LogIn(m_aliases[int(E)], QStringLiteral("PAYCLERK"), kRight);
        c->Global = std::make_unique<TdmLocalGlobal>(c->Connection());
        TdmLocalGlobal::SetInstance(c->Global.get());
        LoginSettings::THooks hooks;
        // A bare pointer into the client's own methods object. It is valid only as long as Client
        // lives, which is why the destructor clears the hooks.
        hooks.Settings = &c->Client->Methods->dmGlobalSettings();
        LoginSettings::SetHooks(hooks);
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        // The singletons outlive a login, so they are cleared before being filled; otherwise
        // values of the row before would carry over.
        lists.Clear();
        lists.AllowedBankList = lists.AllowedBranchList = lists.AllowedGLBranchList = QStringLiteral("*");
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        d.Clear();
        d.DefaultCurrencyCode = QStringLiteral("USD");
        d.AutoCkNum = true;
        d.JEPrompt = Prompt;
        // These two calls take no arguments, so whatever they work from, such as the hooks, the
        // allowed lists and the defaults, has to be in place before them.
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // Lies before the dates the tests use: invoices of May 2026 and payments of June 15, 2026.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        TfmJEDlg::Session().GLPermissionLevel = 2;
        c->Profiles = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(c->Connection());
        c->Accounts = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(c->Connection());
        return c;
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        // Qt then sends its standard writable locations to separate test folders, so a run does
        // not touch the settings of the person running it.
        QStandardPaths::setTestModeEnabled(true);
        // The handler only stores the text, so no box waits for a click. It captures this, and so
        // has to be taken off again before the test object goes.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYDLG3"));
            TThreeTierServer::AddAgency(*f, 1);
            // The user's key ties the permission rows below to this login; LogIn later uses the
            // same name and rights.
            const qint64 user = TThreeTierServer::AddUser(*f, QStringLiteral("PAYCLERK"), kRight, 1);
            // Payments, the payees and the ledger read/write/delete.
            for (int item : {5100, 5101, 5102, 5103})
                f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                       "FieldIntValue, Agency_LinkNo) values (:U, :F, 0, 2, 1)"),
                        {{"U", user}, {"F", item}});
            f->Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                                   "values (1, 1, 'Operating', 'USD', 1, 'Y')"));
            f->Exec(QStringLiteral("insert into Bank_CheckNo (BankNo, Agency_LinkNo, CheckNo) values (1, 1, 1000)"));
            // The two accounts of the rent entry: 1000 is the bank's side, 6000 the one named in
            // the landlord's profile.
            for (auto [gl, name] : {std::pair{1000, "Bank"}, std::pair{6000, "Rent"}})
                f->Exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                       "Balance) values (:G, 1, :N, 'D', 'Y', 0)"),
                        {{"G", gl}, {"N", QString::fromLatin1(name)}});
            // The Bank row itself holds no account. This row, with setup number 1 and account
            // 1000, is what puts bank 1 on G/L 1000.
            f->Exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                                   "SetupName) values (5, 1, 1, 1000, 'Operating')"));
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Made last, when each engine already has its agency, user, permissions and alias.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // Undoes the WatchEntryWindow of savesOverTheServer. It stands here because a failed check
        // returns from the test at once and would skip a call at its end.
        RestoreEntryWindow();
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        // The order counts: first the server, then the connection pools, then the fixtures, so
        // that nothing still holds a connection to a database when its fixture goes.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }
    void init() { m_shown.clear(); }

    // "stored" carries the sign expected in Payment.Amount, negative for money going out.
    // "details" reads invoice:booking:amount, and "entry" reads account:debit:credit for accounts
    // 1000 and 6000; an empty text means that no such row is expected.
    void savesOverTheServer_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("entry");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Rent of 110.00 is typed as 11000 and stored as -11000. Its entry credits the bank's
            // account 1000 and debits the landlord's account 6000, 11000 on each side.
            QTest::newRow(qPrintable(n + "rent paid with its entry"))
                << e << "rent" << qint64(-11000) << "" << "1000:0:11000,6000:11000:0";
            QTest::newRow(qPrintable(n + "client receipt closing a booking"))
                << e << "receipt" << qint64(8000) << "10:11:8000" << "";
            QTest::newRow(qPrintable(n + "withdrawal")) << e << "withdrawal" << qint64(-2500) << "" << "";
        }
    }
    void savesOverTheServer()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, kind);
        Seed(engine);
        auto c = LogIn(engine, kind == u"rent" ? QLatin1Char('M') : QLatin1Char('N'));
        // Declared after c, so the window is destroyed before the connection and the singletons it
        // uses. Keep this order in each test.
        TfmPaymentDlg d(nullptr, true, c->Connection());
        // Answers yes to the window's questions without opening a modal box, which would hang an
        // unattended run.
        d.AskYesNo = [](const QString &) { return true; };
        // Makes sure the payment module has no local application server. Otherwise the save could
        // succeed without going over the connection, and the test would prove nothing about it.
        QVERIFY(!d.DMPayment->LocalAppServer());
        // The first argument is the pay type and decides the sign: 2 and 4 are stored negative, 1
        // positive. The withdrawal has no payee and passes -1 where the others pass profile 100 or
        // 101.
        if (kind == u"rent")
            d.StartNewPayment(2, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther, QDate(2026, 6, 15), false, 100, 0,
                              false, false, 0, 0, 0, -1, nullptr);
        else if (kind == u"receipt")
            d.StartNewPayment(1, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, QDate(2026, 6, 15), false, 101, 0,
                              false, false, 0, 0, 0, -1, nullptr);
        else
            d.StartNewPayment(4, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, QDate(2026, 6, 15), false, -1, 0,
                              false, false, 0, 0, 0, -1, nullptr);
        QFETCH(qint64, stored);
        // Typed without a sign, so the minus on rent and withdrawal has to come from the window or
        // the save, not from the test.
        d.EditAmount->SetValue(qAbs(stored));
        d.EditAmountValueChanged();
        d.Remarks->setPlainText(QStringLiteral("June"));
        // The amount must be entered before the bookings are closed, since closing uses it up:
        // 8000 received less booking 11 at 8000 leaves 0 unapplied.
        if (kind == u"receipt") {
            d.BtnQueryClick();
            d.BtnCloseAllClick(&d);
            QCOMPARE(d.TotalUnapplied(), qint64(0));
        }
        TShownEntry shown;
        // Has to be set before OK is pressed, because the entry is proposed and saved within that
        // call; afterwards shown holds the number of the entry.
        WatchEntryWindow(shown, true);
        d.BtnOKClick();
        // Checked before the dialog's result, so that a refused save fails with the message itself
        // and not just with a wrong result code.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QVariantMap p{{"P", d.PaymentNo}};
        QVERIFY(d.PaymentNo > 0);
        QCOMPARE(Number(engine, QStringLiteral("select Amount from Payment where PaymentNo=:P"), p), stored);
        QCOMPARE(Db(engine).Value(QStringLiteral("select Remarks from Payment where PaymentNo=:P"), p).toString(),
                 QStringLiteral("June"));
        // At most one detail here.
        QCOMPARE(Number(engine, QStringLiteral("select count(*) from PayDtl where Payment_LinkNo=:P"), p) < 2, true);
        // Value reads a single result, which is why the count of details is checked first. With no
        // detail the text is empty, as the rent and withdrawal rows expect.
        const QString details = Db(engine)
                                    .Value(QStringLiteral("select Invoice_LinkNo || ':' || Booking_LinkNo || ':' || "
                                                          "Amount from PayDtl where Payment_LinkNo=:P"),
                                           p)
                                    .toString();
        QTEST(details, "details");
        if (kind == u"withdrawal")
            QCOMPARE(Number(engine, QStringLiteral("select PayMethod_LinkNo from Payment where PaymentNo=:P"), p),
                     qint64(TfmPaymentDlg::pmCheck));
        QFETCH(QString, entry);
        const qint64 je = Number(engine, QStringLiteral("select coalesce(JERecord_LinkNo, 0) from Payment where "
                                                        "PaymentNo=:P"),
                                 p);
        // The payment must link to the very entry the window showed. With no entry expected, the
        // next check wants je to be 0, so the two together also prove that no entry was shown.
        QCOMPARE(je, shown.JENo);
        QCOMPARE(je > 0, !entry.isEmpty());
        if (entry.isEmpty())
            return;
        QStringList lines;
        // One query per account, in the order of the expected text, so the order in which the
        // lines were stored does not matter. The coalesce is needed because joining a null with ||
        // makes the whole text null.
        for (int gl : {1000, 6000})
            lines << Db(engine)
                         .Value(QStringLiteral("select GL_LinkNo || ':' || coalesce(DebitAmount, 0) || ':' || "
                                               "coalesce(CreditAmount, 0) from JEDtl where JERecord_LinkNo=:J and "
                                               "GL_LinkNo=:G"),
                                {{"J", je}, {"G", gl}})
                         .toString();
        QCOMPARE(lines.join(','), entry);
    }

    // Over the server, the list read again after a booking was closed keeps it closed and
    // applied, each item listed once.
    void refreshAfterApplying_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void refreshAfterApplying()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto c = LogIn(engine, QLatin1Char('N'));
        TfmPaymentDlg d(nullptr, true, c->Connection());
        d.AskYesNo = [](const QString &) { return true; };
        d.StartNewPayment(1, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, QDate(2026, 6, 15), false, 101, 0,
                          false, false, 0, 0, 0, -1, nullptr);
        d.EditAmount->SetValue(8000);
        d.EditAmountValueChanged();
        d.BtnQueryClick();
        // Taken before the booking is closed, as the measure for the list after Refresh: rows
        // added a second time instead of replaced would give a higher count.
        const int listed = d.BookingListView->ItemCount();
        QVERIFY(listed > 0);
        d.BtnCloseAllClick(&d);
        QCOMPARE(d.TotalApplied(), qint64(8000));
        // The payment has not been saved with OK yet, so the closed mark and the 8000 applied have
        // to survive a fresh read of the list.
        d.BtnRefresh->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // The view and its dataset are counted separately, since either could hold an item twice
        // while the other is right.
        QCOMPARE(d.BookingListView->ItemCount(), listed);
        QCOMPARE(d.BookingListView->Dataset()->RecordCount(), listed);
        QCOMPARE(d.TotalApplied(), qint64(8000));
        TClientDataSet &rows = *d.BookingListView->Dataset();
        // Locate also moves to the record it finds, and the status is read from there. The
        // invoice's own row has no booking number, so it cannot match.
        QVERIFY(rows.Locate(QStringLiteral("BookingNo"), 11));
        QCOMPARE(rows.FieldByName(QStringLiteral("PayStatus"))->AsString(), QStringLiteral("C"));
    }

    // Over the server, a client with two open invoices, the list sorted by its
    // first column: closing one booking closes that booking and its invoice's
    // row only, and after
    // Refresh and after the save each invoice has one invoice row and one
    // booking row, the closed booking still closed and the payment applied to it.
    void twoInvoicesSortedApplied_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The booking to close. The test derives the rest from it: 11 stands for invoice 10 and
        // 8000, 21 for invoice 20 and 5000.
        QTest::addColumn<qint64>("closed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" first invoice"))) << e << qint64(11);
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" second invoice"))) << e << qint64(21);
        }
    }
    void twoInvoicesSortedApplied()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, closed);
        Seed(engine);
        // Added here and not in Seed, because the other tests count on client 101 having a single
        // open booking.
        Db(engine).Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                                       "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values (20, 1, "
                                       "511, 101, 'O', 'S', :D, 0)"),
                        {{"D", QDateTime(QDate(2026, 5, 2), QTime(0, 0))}});
        Db(engine).Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                                       "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values "
                                       "(21, 1, 20, 5000, 'S', 'O', 'O')"));
        auto c = LogIn(engine, QLatin1Char('N'));
        TfmPaymentDlg d(nullptr, true, c->Connection());
        d.AskYesNo = [](const QString &) { return true; };
        d.StartNewPayment(1, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, QDate(2026, 6, 15), false, 101, 0,
                          false, false, 0, 0, 0, -1, nullptr);
        // Exactly the fare of the chosen booking, so closing it uses up the whole payment and
        // leaves nothing for the other invoice.
        const qint64 amount = closed == 11 ? 8000 : 5000;
        d.EditAmount->SetValue(amount);
        d.EditAmountValueChanged();
        d.BtnQueryClick();
        // Emits the header's own signal, so a click on the first column needs neither a mouse nor
        // a visible window.
        emit d.BookingListView->header()->sectionClicked(0);
        emit d.BookingListView->header()->sectionClicked(0);
        // Used again after Refresh, so Refresh must refill this same dataset; one put in its place
        // would leave the reference dangling.
        TClientDataSet &rows = *d.BookingListView->Dataset();
        // "invoice/booking:status" of every listed row, booking 0 for an invoice row.
        const auto listed = [&] {
            QStringList items;
            for (int row = 0; row < d.BookingListView->ItemCount(); ++row) {
                // Record numbers start at 1, list rows at 0. Reading the list this way moves the
                // current record, so a row to be acted on has to be selected after calling
                // listed().
                d.BookingListView->SetCurrentRecNo(row + 1);
                TField *b = rows.FieldByName(QStringLiteral("BookingNo"));
                items << QStringLiteral("%1/%2:%3")
                             .arg(rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt())
                             .arg(b->IsNull() ? 0 : b->AsLargeInt())
                             .arg(rows.FieldByName(QStringLiteral("PayStatus"))->AsString());
            }
            // Makes the text independent of the order on screen, so that the same expected value
            // serves before and after the sorting is applied again.
            items.sort();
            return items.join(u',');
        };
        QCOMPARE(listed(), QStringLiteral("10/0:O,10/11:O,20/0:O,20/21:O"));
        int row = -1;
        // After sorting the position is not known, so the booking is searched for by number.
        // Invoice rows have a null number and are passed over; the loop ends at the first match.
        for (int r = 0; r < d.BookingListView->ItemCount() && row < 0; ++r) {
            d.BookingListView->SetCurrentRecNo(r + 1);
            TField *b = rows.FieldByName(QStringLiteral("BookingNo"));
            if (!b->IsNull() && b->AsLargeInt() == closed)
                row = r;
        }
        QVERIFY(row >= 0);
        d.BookingListView->SelectRow(row);
        d.BtnToggleClosed->click();
        // The invoice row follows its only booking: nothing paid on it before.
        const QString after = closed == 11 ? QStringLiteral("10/0:C,10/11:C,20/0:O,20/21:O")
                                           : QStringLiteral("10/0:O,10/11:O,20/0:C,20/21:C");
        QCOMPARE(listed(), after);
        QCOMPARE(d.TotalApplied(), amount);
        d.BtnRefresh->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(listed(), after);
        QCOMPARE(d.TotalApplied(), amount);
        d.BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Gives "10:11:8000" for the first invoice and "20:21:5000" for the second.
        QCOMPARE(Db(engine)
                     .Value(QStringLiteral("select Invoice_LinkNo || ':' || Booking_LinkNo || ':' || Amount from PayDtl "
                                           "where Payment_LinkNo=:P"),
                            {{"P", d.PaymentNo}})
                     .toString(),
                 QStringLiteral("%1:%2:%3").arg(closed == 11 ? 10 : 20).arg(closed).arg(amount));
        QCOMPARE(Db(engine)
                     .Value(QStringLiteral("select ClientPayStatus_LinkCode from Booking where BookingNo=:B"),
                            {{"B", closed}})
                     .toString(),
                 QStringLiteral("C"));
        // Opened again, the saved payment lists its own booking once, closed.
        TfmPaymentDlg again(nullptr, true, c->Connection());
        again.LoadRecord(d.PaymentNo, -1);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        TClientDataSet &own = *again.BookingListView->Dataset();
        QStringList items;
        for (int r = 0; r < again.BookingListView->ItemCount(); ++r) {
            again.BookingListView->SetCurrentRecNo(r + 1);
            TField *b = own.FieldByName(QStringLiteral("BookingNo"));
            // Invoice rows are skipped. A second copy of the booking, or the other invoice's open
            // one, would make the list longer than the single expected item.
            if (!b->IsNull())
                items << QStringLiteral("%1:%2").arg(b->AsLargeInt()).arg(own.FieldByName(QStringLiteral("PayStatus"))->AsString());
        }
        QCOMPARE(items, QStringList{QStringLiteral("%1:C").arg(closed)});
        QCOMPARE(again.TotalApplied(), amount);
    }
};

// Creates a full application object, which the widgets of the payment window need.
QTEST_MAIN(tst_PaymentDlgThreeTier)
#include "tst_PaymentDlgThreeTier.moc"
