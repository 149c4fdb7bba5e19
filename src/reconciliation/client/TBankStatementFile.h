#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <QStringList>

#include <array>

// A bank statement exported as comma-separated text, matched against the
// payments of a bank reconciliation: the file's lines as rows of up to six
// cells, the statement rows built from the columns given the roles Date,
// Amount, Check Number and Remarks, and the payment each row matches.
class TBankStatementFile
{
public:
    enum TRole { roUnknown = 0, roDate = 1, roAmount = 2, roCheckNumber = 3, roRemarks = 4 };
    enum TMatched { maNone = 0, maMatched = 1, maAmountDiffers = 2 };
    static constexpr int RoleFields = 6;
    static constexpr int CellWidth = 20;
    using TRoles = std::array<int, RoleFields>;

    TBankStatementFile();

    // The entries of each column's role list and of the file type list.
    static QStringList RoleNames();
    static QStringList FileTypeNames();
    // The roles a file type presets; false for a type without a preset.
    static bool Preset(int FileType, TRoles &Roles);

    // Eight text columns Field1..Field8 (the first six filled), one row a line.
    TClientDataSet &FileRows() { return m_fileRows; }
    // Date, Amount (cents), CheckNo, Remarks, PaymentNo, Matched, Error.
    TClientDataSet &StatementRows() { return m_statementRows; }

    // Raises "Filename Must Be Specified" for an empty name and the file's
    // error when it cannot be read.
    void ReadFile(const QString &FileName);
    // Every line becomes a file row, the first included.
    void ReadText(const QByteArray &Text);
    // One statement row per file row; the first column showing a role gives
    // it. A bad date stops with the date error, a check number beyond 32 bits
    // with "Invalid Integer Format: <cell>".
    void BuildStatement(const TRoles &Roles);
    // Each statement row against Payments (PaymentNo, CheckNo, PaymentDate,
    // Amount): first by check number when the row has one, else by amount on
    // its date or the day after; only a single candidate matches.
    void Match(TClientDataSet &Payments);
    // The payments of the rows matched without an error, in statement order.
    QList<qint64> MatchedPayments();

    // The statement amount in whole cents, exactly: all digits of the cell
    // scaled by those after the decimal separator; beyond two decimals
    // rounded half away from zero.
    static qint64 AmountToCents(const QString &Text);

private:
    TClientDataSet m_fileRows;
    TClientDataSet m_statementRows;
};
