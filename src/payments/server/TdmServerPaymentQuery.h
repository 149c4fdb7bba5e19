#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Searches the agency's payments (receipts, disbursements, deposits and
// withdrawals), one row per payment. Card and account numbers are kept
// enciphered: a search on them deciphers the candidates here, so neither
// the key nor a clear number ever reaches the SQL text or the log.
class TdmServerPaymentQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPaymentQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

    // Server method: whether the receipt of a payment applied only to
    // voucher invoices (at invoice level) may be printed again.
    bool AllowReprintReceipt(qint64 PaymentNo);

private:
    bool Has(const QString &Name) { return !IsParamNull(Name); }
    bool HasText(const QString &Name) { return !GetParamAsString(Name).isEmpty(); }
    qint64 Int(const QString &Name) { return IsParamNull(Name) ? 0 : GetParamAsLargeInt(Name); }
    void AddAmountWhere();
    void AddCardNumberWhere();
    // Card payments whose deciphered number matches; Digits for an equal or
    // not-equal search on digits, else the typed text by the comparison.
    QVariantList MatchingCardPayments(int CompareType, const QString &Digits, const QString &Text);
    bool AddCheckedListWhere(const QString &Column, const QString &ParamName);
};
