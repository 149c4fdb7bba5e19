/*
 * Runs the year-end, retained-earnings, budget and reopen modules over an application-server
 * connection and, for the three queries, over a local session on the same database, then compares
 * the results as text. One database per engine is seeded once and shared by the whole run. Run
 * drives a query module and hands its rows to Dump, or returns the refusal, so rows and errors are
 * compared in the same way. The reopen test rewrites the seeded closing entries, so it has to stay
 * behind the tests that read them; Qt Test runs slots in declaration order.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ledger/client/TDMLocalBudget.h"
#include "ledger/client/TDMLocalReopenPeriod.h"
#include "ledger/client/TDMLocalYearEnd.h"
#include "ledger/client/TDMLocalYearEndRetainedEarnings.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "foundation/text/FormatSettings.h"

#include <QTemporaryDir>
#include <QUuid>

#include <functional>

namespace
{

// Every row of a dataset, field by field.
QString Dump(TClientDataSet &Data)
{
    // Names, values and row order all go into the text, as in "A=1 B=2; A=3 B=4", so a difference
    // in any of them fails a comparison. An empty dataset gives an empty string.
    QStringList out;
    for (Data.First(); !Data.Eof(); Data.Next()) {
        QStringList fields;
        for (int i = 0; i < Data.FieldCount(); ++i)
            fields << Data.Fields(i)->FieldName() + QLatin1Char('=') + Data.Fields(i)->AsString();
        out << fields.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral("; "));
}

// The rows of a query module run with the given dates, or the text it refused with.
template <class T> QString Run(TDMAppServerClient &C, const QVariantMap &Dates)
{
    // Declared outside the lambda so the rows outlive the module, which is destroyed when the
    // lambda ends. Creating, preparing and running all happen inside it, so a refusal at any of
    // these steps is caught.
    QString rows;
    const QString refused = RaisedText([&] {
        auto dm = TDMBaseLocalDatasnap::Create<T>(&C);
        // The query is prepared before its parameters are looked up by name, and run only after
        // they are set.
        dm->PrepareQuery();
        // A date missing from the map is not touched, which is how the budget is asked for with a
        // To date and no From date.
        for (auto it = Dates.begin(); it != Dates.end(); ++it)
            dm->ParamByName(it.key()).SetValue(QDateTime(it.value().toDate(), QTime(0, 0)));
        dm->RunQuery();
        rows = Dump(*dm->MainQueryDataset());
    });
    return refused.isEmpty() ? rows : refused;
}
} // namespace

// Year end, retained earnings, budgets and reopening through the
// application server: the dates cross the wire and come back as the same
// rows, defaults and refusal texts the modules give in process.
class tst_PeriodCloseThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, so the values must be 0 and 1. A slot is filled only for
    // an engine that TestDatabases lists, and Fixture may be called only for those.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

    // Posted may be null: the entry then gets a null PostDate, bound as a typed null so the
    // parameter still counts as a date. Both texts must be ISO dates.
    void Entry(TLoginFixture &F, int No, int Type, const char *Date, const char *Posted)
    {
        F.Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, PostedByBranch) "
               "values (:N, 1, :T, :C, :P, 'Y')",
               {{"N", No}, {"T", Type}, {"C", QDate::fromString(QString::fromLatin1(Date), Qt::ISODate)},
                {"P", Posted ? QVariant(QDate::fromString(QString::fromLatin1(Posted), Qt::ISODate))
                             : QVariant(QMetaType(QMetaType::QDate))}});
    }
    // Entry is the JERecordNo of a row already added with Entry. Amounts are whole cents, 100005
    // being 1,000.05, and the side not used is passed as 0.
    void Line(TLoginFixture &F, int Entry, int No, int GLNo, qint64 Debit, qint64 Credit)
    {
        F.Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, CreditAmount) "
               "values (:N, 1, :J, :G, :D, :C)",
               {{"N", No}, {"J", Entry}, {"G", GLNo}, {"D", Debit}, {"C", Credit}});
    }

private slots:
    void initTestCase()
    {
        // The refusal texts quote dates such as 12/31/2025, so the short format is fixed here
        // instead of following the machine's locale.
        TFormatSettings format = TFormatSettings::Current();
        format.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(format);
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CLOSE3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("CLOSER"), kRight, 1), {{5103, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            // New entries are numbered from 1000, above the seeded 1 to 10, so reopen can tell the
            // entry it caused from the seeded ones.
            f->Exec("alter sequence JENo_Generator restart with 1000");
            // Whatever row the fixture left is removed first, so the inserted setting is the one
            // in force.
            f->Exec("delete from Vesko_Settings where FieldNo=29");
            f->Exec("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values "
                    "(29, 1, 'AllowBranch', '1')");
            f->Exec("delete from Vesko_Global where Agency_LinkNo=1");
            f->Exec("insert into Vesko_Global (Agency_LinkNo, EOPDate) values (1, '2026-12-31')");
            int cat = 0;
            // Each tuple is category type, lowest and highest account number and posting rule. The
            // four accounts added below each fall into one of these ranges.
            for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{3, 3000, 3999, -1},
                                                std::array{4, 4000, 4999, -1}, std::array{5, 5000, 5999, 1}})
                f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule, "
                        "Name) values (:N, 1, :T, :MI, :MA, :R, 'c')",
                        {{"N", ++cat}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
            for (auto [gl, name] : {std::pair{1000, "Cash"}, std::pair{3100, "Retained Earnings"},
                                    std::pair{4000, "Sales"}, std::pair{5000, "Cost Of Sales"}})
                f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values "
                        "(:N, 1, :NAME, 'D', 'Y', 0)",
                        {{"N", gl}, {"NAME", QString::fromLatin1(name)}});
            // These updates need the gldetail rows that exist once the accounts are in GL, so they
            // come after those inserts. The year-end rows are later searched for both amounts.
            f->Exec("update gldetail set balance=50000 where agency_linkno=1 and gl_linkno=4000");
            f->Exec("update gldetail set balance=30000 where agency_linkno=1 and gl_linkno=5000");
            // Entry 1 is the year end that the "not later" refusal quotes. Entries 4, 2 and 3 are
            // the ends of October, November and December, so their numbers do not follow their
            // dates.
            Entry(*f, 1, 3, "2025-12-31", "2025-12-31");
            Entry(*f, 4, 2, "2026-10-31", "2026-10-31");
            Entry(*f, 2, 2, "2026-11-30", "2026-11-30");
            Entry(*f, 3, 2, "2026-12-31", "2026-12-31");
            // An ordinary entry of March 10 that credits sales and debits cash with 1,000.05. The
            // budget rows place their dates around this day.
            Entry(*f, 10, 1, "2026-03-10", "2026-03-10");
            Line(*f, 10, 11, 4000, 0, 100005);
            Line(*f, 10, 12, 1000, 100005, 0);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server and its pools go first, because they work on the databases the fixtures own.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    // Each query module with its dates: the same rows or refusal in process
    // and through the server.
    void sameAsInProcess_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QVariantMap>("dates");
        QTest::addColumn<QString>("expected");
        const QString notLater = QStringLiteral(
            "Specified date is not later than the latest Year-End date.The last Year-End date is 12/31/2025.");
        const QString noEOP = QStringLiteral("Date of Year-End does not match any posted End Of Period. Either adjust "
                                             "Year-End date or ensure End Of Periods have been posted.");
        // November 30 is later than the last year end and matches posted entry 2, so both checks
        // let it through.
        const QVariantMap nov{{"CreationDate", QDate(2026, 11, 30)}};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // An empty expected text means no refusal is expected; the rows are then judged by the
            // module checks at the end of the test.
            QTest::newRow(qPrintable(n + "year end")) << e << "YearEnd" << nov << "";
            // The same day as the last year end already counts as not later.
            QTest::newRow(qPrintable(n + "year end not later"))
                << e << "YearEnd" << QVariantMap{{"CreationDate", QDate(2025, 12, 31)}} << notLater;
            // November 15 passes the first check but lies between the ends of October and
            // November, so it matches neither.
            QTest::newRow(qPrintable(n + "year end off a period"))
                << e << "YearEnd" << QVariantMap{{"CreationDate", QDate(2026, 11, 15)}} << noEOP;
            QTest::newRow(qPrintable(n + "retained earnings")) << e << "Retained" << nov << "";
            // The To date is the entry's own day, which shows that the range includes its last
            // day.
            QTest::newRow(qPrintable(n + "budget range"))
                << e << "Budget" << QVariantMap{{"FromDate", QDate(2026, 3, 1)}, {"ToDate", QDate(2026, 3, 10)}} << "";
            QTest::newRow(qPrintable(n + "budget before")) << e << "Budget"
                                                           << QVariantMap{{"ToDate", QDate(2026, 3, 9)}} << "";
        }
    }
    void sameAsInProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, module);
        QFETCH(QVariantMap, dates);
        QFETCH(QString, expected);
        // Takes the connection as its argument so that exactly the same steps run remotely and in
        // process.
        auto run = [&](TDMAppServerClient &C) {
            if (module == QLatin1String("YearEnd"))
                return Run<TDMLocalYearEnd>(C, dates);
            if (module == QLatin1String("Retained"))
                return Run<TDMLocalYearEndRetainedEarnings>(C, dates);
            return Run<TDMLocalBudget>(C, dates);
        };
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLOSER"), kRight);
        const QString remote = run(client->Connection);
        TSetupSession local(Fixture(engine).Db(), 1);
        const QString inProcess = run(*local.Connection);
        QCOMPARE(remote, inProcess);
        // Remote and local could agree on a wrong text, so a refusal is also held against its
        // literal wording.
        if (!expected.isEmpty())
            QCOMPARE(inProcess, expected);
        // The March amount must appear for 3/1 to 3/10 and must be absent when the only date is To
        // 3/9, one day before the entry.
        if (module == QLatin1String("Budget"))
            QCOMPARE(inProcess.contains(QStringLiteral("100005")), dates.contains(QStringLiteral("FromDate")));
        if (module == QLatin1String("YearEnd") && expected.isEmpty())
            QVERIFY(inProcess.contains(QStringLiteral("50000")) && inProcess.contains(QStringLiteral("30000")));
    }

    void yearEndDefault_data() { EngineRows(); }
    void yearEndDefault()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLOSER"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalYearEnd>(&client->Connection);
        // The seed has December 31 both as the agency's EOPDate and as its latest end-of-period
        // entry.
        QCOMPARE(dm->CalculateYearEndDefault().date(), QDate(2026, 12, 31));
    }

    // A date with no end of period is refused with its text; reopening
    // November turns the closing entries up to it back into ordinary ones, opens
    // December with a new entry and leaves the agency's date on December's.
    void reopen_data() { EngineRows(); }
    void reopen()
    {
        QFETCH(TSqlEngine, engine);
        // The module works through the server, while the results are read straight from the
        // database, so the changes must be visible outside the client's connection.
        TLoginFixture &f = Fixture(engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLOSER"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReopenPeriod>(&client->Connection);
        QCOMPARE(RaisedText([&] { dm->CheckEOPDate(QDateTime(QDate(2026, 12, 15), QTime())); }),
                 QStringLiteral("No End-Of-Period Exists For Specified Date"));
        // This call must not raise; an exception here would fail the test before anything is
        // reopened.
        dm->CheckEOPDate(QDateTime(QDate(2026, 11, 30), QTime()));
        dm->ReopenEOP(QDateTime(QDate(2026, 11, 30), QTime()));
        // Entry 4 of October 31 and entry 2 of November 30 both become type 1, so the reopened
        // date itself is included. Entry 3 of December 31 is later and stays type 2.
        QCOMPARE(f.Value("select JEType_LinkNo from JE where JERecordNo=4").toInt(), 1);
        QCOMPARE(f.Value("select JEType_LinkNo from JE where JERecordNo=2").toInt(), 1);
        QCOMPARE(f.Value("select JEType_LinkNo from JE where JERecordNo=3").toInt(), 2);
        // The new entry is dated the day after the reopened end: November 30 plus one day is
        // December 1.
        QCOMPARE(f.Value("select CreationDate from JE where JERecordNo>=1000 and Remarks='Beginning Period Close'")
                     .toDateTime()
                     .date(),
                 QDate(2026, 12, 1));
        QCOMPARE(f.Value("select EOPDate from Vesko_Global where Agency_LinkNo=1").toDateTime().date(),
                 QDate(2026, 12, 31));
    }
};

// No widgets are used here, so the test runs on a core application without a GUI.
QTEST_GUILESS_MAIN(tst_PeriodCloseThreeTier)
#include "tst_PeriodCloseThreeTier.moc"
