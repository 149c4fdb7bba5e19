/*
 * Sends several requests in a row to one and the same object, some with a value and some without,
 * and compares the item codes or keys that come back. Fill gives the table four fixed rows, chosen
 * so that a value left over from the previous request changes the result. Two small modules
 * defined here cover a parameter the module generates itself and a search with key lists; the
 * remaining tests use the plain item module, a bare TModuleQuery and the ad-hoc query method. The
 * order of calls inside a test matters, because each expectation depends on what the call before
 * it sent.
 */
#include "ServerTestModules.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include <QtTest>


using namespace ServerTestTables;

// The same statement text for every request; the group filter is a value
// the module puts in itself, and only when the request has a group.
class TdmServerSfwGroupFilter : public TdmServerSfwItem
{
public:
    // The filter parameter is in the text whether or not a group was sent, so a request without
    // one depends on GRPFILTER being null. A value left from an earlier request would filter
    // silently, without any error.
    QString PrepareQuery() override
    {
        InitQuery();
        // With no group nothing is inserted, and the parameter stays null.
        if (!IsParamNull(QStringLiteral("grp")))
            GeneratedParams.insert(QStringLiteral("GRPFILTER"), GetParamAsInteger(QStringLiteral("grp")));
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        // With group 2 this reads I.GRP = 2; with null it becomes I.GRP = I.GRP, true for each row
        // that has a group. A row whose GRP is null drops out in both cases. The cast gives the
        // parameter a type even when it has no value.
        AddWhere(QStringLiteral("I.GRP = coalesce(cast(:GRPFILTER as integer), I.GRP)"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        // The tests compare the codes as one joined text, so the row order must be fixed.
        return sql + QStringLiteral(" order by I.CODE");
    }
};

// A search over the items.
class TdmServerSfwItemQuery : public TdmServerBaseQuery
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SFW_ITEM");
        // The conditions in PrepareQuery are written with this alias and must change together with
        // it.
        Defs.TableAlias = QStringLiteral("I");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        Defs.Add(QStringLiteral("GRP"), ftInteger);
    }
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddInteger(QStringLiteral("grp"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        // The group condition is tied straight to the request's grp parameter; no generated
        // parameter stands between them as in the group filter module.
        AddParamWhere(QStringLiteral("I.GRP"), QStringLiteral("grp"), 0);
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

// Nothing of one request reaches the next: a value the second call does
// not send is null there, whether it was a request value, a value the
// module generated, a column list, or a parameter of an ad-hoc query.
class tst_ServerRequestValues : public QObject
{
    Q_OBJECT
    TServerTestDatabases Db;
    void Exec(TSqlEngine e, const QString &Sql) { Db.Exec(e, Sql); }
    // A in group 1, B and C in group 2; D belongs to agency 2.
    void Fill(TSqlEngine e)
    {
        // The database is shared by the tests and the keys below are fixed, so the old rows have
        // to go before the same keys are inserted again.
        Exec(e, "delete from SFW_ITEMLINE");
        Exec(e, "delete from SFW_ITEM");
        Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (901, 1, 'A', 'Alpha', 1)");
        Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (902, 1, 'B', 'Beta', 2)");
        Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (903, 1, 'C', 'Gamma', 2)");
        // D is in group 2 as well, so a lost agency condition would show up as "B,C,D" where "B,C"
        // is expected.
        Exec(e, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) values (904, 2, 'D', 'Delta', 2)");
    }
    // Goes to the first row before reading, so the current position does not matter, and leaves
    // the dataset at its end. An empty dataset gives an empty text.
    static QString Codes(TClientDataSet &Ds)
    {
        QStringList codes;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            codes << Ds.FieldByName("CODE")->AsString();
        return codes.join(QLatin1Char(','));
    }
    static QString CodesOfJSON(const QString &Json)
    {
        TClientDataSet ds;
        TDatasetJSONConverter::JSONToDataset(Json, ds);
        return Codes(ds);
    }

private slots:
    void initTestCase() { Db.Create(QStringLiteral("srvvalues")); }
    void cleanupTestCase() { Db.Clear(); }

    void moduleQueryForgetsValues()
    {
        TModuleQuery q(QStringLiteral("Q"));
        q.SetSQL(QStringLiteral("select 1 from T where A=:A and B=:B"));
        q.SetParam(QStringLiteral("A"), 1);
        q.SetParam(QStringLiteral("B"), 2);
        // The same text again is a new statement, not the old one's values.
        q.SetSQL(QStringLiteral("select 1 from T where A=:A and B=:B"));
        // Both ways of asking are covered: whether a value was set, and the value itself, which
        // reads as null and does not throw.
        QVERIFY(!q.IsParamSet(QStringLiteral("A")));
        QVERIFY(q.Param(QStringLiteral("B")).isNull());
        q.SetParam(QStringLiteral("A"), 1);
        q.SetSQL(QStringLiteral("select 1 from T where A=:A"));
        QVERIFY(q.Param(QStringLiteral("A")).isNull());
        // The end of a call (the connection goes back) ends its values too.
        q.SetParam(QStringLiteral("A"), 1);
        q.Unprepare();
        QVERIFY(q.Param(QStringLiteral("A")).isNull());
    }

    // A parameter is found by its name in any case, and only by its name.
    void moduleQueryNamesInAnyCase_data()
    {
        QTest::addColumn<QString>("name");
        // The position counts the placeholders in the order they stand in the statement: A is 0,
        // ClientPaidByCC 1, Booking_LinkNo2 2 and the accented name 3.
        QTest::addColumn<int>("at"); // -1: not a parameter
        QTest::newRow("as parsed") << "CLIENTPAIDBYCC" << 1;
        QTest::newRow("as the code spells it") << "ClientPaidByCC" << 1;
        QTest::newRow("lower case") << "clientpaidbycc" << 1;
        QTest::newRow("first of a shorter name") << "a" << 0;
        QTest::newRow("one letter off") << "ClientPaidByCX" << -1;
        QTest::newRow("a prefix") << "ClientPaid" << -1;
        QTest::newRow("longer") << "ClientPaidByCCX" << -1;
        QTest::newRow("digits and underscore") << "booking_LinkNo2" << 2;
        QTest::newRow("accented, other case") << QStringLiteral("caf\u00e9") << 3;
        // Ignoring case must not ignore accents: the letter here has a grave accent, the one in
        // the statement an acute accent.
        QTest::newRow("accented letter for a plain one") << QStringLiteral("CAF\u00c8") << -1;
    }
    void moduleQueryNamesInAnyCase()
    {
        QFETCH(QString, name);
        QFETCH(int, at);
        TModuleQuery q(QStringLiteral("Q"));
        q.SetSQL(QStringLiteral("update T set A=:A, F=:ClientPaidByCC where B=:Booking_LinkNo2 and C=:Caf\u00e9"));
        QCOMPARE(q.ParamNames().size(), 4);
        QCOMPARE(q.HasParam(name), at >= 0);
        if (at < 0) {
            // Setting an unknown name throws, and the refused value must not be stored under any
            // name.
            QVERIFY_THROWS_EXCEPTION(Exception, q.SetParam(name, 7));
            QVERIFY(!q.IsParamSet(name));
            QCOMPARE(q.Values().size(), 0);
            return;
        }
        q.SetParam(name, 7);
        QVERIFY(q.IsParamSet(name));
        QCOMPARE(q.ValueAt(at).toInt(), 7);
        // Values holds what has been set, not what the statement names: one entry here against
        // four parameter names.
        QCOMPARE(q.Values().size(), 1);
    }

    void omittedValueIsNullInTheNextRequest_data() { EngineRows(); }
    void omittedValueIsNullInTheNextRequest()
    {
        QFETCH(TSqlEngine, engine);
        Fill(engine);
        TdmServerSfwGroupFilter m;
        auto session = Bind(Db(engine), m);
        // Requests with and without a group alternate. A group of 2 kept from this call would turn
        // the next result into "B,C" instead of "A,B,C".
        QCOMPARE(CodesOfJSON(m.GetDataJSON(R"({"grp":2})")), QStringLiteral("B,C"));
        QCOMPARE(CodesOfJSON(m.GetDataJSON(QString())), QStringLiteral("A,B,C"));
        QCOMPARE(CodesOfJSON(m.GetDataJSON(R"({"grp":1})")), QStringLiteral("A"));
        // This request does send a value, only not the group, so clearing just for empty requests
        // would not be enough.
        QCOMPARE(CodesOfJSON(m.GetDataJSON(R"({"suppressNulls":true})")), QStringLiteral("A,B,C"));

        // In-process requests.
        TParams withGroup;
        withGroup.CreateParam(ftInteger, "grp").SetAsInteger(2);
        QCOMPARE(Codes(m.GetData(&withGroup)), QStringLiteral("B,C"));
        TParams none;
        QCOMPARE(Codes(m.GetData(&none)), QStringLiteral("A,B,C"));
        // The same parameter object is sent again after an empty list, which shows that the
        // earlier calls left the caller's own value alone.
        QCOMPARE(Codes(m.GetData(&withGroup)), QStringLiteral("B,C"));
        // No parameter list at all has to clear the old group just as an empty list does.
        QCOMPARE(Codes(m.GetData(nullptr)), QStringLiteral("A,B,C"));
        // Nothing of the last request is left in the module's own list.
        QVERIFY(m.IsParamNull(QStringLiteral("grp")));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void recordLoadIgnoresEarlierColumnList_data() { EngineRows(); }
    void recordLoadIgnoresEarlierColumnList()
    {
        QFETCH(TSqlEngine, engine);
        Fill(engine);
        TdmServerSfwItem m;
        auto session = Bind(Db(engine), m);
        const QString json = m.GetDataJSON(R"({"includeCols":"ITEMNO,CODE","grp":1})");
        QCOMPARE(CodesOfJSON(json), QStringLiteral("A"));
        // Alpha is the NAME of item A. Its absence shows that the column list took effect, without
        // which the check below would prove nothing.
        QVERIFY(!json.contains(QLatin1String("Alpha")));
        // Item 902 is in group 2, while the request before asked for group 1 and two columns. A
        // leftover group would hide the row, and a leftover column list would lose its NAME.
        m.LoadRecordData(902);
        TClientDataSet &r = m.MainCDSQuery();
        QVERIFY(r.Locate("ITEMNO", qint64(902)));
        QCOMPARE(r.FieldByName("NAME")->AsString(), QStringLiteral("Beta"));
    }

    void keyListValuesDoNotCarryOver_data() { EngineRows(); }
    void keyListValuesDoNotCarryOver()
    {
        QFETCH(TSqlEngine, engine);
        Fill(engine);
        TdmServerSfwItemQuery m;
        auto session = Bind(Db(engine), m);
        auto keys = [](const RecNoArray &a) {
            QStringList s;
            for (qint64 k : a)
                s << QString::number(k);
            return s.join(QLatin1Char(','));
        };
        QCOMPARE(m.GetRecNoListJSON(R"({"grp":2})", QStringLiteral("ITEMNO")), QStringLiteral("{\"values\":[902,903]}"));
        // Criteria handed over by another search (a child filter), which say nothing of the group.
        TVeskoParamDefs criteria;
        criteria.AddInteger(QStringLiteral("StartingRow"));
        // Definitions become usable parameters only through CreateParams, so it is called again
        // below once grp has been added and before its value is set.
        criteria.CreateParams();
        // The group of 2 from the previous call would have left only 902 and 903.
        QCOMPARE(keys(m.GetRecNoList(&criteria, QString(), QStringLiteral("ITEMNO"))), QStringLiteral("901,902,903"));
        criteria.AddInteger(QStringLiteral("grp"));
        criteria.CreateParams();
        criteria.Params.ParamByName(QStringLiteral("grp")).SetAsInteger(1);
        QCOMPARE(keys(m.GetRecNoList(&criteria, QString(), QStringLiteral("ITEMNO"))), QStringLiteral("901"));
        // Items B and C share group 2, yet it appears once: the list holds distinct values. Both
        // groups appear because the group of 1 sent just before no longer applies.
        QCOMPARE(m.GetRecNoListJSON(QString(), QStringLiteral("GRP")), QStringLiteral("{\"values\":[1,2]}"));
        // The key list's column is not the next request's column list.
        QCOMPARE(CodesOfJSON(m.GetDataJSON(QString())), QStringLiteral("A,B,C"));
    }

    void adHocQueryValueDoesNotCarryOver()
    {
        Fill(TSqlEngine::Firebird);
        auto session = Session(Db(TSqlEngine::Firebird));
        session->SetLoggedIn(true);
        session->SetUserAuthorization(2);
        TVeskoAppServerMethods m(session.get());
        m.SetDatabaseAdministrator(true);
        // A comparison with null is never true, so an omitted CODE must give no rows. A leftover
        // value would return the row of the call before.
        const QString sql = QStringLiteral("select CODE from SFW_ITEM where CODE = :CODE");
        QCOMPARE(CodesOfJSON(m.AdHocQueryJSON(sql, R"({"CODE":{"type":"string","value":"B"}})")), QStringLiteral("B"));
        QCOMPARE(CodesOfJSON(m.AdHocQueryJSON(sql, QString())), QString());
        QCOMPARE(CodesOfJSON(m.AdHocQueryJSON(sql, R"({"CODE":{"type":"string","value":"C"}})")), QStringLiteral("C"));
        // An empty JSON object has to behave like no parameter text at all.
        QCOMPARE(CodesOfJSON(m.AdHocQueryJSON(sql, QStringLiteral("{}"))), QString());
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ServerRequestValues)
#include "tst_ServerRequestValues.moc"
