/*
 * Turns a payroll export into payments, one per paycheck, each with a balanced journal entry. Run
 * groups neighbouring lines by check number: a new number makes FinishCheck save the check in hand
 * and StartCheck open the next, while AddLine posts the further lines of the same check. m_open
 * marks a check whose records are being written, m_failed one whose remaining lines are to be
 * skipped. Refuse and AddingFailed both go through Drop, which rolls back that check alone.
 */
#include "salesreports/client/TKISPayrollImport.h"

#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "ledger/client/JEImport.h"
#include "payments/client/TDMLocalPayment.h"
#include "platform/Exception.h"
#include "profiles/client/TDMLocalProfile.h"

namespace
{
qint64 Cents(const QString &Text)
{
    return JEImport::AmountToCents(Text, TMoneyRounding::HalfAwayFromZero);
}
} // namespace

TKISPayrollImport::TKISPayrollImport(TDMLocalPayment &Payments, TDMLocalProfile &Profiles, TPayrollImportHooks Hooks)
    : m_payments(Payments), m_profiles(Profiles), m_hooks(std::move(Hooks))
{
}

// m_failed stays set until the next StartCheck, so AddLine skips the rest of this check. m_open is
// cleared before the rollback, so a second Drop does not roll back again.
void TKISPayrollImport::Drop()
{
    m_failed = true;
    if (m_open) {
        m_open = false;
        if (m_payments.InTransaction())
            m_payments.RollbackTransaction();
    }
}

void TKISPayrollImport::Refuse(const QString &Message)
{
    // The rollback comes before the question, so no transaction waits on the user's answer.
    // Without a Problem hook the import goes on.
    Drop();
    if (m_hooks.Problem && !m_hooks.Problem(Message))
        m_stop = true;
}

void TKISPayrollImport::AddingFailed(const std::exception &E)
{
    Drop();
    if (m_hooks.Error)
        m_hooks.Error(QString::fromUtf8(E.what()));
}

bool TKISPayrollImport::AddDetail(qint32 GLNo, qint64 Debit, qint64 Credit)
{
    if (GLNo <= 0 || (m_hooks.AccountValid && !m_hooks.AccountValid(GLNo))) {
        Refuse(QStringLiteral("Invalid General Ledger Account Number."));
        return false;
    }
    // The module writes a negative amount on the other side; the balance
    // is counted the same way.
    if (Credit < 0 && Debit == 0) {
        // A credit of -500 cents with no debit becomes a debit of 500.
        Debit = -Credit;
        Credit = 0;
    } else if (Debit < 0 && Credit == 0) {
        Credit = -Debit;
        Debit = 0;
    }
    m_payments.InsertJEDtl(m_jeNo, GLNo, m_branch, Debit, Credit);
    m_debits += Debit;
    m_credits += Credit;
    return true;
}

