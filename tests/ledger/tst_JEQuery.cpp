/*
 * Fixed journal entries are written once per database engine, then searched in two ways: Run sets
 * parameters straight on a query module, while Screen builds the whole dialog and lets its
 * controls supply them. Either way the key column is read back, sorted and joined with commas, so
 * a test compares one short string such as "1,3,4". Error messages and questions raised on the way
 * collect in m_shown and m_asked, which are emptied before each data row. The databases live for
 * the whole run, so the test that deletes entries works in an agency of its own.
 */
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKGLNoEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "ledger/client/TDMLocalJEDtlQuery.h"
#include "ledger/client/TDMLocalJEQuery.h"
#include "ledger/ui/TFmJEQueryDlg.h"
#include "ledger/ui/TfmJEDlg.h"
#include "ledger/ui/reports/TfmJournalEntryAnalysisDlg.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// The journal-entry searches over a small ledger of two agencies on each
// engine: one row per entry however many of its lines match, one row per
// matching line in the detail, the record number winning over every other
// criterion, the user's G/L branches in the detail, and no view right; the
// query screen offscreen: its criteria, the two views, the void with its
// refusals, printing the selected entries and stepping through them from
// the entry dialog.
class tst_JEQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the two settings files that initTestCase hands to RegistryStore. QTemporaryDir removes
    // the folder when the test object is destroyed, so nothing saved by a dialog carries over to
    // the next run.
    QTemporaryDir m_registry;
    // The searches run as this agency and expect exact lists, so adding an entry to it changes the
    // expected strings of many rows below. OtherAgency holds a near copy of entry 1 that must stay
    // out of those lists, and VoidAgency keeps the deletions of screenVoid away from them whatever
    // the order of the tests.
    static constexpr int Agency = 611;
    static constexpr int OtherAgency = 612;
    static constexpr int VoidAgency = 613;
    // Texts passed to the ControlErrors handler go to m_shown, and questions put through the
    // dialog's Ask hook go to m_asked. Tests check their number as well as their wording, so a
    // message too many fails too.
    QStringList m_shown, m_asked;

    // Writes the whole ledger into one engine's database. Every expected list in this class is
    // worked out from these rows, and later tests read them without adding any, so a change here
    // has to be followed through the data tables.
    void Fill(TSqlEngine E)
    {
        // VoidAgency is left out of this loop: it gets entries further down but neither categories
        // nor accounts of its own.
        for (int agency : {Agency, OtherAgency}) {
            // Category numbers are derived from the agency so that the two sets cannot collide:
            // agency 611 gets 6111 to 6113 and agency 612 gets 6121 to 6123. The account numbers,
            // in contrast, are the same in both agencies, so an account criterion alone does not
            // tell them apart.
            int cat = agency * 10;
            for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{4, 4000, 4999, -1},
                                                std::array{6, 5000, 5999, 1}})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                          "MaxGLNo, PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
                           {{"N", ++cat}, {"A", agency}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
            // One account falls inside each of the three ranges above: 1000 in 1000-1999, 4000 in
            // 4000-4999 and 5000 in 5000-5999.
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
        // The only lines of this entry are on 5000 and 1000. The row "record number wins" depends
        // on that: it asks for entry 2 together with account 4000 and still expects entry 2. Its
        // creation and posting dates differ, 10 and 20 January, so the two date criteria can be
        // told apart.
        Entry(E, Agency, 2, 1, QDate(2026, 1, 10), QDate(2026, 1, 20), "XYZ", "Supplies", "",
              {{5000, 1, 50000, 0, ""}, {1000, -1, 0, 50000, ""}});
        Entry(E, Agency, 3, 2, QDate(2026, 1, 31), QDate(2026, 1, 31), "", "EOP: 1/1/2026-1/31/2026", "",
              {{4000, -1, 10000, 0, ""}, {1000, -1, 0, 10000, ""}});
        // A single line, so the entry has no balancing debit. MONTHLY stands on the line and not
        // on the entry, the reverse of entry 1, which lets one group search prove that both places
        // are looked at.
        Entry(E, Agency, 4, 5, QDate(2026, 2, 1), QDate(), "", "Budget Entry", "",
              {{4000, 1, 0, 10000, "MONTHLY"}});
        // Same date, code, remarks and group as entry 1. A search that lost its agency condition
        // would therefore list 5 beside 1 instead of passing unnoticed.
        Entry(E, OtherAgency, 5, 1, QDate(2026, 1, 5), QDate(), "ABC", "Rent January", "MONTHLY",
              {{4000, 1, 0, 10000, ""}, {1000, -1, 10000, 0, ""}});
        // For the void: posted, an end of period, a year end, one with a
        // reconciled line, and a plain one.
        const QList<std::tuple<int, int, qint64, qint64, const char *>> pair{{1000, -1, 100, 0, ""},
                                                                            {4000, -1, 0, 100, ""}};
        // Each of these entries differs from the plain one in the single respect that decides its
        // outcome. 101 has the ordinary type 1 and only a posting date against it, while 102 and
        // 103 are unposted, so their refusal can come from the type alone.
        Entry(E, VoidAgency, 101, 1, QDate(2026, 3, 1), QDate(2026, 3, 2), "", "posted", "", pair);
        Entry(E, VoidAgency, 102, 2, QDate(2026, 3, 31), QDate(), "", "end of period", "", pair);
        Entry(E, VoidAgency, 103, 3, QDate(2026, 4, 30), QDate(), "", "year end", "", pair);
        Entry(E, VoidAgency, 104, 1, QDate(2026, 5, 1), QDate(), "", "reconciled", "", pair);
        // Both lines of entry 104 are marked, as the update goes by the entry and not by the line.
        // It has to come after the Entry call that inserts them, or it would change no row.
        m_dbs.Exec(E, QStringLiteral("update JEDtl set Cleared='Y' where JERecord_LinkNo=104"));
        Entry(E, VoidAgency, 105, 1, QDate(2026, 5, 2), QDate(), "", "plain", "", pair);
    }
    void Entry(TSqlEngine E, int AgencyNo, int No, int Type, QDate Created, QDate Posted, const char *Code,
               const char *Remarks, const char *Group, const QList<std::tuple<int, int, qint64, qint64, const char *>> &Lines)
    {
        // The null variant carries its type, here QString, and further down QDate, Int and
        // LongLong, so the database driver still knows what kind of parameter it binds.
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

    // Runs one search without any screen and returns the values of a column as sorted text. The
    // parameters are set between PrepareQuery and RunQuery, and those missing from Params stay as
    // PrepareQuery left them, so an empty map means a search without criteria. No matching row
    // gives an empty string.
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
        // Sorting makes the result independent of the row order, which may differ between engines.
        // It compares text and not numbers, so 10 would come before 2; the expected strings must
        // be written in that order.
        values.sort();
        return values.join(QLatin1Char(','));
    }
    // Sets the permissions on the session's own database object, so it must be called before the
    // query runs. The defaults are the level for reading, writing and deleting and "*" for the
    // branches; a test passes only the value it is about.
    static void Rights(TSetupSession &S, const QString &GLBranches = QStringLiteral("*"), int Level = 2)
    {
        TKDVUserPermissions &p = S.Database->KDVUserPermissions();
        p.GLPermissions = Level;
        p.AllowGLBranchList = GLBranches;
    }

    // The screen on a session of the agency, reset to its defaults.
    struct TScreen
    {
        // Members are destroyed in reverse order, so the dialog goes before the session whose
        // connection it was given. Swapping the two fields would leave the dialog with a dead
        // connection while it closes.
        std::unique_ptr<TSetupSession> Session;
        std::unique_ptr<TFmJEQueryDlg> Dlg;
    };
    // The level is set in two places, on the session's permissions and on the entry dialog's own
    // session data, so that the query screen and the entry dialog opened from it work with the
    // same right.
    TScreen Screen(TSqlEngine E, int AgencyNo, int Level = 2)
    {
        TScreen s;
        s.Session = std::make_unique<TSetupSession>(m_dbs(E), AgencyNo);
        Rights(*s.Session, QStringLiteral("*"), Level);
        TfmJEDlg::Session().GLPermissionLevel = Level;
        // Besides the connection passed to the dialog, the process-wide one is pointed at the same
        // session. It is a plain pointer that outlasts the returned TScreen, and cleanup clears it
        // after each test.
        TDMAppServerClient::SetProcessConnection(s.Session->Connection.get());
        s.Dlg = std::make_unique<TFmJEQueryDlg>(nullptr, false, s.Session->Connection.get());
        // Takes the place of a prompt: the question is noted and answered with yes, so an action
        // goes through unattended and the test can check afterwards whether it asked at all. The
        // lambda writes to this test object, which outlives the dialog.
        s.Dlg->Ask = [this](TClientPrompt::TKind, const QString &Text) {
            m_asked << Text;
            return true;
        };
        s.Dlg->Reset(true);
        s.Dlg->show();
        return s;
    }
    // The counterpart of Run for the dialog: reads a column of the rows it lists now, without
    // running a query. Sorting is done on the text here as well, so the results of both helpers
    // compare with the same expected strings.
    static QString Listed(TFmJEQueryDlg &D, const char *Column)
    {
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers, QString::fromLatin1(Column));
        QStringList out;
        for (qint64 n : numbers)
            out << QString::number(n);
        out.sort();
        return out.join(QLatin1Char(','));
    }
    // Gives the position of the entry's first row, which the tests pass to SelectRow, so unlike
    // Listed it must keep the order of the list. An entry that is not listed gives -1. In the
    // detail view an entry can fill several rows, and the first of them is returned.
    static int RowOf(TFmJEQueryDlg &D, qint64 Entry)
    {
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers, QStringLiteral("JERecordNo"));
        return int(numbers.indexOf(Entry));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The user's saved window settings start empty on every run.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_registry.filePath("machine.ini"));
        // Both roots are redirected before the first dialog or database is created, so no setting
        // is read from or written to the real stores of the machine.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_registry.filePath("user.ini"));
        GlobalConsts::InitTranslatedConstants();
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        // Collects messages for the tests to compare. The handler captures this object and stays
        // installed for the process, so cleanupTestCase replaces it with an empty one.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("jequery"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Runs after every data row, when the test function has returned and its session is gone, so
    // that the process connection does not still name that session when the next row starts.
    void cleanup() { TDMAppServerClient::SetProcessConnection(nullptr); }
    // Called before every data row and not once per function. Counts such as "one message"
    // therefore refer to the current engine and case alone.
    void init()
    {
        m_shown.clear();
        m_asked.clear();
    }

    // Each row gives the parameters and the entries expected from the ledger in Fill, repeated for
    // every engine. Names start with the engine so that a failure shows where it happened.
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
            // Both ends are included: entry 3 was created on the 31st, the last day asked for.
            // Entry 1, created on the 5th, falls one day short of the start.
            QTest::newRow(n + " activity dates") << e
                                                 << QVariantMap{{"dateEnteredFrom", QDate(2026, 1, 6)},
                                                                {"dateEnteredTo", QDate(2026, 1, 31)}}
                                                 << "2,3";
            // Entry 2 was posted on the 20th and is left out by one day. Entries 1 and 4 have no
            // posting date, and a NULL does not satisfy the comparison.
            QTest::newRow(n + " posting date from") << e << QVariantMap{{"datePostedFrom", QDate(2026, 1, 21)}} << "3";
            QTest::newRow(n + " code starting with") << e << QVariantMap{{"JECode", "AB"}} << "1";
            // The remarks read "Rent January" while the search text is "JAN", so this row also
            // shows that case is ignored.
            QTest::newRow(n + " remarks contain") << e << QVariantMap{{"JERemarks", "JAN"}, {"remarksCombo", 6}} << "1";
            QTest::newRow(n + " remarks compare without text: none") << e << QVariantMap{{"remarksCombo", 6}}
                                                                      << "1,2,3,4";
            QTest::newRow(n + " group of the entry or of a line") << e << QVariantMap{{"JEGroup", "MONTHLY"}} << "1,4";
            QTest::newRow(n + " line group") << e << QVariantMap{{"JEGroup", "SPLIT"}} << "1";
            QTest::newRow(n + " amount exactly, either side")
                << e << QVariantMap{{"amountFrom", 10000}, {"amountTo", 10000}, {"amountEntryType", 0}} << "1,3,4";
            // Amounts are compared line by line, not as a total. The credits of entry 1 are 6000
            // and 4000: they add up to 10000, yet the credit search below does not list it, and
            // only its debit line of 10000 brings it in here.
            QTest::newRow(n + " amount exactly, debits")
                << e << QVariantMap{{"amountFrom", 10000}, {"amountTo", 10000}, {"amountEntryType", 1}} << "1,3";
            QTest::newRow(n + " amount exactly, credits")
                << e << QVariantMap{{"amountFrom", 10000}, {"amountTo", 10000}, {"amountEntryType", 2}} << "3,4";
            // Both limits count: the debit of 50000 in entry 2 equals the upper one.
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
    // Looks at the values and not only at which entries are found. The record number narrows the
    // result to entry 1, and its missing posting date must arrive as a null field and not as some
    // default date.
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
            // With a list given, lines without a branch are hidden as well: 11, 22, 31 and 32 have
            // NULL there, and 13 is on branch 2. The next row shows that an empty list differs
            // from that and hides nothing.
            QTest::newRow(n + " the user's G/L branches") << e << QVariantMap{} << "1" << "12,21,41";
            QTest::newRow(n + " no G/L branch list: every line")
                << e << QVariantMap{{"recNo", 1}} << "" << "11,12,13";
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
    // NoLevel is a value of its own and not level 0, which screenButtons uses for a user who may
    // read. The module is created, prepared and run inside RaisedText, so the refusal is caught at
    // whichever of these steps raises it.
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
        // Only the fact that an error is raised is checked, not its text.
        QVERIFY(!RaisedText([&] { Run<TDMLocalJEQuery>(s, {{"JEType", "1) or (1=1"}}, "JERecordNo"); }).isEmpty());
    }
    // The screen's criteria become the parameters: the status only when one
    // of the two is ticked, the types only when some but not all are, the
    // amount typed first standing for the whole range.
    void screenCriteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("entries");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " both states, all types") << e << "0,1" << "0,1,2,3,4" << "1,2,3,4";
            QTest::newRow(n + " neither state, no type") << e << "" << "" << "1,2,3,4";
            QTest::newRow(n + " posted only") << e << "0" << "0,1,2,3,4" << "2,3";
            QTest::newRow(n + " unposted budgets") << e << "1" << "4" << "4";
        }
    }
    // Starts from the defaults of Reset, with everything ticked, and clears both lists before
    // ticking the items of the row. The strings hold item positions counted from 0, not type
    // numbers: position 4 among the types finds entry 4, whose type is 5. SkipEmptyParts turns an
    // empty string into no tick at all instead of position 0.
    void screenCriteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, status);
        QFETCH(QString, types);
        QFETCH(QString, entries);
        TScreen s = Screen(engine, Agency);
        QVERIFY(s.Dlg->CheckListStatus->AllChecked());
        QVERIFY(s.Dlg->CheckListJEType->AllChecked());
        QCOMPARE(s.Dlg->ComboRemarks->currentText(), QStringLiteral("Starting With"));
        s.Dlg->CheckListStatus->SetAllChecked(false);
        for (const QString &i : status.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.Dlg->CheckListStatus->SetChecked(i.toInt(), true);
        s.Dlg->CheckListJEType->SetAllChecked(false);
        for (const QString &i : types.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.Dlg->CheckListJEType->SetChecked(i.toInt(), true);
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "JERecordNo"), entries);
    }

    // The group list is read again when it drops down; the typed text stays.
    void screenGroupList()
    {
        TScreen s = Screen(TestDatabases::Engines().first(), Agency);
        // The name lists belong to a process-wide object. The change has to come before Reset,
        // which fills the combo box from it, and the list is emptied again at the end for the
        // tests that follow.
        TGlobalDefaults::Instance().GroupNameLists[15] = QStringList{QStringLiteral("MONTHLY")};
        s.Dlg->Reset(true);
        QCOMPARE(s.Dlg->ComboBoxJEGroup->count(), 1);
        // "SPL" is deliberately not one of the names, so keeping it after the reload cannot be the
        // effect of an item being selected.
        s.Dlg->ComboBoxJEGroup->setEditText(QStringLiteral("SPL"));
        TGlobalDefaults::Instance().GroupNameLists[15] = QStringList{QStringLiteral("MONTHLY"), QStringLiteral("SPLIT")};
        QTest::mousePress(s.Dlg->ComboBoxJEGroup, Qt::LeftButton);
        QCOMPARE(s.Dlg->ComboBoxJEGroup->count(), 2);
        QCOMPARE(s.Dlg->ComboBoxJEGroup->currentText(), QStringLiteral("SPL"));
        TGlobalDefaults::Instance().GroupNameLists[15].clear();
    }

    // Leaving the second date of a reversed range says so.
    void screenDateRange_data() { EngineRows(); }
    void screenDateRange()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, Agency);
        s.Dlg->EditPostDate1->SetValue(QDate(2026, 2, 1));
        s.Dlg->EditPostDate2->SetValue(QDate(2026, 1, 1));
        // Setting a value from code does not count as leaving the field, so the signal is sent by
        // hand. The check is tied to it: no message has been noted before this point.
        emit s.Dlg->EditPostDate2->editingFinished();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Invalid Date Range.")});
        // Equal dates form a valid range of one day. The count staying at 1 means that no second
        // message came.
        s.Dlg->EditPostDate2->SetValue(QDate(2026, 2, 1));
        emit s.Dlg->EditPostDate2->editingFinished();
        QCOMPARE(m_shown.size(), 1);
    }

    // "Amount From" alone: both ends take it.
    void screenAmount_data() { EngineRows(); }
    // Leaving the first field copies 10000 into the second, so the first search is for that exact
    // amount on credits. Raising the upper end to 50000 and choosing either side then lets in
    // entry 1 by its debit and entry 2 by its 50000.
    void screenAmount()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, Agency);
        s.Dlg->EditAmountFrom->SetValue(10000);
        emit s.Dlg->EditAmountFrom->editingFinished();
        QCOMPARE(s.Dlg->EditAmountTo->Value(), qint64(10000));
        s.Dlg->ComboAmountType->setCurrentIndex(2);
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "JERecordNo"), QStringLiteral("3,4"));
        s.Dlg->EditAmountTo->SetValue(50000);
        s.Dlg->ComboAmountType->setCurrentIndex(0);
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "JERecordNo"), QStringLiteral("1,2,3,4"));
    }

    // Account 4000: each entry once in the summary, its lines in the
    // detail; switching runs the other view with the same criteria, and
    // back again.
    void screenViews_data() { EngineRows(); }
    void screenViews()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, Agency);
        // Number and name travel in one string separated by a tab.
        s.Dlg->EditGLNo->SetGLNoAndName(QStringLiteral("4000\tAccount 4000"));
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "JERecordNo"), QStringLiteral("1,3,4"));
        QCOMPARE(s.Dlg->BtnToggleView->text(), QStringLiteral("View Detail"));
        s.Dlg->BtnToggleView->click();
        QVERIFY(s.Dlg->DetailView());
        QCOMPARE(s.Dlg->BtnToggleView->text(), QStringLiteral("View Summary"));
        QCOMPARE(s.Dlg->GetRecNoFieldName(), QStringLiteral("JEDetailNo"));
        QCOMPARE(Listed(*s.Dlg, "JEDetailNo"), QStringLiteral("12,13,31,41"));
        s.Dlg->QueryListView->SelectRow(0);
        s.Dlg->UpdateButtons();
        // The user has the full level here, so it is the detail view that disables voiding and
        // copying. UpdateButtons is called first because the states are read right after the row
        // is selected from code.
        QVERIFY(!s.Dlg->BtnVoid->isEnabled());
        QVERIFY(!s.Dlg->BtnCopy->isEnabled());
        QVERIFY(s.Dlg->BtnPrint->isEnabled());
        s.Dlg->BtnToggleView->click();
        QVERIFY(!s.Dlg->DetailView());
        QCOMPARE(Listed(*s.Dlg, "JERecordNo"), QStringLiteral("1,3,4"));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // Posted entries and period entries are refused before any question;
    // a reconciled line is refused by the server after it; a plain entry
    // goes, from the list and from the database.
    void screenVoid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("entry");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("gone");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " posted") << e << qint64(101) << "Cannot Void Posted Journal Entry." << false << false;
            QTest::newRow(n + " end of period")
                << e << qint64(102) << "Please Void the End-Of-Period from General Ledger|Void|End-Of-Period." << false
                << false;
            QTest::newRow(n + " year end") << e << qint64(103)
                                           << "Please Void the Year-End From General Ledger|Void|Year-End." << false
                                           << false;
            QTest::newRow(n + " reconciled line") << e << qint64(104) << "*" << true << false;
            QTest::newRow(n + " plain entry") << e << qint64(105) << "" << true << true;
        }
    }
    // The row's "*" stands for exactly one message of any wording, and an empty string for none.
    // The button is enabled for all five entries, so the refusals are found on the click and not
    // by graying it out.
    void screenVoid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, entry);
        QFETCH(QString, shown);
        QFETCH(bool, asked);
        QFETCH(bool, gone);
        TScreen s = Screen(engine, VoidAgency);
        s.Dlg->DoQueryClick(false);
        const int row = RowOf(*s.Dlg, entry);
        QVERIFY(row >= 0);
        s.Dlg->QueryListView->SelectRow(row);
        s.Dlg->UpdateButtons();
        QVERIFY(s.Dlg->BtnVoid->isEnabled());
        s.Dlg->BtnVoid->click();
        if (shown == QLatin1String("*"))
            QCOMPARE(m_shown.size(), 1);
        else
            QCOMPARE(m_shown.join(u'\n'), shown);
        QCOMPARE(m_asked.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_asked.first(), QStringLiteral("Void this Journal Entry?"));
        QCOMPARE(RowOf(*s.Dlg, entry) < 0, gone);
        // The list and the table are checked separately, since an entry could vanish from the
        // screen and still be stored. For a refused entry the count must remain 1.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from JE where JERecordNo=:N"), {{"N", entry}}),
                 gone ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The buttons follow the user's G/L level.
    void screenButtons_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("enabled");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " read only") << e << 0 << "view,print";
            QTest::newRow(n + " read/write") << e << 1 << "new,view,copy,print";
            QTest::newRow(n + " read/write/delete") << e << 2 << "new,view,void,copy,print";
            QTest::newRow(n + " create") << e << 4 << "new,view,copy,print";
        }
    }
    // Runs the same search and selects the first row for each level, so differences come from the
    // level alone. The names are gathered in the fixed order of the array, which the expected
    // strings must follow. Level 4 gives the same buttons as level 1; only level 2 allows the
    // void.
    void screenButtons()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, enabled);
        TScreen s = Screen(engine, Agency, level);
        s.Dlg->DoQueryClick(false);
        s.Dlg->QueryListView->SelectRow(0);
        s.Dlg->UpdateButtons();
        QStringList on;
        const std::pair<const char *, QWidget *> buttons[] = {
            {"new", static_cast<QWidget *>(s.Dlg->BtnNew)}, {"view", s.Dlg->BtnView}, {"void", s.Dlg->BtnVoid},
            {"copy", s.Dlg->BtnCopy}, {"print", s.Dlg->BtnPrint}};
        for (const auto &[name, button] : buttons)
            if (button->isEnabled())
                on << QString::fromLatin1(name);
        QCOMPARE(on.join(QLatin1Char(',')), enabled);
    }

    // "Print JE" hands the entries of the selected rows to the analysis,
    // each once, also from the detail view.
    void screenPrint_data() { EngineRows(); }
    void screenPrint()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, Agency);
        QVector<qint64> printed;
        // PreviewAnalysis returns a reference to a shared function, replaced here so that the list
        // of entries is recorded instead of a preview being shown. The old one is put back before
        // the comparison, because a failing QCOMPARE leaves the function at once and the lambda
        // refers to the local variable printed.
        const auto saved = TFmJEQueryDlg::PreviewAnalysis();
        TFmJEQueryDlg::PreviewAnalysis() = [&](TfmJournalEntryAnalysisDlg &D) { printed = D.JEList; };
        s.Dlg->DoQueryClick(false);
        s.Dlg->BtnToggleView->click();
        // The detail view shows three rows for entry 1. One of them is selected, and the analysis
        // must receive the entry number 1 and not the line number.
        const int first = RowOf(*s.Dlg, 1);
        s.Dlg->QueryListView->SelectRow(first);
        s.Dlg->BtnPrint->click();
        TFmJEQueryDlg::PreviewAnalysis() = saved;
        QCOMPARE(printed, QVector<qint64>{1});
    }

    // An entry opened from the list steps to the next and previous rows'
    // entries with ">" and "<".
    void screenStepping_data() { EngineRows(); }
    // Starts on the first row, which is why "<" is disabled at the beginning. After ">" the
    // dialog, its number label and the current record of the query screen must all name the same
    // entry, as the two windows move together.
    void screenStepping()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine, Agency);
        s.Dlg->EditRemarks->clear();
        s.Dlg->DoQueryClick(false);
        s.Dlg->QueryListView->SelectRow(0);
        s.Dlg->ViewRecord();
        TfmJEDlg *je = nullptr;
        // ViewRecord hands nothing back here, so the entry dialog is looked up among the visible
        // top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmJEDlg *>(w); d && d->isVisible())
                je = d;
        QVERIFY(je);
        const qint64 firstEntry = je->JENo;
        QVERIFY(je->BtnNext->isVisible());
        QVERIFY(!je->BtnPrev->isEnabled());
        je->BtnNext->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(je->JENo != firstEntry);
        QCOMPARE(s.Dlg->MainQuery()->FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt(), je->JENo);
        QCOMPARE(je->JENumberLabel->text(), QString::number(je->JENo));
        je->BtnPrev->click();
        QCOMPARE(je->JENo, firstEntry);
        je->close();
        // Deleted by hand while the session still exists. A dialog left open would also be found
        // by the window search of the next engine's row.
        delete je;
    }
};

// Creates a QApplication, which the widgets need. The moc file is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_JEQuery)
#include "tst_JEQuery.moc"
