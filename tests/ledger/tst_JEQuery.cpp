#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "ledger/client/TDMLocalJEDtlQuery.h"
#include "ledger/client/TDMLocalJEQuery.h"
#include "platform/dataset/Field.h"

#include <QtTest>

// The journal-entry searches over a small ledger of two agencies on each
// engine: one row per entry however many of its lines match, one row per
// matching line in the detail, the record number winning over every other
// criterion, the user's G/L branches in the detail, and no view right.
class tst_JEQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 611;
    static constexpr int OtherAgency = 612;

    void Fill(TSqlEngine E)
    {
        for (int agency : {Agency, OtherAgency}) {
            int cat = agency * 10;
            for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{4, 4000, 4999, -1},
                                                std::array{6, 5000, 5999, 1}})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                          "MaxGLNo, PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
                           {{"N", ++cat}, {"A", agency}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
            for (int gl : {1000, 4000, 5000})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance) values (:G, :A, :N, 'D', 'Y', 0)"),
                           {{"G", gl}, {"A", agency}, {"N", QStringLiteral("Account %1").arg(gl)}});
        }
        // 1: rent, two sales lines on branches 1 and 2; 2: posted; 3: an end
        // of period; 4: a budget; 5: another agency's sale.
        Entry(E, Agency, 1, 1, QDate(2026, 1, 5), QDate(), "ABC", "Rent January", "MONTHLY",
              {{1000, -1, 10000, 0, ""}, {4000, 1, 0, 6000, ""}, {4000, 2, 0, 4000, "SPLIT"}});
        Entry(E, Agency, 2, 1, QDate(2026, 1, 10), QDate(2026, 1, 20), "XYZ", "Supplies", "",
              {{5000, 1, 50000, 0, ""}, {1000, -1, 0, 50000, ""}});
        Entry(E, Agency, 3, 2, QDate(2026, 1, 31), QDate(2026, 1, 31), "", "EOP: 1/1/2026-1/31/2026", "",
              {{4000, -1, 10000, 0, ""}, {1000, -1, 0, 10000, ""}});
        Entry(E, Agency, 4, 5, QDate(2026, 2, 1), QDate(), "", "Budget Entry", "",
              {{4000, 1, 0, 10000, "MONTHLY"}});
        Entry(E, OtherAgency, 5, 1, QDate(2026, 1, 5), QDate(), "ABC", "Rent January", "MONTHLY",
              {{4000, 1, 0, 10000, ""}, {1000, -1, 10000, 0, ""}});
    }
    void Entry(TSqlEngine E, int AgencyNo, int No, int Type, QDate Created, QDate Posted, const char *Code,
               const char *Remarks, const char *Group, const QList<std::tuple<int, int, qint64, qint64, const char *>> &Lines)
    {
        auto orNull = [](const QString &S) { return S.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(S); };
        m_dbs.Exec(E,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                  "Code, Remarks, JEGroup, PostedByBranch) values (:N, :A, :T, :C, :P, :CO, :R, :G, 'N')"),
                   {{"N", No}, {"A", AgencyNo}, {"T", Type}, {"C", Created},
                    {"P", Posted.isValid() ? QVariant(Posted) : QVariant(QMetaType(QMetaType::QDate))},
                    {"CO", orNull(QString::fromLatin1(Code))}, {"R", QString::fromLatin1(Remarks)},
                    {"G", orNull(QString::fromLatin1(Group))}});
        int line = 0;
        for (const auto &[gl, branch, debit, credit, group] : Lines) {
            ++line;
            m_dbs.Exec(E,
                       QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, "
                                      "GL_LinkNo, DebitAmount, CreditAmount, IndexNo, JEDtlGroup) values (:N, :A, :BR, "
                                      ":J, :G, :D, :C, :I, :GR)"),
                       {{"N", No * 10 + line},
                        {"A", AgencyNo},
                        {"BR", branch < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(branch)},
                        {"J", No},
                        {"G", gl},
                        {"D", debit ? QVariant(debit) : QVariant(QMetaType(QMetaType::LongLong))},
                        {"C", credit ? QVariant(credit) : QVariant(QMetaType(QMetaType::LongLong))},
                        {"I", line},
                        {"GR", orNull(QString::fromLatin1(group))}});
        }
    }

    template <class TModule> static QString Run(TSetupSession &S, const QVariantMap &Params, const char *Column)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TModule>(S.Connection.get());
        dm->PrepareQuery();
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            dm->ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        QStringList values;
        TClientDataSet &rows = *dm->MainQueryDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            values << rows.FieldByName(QString::fromLatin1(Column))->AsString();
        values.sort();
        return values.join(QLatin1Char(','));
    }
    static void Rights(TSetupSession &S, const QString &GLBranches = QStringLiteral("*"), int Level = 2)
    {
        TKDVUserPermissions &p = S.Database->KDVUserPermissions();
        p.GLPermissions = Level;
        p.AllowGLBranchList = GLBranches;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("jequery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void summary_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("entries");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " everything of the agency") << e << QVariantMap{} << "1,2,3,4";
            QTest::newRow(n + " account: each entry once") << e << QVariantMap{{"GLNo", 4000}} << "1,3,4";
            QTest::newRow(n + " account and branch") << e << QVariantMap{{"GLNo", 4000}, {"GLBranchNo", 1}} << "1,4";
            QTest::newRow(n + " branch alone") << e << QVariantMap{{"GLBranchNo", 2}} << "1";
            QTest::newRow(n + " record number wins") << e << QVariantMap{{"recNo", 2}, {"GLNo", 4000}} << "2";
            QTest::newRow(n + " posted") << e << QVariantMap{{"posted", true}} << "2,3";
            QTest::newRow(n + " unposted") << e << QVariantMap{{"posted", false}} << "1,4";
            QTest::newRow(n + " types") << e << QVariantMap{{"JEType", "1,5"}} << "1,2,4";
            QTest::newRow(n + " activity dates") << e
                                                 << QVariantMap{{"dateEnteredFrom", QDate(2026, 1, 6)},
                                                                {"dateEnteredTo", QDate(2026, 1, 31)}}
                                                 << "2,3";
            QTest::newRow(n + " posting date from") << e << QVariantMap{{"datePostedFrom", QDate(2026, 1, 21)}} << "3";
            QTest::newRow(n + " code starting with") << e << QVariantMap{{"JECode", "AB"}} << "1";
            QTest::newRow(n + " remarks contain") << e << QVariantMap{{"JERemarks", "JAN"}, {"remarksCombo", 6}} << "1";
            QTest::newRow(n + " remarks compare without text: none") << e << QVariantMap{{"remarksCombo", 6}}
                                                                      << "1,2,3,4";
            QTest::newRow(n + " group of the entry or of a line") << e << QVariantMap{{"JEGroup", "MONTHLY"}} << "1,4";
            QTest::newRow(n + " line group") << e << QVariantMap{{"JEGroup", "SPLIT"}} << "1";
            QTest::newRow(n + " amount exactly, either side")
                << e << QVariantMap{{"amountFrom", 10000}, {"amountTo", 10000}, {"amountEntryType", 0}} << "1,3,4";
            QTest::newRow(n + " amount exactly, debits")
                << e << QVariantMap{{"amountFrom", 10000}, {"amountTo", 10000}, {"amountEntryType", 1}} << "1,3";
            QTest::newRow(n + " amount exactly, credits")
                << e << QVariantMap{{"amountFrom", 10000}, {"amountTo", 10000}, {"amountEntryType", 2}} << "3,4";
            QTest::newRow(n + " amount range")
                << e << QVariantMap{{"amountFrom", 5000}, {"amountTo", 50000}, {"amountEntryType", 0}} << "1,2,3,4";
        }
    }
    void summary()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, entries);
        TSetupSession s(m_dbs(engine), Agency);
        Rights(s);
        QCOMPARE(Run<TDMLocalJEQuery>(s, params, "JERecordNo"), entries);
    }

    // The summary's columns: the entry's own, and the owning payment's profile.
    void summaryColumns_data() { EngineRows(); }
    void summaryColumns()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        Rights(s);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJEQuery>(s.Connection.get());
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("recNo")).SetValue(1);
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("code"))->AsString(), QStringLiteral("ABC"));
        QCOMPARE(rows.FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Rent January"));
        QCOMPARE(rows.FieldByName(QStringLiteral("JEType_LinkNo"))->AsInteger(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("creationDate"))->AsDate(), QDate(2026, 1, 5));
        QVERIFY(rows.FieldByName(QStringLiteral("postDate"))->IsNull());
        QCOMPARE(rows.FieldByName(QStringLiteral("JEGroup"))->AsString(), QStringLiteral("MONTHLY"));
    }

    // The detail lists the lines that match themselves, of entries that
    // match as a whole.
    void detail_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("glBranches");
        QTest::addColumn<QString>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " account: its lines only") << e << QVariantMap{{"GLNo", 4000}} << "*" << "12,13,31,41";
            QTest::newRow(n + " record number: all its lines")
                << e << QVariantMap{{"recNo", 1}, {"GLNo", 4000}} << "*" << "11,12,13";
            QTest::newRow(n + " one line by its number") << e << QVariantMap{{"JEDetailNo", 13}} << "*" << "13";
            QTest::newRow(n + " group: the entry's lines or the line's own")
                << e << QVariantMap{{"JEGroup", "SPLIT"}} << "*" << "13";
            QTest::newRow(n + " entry group gives its lines") << e << QVariantMap{{"JEGroup", "MONTHLY"}} << "*"
                                                              << "11,12,13,41";
            QTest::newRow(n + " amount on credits") << e
                                                    << QVariantMap{{"amountFrom", 10000},
                                                                   {"amountTo", 10000},
                                                                   {"amountEntryType", 2}}
                                                    << "*" << "32,41";
            QTest::newRow(n + " the user's G/L branches") << e << QVariantMap{} << "1" << "12,21,41";
        }
    }
    void detail()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, glBranches);
        QFETCH(QString, lines);
        TSetupSession s(m_dbs(engine), Agency);
        Rights(s, glBranches);
        QCOMPARE(Run<TDMLocalJEDtlQuery>(s, params, "JEDetailNo"), lines);
    }

    void detailColumns_data() { EngineRows(); }
    void detailColumns()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        Rights(s);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJEDtlQuery>(s.Connection.get());
        QCOMPARE(dm->RefreshParamName(), QStringLiteral("JEDetailNo"));
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("JEDetailNo")).SetValue(13);
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt(), qint64(1));
        QCOMPARE(rows.FieldByName(QStringLiteral("GLName"))->AsString(), QStringLiteral("Account 4000"));
        QCOMPARE(rows.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger(), 2);
        QCOMPARE(rows.FieldByName(QStringLiteral("CreditAmount"))->AsLargeInt(), qint64(4000));
        QVERIFY(rows.FieldByName(QStringLiteral("DebitAmount"))->IsNull());
        QCOMPARE(rows.FieldByName(QStringLiteral("JEDtlGroup"))->AsString(), QStringLiteral("SPLIT"));
        QCOMPARE(rows.FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Rent January"));
    }

    // No view right: both searches refuse before reading anything.
    void noRight_data() { EngineRows(); }
    void noRight()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        Rights(s, QStringLiteral("*"), TKDVUserPermissions::NoLevel);
        const QString refusal = QStringLiteral("You Do Not Have Permission To View Journal Entries");
        QVERIFY(RaisedText([&] { Run<TDMLocalJEQuery>(s, {}, "JERecordNo"); }).contains(refusal));
        QVERIFY(RaisedText([&] { Run<TDMLocalJEDtlQuery>(s, {}, "JEDetailNo"); }).contains(refusal));
    }

    // A type list that is not numbers never reaches the statement.
    void typeListRefused_data() { EngineRows(); }
    void typeListRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), Agency);
        Rights(s);
        QVERIFY(!RaisedText([&] { Run<TDMLocalJEQuery>(s, {{"JEType", "1) or (1=1"}}, "JERecordNo"); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_JEQuery)
#include "tst_JEQuery.moc"
