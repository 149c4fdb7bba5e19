/*
 * Drives the payable search window the way a user would: criteria are set, the query is run, rows
 * are selected and buttons are clicked, and the outcome is read from the list, the database or a
 * replaced hook. Screen seeds a fresh agency, opens a session and builds the window, so tests
 * share the databases but not their rows. Messages, questions and notices are collected in three
 * lists that are emptied before each test row. Hooks such as IssuePayment, PickProfile and
 * PrintPayables stand in for further windows that would otherwise wait for a user.
 */
#include "../setup/LookupsLogin.h"
#include "PreviewPdf.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TSessionValues.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "payments/ui/TFmPayableQueryDlg.h"
#include "payments/ui/TfmPayableDlg.h"
#include "payments/ui/TFmPaymentQueryDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The payable search offscreen over two-tier sessions on each engine: the
// criteria (a payable or payment number wins), the window opened by name
// for one payment's payables, issuing one check for the selected payables,
// voids and the numbers sent to the printed list.
class tst_PayableQueryDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the error handler, the Yes/No hook and the notice hook in turn, so a test can tell
    // a refusal from a question and from a plain notice.
    QStringList m_shown;
    QStringList m_asked;
    QStringList m_informed;
    // Raised by Screen before use, so the first agency is 801. Nothing is deleted between tests; a
    // new agency number keeps the earlier rows out of sight.
    int m_agency = 800;

    struct TScreen
    {
        // Members are destroyed in reverse order, so the window and the picker go before the login
        // whose connection they use.
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        std::unique_ptr<TFmPayableQueryDlg> Dlg;
        int Agency() const { return Login->Agency; }
    };
    // Record numbers are derived from the agency, with a hundred numbers for each: agency 801 has
    // payee 1 as 80101, payable 1 as 80111 and payment 80177. Indexes must stay small enough not
    // to run into the next agency's hundred.
    static qint64 Payee(int Agency, int I) { return qint64(Agency) * 100 + I; }
    static qint64 Payable(int Agency, int I) { return qint64(Agency) * 100 + 10 + I; }
    static qint64 PaymentOf(int Agency) { return qint64(Agency) * 100 + 77; }

    // Payees 1 (Landlord) and 2 (Cleaner); payables 1 (to be paid, 100.00,
    // landlord), 2 (paid by the agency's payment 77), 3 (recurring),
    // 4 (to be paid, 50.00, landlord), 5 (to be paid, 20.00, cleaner) and one
    // of another agency paid by the same payment number.
    TScreen Screen(TSqlEngine E)
    {
        TScreen s;
        s.Login = std::make_unique<TLookupsLogin>(m_dbs, E, ++m_agency);
        const int a = s.Agency();
        auto exec = [&](const QString &Sql, QVariantMap P) { m_dbs.Exec(E, Sql, P); };
        const char *names[] = {"", "Landlord", "Cleaner"};
        // Index 0 of the names is a blank filler, so the payee's index picks its name directly.
        for (int i : {1, 2})
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive) values (:P, :A, 'O', :N, :U, 'Y')"),
                 {{"P", Payee(a, i)}, {"A", a}, {"N", QString::fromLatin1(names[i])},
                  {"U", QString::fromLatin1(names[i]).toUpper()}});
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                            "Profile_LinkNo, Amount, EquivAmount, ConvRate, AppExCr, PaymentDate) values (:N, :A, 2, 2, "
                            ":P, -2000, -2000, 10000, 0, :D)"),
             {{"N", PaymentOf(a)}, {"A", a}, {"P", Payee(a, 1)}, {"D", QDateTime(QDate(2026, 5, 20), QTime())}});
        struct TRow
        {
            // Payee is an index for Payee(), not a profile number, and Recur holds the expression
            // for the payable date, empty for a one-time payable.
            int I, Agency, Status, Payee;
            bool Paid;
            qint64 Amount;
            const char *Remarks, *Recur, *Code, *Group, *Ref;
        };
        // Row 9 has the same payment number, group and a reference in common with this agency's
        // rows, so the agency filter alone keeps it out of the results.
        const TRow rows[] = {{1, a, 1, 1, false, 10000, "June rent", "", "RENT6", "OFFICE", "L-100"},
                             {2, a, 2, 1, true, 2000, "May rent", "", "RENT5", "OFFICE", "L-99"},
                             {3, a, 3, 2, false, 7500, "Cleaning", "=+10", "", "", ""},
                             {4, a, 1, 1, false, 5000, "Parking", "", "PARK", "CARS", "P-7"},
                             {5, a, 1, 2, false, 2000, "Windows", "", "", "OFFICE2", "L-1000"},
                             {9, a + 1000, 2, 1, true, 100, "Other agency", "", "RENT9", "OFFICE", "P-7"}};
        // Dates follow the index: payable 4 is entered on June 4 and payable on June 14. An unpaid
        // row gets a null of integer type as its payment, and a row with a payable expression also
        // gets "=" as its creation expression.
        for (const TRow &r : rows)
            exec(QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, "
                                "Profile_LinkNo, Payment_LinkNo, Amount, Remarks, PayableGroup, InvoiceRef, "
                                "RecurCreationDate, RecurPayableDate, CreationDate, PayableDate) values (:N, :A, :S, :C, "
                                ":P, :PAY, :M, :R, :G, :REF, :RC, :RP, :D, :PD)"),
                 {{"N", Payable(a, r.I)},
                  {"C", QString::fromLatin1(r.Code)},
                  {"G", QString::fromLatin1(r.Group)},
                  {"REF", QString::fromLatin1(r.Ref)},
                  // Entered on the day of the number, payable ten days later.
                  {"PD", QDateTime(QDate(2026, 6, 10 + r.I), QTime())},
                  {"A", r.Agency},
                  {"S", r.Status},
                  {"P", Payee(a, r.Payee)},
                  {"PAY", r.Paid ? QVariant(PaymentOf(a)) : QVariant(QMetaType(QMetaType::LongLong))},
                  {"M", r.Amount},
                  {"R", QString::fromLatin1(r.Remarks)},
                  {"RC", QString::fromLatin1(*r.Recur ? "=" : "")},
                  {"RP", QString::fromLatin1(r.Recur)},
                  {"D", QDateTime(QDate(2026, 6, r.I), QTime())}});
        // An open vendor booking (index 50) owing the vendor, payee 3, 300.00.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                            "IsActive) values (:P, :A, 'V', 'Airline', 'AIRLINE', 'Y')"),
             {{"P", Payee(a, 3)}, {"A", a}});
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
                            "IssueDate) values (:N, :A, :NUM, 'S', :D)"),
             {{"N", qint64(a) * 100 + 70}, {"NUM", 70}, {"A", a}, {"D", QDateTime(QDate(2026, 4, 1), QTime())}});
        // The booking takes its number from Payable(a, 50), so the helpers that turn numbers into
        // indexes show it as 50. Its amount is stored as negative here, and the check for it is
        // made out over 300.00.
        exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                            "SubmitTo_LinkCode, VendorPayStatus_LinkCode, ClientPayStatus_LinkCode, ResubmitDate, "
                            "RemitAmount, VendorRemarks) values (:B, :A, :I, :V, 'S', 'O', 'O', :D, -30000, 'Tickets')"),
             {{"B", Payable(a, 50)}, {"A", a}, {"I", qint64(a) * 100 + 70}, {"V", Payee(a, 3)},
              {"D", QDateTime(QDate(2026, 6, 1), QTime())}});
        // Bank 1 for the payment window of an issued check.
        exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) values "
                            "(1, :A, 'Operating', 'USD', 1, 'Y')"),
             {{"A", a}});
        // These settings belong to the process, not to the session, and are put in place before
        // the window is built. The session and default values are cleared again in
        // cleanupTestCase.
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        // Level 2, read/write/delete, opens all the buttons; the test of the buttons sets its own
        // level afterwards.
        s.Login->Session->Database->KDVUserPermissions().PaymentPermissions = 2;
        TDMAppServerClient *c = s.Login->Session->Connection.get();
        s.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(c);
        // Windows opened by action name are given no connection by the tests, so this one is made
        // the process's own. cleanup takes it away again.
        TDMAppServerClient::SetProcessConnection(c);
        s.Dlg = std::make_unique<TFmPayableQueryDlg>(nullptr, false, c);
        // The hooks are set before anything can ask a question, since a real message box would
        // stop the run.
        Answer(*s.Dlg);
        s.Dlg->Reset(false);
        s.Dlg->show();
        return s;
    }
    void Answer(TFmPayableQueryDlg &D)
    {
        // Records the question and answers Yes, so a test can check both that it was asked and
        // what follows from it.
        D.AskYesNo = [this](const QString &Text) {
            m_asked << Text;
            return true;
        };
        D.Inform = [this](const QString &Text) { m_informed << Text; };
    }
    // The listed payables by index, sorted.
    static QString Listed(TFmPayableQueryDlg &D, int Agency)
    {
        // Subtracting Payable(Agency, 0) turns numbers back into indexes, which makes expected
        // lists the same for all agencies: 80114 becomes 4.
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers);
        QStringList out;
        for (qint64 n : numbers)
            out << QString::number(n - Payable(Agency, 0));
        // The indexes are sorted as text, so 50 comes right after 5 and before a 6. Expected lists
        // have to be written in that order.
        out.sort();
        return out.join(u',');
    }
    static void Select(TFmPayableQueryDlg &D, int Agency, const QList<int> &Indexes)
    {
        // The position of a number in this list is used as its row in the view, so both must be in
        // the same order. Indexes passed in have to be listed, which means a query has to run
        // first.
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers);
        QItemSelectionModel *sel = D.QueryListView->selectionModel();
        // Starts from nothing selected, so a second call replaces the selection and does not add
        // to it.
        sel->clearSelection();
        for (int i : Indexes)
            sel->select(D.QueryListView->model()->index(int(numbers.indexOf(Payable(Agency, i))), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Brings the buttons in line with the new selection before a test clicks one of them.
        D.UpdateButtons();
    }

private slots:
    void initTestCase()
    {
        // Sends settings and data files to Qt's test locations, away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Errors the window would show to the user end up in m_shown, so an empty list means
        // nothing was refused.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("payablequerydlg"));
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is removed before the object goes away.
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    void init()
    {
        // QtTest calls init before each data row, not just before each test function.
        m_shown.clear();
        m_asked.clear();
        m_informed.clear();
    }
    void cleanup()
    {
        // Catches windows that were opened by an action or left open by a failed test. deleteLater
        // keeps the pointers in the list valid while the loop runs.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFmPayableQueryDlg *>(w) || qobject_cast<TfmPayableDlg *>(w))
                w->deleteLater();
        // No event loop runs between tests, so the deferred deletions have to be carried out by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void criteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // An empty map leaves the status boxes at this test's own start: to be paid ticked,
            // paid and recurring not. That explains why 2 and 3 are missing from most of the lists
            // below.
            QTest::newRow(n + " to be paid") << e << QVariantMap{} << "1,4,5";
            QTest::newRow(n + " paid and recurring")
                << e << QVariantMap{{"toBePaid", false}, {"paid", true}, {"recurring", true}} << "2,3";
            // Payable 2 is paid and only "to be paid" is ticked, so the payment number has to
            // override the status. Row 9 has the same payment number but another agency.
            QTest::newRow(n + " payment number lists its payables whatever the status")
                << e << QVariantMap{{"payment", true}} << "2";
            // Neither the remarks nor the ticked status fits payable 3, and it is still found by
            // its number.
            QTest::newRow(n + " payable number wins over the rest")
                << e << QVariantMap{{"recNo", 3}, {"remarks", "nothing"}} << "3";
            // Payee 2 also has payable 3, but that one is recurring and its status is not ticked.
            QTest::newRow(n + " payee") << e << QVariantMap{{"payee", 2}} << "5";
            QTest::newRow(n + " remarks contain")
                << e << QVariantMap{{"remarks", "rent"}, {"combo", 6}, {"paid", true}} << "1,2";
            QTest::newRow(n + " code starting with, typed lower case")
                << e << QVariantMap{{"code", "rent"}, {"paid", true}} << "1,2";
            // "office" matches OFFICE and OFFICE2 alike; payable 2 is in OFFICE too but is paid.
            QTest::newRow(n + " group starting with") << e << QVariantMap{{"group", "office"}} << "1,5";
            // Payable 5 has L-1000, which begins with the same text, so this row would list it if
            // the reference were compared by its start.
            QTest::newRow(n + " invoice reference is equal") << e << QVariantMap{{"ref", "l-100"}} << "1";
            QTest::newRow(n + " amount range") << e << QVariantMap{{"amountFrom", 3000}, {"amountTo", 6000}} << "4";
            QTest::newRow(n + " amount from alone") << e << QVariantMap{{"amountFrom", 3000}} << "1,4";
            // The limit itself counts: payable 4 is exactly 5000. With no lower limit, payable 5
            // with 2000 comes in as well.
            QTest::newRow(n + " amount to alone") << e << QVariantMap{{"amountTo", 5000}} << "4,5";
            QTest::newRow(n + " date entered")
                << e << QVariantMap{{"entered", QVariantList{QDate(2026, 6, 4), QDate(2026, 6, 5)}}} << "4,5";
            // Payable 1 is due on June 11 and payable 4 on June 14, the two ends of the range;
            // payable 5 on June 15 is just outside.
            QTest::newRow(n + " date payable")
                << e << QVariantMap{{"payable", QVariantList{QDate(2026, 6, 11), QDate(2026, 6, 14)}}} << "1,4";
            QTest::newRow(n + " date paid")
                << e
                << QVariantMap{{"paidDates", QVariantList{QDate(2026, 5, 20), QDate(2026, 5, 20)}}, {"paid", true}}
                << "2";
            // The invalid second value leaves the To date blank, which makes an open range from
            // the day after the payment. An empty expected list means the query must report that
            // nothing was found.
            QTest::newRow(n + " date paid outside")
                << e
                << QVariantMap{{"paidDates", QVariantList{QDate(2026, 5, 21), QVariant()}}, {"paid", true}} << "";
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, listed);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        // Only the criteria named in the row are touched, so the others keep what Reset gave them.
        if (set.contains("recNo"))
            d.EditPayableNo->setText(QString::number(Payable(a, set.value("recNo").toInt())));
        if (set.contains("payment"))
            d.EditPaymentNo->setText(QString::number(PaymentOf(a)));
        if (set.contains("payee"))
            d.EditPayeeName->SetProfileNo(Payee(a, set.value("payee").toInt()));
        if (set.contains("remarks"))
            d.EditRemarks->setText(set.value("remarks").toString());
        if (set.contains("combo"))
            d.ComboRemarks->setCurrentIndex(set.value("combo").toInt());
        if (set.contains("code"))
            d.EditPayableCode->setText(set.value("code").toString());
        if (set.contains("group"))
            d.ComboPayableGroup->setEditText(set.value("group").toString());
        if (set.contains("ref"))
            d.EditInvoiceRef->setText(set.value("ref").toString());
        if (set.contains("amountFrom"))
            d.EditAmount1->SetValue(set.value("amountFrom").toLongLong());
        if (set.contains("amountTo"))
            d.EditAmount2->SetValue(set.value("amountTo").toLongLong());
        const struct
        {
            const char *Key;
            TDateEdit *From, *To;
        } ranges[] = {{"entered", d.EditCreateDate1, d.EditCreateDate2},
                      {"payable", d.EditPayableDate1, d.EditPayableDate2},
                      {"paidDates", d.EditPaidDate1, d.EditPaidDate2}};
        // A key missing from the row gives an empty list, and value() beyond its end gives an
        // invalid QVariant, so such a range stays blank.
        for (const auto &r : ranges) {
            const QVariantList dates = set.value(QLatin1String(r.Key)).toList();
            if (dates.value(0).isValid())
                r.From->SetValue(dates.value(0).toDate());
            if (dates.value(1).isValid())
                r.To->SetValue(dates.value(1).toDate());
        }
        // These are set in every row because a reset window ticks all three statuses; a missing
        // "paid" or "recurring" reads as false.
        d.CheckToBePaid->setChecked(set.value("toBePaid", true).toBool());
        d.CheckPaid->setChecked(set.value("paid").toBool());
        d.CheckRecurring->setChecked(set.value("recurring").toBool());
        // Nothing found is told as such.
        QCOMPARE(RaisedText([&] { d.DoQueryClick(false); }),
                 listed.isEmpty() ? QStringLiteral("Record Not Found.") : QString());
        // DoQueryClick is called directly, so an empty result arrives as an exception and not
        // through the error handler. Anything in m_shown is therefore a different problem.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        if (!listed.isEmpty())
            QCOMPARE(Listed(d, a), listed);
    }

    // "Profile" picks the payee through the profile picker; a cancelled
    // picker leaves the criterion as it was.
    void profileButtonPicksThePayee_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // All statuses are ticked after Reset, so payee 2 lists the recurring payable 3 next
            // to 5, and payee 1 lists the paid payable 2 next to 1 and 4.
            QTest::newRow(n + " chosen") << e << true << "3,5";
            QTest::newRow(n + " cancelled") << e << false << "1,2,4";
        }
    }
    void profileButtonPicksThePayee()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, chosen);
        QFETCH(QString, listed);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        // Gives the criterion a payee to begin with; without it a cancelled picker could not be
        // seen to keep the old value.
        d.EditPayeeName->SetProfileNo(Payee(a, 1));
        QString asked;
        // Replaces the picker window: it receives the name now in the criterion and returns a
        // profile number, or 0 when cancelled.
        d.PickProfile = [&](const QString &Name) {
            asked = Name;
            return chosen ? Payee(a, 2) : qint64(0);
        };
        d.BtnProfile->click();
        QCOMPARE(asked, QStringLiteral("Landlord"));
        d.DoQueryClick(false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Listed(d, a), listed);
    }

    // A payee name that matches nobody may be created as a new Other
    // profile, which then stands in the criterion; a cancelled one leaves
    // no payee.
    void newPayeeFromTheEdit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("saved");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " saved") << e << true;
            QTest::newRow(n + " cancelled") << e << false;
        }
    }
    void newPayeeFromTheEdit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, saved);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        QString asked;
        // Stands in for the window that creates a profile; 0 means the user gave up. Payee 2
        // serves as the profile just created.
        d.CreatePayee = [&](const QString &Name) {
            asked = Name;
            return saved ? Payee(a, 2) : qint64(0);
        };
        d.EditPayeeName->setText(QStringLiteral("Gardener"));
        // The signal is sent by hand, which starts the window's reaction without going through the
        // edit's own search for the name.
        emit d.EditPayeeName->OnCreateNew(d.EditPayeeName);
        QCOMPARE(asked, QStringLiteral("Gardener"));
        QCOMPARE(d.EditPayeeName->ProfileNo(), saved ? Payee(a, 2) : qint64(0));
    }

    // No status ticked, or a To date before its From date, stops the query;
    // the status first, then the ranges in screen order.
    void refusedCriteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("range");
        QTest::addColumn<bool>("noStatus");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("Invalid Date Range.");
        const QString status = QStringLiteral("At Least One Payable Status Value Must Be Specified");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " date entered") << e << 0 << false << range;
            QTest::newRow(n + " date payable") << e << 1 << false << range;
            QTest::newRow(n + " date paid") << e << 2 << false << range;
            // Breaks both rules at once, so the message shows that the status is checked before
            // the ranges.
            QTest::newRow(n + " no status before a bad range") << e << 2 << true << status;
        }
    }
    void refusedCriteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, range);
        QFETCH(bool, noStatus);
        QFETCH(QString, message);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const QList<std::pair<TDateEdit *, TDateEdit *>> ranges{{d.EditCreateDate1, d.EditCreateDate2},
                                                                 {d.EditPayableDate1, d.EditPayableDate2},
                                                                 {d.EditPaidDate1, d.EditPaidDate2}};
        // One day apart in the wrong direction is enough; the other two ranges stay blank.
        ranges[range].first->SetValue(QDate(2026, 6, 5));
        ranges[range].second->SetValue(QDate(2026, 6, 4));
        if (noStatus)
            for (QCheckBox *c : {d.CheckToBePaid, d.CheckPaid, d.CheckRecurring})
                c->setChecked(false);
        // Goes through the button's handler, which shows the error to the user instead of letting
        // the exception out as DoQueryClick does.
        d.BtnQueryClick();
        // Comparing the whole list also proves that the check stops at the first failure.
        QCOMPARE(m_shown, QStringList{message});
        // A refused query must not leave rows behind: the dataset is either still closed or empty.
        QVERIFY(!d.MainQuery()->Active() || d.MainQuery()->IsEmpty());
    }

    // The criteria saved as a user's default come back in that user's next
    // window; another user's window starts from the plain defaults.
    void savedSettingsPerUser_data() { EngineRows(); }
    void savedSettingsPerUser()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        const int a = s.Agency();
        // Saved settings are looked up by login name, so it has to be set before they are saved.
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
        TFmPayableQueryDlg &d = *s.Dlg;
        // Covers an edit, an amount, a check box, a combo box and the reference, so that different
        // kinds of controls go through saving and loading.
        d.EditPayableCode->setText(QStringLiteral("PARK"));
        d.EditAmount1->SetValue(3000);
        d.CheckRecurring->setChecked(false);
        d.ComboVendorPayables->setCurrentIndex(1);
        d.EditInvoiceRef->setText(QStringLiteral("P-7"));
        d.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Parking"), true, true);
        // A number above 0 shows that the settings were stored as a record.
        QVERIFY(d.DefaultDialogNo > 0);

        // A second window with no values of its own; Reset(true) loads the saved criteria, unlike
        // the Reset(false) that Screen uses.
        TFmPayableQueryDlg again(nullptr, false, s.Login->Session->Connection.get());
        again.Reset(true);
        QCOMPARE(again.EditPayableCode->text(), QStringLiteral("PARK"));
        QCOMPARE(again.EditAmount1->Value(), qint64(3000));
        QVERIFY(!again.CheckRecurring->isChecked());
        QCOMPARE(again.ComboVendorPayables->currentIndex(), 1);
        again.DoQueryClick(false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The open vendor booking is listed whatever the other criteria.
        QCOMPARE(Listed(again, a), QStringLiteral("4,50"));

        // The same steps under another login name: with nothing saved for BOB, Reset(true) has to
        // end at the plain defaults.
        TSessionValues::Current().LoginName = QStringLiteral("BOB");
        TFmPayableQueryDlg other(nullptr, false, s.Login->Session->Connection.get());
        other.Reset(true);
        QCOMPARE(other.EditPayableCode->text(), QString());
        QCOMPARE(other.EditAmount1->Value(), qint64(0));
        QVERIFY(other.CheckRecurring->isChecked());
        QCOMPARE(other.ComboVendorPayables->currentIndex(), 0);
        // The login name is shared by the whole process, so it is emptied for the tests that
        // follow.
        TSessionValues::Current().LoginName.clear();
    }

    // A reset window ticks every status, lists no vendor bookings and
    // compares remarks by their start.
    void resetDefaults_data() { EngineRows(); }
    void resetDefaults()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        QVERIFY(d.CheckToBePaid->isChecked() && d.CheckPaid->isChecked() && d.CheckRecurring->isChecked());
        QCOMPARE(d.ComboVendorPayables->currentIndex(), 0);
        QCOMPARE(d.ComboRemarks->currentText(), QStringLiteral("Starting With"));
        d.DoQueryClick(false);
        // All five payables of the agency are listed; the booking and the other agency's payable 9
        // are not.
        QCOMPARE(Listed(d, s.Agency()), QStringLiteral("1,2,3,4,5"));
    }

    // The payment groups (default groups of types 6 and 7) are read again
    // when the list drops down; what is typed stays.
    void groupListReloadedOnDropDown_data() { EngineRows(); }
    void groupListReloadedOnDropDown()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        // A reference, so the changes below reach the lists the window reads.
        auto &groups = TGlobalDefaults::Instance().GroupNameLists;
        groups[6] = QStringList{QStringLiteral("OFFICE")};
        groups[7] = QStringList{};
        // Reads the groups as they are now, one name from type 6 and none from type 7.
        d.Reset(false);
        QCOMPARE(d.ComboPayableGroup->count(), 1);
        d.ComboPayableGroup->setEditText(QStringLiteral("CA"));
        // Changed behind the window's back: the second name can appear only if the lists are read
        // again.
        groups[7] = QStringList{QStringLiteral("CARS")};
        // F4 opens a combo box's list from the keyboard, which is the moment the reload has to
        // happen.
        QTest::keyClick(d.ComboPayableGroup, Qt::Key_F4);
        d.ComboPayableGroup->hidePopup();
        QCOMPARE(d.ComboPayableGroup->count(), 2);
        QCOMPARE(d.ComboPayableGroup->itemText(1), QStringLiteral("CARS"));
        // Refilling a combo box can replace its edit text. "CA" must survive and must not be
        // completed to CARS.
        QCOMPARE(d.ComboPayableGroup->currentText(), QStringLiteral("CA"));
        // Emptied because the lists live as long as the process, beyond this window.
        groups[6].clear();
        groups[7].clear();
    }

    // The payment query's "Query All Payables" opens this window by name
    // with the payment's number and runs it at once.
    void openedForOnePayment_data() { EngineRows(); }
    void openedForOnePayment()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        const int a = s.Agency();
        // The window has to be registered under this name, or the call below would have nothing to
        // open.
        QVERIFY(TShellActions::Has(QStringLiteral("TFmPayableQueryDlg")));
        TShellActions::Run(QStringLiteral("TFmPayableQueryDlg"), nullptr,
                           {{QStringLiteral("RunQuery"), true},
                            {QStringLiteral("PaymentNo"), PaymentOf(a)},
                            {QStringLiteral("TitleSuffix"), QStringLiteral(": All Payables")}});
        // Run hands back no window here, so the new one is found among the top-level windows. The
        // window from Screen is of the same class and has to be skipped.
        TFmPayableQueryDlg *opened = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFmPayableQueryDlg *>(w); d && d != s.Dlg.get() && d->isVisible())
                opened = d;
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), QStringLiteral("Operating Payable Query: All Payables"));
        QCOMPARE(opened->EditPaymentNo->text(), QString::number(PaymentOf(a)));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The payment's payable is listed without another step, so RunQuery took effect after the
        // number had been filled in.
        QCOMPARE(Listed(*opened, a), QStringLiteral("2"));
    }

    // One payee's payables open one check made of their total in the
    // payment window, payee, type and amount fixed; its save pays both.
    // A payable paid meanwhile makes the server refuse the whole save; a
    // cancelled payment changes nothing; two payees are refused at once.
    void issueCheck_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("paid");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " one payee") << e << QList<int>{1, 4} << "saved" << "" << "1,4";
            QTest::newRow(n + " cancelled") << e << QList<int>{1, 4} << "cancelled" << "" << "";
            // Payable 4 is marked as paid while the payment window is open. Payable 1 could still
            // be paid, but the save covers both or neither.
            QTest::newRow(n + " paid meanwhile")
                << e << QList<int>{1, 4} << "paid meanwhile" << "Is Not To Be Paid." << "";
            // Payables 1 and 5 belong to different payees, so the refusal has to come before a
            // payment window is built.
            QTest::newRow(n + " two payees")
                << e << QList<int>{1, 5} << "saved" << "Cannot Issue One Payment To Multiple Profiles." << "";
        }
    }
    void issueCheck()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, selected);
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        QFETCH(QString, paid);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        int issued = 0;
        // Takes the place of running the payment window: it builds a real one, lets
        // PrepareIssuedPayment fill it, acts out the outcome and returns the new payment's number,
        // or 0 when there is none.
        d.IssuePayment = [&](const PayableQueryRules::TIssue &Issue) -> qint64 {
            ++issued;
            TfmPaymentDlg p(nullptr, true, s.Login->Session->Connection.get());
            p.AskYesNo = [](const QString &) { return false; };
            // The call under test. The fields checked next are its result, so nothing may be typed
            // into the window before.
            d.PrepareIssuedPayment(p, Issue);
            // QCOMPARE leaves its function with a plain return, which does not compile in a lambda
            // that returns a number. The inner lambda returns nothing, so the checks can stand
            // there; a failure ends only that inner lambda.
            [&] {
                // Payables 1 and 4 together, 10000 + 5000.
                QCOMPARE(p.EditAmount->Value(), qint64(15000));
                QVERIFY(!p.EditAmount->isEnabled());
                QCOMPARE(p.PayType->currentIndex(), 1);
                // The list counts from 0 and the payment methods from 1, hence the subtraction.
                QCOMPARE(p.PayMethod->currentIndex(), TfmPaymentDlg::pmCheck - 1);
                QCOMPARE(p.ProfileType->currentIndex(), int(TfmPaymentDlg::ptOther));
                QVERIFY(!p.ProfileType->isEnabled());
                QCOMPARE(p.ProfileName->ProfileNo(), Payee(a, 1));
                QVERIFY(!Issue.Remarks.isEmpty());
                QCOMPARE(p.Remarks->toPlainText(), Issue.Remarks);
            }();
            if (outcome == u"cancelled")
                return 0;
            // Changed directly in the database, after the window was filled and before it is
            // saved, as another user might do.
            if (outcome == u"paid meanwhile")
                m_dbs.Exec(engine, QStringLiteral("update Payable set PayableStatus_LinkNo=2 where PayableNo=:N"),
                           {{"N", Payable(a, 4)}});
            // Printing is switched off and a check number typed in, so the save can go through
            // without a printer or further steps.
            p.CheckBoxPrintCheck->setChecked(false);
            p.CheckBoxDispPymtNo->setChecked(false);
            p.CheckNo->setEditText(QStringLiteral("5001"));
            p.BtnOKClick();
            // A refused save leaves the dialog without an accepted result, which is passed on as 0
            // like a cancelled one.
            return p.result() == QDialog::Accepted ? p.PaymentNo : 0;
        };
        d.DoQueryClick(false);
        Select(d, a, selected);
        // The button has to be enabled even for two payees; that selection is refused on the
        // click, not by graying the button.
        QVERIFY(d.BtnIssueCheck->isEnabled());
        d.BtnIssueCheck->click();
        if (message.isEmpty())
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        else
            QVERIFY2(m_shown.join(u'\n').contains(message), qPrintable(m_shown.join(u'\n')));
        // Counts the calls of the hook: none for two payees, one in the other cases, even when the
        // save is refused or cancelled.
        QCOMPARE(issued, message.startsWith(u"Cannot Issue") ? 0 : 1);
        // The new check and what it pays; nothing at all when it was not saved.
        const QString payments = m_dbs.Texts(engine,
                                             QStringLiteral("select count(*) from Payment where Agency_LinkNo=:A and "
                                                            "Amount=-15000"),
                                             {{"A", a}});
        QCOMPARE(payments, paid.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
        // Collects the payables tied to the new payment. When payable 4 was paid meanwhile it has
        // status 2 but no payment number, so it does not count here.
        QStringList byNew;
        for (const QString &n : m_dbs.Texts(engine,
                                            QStringLiteral("select PayableNo from Payable where Agency_LinkNo=:A and "
                                                           "PayableStatus_LinkNo=2 and Payment_LinkNo in (select "
                                                           "PaymentNo from Payment where Agency_LinkNo=:A2 and "
                                                           "Amount=-15000) order by PayableNo"),
                                            {{"A", a}, {"A2", a}})
                                    .split(u',', Qt::SkipEmptyParts))
            byNew << QString::number(n.toLongLong() - Payable(a, 0));
        QCOMPARE(byNew.join(u','), paid);
        // Looks at payable 1 alone: unless the check was saved it must still be open and without a
        // payment, which shows that no half of the save remained.
        const QString stillToPay = m_dbs.Texts(engine,
                                               QStringLiteral("select count(*) from Payable where PayableNo=:N and "
                                                              "PayableStatus_LinkNo=1 and Payment_LinkNo is null"),
                                               {{"N", Payable(a, 1)}});
        QCOMPARE(stillToPay, paid.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A listed vendor booking opens a check made to its vendor with the
    // vendor's items payable by its date payable and the booking closed;
    // the payment's save pays the booking's vendor side.
    void issueCheckForVendorBooking_data() { EngineRows(); }
    void issueCheckForVendorBooking()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        // The same replacement as in issueCheck, but the payment now goes to a vendor and is
        // applied to bookings, not to payables.
        d.IssuePayment = [&](const PayableQueryRules::TIssue &Issue) -> qint64 {
            TfmPaymentDlg p(nullptr, true, s.Login->Session->Connection.get());
            p.AskYesNo = [](const QString &) { return false; };
            d.PrepareIssuedPayment(p, Issue);
            [&] {
                QCOMPARE(p.ProfileType->currentIndex(), int(TfmPaymentDlg::ptVendor));
                QCOMPARE(p.ProfileName->ProfileNo(), Payee(a, 3));
                QCOMPARE(p.PayType->currentIndex(), 1);
                QCOMPARE(p.EditAmount->Value(), qint64(30000));
                // The booking's resubmit date becomes the last payable date, so the vendor's items
                // due up to June 1 are offered.
                QCOMPARE(p.EditPayableTo->Value(), QDate(2026, 6, 1));
                // The items are applied as negative amounts while the check's amount is typed as
                // positive, so 30000 and -30000 belong together.
                QCOMPARE(p.TotalApplied(), qint64(-30000));
            }();
            p.CheckBoxPrintCheck->setChecked(false);
            p.CheckBoxDispPymtNo->setChecked(false);
            p.CheckNo->setEditText(QStringLiteral("5002"));
            p.BtnOKClick();
            return p.result() == QDialog::Accepted ? p.PaymentNo : 0;
        };
        // Entry 1 of the list adds the open vendor bookings; a reset window shows none.
        d.ComboVendorPayables->setCurrentIndex(1);
        d.DoQueryClick(false);
        Select(d, a, {50});
        d.BtnIssueCheck->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The booking's vendor side was open and is closed by the save. The query after it looks
        // for the payment line that did this, on a check over the same amount to the same vendor.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select VendorPayStatus_LinkCode from Booking where BookingNo=:B"),
                             {{"B", Payable(a, 50)}}),
                 QStringLiteral("C"));
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select D.Amount from PayDtl D join Payment P on P.PaymentNo=D.Payment_LinkNo "
                                            "where D.Booking_LinkNo=:B and P.Amount=-30000 and P.Profile_LinkNo=:V"),
                             {{"B", Payable(a, 50)}, {"V", Payee(a, 3)}}),
                 QStringLiteral("-30000"));
    }

    // The buttons follow the user's payment permission level: a read-only
    // user may print and look, a read/write user may not void.
    void buttonsFollowThePaymentLevel_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("enabled");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Each place in the text stands for one button in the order New, Void, Copy, Issue
            // Check, Generate and Print; a dash marks one that is disabled. "N-CIGP" therefore
            // means everything but Void.
            QTest::newRow(n + " read only") << e << 0 << "-----P";
            QTest::newRow(n + " read/write") << e << 1 << "N-CIGP";
            QTest::newRow(n + " read/write/delete") << e << 2 << "NVCIGP";
        }
    }
    void buttonsFollowThePaymentLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, enabled);
        TScreen s = Screen(engine);
        // The level is changed before a second window is built, because the one from Screen was
        // made at level 2.
        s.Login->Session->Database->KDVUserPermissions().PaymentPermissions = level;
        TFmPayableQueryDlg d(nullptr, false, s.Login->Session->Connection.get());
        d.Reset(false);
        d.show();
        d.DoQueryClick(false);
        // With a payable selected, a disabled button can be put down to the permission and not to
        // an empty selection.
        Select(d, s.Agency(), {1});
        QString got;
        const QList<QAbstractButton *> buttons{d.BtnNew, d.BtnVoid, d.BtnCopy, d.BtnIssueCheck, d.BtnGenerate,
                                               d.BtnPrintPayable};
        for (int i = 0; i < buttons.size(); ++i)
            got += buttons[i]->isEnabled() ? QStringLiteral("NVCIGP").at(i) : QLatin1Char('-');
        QCOMPARE(got, enabled);
    }

    // A paid payable is refused before any question; one to be paid is
    // voided after a Yes.
    void voidPayable_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The last column lists what remains: a voided payable is gone from the next query, a
            // refused one is still there.
            QTest::newRow(n + " to be paid") << e << 4 << "" << "1,2,3,5";
            QTest::newRow(n + " paid") << e << 2 << "Cannot Void A Paid Payable." << "1,2,3,4,5";
        }
    }
    void voidPayable()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, index);
        QFETCH(QString, message);
        QFETCH(QString, left);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        d.CheckPaid->setChecked(true);
        d.CheckRecurring->setChecked(true);
        d.DoQueryClick(false);
        Select(d, a, {index});
        d.BtnVoid->click();
        if (message.isEmpty()) {
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
            // Exactly one question, and it names the payable's own number, not its index.
            QCOMPARE(m_asked, QStringList{QStringLiteral("Void payable number %1").arg(Payable(a, index))});
        } else {
            QCOMPARE(m_shown, QStringList{message});
            // The Yes/No hook would have answered Yes, so an empty list proves that the refusal
            // came first.
            QVERIFY(m_asked.isEmpty());
        }
        // The query is run again so that the comparison rests on the database and not on the list
        // from before the click.
        d.DoQueryClick(false);
        QCOMPARE(Listed(d, a), left);
    }

    // View opens the selected payable, Copy a new one with its amount, New
    // a blank one; each knows this window.
    void viewCopyAndNew_data() { EngineRows(); }
    void viewCopyAndNew()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        // Collects the visible payable windows anew on each call, as they are not handed back by
        // the buttons.
        auto opened = [] {
            QList<TfmPayableDlg *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TfmPayableDlg *>(w); p && p->isVisible())
                    out << p;
            return out;
        };
        // Closes what one step opened so that the next can expect exactly one window. The pointers
        // in open are dead afterwards and are refilled before they are used again.
        auto closeAll = [&] {
            for (TfmPayableDlg *p : opened())
                delete p;
        };
        d.DoQueryClick(false);
        Select(d, a, {4});
        d.ViewRecord();
        QList<TfmPayableDlg *> open = opened();
        QCOMPARE(open.size(), 1);
        QVERIFY(!open.first()->IsNew());
        QCOMPARE(open.first()->RecNo(), Payable(a, 4));
        closeAll();
        // Payable 4 is still selected, so the copy must start with its amount of 5000 but count as
        // new.
        d.BtnCopy->click();
        open = opened();
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first()->IsNew());
        QCOMPARE(open.first()->EditAmount->Value(), qint64(5000));
        // The copy keeps a pointer to the window it came from.
        QCOMPARE(open.first()->QueryFm(), &d);
        closeAll();
        // New ignores the selection: the amount is 0 although payable 4 is still selected.
        d.NewRecord(d.BtnNew);
        open = opened();
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first()->IsNew());
        QCOMPARE(open.first()->EditAmount->Value(), qint64(0));
        closeAll();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // View on a listed vendor booking opens the booking's invoice.
    void viewVendorRowOpensItsInvoice_data() { EngineRows(); }
    void viewVendorRowOpensItsInvoice()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        QList<qint64> shown;
        // Replaces the invoice window and records the number it would have opened. The list would
        // also show a second call.
        d.ShowInvoiceFn = [&](qint64 No) { shown << No; };
        d.ComboVendorPayables->setCurrentIndex(1);
        d.DoQueryClick(false);
        Select(d, a, {50});
        d.ViewRecord();
        // This is the number of the seeded invoice, not that of the booking that was selected.
        QCOMPARE(shown, QList<qint64>{qint64(a) * 100 + 70});
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // A vendor booking is listed on request but never sent to the printed
    // list of operating payables.
    void printLeavesVendorRowsOut_data() { EngineRows(); }
    void printLeavesVendorRowsOut()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        QList<qint64> printed;
        // Replaces the report, so the test sees exactly the numbers that would be printed.
        d.PrintPayables = [&](const QList<qint64> &Numbers) { printed = Numbers; };
        d.ComboVendorPayables->setCurrentIndex(1);
        d.DoQueryClick(false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Listed(d, a), QStringLiteral("1,2,3,4,5,50"));
        // One payable and the booking are selected together; the booking has to be dropped
        // silently, without stopping the print.
        Select(d, a, {1, 50});
        d.BtnPrintPayable->click();
        QCOMPARE(printed, QList<qint64>{Payable(a, 1)});
    }

    // Print Payable previews the operating payables report of exactly the
    // selected payables, without its criteria window.
    void printPayableToThePreview_data() { EngineRows(); }
    void printPayableToThePreview()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        // The hook for printing is left alone in this test, so the click runs through to the real
        // report and its preview.
        d.CheckPaid->setChecked(true);
        d.DoQueryClick(false);
        Select(d, a, {1, 4});
        d.BtnPrintPayable->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        const QString text = TakePreviewPdfText();
        // The remarks identify the payables in the text. "May rent" and "Windows" are in the list
        // too but not selected, so finding them would mean the whole list was printed.
        QVERIFY2(text.contains(QStringLiteral("June rent")) && text.contains(QStringLiteral("Parking")) &&
                     !text.contains(QStringLiteral("May rent")) && !text.contains(QStringLiteral("Windows")),
                 qPrintable(text));
    }

    // The printed list gets the selected payables' numbers; View Payment
    // opens the payment that paid the selected payable.
    void printAndViewPayment_data() { EngineRows(); }
    void printAndViewPayment()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        QList<qint64> printed;
        qint64 viewed = 0;
        d.PrintPayables = [&](const QList<qint64> &Numbers) { printed = Numbers; };
        d.ShowPaymentFn = [&](qint64 No) { viewed = No; };
        d.CheckPaid->setChecked(true);
        d.DoQueryClick(false);
        Select(d, a, {2, 4});
        d.BtnPrintPayable->click();
        // The order in which selected rows are handed over is not part of the rule, so it is
        // evened out before the comparison.
        std::sort(printed.begin(), printed.end());
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(printed, (QList<qint64>{Payable(a, 2), Payable(a, 4)}));
        // View Payment works on a single paid payable, so payable 4 is taken out of the selection.
        Select(d, a, {2});
        d.BtnViewPayment->click();
        QCOMPARE(viewed, PaymentOf(a));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }
    // A refused template stops Generate: those made before it stay saved
    // and no count is told.
    void generateStopsAtARefusedTemplate_data() { EngineRows(); }
    void generateStopsAtARefusedTemplate()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        // Template 6 of payee 2 has an entry made for several balance sheets
        // while the agency keeps one.
        m_dbs.Exec(engine,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, "
                                  "PostedByBranch) values (:J, :A, 4, :D, 'Monthly', 'Y')"),
                   {{"J", Payable(a, 60)}, {"A", a}, {"D", QDateTime(QDate(2026, 6, 1), QTime())}});
        m_dbs.Exec(engine,
                   QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, "
                                  "Profile_LinkNo, Amount, Remarks, RecurCreationDate, RecurPayableDate, "
                                  "JERecord_LinkNo) values (:N, :A, 3, '', :P, 9900, 'Alarm', '=', '=+5', :J)"),
                   {{"N", Payable(a, 6)}, {"A", a}, {"P", Payee(a, 2)}, {"J", Payable(a, 60)}});
        // Tells the program that the agency keeps one balance sheet, which is what puts template
        // 6's entry in conflict.
        TGlobalDefaults::Instance().AllowBranch = 1;
        d.DoQueryClick(false);
        // The good template is listed before the refused one, so there is something already saved
        // when Generate stops.
        Select(d, a, {3, 6});
        d.BtnGenerate->click();
        // One message for the refused template, and below it no notice of a count, as the run did
        // not reach its end.
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().contains(QStringLiteral("was entered as a multi-balance sheet Journal Entry")),
                 qPrintable(m_shown.first()));
        QVERIFY(m_informed.isEmpty());
        // Reads the amounts to be paid to payee 2 in rising order. Template 6 would have added
        // 9900, and the templates themselves have status 3 and do not show up.
        const QString made = m_dbs.Texts(engine,
                                         QStringLiteral("select Amount from Payable where Agency_LinkNo=:A and "
                                                        "PayableStatus_LinkNo=1 and Profile_LinkNo=:P order by Amount"),
                                         {{"A", a}, {"P", Payee(a, 2)}});
        // Payable 5 (20.00) was there; template 3 made one of 75.00.
        QCOMPARE(made, QStringLiteral("2000,7500"));
    }

    // The pop-up's "Query Payment" opens the payment query for the paying
    // payment, run at once and named after the payable; a payable not yet
    // paid offers neither payment item.
    void queryPaymentFromThePopup_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("offered");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " paid") << e << 2 << true;
            QTest::newRow(n + " to be paid") << e << 1 << false;
        }
    }
    void queryPaymentFromThePopup()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, index);
        QFETCH(bool, offered);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        TFmPaymentQueryDlg *opened = nullptr;
        // Checks what the window asks for and then really opens the payment query. The call has to
        // be for a modal window, but it is run as a non-modal one, since a modal window would wait
        // here for a user.
        d.RunAction = [&](const QString &Action, const QVariantMap &Args) {
            QCOMPARE(Action, QStringLiteral("TFmPaymentQueryDlg"));
            QVERIFY(Args.value(QStringLiteral("Modal")).toBool());
            QVariantMap args = Args;
            args.insert(QStringLiteral("Modal"), false);
            TShellActions::Run(Action, nullptr, args);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *q = qobject_cast<TFmPaymentQueryDlg *>(w); q && q->isVisible())
                    opened = q;
        };
        d.CheckPaid->setChecked(true);
        d.DoQueryClick(false);
        Select(d, a, {index});
        // The pop-up menu sets its items when it opens, so that step is called before they are
        // looked at.
        d.PopupMenu1Popup();
        QCOMPARE(d.MenuViewPayment->isEnabled(), offered);
        QCOMPARE(d.MenuQueryPayment->isEnabled(), offered);
        // With both items disabled there is nothing to trigger, and the rest concerns paid
        // payables only.
        if (!offered)
            return;
        d.MenuQueryPayment->trigger();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(opened);
        // cleanup removes payable windows but not payment query windows, so this one is owned
        // here. It is declared after s and so is destroyed before the session.
        std::unique_ptr<TFmPaymentQueryDlg> owned(opened);
        QVERIFY2(opened->windowTitle().endsWith(QStringLiteral(": Payment For Payable #%1").arg(Payable(a, index))),
                 qPrintable(opened->windowTitle()));
        // The payment is already listed, which shows that the query ran on opening.
        QVector<qint64> payments;
        opened->GetRecNoList(false, payments);
        QCOMPARE(payments, QVector<qint64>{PaymentOf(a)});
    }

    // Generate makes a payable to be paid from each selected recurring one;
    // a selection with any other status is refused and makes nothing.
    void generate_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " recurring") << e << QList<int>{3} << false;
            // Payable 3 alone would do, but payable 1 in the same selection makes the whole
            // request fail.
            QTest::newRow(n + " recurring and to be paid") << e << QList<int>{3, 1} << true;
        }
    }
    void generate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, selected);
        QFETCH(bool, refused);
        TScreen s = Screen(engine);
        TFmPayableQueryDlg &d = *s.Dlg;
        const int a = s.Agency();
        d.CheckRecurring->setChecked(true);
        d.DoQueryClick(false);
        Select(d, a, selected);
        d.BtnGenerate->click();
        // Counts new payables by payee, amount and status 1. The template has the same amount but
        // status 3, so it is not counted.
        const QString made = m_dbs.Texts(engine,
                                         QStringLiteral("select count(*) from Payable where Agency_LinkNo=:A and "
                                                        "PayableStatus_LinkNo=1 and Profile_LinkNo=:P and Amount=7500"),
                                         {{"A", a}, {"P", Payee(a, 2)}});
        if (refused) {
            QCOMPARE(m_shown.size(), 1);
            QVERIFY2(m_shown.first().startsWith(QStringLiteral("Cannot Use The Item(s) You Selected To Generate")),
                     qPrintable(m_shown.first()));
            // Checked in the database, since payable 3 could have been used up before payable 1
            // was found unfit.
            QCOMPARE(made, QStringLiteral("0"));
            QVERIFY(m_informed.isEmpty());
        } else {
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
            QCOMPARE(made, QStringLiteral("1"));
            QCOMPARE(m_informed, QStringList{QStringLiteral("1 Payable(s) Were Generated.")});
            // The list stays as it was until the next query.
            QCOMPARE(Listed(d, a), QStringLiteral("1,2,3,4,5"));
        }
    }
};

// The tests create real widgets, so a full QApplication is needed here.
QTEST_MAIN(tst_PayableQueryDlg)
#include "tst_PayableQueryDlg.moc"
