#include "../setup/SetupFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "payments/reports/TDMLocalRecDisb.h"
#include "payments/reports/TfmRecDisbDlg.h"
#include "payments/reports/TrmReceiptsDisbursements.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The receipts (report 84) and disbursements (report 85) of a bank account
// over two agencies on each engine: who paid or was paid through the
// received-from list (ARC settlements left out when unticked), pay methods,
// voided payments listed, the pay-method and G/L summaries, the printed
// report against its golden text and the PDF, and the mail merge byte for byte.
class tst_RecDisb : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 651;
    static constexpr int OtherAgency = 652;

    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        for (int a : {Agency, OtherAgency})
            exec(QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Receipts')"), {{"A", a}});
        const struct
        {
            int No, Agency;
            const char *Type, *Name, *Interface;
        } profiles[] = {{1, Agency, "C", "Carla Corp", "ZCL"}, {2, Agency, "I", "Ann", "AAA"},
                        {3, Agency, "V", "Air Vendor", "VND"}, {4, Agency, "A", "Agent Al", "AGT"},
                        {5, Agency, "O", "Landlord", "OTH"},   {6, OtherAgency, "C", "Carla Corp", "ZCL"}};
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) "
                                "values (:P, :A, :T, :N, :I)"),
                 {{"P", 6500 + p.No},
                  {"A", p.Agency},
                  {"T", QString::fromLatin1(p.Type)},
                  {"N", QString::fromLatin1(p.Name)},
                  {"I", QString::fromLatin1(p.Interface)}});
        for (int a : {Agency, OtherAgency})
            for (auto [gl, name] : {std::pair{1000, "Cash"}, std::pair{2000, "Payables"}, std::pair{4000, "Sales"}})
                exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values (:G, :A, :N)"),
                     {{"G", gl}, {"A", a}, {"N", QString::fromLatin1(name)}});
        const struct
        {
            int JE, Line, GL, Branch;
            qint64 Debit, Credit;
        } lines[] = {{1, 1, 1000, 1, 10000, 0}, {1, 2, 4000, 1, 0, 10000}, {2, 1, 1000, 2, 5000, 0},
                     {2, 2, 4000, 1, 0, 5000},  {5, 1, 1000, 1, 1000, 0},  {9, 1, 2000, 1, 4000, 0},
                     {9, 2, 1000, 1, 0, 4000}};
        for (int j : {1, 2, 5, 9})
            exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostedByBranch) "
                                "values (:J, :A, 1, :D, 'N')"),
                 {{"J", 65000 + j}, {"A", Agency}, {"D", QDate(2026, 6, 1)}});
        for (const auto &l : lines)
            exec(QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                                "DebitAmount, CreditAmount, IndexNo, Remarks) values (:N, :A, :B, :J, :G, :D, :C, :I, "
                                ":R)"),
                 {{"N", 65000 + l.JE * 10 + l.Line}, {"A", Agency}, {"B", l.Branch}, {"J", 65000 + l.JE}, {"G", l.GL},
                  {"D", l.Debit}, {"C", l.Credit}, {"I", l.Line}, {"R", QStringLiteral("Line %1").arg(l.Line)}});
        // Receipts 1-9 and disbursement 10 (payment numbers 6501...).
        const struct
        {
            int No, Agency, Profile, Type, Method, Bank, Day;
            qint64 Amount;
            int JE;
            const char *SubmitTo, *Voided, *Check, *Payee;
        } pays[] = {{1, Agency, 1, 1, 1, 1, 1, 10000, 1, nullptr, "N", "", ""},
                    {2, Agency, 2, 1, 2, 1, 2, 5000, 2, nullptr, "N", "501", "Ann Payor"},
                    {3, Agency, 3, 1, 2, 1, 3, 2000, 0, "A", "N", "601", ""},
                    {4, Agency, 3, 1, 2, 1, 4, 3000, 0, "S", "N", "602", ""},
                    {5, Agency, 4, 1, 2, 1, 5, 1000, 5, nullptr, "N", "603", ""},
                    {6, Agency, 5, 1, 1, 1, 6, 500, 0, nullptr, "Y", "", ""},
                    {7, Agency, 1, 1, 0, 1, 7, 700, 0, nullptr, "N", "", ""},
                    {8, Agency, 1, 1, 1, 2, 8, 800, 0, nullptr, "N", "", ""},
                    {9, Agency, 1, 1, 3, 1, 9, 900, 0, nullptr, "N", "41-XXXX-1111", ""},
                    {10, Agency, 3, 2, 2, 1, 2, -4000, 9, "S", "N", "7001", ""},
                    {11, OtherAgency, 6, 1, 1, 1, 1, 10000, 0, nullptr, "N", "", ""}};
        for (const auto &p : pays)
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayType_LinkNo, "
                                "PayMethod_LinkNo, Bank_LinkNo, PaymentDate, Amount, EquivAmount, AppExCr, "
                                "JERecord_LinkNo, SubmitTo_LinkCode, Voided, CkCCNo, PayeeName, Remarks) values (:N, :A, "
                                ":P, :T, :M, :B, :D, :Amt, :Amt, 0, :J, :S, :V, :C, :PN, :R)"),
                 {{"N", 6500 + p.No},
                  {"A", p.Agency},
                  {"P", 6500 + p.Profile},
                  {"T", p.Type},
                  {"M", p.Method},
                  {"B", p.Bank},
                  {"D", QDateTime(QDate(2026, 6, p.Day), QTime())},
                  {"Amt", p.Amount},
                  {"J", p.JE ? QVariant(65000 + p.JE) : QVariant(QMetaType(QMetaType::LongLong))},
                  {"S", p.SubmitTo ? QVariant(QString::fromLatin1(p.SubmitTo)) : QVariant(QMetaType(QMetaType::QString))},
                  {"V", QString::fromLatin1(p.Voided)},
                  {"C", QString::fromLatin1(p.Check)},
                  {"PN", QString::fromLatin1(p.Payee)},
                  {"R", QStringLiteral("Payment %1").arg(p.No)}});
    }

    static QString Listed(TDMLocalRecDisb &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        for (main.First(); !main.Eof(); main.Next())
            out << QString::number(main.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt() - 6500);
        main.First();
        return out.join(u',');
    }
    static QString Methods(TDMLocalRecDisb &Dm)
    {
        QStringList out;
        TClientDataSet &s = Dm.PayMethodSummaryCDS();
        for (s.First(); !s.Eof(); s.Next())
            out << s.FieldByName(QStringLiteral("PayMethod"))->AsString() + QLatin1Char('|') +
                       s.FieldByName(QStringLiteral("Amount"))->AsString();
        s.First();
        return out.join(u';');
    }
    std::unique_ptr<TfmRecDisbDlg> Dialog(TSetupSession &S, int Report)
    {
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(Report, nullptr, false);
        auto *dlg = dynamic_cast<TfmRecDisbDlg *>(created.get());
        if (!dlg)
            return {};
        created.release();
        return std::unique_ptr<TfmRecDisbDlg>(dlg);
    }
    static void Run(TfmRecDisbDlg &D)
    {
        try {
            D.PrepareQuery();
            D.RecDisbDM().RunQuery();
        } catch (const std::exception &e) {
            qWarning() << "run failed:" << e.what();
            throw;
        }
    }
    void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        TGlobalLookupLists::Instance().BankList = {QStringLiteral("1\tBank 1\tUSD\t1\t\tY\tFirst\t\t"),
                                                   QStringLiteral("2\tBank 2\tUSD\t1\t\tY\tSecond\t\t")};
        m_dbs.Create(QStringLiteral("recdisb"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        TDMAppServerClient::SetProcessConnection(nullptr);
        TSessionValues::Current().Clear();
        m_dbs.Clear();
    }

    // Each row unticks or ticks entries; the payments listed by date.
    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("report");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " receipts: cash and check of the receipts bank, voided too")
                << e << 84 << QVariantMap{} << "1,2,3,4,5,6";
            QTest::newRow(n + " all but ARC") << e << 84 << QVariantMap{{"untick", 1}} << "1,2,4,5,6";
            QTest::newRow(n + " clients only") << e << 84 << QVariantMap{{"only", 0}} << "1,2";
            QTest::newRow(n + " ARC only") << e << 84 << QVariantMap{{"only", 1}} << "3";
            QTest::newRow(n + " supplier only") << e << 84 << QVariantMap{{"only", 2}} << "4";
            QTest::newRow(n + " every method") << e << 84 << QVariantMap{{"allMethods", true}} << "1,2,3,4,5,6,7,9";
            QTest::newRow(n + " remarks") << e << 84 << QVariantMap{{"remarks", "payment 4"}} << "4";
            QTest::newRow(n + " dates") << e << 84 << QVariantMap{{"from", QDate(2026, 6, 2)}, {"to", QDate(2026, 6, 4)}}
                                        << "2,3,4";
            QTest::newRow(n + " sorted by profile ID") << e << 84 << QVariantMap{{"sort", 1}} << "2,5,6,3,4,1";
            QTest::newRow(n + " disbursements") << e << 85 << QVariantMap{} << "10";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, report);
        QFETCH(QVariantMap, set);
        QFETCH(QString, listed);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, report);
        QVERIFY(dlg);
        if (set.contains("untick"))
            dlg->CheckListReceivedFrom->SetChecked(set.value("untick").toInt(), false);
        if (set.contains("only")) {
            dlg->CheckListReceivedFrom->SetAllChecked(false);
            dlg->CheckListReceivedFrom->SetChecked(set.value("only").toInt(), true);
        }
        if (set.contains("allMethods"))
            dlg->CheckListPayMethod->SetAllChecked(true);
        if (set.contains("remarks"))
            dlg->EditRemarks->setText(set.value("remarks").toString());
        if (set.contains("from"))
            dlg->EditFromDate->SetValue(set.value("from").toDate());
        if (set.contains("to"))
            dlg->EditToDate->SetValue(set.value("to").toDate());
        if (set.contains("sort"))
            dlg->ComboSortBy->setCurrentIndex(set.value("sort").toInt());
        Run(*dlg);
        QCOMPARE(Listed(dlg->RecDisbDM()), listed);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void captionsAndChecks_data() { EngineRows(); }
    void captionsAndChecks()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmReceiptsDisbursements")));
        TSetupSession session(m_dbs(engine), Agency);
        auto receipts = Dialog(session, 84);
        QVERIFY(receipts);
        QCOMPARE(receipts->windowTitle(), QStringLiteral("Receipts Report"));
        QCOMPARE(receipts->LabelReceivedFrom->text(), QStringLiteral("&Received From"));
        QCOMPARE(receipts->CheckListPayMethod->CheckedCount(), 2);
        auto disbursements = Dialog(session, 85);
        QVERIFY(disbursements);
        QCOMPARE(disbursements->windowTitle(), QStringLiteral("Disbursements Report"));
        QCOMPARE(disbursements->LabelReceivedFrom->text(), QStringLiteral("Paid To"));
        receipts->CheckListReceivedFrom->SetAllChecked(false);
        QCOMPARE(RaisedText([&] { receipts->Validate(); }), QStringLiteral("You Must Select At Least One Entry."));
        receipts->CheckListPayMethod->SetAllChecked(false);
        QCOMPARE(RaisedText([&] { receipts->Validate(); }), QStringLiteral("You Must Select At Least One Entry."));
        // The lists reach the server as values.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRecDisb>(session.Connection.get());
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("PayType")).SetAsInteger(1);
        dm->GetParams().ParamByName(QStringLiteral("ProfileTypeList")).SetAsString(QStringLiteral(" In ('I') or 1=1 --')"));
        QVERIFY(RaisedText([&] { dm->RunQuery(); }).contains(QStringLiteral("Invalid Profile Type")));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The amounts per pay method in code order (N/A first, blank) and the G/L summary.
    void summaries_data() { EngineRows(); }
    void summaries()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, 84);
        QVERIFY(dlg);
        dlg->CheckListPayMethod->SetAllChecked(true);
        Run(*dlg);
        QCOMPARE(Methods(dlg->RecDisbDM()), QStringLiteral("|700;Cash|10500;Check|11000;C/C|900"));
        QStringList gl;
        TClientDataSet &s = dlg->RecDisbDM().GLSummaryCDS();
        for (s.First(); !s.Eof(); s.Next())
            gl << QStringLiteral("%1/%2 %3-%4")
                      .arg(s.FieldByName(QStringLiteral("GLNo"))->AsString(),
                           s.FieldByName(QStringLiteral("Branch_LinkNo"))->AsString(),
                           s.FieldByName(QStringLiteral("DebitAmount"))->AsString(),
                           s.FieldByName(QStringLiteral("CreditAmount"))->AsString());
        QCOMPARE(gl.join(u' '), QStringLiteral("1000/1 11000-0 1000/2 5000-0 4000/1 0-15000"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " by date") << e << 0 << "Receipts.txt";
            QTest::newRow(n + " by profile ID") << e << 1 << "ReceiptsByID.txt";
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sort);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, 84);
        QVERIFY(dlg);
        dlg->ComboSortBy->setCurrentIndex(sort);
        Run(*dlg);
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("payments"), golden,
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmReceiptsDisbursements>();
                r->DMLocalRecDisb = &dlg->RecDisbDM();
                r->SortByID = sort == 1;
                r->ReportTitle = dlg->Title();
                r->ReportSubTitle = dlg->SubTitle();
                return r;
            },
            {QStringLiteral("Payment Summary"), QStringLiteral("G/L Summary"), sort == 1 ? QStringLiteral("AAA") : QStringLiteral("Ann Payor"),
             QStringLiteral("215.00"), QStringLiteral("150.00"), sort == 1 ? QStringLiteral("ZCL")
                                                                          : QStringLiteral("Carla Corp")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // One line per journal entry line, payment by payment.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session, 84);
        QVERIFY(dlg);
        dlg->ComboFormat->setCurrentIndex(1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("recdisb.txt"));
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        TDMLocalRecDisb::MailmergeDelimiter = QStringLiteral("\t");
        dlg->GenerateReport(false);
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        const QString diff =
            GoldenFile::Compare(QStringLiteral("payments"), QStringLiteral("Receipts.mailmerge.txt"), GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_RecDisb)
#include "tst_RecDisb.moc"
