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

#include <QtTest>

// The ACH export of agency 721 on each engine: the uncleared ACH payments
// made from one bank, deciphered by the server for a user with the right to
// see full numbers (each one logged), written as a NACHA file byte for byte
// with a fixed clock, or printed as a list.
class tst_ACHExport : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    std::unique_ptr<TfmACHExportDlg> Dialog(TSetupSession &S, bool FullNumbers = true)
    {
        S.Database->KDVUserPermissions().EnableViewFullCCNo = FullNumbers;
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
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
    int ViewLogRows(TSqlEngine E)
    {
        return m_dbs.Value(E, QStringLiteral("select count(*) from ChangeLog where TableName='PAYMENT' and "
                                             "LogAction='View Encrypted Field' and RecNo between 7211 and 7220"))
            .toInt();
    }

    // Rows "type|payment|amount|name|ckccno" as the server module sends them.
    static void FillRows(TClientDataSet &ds, const QStringList &rows)
    {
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
            ds.FieldByName(QStringLiteral("ProfileNo"))->SetAsLargeInt(f.at(1).toLongLong());
            ds.FieldByName(QStringLiteral("Name"))->SetAsString(f.at(3));
            ds.FieldByName(QStringLiteral("CKCCNo"))->SetAsString(f.at(4));
            ds.Post();
        }
    }

