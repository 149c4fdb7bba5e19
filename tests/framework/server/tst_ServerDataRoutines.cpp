/*
 * Runs module methods that build or fill SQL and judges them by what the statements return from
 * real test databases as well as by their text. initTestCase makes and fills a database for each
 * engine in TestDatabases::Engines(). Most slots then open a session on one, hand it to a module
 * with SetDatabaseDM and call the method under test, while Exec and Value reach the same tables
 * without the module. The card test writes to its table, so it empties it first; the other slots
 * leave the tables as initTestCase filled them. paramsFollowTheDatasetLayout works without a
 * session, but its rows share one module and one statement, so their order matters.
 */
#include "ServerTestModules.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/sql/SQLProcs.h"
#include "platform/dataset/ClientDataSet.h"
#include <QtTest>
#include <map>


// Stored card numbers of a small test table.
class TdmServerSfwCard : public TdmServerBaseUpdateDataset
{
public:
    // Read through the captured this when updates are applied, not when the field definitions are
    // made, so a test may set it at any time before ApplyUpdatesJSON.
    bool MaskVisible = true;

    // Describes the card table for both the client dataset and the update. CCNUMBER is the visible
    // text, NUMBERENCRYPT its enciphered companion, and CCDATAMASKED the one-letter flag that
    // cardNumberStored reads back.
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        // The base goes first, so that the table name, alias and handler set below are the ones
        // that stand.
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SFW_CARD");
        Defs.TableAlias = QStringLiteral("C");
        Defs.AddGeneratorField(QStringLiteral("CARDNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("NAME"), 40);
        Defs.AddString(QStringLiteral("CCNUMBER"), 30);
        Defs.AddEncryptedField(QStringLiteral("NUMBERENCRYPT"));
        Defs.AddString(QStringLiteral("CCDATAMASKED"), 1);
        // The handler rewrites the number in the delta before the row is stored, so the typed text
        // passes through EncryptCCField first. Deletes are skipped, as they store no number. The
        // lambda holds this, so the module must stay at its address for as long as the definitions
        // are used.
        Defs.OnBeforeProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &) {
            if (Kind != ukDelete)
                EncryptCCField(Delta, QStringLiteral("CCNUMBER"), false, true, MaskVisible,
                               QStringLiteral("NUMBERENCRYPT"));
        };
    }
};

// Items changed since a moment of the request.
class TdmServerSfwItemSince : public TdmServerSfwItem
{
public:
    // Adds a date parameter to those of the item module, which gives expandedTextFollowsValues a
    // value that a macro can read by name.
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerSfwItem::AddParamDefs(Params, NoChildDefs);
        Params.AddDate(QStringLiteral("since"));
    }
};

// A provider with the plain macro expansion.
class TdmServerSfwPlainProvider : public TdmBaseDSProvider
{
public:
    // Derives straight from the base provider and sets nothing but a table name. Its ExpandMacros
    // can therefore be compared with SQLProcs::ExpandSQLMacros called without a module.
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override { Defs.TableName = QStringLiteral("SFW_ITEM"); }
};

