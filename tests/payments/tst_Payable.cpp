/*
 * Runs the payable operations through two module classes and checks the outcome in the database
 * itself with SQL. Each data row names an engine and a generation, and WithModule turns the
 * generation into a TDMLocalPayable or a TDMLocalNewPayable and hands it to the test's lambda.
 * Seed comes first in each test, because the tests change rows that later ones count on. Where a
 * refusal is possible, its text is caught with RaisedText and compared, then the tables are read
 * to see what was kept. The expected strings are tied to the numbers and amounts in Seed, so both
 * have to change together.
 */
#include "setup/SetupFixture.h"

#include "database/session/BaseDatabaseDM.h"
#include "payments/client/TDMLocalNewPayable.h"
#include "payments/client/TDMLocalPayable.h"

#include <QDate>

// Operating payables in-process on each engine, through both generations
// of the client module: codes unique within the agency, the void with its
// entry in one transaction, copies, generation from recurring payables,
// marking paid and the invoice-reference check.
class tst_Payable : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Several rows come back as one text joined by commas, as the expected lists such as "501,502"
    // show. Queries for more than one row therefore carry an order by.
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }
    // A null that still has a type: isValid() is true and isNull() is true, unlike a default
    // QVariant, which has no type at all.
    static QVariant Null(QMetaType::Type T) { return QVariant(QMetaType(T)); }

    // Payee 400 and 401 of agency 1, 900 of agency 2; payables:
    //  501 to be paid, code RENT, ref INV-1, payee 400, entry 601 (unposted)
    //  502 paid by payment 77, payee 400, entry 602 (unposted)
    //  503 to be paid, entry 603 posted
    //  504 recurring, entry 604 by branch "N", two lines
    //  505 recurring, entry 605 by branch "Y"
    //  506 recurring, no entry
    //  507 to be paid, entry 607 with a reconciled line
    //  508 to be paid, no entry
    //  509 agency 2, ref INV-1, payee 900
    void Seed(TSqlEngine E)
    {
        // Rows that refer to others go first: payables before entry lines, lines before entries,
        // and payees last. Clearing the tables makes each test independent of what the previous
        // one saved or voided.
        for (const char *t : {"Payable", "JEDtl", "JE", "Profile"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (400, 1, 'Landlord', 'O')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (401, 1, 'Cleaner', 'O')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (900, 2, 'Other', 'O')"),
        });
        struct TPay
        {
            // In the rows below, JE and Payment use 0 for no link, and the insert turns it into
            // null.
            int No, Agency, Status;
            const char *Code;
            int Profile;
            qint64 Amount;
            const char *Ref;
            int JE;
            const char *RecurC, *RecurP;
            int Payment;
        };
        // The code RENT and the reference INV-1 each occur in both agencies, on 501 and 509, which
        // lets the tests tell a check within one agency from a check over the whole table. Empty
        // codes occur several times in agency 1. Entry numbers are the payable number plus 100, a
        // relation generateFromRecurring relies on.
        const TPay rows[] = {{501, 1, 1, "RENT", 400, 110000, "INV-1", 601, "", "", 0},
                             {502, 1, 2, "", 400, 5000, "", 602, "", "", 77},
                             {503, 1, 1, "", 401, 2500, "", 603, "", "", 0},
                             {504, 1, 3, "MONTHLY", 400, 30000, "", 604, "=", "=+10", 0},
                             {505, 1, 3, "", 400, 30000, "", 605, "=", "=+10", 0},
                             {506, 1, 3, "", 401, 7500, "", 0, "=", "=+5", 0},
                             {507, 1, 1, "", 401, 1000, "", 607, "", "", 0},
                             {508, 1, 1, "", 401, 1200, "", 0, "", "", 0},
                             {509, 2, 1, "RENT", 900, 100, "INV-1", 0, "", "", 0}};
        // The dates are the same for all payables, 1 and 15 May 2026, so a copied or generated
        // payable with other dates stands out.
        for (const TPay &r : rows)
            m_dbs.Exec(E,
                       QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, "
                                      "CreationDate, PayableDate, JERecord_LinkNo, Profile_LinkNo, Payment_LinkNo, Amount, "
                                      "Remarks, RecurCreationDate, RecurPayableDate, PayeeName, PayableGroup, InvoiceRef) "
                                      "values (:N, :A, :S, :C, '2026-05-01', '2026-05-15', :J, :P, :PAY, :M, :R, :RC, :RP, "
                                      "'Payee', 'OFFICE', :REF)"),
                       {{"N", r.No}, {"A", r.Agency}, {"S", r.Status}, {"C", QString::fromLatin1(r.Code)},
                        {"J", r.JE ? QVariant(r.JE) : Null(QMetaType::LongLong)}, {"P", r.Profile},
                        {"PAY", r.Payment ? QVariant(r.Payment) : Null(QMetaType::LongLong)}, {"M", r.Amount},
                        {"R", QStringLiteral("Payable %1").arg(r.No)}, {"RC", QString::fromLatin1(r.RecurC)},
                        {"RP", QString::fromLatin1(r.RecurP)}, {"REF", QString::fromLatin1(r.Ref)}});
        struct TJE
        {
            int No;
            const char *Posted, *ByBranch;
        };
        // Only 603 has a post date and only 605 was entered by branch. These two marks decide the
        // refusals in the void and generation tests.
        for (const TJE &j : {TJE{601, nullptr, "N"}, TJE{602, nullptr, "N"}, TJE{603, "2026-05-31", "N"},
                             TJE{604, nullptr, "N"}, TJE{605, nullptr, "Y"}, TJE{607, nullptr, "N"}})
            m_dbs.Exec(E,
                       QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                      "Remarks, PostedByBranch) values (:N, 1, 1, '2026-05-01', :P, :R, :B)"),
                       {{"N", j.No},
                        {"P", j.Posted ? QVariant(QDate::fromString(QString::fromLatin1(j.Posted), Qt::ISODate))
                                       : Null(QMetaType::QDate)},
                        {"R", QStringLiteral("Entry %1").arg(j.No)}, {"B", QString::fromLatin1(j.ByBranch)}});
        struct TLine
        {
            int No, JE, Index, GL;
            // An invalid value means no branch and is stored as a typed null.
            QVariant Branch;
            qint64 Debit, Credit;
            const char *Cleared;
        };
        const QVariant none;
        const TLine lines[] = {{7011, 601, 1, 2100, none, 0, 110000, "N"}, {7012, 601, 2, 6000, 1, 110000, 0, "N"},
                               {7041, 604, 1, 2100, none, 0, 30000, "N"},  {7042, 604, 2, 6000, 2, 30000, 0, "N"},
                               {7051, 605, 1, 2100, 1, 0, 30000, "N"},     {7052, 605, 2, 6000, 1, 30000, 0, "N"},
                               {7071, 607, 1, 2100, none, 0, 1000, "Y"},   {7072, 607, 2, 6000, none, 1000, 0, "N"}};
        for (const TLine &l : lines)
            m_dbs.Exec(E,
                       QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, IndexNo, "
                                      "GL_LinkNo, Branch_LinkNo, DebitAmount, CreditAmount, Cleared) values (:N, :N, 1, "
                                      ":J, :I, :G, :B, :D, :C, :CL)"),
                       {{"N", l.No}, {"J", l.JE}, {"I", l.Index}, {"G", l.GL},
                        {"B", l.Branch.isValid() ? l.Branch : Null(QMetaType::Int)}, {"D", l.Debit}, {"C", l.Credit},
                        {"CL", QString::fromLatin1(l.Cleared)}});
    }

    // The two columns shared by the tests. It has to be called before a test adds columns of its
    // own, since values are streamed into a row in column order and start with engine and
    // generation.
    static void Rows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("firstGeneration");
    }
    // The row name joins engine, generation and case, so a failure shows which of them it belongs
    // to.
    static void AddRow(const QString &Name, TSqlEngine E, bool First)
    {
        QTest::newRow(qPrintable(TestDatabases::EngineName(E) + (First ? QStringLiteral(" first ") : QStringLiteral(" newer ")) + Name))
            << E << First;
    }
    // The default list holds one empty name rather than none, which gives one row for each engine
    // and generation. An empty list would give no rows.
    static void GenerationRows(const QStringList &Names = {QString()})
    {
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true})
                for (const QString &n : Names)
                    AddRow(n, e, first);
    }

    // Runs Work with the module of the row's generation.
    template <class F> void WithModule(TSqlEngine E, bool First, int Agency, F Work)
    {
        // The session is declared before the module created on its connection, so the module is
        // destroyed first.
        TSetupSession s(m_dbs(E), Agency);
        // Work is called with two unrelated static types, so the callers pass lambdas with an auto
        // parameter. Each lambda is compiled for both classes, and a member it uses must exist in
        // both.
        if (First) {
            auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayable>(s.Connection.get());
            Work(*m, *s.Database);
        } else {
            auto m = TDMBaseLocalDatasnap::Create<TDMLocalNewPayable>(s.Connection.get());
            Work(*m, *s.Database);
        }
    }
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }

private slots:
    // The databases are created once for the whole run, and Seed only refills the tables.
    void initTestCase() { m_dbs.Create(QStringLiteral("payable")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void newPayableSavedWithItsEntry_data()
    {
        Rows();
        GenerationRows();
    }
    // Builds payable and entry in the client datasets, saves them together, and then checks the
    // link from both ends: through the entry module and by SQL.
    void newPayableSavedWithItsEntry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        Seed(engine);
        qint64 number = 0;
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            // The number is known before anything is saved. The entry needs it below, and the
            // queries after the lambda use it to find the new row.
            number = m.NewPayable(-2);
            QVERIFY(number > 0);
            TClientDataSet &p = *m.MainQueryDataset();
            F(p, "PayableStatus_LinkNo")->SetAsInteger(1);
            F(p, "Amount")->SetAsLargeInt(4500);
            F(p, "Profile_LinkNo")->SetAsLargeInt(401);
            F(p, "Code")->SetAsString(QStringLiteral("PHONE"));
            F(p, "CreationDate")->SetAsDateTime(QDateTime(QDate(2026, 6, 1), QTime()));
            F(p, "PayableDate")->SetAsDateTime(QDateTime(QDate(2026, 6, 10), QTime()));
            p.Post();
            // This second module shares the connection but only helps to fill in the entry: it
            // writes into the datasets of m, so the entry is saved by m and not by je.
            auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&m.DMAppServerClient());
            const qint64 jeNo = je->InsertJE(m.JECDS(), 1, QDate(2026, 6, 1), QStringLiteral("Phone"), false, 0, number);
            // The lines take the account, then the debit, then the credit as the last two values.
            // 4500 is credited to 2100 and debited to 6100, which the query below shows as
            // 2100:-4500 and 6100:4500.
            je->InsertJEDtl(m.JEDtlCDS(), jeNo, 2100, -1, 0, 4500);
            je->InsertJEDtl(m.JEDtlCDS(), jeNo, 6100, -1, 4500, 0);
            // One call saves the payable, its entry and the lines, as the joins below prove.
            m.ApplyUpdates(QStringLiteral("Payable"));
            // The entry, read by itself, names its payable.
            m.LoadRecord(number, QStringLiteral("RecNo"), false);
            // The entry number is read from the reloaded payable, so this also shows that the link
            // was stored.
            je->LoadJE(F(*m.MainQueryDataset(), "JERecord_LinkNo")->AsLargeInt());
            QCOMPARE(F(*je->MainQueryDataset(), "payableNo")->AsLargeInt(), number);
        });
        QCOMPARE(Texts(engine, QStringLiteral("select P.Code || '/' || cast(P.Amount as varchar(20)) || '/' || "
                                              "J.Remarks from Payable P join JE J on J.JERecordNo=P.JERecord_LinkNo "
                                              "where P.PayableNo=%1").arg(number)),
                 QStringLiteral("PHONE/4500/Phone"));
        // Debit minus credit puts each line into one signed number. coalesce is needed because a
        // null on either side would make the whole difference null.
        QCOMPARE(Texts(engine, QStringLiteral("select cast(JD.GL_LinkNo as varchar(10)) || ':' || "
                                              "cast(coalesce(JD.DebitAmount,0) - coalesce(JD.CreditAmount,0) as varchar(20)) "
                                              "from JEDtl JD join Payable P on P.JERecord_LinkNo=JD.JERecord_LinkNo where "
                                              "P.PayableNo=%1 order by JD.GL_LinkNo").arg(number)),
                 QStringLiteral("2100:-4500,6100:4500"));
    }

    void loadReadsEntryAndLines_data()
    {
        Rows();
        GenerationRows();
    }
    // Loads recurring payable 504 and expects its entry 604 and both lines to arrive in the
    // module's datasets with it.
    void loadReadsEntryAndLines()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        Seed(engine);
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            m.LoadRecord(504, QStringLiteral("RecNo"), false);
            QCOMPARE(F(*m.MainQueryDataset(), "Code")->AsString(), QStringLiteral("MONTHLY"));
            QCOMPARE(F(m.JECDS(), "JERecordNo")->AsLargeInt(), qint64(604));
            QStringList lines;
            for (m.JEDtlCDS().First(); !m.JEDtlCDS().Eof(); m.JEDtlCDS().Next())
                lines << F(m.JEDtlCDS(), "GL_LinkNo")->AsString();
            // The lines have to come in index order: 2100 has index 1 and 6000 has index 2.
            QCOMPARE(lines.join(QLatin1Char(',')), QStringLiteral("2100,6000"));
            // Another agency's payable is not there for this one.
            m.LoadRecord(509, QStringLiteral("RecNo"), false);
            QVERIFY(m.MainQueryDataset()->IsEmpty());
        });
    }

    void usedCodeRefused_data()
    {
        Rows();
        // A payable of -1 means that a new one is inserted, while a positive number is loaded and
        // modified. An empty expected text means that the save must succeed.
        QTest::addColumn<qint64>("payable");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (first ? QStringLiteral(" first ") : QStringLiteral(" newer "));
                // RENT is held by 501 of the same agency.
                QTest::newRow(qPrintable(n + "insert with a used code"))
                    << e << first << qint64(-1) << QStringLiteral("RENT") << QStringLiteral("Duplicate Payable Code");
                QTest::newRow(qPrintable(n + "modify to a used code"))
                    << e << first << qint64(503) << QStringLiteral("MONTHLY") << QStringLiteral("Duplicate Payable Code");
                // The check must leave out the record being saved, or no payable could be saved
                // again with its code unchanged.
                QTest::newRow(qPrintable(n + "a payable keeps its own code"))
                    << e << first << qint64(501) << QStringLiteral("RENT") << QString();
                // Seed already has several payables of agency 1 with an empty code, so uniqueness
                // must apply to non-empty codes only.
                QTest::newRow(qPrintable(n + "empty codes coexist")) << e << first << qint64(-1) << QString() << QString();
                // RENT2 is given to payable 509 of agency 2 by the test itself before the save.
                QTest::newRow(qPrintable(n + "another agency's code is free"))
                    << e << first << qint64(508) << QStringLiteral("RENT2") << QString();
                // ELEVENCHARS has 11 characters, one more than the limit, and RENT-JUNE-2026 below
                // has 14.
                QTest::newRow(qPrintable(n + "insert with a code over ten characters"))
                    << e << first << qint64(-1) << QStringLiteral("ELEVENCHARS") << QStringLiteral("Value too long for field Code (at most 10 characters)");
                QTest::newRow(qPrintable(n + "modify to a code over ten characters"))
                    << e << first << qint64(503) << QStringLiteral("RENT-JUNE-2026") << QStringLiteral("Value too long for field Code (at most 10 characters)");
            }
    }
    void usedCodeRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        QFETCH(qint64, payable);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        Seed(engine);
        m_dbs.Exec(engine, QStringLiteral("update Payable set Code='RENT2' where PayableNo=509"));
        // The numbers and codes of both agencies, taken after the update above, so that this
        // preparation does not count as a change.
        const QString before = Texts(engine, QStringLiteral("select PayableNo || ':' || coalesce(Code, '') from Payable order by PayableNo"));
        QString raised;
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            TClientDataSet &p = *m.MainQueryDataset();
            // A new payable needs status, amount and payee as well. An existing one gets another
            // remark, so the save has a change to write even when the code stays the same, as with
            // 501 and RENT.
            if (payable < 0) {
                m.NewPayable(-1);
                F(p, "PayableStatus_LinkNo")->SetAsInteger(1);
                F(p, "Amount")->SetAsLargeInt(100);
                F(p, "Profile_LinkNo")->SetAsLargeInt(401);
            } else {
                m.LoadRecord(payable, QStringLiteral("RecNo"), false);
                p.Edit();
                F(p, "Remarks")->SetAsString(QStringLiteral("changed"));
            }
            F(p, "Code")->SetAsString(code);
            p.Post();
            // Only the save is wrapped, so the refusal is expected from ApplyUpdates and not from
            // setting the field or posting the record.
            raised = RaisedText([&] { m.ApplyUpdates(QStringLiteral("Payable")); });
        });
        // The provider's client names the form the save came from.
        QCOMPARE(raised, firstGeneration && !expected.isEmpty() ? QStringLiteral("Error Saving Payable: ") + expected
                                                                : expected);
        // After a refusal the list must equal the earlier one, which shows that nothing was saved
        // in part. After a success an insert must have changed it. A modified payable is exempt
        // from that, because 501 keeps its code and gives the same list as before.
        const QString after = Texts(engine, QStringLiteral("select PayableNo || ':' || coalesce(Code, '') from Payable order by PayableNo"));
        if (!expected.isEmpty())
            QCOMPARE(after, before);
        else
            QVERIFY(after != before || payable > 0);
    }

    void voidWithItsEntry_data()
    {
        Rows();
        QTest::addColumn<qint64>("payable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("payablesLeft");
        QTest::addColumn<QString>("entriesLeft");
        // The payables are listed for agency 1 only, so 509 is not among them. The entries are
        // listed without an agency filter.
        const QString all = QStringLiteral("501,502,503,504,505,506,507,508");
        const QString entries = QStringLiteral("601,602,603,604,605,607");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (first ? QStringLiteral(" first ") : QStringLiteral(" newer "));
                // Both 501 and 601 must be gone, and nothing else.
                QTest::newRow(qPrintable(n + "unposted entry goes with it"))
                    << e << first << qint64(501) << QString() << QStringLiteral("502,503,504,505,506,507,508")
                    << QStringLiteral("602,603,604,605,607");
                // Entry 603 has a post date, which blocks the void for the payable as well as for
                // the entry.
                QTest::newRow(qPrintable(n + "posted entry keeps both"))
                    << e << first << qint64(503) << QStringLiteral("Payable JE Has Been Posted -- Cannot Void.") << all
                    << entries;
                // Entry 602 is unposted and would not stand in the way, so the refusal has to come
                // from the paid status alone.
                QTest::newRow(qPrintable(n + "paid payable refused by the server"))
                    << e << first << qint64(502) << QStringLiteral("Cannot Void A Paid Payable.") << all << entries;
                QTest::newRow(qPrintable(n + "reconciled entry line keeps the payable"))
                    << e << first << qint64(507)
                    << QStringLiteral("One or more detail lines have been reconciled.  Journal Entry cannot be voided.")
                    << all << entries;
                QTest::newRow(qPrintable(n + "no entry: only the payable"))
                    << e << first << qint64(508) << QString() << QStringLiteral("501,502,503,504,505,506,507") << entries;
            }
    }
    void voidWithItsEntry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        QFETCH(qint64, payable);
        QFETCH(QString, expected);
        QFETCH(QString, payablesLeft);
        QFETCH(QString, entriesLeft);
        Seed(engine);
        QString raised;
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            // The text stays empty when nothing is raised, and so matches the empty expected text
            // of the rows that succeed.
            raised = RaisedText([&] { m.DeleteRecord(payable); });
        });
        QCOMPARE(raised, expected);
        // Both tables are read after each attempt, because a correct message does not show that
        // the deletion was undone.
        QCOMPARE(Texts(engine, QStringLiteral("select PayableNo from Payable where Agency_LinkNo=1 order by PayableNo")),
                 payablesLeft);
        QCOMPARE(Texts(engine, QStringLiteral("select JERecordNo from JE order by JERecordNo")), entriesLeft);
    }

    void copyTakesValuesDatedToday_data()
    {
        Rows();
        QTest::addColumn<qint64>("source");
        QTest::addColumn<int>("status");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (first ? QStringLiteral(" first ") : QStringLiteral(" newer "));
                // Status 2 becomes 1, since a copy has no payment of its own. The statuses 1 and 3
                // are carried over.
                QTest::newRow(qPrintable(n + "paid copies as to be paid")) << e << first << qint64(502) << 1;
                QTest::newRow(qPrintable(n + "recurring stays recurring")) << e << first << qint64(504) << 3;
                QTest::newRow(qPrintable(n + "to be paid stays to be paid")) << e << first << qint64(501) << 1;
            }
    }
    // Copies into a new payable, changes its code if it got one, and saves it. Sources 501 and 504
    // still hold RENT and MONTHLY, so a copy saved with the same code would be refused as a
    // duplicate. 502 has no code, and its copy may stay without one.
    void copyTakesValuesDatedToday()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        QFETCH(qint64, source);
        QFETCH(int, status);
        Seed(engine);
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            // CopyPayable takes only the source, so the new record must already be the current one
            // when it is called.
            const qint64 number = m.NewPayable(-2);
            m.CopyPayable(source);
            TClientDataSet &p = *m.MainQueryDataset();
            QCOMPARE(F(p, "PayableStatus_LinkNo")->AsInteger(), status);
            // The seeded dates are in May 2026, so today's date shows that the copy did not take
            // them over.
            QCOMPARE(F(p, "CreationDate")->AsDateTime().date(), QDate::currentDate());
            QCOMPARE(F(p, "PayableDate")->AsDateTime().date(), QDate::currentDate());
            QCOMPARE(F(p, "Remarks")->AsString(), QStringLiteral("Payable %1").arg(source));
            QCOMPARE(F(p, "PayableGroup")->AsString(), QStringLiteral("OFFICE"));
            // Never copied: the payment, the entry, the payee name and the reference.
            QVERIFY(F(p, "Payment_LinkNo")->IsNull());
            QVERIFY(F(p, "JERecord_LinkNo")->IsNull());
            QVERIFY(F(p, "InvoiceRef")->AsString().isEmpty());
            QVERIFY(F(p, "PayeeName")->AsString().isEmpty());
            // A copied code must be changed before saving.
            if (!F(p, "Code")->AsString().isEmpty())
                F(p, "Code")->SetAsString(QStringLiteral("COPY"));
            p.Post();
            m.ApplyUpdates(QStringLiteral("Payable"));
            // Compares status and amount as stored, with the amount read from the source row. For
            // source 502 the text is "1/5000".
            QCOMPARE(Texts(engine, QStringLiteral("select PayableStatus_LinkNo || '/' || Amount from Payable where PayableNo=%1")
                                       .arg(number)),
                     QStringLiteral("%1/%2").arg(status).arg(Texts(engine, QStringLiteral("select Amount from Payable where PayableNo=%1").arg(source))));
        });
    }

    void generateFromRecurring_data()
    {
        Rows();
        QTest::addColumn<qint64>("source");
        // The value is used both as the database setting and as the argument of the call. The rows
        // use 1 for a single balance sheet and 3 for multiple ones.
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("lines");
        // The messages are compared character by character, including the two spaces after the
        // entry number.
        const QString notMulti = QStringLiteral(
            "Recurring Journal Entry # 604  was not entered as a multi-balance sheet Journal Entry and your current settings "
            "indicate that your system is set up for multiple balance sheets.  The entry will need to be voided and "
            "re-created before continuing.");
        const QString multi = QStringLiteral(
            "Recurring Journal Entry # 605  was entered as a multi-balance sheet Journal Entry and your current settings "
            "indicate that your system is set up for single balance sheet.  The entry will need to be voided and "
            "re-created before continuing.");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (first ? QStringLiteral(" first ") : QStringLiteral(" newer "));
                QTest::newRow(qPrintable(n + "entry copied line by line"))
                    << e << first << qint64(504) << 1 << QString() << QStringLiteral("2100::-30000,6000:2:30000");
                // Entry 604 was not entered by branch, so it does not fit a setting of 3. The same
                // payable succeeds with 1 in the row above.
                QTest::newRow(qPrintable(n + "single-sheet entry with multiple sheets"))
                    << e << first << qint64(504) << 3 << notMulti << QString();
                // The opposite case: entry 605 was entered by branch and is refused with a setting
                // of 1.
                QTest::newRow(qPrintable(n + "multi-sheet entry with a single sheet"))
                    << e << first << qint64(505) << 1 << multi << QString();
                // Payable 506 has no entry to compare with the setting, so a value of 3 must not
                // stop it. The empty lines text means that no entry is expected for the new
                // payable either.
                QTest::newRow(qPrintable(n + "no entry ignores the setting"))
                    << e << first << qint64(506) << 3 << QString() << QString();
            }
    }
    void generateFromRecurring()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        QFETCH(qint64, source);
        QFETCH(int, allowBranch);
        QFETCH(QString, expected);
        QFETCH(QString, lines);
        Seed(engine);
        // Kept as a comma-separated list, because it becomes part of a query further down.
        const QString before = Texts(engine, QStringLiteral("select PayableNo from Payable order by PayableNo"));
        QString raised;
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &db) {
            // Set before the call, so that the module's database and the argument agree on the
            // setting.
            db.SetAllowBranch(allowBranch);
            raised = RaisedText([&] {
                m.GenerateRecurringPayable(source, QDateTime(QDate(2026, 7, 1), QTime()),
                                           QDateTime(QDate(2026, 7, 11), QTime()), allowBranch);
            });
        });
        QCOMPARE(raised, expected);
        // The condition picks out whatever payable was added, without knowing its number. With the
        // seeded rows it reads "PayableNo not in (501,502,...,509)".
        const QString made = QStringLiteral("PayableNo not in (%1)").arg(before);
        if (!expected.isEmpty()) {
            // A refused entry must not leave a payable behind, so the list has to be unchanged.
            QCOMPARE(Texts(engine, QStringLiteral("select PayableNo from Payable order by PayableNo")), before);
            return;
        }
        // For source 504 the text is "1/30000/400/Payable 504/OFFICE//". The new payable is to be
        // paid although its source is recurring, and the two empty parts at the end show that
        // neither the code nor the recurrence rule was copied.
        QCOMPARE(Texts(engine, QStringLiteral("select PayableStatus_LinkNo || '/' || Amount || '/' || Profile_LinkNo || '/' "
                                              "|| Remarks || '/' || PayableGroup || '/' || coalesce(Code, '') || '/' || "
                                              "coalesce(RecurPayableDate, '') from Payable where %1").arg(made)),
                 QStringLiteral("1/%1/%2/Payable %3/OFFICE//")
                     .arg(Texts(engine, QStringLiteral("select Amount from Payable where PayableNo=%1").arg(source)),
                          Texts(engine, QStringLiteral("select Profile_LinkNo from Payable where PayableNo=%1").arg(source)))
                     .arg(source));
        // Only the first ten characters count, so a time after the date does not matter. The date
        // must be the one passed to the call, not the source's 1 May.
        QCOMPARE(Texts(engine, QStringLiteral("select CreationDate from Payable where %1").arg(made)).left(10),
                 QStringLiteral("2026-07-01"));
        // The condition starts with the column name, so "P.%1" becomes "P.PayableNo not in (...)".
        // For 506 the join finds nothing and the result is empty.
        QCOMPARE(Texts(engine, QStringLiteral("select cast(JD.GL_LinkNo as varchar(10)) || ':' || "
                                              "coalesce(cast(JD.Branch_LinkNo as varchar(10)), '') || ':' || "
                                              "cast(coalesce(JD.DebitAmount,0) - coalesce(JD.CreditAmount,0) as varchar(20)) "
                                              "from JEDtl JD join Payable P on P.JERecord_LinkNo=JD.JERecord_LinkNo where "
                                              "P.%1 order by JD.GL_LinkNo").arg(made)),
                 lines);
        // Skipped for 506, which has no entry. For 504 the new entry has the remark of entry 604,
        // the source number plus 100, and the creation date passed to the call.
        if (!lines.isEmpty())
            QCOMPARE(Texts(engine, QStringLiteral("select J.Remarks || '/' || J.CreationDate from JE J join Payable P on "
                                                  "P.JERecord_LinkNo=J.JERecordNo where P.%1").arg(made)).left(21),
                     QStringLiteral("Entry %1/2026-07-01").arg(source + 100));
    }

    void markedPaid_data()
    {
        Rows();
        GenerationRows();
    }
    // Marks payable 501 as paid by payment 88 without loading it first. The expected "2/88/601"
    // shows the new status, the payment number and an entry link that has not changed.
    void markedPaid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        Seed(engine);
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            m.UpdatePayableStatus(501, 88);
        });
        QCOMPARE(Texts(engine, QStringLiteral("select PayableStatus_LinkNo || '/' || Payment_LinkNo || '/' || "
                                              "JERecord_LinkNo from Payable where PayableNo=501")),
                 QStringLiteral("2/88/601"));
    }

    void duplicateInvoiceReference_data()
    {
        Rows();
        QTest::addColumn<QString>("ref");
        QTest::addColumn<qint64>("profile");
        // The payable being edited, left out of the search. A value of -1 matches no record and so
        // stands for a new payable.
        QTest::addColumn<qint64>("payable");
        QTest::addColumn<bool>("expected");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (first ? QStringLiteral(" first ") : QStringLiteral(" newer "));
                // Payable 501 has this reference and payee 400, so a new payable with both is a
                // duplicate.
                QTest::newRow(qPrintable(n + "another payable of the payee")) << e << first << QStringLiteral("INV-1")
                                                                              << qint64(400) << qint64(-1) << true;
                // The same reference and payee, but asked for 501 itself, which must not count as
                // its own duplicate.
                QTest::newRow(qPrintable(n + "the payable itself")) << e << first << QStringLiteral("INV-1")
                                                                    << qint64(400) << qint64(501) << false;
                // The reference is compared for one payee only: two payees may use the same
                // number.
                QTest::newRow(qPrintable(n + "another payee")) << e << first << QStringLiteral("INV-1") << qint64(401)
                                                               << qint64(-1) << false;
                // Payable 502 has payee 400 and an empty reference, so a plain comparison of texts
                // would find it.
                QTest::newRow(qPrintable(n + "empty reference is no duplicate"))
                    << e << first << QString() << qint64(400) << qint64(503) << false;
            }
    }
    void duplicateInvoiceReference()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        QFETCH(QString, ref);
        QFETCH(qint64, profile);
        QFETCH(qint64, payable);
        QFETCH(bool, expected);
        Seed(engine);
        // Payables with an empty reference would match an empty text.
        m_dbs.Exec(engine, QStringLiteral("update Payable set InvoiceRef='' where PayableNo<>501 and PayableNo<>509"));
        WithModule(engine, firstGeneration, 1, [&](auto &m, TBaseDatabaseDataModule &) {
            // A plain true or false is expected, so there is no text to catch here as in the tests
            // of refused saves.
            QCOMPARE(m.CheckDupeInvoiceRef(ref, profile, payable), expected);
        });
        // Agency 2 sees only its own payable 509.
        WithModule(engine, firstGeneration, 2, [&](auto &m, TBaseDatabaseDataModule &) {
            // Payable 501 matches both values but belongs to agency 1, so a true here would mean
            // that the search crossed agencies. Payable 509 has the reference too, but its payee
            // is 900.
            QCOMPARE(m.CheckDupeInvoiceRef(QStringLiteral("INV-1"), 400, -1), false);
        });
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_Payable)
#include "tst_Payable.moc"