private slots:
    void initTestCase()
    {
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.AllowedBankList = QStringLiteral("*");
        lists.BankList = ExportBankLines();
        m_dbs.Create(QStringLiteral("achexport"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            for (int a : {kExportAgency, kExportOtherAgency})
                m_dbs.Exec(e, QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Exports')"), {{"A", a}});
            TSetupSession session(m_dbs(e), kExportAgency);
            FillACHData([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                        [&](const QString &Plain) { return session.Database->EncryptParam(Plain); });
        }
    }
    void cleanupTestCase()
    {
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
        const int logged = ViewLogRows(engine);
        dlg->PrepareQuery();
        dlg->ACHExportDM().RunQuery();
        QCOMPARE(Payments(dlg->ACHExportDM()),
                 QStringLiteral("7211:123456789/021000021 7212:12345678901234567890/011000015 "
                                "7213:9876543210/026009593 7214:9876543210/026009593"));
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
        QCOMPARE(RaisedText([&] { dlg->ACHExportDM().RunQuery(); }),
                 QStringLiteral("No Permission To View Full CC Number"));
        QCOMPARE(ViewLogRows(engine), logged);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The file byte for byte (descriptor line, header, a PPD batch of two,
    // a CCD batch of one, control and "9" fill), the refund named, not sent.
    void file_data() { EngineRows(); }
    void file()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QString message;
        const QByteArray bytes = WriteACHFileOf(*dlg, message, [&] { dlg->GenerateReport(false); });
        const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("ACHExport.txt"), bytes);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY2(message.endsWith(QStringLiteral(": 7214")), qPrintable(message));
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 12); // descriptor, ten records, nothing after the last CR LF
        QCOMPARE(lines.first(), QByteArray("ABC\r"));
        for (qsizetype i = 1; i < 11; ++i)
            QCOMPARE(lines.at(i).size(), 95);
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
            bytes = WriteACHFileOf(*dlg, message, [&] {
                dlg->edFrom->SetValue(QDate(2024, 4, 1));
                dlg->edTo->SetValue(QDate(2024, 4, 30));
                dlg->GenerateReport(false);
            });
        });
        QCOMPARE(raised, QStringLiteral("Record Not Found."));
        QVERIFY(bytes.isEmpty());
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The list for checking: account and routing number in their own columns.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmACHExport")));
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->ACHExportDM().RunQuery();
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("reconciliation"), QStringLiteral("ACHExportReport.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmACHExport>();
                r->ACHExportDM = &dlg->ACHExportDM();
                r->ReportTitle = dlg->windowTitle();
                r->ReportSubTitle = QStringLiteral("Bank Acct: ") + dlg->edBankNo->currentText().trimmed();
                return r;
            },
            {QStringLiteral("011000015"), QStringLiteral("Acme Widgets Inc"), QStringLiteral("1,598.45")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The file's fields from rows held in memory: each row names the case.
    void records_data()
    {
        QTest::addColumn<QString>("bankRouting");
        QTest::addColumn<QStringList>("rows"); // type|payment|amount|name|ckccno
        QTest::addColumn<QStringList>("want"); // record:1-based position:text
        QTest::addColumn<QString>("leftOut");
        QTest::newRow("no routing in the bank setup: blank destination and originating bank")
            << QString() << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"0:4:          ", "1:80:        ", "3:80:        "} << "";
        QTest::newRow("routing in the bank setup: destination and originating bank")
            << "021000021" << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"0:4: 021000021", "1:80:02100002", "3:80:02100002"} << "";
        QTest::newRow("no slash: the whole text is the account, routing zeros")
            << QString() << QStringList{"0|1|100|A|55512345"} << QStringList{"2:4:000000000", "2:13:55512345 "} << "";
        QTest::newRow("entry hash: last ten digits of the sum of 8-digit routings")
            << QString()
            << QStringList{"0|1|100|A|1/999999999", "0|2|100|B|1/999999999", "0|3|100|C|1/123456789"}
            << QStringList{"5:11:0212345676", "6:22:0212345676"} << "";
        QTest::newRow("block count counts the fill to ten records")
            << QString() << QStringList{"0|1|100|A|1/021000021"}
            << QStringList{"4:8:000001", "5:1:9999999999", "9:1:9999"} << "";
        QTest::newRow("batches follow the payee kind; counts and totals in the control")
            << QString() << QStringList{"0|1|100|A|1/021000021", "1|2|250|B|2/021000021"}
            << QStringList{"1:51:PPD", "3:88:0000001", "4:51:CCD", "6:88:0000002", "7:2:000002", "7:14:00000002",
                           "7:44:000000000350"}
            << "";
        QTest::newRow("a negative amount is left out and named")
            << QString() << QStringList{"0|1|100|A|1/021000021", "0|2|-50|B|1/021000021"}
            << QStringList{"3:5:000001", "3:33:000000000100"} << "2";
        QTest::newRow("only negative amounts: no file")
            << QString() << QStringList{"0|7|-50|B|1/021000021"} << QStringList{} << "7";
    }
    void records()
    {
        QFETCH(QString, bankRouting);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, want);
        QFETCH(QString, leftOut);
        TClientDataSet ds;
        FillRows(ds, rows);
        TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        TACHFile ach;
        ach.ClientNumber = QStringLiteral("12345");
        ach.BankRoutingNo = bankRouting;
        ach.Clock = &clock;
        const QByteArray bytes = ach.Build(ds);
        QStringList left;
        for (qint64 n : ach.LeftOut)
            left << QString::number(n);
        QCOMPARE(left.join(u','), leftOut);
        if (want.isEmpty()) {
            QVERIFY(bytes.isEmpty());
            return;
        }
        QList<QByteArray> records = bytes.split('\n');
        QCOMPARE(records.takeLast(), QByteArray());
        QCOMPARE(records.size() % 10, 0);
        for (QByteArray &r : records) {
            QVERIFY(r.endsWith('\r'));
            r.chop(1);
            QCOMPARE(r.size(), 94);
        }
        for (const QString &w : want) {
            const QStringList p = w.split(u':');
            const QString text = w.section(u':', 2);
            const QString got = QString::fromLatin1(records.value(p.at(0).toInt()).mid(p.at(1).toInt() - 1, text.size()));
            QVERIFY2(got == text, qPrintable(w + QStringLiteral(" got ") + got));
        }
    }

    // Ten digits of cents hold the amount; a larger one is refused, never cut.
    void amountTooLarge()
    {
        TClientDataSet ds;
        FillRows(ds, {"0|9|12345678901|A|1/021000021"});
        TACHFile ach;
        QCOMPARE(RaisedText([&] { ach.Build(ds); }), QStringLiteral("Amount Too Large For The ACH File, Payment No 9"));
    }
};

QTEST_MAIN(tst_ACHExport)
#include "tst_ACHExport.moc"
