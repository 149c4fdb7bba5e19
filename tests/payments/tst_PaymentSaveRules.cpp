/*
 * Feeds plain values to the functions that decide whether a payment may be saved, what the user is
 * asked first and which journal entry lines are proposed afterwards. Amounts are whole hundredths,
 * so 10000 stands for 100.00. The data methods start from a valid baseline, change a few fields
 * and state the outcome, and the test method of the same name calls the function and compares.
 * Many rows build on the changes of the row before, so moving or removing one can alter those
 * after it. No state passes from one test method to another.
 */
#include "payments/client/PaymentJEProposal.h"
#include "payments/client/PaymentSaveRules.h"

#include <QtTest>

using namespace PaymentSaveRules;
using PaymentJEProposal::TLine;
using PaymentJEProposal::TOffer;

// QTest keeps row values in QVariant, so each type used as a column must be declared as a
// metatype. The macro has to stand at global scope and ahead of the first addColumn or QFETCH that
// uses the type.
Q_DECLARE_METATYPE(PaymentSaveRules::TValues)
Q_DECLARE_METATYPE(PaymentSaveRules::TQuestion)
Q_DECLARE_METATYPE(PaymentSaveRules::TFocus)
Q_DECLARE_METATYPE(QList<PaymentSaveRules::TQuestion>)
Q_DECLARE_METATYPE(PaymentJEProposal::TInput)
Q_DECLARE_METATYPE(PaymentJEProposal::TOffer)
Q_DECLARE_METATYPE(QList<PaymentJEProposal::TLine>)

// What saving a payment checks and decides, and the journal entry proposed
// after it, on plain values.
class tst_PaymentSaveRules : public QObject
{
    Q_OBJECT

    // A new check received from client 7 for 100.00, nothing unapplied.
    static TValues Received()
    {
        // Fields not set here keep the TValues defaults. The row "valid" proves that this baseline
        // passes, so a refusal in a later row comes from the fields that row changed.
        TValues v;
        v.Amount = 10000;
        v.PayeeNo = 7;
        v.Number = QStringLiteral("1234");
        return v;
    }

