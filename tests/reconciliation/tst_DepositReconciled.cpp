/*
 * Drives the deposit window and then the reconciliation dialog through their own controls, once
 * per database engine. Two seeded receipts become one deposit, whose number is read back from
 * Payment and then looked up in the dialog. The bank number, the agency and the amounts set while
 * seeding are the values that the later checks rely on. Process-wide session values, defaults and
 * the server connection must be set before the first window opens, and they are reset afterwards.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "database/schema/AgencyStarterRows.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlTransaction.h"
#include "reconciliation/client/TDMLocalBankRec.h"
#include "reconciliation/ui/TfmBankRecDlg.h"
#include "support/ShellDriver.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

// Payments > Deposit as the menu opens it, over a week's cash and check receipts, and the
// bank reconciliation of the same account afterwards: the deposit is listed as a deposit
// with its total, clears the statement, and the reconciliation finishes without a variance.
class tst_DepositReconciled : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages caught by the handler from initTestCase. The test empties it at the start of a row
    // and expects it to be empty still once the deposit is saved.
    QStringList m_shown;
    // Raised before use, so the first row runs as agency 801 and each later row gets its own
    // agency, with keys that cannot collide with those of an earlier row.
    int m_agency = 800;

    // Bank 1 of agency A and two receipts on it two days ago: cash 900.00, check 420.00.
    void Seed(TSqlEngine e, int A)
    {
        m_dbs.Run(e, [&](TSqlTransaction &T) { AgencyStarterRows::AddDepositProfile(T, A); });
        // P is taken by value, so the agency can be added to each statement's parameters without
        // touching the caller's map.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(e, Sql, P);
        };
        exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive, Name, "
                            "RoutingNo, AccountNo, Balance) values (1, :A, 'Operating', 'USD', 1, 'Y', 'First Bank', "
                            "'021000021', '12341', 0)"));
        // Keys are built from the agency: agency 801 gets profile 80101 and payments 801001 and
        // 801002.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                            "IsActive) values (:P, :A, 'I', 'Smith', 'SMITH', 'Y')"),
             {{"P", A * 100 + 1}});
        // A valid date with a null time gives midnight at the start of that day.
        const QDateTime received(QDate::currentDate().addDays(-2), QTime());
        const struct
        {
            int No, Method;
            // Amounts are whole hundredths: 90000 is 900.00 and 42000 is 420.00, together the
            // 132000 checked later.
            qint64 Amount;
        } receipts[] = {{1, 1, 90000}, {2, 2, 42000}};
        for (const auto &r : receipts)
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                "Bank_LinkNo, Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, Voided, "
                                "CkCCNo, AppExCr) values (:N, :A, 1, :M, 1, :P, :Amt, :Amt, 10000, :D, 'N', '', 0)"),
                 {{"N", A * 1000 + r.No}, {"M", r.Method}, {"P", A * 100 + 1}, {"Amt", r.Amount}, {"D", received}});
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The handler captures this object, so cleanupTestCase has to replace it before the object
        // goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("depositrec"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }

    void depositReconciled_data() { EngineRows(); }
    void depositReconciled()
    {
        using namespace ShellDriver;
        QFETCH(TSqlEngine, engine);
        m_shown.clear();
        const int agency = ++m_agency;
        TLookupsLogin login(m_dbs, engine, agency);
        Seed(engine, agency);
        login.Session->Database->KDVUserPermissions().PaymentPermissions = 2;
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        TSessionValues::Current().CachedEOPDate = QDate(2000, 1, 31);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        TDMAppServerClient::SetProcessConnection(login.Session->Connection.get());
        // Declared after login, so it runs first on every exit, including an early return from a
        // failed QVERIFY. The process connection is therefore reset while the session that owns it
        // still exists.
        auto restore = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });

        // Payments > Deposit: the receipts queried and all taken.
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        QVERIFY(TShellActions::Run(QStringLiteral("NewPayment"), nullptr, {{QStringLiteral("PayType"), 3}}));
        QWidget *pay = OpenWindow(QStringLiteral("fmPaymentDlg"));
        QVERIFY2(pay, qPrintable(OnScreen()));
        // Becomes null if the window deletes itself on closing. The wait below accepts a deleted
        // or a hidden window, and the later delete does nothing on null.
        QPointer<QWidget> window(pay);
        Click(pay, QStringLiteral("BtnDepositsQuery"));
        QCOMPARE(Find<QLabel>(pay, QStringLiteral("DisplayIncReceipts"))->text(), QStringLiteral("1,320.00"));
        Click(pay, QStringLiteral("BtnOK"));
        QVERIFY2(WaitUntil([&] { return !window || !window->isVisible(); }), qPrintable(OnScreen()));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('|')));
        delete window.data();
        // The deposit is the agency's only payment of type 3, as the receipts are type 1. A
        // missing row would convert to 0, which the next check rejects.
        const qint64 deposit =
            m_dbs.Value(engine, QStringLiteral("select PaymentNo from Payment where Agency_LinkNo=:A and PayType_LinkNo=3"),
                        {{"A", agency}})
                .toLongLong();
        QVERIFY(deposit > 0);

        // The reconciliation of the account lists the deposit, uncleared, with its total.
        TfmBankRecDlg rec(nullptr, true, login.Session->Connection.get());
        // Stands in for the dialog's bank choice and returns the bank number written by Seed.
        rec.SelectedBank = [] { return 1; };
        rec.EditDateFrom->SetValue(QDate::currentDate().addDays(-30));
        rec.EditDateTo->SetValue(QDate::currentDate());
        QStringList asked;
        // Answers yes to each question and records it. A question about a variance would add a
        // second entry and fail the comparison with the single expected text.
        rec.AskYesNo = [&](const QString &Q) {
            asked << Q;
            return true;
        };
        rec.BtnQuery->click();
        // The account now holds three payments, but only the deposit is expected here, not the two
        // receipts it took in.
        QCOMPARE(rec.ListView->ItemCount(), 1);
        QCOMPARE(rec.EditUnclearedDeposit->Value(), qint64(132000));
        TClientDataSet &rows = *rec.BankRecDM().MainQueryDataset();
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), deposit));
        QCOMPARE(TfmBankRecDlg::CodeLabel(rows.FieldByName(QStringLiteral("CodeNo"))->AsInteger()),
                 QStringLiteral("Deposit"));
        QCOMPARE(rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt(), qint64(132000));

        // Cleared against a statement ending 1,320.00 above the beginning: no variance, no
        // question about one.
        QVERIFY(rec.FindPayment(deposit, true));
        QCOMPARE(rec.EditDeposit->Value(), qint64(132000));
        // Set relative to the beginning balance, so the difference equals the cleared deposit
        // whatever the account started with.
        rec.EditStmtEndingBalance->SetValue(rec.EditBeginningBalance->Value() + 132000);
        rec.BtnOk->click();
        QCOMPARE(asked, QStringList{"1 Payment(s) Will Be Marked Cleared and 0 Will Be Marked Uncleared. Continue?"});
        QCOMPARE(rec.result(), int(QDialog::Accepted));
        // Reads the table itself rather than the dialog's dataset, which proves that the mark was
        // saved.
        QVERIFY(!m_dbs.Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=:P"), {{"P", deposit}})
                     .isNull());
    }
};

QTEST_MAIN(tst_DepositReconciled)
#include "tst_DepositReconciled.moc"
