/*
 * Tests the ACH export from the database to the finished file, list, spreadsheet and page. Most
 * tests open a session on one engine, get a prepared dialog from Dialog, run it and compare what
 * comes out; the tests of file fields and refusals give rows held in memory straight to TACHFile.
 * The database is filled once and shared, so a test that changes a payment or a profile puts it
 * back before its checks. The process connection and the dialog hooks are shared too and are reset
 * in the same way.
 */
#include "../setup/SetupFixture.h"
#include "ACHICExportData.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TACHFile.h"
#include "reconciliation/reports/TrmACHExport.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/NachaFileCheck.h"
#include "reporting/engines/TableReadBack.h"
#include "support/PrintedValues.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <poppler-qt6.h>

// The ACH export of agency 721 on each engine: the uncleared ACH payments
// made from one bank, deciphered by the server for a user with the right to
// see full numbers (each one logged), written as a NACHA file byte for byte
// with a fixed clock, or printed as a list.
class tst_ACHExport : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Returns the export window set to bank 1 and March 2024, or null if report 172 is some other
    // dialog, which callers check first. The session must outlive the window's use, as both the
    // permission and the connection are taken from it.
    std::unique_ptr<TfmACHExportDlg> Dialog(TSetupSession &S, bool FullNumbers = true)
    {
        // Set on every call, so a right taken away for one session is never assumed by the next.
        S.Database->KDVUserPermissions().EnableViewFullCCNo = FullNumbers;
        // The connection belongs to the caller's session, which ends with the test. That is why
        // the tests set this back to null when they finish.
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        // The cast is made while the base pointer still owns the dialog, so a wrong type is
        // deleted on return. After a successful cast, ownership passes to the pointer returned
        // below.
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(172, nullptr, false);
        auto *dlg = dynamic_cast<TfmACHExportDlg *>(created.get());
        if (!dlg)
            return {};
        created.release();
        dlg->edBankNo->SetBankNo(1);
        dlg->edFrom->SetValue(QDate(2024, 3, 1));
        dlg->edTo->SetValue(QDate(2024, 3, 31));
        return std::unique_ptr<TfmACHExportDlg>(dlg);
    }
    // Gives the fetched rows in their order as "payment:account/routing", separated by blanks, so
    // that one comparison covers selection, sorting and deciphering. It leaves the data set on its
    // first row.
    static QString Payments(TDMLocalACHExport &Dm)
    {
        QStringList out;
        TClientDataSet &rows = *Dm.GetMainQueryDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.FieldByName(QStringLiteral("PaymentNo"))->AsString() + u':' +
                       rows.FieldByName(QStringLiteral("CKCCNo"))->AsString();
        rows.First();
        return out.join(u' ');
    }
    // Counts the log rows so far for the payments used here. The log grows from test to test, so
    // callers compare the count before and after a run and not with a fixed number.
    int ViewLogRows(TSqlEngine E)
    {
        return m_dbs.Value(E, QStringLiteral("select count(*) from ChangeLog where TableName='PAYMENT' and "
                                             "LogAction='View Encrypted Field' and RecNo between 7211 and 7220"))
            .toInt();
    }

    // Rows "type|payment|amount|name|ckccno" as the server module sends them.
    static void FillRows(TClientDataSet &ds, const QStringList &rows)
    {
        // The fields must exist before CreateDataSet, and that before the first Append.
        ds.FieldDefs().Add(QStringLiteral("ProfileType"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("PaymentNo"), ftLargeint);
        ds.FieldDefs().Add(QStringLiteral("Amount"), ftLargeint);
        ds.FieldDefs().Add(QStringLiteral("ProfileNo"), ftLargeint);
        ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 150);
        ds.FieldDefs().Add(QStringLiteral("CKCCNo"), ftString, 40);
        ds.CreateDataSet();
        for (const QString &r : rows) {
            const QStringList f = r.split(u'|');
            ds.Append();
            ds.FieldByName(QStringLiteral("ProfileType"))->SetAsInteger(f.at(0).toInt());
            ds.FieldByName(QStringLiteral("PaymentNo"))->SetAsLargeInt(f.at(1).toLongLong());
            ds.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(f.at(2).toLongLong());
            // The payment number serves as profile number too, so each row is a payee of its own.
            ds.FieldByName(QStringLiteral("ProfileNo"))->SetAsLargeInt(f.at(1).toLongLong());
            ds.FieldByName(QStringLiteral("Name"))->SetAsString(f.at(3));
            ds.FieldByName(QStringLiteral("CKCCNo"))->SetAsString(f.at(4));
            ds.Post();
        }
    }

