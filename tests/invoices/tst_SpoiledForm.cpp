/*
 * Drives the spoiled ticket form with simulated keys and clicks, then checks both the form's state
 * and the stored rows. The databases and the global branch list are set up once, and tests that
 * save call Clean first to start from known rows. Each test opens a session before its form,
 * because the form works on the session's connection. Messages, questions and errors are caught by
 * handlers that record them for comparison.
 */
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "framework/client/TGlobalLookupLists.h"
#include "invoices/ui/TSpoiledForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// Spoiled ticket stock entered in its form offscreen and saved as one voided
// sale over an embedded database.
class tst_SpoiledForm : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Resets the tables a save touches. Booking is emptied before Invoice, which its
    // Invoice_LinkNo refers to, and Invoice before Branch. Only profiles 1 and 2 are replaced;
    // others stay.
    void Clean(TSqlEngine E)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "Branch"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.Exec(E, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
        m_dbs.Exec(E, QStringLiteral("delete from Profile where ProfileNo in (1, 2)"));
        // Both profiles have the same name, so only the number tells them apart: saved sales are
        // expected with 1 as client and 2 as vendor.
        m_dbs.Exec(E, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (1, 1, 'Spoiled')"));
        m_dbs.Exec(E, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (2, 1, 'Spoiled')"));
    }
    // Types each ticket and presses Add; the information texts shown.
    static QStringList AddTickets(TSpoiledForm &F, const QStringList &Typed)
    {
        QStringList shown;
        F.ShowInformation = [&](const QString &Text) { shown << Text; };
        for (const QString &t : Typed) {
            F.EditStartTicketNo->clear(); // a refused number stays in the edit
            QTest::keyClicks(F.EditStartTicketNo, t);
            QTest::mouseClick(F.BtnAdd, Qt::LeftButton);
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("spoiledform"));
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        // Matches the Branch row that Clean inserts, so the branch the tests pick exists both in
        // the list and in the table.
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase()
    {
        // The lists are a process-wide instance, so they are emptied explicitly here.
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }

    void ticketList_data()
    {
        QTest::addColumn<QStringList>("typed");
        // A zero-based grid row to delete after the entries, or -1 to delete nothing. The tickets
        // column is the list left after that deletion.
        QTest::addColumn<int>("deleteRow");
        QTest::addColumn<QStringList>("tickets");
        QTest::addColumn<QStringList>("shown");
        // The second number checks that leading zeros survive: 0000000042 must not shrink to 42.
        QTest::newRow("two tickets") << QStringList{"1234567890", "0000000042"} << -1
                                     << QStringList{"1234567890", "0000000042"} << QStringList();
        QTest::newRow("nine digits refused") << QStringList{"123456789"} << -1 << QStringList()
                                             << QStringList{"Invalid Ticket Number."};
        QTest::newRow("ten digits after a refusal") << QStringList{"123456789", "9876543210"} << -1
                                                    << QStringList{"9876543210"}
                                                    << QStringList{"Invalid Ticket Number."};
        QTest::newRow("deleted row left out") << QStringList{"1111111111", "2222222222"} << 0
                                              << QStringList{"2222222222"} << QStringList();
    }
    void ticketList()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, deleteRow);
        QFETCH(QStringList, tickets);
        QFETCH(QStringList, shown);
        // One engine is enough here, as the test saves nothing.
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        TSpoiledForm form(nullptr, session.Connection.get());
        // A click on a disabled button does nothing, so typing a number has to enable BtnAdd
        // before AddTickets can add it.
        QVERIFY(!form.BtnAdd->isEnabled());
        QVERIFY(!form.BtnAgentDelete->isEnabled());
        QCOMPARE(AddTickets(form, typed), shown);
        // Deletion is possible once a ticket was accepted. The expected list is the one after
        // deletion, so deleteRow is tested too; with only a refused number both parts are false
        // and the button must stay disabled.
        QCOMPARE(form.BtnAgentDelete->isEnabled(), !tickets.isEmpty() || deleteRow >= 0);
        if (deleteRow >= 0) {
            form.StringGrid1->setCurrentCell(deleteRow, 0);
            QTest::mouseClick(form.BtnAgentDelete, Qt::LeftButton);
        }
        QCOMPARE(form.Tickets(), tickets);
        // Adding or deleting tickets alone doesn't count as a change; typing the invoice number
        // does, as the save test shows.
        QVERIFY(!form.Change);
    }

    void savesVoidedSale_data() { EngineRows(); }
    void savesVoidedSale()
    {
        QFETCH(TSqlEngine, engine);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        // The first pass saves 555 with the box ticked and expects an emptied form that stays
        // open; the second saves 556 unticked and expects it to close. The numbers differ because
        // a used one is refused.
        for (bool continueEntering : {true, false}) {
            TSpoiledForm form(nullptr, session.Connection.get());
            form.CheckBox1->setChecked(continueEntering);
            QTest::keyClicks(form.EditInvoiceNumber, continueEntering ? QStringLiteral("555") : QStringLiteral("556"));
            QVERIFY(form.Change);
            form.EditBranch->SetBranchNo(1);
            form.EditIssueDate->SetValue(QDate(2026, 6, 3));
            AddTickets(form, {QStringLiteral("1234567890"), QStringLiteral("0000000042")});
            // Shown before the click, since isVisible could not otherwise tell a form that closed
            // from one never opened.
            form.show();
            QStringList errors;
            const auto previous = ControlErrors::SetHandler([&](QWidget *, const QString &M) { errors << M; });
            QTest::mouseClick(form.BtnOK, Qt::LeftButton);
            // The handler refers to the local list, so the previous one is put back before any
            // check can leave the function.
            ControlErrors::SetHandler(previous);
            QCOMPARE(errors, QStringList());
            QCOMPARE(form.isVisible(), continueEntering);
            if (continueEntering) {
                QVERIFY(form.Tickets().isEmpty());
                QVERIFY(!form.Change);
                QCOMPARE(form.EditInvoiceNumber->text(), QString());
                // The issue date is kept for the next entry, while the number and tickets are
                // cleared.
                QCOMPARE(form.EditIssueDate->Value(), QDate(2026, 6, 3));
            }
        }
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || InvoiceType_LinkCode || '/' || "
                                                    "PayStatus_LinkCode || '/' || Client_LinkNo || '/' || Branch_LinkNo "
                                                    "from Invoice order by InvoiceNumber")),
                 QStringLiteral("555/S/V/1/1,556/S/V/1/1"));
        // Each ticket becomes its own booking, numbered from 0 in the order typed, with a zero
        // fare and both pay statuses V.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select B.IndexNo || '/' || B.StartingTicketNo || '/' || "
                                                    "B.SubmitTo_LinkCode || '/' || B.ClientPayStatus_LinkCode || "
                                                    "B.VendorPayStatus_LinkCode || '/' || B.Vendor_LinkNo || '/' || "
                                                    "B.Inter_LinkCode || '/' || B.TotalFare from Booking B join Invoice I "
                                                    "on I.InvoiceNo = B.Invoice_LinkNo where I.InvoiceNumber = 555 "
                                                    "order by B.IndexNo")),
                 QStringLiteral("0/1234567890/A/VV/2/D/0,1/0000000042/A/VV/2/D/0"));
    }

    void missingDateAndDuplicateKeepForm_data() { EngineRows(); }
    void missingDateAndDuplicateKeepForm()
    {
        QFETCH(TSqlEngine, engine);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TSpoiledForm form(nullptr, session.Connection.get());
        form.EditBranch->SetBranchNo(1);
        form.EditInvoiceNumber->SetValue(700);
        AddTickets(form, {QStringLiteral("1234567890")});
        form.EditIssueDate->clear();
        // A null QDate stands for the missing date.
        form.EditIssueDate->SetValue(QDate());
        QStringList shown;
        // Set after AddTickets, which installs its own handler on the form.
        form.ShowInformation = [&](const QString &Text) { shown << Text; };
        form.show();
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("Issue Date Is Missing.")});
        QVERIFY(form.isVisible());
        // The date is checked before anything is written, so no invoice row exists yet.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Invoice")), QStringLiteral("0"));

        // A number already used: the save fails, the entries stay.
        form.EditIssueDate->SetValue(QDate(2026, 6, 3));
        // With the date filled in, the same form saves and closes. This takes number 700 and makes
        // the next form's 700 a duplicate.
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        TSpoiledForm again(nullptr, session.Connection.get());
        again.EditBranch->SetBranchNo(1);
        again.EditInvoiceNumber->SetValue(700);
        again.EditIssueDate->SetValue(QDate(2026, 6, 4));
        // Ticket and date differ from the first sale, so only the invoice number collides.
        AddTickets(again, {QStringLiteral("5555555555")});
        again.show();
        QStringList errors;
        const auto previous = ControlErrors::SetHandler([&](QWidget *, const QString &M) { errors << M; });
        QTest::mouseClick(again.BtnOK, Qt::LeftButton);
        ControlErrors::SetHandler(previous);
        // The duplicate is reported through ControlErrors, unlike the missing date, which goes to
        // ShowInformation.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("Invoice Number Already Exists.")), qPrintable(errors.first()));
        QVERIFY(again.isVisible());
        QCOMPARE(again.Tickets(), QStringList{QStringLiteral("5555555555")});
        // The one booking is the first form's, so the failed save left no booking of its own
        // behind.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking")), QStringLiteral("1"));
    }

    void cancelAsksOnlyAfterHeaderChange_data()
    {
        QTest::addColumn<bool>("typeNumber");
        QTest::addColumn<bool>("answer");
        // How often the form must ask. With 0 the answer has no effect, as in the first row, where
        // the form closes at once.
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("open");
        QTest::newRow("tickets only") << false << false << 0 << false;
        QTest::newRow("number typed, no") << true << false << 1 << true;
        QTest::newRow("number typed, yes") << true << true << 1 << false;
    }
    void cancelAsksOnlyAfterHeaderChange()
    {
        QFETCH(bool, typeNumber);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(bool, open);
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        TSpoiledForm form(nullptr, session.Connection.get());
        int asked = 0;
        form.AskYesNo = [&](const QString &Text) {
            ++asked;
            // Any other wording is answered with no, so the form would stay open and the yes row
            // would fail.
            return Text == u"Do You Want To Abandon Changes?" && answer;
        };
        // Tickets are present in all rows, so the typed number is the only thing that can trigger
        // the question.
        AddTickets(form, {QStringLiteral("1234567890")});
        if (typeNumber)
            QTest::keyClicks(form.EditInvoiceNumber, QStringLiteral("12"));
        form.show();
        QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
        QCOMPARE(asked, questions);
        QCOMPARE(form.isVisible(), open);
    }

    void registeredAsShellAction() { QVERIFY(TShellActions::Has(QStringLiteral("TSpoiledForm"))); }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(tst_SpoiledForm)
#include "tst_SpoiledForm.moc"
