#include "ServerTestModules.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/sql/SQLProcs.h"
#include "platform/sql/SqlStatementLog.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

using namespace ServerTestTables;

namespace {
// Codes written to trip up a statement that pastes them.
QStringList Payloads()
{
    return {QStringLiteral("O'Neil"), QStringLiteral("x' or '1'='1"), QStringLiteral("a'--"), QStringLiteral("/* */"),
            QStringLiteral("\\"), QString::fromUtf8("Ünïcødé ж 漢字")};
}

QStringList LongCodes()
{
    QStringList codes;
    for (int i = 1; i <= 3000; ++i)
        codes << QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
    return codes;
}

enum THelper { hValueList = 1, hListWhere = 2, hSQLSet = 3, hStringCompare = 4 };
}

// The items filtered through one list helper of the request's choice.
class TdmServerSfwListItem : public TdmServerSfwItem
{
public:
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerSfwItem::AddParamDefs(Params, NoChildDefs);
        Params.AddInteger(QStringLiteral("helper"));
        Params.AddInteger(QStringLiteral("cmp"));
        Params.AddBoolean(QStringLiteral("ci"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        const QString codes = QStringLiteral("codes");
        const bool ci = GetParamAsBoolean(QStringLiteral("ci"));
        switch (GetParamAsInteger(QStringLiteral("helper"))) {
        case hValueList:
            AddValueListParamWhere(QStringLiteral("I.CODE"), codes);
            break;
        case hListWhere:
            AddListParamWhere(QStringLiteral("I.CODE"), codes, QStringLiteral("cmp"), false, ci, false);
            break;
        case hSQLSet: {
            int count = 0;
            QString set;
            GetListParamAsSQLSet(codes, count, set);
            if (count > 0)
                AddWhere(QStringLiteral("I.CODE in ") + set);
            break;
        }
        case hStringCompare:
            AddStringCompareWhere(QStringLiteral("I.CODE"), codes, false, ci, false,
                                  GetParamAsInteger(QStringLiteral("cmp")));
            break;
        }
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

// Request lists reach the engine as bound values only, on both engines and
// for lists longer than an engine takes in one IN.
class tst_ServerBoundLists : public QObject
{
    Q_OBJECT
    TServerTestDatabases Db;
    QStringList m_sql; // statement texts the SQL layer logged

    static QString Sorted(QStringList list)
    {
        list.sort();
        return list.join(QLatin1Char('|'));
    }

private slots:
    void initTestCase()
    {
        Db.Create(QStringLiteral("srvlists"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto c = Db(e).Connect();
            auto t = c->StartTransaction();
            auto ins = t->Prepare(QStringLiteral("insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, GRP) values (:N, 1, :C, 1)"));
            int n = 0;
            for (const QString &code : QStringList{QStringLiteral("A"), QStringLiteral("B")} + Payloads() + LongCodes()) {
                ins->SetParam(QStringLiteral("N"), ++n);
                ins->SetParam(QStringLiteral("C"), code);
                ins->Execute();
            }
            ins.reset();
            t->Commit();
        }
    }
    void cleanupTestCase()
    {
        SqlStatementLog::SetSink({});
        Db.Clear();
    }

    void listsAreBound_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("helper");
        QTest::addColumn<int>("cmp");
        QTest::addColumn<bool>("ci");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("expected"); // one entry starting with "!": refused with that text
        const QStringList p = Payloads();
        const QStringList longList = LongCodes();
        const QStringList all = QStringList{QStringLiteral("A"), QStringLiteral("B")} + p + longList;
        const QString tooMany = QStringLiteral("!Too many values in the list");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "value list: payloads") << e << int(hValueList) << 0 << false << p << p;
            for (const QString &one : p)
                QTest::newRow(n + "value list: one payload " + one.toUtf8())
                    << e << int(hValueList) << 0 << false << QStringList{one} << QStringList{one};
            QTest::newRow(n + "value list: 3000 values") << e << int(hValueList) << 0 << false << longList << longList;
            QTest::newRow(n + "list where, equal: payloads") << e << int(hListWhere) << 1 << false << p << p;
            QTest::newRow(n + "list where, in: payloads and 3000")
                << e << int(hListWhere) << 7 << false << p + longList << p + longList;
            QTest::newRow(n + "list where, not in: payloads and 3000")
                << e << int(hListWhere) << 8 << false << p + longList << QStringList{"A", "B"};
            QTest::newRow(n + "list where, not equal: one payload")
                << e << int(hListWhere) << 2 << false << QStringList{p[1]}
                << QStringList(all.begin(), all.end()).filter(QRegularExpression(QStringLiteral("^(?!x' or)")));
            QTest::newRow(n + "list where, case-insensitive")
                << e << int(hListWhere) << 1 << true << QStringList{"o'neil", "X' OR '1'='1"} << QStringList{p[0], p[1]};
            QTest::newRow(n + "list where, starting with")
                << e << int(hListWhere) << 5 << false << QStringList{"O'N", "/* "} << QStringList{p[0], p[3]};
            QTest::newRow(n + "list where, containing")
                << e << int(hListWhere) << 6 << false << QStringList{"' or '1", "* */"} << QStringList{p[1], p[3]};
            QTest::newRow(n + "list where, starting with 3000")
                << e << int(hListWhere) << 5 << false << longList << QStringList{tooMany};
            QTest::newRow(n + "SQL set: payloads") << e << int(hSQLSet) << 0 << false << p << p;
            QTest::newRow(n + "SQL set: 1500 values")
                << e << int(hSQLSet) << 0 << false << longList.mid(0, 1500) << longList.mid(0, 1500);
            QTest::newRow(n + "SQL set: 3000 values") << e << int(hSQLSet) << 0 << false << longList << QStringList{tooMany};
            QTest::newRow(n + "string compare, in: payloads")
                << e << int(hStringCompare) << 7 << true << p.mid(0, 5) << p.mid(0, 5);
            QTest::newRow(n + "string compare, not in: 3000")
                << e << int(hStringCompare) << 8 << false << longList << QStringList{"A", "B"} + p;
        }
    }
    void listsAreBound()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, helper);
        QFETCH(int, cmp);
        QFETCH(bool, ci);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, expected);
        TdmServerSfwListItem m;
        auto session = Bind(Db(engine), m);
        // Held for the whole call, so the module runs on this connection.
        session->GrabDatabaseConnection(QStringLiteral("test"));
        auto release = qScopeGuard([&] { session->ReleaseDatabaseConnection(); });
        // After the session's own sink is in place.
        SqlStatementLog::SetSink({[this](const QString &line, int) {
                                      static const QString prefix = QStringLiteral("RunQuery [SQL] ");
                                      if (line.startsWith(prefix))
                                          m_sql << line.mid(prefix.size());
                                  },
                                  [](const QString &text) { return text; }});
        session->DBConnection()->SetLogStatements(true);
        QJsonObject request{{QStringLiteral("helper"), helper},
                            {QStringLiteral("ci"), ci},
                            {QStringLiteral("codes"), codes.join(QLatin1Char(','))}};
        if (cmp > 0)
            request.insert(QStringLiteral("cmp"), cmp);
        m_sql.clear();
        QStringList found;
        try {
            TClientDataSet ds;
            TDatasetJSONConverter::JSONToDataset(
                m.GetDataJSON(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))), ds);
            for (ds.First(); !ds.Eof(); ds.Next())
                found << ds.FieldByName("CODE")->AsString();
        } catch (const Exception &e) {
            found = QStringList{QLatin1Char('!') + e.Message()};
        }
        if (expected.size() == 1 && expected[0].startsWith(QLatin1Char('!'))) {
            QCOMPARE(found.size(), 1);
            QVERIFY2(found[0].startsWith(expected[0]), qPrintable(found[0]));
        } else {
            QCOMPARE(found.size(), expected.size());
            QCOMPARE(Sorted(found), Sorted(expected));
            QVERIFY2(!m_sql.isEmpty() && m_sql.join(QString()).contains(QLatin1String("SFW_ITEM")),
                     "the select was not logged");
        }
        // No value of the request is in any statement text.
        for (const QString &sql : std::as_const(m_sql)) {
            QVERIFY2(sql.size() < 65536, "statement text over 64 KB");
            for (const QString &code : codes)
                QVERIFY2(!sql.contains(code, Qt::CaseInsensitive), qPrintable(code + QStringLiteral(" in ") + sql.left(300)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ServerBoundLists)
#include "tst_ServerBoundLists.moc"
