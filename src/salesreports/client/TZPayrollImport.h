#pragma once
// The Z-Pay payroll file: one line per paycheck with its compensation,
// deductions and employer taxes. Each line becomes one payment made to the
// employee's profile with a balanced journal entry over the nineteen
// accounts of the settings; each is saved whole or not at all. Lines that
// cannot be imported are written back so that the payroll file holds
// exactly them afterwards (it is deleted when all were imported).

#include "salesreports/client/PayrollFile.h"
#include "salesreports/client/TPayrollImportHooks.h"
#include "salesreports/client/TZPaySettings.h"

class TDMLocalPayment;
class TDMLocalProfile;

class TZPayrollImport
{
public:
    TZPayrollImport(TDMLocalPayment &Payments, TDMLocalProfile &Profiles, TPayrollImportHooks Hooks);

    // ProfileType "A" or "O"; Branch -1 for none. Returns the lines
    // imported. A failure while saving a line ends the import: the payroll
    // file is rewritten to hold the lines not imported, then the error raised.
    int Run(const QString &FileName, const QString &ProfileType, qint32 BankNo, qint32 Branch,
            const TZPaySettings &Accounts);

private:
    // Empty when the line is imported, else why it was not.
    QString ImportLine(const PayrollFile::TLine &Line, const QString &ProfileType, qint32 BankNo, qint32 Branch,
                       const TZPaySettings &Accounts);

    TDMLocalPayment &m_payments;
    TDMLocalProfile &m_profiles;
    TPayrollImportHooks m_hooks;
};
