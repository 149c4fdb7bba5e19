/*
 * Drives the dialogs that mend an interface record with nobody at the screen: a test fills a
 * dialog's edits, calls its OK handler or emits its create-new signal, then compares the result
 * code, the captured messages and, where something is stored, the database rows. Tests with
 * several cases are pairs, a _data slot that builds the rows and a slot of the same name that
 * QtTest runs once per row. The databases, lookup lists and message handler are set up once, so
 * rows written by one test remain for the next. Windows that would wait for a person are answered
 * by a script, a timer or a replaced callback.
 */
#include "InterfaceConverterFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/client/TIntfConverterLink.h"
#include "interface/ui/TErrPromptDlg.h"
#include "interface/reports/TfmRecLocDlg.h"
#include "interface/reports/TrmInterfaceInvoiceList.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "support/ShellDriver.h"
#include "interface/ui/TSelBranch.h"
#include "interface/ui/TSelClientDlg.h"
#include "interface/ui/TSelAgentDlg.h"
#include "interface/ui/TSelVendorDlg.h"
#include "controls/ControlErrors.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "interface/ui/TSelDateForm.h"
#include "interface/ui/TSelInvNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// QtTest keeps a column's values in QVariants, so the enum has to be a known metatype before
// optionDialog_data can add it as a column and QFETCH can read it back.
Q_DECLARE_METATYPE(TIntfPrompter::TErrPromptAnswer)

// The dialogs through which the person at the processing window mends a
// record: the option dialog, the client, vendor and agent selections with
// the profiles made from them, and the invoice number, branch and date
// selections; offscreen, the database work on both engines.
class tst_InterfaceDialogs : public QObject
{
    Q_OBJECT

    TInterfaceConverterDatabases m_dbs;
    // Messages raised through ControlErrors, and in newClient through the dialog's own ShowError
    // as well. A test that expects no complaint compares this list with an empty one, so a failure
    // prints the message itself.
    QStringList m_shown;

    // A session of agency 1 that may write profiles, the process's
    // connection, with the profile lookups answered.
    struct TProfileSession
    {
        // Declared before Lookups, so it is destroyed after it; both Lookups and the process
        // connection point at this session's connection.
        TSetupSession S;
        std::unique_ptr<TDMLocalSelectProfile> Lookups;
        explicit TProfileSession(TTestDatabase &Db) : S(Db, 1)
        {
            // The permission is set before a dialog is made, because the profile tests end in a
            // real save to the database.
            S.Database->KDVUserPermissions().ProfilePermissions = 2;
            // The selection dialogs in the profile tests are constructed without a connection
            // argument, so the connection is published process-wide before one exists.
            TDMAppServerClient::SetProcessConnection(S.Connection.get());
            Lookups = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(S.Connection.get());
        }
        ~TProfileSession()
        {
            // The body of the destructor runs while S is still alive: the lookups go first, then
            // the global pointer is cleared, and the connection it pointed at is destroyed
            // afterwards. Clearing it later would leave a dangling pointer for the next test.
            Lookups.reset();
            TDMAppServerClient::SetProcessConnection(nullptr);
        }
    };

