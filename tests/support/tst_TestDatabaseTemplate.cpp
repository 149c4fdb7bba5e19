// Test databases with the schema are copies of a template made once per run:
// a copy must hold what the steps make, stay apart from the template, and
// programs that start at once must end with one template and good copies.
#include "support/SchemaSteps.h"
#include "support/TestDatabaseTemplate.h"
#include "support/TestDatabases.h"

#include "database/schema/SchemaUpdater.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <functional>

// Lets the engine be a column of test data, fetched with QFETCH.
Q_DECLARE_METATYPE(TSqlEngine)

namespace {

// What the schema put in the database: every table with its column count
// and rows, the routines, triggers, indexes and sequences with their values.
QStringList Contents(TTestDatabase &Db)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const bool fb = Db.Engine() == TSqlEngine::Firebird;
    QStringList out;
    // Adds one line per row, its columns joined by a bar: a table CLIENT with 12 columns becomes
    // "CLIENT|12".
    const auto rows = [&](const QString &Sql) {
        for (const QVariantList &r : t->SelectRows(Sql)) {
            QStringList f;
            for (const QVariant &v : r)
                f << v.toString().trimmed();
            out << f.join(QLatin1Char('|'));
        }
    };
    // Two such lists are compared element by element, so each query here orders its rows; without
    // that, equal databases could differ.
    const QList<QVariantList> tables = t->SelectRows(
        fb ? QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 order by 1")
           : QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() order by 1"));
    for (const QVariantList &r : tables) {
        const QString table = r[0].toString();
        // The catalog holds the name in its exact case, upper on Firebird and lower on PostgreSQL
        // for names created unquoted, so quoting it finds the table on both.
        const QString count = t->SelectValue(QStringLiteral("select count(*) from \"%1\"").arg(table)).toString();
        out << QStringLiteral("table %1 rows %2").arg(table, count);
    }
    if (fb) {
        rows(QStringLiteral("select trim(rdb$relation_name), count(*) from rdb$relation_fields group by 1 order by 1"));
        rows(QStringLiteral("select trim(rdb$procedure_name) from rdb$procedures order by 1"));
        rows(QStringLiteral("select trim(rdb$trigger_name) from rdb$triggers where rdb$system_flag = 0 order by 1"));
        rows(QStringLiteral("select trim(rdb$index_name) from rdb$indices where rdb$system_flag = 0 order by 1"));
        rows(QStringLiteral("select trim(rdb$role_name) from rdb$roles where rdb$system_flag = 0 order by 1"));
        // gen_id with a step of 0 reads a generator without advancing it.
        for (const QVariantList &g : t->SelectRows(QStringLiteral(
                 "select trim(rdb$generator_name) from rdb$generators where rdb$system_flag = 0 order by 1")))
            out << g[0].toString() + QLatin1Char('=') +
                       t->SelectValue(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(g[0].toString())).toString();
    } else {
        rows(QStringLiteral("select table_name, count(*) from information_schema.columns where table_schema = current_schema() "
                            "group by 1 order by 1"));
        // Overloads share a name, so they are counted: f(integer) and f(text) give "f|2", and a
        // copy that lost one would show "f|1".
        rows(QStringLiteral("select p.proname, count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                            "where n.nspname = current_schema() group by 1 order by 1"));
        // Internal triggers are those PostgreSQL makes itself for constraints such as foreign
        // keys.
        rows(QStringLiteral("select tgname from pg_trigger where not tgisinternal order by 1"));
        rows(QStringLiteral("select indexname from pg_indexes where schemaname = current_schema() order by 1"));
        // last_value is null until a sequence is first used; 0 keeps that apart from a sequence
        // that has handed out 1.
        rows(QStringLiteral("select sequencename, coalesce(last_value, 0) from pg_sequences "
                            "where schemaname = current_schema() order by 1"));
    }
    return out;
}

int StepsRecorded(TTestDatabase &Db)
{
    // Opens a connection of its own, which is closed again on return, so callers need not hold
    // one.
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(QStringLiteral("select count(*) from SchemaStep")).toInt();
}

// A child process: makes one database with the schema and checks it.
int MakeOne(TSqlEngine Engine)
{
    // The result is the child's exit code: 0 good, 1 an exception, 2 a wrong schema version, 3 a
    // wrong number of recorded steps. None of them is 9, the code runEndedWhileMaking expects of a
    // child stopped halfway.
    try {
        // Dropped again when the block is left, so a child that ends normally leaves only the
        // template behind; the checks with Left() count on that.
        auto db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("tplchild"));
        auto c = db->Connect();
        if (!(SchemaUpdater::DatabaseVersion(*c) == SchemaUpdater::ProgramVersion()))
            return 2;
        c.reset();
        if (StepsRecorded(*db) != SchemaUpdater::ProgramSteps().size())
            return 3;
        return 0;
    } catch (const std::exception &e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

QList<SchemaUpdater::TStep> Changed(const std::function<void(QList<SchemaUpdater::TStep> &)> &Change)
{
    // A copy: the change does not reach the program's own steps, which the other rows and tests
    // still use.
    QList<SchemaUpdater::TStep> steps = SchemaUpdater::ProgramSteps();
    Change(steps);
    return steps;
}

int FirstFileStep()
{
    // A step without a Run function does its work through Text, so a change of its text is a real
    // change of the schema.
    const QList<SchemaUpdater::TStep> steps = SchemaUpdater::ProgramSteps();
    for (int i = 0; i < steps.size(); ++i)
        if (!steps[i].Run)
            return i;
    // fingerprint_data checks for this before it uses the index.
    return -1;
}

// Runs of this program as children, each making one database with the
// schema, on a scratch folder and template key of their own.
class TChildRuns
{
public:
    // The random key gives these children a template no other test or run shares, so they start
    // without one.
    explicit TChildRuns(TSqlEngine Engine)
        : m_engine(Engine), m_key(QUuid::createUuid().toString(QUuid::Id128)),
          m_scratch(TestDatabases::ScratchDir() + QStringLiteral("/tplchildren-XXXXXX"))
    {
        // The key is set just long enough to compute the name the children will arrive at. Left in
        // place, it would move this process's other tests to the children's template as well.
        qputenv("VESKO_TEST_TEMPLATE_KEY", m_key.toUtf8());
        m_template = QStringLiteral("vt_tpl_") + TestDatabaseTemplate::Fingerprint(SchemaUpdater::ProgramSteps());
        qunsetenv("VESKO_TEST_TEMPLATE_KEY");
        if (m_engine == TSqlEngine::Firebird)
            m_template += QStringLiteral(".fdb");
    }
    ~TChildRuns()
    {
        // Firebird's files go with the scratch folder, but databases on the server outlive the
        // process and must be dropped by name, half-made ones included.
        if (m_engine == TSqlEngine::PostgreSQL)
            for (const QString &name : Left()) {
                TSqlConnectParams p = Server();
                p.Database = name;
                TSqlConnection::DropDatabase(p);
            }
    }
    bool IsValid() const { return m_scratch.isValid(); }
    // The template's file or database name.
    const QString &Template() const { return m_template; }

    // Starts Count children at once; their exit codes (-1: did not end normally).
    QList<int> Run(int Count, const QMap<QString, QString> &Env = {})
    {
        // Starts from this process's environment, so the children also see VESKO_TEST_PG.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESKO_TEST_TEMPLATE_KEY"), m_key);
        env.insert(QStringLiteral("VESKO_TEST_TMP"), m_scratch.path());
        // Inserted last, so a caller's value replaces one set above.
        for (auto i = Env.begin(); i != Env.end(); ++i)
            env.insert(i.key(), i.value());
        // A QProcess can be neither copied nor moved, hence the pointers.
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < Count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            // What MakeOne prints about an exception then shows up in this test's own output.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // start does not wait for the child to finish, so all are under way before the first
            // wait below and compete for the missing template.
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--make-one"), TestDatabases::EngineName(m_engine)});
            children.push_back(std::move(p));
        }
        QList<int> codes;
        // Waits for the children in turn, up to five minutes each. A timeout or a crash gives -1,
        // which cannot be taken for one of MakeOne's codes.
        for (auto &p : children)
            codes << (p->waitForFinished(300000) && p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1);
        return codes;
    }

    // The database files in the scratch folder, or the databases of the
    // server named after the template (its temporary names included).
    QStringList Left() const
    {
        // The trailing star also finds names that go on after the extension, as "a.fdb.tmp" would.
        // The entries carry no folder, so they compare directly with Template().
        if (m_engine == TSqlEngine::Firebird)
            return QDir(m_scratch.path()).entryList({QStringLiteral("*.fdb*")}, QDir::Files);
        QStringList found;
        auto c = TSqlConnection::Open(Server());
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // Compares the first characters with the whole template name. A LIKE pattern would treat
        // the underscores in "vt_tpl_" as wildcards.
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select datname from pg_database where left(datname, :L) = :N order by 1"),
                                                   {{QStringLiteral("L"), int(m_template.size())}, {QStringLiteral("N"), m_template}}))
            found << r[0].toString();
        return found;
    }

private:
    static TSqlConnectParams Server()
    {
        TSqlConnectParams p = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        // pg_database lists every database of the server from whichever one is connected to, and
        // the template itself accepts no connections.
        p.Database = QStringLiteral("postgres");
        return p;
    }

    TSqlEngine m_engine;
    QString m_key;
    // Removes the folder with all in it, after the destructor's body has run.
    QTemporaryDir m_scratch;
    QString m_template;
};

} // namespace

