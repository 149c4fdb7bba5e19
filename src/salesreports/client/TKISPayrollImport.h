#pragma once
// The AssetHR Payroll+ export: one line per G/L distribution of a paycheck,
// a header line first. Each paycheck becomes one payment made to the
// employee's profile with a journal entry crediting the bank's cash account
// with the net pay and posting every distribution line; each is saved
// whole or not at all, and a paycheck with a problem is dropped alone.

#include "salesreports/client/PayrollFile.h"
#include "salesreports/client/PayrollRecords.h"
#include "salesreports/client/TPayrollImportHooks.h"

#include <exception>

class TDMLocalPayment;
class TDMLocalProfile;

class TKISPayrollImport
{
public:
    TKISPayrollImport(TDMLocalPayment &Payments, TDMLocalProfile &Profiles, TPayrollImportHooks Hooks);

    // ProfileType "A" (agents) or "O" (others); DefaultBranch -1 for none.
    // Returns the paychecks saved. An unreadable file, a bad date or a failed
    // save ends the import: the summary is shown, then the error raised.
    int Run(const QString &FileName, const QString &ProfileType, qint32 BankNo, qint32 DefaultBranch);

private:
    struct TDetail
    {
        qint32 GLNo = 0;
        qint64 Debit = 0;
        qint64 Credit = 0;
    };

    // A problem of the current check: it is dropped (the user may stop).
    void Refuse(const QString &Message);
    // An error while adding the check's records: shown, the check dropped.
    void AddingFailed(const std::exception &E);
    void StartCheck(const PayrollFile::TLine &Line);
    void AddLine(const PayrollFile::TLine &Line);
    // False (refused) for an account the ledger does not take.
    bool AddDetail(qint32 GLNo, qint64 Debit, qint64 Credit);
    void Drop();
    // Saves the current check, or drops it when it failed.
    void FinishCheck();

    TDMLocalPayment &m_payments;
    TDMLocalProfile &m_profiles;
    TPayrollImportHooks m_hooks;

    QString m_profileType;
    qint32 m_bankNo = 0;
    qint32 m_defaultBranch = -1;

    qint32 m_checkNo = -1;
    QString m_employee;
    QString m_checkText;
    bool m_failed = false;
    bool m_stop = false;
    bool m_open = false;
    qint64 m_jeNo = 0;
    qint32 m_branch = -1;
    qint64 m_debits = 0;
    qint64 m_credits = 0;
    int m_saved = 0;
};
