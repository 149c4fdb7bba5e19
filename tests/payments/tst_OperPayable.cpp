/*
 * Seeds a small set of payables and checks what comes back when the report's data modules read
 * them. Most tests go through Run, which hands parameters straight to the server module and
 * returns its rows in a client dataset; clientOrdersByDateEntered goes through the client module
 * over a session instead. The databases are created once and shared, so each test calls Seed first
 * to empty and refill the tables. The test data functions supply one engine per row, and the same
 * expected text has to hold on each of them.
 */
#include "setup/SetupFixture.h"

#include "payments/reports/TDMLocalOperPayable.h"
#include "payments/server/TdmServerOperPayable.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

// The operating payables report's rows on each engine: the status ticks,
// recurring templates dated today, a list of payables deciding alone
// (bound, of the session's agency only) and the entry lines nested.
class tst_OperPayable : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // 501 to be paid with entry 601 (two lines), 502 paid by payment 77
    // (check 1234), 503 recurring "=" / "=+10", 504 to be paid, 509 of
    // agency 2.
    void Seed(TSqlEngine E)
    {
        // Rows that point at others go first: Payable refers to Payment, JE and Profile, Payment
        // to Profile, and JEDtl to JE and GL. Keep a new table in front of those it refers to.
        for (const char *t : {"Payable", "Payment", "JEDtl", "JE", "Profile", "GL"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (400, 1, 'Landlord', 'O')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (900, 2, 'Other', 'O')"),
            QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values (2100, 1, 'Operating Payable', 'D', 'Y', 0)"),
            QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values (6000, 1, 'Rent', 'D', 'Y', 0)"),
            QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, "
                           "Amount, EquivAmount, ConvRate, AppExCr, PaymentDate, CheckNo) values (77, 1, 2, 2, 400, -2000, "
                           "-2000, 10000, 0, '2026-05-20', 1234)"),
            QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostedByBranch) values "
                           "(601, 1, 1, '2026-06-01', 'N')"),
            QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, IndexNo, GL_LinkNo, "
                           "DebitAmount, CreditAmount) values (7012, 7012, 1, 601, 2, 6000, 10000, 0)"),
            QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, IndexNo, GL_LinkNo, "
                           "DebitAmount, CreditAmount) values (7011, 7011, 1, 601, 1, 2100, 0, 10000)"),
        });
        // The third value is the status: 1 to be paid, 2 paid, 3 recurring. Only 501 has an entry
        // and only 502 a payment. 503 keeps stored dates in January beside its expressions, so a
        // date equal to today can only have come from the expressions.
        const char *payables[] = {
            "(501, 1, 1, 'RENT', 400, null, 601, 10000, 'June rent', 'OFFICE', '', '', '2026-06-01', '2026-06-10')",
            "(502, 1, 2, '', 400, 77, null, 2000, 'May rent', 'OFFICE', '', '', '2026-05-01', '2026-05-10')",
            "(503, 1, 3, 'MONTHLY', 400, null, null, 7500, 'Cleaning', 'SERVICES', '=', '=+10', '2026-01-01', '2026-01-02')",
            "(504, 1, 1, 'CLEAN', 400, null, null, 5000, 'Windows', 'SERVICES', '', '', '2026-06-05', '2026-06-20')",
            "(509, 2, 1, 'RENT', 900, null, null, 100, 'Other agency', 'OFFICE', '', '', '2026-06-01', '2026-06-10')"};
        for (const char *p : payables)
            m_dbs.Exec(E, QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, "
                                         "Profile_LinkNo, Payment_LinkNo, JERecord_LinkNo, Amount, Remarks, PayableGroup, "
                                         "RecurCreationDate, RecurPayableDate, CreationDate, PayableDate) values %1")
                              .arg(QLatin1String(p)));
    }

    // Runs the server module once under agency 1 and returns a copy of its rows, which stays
    // usable after the session and module are gone. A std::exception does not leave this method:
    // its text goes to Error when a pointer is given, and the dataset comes back without the rows.
    // A test that must tell a failure from an empty result has to pass Error and check it.
    std::unique_ptr<TClientDataSet> Run(TSqlEngine E, const QVariantMap &Values, QString *Error = nullptr)
    {
        // The counter lasts across calls, so each run opens its session under a new alias:
        // OPERPAY1, OPERPAY2 and so on, whichever engine is used.
        static int alias = 0;
        auto session = m_dbs(E).NewSession(QStringLiteral("OPERPAY%1").arg(++alias), 1);
        // Declared after the session, the module is destroyed before it, so the raw pointer it is
        // given next never outlives its target.
        TdmServerOperPayable m;
        m.SetDatabaseDM(session.get());
        TParams params = m.GetProviderParams();
        // Only the named parameters are changed; the others keep what the module set up, which is
        // how a test row leaves a criterion out.
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            params.ParamByName(it.key()).SetValue(it.value());
        QVariant owner;
        auto rows = std::make_unique<TClientDataSet>();
        try {
            rows->CopyDataFrom(*m.GetRecords(params, owner));
        } catch (const std::exception &e) {
            if (Error)
                *Error = QString::fromUtf8(e.what());
        }
        return rows;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("operpayable")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Expected text is "number/status/entry lines" per payable, joined by commas. 501/1/2
            // is payable 501, to be paid, with its two lines.
            auto row = [&](const char *Name, QVariantMap P, const char *Expected) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << P << QString::fromLatin1(Expected);
            };
            row("all ticked: templates, to be paid and paid",
                {{"StatusToBePaid", true}, {"StatusPaid", true}, {"StatusRecurring", true}},
                "501/1/2,502/2/0,503/3/0,504/1/0");
            row("recurring only", {{"StatusRecurring", true}}, "503/3/0");
            row("paid only", {{"StatusPaid", true}}, "502/2/0");
            // With no status chosen the templates stay out, so 503 is missing here although no
            // parameter excludes it.
            row("nothing ticked: every payable but templates", {}, "501/1/2,502/2/0,504/1/0");
            row("code, any case", {{"StatusToBePaid", true}, {"PayableCode", "clean"}}, "504/1/0");
            row("group starting with", {{"StatusToBePaid", true}, {"StatusRecurring", true}, {"PayableGroup", "SERV"}},
                "503/3/0,504/1/0");
            // A null time with a valid date makes midnight. Payable dates decide here: 504 on June
            // 20 lies inside June 15 to 30, while 501 on June 10 does not.
            row("date payable range", {{"StatusToBePaid", true}, {"PayableDateFrom", QDateTime(QDate(2026, 6, 15), QTime())},
                                       {"PayableDateTo", QDateTime(QDate(2026, 6, 30), QTime())}},
                "504/1/0");
            // Neither 503 nor 504 is paid, so the paid tick would leave nothing if it still
            // counted. The rows come back by number, not in the order of the list.
            row("a list decides alone", {{"PayableList", "504,503"}, {"StatusPaid", true}}, "503/3/0,504/1/0");
            row("another agency's number in a list", {{"PayableList", "509,501"}}, "501/1/2");
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        // The tables are rebuilt for each data row, so no row depends on what an earlier one left
        // behind.
        Seed(engine);
        QString error;
        auto r = Run(engine, params, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList got;
        for (r->First(); !r->Eof(); r->Next()) {
            auto *lines = static_cast<TDataSetField *>(r->FieldByName(QStringLiteral("JEDtlQuery")))->NestedDataSet();
            int count = 0;
            // A nested row without an account is not counted, so a payable with no entry gives 0
            // whether its nested set is empty or holds a blank line.
            if (lines)
                for (lines->First(); !lines->Eof(); lines->Next())
                    if (!lines->FieldByName(QStringLiteral("GL_LinkNo"))->IsNull())
                        ++count;
            got << QStringLiteral("%1/%2/%3")
                       .arg(r->FieldByName(QStringLiteral("PayableNo"))->AsLargeInt())
                       .arg(r->FieldByName(QStringLiteral("PayableStatus_LinkNo"))->AsInteger())
                       .arg(count);
        }
        QCOMPARE(got.join(u','), expected);
    }

    void detailsOfEachRow_data() { EngineRows(); }
    void detailsOfEachRow()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto r = Run(engine, {{"StatusToBePaid", true}, {"StatusPaid", true}, {"StatusRecurring", true}});
        QMap<qint64, int> at;
        for (r->First(); !r->Eof(); r->Next())
            at.insert(r->FieldByName(QStringLiteral("PayableNo"))->AsLargeInt(), r->RecNo());
        // The paid payable carries its payment and check.
        r->Locate(QStringLiteral("PayableNo"), 502);
        // These values are not stored in the payable itself: the payment and check number come
        // from payment 77, the name from profile 400.
        QCOMPARE(r->FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), qint64(77));
        QCOMPARE(r->FieldByName(QStringLiteral("CheckNo"))->AsLargeInt(), qint64(1234));
        QCOMPARE(r->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Landlord"));
        // The template is dated by its expressions as of today.
        r->Locate(QStringLiteral("PayableNo"), 503);
        QCOMPARE(r->FieldByName(QStringLiteral("CreationDate"))->AsDateTime().date(), QDate::currentDate());
        // "=+10" counts ten days on from today, not from the stored date of January 2.
        QCOMPARE(r->FieldByName(QStringLiteral("PayableDate"))->AsDateTime().date(), QDate::currentDate().addDays(10));
        // Entry lines in their order, with the account names.
        r->Locate(QStringLiteral("PayableNo"), 501);
        auto *lines = static_cast<TDataSetField *>(r->FieldByName(QStringLiteral("JEDtlQuery")))->NestedDataSet();
        QStringList l;
        for (lines->First(); !lines->Eof(); lines->Next())
            l << lines->FieldByName(QStringLiteral("IndexNo"))->AsString() + QLatin1Char(':') +
                     lines->FieldByName(QStringLiteral("GLName"))->AsString();
        QCOMPARE(l.join(u','), QStringLiteral("1:Operating Payable,2:Rent"));
    }

    void clientOrdersByDateEntered_data() { EngineRows(); }
    void clientOrdersByDateEntered()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalOperPayable>(s.Connection.get());
        // The query is prepared before the parameters are set and run after them; only the two
        // ticks below are changed, so 503 stays out.
        m->PrepareQuery();
        m->ParamByName(QStringLiteral("StatusToBePaid")).SetValue(true);
        m->ParamByName(QStringLiteral("StatusPaid")).SetValue(true);
        m->RunQuery();
        TClientDataSet &p = *m->MainQueryDataset();
        QStringList order;
        for (p.First(); !p.Eof(); p.Next())
            order << p.FieldByName(QStringLiteral("PayableNo"))->AsString();
        // Dates entered are May 1, June 1 and June 5, so 502 comes ahead of 501. By number, the
        // order the server rows have above, 501 would lead.
        QCOMPARE(order.join(u','), QStringLiteral("502,501,504"));
        p.Locate(QStringLiteral("PayableNo"), 501);
        QStringList lines;
        // The lines dataset follows the current record of the main one, so the Locate on 501 has
        // to come first.
        for (m->JEDtlCDS().First(); !m->JEDtlCDS().Eof(); m->JEDtlCDS().Next())
            lines << m->JEDtlCDS().FieldByName(QStringLiteral("GL_LinkNo"))->AsString();
        QCOMPARE(lines.join(u','), QStringLiteral("2100,6000"));
    }

    void listTextThatIsNoNumberRefused_data() { EngineRows(); }
    void listTextThatIsNoNumberRefused()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        QString error;
        // Pasted into a bracketed list in SQL, this text would close the bracket and add a
        // condition true for each row. The count of zero also shows that the leading 501 is not
        // picked out and used by itself.
        auto r = Run(engine, {{"PayableList", "501) or (1=1"}}, &error);
        // The text is a bound value, never SQL: it matches no payable.
        QCOMPARE(r->RecordCount(), 0);
    }
};

// No window is opened here, so a core application is enough. The class is declared in a source
// file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(tst_OperPayable)
#include "tst_OperPayable.moc"