    // A bank account 1000 in the home currency, conversion 1010, G/L
    // branch 2; client balances 1200, vendor balances 2100, settlement
    // 2200, merchant receivables 1300, tax payable 2300, receivable 1400.
    static PaymentJEProposal::TInput Bank()
    {
        PaymentJEProposal::TInput in;
        in.PrimaryGL = 1000;
        in.ConversionGL = 1010;
        in.BankGLBranch = 2;
        in.DefaultGLBranch = 0;
        in.ClientBalances = 1200;
        in.VendorBalances = 2100;
        in.SettlementBalances = 2200;
        in.CCMerchantReceivables = 1300;
        in.TaxPayable = 2300;
        in.TaxReceivable = 1400;
        // Rates are hundredths of a percent: 500 is 5 %, which is how 10500 splits into 10000 and
        // 500 in the row "tax at the agency rate".
        in.AgencyTaxRate = 500;
        in.JEPrompt = QStringLiteral("R");
        return in;
    }

private slots:
    void validate_data()
    {
        QTest::addColumn<TValues>("values");
        QTest::addColumn<QList<TQuestion>>("answered");
        QTest::addColumn<TQuestion>("question");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TFocus>("focus");
        const QList<TQuestion> none;
        // Takes v by value and stores a copy in the row, so changing v afterwards does not touch
        // rows already added.
        const auto row = [&](const char *name, TValues v, QList<TQuestion> a, TQuestion q, bool ok, const char *msg,
                             TFocus f) { QTest::newRow(name) << v << a << q << ok << QString::fromUtf8(msg) << f; };

        row("valid", Received(), none, TQuestion::None, true, "", TFocus::None);
        // Two problems at once, to pin the order: the question about the amount comes back before
        // the missing date is reported. With ZeroAmount in the answered list, the same values go
        // on to the date error.
        TValues v = Received();
        v.Amount = 0;
        v.HasDate = false;
        row("zero amount asked before anything", v, none, TQuestion::ZeroAmount, false, "", TFocus::None);
        row("zero amount accepted, then the date", v, {TQuestion::ZeroAmount}, TQuestion::None, false,
            "%1 is missing.", TFocus::Date);
        v = Received();
        // The zero amount is a question for new payments only; an existing one passes without it.
        v.IsNew = false;
        v.Amount = 0;
        row("existing payment of 0 not asked", v, none, TQuestion::None, true, "", TFocus::None);
        // v is still the existing payment of 0, so the currency refusal is shown to apply to
        // payments already saved.
        v.BankCurrencyChanged = true;
        row("existing payment moved to another currency", v, none, TQuestion::None, false,
            "Bank Account Currency Must Match Currency Used When Payment Was Created", TFocus::Bank);
        v = Received();
        v.PayeeNo = 0;
        row("no payee", v, none, TQuestion::None, false, "Name Is Missing.", TFocus::Payee);
        // Text without a matching payee gives Ok false, an empty message and focus on the payee. A
        // caller must therefore test Ok and not take an empty message for success.
        v.PayeeText = QStringLiteral("Smi");
        row("unknown payee text fails silently", v, none, TQuestion::None, false, "", TFocus::Payee);
        v = Received();
        v.InClosedPeriod = true;
        row("closed period", v, none, TQuestion::None, false, "Cannot Enter Payment In A Closed Period.",
            TFocus::Date);
        // InClosedPeriod is still set from the row above; changing the profile type alone lifts
        // the refusal.
        v.ProfileType = 3;
        row("closed period not checked for an Other payee", v, none, TQuestion::None, true, "", TFocus::None);
        v = Received();
        v.PayMethod = 3;
        // Unapplied 1.00 is enough to refuse a card payment, and no field gets the focus.
        v.TotalUnapplied = 100;
        row("card with unapplied", v, none, TQuestion::None, false,
            "Unapplied Balance Not Allowed On Credit Card Payments.", TFocus::None);
        v = Received();
        v.TotalUnapplied = -100;
        row("negative client balance", v, none, TQuestion::None, false, "Client Balance Is NEGATIVE!",
            TFocus::None);
        // Vouchers make the balance of -1.00 acceptable. The next row also allows unapplied client
        // balances, and the refusal returns, so the voucher exception holds only while unapplied
        // balances are not allowed.
        v.AllowNegativeClientVouchers = true;
        row("negative client balance into a voucher", v, none, TQuestion::None, true, "", TFocus::None);
        v.AllowClientUnapplied = true;
        row("negative client balance, unapplied allowed", v, none, TQuestion::None, false,
            "Client Balance Is NEGATIVE!", TFocus::None);
        v = Received();
        // The %STRARC% marker is expected back as it stands, so Validate leaves it to the caller
        // to fill in. The same goes for %STRCHECK% and %1 in other rows.
        v.ProfileType = 4;
        v.TotalUnapplied = 5;
        row("settlement unapplied", v, none, TQuestion::None, false,
            "Unapplied Balance Not Allowed On %STRARC% Settlements", TFocus::None);
        v = Received();
        v.ProfileType = 1;
        v.PayMethod = 3;
        row("card to a vendor", v, none, TQuestion::None, false, "No Credit Card Payment For Vendor.",
            TFocus::None);
        v = Received();
        // This method needs a number as well, so clearing the baseline's 1234 is refused with
        // focus on the number.
        v.PayMethod = 5;
        v.Number.clear();
        row("merchant card without number", v, none, TQuestion::None, false,
            "%STRCHECK%/Credit Card Number Is Missing", TFocus::Number);
        v = Received();
        // A check made out must carry a whole number, and 12A is not one. Below, the same text
        // passes once the payment is a received one from a client, since that number is the
        // payer's.
        v.PayType = 2;
        v.ProfileType = 1;
        v.Number = QStringLiteral("12A");
        row("check made, number not whole", v, none, TQuestion::None, false, "Invalid %STRCHECK% Number",
            TFocus::Number);
        v.PayType = 1;
        v.ProfileType = 0;
        row("check received, any number", v, none, TQuestion::None, true, "", TFocus::None);
        v = Received();
        // Works like the zero amount: the question comes back with Ok false, and the same values
        // pass once DuplicateRef is in the answered list.
        v.InvoiceRefNotEmpty = true;
        v.DuplicateRef = true;
        row("duplicate reference asked", v, none, TQuestion::DuplicateRef, false, "", TFocus::None);
        row("duplicate reference accepted", v, {TQuestion::DuplicateRef}, TQuestion::None, true, "",
            TFocus::None);
        // DuplicateRef is still true, but an existing payment whose reference was not edited is
        // not asked about it again.
        v.IsNew = false;
        v.InvoiceRefChanged = false;
        row("unchanged reference not checked", v, none, TQuestion::None, true, "", TFocus::None);
        v = Received();
        // A payment to a vendor whose closed items mix the codes S and C brings up the question.
        // The rows below show two ways out of it besides confirming: the prompt setting N, or
        // items that all carry C.
        v.PayType = 2;
        v.ProfileType = 1;
        v.PayMethod = 4;
        v.JEPrompt = QStringLiteral("P");
        v.ItemsLoaded = true;
        v.ClosedSubmitTo = {QStringLiteral("S"), QStringLiteral("C")};
        row("quorvel and supplier asked", v, none, TQuestion::QuorvelAndSupplier, false, "", TFocus::None);
        row("quorvel and supplier confirmed", v, {TQuestion::QuorvelAndSupplier}, TQuestion::None, true, "",
            TFocus::None);
        v.JEPrompt = QStringLiteral("N");
        row("quorvel and supplier, no entries", v, none, TQuestion::None, true, "", TFocus::None);
        v.JEPrompt = QStringLiteral("P");
        v.ClosedSubmitTo = {QStringLiteral("C"), QStringLiteral("C")};
        row("only quorvel", v, none, TQuestion::None, true, "", TFocus::None);
        v = Received();
        // The text keeps its %1, and the focus goes to the cleared date, not to the payment date.
        v.ClearedBeforeDate = true;
        row("cleared before the date", v, none, TQuestion::None, false, "Date Cleared cannot be before %1",
            TFocus::DateCleared);
        v = Received();
        v.BankInactive = true;
        row("inactive bank", v, none, TQuestion::None, false, "Cannot Create A Payment For An Inactive Bank Account",
            TFocus::Bank);
        // Starts from bare TValues, without the payee and number of Received(), to show that a
        // deposit needs neither. Its 250.00 is refused against receipts of 300.00.
        v = TValues();
        v.PayType = 3;
        v.Amount = 25000;
        v.ReceiptTotal = 30000;
        row("deposit against other receipts", v, none, TQuestion::None, false,
            "Deposit Amount Does Not Match Receipt Total", TFocus::Amount);
        // A receipt total of 0 means there is nothing to compare with, so the deposit of 250.00
        // passes; otherwise the two amounts must be equal.
        v.ReceiptTotal = 0;
        row("deposit without receipts", v, none, TQuestion::None, true, "", TFocus::None);
        v.ReceiptTotal = 25000;
        row("deposit equal to receipts", v, none, TQuestion::None, true, "", TFocus::None);
        v = TValues();
        v.PayType = 4;
        v.Amount = 5000;
        row("withdrawal needs no payee", v, none, TQuestion::None, true, "", TFocus::None);
    }
    // Calls Validate once per row with the answers given so far; no dialog is involved. The
    // question is compared first, since a pending question also makes Ok false.
    void validate()
    {
        QFETCH(TValues, values);
        QFETCH(QList<TQuestion>, answered);
        const TResult r = Validate(values, answered);
        QTEST(r.Question, "question");
        QTEST(r.Ok, "ok");
        QTEST(r.Message, "message");
        QTEST(r.Focus, "focus");
    }

