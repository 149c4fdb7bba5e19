/*
 * Makes one new agency database per engine, then drives the setup data modules against it and
 * checks both what they return and what SQL finds afterwards. The databases and their agency
 * numbers are shared by the whole run and nothing is reset between tests, so the order of the
 * slots matters: chartAndGLSetupSave expects an empty chart, and bankTakesItsSetupRows later uses
 * account 1010 from it. A typical test takes its engine from the data row, opens a session, edits
 * client datasets and sends them with ApplyUpdates. Value then reads over a connection of its own.
 */
#include "SetupFixture.h"

#include "database/schema/EmbeddedDatabase.h"
#include "ledger/client/TDMLocalGLList.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalBank.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TDMLocalTravelType.h"

#include <QDir>
#include <QRegularExpression>

// A database as the first start makes it (on Firebird the embedded default
// itself; on PostgreSQL the same creation), then worked through the
// program's own setup modules only: the agency can build its chart of
// accounts, point the G/L setup at it and book to its travel types without
// any row put in by hand.
class tst_NewAgencyDatabase : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // AgencyNo as read back from each new database, under the same int(engine) key as m_dbs. Tests
    // use it instead of assuming a number.
    std::map<int, qint64> m_agency;

    // Opens its own connection and a read-only committed transaction for each call, so it sees
    // what a data module has committed and not what is merely posted in a client dataset. The
    // entry in m_dbs must exist already, since at() throws otherwise.
    QVariant Value(TSqlEngine e, const QString &Sql, const QVariantMap &Params = {})
    {
        auto c = m_dbs.at(int(e))->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql, Params);
    }
    // The fields of every row, "/" between fields and "," between rows; "-" for null.
    static QString Rows(TClientDataSet &Ds, const QStringList &Fields)
    {
        QStringList rows;
        // Rows come in the dataset's current index order, so callers that compare several rows set
        // the index first. The walk leaves the cursor at the end; a caller that needs a certain
        // row must locate it again.
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList r;
            for (const QString &f : Fields)
                r << (Ds.FieldByName(f)->IsNull() ? QStringLiteral("-") : Ds.FieldByName(f)->AsString());
            rows << r.join(QLatin1Char('/'));
        }
        return rows.join(QLatin1Char(','));
    }
    // Changes one field in the client dataset only; the caller must still call ApplyUpdates.
    // QVERIFY returns from this helper alone, so a missing key records a failure and leaves the
    // current row unedited, while the calling test carries on.
    static void Set(TClientDataSet &Ds, const QString &Key, int KeyValue, const QString &Field, int Value)
    {
        QVERIFY(Ds.Locate(Key, KeyValue));
        Ds.Edit();
        Ds.FieldByName(Field)->SetAsInteger(Value);
        Ds.Post();
    }
    // The data modules receive a bare pointer to the session's connection. Keep the result in a
    // local declared before the module, so that it is destroyed after it.
    TSetupSession Session(TSqlEngine e) { return TSetupSession(*m_dbs.at(int(e)), int(m_agency.at(int(e)))); }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            if (e == TSqlEngine::Firebird) {
                // The process number keeps test runs going on at the same time from sharing one
                // file.
                const QString path = QDir(TestDatabases::ScratchDir())
                                         .absoluteFilePath(QStringLiteral("newagency_%1.fdb").arg(QCoreApplication::applicationPid()));
                // Process numbers are reused, so a file from an earlier run could have this name.
                // The test is about a first start and needs the file to be absent.
                QFile::remove(path);
                QStringList steps;
                QVERIFY(EmbeddedDatabase::Ensure(path, [] { return QStringLiteral("N3w#Agency"); },
                                                 [&steps](const QString &Step) { steps << Step; }));
                // The start-up screen is told what is going on all along.
                QCOMPARE(steps.first(), QStringLiteral("Creating the database..."));
                // Rules out a creation that reports just its first and last step.
                QVERIFY(steps.size() > 10);
                QCOMPARE(steps.last(), QStringLiteral("Setting up the agency..."));
                m_dbs[int(e)] = std::make_unique<TTestDatabase>(TSqlConnectParams::EmbeddedFirebird(path));
            } else {
                // There is no file to ensure here: the test gets parameters for a fresh database
                // and calls Create directly, with the same administrator password as above so that
                // one login test serves both engines.
                const TSqlConnectParams params = TestDatabases::FreshParams(e, QStringLiteral("newagency"));
                EmbeddedDatabase::Create(params, QStringLiteral("Agency"), QStringLiteral("N3w#Agency"));
                m_dbs[int(e)] = std::make_unique<TTestDatabase>(params);
            }
            // Must follow the assignment to m_dbs, because Value looks the database up there.
            m_agency[int(e)] = Value(e, QStringLiteral("select AgencyNo from Agency")).toLongLong();
        }
    }
    void cleanupTestCase()
    {
        // Count is read once per pool, before the first release, so the number of passes is fixed
        // even though the releases may change it.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        // Comes after the pool releases, so the databases are destroyed last.
        m_dbs.clear();
    }

    // The agency's key opens at login as its administrator's password is checked under it;
    // on PostgreSQL it is a random key sealed under the database's key-encryption key.
    void agencyKeyOpensAtLogin_data() { EngineRows(); }
    // Logs in as a program session would and checks the administrator's stored hash with the key
    // that session obtained. One right and one wrong password are tried.
    void agencyKeyOpensAtLogin()
    {
        QFETCH(TSqlEngine, engine);
        auto s = m_dbs.at(int(engine))->NewSession(QStringLiteral("NAKEY%1").arg(int(engine)), int(m_agency.at(int(engine))),
                                                   true);
        // The session needs its database connection before it loads the agency settings, and
        // CipherKey128 is read only after both.
        s->GrabDatabaseConnection(QStringLiteral("Key"));
        s->LoadAgencySettings();
        const QString hash = Value(engine, QStringLiteral("select CurrentPasswordHash from UserProfile where LoginName='ADMIN'"))
                                 .toString();
        QVERIFY(TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(QStringLiteral("N3w#Agency"), hash,
                                                                           s->CipherKey128()));
        // The same password with its capital letters made small must fail. This shows that case
        // counts and that the check above doesn't simply accept everything.
        QVERIFY(!TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(QStringLiteral("n3w#agency"), hash,
                                                                            s->CipherKey128()));
        s->ReleaseDatabaseConnection(true);
        // The stored form tells the engines apart: exactly 32 upper-case hex digits, that is 16
        // bytes, on PostgreSQL, and text opening with a brace on the other engine.
        const QString stored =
            Value(engine, QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=47")).toString();
        if (engine == TSqlEngine::PostgreSQL) {
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from global_kek where IsActive='Y'")).toInt(), 1);
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(stored).hasMatch(), qPrintable(stored));
        } else {
            QVERIFY2(stored.startsWith(QLatin1Char('{')), qPrintable(stored));
        }
    }

    // A database that already has its agency is left as it is.
    void secondCreationRefused_data() { EngineRows(); }
    void secondCreationRefused()
    {
        QFETCH(TSqlEngine, engine);
        auto c = m_dbs.at(int(engine))->Connect();
        // Another exception type fails the test too, so the refusal has to be the deliberate one
        // and not, say, a database error about a duplicate key.
        QVERIFY_THROWS_EXCEPTION(EFirstRunException,
                                 EmbeddedDatabase::Populate(*c, QStringLiteral("Again"), QStringLiteral("Other#Pass1")));
        // The counts are read over another connection, so they show that the refused call
        // committed neither a second agency nor a second user.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from Agency")).toInt(), 1);
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from UserProfile")).toInt(), 1);
    }

    void travelTypesAreListed_data() { EngineRows(); }
    void travelTypesAreListed()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session = Session(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTravelType>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        // Fixes the row order, as the comparison below is of one joined string.
        rows.SetIndexFieldNames(QStringLiteral("SortNo"));
        // Air and Intl Air share category 1, so the eleven types use ten categories.
        QCOMPARE(Rows(rows, {"TravelType", "TravelCategory_LinkNo"}),
                 QStringLiteral("Air/1,Intl Air/1,Hotel/2,Car/3,Cruise/4,Tour/5,Rail/6,Transportation/7,Insurance/8,"
                                "Service Fee/9,Other/10"));
    }

    // The account numbers of a usual chart lie within the categories' bounds, which
    // the chart-of-accounts window checks every number against.
    void chartBoundsCoverAUsualChart_data() { EngineRows(); }
    void chartBoundsCoverAUsualChart()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session = Session(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(session.Connection.get());
        dm->RefreshGLSetupCDS();
        // The balance sheet and income statement ranges meet without a gap at 3999 and 4000. The
        // overall maximum of 9999 lies beyond both, so numbers from 7000 up are within the chart
        // but in neither range.
        QCOMPARE(QList<int>({dm->GL_Min, dm->GL_Max, dm->GL_BalSheet_Min, dm->GL_BalSheet_Max, dm->GL_IncomeStmt_Min,
                             dm->GL_IncomeStmt_Max}),
                 QList<int>({1000, 9999, 1000, 3999, 4000, 6999}));
        // Liabilities, capital and sales are credit accounts; the rest debit accounts.
        auto c = m_dbs.at(int(engine))->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList rules;
        // Sorting by the lowest account number makes the joined string below predictable. Each
        // entry is the category type and its posting sign, so 2:-1 is a credit category and 5:1 a
        // debit one.
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select Cat_Type, PostRule from GLCategory where "
                                                                  "Agency_LinkNo=:A order by MinGLNo"),
                                                   {{QStringLiteral("A"), m_agency.at(int(engine))}}))
            rules << QStringLiteral("%1:%2").arg(r[0].toInt()).arg(r[1].toInt());
        QCOMPARE(rules.join(QLatin1Char(',')), QStringLiteral("1:1,2:-1,3:-1,4:-1,5:1,6:1,7:1,8:1,9:1"));
    }

    // The chart of accounts, a bank account and the G/L setup, each saved the way
    // their windows save them.
    void chartAndGLSetupSave_data() { EngineRows(); }
    // The order is needed: accounts and bank are saved first, because the G/L setup then refers to
    // both. Each block ends its data module before the next one starts, so the later ones load
    // what was stored.
    void chartAndGLSetupSave()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session = Session(engine);
        {
            auto accounts = TDMBaseLocalDatasnap::Create<TDMLocalGLList>(session.Connection.get());
            accounts->PrepareQuery();
            accounts->RunQuery();
            TClientDataSet &rows = *accounts->MainQueryDataset();
            QCOMPARE(rows.RecordCount(), 0);
            // The numbers fall on both sides of the 3999/4000 boundary: four balance sheet
            // accounts up to 3900 and three income statement accounts from 4010.
            const QList<std::pair<int, const char *>> chart{
                {1010, "Operating Bank"}, {1200, "Client Balances"}, {2100, "Vendor Balances"},
                {3900, "Retained Earnings"}, {4010, "Air Sales"}, {5010, "Air Cost Of Sales"},
                {6100, "Bank Fees"}};
            for (const auto &[no, name] : chart) {
                rows.Append();
                rows.FieldByName(QStringLiteral("GLNo"))->SetAsInteger(no);
                rows.FieldByName(QStringLiteral("GLName"))->SetAsString(QString::fromLatin1(name));
                rows.FieldByName(QStringLiteral("GLType_LinkCode"))->SetAsString(QStringLiteral("D"));
                rows.FieldByName(QStringLiteral("GLActive"))->SetAsString(QStringLiteral("Y"));
                rows.Post();
            }
            // Post kept the seven rows in the client dataset; this one call sends them together.
            accounts->ApplyUpdates(QStringLiteral("G/L Accounts"));
        }
        {
            auto banks = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
            banks->RunQuery();
            TClientDataSet &rows = *banks->MainQueryDataset();
            rows.Append();
            rows.FieldByName(QStringLiteral("BankNo"))->SetAsInteger(1);
            rows.FieldByName(QStringLiteral("Remarks"))->SetAsString(QStringLiteral("Operating"));
            rows.FieldByName(QStringLiteral("CurrCode"))->SetAsString(QStringLiteral("USD"));
            rows.FieldByName(QStringLiteral("IsActive"))->SetAsString(QStringLiteral("Y"));
            rows.Post();
            banks->ApplyUpdates(QStringLiteral("Bank"));
        }

        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(session.Connection.get());
        dm->RunQuery();
        dm->GLSetupMiscCDS().SetIndexFieldNames(QStringLiteral("SetupNumber"));
        // All fourteen rows exist before anyone has edited the setup. The two spaces in the
        // thirteenth name are part of the expected text.
        QCOMPARE(Rows(dm->GLSetupMiscCDS(), {"SetupNumber", "SetupName"}),
                 QStringLiteral("1/Client Balances,2/Vendor Balances,3/ARC Balances,4/Retained Earnings,"
                                "5/Operating Payable,6/CC Merchant Receivables,7/ARC Adjustments,8/GST Payable,"
                                "9/QST Payable,10/GST Receivable,11/CC Merchant Fee,12/CC Merchant Discount,"
                                "13/Supplier CC  Receivable,14/Inter-Branch Transfer"));
        QCOMPARE(dm->GLSetupByTTCDS().RecordCount(), 11);
        // The bank saved above already has its setup row, with a dash for each account not yet
        // chosen.
        QCOMPARE(Rows(dm->GLSetupByBankCDS(), {"BankNo", "Remarks", "GLNo1", "GLNo2"}), QStringLiteral("1/Operating/-/-"));
        Set(dm->GLSetupMiscCDS(), QStringLiteral("SetupNumber"), 1, QStringLiteral("GL_LinkNo"), 1200);
        Set(dm->GLSetupMiscCDS(), QStringLiteral("SetupNumber"), 2, QStringLiteral("GL_LinkNo"), 2100);
        Set(dm->GLSetupMiscCDS(), QStringLiteral("SetupNumber"), 4, QStringLiteral("GL_LinkNo"), 3900);
        Set(dm->GLSetupByBankCDS(), QStringLiteral("BankNo"), 1, QStringLiteral("GLNo1"), 1010);
        Set(dm->GLSetupByTTCDS(), QStringLiteral("SetupNumber"), 1, QStringLiteral("GLNo1"), 4010);
        Set(dm->GLSetupByTTCDS(), QStringLiteral("SetupNumber"), 1, QStringLiteral("GLNo2"), 5010);
        // Saves the edits of all three datasets in one call.
        dm->ApplyUpdates(QStringLiteral("G/L Setup"));

        // Loads the defaults anew, so the checks below read stored values and not the edits made
        // above.
        dm->RefreshGLSetupCDS();
        // GL_Defaults is indexed by SetupNumber: 1 gives 1200, 2 gives 2100 and 4 gives 3900.
        // Number 3 was left unset and is therefore not compared.
        QCOMPARE(QList<int>({dm->GL_Defaults[1], dm->GL_Defaults[2], dm->GL_Defaults[4]}), QList<int>({1200, 2100, 3900}));
        QCOMPARE(dm->GL_BankDefaults.value(1).GLNo, 1010);
        QVERIFY(dm->GLSetupByTTCDS().Locate(QStringLiteral("SetupNumber"), 1));
        // Only the first row is compared; the other travel types have no accounts yet. GLName1 was
        // never set here: Air Sales comes from the chart through account 4010.
        QCOMPARE(Rows(dm->GLSetupByTTCDS(), {"SetupNumber", "GLNo1", "GLName1", "GLNo2"}).section(QLatin1Char(','), 0, 0),
                 QStringLiteral("1/4010/Air Sales/5010"));
    }

    // A bank account's G/L setup rows come and go with it: a bank made again under the
    // same number starts without the accounts of the one removed.
    void bankTakesItsSetupRows_data() { EngineRows(); }
    // Uses bank number 7, as bank 1 is still there from the test before.
    void bankTakesItsSetupRows()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session = Session(engine);
        auto banks = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        auto setupRows = [&] {
            return Value(engine,
                         QStringLiteral("select count(*) from GLSetup where GLSetupType_LinkNo in (5,6) and SetupNumber=7 "
                                        "and Agency_LinkNo=:A"),
                         {{QStringLiteral("A"), m_agency.at(int(engine))}})
                .toInt();
        };
        // Runs the query again on each call, since the second call follows a delete and must start
        // from the stored rows.
        auto addBank = [&] {
            banks->RunQuery();
            TClientDataSet &rows = *banks->MainQueryDataset();
            rows.Append();
            rows.FieldByName(QStringLiteral("BankNo"))->SetAsInteger(7);
            rows.FieldByName(QStringLiteral("IsActive"))->SetAsString(QStringLiteral("Y"));
            rows.Post();
            banks->ApplyUpdates(QStringLiteral("Bank"));
        };
        addBank();
        QCOMPARE(setupRows(), 2);
        {
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(session.Connection.get());
            dm->RunQuery();
            // Gives the first bank an account, so that a row surviving the delete would be noticed
            // in the last check.
            Set(dm->GLSetupByBankCDS(), QStringLiteral("BankNo"), 7, QStringLiteral("GLNo2"), 1010);
            dm->ApplyUpdates(QStringLiteral("G/L Setup"));
        }
        banks->RunQuery();
        QVERIFY(banks->MainQueryDataset()->Locate(QStringLiteral("BankNo"), 7));
        banks->MainQueryDataset()->Delete();
        banks->ApplyUpdates(QStringLiteral("Bank"));
        QCOMPARE(setupRows(), 0);
        addBank();
        // Counts only rows without an account. Two means that both rows are back and both are
        // empty; had the row with 1010 survived, the count would be 1.
        QCOMPARE(Value(engine,
                       QStringLiteral("select count(*) from GLSetup where GLSetupType_LinkNo in (5,6) and SetupNumber=7 "
                                      "and Agency_LinkNo=:A and GL_LinkNo is null"),
                       {{QStringLiteral("A"), m_agency.at(int(engine))}})
                     .toInt(),
                 2);
    }
};

// Runs without a GUI application, so no display is needed. The moc include must stay after the
// class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(tst_NewAgencyDatabase)
#include "tst_NewAgencyDatabase.moc"
