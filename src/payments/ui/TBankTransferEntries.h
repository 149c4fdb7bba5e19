#pragma once
// What the bank transfer dialog checks before it saves, as plain values, so
// the rules run without widgets. The first refusal wins; the order is the
// one the dialog shows its messages in.

#include <QDate>
#include <QString>

#include <optional>

struct TBankTransferEntries
{
    // -1: no account selected.
    qint64 FromBankNo = -1;
    qint64 ToBankNo = -1;
    QString FromCurrency;
    QString ToCurrency;
    // Cents, as entered (positive for a transfer out of FROM into TO).
    qint64 Amount = 0;
    QDate Date;
    // 0: no account.
    qint64 FromGLNo = 0;
    qint64 ToGLNo = 0;
    // Branch lists count only while shown (multiple balance sheets); -1: none chosen.
    bool GLBranchesShown = false;
    qint64 FromGLBranchNo = -1;
    qint64 ToGLBranchNo = -1;
    qint64 ProfileNo = 0;
    qint64 TransferGLNo = 0;
};

// The control a refusal points at.
enum class TBankTransferField { FromBank, Amount, Date, ToGL, FromGL, FromGLBranch, ToGLBranch, Profile, TransferGL };

struct TBankTransferRefusal
{
    QString Message;
    TBankTransferField Field;
};

namespace BankTransferEntries
{
// The first rule the entries break, or nothing when they are complete.
std::optional<TBankTransferRefusal> Check(const TBankTransferEntries &E);
} // namespace BankTransferEntries
