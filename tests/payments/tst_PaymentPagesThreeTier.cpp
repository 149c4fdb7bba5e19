/*
 * Works the payment dialog over a client connection to an application server and checks the
 * outcome in the dialog's own controls and in the engine's database. The one-time setup builds a
 * login fixture per engine, then the single server that all of them share. Each test clears and
 * seeds its tables directly through Db, logs in, drives the dialog by calling its handlers or
 * clicking its buttons, and reads the rows back. Messages raised by the controls are gathered in
 * m_shown, so an empty list after a step means that the step reported nothing.
 */
#include "setup/SetupFixture.h"
#include "setup/ThreeTierClientSide.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/ui/TPaymentDepositPage.h"
#include "payments/ui/TfmPayQuickEditDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace
{
const QString kPaymentPagesPassword = QStringLiteral("Teller#Pass7");
}

// The payment window's pages on a client of the application server, on
// Firebird and PostgreSQL: a deposit's receipts listed for its dates, one
// corrected and read again, the deposit saved with its receipts; a vendor
// booking corrected from the open items and closed.
class tst_PaymentPagesThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value. A slot is filled only for an engine that
    // TestDatabases::Engines() returns, so Db must not be asked for another one: it dereferences
    // the pointer unchecked.
    std::unique_ptr<TLoginFixture> m_engines[2];
    // Made after the fixtures and their aliases, and released before them in cleanupTestCase.
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    QStringList m_shown;

    TLoginFixture &Db(TSqlEngine E) { return *m_engines[int(E)]; }

    // Receipts of payer 100 on bank 1: 101 cash 100.00 on the 3rd, 102 check
    // 40.00 on the 5th, 103 check 50.00 on the 12th (after the deposit);
    // office payee 3.
    void Seed(TSqlEngine E)
    {
        // Rows that refer to others go first: deposit and payment details before payments,
        // bookings before invoices, and profiles last because the others name them.
        for (const char *t : {"DepositDtl", "PayDtl", "Payment", "AgentBkg", "Booking", "Invoice", "Profile"})
            Db(E).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        for (auto [no, type, name] : {std::tuple{100, "I", "Smith"}, std::tuple{3, "O", "Office"},
                                      std::tuple{200, "V", "Sky Air"}})
            Db(E).Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                      "NameUpper, IsActive, UnappliedBalance) values (:P, 1, :T, :N, :U, 'Y', 0)"),
                       {{"P", no}, {"T", QString::fromLatin1(type)}, {"N", QString::fromLatin1(name)},
                        {"U", QString::fromLatin1(name).toUpper()}});
        // Amounts are in hundredths, so 10000 is 100.00. One bound value fills both Amount and
        // EquivAmount. The null QTime gives midnight of the day.
        for (auto [no, method, amount, day] : {std::tuple{101, 1, 10000, 3}, std::tuple{102, 2, 4000, 5},
                                               std::tuple{103, 2, 5000, 12}})
            Db(E).Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                      "Bank_LinkNo, Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, "
                                      "Voided, AppExCr) values (:N, 1, 1, :M, 1, 100, :A, :A, 10000, :D, 'N', 0)"),
                       {{"N", no}, {"M", method}, {"A", amount}, {"D", QDateTime(QDate(2026, 6, day), QTime())}});
    }

    // The client after its login, with the payee field's profile lookup.
    // Vendor 200's supplier booking 21 (commission 25.00 owed) on client
    // 100's invoice 20 of branch 1, issued 2026-05-01.
    void SeedBooking(TSqlEngine E)
    {
        // Needs Seed to have run first: it removes the invoice and booking of an earlier row,
        // which would have the same numbers, and inserts the profiles 100 and 200 named here.
        Db(E).Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                                  "Branch_LinkNo, PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values "
                                  "(20, 1, 520, 100, 1, 'C', 'S', :D, 0)"),
                   {{"D", QDateTime(QDate(2026, 5, 1), QTime())}});
        Db(E).Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                  "TotalFare, CommAmt, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                  "VendorPayStatus_LinkCode, ConfirmNo) values (21, 1, 20, 200, 10000, 2500, 2500, 'S', "
                                  "'C', 'O', 'CF1')"));
    }

    // Profiles works over the base class's connection. As a member of the derived struct it is
    // destroyed before the base, so the connection outlives it.
    struct TClientSide : TThreeTierClientSide
    {
        using TThreeTierClientSide::TThreeTierClientSide;
        std::unique_ptr<TDMLocalSelectProfile> Profiles;
    };
    std::unique_ptr<TClientSide> LogIn(TSqlEngine E)
    {
        auto c = std::make_unique<TClientSide>(*m_server, m_aliases[int(E)], QStringLiteral("TELLER"), kPaymentPagesPassword);
        // Lies before every date the tests use, the earliest being the invoice's 2026-05-01. A
        // seed dated on or before this day would change what the tests cover.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        c->Profiles = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(c->Connection());
        return c;
    }