// Data routines of the server modules that build SQL text: list parameters
// as SQL sets, communication sub-selects, and stored card numbers.
class tst_ServerDataRoutines : public QObject
{
    Q_OBJECT
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // The map keeps ownership; the reference holds until cleanupTestCase. An engine that
    // initTestCase did not set up makes at() throw instead of adding an empty entry.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    void Exec(TSqlEngine e, const QString &Sql) { ServerTestTables::Exec(Db(e), Sql); }
    // Reads one value on a connection of its own, so it sees what a module has committed, not what
    // is still open. Params is taken by value: adding the agency leaves the caller's map as it
    // was.
    QVariant Value(TSqlEngine e, const QString &Sql, QVariantMap Params = {})
    {
        // The connection is declared before the transaction and so is destroyed after it.
        auto c = Db(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // Statements are read as agency 1, the owner of the test rows. An entry of that name
        // already in the map is replaced.
        Params.insert(QStringLiteral("AGENCY_LINKNO"), 1);
        return t->SelectValue(Sql, Params);
    }
    // Gives SQL null a visible form, so that the tables of expected values can tell null from an
    // empty string.
    static QString Text(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }
    // Kept across the rows of paramsFollowTheDatasetLayout.
    TdmServerSfwItem m_paramsModule;
    // The statement must outlive a single row: what it remembers of one dataset's layout is what
    // the next row puts to the test.
    TModuleQuery m_paramsQuery{QStringLiteral("InsertItem"), true};

private slots:
    void initTestCase()
    {
        // Each engine gets the same tables and rows, so the data slots can expect the same result
        // from both kinds of database.
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("srvroutines"));
            const bool fb = e == TSqlEngine::Firebird;
            ServerTestTables::Create(*m_dbs[int(e)]);
            Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (1, 1, 'A', 'Alpha')");
            // The doubled quote is SQL's escape; the stored code is B'C, three characters, which
            // the list test looks up again.
            Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (2, 1, 'B''C', 'Quote')");
            Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (3, 1, 'D', 'Delta')");
            Exec(e, "create table SFW_PROFILE (PROFILENO bigint not null primary key, AGENCY_LINKNO integer not null, "
                    "NAME varchar(40))");
            Exec(e, "create table SFW_COMM (PROFILENO bigint not null, AGENCY_LINKNO integer not null, COMMTYPE integer, "
                    "COMMVALUE varchar(80))");
            // The cipher column holds raw bytes, and the two database types name that column type
            // differently.
            Exec(e, QStringLiteral("create table SFW_CARD (CARDNO bigint not null primary key, AGENCY_LINKNO integer "
                                   "not null, NAME varchar(40), CCNUMBER varchar(30), NUMBERENCRYPT %1, "
                                   "CCDATAMASKED char(1))")
                        .arg(fb ? QStringLiteral("blob") : QStringLiteral("bytea")));
            // The schema's own procedure reads the profile tables; this one
            // stands in over the test's table.
            if (!fb)
                Exec(e, "drop function if exists ProfilePassengerComm(bigint, integer)");
            // Both forms take a profile and a communication type and return the value together
            // with its agency. The procedure itself does not filter by agency, so a caller has to
            // do that. Firebird's form replaces an existing procedure through create or alter; the
            // other is a plain create, which would fail if the function dropped above were still
            // there.
            Exec(e, fb ? QStringLiteral(
                             "create or alter procedure ProfilePassengerComm (PNO bigint, CT integer) returns (COMMVALUE "
                             "varchar(80), AGENCY_LINKNO integer) as begin for select COMMVALUE, AGENCY_LINKNO from "
                             "SFW_COMM where PROFILENO=:PNO and COMMTYPE=:CT into :COMMVALUE, :AGENCY_LINKNO do "
                             "suspend; end")
                       : QStringLiteral(
                             "create function ProfilePassengerComm(pno bigint, ct integer) returns table (CommValue "
                             "varchar, Agency_LinkNo integer) as $$ select c.COMMVALUE, c.AGENCY_LINKNO from SFW_COMM "
                             "c where c.PROFILENO=pno and c.COMMTYPE=ct $$ language sql stable"));
            Exec(e, "insert into SFW_PROFILE values (1, 1, 'Ann')");
            Exec(e, "insert into SFW_PROFILE values (2, 1, 'Bob')");
            // The types match what commSubselects expects: 1 is read as phone, 2 as fax, 3 as
            // e-mail.
            Exec(e, "insert into SFW_COMM values (1, 1, 1, '555-0101')");
            Exec(e, "insert into SFW_COMM values (1, 1, 2, '555-0102')");
            Exec(e, "insert into SFW_COMM values (1, 1, 3, 'ann@example.com')");
            // Bob's phone is stored under another agency: never his.
            Exec(e, "insert into SFW_COMM values (2, 2, 1, '555-0299')");
        }
    }
    // Releases the databases once the last test is done, rather than when the test object is
    // destroyed.
    void cleanupTestCase() { m_dbs.clear(); }

    // Each row pairs a list with the set text and value count it should give. The values stand in
    // the text as numbered placeholders, so quotes and brackets within a value cannot change the
    // statement.
    void listParamAsSQLSet_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("rows"); // items of SFW_ITEM in the set; -1: refused
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name leads each row name, which keeps the names distinct and shows in a
            // failure which database was used.
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            // A,D splits at the comma into two values, bound as CODES_SET_1 and CODES_SET_2; they
            // find items 1 and 3, hence two rows.
            QTest::newRow(n + "codes quoted") << e << "A,D" << false << "(:CODES_SET_1,:CODES_SET_2)" << 2 << qint64(2);
            QTest::newRow(n + "quote inside a code doubled") << e << "B'C" << false << "(:CODES_SET_1)" << 1 << qint64(1);
            // There is no comma, so this is one value. Pasted into the text it would make the
            // condition true for all three items; bound, it equals no CODE and finds none.
            QTest::newRow(n + "text that ends the set stays a value")
                << e << "x') or ('1'='1" << false << "(:CODES_SET_1)" << 1 << qint64(0);
            QTest::newRow(n + "empty list is an empty set") << e << "" << false << "()" << 0 << qint64(0);
            // The space after the comma does no harm: the values 1 and 3 match two ITEMNOs.
            QTest::newRow(n + "numbers") << e << "1, 3" << true << "(:CODES_SET_1,:CODES_SET_2)" << 2 << qint64(2);
            // A numeric set must be refused with an exception when an entry is not a number, so
            // the set and count given here are not compared.
            QTest::newRow(n + "text where numbers belong is refused") << e << "1) or (1=1" << true << "" << 0 << qint64(-1);
        }
    }
    void listParamAsSQLSet()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, list);
        QFETCH(bool, numeric);
        QFETCH(QString, set);
        QFETCH(int, count);
        QFETCH(qint64, rows);
        // The session is declared before the module, which is given a plain pointer to it; the
        // module is thus destroyed first. The other slots keep this order too.
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        // The parameters have to exist before ParamByName can find codes and give it a value.
        m.GenerateParams(false);
        m.GetParams().ParamByName(QStringLiteral("codes")).SetAsString(list);
        int gotCount = -1;
        QString gotSet;
        // An exception is right for the rows marked -1 and fails the others.
        try {
            m.GetListParamAsSQLSet(QStringLiteral("codes"), gotCount, gotSet, numeric);
        } catch (const Exception &) {
            QCOMPARE(rows, qint64(-1));
            return;
        }
        // Reached without an exception, so a row that should have been refused fails here.
        QCOMPARE(rows == -1, false);
        QCOMPARE(gotSet, set);
        QCOMPARE(gotCount, count);
        // An empty set gives "()", which is not run as SQL. Otherwise the set is put into a real
        // query with GeneratedParams, which shows that the placeholder names in the text and the
        // names of the values agree.
        if (gotCount > 0)
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from SFW_ITEM where %1 in %2")
                                       .arg(numeric ? QStringLiteral("ITEMNO") : QStringLiteral("CODE"), gotSet),
                               m.GeneratedParams)
                         .toLongLong(),
                     rows);
    }

    void commSubselects_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("tableAlias");
        QTest::addColumn<QString>("phoneAlias");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<bool>("suppressAlias");
        QTest::addColumn<QString>("expected"); // "!" = refused
        // Completes an inner select, named X, whose one column is the placeholder. The outer
        // select asks for that column by alias, so a row succeeds only if the replacement also
        // names its column correctly.
        const QString from = QStringLiteral(" from SFW_PROFILE P where P.PROFILENO=%1) X");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "phone under its alias")
                << e << "select X.PHONE from (select %Phone%" + from.arg(1) << "P" << "PHONE" << "" << false << "555-0101";
            QTest::newRow(n + "fax") << e << "select X.FAX from (select %Fax%" + from.arg(1) << "P" << "PHONE" << ""
                                     << false << "555-0102";
            QTest::newRow(n + "e-mail placeholder in lower case")
                << e << "select X.EMAIL from (select %email%" + from.arg(1) << "P" << "PHONE" << "" << false
                << "ann@example.com";
            // Profile 2 has a value of type 1, but under agency 2. Value reads as agency 1, so the
            // column must come out null.
            QTest::newRow(n + "another agency's value is not seen")
                << e << "select X.PHONE from (select %Phone%" + from.arg(2) << "P" << "PHONE" << "" << false << "<null>";
            // The column must remain in the text, as the outer select still asks for X.FAX;
            // leaving it out would make the statement fail.
            QTest::newRow(n + "excluded column reads null under its name")
                << e << "select X.FAX from (select %Fax%" + from.arg(1) << "P" << "PHONE" << "Fax" << false << "<null>";
            // The placeholder occurs twice, in different letter case, and once in a where clause,
            // where an alias would be a syntax error. With the alias suppressed, the text names
            // the column PH itself.
            QTest::newRow(n + "every occurrence, alias suppressed")
                << e
                << "select X.PH from (select %Phone% PH from SFW_PROFILE P where %PHONE% is not null and P.PROFILENO=1) X"
                << "P" << "PHONE" << "" << true << "555-0101";
            // An alias becomes part of the statement and cannot be bound as a value, so anything
            // but a plain name must raise an exception.
            QTest::newRow(n + "alias that is not a name is refused")
                << e << "select X.PHONE from (select %Phone%" + from.arg(1) << "P" << "PHONE from SFW_PROFILE; --" << ""
                << false << "!";
            // P.X has a dot and is thus no single name, though each half would be one.
            QTest::newRow(n + "table alias that is not a name is refused")
                << e << "select X.PHONE from (select %Phone%" + from.arg(1) << "P.X" << "PHONE" << "" << false << "!";
        }
    }
    void commSubselects()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sql);
        QFETCH(QString, tableAlias);
        QFETCH(QString, phoneAlias);
        QFETCH(QString, excluded);
        QFETCH(bool, suppressAlias);
        QFETCH(QString, expected);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        // ExcludeCols is left empty unless the row names a column, so the other rows test the
        // normal replacement.
        if (!excluded.isEmpty())
            m.ExcludeCols << excluded;
        QString text;
        try {
            // Each pair holds a placeholder name and the alias for its column. All three are
            // passed for every row, though a text uses just one of them.
            text = m.ReplaceCommSubselects(sql, tableAlias, QString(), {QStringLiteral("Phone"), phoneAlias},
                                           {QStringLiteral("Fax"), QStringLiteral("FAX")},
                                           {QStringLiteral("EMail"), QStringLiteral("EMAIL")}, suppressAlias);
        } catch (const std::exception &) {
            QCOMPARE(expected, QStringLiteral("!"));
            return;
        }
        QVERIFY2(expected != QStringLiteral("!"), qPrintable(text));
        // A percent sign left over would mean a placeholder was missed. Running the text
        // afterwards shows that the database accepts it.
        QVERIFY(!text.contains(QLatin1Char('%')));
        QCOMPARE(Text(Value(engine, text)), expected);
        // The module must hold no database connection after building the text.
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    // Checks that a repeated expansion is not answered with an outdated text: where a macro reads
    // a parameter, the second expansion must show the new value.
    void expandedTextFollowsValues_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("readsValue");
        QTest::newRow("text without values is the same each time")
            << "select 1 from GENERICTABLENAME where %IsNotBlank(NAME)%" << false;
        QTest::newRow("text that reads a value follows it") << "select 1 from SFW_ITEM where X > %NestedTimestampParam(since)%"
                                                            << true;
    }
    void expandedTextFollowsValues()
    {
        QFETCH(QString, sql);
        QFETCH(bool, readsValue);
        // Uses Firebird alone, so that engine has to be among those set up by initTestCase.
        auto session = ServerTestTables::Session(Db(TSqlEngine::Firebird));
        TdmServerSfwItemSince m;
        m.SetDatabaseDM(session.get());
        m.GenerateParams(false);
        // The reference is kept across both expansions, so the second value goes into the same
        // parameter that the macro reads.
        TParam &since = m.GetParams().ParamByName(QStringLiteral("since"));
        since.SetAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        const QString first = m.ExpandMacros(sql);
        QVERIFY(!first.contains(QLatin1Char('%')));
        since.SetAsDateTime(QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10)));
        const QString second = m.ExpandMacros(sql);
        // Both directions count: equal texts are required where no value is read, different ones
        // where the macro reads since.
        QCOMPARE(second == first, !readsValue);
        // A different text alone might still be wrong, so the second moment, 2025-06-07 08:09:10,
        // must appear in it.
        if (readsValue)
            QVERIFY2(second.contains(QLatin1String("2025-06-07 08:09:10")), qPrintable(second));
    }

    // Texts expanded again and again, by modules of both database types in
    // turn, read as expanded afresh.
    void expandedTextPerDatabaseType_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("table stand-in") << "select 1 from GENERICTABLENAME";
        QTest::newRow("blank test") << "select 1 from SFW_ITEM where %IsNotBlank(NAME)%";
        QTest::newRow("no macro") << "update SFW_ITEM set NAME=:N where ITEMNO=:K";
    }
    void expandedTextPerDatabaseType()
    {
        QFETCH(QString, sql);
        // The session comes first in the pair, so the module, the second member, is destroyed
        // before the session it points to. Growth of the vector moves just the owning pointers;
        // the objects keep their addresses.
        std::vector<std::pair<std::unique_ptr<TBaseDatabaseDataModule>, std::unique_ptr<TdmServerSfwPlainProvider>>> modules;
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto session = ServerTestTables::Session(Db(e));
            auto m = std::make_unique<TdmServerSfwPlainProvider>();
            m->SetDatabaseDM(session.get());
            modules.emplace_back(std::move(session), std::move(m));
        }
        // The inner loop switches database type at each step, so a text remembered from one type
        // and handed to the other would show where their expansions differ. Rounds two and three
        // repeat texts that each module has already expanded.
        for (int round = 0; round < 3; ++round)
            for (auto &[session, m] : modules) {
                const QString text = m->ExpandMacros(sql);
                QCOMPARE(text, SQLProcs::ExpandSQLMacros(sql, session->DBType(), nullptr));
                QVERIFY(!text.contains(QLatin1Char('%')));
            }
    }

    // Rows cover a new card and edits of a stored one. A typed number containing XXXX counts as
    // masked: it is stored as typed with flag Y, and it does not replace the cipher.
    void cardNumberStored_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("stored");  // number of an existing row; empty: a new row
        QTest::addColumn<QString>("typed");   // "=" leaves the number alone and edits the name
        QTest::addColumn<bool>("maskVisible");
        QTest::addColumn<bool>("plainMasked"); // the visible column holds the masked number
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("deciphered");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "new card masked and enciphered")
                << e << "" << "4111111111111111" << true << true << "N" << "4111111111111111";
            // Without masking, the visible column keeps the typed text and the flag stays null,
            // yet the number is still enciphered.
            QTest::newRow(n + "without masking the text stays")
                << e << "" << "4111111111111111" << false << false << "<null>" << "4111111111111111";
            QTest::newRow(n + "masked number on a new row enciphers nothing")
                << e << "" << "41-XXXX-1111" << true << false << "Y" << "";
            QTest::newRow(n + "changed number replaces the stored one")
                << e << "4111111111111111" << "5500000000000004" << true << true << "N" << "5500000000000004";
            // The user sent back 4111-XXXX, from which the number cannot be recovered, so the
            // cipher must still give 4111111111111111.
            QTest::newRow(n + "masked number shown to the user keeps the stored one")
                << e << "4111111111111111" << "4111-XXXX" << true << false << "Y" << "4111111111111111";
            // The delta changes NAME alone; the masked text, the flag and the cipher must come
            // through untouched.
            QTest::newRow(n + "other edits keep the stored number")
                << e << "4111111111111111" << "=" << true << true << "N" << "4111111111111111";
            QTest::newRow(n + "cleared number clears the cipher")
                << e << "4111111111111111" << "" << true << false << "N" << "";
        }
    }
    void cardNumberStored()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, maskVisible);
        QFETCH(bool, plainMasked);
        QFETCH(QString, flag);
        QFETCH(QString, deciphered);
        // Leaves at most one row once the updates are applied, which is why the checks below can
        // select without a where clause.
        Exec(engine, "delete from SFW_CARD");
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwCard m;
        m.MaskVisible = maskVisible;
        m.SetDatabaseDM(session.get());
        // The definitions have to be filled first, since PopulateFieldDefs builds the dataset's
        // columns from them.
        m.CreateVeskoFieldDefs(m.VeskoFieldDefs());
        TClientDataSet ds;
        TVeskoFieldDefs::PopulateFieldDefs(m.VeskoFieldDefs(), ds.FieldDefs(), false);
        ds.CreateDataSet();
        if (stored.isEmpty()) {
            ds.Append();
            ds.FieldByName("CARDNO")->SetAsLargeInt(-2);
            ds.FieldByName("NAME")->SetAsString("Card");
            ds.FieldByName("CCNUMBER")->SetAsString(typed);
            ds.Post();
        } else {
            // A row as the client read it: masked number, enciphered companion.
            const QByteArray cipher = session->EncryptStr(stored);
            const QString shown = session->MaskNo(stored, true);
            {
                // The row is committed and the connection closed before the module applies its
                // update, which needs to find card 77 in the table.
                auto c = Db(engine).Connect();
                auto t = c->StartTransaction();
                t->Execute(QStringLiteral("insert into SFW_CARD values (77, 1, 'Card', :N, :E, 'N')"),
                           {{QStringLiteral("N"), shown}, {QStringLiteral("E"), cipher}});
                t->Commit();
            }
            ds.Append();
            ds.FieldByName("CARDNO")->SetAsLargeInt(77);
            ds.FieldByName("AGENCY_LINKNO")->SetAsInteger(1);
            ds.FieldByName("NAME")->SetAsString("Card");
            ds.FieldByName("CCNUMBER")->SetAsString(shown);
            ds.FieldByName("NUMBERENCRYPT")->SetAsBytes(cipher);
            ds.FieldByName("CCDATAMASKED")->SetAsString("N");
            ds.Post();
            // Makes the posted row the unchanged starting point. Without this the edit below would
            // remain part of an insert, and the delta would not describe an update of card 77.
            ds.MergeChangeLog();
            ds.Edit();
            if (typed == QLatin1String("="))
                ds.FieldByName("NAME")->SetAsString("Renamed");
            else
                ds.FieldByName("CCNUMBER")->SetAsString(typed);
            ds.Post();
        }
        // Sends the change as JSON, the form ApplyUpdatesJSON takes, so the test also covers the
        // conversion of the delta.
        const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(ds, QStringLiteral("SfwCard"));
        TJSONObject obj;
        obj.AddPair(pair->Name, pair->Value);
        m.ApplyUpdatesJSON(QString::fromUtf8(TJSONValue(obj).ToJSON()));

        // The number the row should stand for afterwards. With 4111111111111111 stored, typing
        // 4111-XXXX or "=" leaves that number, while 5500000000000004 takes its place; on a new
        // row it is what was typed.
        const QString full = stored.isEmpty() || typed == QLatin1String("=") || typed.contains(QLatin1String("XXXX"))
                                 ? (stored.isEmpty() ? typed : stored)
                                 : typed;
        const QString plain = Text(Value(engine, "select CCNUMBER from SFW_CARD"));
        if (plainMasked)
            QCOMPARE(plain, session->MaskNo(full, true));
        else if (!typed.isEmpty() && typed != QLatin1String("="))
            QCOMPARE(plain, typed);
        // The comparison with MaskNo would also pass if MaskNo returned its input unchanged; this
        // check makes sure the full number is not in the visible column.
        QVERIFY(!plainMasked || !plain.contains(full));
        QCOMPARE(Text(Value(engine, "select CCDATAMASKED from SFW_CARD")), flag);
        // Deciphers the stored bytes with the session's own method, since what matters is the
        // number they give back, not the bytes themselves.
        QCOMPARE(session->DecryptBytes(Value(engine, "select NUMBERENCRYPT from SFW_CARD")), deciphered);
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    // One insert statement filled row by row from datasets of changing
    // layouts: each row's values come from its own dataset's fields, never
    // from where the fields sat in the dataset before.
    void paramsFollowTheDatasetLayout_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as the text") << QStringList{"ITEMNO", "CODE", "NAME"} << "ITEMNO=1, CODE=c, NAME=n";
        QTest::newRow("same layout again") << QStringList{"ITEMNO", "CODE", "NAME"} << "ITEMNO=1, CODE=c, NAME=n";
        // Reusing the positions of the row before would give ITEMNO=n, CODE=1, NAME=c, so a mix-up
        // shows in all three values.
        QTest::newRow("other order") << QStringList{"NAME", "ITEMNO", "CODE"} << "ITEMNO=1, CODE=c, NAME=n";
        QTest::newRow("other letter case") << QStringList{"Code", "Name", "ItemNo"} << "ITEMNO=1, CODE=c, NAME=n";
        QTest::newRow("one missing") << QStringList{"ITEMNO", "CODE"} << "ITEMNO=1, CODE=c, NAME=<null>";
        // Three columns as before, with REMARK in the place of NAME. Comparing column counts would
        // not notice the change, and r would end up in NAME instead of null.
        QTest::newRow("same count, one other")
            << QStringList{"ITEMNO", "CODE", "REMARK"} << "ITEMNO=1, CODE=c, NAME=<null>";
        QTest::newRow("extra fields first")
            << QStringList{"REMARK", "GRP", "NAME", "CODE", "ITEMNO"} << "ITEMNO=1, CODE=c, NAME=n";
        QTest::newRow("back to the first") << QStringList{"ITEMNO", "CODE", "NAME"} << "ITEMNO=1, CODE=c, NAME=n";
    }
    void paramsFollowTheDatasetLayout()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, expected);
        TdmServerSfwItem &module = m_paramsModule;
        TModuleQuery &insert = m_paramsQuery;
        // The text is set by whichever row runs first and then kept; setting it again could
        // discard the state under test.
        if (!insert.HasSQL())
            insert.SetSQL(QStringLiteral("insert into SFW_ITEM (ITEMNO, CODE, NAME) values (:ITEMNO, :CODE, :NAME)"));
        TClientDataSet ds;
        // ITEMNO and GRP are whole numbers, the rest text. The comparison ignores case because one
        // row spells its columns ItemNo and Code.
        for (const QString &c : columns)
            ds.FieldDefs().Add(c, c.compare(QLatin1String("ITEMNO"), Qt::CaseInsensitive) == 0 ||
                                          c.compare(QLatin1String("GRP"), Qt::CaseInsensitive) == 0
                                      ? ftLargeint
                                      : ftString,
                               c.startsWith(QLatin1String("I"), Qt::CaseInsensitive) ? 0 : 20);
        ds.CreateDataSet();
        ds.Append();
        // The value depends on the column's name, not its place: GRP gets 7 and REMARK gets r, so
        // a value taken from the wrong field can be recognised in the result.
        for (const QString &c : columns) {
            const QString u = c.toUpper();
            ds.FieldByName(c)->SetValue(u == QLatin1String("ITEMNO") ? QVariant(1)
                                        : u == QLatin1String("GRP")  ? QVariant(7)
                                        : u == QLatin1String("CODE") ? QVariant(QStringLiteral("c"))
                                        : u == QLatin1String("NAME") ? QVariant(QStringLiteral("n"))
                                                                     : QVariant(QStringLiteral("r")));
        }
        ds.Post();
        // A value left from the row before is not this row's.
        insert.ClearParams();
        // Fields are matched to parameters by name without regard to case; a parameter with no
        // field stays null, and fields with no parameter are ignored.
        module.SetAllParamsFromFields(insert, ds);
        QStringList got;
        // The statement's own parameter order is used, so the expected text reads the same however
        // the dataset's columns are arranged.
        for (const QString &n : insert.ParamNames())
            got << n + QLatin1Char('=') + Text(insert.Param(n));
        QCOMPARE(got.join(QStringLiteral(", ")), expected);
    }
};

// Runs the slots under a core application, with no display needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_ServerDataRoutines)
#include "tst_ServerDataRoutines.moc"
