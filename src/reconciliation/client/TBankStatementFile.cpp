/*
 * Turns comma-separated bank statement text into rows and pairs them with reconciliation payments.
 * The steps build on each other: ReadFile or ReadText fills the raw cell rows, BuildStatement
 * converts them by the caller's column roles, Match writes a payment number and outcome into each
 * converted row it can pair, and MatchedPayments collects the clean pairs. The two datasets
 * created in the constructor carry the data between steps, and a new read or build empties its own
 * dataset first. Amounts are whole cents throughout.
 */
#include "reconciliation/client/TBankStatementFile.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/money/MoneyRounding.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/text/ParseStr.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"

#include <QFile>

namespace
{
QString FieldName(int Column)
{
    return QStringLiteral("Field%1").arg(Column);
}

// The trimmed cell must fit the current short date format as a whole, otherwise this raises with
// the cell as it was read. The time is set to midnight.
QDateTime CellDate(const QString &Cell)
{
    const QString text = Cell.trimmed();
    const QDate date = QDate::fromString(text, TFormatSettings::Current().ShortDateFormat);
    if (!date.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(Cell));
    return QDateTime(date, QTime(0, 0));
}
} // namespace

TBankStatementFile::TBankStatementFile()
{
    for (int i = 1; i <= 8; ++i)
        m_fileRows.FieldDefs().Add(FieldName(i), ftString, CellWidth);
    m_fileRows.CreateDataSet();
    TFieldDefs &defs = m_statementRows.FieldDefs();
    defs.Add(QStringLiteral("Date"), ftDateTime);
    defs.Add(QStringLiteral("Amount"), ftLargeint);
    defs.Add(QStringLiteral("CheckNo"), ftInteger);
    defs.Add(QStringLiteral("Remarks"), ftString, CellWidth);
    defs.Add(QStringLiteral("PaymentNo"), ftInteger);
    defs.Add(QStringLiteral("Matched"), ftInteger);
    defs.Add(QStringLiteral("Error"), ftString, CellWidth);
    m_statementRows.CreateDataSet();
}

QStringList TBankStatementFile::RoleNames()
{
    return {QStringLiteral("Unknown/Not Used"), QStringLiteral("Date"), QStringLiteral("Amount"),
            QStringLiteral("Check Number"), QStringLiteral("Remarks")};
}

QStringList TBankStatementFile::FileTypeNames()
{
    return {QStringLiteral("Delimited Text"), QStringLiteral("Wells Fargo CSV")};
}

bool TBankStatementFile::Preset(int FileType, TRoles &Roles)
{
    // Only type 1 has a preset; for other types Roles keeps what the caller had in it.
    if (FileType != 1)
        return false;
    Roles = {roDate, roAmount, roUnknown, roCheckNumber, roRemarks, roUnknown};
    return true;
}

void TBankStatementFile::ReadFile(const QString &FileName)
{
    if (FileName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Filename Must Be Specified"));
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    ReadText(file.readAll());
}

void TBankStatementFile::ReadText(const QByteArray &Text)
{
    m_fileRows.EmptyDataSet();
    // Lines are cut before quotes are considered, so a quoted cell cannot run over a line break.
    // Empty text gives no rows, but an empty line in the middle still gives one.
    QList<QByteArray> lines = Text.split('\n');
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    Misc::ParseStr cells;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        cells.Parse(line, QByteArrayLiteral(","), QByteArrayLiteral("\""));
        m_fileRows.Append();
        // Cells are cut to the 20 characters the columns hold, and cells after the sixth are
        // ignored.
        for (int i = 1; i <= RoleFields; ++i)
            m_fileRows.FieldByName(FieldName(i))->SetAsString(cells.Field(i).left(CellWidth));
        m_fileRows.Post();
    }
    m_fileRows.First();
}

// Works on integers to avoid floating-point error. "7" has no decimals and gives 7 * 100 = 700;
// "12.5" gives 125 * 10 = 1250; "12.345" gives 12345 / 10 = 1234.5, rounded to 1235.
qint64 TBankStatementFile::AmountToCents(const QString &Text)
{
    // The digits on both sides of the separator are read as one number, so "12.34" is 1234 here
    // and the count of decimals below decides the scale.
    const qint64 digits = Misc::StrToComp(Text);
    const qsizetype at = Text.indexOf(TFormatSettings::Current().DecimalSeparator);
    int decimals = 0;
    // Counts ASCII digits alone, so a trailing space or letter does not change the scale.
    if (at >= 0)
        for (qsizetype i = at + 1; i < Text.size(); ++i)
            if (Text[i].isDigit() && Text[i].unicode() < 128)
                ++decimals;
    if (decimals <= 2)
        return Money::Multiply(digits, decimals == 0 ? 100 : decimals == 1 ? 10 : 1);
    // 10^38 still fits in 128 bits; any 64-bit value over more rounds to 0.
    if (decimals - 2 > 38)
        return 0;
    // A divisor up to 10^38 needs 128 bits; 64 bits would overflow past 10^18.
    __int128 divisor = 1;
    for (int i = 0; i < decimals - 2; ++i)
        divisor *= 10;
    return qint64(Money::DivideRounded(digits, divisor, TMoneyRounding::HalfAwayFromZero));
}