    void unapplied_data()
    {
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("profileType");
        QTest::addColumn<bool>("allowClient");
        QTest::addColumn<bool>("priorShown");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("leaveEnabled");
        QTest::newRow("client, not allowed") << 1 << 0 << false << false << true << false;
        QTest::newRow("client, allowed, prior shown") << 1 << 0 << true << true << true << true;
        QTest::newRow("client, allowed, prior hidden") << 1 << 0 << true << false << true << false;
        // The setting for clients is on here, yet leaving the amount unapplied stays disabled,
        // because a vendor depends on the separate vendor setting that the test passes as false.
        QTest::newRow("vendor, vendor setting off") << 2 << 1 << true << true << true << false;
        QTest::newRow("agent not asked") << 1 << 2 << true << true << false << false;
        // A deposit is not asked, but leaving is still enabled: LeaveUnappliedEnabled does not
        // receive the pay type, so the two answers are independent.
        QTest::newRow("deposit not asked") << 3 << 0 << true << true << false << true;
    }
    void unapplied()
    {
        QFETCH(int, payType);
        QFETCH(int, profileType);
        QFETCH(bool, allowClient);
        QFETCH(bool, priorShown);
        QTEST(AsksUnapplied(true, payType, profileType, 10000), "asks");
        QTEST(LeaveUnappliedEnabled(profileType, allowClient, false, priorShown), "leaveEnabled");
        // Whatever the row says, a false first argument or an amount of 0 must suppress the
        // question.
        QVERIFY(!AsksUnapplied(false, payType, profileType, 10000));
        QVERIFY(!AsksUnapplied(true, payType, profileType, 0));
    }