void TKISPayrollImport::StartCheck(const PayrollFile::TLine &Line)
{
    // The number and employee are stored before any test, so that Run still matches the later
    // lines of a refused check to it and AddLine can skip them.
    m_checkNo = PayrollFile::DigitsNumber(Line.Field(1));
    m_employee = Line.Field(4);
    m_checkText = Line.Field(1).trimmed();
    m_failed = false;
    m_debits = m_credits = 0;

    PayrollRecords::TPaycheck check;
    check.PayMethod = Line.Field(10).trimmed() == u"ACH" ? PayrollRecords::kPayMethodACH
                                                          : PayrollRecords::kPayMethodCheck;
    check.ProfileNo = m_profiles.FindProfileByID(m_employee, m_profileType, false);
    if (check.ProfileNo <= 0)
        return Refuse(QStringLiteral("Profile Not Found: %1").arg(m_employee));
    // A date that cannot be read ends the import.
    check.PayDate = PayrollFile::MonthDayYear(Line.Field(2));
    if (!SessionRoutines::IsAfterEOPDate(check.PayDate))
        return Refuse(QStringLiteral("Payment Date Is In A Closed Period: %1").arg(Line.Field(2)));
    if (check.PayMethod == PayrollRecords::kPayMethodCheck && !m_checkText.isEmpty() &&
        m_payments.FindCheckNo(m_bankNo, m_checkNo))
        return Refuse(Translate::TranslationManager()
                          .StrSubstitute(QStringLiteral("Duplicate %STRCHECK% Number: %1"))
                          .arg(Line.Field(1)));
    const QString branchText = Line.Field(7).trimmed();
    bool numeric = false;
    const int branch = branchText.toInt(&numeric);
    m_branch = numeric ? branch : m_defaultBranch;
    check.ProfileType = m_profileType;
    check.CheckText = m_checkText;
    check.BankNo = m_bankNo;
    try {
        check.NetPay = Cents(Line.Field(3));
        // Set before StartPaycheck, so that an error halfway through it still makes Drop roll
        // back. An unreadable net pay throws one line earlier, when there is nothing to undo.
        m_open = true;
        m_jeNo = PayrollRecords::StartPaycheck(m_payments, check);
        if (!AddDetail(PayrollRecords::BankCashAccount(m_bankNo), 0, check.NetPay))
            return;
    } catch (const std::exception &e) {
        return AddingFailed(e);
    }
    // The line that opens a check also carries its first distribution.
    AddLine(Line);
}

void TKISPayrollImport::AddLine(const PayrollFile::TLine &Line)
{
    if (m_failed)
        return;
    try {
        // Account text that is not a number reads as 0, which AddDetail refuses.
        AddDetail(qint32(Line.Field(6).trimmed().toLongLong()), Cents(Line.Field(8)), Cents(Line.Field(9)));
    } catch (const std::exception &e) {
        AddingFailed(e);
    }
}

void TKISPayrollImport::FinishCheck()
{
    if (!m_open)
        return;
    if (m_failed) {
        Drop();
        return;
    }
    // Net pay of 1000.00 and withholdings of 300.00 as credits need 1300.00 of debits. Whole cents
    // make the comparison exact.
    if (m_debits != m_credits)
        return Refuse(QStringLiteral("Journal Entry Does Not Balance: %1").arg(m_checkText));
    // Cleared first, so that after a failed commit the FinishCheck in Run's handler returns at
    // once instead of saving again. The count rises only after the commit.
    m_open = false;
    // A failed save rolls the batch back and ends the import.
    m_payments.CommitTransaction();
    ++m_saved;
}

int TKISPayrollImport::Run(const QString &FileName, const QString &ProfileType, qint32 BankNo, qint32 DefaultBranch)
{
    m_profileType = ProfileType;
    m_bankNo = BankNo;
    m_defaultBranch = DefaultBranch;
    m_checkNo = -1;
    m_employee.clear();
    m_failed = m_stop = m_open = false;
    m_saved = 0;
    auto summary = [this] {
        if (!m_hooks.Information)
            return;
        m_hooks.Information(m_saved > 0 ? QStringLiteral("%1 Payroll Record(s) Were Imported.").arg(m_saved)
                                        : QStringLiteral("Error: No Payroll Records Were Imported."));
    };
    try {
        bool header = true;
        for (const PayrollFile::TLine &line : PayrollFile::Read(FileName)) {
            if (line.Raw.trimmed().isEmpty())
                continue;
            if (header) {
                header = false;
                continue;
            }
            const qint32 checkNo = PayrollFile::DigitsNumber(line.Field(1));
            // Number 0 does not identify a check, so there the employee must match too: two
            // neighbouring lines numbered 0 for different employees make two paychecks.
            if (checkNo == m_checkNo && (checkNo != 0 || line.Field(4) == m_employee))
                AddLine(line);
            else {
                FinishCheck();
                StartCheck(line);
            }
            if (m_stop)
                break;
        }
        FinishCheck();
    } catch (...) {
        // A check still open when the error struck gets its normal ending, saved if it balances. A
        // further error here must not hide the first one, which is raised again after the summary.
        try {
            FinishCheck();
        } catch (...) {
            Drop();
        }
        summary();
        throw;
    }
    summary();
    return m_saved;
}
