/*
 * Prints one report twice from the same books and compares the two texts. Fill seeds the books
 * once, when initTestCase starts them, and the data rows then repeat three selections on each
 * engine. Printed does the shared work: it creates the data module on the connection it is given,
 * sets the parameters, runs the query and reads the finished report back as text. The remote text
 * is made over a logged-in connection, the local one over a session opened directly on the
 * engine's database. Expected and forbidden words are looked for in the local text only, and the
 * final equality carries the result over to the remote one.
 */
#include "../setup/SetupFixture.h"
#include "framework/ThreeTierBooks.h"
#include "support/GoldenFile.h"

#include "foundation/text/FormatSettings.h"
#include "payments/reports/TDMLocalOperPayable.h"
#include "payments/reports/TrmOperPayable.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QtTest>

namespace
{
// The same pair goes to Start and to LogIn, so a change here reaches both sides.
const QString kClerk = QStringLiteral("OPCLERK");
const QString kOperPayablePassword = QStringLiteral("Payables#Pass7");
} // namespace

// The operating payables report through the application server: the
// payables with their payments and entry lines cross the transport, and the
// report printed from them is the one printed in process on the same books.
// A second agency's payable shows on neither.
class tst_OperPayableThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

    // Handed to Start, which supplies Run. Agency, payees, accounts, payment and entry go in
    // before the payables that refer to them by number.
    static void Fill(const TThreeTierBooks::TExec &Run)
    {
        Run("insert into Agency (AgencyNo, Name) values (2, 'Elsewhere')", {});
        // Payee 6349 belongs to agency 2 and is used by payable 6309 alone, the row that must stay
        // off the report.
        for (auto [no, agency, name] : {std::tuple{6340, 1, "Landlord"}, std::tuple{6341, 1, "Window Cleaner"},
                                        std::tuple{6349, 2, "Elsewhere"}})
            Run("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (:N, :A, :NAME, 'O')",
                {{"N", no}, {"A", agency}, {"NAME", QString::fromLatin1(name)}});
        for (auto [no, name] : {std::pair{2100, "Operating Payable"}, std::pair{6000, "Rent"}})
            Run("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                "values (:G, 1, :N, 'D', 'Y', 0)",
                {{"G", no}, {"N", QString::fromLatin1(name)}});
        // Payable 6302 links to this payment. Its check number 1234 is one of the texts the first
        // data row looks for, so the report has to reach through that link.
        Run("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, Amount, "
            "EquivAmount, ConvRate, AppExCr, PaymentDate, CheckNo) "
            "values (6377, 1, 2, 2, 6340, -2000, -2000, 10000, 0, :D, 1234)",
            {{"D", QDate(2026, 5, 20)}});
        Run("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostedByBranch) "
            "values (6360, 1, 1, :D, 'N')",
            {{"D", QDate(2026, 6, 1)}});
        // The two lines balance at 10000 debit and 10000 credit. The line with IndexNo 2 is
        // inserted before the one with IndexNo 1, so insertion order and index order differ.
        for (auto [no, index, gl, debit, credit, remarks] :
             {std::tuple{6362, 2, 6000, 10000, 0, "Office rent"}, std::tuple{6361, 1, 2100, 0, 10000, "June"}})
            Run("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, IndexNo, "
                "GL_LinkNo, DebitAmount, CreditAmount, Remarks) values (:N, :N, 1, 1, 6360, :I, :G, :DB, :CR, :R)",
                {{"N", no}, {"I", index}, {"G", gl}, {"DB", debit}, {"CR", credit}, {"R", QString::fromLatin1(remarks)}});
        const struct
        {
            int No, Agency, Status;
            const char *Code;
            int Profile;
            // Left empty when the payable has no payment or no entry.
            QVariant Payment, JE;
            qint64 Amount;
            const char *Remarks, *Group;
            QDate Created, Payable;
        } payables[] = {
            {6301, 1, 1, "RENT", 6340, {}, 6360, 10000, "June rent", "OFFICE", {2026, 6, 1}, {2026, 6, 10}},
            {6302, 1, 2, "", 6340, 6377, {}, 2000, "May rent", "OFFICE", {2026, 5, 1}, {2026, 5, 10}},
            {6304, 1, 1, "CLEAN", 6341, {}, {}, 5000, "Windows", "Services", {2026, 6, 5}, {2026, 6, 20}},
            {6309, 2, 1, "RENT", 6349, {}, {}, 100, "Other agency", "OFFICE", {2026, 6, 1}, {2026, 6, 10}},
        };
        // An empty link is replaced by a null typed as a 64-bit integer, so the parameter keeps
        // the type of a record number. Payable 6304 gets two such nulls, 6301 only one, for its
        // payment.
        for (const auto &p : payables)
            Run("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, Profile_LinkNo, "
                "Payment_LinkNo, JERecord_LinkNo, Amount, Remarks, PayableGroup, CreationDate, PayableDate) "
                "values (:P, :A, :S, :C, :F, :Y, :J, :M, :R, :G, :D1, :D2)",
                {{"P", p.No}, {"A", p.Agency}, {"S", p.Status}, {"C", QString::fromLatin1(p.Code)}, {"F", p.Profile},
                 {"Y", p.Payment.isValid() ? p.Payment : QVariant(QMetaType::fromType<qint64>())},
                 {"J", p.JE.isValid() ? p.JE : QVariant(QMetaType::fromType<qint64>())}, {"M", p.Amount},
                 {"R", QString::fromLatin1(p.Remarks)}, {"G", QString::fromLatin1(p.Group)}, {"D1", p.Created},
                 {"D2", p.Payable}});
    }

    // The report as text, fetched with Criteria and printed on Connection.
    static QString Printed(TDMAppServerClient &Connection, const QVariantMap &Criteria, bool PrintJE, bool Remote)
    {
        // The module is held here for the whole method because the report below works on a plain
        // pointer to it.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalOperPayable>(&Connection);
        // A local application server must be present exactly when Remote is false. With Remote
        // true and a server found, both sides are true and the marker text is returned. This keeps
        // two in-process runs from comparing equal and passing as a remote test.
        if ((dm->LocalAppServer() != nullptr) == Remote)
            return QStringLiteral("<ran on the wrong tier>");
        // The parameters are looked up by name after this call and have to be filled before
        // RunQuery.
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // Both statuses seeded for agency 1 are let in, to be paid and paid. Recurring payables
        // are left out for each criterion alike.
        p.ParamByName(QStringLiteral("StatusToBePaid")).SetAsBoolean(true);
        p.ParamByName(QStringLiteral("StatusPaid")).SetAsBoolean(true);
        p.ParamByName(QStringLiteral("StatusRecurring")).SetAsBoolean(false);
        // Criteria are applied after the status flags, so a key naming one of them would win. A
        // QDate is turned into a QDateTime at midnight, and other values such as the payee number
        // pass through unchanged.
        for (auto it = Criteria.begin(); it != Criteria.end(); ++it)
            p.ParamByName(it.key()).SetValue(it.value().metaType().id() == QMetaType::QDate
                                                 ? QVariant(QDateTime(it.value().toDate(), QTime()))
                                                 : it.value());
        dm->RunQuery();
        TrmOperPayable r;
        // The report does not receive ownership: dm keeps the module and, being declared first, is
        // destroyed after r.
        r.DMLocalOperPayable = dm.get();
        r.PrintJE = PrintJE;
        r.ReportTitle = QStringLiteral("Operating Payables Report");
        r.Orientation = TPrinterOrientation::poLandscape;
        // Text output is what lets the test search for words and compare whole reports.
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        // The file name is asked for after GenerateReport, once the report has been written.
        return QString::fromLatin1(GoldenFile::Read(r.ReportFileName()));
    }

