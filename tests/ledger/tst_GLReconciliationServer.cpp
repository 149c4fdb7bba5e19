/*
 * Runs the reconciliation's server module directly on a filled database, without a client or
 * application server, and compares its answer as text. Run opens a session for one agency, sets
 * the date range, and flattens the nested datasets of the returned packet into the strings of a
 * TResult. Both data-driven tests go through Run: reasons filters the March list by one number,
 * while result compares the whole lists, including their order. They share the databases in m_dbs,
 * which initTestCase fills once per engine before the first row runs.
 */
#include "GLReconciliationFixture.h"

#include "ledger/server/TdmServerGLReconciliation.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QtTest>

// The reconciliation's server module over a small book of March payments:
// the reason each payment is listed with, entries on control accounts
// without a payment, the receipts not deposited per
// bank and day, the deposits after the range holding receipts inside it,
// and each agency seeing only its own payments.
class tst_GLReconciliationServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = GLReconciliationFixture::Agency;
    static constexpr int OtherAgency = GLReconciliationFixture::OtherAgency;

    // The three parts of the result: "type/payment/rec/reason" rows,
    // "bank:total[day:difference ...]" and "bank/deposit/date:amount".
    struct TResult
    {
        // Kept as a list so that reasons() can pick out single rows; the other two parts are
        // compared whole and are joined at once.
        QStringList Errors;
        QString Banks, Deposits;
    };
    // The cast is unchecked, so Name must be a dataset field of Owner. What is returned is a
    // reference to the field's own dataset, not a copy, so moving its cursor moves it for others
    // too.
    static TClientDataSet &Nested(TDataSet &Owner, const char *Name)
    {
        return *static_cast<TDataSetField *>(Owner.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }
    TResult Run(TSqlEngine E, int AgencyNo, const QDate &From, const QDate &To)
    {
        // Static, so the count runs on through the rows of both tests and each session gets a name
        // of its own: GLREC1, GLREC2 and so on.
        static int aliasNo = 0;
        auto session = m_dbs(E).NewSession(QStringLiteral("GLREC%1").arg(++aliasNo), AgencyNo);
        // Declared after the session, so it is destroyed first and never outlives the raw pointer
        // it gets in the next line.
        TdmServerGLReconciliation m;
        m.SetDatabaseDM(session.get());
        TParams p = m.GetProviderParams();
        // Both limits go in as midnight at the start of their day. The last day still counts: the
        // row for 6 to 9 March expects a difference on 03-09.
        p.ParamByName(QStringLiteral("FromDate")).SetValue(From.startOfDay());
        p.ParamByName(QStringLiteral("ToDate")).SetValue(To.startOfDay());
        p.ParamByName(QStringLiteral("DiffByDay")).SetAsBoolean(true);
        QVariant ownerData;
        auto packet = m.GetRecords(p, ownerData);
        TResult r;
        // Anything but a single master row leaves the result empty. That cannot pass in result(),
        // where each row expects some errors.
        if (packet->RecordCount() != 1)
            return r;
        packet->First();
        // Rows are taken in the order the module gives them, duplicates included. 1/101/501/1
        // reads as payment type 1, payment 101, record 501, reason 1; a 0 stands where a row names
        // no payment or no record, as in 5/0/801/10.
        TClientDataSet &errors = Nested(*packet, "ErrorCDS");
        for (errors.First(); !errors.Eof(); errors.Next())
            r.Errors << QStringLiteral("%1/%2/%3/%4")
                            .arg(errors.FieldByName(QStringLiteral("PayTypeNo"))->AsInteger())
                            .arg(errors.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                            .arg(errors.FieldByName(QStringLiteral("RecNo"))->AsLargeInt())
                            .arg(errors.FieldByName(QStringLiteral("ErrCode"))->AsInteger());
        QStringList banks;
        TClientDataSet &bank = Nested(*packet, "BankBalCDS");
        for (bank.First(); !bank.Eof(); bank.Next()) {
            // Starts empty for each bank, and the day dataset is fetched again for the current
            // bank row. Days of 700 and -700 under a total of 0 give 1:0[03-08:700 03-09:-700]; a
            // bank without days would end in empty brackets.
            QStringList days;
            TClientDataSet &day = Nested(bank, "BalanceDiffByDayCDS");
            for (day.First(); !day.Eof(); day.Next())
                days << day.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime().toString(QStringLiteral("MM-dd")) +
                            QLatin1Char(':') + day.FieldByName(QStringLiteral("Difference"))->AsString();
            banks << QStringLiteral("%1:%2[%3]")
                         .arg(bank.FieldByName(QStringLiteral("BankNo"))->AsInteger())
                         .arg(bank.FieldByName(QStringLiteral("Difference"))->AsLargeInt())
                         .arg(days.join(QLatin1Char(' ')));
        }
        r.Banks = banks.join(QLatin1Char(' '));
        QStringList deposits;
        TClientDataSet &dep = Nested(*packet, "DepOutPeriodCDS");
        for (dep.First(); !dep.Eof(); dep.Next())
            deposits << QStringLiteral("%1/%2/%3:%4")
                            .arg(dep.FieldByName(QStringLiteral("BankNo"))->AsInteger())
                            .arg(dep.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                            .arg(dep.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime().toString(
                                QStringLiteral("MM-dd")))
                            .arg(dep.FieldByName(QStringLiteral("Amount"))->AsLargeInt());
        r.Deposits = deposits.join(QLatin1Char(' '));
        return r;
    }

private slots:
    void initTestCase()
    {
        // Creation and filling happen once, so the expected texts of all rows rest on the same
        // book.
        m_dbs.Create(QStringLiteral("glreconciliation"));
        for (TSqlEngine e : TestDatabases::Engines())
            GLReconciliationFixture::Fill(m_dbs, e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The reasons each payment of March is listed with, in check order.
    void reasons_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payment");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine's name leads each row name, which keeps the names distinct when the same
            // cases repeat for the next engine.
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "check receipt journalized")) << e << 101 << "1/101/501/1";
            QTest::newRow(qPrintable(n + "other payment not journalized")) << e << 102 << "2/102/0/2";
            QTest::newRow(qPrintable(n + "one cent short")) << e << 103 << "1/103/0/3";
            // An empty text means the payment must not be listed at all. One cent too much is
            // accepted here, while one cent too little in the row above gives reason 3.
            QTest::newRow(qPrintable(n + "one cent over")) << e << 104 << "";
            QTest::newRow(qPrintable(n + "entry a day later")) << e << 105 << "1/105/502/1 1/105/502/4";
            QTest::newRow(qPrintable(n + "no equivalent amount")) << e << 107 << "1/107/0/2 1/107/0/3";
            QTest::newRow(qPrintable(n + "nothing applied")) << e << 108 << "1/108/0/3";
            QTest::newRow(qPrintable(n + "vendor's entry on client balances")) << e << 112 << "2/112/503/5 2/112/503/12";
            QTest::newRow(qPrintable(n + "payable's entry missing operating payables")) << e << 113 << "2/113/703/20";
            // The same reason comes twice for payment 114, once with record 0 and once with record
            // 702, so the record number is what tells the two rows apart.
            QTest::newRow(qPrintable(n + "payable journalized, payment not"))
                << e << 114 << "2/114/0/2 2/114/702/2";
            QTest::newRow(qPrintable(n + "EFT receipt short on the bank"))
                << e << 115 << "1/115/611/1 1/115/611/5 1/115/611/12";
            QTest::newRow(qPrintable(n + "withdrawal off the bank")) << e << 116 << "4/116/612/12 4/116/612/15";
            QTest::newRow(qPrintable(n + "cash paid out through the bank")) << e << 118 << "2/118/614/8";
            QTest::newRow(qPrintable(n + "payable without entry")) << e << 701 << "6/701/0/16";
            // 702 is found in two places: as the number of the payable in 6/702/608/19 and as the
            // record of payment 114 in 2/114/702/2.
            QTest::newRow(qPrintable(n + "payable's entry off operating payables")) << e << 702 << "6/702/608/19 2/114/702/2";
            QTest::newRow(qPrintable(n + "card receipt apart from its invoice, short of the fare"))
                << e << 119 << "1/119/802/9 1/119/0/3";
            QTest::newRow(qPrintable(n + "vendor paid by other as the balance moved")) << e << 120 << "";
            QTest::newRow(qPrintable(n + "vendor paid by other against the balance")) << e << 121 << "2/121/615/12";
            QTest::newRow(qPrintable(n + "invoice unpaid on both sides")) << e << 801 << "5/0/801/10 5/0/801/11";
            QTest::newRow(qPrintable(n + "booking paid by two vendor payments")) << e << 802 << "1/119/802/9 5/0/802/13";
            QTest::newRow(qPrintable(n + "after the range")) << e << 109 << "";
            QTest::newRow(qPrintable(n + "sound receipt")) << e << 110 << "";
            QTest::newRow(qPrintable(n + "deposit")) << e << 301 << "";
            // Payment 106 does exist in March, but under the other agency, where result() expects
            // it as 2/106/0/2.
            QTest::newRow(qPrintable(n + "other agency's")) << e << 106 << "";
        }
    }
    void reasons()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payment);
        QFETCH(QString, expected);
        const TResult r = Run(engine, Agency, QDate(2024, 3, 1), QDate(2024, 3, 31));
        // The slashes on both sides make the match exact and limit it to the two middle numbers:
        // /101/ finds 1/101/501/1 but would not find a payment 1011. The type has no slash before
        // it and the reason none after it, so neither can match by chance.
        const QString tag = QStringLiteral("/%1/").arg(payment);
        QStringList mine;
        for (const QString &e : r.Errors)
            if (e.contains(tag))
                mine << e;
        QCOMPARE(mine.join(QLatin1Char(' ')), expected);
    }

    // The errors are expected in the order of the checks, not sorted by payment or reason. Over 6
    // to 9 March the two rows of payment 107 stand apart, with 108 between them, so reordering the
    // checks changes these texts even if the same rows are found.
    void result_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("banks");
        QTest::addColumn<QString>("deposits");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Bank 1's undeposited receipt and detail-less deposit cancel
            // over the month but not by day.
            QTest::newRow(qPrintable(n + "March"))
                << e << Agency << QDate(2024, 3, 1) << QDate(2024, 3, 31)
                << "1/101/501/1 1/105/502/1 1/115/611/1 2/102/0/2 1/107/0/2 2/114/0/2 2/112/503/5 1/115/611/5 "
                   "7/0/601/5 7/0/602/5 7/0/604/6 7/0/604/7 2/118/614/8 7/0/603/8 1/119/802/9 1/115/611/12 "
                   "4/116/612/12 4/116/612/15 1/108/0/3 1/103/0/3 1/119/0/3 5/0/801/10 5/0/801/11 5/0/802/13 "
                   "6/701/0/16 7/0/602/17 6/702/608/19 2/113/703/20 2/114/702/2 2/112/503/12 2/121/615/12 1/107/0/3 "
                   "1/105/502/4 7/0/601/14"
                << "1:0[03-08:700 03-09:-700] 2:10000[03-05:10000]" << "1/303/04-03:-2500";
            // The deposit of 10 March holds receipts of 5 and 7 March.
            QTest::newRow(qPrintable(n + "6 to 9 March"))
                << e << Agency << QDate(2024, 3, 6) << QDate(2024, 3, 9) << "2/102/0/2 1/107/0/2 1/108/0/3 1/107/0/3"
                << "1:0[03-08:700 03-09:-700]" << "1/301/03-10:-23500";
            // Both agencies have a difference at bank 2 on 5 March, 10000 for the first and 4000
            // for this one, so mixing them up would change the figure and not just add rows.
            QTest::newRow(qPrintable(n + "other agency"))
                << e << OtherAgency << QDate(2024, 3, 1) << QDate(2024, 3, 31) << "2/106/0/2 7/0/605/5 1/111/0/3"
                << "2:4000[03-05:4000]" << "";
        }
    }
    void result()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, errors);
        QFETCH(QString, banks);
        QFETCH(QString, deposits);
        const TResult r = Run(engine, agency, from, to);
        // A failed comparison ends the row, so the banks and deposits are looked at only once the
        // errors agree.
        QCOMPARE(r.Errors.join(QLatin1Char(' ')), errors);
        QCOMPARE(r.Banks, banks);
        QCOMPARE(r.Deposits, deposits);
    }
};

// A core application is enough here, as no widgets are created. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_GLReconciliationServer)
#include "tst_GLReconciliationServer.moc"
