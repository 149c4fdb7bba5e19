/*
 * Builds small settlement files in a temporary folder, runs the IAR and HOT reconciliation modules
 * and their dialogs on them, and compares the resulting exceptions as text. initTestCase loads the
 * same bookings into each engine's database once, and all tests share them. IARWeek and HOTWeek
 * make the file contents, Write stores them, Rows flattens an exception list into one string and
 * Raised turns an exception into its message. The dialog tests also set a process-wide connection
 * and replace the static save dialog, and put both back at their end.
 */
#include "../setup/SetupFixture.h"
#include "SettlementBookings.h"
#include "SettlementFileData.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalHOTReconciliation.h"
#include "reconciliation/reports/TDMLocalIARReconciliation.h"
#include "reconciliation/reports/TFmHotRecDlg.h"
#include "reconciliation/reports/TfmIARRecDlg.h"
#include "reconciliation/reports/Tfmiarrec2dlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "support/GoldenFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace SettlementFileData;

// The IAR and HOT reconciliations against the bookings of two small weeks:
// the exception lists with and without the check boxes, a multi-location
// file, the HOT agent-code rule, the files' own errors, and both report
// dialogs (a zipped HOT file unpacked in a private folder and removed).
class tst_IARHOTReconciliation : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the input files and the exported reports; the folder is deleted together with the
    // fixture object.
    QTemporaryDir m_dir;

    // Truncation lets the data rows reuse one file name. A failed open or a short write aborts the
    // run, so no test reads a partial file, and f is closed on return, before the caller uses the
    // path.
    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = m_dir.filePath(Name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QByteArray IARWeek(const char *Kind)
    {
        // Field 13 is the fare and field 15 the commission, both in hundredths: 10000 less 800
        // gives the net of 92.00 that the message for ticket 0015000001 quotes.
        const auto sale = [](const char *Ticket, const char *Day = "08JAN") {
            return IARRecord({{2, Ticket}, {3, "A"}, {4, Day}, {13, "10000"}, {15, "800"}});
        };
        // Ticket 0016000001 comes as two records, 10000 and 5000, and is expected to cause no
        // exception. Ticket 0022000001 carries V in field 8 and no amounts; it is the one reported
        // as voided in the file. Changing a record here means changing the expected texts, the
        // item count and positions in interactiveWindow, and the golden report.
        return IARFile(
            {sale("0011234567"), sale("0013000001"), sale("0014000001"), sale("0015000001"),
             IARRecord({{2, "0016000001"}, {3, "A"}, {4, "08JAN"}, {13, "10000"}, {15, "800"}, {17, "CC"}, {19, "S"}}),
             IARRecord({{2, "0016000001"}, {3, "A"}, {4, "08JAN"}, {13, "5000"}, {15, "400"}, {19, "S"}}),
             sale("0017000001"),
             IARRecord({{2, "0019000001"}, {3, "A"}, {4, "01DEC"}, {13, "2500"}, {31, "20231201"}, {35, "DM"}}),
             sale("0020000001", "09JAN"), sale("0021000001", "10JAN"),
             IARRecord({{2, "0022000001"}, {3, "A"}, {4, "08JAN"}, {8, "V"}})},
            Kind);
    }
    static QByteArray HOTWeek(bool TwoAgents)
    {
        // The common document of the week; the variants below change just what their exception
        // needs, so a document left as it comes has a fare of 100.00 and a commission of 8.00 in
        // the messages.
        const auto doc = [](const char *Ticket) {
            THotDoc d{Ticket};
            d.Date = "240311";
            d.Agent = "01234567";
            return d;
        };
        THotDoc refund = doc("0032000001"), card = doc("0033000001"), voided = doc("0037000001"),
                conj = doc("0039000002"), unknown = doc("0041000001");
        refund.TranCode = "RFND";
        refund.RefundOf = "0031000002";
        // The booking was paid in cash, so a CC payment yields "HOT=C/C, KDV=Cash" for this
        // ticket.
        card.Payments = {{"CC", 10000}};
        voided.TranCode = "CANX";
        // The payment has to agree with the other two amounts: 20000 less 1600 is 18400. This
        // document is expected to match its booking.
        conj.Gross = 20000;
        conj.Commission = 1600;
        conj.Payments = {{"CA", 18400}};
        // One document under a second agent code is enough to change the rule for the whole file:
        // IATANoList then has two entries and booking 2010 is reported as well.
        if (TwoAgents)
            unknown.Agent = "07654321";
        return HotFile(22, {doc("0031000001"), refund, card, doc("0034000001"), doc("0035000001"), doc("0036000001"),
                            voided, conj, unknown},
                       "240314");
    }
    // One "invoice ticket exception" group per row, joined by '|' in dataset order, so the
    // expected strings fix the order too. A ticket without a booking shows invoice 0 in the IAR
    // list but an empty number, hence a leading blank, in the HOT list.
    static QString Rows(TClientDataSet &D)
    {
        QStringList rows;
        for (D.First(); !D.Eof(); D.Next())
            rows << D.FieldByName(QStringLiteral("InvoiceNo"))->AsString() + QLatin1Char(' ') +
                        D.FieldByName(QStringLiteral("TicketNo"))->AsString() + QLatin1Char(' ') +
                        D.FieldByName(QStringLiteral("Exception"))->AsString();
        return rows.join(QLatin1Char('|'));
    }
    // An empty result means that Work threw nothing, so comparing with QString() asserts success.
    // Only exceptions derived from std::exception are turned into text.
    static QString Raised(const std::function<void()> &Work)
    {
        try {
            Work();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sends the QStandardPaths locations to test folders, so the HOT file unpacked in
        // hotDialog stays out of the user's real application data.
        QStandardPaths::setTestModeEnabled(true);
        // The expected messages and golden reports contain amounts such as 90.00, so the
        // separators and the date format are fixed here and not taken from the machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("M/d/yyyy");
        us.DecimalSeparator = u'.';
        us.ThousandSeparator = u',';
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("settlementrec"));
        // Fill hands its statements to a callback, which lets the same bookings go into each
        // engine through that engine's own Exec.
        for (TSqlEngine e : TestDatabases::Engines())
            SettlementBookings::Fill([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void iarExceptions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("dupes");
        QTest::addColumn<bool>("spoiled");
        QTest::addColumn<QString>("expected");
        // The part shared by all rows, in ticket order. It has no closing '|', while the two
        // pieces that go in front of it have one, so they can simply be joined.
        const QString middle = QStringLiteral(
            "1005 0015000001 Net Remits Do Not Match. Vesko Ticket: 90.00 IAR Ticket: 92.00|"
            "1007 0017000001 Total Fares Do Not Match. Vesko Ticket: 110.00 IAR Ticket: 100.00|"
            "1009 0019000001 Net Remits Do Not Match. Vesko Ticket: 24.00 IAR Ticket: 25.00|"
            "0 0020000001 Missing Vesko Ticket|"
            "1011 0022000001 Ticket Is Voided In IAR but Not In Vesko.");
        const QString missing = QStringLiteral("1002 0012000001 Missing IAR Ticket|");
        const QString voidedHere = QStringLiteral("1003 0013000001 Ticket Is Voided In Vesko but Not In IAR.|");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "no box")) << e << QByteArray("LTE") << false << false
                                                    << missing + voidedHere + middle;
            // The voided booking is passed over: the file's ticket then
            // meets no booking.
            QTest::newRow(qPrintable(n + "dupes")) << e << QByteArray("LTE") << true << false
                                                   << QStringLiteral("0 0013000001 Missing Vesko Ticket|") + middle;
            // The box drops the voided booking 1002, which the file lacks, but not 1003: that
            // ticket is in the file as a sale, so the difference is still reported.
            QTest::newRow(qPrintable(n + "spoiled")) << e << QByteArray("LTE") << false << true << voidedHere + middle;
            // The same records under LTA also bring in booking 1012, which an LTE file leaves out.
            QTest::newRow(qPrintable(n + "several locations"))
                << e << QByteArray("LTA") << false << false
                << missing + voidedHere + middle + QStringLiteral("|1012 0023000001 Missing IAR Ticket");
        }
    }
    void iarExceptions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, kind);
        QFETCH(bool, dupes);
        QFETCH(bool, spoiled);
        QFETCH(QString, expected);
        // Declared before dm, which works on this session's connection, so that it is destroyed
        // after it.
        TSetupSession s(m_dbs(engine), SettlementBookings::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalIARReconciliation>(s.Connection.get());
        const QString file = Write(QStringLiteral("week.iar"), IARWeek(kind.constData()));
        QVERIFY(dm->Validate(file));
        dm->GenerateIARRec(QDate(), QDate(), file, dupes, spoiled);
        QCOMPARE(Rows(dm->IARExceptionCDS()), expected);
        // GenerateIARRec was given null dates, so the week from 5 to 11 January is the one taken
        // from the file.
        QCOMPARE(dm->StartDate, QDate(2024, 1, 5));
        QCOMPARE(dm->EndDate, QDate(2024, 1, 11));
        QCOMPARE(dm->ARCNo, SettlementBookings::ARC);
        QCOMPARE(dm->IsLTA, kind == "LTA");
        QVERIFY(dm->IsIAR2);
        // A second run starts from scratch.
        dm->GenerateIARRec(QDate(2024, 1, 5), QDate(2024, 1, 11), file, dupes, spoiled);
        // The second run names the file's own week, so the list must be the same; rows kept from
        // the first run would show up twice.
        QCOMPARE(Rows(dm->IARExceptionCDS()), expected);
    }

    void iarFileErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Empty bytes mark the case of no file: the test then passes a path that it never writes.
        QTest::newRow("missing") << QByteArray() << "Specified IAR File Not Found";
        QTest::newRow("wrong start") << QByteArray("LTQ") << "Specified IAR File Is Not The Correct Format";
        // Two characters are too few for a whole LTE or LTA mark and must give the same message as
        // a wrong one.
        QTest::newRow("too short") << QByteArray("LT") << "Specified IAR File Is Not The Correct Format";
    }
    void iarFileErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TSetupSession s(m_dbs(TSqlEngine::Firebird), SettlementBookings::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalIARReconciliation>(s.Connection.get());
        const QString file = bytes.isEmpty() ? m_dir.filePath(QStringLiteral("none.iar")) : Write(QStringLiteral("bad.iar"), bytes);
        QCOMPARE(Raised([&] { dm->Validate(file); }), message);
    }

    void hotExceptions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("twoAgents");
        QTest::addColumn<QString>("expected");
        // Each line is one deviation set up in HOTWeek or in the bookings: 0035000001 has a
        // commission of 8.00 in the file against 5.00 booked, and 0038000001 is booked but has no
        // document in the file.
        const QString head = QStringLiteral(
            "2003 0033000001 FOP's do not match: HOT=C/C, KDV=Cash|"
            "2005 0035000001 Commission Amounts do not match: HOT=8.00, KDV=5.00|"
            "2006 0036000001 Total Fares do not match: HOT=100.00, KDV FV=120.00|"
            "2007 0037000001 Invoice is Voided in HOT and Valid in VESKO|"
            "2008 0038000001 Missing HOT Ticket|");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The text starts with a blank because Rows finds no invoice number for a ticket
            // without a booking.
            QTest::newRow(qPrintable(n + "one agent code"))
                << e << false << head + QStringLiteral(" 0041000001 Missing KDV Ticket");
            // Two agent codes: every ARC number's bookings.
            QTest::newRow(qPrintable(n + "two agent codes"))
                << e << true
                << head + QStringLiteral("2010 0040000001 Missing HOT Ticket| 0041000001 Missing KDV Ticket");
        }
    }
    void hotExceptions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, twoAgents);
        QFETCH(QString, expected);
        TSetupSession s(m_dbs(engine), SettlementBookings::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHOTReconciliation>(s.Connection.get());
        dm->GenerateHOTRec(QDate(), QDate(), Write(QStringLiteral("week.dat"), HOTWeek(twoAgents)));
        QCOMPARE(Rows(dm->HOTExceptionCDS()), expected);
        // The file was built with "240314", and with null dates passed in the period runs from six
        // days before that day up to it: 8 to 14 March.
        QCOMPARE(dm->FromDate, QDate(2024, 3, 8));
        QCOMPARE(dm->ToDate, QDate(2024, 3, 14));
        QCOMPARE(dm->IATANoList.size(), twoAgents ? 2 : 1);
    }

    void hotFileErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << "Specified HOT File Not Found";
        QTest::newRow("no BFH") << QByteArray("BCH\r\n") << "Invalid HOT File -- BFH record not found";
        // A file with a header but an unaccepted version; the other tests here use versions 21 and
        // 22.
        QTest::newRow("version 23") << HotFile(23, {}) << "Invalid HOT File Version (23)";
    }
    void hotFileErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TSetupSession s(m_dbs(TSqlEngine::Firebird), SettlementBookings::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHOTReconciliation>(s.Connection.get());
        const QString file = bytes.isEmpty() ? m_dir.filePath(QStringLiteral("none.dat")) : Write(QStringLiteral("bad.dat"), bytes);
        // GenerateHOTRec checks the file itself, whereas the IAR test gets its file errors from a
        // separate Validate call.
        QCOMPARE(Raised([&] { dm->GenerateHOTRec(QDate(), QDate(), file); }), message);
        QVERIFY(dm->HOTExceptionCDS().IsEmpty());
    }

    // Report 66 prints the IAR exceptions under the caption and the ARC
    // number; Reset clears the file, the dates and both boxes.
    void iarDialog()
    {
        TSetupSession s(m_dbs(TSqlEngine::Firebird), SettlementBookings::Agency);
        // The dialog is created below without a connection argument, so the session is made the
        // process-wide one. It is taken back before s goes out of scope.
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        // The save dialog is a static hook shared by all report dialogs. It is restored below
        // because the replacement captures locals of this test by reference.
        const auto savedDialog = TfmBaseReportDlg::ReportSaveDialog;
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(66, nullptr, false);
            // The cast gives null if number 66 creates some other dialog; ownership stays with
            // created.
            auto *dlg = dynamic_cast<TfmIARRecDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("IAR Reconciliation Report"));
            dlg->EditIARFile->setText(m_dir.filePath(QStringLiteral("absent.iar")));
            // The error must leave the dialog usable, since the same object goes on to print the
            // report.
            QCOMPARE(Raised([&] { dlg->GenerateReport(false); }), QStringLiteral("Specified IAR File Not Found"));
            dlg->EditIARFile->setText(Write(QStringLiteral("dialog.iar"), IARWeek("LTE")));
            dlg->CheckBoxIgnoreValid->setChecked(true);
            const QString out = m_dir.filePath(QStringLiteral("iarrec.txt"));
            TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &Index) {
                // The index counts from 1 while the enum value is used from 0, hence the added
                // one.
                Index = int(TReportOutputFormat::ofText) + 1;
                return out;
            };
            dlg->OutputAction = TOutputAction::oaExportToFile;
            QCOMPARE(Raised([&] { dlg->GenerateReport(false); }), QString());
            const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("IARRec.txt"),
                                                     GoldenFile::Read(out));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            // Set after the report, so that Reset has a date to clear and the printed period still
            // comes from the file.
            dlg->DateEdit1->SetValue(QDate(2024, 1, 5));
            dlg->Reset(false);
            QVERIFY(dlg->EditIARFile->text().isEmpty());
            QVERIFY(dlg->DateEdit1->text().isEmpty());
            QVERIFY(!dlg->CheckBoxIgnoreValid->isChecked());
        }
        TfmBaseReportDlg::ReportSaveDialog = savedDialog;
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The payment dialog's window: the exceptions of the file's own week, a
    // file of another ARC number or week named after the list is shown, and
    // a listed ticket looked for (here without a payment: the invoice query).
    void interactiveWindow_data()
    {
        QTest::addColumn<int>("arcNo");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("raised");
        QTest::newRow("the payment's week") << SettlementBookings::ARC << QDate(2024, 1, 5) << QString();
        QTest::newRow("another ARC number") << 999 << QDate(2024, 1, 5) << "ARC Number does not match";
        // Starting on 12 January, the payment's week runs to the 18th, while the file covers 5 to
        // 11 January.
        QTest::newRow("another week") << SettlementBookings::ARC << QDate(2024, 1, 12) << "ARC Period Dates do not match";
    }
    void interactiveWindow()
    {
        QFETCH(int, arcNo);
        QFETCH(QDate, from);
        QFETCH(QString, raised);
        TSetupSession s(m_dbs(TSqlEngine::Firebird), SettlementBookings::Agency);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        {
            Tfmiarrec2dlg dlg(arcNo, from, from.addDays(6), nullptr);
            QCOMPARE(dlg.windowTitle(), QStringLiteral("IAR Reconciliation"));
            QString asked;
            dlg.OpenInvoiceQuery = [&asked](const QString &TicketNo) { asked = TicketNo; };
            dlg.EditIARFile->setText(Write(QStringLiteral("window.iar"), IARWeek("LTE")));
            QCOMPARE(Raised([&] { dlg.Query(); }), raised);
            // The list is full in all three cases, also when Query raised: the mismatch is
            // reported after the rows are shown. The seven items are 0012, 0013, 0015, 0017, 0019,
            // 0020 and 0022, so index 5 below is the ticket without a booking.
            QCOMPARE(dlg.ListView->topLevelItemCount(), 7);
            const QTreeWidgetItem *missing = dlg.ListView->topLevelItem(5);
            QCOMPARE(QStringList({missing->text(0), missing->text(1), missing->text(2)}),
                     QStringList({QString(), QStringLiteral("0020000001"), QStringLiteral("Missing Vesko Ticket")}));
            // Nothing is selected yet, so there is no ticket to look for and the call returns
            // false.
            QVERIFY(!dlg.FindTicket());
            dlg.ListView->topLevelItem(0)->setSelected(true);
            QVERIFY(dlg.FindTicket());
            // Item 0 is ticket 0012000001. It has no payment, so its number goes to the
            // OpenInvoiceQuery callback.
            QCOMPARE(asked, QStringLiteral("0012000001"));
            dlg.CheckBoxStayOnTop->click();
            QVERIFY(dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // A zipped HOT file is read from its first entry, unpacked under the
    // application's data folder and removed after the report; an archive
    // whose entry would land outside the folder is refused; a missing file
    // runs nothing.
    void hotDialog()
    {
        TSetupSession s(m_dbs(TSqlEngine::Firebird), SettlementBookings::Agency);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        const auto savedDialog = TfmBaseReportDlg::ReportSaveDialog;
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(QStringLiteral("TFmHotRecDlg"), nullptr, false);
            auto *dlg = dynamic_cast<TFmHotRecDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("HOT File Reconciliation"));
            dlg->EditHOTFile->setText(m_dir.filePath(QStringLiteral("absent.zip")));
            // A missing file makes Validate return false; an archive with an entry outside the
            // folder makes it throw, as checked further down.
            QVERIFY(!dlg->Validate());

            // The upper-case extension checks that an archive is recognised whatever the case of
            // its suffix.
            dlg->EditHOTFile->setText(
                Write(QStringLiteral("week.ZIP"), ZipProcs::ZipStreamToArchive(HOTWeek(false), QStringLiteral("HOT.DAT"))));
            QVERIFY(dlg->Validate());
            // Validate has already unpacked the file. The path is kept now because the report
            // removes the copy, and its existence is checked first so that its absence later
            // proves the removal.
            const QString unpacked = dlg->HOTFileName();
            const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QVERIFY2(unpacked.startsWith(appData) && unpacked.endsWith(QLatin1String("/HOT.DAT")), qPrintable(unpacked));
            QVERIFY(QFileInfo::exists(unpacked));
            const QString out = m_dir.filePath(QStringLiteral("hotrec.txt"));
            TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &Index) {
                Index = int(TReportOutputFormat::ofText) + 1;
                return out;
            };
            dlg->OutputAction = TOutputAction::oaExportToFile;
            QCOMPARE(Raised([&] { dlg->GenerateReport(false); }), QString());
            QVERIFY(!QFileInfo::exists(unpacked));
            // The private folder has to go as well, not just the file in it.
            QVERIFY(!QFileInfo::exists(QFileInfo(unpacked).absolutePath()));
            const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("HOTRec.txt"),
                                                     GoldenFile::Read(out));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));

            dlg->EditHOTFile->setText(
                Write(QStringLiteral("evil.zip"), ZipProcs::ZipStreamToArchive("x", QStringLiteral("../../escape.dat"))));
            QVERIFY(!Raised([&] { dlg->Validate(); }).isEmpty());
            // From a folder directly under the data folder, two steps up lead to the data folder's
            // parent, which is where the entry would have landed.
            QVERIFY(!QFileInfo::exists(QDir(appData).filePath(QStringLiteral("../escape.dat"))));

            // Nothing differs in a week without documents or bookings.
            dlg->EditHOTFile->setText(Write(QStringLiteral("empty.dat"), HotFile(21, {}, "230107")));
            // A valid file without documents, for a week without bookings, ends in this message
            // instead of an empty report.
            QCOMPARE(Raised([&] { dlg->GenerateReport(false); }), QStringLiteral("Record Not Found."));
            dlg->Reset(false);
            QVERIFY(dlg->EditHOTFile->text().isEmpty());
        }
        TfmBaseReportDlg::ReportSaveDialog = savedDialog;
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_IARHOTReconciliation)
#include "tst_IARHOTReconciliation.moc"
