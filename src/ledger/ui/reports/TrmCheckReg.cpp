/*
 * Prints the check register as payments nested under their register category, followed by a block
 * of totals. DefineTables wires the columns to the data module; the flag column compares each
 * check number with the one before it, which is kept in m_lastCheckNo between rows. After the body
 * has printed, PrintClosingBlock walks the same two datasets again and sums the amounts by
 * category code, independently of the printed column totals. The choice of bank status decides
 * which balance lines appear.
 */
#include "ledger/ui/reports/TrmCheckReg.h"

#include "foundation/translation/TranslationManager.h"
#include "ledger/ui/reports/TDMLocalCheckReg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

#include <array>

VESKO_REGISTER_REPORT_CLASS(TrmCheckReg)

namespace
{
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

// Compares a check number with its predecessor and then stores it as the new predecessor. Starting
// from 0, the numbers 101, 102, 104, 104 give no flag, no flag, "*" and "#"; if the first 104 is
// voided it gets "*V". A number of 0 is never flagged as a break or repeat, and it also ends the
// chain: in 101, 0, 105 the last one has nothing to be compared with.
QString TrmCheckReg::Flag(qint64 CheckNo, bool Voided, qint64 &LastCheckNo)
{
    QString flag;
    if (CheckNo != 0 && LastCheckNo != 0) {
        if (CheckNo == LastCheckNo)
            flag = QStringLiteral("#");
        else if (CheckNo != LastCheckNo + 1)
            flag = QStringLiteral("*");
    }
    if (Voided)
        flag += QLatin1Char('V');
    LastCheckNo = CheckNo;
    return flag;
}

void TrmCheckReg::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Starts the chain of check numbers afresh, so the first row printed is not compared with one
    // from an earlier definition.
    m_lastCheckNo = 0;
    if (!CheckRegDM)
        return;
    TDMLocalCheckReg *dm = CheckRegDM;
    TClientDataSet &types = dm->RegisterCDS();
    TClientDataSet &rows = dm->RegisterDetailCDS();
    TReportTable &categories = AddTable(QStringLiteral("CheckReg"), &types);
    categories.PrintSubTotal = false;
    TReportTableColumn &category = categories.AddColumn(QStringLiteral("RegisterNo"), QStringLiteral("Category"), 1.0, {},
                                                        TTableColumnJustification::tcjLeft, false, 0.1, false,
                                                        ftString, false);
    category.OnColumnSetFieldValue = [dm, &types](TReportTable &, TReportTableColumn &, QString &Value) {
        const TField *no = types.FieldByName(QStringLiteral("RegisterNo"));
        Value = no->IsNull() ? QString() : dm->CategoryName(int(no->AsLargeInt()));
    };

    TReportTable &detail = AddTable(QStringLiteral("CheckRegDetail"), &rows);
    detail.ParentTable = &categories;
    detail.Indent = 0.25;
    detail.OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
    // Two flags may stand together ("*V"), so the column holds two characters.
    TReportTableColumn &flag = detail.AddColumn(QStringLiteral("Flag"), QString(), 0.2, {},
                                                TTableColumnJustification::tcjLeft, false, 0.0, false, ftString, false);
    // This callback changes m_lastCheckNo, so it must run once per row and in print order. A
    // second call for the same row would see its own number as the predecessor and return "#".
    flag.OnColumnSetFieldValue = [this, &rows](TReportTable &, TReportTableColumn &, QString &Value) {
        const TField *no = rows.FieldByName(QStringLiteral("CheckNo"));
        Value = Flag(no->IsNull() ? 0 : no->AsLargeInt(),
                     rows.FieldByName(QStringLiteral("PayStatus"))->AsString() == QLatin1String("Y"), m_lastCheckNo);
    };
    TReportTableColumn &checkNo =
        detail.AddColumn(QStringLiteral("CheckNo"), Translated("StrCheckNo", "%STRCHECK% No"), 0.5, {},
                         TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false);
    checkNo.OnColumnSetFieldValue = [&rows](TReportTable &, TReportTableColumn &, QString &Value) {
        const TField *no = rows.FieldByName(QStringLiteral("CheckNo"));
        // A null number is written as 0, the same value the flag column uses for it.
        Value = QString::number(no->IsNull() ? 0 : no->AsLargeInt());
    };
    detail.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Date"), 0.8);
    detail.AddColumn(QStringLiteral("PaymentNo"), QStringLiteral("Payment No"), 0.9, {},
                     TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false);
    TReportTableColumn &name = detail.AddWordWrapColumn(QStringLiteral("Name"), QStringLiteral("Name"), 1.5, true);
    name.OnColumnSetFieldValue = [&rows](TReportTable &, TReportTableColumn &, QString &Value) {
        const int payType = int(rows.FieldByName(QStringLiteral("PayTypeNo"))->AsLargeInt());
        // Pay types 3 and 4 print a fixed caption and leave out both names; the other types go on
        // to the payee.
        if (payType == 3 || payType == 4) {
            Value = QStringLiteral("** ") +
                    (payType == 3 ? Translated("StrDeposit", "Deposit") : Translated("StrWithdrawal", "Withdrawal")) +
                    QStringLiteral(" **");
            return;
        }
        const QString payee = rows.FieldByName(QStringLiteral("PayeeName"))->AsString();
        const QString profile = rows.FieldByName(QStringLiteral("Name"))->AsString();
        // The payee comes first and the profile name goes on a second line. The line break is
        // added only when both are present, so a lone name has no empty line above it.
        Value = payee;
        if (!profile.isEmpty())
            Value += (Value.isEmpty() ? QString() : QStringLiteral("\r\n")) + profile;
    };
    TReportTableColumn &amount = detail.AddCurrencyColumn(QStringLiteral("Amount"), QStringLiteral("Amount"), 1.0, true);
    amount.OnColumnSetFieldIntValue = [&rows](TReportTable &, TReportTableColumn &, qint64 &Value) {
        Value = rows.FieldByName(QStringLiteral("Amount"))->AsCurrency();
    };
    detail.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 2.0, true);
    // Set only once the data module is known to exist, which is why PrintClosingBlock uses
    // CheckRegDM without a check.
    OnAfterPrintReportBody = [this] { PrintClosingBlock(); };
}

