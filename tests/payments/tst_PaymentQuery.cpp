/*
 * Checks payment searches against a small set of payments whose expected results are worked out by
 * hand. Some tests drive TdmServerPaymentQuery directly on a database session; the others go
 * through the client modules on an in-process session. Fill loads each engine once and the tests
 * only read, so they all share the same rows, and changing one seeded payment can alter the
 * expected lists of several tests. Results pass through SortedColumn, so they are compared by
 * payment number and not by the order in which the query returned them.
 */
#include "setup/SetupFixture.h"
#include "BranchGroupRows.h"

#include "database/permissions/KDVUserPermissions.h"
#include "payments/client/TDMLocalPaymentQuery.h"
#include "payments/client/TDMLocalPaymentReceiptQuery.h"
#include "payments/server/TdmServerPaymentQuery.h"

#include "framework/client/LoggedLines.h"
#include "support/SortedColumn.h"

// The payment search on each engine: amounts of either sign, payments on an
// invoice listed once, card numbers deciphered by the module (never in the
// statement), unapplied payments and the receipt-reprint rule.
class tst_PaymentQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // One session per engine, made on first use and kept for all rows. They are cleared before the
    // databases they are connected to.
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;
    static inline const QString kCard = QStringLiteral("4111111111111111");

    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s) {
            s = m_dbs(E).NewSession(QStringLiteral("PAYQ%1").arg(int(E)), 1);
            // The view right and the "*" lists let the search see all branches and banks, so a
            // missing payment is due to the condition under test. permissionRefused covers a
            // session without them.
            s->KDVUserPermissions().PaymentPermissions = 1;
            s->KDVUserPermissions().AllowBranchList = QStringLiteral("*");
            s->KDVUserPermissions().AllowBankList = QStringLiteral("*");
        }
        return *s;
    }
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        // Payment type and bank are fixed at 1, so the rows differ only in the bound values;
        // receipts() relies on that bank.
        const QString pay = QStringLiteral(
            "insert into PAYMENT (PaymentNo, Agency_LinkNo, Amount, PayType_LinkNo, PayMethod_LinkNo, CkCCNo, "
            "CkCCNoEncrypt, AppExCr, PaymentDate, Bank_LinkNo) values (:P, :A, :M, 1, :T, :C, :E, :X, :D, 1)");
        auto add = [&](qint64 No, qint64 Amount, int Method, const QVariant &CkCCNo, const QVariant &Enc, qint64 Unapplied,
                       int Agency = 1) {
            exec(pay, {{"P", No}, {"A", Agency}, {"M", Amount}, {"T", Method}, {"C", CkCCNo}, {"E", Enc},
                       {"X", Unapplied}, {"D", QDateTime(QDate(2026, 5, 1), QTime(10, 0))}});
        };
        // Encrypted through a session of agency 1, so that the module can decipher it again with
        // that agency's key.
        const QVariant cipher = Session(E).EncryptParam(kCard);
        // Payments 1 and 2 have the same size with opposite signs, for the searches that ignore
        // the sign. Payment 2 is also the only one with an unapplied amount.
        add(1, 5000, 1, QVariant(), QVariant(), 0);
        add(2, -5000, 2, QStringLiteral("12345"), QVariant(), 100);
        // A card payment shows a masked number in CkCCNo and keeps the whole one enciphered beside
        // it, so only deciphering can match it to a typed number.
        add(3, 7000, 3, QStringLiteral("41-XXXX-1111"), cipher, 0);
        // Paid by method 2, with the card's digits in groups as plain text and nothing enciphered.
        // It is found by the text as typed, not by deciphering.
        add(4, 4000, 2, QStringLiteral("4111 1111 1111 1111"), QVariant(), 0);
        add(5, 100, 1, QVariant(), QVariant(), 0);
        add(6, 100, 1, QVariant(), QVariant(), 0);
        add(7, 100, 1, QVariant(), QVariant(), 0);
        // The twin of payment 3 in agency 2. It must stay out of every result, whatever the
        // search.
        add(8, 7000, 3, QStringLiteral("41-XXXX-1111"), cipher, 0, 2);
        const QString invoice = QStringLiteral(
            "insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, InvoiceType_LinkCode) "
            "values (:I, 1, :N, 100, :T)");
        // Type S is a sale and V a voucher; the reprint rule turns on the difference.
        exec(invoice, {{"I", 1001}, {"N", 5001}, {"T", "S"}});
        exec(invoice, {{"I", 1002}, {"N", 5002}, {"T", "V"}});
        exec(invoice, {{"I", 1003}, {"N", 5003}, {"T", "V"}});
        const QString dtl = QStringLiteral(
            "insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, Amount) "
            "values (:K, 1, :P, :I, :B, 50)");
        // Two details of payment 1 lie on the same invoice, so a plain join from details to
        // payments would list it twice.
        exec(dtl, {{"K", 1}, {"P", 1}, {"I", 1001}, {"B", 11}});
        exec(dtl, {{"K", 2}, {"P", 1}, {"I", 1001}, {"B", 12}});
        // Payment 5 has voucher invoices only, payment 6 a voucher and a sale, and payment 7 a
        // voucher paid at booking level. These are the cases of reprint_data.
        exec(dtl, {{"K", 3}, {"P", 5}, {"I", 1002}, {"B", QVariant()}});
        exec(dtl, {{"K", 4}, {"P", 5}, {"I", 1003}, {"B", QVariant()}});
        exec(dtl, {{"K", 5}, {"P", 6}, {"I", 1002}, {"B", QVariant()}});
        exec(dtl, {{"K", 6}, {"P", 6}, {"I", 1001}, {"B", QVariant()}});
        exec(dtl, {{"K", 7}, {"P", 7}, {"I", 1002}, {"B", 21}});
        // Deposit 900 holds receipt 5, which takes that payment out of the receipts offered to a
        // new deposit.
        exec(QStringLiteral("insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Deposit_LinkNo, Receipt_LinkNo) "
                            "values (1, 1, 900, 5)"));
        // Payment 2 is of branch 1; group 50 of agency 1 and group 60 of
        // agency 2 both hold branch 1.
        exec(QStringLiteral("update Payment set Branch_LinkNo=1 where PaymentNo=2"));
        AddBranchGroupsOfTwoAgencies(m_dbs, E, 1);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("paymentquery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The sessions are connections to these databases, so they are closed before the databases
        // are removed.
        m_sessions.clear();
        m_dbs.Clear();
    }

    void search_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Equal bounds ask for one size: 5000 finds both 5000 and -5000.
            QTest::newRow(qPrintable(n + " equal bounds, either sign"))
                << e << QVariantMap{{"amountFrom", 5000}, {"amountTo", 5000}} << QList<qint64>{1, 2};
            QTest::newRow(qPrintable(n + " one bound: at least, without sign"))
                << e << QVariantMap{{"amountFrom", 5000}} << QList<qint64>{1, 2, 3};
            // The size counts, not the signed value: payment 2 at -5000 is left out because 5000
            // is more than 4000.
            QTest::newRow(qPrintable(n + " one bound: at most, without sign"))
                << e << QVariantMap{{"amountTo", 4000}} << QList<qint64>{4, 5, 6, 7};
            // Number 5001 is invoice 1001. Payment 1 reaches it through two details yet is
            // expected once.
            QTest::newRow(qPrintable(n + " invoice number: once")) << e << QVariantMap{{"invoiceNumber", 5001}}
                                                                   << QList<qint64>{1, 6};
            // Too large for a 32-bit integer, so the value has to travel as 64 bits and give an
            // empty result, not an overflow or an error.
            QTest::newRow(qPrintable(n + " ten-digit invoice number, none paid"))
                << e << QVariantMap{{"invoiceNumber", Q_INT64_C(9999999999)}} << QList<qint64>{};
            QTest::newRow(qPrintable(n + " invoice")) << e << QVariantMap{{"invoiceNo", 1001}} << QList<qint64>{1, 6};
            QTest::newRow(qPrintable(n + " booking")) << e << QVariantMap{{"bookingNo", 21}} << QList<qint64>{7};
            // Payment 3 matches by its deciphered number once the blanks are left aside, and
            // payment 4 by its text as typed.
            QTest::newRow(qPrintable(n + " card typed in groups"))
                << e << QVariantMap{{"creditCardCombo", 1}, {"creditCardNo", "4111 1111 1111 1111"}} << QList<qint64>{3, 4};
            // The mask of payment 3 also begins with 41. The empty result shows that neither the
            // mask nor a part of the number counts as a match here.
            QTest::newRow(qPrintable(n + " card, two digits: deciphered number only"))
                << e << QVariantMap{{"creditCardCombo", 1}, {"creditCardNo", "41"}} << QList<qint64>{};
            QTest::newRow(qPrintable(n + " card starting with"))
                << e << QVariantMap{{"creditCardCombo", 5}, {"creditCardNo", "4111"}} << QList<qint64>{3, 4};
            QTest::newRow(qPrintable(n + " unapplied")) << e << QVariantMap{{"onlyUnapplied", true}} << QList<qint64>{2};
            // False means that the filter is off; it does not ask for payments that are fully
            // applied. All seven of agency 1 come back.
            QTest::newRow(qPrintable(n + " unapplied false: no condition"))
                << e << QVariantMap{{"onlyUnapplied", false}} << QList<qint64>{1, 2, 3, 4, 5, 6, 7};
            QTest::newRow(qPrintable(n + " pay methods")) << e << QVariantMap{{"payMethod", "2,3"}} << QList<qint64>{2, 3, 4};
            // Payment 2 is the only one given a branch. Group 60 holds the same branch but belongs
            // to agency 2, so the next row finds nothing.
            QTest::newRow(qPrintable(n + " a branch group of the agency")) << e << QVariantMap{{"branchGroup", 50}}
                                                                           << QList<qint64>{2};
            QTest::newRow(qPrintable(n + " another agency's branch group: none"))
                << e << QVariantMap{{"branchGroup", 60}} << QList<qint64>{};
            // Payment 3 has method 3, so the two conditions together would find nothing. The
            // record number alone decides.
            QTest::newRow(qPrintable(n + " record number wins"))
                << e << QVariantMap{{"recNo", 3}, {"payMethod", "1"}} << QList<qint64>{3};
        }
    }
    void search()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, payments);
        TdmServerPaymentQuery m;
        m.SetDatabaseDM(&Session(engine));
        // The defaults go in first and the row's values over them; the other way round the row's
        // values would be lost.
        m.ParamDefs().ResetValues(true);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            m.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        QCOMPARE(SortedColumn(m.GetData(&m.ParamDefs().Params), QStringLiteral("paymentNo")), payments);
        // Neither the number nor the key is part of the statement.
        QVERIFY(!m.MainQuery.SQL().contains(QStringLiteral("4111")));
        // A text always contains the empty string, so with an empty key the first half would fail
        // for no reason; the second half lets that case through.
        QVERIFY(!m.MainQuery.SQL().contains(Session(engine).CipherKeyString(), Qt::CaseInsensitive) ||
                Session(engine).CipherKeyString().isEmpty());
    }

    void badListRefused_data() { EngineRows(); }
    void badListRefused()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerPaymentQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.ParamDefs().ResetValues(true);
        // Pasted into a list condition as it stands, the bracket would end the list early and the
        // rest would become a condition of its own. The module has to raise an error; its wording
        // is left open.
        m.ParamDefs().Params.ParamByName(QStringLiteral("payType")).SetValue(QStringLiteral("1) or (1=1"));
        QVERIFY(!RaisedText([&] { m.GetData(&m.ParamDefs().Params); }).isEmpty());
    }

    void reprint_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("payment");
        QTest::addColumn<bool>("allowed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // All details of payment 5 lie on voucher invoices and none names a booking, the one
            // case in which a reprint is allowed.
            QTest::newRow(qPrintable(n + " voucher invoices only")) << e << qint64(5) << true;
            QTest::newRow(qPrintable(n + " also a sale invoice")) << e << qint64(6) << false;
            // Payment 7 is on a voucher as well, but its detail names booking 21, and that is
            // enough to refuse.
            QTest::newRow(qPrintable(n + " booking level only")) << e << qint64(7) << false;
            QTest::newRow(qPrintable(n + " no details")) << e << qint64(2) << false;
        }
    }
    void reprint()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, payment);
        QFETCH(bool, allowed);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().PaymentPermissions = 1;
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentQuery>(session.Connection.get());
        QCOMPARE(dm->AllowReprintReceipt(payment), allowed);
    }

    void history_data() { EngineRows(); }
    void history()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().PaymentPermissions = 1;
        session.Database->KDVUserPermissions().AllowBranchList = QStringLiteral("*");
        session.Database->KDVUserPermissions().AllowBankList = QStringLiteral("*");
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentQuery>(session.Connection.get());
        // The card number is the only condition given. Payment 4 is not expected, because it holds
        // the digits in groups and the number searched has none.
        dm->RunQMPaymentHistoryQuery(0, 0, {}, {}, kCard, 0, 0, 0, 0, 0, QString());
        QCOMPARE(SortedColumn(*dm->MainQueryDataset(), QStringLiteral("paymentNo")), (QList<qint64>{3}));
    }

    // The most detailed log, statements and parameters included, while card
    // searches run: neither a typed card number nor the agency's key shows.
    void cardSearchKeepsNumberAndKeyOutOfTheLog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Payment 4 holds the grouped form as a cheque number, found as typed.
            QTest::newRow(qPrintable(n + " whole number")) << e << QVariantMap{{"creditCardCombo", 1}, {"creditCardNo", kCard}}
                                                          << QList<qint64>{3};
            QTest::newRow(qPrintable(n + " typed in groups"))
                << e << QVariantMap{{"creditCardCombo", 1}, {"creditCardNo", "4111 1111 1111 1111"}} << QList<qint64>{3, 4};
            QTest::newRow(qPrintable(n + " starting with")) << e << QVariantMap{{"creditCardCombo", 5}, {"creditCardNo", "411111111111"}}
                                                           << QList<qint64>{3};
            QTest::newRow(qPrintable(n + " history by card")) << e << QVariantMap{{"history", kCard}} << QList<qint64>{3};
        }
    }
    void cardSearchKeepsNumberAndKeyOutOfTheLog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, payments);
        TSetupSession session(m_dbs(engine), 1);
        TKDVUserPermissions &rights = session.Database->KDVUserPermissions();
        rights.PaymentPermissions = 1;
        rights.AllowBranchList = rights.AllowBankList = QStringLiteral("*");
        const QString key = session.Database->CipherKeyString();
        // An empty key would be found in every line, so the check on the lines below would tell
        // nothing.
        QVERIFY(!key.isEmpty());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentQuery>(session.Connection.get());
        // Kept so that the log's level can be put back after the row, whatever was used while its
        // lines were gathered.
        const int oldPriority = DebugLog().LogPriority();
        QStringList lines;
        {
            // The inner block limits the gathering to the search itself. The lines are copied out
            // before this object goes.
            TLoggedLines log;
            // "history" is no parameter of the query: it marks the row that takes the history call
            // in place of the prepared search.
            if (params.contains(QStringLiteral("history"))) {
                dm->RunQMPaymentHistoryQuery(0, 0, {}, {}, params.value(QStringLiteral("history")).toString(), 0, 0, 0,
                                             0, 0, QString());
            } else {
                dm->PrepareQuery();
                for (auto it = params.cbegin(); it != params.cend(); ++it)
                    dm->ParamByName(it.key()).SetValue(it.value());
                dm->RunQuery();
            }
            lines = log.Containing(QString());
        }
        DebugLog().SetLogPriority(oldPriority);
        QCOMPARE(SortedColumn(*dm->MainQueryDataset(), QStringLiteral("paymentNo")), payments);
        // The search was logged with its statement.
        QVERIFY2(!lines.filter(QStringLiteral("PAYMENT"), Qt::CaseInsensitive).isEmpty(), qPrintable(lines.join(u'\n')));
        // Twelve digits and not all sixteen, since the "starting with" row types only twelve and a
        // longer pattern would miss them in the log.
        const QString digits = QStringLiteral("4111111111111111").left(12);
        for (const QString &line : lines) {
            QString bare = line;
            // Takes out the separators, so that 4111 1111 1111 1111 is recognized too. The mask
            // 41-XXXX-1111 becomes 41XXXX1111 and is rightly let through.
            bare.remove(QRegularExpression(QStringLiteral("[ -]")));
            QVERIFY2(!bare.contains(digits), qPrintable(line));
            QVERIFY2(!line.contains(key, Qt::CaseInsensitive), qPrintable(line));
        }
    }

    // A new deposit takes the cash and cheque receipts of its bank that no
    // deposit holds; an existing one lists exactly its own.
    void receipts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<qint64>>("payments");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Payment 3 is out because it was paid by card, 5 because deposit 900 holds it and 8
            // because it is of agency 2. The negative payment 2 is not offered either.
            QTest::newRow(qPrintable(n + " new deposit")) << e << QVariantMap{{"Bank_LinkNo", 1}} << QList<qint64>{1, 4, 6, 7};
            QTest::newRow(qPrintable(n + " other bank")) << e << QVariantMap{{"Bank_LinkNo", 2}} << QList<qint64>{};
            // Without a bank or a deposit the list is empty; it does not fall back to the receipts
            // of all banks.
            QTest::newRow(qPrintable(n + " no bank")) << e << QVariantMap{} << QList<qint64>{};
            QTest::newRow(qPrintable(n + " existing deposit")) << e << QVariantMap{{"PaymentNo", 900}} << QList<qint64>{5};
        }
    }
    void receipts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QList<qint64>, payments);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentReceiptQuery>(session.Connection.get());
        // The query is prepared before its parameters are set and run after them; a parameter the
        // row does not name keeps what preparing gave it.
        dm->PrepareQuery();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            dm->ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QCOMPARE(SortedColumn(ds, QStringLiteral("PaymentNo")), payments);
        // Receipts start out included both for a new deposit and for an existing one. The rows
        // that expect no receipts do not enter the loop.
        for (ds.First(); !ds.Eof(); ds.Next())
            QCOMPARE(ds.FieldByName(QStringLiteral("Included"))->AsString(), QStringLiteral("Y"));
    }

    void permissionRefused_data() { EngineRows(); }
    void permissionRefused()
    {
        QFETCH(TSqlEngine, engine);
        // A session of its own with no rights assigned. The shared one from Session() has the view
        // right and would not be refused.
        auto s = m_dbs(engine).NewSession(QStringLiteral("PAYNOPERM%1").arg(int(engine)), 1);
        TdmServerPaymentQuery m;
        m.SetDatabaseDM(s.get());
        m.ParamDefs().ResetValues(true);
        // The parameters are all at their defaults, so the refusal comes from the missing right
        // and not from a bad value.
        QCOMPARE(RaisedText([&] { m.GetData(&m.ParamDefs().Params); }),
                 QStringLiteral("You Do Not Have Permission To View Payments"));
    }
};

QTEST_GUILESS_MAIN(tst_PaymentQuery)
#include "tst_PaymentQuery.moc"
