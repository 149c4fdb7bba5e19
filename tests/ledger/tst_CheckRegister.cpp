/*
 * Loads a fixed set of payments into a database per engine and checks the register built from them
 * at three levels: the rows the client module selects, the text the report prints and the dialog
 * that fills in the parameters. Run prepares a module, sets its criteria and runs the query; Rows
 * condenses the result to one string and Text prints it. The databases are filled once in
 * initTestCase and the slots after it just read them, so changing one payment can shift expected
 * rows, balances and golden texts together.
 */
#include "../setup/SetupFixture.h"

#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TDMLocalCheckReg.h"
#include "ledger/ui/reports/TrmCheckReg.h"
#include "ledger/ui/reports/TfmCheckRegDlg.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QComboBox>
#include <QLabel>
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The check register of bank 1 of agency 801 over a small set of payments:
// a deposit and a check before February, February's checks 101, 102, 104,
// a voided 105 and 107 (a bank never holds a check number twice), a deposit, an EFT receipt, a withdrawal and a cash
// receipt (no register category), a payment of bank 2 and one of another
// agency. All, cleared and not cleared, the flags, the starting balance
// and the closing totals, through the client module and the report.
class tst_CheckRegister : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // The sessions of this class are opened for this agency. Payment 13 belongs to 802 and must
    // not turn up, although it has the same bank number and the same check number 101 as payment
    // 3.
    static constexpr int Agency = 801;

    // Runs once per engine with explicit keys, so the payment numbers in the expected strings hold
    // for each engine. The profiles go in first because the payments refer to them by number.
    void Fill(TSqlEngine E)
    {
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, PayeeName, ProfileType_LinkCode) "
                           "values (10, 801, 'Harbor Supply', 'Harbor Supply Co', 'V')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                           "values (11, 801, 'Ann Client', 'C')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                           "values (20, 802, 'Elsewhere', 'V')"),
        });
        // One row of the insert below, in its column order; a null pointer or a CheckNo of 0
        // becomes a database null.
        struct TPay
        {
            int No, Agency, Bank, Type, Method;
            // In cents and signed: money going out is negative, so a balance is a plain sum. A
            // balance of 127000 prints as 1,270.00.
            qint64 Amount;
            const char *Date;
            int CheckNo;
            const char *Voided;
            const char *Cleared;
            int Profile;
            const char *Remarks;
        };
        // Before February the bank holds 100000 - 20000 = 80000, after it 127000: plus 50000 and
        // 7500, minus 500 and the 10000 of four checks. Cash receipt 11 of 999 has no category and
        // stays out of the balance too. Payment 4 has a null Voided, which must count as not
        // voided.
        const TPay pays[] = {
            {1, 801, 1, 3, 2, 100000, "2026-01-15", 0, "N", "2026-01-20", 11, "Opening deposit"},
            {2, 801, 1, 2, 2, -20000, "2026-01-20", 100, "N", nullptr, 10, nullptr},
            {3, 801, 1, 2, 2, -1000, "2026-02-02", 101, "N", "2026-02-10", 10, "Rent"},
            {4, 801, 1, 2, 2, -2000, "2026-02-03", 102, nullptr, "2026-02-11", 10, nullptr},
            {5, 801, 1, 2, 2, -3000, "2026-02-04", 104, "N", nullptr, 10, nullptr},
            {6, 801, 1, 2, 2, -4000, "2026-02-05", 107, "N", nullptr, 11, "Refund"},
            {7, 801, 1, 2, 2, 0, "2026-02-06", 105, "Y", nullptr, 10, "Spoiled"},
            {8, 801, 1, 3, 1, 50000, "2026-02-07", 0, "N", "2026-02-08", 11, nullptr},
            {9, 801, 1, 1, 6, 7500, "2026-02-09", 0, "N", nullptr, 11, nullptr},
            {10, 801, 1, 4, 1, -500, "2026-02-12", 0, "N", "2026-03-01", 11, "Bank fee"},
            {11, 801, 1, 1, 1, 999, "2026-02-13", 0, "N", nullptr, 11, nullptr},
            {12, 801, 2, 2, 2, -6000, "2026-02-14", 300, "N", nullptr, 10, nullptr},
            {13, 802, 1, 2, 2, -77700, "2026-02-14", 101, "N", nullptr, 20, nullptr},
        };
        // Missing values are bound as typed nulls, so the parameter keeps the type of its column
        // even without a value.
        for (const TPay &p : pays)
            m_dbs.Exec(E,
                       QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                                      "PayMethod_LinkNo, Amount, PaymentDate, CheckNo, Voided, DateCleared, Profile_LinkNo, "
                                      "Remarks) values (:N, :A, :B, :T, :M, :AM, :D, :C, :V, :CL, :P, :R)"),
                       {{"N", p.No}, {"A", p.Agency}, {"B", p.Bank}, {"T", p.Type}, {"M", p.Method}, {"AM", p.Amount},
                        {"D", QDateTime(QDate::fromString(QLatin1String(p.Date), Qt::ISODate), QTime())},
                        {"C", p.CheckNo ? QVariant(p.CheckNo) : QVariant(QMetaType(QMetaType::Int))},
                        {"V", p.Voided ? QVariant(QString::fromLatin1(p.Voided)) : QVariant(QMetaType(QMetaType::QString))},
                        {"CL", p.Cleared ? QVariant(QDateTime(QDate::fromString(QLatin1String(p.Cleared), Qt::ISODate), QTime()))
                                         : QVariant(QMetaType(QMetaType::QDateTime))},
                        {"P", p.Profile},
                        {"R", p.Remarks ? QVariant(QString::fromLatin1(p.Remarks)) : QVariant(QMetaType(QMetaType::QString))}});
    }

    // An empty date or a check number of 0 means the parameter is not set; BankRec and PayStatus
    // are sent in each run. The slots fill this by position, so the order of the fields matters.
    struct TRun
    {
        QString From, To;
        // 0 takes all payments, 1 the cleared ones by their clearing date, 2 those not cleared.
        int BankRec = 0;
        // 0 takes all payments, 1 the valid ones, 2 the voided ones.
        int PayStatus = 0;
        int FromCheckNo = 0, ToCheckNo = 0;
    };
    // Returns the module with its query already run, ready for Rows or Text. The connection stays
    // the property of the session, so callers declare the session first and it is destroyed last.
    static std::unique_ptr<TDMLocalCheckReg> Run(TSetupSession &S, const TRun &R)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCheckReg>(S.Connection.get());
        // Parameters are filled after PrepareQuery and before RunQuery; one that is skipped below
        // keeps what PrepareQuery left in it.
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        if (!R.From.isEmpty())
            p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(QDate::fromString(R.From, Qt::ISODate), QTime()));
        if (!R.To.isEmpty())
            p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(QDate::fromString(R.To, Qt::ISODate), QTime()));
        // Bank 1 is fixed, which keeps payment 12 of bank 2 out of each result.
        p.ParamByName(QStringLiteral("BankAcct")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("BankRec")).SetAsInteger(R.BankRec);
        // The bounds are set independently, so a case can send just one of them, such as 104
        // without an end.
        if (R.FromCheckNo > 0)
            p.ParamByName(QStringLiteral("FromCheckNo")).SetAsInteger(R.FromCheckNo);
        if (R.ToCheckNo > 0)
            p.ParamByName(QStringLiteral("ToCheckNo")).SetAsInteger(R.ToCheckNo);
        p.ParamByName(QStringLiteral("PayStatus")).SetAsInteger(R.PayStatus);
        dm->RunQuery();
        return dm;
    }
    // "start <cents>; <code>:<payment>,<payment>; ..." in print order.
    static QString Rows(TDMLocalCheckReg &Dm)
    {
        TClientDataSet &bank = *Dm.GetMainQueryDataset();
        QStringList out;
        bank.First();
        const TField *start = bank.FieldByName(QStringLiteral("StartingBalance"));
        // A null balance is written as a dash to tell it from a balance of 0: a check range gives
        // "start -", cleared payments without dates give "start 0".
        out << (start->IsNull() ? QStringLiteral("start -") : QStringLiteral("start %1").arg(start->AsCurrency()));
        // A null bank number means there is no register to walk, and the string ends after the
        // start.
        if (!bank.FieldByName(QStringLiteral("BankNo"))->IsNull()) {
            TClientDataSet &types = Dm.RegisterCDS();
            for (types.First(); !types.Eof(); types.Next()) {
                QStringList payments;
                // The detail dataset gives the payments of the category that types stands on, so
                // it is rewound for each category.
                TClientDataSet &rows = Dm.RegisterDetailCDS();
                for (rows.First(); !rows.Eof(); rows.Next())
                    payments << rows.FieldByName(QStringLiteral("PaymentNo"))->AsString();
                out << types.FieldByName(QStringLiteral("RegisterNo"))->AsString() + QLatin1Char(':') +
                           payments.join(QLatin1Char(','));
            }
        }
        return out.join(QStringLiteral("; "));
    }
    // Prints from a module that has already run. Mode and CheckNoExist are told to the report
    // separately, so they have to agree with the criteria the module ran with.
    static QByteArray Text(TDMLocalCheckReg &Dm, TrmCheckReg::TCRBankRec Mode, bool CheckNoExist)
    {
        TrmCheckReg r;
        r.CheckRegDM = &Dm;
        r.CRBankRec = Mode;
        r.CheckNoExist = CheckNoExist;
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        QFile f(r.ReportFileName());
        // A report that cannot be read comes back as empty bytes, which shows up in the caller as
        // missing text.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = f.readAll();
        // Closed before the removal, because an open file cannot be deleted on Windows.
        f.close();
        QFile::remove(r.ReportFileName());
        return text;
    }

