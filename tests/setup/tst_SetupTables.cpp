/*
 * Drives the setup modules for branches, banks, rates, home/host codes, G/L and ARC branches and
 * user-defined fields against real databases, once per engine. A typical test clears the tables it
 * uses, inserts rows for agency 1 and often a matching row for agency 2, opens a session and
 * creates the module. It then runs the query, edits the client dataset and calls ApplyUpdates, and
 * reads the tables directly to see what was written. Rows of the other agency act as decoys: they
 * must neither show up in results nor change. Only the search for a free branch number works on a
 * dataset in memory, without a database.
 */
#include "SetupFixture.h"

#include "setup/client/TDMLocalARCBranch.h"
#include "setup/client/TDMLocalBank.h"
#include "setup/client/TDMLocalBranch.h"
#include "setup/client/TDMLocalCurrencyConv.h"
#include "setup/client/TDMLocalGLBranch.h"
#include "setup/client/TDMLocalHomeHost.h"
#include "setup/client/TDMLocalUDID.h"
#include "setup/server/TdmServerBank.h"
#include "setup/server/TdmServerBranch.h"
#include "platform/dataset/Params.h"

// The setup-table modules two-tier on each engine: branches with their print
// defaults, banks with check numbers, conversion rates, home/host codes and
// the plain tables; two agencies share each database.
class tst_SetupTables : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The key of the print-defaults row is built from agency and branch, so branch 3 of agency 2
    // gets 2003 and branch 3 of agency 1 gets 1003. This keeps keys apart as long as branch
    // numbers stay below 1000.
    void AddBranch(TSqlEngine e, int Agency, int BranchNo, const QString &Name, int SortNo = 1, bool Defaults = true)
    {
        m_dbs.Exec(e, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, SortNo, IsActive) values "
                                     "(:B, :A, :N, :S, 'Y')"),
                   {{"B", BranchNo}, {"A", Agency}, {"N", Name}, {"S", SortNo}});
        if (Defaults)
            m_dbs.Exec(e, QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) "
                                         "values (:K, :B, :A)"),
                       {{"K", Agency * 1000 + BranchNo}, {"B", BranchNo}, {"A", Agency}});
    }
    // Inserts the bank alone, without a row in Bank_CheckNo. Tests that need a check number must
    // add that row or let the module create it.
    void AddBank(TSqlEngine e, int Agency, int BankNo, const QString &Active)
    {
        m_dbs.Exec(e, QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (:B, :A, :N, :Y)"),
                   {{"B", BankNo}, {"A", Agency}, {"N", QStringLiteral("Bank %1").arg(BankNo)}, {"Y", Active}});
    }
    // Bank 3 of agency 1 with 1000 not yet cleared in a reported pay type, beside payments
    // that do not count (cleared, another pay type, another agency).
    void AddBankWithPayments(TSqlEngine e)
    {
        Clear(e, {"Bank_CheckNo", "Bank", "Payment", "BankRecReportCode"});
        AddBank(e, 1, 3, "Y");
        // Only payments whose type and method are listed here count towards the book balance. The
        // payments below share method 2, so it is their type, 1 or 9, that decides.
        m_dbs.Exec(e, "insert into BankRecReportCode (BankRecReportCodeNo, PayType_LinkNo, PayMethod_LinkNo) "
                      "values (1, 1, 2)");
        const QString pay = QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                                           "PayMethod_LinkNo, Amount, DateCleared) values (:K, :A, 3, :T, 2, :M, :D)");
        // This is the payment that counts. The amounts all differ, so a wrong total tells which
        // payment slipped in: 1500 would mean the cleared one, 1007 the other pay type and 1030
        // the other agency.
        m_dbs.Exec(e, pay, {{"K", 1}, {"A", 1}, {"T", 1}, {"M", 1000}, {"D", QVariant()}});
        m_dbs.Exec(e, pay, {{"K", 2}, {"A", 1}, {"T", 1}, {"M", 500}, {"D", QDateTime(QDate(2026, 1, 5), QTime())}});
        m_dbs.Exec(e, pay, {{"K", 3}, {"A", 1}, {"T", 9}, {"M", 7}, {"D", QVariant()}});
        m_dbs.Exec(e, pay, {{"K", 4}, {"A", 2}, {"T", 1}, {"M", 30}, {"D", QVariant()}});
    }
    // Empties the tables for both agencies, in the order given. Callers name dependent tables such
    // as Bank_CheckNo before Bank. The names go straight into the SQL text, so pass table names
    // only.
    void Clear(TSqlEngine e, const QStringList &Tables)
    {
        for (const QString &t : Tables)
            m_dbs.Exec(e, QStringLiteral("delete from ") + t);
    }
    // Moves the dataset to the first match and tells whether there was one. Callers wrap it in
    // QVERIFY, since an edit or delete after a failed search would hit whatever record is current.
    static bool Locate(TClientDataSet &Ds, const char *Field, int Value)
    {
        return Ds.Locate(QString::fromLatin1(Field), Value);
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("setuptables")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The lowest free number, whatever order the rows are in.
    void newBranchNumber_data()
    {
        // There is no engine column here, because these rows are tried on a dataset in memory. The
        // expected number is the first one missing when counting up from 0.
        QTest::addColumn<QList<int>>("branches");
        QTest::addColumn<int>("expected");
        QTest::newRow("gap in the middle") << QList<int>{4, 0, 2, 1} << 3;
        QTest::newRow("gap after 1") << QList<int>{0, 1, 3} << 2;
        QTest::newRow("no branches") << QList<int>{} << 0;
        QTest::newRow("0 free") << QList<int>{1, 2} << 0;
        QTest::newRow("no gap") << QList<int>{0, 1, 2} << 3;
    }
    void newBranchNumber()
    {
        QFETCH(QList<int>, branches);
        QFETCH(int, expected);
        // The server module serves only to describe the fields, so the dataset has the same
        // columns as a queried one without a connection.
        TdmServerBranch shape;
        TClientDataSet ds;
        shape.CreateFieldDefs(ds.FieldDefs());
        ds.CreateDataSet();
        int sortNo = 0;
        for (int b : branches) {
            ds.Append();
            ds.FieldByName("BranchNo")->SetAsInteger(b);
            // Sort numbers rise by 3 in the order of the list: the branches 4, 0, 2, 1 get 3, 6,
            // 9, 12. The highest sort number thus belongs to the last row and not to the highest
            // branch number.
            ds.FieldByName("SortNo")->SetAsInteger(sortNo += 3);
            ds.Post();
        }
        // The record must be in insert state before the defaults are set, and it is read back
        // unposted. The search for the number must not lose this record while it looks through the
        // others.
        ds.Append();
        TDMLocalBranch::SetNewBranchDefaults(ds);
        QCOMPARE(ds.FieldByName("BranchNo")->AsInteger(), expected);
        // A new branch goes behind the others: after 3, 6, 9, 12 it gets 13. An empty list gives
        // 1.
        QCOMPARE(ds.FieldByName("SortNo")->AsInteger(), branches.isEmpty() ? 1 : sortNo + 1);
    }

    void newBranchSavedWithDefaults_data() { EngineRows(); }
    void newBranchSavedWithDefaults()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"ItinInvDefaults", "Branch"});
        // Numbers 0, 1, 2 and 4 leave 3 free, and the highest sort number, 9, sits on branch 2
        // instead of the last one, so the new branch must get 10.
        for (const auto &[no, sortNo] : QList<std::pair<int, int>>{{0, 5}, {1, 1}, {2, 9}, {4, 2}})
            AddBranch(engine, 1, no, QStringLiteral("B%1").arg(no), sortNo);
        // The decoy uses exactly the number that the new branch will get and a far higher sort
        // number. If the other agency counted, the result would be neither 3 nor 10.
        AddBranch(engine, 2, 3, QStringLiteral("Other agency"), 50);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QCOMPARE(ds.RecordCount(), 4);
        ds.Append();
        dm->SetNewBranchDefaults(ds);
        ds.FieldByName("Name")->SetAsString(QStringLiteral("Harbour"));
        ds.FieldByName("Misc1")->SetAsString(QStringLiteral("M1"));
        ds.Post();
        // One call writes two tables: the branch itself and its print defaults, which the new
        // branch does not have yet. The name passed in turns up in the error text when an update
        // fails.
        dm->ApplyUpdates(QStringLiteral("Branch"));

        // Only Name and Misc1 were typed in. Sort number 10, next number 1 and the flags N and Y
        // come from the defaults set on the new record.
        QCOMPARE(m_dbs.Texts(engine, "select Name || '/' || SortNo || '/' || VoucherInvoiceNextNo || '/' || "
                                     "DefaultPrintInvOnly || DefaultInvIncldSum || '/' || Misc1 from Branch "
                                     "where BranchNo=3 and Agency_LinkNo=1"),
                 QStringLiteral("Harbour/10/1/NY/M1"));
        // The six letters are the flags from InvPrintAirAsLine to DisplayInvZeroBal in the order
        // selected, and the final 11 is language 1 followed by format 1.
        QCOMPARE(m_dbs.Texts(engine, "select InvServiceFeeLabel || '/' || ItinServiceFeeLabel || '/' || ItinFormat || "
                                     "'/' || InvPrintAirAsLine || InvIncludeSumm || TripStmtIncUnappBal || "
                                     "RcptUseGlobalHeader || InvShowClientCurr || DisplayInvZeroBal || '/' || "
                                     "InvLanguage || TripPropFormat from ItinInvDefaults where Branch_LinkNo=3 "
                                     "and Agency_LinkNo=1"),
                 QStringLiteral("Agency Fee/Agency Fee/1/NYYNYN/11"));
        // The remarks are checked on their own because a null joined with || would turn the whole
        // text above into null.
        QVERIFY(m_dbs.Value(engine, "select TripPropRemarks from ItinInvDefaults where Branch_LinkNo=3 and "
                                    "Agency_LinkNo=1").isNull());
        QCOMPARE(m_dbs.Texts(engine, "select Name from Branch where Agency_LinkNo=2"), QStringLiteral("Other agency"));
    }

    // Deleting needs no print-defaults row; changing does.
    void branchWithoutDefaultsRow_data() { EngineRows(); }
    void branchWithoutDefaultsRow()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"ItinInvDefaults", "Branch"});
        AddBranch(engine, 1, 5, QStringLiteral("Five"));
        AddBranch(engine, 1, 6, QStringLiteral("Six"));
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(session.Connection.get());
        dm->RunQuery();
        // The defaults rows vanish only after the module has read the branches, so it holds
        // records whose second row no longer exists when the updates are applied.
        m_dbs.Exec(engine, "delete from ItinInvDefaults");
        TClientDataSet &ds = *dm->MainQueryDataset();
        QVERIFY(Locate(ds, "BranchNo", 5));
        ds.Delete();
        dm->ApplyUpdates(QStringLiteral("Branch"));
        QCOMPARE(m_dbs.Texts(engine, "select BranchNo from Branch order by BranchNo"), QStringLiteral("6"));

        // The dataset stays in use after the first ApplyUpdates, now without branch 5. Branch 6 is
        // located again, as the delete moved the current record.
        QVERIFY(Locate(ds, "BranchNo", 6));
        ds.Edit();
        ds.FieldByName("Name")->SetAsString(QStringLiteral("Changed"));
        ds.Post();
        const QString error = RaisedText([&] { dm->ApplyUpdates(QStringLiteral("Branch")); });
        QVERIFY2(error.contains(QLatin1String("Error Updating Branch")), qPrintable(error));
        // The branch row itself could have been updated, yet the old name is still there: a
        // failure on the defaults row must undo the branch as well, leaving no half-written
        // change.
        QCOMPARE(m_dbs.Texts(engine, "select Name from Branch"), QStringLiteral("Six"));
    }

    // Each linked row gets a record in just one table, so each of the four tables must be enough
    // by itself. A null table name means that no record is inserted at all.
    void linkedRecords_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("agency");
        QTest::addColumn<bool>("linked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " profile only")) << e << "Profile" << 1 << true;
            QTest::newRow(qPrintable(n + " invoice")) << e << "Invoice" << 1 << true;
            QTest::newRow(qPrintable(n + " reservation card")) << e << "ResCard" << 1 << true;
            QTest::newRow(qPrintable(n + " payment")) << e << "Payment" << 1 << true;
            QTest::newRow(qPrintable(n + " other agency's profile")) << e << "Profile" << 2 << false;
            QTest::newRow(qPrintable(n + " nothing")) << e << QString() << 1 << false;
        }
    }
    void linkedRecords()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, table);
        QFETCH(int, agency);
        QFETCH(bool, linked);
        Clear(engine, {"ItinInvDefaults", "Branch", "Profile", "Invoice", "ResCard", "Payment"});
        AddBranch(engine, 1, 8, QStringLiteral("Eight"));
        AddBranch(engine, 1, 9, QStringLiteral("Nine"));
        // The key column differs by table, so it is looked up here. The table and column names are
        // put into the text, while the agency is bound as a value.
        const QMap<QString, QString> keys{{"Profile", "ProfileNo"}, {"Invoice", "InvoiceNo"},
                                          {"ResCard", "ResCardNo"}, {"Payment", "PaymentNo"}};
        if (!table.isEmpty())
            m_dbs.Exec(engine, QStringLiteral("insert into %1 (%2, Agency_LinkNo, Branch_LinkNo) values (1, :A, 8)")
                                   .arg(table, keys.value(table)),
                       {{"A", agency}});
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QVERIFY(Locate(ds, "BranchNo", 8));
        // The column is a marker and not a count or a yes/no flag: 1 where something refers to the
        // branch, null where nothing does. Code that tests it has to ask for null, not for 0.
        QCOMPARE(ds.FieldByName("LinkedRecordsExist")->IsNull(), !linked);
        if (linked)
            QCOMPARE(ds.FieldByName("LinkedRecordsExist")->AsInteger(), 1);
        // Branch 9 is never referred to, so it must stay null even when branch 8 is linked. This
        // catches a check that looks at the agency as a whole instead of the single branch.
        QVERIFY(Locate(ds, "BranchNo", 9));
        QVERIFY(ds.FieldByName("LinkedRecordsExist")->IsNull());
    }

    // Each session reads and writes only its own agency's branch of a number both use.
    void branchesOfTwoAgencies_data() { EngineRows(); }
    void branchesOfTwoAgencies()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"ItinInvDefaults", "Branch"});
        AddBranch(engine, 1, 1, QStringLiteral("One"));
        AddBranch(engine, 2, 1, QStringLiteral("Two"));
        AddBranch(engine, 2, 2, QStringLiteral("Two-two"));
        {
            TSetupSession session(m_dbs(engine), 1);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(session.Connection.get());
            dm->RunQuery();
            TClientDataSet &ds = *dm->MainQueryDataset();
            // With a single record loaded, the dataset already stands on it, so the edit below
            // needs no search.
            QCOMPARE(ds.RecordCount(), 1);
            ds.Edit();
            ds.FieldByName("Name")->SetAsString(QStringLiteral("Uno"));
            // The label is stored in ItinInvDefaults although it is edited on the same record as
            // the name, so this change has to reach both tables, each with the right agency.
            ds.FieldByName("INVSERVICEFEELABEL")->SetAsString(QStringLiteral("Fee"));
            ds.Post();
            dm->ApplyUpdates(QStringLiteral("Branch"));
        }
        QCOMPARE(m_dbs.Texts(engine, "select Name from Branch where BranchNo=1 order by Agency_LinkNo"),
                 QStringLiteral("Uno,Two"));
        // The decoy's label was never filled in; coalesce shows its null as "-" so that the row
        // does not drop out of the comparison.
        QCOMPARE(m_dbs.Texts(engine, "select coalesce(InvServiceFeeLabel, '-') from ItinInvDefaults where "
                                     "Branch_LinkNo=1 order by Agency_LinkNo"),
                 QStringLiteral("Fee,-"));
        {
            TSetupSession session(m_dbs(engine), 2);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(session.Connection.get());
            dm->RunQuery();
            TClientDataSet &ds = *dm->MainQueryDataset();
            QCOMPARE(ds.RecordCount(), 2);
            QVERIFY(Locate(ds, "BranchNo", 1));
            // Agency 2 deletes its own branch 1 while agency 1 has one of the same number. A
            // delete by branch number alone would remove both.
            ds.Delete();
            dm->ApplyUpdates(QStringLiteral("Branch"));
        }
        QCOMPARE(m_dbs.Texts(engine, "select Agency_LinkNo || '/' || BranchNo from Branch order by 1"),
                 QStringLiteral("1/1,2/2"));
        // The defaults row goes with its branch: 2/1 is missing from both tables, and 1/1 and 2/2
        // remain in both.
        QCOMPARE(m_dbs.Texts(engine, "select Agency_LinkNo || '/' || Branch_LinkNo from ItinInvDefaults order by 1"),
                 QStringLiteral("1/1,2/2"));
    }

    // An unknown rate comes back as 0 and raises no error, so callers have to treat 0 as "no
    // rate". The pair is directed: a rate from USD to CAD says nothing about CAD to USD.
    void conversionRate_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " cut, not rounded")) << e << "USD" << "CAD" << 13500.0;
            QTest::newRow(qPrintable(n + " missing pair")) << e << "CAD" << "USD" << 0.0;
            QTest::newRow(qPrintable(n + " other agency's pair")) << e << "USD" << "EUR" << 0.0;
            QTest::newRow(qPrintable(n + " null rate")) << e << "USD" << "MXN" << 0.0;
        }
    }
    void conversionRate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, expected);
        Clear(engine, {"ConvRate"});
        const QString insert = QStringLiteral("insert into ConvRate (ConvRateNo, Agency_LinkNo, FromCurr, ToCurr, "
                                              "RateValue) values (:K, :A, :F, :T, :V)");
        // The fraction is there to tell cutting from rounding: 13500.7 must give 13500, where
        // rounding would give 13501.
        m_dbs.Exec(engine, insert, {{"K", 1}, {"A", 1}, {"F", "USD"}, {"T", "CAD"}, {"V", 13500.7}});
        m_dbs.Exec(engine, insert, {{"K", 2}, {"A", 2}, {"F", "USD"}, {"T", "EUR"}, {"V", 9100.0}});
        // This pair exists but has no value. It must be treated like a missing pair and not fail
        // while the null is read.
        m_dbs.Exec(engine, insert, {{"K", 3}, {"A", 1}, {"F", "USD"}, {"T", "MXN"}, {"V", QVariant()}});
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCurrencyConv>(session.Connection.get());
        QCOMPARE(dm->GetConversionRate(from, to), expected);
    }

    // One reference from either table is enough to block deletion, and a booking of another agency
    // with the same code number does not count.
    void homeHostInUse_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("agency");
        QTest::addColumn<bool>("deletable");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " one booking")) << e << "Booking" << 1 << false;
            QTest::newRow(qPrintable(n + " one invoice")) << e << "Invoice" << 1 << false;
            QTest::newRow(qPrintable(n + " other agency's booking")) << e << "Booking" << 2 << true;
            QTest::newRow(qPrintable(n + " unused")) << e << QString() << 1 << true;
        }
    }
    void homeHostInUse()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(int, agency);
        QFETCH(bool, deletable);
        Clear(engine, {"Booking", "Invoice"});
        // The placeholder is used twice, for the table and for the start of its key column:
        // "Booking" gives BookingNo and "Invoice" gives InvoiceNo.
        if (!user.isEmpty())
            m_dbs.Exec(engine, QStringLiteral("insert into %1 (%1No, Agency_LinkNo, HomeHost_LinkNo) values (1, :A, 7)")
                                   .arg(user),
                       {{"A", agency}});
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHomeHost>(session.Connection.get());
        // True means that the code may be deleted, so the result is the reverse of "in use".
        QCOMPARE(dm->CheckDelete(7), deletable);
    }

    void checkNumbers_data() { EngineRows(); }
    void checkNumbers()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"Bank_CheckNo", "Bank"});
        AddBank(engine, 1, 1, "Y");
        // Agency 2 has a bank 1 too. The new check-number row must go to agency 1 only, which the
        // single stored row 1/501 shows further down.
        AddBank(engine, 2, 1, "Y");
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        // A bank without a check-number row is no error when reading: it gives -1.
        QCOMPARE(dm->GetNewCheckNo(1), -1);
        // A bank without its check-number row gets one.
        dm->UpdateCheckNo(1, 500);
        // Reading returns the stored number as it is and does not count it up. Only UpdateCheckNo
        // moves it, by storing the number it is given.
        QCOMPARE(dm->GetNewCheckNo(1), 500);
        dm->UpdateCheckNo(1, 501);
        QCOMPARE(dm->GetNewCheckNo(1), 501);
        QCOMPARE(m_dbs.Texts(engine, "select Agency_LinkNo || '/' || CheckNo from Bank_CheckNo"), QStringLiteral("1/501"));
        // A missing check-number row is created, but a missing bank is refused. The row count
        // afterwards shows that the refused call left nothing behind.
        const QString error = RaisedText([&] { dm->UpdateCheckNo(9, 100); });
        QVERIFY2(error.contains(QLatin1String("Bank 9 Not Found")), qPrintable(error));
        QCOMPARE(m_dbs.Value(engine, "select count(*) from Bank_CheckNo").toInt(), 1);
    }

    // A saved bank brings its check-number row, a deleted one takes it along.
    void bankKeepsCheckNumberRow_data() { EngineRows(); }
    void bankKeepsCheckNumberRow()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"Bank_CheckNo", "Bank"});
        AddBank(engine, 2, 7, "Y");
        // Agency 2 has a bank of the same number with check number 42. It must survive both the
        // insert and the delete that agency 1 makes below.
        m_dbs.Exec(engine, "insert into Bank_CheckNo (BankNo, Agency_LinkNo, CheckNo) values (7, 2, 42)");
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        // The list starts empty for agency 1, so the number 7 is free there in spite of the other
        // agency's bank.
        QCOMPARE(ds.RecordCount(), 0);
        ds.Append();
        ds.FieldByName("BankNo")->SetAsInteger(7);
        ds.FieldByName("Name")->SetAsString(QStringLiteral("Savings"));
        ds.FieldByName("IsActive")->SetAsString(QStringLiteral("Y"));
        ds.Post();
        dm->ApplyUpdates(QStringLiteral("Bank"));
        // The new row exists but has no number yet; coalesce shows that null as -1, beside the
        // untouched 42.
        QCOMPARE(m_dbs.Texts(engine, "select Agency_LinkNo || '/' || coalesce(CheckNo, -1) from Bank_CheckNo "
                                     "order by Agency_LinkNo"),
                 QStringLiteral("1/-1,2/42"));
        // A row without a number reads the same as no row at all, so the caller sees -1 in both
        // cases.
        QCOMPARE(dm->GetNewCheckNo(7), -1);
        dm->RunQuery();
        QVERIFY(Locate(ds, "BankNo", 7));
        // Bank 7 is deleted and bank 8 added in one go. The active bank 8 is needed here: deleting
        // the only bank would leave an empty list, which ApplyUpdates refuses.
        ds.Delete();
        ds.Append();
        ds.FieldByName("BankNo")->SetAsInteger(8);
        ds.FieldByName("IsActive")->SetAsString(QStringLiteral("Y"));
        ds.Post();
        dm->ApplyUpdates(QStringLiteral("Bank"));
        // The delete took the row of bank 7 along and the insert brought one for bank 8, both
        // within agency 1; 2/7 is still there.
        QCOMPARE(m_dbs.Texts(engine, "select Agency_LinkNo || '/' || BankNo from Bank_CheckNo order by 1"),
                 QStringLiteral("1/8,2/7"));
    }

    // Both ways of ending up without an active bank are tried: switching off the only active one,
    // and removing them all. An empty list counts as having none.
    void noActiveBankRefusedBeforeSending_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("deleteAll");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " all inactive")) << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " empty list")) << e << true;
        }
    }
    void noActiveBankRefusedBeforeSending()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, deleteAll);
        Clear(engine, {"Bank_CheckNo", "Bank"});
        AddBank(engine, 1, 1, "Y");
        // This bank is inactive from the start, so switching off bank 1 is what breaks the rule,
        // although two banks remain in the list.
        AddBank(engine, 1, 2, "N");
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        if (deleteAll) {
            // Deleting moves on to a neighbouring record, so the loop needs no navigation and ends
            // when nothing is left.
            while (!ds.IsEmpty())
                ds.Delete();
        } else {
            QVERIFY(Locate(ds, "BankNo", 1));
            ds.Edit();
            ds.FieldByName("IsActive")->SetAsString(QStringLiteral("N"));
            ds.Post();
        }
        // The whole text is compared, not just a part of it: the message must arrive without the
        // prefix that failed updates carry elsewhere, as the check is made before anything is
        // sent.
        QCOMPARE(RaisedText([&] { dm->ApplyUpdates(QStringLiteral("Bank")); }),
                 QStringLiteral("At Least One Bank Account Must Be Active."));
        QCOMPARE(m_dbs.Texts(engine, "select BankNo || IsActive from Bank order by BankNo"), QStringLiteral("1Y,2N"));
    }

    // Leaving the parameter unset must act like false. The balance is worked out only on request,
    // and null tells "not asked" apart from a balance of 0.
    void bookBalance_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("include");
        QTest::addColumn<QVariant>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " asked")) << e << QVariant(true) << QVariant(qint64(1000));
            QTest::newRow(qPrintable(n + " not asked")) << e << QVariant() << QVariant();
            QTest::newRow(qPrintable(n + " refused")) << e << QVariant(false) << QVariant();
        }
    }
    void bookBalance()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, include);
        QFETCH(QVariant, expected);
        AddBankWithPayments(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        dm->PrepareQuery();
        // An invalid value skips the call, so the parameter keeps the state PrepareQuery gave it.
        // Setting it to false here would make two of the test rows the same.
        if (include.isValid())
            dm->ParamByName(QStringLiteral("IncludeBookBal")).SetAsBoolean(include.toBool());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QCOMPARE(ds.RecordCount(), 1);
        // The marker for payments is filled whether or not the balance was asked for, so the two
        // columns do not depend on each other.
        QCOMPARE(ds.FieldByName("HasPay")->AsInteger(), 1);
        QCOMPARE(ds.FieldByName("BookBalance")->IsNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(ds.FieldByName("BookBalance")->AsLargeInt(), expected.toLongLong());
    }

    // One server module answers request after request (the application server keeps it):
    // the program-wide bank list leaves the book balance out, the Bank Accounts window asks
    // for it; each request gets what it asked for, in either order.
    void bookBalanceAskedPerRequest_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("windowFirst");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " window after the list")) << e << false;
            QTest::newRow(qPrintable(n + " list after the window")) << e << true;
        }
    }
    void bookBalanceAskedPerRequest()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, windowFirst);
        AddBankWithPayments(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        // The test talks to the server module directly, as it needs one instance to answer two
        // requests. The cast to a reference throws if the module has another type, so there is no
        // null to check.
        auto &server = dynamic_cast<TdmServerBank &>(*dm->LocalAppServer());
        // Two passes, with the kind of request swapped in the second: window then list, or list
        // then window.
        for (bool window : {windowFirst, !windowFirst}) {
            TParams &p = server.ParamDefs().Params;
            // Values from the previous pass have to be cleared first. Otherwise IncludeBookBal or
            // excludeCols would carry over, and the second request would mix both.
            server.ParamDefs().ResetValues(true);
            if (window)
                p.ParamByName(QStringLiteral("IncludeBookBal")).SetAsBoolean(true);
            else
                p.ParamByName(QStringLiteral("excludeCols")).SetAsString(QStringLiteral("CheckNo,HasPay,BookBalance"));
            // GetData returns a reference, which cannot be bound inside the try block and used
            // after it, so its address is kept. The catch reports the error text as a test failure
            // and leaves the method.
            TClientDataSet *got = nullptr;
            try {
                got = &server.GetData(&p);
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            TClientDataSet &ds = *got;
            QCOMPARE(ds.RecordCount(), 1);
            // The field can still be looked up by name when its column is excluded; it just holds
            // null. In the second pass this also shows that no balance is left over from the
            // first.
            QCOMPARE(ds.FieldByName("BookBalance")->IsNull(), !window);
            if (window)
                QCOMPARE(ds.FieldByName("BookBalance")->AsLargeInt(), qint64(1000));
        }
    }

    // The same rule as for branches, counting up from 0, but here the server module is asked and
    // the numbers come from the database.
    void firstAvailableBankNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("banks");
        QTest::addColumn<int>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " 0 free")) << e << QList<int>{1, 2} << 0;
            QTest::newRow(qPrintable(n + " gap")) << e << QList<int>{0, 1, 3} << 2;
            QTest::newRow(qPrintable(n + " none")) << e << QList<int>{} << 0;
        }
    }
    void firstAvailableBankNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, banks);
        QFETCH(int, expected);
        Clear(engine, {"Bank_CheckNo", "Bank"});
        for (int b : banks)
            AddBank(engine, 1, b, "Y");
        // The other agency occupies exactly the expected number. For the banks 1 and 2 it holds 0,
        // so a search across agencies would skip to 3 instead of giving 0.
        AddBank(engine, 2, expected, "Y");
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBank>(session.Connection.get());
        QCOMPARE(dynamic_cast<TdmServerBank &>(*dm->LocalAppServer()).FirstAvailBankNo(), expected);
    }

    // The plain tables: select-only columns read, never written; the agency's rows only.
    void glBranchesWithJournalUse_data() { EngineRows(); }
    void glBranchesWithJournalUse()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"GLBranch", "JEDtl"});
        // Number 2 is inserted before number 1, so the order seen below comes from the module and
        // not from the order of the inserts. The second journal line belongs to agency 2 and must
        // not mark branch 1 of agency 1 as used.
        m_dbs.ExecAll(engine, {"insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (2, 1, 'Two')",
                               "insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (1, 1, 'One')",
                               "insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (1, 2, 'Other')",
                               "insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo) values (1, 1, 2)",
                               "insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo) values (2, 2, 1)"});
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLBranch>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QStringList seen;
        // Puts each record into the list as name and journal line number, with "-" for null.
        // "One/-,Two/1" thus checks order, agency and link in a single comparison.
        for (ds.First(); !ds.Eof(); ds.Next())
            seen << ds.FieldByName("Name")->AsString() + QLatin1Char('/')
                        + (ds.FieldByName("JEDetailNo")->IsNull() ? QStringLiteral("-") : ds.FieldByName("JEDetailNo")->AsString());
        QCOMPARE(seen.join(QLatin1Char(',')), QStringLiteral("One/-,Two/1"));
        QVERIFY(Locate(ds, "GLBranchNo", 1));
        ds.Edit();
        ds.FieldByName("Name")->SetAsString(QStringLiteral("Uno"));
        ds.Post();
        // The record being saved also carries JEDetailNo, which is read from the journal and is no
        // column of GLBranch. The update must leave it out, or the statement would fail.
        dm->ApplyUpdates(QStringLiteral("G/L Branch"));
        QCOMPARE(m_dbs.Texts(engine, "select Name from GLBranch where GLBranchNo=1 order by Agency_LinkNo"),
                 QStringLiteral("Uno,Other"));
        // Queried again, the module indexes its new rows as the first time.
        dm->RunQuery();
        // Locating by number and reading the new name shows that the second query brought fresh
        // rows and left the dataset searchable.
        QVERIFY(Locate(*dm->MainQueryDataset(), "GLBranchNo", 1));
        QCOMPARE(dm->MainQueryDataset()->FieldByName("Name")->AsString(), QStringLiteral("Uno"));
    }

    void arcBranchesWithInvoices_data() { EngineRows(); }
    void arcBranchesWithInvoices()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"ARCBranch", "Invoice"});
        // Only 12 has an invoice, so the two branches show both states of HasInvoices: null
        // without one and 1 with one.
        m_dbs.ExecAll(engine, {"insert into ARCBranch (ARCNo, Agency_LinkNo, Name) values (11, 1, 'A')",
                               "insert into ARCBranch (ARCNo, Agency_LinkNo, Name) values (12, 1, 'B')",
                               "insert into Invoice (InvoiceNo, Agency_LinkNo, ARC_LinkNo) values (1, 1, 12)"});
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalARCBranch>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QVERIFY(Locate(ds, "ARCNo", 11));
        QVERIFY(ds.FieldByName("HasInvoices")->IsNull());
        QVERIFY(Locate(ds, "ARCNo", 12));
        QCOMPARE(ds.FieldByName("HasInvoices")->AsInteger(), 1);
        // HasInvoices is left empty in the new record. It is only read through the query, so the
        // insert must work with the number and the name alone.
        ds.Append();
        ds.FieldByName("ARCNo")->SetAsInteger(13);
        ds.FieldByName("Name")->SetAsString(QStringLiteral("C"));
        ds.Post();
        dm->ApplyUpdates(QStringLiteral("ARC Branch"));
        QCOMPARE(m_dbs.Texts(engine, "select ARCNo || Name from ARCBranch where Agency_LinkNo=1 order by ARCNo"),
                 QStringLiteral("11A,12B,13C"));
        // A second query replaces the rows instead of adding to them: the two old branches and the
        // new one make 3.
        dm->RunQuery();
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 3);
    }

    // User-defined fields are only edited: a new row is not written.
    void udidsUpdateOnly_data() { EngineRows(); }
    void udidsUpdateOnly()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine, {"UDIDDesc"});
        m_dbs.Exec(engine, "insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) values (1, 1, 'Cost', 'N')");
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalUDID>(session.Connection.get());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        // A single record is loaded, so the edit applies to it without a search.
        ds.Edit();
        ds.FieldByName("isActive")->SetAsString(QStringLiteral("Y"));
        ds.Post();
        ds.Append();
        ds.FieldByName("UDIDNo")->SetAsInteger(2);
        ds.FieldByName("description")->SetAsString(QStringLiteral("New"));
        ds.Post();
        // One call carries a changed and an added record. The change is written and the addition
        // is passed over without an error, so a caller gets no sign that the new row was not
        // stored.
        dm->ApplyUpdates(QStringLiteral("UDID"));
        QCOMPARE(m_dbs.Texts(engine, "select UDIDNo || Description || IsActive from UDIDDesc"), QStringLiteral("1CostY"));
    }
};

// As the tests use only datasets and databases, they run without a display. Including the moc file
// is needed for the Q_OBJECT class above, since no header declares it.
QTEST_GUILESS_MAIN(tst_SetupTables)
#include "tst_SetupTables.moc"