void TrmCheckReg::PrintClosingBlock()
{
    TClientDataSet &types = CheckRegDM->RegisterCDS();
    TClientDataSet &rows = CheckRegDM->RegisterDetailCDS();
    // Eight slots let the codes 1 to 7 serve as indexes directly; slot 0 stays unused.
    std::array<qint64, 8> totals{};
    if (types.Active()) {
        for (types.First(); !types.Eof(); types.Next()) {
            const int code = int(types.FieldByName(QStringLiteral("RegisterNo"))->AsLargeInt());
            // Codes outside the seven categories count nowhere.
            if (code < 1 || code > 7)
                continue;
            // The payments are read again for each register row, which relies on the detail
            // dataset showing only those of the current row.
            for (rows.First(); !rows.Eof(); rows.Next())
                totals[size_t(code)] += rows.FieldByName(QStringLiteral("Amount"))->AsCurrency();
        }
    }
    if (CheckNoExist)
        return;
    TClientDataSet &bank = *CheckRegDM->GetMainQueryDataset();
    bank.First();
    // Without a bank row the balance starts from 0.
    const qint64 start = bank.IsEmpty() ? 0 : bank.FieldByName(QStringLiteral("StartingBalance"))->AsCurrency();
    // Codes 1, 2 and 6 count as deposits, codes 3, 4 and 7 as withdrawals, and code 5 alone as
    // checks.
    const qint64 deposits = totals[1] + totals[2] + totals[6];
    const qint64 withdrawals = totals[3] + totals[4] + totals[7];
    const qint64 checks = totals[5];
    // Everything is added, so withdrawals and checks lower the balance only through negative
    // amounts. With a start of 100000 cents, deposits of 50000, withdrawals of -20000 and checks
    // of -10000, the sum is 20000 and the ending balance 120000.
    const qint64 all = deposits + withdrawals + checks;
    NewLine(5);
    auto line = [this](const QString &Caption, qint64 Cents) {
        PrintColumnTotal(Caption + QLatin1Char(':'), double(Cents), QStringLiteral("CheckRegDetail"),
                         QStringLiteral("Amount"), false, true, false);
    };
    if (CRBankRec != TCRBankRec::notCleared)
        line(Translated("StrStartingBalance", "Starting Balance"), start);
    line(Translated("StrTotalDeposits", "Total Deposits"), deposits);
    line(Translated("StrTotalWithdrawals", "Total Withdrawals"), withdrawals);
    line(QStringLiteral("Total ") + Translated("StrCheck", "Check") + QLatin1Char('s'), checks);
    // The register of uncleared payments shows their sum alone; since it has no starting balance
    // line, an ending balance would have nothing to build on.
    if (CRBankRec == TCRBankRec::notCleared)
        line(Translated("StrTotalNotCleared", "Total Not Cleared"), all);
    else
        line(Translated("StrEndingBalance", "Ending Balance"), start + all);
}