private slots:
    void initTestCase()
    {
        // Dates and amounts are printed with the current settings. They are fixed here, or the
        // golden files and totals such as 1,270.00 would depend on the machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("M/d/yyyy");
        us.DecimalSeparator = u'.';
        us.ThousandSeparator = u',';
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("checkreg"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Each character of voided belongs to the check number at the same position, so the string and
    // both lists must be equally long.
    void flags_data()
    {
        QTest::addColumn<QList<int>>("checkNos");
        QTest::addColumn<QString>("voided");
        QTest::addColumn<QStringList>("flags");
        // 104 after 102 skips 103 and gets *, the second 104 gets #, and the voided 105, which is
        // in sequence, gets V alone.
        QTest::newRow("break, repeat and void") << QList<int>{101, 102, 104, 104, 105} << "NNNNY"
                                               << QStringList{"", "", "*", "#", "V"};
        // The 0 clears the remembered number, so 300 has nothing to be compared with; 302 then
        // breaks against 300.
        QTest::newRow("no number stops comparing") << QList<int>{101, 0, 300, 302} << "NNNN"
                                                  << QStringList{"", "", "", "*"};
        QTest::newRow("break and void together") << QList<int>{10, 20} << "NY" << QStringList{"", "*V"};
        QTest::newRow("going down is a break") << QList<int>{10, 9} << "NN" << QStringList{"", "*"};
    }
    void flags()
    {
        QFETCH(QList<int>, checkNos);
        QFETCH(QString, voided);
        QFETCH(QStringList, flags);
        // Flag keeps the previous check number here from call to call; starting at 0 leaves the
        // first check without a break mark.
        qint64 last = 0;
        QStringList got;
        for (int i = 0; i < checkNos.size(); ++i)
            got << TrmCheckReg::Flag(checkNos.at(i), voided.at(i) == u'Y', last);
        QCOMPARE(got, flags);
    }

    // The columns from "from" to "toCheck" feed the fields of TRun, and expected is a string in
    // the form of Rows. The same expectation holds for each engine, so they must agree on
    // selection and order.
    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("bankRec");
        QTest::addColumn<int>("payStatus");
        QTest::addColumn<int>("fromCheck");
        QTest::addColumn<int>("toCheck");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Checks are listed by check number, not by date or payment number: 105 is payment 7
            // and comes before 107, which is payment 6 and a day older.
            QTest::newRow(qPrintable(n + "all of February"))
                << e << "2026-02-01" << "2026-02-28" << 0 << 0 << 0 << 0 << "start 80000; 1:8; 2:9; 4:10; 5:3,4,5,7,6";
            // Without a From date nothing lies before the period, so the start is 0 and January's
            // payment 1 is listed.
            QTest::newRow(qPrintable(n + "cleared without dates"))
                << e << "" << "" << 1 << 0 << 0 << 0 << "start 0; 1:1,8; 4:10; 5:3,4";
            // The period is held against DateCleared: payment 1, cleared in January, makes the
            // start of 100000, and withdrawal 10, cleared on March 1, is missing.
            QTest::newRow(qPrintable(n + "cleared by clearing date"))
                << e << "2026-02-01" << "2026-02-28" << 1 << 0 << 0 << 0 << "start 100000; 1:8; 5:3,4";
            // The start is the uncleared check 100 alone, -20000. The voided payment 7 has no
            // clearing date either, but is not listed as open.
            QTest::newRow(qPrintable(n + "not cleared"))
                << e << "2026-02-01" << "2026-02-28" << 2 << 0 << 0 << 0 << "start -20000; 2:9; 5:5,6";
            // The payment status narrows the rows and not the starting balance, which stays 80000
            // here and in the next case.
            QTest::newRow(qPrintable(n + "voided only"))
                << e << "2026-02-01" << "2026-02-28" << 0 << 2 << 0 << 0 << "start 80000; 5:7";
            QTest::newRow(qPrintable(n + "valid only"))
                << e << "2026-02-01" << "2026-02-28" << 0 << 1 << 0 << 0 << "start 80000; 1:8; 2:9; 4:10; 5:3,4,5,6";
            QTest::newRow(qPrintable(n + "check range"))
                << e << "" << "" << 0 << 0 << 101 << 102 << "start -; 5:3,4";
            // A single bound filters no rows, yet it already takes away the starting balance:
            // payments 3 and 4, with numbers below 104, are still listed.
            QTest::newRow(qPrintable(n + "one bound selects no range"))
                << e << "2026-02-01" << "2026-02-28" << 0 << 0 << 104 << 0 << "start -; 1:8; 2:9; 4:10; 5:3,4,5,7,6";
            // Nothing is listed, but all earlier payments are carried forward: 80000 + 50000 +
            // 7500 - 500 - 10000 = 127000.
            QTest::newRow(qPrintable(n + "a period without payments"))
                << e << "2026-04-01" << "2026-04-30" << 0 << 0 << 0 << 0 << "start 127000";
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, bankRec);
        QFETCH(int, payStatus);
        QFETCH(int, fromCheck);
        QFETCH(int, toCheck);
        QFETCH(QString, expected);
        TSetupSession s(m_dbs(engine), Agency);
        auto dm = Run(s, {from, to, bankRec, payStatus, fromCheck, toCheck});
        QCOMPARE(Rows(*dm), expected);
    }

    // The printed register as text against its golden file
    // (VESKO_UPDATE_GOLDEN=1 writes it).
    void report_data()
    {
        // The names of the golden files hold no engine, so each engine must print the same text
        // byte for byte.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("bankRec");
        QTest::addColumn<bool>("checkRange");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "all")) << e << 0 << false << "CheckRegister.all.txt";
            QTest::newRow(qPrintable(n + "not cleared")) << e << 2 << false << "CheckRegister.notcleared.txt";
            QTest::newRow(qPrintable(n + "check range")) << e << 0 << true << "CheckRegister.range.txt";
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, bankRec);
        QFETCH(bool, checkRange);
        QFETCH(QString, golden);
        TSetupSession s(m_dbs(engine), Agency);
        // Three fields are given; the check numbers keep their 0 and are set below for the range
        // case alone.
        TRun run{QStringLiteral("2026-02-01"), QStringLiteral("2026-02-28"), bankRec};
        if (checkRange) {
            run.FromCheckNo = 101;
            run.ToCheckNo = 105;
        }
        auto dm = Run(s, run);
        // The data rows use 0 and 2 for bankRec; a row for cleared payments would need its own
        // mode here, since a value other than 2 prints as All.
        const QByteArray actual =
            Text(*dm, bankRec == 2 ? TrmCheckReg::TCRBankRec::notCleared : TrmCheckReg::TCRBankRec::All, checkRange);
        // The golden files are found through VESKO_SOURCE_DIR, which must be set to the source
        // tree.
        const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/") + golden;
        // After writing, the test still goes on to compare. The inner block has to end first: that
        // closes g and brings its bytes to the file before they are read back.
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            QFile g(path);
            QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(actual);
        }
        QFile expected(path);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(actual, expected.readAll());
    }

    // Ending balance = starting balance + the totals; an empty period
    // prints the closing block alone.
    void closing_data() { EngineRows(); }
    // The amounts work out as 800.00 + 575.00 - 5.00 - 100.00 = 1,270.00, where the deposits take
    // in the EFT receipt: 500.00 + 75.00.
    void closing()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        auto dm = Run(s, {QStringLiteral("2026-02-01"), QStringLiteral("2026-02-28")});
        const QString all = QString::fromLatin1(Text(*dm, TrmCheckReg::TCRBankRec::All, false));
        // Labels and amounts are looked for anywhere in the text, not side by side; the layout is
        // the business of the golden files.
        for (const char *l : {"Starting Balance:", "800.00", "Total Deposits:", "575.00", "Total Withdrawals:", "-5.00",
                              "Total Checks:", "-100.00", "Ending Balance:", "1,270.00"})
            QVERIFY2(all.contains(QLatin1String(l)), l);
        auto empty = Run(s, {QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30")});
        const QString none = QString::fromLatin1(Text(*empty, TrmCheckReg::TCRBankRec::All, false));
        QVERIFY(none.contains(QLatin1String("Ending Balance:")));
        // Twice, because without totals in between the starting and the ending balance are the
        // same amount.
        QCOMPARE(none.count(QLatin1String("1,270.00")), 2);
        QVERIFY(!none.contains(QLatin1String("Harbor")));
    }

    // The mail-merge file: one line per payment, category by category, with
    // the category's code and name.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        auto dm = Run(s, {QStringLiteral("2026-02-01"), QStringLiteral("2026-02-28")});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("register.txt"));
        // The delimiter is a static member and must be in place before the file is written; the
        // lines are split by the same tab below.
        TDMLocalCheckReg::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One heading and the eight February payments that have a category.
        QCOMPARE(lines.size(), 9);
        QStringList codes, payments;
        const QStringList heading = lines.first().split(QLatin1Char('\t'));
        // Columns are found by their heading, so added or moved columns do not disturb the test.
        const qsizetype code = heading.indexOf(QStringLiteral("REGISTERCODE"));
        const qsizetype payment = heading.indexOf(QStringLiteral("PAYMENTNO"));
        QVERIFY(code >= 0 && payment >= 0);
        for (const QString &l : lines.mid(1)) {
            const QStringList v = l.split(QLatin1Char('\t'));
            // Quotes are dropped, so it does not matter which values the file puts in quotes.
            codes << v.value(code).remove(QLatin1Char('"'));
            payments << v.value(payment).remove(QLatin1Char('"'));
        }
        QCOMPARE(codes.join(QLatin1Char(',')), QStringLiteral("Deposit,EFT Dep,Withdrawal,Check,Check,Check,Check,Check"));
        QCOMPARE(payments.join(QLatin1Char(',')), QStringLiteral("8,9,10,3,4,5,7,6"));
    }

    // Report 56 opens the dialog: its criteria become the parameters (a
    // check number only when above 0), a From date fills an empty To, the
    // payment status is offered with "All" only, and the title.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        // The dialog is passed no connection, so the one of the process is set before it is
        // created.
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        {
            // The inner block destroys the dialog before the process connection is reset and the
            // session ends.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(56, nullptr, false);
            auto *dlg = dynamic_cast<TfmCheckRegDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Check Register Report"));
            QCOMPARE(dlg->GetHelpContext(), 106);
            dlg->edFrom->SetValue(QDate(2026, 2, 1));
            dlg->edFromValueChanged();
            QCOMPARE(dlg->edTo->Value(), QDate(2026, 2, 1));
            dlg->edTo->SetValue(QDate(2026, 2, 28));
            dlg->cbBankRec->setCurrentIndex(2);
            QVERIFY(!dlg->cbPayStatus->isEnabled());
            QVERIFY(!dlg->lbPayStatus->isEnabled());
            dlg->cbBankRec->setCurrentIndex(0);
            QVERIFY(dlg->cbPayStatus->isEnabled());
            dlg->cbPayStatus->setCurrentIndex(1);
            // Just the upper bound is entered, so FromCheckNo must still be null after
            // PrepareQuery.
            dlg->edToCheckNo->SetValue(105);
            QVERIFY(dlg->Validate());
            dlg->PrepareQuery();
            TParams &p = dlg->CheckRegDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("FromDate")).AsDateTime().date(), QDate(2026, 2, 1));
            QCOMPARE(p.ParamByName(QStringLiteral("ToDate")).AsDateTime().date(), QDate(2026, 2, 28));
            QCOMPARE(p.ParamByName(QStringLiteral("BankRec")).AsInteger(), 0);
            QCOMPARE(p.ParamByName(QStringLiteral("PayStatus")).AsInteger(), 1);
            QVERIFY(p.ParamByName(QStringLiteral("FromCheckNo")).IsNull());
            QCOMPARE(p.ParamByName(QStringLiteral("ToCheckNo")).AsInteger(), 105);
            // The test picks no bank in the dialog, so the parameter is set by hand between
            // PrepareQuery and RunQuery.
            p.ParamByName(QStringLiteral("BankAcct")).SetAsInteger(1);
            dlg->CheckRegDM().RunQuery();
            // Status 1 drops the voided payment 7. The single check bound takes away the balance
            // but filters nothing, so payment 6 with check 107 stays.
            QCOMPARE(Rows(dlg->CheckRegDM()), QStringLiteral("start -; 1:8; 2:9; 4:10; 5:3,4,5,6"));
            QVERIFY(dlg->Title().startsWith(QStringLiteral("Check Register Report (Bank Acct # ")));
            QVERIFY(dlg->Title().endsWith(QStringLiteral(", All)")));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_CheckRegister)
#include "tst_CheckRegister.moc"
