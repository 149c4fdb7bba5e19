#include "JEStandIn.h"
#include "support/SqlEngineMetaType.h"

#include "foundation/text/FormatSettings.h"
#include "ledger/client/TDMLocalNewJE.h"

#include <QtTest>

class tst_NewJE : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // Using at() throws for an engine without a database, where operator[] would insert a null
    // pointer and dereference it.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }

    // Deleting before inserting keeps a single row for field 29 however often this runs. The
    // delete covers any agency, the insert only agency 1. Value is pasted into the SQL text as it
    // stands, so pass a plain number such as 1 or 3.
    void SetAllowBranch(TSqlEngine e, const QString &Value)
    {
        ExecStandIn(Db(e), {QStringLiteral("delete from Vesko_Settings where FieldNo=29"),
                            QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                           "AppType_LinkNo) values (29, 1, 'ALLOWBRANCH', '%1', 1)")
                                .arg(Value)});
    }
    // Streams the engine before returning the row, so "engine" must be the first column and
    // callers add only the remaining values. The engine's name in front keeps row names distinct
    // when the same case runs on several engines.
    static QTestData &EngineRow(const char *Case, TSqlEngine e)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }
    // A null becomes an invalid QVariant, which keeps it apart from a stored 0; the "two zeros"
    // row of saveLineSigns depends on that difference. Other values come back as qint64, so
    // expected values are written as qint64 too.
    static QVariant Value(TField *Field) { return Field->IsNull() ? QVariant() : QVariant(Field->AsLargeInt()); }

