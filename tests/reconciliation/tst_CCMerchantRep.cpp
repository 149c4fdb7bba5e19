/*
 * Runs the card-merchant report in process: Session opens a database with chosen rights, Dialog
 * fills in the criteria, PrepareQuery passes them to the data module and RunQuery loads the rows.
 * The items are written once per engine in initTestCase and shared by the tests, so expected
 * payment numbers in different tests must agree with one another. ChangeLog is shared too, and is
 * emptied where logged views matter. The process-wide connection is cleared at the end of each
 * test that opened a session, while that session still exists.
 */
#include "../salesreports/AgencyReportRows.h"
#include "../setup/SetupFixture.h"
#include "CCMerchantItems.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TVKComboCheckList.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalCCMerchantRep.h"
#include "reconciliation/reports/TfmCCMerchantDlg.h"
#include "reconciliation/reports/TrmCCMerchantRep.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace CCMerchantItems;

// The card-merchant report through its dialog on each engine: items by
// status and dates, the card types Reset leaves out, the rights each format
// needs, and the mail merge with full card numbers, one logged view per item
// and a file only its owner may read.
class tst_CCMerchantRep : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QTemporaryDir m_dir;

    // Only the two card rights vary between tests. Branches and banks are opened with an asterisk
    // so that a missing row or a refusal cannot come from those lists.
    std::unique_ptr<TSetupSession> Session(TSqlEngine E, bool View, bool Reports)
    {
        auto s = std::make_unique<TSetupSession>(m_dbs(E), 1);
        s->Database->KDVUserPermissions().EnableViewFullCCNo = View;
        s->Database->KDVUserPermissions().EnableCCReportGenerator = Reports;
        s->Database->KDVUserPermissions().AllowBranchList = QStringLiteral("*");
        s->Database->KDVUserPermissions().AllowBankList = QStringLiteral("*");
        return s;
    }
    // Status is the index in the combo: 0 lists all items, 1 the cleared ones and 2 those not
    // cleared. From and To limit the cleared date for status 1 and the payment date for the other
    // two. The result is null when the dialog could not be opened, so each caller checks it before
    // use.
    std::unique_ptr<TfmCCMerchantDlg> Dialog(TSetupSession &S, int Status, QDate From, QDate To)
    {
        auto dlg = AgencyReportRows::OpenDialog<TfmCCMerchantDlg>(S, 88);
        if (!dlg)
            return dlg;
        dlg->NumEditBank->SetBankNo(1);
        dlg->ComboBoxStatus->setCurrentIndex(Status);
        dlg->DateEdit1->SetValue(From);
        dlg->DateEdit2->SetValue(To);
        return dlg;
    }
    // Sorts by value before joining, so the comparison does not depend on the order in which an
    // engine returns rows: 510, 501, 508 becomes "501,508,510". An empty dataset gives an empty
    // text. The cursor is left at the end, so a caller that reads the rows afterwards starts again
    // with First.
    static QString Numbers(TClientDataSet &Ds)
    {
        QList<qint64> list;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            list << Ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
        std::sort(list.begin(), list.end());
        QStringList texts;
        for (qint64 n : list)
            texts << QString::number(n);
        return texts.join(u',');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.AllowedBankList = QStringLiteral("*");
        lists.AllowedBranchList = QStringLiteral("*");
        // One tab-separated entry whose leading number 1 is the bank that Dialog selects; the two
        // have to stay in step.
        lists.BankList = {QStringLiteral("1\tMerchant\tUSD\t1\t\tY\tMerchant\t\t")};
        // Fixes the date order and the decimal separator for the whole process, so the texts
        // compared with golden files do not follow the settings of the machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        us.DecimalSeparator = u'.';
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("ccmerchantrep"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            WriteSetup([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
            // This session lends its database's own encryption and masking to WriteItems, so the
            // items are stored in the form the report code will read. The callbacks refer to it,
            // and it lives until the end of this loop pass.
            TSetupSession s(m_dbs(e), 1);
            WriteItems([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                       [&](const QString &Plain) { return s.Database->EncryptParam(Plain); },
                       [&](const QString &Plain) { return s.Database->MaskNo(Plain, true); });
        }
    }
    void cleanupTestCase()
    {
        // The connection is dropped before the databases are cleared, so nothing process-wide
        // still refers to one of them.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("status");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("payments");
        const QDate m1(2026, 3, 1), m31(2026, 3, 31);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The lists fit together: 502 is the one of these five that is cleared, so it is alone
            // in the next row, and taking it out leaves the 501,508,509,510 of the uncleared row.
            QTest::newRow(n + " all paid in March") << e << 0 << m1 << m31 << "501,502,508,509,510";
            QTest::newRow(n + " cleared in March") << e << 1 << m1 << m31 << "502";
            // 503 is absent from the list paid in March, so finding it here shows that status 1
            // goes by the cleared date and not by the payment date.
            QTest::newRow(n + " cleared in February, paid whenever")
                << e << 1 << QDate(2026, 2, 1) << QDate(2026, 2, 28) << "503";
            QTest::newRow(n + " not cleared, paid in March") << e << 2 << m1 << m31 << "501,508,509,510";
            QTest::newRow(n + " not cleared, paid 3 to 6 March") << e << 2 << QDate(2026, 3, 3) << QDate(2026, 3, 6)
                                                                 << "508";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, status);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        auto s = Session(engine, true, false);
        auto dlg = Dialog(*s, status, from, to);
        QVERIFY(dlg);
        QVERIFY(dlg->Validate());
        dlg->PrepareQuery();
        dlg->CCMerchantDM().RunQuery();
        QTEST(Numbers(*dlg->CCMerchantDM().GetMainQueryDataset()), "payments");
        // The report lists masked numbers only.
        TClientDataSet &rows = *dlg->CCMerchantDM().GetMainQueryDataset();
        // Numbers has left the cursor at the end, hence the new First. The check looks for the
        // first twelve digits of a full number; a masked text such as 41-XXXX-1111 does not
        // contain them.
        for (rows.First(); !rows.Eof(); rows.Next())
            QVERIFY(!rows.FieldByName(QStringLiteral("CkCCNo"))->AsString().contains(QStringLiteral("411111111111")));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // A whole-day range up to the calendar's last day (a saved or sent
    // criterion; the date edits stop long before) lists what an open range
    // lists: there is no day after it to compare with.
    void rangeToTheLastDay_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " paid from March on") << e << 0 << "501,502,508,509,510";
            // This is the union of the two cleared rows in selection_data, 503 from February and
            // 502 from March.
            QTest::newRow(n + " cleared from February on") << e << 1 << "502,503";
        }
    }
    void rangeToTheLastDay()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, status);
        auto s = Session(engine, true, false);
        // The 31 March given here is only a placeholder that the dialog accepts; the parameter is
        // replaced below, after PrepareQuery has set it from the dialog.
        auto dlg = Dialog(*s, status, status == 0 ? QDate(2026, 3, 1) : QDate(2026, 2, 1), QDate(2026, 3, 31));
        QVERIFY(dlg);
        dlg->PrepareQuery();
        const QDateTime last(QDate(9999, 12, 31), QTime(0, 0));
        // The end that matters depends on the status: PaymentDate2 when listing by payment,
        // DateCleared2 when listing by clearing. Replacing the other one would leave the range
        // ending on 31 March.
        dlg->CCMerchantDM().GetParams().ParamByName(status == 0 ? QStringLiteral("PaymentDate2")
                                                                : QStringLiteral("DateCleared2")).SetAsDateTime(last);
        // The exception is kept as text because a failing QVERIFY2 returns at once; this way the
        // process connection is cleared first, whatever the query did.
        QString error;
        try {
            dlg->CCMerchantDM().RunQuery();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTEST(Numbers(*dlg->CCMerchantDM().GetMainQueryDataset()), "payments");
    }

    // All card types are checked, the format is changed and the dates are set to March beforehand,
    // so each value checked after Reset must have been put there by Reset. No query runs, so one
    // engine is enough.
    void resetCardTypes()
    {
        auto s = Session(TestDatabases::Engines().first(), true, false);
        auto dlg = Dialog(*s, 0, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QVERIFY(dlg);
        dlg->VKComboCCCheckList->SetAllChecked(true);
        dlg->ComboBoxFormat->setCurrentIndex(1);
        dlg->Reset(false);
        QVERIFY(!dlg->VKComboCCCheckList->Checked(0));
        QVERIFY(!dlg->VKComboCCCheckList->Checked(6));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(dlg->VKComboCCCheckList->Checked(i));
        QCOMPARE(dlg->ComboBoxFormat->currentText(), QStringLiteral("Report"));
        QCOMPARE(dlg->DateEdit1->Value(), QDate::currentDate());
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Format 0 needs the view right alone, format 1 needs both rights. With view granted and
    // reports withheld, format 0 is therefore allowed and format 1 denied, and without the view
    // right both are denied whatever the report right says.
    void rights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("denied");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " report without the view right") << e << false << true << 0 << true;
            QTest::newRow(n + " report with it") << e << true << false << 0 << false;
            QTest::newRow(n + " mail merge without the report right") << e << true << false << 1 << true;
            QTest::newRow(n + " mail merge without the view right") << e << false << true << 1 << true;
            QTest::newRow(n + " mail merge with both") << e << true << true << 1 << false;
        }
    }
    // The dialog refuses, and so does the server when asked directly.
    void rights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, view);
        QFETCH(bool, reports);
        QFETCH(int, format);
        QFETCH(bool, denied);
        auto s = Session(engine, view, reports);
        auto dlg = Dialog(*s, 2, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QVERIFY(dlg);
        dlg->ComboBoxFormat->setCurrentIndex(format);
        // An empty text stands for no exception, so one comparison serves both the allowed and the
        // denied rows.
        const QString want = denied ? QStringLiteral("Access Denied, User Permission Setting") : QString();
        QCOMPARE(RaisedText([&] { dlg->Validate(); }), want);
        // The query is prepared and run even after Validate has refused, which is what shows that
        // RunQuery makes its own check and does not lean on the dialog.
        dlg->PrepareQuery();
        QCOMPARE(RaisedText([&] { dlg->CCMerchantDM().RunQuery(); }), want);
        // An allowed mail merge query may log card views; they are removed so that they cannot be
        // counted elsewhere.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The report comes out by card number, as the dialog orders it, while the rows
    // still carry no card number.
    void reportInCardNumberOrder_data() { EngineRows(); }
    void reportInCardNumberOrder()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine, true, false);
        auto dlg = Dialog(*s, 0, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->CCMerchantDM().RunQuery();
        TClientDataSet &rows = *dlg->CCMerchantDM().GetMainQueryDataset();
        // FixedCCNo is a sort key that keeps the order of the card numbers without showing their
        // digits, so the client can sort rows it may not read in full.
        rows.SetIndexFieldNames(QStringLiteral("FixedCCNo"));
        QStringList order;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            order << rows.FieldByName(QStringLiteral("PaymentNo"))->AsString();
            QVERIFY(!rows.FieldByName(QStringLiteral("FixedCCNo"))->AsString().contains(QStringLiteral("4111")));
        }
        // 502 comes after 510, so this is not payment number order: its card sorts behind the one
        // or ones of the other four.
        QCOMPARE(order.join(u','), QStringLiteral("501,508,509,510,502"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void report()
    {
        auto s = Session(TestDatabases::Engines().first(), true, false);
        auto dlg = Dialog(*s, 0, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->CCMerchantDM().RunQuery();
        // The report is built over the dataset already loaded in the dialog and holds a pointer to
        // the dialog's data module, so dlg must outlive it. An empty result means that the output
        // matched.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("reconciliation"), QStringLiteral("CCMerchantRep.txt"),
            [&] {
                auto r = std::make_unique<TrmCCMerchantRep>();
                r->DMLocalCCMerchantRep = &dlg->CCMerchantDM();
                r->ReportTitle = QStringLiteral("CC Merchant Report");
                return r;
            },
            {QStringLiteral("Credit Card No"), QStringLiteral("41-XXXX-1111"), QStringLiteral("12/28"),
             QStringLiteral("Item 502")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        // The count at the end covers the whole log, so entries from earlier runs have to go
        // first.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));
        auto s = Session(engine, true, true);
        auto dlg = Dialog(*s, 2, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QVERIFY(dlg);
        dlg->ComboBoxFormat->setCurrentIndex(1);
        const QString file = m_dir.filePath(QStringLiteral("merchant.txt"));
        // The save dialog is a process-wide hook. It is put back right after the call and before
        // any check can return early, because the replacement captures the local file name by
        // reference and must not outlive this test.
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        TDMLocalCCMerchantRep::MailmergeDelimiter = QStringLiteral("\t");
        const QString raised = RaisedText([&] { dlg->GenerateReport(false); });
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        QCOMPARE(raised, QString());
        // The mask keeps just the read bits of group and others, and neither may be set; the
        // owner's own bits are left out of the comparison.
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // Each engine is compared with the same golden file, so the output may not differ between
        // them in row order or formatting.
        const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("CCMerchant.mailmerge.txt"),
                                                 GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Four views for the four uncleared items paid in March, 501, 508, 509 and 510. The
        // cleared 502 is not merged and so must not be logged.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field' "
                                                    "and TableName='PAYMENT' and Description='CCMerchant' and "
                                                    "FieldName='CK/CC No'"))
                     .toInt(),
                 4);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs are widgets and need a full QApplication, which this macro provides.
QTEST_MAIN(tst_CCMerchantRep)
#include "tst_CCMerchantRep.moc"
