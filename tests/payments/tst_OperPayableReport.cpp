/*
 * Drives the report dialog the way a user or calling code would and checks the rows, printed text,
 * merge file and error messages that result. The databases are filled once per engine at the
 * start, and the tests only read them, so a test that changed a row would disturb those after it.
 * A typical test opens a session, makes it the process-wide connection through Dialog, sets
 * criteria on the controls, and then either calls Run to look at the data or GenerateReport for
 * the whole path. The connection is cleared again before the session goes out of scope.
 */
#include "../setup/SetupFixture.h"
#include "PreviewPdf.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "payments/reports/TDMLocalOperPayable.h"
#include "payments/reports/TfmOperPayableDlg.h"
#include "payments/reports/TrmOperPayable.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The operating payables report through its dialog on each engine: the
// criteria (a caller's list deciding alone, status ticks, code typed in any
// case, payee, remarks, group), recurring templates dated today, the printed
// report with and without entry lines against golden text and the PDF, and
// the mail-merge file byte for byte. A second agency's payables never show.
class tst_OperPayableReport : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Most tests open their session under the first agency and expect nothing of the second. The
    // payee test works the other way round and signs in under the second.
    static constexpr int Agency = 631;
    static constexpr int OtherAgency = 632;

    // Called once per engine after the databases are created. It inserts without deleting first,
    // so a second call on the same database would add the same numbers again. Agencies, profiles
    // and accounts come first, then the payment and entry, and last the payables that refer to
    // them.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        for (int a : {Agency, OtherAgency})
            exec(QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Payables')"), {{"A", a}});
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (6340, :A, "
                            "'Landlord', 'O')"),
             {{"A", Agency}});
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (6341, :A, "
                            "'Window Cleaner', 'O')"),
             {{"A", Agency}});
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (6349, :A, "
                            "'Elsewhere', 'O')"),
             {{"A", OtherAgency}});
        // A payee whose number needs more than 32 bits.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values "
                            "(6000000349, :A, 'Far Landlord', 'O')"),
             {{"A", OtherAgency}});
        // Only the first agency gets accounts, since the payables of the second have no entry.
        for (auto [no, name] : {std::pair{2100, "Operating Payable"}, std::pair{6000, "Rent"}})
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values "
                                "(:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", no}, {"A", Agency}, {"N", QString::fromLatin1(name)}});
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, "
                            "Amount, EquivAmount, ConvRate, AppExCr, PaymentDate, CheckNo) values (6377, :A, 2, 2, 6340, "
                            "-2000, -2000, 10000, 0, :D, 1234)"),
             {{"A", Agency}, {"D", QDate(2026, 5, 20)}});
        exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostedByBranch) values "
                            "(6360, :A, 1, :D, 'N')"),
             {{"A", Agency}, {"D", QDate(2026, 6, 1)}});
        // The debit and the credit are both 10000, so the entry balances and equals the amount of
        // payable 6301. The line with index 2 is stored first, so a printout in index order cannot
        // come from insertion order.
        const struct
        {
            int No, Index, GL, Branch;
            qint64 Debit, Credit;
            const char *Remarks;
        } lines[] = {{6362, 2, 6000, 1, 10000, 0, "Office rent"}, {6361, 1, 2100, 0, 0, 10000, "June"}};
        for (const auto &l : lines)
            exec(QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, "
                                "IndexNo, GL_LinkNo, DebitAmount, CreditAmount, Remarks) values (:N, :N, :A, :B, 6360, :I, "
                                ":G, :D, :C, :R)"),
                 {{"N", l.No}, {"A", Agency}, {"B", l.Branch}, {"I", l.Index}, {"G", l.GL}, {"D", l.Debit},
                  {"C", l.Credit}, {"R", QString::fromLatin1(l.Remarks)}});
        // Payment and JE are variants so that an empty one can mean null. Profile is a plain int,
        // too small for 6000000349, so 0 stands for that payee and is swapped when the row is
        // bound. The group is written both "SERVICES" and "Services" to give the test on letter
        // case something to tell apart.
        const struct
        {
            int No, Agency, Status;
            const char *Code;
            int Profile;
            QVariant Payment, JE;
            qint64 Amount;
            const char *Remarks, *Group, *RecurCreate, *RecurPayable;
            QDate Created, Payable;
        } payables[] = {
            {6301, Agency, 1, "RENT", 6340, {}, 6360, 10000, "June rent", "OFFICE", "", "", QDate(2026, 6, 1),
             QDate(2026, 6, 10)},
            {6302, Agency, 2, "", 6340, 6377, {}, 2000, "May rent", "OFFICE", "", "", QDate(2026, 5, 1),
             QDate(2026, 5, 10)},
            {6303, Agency, 3, "MONTHLY", 6341, {}, {}, 7500, "Cleaning", "SERVICES", "=", "=+10", QDate(2026, 1, 1),
             QDate(2026, 1, 2)},
            {6304, Agency, 1, "CLEAN", 6341, {}, {}, 5000, "Windows", "Services", "", "", QDate(2026, 6, 5),
             QDate(2026, 6, 20)},
            {6309, OtherAgency, 1, "RENT", 6349, {}, {}, 100, "Other agency", "OFFICE", "", "", QDate(2026, 6, 1),
             QDate(2026, 6, 10)},
            {6310, OtherAgency, 1, "LEASE", 0, {}, {}, 300, "Far lease", "OFFICE", "", "", QDate(2026, 6, 2),
             QDate(2026, 6, 12)},
        };
        // A missing payment or entry is bound as a null that still carries the 64-bit integer
        // type, not as a variant with no type at all. Profile 0, used by payable 6310 alone,
        // becomes 6000000349 here.
        for (const auto &p : payables)
            exec(QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, Profile_LinkNo, "
                                "Payment_LinkNo, JERecord_LinkNo, Amount, Remarks, PayableGroup, RecurCreationDate, "
                                "RecurPayableDate, CreationDate, PayableDate) values (:P, :A, :S, :C, :F, :Y, :J, :M, :R, "
                                ":G, :RC, :RP, :D1, :D2)"),
                 {{"P", p.No}, {"A", p.Agency}, {"S", p.Status}, {"C", QString::fromLatin1(p.Code)},
                  {"F", p.Profile ? qint64(p.Profile) : qint64(6000000349)},
                  {"Y", p.Payment.isValid() ? p.Payment : QVariant(QMetaType::fromType<qint64>())},
                  {"J", p.JE.isValid() ? p.JE : QVariant(QMetaType::fromType<qint64>())}, {"M", p.Amount},
                  {"R", QString::fromLatin1(p.Remarks)}, {"G", QString::fromLatin1(p.Group)},
                  {"RC", QString::fromLatin1(p.RecurCreate)}, {"RP", QString::fromLatin1(p.RecurPayable)},
                  {"D1", p.Created}, {"D2", p.Payable}});
    }

    // Creates the dialog by its report number, 163, and returns it as its own type, or an empty
    // pointer when the number yields another class; callers check that before use. The session
    // becomes the process-wide connection first and must outlive the dialog's work.
    std::unique_ptr<TfmOperPayableDlg> Dialog(TSetupSession &S)
    {
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(163, nullptr, false);
        auto *dlg = dynamic_cast<TfmOperPayableDlg *>(created.get());
        if (!dlg)
            return {};
        // Ownership is given up only once the cast has succeeded. On the early return above, the
        // first pointer still owns the dialog and deletes it.
        created.release();
        return std::unique_ptr<TfmOperPayableDlg>(dlg);
    }
    // Carries the dialog's criteria into the module's parameters and then fetches, in that order,
    // since the query reads what PrepareQuery set. Unlike GenerateReport, it lets an empty result
    // pass without raising "Record Not Found.", so a test can look at the rows itself.
    static void Run(TfmOperPayableDlg &D)
    {
        D.PrepareQuery();
        D.OperPayableDM().RunQuery();
    }
    // "number/status/entered" per payable, in report order.
    static QString Payables(TDMLocalOperPayable &Dm)
    {
        QStringList out;
        TClientDataSet *main = Dm.GetMainQueryDataset();
        for (main->First(); !main->Eof(); main->Next())
            out << QStringLiteral("%1/%2/%3")
                       .arg(main->FieldByName(QStringLiteral("PayableNo"))->AsLargeInt())
                       .arg(main->FieldByName(QStringLiteral("PayableStatus_LinkNo"))->AsInteger())
                       .arg(main->FieldByName(QStringLiteral("CreationDate"))->AsDateTime().date().toString(Qt::ISODate));
        // The loop leaves the module's own dataset at its end; going back to the first record lets
        // later code start from the top. No rows give an empty string.
        main->First();
        return out.join(u' ');
    }
    // Shared data for tests that vary by nothing but the engine: one row per engine, carrying its
    // name.
    void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Statuses 1 and 2 only: the templates' dates follow today and stay out of golden files.
    static void WithoutTemplates(TfmOperPayableDlg &D) { D.CheckListStatus->SetChecked(2, false); }

