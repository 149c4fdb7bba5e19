/*
 * Runs the AssetHR (TKIS) and Z-Pay payroll imports against real databases and reads back the
 * payments, journal lines and files they leave. A test logs in under a new agency, writes a
 * tab-separated file into a temporary directory, runs an import with the login's payment and
 * profile modules, and compares SQL results as text. Messages go through hooks into m_problems and
 * m_told, and m_cancel decides the answer to a prompt. The import classes are driven directly
 * first; the last test goes through the two windows.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TNumEdit.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "payments/client/TDMLocalPayment.h"
#include "profiles/client/TDMLocalProfile.h"
#include "salesreports/client/PayrollFile.h"
#include "salesreports/client/TKISPayrollImport.h"
#include "salesreports/client/TZPaySettings.h"
#include "salesreports/client/TZPayrollImport.h"
#include "salesreports/ui/PayrollPrompts.h"
#include "salesreports/ui/TKISPayForm.h"
#include "salesreports/ui/TZPayForm.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The two payroll imports over two-tier sessions on each engine: the
// payments and journal entries they write, the paychecks they refuse, what
// is left of a Z-Pay file, the settings record and the windows' refusals.
class tst_PayrollImport : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QTemporaryDir m_dir;
    // LogIn counts this up before use, so the first agency is 701. A new agency per login keeps
    // the tests' rows apart in databases that are created only once.
    int m_agency = 700;
    QStringList m_problems; // OK/Cancel prompts
    QStringList m_told;     // OK-only and information messages
    // The answer to a problem prompt: false goes on with the next paycheck, true ends the import.
    // It has to be set before Run.
    bool m_cancel = false;

    // Bank 1 with cash account 1010; accounts for the payroll lines; agents
    // E1 and E2 and an "Other" profile E1.
    void Seed(TSqlEngine e, int Agency)
    {
        // Adds the agency to the statement's parameters. P is a copy, so the caller's map stays as
        // it was.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), Agency);
            m_dbs.Exec(e, Sql, P);
        };
        for (int gl : {1010, 2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100, 3200, 6000, 6100, 6200,
                       6300, 6400, 6500})
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                                "values (:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", gl}, {"N", QStringLiteral("Account %1").arg(gl)}});
        // The one inactive account, kept for the refusals; it must stay out of the active list
        // above.
        exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                            "values (7000, :A, 'Closed Account', 'D', 'N', 0)"));
        exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                            "values (1, :A, 'Operating', 'USD', 1, 'Y')"));
        exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) "
                            "values (5, 1, :A, 1010)"));
        const struct {
            int No;
            const char *Type;
            const char *Id;
        } profiles[] = {{1, "A", "E1"}, {2, "A", "E2"}, {3, "O", "E1"}};
        // Profile numbers are built from the agency, 70101 to 70103 for agency 701, so they cannot
        // clash between logins. Two profiles carry the id E1, so the lookup has to respect the
        // profile type to find number 1 and not 3.
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive, InterfaceID) values (:P, :A, :T, :N, :N, 'Y', :I)"),
                 {{"P", Agency * 100 + p.No},
                  {"T", QString::fromLatin1(p.Type)},
                  {"N", QStringLiteral("Employee %1").arg(p.No)},
                  {"I", QString::fromLatin1(p.Id)}});
    }

    // Members are destroyed in reverse order, so the three modules go before the Login whose
    // connection they use; keep Login first.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectGLAcct> GLPicker;
        std::unique_ptr<TDMLocalPayment> Payments;
        std::unique_ptr<TDMLocalProfile> Profiles;
        int Agency = 0;
    };
    // Sets up everything an import expects of a logged-in user: seeded tables, permissions,
    // default banks and the closed period. AllowBranch is set both on the database session and in
    // the client's global defaults, and the two must agree.
    TLogin LogIn(TSqlEngine e, int AllowBranch = 1)
    {
        TLogin l;
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        Seed(e, l.Agency);
        TKDVUserPermissions &p = l.Login->Session->Database->KDVUserPermissions();
        p.PaymentPermissions = 2;
        p.GLPermissions = 2;
        l.Login->Session->Database->SetAllowBranch(AllowBranch);
        TGlobalDefaults::Instance().AllowBranch = AllowBranch;
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // Payments dated up to and including this day are refused as closed; the refusal test uses
        // exactly 12/31/2023.
        TSessionValues::Current().CachedEOPDate = QDate(2023, 12, 31);
        // The bank list and the G/L setup are loaded after Seed, because the rows they read do not
        // exist before it.
        LoginSettings::BuildBankList();
        l.Login->Global->RefreshGLSetup();
        TDMAppServerClient *c = l.Login->Session->Connection.get();
        l.GLPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(c);
        l.Payments = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(c);
        l.Profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(c);
        return l;
    }

    // Collects the messages instead of showing them, so no test waits for a click. The lambdas
    // hold this, so the hooks must not outlive the test object.
    TPayrollImportHooks Hooks()
    {
        TPayrollImportHooks h;
        h.Problem = [this](const QString &M) {
            m_problems << M;
            return !m_cancel;
        };
        h.Error = [this](const QString &M) { m_told << M; };
        h.Information = [this](const QString &M) { m_told << M; };
        // Stands in for the account lookup without a query: 7000 is the inactive account and 9999
        // is not seeded. The windows test uses the window's own lookup instead.
        h.AccountValid = [](qint32 GL) { return GL != 7000 && GL != 9999; };
        return h;
    }

    // Takes bytes, not text, so a line may hold characters that are not valid UTF-8. Truncating
    // lets a name be used again.
    QString WriteFile(const QString &Name, const QList<QByteArray> &Lines)
    {
        const QString path = m_dir.filePath(Name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(PayrollFile::Join(Lines));
        return path;
    }

    // Rows come back as one string joined by commas, which lets a whole result be compared at
    // once.
    QString Texts(TSqlEngine e, const QString &Sql, int Agency) { return m_dbs.Texts(e, Sql, {{"A", Agency}}); }

    // Each payment: amount/method/check number/profile/remarks.
    QString Payments(TSqlEngine e, int Agency)
    {
        // Amounts are in cents and negative for money paid out. Subtracting agency times 100 turns
        // profile 70102 back into 2, so the expected text is the same for any agency. The payment
        // marked "earlier" is sorted first by its remark, so the order does not depend on how its
        // number compares with those the import gets.
        return Texts(e,
                     QStringLiteral("select Amount || '/' || PayMethod_LinkNo || '/' || coalesce(cast(CheckNo as "
                                    "varchar(12)), '-') || '/' || (Profile_LinkNo - cast(:A as bigint) * 100) || '/' || "
                                    "Remarks from Payment where Agency_LinkNo=:A "
                                    "order by case when Remarks='earlier' then 0 else 1 end, PaymentNo"),
                     Agency);
    }
    // Each entry line of each payment: account:debit:credit:branch.
    QString Lines(TSqlEngine e, int Agency)
    {
        // Sorted by payment and then by line index, so the expected strings also fix the order in
        // which the entry lines are written. A missing amount reads 0, a missing branch a dash.
        return Texts(e,
                     QStringLiteral("select d.GL_LinkNo || ':' || coalesce(d.DebitAmount, 0) || ':' || "
                                    "coalesce(d.CreditAmount, 0) || ':' || coalesce(cast(d.Branch_LinkNo as "
                                    "varchar(6)), '-') from Payment p join JEDtl d on d.JERecord_LinkNo="
                                    "p.JERecord_LinkNo where p.Agency_LinkNo=:A order by p.PaymentNo, d.IndexNo"),
                     Agency);
    }

    // The ten fields follow the order of KisHeader. Empty strings stand for blank fields, as on a
    // paycheck's later lines, which repeat the check, date and employee but not the net pay.
    static QByteArray KisLine(const char *Check, const char *Date, const char *Net, const char *Employee,
                              const char *GL, const char *Branch, const char *Debit, const char *Credit,
                              const char *Method = "CHK")
    {
        // Starting from a QByteArray makes the additions join text; a bare char pointer plus a tab
        // would be pointer arithmetic.
        return QByteArray(Check) + '\t' + Date + '\t' + Net + '\t' + Employee + "\tname\t" + GL + '\t' + Branch +
               '\t' + Debit + '\t' + Credit + '\t' + Method;
    }
    // AssetHR files begin with this line, which is not imported. The Z-Pay files below have no
    // header.
    static QByteArray KisHeader() { return "Check\tDate\tNet\tEmp\tName\tGL\tBr\tDebit\tCredit\tType"; }

    // Fields 1..26 of a Z-Pay line: compensation 1 in field 16, deductions
    // in 4..15, employer FICA in 26.
    // 5 March 2024 as the user types dates.
    static QByteArray PayDateText() { return SessionRoutines::DateToText(QDate(2024, 3, 5)).toLatin1(); }
    static QByteArray ZLine(const char *Employee, const char *Check, const char *Method = "CHK",
                            const char *Comp1 = "1000.00", const char *Medicare = "14.50")
    {
        // The index is the field number less one: field 16 is f[15]. Fields not set here stay
        // empty but still get their tabs, so the positions hold.
        QList<QByteArray> f(26);
        f[0] = Employee;
        f[3] = "100.00";  // federal
        f[4] = "30.00";   // state
        f[5] = "62.00";   // FICA
        f[6] = Medicare;  // Medicare
        f[9] = "5.005";   // misc deduction 1: half a cent to the even cent
        f[15] = Comp1;
        f[16] = "200.00";
        f[22] = PayDateText();
        f[23] = Check;
        f[24] = Method;
        f[25] = "62.00";
        return f.join('\t');
    }
    // The account numbers are all different and all seeded, so an amount posted to the wrong
    // account shows in the entry lines.
    TZPaySettings Accounts()
    {
        TZPaySettings s;
        s.BankGL = 1010;
        s.CompGL = {6000, 6100, 6200, 6300};
        s.FedTaxGL = 2100;
        s.StateTaxGL = 2200;
        s.FicaGL = 2300;
        s.MedicareGL = 2400;
        s.LocalTaxGL = 2500;
        s.SDITaxGL = 2600;
        s.MisDedGL = {2700, 2800, 2900, 3000, 3100, 3200};
        s.EmpFicaGL = 6400;
        s.EmpMedicareGL = 6500;
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sends the standard locations to test directories, so files kept there do not mix with
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // The windows report their refusals through this handler and the two prompts below, not
        // through TPayrollImportHooks, so both routes end in the same two lists.
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_told << M; });
        PayrollPrompts::AskToGoOn() = [this](QWidget *, const QString &M) {
            m_problems << M;
            return !m_cancel;
        };
        PayrollPrompts::Tell() = [this](QWidget *, const QString &M, bool) { m_told << M; };
        m_dbs.Create(QStringLiteral("payroll"));
    }
    void cleanupTestCase()
    {
        // The handler holds this and has to be dropped before the test object goes.
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    // QtTest calls this before each test function and data row. Some tests also call it themselves
    // to compare the messages of a second run from an empty list.
    void init()
    {
        m_problems.clear();
        m_told.clear();
        m_cancel = false;
    }

    // The menu finds the windows by these strings, so a renamed class would leave its entry
    // without a window.
    void registeredForTheMenu()
    {
        QVERIFY(TShellActions::Has(QStringLiteral("TKISPayForm")));
        QVERIFY(TShellActions::Has(QStringLiteral("TZPayForm")));
    }

    // Two-digit years turn at 79: 79 gives 1979, while 78 gives 2078. An invalid date in the table
    // means that an exception is expected.
    void monthDayYear_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("79 is last century") << "1/15/79" << QDate(1979, 1, 15);
        QTest::newRow("78 is this century") << "1/15/78" << QDate(2078, 1, 15);
        QTest::newRow("four digits as they are") << "1/15/2024" << QDate(2024, 1, 15);
        QTest::newRow("not a date") << "13/40/24" << QDate();
    }
    void monthDayYear()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        if (!date.isValid()) {
            QVERIFY_THROWS_EXCEPTION(Exception, PayrollFile::MonthDayYear(text));
            return;
        }
        QCOMPARE(PayrollFile::MonthDayYear(text), date);
    }

    // Check 1001 of three lines makes one payment of the first line's net
    // pay with the bank credit and three distribution lines on the first
    // line's branch; ACH check 1002 of employee E2 has no check number.
    void assetHR_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }
    void assetHR()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        // 150.005 becomes 15001 cents here, whereas Z-Pay takes its half cent to the even one. The
        // check balances only with that rounding: 1200.00 less 150.01 and 49.99 leaves the net pay
        // of 1000.00.
        const QString file = WriteFile(QStringLiteral("kis.txt"),
                                       {KisHeader(), KisLine("1001", "3/15/2024", "1000.00", "E1", "6000", "2", "1200.00", ""),
                                        KisLine("1001", "3/15/2024", "", "E1", "2100", "", "", "150.005"),
                                        KisLine("1001", "3/15/2024", "", "E1", "2200", "", "", "49.994"), "",
                                        KisLine("1002", "3/16/2024", "500", "E2", "6000", "", "500", "", "ACH")});
        TKISPayrollImport import(*l.Payments, *l.Profiles, Hooks());
        // Looks up profiles of type A, pays from bank 1 and gives no branch of its own (-1). The
        // result counts payments, not lines: four lines make two.
        QCOMPARE(import.Run(file, QStringLiteral("A"), 1, -1), 2);
        QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join(u'\n')));
        QCOMPARE(m_told, QStringList{QStringLiteral("2 Payroll Record(s) Were Imported.")});
        // Method 2 is the check and 7 the ACH payment, whose number 1002 is dropped.
        QCOMPARE(Payments(engine, l.Agency),
                 QStringLiteral("-100000/2/1001/1/Payroll Check,-50000/7/-/2/Payroll Check"));
        // Branch 2 stands only on the first line of check 1001, yet its bank line and all three
        // distributions carry it. The ACH payment named no branch and gets none.
        QCOMPARE(Lines(engine, l.Agency),
                 QStringLiteral("1010:0:100000:2,6000:120000:0:2,2100:0:15001:2,2200:0:4999:2,"
                                "1010:0:50000:-,6000:50000:0:-"));
        // Without a branch for the import the entries are marked N; the windows test passes branch
        // 5 and expects Y.
        QCOMPARE(Texts(engine, QStringLiteral("select j.PostedByBranch || j.JEType_LinkNo from Payment p join JE j on "
                                              "j.JERecordNo=p.JERecord_LinkNo where p.Agency_LinkNo=:A"),
                       l.Agency),
                 QStringLiteral("N1,N1"));
        // The AssetHR import leaves its file in place, unlike Z-Pay, which removes it.
        QVERIFY(QFile::exists(file));
    }

    // Each row's check 2001 is refused (first in the file) and check 2002
    // after it is imported; "cancel" stops at the refusal instead.
    void assetHRRefusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<QByteArray>>("check");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("cancel");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " unknown employee")
                << e << QList<QByteArray>{KisLine("2001", "3/15/2024", "10", "E9", "6000", "", "10", "")}
                << "Profile Not Found: E9" << false;
            QTest::newRow(n + " closed period")
                << e << QList<QByteArray>{KisLine("2001", "12/31/2023", "10", "E1", "6000", "", "10", "")}
                << "Payment Date Is In A Closed Period: 12/31/2023" << false;
            // 9001 is the number of the earlier payment that assetHRRefusals inserts.
            QTest::newRow(n + " duplicate check")
                << e << QList<QByteArray>{KisLine("9001", "3/15/2024", "10", "E1", "6000", "", "10", "")}
                << "Duplicate Check Number: 9001" << false;
            // 15 less 5 equals the net pay of 10, so the entry balances and the account is the
            // only ground for refusal. No payment may remain from the good first line.
            QTest::newRow(n + " bad account on the second line drops the first")
                << e
                << QList<QByteArray>{KisLine("2001", "3/15/2024", "10", "E1", "6000", "", "15", ""),
                                     KisLine("2001", "3/15/2024", "", "E1", "7000", "", "", "5")}
                << "Invalid General Ledger Account Number." << false;
            // The debit of 12 does not match the net pay of 10; both lines of the entry are
            // otherwise valid.
            QTest::newRow(n + " unbalanced")
                << e << QList<QByteArray>{KisLine("2001", "3/15/2024", "10", "E1", "6000", "", "12", "")}
                << "Journal Entry Does Not Balance: 2001" << false;
            // Same refusal as the first row but answered with cancel, so check 2002 must not be
            // imported either.
            QTest::newRow(n + " cancel ends the import")
                << e << QList<QByteArray>{KisLine("2001", "3/15/2024", "10", "E9", "6000", "", "10", "")}
                << "Profile Not Found: E9" << true;
        }
    }
    void assetHRRefusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<QByteArray>, check);
        QFETCH(QString, problem);
        QFETCH(bool, cancel);
        TLogin l = LogIn(engine);
        // Check 9001 paid before from bank 1.
        m_dbs.Exec(engine,
                   QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, Amount, Bank_LinkNo, "
                                  "PaymentDate, PayMethod_LinkNo, CheckNo, CkCCNo, Remarks, Profile_LinkNo) values (:P, :A, 2, -100, "
                                  "1, '2024-01-05', 2, 9001, '9001', 'earlier', :Q)"),
                   {{"P", l.Agency * 100}, {"Q", l.Agency * 100 + 1}, {"A", l.Agency}});
        // init has just set this to false, so it is set again for the row before Run.
        m_cancel = cancel;
        QList<QByteArray> lines{KisHeader()};
        // Check 2002 is valid in every row; whether it arrives tells going on from stopping.
        lines << check << KisLine("2002", "3/15/2024", "20", "E2", "6000", "", "20", "");
        TKISPayrollImport import(*l.Payments, *l.Profiles, Hooks());
        // The count covers imported checks only: 1 for check 2002, or 0 when the refusal was
        // answered with cancel.
        QCOMPARE(import.Run(WriteFile(QStringLiteral("refusal.txt"), lines), QStringLiteral("A"), 1, -1), cancel ? 0 : 1);
        QCOMPARE(m_problems, QStringList{problem});
        // The earlier payment must be there unchanged in both cases.
        QCOMPARE(Payments(engine, l.Agency), cancel ? QStringLiteral("-100/2/9001/1/earlier")
                                                    : QStringLiteral("-100/2/9001/1/earlier,-2000/2/2002/2/Payroll Check"));
        QCOMPARE(m_told.value(0), cancel ? QStringLiteral("Error: No Payroll Records Were Imported.")
                                         : QStringLiteral("1 Payroll Record(s) Were Imported."));
    }

    // A refused ACH line's number is never a duplicate; only the header:
    // nothing imported.
    void assetHRACHIsNoDuplicate()
    {
        // The ACH line uses 9001, the number already paid by check, and must still go through,
        // because an ACH payment keeps no check number.
        TLogin l = LogIn(TestDatabases::Engines().first());
        m_dbs.Exec(TestDatabases::Engines().first(),
                   QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, Amount, Bank_LinkNo, "
                                  "PaymentDate, PayMethod_LinkNo, CheckNo, CkCCNo, Remarks, Profile_LinkNo) values (:P, :A, 2, -100, "
                                  "1, '2024-01-05', 2, 9001, '9001', 'earlier', :Q)"),
                   {{"P", l.Agency * 100}, {"Q", l.Agency * 100 + 1}, {"A", l.Agency}});
        TKISPayrollImport import(*l.Payments, *l.Profiles, Hooks());
        QCOMPARE(import.Run(WriteFile(QStringLiteral("ach.txt"),
                                      {KisHeader(), KisLine("9001", "3/15/2024", "10", "E1", "6000", "", "10", "", "ACH")}),
                            QStringLiteral("A"), 1, -1),
                 1);
        init();
        // Running the same import object again must count from zero, not go on from the payment
        // before.
        QCOMPARE(import.Run(WriteFile(QStringLiteral("header.txt"), {KisHeader()}), QStringLiteral("A"), 1, -1), 0);
        QCOMPARE(m_told, QStringList{QStringLiteral("Error: No Payroll Records Were Imported.")});
    }

    // Two lines imported: each a payment of compensation less deductions
    // with the entry over the accounts (zero lines left out), employer
    // Medicare equal to the employee's; the file is gone.
    void zpay_data() { assetHR_data(); }
    void zpay()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        const QString file = WriteFile(QStringLiteral("z.txt"), {ZLine("E1", "3001"), ZLine("E2", "", "ACH")});
        TZPayrollImport import(*l.Payments, *l.Profiles, Hooks());
        // The fourth argument is the branch, and 4 shows up on all entry lines. Bank and type are
        // as for AssetHR.
        QCOMPARE(import.Run(file, QStringLiteral("A"), 1, 4, Accounts()), 2);
        QCOMPARE(m_told, QStringList{QStringLiteral("2 Payroll Record(s) Were Imported.")});
        // The file is removed once no line is left to import, so the same payroll cannot be run
        // twice.
        QVERIFY(!QFile::exists(file));
        // 1200.00 less 100 + 30 + 62 + 14.50 + 5.00 (5.005 to the even cent) = 988.50.
        QCOMPARE(Payments(engine, l.Agency),
                 QStringLiteral("-98850/2/3001/1/Payroll Check,-98850/7/-/2/Payroll Check"));
        // The bank's 988.50 and the withheld 211.50 make up the 1200.00 of compensation. The
        // employer's 62.00 and 14.50 follow as pairs, expense against the same accounts 2300 and
        // 2400, which is why those two appear twice.
        const QString oneEntry = QStringLiteral("1010:0:98850:4,6000:100000:0:4,6100:20000:0:4,2100:0:10000:4,"
                                                "2200:0:3000:4,2300:0:6200:4,2400:0:1450:4,2700:0:500:4,6400:6200:0:4,"
                                                "2300:0:6200:4,6500:1450:0:4,2400:0:1450:4");
        QCOMPARE(Lines(engine, l.Agency), oneEntry + u',' + oneEntry);
        // One distinct date means that both payments agree. Only the first ten characters are
        // compared, so a time after the date does not matter.
        QCOMPARE(Texts(engine, QStringLiteral("select distinct PaymentDate from Payment where Agency_LinkNo=:A"), l.Agency)
                     .left(10),
                 QStringLiteral("2024-03-05"));
    }

    // Refused lines (an unknown employee, an empty line, a known check) are
    // written back as they were; the others are imported.
    void zpayKeepsRefusedLines()
    {
        const TSqlEngine engine = TestDatabases::Engines().last();
        TLogin l = LogIn(engine);
        m_dbs.Exec(engine,
                   QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, Amount, Bank_LinkNo, "
                                  "PaymentDate, PayMethod_LinkNo, CheckNo, CkCCNo, Remarks, Profile_LinkNo) values (:P, :A, 2, -100, "
                                  "1, '2024-01-05', 2, 9001, '9001', 'earlier', :Q)"),
                   {{"P", l.Agency * 100}, {"Q", l.Agency * 100 + 1}, {"A", l.Agency}});
        // The extra field with the byte E9 is not valid UTF-8; it comes back unchanged only if the
        // line is kept as bytes and not rebuilt from text.
        const QByteArray unknown = ZLine("E9", "3001") + "\t\xe9";
        const QString file =
            WriteFile(QStringLiteral("zrefused.txt"), {unknown, ZLine("E1", "3002"), "", ZLine("E2", "9001")});
        TZPayrollImport import(*l.Payments, *l.Profiles, Hooks());
        QCOMPARE(import.Run(file, QStringLiteral("A"), 1, -1, Accounts()), 1);
        // The empty line counts as an employee without an id, hence the message that ends after
        // the colon. These refusals are told and not asked, so there is nothing to cancel here.
        // The extra parentheses keep the commas from splitting the macro's arguments.
        QCOMPARE(m_told, (QStringList{QStringLiteral("Profile Not Found: E9"), QStringLiteral("Profile Not Found: "),
                                      QStringLiteral("Duplicate Check Number: 9001"),
                                      QStringLiteral("1 Payroll Record(s) Were Imported.")}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The refused lines keep their order, and only the imported 3002 is gone from between
        // them.
        QCOMPARE(f.readAll(), PayrollFile::Join({unknown, "", ZLine("E2", "9001")}));
    }

    // A line the save refuses ends the import: the file keeps that line and
    // the ones after it, not the line imported before.
    void zpayFailureKeepsUnimportedLines()
    {
        const TSqlEngine engine = TestDatabases::Engines().first();
        TLogin l = LogIn(engine);
        // 30X1 passes the checks before the save but is no number, so the failure comes in the
        // middle of the file, after 3001 has been stored.
        const QString file = WriteFile(QStringLiteral("zfail.txt"),
                                       {ZLine("E1", "3001"), ZLine("E2", "30X1"), ZLine("E1", "3003")});
        TZPayrollImport import(*l.Payments, *l.Profiles, Hooks());
        QVERIFY_THROWS_EXCEPTION(std::exception, import.Run(file, QStringLiteral("A"), 1, -1, Accounts()));
        // The exception leaves Run before the closing count is told.
        QVERIFY(m_told.isEmpty());
        QCOMPARE(Payments(engine, l.Agency), QStringLiteral("-98850/2/3001/1/Payroll Check"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Keeping 3001 in the file would pay it a second time on the next run; dropping 3003 would
        // lose it.
        QCOMPARE(f.readAll(), PayrollFile::Join({ZLine("E2", "30X1"), ZLine("E1", "3003")}));
    }

    void settingsRecord()
    {
        TZPaySettings s = Accounts();
        s.FileName = QStringLiteral("C:/payroll/z.txt");
        s.BankNo = 12;
        s.ProfileType = 1;
        s.Branch = 7;
        const QByteArray r = s.ToRecord();
        // The record has a fixed size whatever the file name's length; its first byte holds that
        // length, here 16.
        QCOMPARE(r.size(), 400);
        QCOMPARE(int(r.at(0)), s.FileName.size());
        const TZPaySettings back = TZPaySettings::FromRecord(r);
        // Compares the bytes again, so a field that is written but not read back shows up even if
        // it is not checked by name below.
        QCOMPARE(back.ToRecord(), r);
        QCOMPARE(back.FileName, s.FileName);
        QCOMPARE(back.EmpMedicareGL, 6500);
        QCOMPARE(back.MisDedGL[5], 3200);
        QVERIFY(back.AccountsComplete());

        QByteArray odd = r;
        // Byte 257 holds the profile type and the four bytes from 260 the branch, lowest byte
        // first. Values outside the range do not raise an error: type 2 reads as 0 and branch -5
        // as -1.
        odd[257] = 2;
        qToLittleEndian<qint32>(-5, odd.data() + 260);
        const TZPaySettings read = TZPaySettings::FromRecord(odd);
        QCOMPARE(read.ProfileType, 0);
        QCOMPARE(read.Branch, -1);
        // A bank number of 300 does not survive the record: it comes back as 0 and not as some
        // other bank.
        s.BankNo = 300;
        QCOMPARE(TZPaySettings::FromRecord(s.ToRecord()).BankNo, 0);
        // A single missing deduction account is enough to make the set incomplete.
        s.MisDedGL[2] = 0;
        QVERIFY(!s.AccountsComplete());
    }

    // The windows' refusals before any import, and an AssetHR import from
    // the window with its account lookup refusing an inactive account.
    void windows()
    {
        const TSqlEngine engine = TestDatabases::Engines().first();
        {
            // With 3 for AllowBranch the window insists on a G/L branch. The inner scopes end the
            // form before its login, and the first login before the next one changes the session
            // values.
            TLogin l = LogIn(engine, 3);
            TKISPayForm form(nullptr, l.Login->Session->Connection.get());
            form.show();
            // Emptied by hand, because the window may start with a file name kept for the user.
            form.PayFileName->clear();
            QVERIFY(!form.OkBtnClick());
            // Check 4001 is refused for the inactive account on its second line, while 4002 is
            // good, so the run must go past a refusal.
            form.PayFileName->setText(WriteFile(QStringLiteral("kisform.txt"),
                                                {KisHeader(), KisLine("4001", "3/15/2024", "10", "E1", "6000", "", "15", ""),
                                                 KisLine("4001", "3/15/2024", "", "E1", "7000", "", "", "5"),
                                                 KisLine("4002", "3/15/2024", "10", "E1", "6000", "", "10", "")}));
            form.BranchNo->SetIsBlank(true);
            QVERIFY(!form.OkBtnClick());
            QCOMPARE(m_told, (QStringList{QStringLiteral("Payroll Filename Must Be Specified"),
                                          QStringLiteral("G/L Branch Must Be Specified")}));
            m_told.clear();
            form.BranchNo->SetValue(5);
            QVERIFY(form.OkBtnClick());
            QCOMPARE(m_problems, QStringList{QStringLiteral("Invalid General Ledger Account Number.")});
            QCOMPARE(m_told, QStringList{QStringLiteral("1 Payroll Record(s) Were Imported.")});
            QCOMPARE(Texts(engine, QStringLiteral("select PostedByBranch from JE where Agency_LinkNo=:A"), l.Agency),
                     QStringLiteral("Y"));
            // The file name used is kept for the user under this key.
            QCOMPARE(SessionRoutines::GetPerUserRegString(QStringLiteral("KISPayrollFileSpec")), form.PayFileName->text());
        }
        // Clears the messages of the first window, which would otherwise mix with those compared
        // below.
        init();
        {
            TLogin l = LogIn(engine);
            // No settings of an earlier run.
            QFile::remove(TZPaySettings::UserFile());
            TZPayForm form(nullptr, l.Login->Session->Connection.get());
            form.show();
            form.PayFileName->setText(WriteFile(QStringLiteral("zform.txt"), {ZLine("E1", "5001")}));
            // The file name is given, so the missing accounts are the only ground for this
            // refusal.
            QVERIFY(!form.OkBtnClick());
            QCOMPARE(m_told, QStringList{QStringLiteral("All G/L Accounts Must Be Specified")});
            m_told.clear();
            TZPaySettings s = Accounts();
            // ShowSettings fills the window from the whole record, so the file name typed before
            // has to be handed back with it.
            s.FileName = form.PayFileName->text();
            s.BankNo = 1;
            form.ShowSettings(s);
            QVERIFY(form.OkBtnClick());
            QCOMPARE(m_told, QStringList{QStringLiteral("1 Payroll Record(s) Were Imported.")});
            // The settings keep the import's choices.
            QFile saved(TZPaySettings::UserFile());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The file holds just the record, compared byte for byte with what the window shows
            // after the import.
            QCOMPARE(saved.readAll(), form.Settings().ToRecord());
        }
    }
};

// The windows need a full application object, hence not the guiless main.
QTEST_MAIN(tst_PayrollImport)
#include "tst_PayrollImport.moc"
