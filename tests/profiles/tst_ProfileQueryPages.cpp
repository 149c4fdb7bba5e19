#include "setup/SetupFixture.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/dataset/Field.h"

#include <QJsonDocument>
#include <QJsonObject>
#include "profiles/server/TdmServerProfileQuery.h"

// Pages of the profile search, handed out one after another by one module:
// each page holds exactly the rows the same place of the whole sorted list
// holds, whatever the order of the requests, with duplicate sort values and
// NULLs in the sorted columns, as a dataset and as JSON, on each engine.
class tst_ProfileQueryPages : public QObject
{
    Q_OBJECT

    static constexpr int kRows = 40;
    static constexpr int kPage = 6;

    TSetupDatabases m_dbs;
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s)
            s = m_dbs(E).NewSession(QStringLiteral("PROFPAGES%1").arg(int(E)), 1);
        return *s;
    }
    // The profile numbers of one request, in answer order; with Json through
    // GetDataJSON as a caller of the published method sends it.
    QList<qint64> Run(TdmServerProfileQuery &Module, TSqlEngine E, const QString &SortBy, qint64 StartingRow = 0,
                      bool Json = false, int PageSize = kPage)
    {
        Module.SetDatabaseDM(&Session(E));
        TClientDataSet json;
        TClientDataSet *ds = &json;
        if (Json) {
            QJsonObject request{{QStringLiteral("SortBy"), SortBy}};
            if (StartingRow > 0) {
                request.insert(QStringLiteral("StartingRow"), StartingRow);
                request.insert(QStringLiteral("RowCount"), PageSize);
            }
            TDatasetJSONConverter::JSONToDataset(
                Module.GetDataJSON(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))), json);
        } else {
            TParams &p = Module.ParamDefs().Params;
            Module.ParamDefs().ResetValues(true);
            p.ParamByName(QStringLiteral("SortBy")).SetValue(SortBy);
            if (StartingRow > 0) {
                p.ParamByName(QStringLiteral("StartingRow")).SetValue(StartingRow);
                p.ParamByName(QStringLiteral("RowCount")).SetValue(PageSize);
            }
            ds = &Module.GetData(&p);
        }
        QList<qint64> n;
        for (ds->First(); !ds->Eof(); ds->Next())
            n << ds->FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt();
        return n;
    }
    QList<qint64> Page(TdmServerProfileQuery &Module, TSqlEngine E, const QString &SortBy, int PageNo, bool Json = false,
                       int PageSize = kPage)
    {
        return Run(Module, E, SortBy, qint64(PageNo) * PageSize + 1, Json, PageSize);
    }
    // Forward through every page of All, then back from the last one.
    void ForwardAndBack(TSqlEngine E, const QString &SortBy, bool Json, int PageSize, const QList<qint64> &All)
    {
        const int pages = int((All.size() + PageSize - 1) / PageSize);
        TdmServerProfileQuery m;
        for (int p = 0; p < pages; ++p)
            QCOMPARE(Page(m, E, SortBy, p, Json, PageSize), All.mid(p * PageSize, PageSize));
        for (int p = pages - 1; p >= 0; --p)
            QCOMPARE(Page(m, E, SortBy, p, Json, PageSize), All.mid(p * PageSize, PageSize));
    }

    static void AddSortRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<bool>("json");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            for (const char *s : {"", "Name", "Name DESC", "InterfaceID", "InterfaceID DESC", "Rate1 DESC, InterfaceID",
                                  "Name, Rate1", "Name DESC, Rate1 DESC, InterfaceID", "ProfileNo DESC", "Phone"})
                for (bool json : {false, true})
                    QTest::newRow(qPrintable(n + (*s ? QLatin1String(s) : QLatin1String("key only")) +
                                             (json ? QLatin1String(", JSON") : QLatin1String())))
                        << e << QString::fromLatin1(s) << json;
        }
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("profilepages"));
        // Three names, an interface id missing on every fourth profile and a
        // rate missing on every third, so that every sorted column repeats.
        const QString insert = QStringLiteral(
            "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, IsActive, "
            "Branch_LinkNo, InterfaceID, Rate1) values (:N, 1, 'I', :W, :U, 'Y', 1, :I, :R)");
        const QStringList names{QStringLiteral("Gamma Tours"), QStringLiteral("Alpha Travel"), QStringLiteral("Beta Trips")};
        for (TSqlEngine e : TestDatabases::Engines())
            for (int i = 0; i < kRows; ++i) {
                const QString name = names[i % 3];
                m_dbs.Exec(e, insert,
                           {{"N", 100 + i}, {"W", name}, {"U", name.toUpper()},
                            {"I", i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("ID%1").arg(i % 5))},
                            {"R", i % 3 == 0 ? QVariant() : QVariant(i % 4)}});
            }
    }
    void cleanupTestCase()
    {
        m_sessions.clear();
        m_dbs.Clear();
    }

    // Forward through every page, then back from the last one.
    void forwardAndBack_data() { AddSortRows(); }
    void forwardAndBack()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sortBy);
        QFETCH(bool, json);
        TdmServerProfileQuery whole;
        const QList<qint64> all = Run(whole, engine, sortBy);
        QCOMPARE(all.size(), kRows);
        ForwardAndBack(engine, sortBy, json, kPage, all);
    }

    // Jumps to pages never visited, before and after known ones.
    void jumps_data() { AddSortRows(); }
    void jumps()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sortBy);
        QFETCH(bool, json);
        TdmServerProfileQuery whole;
        const QList<qint64> all = Run(whole, engine, sortBy);
        TdmServerProfileQuery m;
        for (int p : {0, 4, 2, 5, 1, 3, 6, 3})
            QCOMPARE(Page(m, engine, sortBy, p, json), all.mid(p * kPage, kPage));
        // Another order is another list.
        const QString other = sortBy == QLatin1String("Name") ? QStringLiteral("Name DESC") : QStringLiteral("Name");
        const QList<qint64> otherAll = Run(whole, engine, other);
        QCOMPARE(Run(m, engine, other, 2 * kPage + 1), otherAll.mid(2 * kPage, kPage));
        QCOMPARE(Page(m, engine, sortBy, 3), all.mid(3 * kPage, kPage));
    }

    // The rows with no value in the leading sorted column, where the engine
    // sorts them after every value, are reached from a page of values:
    // pages that start before them and end among them, forward, back and
    // by jumps.
    void nullsAcrossPages_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("pageSize");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *s : {"InterfaceID", "InterfaceID DESC", "Rate1", "Rate1 DESC, InterfaceID"})
                for (int size : {4, 7})
                    for (bool json : {false, true})
                        QTest::newRow(qPrintable(QStringLiteral("%1 %2, %3 rows%4")
                                                     .arg(TestDatabases::EngineName(e), QLatin1String(s))
                                                     .arg(size)
                                                     .arg(json ? QStringLiteral(", JSON") : QString())))
                            << e << QString::fromLatin1(s) << json << size;
    }
    void nullsAcrossPages()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sortBy);
        QFETCH(bool, json);
        QFETCH(int, pageSize);
        TdmServerProfileQuery whole;
        const QList<qint64> all = Run(whole, engine, sortBy);
        QCOMPARE(all.size(), kRows);
        ForwardAndBack(engine, sortBy, json, pageSize, all);
        if (QTest::currentTestFailed())
            return;
        const int pages = (kRows + pageSize - 1) / pageSize;
        TdmServerProfileQuery jumped;
        for (int p : {0, pages - 1, 1, pages - 2, pages / 2, 0, pages - 3})
            QCOMPARE(Page(jumped, engine, sortBy, p, json, pageSize), all.mid(p * pageSize, pageSize));
        // A page one row off the known page ends.
        QCOMPARE(Run(jumped, engine, sortBy, 2 * pageSize + 2, json, pageSize), all.mid(2 * pageSize + 1, pageSize));
    }

    // The next page continues after the last row handed out: a row added
    // before it meanwhile neither repeats a row nor drops one, and a search
    // from the first page again sees the new row.
    void nextPageAfterInsert_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("json");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(", JSON"))) << e << true;
        }
    }
    void nextPageAfterInsert()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, json);
        const QString sortBy = QStringLiteral("Name");
        TdmServerProfileQuery whole;
        const QList<qint64> before = Run(whole, engine, sortBy);
        TdmServerProfileQuery m;
        QCOMPARE(Page(m, engine, sortBy, 0, json), before.mid(0, kPage));
        QCOMPARE(Page(m, engine, sortBy, 1, json), before.mid(kPage, kPage));
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                          "NameUpper, IsActive, Branch_LinkNo) values (99, 1, 'I', 'Aardvark Tours', "
                                          "'AARDVARK TOURS', 'Y', 1)"));
        QCOMPARE(Page(m, engine, sortBy, 2, json), before.mid(2 * kPage, kPage));
        const QList<qint64> first = Page(m, engine, sortBy, 0, json);
        m_dbs.Exec(engine, QStringLiteral("delete from Profile where ProfileNo=99"));
        QCOMPARE(first, QList<qint64>{99} + before.mid(0, kPage - 1));
    }
};

QTEST_MAIN(tst_ProfileQueryPages)
#include "tst_ProfileQueryPages.moc"
