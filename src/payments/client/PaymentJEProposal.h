#pragma once

#include <QList>
#include <QString>

// The journal entry proposed after a payment is saved, on plain values:
// whether one is offered, its lines and what the entry dialog checks it
// against. Amounts in cents, rates scaled by 10000.
namespace PaymentJEProposal
{
enum class TOffer { Nothing, Ask, Propose, ShowExisting };

// PayType 1 received, 2 made, 3 deposit, 4 withdrawal; PayMethod 4 is Other;
// ProfileType 2 agent, 3 other.
TOffer Offer(const QString &JEPrompt, bool HasEntry, bool Voided, bool ShowJE, int PayType, int PayMethod,
             int ProfileType);

struct TInput
{
    int PayType = 1;
    int PayMethod = 2;
    // 0 client, 1 vendor, 2 agent, 3 other, 4 settlement.
    int ProfileType = 0;
    QString SubmitTo;
    qint64 Amount = 0;      // stored amount, negative when made
    qint64 EquivAmount = 0; // stored equivalent
    qint32 PrimaryGL = 0;
    qint32 ConversionGL = 0;
    qint32 BankGLBranch = -1;    // the bank account's G/L branch, -1 none
    qint32 PaymentGLBranch = -1; // the payment branch's G/L branch, -1 none
    qint32 DefaultGLBranch = -1;
    // Miscellaneous accounts.
    qint32 ClientBalances = 0, VendorBalances = 0, SettlementBalances = 0, CCMerchantReceivables = 0,
           TaxPayable = 0, TaxReceivable = 0;
    // From the caller.
    qint32 DefaultToGLNo = 0, DefaultTo2GLNo = 0;
    qint64 DefaultTo2Amt = 0;
    // The payee's accounts (agent, other).
    qint32 ProfileGL = 0, ProfileGL2 = 0, ProfileGLBranch = -1;
    qint32 ProfileGL2Rate = 0;
    qint32 CountryVersionNo = 1;
    qint32 AgencyTaxRate = 0;
    QString JEPrompt;
};

struct TLine
{
    qint32 GLNo = 0;
    qint32 BranchNo = -1;
    qint64 Debit = 0;
    qint64 Credit = 0;
    bool operator==(const TLine &) const = default;
};

struct TProposal
{
    QList<TLine> Lines;
    // The account the bank-side line goes to, 0 for none.
    qint32 BankSideGLNo = 0;
    qint32 BankGLNo = 0;
    qint64 PromptAmount = 0;
    int IsPrompt = 1;
};

// The proposed lines and final values of a new entry (not a copied one).
// Lines with debit and credit both 0 are left out.
TProposal Propose(const TInput &In);
} // namespace PaymentJEProposal
