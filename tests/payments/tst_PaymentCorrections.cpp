/*
 * Works the vendor payment window through its controls on each engine and checks both what it
 * shows and what it stores. LogIn takes a fresh agency number, fills in the global defaults, seeds
 * that agency and returns the session. VendorPayment then opens the window and lists the open
 * items. Tests select bookings by keys such as "1.2", use the buttons or the quick edit window,
 * and compare widgets, list rows and stored values. Questions and follow-up windows are mostly
 * replaced by function members, and messages raised through ControlErrors are collected in
 * m_shown, where an empty list means that nothing was refused.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TNewBookingValues.h"
#include "invoices/ui/TfmBookingDlg.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "payments/ui/TPaymentQuickEdit.h"
#include "payments/ui/TUnappliedDlg.h"
#include "payments/ui/TfmPayQuickEditDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// A vendor payment's open items offscreen over two-tier sessions on each
// engine: the submit-to code the saved payment gets from what it closed, and
// the bookings corrected from the list (quick edit loaded by kind, update,
// next, adjustment booking, the invoice opened, a booking voided).
class tst_PaymentCorrections : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler that initTestCase installs and emptied before every data row.
    QStringList m_shown;
    // Raised by one for every login, so the first agency is 801. The tests share one database per
    // engine, and a number of its own keeps each data row away from the bookings of the others.
    int m_agency = 800;

    // Bookings of vendor A02 (client A01, agent A03, branch A), vendor side
    // open, their commission as the amount the vendor owes:
    //   invoice 1 issued 2026-05-01: booking 1 supplier 25.00, booking 2
    //     Quorvel 10.00 (its agent paid when AgentPaid), booking 3 voucher 5.00
    //   invoice 2 issued on the period end 2026-03-31: booking 1 supplier 25.00
    //   invoice 3, a refund issued 2026-05-02: booking 1 supplier 8.00
    // Keys in Invoices and Bookings ("1.2": invoice 1's booking 2).
    QMap<int, qint64> m_invoices;
    // Seed overwrites these entries each time, so the keys stand for the rows of the latest login
    // only.
    QMap<QString, qint64> m_bookings;

    // The invoices go through TDMLocalInvoice and need the open connection, while the other rows
    // are inserted with plain SQL. It has to run after the login and before the payment window
    // queries its open items.
    void Seed(TSqlEngine e, TDMAppServerClient *Connection, int A, bool AgentPaid)
    {
        // The parameters are taken by value so that the agency number can be added to them for
        // every statement.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(e, Sql, P);
        };
        exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                            "values (1, :A, 'Bank 1', 'USD', 1, 'Y')"));
        exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (:B, :A, 'Main')"), {{"B", A}});
        const struct
        {
            int No;
            const char *Type, *Name;
        } profiles[] = {{1, "I", "Adams"}, {2, "V", "Sky Air"}, {3, "A", "Jones"}};
        // The profile number is the agency number times 100 plus a small number. For agency 801
        // the client is 80101, the vendor 80102 and the agent 80103, and TLogin::Profile follows
        // the same rule.
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive) values (:P, :A, :T, :N, :U, 'Y')"),
                 {{"P", A * 100 + p.No}, {"T", QString::fromLatin1(p.Type)}, {"N", QString::fromLatin1(p.Name)},
                  {"U", QString::fromLatin1(p.Name).toUpper()}});
        struct TBkg
        {
            const char *SubmitTo;
            qint64 Comm;
            bool Agent;
        };
        // The position in this table gives the keys: the second booking of the first invoice
        // becomes "1.2". Putting an entry in between would shift the keys the tests use.
        const struct
        {
            const char *Type;
            QDate Issued;
            QList<TBkg> Bookings;
        } invoices[] = {{"S", QDate(2026, 5, 1), {{"S", 2500, false}, {"C", 1000, true}, {"V", 500, false}}},
                        {"S", QDate(2026, 3, 31), {{"S", 2500, false}}},
                        {"R", QDate(2026, 5, 2), {{"S", 800, false}}}};
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(Connection);
        int invoiceIndex = 0;
        for (const auto &i : invoices) {
            ++invoiceIndex;
            inv->StartTransaction();
            qint64 recNo = 0, number = 100 + invoiceIndex;
            // QTime() is invalid, and QDateTime then takes midnight of the issue date.
            inv->InsertInvoice(recNo, A * 100 + 1, QDateTime(i.Issued, QTime()), A, QString(), QString(), QString(), -1,
                               QStringLiteral("O"), QString::fromLatin1(i.Type), number, QDateTime(), QString(), -1,
                               QString());
            int index = 0;
            for (const TBkg &b : i.Bookings) {
                TNewBookingValues v;
                v.IndexNo = ++index;
                v.VendorNo = A * 100 + 2;
                v.SubmitTo = QString::fromLatin1(b.SubmitTo);
                // The client side is closed and the vendor side open, so these bookings are open
                // items for a vendor payment.
                v.ClientPayStatus = QStringLiteral("C");
                v.VendorPayStatus = QStringLiteral("O");
                v.TotalFare = 10000;
                v.CommAmt = b.Comm;
                v.TravelTypeNo = 1;
                v.PassengerName = QStringLiteral("Traveler %1.%2").arg(invoiceIndex).arg(index);
                // Builds "CF12" for booking 1.2 and "CF21" for 2.1. The quick edit tests rebuild
                // or expect these numbers.
                v.ConfirmNo = QStringLiteral("CF%1%2").arg(invoiceIndex).arg(index);
                v.DepartDate = QDate(2026, 7, 1);
                qint64 booking = -1;
                inv->InsertBookingFull(booking, -1, v);
                // Only booking 1.2 gets an agent row. An empty QDateTime leaves the agent unpaid;
                // with AgentPaid the date is that of the invoice.
                if (b.Agent)
                    inv->InsertAgentBkg(-1, booking, 1, A * 100 + 3,
                                        AgentPaid ? QDateTime(i.Issued, QTime()) : QDateTime(), QString(), 0, 1500,
                                        QStringLiteral("I"), QString());
            }
            inv->CommitTransaction();
            m_invoices[invoiceIndex] = inv->RecNo();
            // The keys rest on booking numbers rising in the order of insertion. Texts returns
            // them as one string with commas, which is split so that the first number becomes
            // "1.1", the next "1.2" and so on.
            const QStringList keys = m_dbs.Texts(e, QStringLiteral("select BookingNo from Booking where "
                                                                   "Invoice_LinkNo=:I order by BookingNo"),
                                                 {{"I", inv->RecNo()}})
                                         .split(QLatin1Char(','));
            for (int k = 0; k < keys.size(); ++k)
                m_bookings[QStringLiteral("%1.%2").arg(invoiceIndex).arg(k + 1)] = keys.at(k).toLongLong();
        }
        // What the vendor owes on each booking.
        exec(QStringLiteral("update Booking set RemitAmount=CommAmt where Agency_LinkNo=:A"));
    }

    // Keeps a login alive for as long as a test runs. ProfilePicker uses the connection inside
    // Login, and being declared after it, it is destroyed first.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        int Agency = 0;
        TDMAppServerClient *Connection() { return Login->Session->Connection.get(); }
        qint64 Profile(int No) const { return qint64(Agency) * 100 + No; }
    };
    TLogin LogIn(TSqlEngine e, bool AgentPaid = false)
    {
        TLogin l;
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        // This is a reference, so the two assignments change the permissions held by the session
        // database itself.
        TKDVUserPermissions &p = l.Login->Session->Database->KDVUserPermissions();
        p.PaymentPermissions = 2;
        p.InvoicePermissions = 2;
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // The period ends on the very day invoice 2 was issued, which makes booking 2.1 the case
        // for an adjustment. The other invoices are from May and stay open to updates.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        // The message is written to the test log before the exception goes on, so a failed seed
        // can be told from a failed test.
        try {
            Seed(e, l.Connection(), l.Agency, AgentPaid);
        } catch (const Exception &E) {
            qWarning() << "seed:" << E.Message();
            throw;
        }
        // The lists are built after Seed because the bank and the branch of the new agency do not
        // exist before it.
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Connection());
        return l;
    }

    // A vendor commission received from A02 with its open items listed.
    static std::unique_ptr<TfmPaymentDlg> VendorPayment(TLogin &L, int SubmitTo = 0)
    {
        auto d = std::make_unique<TfmPaymentDlg>(nullptr, true, L.Connection());
        // Answers every question with yes, and is set before the payment starts so that no
        // question can wait for a user. A test that wants another answer replaces it afterwards.
        d->AskYesNo = [](const QString &) { return true; };
        d->StartNewPayment(1, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptVendor, QDate(2026, 6, 15), false,
                           L.Profile(2), 0, false, false, 0, 0, 0, -1, nullptr);
        // Index 0 lists all kinds of bookings and index 1 supplier bookings only. The choice has
        // to be made before the query button is clicked.
        d->ComboSubmitTo->setCurrentIndex(SubmitTo);
        d->BtnQueryClick();
        return d;
    }

    // Returns the row counted from zero, or -1 when the booking is not listed. It steps through
    // the list with SetCurrentRecNo, which counts from one, so the current record moves as a side
    // effect; the selection is made separately by Select.
    int RowOf(TfmPaymentDlg &D, const QString &Booking)
    {
        TClientDataSet &ds = *D.BookingListView->Dataset();
        for (int row = 0; row < D.BookingListView->ItemCount(); ++row) {
            D.BookingListView->SetCurrentRecNo(row + 1);
            TField *b = ds.FieldByName(QStringLiteral("BookingNo"));
            if (!b->IsNull() && b->AsLargeInt() == m_bookings.value(Booking))
                return row;
        }
        return -1;
    }
    // "booking key:status" of every listed booking, sorted.
    QStringList Statuses(TfmPaymentDlg &D)
    {
        // A booking that Seed did not create has no key and is named by its commission, as in "new
        // 500:C". Such entries sort after the seeded ones, because digits come before letters.
        QStringList out;
        TClientDataSet &ds = *D.BookingListView->Dataset();
        for (int row = 0; row < D.BookingListView->ItemCount(); ++row) {
            D.BookingListView->SetCurrentRecNo(row + 1);
            const qint64 b = ds.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt();
            out << m_bookings.key(b, QStringLiteral("new %1").arg(ds.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt())) +
                       QLatin1Char(':') + ds.FieldByName(QStringLiteral("PayStatus"))->AsString();
        }
        out.sort();
        return out;
    }
    // The quick edit window shown beside the list, loaded with the booking.
    TfmPayQuickEditDlg &ShowQuickEdit(TfmPaymentDlg &D, const QString &Booking)
    {
        // The window is shown first and the booking selected afterwards, since it is the selection
        // that loads the booking into the window.
        D.BtnShowQuickEdit->click();
        Select(D, Booking);
        return *D.fPayQuickEditDlg;
    }
    void Select(TfmPaymentDlg &D, const QString &Booking)
    {
        // The row is checked before it is used, so a booking missing from the list is reported by
        // its key.
        const int row = RowOf(D, Booking);
        QVERIFY2(row >= 0, qPrintable(Booking));
        D.BookingListView->SelectRow(row);
    }
    qint64 Stored(TSqlEngine e, const char *Field, const QString &Booking)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the
        // booking number is bound.
        return m_dbs.Value(e, QStringLiteral("select %1 from Booking where BookingNo=:B").arg(QLatin1String(Field)),
                           {{"B", m_bookings.value(Booking)}})
            .toLongLong();
    }

private slots:
    void initTestCase()
    {
        // Makes QStandardPaths return test locations, so the settings of the person running the
        // tests are left alone.
        QStandardPaths::setTestModeEnabled(true);
        // Collects messages instead of showing them, so no message box waits for a click. The
        // handler holds a pointer to this object, which is why cleanupTestCase takes it out again.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("paycorrect"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // These singletons live as long as the process and still hold what the last LogIn put into
        // them.
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    // Qt Test calls this before every data row, so a message from one row cannot fail the next.
    void init() { m_shown.clear(); }

    // ---- the submit-to code of a saved vendor payment

    void submitToSaved_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QString>("submitTo");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The saved code depends on the mixture of closed bookings and is not simply copied
            // from one of them. Bookings with S and C together give V.
            QTest::newRow(qPrintable(n + "supplier and quorvel")) << e << QStringList{"1.1", "1.2"} << "V";
            QTest::newRow(qPrintable(n + "only quorvel")) << e << QStringList{"1.2"} << "C";
            // The closed booking has the code V, yet the payment is saved with S, the same as when
            // nothing is closed.
            QTest::newRow(qPrintable(n + "only vouchers")) << e << QStringList{"1.3"} << "S";
            QTest::newRow(qPrintable(n + "nothing closed")) << e << QStringList{} << "S";
        }
    }
    void submitToSaved()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, closed);
        TLogin l = LogIn(engine);
        // Leaving an amount unapplied with a vendor is allowed.
        TGlobalDefaults::Instance().AllowVendorUnapp = true;
        // A failed check returns from the test early. The guard resets the global setting in that
        // case too, so it does not carry over into other tests.
        auto restore = qScopeGuard([] { TGlobalDefaults::Instance().AllowVendorUnapp = false; });
        auto d = VendorPayment(l);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // The toggle button works on the selection, so each booking is selected and closed in
        // turn.
        for (const QString &b : closed) {
            Select(*d, b);
            d->BtnToggleClosedClick();
        }
        const qint64 applied = d->TotalApplied();
        // The amount equals what was applied, so nothing is left over. With nothing closed, 10.00
        // is entered and stays unapplied as a whole.
        d->EditAmount->SetValue(closed.isEmpty() ? 1000 : applied);
        d->EditAmountValueChanged();
        d->CheckNo->setEditText(QStringLiteral("77"));
        // Takes the place of the dialog that asks what to do with a remainder, and chooses to
        // leave it with the vendor.
        d->AskUnapplied = [](const QString &, const QString &, bool) { return int(TUnappliedDlg::LeaveUnapplied); };
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QVERIFY(d->PaymentNo > 0);
        // The trim removes padding, so a code returned with trailing blanks still equals the
        // expected letter.
        QTEST(m_dbs.Value(engine, QStringLiteral("select SubmitTo_LinkCode from Payment where PaymentNo=:P"),
                          {{"P", d->PaymentNo}}).toString().trimmed(), "submitTo");
        // One detail row is stored for each closed booking, and none when the whole amount stays
        // unapplied.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from PayDtl where Payment_LinkNo=:P"),
                             {{"P", d->PaymentNo}}).toLongLong(), qint64(closed.size()));
    }

    // ---- the quick edit window loaded from the selection

    void loadByKind_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("booking");
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<bool>("agentPaid");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("message");
        // update visible, adjustment visible, commission, total fare, confirmation enabled
        QTest::addColumn<QString>("state");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The last column names what must be available, in the order in which loadByKind
            // collects it; anything not named must be hidden or locked.
            QTest::newRow(qPrintable(n + "supplier")) << e << "1.1" << 0 << false << "Supplier Booking:"
                << "Enter commission amount received and click 'Update' to update the booking." << "update comm conf";
            // A booking with code C can have its total fare changed as well, which a supplier
            // booking does not allow.
            QTest::newRow(qPrintable(n + "quorvel")) << e << "1.2" << 0 << false << "Quorvel Booking:"
                << "Enter amounts received and click 'Update' to update the booking." << "update comm fare conf";
            // An agent paid date locks both amounts, but the confirmation number can still be
            // edited and updated.
            QTest::newRow(qPrintable(n + "quorvel, agent paid")) << e << "1.2" << 0 << true
                << "Quorvel Booking - Agent Paid:"
                << "Amounts cannot be edited because an agent paid date exists for this booking." << "update conf";
            QTest::newRow(qPrintable(n + "voucher")) << e << "1.3" << 0 << false << "Voucher – Amount Paid:"
                << "Voucher amounts cannot be updated." << "update";
            // Invoice 2 was issued on the period end itself, so that day already counts as closed.
            // The window then offers an adjustment in place of the update.
            QTest::newRow(qPrintable(n + "supplier on the period end, all")) << e << "2.1" << 0 << false
                << "Supplier Booking – In EOP:" << "Enter commission received to create a Quorvel adjustment booking."
                << "adjust comm conf";
            // With only supplier bookings listed, the adjustment button is still shown but every
            // field is locked, and the message tells the user to set the list to all.
            QTest::newRow(qPrintable(n + "supplier on the period end, supplier only")) << e << "2.1" << 1 << false
                << "Supplier Booking – In EOP:"
                << "Set 'Submit To' setting to 'All' to create an adjustment booking using Quick Edit." << "adjust";
            QTest::newRow(qPrintable(n + "refund")) << e << "3.1" << 0 << false << "Supplier Booking – Refund Issued:"
                << "Refund amounts cannot be updated." << "update";
        }
    }
    void loadByKind()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, booking);
        QFETCH(int, submitTo);
        QFETCH(bool, agentPaid);
        TLogin l = LogIn(engine, agentPaid);
        auto d = VendorPayment(l, submitTo);
        QVERIFY(d->BtnShowQuickEdit->isEnabled());
        d->BtnShowQuickEdit->click();
        QCOMPARE(d->BtnShowQuickEdit->text(), QStringLiteral("Hide Quick Edit"));
        // Selecting while the window is open is what loads the booking, so header, message and
        // fields can be read right after it.
        Select(*d, booking);
        TfmPayQuickEditDlg &w = *d->fPayQuickEditDlg;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QTEST(w.lblQEHeader1->text(), "header");
        QTEST(w.lblAdjMsg->text(), "message");
        QStringList state;
        // isHidden looks at the state of the button itself, while isVisible would also depend on
        // whether its parents are on screen.
        if (!w.BtnUpdate->isHidden())
            state << "update";
        if (!w.BtnCreateAdj->isHidden())
            state << "adjust";
        if (w.EditCommAmount->isEnabled())
            state << "comm";
        if (w.EditTotalFare->isEnabled())
            state << "fare";
        if (w.EditConfirmationNo->isEnabled())
            state << "conf";
        QTEST(state.join(' '), "state");
        // remove changes the string it is called on, so it works on a copy: "1.2" becomes "12" and
        // the expected number is "CF12".
        QCOMPARE(w.EditConfirmationNo->text(), QStringLiteral("CF%1").arg(QString(booking).remove('.')));
        // Closing the window turns the button back.
        w.close();
        QCOMPARE(d->BtnShowQuickEdit->text(), QStringLiteral("Show Quick Edit"));
        QVERIFY(!d->fPayQuickEditShowing);
    }

    // "Update" saves the booking with its invoice, reads the invoice again
    // and closes the booking when it was open.
    void updateBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("closedBefore");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "open")) << e << false;
            QTest::newRow(qPrintable(n + "closed before")) << e << true;
        }
    }
    void updateBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, closedBefore);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        d->BtnShowQuickEdit->click();
        // Counts both the listed rows and the records in the dataset. An invoice that is read
        // again and added twice could show in either one.
        const int listed = d->BookingListView->ItemCount();
        const int stored = d->BookingListView->Dataset()->RecordCount();
        Select(*d, "1.1");
        if (closedBefore) {
            // The booking is selected again after the toggle, so the window is loaded with it
            // whatever the toggle did to the selection.
            d->BtnToggleClosedClick();
            Select(*d, "1.1");
        }
        TfmPayQuickEditDlg &w = *d->fPayQuickEditDlg;
        w.EditCommAmount->SetValue(3000);
        // Stands for the user changing the amount from 25.00 to 30.00: the value is set first and
        // then its handler is run.
        w.EditValueChanged();
        w.EditConfirmationNo->setText(QStringLiteral("NEW1"));
        QVERIFY(w.BtnUpdate->isEnabled());
        w.BtnUpdate->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(Stored(engine, "CommAmt", "1.1"), qint64(3000));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select ConfirmNo from Booking where BookingNo=:B"),
                             {{"B", m_bookings.value("1.1")}}).toString(), QStringLiteral("NEW1"));
        // RowOf counts from zero and SetCurrentRecNo from one, hence the added 1.
        d->BookingListView->SetCurrentRecNo(RowOf(*d, "1.1") + 1);
        QCOMPARE(d->BookingListView->Dataset()->FieldByName(QStringLiteral("CommAmt"))->AsLargeInt(), qint64(3000));
        // Closed is expected in both cases: an open booking is closed by the update, and one
        // closed before must not be toggled open again.
        QCOMPARE(d->BookingListView->Dataset()->FieldByName(QStringLiteral("PayStatus"))->AsString(),
                 QStringLiteral("C"));
        QVERIFY(!w.BtnUpdate->isEnabled());
        // After closing an open booking the selection moves on to the row below it, ready for the
        // next correction.
        if (!closedBefore)
            QCOMPARE(d->BookingListView->SelectedRows(), (QVector<int>{RowOf(*d, "1.1") + 1}));
        // Read again, the invoice's items are each listed once.
        QCOMPARE(d->BookingListView->ItemCount(), listed);
        QCOMPARE(d->BookingListView->Dataset()->RecordCount(), stored);
    }

    // The agent paid since the list was read: the refusal reaches the user
    // and the row keeps its amount and status.
    void updateRefused_data() { EngineRows(); }
    void updateRefused()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        d->BtnShowQuickEdit->click();
        Select(*d, "1.2");
        // The date is written straight to the database after the booking was loaded. The window
        // does not know of it and still allows the edit, so the refusal has to come when the
        // update is saved.
        m_dbs.Exec(engine, QStringLiteral("update AgentBkg set DatePaid=:D where Booking_LinkNo=:B"),
                   {{"D", QDateTime(QDate(2026, 6, 1), QTime())}, {"B", m_bookings.value("1.2")}});
        TfmPayQuickEditDlg &w = *d->fPayQuickEditDlg;
        w.EditCommAmount->SetValue(1200);
        w.EditValueChanged();
        w.BtnUpdate->click();
        QCOMPARE(m_shown.join('|'), QStringLiteral("One Or More Agents Are Paid -- Cannot Update Taxes/Commission"));
        QCOMPARE(Stored(engine, "CommAmt", "1.2"), qint64(1000));
        // The refused booking must not be closed, so all five items are still open.
        QCOMPARE(Statuses(*d), (QStringList{"1.1:O", "1.2:O", "1.3:O", "2.1:O", "3.1:O"}));
    }

    // Two rows selected: amounts and dates cleared and locked, traveler and
    // confirmation emptied.
    void severalRowsClearWindow_data() { EngineRows(); }
    void severalRowsClearWindow()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        TfmPayQuickEditDlg &w = ShowQuickEdit(*d, "1.1");
        // Checks that the window was loaded with 25.00, so that the 0 further down can only come
        // from clearing it.
        QCOMPARE(w.CommAmt(), qint64(2500));
        // Select without a clearing flag adds the second row to the selection instead of replacing
        // the first, and Rows extends it over all columns.
        d->BookingListView->selectionModel()->select(
            d->BookingListView->model()->index(RowOf(*d, "1.2"), 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(d->BookingListView->SelectedRows().size(), 2);
        QVERIFY(!w.EditCommAmount->isEnabled());
        QCOMPARE(w.CommAmt(), qint64(0));
        QVERIFY(!w.DepartDate().isValid());
        QVERIFY(w.EditConfirmationNo->text().isEmpty());
        QVERIFY(w.EditPassengerName->text().isEmpty());
        // Voiding a booking and editing its invoice need exactly one booking, so both are off
        // while two rows are selected.
        QVERIFY(!d->QuickEdit->VoidBookingEnabled());
        QVERIFY(!d->BtnEditInvoice->isEnabled());
    }

    // "Next" selects the next booking; from the last it stays.
    void nextBooking_data() { EngineRows(); }
    void nextBooking()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        d->BtnShowQuickEdit->click();
        // SelectRow and SelectedRows both count from zero, so after the first row "Next" gives 1.
        d->BookingListView->SelectRow(0);
        d->fPayQuickEditDlg->BtnNext->click();
        QCOMPARE(d->BookingListView->SelectedRows(), (QVector<int>{1}));
        const int last = d->BookingListView->ItemCount() - 1;
        d->BookingListView->SelectRow(last);
        d->fPayQuickEditDlg->BtnNext->click();
        QCOMPARE(d->BookingListView->SelectedRows(), (QVector<int>{last}));
    }

    // A supplier booking in the closed period: commission 30.00 received over
    // 25.00 expected makes a Quorvel booking of 5.00 on the invoice, listed
    // and closed with the corrected booking.
    void adjustmentBooking_data() { EngineRows(); }
    void adjustmentBooking()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        TfmPayQuickEditDlg &w = ShowQuickEdit(*d, "2.1");
        // Nothing can be created until the commission differs from the expected one; the button is
        // enabled after the amount is changed.
        QVERIFY(!w.BtnCreateAdj->isEnabled());
        w.EditCommAmount->SetValue(3000);
        w.EditValueChanged();
        QVERIFY(w.BtnCreateAdj->isEnabled());
        QList<TPaymentQuickEdit::TInvoiceRequest> asked;
        // Replaces the invoice window. It records the request for the checks below and stores the
        // new booking with the adjusted amount as both commission and remit amount.
        d->QuickEdit->ShowInvoice = [&](const TPaymentQuickEdit::TInvoiceRequest &R) {
            asked << R;
            // The invoice window adds the adjustment as a Quorvel booking.
            m_dbs.Exec(engine, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                              "Vendor_LinkNo, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                              "VendorPayStatus_LinkCode, TotalFare, CommAmt, RemitAmount) values "
                                              "(:B, :A, :I, :V, 'C', 'C', 'O', 0, :C, :C)"),
                       {{"B", qint64(l.Agency) * 100 + 99}, {"A", l.Agency}, {"I", R.InvoiceNo},
                        {"V", l.Profile(2)}, {"C", R.AdjustedAmount}});
            // Accepted tells the caller that the invoice was saved, so its bookings are read again
            // and the new one reaches the list.
            return int(QDialog::Accepted);
        };
        w.BtnCreateAdj->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().InvoiceNo, m_invoices.value(2));
        QCOMPARE(asked.first().BookingNo, m_bookings.value("2.1"));
        QVERIFY(asked.first().Adjust);
        // Only the difference is asked for: 3000 received less 2500 expected is 500.
        QCOMPARE(asked.first().AdjustedAmount, qint64(500));
        QCOMPARE(asked.first().ConfirmationNo, QStringLiteral("CF21"));
        // The corrected booking 2.1 and the new one are both closed, and the other bookings remain
        // open.
        QCOMPARE(Statuses(*d), (QStringList{"1.1:O", "1.2:O", "1.3:O", "2.1:C", "3.1:O", "new 500:C"}));
        QVERIFY(w.isVisible());
    }

    // Without a replacement the invoice window itself opens on the booking
    // with the adjustment prepared in its booking window; cancelled, the
    // list stays as it was.
    void adjustmentOpensInvoiceWindow_data() { EngineRows(); }
    void adjustmentOpensInvoiceWindow()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        TfmPayQuickEditDlg &w = ShowQuickEdit(*d, "2.1");
        w.EditCommAmount->SetValue(3000);
        w.EditValueChanged();
        // The start value -1 fits no real result, so a window that never opened fails the
        // comparisons below.
        qint64 invoice = -1, commission = -1;
        QString confirmation;
        bool skipPrompt = false;
        // The click further down does not return until the invoice window is closed. The timer is
        // therefore set before it and fires inside the event loop of that window, where it reads
        // the fields and closes it.
        QTimer::singleShot(0, this, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *inv = qobject_cast<TfmInvoiceDlg *>(top);
                if (!inv || !inv->isVisible())
                    continue;
                invoice = inv->RecNo();
                skipPrompt = inv->SkipPaymentPrompt;
                // The booking window is reached through the invoice window and may be absent. It
                // is hidden before the invoice window is rejected.
                if (TfmBookingDlg *b = inv->fmBookingDlg()) {
                    commission = b->EditCommission->Value();
                    confirmation = b->EditConfirmNo->text();
                    b->hide();
                }
                static_cast<QDialog *>(inv)->reject();
            }
        });
        w.BtnCreateAdj->click();
        QCOMPARE(invoice, m_invoices.value(2));
        QVERIFY(skipPrompt);
        QCOMPARE(commission, qint64(500));
        QCOMPARE(confirmation, QStringLiteral("CF21"));
        // A cancelled window must neither close booking 2.1 nor add a booking.
        QCOMPARE(Statuses(*d), (QStringList{"1.1:O", "1.2:O", "1.3:O", "2.1:O", "3.1:O"}));
        QVERIFY(w.isVisible());
    }

    // "Edit Invoice" re-reads the invoice after OK only; "Void Booking"
    // after a Yes takes the booking off the list.
    void editInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("result");
        QTest::addColumn<qint64>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The replaced window changes the stored commission to 1900 in both cases. Only OK
            // makes the list read it again, so after a cancel the list still shows 1000.
            QTest::newRow(qPrintable(n + "ok")) << e << int(QDialog::Accepted) << qint64(1900);
            QTest::newRow(qPrintable(n + "cancel")) << e << int(QDialog::Rejected) << qint64(1000);
        }
    }
    void editInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, result);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        Select(*d, "1.2");
        QVERIFY(d->BtnEditInvoice->isEnabled());
        QList<qint64> opened;
        d->QuickEdit->ShowInvoice = [&](const TPaymentQuickEdit::TInvoiceRequest &R) {
            // Adjust is a bool added to a list of numbers, so a plain edit appears as 0 in the
            // comparison.
            opened << R.InvoiceNo << R.BookingNo << R.Adjust;
            m_dbs.Exec(engine, QStringLiteral("update Booking set CommAmt=1900, RemitAmount=1900 where BookingNo=:B"),
                       {{"B", R.BookingNo}});
            return result;
        };
        d->BtnEditInvoice->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(opened, (QList<qint64>{m_invoices.value(1), m_bookings.value("1.2"), 0}));
        // The selection must still be on the same booking after the invoice was edited, whether or
        // not it was read again.
        QCOMPARE(d->BookingListView->SelectedRows(), (QVector<int>{RowOf(*d, "1.2")}));
        d->BookingListView->SetCurrentRecNo(RowOf(*d, "1.2") + 1);
        QTEST(d->BookingListView->Dataset()->FieldByName(QStringLiteral("CommAmt"))->AsLargeInt(), "listed");
    }

    void voidBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("booking");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "yes")) << e << "1.1" << true << "Void Booking?" << 4;
            QTest::newRow(qPrintable(n + "no")) << e << "1.1" << false << "Void Booking?" << 5;
            // The answer would be yes, but a voucher must not lead to a question at all, so the
            // list keeps its five rows.
            QTest::newRow(qPrintable(n + "voucher not offered")) << e << "1.3" << true << "" << 5;
        }
    }
    void voidBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, booking);
        QFETCH(bool, yes);
        TLogin l = LogIn(engine);
        auto d = VendorPayment(l);
        QCOMPARE(d->BookingListView->ItemCount(), 5);
        Select(*d, booking);
        QStringList asked;
        // Replaces the answer VendorPayment installed and keeps each question, so the test can
        // tell a refusal from a question never asked.
        d->AskYesNo = [&](const QString &Q) {
            asked << Q;
            return yes;
        };
        d->QuickEdit->VoidBooking1Click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QTEST(asked.join('|'), "asked");
        QTEST(d->BookingListView->ItemCount(), "rows");
        // A booking is voided only if the question was asked and answered with yes; the voucher
        // case fails the first condition.
        const bool voided = yes && !asked.isEmpty();
        QCOMPARE(RowOf(*d, booking) >= 0, !voided);
        // A voided booking is not deleted. It leaves the list, but its row stays in the table with
        // V as the vendor status.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Booking where BookingNo=:B and "
                                                    "VendorPayStatus_LinkCode='V'"),
                             {{"B", m_bookings.value(booking)}}).toLongLong(), qint64(voided ? 1 : 0));
    }
};

// The windows need a QApplication, which this macro creates when widgets are in use.
QTEST_MAIN(tst_PaymentCorrections)
#include "tst_PaymentCorrections.moc"