private slots:
    void initTestCase()
    {
        TdmStandInNewJE::Register();
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("newje"));
            // Entry 9001 is the source for copyWithPromptAmount: a debit of 400 on 1010 without a
            // branch, and a credit of 400 on 4010 with branch 2. The unused side of both lines is
            // left out of the insert and so stays null unless the table has a default.
            QStringList sql = TdmStandInNewJE::TableSQL();
            // Balance sheet 1000-3999, income statement 4000-6999.
            sql << QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo) "
                                  "values (1, 1, 1, 1000, 3999)")
                << QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo) "
                                  "values (2, 1, 4, 4000, 6999)")
                << QStringLiteral("insert into SI_JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, code, creationDate, "
                                  "remarks, postedByBranch) values (9001, 1, 1, 'DEP', '2026-01-15', 'Deposit', 'N')")
                << QStringLiteral("insert into SI_JEDTL (JEDetailNo, Agency_LinkNo, JERecord_LinkNo, indexNo, GL_LinkNo, "
                                  "GLName, debitAmount, remarks) values (9002, 1, 9001, 1, 1010, 'Bank', 400, 'in')")
                << QStringLiteral("insert into SI_JEDTL (JEDetailNo, Agency_LinkNo, JERecord_LinkNo, indexNo, GL_LinkNo, "
                                  "GLName, branch_LinkNo, creditAmount, JEDtlGroup) values "
                                  "(9003, 1, 9001, 2, 4010, 'Sales', 2, 400, 'G')");
            ExecStandIn(*m_dbs[int(e)], sql);
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void saveLineSigns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("debitIn");
        QTest::addColumn<qint64>("creditIn");
        QTest::addColumn<QVariant>("debitStored");
        QTest::addColumn<QVariant>("creditStored");
        QTest::addColumn<qint64>("debitOut");
        QTest::addColumn<qint64>("creditOut");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // A negative amount moves to the other side with its sign dropped: debit -500 is
            // stored as credit 500. The side not used is null in the dataset but 0 in the
            // variables handed back to the caller.
            EngineRow("negative debit becomes a credit", e)
                << qint64(-500) << qint64(0) << QVariant() << QVariant(qint64(500)) << qint64(0) << qint64(500);
            // The credit of -300 wins and the debit of 200 is dropped, not netted: the stored
            // debit is 300, neither 500 nor 100.
            EngineRow("negative credit replaces the debit", e)
                << qint64(200) << qint64(-300) << QVariant(qint64(300)) << QVariant() << qint64(300) << qint64(0);
            // The line is kept even with nothing on it, as a credit of 0 beside a null debit.
            // InsertJEDtl differs here and adds no line, as insertLines shows.
            EngineRow("two zeros store a credit of 0", e)
                << qint64(0) << qint64(0) << QVariant() << QVariant(qint64(0)) << qint64(0) << qint64(0);
            EngineRow("plain debit", e)
                << qint64(150) << qint64(0) << QVariant(qint64(150)) << QVariant() << qint64(150) << qint64(0);
        }
    }
    void saveLineSigns()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, debitIn);
        QFETCH(qint64, creditIn);
        // Declared before the module, which works on the session's connection; locals are
        // destroyed in reverse order, so the module goes first. The other tests keep the same
        // order.
        TStandInSession session(Db(engine));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        je->NewJE(1, QDate(2026, 2, 3), true);
        // Copies, because SaveJEDtl writes the normalized amounts back through its reference
        // arguments and the test compares them afterwards.
        qint64 debit = debitIn, credit = creditIn;
        je->SaveJEDtl(4010, QStringLiteral("Sales"), -1, debit, credit, QString(), QString(), true, -1);
        TClientDataSet &lines = je->JEDtlCDS();
        QCOMPARE(lines.RecordCount(), 1);
        QFETCH(QVariant, debitStored);
        QFETCH(QVariant, creditStored);
        QFETCH(qint64, debitOut);
        QFETCH(qint64, creditOut);
        QCOMPARE(Value(lines.FieldByName(QStringLiteral("debitAmount"))), debitStored);
        QCOMPARE(Value(lines.FieldByName(QStringLiteral("creditAmount"))), creditStored);
        QCOMPARE(debit, debitOut);
        QCOMPARE(credit, creditOut);
        // A line of its own: the header's key, a provisional key, an order after it.
        QCOMPARE(lines.FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt(), qint64(-2));
        QCOMPARE(lines.FieldByName(QStringLiteral("JEDetailNo"))->AsLargeInt(), qint64(-3));
        // The numbers run in step: the header has -2, the first line -3, and its order is 3.
        QCOMPARE(lines.FieldByName(QStringLiteral("indexNo"))->AsInteger(), 3);
    }

    void saveLineBranch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("allowBranch");
        QTest::addColumn<int>("glNo");
        QTest::addColumn<int>("branchIn");
        QTest::addColumn<QVariant>("branch");
        // Three things decide the branch: the setting, the account's range and the branch passed
        // in. Account 1010 lies in the balance sheet range 1000-3999 and keeps branch 5 only under
        // setting 3; 4010 lies outside it and keeps branch 5 even under setting 1. A branch of -1
        // is stored as null in either case.
        for (TSqlEngine e : TestDatabases::Engines()) {
            EngineRow("balance sheet keeps its branch with multiple balance sheets", e)
                << QStringLiteral("3") << 1010 << 5 << QVariant(5);
            EngineRow("balance sheet loses its branch otherwise", e) << QStringLiteral("1") << 1010 << 5 << QVariant();
            EngineRow("income statement always keeps it", e) << QStringLiteral("1") << 4010 << 5 << QVariant(5);
            EngineRow("branch -1 always clears", e) << QStringLiteral("3") << 4010 << -1 << QVariant();
        }
    }
    void saveLineBranch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, allowBranch);
        QFETCH(int, glNo);
        QFETCH(int, branchIn);
        QFETCH(QVariant, branch);
        // Written before the session and the module exist, so that a value read early, when either
        // is created, is already this row's.
        SetAllowBranch(engine, allowBranch);
        TStandInSession session(Db(engine));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        je->NewJE(1, QDate(2026, 2, 3), true);
        qint64 debit = 100, credit = 0;
        je->SaveJEDtl(glNo, QStringLiteral("Account"), branchIn, debit, credit, QStringLiteral("r"), QString(), true, 4);
        TField *f = je->JEDtlCDS().FieldByName(QStringLiteral("branch_LinkNo"));
        // Read as int rather than through Value(), because the expected branches are int variants.
        QCOMPARE(f->IsNull() ? QVariant() : QVariant(f->AsInteger()), branch);
        // The limits come from the category row seeded in initTestCase and must not depend on
        // which account the line used, so rows with 4010 check them as well.
        QCOMPARE(je->GL_BalSheet_Min(), 1000);
        QCOMPARE(je->GL_BalSheet_Max(), 3999);
    }

    void insertLines_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("debitIn");
        QTest::addColumn<qint64>("creditIn");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Here two zeros mean no line at all, unlike SaveJEDtl, which keeps a line with credit
            // 0.
            EngineRow("two zeros insert nothing", e) << qint64(0) << qint64(0) << 0 << qint64(0) << qint64(0);
            // With debit 200 and credit -300 the credit decides: the line gets debit 300, and the
            // 200 is lost. The other side is stored as 0, where SaveJEDtl would leave it null.
            EngineRow("negative credit tested first", e) << qint64(200) << qint64(-300) << 1 << qint64(300) << qint64(0);
            EngineRow("negative debit", e) << qint64(-40) << qint64(0) << 1 << qint64(0) << qint64(40);
            EngineRow("both stored as given", e) << qint64(70) << qint64(0) << 1 << qint64(70) << qint64(0);
        }
    }
    void insertLines()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, debitIn);
        QFETCH(qint64, creditIn);
        QFETCH(int, rows);
        TStandInSession session(Db(engine));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        // Loading key -1 opens the datasets without any lines, so the record count below counts
        // only what InsertJEDtl adds.
        je->LoadJE(-1);
        TClientDataSet &lines = je->JEDtlCDS();
        // A key past 32 bits keeps all its digits.
        const qint64 jeNo = qint64(1) << 40;
        je->InsertJEDtl(lines, jeNo, 4010, -1, debitIn, creditIn);
        QCOMPARE(lines.RecordCount(), rows);
        // Without a line there is no record to read, so the field checks below would have nothing
        // to look at.
        if (rows == 0)
            return;
        QCOMPARE(lines.FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt(), jeNo);
        // Branch -1 means no branch and is stored as null, as it is by SaveJEDtl.
        QVERIFY(lines.FieldByName(QStringLiteral("branch_LinkNo"))->IsNull());
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        QCOMPARE(Value(lines.FieldByName(QStringLiteral("debitAmount"))), QVariant(debit));
        QCOMPARE(Value(lines.FieldByName(QStringLiteral("creditAmount"))), QVariant(credit));
    }

    void insertEntry()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
            je->LoadJE(-1);
            // The second module only lends its header dataset: je inserts into a dataset that it
            // does not own.
            auto other = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
            other->LoadJE(-1);
            TClientDataSet &target = *other->MainQueryDataset();
            // Drops an insert or edit that LoadJE(-1) may have left open on the header, so that
            // InsertJE adds its own record instead of meeting a half-made one.
            target.Cancel();
            // The last two numbers are the payment and the payable. The 55 is stored as given,
            // while the 0 means none and ends up as null; true for the branch flag is stored as
            // 'Y'. The returned key is negative, so it is provisional.
            const qint64 no = je->InsertJE(target, 1, QDate(2026, 4, 1), QStringLiteral("Pay"), true, 55, 0);
            QCOMPARE(no, qint64(-3));
            QCOMPARE(target.FieldByName(QStringLiteral("paymentNo"))->AsLargeInt(), qint64(55));
            QVERIFY(target.FieldByName(QStringLiteral("payableNo"))->IsNull());
            QCOMPARE(target.FieldByName(QStringLiteral("postedByBranch"))->AsString(), QStringLiteral("Y"));
            QCOMPARE(target.FieldByName(QStringLiteral("creationDate"))->AsDate(), QDate(2026, 4, 1));
        }
    }

    void newEntryDate()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
            je->NewJE(2, QDate(2025, 12, 31), true);
            QCOMPARE(je->MainQueryDataset()->FieldByName(QStringLiteral("creationDate"))->AsDate(), QDate(2025, 12, 31));
            // An invalid date stands for today. Calling NewJE again on the same module also shows
            // that the new header takes the place of the one dated 2025-12-31.
            je->NewJE(2, QDate(), true);
            QCOMPARE(je->MainQueryDataset()->FieldByName(QStringLiteral("creationDate"))->AsDate(), QDate::currentDate());
        }
    }

    void copyWithPromptAmount_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("bankGL");
        QTest::addColumn<qint64>("prompt");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Both lines of 9001 hold 400, and both become 750: the prompted amount replaces the
            // copied one and loses its minus sign, while the debit and credit sides stay as they
            // were.
            EngineRow("bank line first: both lines take the prompted amount, sign ignored", e)
                << false << 1010 << qint64(-750) << QStringLiteral("1010 D750 null;4010 D- C750 2");
            // With bank account 0 no prompted amount applies, so the 400 is kept and only the
            // sides change: 1010 goes from debit to credit, 4010 from credit to debit.
            EngineRow("reversed without bank: amounts change sides", e)
                << true << 0 << qint64(0) << QStringLiteral("1010 D- C400 null;4010 D400 2");
            EngineRow("reversed with bank: prompted amount reversed", e)
                << true << 1010 << qint64(750) << QStringLiteral("1010 D- C750 null;4010 D750 2");
        }
    }
    void copyWithPromptAmount()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, reverse);
        QFETCH(int, bankGL);
        QFETCH(qint64, prompt);
        QFETCH(QString, expected);
        SetAllowBranch(engine, QStringLiteral("1"));
        TStandInSession session(Db(engine));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        // CopyJE fills the entry that is already open, so NewJE has to come first.
        je->NewJE(1, QDate(2026, 2, 3), true);
        je->CopyJE(9001, reverse, bankGL, prompt);
        TClientDataSet &head = *je->MainQueryDataset();
        QCOMPARE(head.FieldByName(QStringLiteral("code"))->AsString(), QStringLiteral("DEP"));
        QCOMPARE(head.FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Deposit"));
        QStringList got;
        TClientDataSet &lines = je->JEDtlCDS();
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // Writes "-" for a null amount, so a stored 0 would show up as a difference.
            auto amount = [&](const char *name) {
                TField *f = lines.FieldByName(QString::fromLatin1(name));
                return f->IsNull() ? QStringLiteral("-") : QString::number(f->AsLargeInt());
            };
            TField *branch = lines.FieldByName(QStringLiteral("branch_LinkNo"));
            QString line = lines.FieldByName(QStringLiteral("GL_LinkNo"))->AsString() + QStringLiteral(" D") +
                           amount("debitAmount");
            // The credit is added only when the debit is null, so "4010 D- C750 2" means no debit,
            // credit 750, branch 2. A line with a debit shows no credit in this text.
            if (line.endsWith(QLatin1Char('-')))
                line += QStringLiteral(" C") + amount("creditAmount");
            got << line + QLatin1Char(' ') + (branch->IsNull() ? QStringLiteral("null") : branch->AsString());
        }
        QCOMPARE(got.join(QLatin1Char(';')), expected);
    }

    void saveAndReload()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            SetAllowBranch(engine, QStringLiteral("1"));
            TStandInSession session(Db(engine));
            auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
            // The false asks for a lasting, positive key instead of a provisional one, so the same
            // number can be used to load the entry after saving.
            const qint64 key = je->NewJE(1, QDate(2026, 5, 6), false);
            QVERIFY(key > 0);
            qint64 d = 12345, c = 0;
            je->SaveJEDtl(1010, QStringLiteral("Bank"), -1, d, c, QStringLiteral("a"), QString(), true, -1);
            d = 0, c = 12345;
            // Branch 3 survives under setting 1 because 4010 lies outside the balance sheet range.
            // It is checked after the reload, so it must also pass through the save.
            je->SaveJEDtl(4010, QStringLiteral("Sales"), 3, d, c, QString(), QStringLiteral("G"), true, -1);
            je->ApplyUpdates(QStringLiteral("JE"));
            // A fresh module, so the lines compared below come from the tables and not from je's
            // own datasets. First and Last expect them in the order they were saved.
            auto reload = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
            QCOMPARE(reload->LoadJE(key), key);
            QCOMPARE(reload->JEDtlCDS().RecordCount(), 2);
            reload->JEDtlCDS().First();
            QCOMPARE(reload->JEDtlCDS().FieldByName(QStringLiteral("debitAmount"))->AsLargeInt(), qint64(12345));
            reload->JEDtlCDS().Last();
            QCOMPARE(reload->JEDtlCDS().FieldByName(QStringLiteral("branch_LinkNo"))->AsInteger(), 3);
        }
    }

    void voidAsks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("jeType");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("questions");
        QTest::addColumn<int>("voids");
        // The dates appear in M/d/yyyy form, which voidAsks sets before it calls the module.
        const QString eop = QStringLiteral("Void End-Of-Period 1/1/2026 - 3/31/2026?");
        const QString posted = QStringLiteral("Items Have Been Posted, Continue?");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // One letter answers one question, in order. Posted items add a second question after
            // the first yes; a no at either point leaves the void count at 0, and a first no keeps
            // the second question from being asked.
            EngineRow("posted needs two yes", e) << 2 << true << QStringLiteral("YY") << eop + u'|' + posted << 1;
            EngineRow("posted, second no", e) << 2 << true << QStringLiteral("YN") << eop + u'|' + posted << 0;
            EngineRow("first no asks nothing more", e) << 2 << true << QStringLiteral("N") << eop << 0;
            EngineRow("unposted needs one yes", e) << 2 << false << QStringLiteral("Y") << eop << 1;
            EngineRow("year end", e) << 3 << false << QStringLiteral("Y") << QStringLiteral("Void Year-End 3/31/2026?") << 1;
        }
    }
    void voidAsks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, jeType);
        QFETCH(QString, answers);
        QFETCH(bool, posted);
        // Static fields keep their values from row to row, so both are set before the module runs;
        // VoidCalls would otherwise still hold the calls of earlier rows.
        TdmStandInNewJE::Posted = posted;
        TdmStandInNewJE::VoidCalls = 0;
        // The questions contain formatted dates, so the format is fixed here instead of following
        // the machine's locale. It is not put back afterwards.
        TFormatSettings fs = TFormatSettings::Current();
        fs.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(fs);
        TStandInSession session(Db(engine));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        QStringList asked;
        je->Prompt.Answerer = [&](TClientPrompt::TKind, const QString &Text) {
            asked << Text;
            // The question was appended just before, so size - 1 is its index in answers. The
            // module must not ask more questions than the row has letters.
            return answers.at(asked.size() - 1) == u'Y';
        };
        je->VoidJE(jeType);
        QFETCH(QString, questions);
        QFETCH(int, voids);
        QCOMPARE(asked.join(u'|'), questions);
        QCOMPARE(TdmStandInNewJE::VoidCalls, voids);
    }

    // No Answerer is set, which counts as a no: even an unposted period, which needs just one yes,
    // is not voided.
    void voidWithoutAnswererChangesNothing()
    {
        TdmStandInNewJE::Posted = false;
        TdmStandInNewJE::VoidCalls = 0;
        TStandInSession session(Db(TestDatabases::Engines().first()));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        je->VoidJE(2);
        QCOMPARE(TdmStandInNewJE::VoidCalls, 0);
    }

    void postsAllPending()
    {
        TStandInSession session(Db(TestDatabases::Engines().first()));
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(session.Connection.get());
        QCOMPARE(je->PostJournalEntries(QDateTime(QDate(2026, 6, 30), QTime(0, 0), Qt::UTC), true), 7);
        QCOMPARE(TdmStandInNewJE::LastCountOnly, true);
        QCOMPARE(TdmStandInNewJE::LastJERecNo, qint64(-1));
    }
};

QTEST_GUILESS_MAIN(tst_NewJE)
#include "tst_NewJE.moc"
