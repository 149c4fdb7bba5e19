/*
 * Prints the same check register twice, once over a connection to the application server and once
 * over a direct session on the same database, and requires equal text. Start fills the books
 * through Fill before the tests run; Printed does the work for both sides and refuses to go on
 * when it finds itself on the wrong tier. No golden file is involved, so a failed comparison means
 * that the two paths differ.
 */
#include "../setup/SetupFixture.h"
#include "framework/ThreeTierBooks.h"
#include "support/GoldenFile.h"

#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TDMLocalCheckReg.h"
#include "ledger/ui/reports/TrmCheckReg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QtTest>

namespace
{
// Start sets up the books with this name and password and LogIn uses them again, so both take them
// from here.
const QString kClerk = QStringLiteral("BANKCLERK");
const QString kCheckRegisterPassword = QStringLiteral("Register#Pass7");
} // namespace

// The check register through the application server: the bank's starting
// balance, the register categories and their payments cross the transport,
// and the register printed from them is the one printed in process on the
// same books.
class tst_CheckRegisterThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

    // Handed to Start, which supplies the function that runs a statement, so nothing here depends
    // on the database behind it. Agency 1 and bank 1 are written into the statements and must
    // match the session and the BankAcct used below.
    static void Fill(const TThreeTierBooks::TExec &Run)
    {
        Run("insert into Profile (ProfileNo, Agency_LinkNo, Name, PayeeName, ProfileType_LinkCode) "
            "values (10, 1, 'Harbor Supply', 'Harbor Supply Co', 'V')",
            {});
        Run("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (11, 1, 'Ann Client', 'C')",
            {});
        // An invalid date or a CheckNo of 0 becomes a null in the insert.
        struct TPay
        {
            int No, Type, Method;
            qint64 Amount;
            QDate Date;
            int CheckNo;
            const char *Voided;
            QDate Cleared;
            int Profile;
        };
        // Each selection needs a February check to Harbor Supply, the name the test looks for: all
        // has 101, 102 and 104, cleared has 101 and 102, not cleared has 104.
        const TPay pays[] = {
            {1, 3, 2, 100000, {2026, 1, 15}, 0, "N", {2026, 1, 20}, 11},
            {2, 2, 2, -20000, {2026, 1, 20}, 100, "N", {}, 10},
            {3, 2, 2, -1000, {2026, 2, 2}, 101, "N", {2026, 2, 10}, 10},
            {4, 2, 2, -2000, {2026, 2, 3}, 102, "N", {2026, 2, 11}, 10},
            {5, 2, 2, -3000, {2026, 2, 4}, 104, "N", {}, 10},
            {6, 2, 2, 0, {2026, 2, 6}, 105, "Y", {}, 10},
            {7, 3, 1, 50000, {2026, 2, 7}, 0, "N", {2026, 2, 8}, 11},
            {8, 4, 1, -500, {2026, 2, 12}, 0, "N", {2026, 3, 1}, 11},
        };
        for (const TPay &p : pays)
            Run("insert into Payment (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, "
                "PaymentDate, CheckNo, Voided, DateCleared, Profile_LinkNo) "
                "values (:N, 1, 1, :T, :M, :AM, :D, :C, :V, :CL, :P)",
                {{"N", p.No}, {"T", p.Type}, {"M", p.Method}, {"AM", p.Amount}, {"D", QDateTime(p.Date, QTime())},
                 {"C", p.CheckNo ? QVariant(p.CheckNo) : QVariant(QMetaType(QMetaType::Int))},
                 {"V", QString::fromLatin1(p.Voided)},
                 {"CL", p.Cleared.isValid() ? QVariant(QDateTime(p.Cleared, QTime())) : QVariant(QMetaType(QMetaType::QDateTime))},
                 {"P", p.Profile}});
    }

    // The register of bank 1 as text, fetched and printed on Connection.
    static QString Printed(TDMAppServerClient &Connection, int BankRec, bool Remote)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCheckReg>(&Connection);
        // LocalAppServer is set when the module runs in process, so it being set and Remote are
        // equal just when the tier is wrong. The marker returned lacks the expected name, so two
        // wrong runs cannot pass as equal.
        if ((dm->LocalAppServer() != nullptr) == Remote)
            return QStringLiteral("<ran on the wrong tier>");
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(QDate(2026, 2, 1), QTime()));
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(QDate(2026, 2, 28), QTime()));
        p.ParamByName(QStringLiteral("BankAcct")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("BankRec")).SetAsInteger(BankRec);
        p.ParamByName(QStringLiteral("PayStatus")).SetAsInteger(0);
        dm->RunQuery();
        TrmCheckReg r;
        r.CheckRegDM = dm.get();
        // The cast holds only while the enumerators have the same values as the BankRec parameter.
        r.CRBankRec = TrmCheckReg::TCRBankRec(BankRec);
        r.CheckNoExist = false;
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        return QString::fromLatin1(GoldenFile::Read(r.ReportFileName()));
    }

private slots:
    void initTestCase()
    {
        // One date format serves both sides, as both registers are printed in this process.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(us);
        m_books.Start(QStringLiteral("CKR3"), kClerk, kCheckRegisterPassword, &Fill);
    }
    void cleanupTestCase() { m_books.Stop(); }

    void sameAsInProcess_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("bankRec");
        QTest::addColumn<QString>("shows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "all")) << e << 0 << "Harbor Supply";
            QTest::newRow(qPrintable(n + "cleared")) << e << 1 << "Harbor Supply";
            QTest::newRow(qPrintable(n + "not cleared")) << e << 2 << "Harbor Supply";
        }
    }
    void sameAsInProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, bankRec);
        QFETCH(QString, shows);
        // The connection belongs to login, which has to stay alive while Printed uses it.
        auto login = m_books.Server().LogIn(m_books.Alias(engine), kClerk, kCheckRegisterPassword);
        const QString remote = Printed(login->Connection, bankRec, true);
        TSetupSession session(m_books.Engine(engine).Db(), 1);
        const QString local = Printed(*session.Connection, bankRec, false);
        // Checked before the comparison, since two registers without payments would be equal as
        // well.
        QVERIFY2(local.contains(shows), qPrintable(local));
        QCOMPARE(remote, local);
    }
};

QTEST_MAIN(tst_CheckRegisterThreeTier)
#include "tst_CheckRegisterThreeTier.moc"
