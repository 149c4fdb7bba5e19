/*
 * Checks the card processor data module directly, without dialogs: rows are added, edited or
 * deleted in its client datasets, sent with ApplyUpdates, and the outcome is read back with SQL or
 * through a newly queried module. Processors are found by bank, type, branch and agency, with
 * branch -1 standing for every branch, and their cards carry the same key. Sessions run as agency
 * 1 unless told otherwise, while rows of agency 2 serve to show that saves and queries stay within
 * one agency. The databases live for the whole run, so each test clears both tables before it
 * opens a session.
 */
#include "CardProcessorRows.h"
#include "SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"

#include <QtTest>

using namespace CardProcessorRows;

// Card processors two-tier on each engine: credentials kept enciphered and
// rewritten only when retyped, the branch's own processor first, card rows
// keyed by their processor type, and the agency's rows only.
class tst_CardProcessors : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Opens a session that may read credentials, as most tests here need; credentialsNeedTheRight
    // takes the right away again. The caller owns the result and declares it before the modules
    // built on its connection, so that it is destroyed after them.
    std::unique_ptr<TSetupSession> Session(TSqlEngine e, int Agency = 1)
    {
        auto s = std::make_unique<TSetupSession>(m_dbs(e), Agency);
        s->Database->KDVUserPermissions().EnableViewFullCCNo = true;
        return s;
    }
    // Covers all agencies, because some tests insert rows for agency 2 and some count cards
    // without naming an agency.
    void Clear(TSqlEngine e)
    {
        m_dbs.Exec(e, QStringLiteral("delete from CCProcessorCards"));
        m_dbs.Exec(e, QStringLiteral("delete from CCProcessors"));
    }
    // Stored bytes of one cipher column for a processor of bank 1 and agency 1. Type and branch
    // are bound, whereas the column name has to be part of the text. Without a matching row the
    // result is empty, which storedEnciphered rules out before it looks at the contents.
    QByteArray Cipher(TSqlEngine e, const QString &Column, int Type, int Branch)
    {
        return m_dbs
            .Value(e,
                   QStringLiteral("select %1 from CCProcessors where Bank_LinkNo=1 and CCProcessorType_LinkNo=:T and "
                                  "Branch_LinkNo=:B and Agency_LinkNo=1")
                       .arg(Column),
                   {{QStringLiteral("T"), Type}, {QStringLiteral("B"), Branch}})
            .toByteArray();
    }
    // First value of a query as a number. It is used for plain columns such as Timeout as well as
    // for count(*); a null comes back as 0.
    int Count(TSqlEngine e, const QString &Sql) { return m_dbs.Value(e, Sql).toInt(); }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("ccproc")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Stored enciphered; the list shows the user name in plain, never the
    // password nor a cipher.
    void storedEnciphered_data() { EngineRows(); }
    void storedEnciphered()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        Add(*dm, 2, -1, QStringLiteral("merchant"), QStringLiteral("s3cret"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        const QByteArray user = Cipher(engine, QStringLiteral("UserName_Encrypt"), 2, -1);
        const QByteArray pwd = Cipher(engine, QStringLiteral("Password_Encrypt"), 2, -1);
        // Must come before the next check, since an empty value would trivially not contain the
        // plain text.
        QVERIFY(!user.isEmpty() && !pwd.isEmpty());
        QVERIFY(!user.contains("merchant") && !pwd.contains("s3cret"));

        // Queried anew so that the fields hold what is read from the database, not what Add left
        // in the dataset.
        dm = Query(*s->Connection);
        TClientDataSet &rows = *dm->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        rows.First();
        QCOMPARE(rows.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("merchant"));
        QVERIFY(rows.FieldByName(QStringLiteral("Pwd"))->AsString().isEmpty());
        // The two ciphers are kept back in different ways: the user name's field is present but
        // null, while the password's field does not exist in the dataset at all.
        QVERIFY(rows.FieldByName(QStringLiteral("UserName_Encrypt"))->IsNull());
        QVERIFY(!rows.FindField(QStringLiteral("Password_Encrypt")));
        QCOMPARE(dm->CardCDS().RecordCount(), 1);
    }

    // Which cipher a change rewrites: none for the time-out alone (the
    // Terminal ID read back empty and left so), only its own for a retyped one.
    void credentialsRewritten_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("userChanges");
        QTest::addColumn<bool>("pwdChanges");
        // Each row edits a single field. An empty Pwd is what a reader gets back anyway, so
        // writing it again means "keep the stored password", not "erase it".
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " time-out only") << e << QStringLiteral("Timeout") << QStringLiteral("90") << false << false;
            QTest::newRow(n + " empty terminal id") << e << QStringLiteral("Pwd") << QString() << false << false;
            QTest::newRow(n + " new terminal id") << e << QStringLiteral("Pwd") << QStringLiteral("T-2") << false << true;
            QTest::newRow(n + " new bank id") << e << QStringLiteral("UserName") << QStringLiteral("bank 2") << true << false;
        }
    }
    void credentialsRewritten()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, userChanges);
        QFETCH(bool, pwdChanges);
        Clear(engine);
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        Add(*dm, 2, 3, QStringLiteral("bank 1"), QStringLiteral("T-1"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        // Taken after the first save, as the reference for what the second save rewrites.
        const QByteArray user = Cipher(engine, QStringLiteral("UserName_Encrypt"), 2, 3);
        const QByteArray pwd = Cipher(engine, QStringLiteral("Password_Encrypt"), 2, 3);

        // The edit is made on rows read back from the database, where Pwd is empty, as it is for a
        // user who reopens the setup.
        dm = Query(*s->Connection);
        TClientDataSet &rows = *dm->MainQueryDataset();
        rows.First();
        rows.Edit();
        rows.FieldByName(field)->SetAsString(value);
        rows.Post();
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        // The two columns are judged separately. With "T-2" typed into Pwd, the password cipher
        // must differ and the user name cipher must be byte for byte the same.
        QCOMPARE(Cipher(engine, QStringLiteral("UserName_Encrypt"), 2, 3) != user, userChanges);
        QCOMPARE(Cipher(engine, QStringLiteral("Password_Encrypt"), 2, 3) != pwd, pwdChanges);
        // Deciphering shows that the bytes still carry the right text: the row "new terminal id"
        // must give "bank 1" and "T-2", and the row "time-out only" must give "bank 1" and "T-1".
        const auto plain = Credentials(*dm, 2, 3);
        QCOMPARE(plain.first, userChanges ? value : QStringLiteral("bank 1"));
        QCOMPARE(plain.second, pwdChanges ? value : QStringLiteral("T-1"));
    }

    // The branch's own processor before the one for every branch, whatever
    // order they were stored in; another type, bank or agency gives nothing.
    void credentialsOfABranch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("branchFirst");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " every branch stored first") << e << false;
            QTest::newRow(n + " branch stored first") << e << true;
        }
    }
    void credentialsOfABranch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, branchFirst);
        Clear(engine);
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        // Both rows are always added; the flag just decides which comes first, so a look-up that
        // took the first row it met would fail in one of the two cases.
        if (branchFirst)
            Add(*dm, 2, 3, QStringLiteral("own"), QStringLiteral("own pw"));
        Add(*dm, 2, -1, QStringLiteral("every"), QStringLiteral("every pw"));
        if (!branchFirst)
            Add(*dm, 2, 3, QStringLiteral("own"), QStringLiteral("own pw"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        // Branch 3 has a row of its own and gets "own". Branch 4 has none and falls back to the -1
        // row, "every". Type 1 has neither, so both strings are empty and no error is raised.
        QCOMPARE(Credentials(*dm, 2, 3), qMakePair(QStringLiteral("own"), QStringLiteral("own pw")));
        QCOMPARE(Credentials(*dm, 2, 4), qMakePair(QStringLiteral("every"), QStringLiteral("every pw")));
        QCOMPARE(Credentials(*dm, 1, 3), qMakePair(QString(), QString()));

        // Agency 2 has no processors, so neither the list nor the look-up may show those of agency
        // 1.
        auto other = Session(engine, 2);
        auto otherDm = Query(*other->Connection);
        QCOMPARE(otherDm->MainQueryDataset()->RecordCount(), 0);
        QCOMPARE(Credentials(*otherDm, 2, 3), qMakePair(QString(), QString()));
    }

    // Without the right to see card data in clear nothing is answered.
    void credentialsNeedTheRight_data() { EngineRows(); }
    void credentialsNeedTheRight()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        Add(*dm, 2, -1, QStringLiteral("merchant"), QStringLiteral("s3cret"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        // Withdrawn while the module is already open, so the right has to be checked at the time
        // of the call and not just when the module is created.
        s->Database->KDVUserPermissions().EnableViewFullCCNo = false;
        // Filled beforehand, so that the later check works on known contents instead of strings
        // that are empty anyway.
        QString user = QStringLiteral("x"), pwd = QStringLiteral("y");
        QCOMPARE(RaisedText([&] { dm->GetDecyrptedUserNamePassword(1, 2, -1, user, pwd); }),
                 QStringLiteral("No Permission To View Card Processor Credentials"));
        QVERIFY(!user.contains(QStringLiteral("merchant")) && !pwd.contains(QStringLiteral("s3cret")));
    }

    // Two processor types of one bank and branch with the same card type:
    // changing or deleting one's card leaves the other's alone.
    void cardsKeyedByProcessorType_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("deleteCard");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " update") << e << false;
            QTest::newRow(n + " delete") << e << true;
        }
    }
    void cardsKeyedByProcessorType()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, deleteCard);
        Clear(engine);
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        // Add also stores a card with a rate of 250 for each processor, and the checks at the end
        // rely on that number.
        Add(*dm, 2, 3, QStringLiteral("a"), QStringLiteral("a"));
        Add(*dm, 5, 3, QStringLiteral("b"), QStringLiteral("b"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        // A card for the same bank, type and branch, but of agency 2 and with the rate 999. It is
        // written by SQL because the session works for agency 1.
        m_dbs.Exec(engine, QStringLiteral("insert into CCProcessorCards (Bank_LinkNo, CCProcessorType_LinkNo, "
                                          "Branch_LinkNo, CCType_LinkNo, Agency_LinkNo, Rate, TranFee) "
                                          "values (1, 2, 3, 4, 2, 999, 999)"));

        dm = Query(*s->Connection);
        // Moves to the type 2 processor. CardCDS follows the current processor, so it holds one
        // card although type 5 has one too.
        QVERIFY(Find(*dm->MainQueryDataset(), 2, 3));
        TClientDataSet &cards = dm->CardCDS();
        QCOMPARE(cards.RecordCount(), 1);
        cards.First();
        if (deleteCard) {
            cards.Delete();
        } else {
            cards.Edit();
            cards.FieldByName(QStringLiteral("Rate"))->SetAsFloat(300);
            cards.Post();
        }
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        // The first arg() fills in the processor type and the second the agency, so
        // rate.arg(5).arg(1) reads the card of type 5 in agency 1.
        const QString rate = QStringLiteral("select Rate from CCProcessorCards where CCProcessorType_LinkNo=%1 and "
                                            "Agency_LinkNo=%2");
        QCOMPARE(m_dbs.Value(engine, rate.arg(5).arg(1)).toDouble(), 250.0);
        QCOMPARE(m_dbs.Value(engine, rate.arg(2).arg(2)).toDouble(), 999.0);
        // A null value means that no row is left. In the update case the edited card reads 300,
        // while type 5 keeps 250 and agency 2 keeps 999.
        if (deleteCard)
            QVERIFY(m_dbs.Value(engine, rate.arg(2).arg(1)).isNull());
        else
            QCOMPARE(m_dbs.Value(engine, rate.arg(2).arg(1)).toDouble(), 300.0);
    }

    // A card changed by someone else meanwhile: the whole save is refused.
    void vanishedCardRefused_data() { EngineRows(); }
    void vanishedCardRefused()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        Add(*dm, 2, 3, QStringLiteral("a"), QStringLiteral("a"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        dm = Query(*s->Connection);
        dm->MainQueryDataset()->First();
        dm->MainQueryDataset()->Edit();
        // A processor change that would succeed by itself is sent along with the card change, to
        // show that one failing row holds back the other.
        dm->MainQueryDataset()->FieldByName(QStringLiteral("Timeout"))->SetAsInteger(77);
        dm->MainQueryDataset()->Post();
        dm->CardCDS().First();
        dm->CardCDS().Edit();
        dm->CardCDS().FieldByName(QStringLiteral("Rate"))->SetAsFloat(1);
        dm->CardCDS().Post();
        // Deletes the card behind the module's back, so its pending update no longer finds a row
        // to change.
        m_dbs.Exec(engine, QStringLiteral("delete from CCProcessorCards"));
        // The text passed to ApplyUpdates becomes part of the message, after "Error Saving".
        QCOMPARE(RaisedText([&] { dm->ApplyUpdates(QStringLiteral("Credit Card Processors")); }),
                 QStringLiteral("Error Saving Credit Card Processors: Error Updating Card"));
        // Still the 30 that Add stored and not the pending 77, so the processor's update was
        // undone together with the card's.
        QCOMPARE(Count(engine, QStringLiteral("select Timeout from CCProcessors")), 30);
    }

    // A processor moved to another branch keeps its cards; a deleted one
    // takes them along; another agency's rows stay.
    void processorKeyChangeAndDelete_data() { EngineRows(); }
    void processorKeyChangeAndDelete()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // Agency 2 gets a processor with the same bank, type and branch but no cards, which is why
        // the last card count can cover the whole table and still expect 0.
        m_dbs.Exec(engine, QStringLiteral("insert into CCProcessors (Bank_LinkNo, CCProcessorType_LinkNo, "
                                          "Branch_LinkNo, Agency_LinkNo, Timeout) values (1, 2, 3, 2, 11)"));
        auto s = Session(engine);
        auto dm = Query(*s->Connection);
        Add(*dm, 2, 3, QStringLiteral("a"), QStringLiteral("a"));
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        dm = Query(*s->Connection);
        // Two processors are stored by now, but only the one of agency 1 may be listed.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
        TClientDataSet &rows = *dm->MainQueryDataset();
        rows.First();
        rows.Edit();
        // Branch_LinkNo is part of the key that cards refer to, so moving the processor from 3 to
        // -1 has to move its card as well.
        rows.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(-1);
        rows.Post();
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from CCProcessorCards where Branch_LinkNo=-1 and "
                                              "Agency_LinkNo=1")),
                 1);
        // Branch 3 no longer has a processor of its own and is answered by the moved one, which
        // now serves every branch.
        QCOMPARE(Credentials(*dm, 2, 3).first, QStringLiteral("a"));

        dm = Query(*s->Connection);
        dm->MainQueryDataset()->First();
        dm->MainQueryDataset()->Delete();
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from CCProcessors where Agency_LinkNo=1")), 0);
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from CCProcessorCards")), 0);
        // The time-out of 11 shows that neither the key change nor the delete touched the matching
        // row of agency 2.
        QCOMPARE(Count(engine, QStringLiteral("select Timeout from CCProcessors where Agency_LinkNo=2")), 11);
    }
};

// No widgets are used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_CardProcessors)
#include "tst_CardProcessors.moc"