private slots:
    void initTestCase()
    {
        // Comes before the aliases are added and the server is made, so that both work with the
        // registry kept in the temporary directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        QStandardPaths::setTestModeEnabled(true);
        // Collects messages in place of showing them. The lambda holds this object, which is why
        // cleanupTestCase takes the handler away again.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYDEP3"));
            TThreeTierServer::AddAgency(*f, 1);
            const qint64 user = TThreeTierServer::AddUser(*f, QStringLiteral("TELLER"), kPaymentPagesPassword, 1);
            // Invoices, payments and the payees read/write/delete.
            for (int item : {5100, 5101, 5102})
                f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                       "FieldIntValue, Agency_LinkNo) values (:U, :F, 0, 2, 1)"),
                        {{"U", user}, {"F", item}});
            f->Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
            f->Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                                   "values (1, 1, 'Operating', 'USD', 1, 'Y')"));
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // One server serves both engines; the alias passed at login picks the database.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        // The server goes first, then the pooled connections, and only then the fixtures whose
        // databases they were using.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }
    // Qt Test calls this before each data row, so a message from one engine's row cannot fail the
    // next.
    void init() { m_shown.clear(); }

    void depositOverTheServer_data() { EngineRows(); }
    void depositOverTheServer()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto c = LogIn(engine);
        // Declared after the client, so it is destroyed first and never outlives the connection it
        // was given.
        TfmPaymentDlg d(nullptr, true, c->Connection());
        d.AskYesNo = [](const QString &) { return true; };
        // Makes sure the dialog really goes through the server; with a local one the rest could
        // pass without testing the wire.
        QVERIFY(!d.DMPayment->LocalAppServer());
        // The first argument is the payment type: 3 is the deposit, as the queries at the end of
        // the test show. The date, 10 June, leaves out receipt 103 of the 12th.
        d.StartNewPayment(3, 1, -1, -1, QDate(2026, 6, 10), false, -1, 0, false, false, 0, 0, 0, -1, nullptr);
        TPaymentDepositPage &p = *d.DepositPage;
        p.BtnDepositsQueryClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // Receipts 101 and 102 remain, and both start out included: 10000 + 4000 = 14000.
        QCOMPARE(p.ReceiptListView->ItemCount(), 2);
        QCOMPARE(d.IncludedReceipts, qint64(14000));

        // The check corrected to 45.00 and read again through the server.
        p.ReceiptListView->SelectRow(1);
        // Stands in for the receipt's editor. It changes the row in the database behind the
        // dialog's back, so the new totals can only come from reading the receipt again.
        p.EditReceipt = [&](qint64 No) {
            Db(engine).Exec(QStringLiteral("update Payment set Amount=4500, EquivAmount=4500 where PaymentNo=:P"),
                            {{"P", No}});
        };
        p.BtnDepositsEditClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // 10000 + 4500 = 14500. The total, the included sum and the deposit's own amount must all
        // follow the corrected receipt.
        QCOMPARE(d.TotalReceipts, qint64(14500));
        QCOMPARE(d.IncludedReceipts, qint64(14500));
        QCOMPARE(d.EditAmount->Value(), qint64(14500));

        d.BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Seed emptied Payment, so the deposit just saved is the only row of type 3.
        QCOMPARE(Db(engine).Value(QStringLiteral("select Amount from Payment where PayType_LinkNo=3")).toLongLong(),
                 qint64(14500));
        // Counts the detail rows that tie the receipts to this deposit, which the amount alone
        // would not prove.
        QCOMPARE(Db(engine).Value(QStringLiteral("select count(*) from DepositDtl D join Payment P on "
                                                 "P.PaymentNo=D.Deposit_LinkNo where P.PayType_LinkNo=3 and "
                                                 "D.Receipt_LinkNo in (101, 102)")).toLongLong(),
                 qint64(2));
    }

    // Commission 30.00 received over 25.00 expected: the booking saved over
    // the wire, read again and closed.
    void quickEditOverTheServer_data() { EngineRows(); }
    void quickEditOverTheServer()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        SeedBooking(engine);
        auto c = LogIn(engine);
        TfmPaymentDlg d(nullptr, true, c->Connection());
        d.AskYesNo = [](const QString &) { return true; };
        // A check to vendor 200, the vendor of the seeded booking; the query below then finds that
        // one open item.
        d.StartNewPayment(1, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptVendor, QDate(2026, 6, 15), false, 200, 0,
                          false, false, 0, 0, 0, -1, nullptr);
        d.BtnQueryClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d.BookingListView->ItemCount(), 1);
        // The quick edit is opened before the row is selected, and the selection then fills it, as
        // its header text shows.
        d.BtnShowQuickEdit->click();
        d.BookingListView->SelectRow(0);
        TfmPayQuickEditDlg &w = *d.fPayQuickEditDlg;
        QCOMPARE(w.lblQEHeader1->text(), QStringLiteral("Supplier Booking:"));
        w.EditCommAmount->SetValue(3000);
        // The value was set from code, so the change handler is called by hand before the update,
        // as if a user had typed it.
        w.EditValueChanged();
        w.BtnUpdate->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // Read straight from the database, so it proves the save itself and not just the dialog's
        // copy.
        QCOMPARE(Db(engine).Value(QStringLiteral("select CommAmt from Booking where BookingNo=21")).toLongLong(),
                 qint64(3000));
        // Places the list on its first record again before the fields are read, so the checks do
        // not depend on where the update left the cursor.
        d.BookingListView->SetCurrentRecNo(1);
        TClientDataSet &ds = *d.BookingListView->Dataset();
        QCOMPARE(ds.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt(), qint64(3000));
        QCOMPARE(ds.FieldByName(QStringLiteral("PayStatus"))->AsString(), QStringLiteral("C"));
    }
};

// The dialog is made of widgets, so the test needs the full application object and not the console
// one.
QTEST_MAIN(tst_PaymentPagesThreeTier)
#include "tst_PaymentPagesThreeTier.moc"