class TestTestDatabaseTemplate : public QObject
{
    Q_OBJECT
private slots:
    void fingerprint_data()
    {
        using Steps = QList<SchemaUpdater::TStep>;
        // The first step with text; the rows below alter it in one respect each.
        const int i = FirstFileStep();
        QVERIFY(i >= 0);
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("same");
        QTest::newRow("the same steps share the template") << SchemaUpdater::ProgramSteps() << true;
        // A single line break is enough: the text counts exactly, not by its meaning.
        QTest::newRow("a step's text changed") << Changed([i](Steps &s) { s[i].Text += QStringLiteral("\n"); }) << false;
        QTest::newRow("a step added") << Changed([](Steps &s) {
            s << SchemaUpdater::TStep{QStringLiteral("core"), QStringLiteral("999.001_new"), {999, 1},
                                      QStringLiteral("create table T (A integer);"), {}};
        }) << false;
        QTest::newRow("a step removed")
            << StepsWithout(SchemaUpdater::ProgramSteps()[i].Area + QLatin1Char('/') + SchemaUpdater::ProgramSteps()[i].Name)
            << false;
        QTest::newRow("a step renamed") << Changed([i](Steps &s) { s[i].Name += QStringLiteral("x"); }) << false;
        // Name and text stay the same here, so only the version can make the difference.
        QTest::newRow("a step's version changed") << Changed([i](Steps &s) { ++s[i].Version.Minor; }) << false;
        QTest::newRow("a step moved to another area") << Changed([i](Steps &s) { s[i].Area = QStringLiteral("other"); }) << false;
        // Text and name run together must not collide with another split.
        QTest::newRow("text moved between fields") << Changed([i](Steps &s) {
            // Name "001_new" with text "create" becomes "001_ne" with "wcreate". Joined without a
            // separator both read "001_newcreate", so the fingerprint has to mark where a field
            // ends.
            s[i].Text = s[i].Name.right(1) + s[i].Text;
            s[i].Name.chop(1);
        }) << false;
    }
    void fingerprint()
    {
        QFETCH(QList<SchemaUpdater::TStep>, steps);
        QFETCH(bool, same);
        const QString program = TestDatabaseTemplate::Fingerprint(SchemaUpdater::ProgramSteps());
        // Compares two truth values, so one test serves both the row that must match and those
        // that must not.
        QCOMPARE(TestDatabaseTemplate::Fingerprint(steps) == program, same);
    }