    // Saves the profile window as it was filled; Seen gets its window.
    static TIntfNewProfile::TRunner SaveForm(std::function<void(TProfileForm1 &)> Seen = {})
    {
        // Seen is captured by value, so the runner can outlive this call. What Seen itself
        // captures by reference must still live until the dialog has called the runner.
        return [Seen](TProfileForm1 &Form) {
            if (Seen)
                Seen(Form);
            // Clicking the form's own button runs its checks and its save as a person would. If
            // the form refuses, its result is not Accepted and the runner returns false, which is
            // the same answer as a window closed without saving.
            Form.BtnOK->click();
            return Form.result() == QDialog::Accepted;
        };
    }
    // Runs a query with the profile number bound to :n. Several rows come back joined by commas,
    // as in "1:Y,2:Y", and no rows as an empty text, which is how the tests state that nothing was
    // stored.
    QString Texts(TSqlEngine E, const QString &Sql, qint64 ProfileNo)
    {
        return m_dbs.Texts(E, Sql, {{QStringLiteral("n"), ProfileNo}});
    }

private slots:
    void initTestCase()
    {
        GlobalConsts::InitTranslatedConstants();
        m_dbs.Create(QStringLiteral("ifdialogs"));
        // The seed rows that later tests count on, in every engine: branch 3 with next number 500
        // and its sales invoice 777 for invoiceNumber, agent 300 with ID AA for newClient, rate
        // 1250 on profile 200 for vendorChosen, and the airline with number 16 and ID UA for
        // newVendor. Changing a value here changes what those tests must expect.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, IsActive, "
                                             "SalesInvoiceNextNo) values (3, 1, 'West', 'Y', 500)"),
                              QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, "
                                             "InvoiceType_LinkCode, InvoiceNumber) values (9001, 1, 3, 'S', 777)"),
                              QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, "
                                             "Name, InterfaceID, IsActive) values (300, 1, 'A', 'Ann Agent', 'AA', 'Y')"),
                              QStringLiteral("update Profile set Rate1=1250 where ProfileNo=200"),
                              QStringLiteral("insert into Profile_Airline (Profile_AirlineNo, Name, AirlineNo, "
                                             "Address1, City, State, Zip, Phone1, InterfaceID) values (1, "
                                             "'United Airlines', 16, '77 W Wacker', 'Chicago', 'IL', '60601', "
                                             "'3125550000', 'UA')")});
        // The lookup lists are a process-wide singleton, filled here by hand so that the branch
        // edits know branches 1 and 3 in tests that open no session, such as branchMissing.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("3\t3\tWest\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
        l.AllowedGLBranchList = QStringLiteral("*");
        // The handler captures this object, so it has to be taken out again in cleanupTestCase
        // before the object is destroyed.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // QtTest calls this before each data row as well as before each test, so a message from one
    // row cannot fail the next.
    void init() { m_shown.clear(); }

    // The invoice window's "Rec Loc" lists the stored reservation records of
    // the typed record locator; with none stored, or nothing typed, the
    // typing goes on in the record locator edit.
    void invoiceRecordLocators_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // LOCSRC is the locator the test stores on every run, LOCNON is stored by nobody.
            // Since the record is there in all three cases, the two unlisted ones show that the
            // lookup goes by the typed locator and not by whether the table is empty.
            QTest::newRow(qPrintable(n + QLatin1String("stored"))) << e << "LOCSRC" << true;
            QTest::newRow(qPrintable(n + QLatin1String("none stored"))) << e << "LOCNON" << false;
            QTest::newRow(qPrintable(n + QLatin1String("nothing typed"))) << e << "" << false;
        }
    }
    void invoiceRecordLocators()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(bool, listed);
        // The listed case expects exactly one record, and every row of this test stores LOCSRC
        // anew, so what earlier rows left is cleared first.
        m_dbs.Exec(engine, QStringLiteral("delete from Interface_Msg"));
        m_dbs.Exec(engine, QStringLiteral("delete from Interface_Text"));
        TConverterSession s(m_dbs(engine));
        TKDVUserPermissions &p = s.Session.Database->KDVUserPermissions();
        p.EnableViewFullCCNo = true;
        p.EnableCCReportGenerator = true;
        p.InvoicePermissions = 2;
        TDMLocalInterfaceRecord &store = s.Converter->DMLocalInterfaceRecord();
        QString none;
        store.LoadInterfaceRecord(-1, QDateTime(), none);
        // WriteRec hands the record to the store and SaveInterfaceRecords writes it out; the
        // invoice window reads it back from the database, so both calls must come before the
        // click. SOURCE TEXT is the text that the viewer's memo has to show.
        store.WriteRec(0, 0, QStringLiteral("LOCSRC"), 0, 0, 0, -1, 0, QStringLiteral("SOURCE TEXT"), QString(),
                       QString());
        store.SaveInterfaceRecords();
        TDMAppServerClient::SetProcessConnection(s.Session.Connection.get());
        // A guard rather than a last line, because a failing QVERIFY or QCOMPARE returns at once.
        // The window is declared after the guard and is therefore destroyed before the connection
        // is withdrawn, while the session, declared earlier, outlives both.
        const auto restore = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        TfmInvoiceDlg dlg(nullptr, true, s.Session.Connection.get());
        dlg.LoadRecord(-1, -1);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        // QApplication::focusWidget() reports a widget only while one of the application's windows
        // is active, so the focus check at the end needs an active window first.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        int rows = -1;
        QString memo;
        // The viewer is expected to open modally inside the click, so the step that reads and
        // closes it is queued beforehand. The unlisted cases queue no step.
        ShellDriver::TModalScript script;
        if (listed)
            script.Then(QStringLiteral("TfmRecLocDlg"), [&](QWidget *W) {
                // The values are copied out while the viewer exists and compared after it has
                // closed; rejecting it lets the click return.
                auto *r = qobject_cast<TfmRecLocDlg *>(W);
                rows = r->ListView1->topLevelItemCount();
                memo = r->Memo1->toPlainText();
                r->reject();
            });
        dlg.EditRecordLocator->setText(typed);
        // Puts the focus on the button first. Otherwise the edit could still hold it from before,
        // and the final check would not show that the handler moved it there.
        dlg.BtnRecLoc->setFocus();
        dlg.BtnRecLoc->click();
        // Checks that the queued step ran. Without it, a viewer that never opened would show up
        // only as a row count of -1.
        QVERIFY2(script.Done(), "the record viewer did not open");
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('|')));
        // Finding no record is not treated as an error: the unlisted cases must come back without
        // a message, with only the focus moved.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        if (listed) {
            QCOMPARE(rows, 1);
            QCOMPARE(memo, QStringLiteral("SOURCE TEXT"));
        } else {
            // QCOMPARE wants both sides of the same type, hence the cast of the edit to QWidget.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.EditRecordLocator));
        }
    }

    // Each button of the option dialog is its own answer; closing it is Abort.
    void optionDialog_data()
    {
        // Holds the object name by which findChild finds the button; an empty name stands for
        // closing the window without pressing a button.
        QTest::addColumn<QString>("button");
        QTest::addColumn<TIntfPrompter::TErrPromptAnswer>("answer");
        QTest::newRow("modify") << "BtnModify" << TIntfPrompter::epModify;
        QTest::newRow("ignore") << "BtnIgnore" << TIntfPrompter::epIgnore;
        QTest::newRow("ignore all") << "BtnIgnoreAll" << TIntfPrompter::epIgnoreAll;
        QTest::newRow("abort") << "BtnAbort" << TIntfPrompter::epAbort;
        QTest::newRow("closed") << QString() << TIntfPrompter::epAbort;
    }
    void optionDialog()
    {
        QFETCH(QString, button);
        QFETCH(TIntfPrompter::TErrPromptAnswer, answer);
        TErrPromptDlg dlg;
        QString shown;
        // Ask blocks until the dialog is closed, so the answer is scheduled first: a zero timer
        // fires as soon as the dialog's event loop runs. The label is read there too, while the
        // question is on screen.
        QTimer::singleShot(0, &dlg, [&] {
            shown = dlg.StaticText1->text();
            // Ask is called with false as its second argument, and with that the button for
            // viewing the source must be disabled.
            QVERIFY(!dlg.BtnViewSource->isEnabled());
            if (button.isEmpty())
                dlg.reject();
            else
                dlg.findChild<QPushButton *>(button)->click();
        });
        QCOMPARE(dlg.Ask(QStringLiteral("Invalid Branch Number: 7"), false), answer);
        QCOMPARE(shown, QStringLiteral("Invalid Branch Number: 7"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Option"));
    }

    // Number 0 draws the branch's next number; a number the branch already
    // used for the type is refused, the same number of another branch taken.
    void invoiceNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Each row differs from the duplicate case in one respect: 777 in branch 3 as a sale
            // is refused, while the same number in branch 1, or in branch 3 as a refund, is
            // accepted. The uniqueness is therefore per branch and per type.
            QTest::newRow(n + " 0 proposes the next") << e << qint64(0) << qint64(3) << "S" << QString();
            QTest::newRow(n + " duplicate") << e << qint64(777) << qint64(3) << "S"
                                            << "Duplicate Invoice Number: 777";
            QTest::newRow(n + " same number, other branch") << e << qint64(777) << qint64(1) << "S" << QString();
            QTest::newRow(n + " same number, refund") << e << qint64(777) << qint64(3) << "R" << QString();
            QTest::newRow(n + " no branch") << e << qint64(5) << qint64(-1) << "S" << "Missing Branch Number";
        }
    }
    void invoiceNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, number);
        QFETCH(qint64, branch);
        QFETCH(QString, type);
        QFETCH(QString, error);
        TSetupSession s(m_dbs(engine), 1);
        TSelInvNumber dlg(nullptr, s.Connection.get());
        QStringList errors;
        // Replacing the callback collects the text and keeps a message box from stopping the run.
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.InvType = type;
        dlg.EditInvoiceNo->SetValue(number);
        dlg.EditBranch->SetBranchNo(branch);
        // The counter is read from the database before OK rather than assumed to be 500, so the
        // check holds whatever has been drawn before.
        const qint64 next = m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where "
                                                               "BranchNo=3")).toLongLong();
        dlg.BtnOKClick();
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        // A QDialog that was never closed has the result 0, which is Rejected. A refused OK
        // therefore shows here as Rejected although the dialog is still open.
        QCOMPARE(dlg.result(), error.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (number == 0) {
            // The branch's number, shown, and drawn from the branch.
            QVERIFY(dlg.EditInvoiceNo->Value() > 0);
            // The number shown may differ by one from the counter read before, but the counter
            // must move by exactly one. Starting from 500, a shown number of 499 to 501 passes,
            // and the branch must then hold 501.
            QVERIFY(qAbs(dlg.EditInvoiceNo->Value() - next) <= 1);
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where BranchNo=3"))
                         .toLongLong(),
                     next + 1);
        }
    }

    // The leisure type writes the record's name as last name first; the
    // corporate type gives the name back as the record had it.
    void clientName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leisure");
        // The last word becomes the last name and all words before it the first name: JOHN Q SMITH
        // gives SMITH, a slash, then JOHN Q.
        QTest::newRow("first, middle, last") << "JOHN Q SMITH" << "SMITH/JOHN Q";
        QTest::newRow("already last first") << "SMITH/JOHN" << "SMITH/JOHN";
        // A single word is taken as the last name and still gets its slash, so the text stays in
        // last/first form with an empty first name.
        QTest::newRow("one word") << "SMITH" << "SMITH/";
        // Outer blanks are dropped and the double blank between the words does not become part of
        // either name.
        QTest::newRow("blanks around") << "  JOHN  SMITH " << "SMITH/JOHN";
    }
    void clientName()
    {
        QFETCH(QString, name);
        QFETCH(QString, leisure);
        // The static function is checked by itself first, so a failure there can be told from one
        // in the dialog's handling of the type.
        QCOMPARE(TSelClientDlg::IndividualName(name), leisure);
        TSelClientDlg dlg;
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        // FullName carries the record's name beside the edit, whose text the leisure type is about
        // to rewrite.
        dlg.FullName = name;
        dlg.EditClient->setText(name);
        // Type 0 is the leisure one: it rewrites the text and narrows the edit to individual
        // profiles. Type 1 below is the corporate one.
        dlg.SetProfileType(0);
        QCOMPARE(dlg.EditClient->text(), leisure);
        QCOMPARE(dlg.EditClient->ProfileTypes, int(prIndividual));
        dlg.SetProfileType(1);
        // Compared with the name exactly as given, so the blanks around the last row's name have
        // to return too.
        QCOMPARE(dlg.EditClient->text(), name);
        // A typed name that is no profile does not close the dialog.
        dlg.BtnOKClick();
        // The unknown name is refused without a message through ShowError, whereas the empty one
        // below is refused with one. The same dialog serves both, since a refused OK leaves it
        // open.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(errors, QStringList());
        dlg.EditClient->setText(QString());
        dlg.BtnOKClick();
        QCOMPARE(errors, QStringList{QStringLiteral("Client Name Is Missing.")});
    }

    // The invoice list's itinerary and fare columns.
    void invoiceListColumns_data()
    {
        QTest::addColumn<QString>("itinerary");
        QTest::addColumn<QString>("shown");
        // Cities are cut off in groups of three letters and joined by slashes: nine letters give
        // three groups.
        QTest::newRow("three cities") << "ATLDFWLAX" << "ATL/DFW/LAX";
        // Seven letters make 3 + 3 + 1, and the remainder is shown as it is rather than dropped.
        QTest::newRow("a short last group") << "ATLDFWL" << "ATL/DFW/L";
        QTest::newRow("one city") << "ATL" << "ATL";
        QTest::newRow("none") << "" << "";
    }
    void invoiceListColumns()
    {
        QFETCH(QString, itinerary);
        QFETCH(QString, shown);
        QCOMPARE(TrmInterfaceInvoiceList::ItineraryText(itinerary), shown);
    }

    // Fixes the order in which the fare column picks its amount. Amounts are whole hundredths, so
    // 108000 reads 1,080.00. The rows go from a plain total, through a face value and a refund of
    // taxes alone, to a fare in another currency.
    void invoiceListFare_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("face");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("tax1");
        QTest::addColumn<qint64>("tax2");
        QTest::addColumn<qint64>("gst");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<qint64>("foreign");
        QTest::addColumn<QString>("shown");
        // The parts add up to the total here, 100000 + 5000 + 3000 = 108000, so this row shows the
        // format and that nothing is counted twice.
        QTest::newRow("total") << qint64(108000) << qint64(0) << qint64(100000) << qint64(5000) << qint64(3000)
                               << qint64(0) << "" << qint64(0) << "1,080.00";
        // Both amounts are present and differ, which shows that the face value of 120000 wins over
        // the total of 108000.
        QTest::newRow("face value first") << qint64(108000) << qint64(120000) << qint64(0) << qint64(0) << qint64(0)
                                          << qint64(0) << "" << qint64(0) << "1,200.00";
        // With no face value, total or base, the taxes and the GST are added: -500 - 300 - 40 =
        // -840, shown as -8.40. The sign is kept.
        QTest::newRow("tax-only refund") << qint64(0) << qint64(0) << qint64(0) << qint64(-500) << qint64(-300)
                                         << qint64(-40) << "" << qint64(0) << "-8.40";
        QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << ""
                                 << qint64(0) << "0.00";
        // All home amounts are zero, so the foreign fare is shown with its currency code in front:
        // 16500 becomes EUR 165.00.
        QTest::newRow("foreign") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "EUR"
                                 << qint64(16500) << "EUR 165.00";
        // The test passes USD as the home currency, so a foreign fare marked USD is ignored and
        // the zero amount is shown instead of 165.00.
        QTest::newRow("home currency is no foreign fare")
            << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "USD" << qint64(16500)
            << "0.00";
    }
    void invoiceListFare()
    {
        TrmInterfaceInvoiceList::TFare f;
        QFETCH(qint64, total);
        QFETCH(qint64, face);
        QFETCH(qint64, base);
        QFETCH(qint64, tax1);
        QFETCH(qint64, tax2);
        QFETCH(qint64, gst);
        QFETCH(QString, currency);
        QFETCH(qint64, foreign);
        QFETCH(QString, shown);
        f.TotalFare = total;
        f.FaceValue = face;
        f.BaseFare = base;
        f.Tax[0] = tax1;
        f.Tax[1] = tax2;
        f.ClientGST = gst;
        f.CurrencyCode = currency;
        f.ForeignFare = foreign;
        QCOMPARE(TrmInterfaceInvoiceList::FareText(f, QStringLiteral("USD")), shown);
    }

    // Vendor and agent: a name is needed, and a typed name that is no
    // profile does not close the dialog.
    void profileSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("missing");
        // The kind travels as an int, which QtTest can store without a metatype for the enum.
        QTest::newRow("vendor") << int(TSelProfileDlg::pkVendor) << "Select Vendor" << "Vendor Name Is Missing.";
        QTest::newRow("agent") << int(TSelProfileDlg::pkAgent) << "Select Agent ID" << "Agent Name Is Missing.";
    }
    void profileSelection()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, missing);
        // Both selections are tested through their common base, so the checks below are written
        // once; only the caption and the message for a missing name differ.
        std::unique_ptr<TSelProfileDlg> made;
        if (kind == TSelProfileDlg::pkVendor)
            made = std::make_unique<TSelVendorDlg>();
        else
            made = std::make_unique<TSelAgentDlg>();
        TSelProfileDlg &dlg = *made;
        QCOMPARE(dlg.windowTitle(), caption);
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.BtnOKClick();
        QCOMPARE(errors, QStringList{missing});
        dlg.EditProfile->setText(QStringLiteral("NO SUCH PROFILE"));
        dlg.BtnOKClick();
        // The count is still one: an unknown name adds no message to the one given for the empty
        // edit.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // A new client from the selection: a leisure name split at the slash
    // into last and first name with a traveler of both, a corporate name
    // whole; the record's address, phone, fax and e-mail, and the primary
    // agent found by its ID. Saved, it is the choice.
    void newClient_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("travelers");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " leisure") << e << 0 << "SMITH/JOHN" << "I|SMITH|JOHN" << "SMITH|JOHN";
            QTest::newRow(n + " corporate") << e << 1 << "Acme Travel" << "C||" << "";
        }
    }
    void newClient()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, profile);
        QFETCH(QString, travelers);
        // Declared before the dialog, so the dialog is destroyed while the connection and the
        // lookups still exist.
        TProfileSession session(m_dbs(engine));
        TSelClientDlg dlg;
        dlg.ShowError = [&](const QString &T) { m_shown << T; };
        dlg.FullName = text;
        dlg.EditClient->setText(text);
        // Called after the text is set, because choosing the type may rewrite that text. A name
        // already in last/first form stays as it is, so the stored name can be compared with the
        // typed one.
        dlg.SetProfileType(type);
        dlg.EditAddress1->setText(QStringLiteral("1 Main St"));
        dlg.EditAddress2->setText(QStringLiteral("Suite 5"));
        dlg.SetCityStateZip(QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62701"));
        // Typed in lower case on purpose: the stored ID is expected as CLI77.
        dlg.EditInterfaceId->setText(QStringLiteral("cli77"));
        dlg.EditPhone->setText(QStringLiteral("2175551234"));
        dlg.EditFax->setText(QStringLiteral("2175554321"));
        dlg.EditEmail->setText(QStringLiteral("john@example.com"));
        // AA is the interface ID of the seeded agent, so the new profile must link to number 300.
        dlg.EditAgentId->setText(QStringLiteral("AA"));
        bool plain = false;
        // Looks at the profile window before it is saved. The runner does not show the window, so
        // isVisible would be false for any control; isHidden tells whether the control itself was
        // hidden.
        dlg.RunProfileForm = SaveForm([&](TProfileForm1 &F) {
            plain = F.InterfaceProcessing() && F.CheckBoxContinue->isHidden() && F.BtnReminders->isHidden();
        });
        // Emitting the edit's signal stands for choosing to create a new client there. Form, save
        // and closing of the dialog all happen within this call, so the results can be read right
        // after it.
        emit dlg.EditClient->OnCreateNew(dlg.EditClient);
        QCOMPARE(m_shown, QStringList());
        // Also proves that the runner was called at all, since plain starts as false.
        QVERIFY(plain);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const qint64 no = dlg.EditClient->ProfileNo();
        // The choice must be a newly made profile, not one that was there before, such as vendor
        // 200 or agent 300.
        QVERIFY(no > 0 && no != 100 && no != 200 && no != 201 && no != 300);
        QCOMPARE(dlg.ChosenProfileType(), profile.left(1));
        // A null joined to text gives null in SQL, so the names are coalesced; otherwise the
        // corporate row would lose its type code as well.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select ProfileType_LinkCode || '|' || coalesce(LastName, '') || '|' || "
                                      "coalesce(FirstName, '') from Profile where ProfileNo=:n"),
                       no),
                 profile);
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=:n"), no), text);
        QCOMPARE(Texts(engine,
                       QStringLiteral("select InterfaceID || '|' || PrimaryAgent_LinkNo from Profile where "
                                      "ProfileNo=:n"),
                       no),
                 QStringLiteral("CLI77|300"));
        QCOMPARE(Texts(engine,
                       QStringLiteral("select p.LastName || '|' || p.FirstName from ProfilePassenger pp join "
                                      "Passenger p on p.PassengerNo=pp.Passenger_LinkNo where pp.Profile_LinkNo=:n"),
                       no),
                 travelers);
        QCOMPARE(Texts(engine,
                       QStringLiteral("select Address1 || '|' || Address2 || '|' || City || '|' || State || '|' || "
                                      "Zip from Address where Profile_LinkNo=:n"),
                       no),
                 QStringLiteral("1 Main St|Suite 5|Springfield|IL|62701"));
        // Counts just what belongs to the profile itself; entries tied to a passenger are left
        // out. Phone, fax and e-mail give one entry each, and every one is primary for its kind.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select CommType_LinkNo || ':' || IsPrimary from Communication where "
                                      "Profile_LinkNo=:n and Passenger_LinkNo is null order by CommType_LinkNo"),
                       no),
                 QStringLiteral("1:Y,2:Y,3:Y"));
        QCOMPARE(Texts(engine,
                       QStringLiteral("select CommValue from Communication where Profile_LinkNo=:n and "
                                      "CommType_LinkNo=3"),
                       no),
                 QStringLiteral("john@example.com"));
    }

    // A profile window closed without saving makes nothing: the text is
    // put back and the dialog stays open.
    void newProfileNotSaved_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("kind");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *kind : {"client", "vendor", "agent"})
                QTest::newRow(TestDatabases::EngineName(e).toLatin1() + ' ' + kind) << e << QString::fromLatin1(kind);
    }
    void newProfileNotSaved()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, kind);
        TProfileSession session(m_dbs(engine));
        // Other tests leave their profiles in the database, so the count is taken before and
        // compared after instead of being written as a number.
        const QString before = m_dbs.Texts(engine, QStringLiteral("select count(*) from Profile"));
        const QString typed = QStringLiteral("NOBODY/KNOWN");
        // Returning false is what a profile window closed without saving reports.
        auto cancel = [](TProfileForm1 &) { return false; };
        QDialog *dlg = nullptr;
        TVKProfileEdit *edit = nullptr;
        TSelClientDlg client;
        TSelVendorDlg vendor;
        TSelAgentDlg agent;
        if (kind == QLatin1String("client")) {
            dlg = &client;
            edit = client.EditClient;
            client.RunProfileForm = cancel;
        } else {
            // Both branches of the choice must have one type, so the vendor is cast to the common
            // base and the agent converts to it.
            TSelProfileDlg &d = kind == QLatin1String("vendor") ? static_cast<TSelProfileDlg &>(vendor) : agent;
            dlg = &d;
            edit = d.EditProfile;
            d.RunProfileForm = cancel;
        }
        edit->setText(typed);
        emit edit->OnCreateNew(edit);
        QCOMPARE(m_shown, QStringList());
        // The create-new step may change the edit while the form is open; after the cancel, the
        // person must find the typed text again and be able to go on from it.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Profile")), before);
    }

    // Showing the vendor selection: the airline caption and number, and
    // the state and zip criteria each with a check box that is only
    // offered with a value and clears its criterion when turned off.
    void vendorPrepare_data()
    {
        QTest::addColumn<QString>("airline");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("caption");
        // The blanks around the state show that it is trimmed, both as the criterion and for
        // deciding whether its check box is offered.
        QTest::newRow("address") << "" << " CA " << "94105" << "Select Vendor";
        QTest::newRow("no zip") << "" << "CA" << "" << "Select Vendor";
        QTest::newRow("airline") << "016" << "" << "" << "Select Airline Vendor";
    }
    void vendorPrepare()
    {
        QFETCH(QString, airline);
        QFETCH(QString, state);
        QFETCH(QString, zip);
        QFETCH(QString, caption);
        TSelVendorDlg dlg;
        dlg.EditAirlineNo->setText(airline);
        dlg.SetCityStateZip(QStringLiteral("San Francisco"), state, zip);
        // Prepare reads the edits to choose the caption, the visible controls and the criteria, so
        // it comes after they are filled.
        dlg.Prepare();
        QCOMPARE(dlg.windowTitle(), caption);
        // The dialog is not shown in this test, so isHidden is asked; isVisible would be false in
        // every row.
        QCOMPARE(dlg.EditAirlineNo->isHidden(), airline.isEmpty());
        QVERIFY(dlg.EditAddress1->isReadOnly() && dlg.EditCityStateZip->isReadOnly() && dlg.EditFax->isReadOnly());
        QCOMPARE(dlg.ComboTravelCategory->count(), 10);
        QCOMPARE(dlg.ComboTravelCategory->itemText(8), QStringLiteral("Serv Fee"));
        QCOMPARE(dlg.CheckMatchState->isEnabled(), !state.trimmed().isEmpty());
        QCOMPARE(dlg.CheckMatchZip->isEnabled(), !zip.isEmpty());
        QCOMPARE(dlg.EditProfile->MatchState, state.trimmed());
        QCOMPARE(dlg.EditProfile->MatchZip, zip);
        dlg.CheckMatchState->setChecked(false);
        // setChecked does not emit clicked, so the click handler is called by hand after each
        // change of a box.
        dlg.CheckMatchStateClick();
        dlg.CheckMatchZip->setChecked(false);
        dlg.CheckMatchZipClick();
        QCOMPARE(dlg.EditProfile->MatchState, QString());
        QCOMPARE(dlg.EditProfile->MatchZip, QString());
        // Turning the box on again must bring the state back, so clearing the criterion may not
        // lose the record's own value.
        dlg.CheckMatchState->setChecked(true);
        dlg.CheckMatchStateClick();
        QCOMPARE(dlg.EditProfile->MatchState, state.trimmed());
    }

    // A new vendor from the selection: from the record's address, phone,
    // fax and travel category, or from the airline's own profile.
    void newVendor_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("airline");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("comms");
        QTest::addColumn<QString>("categories");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The category is the position in the combo box, and the stored number is one higher
            // in these rows: position 1 is stored as 2, position 0 as 1.
            QTest::newRow(n + " from the record") << e << "" << "HX1" << 1 << "Harbor Inn|HX1|1 Pier Rd|Sausalito"
                                                  << "1,2" << "2";
            // Carries the same airline number as the next row, but the ID ZZ belongs to no seeded
            // airline, so name, address, phone and fax come from the record.
            QTest::newRow(n + " airline not listed") << e << "016" << "ZZ" << 0 << "Harbor Inn|ZZ|1 Pier Rd|Sausalito"
                                                     << "1,2" << "1";
            // The ID UA matches the seeded airline: its name and address replace the typed Harbor
            // Inn, just the one phone entry is stored although the dialog has a fax, and no travel
            // category is written.
            QTest::newRow(n + " airline profile") << e << "016" << "UA" << 0
                                                  << "United Airlines|UA|77 W Wacker|Chicago" << "2" << "";
        }
    }
    void newVendor()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, airline);
        QFETCH(QString, id);
        QFETCH(int, category);
        QFETCH(QString, profile);
        QFETCH(QString, comms);
        QFETCH(QString, categories);
        TProfileSession session(m_dbs(engine));
        TSelVendorDlg dlg;
        dlg.EditProfile->setText(QStringLiteral("Harbor Inn"));
        dlg.EditInterfaceId->setText(id);
        dlg.EditAirlineNo->setText(airline);
        dlg.EditAddress1->setText(QStringLiteral("1 Pier Rd"));
        dlg.SetCityStateZip(QStringLiteral("Sausalito"), QStringLiteral("CA"), QStringLiteral("94965"));
        dlg.EditPhone->setText(QStringLiteral("4155551234"));
        dlg.EditFax->setText(QStringLiteral("4155554321"));
        dlg.ComboTravelCategory->setCurrentIndex(category);
        // Everything the record supplies is set before this call, as Prepare derives the airline
        // mode and the matching criteria from it.
        dlg.Prepare();
        dlg.RunProfileForm = SaveForm();
        dlg.BtnNew->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const qint64 no = dlg.EditProfile->ProfileNo();
        QVERIFY(no > 0 && no != 100 && no != 200 && no != 201 && no != 300);
        // The join and the type condition belong to the check: a profile without an address, or
        // one that is not of type V, would give an empty text.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select p.Name || '|' || p.InterfaceID || '|' || a.Address1 || '|' || a.City "
                                      "from Profile p join Address a on a.Profile_LinkNo=p.ProfileNo where "
                                      "p.ProfileNo=:n and p.ProfileType_LinkCode='V'"),
                       no),
                 profile);
        QCOMPARE(Texts(engine,
                       QStringLiteral("select CommType_LinkNo from Communication where Profile_LinkNo=:n order by "
                                      "CommType_LinkNo"),
                       no),
                 comms);
        QCOMPARE(Texts(engine,
                       QStringLiteral("select TravelCategory_LinkNo from ProfileTrvlCat where Profile_LinkNo=:n"), no),
                 categories);
        // The number is typed as 016 and stored as 16, for the listed airline as well as the
        // unlisted one.
        if (!airline.isEmpty())
            QCOMPARE(Texts(engine, QStringLiteral("select AirlineNo from Profile where ProfileNo=:n"), no),
                     QStringLiteral("16"));
        // A new vendor has no rate of its own: the record's stays.
        QCOMPARE(dlg.CmRate, -1);
    }

    // A vendor chosen by OK brings its commission rate; a double click on
    // the chosen vendor opens its profile.
    void vendorChosen_data() { EngineRows(); }
    void vendorChosen()
    {
        QFETCH(TSqlEngine, engine);
        TProfileSession session(m_dbs(engine));
        TSelVendorDlg dlg;
        QList<qint64> opened;
        // Replaced so that the profile is not really opened; the list also shows that it was asked
        // for exactly once.
        dlg.OpenProfile = [&](qint64 No) { opened << No; };
        dlg.EditProfile->SetProfileNo(200);
        emit dlg.EditProfile->OnDblClick(dlg.EditProfile);
        QCOMPARE(opened, QList<qint64>{200});
        dlg.BtnOKClick();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // 1250 is the Rate1 that initTestCase put on profile 200. A newly made vendor leaves the
        // value at -1, as newVendor checks.
        QCOMPARE(dlg.CmRate, 1250);
    }

    // A new agent takes the searched text as name and interface ID.
    void newAgent_data() { EngineRows(); }
    void newAgent()
    {
        QFETCH(TSqlEngine, engine);
        TProfileSession session(m_dbs(engine));
        TSelAgentDlg dlg;
        // The name keeps its case while the interface ID is stored in capitals: jdoe gives the
        // name jdoe and the ID JDOE.
        dlg.EditProfile->setText(QStringLiteral("jdoe"));
        dlg.RunProfileForm = SaveForm();
        emit dlg.EditProfile->OnCreateNew(dlg.EditProfile);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Texts(engine,
                       QStringLiteral("select ProfileType_LinkCode || '|' || Name || '|' || InterfaceID from Profile "
                                      "where ProfileNo=:n"),
                       dlg.EditProfile->ProfileNo()),
                 QStringLiteral("A|jdoe|JDOE"));
    }

    // A hotel the record marks as one to create is made without a window,
    // with its phone and fax as the primary ones of their kinds and its
    // travel category unless it is Other.
    void hotelVendorMade_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fax");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("comms");
        QTest::addColumn<QString>("categories");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Each entry is a kind and its primary mark. Compared with the next row, which has no
            // fax and keeps only 2:Y, kind 1 is the fax and kind 2 the phone.
            QTest::newRow(n + " hotel") << e << "SEABRZ" << "8315554321" << int(TC_Hotel) << "1:Y,2:Y" << "2";
            // An empty fax makes no entry, and the category Other makes no row in ProfileTrvlCat.
            QTest::newRow(n + " other, no fax") << e << "SEAOTH" << "" << int(TC_Other) << "2:Y" << "";
        }
    }
    void hotelVendorMade()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, id);
        QFETCH(QString, fax);
        QFETCH(int, category);
        QFETCH(QString, comms);
        QFETCH(QString, categories);
        TConverterSession s(m_dbs(engine));
        s.Session.Database->KDVUserPermissions().ProfilePermissions = 1;
        TIntfConverterLink link(*s.Converter);
        // The link makes the profile directly and returns its number, so there is no runner to
        // replace here; that number is what the queries below look up.
        const qint64 no = link.CreateHotelVendor(QStringLiteral("Sea Breeze"), QStringLiteral("2 Beach Rd"), QString(),
                                                 QStringLiteral("Carmel"), QStringLiteral("CA"),
                                                 QStringLiteral("93921"), id, QStringLiteral(" 8315551234 "), fax,
                                                 TrvlCategories(category));
        QVERIFY(no > 0);
        QCOMPARE(Texts(engine,
                       QStringLiteral("select CommType_LinkNo || ':' || IsPrimary from Communication where "
                                      "Profile_LinkNo=:n order by CommType_LinkNo"),
                       no),
                 comms);
        QCOMPARE(Texts(engine,
                       QStringLiteral("select TravelCategory_LinkNo from ProfileTrvlCat where Profile_LinkNo=:n"), no),
                 categories);
    }

    // Branch number -1 stands for none. The refusal leaves the dialog usable: the same dialog is
    // then given branch 3 and closes with it, which also shows that no earlier error sticks.
    void branchMissing()
    {
        TSelBranch dlg;
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.EditBranch->SetBranchNo(-1);
        dlg.BtnOKClick();
        QCOMPARE(errors, QStringList{QStringLiteral("Branch Number Is Missing.")});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        dlg.EditBranch->SetBranchNo(3);
        dlg.BtnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.BranchNo, 3);
    }

    // With no ARC numbers to choose from, the dialog says where they are
    // set, and a branch alone is taken.
    void branchWithoutARCNumbers_data()
    {
        // Gives the lookup list of ARC numbers, empty or with one entry. In both rows a branch
        // without an ARC number must be accepted; only the hint differs.
        QTest::addColumn<QStringList>("arcNumbers");
        QTest::addColumn<bool>("hint");
        QTest::newRow("none set") << QStringList() << true;
        QTest::newRow("one set") << QStringList{QStringLiteral("12345678\tMain")} << false;
    }
    void branchWithoutARCNumbers()
    {
        QFETCH(QStringList, arcNumbers);
        QFETCH(bool, hint);
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        const QStringList saved = l.ARCNoList;
        // The list belongs to a singleton shared by the whole run, and a failing check returns
        // early, so a guard puts the old list back.
        auto restore = qScopeGuard([&] { l.ARCNoList = saved; });
        l.ARCNoList = arcNumbers;
        TSelBranch dlg;
        dlg.BranchNo = -1;
        // Starts at 0 so that the -1 expected at the end must have been written by the OK handler.
        dlg.ARCNo = 0;
        // The window has to be shown, because isVisible below is false for a label in a window
        // that is not.
        dlg.show();
        QCOMPARE(dlg.LblNoARCNo->isVisible(), hint);
        // Checked in both rows, so the text is set whether or not the label is visible.
        QVERIFY(dlg.LblNoARCNo->text().contains(QStringLiteral("Utilities > Setup > Branches")));
        dlg.EditBranch->SetBranchNo(3);
        dlg.BtnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.BranchNo, 3);
        // A blank ARC number: the record has none.
        QCOMPARE(dlg.ARCNo, -1);
    }

    // The end-of-period date itself is closed.
    void closedPeriod_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("taken");
        // The three dates lie around the period end of 31 May 2026 set in the test: 30 and 31 May
        // are refused, 1 June is the first one taken.
        QTest::newRow("day before") << QDate(2026, 5, 30) << false;
        QTest::newRow("end-of-period date") << QDate(2026, 5, 31) << false;
        QTest::newRow("day after") << QDate(2026, 6, 1) << true;
    }
    void closedPeriod()
    {
        QFETCH(QDate, date);
        QFETCH(bool, taken);
        // The period end is put into the session values by hand, so the test needs neither a
        // session nor a database.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 5, 31);
        TSelDateForm dlg;
        QStringList shown;
        dlg.ShowInformation = [&](const QString &T) { shown << T; };
        dlg.EditIssueDate->SetValue(date);
        dlg.BtnOKClick();
        QCOMPARE(dlg.result(), taken ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // A refusal must name its reason exactly once, and an accepted date must pass without a
        // message.
        QCOMPARE(shown, taken ? QStringList() : QStringList{QStringLiteral("Issue Date Is In A Closed Period")});
        TSessionValues::Current().CachedEOPDate = QDate();
    }
};

// The tests need widgets, so the macro supplies a QApplication. The class with Q_OBJECT is defined
// in this source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(tst_InterfaceDialogs)
#include "tst_InterfaceDialogs.moc"