private slots:
    // The short date format is set before the books start, so both printings run under the same
    // explicit setting.
    void initTestCase()
    {
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_books.Start(QStringLiteral("OPP3"), kClerk, kOperPayablePassword, &Fill);
    }
    void cleanupTestCase() { m_books.Stop(); }

    void sameAsInProcess_data()
    {
        // The columns are fetched by these names in sameAsInProcess, and each row must stream its
        // values in this order.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("criteria");
        QTest::addColumn<bool>("printJE");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QStringList>("hides");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Empty criteria leave only the status flags at work. "Office rent" is the remark of
            // an entry line, not of a payable, so it can only be expected with printJE on.
            QTest::newRow(qPrintable(n + "to be paid and paid, with entries"))
                << e << QVariantMap{} << true << QStringList{"Landlord", "1234", "Office rent", "Windows"}
                << QStringList{"Other agency"};
            // Only payable 6304, dated 20 June 2026, lies between 15 and 30 June. The others of
            // agency 1 are dated 10 June and 10 May.
            QTest::newRow(qPrintable(n + "payable dates"))
                << e << QVariantMap{{"PayableDateFrom", QDate(2026, 6, 15)}, {"PayableDateTo", QDate(2026, 6, 30)}}
                << false << QStringList{"Windows"} << QStringList{"June rent", "May rent", "Other agency"};
            // Payee 6340 has payables 6301 and 6302, one to be paid and one paid. "Windows"
            // belongs to payee 6341.
            QTest::newRow(qPrintable(n + "payee"))
                << e << QVariantMap{{"PayableProfileNo", qint64(6340)}} << false << QStringList{"June rent", "May rent"}
                << QStringList{"Windows", "Other agency"};
        }
    }
    void sameAsInProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, criteria);
        QFETCH(bool, printJE);
        QFETCH(QStringList, shows);
        QFETCH(QStringList, hides);
        // login owns the connection used for the remote printing and therefore stays in scope
        // beyond it.
        auto login = m_books.Server().LogIn(m_books.Alias(engine), kClerk, kOperPayablePassword);
        const QString remote = Printed(login->Connection, criteria, printJE, true);
        // The session is opened for agency 1, the agency whose payables the rows expect to see.
        TSetupSession session(m_books.Engine(engine).Db(), 1);
        const QString local = Printed(*session.Connection, criteria, printJE, false);
        for (const QString &s : shows)
            QVERIFY2(local.contains(s), qPrintable(s + QLatin1Char('\n') + local));
        for (const QString &h : hides)
            QVERIFY2(!local.contains(h), qPrintable(h + QLatin1Char('\n') + local));
        // Checked last, so that a wrong selection is reported first with the missing or unwanted
        // word and the full text.
        QCOMPARE(remote, local);
    }
};

QTEST_MAIN(tst_OperPayableThreeTier)
#include "tst_OperPayableThreeTier.moc"