void TBankStatementFile::BuildStatement(const TRoles &Roles)
{
    // The first column showing a role gives it; 0 leaves the role unmapped.
    std::array<int, 5> column{};
    // Going from the last column to the first lets the lower column overwrite the higher: with
    // roDate on columns 1 and 3, column[roDate] is first 3, then 1. The range test also keeps a
    // role outside the list from indexing past the array.
    for (int i = RoleFields; i >= 1; --i)
        if (Roles[i - 1] > roUnknown && Roles[i - 1] <= roRemarks)
            column[Roles[i - 1]] = i;
    m_statementRows.EmptyDataSet();
    for (m_fileRows.First(); !m_fileRows.Eof(); m_fileRows.Next()) {
        // Valid only for a mapped role, as column 0 would ask for a Field0 that does not exist;
        // hence the test before each use.
        auto cell = [&](int Role) { return m_fileRows.FieldByName(FieldName(column[Role]))->AsString(); };
        m_statementRows.Append();
        try {
            // An unmapped role leaves its field null, which Match reads as "not given" and not as
            // zero.
            if (column[roDate])
                m_statementRows.FieldByName(QStringLiteral("Date"))->SetAsDateTime(CellDate(cell(roDate)));
            if (column[roAmount])
                m_statementRows.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(AmountToCents(cell(roAmount)));
            if (column[roCheckNumber])
                m_statementRows.FieldByName(QStringLiteral("CheckNo"))
                    ->SetAsInteger(Misc::StrToInt32(cell(roCheckNumber)));
            if (column[roRemarks])
                m_statementRows.FieldByName(QStringLiteral("Remarks"))->SetAsString(cell(roRemarks));
            m_statementRows.FieldByName(QStringLiteral("Matched"))->SetAsInteger(maNone);
            m_statementRows.Post();
        } catch (...) {
            // Drops the half-filled row before passing the error on. Rows posted earlier stay, so
            // after an error the statement is incomplete.
            m_statementRows.Cancel();
            throw;
        }
    }
    m_statementRows.First();
}

void TBankStatementFile::Match(TClientDataSet &Payments)
{
    TField *paymentNo = Payments.FieldByName(QStringLiteral("PaymentNo"));
    TField *checkNo = Payments.FieldByName(QStringLiteral("CheckNo"));
    TField *paymentDate = Payments.FieldByName(QStringLiteral("PaymentDate"));
    TField *amount = Payments.FieldByName(QStringLiteral("Amount"));
    // The searches below move the caller's cursor through Payments many times; this bookmark
    // brings it back at the end.
    const TClientDataSet::TBookmark at = Payments.GetBookmark();
    // The single payment that passes, or -1 (none or several).
    auto single = [&](const std::function<bool()> &Passes) {
        // Scans all payments without stopping at the first hit, because a second hit makes the
        // result ambiguous: two payments with check number 1001 give -1. Payments is left at its
        // end.
        qint64 found = -1;
        int count = 0;
        for (Payments.First(); !Payments.Eof(); Payments.Next())
            if (Passes()) {
                found = paymentNo->AsLargeInt();
                ++count;
            }
        return count == 1 ? found : -1;
    };
    TClientDataSet &rows = m_statementRows;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TField *rowCheck = rows.FieldByName(QStringLiteral("CheckNo"));
        TField *rowAmount = rows.FieldByName(QStringLiteral("Amount"));
        TField *rowDate = rows.FieldByName(QStringLiteral("Date"));
        const qint64 cents = rowAmount->IsNull() ? 0 : rowAmount->AsLargeInt();
        rows.Edit();
        bool done = false;
        if (!rowCheck->IsNull()) {
            const int wanted = rowCheck->AsInteger();
            const qint64 no = single([&] { return !checkNo->IsNull() && checkNo->AsInteger() == wanted; });
            if (no >= 0) {
                // The search left Payments past its last row, so the payment found must be made
                // current again before its amount is read.
                Payments.Locate(QStringLiteral("PaymentNo"), no);
                // A unique check number settles the row even when the amounts differ; the amount
                // and date search is then not tried. A statement row without an amount counts as
                // different.
                const bool same = !rowAmount->IsNull() && amount->AsLargeInt() == cents;
                rows.FieldByName(QStringLiteral("PaymentNo"))->SetAsLargeInt(no);
                rows.FieldByName(QStringLiteral("Matched"))->SetAsInteger(same ? maMatched : maAmountDiffers);
                rows.FieldByName(QStringLiteral("Error"))
                    ->SetAsString(same ? QString() : QStringLiteral("Amount Is Different"));
                done = true;
            }
        }
        // Reached without a check number, and also when that number fits no payment or several.
        if (!done) {
            rows.FieldByName(QStringLiteral("Matched"))->SetAsInteger(maNone);
            rows.FieldByName(QStringLiteral("Error"))->SetAsString(QString());
            if (!rowAmount->IsNull() && !rowDate->IsNull()) {
                const QDate day = rowDate->AsDateTime().date();
                const qint64 no = single([&] {
                    if (amount->IsNull() || paymentDate->IsNull() || amount->AsLargeInt() != cents)
                        return false;
                    // Times of day are dropped. A statement row of 3 March accepts payments dated
                    // 3 or 4 March, and two such payments with the same amount leave the row
                    // unmatched.
                    const QDate paid = paymentDate->AsDateTime().date();
                    return paid == day || paid == day.addDays(1);
                });
                if (no >= 0) {
                    rows.FieldByName(QStringLiteral("PaymentNo"))->SetAsLargeInt(no);
                    rows.FieldByName(QStringLiteral("Matched"))->SetAsInteger(maMatched);
                }
            }
        }
        rows.Post();
    }
    rows.First();
    // Skipped when the bookmark no longer points to a row, for example because there was no
    // current payment to begin with.
    if (Payments.BookmarkValid(at))
        Payments.GotoBookmark(at);
}

// Rows marked maAmountDiffers also carry a payment number but are left out here, so a caller does
// not clear them by mistake. Needs Match to have run; the cursor ends on the first statement row.
QList<qint64> TBankStatementFile::MatchedPayments()
{
    QList<qint64> list;
    TClientDataSet &rows = m_statementRows;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("Matched"))->AsInteger() == maMatched)
            list << rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
    rows.First();
    return list;
}
