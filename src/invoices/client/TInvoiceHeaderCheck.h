#pragma once

#include "platform/Exception.h"

#include <QDate>
#include <QString>

#include <functional>

// The invoice header's checks before a save, in the order the user meets
// them, without any window: the dialog fills the values from its controls
// and puts the focus on the field a refusal names.
class TInvoiceHeaderCheck
{
public:
    enum TField { fdNone, fdIssueDate, fdClient, fdBranch, fdInvoiceNumber };

    VESKO_EXCEPTION(ERefused, Exception);

    // Numbers are 64-bit; ten digits is what the windows and interface
    // records carry (a prefixed reservation number may reach it).
    static constexpr qint64 MaxInvoiceNumber = Q_INT64_C(9999999999);
    // "Value Must Be In Range 1 to 9999999999".
    static QString RangeMessage();

    bool IssueDateEnabled = true;
    QDate IssueDate;
    // The last closed end-of-period date; invalid: none closed.
    QDate EOPDate;
    qint64 ClientNo = 0;
    bool NewInvoice = false;
    bool BranchActive = true;
    qint64 InvoiceNumber = 0;
    bool InvoiceVoided = false;
    // Draws the next number of the invoice's type and branch; a failure counts as no number.
    std::function<qint64()> DrawNumber;

    // Raises ERefused with the text; Field tells which control. A number
    // drawn is left in InvoiceNumber and NumberDrawn set.
    void Validate();

    TField Field = fdNone;
    bool NumberDrawn = false;

private:
    [[noreturn]] void Refuse(TField AField, const QString &Text);
};