    void engines_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Without VESKO_TEST_PG there is just the Firebird row.
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // A copy holds what applying every step to a new database makes.
    void copyHoldsWhatTheStepsMake_data() { engines_data(); }
    void copyHoldsWhatTheStepsMake()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TestDatabaseTemplate::Enabled());
        auto copy = TestDatabases::CreateWithSchema(engine, QStringLiteral("tplcopy"));
        // Makes the second database step by step. This needs Enabled() to look at the variable at
        // each call; with a remembered answer the test would compare two copies.
        qputenv("VESKO_TEST_SCHEMA_TEMPLATE", "0");
        auto made = TestDatabases::CreateWithSchema(engine, QStringLiteral("tplmade"));
        qunsetenv("VESKO_TEST_SCHEMA_TEMPLATE");
        const QStringList expected = Contents(*made);
        // Two empty lists would be equal too, so this makes sure there was something to compare.
        QVERIFY(expected.size() > 100);
        QCOMPARE(Contents(*copy), expected);
        QCOMPARE(StepsRecorded(*copy), int(SchemaUpdater::ProgramSteps().size()));
        // The program opens it as one of its own.
        auto c = copy->Connect();
        // Nothing may be left to apply: the copy brought the records of its steps along.
        QVERIFY(SchemaUpdater::Apply(*c).isEmpty());
    }

    // What a test does to its database stays out of the next one's.
    void copiesStayApart_data() { engines_data(); }
    void copiesStayApart()
    {
        QFETCH(TSqlEngine, engine);
        auto first = TestDatabases::CreateWithSchema(engine, QStringLiteral("tplfirst"));
        {
            // The block ends the transaction and the connection before the database is looked at
            // again.
            auto c = first->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(QStringLiteral("create table TplOnlyHere (A integer)"));
            // The new table is committed by itself, then the same transaction object is started
            // again for the delete.
            t->Commit();
            t->Start();
            t->ExecuteDirect(QStringLiteral("delete from SchemaStep"));
            t->Commit();
        }
        QCOMPARE(StepsRecorded(*first), 0);
        auto second = TestDatabases::CreateWithSchema(engine, QStringLiteral("tplsecond"));
        // Had the first database shared anything with the template, its emptied SchemaStep would
        // show here.
        QCOMPARE(StepsRecorded(*second), int(SchemaUpdater::ProgramSteps().size()));
        auto c = second->Connect();
        auto t = c->StartTransaction();
        // A missing table makes the query throw, which is the wanted outcome.
        QVERIFY_THROWS_EXCEPTION(std::exception, t->SelectValue(QStringLiteral("select count(*) from TplOnlyHere")));
    }

    // Programs started together on a scratch folder (and server) without a
    // template: one of them makes it, all get a good database.
    void programsStartedTogether_data() { engines_data(); }
    void programsStartedTogether()
    {
        QFETCH(TSqlEngine, engine);
        TChildRuns runs(engine);
        QVERIFY(runs.IsValid());
        // Eight zeros: each child got a database with the right version and all steps.
        QCOMPARE(runs.Run(8), QList<int>(8, 0));
        // Exactly one name may remain, so a second template or a leftover temporary one fails the
        // test.
        QCOMPARE(runs.Left(), QStringList{runs.Template()});
    }

    // A run that ended while making the template (killed, crashed) leaves
    // nothing the next run takes for a template.
    void runEndedWhileMaking_data() { engines_data(); }
    void runEndedWhileMaking()
    {
        QFETCH(TSqlEngine, engine);
        TChildRuns runs(engine);
        QVERIFY(runs.IsValid());
        // Whole-number division: 41 steps would give "20", a point where some steps are done and
        // others are not.
        const QString half = QString::number(SchemaUpdater::ProgramSteps().size() / 2);
        QCOMPARE(runs.Run(1, {{QStringLiteral("VESKO_TEST_TEMPLATE_CRASH_AT"), half}}), QList<int>{9});
        // Remains under a temporary name are allowed at this point; only the final name must not
        // exist.
        QVERIFY(!runs.Left().contains(runs.Template()));
        QCOMPARE(runs.Run(1), QList<int>{0});
        // The second run has to clear away what the first one left, besides making the template.
        QCOMPARE(runs.Left(), QStringList{runs.Template()});
    }
};

int main(int argc, char **argv)
{
    // Needed in both roles; applicationFilePath, from which Run starts the children, requires the
    // application object.
    QCoreApplication app(argc, argv);
    // Handled before QTest sees the arguments, as it would reject --make-one as an unknown option.
    if (argc == 3 && qstrcmp(argv[1], "--make-one") == 0)
        return MakeOne(qstrcmp(argv[2], "postgres") == 0 ? TSqlEngine::PostgreSQL : TSqlEngine::Firebird);
    TestTestDatabaseTemplate t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_TestDatabaseTemplate.moc"
