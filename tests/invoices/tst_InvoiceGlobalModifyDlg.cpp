/*
 * Drives the global modify dialog and the query screen that feeds it, against real test databases,
 * by setting widgets and clicking buttons as a user would. The set-up stores invoices 6001 and
 * 6002 once for each engine, and the tests then share these three bookings, so a test that writes
 * to them puts the column or table back at its end. Screen builds a session, a query result and a
 * dialog over that result; Choose picks what to modify; the test then checks the widgets, the
 * counts and the stored rows. Modal questions and pickers are replaced by callbacks, so a run
 * completes inside the click that starts it. Error messages are gathered in a list, which the
 * tests that run a modification expect to stay empty.
 */
#include "InvoiceSearchData.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "invoices/client/TNewBookingValues.h"
#include "invoices/ui/TfmInvoiceBookingGlobalModifyDlg.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

// The global modify dialog offscreen over a booking result of the query
// screen: when Modify may be pressed, the payment choices by the user's
// payment right, a run of the department over the bookings with its counts,
// and a cancelled run stopping short of the end.
class tst_InvoiceGlobalModifyDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the two registry files named in initTestCase; the directory goes away with the test
    // object, so no settings outlive the run.
    QTemporaryDir m_registry;
    // Error messages caught by the handler set in initTestCase. It is emptied before every test
    // row, so a message can be blamed on the row that failed.
    QStringList m_shown;

    // The order of the members matters: they are destroyed last to first, so the dialog goes
    // before the query screen whose list view it points to, and the screen goes before the session
    // whose connection it uses. Moving the struct out of Screen is harmless to those raw pointers,
    // because the objects stay where they are on the heap.
    struct TScreen
    {
        std::unique_ptr<TSetupSession> Session;
        std::unique_ptr<TfmInvoiceQueryDlg> Query;
        std::unique_ptr<TfmInvoiceBookingGlobalModifyDlg> Dlg;
    };
    // Invoice Number with Bookings bookings, saved through the invoice module.
    static void Store(TSetupSession &S, qint64 Number, int Bookings)
    {
        // The invoice and its bookings are written in one transaction, so a failure before the
        // commit cannot leave an invoice with part of its bookings.
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(S.Connection.get());
        inv->StartTransaction();
        qint64 recNo = 0;
        // The date of June 10, 2026 is what the period tests turn on: it lies after the period end
        // of December 31, 2025 that Screen sets, and before the one of December 31, 2026 in
        // resultsTabs.
        inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 10), QTime(0, 0)), 0, QStringLiteral("LOC"), QString(),
                           QString(), 0, QStringLiteral("O"), QStringLiteral("S"), Number, QDateTime(), QString(), 0,
                           QString());
        for (int i = 1; i <= Bookings; ++i) {
            TNewBookingValues v;
            v.IndexNo = i;
            v.VendorNo = 100;
            v.SubmitTo = QStringLiteral("A");
            // Numbers start again with each invoice: 6001 gets tickets 7001 and 7002, and 6002
            // gets 7001 too. A ticket number alone therefore does not identify a booking here.
            v.StartTicketNo = QString::number(7000 + i);
            v.ClientPayStatus = QStringLiteral("O");
            v.VendorPayStatus = QStringLiteral("O");
            v.TotalFare = 10000;
            v.CommAmt = 1000;
            qint64 booking = -1;
            inv->InsertBookingFull(booking, -1, v);
        }
        inv->CommitTransaction();
    }
    // The result of invoices 6001 and 6002 (bookings A1, A2, B1) with the dialog over it.
    TScreen Screen(TSqlEngine E, bool Booking, int PaymentLevel = 2, bool SelectFirst = false)
    {
        TScreen s;
        s.Session = std::make_unique<TSetupSession>(m_dbs(E), 1);
        // A reference into the session's database, so the levels set through it are in force
        // before the query screen is built.
        TKDVUserPermissions &p = s.Session->Database->KDVUserPermissions();
        p.InvoicePermissions = 2;
        p.PaymentPermissions = PaymentLevel;
        TDMAppServerClient::SetProcessConnection(s.Session->Connection.get());
        s.Query = std::make_unique<TfmInvoiceQueryDlg>(nullptr, false, s.Session->Connection.get());
        s.Query->InvoicePermissionLevel = 2;
        s.Query->Reset(false);
        // The view is switched before the query is run, so the same number range lists two
        // invoices in one view and three bookings in the other.
        if (Booking)
            s.Query->BtnToggleViewClick();
        // The range keeps the result to the two invoices stored here and leaves out the other rows
        // of the filled test data; the expected counts of 2 and 3 depend on it.
        s.Query->EditInvoiceNumber1->setText(QStringLiteral("6001"));
        s.Query->EditInvoiceNumber2->setText(QStringLiteral("6002"));
        s.Query->DoQueryClick(false);
        // Starts from no selected row whatever the query left behind, because the dialog's choice
        // between selected and all rows follows the selection.
        s.Query->QueryListView->clearSelection();
        if (SelectFirst)
            s.Query->QueryListView->SelectRow(0);
        s.Dlg = std::make_unique<TfmInvoiceBookingGlobalModifyDlg>();
        // The dialog borrows the list view and the query module from the query screen and must not
        // outlive it. All of these values are set before show(), so the dialog has its input when
        // it appears.
        s.Dlg->ModifyQueryListView = s.Query->QueryListView;
        s.Dlg->InvoiceQuery = &s.Query->dmInvoiceQuery();
        s.Dlg->IsBookingQuery = Booking;
        s.Dlg->EOPDate = QDateTime(QDate(2025, 12, 31), QTime());
        s.Dlg->PaymentPermissionLevel = PaymentLevel;
        // Answers yes to every question; a real message box would wait for a user and hang the
        // test.
        s.Dlg->Ask = [](const QString &) { return true; };
        s.Dlg->show();
        return s;
    }
    static void Choose(TfmInvoiceBookingGlobalModifyDlg &D, const char *Item)
    {
        // findText gives -1 for a missing text, and index 0 is refused as well, since no test
        // means to pick the first entry. A failed check leaves this helper but not the test that
        // called it, which runs on with the failure recorded.
        const int at = D.cmbModifyItem->findText(QString::fromLatin1(Item));
        QVERIFY(at > 0);
        D.cmbModifyItem->setCurrentIndex(at);
    }