private slots:
    void initTestCase()
    {
        // Dates are printed through these process-wide settings, so the format is fixed before any
        // report is compared with golden text.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("operpayablereport"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The process connection is dropped before the databases are cleared, so it does not keep
        // pointing at a session on one of them.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // Each key in "set" stands for one criterion, and a key left out keeps the dialog's default.
    // The expected text has the form Payables returns, in order of date entered; an empty one
    // means that generating the report must raise an error as well.
    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("payables");
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " defaults: templates dated today, to be paid and paid")
                << e << QVariantMap{}
                << QStringLiteral("6302/2/2026-05-01 6301/1/2026-06-01 6304/1/2026-06-05 6303/3/%1").arg(today);
            QTest::newRow(n + " recurring only") << e << QVariantMap{{"status", "3"}}
                                                 << QStringLiteral("6303/3/%1").arg(today);
            QTest::newRow(n + " nothing ticked: all but templates")
                << e << QVariantMap{{"status", ""}} << "6302/2/2026-05-01 6301/1/2026-06-01 6304/1/2026-06-05";
            // Status 2 and code RENT would each rule out both 6303 and 6304, so their presence
            // shows that the list overrides the other criteria. 6309 is dropped because it belongs
            // to the other agency. The stored date of January 1 puts 6303 first.
            QTest::newRow(n + " caller's list decides alone, templates with stored dates")
                << e << QVariantMap{{"list", "6304,6303,6309"}, {"status", "2"}, {"code", "RENT"}}
                << "6303/3/2026-01-01 6304/1/2026-06-05";
            QTest::newRow(n + " code typed in lower case") << e << QVariantMap{{"type", "clean"}}
                                                           << "6304/1/2026-06-05";
            // Both 6303 and 6304 match the group; ticking only statuses 1 and 2 leaves out the
            // template, 6303.
            QTest::newRow(n + " payment group starting with, any case")
                << e << QVariantMap{{"group", "serv"}, {"status", "12"}} << "6304/1/2026-06-05";
            QTest::newRow(n + " payee") << e << QVariantMap{{"profile", 6340}} << "6302/2/2026-05-01 6301/1/2026-06-01";
            // Condition 1 asks for equal remarks; without the key the dialog stays on "Starting
            // With". Letter case is ignored here too, as "may rent" finds "May rent".
            QTest::newRow(n + " remarks equal") << e << QVariantMap{{"remarks", "may rent"}, {"cond", 1}}
                                                << "6302/2/2026-05-01";
            QTest::newRow(n + " remarks starting with, any case") << e << QVariantMap{{"remarks", "JUNE"}}
                                                                  << "6301/1/2026-06-01";
            QTest::newRow(n + " remarks matching nothing") << e << QVariantMap{{"remarks", "Taxes"}} << "";
            QTest::newRow(n + " date payable range")
                << e << QVariantMap{{"from", QDate(2026, 6, 15)}, {"to", QDate(2026, 6, 30)}, {"status", "1"}}
                << "6304/1/2026-06-05";
            // 6301 was entered on June 1, the lower bound itself, so the bound is included. 6304,
            // entered on June 5, falls one day past the upper one.
            QTest::newRow(n + " date entered range")
                << e << QVariantMap{{"enteredFrom", QDate(2026, 6, 1)}, {"enteredTo", QDate(2026, 6, 4)}, {"status", "12"}}
                << "6301/1/2026-06-01";
        }
    }
    // Sets the criteria on the dialog's controls rather than on the query parameters, so the path
    // from control to parameter is tested along with the selection.
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, payables);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // The digits name the statuses to tick: "12" ticks the first two boxes and clears the
        // third, and an empty string clears all three. That differs from leaving the key out,
        // which keeps them all ticked.
        if (set.contains("status")) {
            const QString ticks = set.value("status").toString();
            for (int i = 0; i < 3; ++i)
                dlg->CheckListStatus->SetChecked(i, ticks.contains(QChar(u'1' + i)));
        }
        if (set.contains("list"))
            for (const QString &p : set.value("list").toString().split(u','))
                dlg->PayableList << p.toLongLong();
        if (set.contains("code"))
            dlg->EditCode->setText(set.value("code").toString());
        // Real key presses are sent here instead of setting the text, because turning lower case
        // into capitals is part of what is checked: "clean" must read "CLEAN" before the query
        // runs.
        if (set.contains("type")) {
            QTest::keyClicks(dlg->EditCode, set.value("type").toString());
            QCOMPARE(dlg->EditCode->text(), set.value("type").toString().toUpper());
        }
        if (set.contains("group"))
            dlg->ComboPaymentGroup->setEditText(set.value("group").toString());
        // Declared outside the block so that the lookup module lives until the query has run, not
        // just until the button is clicked.
        std::unique_ptr<TDMLocalSelectProfile> lookup;
        if (set.contains("profile")) {
            const qint64 no = set.value("profile").toLongLong();
            // The payee edit looks its profile up through the selection module.
            lookup = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
            // This takes the place of the selection window and returns the number at once, so the
            // click needs no user. It must be set before the click.
            dlg->PickProfile = [no](const QString &) { return no; };
            dlg->BtnProfile->click();
        }
        if (set.contains("cond"))
            dlg->ComboRemarks->setCurrentIndex(set.value("cond").toInt());
        if (set.contains("remarks"))
            dlg->EditRemarks->setText(set.value("remarks").toString());
        if (set.contains("from"))
            dlg->EditPayableFrom->SetValue(set.value("from").toDate());
        if (set.contains("to"))
            dlg->EditPayableTo->SetValue(set.value("to").toDate());
        if (set.contains("enteredFrom"))
            dlg->EditCreateFrom->SetValue(set.value("enteredFrom").toDate());
        if (set.contains("enteredTo"))
            dlg->EditCreateTo->SetValue(set.value("enteredTo").toDate());
        Run(*dlg);
        QCOMPARE(Payables(dlg->OperPayableDM()), payables);
        // Run accepts an empty result, so the refusal has to be provoked separately through
        // GenerateReport.
        if (payables.isEmpty())
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        // The session is a local of this test, so the process-wide pointer to its connection has
        // to be cleared before it is destroyed.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The printed report as text (golden file) and the same figures in the PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("printJE");
        QTest::addColumn<QString>("golden");
        // The golden names do not contain the engine, so each engine has to produce the same text.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " with entries") << e << true << "OperPayable.txt";
            QTest::newRow(n + " without entries") << e << false << "OperPayableNoJE.txt";
        }
    }
    // The report is built here by hand instead of through GenerateReport, so the title, the
    // orientation and the choice of entry lines are passed to it directly. It borrows the data
    // module from the dialog, which therefore has to stay alive until the check is done.
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, printJE);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        WithoutTemplates(*dlg);
        dlg->CheckPrintJE->setChecked(printJE);
        Run(*dlg);
        // The check is given a function that builds a new report on each call, and an empty result
        // means success. Amounts are stored in hundredths: 10000, 2000 and 5000 for the three
        // payables print as 100.00, 20.00 and 50.00, which add up to 170.00. With the template's
        // 7500 the sum would be 245.00.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("payments"), golden,
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmOperPayable>();
                r->DMLocalOperPayable = &dlg->OperPayableDM();
                r->PrintJE = printJE;
                r->ReportTitle = dlg->windowTitle();
                r->Orientation = TPrinterOrientation::poLandscape;
                return r;
            },
            {QStringLiteral("Landlord"), QStringLiteral("To Be Paid"), QStringLiteral("170.00"), QStringLiteral("1234"),
             QStringLiteral("May rent")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // One line per payable, byte for byte.
    void mailmerge_data() { EngineRows(); }
    // Takes the whole path through GenerateReport, with a function standing in for the save
    // dialog, and compares the file written with the golden one. The file is read while the
    // temporary directory still exists, as it is removed at the end of the test.
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        WithoutTemplates(*dlg);
        // Index 1 selects the merge file instead of the printed report.
        dlg->ComboFormat->setCurrentIndex(1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("payables.txt"));
        // The hook is static and the replacement refers to a local file name, so the old one is
        // put back right after the call; left in place, it would refer to a string that is gone.
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        // The golden file is compared byte for byte, so the separator between fields is fixed to a
        // tab first.
        TDMLocalOperPayable::MailmergeDelimiter = QStringLiteral("\t");
        dlg->GenerateReport(false);
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        const QString diff = GoldenFile::Compare(QStringLiteral("payments"), QStringLiteral("OperPayable.mailmerge.txt"),
                                                 GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Print Payable of the payable query: exactly the listed payables, straight to the preview.
    void printPayables_data() { EngineRows(); }
    // PrintPayables creates its own dialog, so the helper is not used and the connection is set
    // here directly.
    void printPayables()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        TfmOperPayableDlg::PrintPayables({6304, 6303}, nullptr);
        const QString text = TakePreviewPdfText();
        // The list takes in the template 6303 ("Cleaning") next to 6304 ("Windows"), while 6302
        // ("May rent"), of the same agency but not listed, must be absent. On failure the whole
        // text is shown.
        QVERIFY2(text.contains(QStringLiteral("Windows")) && text.contains(QStringLiteral("Cleaning")) &&
                     !text.contains(QStringLiteral("May rent")),
                 qPrintable(text));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The payee decides: a typed name that matches no profile is refused
    // rather than dropped (which would print every payee), and a payee
    // number beyond 32 bits reaches the server whole.
    void payee_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<QString>("payables");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " typed name matching no profile")
                << e << QStringLiteral("Nobody") << qint64(0) << QString() << QStringLiteral("No Matching Profiles Found.");
            // Cut to 32 bits, 6000000349 would become 1705033053 (less 4294967296), a number no
            // profile here has, so 6310 would not be found.
            QTest::newRow(n + " payee number above 32 bits")
                << e << QString() << qint64(6000000349) << QStringLiteral("6310/1/2026-06-02") << QString();
            // With neither a name typed nor a payee picked, the selection is not narrowed, and
            // both payables of this agency are expected.
            QTest::newRow(n + " no payee: all of the agency's")
                << e << QString() << qint64(0) << QStringLiteral("6309/1/2026-06-01 6310/1/2026-06-02") << QString();
        }
    }
    // A row with an error text expects GenerateReport to raise it; the other rows compare the
    // payables found. The session belongs to the second agency, which owns the payee with the
    // large number.
    void payee()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(qint64, picked);
        TSetupSession session(m_dbs(engine), OtherAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        WithoutTemplates(*dlg);
        // Needed whether a name is typed or a payee picked, so it is created in either case and
        // kept to the end of the test.
        auto lookup = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        if (!typed.isEmpty())
            QTest::keyClicks(dlg->EditProfile, typed);
        if (picked != 0) {
            dlg->PickProfile = [picked](const QString &) { return picked; };
            dlg->BtnProfile->click();
            // Checks the number in the edit itself first, so a loss there can be told from one on
            // the way to the server.
            QCOMPARE(dlg->EditProfile->ProfileNo(), picked);
        }
        QFETCH(QString, error);
        if (!error.isEmpty()) {
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), error);
        } else {
            Run(*dlg);
            QFETCH(QString, payables);
            QCOMPARE(Payables(dlg->OperPayableDM()), payables);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void dialogDefaults_data() { EngineRows(); }
    // Checks the dialog as it opens, then the ways a list of payables can reach the query: as
    // numbers from a caller or as a text property. The steps build on one another, because the
    // same dialog is prepared again after each change.
    void dialogDefaults()
    {
        QFETCH(TSqlEngine, engine);
        // The report class can be found by its name as text only when it has been registered.
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmOperPayable")));
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Operating Payables Report"));
        QVERIFY(dlg->CheckListStatus->AllChecked());
        QCOMPARE(dlg->ComboRemarks->currentText(), QStringLiteral("Starting With"));
        QVERIFY(dlg->CheckPrintJE->isChecked());
        QVERIFY(dlg->EditProfile->ProfileTypes == TProfileTypes(prOther));
        dlg->PayableList << 6301 << 6302;
        dlg->PrepareQuery();
        // Held by reference, so each later PrepareQuery shows in the same variable without
        // fetching the parameters again.
        TParams &p = dlg->OperPayableDM().GetParams();
        QCOMPARE(p.ParamByName(QStringLiteral("PayableList")).AsString(), QStringLiteral("6301,6302"));
        QVERIFY(p.ParamByName(QStringLiteral("StatusRecurring")).AsBoolean());
        // No payee chosen is passed on as 0.
        QCOMPARE(p.ParamByName(QStringLiteral("PayableProfileNo")).AsInteger(), 0);
        // Opened by report id, the list comes as an argument: numbers only.
        dlg->PayableList.clear();
        // The member list was emptied just before, so the numbers can only come from the property.
        // The space after the comma is gone from the parameter, as the text is split into numbers
        // and joined again.
        dlg->setProperty("PayableList", QStringLiteral("6304, 6303"));
        dlg->PrepareQuery();
        QCOMPARE(p.ParamByName(QStringLiteral("PayableList")).AsString(), QStringLiteral("6304,6303"));
        // Text that is not a number is refused while the query is being prepared, before anything
        // is fetched, and the message repeats the text.
        dlg->setProperty("PayableList", QStringLiteral("6301) or (1=1"));
        QCOMPARE(RaisedText([&] { dlg->PrepareQuery(); }), QStringLiteral("Invalid Payable Number: 6301) or (1=1"));
        // Setting an invalid variant removes a dynamic property, so the refused text does not get
        // in the way of the next step.
        dlg->setProperty("PayableList", QVariant());
        // A list of the other agency's payables alone finds nothing.
        dlg->PayableList = {6309};
        // Payable 6309 exists but belongs to the second agency, so the result is empty and the
        // report is refused rather than printed blank.
        QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The tests create real widgets and send them key presses, so the full application object is
// needed here.
QTEST_MAIN(tst_OperPayableReport)
#include "tst_OperPayableReport.moc"
