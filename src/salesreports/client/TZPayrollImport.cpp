/*
 * Turns each line of a payroll file into a paycheck with its journal entry, and leaves in the file
 * just the lines that were not imported. Run reads all lines first and passes them one at a time
 * to ImportLine, which returns a reason when it refuses a line and throws when saving fails. A
 * refusal is reported and the run goes on, while an exception ends it; either way Rewrite stores
 * the remaining raw lines. Each paycheck is committed by itself, so those saved before a failure
 * stay saved and their lines must leave the file.
 */
#include "salesreports/client/TZPayrollImport.h"

#include "framework/client/SessionRoutines.h"
#include "ledger/client/JEImport.h"
#include "payments/client/TDMLocalPayment.h"
#include "platform/Exception.h"
#include "profiles/client/TDMLocalProfile.h"
#include "salesreports/client/PayrollRecords.h"

#include <QFile>
#include <QSaveFile>

namespace
{
qint64 Cents(const PayrollFile::TLine &Line, int Field)
{
    return JEImport::AmountToCents(Line.Field(Field), TMoneyRounding::HalfEven);
}

// The payroll file afterwards holds exactly these lines; none: it is gone.
void Rewrite(const QString &FileName, const QList<QByteArray> &Lines)
{
    if (Lines.isEmpty()) {
        if (QFile::exists(FileName) && !QFile::remove(FileName))
            throw Exception(QStringLiteral("Unable to delete file: ") + FileName);
        return;
    }
    // Written beside the payroll file and renamed over it: no line is lost
    // if the write fails half way.
    QSaveFile file(FileName);
    const QByteArray text = PayrollFile::Join(Lines);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Exception(QStringLiteral("Unable to write file: ") + FileName);
}
} // namespace

TZPayrollImport::TZPayrollImport(TDMLocalPayment &Payments, TDMLocalProfile &Profiles, TPayrollImportHooks Hooks)
    : m_payments(Payments), m_profiles(Profiles), m_hooks(std::move(Hooks))
{
}

// The refusals all return before StartPaycheck, so a refused line has written no payment or
// journal detail.
QString TZPayrollImport::ImportLine(const PayrollFile::TLine &Line, const QString &ProfileType, qint32 BankNo,
                                    qint32 Branch, const TZPaySettings &A)
{
    PayrollRecords::TPaycheck check;
    check.ProfileNo = m_profiles.FindProfileByID(Line.Field(1), ProfileType, false);
    if (check.ProfileNo <= 0)
        return QStringLiteral("Profile Not Found: ") + Line.Field(1);
    check.PayMethod = Line.Field(25).trimmed() == u"ACH" ? PayrollRecords::kPayMethodACH
                                                          : PayrollRecords::kPayMethodCheck;
    check.CheckText = Line.Field(24).trimmed();
    // Only checks are tested for a number already used at this bank; an ACH payment skips the
    // test. Any method text other than "ACH" counts as a check.
    if (check.PayMethod == PayrollRecords::kPayMethodCheck &&
        m_payments.FindCheckNo(BankNo, PayrollFile::DigitsNumber(check.CheckText)))
        return QStringLiteral("Duplicate Check Number: ") + Line.Field(24);
    check.PayDate = SessionRoutines::DateTextToDate(Line.Field(23));
    if (!SessionRoutines::IsAfterEOPDate(check.PayDate))
        return QStringLiteral("Payment Date Is In A Closed Period: %1").arg(Line.Field(23));

    qint64 compensation = 0, deductions = 0;
    // Fields 16 to 19 are compensation, and 4 to 15 are the six taxes and six other deductions.
    // With 1000.00 earned and 250.00 deducted, NetPay is 100000 - 25000 = 75000 cents.
    for (int f = 16; f <= 19; ++f)
        compensation += Cents(Line, f);
    for (int f = 4; f <= 15; ++f)
        deductions += Cents(Line, f);
    check.NetPay = compensation - deductions;
    check.ProfileType = ProfileType;
    check.BankNo = BankNo;

    const qint64 medicare = Cents(Line, 7);
    const qint64 employerFica = Cents(Line, 26);
    try {
        const qint64 je = PayrollRecords::StartPaycheck(m_payments, check);
        auto detail = [&](qint32 GL, qint64 Debit, qint64 Credit) {
            m_payments.InsertJEDtl(je, GL, Branch, Debit, Credit);
        };
        // The employee's part balances because NetPay was derived from the same fields: credits of
        // 75000 to the bank and 25000 to the deductions meet debits of 100000 to compensation. A
        // field added to the sums above needs its detail line here too.
        detail(A.BankGL, 0, check.NetPay);
        for (int i = 0; i < 4; ++i)
            detail(A.CompGL[size_t(i)], Cents(Line, 16 + i), 0);
        const qint32 taxes[] = {A.FedTaxGL, A.StateTaxGL, A.FicaGL, A.MedicareGL, A.LocalTaxGL, A.SDITaxGL};
        for (int i = 0; i < 6; ++i)
            detail(taxes[i], 0, Cents(Line, 4 + i));
        for (int i = 0; i < 6; ++i)
            detail(A.MisDedGL[size_t(i)], 0, Cents(Line, 10 + i));
        // The employer's share is a debit and an equal credit, so it balances by itself and leaves
        // NetPay alone. The credit goes to the account that also takes the employee's withholding.
        detail(A.EmpFicaGL, employerFica, 0);
        detail(A.FicaGL, 0, employerFica);
        // The employer matches the employee's Medicare.
        detail(A.EmpMedicareGL, medicare, 0);
        detail(A.MedicareGL, 0, medicare);
        m_payments.CommitTransaction();
    } catch (...) {
        // The error may have come when no transaction was open, so this is checked before rolling
        // back. The original error then goes on to Run.
        if (m_payments.InTransaction())
            m_payments.RollbackTransaction();
        throw;
    }
    return QString();
}

int TZPayrollImport::Run(const QString &FileName, const QString &ProfileType, qint32 BankNo, qint32 Branch,
                         const TZPaySettings &Accounts)
{
    // The whole file is in memory before the first import, so Rewrite can replace or delete it
    // without losing a line.
    const QList<PayrollFile::TLine> lines = PayrollFile::Read(FileName);
    QList<QByteArray> kept;
    int imported = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString refused;
        try {
            refused = ImportLine(lines[i], ProfileType, BankNo, Branch, Accounts);
        } catch (...) {
            // The lines not imported stay for a later run: those refused,
            // this one and the rest.
            for (qsizetype j = i; j < lines.size(); ++j)
                kept << lines[j].Raw;
            try {
                Rewrite(FileName, kept);
            } catch (...) {
                // The save's error is the one to show; the file is as it was.
            }
            // The inner handler has ended by now, so this raises the import's error again, not
            // that of the rewrite.
            throw;
        }
        if (refused.isEmpty()) {
            ++imported;
            continue;
        }
        kept << lines[i].Raw;
        if (m_hooks.Error)
            m_hooks.Error(refused);
    }
    // Comes before the closing message, so a count is reported only once the imported lines are
    // out of the file and cannot be imported twice from it.
    Rewrite(FileName, kept);
    if (imported > 0) {
        if (m_hooks.Information)
            m_hooks.Information(QStringLiteral("%1 Payroll Record(s) Were Imported.").arg(imported));
    } else if (m_hooks.Error) {
        m_hooks.Error(QStringLiteral("Error: No Payroll Records Were Imported."));
    }
    return imported;
}