private slots:
    void initTestCase()
    {
        // The format applies to the whole process. Expected texts such as "03/07/2024" and
        // "03/02/2024 9:30:00 AM" depend on it, so it must not follow the machine's locale.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        // Filled before any dialog is created, since the tests choose banks 1, 2 and 3 by number.
        lists.AllowedBankList = QStringLiteral("*");
        lists.BankList = ExportBankLines();
        m_dbs.Create(QStringLiteral("achexport"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The second agency gives the selection something it must leave out.
            for (int a : {kExportAgency, kExportOtherAgency})
                m_dbs.Exec(e, QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Exports')"), {{"A", a}});
            // Account numbers are encrypted through a session on the same engine that will
            // decipher them later. The plain inserts go through the test's own connection.
            TSetupSession session(m_dbs(e), kExportAgency);
            FillACHData([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                        [&](const QString &Plain) { return session.Database->EncryptParam(Plain); });
        }
    }
    void cleanupTestCase()
    {
        // Let go of the connection before the databases it may lead to are removed.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // Only the uncleared, valid ACH payments made from bank 1 in the range,
    // individuals first, with the account deciphered; one log row each.
    void selection_data() { EngineRows(); }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Taken before the run, so that log rows of earlier tests do not count.
        const int logged = ViewLogRows(engine);
        dlg->PrepareQuery();
        dlg->ACHExportDM().RunQuery();
        // The refund 7214 is fetched along with the others; it is left out later, when the file is
        // written.
        QCOMPARE(Payments(dlg->ACHExportDM()),
                 QStringLiteral("7211:123456789/021000021 7212:1234567890123/011000015 "
                                "7213:9876543210/026009593 7214:9876543210/026009593"));
        // One row for each of the four payments, the refund included, because its account was
        // deciphered as well.
        QCOMPARE(ViewLogRows(engine), logged + 4);
        // The payment type shown is "Made" and cannot be changed.
        QCOMPARE(dlg->ComboBoxPayType->currentText(), QStringLiteral("Made"));
        QVERIFY(!dlg->ComboBoxPayType->isEnabled());
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Without the right to see full numbers nothing is deciphered or logged.
    void needsRight_data() { EngineRows(); }
    void needsRight()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session, false);
        QVERIFY(dlg);
        const int logged = ViewLogRows(engine);
        dlg->PrepareQuery();
        // The refusal comes when the query runs, not when the window is opened or prepared.
        QCOMPARE(RaisedText([&] { dlg->ACHExportDM().RunQuery(); }),
                 QStringLiteral("No Permission To View Full CC Number"));
        // An unchanged count shows that the refusal came before any number was logged as viewed.
        QCOMPARE(ViewLogRows(engine), logged);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The file byte for byte (header, a PPD batch of two, a CCD batch of one,
    // control and "9" fill) passes the strict check; the refund is named,
    // not sent; the descriptor typed is not written for a bank that does not
    // ask for one.
    void file_data() { EngineRows(); }
    void file()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QString message;
        // The helper runs the given action and returns the file's bytes; the message shown to the
        // user comes back through the second argument.
        const QByteArray bytes = WriteACHFileOf(*dlg, message, [&] { dlg->GenerateReport(false); });
        const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("ACHExport.txt"), bytes);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The message ends with the payments left out, here the refund alone.
        QVERIFY2(message.endsWith(QStringLiteral(": 7214")), qPrintable(message));
        const TNachaFileCheck check(bytes);
        QVERIFY2(check.Problems.isEmpty(), qPrintable(check.Problems.join(u'\n')));
        // Three entries for four payments: 12345 + 50000 + 100000 = 162345 cents. The refund of
        // 2500 is neither sent nor taken off the total.
        QCOMPARE(check.Entries, 3);
        QCOMPARE(check.Batches, 2);
        QCOMPARE(check.CreditTotal, Q_INT64_C(162345));
        // The name field holds 22 characters, so "Baker/Mary Elizabeth Longname" ends after the L.
        // The list and its PDF show the same name whole.
        QCOMPARE(check.Names, (QStringList{"ADAMS/JOHN", "BAKER/MARY ELIZABETH L", "ACME WIDGETS INC"}));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Through the window as a user works it: bank, dates, format and client
    // number chosen, Preview pressed; the file goes where the save dialog
    // says and is opened for viewing. A bank that asks for the descriptor
    // line gets it before the file header.
    void fileThroughWindow_data()
    {
        // Two rows for each engine. Bank 1 starts straight with the file header, "101" and the
        // bank's routing number, and bank 3 with the descriptor line.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("bank");
        QTest::addColumn<QByteArray>("firstLine");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::addRow("%s, no descriptor", qPrintable(TestDatabases::EngineName(e))) << e << 1 << QByteArray("101 021000021");
            QTest::addRow("%s, bank asks for the descriptor", qPrintable(TestDatabases::EngineName(e))) << e << 3 << QByteArray("ACHPAY");
        }
    }
    void fileThroughWindow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, bank);
        QFETCH(QByteArray, firstLine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Bank 3 holds no payment: the ones of bank 1 are moved there and back.
        auto moveTo = [&](int From, int To) {
            // Limited to the payments of this test's range, so rows of other setup with the same
            // bank number stay where they are.
            m_dbs.Exec(engine, QStringLiteral("update Payment set Bank_LinkNo=:T where Bank_LinkNo=:F and PaymentNo "
                                              "between 7211 and 7220"),
                       {{"T", To}, {"F", From}});
        };
        if (bank != 1)
            moveTo(1, bank);
        dlg->ComboBoxFormat->setCurrentText(QStringLiteral("File"));
        dlg->edBankNo->SetBankNo(bank);
        // Choosing the bank switches the descriptor box on or off, so this has to follow
        // SetBankNo.
        QCOMPARE(dlg->EditFileDescriptor->isEnabled(), bank == 3);
        dlg->EditClientNumber->setText(QStringLiteral("12345"));
        // Typed in small letters on purpose: the file is expected to begin with "ACHPAY".
        if (dlg->EditFileDescriptor->isEnabled())
            dlg->EditFileDescriptor->setText(QStringLiteral("achpay"));
        // The file header carries the time of writing, and the effective date may not lie before
        // today, so the clock is fixed.
        TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        // The window keeps a bare pointer, and the clock, declared later, is destroyed before the
        // window. It is therefore taken away again after the click.
        dlg->Clock = &clock;
        QString message;
        dlg->ShowInformation = [&](const QString &Text) { message = Text; };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ach.txt"));
        QString opened;
        // The two hooks are static and serve every report dialog. They are put back before the
        // first check, because a failed check leaves the function at once and later tests would
        // call lambdas whose captured variables are gone.
        const auto savedDialog = TfmBaseReportDlg::MailmergeSaveDialog;
        const auto savedOpen = TfmBaseReportDlg::OpenFile;
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return path; };
        TfmBaseReportDlg::OpenFile = [&](const QString &Name) { opened = Name; };
        dlg->btnPreview->click();
        TfmBaseReportDlg::MailmergeSaveDialog = savedDialog;
        TfmBaseReportDlg::OpenFile = savedOpen;
        dlg->Clock = nullptr;
        // Also before the checks, so that a failure here does not leave bank 1 without payments
        // for the tests that follow.
        if (bank != 1)
            moveTo(bank, 1);
        QCOMPARE(opened, path);
        QByteArray bytes = GoldenFile::Read(path);
        QVERIFY2(bytes.startsWith(firstLine), bytes.left(20).constData());
        // The descriptor line is not a NACHA record. It is cut off up to its line end so that the
        // strict check begins with the file header.
        if (bank == 3)
            bytes = bytes.mid(bytes.indexOf('\n') + 1);
        const TNachaFileCheck check(bytes);
        QVERIFY2(check.Problems.isEmpty(), qPrintable(check.Problems.join(u'\n')));
        QCOMPARE(check.CreditTotal, Q_INT64_C(162345));
        QVERIFY2(message.endsWith(QStringLiteral(": 7214")), qPrintable(message));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Files written the same day through the window: each gets the day's
    // next File ID modifier, kept in the database, so no two repeat their
    // header; another originator counts its own. The effective date comes
    // from the window, the next business day after a reset; a past day is
    // refused before a letter is taken.
    void fileIDThroughWindow_data() { EngineRows(); }
    void fileIDThroughWindow()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // A Friday: the next business day is the Monday.
        TTestClock clock(QDateTime(QDate(2024, 3, 8), QTime(16, 30)));
        // Set before Reset is pressed, because the reset works out the effective date from the
        // clock's day.
        dlg->Clock = &clock;
        dlg->btnReset->click();
        QCOMPARE(dlg->edEffectiveDate->Value(), QDate(2024, 3, 11));
        // Bank and dates are entered again after the reset, which has just put the window back to
        // its starting values.
        dlg->edBankNo->SetBankNo(1);
        dlg->edFrom->SetValue(QDate(2024, 3, 1));
        dlg->edTo->SetValue(QDate(2024, 3, 31));
        dlg->ComboBoxFormat->setCurrentText(QStringLiteral("File"));
        // Takes the message about the payment left out, so that no box waits for an answer.
        dlg->ShowInformation = [](const QString &) {};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ach.txt"));
        const auto savedDialog = TfmBaseReportDlg::MailmergeSaveDialog;
        const auto savedOpen = TfmBaseReportDlg::OpenFile;
        // Each run writes to the same path; the lambda below removes the old file first.
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return path; };
        TfmBaseReportDlg::OpenFile = [](const QString &) {};
        // Header and first batch header of one run: "modifier effective-date",
        // or the refusal.
        auto run = [&](const QString &ClientNumber, const QDate &Effective) {
            dlg->EditClientNumber->setText(ClientNumber);
            dlg->edEffectiveDate->SetValue(Effective);
            // Without this, a run that wrote nothing could be judged by the file of the run
            // before.
            QFile::remove(path);
            // Preview pressed; a refusal is raised to the caller.
            dlg->OutputAction = TOutputAction::oaPreview;
            const QString raised = RaisedText([&] { dlg->GenerateReport(true); });
            // A refused run returns its text in place of the letter and date, so both outcomes fit
            // into one list.
            if (!raised.isEmpty())
                return raised;
            const QByteArray bytes = GoldenFile::Read(path, false);
            const TNachaFileCheck check(bytes);
            if (!check.Problems.isEmpty())
                return check.Problems.join(u'\n');
            const QList<QByteArray> records = bytes.split('\n');
            // Offset 33 of the file header is position 34, the File ID modifier; offset 69 of the
            // batch header is position 70, the effective date as YYMMDD. Monday 11 March as first
            // file of the day gives "A 240311".
            return QString::fromLatin1(records.value(0).mid(33, 1) + ' ' + records.value(1).mid(69, 6));
        };
        QStringList got;
        // The first through the Preview button itself.
        dlg->EditClientNumber->setText(QStringLiteral("55501"));
        dlg->btnPreview->click();
        {
            // The button sets the output action itself, so this run does not go through the
            // lambda. The two fields are read from the same positions.
            const QByteArray first = GoldenFile::Read(path, false);
            got << QString::fromLatin1(first.left(94).mid(33, 1) + ' ' + first.split('\n').value(1).mid(69, 6));
        }
        // The same client number on the same day takes the next letter, B, although the effective
        // date is another.
        got << run(QStringLiteral("55501"), QDate(2024, 3, 12));
        // 7 March is the day before the clock's 8 March. The text is kept up to its first
        // semicolon.
        got << run(QStringLiteral("55501"), QDate(2024, 3, 7)).section(u';', 0, 0);
        // Today itself is accepted as effective date. The letter is C and not D, which shows that
        // the refused run used none up.
        got << run(QStringLiteral("55501"), QDate(2024, 3, 8));
        // Another client number is another originator, whose count starts at A on the same day.
        got << run(QStringLiteral("55502"), QDate(2024, 3, 11));
        // Hooks and clock are put back before the comparison, which leaves the function if it
        // fails.
        TfmBaseReportDlg::MailmergeSaveDialog = savedDialog;
        TfmBaseReportDlg::OpenFile = savedOpen;
        dlg->Clock = nullptr;
        QCOMPARE(got, (QStringList{QStringLiteral("A 240311"), QStringLiteral("B 240312"),
                                   QStringLiteral("The ACH File Was Not Written:\nThe Effective Date 03/07/2024 Lies "
                                                  "Before Today"),
                                   QStringLiteral("C 240308"), QStringLiteral("A 240311")}));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // A day takes 36 files, A to Z then 0 to 9; the 37th is refused, and
    // the next day starts at A again.
    void fileIDsOfADay_data() { EngineRows(); }
    void fileIDsOfADay()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Routing number and client number filled up to ten digits. No other test here uses client
        // number 77777, so the count starts at A.
        const QString key = QStringLiteral("021000021/0000077777");
        QString letters;
        // 26 letters and 10 digits make 36 calls, each of which takes one modifier for good.
        for (int i = 0; i < 36; ++i)
            letters += dlg->ACHExportDM().NextFileIDModifier(key, QDate(2024, 5, 6));
        QCOMPARE(letters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        // The date is the same as in the loop, so this is call 37.
        QVERIFY2(RaisedText([&] { dlg->ACHExportDM().NextFileIDModifier(key, QDate(2024, 5, 6)); })
                     .startsWith(QStringLiteral("36 ACH Files Were Created Today")),
                 "37th file of the day");
        // The count belongs to key and day together, so a new day is free again even though the
        // last one was used up.
        QCOMPARE(dlg->ACHExportDM().NextFileIDModifier(key, QDate(2024, 5, 7)), QStringLiteral("A"));
        // Without the right to fetch the account numbers no letter is given.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = false;
        // The right is checked before a letter is taken, as the B below confirms: A was given out
        // above, and the refused call did not move the count on to C.
        QCOMPARE(RaisedText([&] { dlg->ACHExportDM().NextFileIDModifier(key, QDate(2024, 5, 7)); }),
                 QStringLiteral("No Permission To View Full CC Number"));
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        QCOMPARE(dlg->ACHExportDM().NextFileIDModifier(key, QDate(2024, 5, 7)), QStringLiteral("B"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void nextBusinessDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("next");
        QTest::newRow("Tuesday: Wednesday") << QDate(2024, 3, 5) << QDate(2024, 3, 6);
        QTest::newRow("Friday: Monday") << QDate(2024, 3, 8) << QDate(2024, 3, 11);
        QTest::newRow("Saturday: Monday") << QDate(2024, 3, 9) << QDate(2024, 3, 11);
        QTest::newRow("Sunday: Monday") << QDate(2024, 3, 10) << QDate(2024, 3, 11);
        // 31 December 2021 is a Friday, so the weekend is stepped over across month and year to
        // Monday 3 January.
        QTest::newRow("over the year's end") << QDate(2021, 12, 31) << QDate(2022, 1, 3);
    }
    void nextBusinessDay()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, next);
        QCOMPARE(TACHFile::NextBusinessDay(day), next);
    }

    // A bank account without its routing number and ACH company in the bank
    // setup: the window says what to fix and no file name is even asked for.
    void refusedThroughWindow_data() { EngineRows(); }
    void refusedThroughWindow()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Bank 2 has to have a payment in the range; with none the run would end in "Record Not
        // Found." before the bank setup is looked at.
        m_dbs.Exec(engine, QStringLiteral("update Payment set Bank_LinkNo=2 where PaymentNo=7211"));
        bool asked = false;
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        // An empty name would mean that the user cancelled. The flag records that the question was
        // put at all.
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) {
            asked = true;
            return QString();
        };
        dlg->ComboBoxFormat->setCurrentIndex(1);
        dlg->edBankNo->SetBankNo(2);
        const QString raised = RaisedText([&] { dlg->GenerateReport(false); });
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        // Undone before the checks, as the other tests expect payment 7211 at bank 1.
        m_dbs.Exec(engine, QStringLiteral("update Payment set Bank_LinkNo=1 where PaymentNo=7211"));
        QVERIFY2(raised.startsWith(QStringLiteral("The ACH File Was Not Written:")), qPrintable(raised));
        // Both faults must stand in the one message, so the user can mend the bank setup in a
        // single pass.
        QVERIFY2(raised.contains(QStringLiteral("Routing No Of The Bank Account")), qPrintable(raised));
        QVERIFY2(raised.contains(QStringLiteral("ACH Company Name")), qPrintable(raised));
        QVERIFY(!asked);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // No payment in the range: "Record Not Found." and no file.
    void nothingToSend_data() { EngineRows(); }
    void nothingToSend()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QString message;
        QByteArray bytes;
        const QString raised = RaisedText([&] {
            // The dates are changed inside the action, after the helper has prepared the window,
            // so they are the ones in force when the report runs.
            bytes = WriteACHFileOf(*dlg, message, [&] {
                dlg->edFrom->SetValue(QDate(2024, 4, 1));
                dlg->edTo->SetValue(QDate(2024, 4, 30));
                dlg->GenerateReport(false);
            });
        });
        QCOMPARE(raised, QStringLiteral("Record Not Found."));
        // The assignment never happens when the run raises, so this holds as long as the refusal
        // left no bytes behind.
        QVERIFY(bytes.isEmpty());
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The list for checking: account and routing number in their own columns.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        // Report classes are found by name, so the class must have registered itself under exactly
        // this one.
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmACHExport")));
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->ACHExportDM().RunQuery();
        // The check gets a function that builds the report, together with texts that must appear
        // in it: the total 1,623.45 of the three payments sent, and the refund apart from it as
        // -25.00.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("reconciliation"), QStringLiteral("ACHExportReport.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmACHExport>();
                // The report borrows the dialog's data module, with the rows already fetched, so
                // the dialog must live until the check is done.
                r->ACHExportDM = &dlg->ACHExportDM();
                r->ReportTitle = dlg->windowTitle();
                r->ReportSubTitle = QStringLiteral("Bank Acct: ") + dlg->edBankNo->currentText().trimmed();
                return r;
            },
            // The list's total is the file's credit total; the refund under its own.
            {QStringLiteral("011000015"), QStringLiteral("Acme Widgets Inc"), QStringLiteral("1,623.45"),
             QStringLiteral("Not Sent"), QStringLiteral("-25.00")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The list saved as PDF through the window with a payee's name in
    // letters the report's font lacks: CJK letters are drawn through the
    // installed CJK font and read back whole; a character no installed font
    // has is named to the user with its row and column instead of printing
    // as an empty box unannounced.
    void namesWithoutGlyphs_data()
    {
        // The name given is stored for payee 7201 for one run.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warned"); // empty: no warning
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::addRow("%s, CJK name", qPrintable(n))
                << e << QStringLiteral("王伟/Wang Wei") << QString();
            // U+E123 lies in Unicode's private use area, which has no standard characters. The
            // escape takes exactly four hex digits, so "John" follows as plain text.
            QTest::addRow("%s, character of no font", qPrintable(n))
                << e << QStringLiteral("Adams\uE123John")
                << QStringLiteral("Row 1, Name: \"Adams\uE123John\" (U+E123)");
        }
    }
    void namesWithoutGlyphs()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, name);
        QFETCH(QString, warned);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Changes the shared data, so the old name is written back below before anything is
        // checked.
        m_dbs.Exec(engine, QStringLiteral("update Profile set Name=:N where ProfileNo=7201"), {{"N", name}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        QString warning;
        const auto savedDialog = TfmBaseReportDlg::ReportSaveDialog;
        const auto savedWarning = TfmBaseReportDlg::ShowWarning;
        // The dialog's filter index counts from 1 and the format's value from 0, hence the 1
        // added. This stands for the user picking PDF in the save dialog.
        TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &Index) {
            Index = int(TReportOutputFormat::ofPDF) + 1;
            return path;
        };
        TfmBaseReportDlg::ShowWarning = [&](QWidget *, const QString &Text) { warning = Text; };
        dlg->ComboBoxFormat->setCurrentText(QStringLiteral("Report"));
        // Errors are caught as text, so that the hooks and the payee's name are put back even when
        // the export fails.
        const QString raised = RaisedText([&] { dlg->FileAsPDF->trigger(); });
        TfmBaseReportDlg::ReportSaveDialog = savedDialog;
        TfmBaseReportDlg::ShowWarning = savedWarning;
        m_dbs.Exec(engine, QStringLiteral("update Profile set Name='Adams/John' where ProfileNo=7201"));
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QStringList fonts;
        // If the PDF cannot be loaded, the font list stays empty and the text checks below report
        // the failure.
        if (std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path))
            for (const Poppler::FontInfo &f : doc->fonts())
                fonts << f.name();
        const QString text = GoldenFile::PdfText(path);
        // The total shows that the whole list was printed, whatever became of the name.
        QVERIFY2(text.contains(QStringLiteral("1,623.45")), qPrintable(text));
        // Without a warning, the name must be readable in the PDF's text and the font list must
        // contain the CJK font, so the letters were drawn and not left as empty boxes.
        if (warned.isEmpty()) {
            QVERIFY2(warning.isEmpty(), qPrintable(warning));
            QVERIFY2(text.contains(name), qPrintable(text));
            QVERIFY2(fonts.join(u' ').contains(QStringLiteral("WenQuanYi")), qPrintable(fonts.join(u' ')));
        } else {
            QVERIFY2(warning.startsWith(QStringLiteral("No Installed Font Can Show Some Characters")), qPrintable(warning));
            // The warning gives the row, the column, the text and the character's code, enough for
            // the user to find the payee.
            QVERIFY2(warning.contains(warned), qPrintable(warning));
            // Only the one text is named.
            QCOMPARE(warning.count(QStringLiteral("U+")), 1);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The list as a spreadsheet and as an HTML page, read through their cells: each
    // heading over its column, an account number always text in the one column under
    // "Bank Account" whatever its length, names whole, dates and amounts typed, the
    // total in a labelled row and the payments not sent as a table of their own.
    void reportAsTables_data() { EngineRows(); }
    void reportAsTables()
    {
        using namespace TableReadBack;
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->ACHExportDM().RunQuery();
        // Prints the fetched rows again in the given format and returns the file's name. The
        // report object is gone by then but the file stays, so the caller reads and removes it.
        auto print = [&](TReportOutputFormat Format) {
            TrmACHExport r;
            r.ACHExportDM = &dlg->ACHExportDM();
            r.ReportTitle = dlg->windowTitle();
            r.SetOutputFormat(Format);
            r.GenerateReport();
            return r.ReportFileName();
        };
        const QString xlsx = print(TReportOutputFormat::ofXLS);
        const TSheet sheet = ReadSheet(xlsx);
        QFile::remove(xlsx);
        const QStringList headings = {QStringLiteral("Payment No"), QStringLiteral("Date"), QStringLiteral("Name"),
            QStringLiteral("Amount"), QStringLiteral("Bank Account"), QStringLiteral("Routing No"),
            QStringLiteral("Remarks")};
        // Filled by HeadingRows with the column in which each heading was found; the checks below
        // find their cells through it.
        QMap<QString, int> col;
        const QList<int> headingRows = HeadingRows(sheet, headings, col);
        // The list and the payments not sent.
        QCOMPARE(headingRows.size(), 2);
        // The headings must stand in neighbouring columns from the first one on, in this order and
        // with no empty column between them.
        for (int h = 0; h < headings.size(); ++h)
            QCOMPARE(col.value(headings[h]), h);
        // Amounts are in whole currency here, not cents: 12345 in the database appears as 123.45.
        // The account lengths of 9, 10 and 13 digits test the single column.
        const struct
        {
            const char *payment, *account, *routing, *amount;
        } expected[] = {{"7211", "123456789", "021000021", "123.45"}, {"7212", "1234567890123", "011000015", "500.00"},
            {"7213", "9876543210", "026009593", "1000.00"}, {"7214", "9876543210", "026009593", "-25.00"}};
        for (const auto &e : expected) {
            const int row = RowWith(sheet, col[QStringLiteral("Payment No")], QLatin1String(e.payment));
            QVERIFY2(row > headingRows.first(), e.payment);
            const auto cells = sheet.value(row);
            QCOMPARE(cells.value(col[QStringLiteral("Bank Account")]).Text, QLatin1String(e.account));
            // An account stored as a number could lose leading zeros or be shown rounded. The same
            // goes for the routing number below, where 021000021 would become 21000021.
            QVERIFY(!cells.value(col[QStringLiteral("Bank Account")]).IsNumber);
            QCOMPARE(cells.value(col[QStringLiteral("Routing No")]).Text, QLatin1String(e.routing));
            QVERIFY(!cells.value(col[QStringLiteral("Routing No")]).IsNumber);
            // A spreadsheet keeps a date as a number with a format, so a date held as text would
            // fail here and could not be sorted or reckoned with.
            QVERIFY(cells.value(col[QStringLiteral("Date")]).IsNumber);
            QCOMPARE(cells.value(col[QStringLiteral("Amount")]).Number, QByteArray(e.amount).toDouble());
            QCOMPARE(cells.value(col[QStringLiteral("Amount")]).Format, QStringLiteral("#,##0.00"));
            // An ellipsis would mean that the name was shortened to fit a column width.
            QVERIFY(!cells.value(col[QStringLiteral("Name")]).Text.contains(u'\u2026'));
        }
        // The refund must stand below the second heading, in the table of payments not sent.
        QVERIFY(RowWith(sheet, col[QStringLiteral("Payment No")], QStringLiteral("7214")) > headingRows.last());
        // The list's total: labelled, under the amounts, before the second table.
        int totals = 0;
        // Looks just between the two headings, for the sum 123.45 + 500.00 + 1000.00. No single
        // payment has that amount, so a row found here is the total.
        for (int row = headingRows.first() + 1; row < headingRows.last(); ++row) {
            const auto cells = sheet.value(row);
            if (cells.value(col[QStringLiteral("Amount")]).Number != 1623.45)
                continue;
            ++totals;
            // The total's row must not pass for a payment: its first column is empty or text, and
            // its label stands under Name.
            QVERIFY(!cells.contains(col[QStringLiteral("Payment No")]) || !cells.value(col[QStringLiteral("Payment No")]).IsNumber);
            QVERIFY(!cells.value(col[QStringLiteral("Name")]).Text.isEmpty());
        }
        QCOMPARE(totals, 1);

        const QString htm = print(TReportOutputFormat::ofHTM);
        const QList<THtmlTable> tables = ReadHtmlTables(htm);
        QFile::remove(htm);
        QStringList accounts;
        for (const THtmlTable &t : tables) {
            // Each table repeats the full headings, so it can be understood without the other.
            QVERIFY(!t.isEmpty());
            QCOMPARE(t.first().Cells, headings);
            // Heading and label rows are passed over, and cell 4, counted from 0, is Bank Account.
            // What remains is one account for each payment.
            for (const THtmlRow &r : t)
                if (!r.Heading && !r.Kinds.contains(QStringLiteral("th")))
                    accounts << r.Cells.value(4);
        }
        // 9876543210 comes twice, once for the payment to the payee and once for the refund, which
        // stands in the second table.
        QCOMPARE(accounts, QStringList({QStringLiteral("123456789"), QStringLiteral("1234567890123"),
                               QStringLiteral("9876543210"), QStringLiteral("9876543210")}));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Every value of the list is in its PDF whole: payment date and time, names, bank
    // accounts of 9 to 13 digits and routing numbers, sent and not sent.
    void reportValuesWholeInPdf_data() { EngineRows(); }
    void reportValuesWholeInPdf()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->ACHExportDM().RunQuery();
        TrmACHExport r;
        r.ACHExportDM = &dlg->ACHExportDM();
        r.ReportTitle = dlg->windowTitle();
        QStringList printed;
        // Prints the report and returns the values that were not found whole. The name is expected
        // in full length, unlike in the ACH file, which cuts it at 22 characters.
        const QString missing = PrintedValues::PrintAndCheck(
            r,
            {QStringLiteral("03/02/2024 9:30:00 AM"), QStringLiteral("Baker/Mary Elizabeth Longname"),
             QStringLiteral("1234567890123"), QStringLiteral("123456789"), QStringLiteral("9876543210"),
             QStringLiteral("021000021"), QStringLiteral("Refund of deposit")},
            &printed);
        TDMAppServerClient::SetProcessConnection(nullptr);
        // Sent and not sent both print.
        QCOMPARE(printed.count(QStringLiteral("Acme Widgets Inc")), 2);
        // Comes after the count, so a payee missing from one of the two tables is reported first.
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // The bank setup every file below is written with.
    static void BankSetup(TACHFile &Ach)
    {
        // Complete and valid, so a file can be built from it as it stands. Each case changes just
        // what it is about, through Apply.
        Ach.ClientNumber = QStringLiteral("12345");
        Ach.BankRoutingNo = QStringLiteral("021000021");
        Ach.CompanyName = QStringLiteral("Globe Travel");
        Ach.CompanyID = QStringLiteral("1234567890");
        Ach.EntryDescription = QStringLiteral("Payables");
    }

    // The file's fields from rows held in memory: each row names the case.
    void records_data()
    {
        // In a "want" text the record counts from 0 and the position from 1, and the text's length
        // says how much is compared. "1:70:240306" means that the second record has 240306 from
        // position 70. An empty list means that no file may come out.
        QTest::addColumn<QStringList>("setup"); // field=value over the bank setup
        QTest::addColumn<QStringList>("rows");  // type|payment|amount|name|ckccno
        QTest::addColumn<QStringList>("want");  // record:1-based position:text
        QTest::addColumn<QString>("leftOut");
        // The destination is ten wide, so the nine-digit routing number has a blank before it. The
        // client number is filled with zeros to ten. The originating bank is the routing number
        // without its check digit, 02100002.
        QTest::newRow("bank setup: destination, company, description, originating bank")
            << QStringList{} << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"0:4: 021000021", "0:14:0000012345", "1:5:GLOBE TRAVEL    ", "1:41:1234567890PPDPAYABLES  ",
                           "1:80:02100002", "3:45:1234567890", "3:80:02100002"}
            << "";
        // The client number stands in for the company ID in the batch header and the batch control
        // alike, as the two records must agree.
        QTest::newRow("no company ID in the setup: the client number")
            << QStringList{"CompanyID="} << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"1:41:0000012345", "3:45:0000012345"} << "";
        // The descriptor becomes record 0 and moves the file header to record 1.
        QTest::newRow("descriptor line only where the bank asks for it")
            << QStringList{"DescriptorLine=Y", "FileDescriptor=abc"} << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"0:1:ABC", "1:1:101"} << "";
        QTest::newRow("descriptor typed, bank does not ask: none")
            << QStringList{"FileDescriptor=abc"} << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"0:1:101"} << "";
        // Records 4 and 5 are the first batch's control and the second batch's header, so the
        // third entry is record 6. Its number goes on to 3 instead of starting again with the
        // batch.
        QTest::newRow("trace numbers: originating bank and a number rising through the file")
            << QStringList{}
            << QStringList{"0|1|100|A|1/021000021", "0|2|100|B|2/011000015", "1|3|100|C|3/026009593"}
            << QStringList{"2:80:021000020000001", "3:80:021000020000002", "6:80:021000020000003"} << "";
        // 02100002 + 01100001 + 02600959 = 5800962, each without its check digit. Batch control
        // and file control hold the same sum, as there is one batch.
        QTest::newRow("entry hash: sum of the receiving banks' 8-digit numbers")
            << QStringList{}
            << QStringList{"0|1|100|A|1/021000021", "0|2|100|B|1/011000015", "0|3|100|C|1/026009593"}
            << QStringList{"5:11:0005800962", "6:22:0005800962"} << "";
        // Two headers, one entry and two controls make 5 records. Five lines of nines fill them up
        // to 10, which is 1 block.
        QTest::newRow("block count counts the fill to ten records")
            << QStringList{} << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"4:8:000001", "5:1:9999999999", "9:1:9999"} << "";
        // Payee kind 0 goes into a PPD batch and kind 1 into a CCD batch, each numbered in its
        // header and control. The file control counts 2 batches, 2 entries and 100 + 250 = 350
        // cents.
        QTest::newRow("batches follow the payee kind; counts and totals in the control")
            << QStringList{} << QStringList{"0|1|100|A|1/021000021", "1|2|250|B|2/021000021"}
            << QStringList{"1:51:PPD", "3:88:0000001", "4:51:CCD", "6:88:0000002", "7:2:000002", "7:14:00000002",
                           "7:44:000000000350"}
            << "";
        // Accents are dropped and letters such as Ł and ø get their plain form. The company is
        // filled with blanks to 16 characters and the name to 22.
        QTest::newRow("names and the company spelled in plain letters")
            << QStringList{QStringLiteral("CompanyName=Zoë Reisen")}
            << QStringList{QStringLiteral("0|1|100|Łukasz Müller-Søren|1/021000021")}
            << QStringList{"1:5:ZOE REISEN      ", "2:55:LUKASZ MULLER-SOREN   "} << "";
        QTest::newRow("letters in an account are upper-cased")
            << QStringList{} << QStringList{"0|1|100|A|ab12/021000021"} << QStringList{"2:13:AB12             "} << "";
        // The batch control counts one entry and 100 cents, so the 50 left out is not subtracted
        // either.
        QTest::newRow("a negative amount is left out and named")
            << QStringList{} << QStringList{"0|1|100|A|1/021000021", "0|2|-50|B|1/021000021"}
            << QStringList{"3:5:000001", "3:33:000000000100"} << "2";
        // The clock stands at Tuesday 5 March, which makes it the 6th. The modifier, also not
        // given, is A.
        QTest::newRow("effective date not given: the next business day")
            << QStringList{} << QStringList{"0|1|100|A|1/021000021"} << QStringList{"0:34:A", "1:70:240306"} << "";
        // Position 24 of the header has the clock's date and time, 5 March 2024 at 14:07. The
        // effective date may be that same day.
        QTest::newRow("file ID modifier and effective date given")
            << QStringList{"FileIDModifier=7", "EffectiveDate=2024-03-05"} << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"0:34:7", "1:70:240305", "0:24:2403051407"} << "";
        // A file without entries is not written, but the payment is still named for the user.
        QTest::newRow("only negative amounts: no file")
            << QStringList{} << QStringList{"0|7|-50|B|1/021000021"} << QStringList{} << "7";
    }
    void records()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, want);
        QFETCH(QString, leftOut);
        TClientDataSet ds;
        FillRows(ds, rows);
        TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        TACHFile ach;
        BankSetup(ach);
        // After BankSetup, so that a case's values win over the common ones.
        Apply(ach, setup);
        ach.Clock = &clock;
        const QByteArray bytes = ach.Build(ds);
        QStringList left;
        // LeftOut holds the payment numbers in the order of the rows; no number gives an empty
        // text.
        for (qint64 n : ach.LeftOut)
            left << QString::number(n);
        QCOMPARE(left.join(u','), leftOut);
        if (want.isEmpty()) {
            QVERIFY(bytes.isEmpty());
            return;
        }
        QList<QByteArray> records = bytes.split('\n');
        // The file ends with a line break, so the split leaves an empty last piece. Taking it off
        // also proves that the break is there.
        QCOMPARE(records.takeLast(), QByteArray());
        for (QByteArray &r : records) {
            // Records end in CR LF. The CR is taken off so that positions count within the record
            // alone.
            QVERIFY(r.endsWith('\r'));
            r.chop(1);
        }
        for (const QString &w : want) {
            const QStringList p = w.split(u':');
            // Everything after the second colon, so that the text may itself contain one.
            const QString text = w.section(u':', 2);
            const QString got = QString::fromLatin1(records.value(p.at(0).toInt()).mid(p.at(1).toInt() - 1, text.size()));
            QVERIFY2(got == text, qPrintable(w + QStringLiteral(" got ") + got));
        }
        // A first line that does not begin with "101" is the descriptor, which the strict check
        // must not see.
        const bool descriptor = !records.first().startsWith("101");
        const TNachaFileCheck check(descriptor ? bytes.mid(bytes.indexOf('\n') + 1) : bytes);
        QVERIFY2(check.Problems.isEmpty(), qPrintable(check.Problems.join(u'\n')));
    }
    // Sets fields from "name=value" texts; "CompanyID=" with nothing after the sign empties the
    // field. A name not listed here fails the test, so a misspelt case cannot pass unnoticed with
    // the plain setup.
    static void Apply(TACHFile &Ach, const QStringList &Setup)
    {
        for (const QString &s : Setup) {
            const QString name = s.section(u'=', 0, 0), value = s.section(u'=', 1);
            if (name == QLatin1String("CompanyID"))
                Ach.CompanyID = value;
            else if (name == QLatin1String("CompanyName"))
                Ach.CompanyName = value;
            else if (name == QLatin1String("EntryDescription"))
                Ach.EntryDescription = value;
            else if (name == QLatin1String("BankRoutingNo"))
                Ach.BankRoutingNo = value;
            else if (name == QLatin1String("ClientNumber"))
                Ach.ClientNumber = value;
            else if (name == QLatin1String("DescriptorLine"))
                Ach.DescriptorLine = value == QLatin1String("Y");
            else if (name == QLatin1String("FileDescriptor"))
                Ach.FileDescriptor = value;
            else if (name == QLatin1String("FileIDModifier"))
                Ach.FileIDModifier = value;
            else if (name == QLatin1String("EffectiveDate"))
                Ach.EffectiveDate = QDate::fromString(value, Qt::ISODate);
            else
                QFAIL(qPrintable(name));
        }
    }

    // Input a bank would refuse, or that would send money astray, is refused
    // before anything is written, naming the payee and what to fix; with
    // several faults, all of them.
    void refused_data()
    {
        // The texts under "said" need not be whole: each must occur somewhere in the one message
        // raised.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("said");
        const QStringList none;
        // With weights 3, 7, 1 repeated, 021000021 adds up to 30, a multiple of 10. The 2 at the
        // end makes it 31.
        QTest::newRow("bad check digit") << none << QStringList{"0|11|100|Adams/John|123/021000022"}
                                         << QStringList{"Adams/John (Payment No 11): Routing No \"021000022\" Is Not A "
                                                        "Valid 9-Digit Routing Number."};
        // This is 021000021 without its leading zero. It is refused rather than filled up, since a
        // guessed number could lead to another bank.
        QTest::newRow("eight-digit routing, never reshaped")
            << none << QStringList{"0|11|100|Adams/John|123/21000021"}
            << QStringList{"Adams/John (Payment No 11): Routing No \"21000021\" Is Not"};
        QTest::newRow("ten-digit routing, never cut")
            << none << QStringList{"0|11|100|Adams/John|123/0210000210"}
            << QStringList{"Adams/John (Payment No 11): Routing No \"0210000210\" Is Not"};
        QTest::newRow("20-digit account, never cut")
            << none << QStringList{"0|12|100|Baker/Mary|12345678901234567890/011000015"}
            << QStringList{"Baker/Mary (Payment No 12): The Bank Account No Is Longer Than 17 Characters."};
        QTest::newRow("dashes in the account")
            << none << QStringList{"0|12|100|Baker/Mary|123-456-789/011000015"}
            << QStringList{"Baker/Mary (Payment No 12): The Bank Account No May Hold Only Letters And Digits."};
        QTest::newRow("blank account") << none << QStringList{"1|13|100|Acme Widgets Inc|/026009593"}
                                       << QStringList{"Acme Widgets Inc (Payment No 13): The Bank Account No Is Blank."};
        // Account and routing number are parted by a slash. Without one the whole text counts as
        // account and the routing number is empty.
        QTest::newRow("no routing at all") << none << QStringList{"1|13|100|Acme Widgets Inc|55512345"}
                                           << QStringList{"Acme Widgets Inc (Payment No 13): Routing No \"\" Is Not"};
        QTest::newRow("$0.00") << none << QStringList{"1|13|0|Acme Widgets Inc|9876543210/026009593"}
                               << QStringList{"Acme Widgets Inc (Payment No 13): The Amount Is Zero."};
        // The amount has ten digits, so 9999999999 cents is the most it can hold; this one has
        // eleven.
        QTest::newRow("amount over ten digits of cents, never cut")
            << none << QStringList{"0|9|12345678901|A|1/021000021"}
            << QStringList{"A (Payment No 9): The Amount Is Too Large For The ACH File."};
        // Unlike Łukasz, which has a plain spelling, these letters have none, and the payee is
        // named as stored.
        QTest::newRow("name without an ASCII spelling")
            << none << QStringList{QStringLiteral("0|14|100|王伟|1/021000021")}
            << QStringList{QStringLiteral("王伟 (Payment No 14): The Name Has Characters That Cannot Be Written In Plain "
                                          "Letters.")};
        QTest::newRow("blank name") << none << QStringList{"0|14|100| |1/021000021"}
                                    << QStringList{"(Payment No 14): The Name Is Blank."};
        // The first payee is without fault and the second has three. All three must be reported
        // together, not just the first one found.
        QTest::newRow("every fault of every payee")
            << none << QStringList{"0|11|100|Adams/John|123/021000021", "0|12|0|Baker/Mary|12-3/21000021"}
            << QStringList{"Baker/Mary (Payment No 12): The Amount Is Zero.", "Baker/Mary (Payment No 12): Routing No",
                           "Baker/Mary (Payment No 12): The Bank Account No May Hold"};
        QTest::newRow("bank setup without its routing number")
            << QStringList{"BankRoutingNo="} << QStringList{"0|11|100|Adams/John|123/021000021"}
            << QStringList{"The Routing No Of The Bank Account Is Not A Valid 9-Digit Routing Number"};
        QTest::newRow("bank setup without the company name and description")
            << QStringList{"CompanyName=", "EntryDescription="} << QStringList{"0|11|100|Adams/John|123/021000021"}
            << QStringList{"The ACH Company Name Of The Bank Account Is Missing",
                           "The ACH Entry Description Of The Bank Account Is Missing"};
        QTest::newRow("file ID modifier in lower case")
            << QStringList{"FileIDModifier=b"} << QStringList{"0|11|100|Adams/John|123/021000021"}
            << QStringList{"The File ID Modifier \"b\" Is Not One Of A-Z Or 0-9."};
        // The test gives the file no clock, so the date must be past on whatever day it runs. The
        // message writes it in the format set by initTestCase.
        QTest::newRow("effective date before the day of writing")
            << QStringList{"EffectiveDate=2024-03-04"} << QStringList{"0|11|100|Adams/John|123/021000021"}
            << QStringList{"The Effective Date 03/04/2024 Lies Before Today"};
        // Both have to be missing, because the client number alone would stand in for the company
        // ID.
        QTest::newRow("no company ID and no client number")
            << QStringList{"CompanyID=", "ClientNumber="} << QStringList{"0|11|100|Adams/John|123/021000021"}
            << QStringList{"The ACH Company ID Of The Bank Account Is Missing"};
    }
    void refused()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, said);
        TClientDataSet ds;
        FillRows(ds, rows);
        TACHFile ach;
        BankSetup(ach);
        Apply(ach, setup);
        QByteArray bytes;
        // Building raises an error instead of returning part of a file, so bytes keeps its empty
        // value.
        const QString raised = RaisedText([&] { bytes = ach.Build(ds); });
        QVERIFY2(raised.startsWith(QStringLiteral("The ACH File Was Not Written:\n")), qPrintable(raised));
        for (const QString &s : said)
            QVERIFY2(raised.contains(s), qPrintable(raised));
        QVERIFY(bytes.isEmpty());
    }

    void routingCheckDigit_data()
    {
        QTest::addColumn<QString>("routing");
        QTest::addColumn<bool>("valid");
        QTest::newRow("021000021") << "021000021" << true;
        QTest::newRow("011000015") << "011000015" << true;
        QTest::newRow("026009593") << "026009593" << true;
        // 026009593 adds up to 110 and this number to 111.
        QTest::newRow("last digit off") << "026009594" << false;
        // With the 2 and the 1 changed round the weighted sum is 24 and not 30. A plain sum of
        // digits would not notice the swap.
        QTest::newRow("two digits swapped") << "012000021" << false;
        QTest::newRow("letters") << "02100002A" << false;
        QTest::newRow("all zeros pass the sum but are no bank") << "000000000" << false;
        // The sum is 3 + 21 + 6 = 30 and passes, so the first two digits alone decide against it.
        QTest::newRow("no district 13") << "130000006" << false;
        // Its sum is 120, and its leading 21 must be accepted alongside the lower districts.
        QTest::newRow("thrift district") << "211274450" << true;
    }
    void routingCheckDigit()
    {
        QFETCH(QString, routing);
        QFETCH(bool, valid);
        QCOMPARE(TACHFile::ValidRoutingNo(routing), valid);
    }
};

// The test class is declared in a .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(tst_ACHExport)
#include "tst_ACHExport.moc"