private slots:
    void initTestCase()
    {
        // Standard paths and both registry roots are redirected before any session or screen
        // exists, so the tests neither read nor change the settings of the user running them.
        QStandardPaths::setTestModeEnabled(true);
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_registry.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_registry.filePath("user.ini"));
        GlobalConsts::InitTranslatedConstants();
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("invgmdlg"));
        // Each engine has its own database and gets the same 2 + 1 bookings, which is where the 3
        // in the later checks comes from. The session ends with each pass of the loop.
        for (TSqlEngine e : TestDatabases::Engines()) {
            FillInvoiceSearchData(m_dbs, e);
            TSetupSession session(m_dbs(e), 1);
            Store(session, 6001, 2);
            Store(session, 6002, 1);
        }
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is taken out before the object is gone.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }
    void cleanup() { TDMAppServerClient::SetProcessConnection(nullptr); }

    // The items of each mode, and whether choosing one enables Modify at once.
    void items_data()
    {
        QTest::addColumn<bool>("booking");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("branch enabled at once") << false << "Invoice branch" << true;
        QTest::newRow("group placeholder keeps it off") << false << "Invoice/payment group" << false;
        QTest::newRow("agent needs both agents") << false << "Agent" << false;
        QTest::newRow("client needs a client") << false << "Client Name" << false;
        QTest::newRow("commission enabled at once") << true << "Quorvel booking commission" << true;
        QTest::newRow("department needs a text") << true << "Department" << false;
        QTest::newRow("travel type needs a choice") << true << "Travel type" << false;
    }
    void items()
    {
        QFETCH(bool, booking);
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        TScreen s = Screen(TestDatabases::Engines().first(), booking);
        // Nothing has been chosen yet, so Modify has to be off in both modes. This also shows that
        // an enabled button further down is the effect of the choice.
        QVERIFY(!s.Dlg->btnModify->isEnabled());
        QCOMPARE(s.Dlg->windowTitle(), booking ? QStringLiteral("Global Modify Bookings") : QStringLiteral("Global Modify Invoices"));
        Choose(*s.Dlg, item.toLatin1().constData());
        QCOMPARE(s.Dlg->btnModify->isEnabled(), enabled);
    }

    // The group placeholder in any case keeps Modify off; a group name turns it on.
    void groupText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("placeholder") << "Enter or select group name" << false;
        QTest::newRow("placeholder upper case") << "ENTER OR SELECT GROUP NAME" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a group") << "SPRING" << true;
    }
    void groupText()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        TScreen s = Screen(TestDatabases::Engines().first(), false);
        Choose(*s.Dlg, "Invoice/payment group");
        s.Dlg->ComboGroup->setEditText(text);
        QCOMPARE(s.Dlg->btnModify->isEnabled(), enabled);
    }

    // The commission rate emptied turns Modify off again.
    void commissionEmptied()
    {
        TScreen s = Screen(TestDatabases::Engines().first(), true);
        Choose(*s.Dlg, "Quorvel booking commission");
        // The preset rate of 0.00 counts as a value, which is why this item enables Modify at
        // once; an empty field does not count.
        QCOMPARE(s.Dlg->EditCommRate->text(), QStringLiteral("0.00"));
        s.Dlg->EditCommRate->clear();
        QVERIFY(!s.Dlg->btnModify->isEnabled());
    }

    // Payment updates only with a payment right to write.
    void paymentRight_data()
    {
        // The levels are not a rising scale: 1 and 2 may write, while 3 and 4 may not. A test such
        // as "level of at least 1" would wrongly admit the last two rows.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("read only") << 0 << false;
        QTest::newRow("read/write") << 1 << true;
        QTest::newRow("read/write/delete") << 2 << true;
        QTest::newRow("none") << 3 << false;
        QTest::newRow("create") << 4 << false;
    }
    void paymentRight()
    {
        QFETCH(int, level);
        QFETCH(bool, allowed);
        TScreen s = Screen(TestDatabases::Engines().first(), false, level);
        for (QCheckBox *c : {s.Dlg->CheckClientPayments, s.Dlg->CheckPaymentGroup}) {
            QCOMPARE(c->isEnabled(), allowed);
            QCOMPARE(c->toolTip(), allowed ? QString() : QStringLiteral("No permission to modify payments."));
        }
        // Choosing the client ticks the payment update by itself, but without the right the box
        // has to stay unticked as well as disabled, or the run would still be asked to change
        // payments.
        Choose(*s.Dlg, "Client Name");
        QCOMPARE(s.Dlg->CheckClientPayments->isChecked(), allowed);
    }

    // No selected row: only all rows; a selected row: the selection by default.
    void recordChoice()
    {
        // Both screens live until the end of the test, each with its own session; the second one
        // takes over the process connection.
        TScreen none = Screen(TestDatabases::Engines().first(), false);
        QVERIFY(!none.Dlg->RadioSelected->isEnabled());
        QVERIFY(none.Dlg->RadioAll->isChecked());
        QCOMPARE(none.Dlg->RadioAll->text(), QStringLiteral("All Invoices in query (2)"));
        TScreen one = Screen(TestDatabases::Engines().first(), false, 2, true);
        QVERIFY(one.Dlg->RadioSelected->isChecked());
        QCOMPARE(one.Dlg->RadioSelected->text(), QStringLiteral("Selected Invoices only (1)"));
    }

    // The department over every listed booking: each booking saved, the
    // counts and "100%" shown, results per record for the query screen.
    void departmentRun_data() { EngineRows(); }
    void departmentRun()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, true);
        Choose(*s.Dlg, "Department");
        s.Dlg->EditDepartment->setText(QStringLiteral("SALES"));
        QVERIFY(s.Dlg->btnModify->isEnabled());
        // The run ends before click() returns, so the checks below can read its outcome without
        // waiting.
        s.Dlg->btnModify->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(s.Dlg->GlobalModifyExecuted);
        QCOMPARE(s.Dlg->LabelPercent->text(), QStringLiteral("100%"));
        QCOMPARE(s.Dlg->btnClose->text(), QStringLiteral("View Results"));
        QVERIFY(!s.Dlg->btnModify->isEnabled());
        // All three bookings of both invoices: two of 6001 and one of 6002.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from BOOKING where PassengerDept='SALES'")).toInt(), 3);
        QCOMPARE(s.Dlg->LabelSkipped->text(), QStringLiteral("0"));
        QVERIFY(s.Dlg->ProcessedRecCount > 0);
        // With nothing skipped, the modified count has to equal the number of processed records.
        QCOMPARE(s.Dlg->LabelModified->text(), QString::number(s.Dlg->ProcessedRecCount));
        // Puts the department back to null, so that later tests counting departments do not find
        // this run's values.
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set PassengerDept=null"));
    }

    // Cancel during a run stops after the current record, short of "100%".
    void cancelledRun_data() { EngineRows(); }
    void cancelledRun()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, true);
        Choose(*s.Dlg, "Traveler name");
        s.Dlg->EditTraveler->setText(QStringLiteral("DOE/JANE"));
        QCOMPARE(s.Dlg->CurrentPage(), int(TfmInvoiceBookingGlobalModifyDlg::pgTraveler));
        // The close button serves as Cancel during a run. Clicking it from inside the progress
        // signal places the cancel at a fixed point, after the first step, with no timer involved.
        // The dialog is the context object, so the connection ends with it.
        connect(s.Dlg->ProgressBar, &QProgressBar::valueChanged, s.Dlg.get(), [&s](int Value) {
            if (Value == 1) {
                QCOMPARE(s.Dlg->btnClose->text(), QStringLiteral("Cancel"));
                s.Dlg->btnClose->click();
            }
        });
        s.Dlg->btnModify->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(s.Dlg->LabelPercent->text() != QStringLiteral("100%"));
        const int saved = m_dbs.Value(engine, QStringLiteral("select count(*) from BOOKING where PassengerName='DOE/JANE'")).toInt();
        // Of three bookings, one or two may be saved: at least the record in hand is finished, and
        // at least one is never reached.
        QVERIFY2(saved >= 1 && saved < 3, qPrintable(QString::number(saved)));
        QCOMPARE(s.Dlg->LabelModified->text(), QString::number(s.Dlg->ProcessedRecCount));
        // Cancelling ends the run but leaves the dialog open, although the same button closes it
        // at other times.
        QVERIFY(s.Dlg->isVisible());
        // Limited to invoice numbers above 6000, so traveler names in the rest of the test data
        // are kept.
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set PassengerName=null where Invoice_LinkNo in (select InvoiceNo from Invoice where InvoiceNumber>6000)"));
    }

    // The query screen after a run: its tabs with the counts, the rows of
    // each tab, and a skipped row's tip with its reason.
    void resultsTabs_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("modified");
        QTest::addColumn<QString>("skipped");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " department: every booking modified") << e << "Department" << "Modified Records (3)"
                                                                     << "Skipped Records (0)";
            // Both items run against the same closed period. The department may still be changed
            // there, giving 3 and 0, while the travel type may not, giving 0 and 3.
            QTest::newRow(n + " travel type in a closed period: all skipped")
                << e << "Travel type" << "Modified Records (0)" << "Skipped Records (3)";
        }
    }
    void resultsTabs()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, item);
        QFETCH(QString, modified);
        QFETCH(QString, skipped);
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        // The two lists are matched by position: Air has number 1 and Hotel number 2. They must
        // keep the same length and order.
        g.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Hotel")};
        g.SortedTravelTypeNoList = {1, 2};
        // The invoices were issued before this period end.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 12, 31);
        TScreen s = Screen(engine, true);
        // Here the query screen creates the dialog itself and hands it over, so Ask has to be set
        // again; the one set in Screen belongs to another dialog. The run must happen inside this
        // callback, because the results are checked as soon as the button click returns.
        s.Query->ShowGlobalModify = [&](TfmInvoiceBookingGlobalModifyDlg &D) {
            D.Ask = [](const QString &) { return true; };
            D.show();
            Choose(D, item.toLatin1().constData());
            if (item == QLatin1String("Department"))
                D.EditDepartment->setText(QStringLiteral("HR"));
            else
                D.ComboTravelType->setCurrentIndex(2);
            D.btnModify->click();
        };
        // Brings the button states up to date first: click() on a disabled button does nothing,
        // and the callback would never be called.
        s.Query->UpdateButtons();
        QVERIFY(s.Query->BtnGlobalModify->isEnabled());
        s.Query->BtnGlobalModify->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(s.Query->GMExecuted());
        QTabBar *tabs = s.Query->GlobalModifyResults;
        // Screen shows the dialog but not the query screen, so isVisible() would be false here in
        // any case. isVisibleTo tells whether the tabs would appear together with their window.
        QVERIFY(tabs->isVisibleTo(s.Query.get()));
        QCOMPARE(tabs->tabText(1), modified);
        QCOMPARE(tabs->tabText(2), skipped);
        QVERIFY(!s.Query->BtnToggleView->isEnabled());
        // The tabs filter by hiding rows while the model keeps all of them, so the model's row
        // count would be 3 on every tab. Rows that are not hidden have to be counted instead.
        auto visible = [&] {
            int n = 0;
            for (int row = 0; row < s.Query->QueryListView->model()->rowCount(); ++row)
                n += s.Query->QueryListView->isRowHidden(row, QModelIndex()) ? 0 : 1;
            return n;
        };
        // The first tab shows every record, modified or skipped.
        QCOMPARE(visible(), 3);
        tabs->setCurrentIndex(1);
        QCOMPARE(visible(), s.Query->GMModRecCount());
        QVERIFY(!s.Query->BtnGlobalModify->isEnabled());
        // A modified record has no reason to explain, so its tip is empty.
        QCOMPARE(s.Query->SkippedInfoTip(0), QString());
        tabs->setCurrentIndex(2);
        QCOMPARE(visible(), s.Query->GMSkipRecCount());
        // Applies to the travel type rows, where three records are skipped. The tip has to match
        // one of the texts for reasons 1 to 10; which one is left open.
        if (s.Query->GMSkipRecCount() > 0) {
            const QString tip = s.Query->SkippedInfoTip(0);
            QVERIFY(!tip.isEmpty());
            bool known = false;
            for (int reason = 1; reason <= 10; ++reason)
                known = known || tip == TDMLocalInvoiceQuery::SkipReasonText(reason);
            QVERIFY2(known, qPrintable(tip));
        }
        // A new query drops the results.
        s.Query->DoQueryClick(false);
        QVERIFY(!s.Query->GMExecuted());
        QVERIFY(!tabs->isVisibleTo(s.Query.get()));
        QVERIFY(s.Query->BtnToggleView->isEnabled());
        QCOMPARE(visible(), 3);
        m_dbs.Exec(engine, QStringLiteral("update BOOKING set PassengerDept=null"));
        // The period end is cached for the whole process; dropping it keeps the closed period out
        // of the tests that follow.
        TSessionValues::Current().InvalidateEOPDate();
    }

    // The view button after the results of a global modify are dropped: back
    // on for the screen and a picker whose view is free, off for a picker that
    // fixed its view (where Global Modify is not offered at all).
    void viewLockAfterResults_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<bool>("locked");
        QTest::newRow("screen") << false << false;
        QTest::newRow("picker, view free") << true << false;
        QTest::newRow("picker, view fixed") << true << true;
    }
    void viewLockAfterResults()
    {
        QFETCH(bool, picker);
        QFETCH(bool, locked);
        TScreen s = Screen(TestDatabases::Engines().first(), true);
        TfmInvoiceQueryDlg &q = *s.Query;
        q.AllowSelect = picker;
        // The lock is both a flag and a disabled button. The flag is what lets the later query
        // tell a view that was fixed from a button that was turned off for the results.
        if (locked) {
            q.ViewToggleLocked = true;
            q.BtnToggleView->setEnabled(false);
        }
        q.ShowGlobalModify = [&](TfmInvoiceBookingGlobalModifyDlg &D) {
            D.Ask = [](const QString &) { return true; };
            D.show();
            Choose(D, "Department");
            D.EditDepartment->setText(QStringLiteral("HR"));
            D.btnModify->click();
        };
        q.UpdateButtons();
        // A fixed view offers no global modify, so that row skips the run and goes straight to the
        // new query.
        QCOMPARE(q.BtnGlobalModify->isEnabled(), !locked);
        if (!locked) {
            q.BtnGlobalModify->click();
            QVERIFY(q.GMExecuted());
            QVERIFY(!q.BtnToggleView->isEnabled());
        }
        q.DoQueryClick(false);
        QVERIFY(!q.GMExecuted());
        // The new query drops the results and gives the button back, except where the view was
        // fixed; enabling it without looking at the lock would fail the last row.
        QCOMPARE(q.BtnToggleView->isEnabled(), !locked);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        m_dbs.Exec(TestDatabases::Engines().first(), QStringLiteral("update BOOKING set PassengerDept=null"));
    }

    // The client page's "Client Name" button picks an individual or commercial
    // client with the typed text; a double click opens the client chosen.
    void clientButton_data()
    {
        // A picked number of 0 stands for a cancelled picker. The shown column is the text
        // expected in the field after the button was used.
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("modify");
        QTest::newRow("client picked") << qint64(101) << "SMITH JOHN" << true;
        QTest::newRow("picker cancelled") << qint64(0) << "smi" << false;
    }
    void clientButton()
    {
        QFETCH(qint64, picked);
        QFETCH(QString, shown);
        QFETCH(bool, modify);
        TScreen s = Screen(TestDatabases::Engines().first(), false);
        auto lookups = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(s.Session->Connection.get());
        TfmInvoiceBookingGlobalModifyDlg &d = *s.Dlg;
        QStringList asked;
        QList<qint64> opened;
        // Stands in for the modal picker: it records the text handed over and returns the row's
        // client number.
        d.PickClient = [&](const QString &Name) {
            asked << Name;
            return picked;
        };
        d.OpenProfile = [&](qint64 No) { opened << No; };
        Choose(d, "Client Name");
        d.EditClientName->setText(QStringLiteral("smi"));
        d.ClientButton->click();
        QCOMPARE(asked, QStringList{QStringLiteral("smi")});
        // A picked number is turned into the client's name, 101 into SMITH JOHN, while a cancelled
        // picker leaves the typed "smi" alone and Modify off.
        QCOMPARE(d.EditClientName->text(), shown);
        QCOMPARE(d.btnModify->isEnabled(), modify);
        QTest::mouseDClick(d.EditClientName, Qt::LeftButton);
        // Typed text is not a client: after a cancel the double click has no number to open, so
        // the list stays empty.
        QCOMPARE(opened, modify ? QList<qint64>{picked} : QList<qint64>{});
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // The UDID is chosen by number or description with the agency's own
    // numbers, which need not run 1, 2, 3; the run writes the number chosen on
    // every booking of the invoices.
    void udidNumbers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<bool>("byDescription");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " numbers 1 and 2, by description") << e << QList<qint64>{1, 2} << true << "2" << "2=NORTH";
            // This row tells number from position: the second entry has number 5, so a run that
            // wrote the position would store 2=NORTH instead of 5=NORTH. With numbers 1 and 2 the
            // two cannot be told apart.
            QTest::newRow(n + " numbers 2 and 5, by description") << e << QList<qint64>{2, 5} << true << "5" << "5=NORTH";
            QTest::newRow(n + " numbers 2 and 5, by number") << e << QList<qint64>{2, 5} << false << "Cost Center"
                                                           << "5=NORTH";
        }
    }
    void udidNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<qint64>, numbers);
        QFETCH(bool, byDescription);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        // Set before the screen is built, so the dialog finds these descriptions when it fills its
        // two lists.
        g.UDIDDescNoList = {{QStringLiteral("Project"), numbers.at(0)}, {QStringLiteral("Cost Center"), numbers.at(1)}};
        TScreen s = Screen(engine, false);
        TfmInvoiceBookingGlobalModifyDlg &d = *s.Dlg;
        Choose(d, "UDID");
        // Two UDIDs and a leading entry for no choice, which puts the second UDID at index 2.
        QCOMPARE(d.UDIDSel->count(), 3);
        if (byDescription) {
            d.UdidSel2->setCurrentIndex(2);
            // Qt sends activated when a user picks an entry, not on setCurrentIndex, so the test
            // sends it by hand. The other list follows the choice through that signal.
            emit d.UdidSel2->activated(2);
            QCOMPARE(d.UDIDSel->currentText(), shown);
        } else {
            // Looked up by its text, so 5 is found at index 2 even though number and position
            // differ.
            const int at = d.UDIDSel->findText(QString::number(numbers.at(1)));
            d.UDIDSel->setCurrentIndex(at);
            emit d.UDIDSel->activated(at);
            QCOMPARE(d.UdidSel2->currentText(), shown);
        }
        d.EditUDIDValue->setText(QStringLiteral("NORTH"));
        QVERIFY(d.btnModify->isEnabled());
        d.btnModify->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The common end of three statements, so the count, the comparison and the clean-up cover
        // exactly the same rows.
        const QString udids = QStringLiteral(
            "from UDIDS where Invoice_LinkNo in (select InvoiceNo from Invoice where InvoiceNumber in (6001, 6002))");
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) ") + udids).toInt(), 3);
        // The distinct query folds three equal rows into one text; a booking written with another
        // number or value would add to it and fail the comparison.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select distinct UDIDNo || '=' || UDID ") + udids), written);
        // Removes the written rows, since the next row of this engine again expects exactly three.
        m_dbs.Exec(engine, QStringLiteral("delete ") + udids);
        // The defaults are shared by the whole process, so the list is emptied for the tests that
        // follow.
        g.UDIDDescNoList.clear();
    }

    // Dropping the UDID descriptions down reads them again when the agency's
    // UDIDs changed meanwhile, and the choice starts over; unchanged, the
    // choice stays.
    void udidListReloaded_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("UDIDs changed") << true;
        QTest::newRow("UDIDs as before") << false;
    }
    void udidListReloaded()
    {
        QFETCH(bool, changed);
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.UDIDDescNoList = {{QStringLiteral("Project"), 1}, {QStringLiteral("Cost Center"), 2}};
        TScreen s = Screen(TestDatabases::Engines().first(), false);
        TfmInvoiceBookingGlobalModifyDlg &d = *s.Dlg;
        Choose(d, "UDID");
        d.UdidSel2->setCurrentIndex(2);
        d.UDIDSel->setCurrentIndex(2);
        d.EditUDIDValue->setText(QStringLiteral("X"));
        QVERIFY(d.ModifyButtonEnabled());
        // The new UDID arrives after the dialog has filled its lists, so it can be noticed no
        // earlier than the next drop-down.
        if (changed)
            g.UDIDDescNoList.append({QStringLiteral("Region"), 3});
        // A real mouse press goes through the list's own event handling, which is where the reload
        // has to happen; calling a method directly would bypass it.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(d.UdidSel2, &press);
        // Closes the list the press opened, so that no popup stays behind to catch later input.
        d.UdidSel2->hidePopup();
        QStringList items;
        for (int i = 0; i < d.UdidSel2->count(); ++i)
            items << d.UdidSel2->itemText(i);
        // The leading comma comes from the empty first entry. In the changed case Region has to be
        // there exactly once, which also shows that the old entries were replaced and not added
        // to.
        QCOMPARE(items.join(u','), changed ? QStringLiteral(",Project,Cost Center,Region") : QStringLiteral(",Project,Cost Center"));
        QCOMPARE(d.UDIDSel->count(), changed ? 4 : 3);
        // After a reload both lists return to the empty entry, and Modify goes off with them
        // although the value "X" is still typed in. Keeping the old index could point to a
        // different UDID in the new list.
        QCOMPARE(d.UdidSel2->currentIndex(), changed ? 0 : 2);
        QCOMPARE(d.UDIDSel->currentIndex(), changed ? 0 : 2);
        QCOMPARE(d.btnModify->isEnabled(), !changed);
        g.UDIDDescNoList.clear();
    }
};

// The class is declared in a source file, so its moc output is included below; without it the code
// that Q_OBJECT calls for would be undefined at link time.
QTEST_MAIN(tst_InvoiceGlobalModifyDlg)
#include "tst_InvoiceGlobalModifyDlg.moc"