    void appExCr_data()
    {
        QTest::addColumn<bool>("voucher");
        QTest::addColumn<qint64>("expected");
        // Prior unapplied 20.00, payment 100.00 applying 50.00: 70.00 unapplied.
        QTest::newRow("leave unapplied") << false << qint64(5000);
        // With a voucher the result is the prior balance with its sign turned, -20.00. Left
        // unapplied it is the total less the prior balance, 70.00 - 20.00 = 50.00.
        QTest::newRow("voucher") << true << qint64(-2000);
    }
    void appExCr()
    {
        QFETCH(bool, voucher);
        // The part of this payment not applied, 100.00 - 50.00, plus the prior 20.00. The
        // comparison below guards the example's own arithmetic.
        const qint64 prior = 2000, total = 10000 - 5000 + prior;
        QCOMPARE(total, qint64(7000));
        QTEST(AppExCr(total, prior, voucher), "expected");
    }

    void submitTo_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("voucher");
        QTest::addColumn<QString>("expected");
        // In the result, V stands for a mix of S and C, whatever their order or number.
        QTest::newRow("two supplier, one quorvel") << QStringList{"S", "S", "C"} << false << "V";
        QTest::newRow("quorvel first") << QStringList{"C", "S"} << false << "V";
        QTest::newRow("only quorvel") << QStringList{"C", "C"} << false << "C";
        // As an input code V counts like S, so vouchers alone, or with supplier items, give S. An
        // empty list gives S too.
        QTest::newRow("only vouchers") << QStringList{"V", "V"} << false << "S";
        QTest::newRow("supplier and voucher") << QStringList{"S", "V"} << false << "S";
        QTest::newRow("nothing") << QStringList{} << false << "S";
        // The voucher flag acts like one more S item: next to C it makes the mix V, and alone it
        // gives S.
        QTest::newRow("quorvel plus voucher detail") << QStringList{"C"} << true << "V";
        QTest::newRow("voucher detail only") << QStringList{} << true << "S";
    }
    void submitTo()
    {
        QFETCH(QStringList, codes);
        QFETCH(bool, voucher);
        QTEST(VendorSubmitTo(codes, voucher), "expected");
    }

    void offer_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("hasEntry");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<bool>("showJE");
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<int>("profileType");
        QTest::addColumn<TOffer>("expected");
        // Under prompt P the pay method decides for a client: method 2 offers nothing, while
        // method 4 asks the user.
        QTest::newRow("P, client check: nothing") << "P" << false << false << false << 1 << 2 << 0 << TOffer::Nothing;
        QTest::newRow("P, client by Other: asked") << "P" << false << false << false << 1 << 4 << 0 << TOffer::Ask;
        QTest::newRow("R, agent") << "R" << false << false << false << 2 << 2 << 2 << TOffer::Propose;
        QTest::newRow("M, withdrawal") << "M" << false << false << false << 4 << 0 << 0 << TOffer::Propose;
        // The same deposit is proposed under A and passed over under R in the next row.
        QTest::newRow("A, deposit") << "A" << false << false << false << 3 << 0 << 0 << TOffer::Propose;
        QTest::newRow("R, deposit") << "R" << false << false << false << 3 << 0 << 0 << TOffer::Nothing;
        QTest::newRow("N, withdrawal") << "N" << false << false << false << 4 << 0 << 0 << TOffer::Nothing;
        // N stops new proposals but not the display of an entry that exists. It is showJE that
        // opens one: in the next row an existing entry without showJE yields nothing, even under
        // A.
        QTest::newRow("N, existing shown") << "N" << true << false << true << 1 << 2 << 0 << TOffer::ShowExisting;
        QTest::newRow("existing not asked for") << "A" << true << false << false << 1 << 2 << 0 << TOffer::Nothing;
        // The same withdrawal under M, not voided, is proposed; being voided without an entry
        // suppresses the offer.
        QTest::newRow("voided without entry") << "A" << false << true << false << 4 << 0 << 0 << TOffer::Nothing;
    }
    void offer()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, hasEntry);
        QFETCH(bool, voided);
        QFETCH(bool, showJE);
        QFETCH(int, payType);
        QFETCH(int, payMethod);
        QFETCH(int, profileType);
        QTEST(PaymentJEProposal::Offer(prompt, hasEntry, voided, showJE, payType, payMethod, profileType), "expected");
    }

    void propose_data()
    {
        QTest::addColumn<PaymentJEProposal::TInput>("input");
        // A line lists account, branch, debit and credit in that order. In the rows below
        // promptAmount equals the first line's debit minus its credit.
        QTest::addColumn<QList<TLine>>("lines");
        QTest::addColumn<qint32>("bankGL");
        QTest::addColumn<qint64>("promptAmount");
        QTest::addColumn<int>("isPrompt");

        // Money going out is a negative debit on the bank account, not a credit. No counter
        // account is known for a withdrawal, so the line stands alone.
        auto in = Bank();
        in.PayType = 4;
        in.PayMethod = 0;
        in.Amount = in.EquivAmount = -5000;
        QTest::newRow("withdrawal") << in << QList<TLine>{{1000, 2, -5000, 0}} << 1000 << qint64(-5000) << 1;

        in = Bank();
        // The bank takes the full 10000 and the client account the home value of 8000. The
        // difference of 2000 goes to the conversion account, so that 10000 = 2000 + 8000.
        in.Amount = 10000;
        in.EquivAmount = 8000;
        QTest::newRow("foreign client receipt")
            << in << QList<TLine>{{1000, 2, 10000, 0}, {1010, 2, 0, 2000}, {1200, 2, 0, 8000}} << 1000
            << qint64(10000) << 1;

        in = Bank();
        // The second account is the tax payable account 2300 and the country version is 5, so the
        // 10 % counts as contained in the amount: 11000 / 1.10 = 10000 net and 1000 tax.
        in.ProfileType = 3;
        in.Amount = in.EquivAmount = 11000;
        in.ProfileGL = 4000;
        in.ProfileGL2 = 2300;
        in.ProfileGL2Rate = 1000;
        in.CountryVersionNo = 5;
        QTest::newRow("other profile, tax included")
            << in << QList<TLine>{{1000, 2, 11000, 0}, {4000, 2, 0, 10000}, {2300, 2, 0, 1000}} << 1000
            << qint64(11000) << 1;

        // Without a rate of its own the tax account falls back to the agency's 5 %: 10500 / 1.05 =
        // 10000 net and 500 tax.
        in.ProfileGL2Rate = 0;
        in.Amount = in.EquivAmount = 10500;
        QTest::newRow("tax at the agency rate")
            << in << QList<TLine>{{1000, 2, 10500, 0}, {4000, 2, 0, 10000}, {2300, 2, 0, 500}} << 1000
            << qint64(10500) << 1;

        // The first account gets what the rounded share leaves, 1005 - 101 = 904. Rounding both
        // shares separately would give 905 + 101 = 1006 and an entry out of balance.
        in.ProfileGL2Rate = 1000;
        in.Amount = in.EquivAmount = 1005;
        // With a second account other than tax payable and country version 1, the rate is taken of
        // the whole amount. Treated as contained tax, 1005 would split into about 914 and 91
        // instead.
        in.ProfileGL2 = 5000;
        in.CountryVersionNo = 1;
        // 10.05 at 10 % is 1.005: half away from zero gives 1.01.
        QTest::newRow("rate split rounded half away")
            << in << QList<TLine>{{1000, 2, 1005, 0}, {4000, 2, 0, 904}, {5000, 2, 0, 101}} << 1000
            << qint64(1005) << 1;

        // Account 5000 is not a tax account, so the agency rate does not step in. The second line
        // is dropped and the first account carries the full amount.
        in.ProfileGL2Rate = 0;
        in.Amount = in.EquivAmount = 10000;
        QTest::newRow("second account without rate: balanced on the first")
            << in << QList<TLine>{{1000, 2, 10000, 0}, {4000, 2, 0, 10000}} << 1000 << qint64(10000) << 1;

        // A rate below zero, here -0.50 %, is treated as no rate and does not produce a line with
        // a reversed sign.
        in.ProfileGL2Rate = -50;
        QTest::newRow("negative rate: balanced on the first")
            << in << QList<TLine>{{1000, 2, 10000, 0}, {4000, 2, 0, 10000}} << 1000 << qint64(10000) << 1;

        in = Bank();
        // With SubmitTo C no vendor account is proposed, so just the bank line of -3000 is left.
        in.PayType = 2;
        in.ProfileType = 1;
        in.SubmitTo = QStringLiteral("C");
        in.Amount = in.EquivAmount = -3000;
        QTest::newRow("vendor paid for quorvel: no to-account")
            << in << QList<TLine>{{1000, 2, -3000, 0}} << 1000 << qint64(-3000) << 1;

        // SubmitTo S brings in the vendor balances account. The bank line is missing, so bankGL
        // holds 2100 instead, the amount turns to 0 - (-3000) = 3000 and isPrompt becomes 2.
        in.SubmitTo = QStringLiteral("S");
        in.PayMethod = 1;
        in.JEPrompt = QStringLiteral("M");
        QTest::newRow("vendor paid in cash: no bank side")
            << in << QList<TLine>{{2100, 0, 0, -3000}} << 2100 << qint64(3000) << 2;

        in = Bank();
        // No bank line here either, but bankGL is 0 and isPrompt stays 1. The line takes the
        // profile's account and its branch 7, not the bank's branch 2.
        in.PayMethod = 4;
        in.ProfileType = 2;
        in.ProfileGL = 4100;
        in.ProfileGLBranch = 7;
        in.Amount = in.EquivAmount = 2000;
        QTest::newRow("agent receipt by Other")
            << in << QList<TLine>{{4100, 7, 0, 2000}} << 0 << qint64(-2000) << 1;

        in = Bank();
        // Merchant receivables 1300 take the place of the bank account on the debit side, and
        // bankGL is therefore 0.
        in.PayMethod = 5;
        in.Amount = in.EquivAmount = 2000;
        QTest::newRow("merchant card") << in << QList<TLine>{{1300, 2, 2000, 0}, {1200, 2, 0, 2000}} << 0
                                       << qint64(2000) << 1;

        in = Bank();
        // A bank branch of -1 makes the lines use the payment's branch 4. The caller's accounts
        // replace client balances: 6100 gets its fixed 1500 and 6000 the rest, 5000 - 1500 = 3500.
        in.BankGLBranch = -1;
        in.PaymentGLBranch = 4;
        in.DefaultToGLNo = 6000;
        in.DefaultTo2GLNo = 6100;
        in.DefaultTo2Amt = 1500;
        in.Amount = in.EquivAmount = 5000;
        QTest::newRow("caller's accounts, payment branch")
            << in << QList<TLine>{{1000, 4, 5000, 0}, {6000, 4, 0, 3500}, {6100, 4, 0, 1500}} << 1000
            << qint64(5000) << 1;
    }
    // Compares all four parts of the proposal with the row, then adds up the lines as a check of
    // its own: a slip in a row's expected figures shows here even if the code agrees with it.
    void propose()
    {
        QFETCH(PaymentJEProposal::TInput, input);
        const auto p = PaymentJEProposal::Propose(input);
        QTEST(p.Lines, "lines");
        QTEST(p.BankGLNo, "bankGL");
        QTEST(p.PromptAmount, "promptAmount");
        QTEST(p.IsPrompt, "isPrompt");
        qint64 debit = 0, credit = 0;
        for (const TLine &l : p.Lines) {
            debit += l.Debit;
            credit += l.Credit;
        }
        // A bank side with its counter lines balances; a lone line is the
        // user's to complete.
        if (p.Lines.size() > 1 && p.Lines.first().Debit != 0)
            QCOMPARE(debit, credit);
    }
};

// Nothing here needs an event loop or an application object, so the test runs without one.
QTEST_APPLESS_MAIN(tst_PaymentSaveRules)
#include "tst_PaymentSaveRules.moc"
