/*
 * Feeds short bank statements to a statement reader and checks the rows, matches and amounts it
 * produces. A statement goes through a fixed sequence: ReadText or ReadFile splits it into raw
 * cells, BuildStatement turns the cells into typed columns by a list of roles, and Match compares
 * those rows with the payments a reconciliation query returned. Only the matching test needs a
 * database and rewrites its payments for each case; the others work on the reader alone. Date
 * parsing relies on the format that initTestCase sets for the whole process.
 */
#include "../setup/NewSetupData.h"
#include "../setup/SetupFixture.h"

#include "foundation/text/FormatSettings.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TBankStatementFile.h"
#include "reconciliation/client/TDMLocalBankRec.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace NewSetupData;

namespace
{
// Runs Work and returns the message of the Exception it raised, or an empty string if it raised
// none. Exceptions of other types pass through to the caller.
template <class F> QString Raised(F Work)
{
    try {
        Work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// The position is the file's column and the value is the role of that column: 1 date, 2 amount, 3
// check number, 4 remarks, 0 not used. The fourth cell of a line is therefore read as the check
// number.
const TBankStatementFile::TRoles kWellsFargo{1, 2, 0, 3, 4, 0};

// One statement row as text: payment, matched, error.
QStringList Outcome(TBankStatementFile &File)
{
    QStringList out;
    TClientDataSet &rows = File.StatementRows();
    // The final trim removes the blank that an empty error would leave, so a clean match reads
    // "301 1" and a row without a payment "0 0".
    for (rows.First(); !rows.Eof(); rows.Next())
        out << QStringLiteral("%1 %2 %3")
                   .arg(rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                   .arg(rows.FieldByName(QStringLiteral("Matched"))->AsInteger())
                   .arg(rows.FieldByName(QStringLiteral("Error"))->AsString())
                   .trimmed();
    return out;
}
} // namespace

// Reading a bank statement file and matching its lines against the payments
// a bank reconciliation lists, on each engine.
class tst_BankStatementFile : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The functions reach the databases through this object, so the pair is good only while the
    // test object lives and m_dbs is open.
    TDb Db(TSqlEngine e)
    {
        return {[this, e](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                [this, e](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(e, Sql, P); }};
    }

    // Bank 1's payments in March, each with its own check number unless set
    // (the database allows a check number once per bank).
    static void WriteRows(const TDb &Db)
    {
        Clear(Db, {QStringLiteral("PAYMENT"), QStringLiteral("Bank")});
        AddBankRecCodes(Db);
        AddBank(Db, 1, 0);
        // Amounts are in cents, so 10000 here answers to 100.00 in a statement line. 305 and 306
        // share both amount and date on purpose, while 308 and 309 share only the date.
        AddPayment(Db, 301, 1, 1, 10000, Day(3, 10), {});
        AddPayment(Db, 302, 1, 2, -2500, Day(3, 11), {});
        AddPayment(Db, 303, 1, 1, 4200, Day(3, 12), {});
        AddPayment(Db, 304, 1, 1, 7700, Day(3, 15), {});
        AddPayment(Db, 305, 1, 1, 1234, Day(3, 20), {});
        AddPayment(Db, 306, 1, 1, 1234, Day(3, 20), {});
        AddPayment(Db, 307, 1, 1, 990, Day(3, 22), {});
        AddPayment(Db, 308, 1, 1, 500, Day(3, 25), {});
        AddPayment(Db, 309, 1, 1, 600, Day(3, 25), {});
        // Fixed numbers for the two payments that the statement lines name by check.
        Db.Exec(QStringLiteral("update PAYMENT set CheckNo=5001 where PaymentNo=301"));
        Db.Exec(QStringLiteral("update PAYMENT set CheckNo=5002 where PaymentNo=302"));
        // Deposits without a check number match no check number, not even 0.
        Db.Exec(QStringLiteral("update PAYMENT set CheckNo=null where PaymentNo in (303, 305)"));
    }

private slots:
    void initTestCase()
    {
        // The user's date and number settings of a US workstation.
        TFormatSettings us;
        // Lets 3/10/2026 be read as March 10 whatever the locale of the machine running the test.
        us.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("bankstmt"));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void matching_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("checkColumn");
        QTest::addColumn<QString>("outcome");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Check 5001 leads to payment 301 and 100.00 equals its 10000 cents, giving state 1.
            QTest::newRow(n + " check, same amount") << e << QByteArray("3/10/2026,100.00,*,5001,DEP") << true << "301 1";
            // Check 5002 finds payment 302, but -30.00 is not its -25.00, so the row keeps the
            // payment number with state 2 and an error.
            QTest::newRow(n + " check, other amount")
                << e << QByteArray("3/11/2026,-30.00,*,5002,CHK") << true << "302 2 Amount Is Different";
            // Without a check number, amount and date decide: the line is dated March 11 and
            // payment 303 March 12, which is still accepted.
            QTest::newRow(n + " empty check cell, paid the day after")
                << e << QByteArray("3/11/2026,42.00,*,,X") << true << "303 1";
            // Payment 304 is dated March 15. A line of March 13 is two days early and the next
            // case's line of March 16 is one day late, so neither matches; the payment may be
            // dated on the line's day or the day after.
            QTest::newRow(n + " paid two days after") << e << QByteArray("3/13/2026,77.00,*,,X") << true << "0 0";
            QTest::newRow(n + " paid the day before") << e << QByteArray("3/16/2026,77.00,*,,X") << true << "0 0";
            QTest::newRow(n + " paid the same day") << e << QByteArray("3/22/2026,\"9.90\",*,,X") << true << "307 1";
            // Both 305 and 306 fit, and an ambiguous line is left unmatched rather than given to
            // one of them.
            QTest::newRow(n + " two equal amounts that day")
                << e << QByteArray("3/20/2026,12.34,*,,X") << true << "0 0";
            // No payment has check 9999, so the search falls back to amount and date; 6.00 picks
            // 309 over 308, which is 5.00 on the same day.
            QTest::newRow(n + " unknown check number, amount decides")
                << e << QByteArray("3/25/2026,6.00,*,9999,X") << true << "309 1";
            // The cell holds 5002, which would lead to payment 302 if it were read. With the
            // column's role switched off, 100.00 on March 10 finds 301 instead.
            QTest::newRow(n + " no check column: by amount and date")
                << e << QByteArray("3/10/2026,100.00,*,5002,DEP") << false << "301 1";
        }
    }
    void matching()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, line);
        QFETCH(bool, checkColumn);
        QFETCH(QString, outcome);
        WriteRows(Db(engine));
        // Declared before the data module, which uses its connection, so that the module is
        // destroyed first.
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBankRec>(s.Connection.get());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // The cleared-date range covers March; the payments written above have no cleared date and
        // are the candidates for Match.
        p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
        p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
        p.ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(Day(3, 31));
        p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
        dm->RunQuery();

