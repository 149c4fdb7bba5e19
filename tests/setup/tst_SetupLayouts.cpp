/*
 * Runs the header and footer layout module against a real database on each test engine, with a
 * session for agency 1. Each test reseeds the same six layouts, opens a session, creates the
 * module on its connection and loads application type 1, then compares the module's dataset or the
 * stored rows with fixed text. Edits collect in the module's dataset and reach the table only with
 * SaveHeaderFooters, so several tests read the table directly afterwards. The databases are shared
 * by the tests, which is why none of them relies on rows another one left.
 */
#include "SetupFixture.h"

#include "setup/client/TDMLocalHeaderFooter.h"
#include "platform/dataset/Params.h"

// Header and footer layouts two-tier on each engine: the default of a kind
// first, finding, new layouts taken back, layout streams kept byte for
// byte, defaults and the request filters.
class tst_SetupLayouts : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Layouts of agency 1 for application type 1 (1 to 3 and 6), another
    // application type (4) and another agency (5).
    void Seed(TSqlEngine e)
    {
        // Rows left by the previous test go first, because the inserts below use fixed keys. The
        // sequence then restarts at 100, so numbers generated while saving stay clear of the
        // seeded 1 to 6, and a test can pick out new rows with HeaderFooterNo > 6.
        m_dbs.Exec(e, "delete from ReportHeaderFooter");
        m_dbs.Exec(e, "alter sequence HeaderFooterNo_Gen restart with 100");
        const QString insert = QStringLiteral(
            "insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Description, Branch_LinkNo, SetupInd, "
            "IsDefault, AppType_LinkNo, Header) values (:K, :A, :D, :B, :S, :Y, :T, :H)");
        struct TRow
        {
            int Key, Agency;
            const char *Desc;
            QVariant Branch;
            int Kind;
            const char *Default;
            int AppType;
        };
        // Kind 3 has its default on 2 rather than on the lower 1, so finding by lowest number
        // alone would fail. Kind 5 has only layout 3 and no default. Layouts 4 and 5 are defaults
        // too, but of another program and another agency, and must stay invisible and unchanged.
        const TRow rows[] = {{1, 1, "Plain", QVariant(), 3, "N", 1},   {2, 1, "Chosen", QVariant(), 3, "Y", 1},
                             {3, 1, "Receipt", 4, 5, "N", 1},           {4, 1, "Other program", QVariant(), 7, "Y", 2},
                             {5, 2, "Other agency", QVariant(), 3, "Y", 1}, {6, 1, "Branch 4", 4, 3, "N", 1}};
        // The header holds a zero byte, so its length is given: 6 + 1 + 6 = 13. Without the length
        // the array would end after "stored".
        for (const TRow &r : rows)
            m_dbs.Exec(e, insert,
                       {{"K", r.Key}, {"A", r.Agency}, {"D", r.Desc}, {"B", r.Branch}, {"S", r.Kind}, {"Y", r.Default},
                        {"T", r.AppType}, {"H", QByteArray("stored\0header", 13)}});
    }
    // Reads the current record, so the dataset must already stand on the wanted layout. The
    // module's find methods return it positioned that way.
    static int KeyOf(TDataSet &Ds) { return Ds.FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger(); }
    // Gives each byte value from 0 to 255 three times over, 768 bytes in all, so a conversion of
    // text, line ends or zero bytes on the way to the database would show.
    static QByteArray AllBytes()
    {
        QByteArray b;
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 256; ++i)
                b.append(char(i));
        return b;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("setuplayouts")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // A recNo of 0 asks for a search by kind, and a kind of -1 goes with a search by number alone.
    // An expected value of -1 means the search must raise an error.
    void finding_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "default before a lower number")) << e << 0 << 3 << 2;
            QTest::newRow(qPrintable(n + "first of a kind without default")) << e << 0 << 5 << 3;
            // Layout 1 is of kind 3, yet it is found although kind 5 is asked for: once a number
            // is given, the kind does not filter.
            QTest::newRow(qPrintable(n + "number wins over kind")) << e << 1 << 5 << 1;
            QTest::newRow(qPrintable(n + "by number")) << e << 6 << -1 << 6;
            QTest::newRow(qPrintable(n + "kind of another program")) << e << 0 << 7 << -1;
            QTest::newRow(qPrintable(n + "kind without layouts")) << e << 0 << 9 << -1;
            QTest::newRow(qPrintable(n + "another agency's layout")) << e << 5 << -1 << -1;
        }
    }
    void finding()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, recNo);
        QFETCH(int, kind);
        QFETCH(int, expected);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        dm->LoadHeaderFooters(1);
        // Of the six seeded layouts, 4 falls out by application type and 5 by agency, which leaves
        // 1, 2, 3 and 6.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 4);
        // A failed search must also leave no current layout behind, so a later save cannot land on
        // the one found before.
        if (expected < 0) {
            QCOMPARE(RaisedText([&] { dm->FindHeaderFooter(recNo, kind); }), QStringLiteral("Header/Footer Not Found"));
            QCOMPARE(dm->CurrentHeaderFooterNo(), -1);
            return;
        }
        QCOMPARE(KeyOf(dm->FindHeaderFooter(recNo, kind)), expected);
        QCOMPARE(dm->CurrentHeaderFooterNo(), expected);
        // FindDefaultHeaderFooter takes only a kind, so it can be compared only where the search
        // went by kind. It must follow the same order: the default first, else the first of that
        // kind.
        if (recNo == 0)
            QCOMPARE(KeyOf(dm->FindDefaultHeaderFooter(kind)), expected);
    }

    void newLayoutTakenBack_data() { EngineRows(); }
    void newLayoutTakenBack()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        dm->LoadHeaderFooters(1);
        TClientDataSet &ds = *dm->MainQueryDataset();
        // New layouts get temporary negative numbers until they are saved. They start at -2, as -1
        // already stands for no current layout.
        QCOMPARE(dm->NewHeaderFooter(), -2);
        dm->SaveHeaderFooter({QByteArray("h"), {}, {}, {}}, QStringLiteral("Draft"), 3);
        // This takes the default of kind 3 away from layout 2. Taking the changes back must
        // therefore restore that flag as well as drop the new record, which the search for the
        // default checks below.
        dm->SetDefault(-2, 3);
        QCOMPARE(ds.RecordCount(), 5);
        dm->RevertChanges();
        QCOMPARE(ds.RecordCount(), 4);
        QCOMPARE(KeyOf(dm->FindDefaultHeaderFooter(3)), 2);
        // Saving after the changes were taken back must write nothing: the table still has its six
        // seeded rows.
        dm->SaveHeaderFooters();
        QCOMPARE(m_dbs.Value(engine, "select count(*) from ReportHeaderFooter").toInt(), 6);

        // Once saved, there is nothing to take back.
        QCOMPARE(dm->NewHeaderFooter(), -3);
        // The temporary number went on to -3, so taking back a layout does not free its number for
        // reuse.
        dm->SaveHeaderFooter({QByteArray("k"), {}, {}, {}}, QStringLiteral("Kept"), 8);
        dm->SaveHeaderFooters();
        dm->RevertChanges();
        // The row is found by its generated number above 6. The text reads kind 8, application
        // type 1, N for both IsDefault and FirstPageOnly, and left margin 0; a null in one of
        // these columns would make the whole concatenation null.
        QCOMPARE(m_dbs.Texts(engine, "select Description || '/' || SetupInd || '/' || AppType_LinkNo || '/' || "
                                     "IsDefault || FirstPageOnly || '/' || cast(LeftMargin as integer) from ReportHeaderFooter where "
                                     "HeaderFooterNo > 6"),
                 QStringLiteral("Kept/8/1/NN/0"));
    }

    // The layout streams come back exactly as they were saved.
    void streamsByteForByte_data() { EngineRows(); }
    void streamsByteForByte()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        QByteArray big(300000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) & 0xFF);
        // The order is header, footer, report header, report footer. The footer is empty on
        // purpose, and the last stream mixes a line break, a zero byte and a byte above 127, again
        // with its length given.
        const TDMLocalHeaderFooter::TLayoutStreams saved{AllBytes(), QByteArray(), big, QByteArray("\r\n\0\x80", 4)};
        {
            // The block ends this session and its module before the streams are read, so the
            // second module can only get them from the database.
            TSetupSession session(m_dbs(engine), 1);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
            dm->LoadHeaderFooters(1);
            dm->NewHeaderFooter();
            dm->SaveHeaderFooter(saved, QStringLiteral("Bytes"), 6);
            TDMLocalHeaderFooter::TLayoutStreams copied;
            QString desc;
            int kind = 0;
            // Copying fills the streams, description and kind from layout 1. The save after it
            // becomes a record of its own, beside "Bytes", which is still unsaved in the dataset
            // at this point.
            dm->CopyHeaderFooter(1, copied, desc, kind);
            QCOMPARE(desc, QStringLiteral("Plain"));
            QCOMPARE(copied.Header, QByteArray("stored\0header", 13));
            dm->SaveHeaderFooter(copied, QStringLiteral("Copy"), kind);
            dm->SaveHeaderFooters();
        }
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        dm->LoadHeaderFooters(1);
        // Header and footer start with old content, so loading has to overwrite them. The empty
        // footer is the telling case: if it were skipped on loading, "old" would remain.
        TDMLocalHeaderFooter::TLayoutStreams loaded{QByteArray("old"), QByteArray("old"), {}, {}};
        QString desc;
        int kind = 0;
        dm->LoadHeaderFooter(
            m_dbs.Value(engine, "select HeaderFooterNo from ReportHeaderFooter where Description='Bytes'").toInt(),
            loaded, desc, kind);
        QCOMPARE(desc, QStringLiteral("Bytes"));
        QCOMPARE(kind, 6);
        QCOMPARE(loaded.Header, saved.Header);
        QCOMPARE(loaded.Footer.size(), 0);
        QCOMPARE(loaded.ReportHeader, saved.ReportHeader);
        QCOMPARE(loaded.ReportFooter, saved.ReportFooter);
        dm->LoadHeaderFooter(
            m_dbs.Value(engine, "select HeaderFooterNo from ReportHeaderFooter where Description='Copy'").toInt(),
            loaded, desc, kind);
        QCOMPARE(kind, 3);
        QCOMPARE(loaded.Header, QByteArray("stored\0header", 13));
    }

    void defaults_data() { EngineRows(); }
    void defaults()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        dm->LoadHeaderFooters(1);
        // Layout 6 takes over from layout 2, and a kind has one default at a time. Kind 5 is not
        // touched, so its search still falls back to layout 3.
        dm->SetDefault(6, 3);
        QCOMPARE(dm->MainQueryDataset()->IndexName(), QStringLiteral("DefaultHeaderFooterIndex"));
        QCOMPARE(KeyOf(dm->FindDefaultHeaderFooter(3)), 6);
        QCOMPARE(KeyOf(dm->FindDefaultHeaderFooter(5)), 3);
        // The default moved to another kind stops being a default.
        dm->FindHeaderFooter(6, -1);
        // The save applies to the layout found just before, number 6. As it leaves kind 3 it loses
        // its flag, so the stored rows show 6N5, and 2N3 shows that the former default does not
        // get it back.
        dm->SaveHeaderFooter({}, QStringLiteral("Moved"), 5);
        dm->SaveHeaderFooters();
        QCOMPARE(m_dbs.Texts(engine, "select HeaderFooterNo || IsDefault || SetupInd from ReportHeaderFooter "
                                     "order by HeaderFooterNo"),
                 QStringLiteral("1N3,2N3,3N5,4Y7,5Y3,6N5"));
    }

    // An invalid QVariant means that the parameter is left unset in the request, which differs
    // from setting it to false or 0.
    void filters_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("isGlobal");
        QTest::addColumn<QVariant>("branchNo");
        QTest::addColumn<QVariant>("setupInd");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "all")) << e << QVariant() << QVariant() << QVariant() << "1,2,3,6";
            // Layouts 1 and 2 have no branch, which is what global selects. Branch 4 would give 3
            // and 6, so the result shows which of the two filters was used.
            QTest::newRow(qPrintable(n + "global wins over branch")) << e << QVariant(true) << QVariant(4) << QVariant()
                                                                     << "1,2";
            QTest::newRow(qPrintable(n + "branch")) << e << QVariant(false) << QVariant(4) << QVariant() << "3,6";
            QTest::newRow(qPrintable(n + "branch and kind")) << e << QVariant() << QVariant(4) << QVariant(3) << "6";
        }
    }
    void filters()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, isGlobal);
        QFETCH(QVariant, branchNo);
        QFETCH(QVariant, setupInd);
        QFETCH(QString, expected);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        // The parameters are set between PrepareQuery and RunQuery. This test goes this way
        // instead of through LoadHeaderFooters to reach the single filters.
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("AppType")).SetAsInteger(1);
        if (isGlobal.isValid())
            dm->ParamByName(QStringLiteral("IsGlobal")).SetAsBoolean(isGlobal.toBool());
        if (branchNo.isValid())
            dm->ParamByName(QStringLiteral("BranchNo")).SetAsInteger(branchNo.toInt());
        if (setupInd.isValid())
            dm->ParamByName(QStringLiteral("SetupInd")).SetAsInteger(setupInd.toInt());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        // Sorting by number makes the joined list independent of the module's own order, which
        // puts defaults first.
        ds.SetIndexFieldNames(QStringLiteral("HeaderFooterNo"));
        QStringList keys;
        for (ds.First(); !ds.Eof(); ds.Next())
            keys << QString::number(KeyOf(ds));
        QCOMPARE(keys.join(QLatin1Char(',')), expected);
    }
};

// The tests need no window system, so a plain core application is enough. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_SetupLayouts)
#include "tst_SetupLayouts.moc"