        TBankStatementFile file;
        file.ReadText(line + "\r\n");
        // A copy, so that switching off the check column for one case does not affect the shared
        // roles.
        TBankStatementFile::TRoles roles = kWellsFargo;
        if (!checkColumn)
            roles[3] = TBankStatementFile::roUnknown;
        file.BuildStatement(roles);
        file.Match(*dm->MainQueryDataset());
        QCOMPARE(Outcome(file), QStringList{outcome});
        // Only a match without an error is cleared at the finish.
        const QList<qint64> cleared = outcome.endsWith(QLatin1String(" 1"))
                                          ? QList<qint64>{outcome.section(QLatin1Char(' '), 0, 0).toLongLong()}
                                          : QList<qint64>{};
        // "301 1" expects the list to hold 301; "302 2 Amount Is Different" and "0 0" both expect
        // an empty list.
        QCOMPARE(file.MatchedPayments(), cleared);
    }

    void presets()
    {
        TBankStatementFile::TRoles roles{};
        // Type 0, plain delimited text, has no preset, so its columns must be assigned by hand;
        // type 1 fills in the roles. The numbers are positions in FileTypeNames.
        QVERIFY(!TBankStatementFile::Preset(0, roles));
        QVERIFY(TBankStatementFile::Preset(1, roles));
        QStringList names;
        for (int r : roles)
            names << TBankStatementFile::RoleNames().at(r);
        QCOMPARE(names, (QStringList{"Date", "Amount", "Unknown/Not Used", "Check Number", "Remarks",
                                     "Unknown/Not Used"}));
        QCOMPARE(TBankStatementFile::FileTypeNames(), (QStringList{"Delimited Text", "Wells Fargo CSV"}));
    }

    void reading()
    {
        TBankStatementFile file;
        // The quoted comma stays inside its cell, and the blank third line counts as a row, while
        // the line break that ends the text does not start a fourth.
        file.ReadText("a,\"b,c\",3,4,5,6,7,8\nabcdefghijklmnopqrstuvwxyz\n\n");
        TClientDataSet &rows = file.FileRows();
        QCOMPARE(rows.RecordCount(), 3);
        rows.First();
        QCOMPARE(rows.FieldByName(QStringLiteral("Field2"))->AsString(), QStringLiteral("b,c"));
        QCOMPARE(rows.FieldByName(QStringLiteral("Field6"))->AsString(), QStringLiteral("6"));
        // The line has eight cells, but those after the sixth are not kept.
        QVERIFY(rows.FieldByName(QStringLiteral("Field7"))->IsNull());
        rows.Next();
        // A cell is cut to 20 characters, so the alphabet ends at t.
        QCOMPARE(rows.FieldByName(QStringLiteral("Field1"))->AsString(), QStringLiteral("abcdefghijklmnopqrst"));

        QCOMPARE(Raised([&] { file.ReadFile(QString()); }), QStringLiteral("Filename Must Be Specified"));
        QTemporaryDir dir;
        // Only checks that some message is raised, without fixing its wording.
        QVERIFY(!Raised([&] { file.ReadFile(dir.filePath(QStringLiteral("missing.csv"))); }).isEmpty());
        QFile csv(dir.filePath(QStringLiteral("stmt.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("\"3/1/2026\",\"-1,234.5\",\"*\",\"\",\"WITHDRAWAL\"\n");
        // Closing writes out the buffered text before the reader opens the file by name.
        csv.close();
        // The same object is used again, and the row checked below comes from this file, so the
        // earlier rows have been replaced.
        file.ReadFile(csv.fileName());
        file.BuildStatement(kWellsFargo);
        TClientDataSet &st = file.StatementRows();
        QCOMPARE(st.FieldByName(QStringLiteral("Date"))->AsDateTime(), Day(3, 1));
        // The single decimal counts as tens of cents: -1,234.5 becomes -123450.
        QCOMPARE(st.FieldByName(QStringLiteral("Amount"))->AsLargeInt(), qint64(-123450));
        // An empty check cell is read as 0, not as an error.
        QCOMPARE(st.FieldByName(QStringLiteral("CheckNo"))->AsInteger(), 0);
        QCOMPARE(st.FieldByName(QStringLiteral("Remarks"))->AsString(), QStringLiteral("WITHDRAWAL"));
    }

    void badCells_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        // 31 cannot be a month in the month-first format.
        QTest::newRow("date") << QByteArray("31/31/2026,1.00,,1,") << QStringLiteral("'31/31/2026' is not a valid date");
        // The value is beyond the 32-bit limit of 2147483647 and is reported instead of being
        // wrapped or cut.
        QTest::newRow("check number") << QByteArray("3/1/2026,1.00,,99999999999,")
                                      << QStringLiteral("Invalid Integer Format: 99999999999");
    }
    void badCells()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        TBankStatementFile file;
        file.ReadText(line);
        // Bad cells are found when the statement is built; ReadText above must accept them, as it
        // runs outside Raised.
        QCOMPARE(Raised([&] { file.BuildStatement(kWellsFargo); }), error);
    }

    // Whole cents exactly, never through floating point.
    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "12" << qint64(1200);
        QTest::newRow("one decimal") << "0.1" << qint64(10);
        QTest::newRow("grouped") << "1,234.56" << qint64(123456);
        QTest::newRow("trailing minus") << "19.99-" << qint64(-1999);
        QTest::newRow("inexact in binary") << "1234567.29" << qint64(123456729);
        // With the next case this shows that halves round away from zero: 12.5 cents become 13,
        // and -12.5 become -13.
        QTest::newRow("three decimals half up") << "0.125" << qint64(13);
        QTest::newRow("three decimals negative") << "-0.125" << qint64(-13);
        // The largest value a qint64 holds, which a double could not carry exactly.
        QTest::newRow("large") << "92233720368547758.07" << qint64(9223372036854775807LL);
        QTest::newRow("empty") << "" << qint64(0);
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(TBankStatementFile::AmountToCents(text), cents);
    }
};

QTEST_GUILESS_MAIN(tst_BankStatementFile)
#include "tst_BankStatementFile.moc"
