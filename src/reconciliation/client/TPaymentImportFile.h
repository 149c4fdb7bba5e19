#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QTemporaryDir;
class TClientDataSet;
class TTextFile;

// A hotel-commission payment file of one of the eight pay sources, read into
// payment lines (the stored columns of a reconciliation line, by name) and
// the batch values the import window shows. Money is whole cents.
class TPaymentImportFile
{
public:
    enum TPaySource {
        psPaymode = 0,
        psOnyx = 1,
        psQuorvel = 2,
        psOnyxII = 3,
        psVesko = 4,
        psParloCardServices = 5,
        psTACS = 6,
        psMarriott = 7,
    };
    static constexpr int PaySourceCount = 8;

    struct TOptions
    {
        bool VoidCancelled = false;    // "Void Cancelled/No-Show Bookings"
        bool MatchOnChainCode = false; // "Match On Interface ID (Chain Code)"
        int CountryVersion = 1;        // 2 reads the GST amounts
    };

    struct TBatch
    {
        qint64 PayAmount = 0;
        qint64 HCCMemberFees = 0;
        qint64 HCCMediaFees = 0;
        bool HasServiceFee = false; // a "Paymode" fee line was read
        qint64 ServiceFee = 0;
        int PayMethodIndex = -1; // from an "Onyx" batch header: 0 check, 1 EFT
        bool HasCheckNo = false;
        QString CheckNo;
    };

    using TLine = QVariantMap;

    // The "Payment Source" entries in code order, and the same as one text
    // with a carriage return between the entries.
    static QStringList PaySourceNames();
    static QString PaySourceText();
    // Status texts; empty for a code not in the table.
    static QString OnyxStatusText(QChar Code);
    static QString QuorvelStatusText(QChar Code);
    static QString TACSStatusText(const QString &Code);
    // The stored columns of a line as the readers fill them, in table order
    // (without the reconciliation key and the agency).
    static const QStringList &LineFields();

    TPaymentImportFile(int PaySource, const TOptions &Options);
    ~TPaymentImportFile();

    // The name to read: the file itself, or for a ".zip" the first entry
    // unpacked into a private temporary folder (removed again by
    // RemoveExtracted or the destructor). Raises "File Not Found".
    QString ResolveImportFile(const QString &FileName);
    bool Extracted() const { return m_extracted != nullptr; }
    void RemoveExtracted();

    // Reads every line of the file; Progress gets the number of the next
    // line. A failing line raises its message, a blank and the line's text,
    // and leaves no line; a file without a line raises
    // "No Records Were Imported".
    void Read(TTextFile &File, const std::function<void(int)> &Progress = {});
    void ReadText(const QByteArray &Text);
    void ReadPaymodeFile(TTextFile &File, const std::function<void(int)> &Progress);
    void ReadPaySourceFile(TTextFile &File, const std::function<void(int)> &Progress);

    const QList<TLine> &Lines() const { return m_lines; }
    const TBatch &Batch() const { return m_batch; }
    int PaySource() const { return m_paySource; }

    // Appends the lines to a line dataset (fields it lacks are left out).
    void AppendTo(TClientDataSet &Lines) const;

    // Conversions of amount texts, exact: all digits as one whole number
    // scaled by those after the decimal separator, in cents; more than two
    // decimals are rounded half to even.
    static qint64 DecimalCents(const QString &Text);

private:
    void ReadPaySourceLine(const QString &Line);
    void ReadOnyx(const QString &Line);
    void ReadQuorvel(const QString &Line);
    void ReadOnyxII(const QString &Line);
    void ReadVesko(const QString &Line);
    void ReadParlo(const QString &Line);
    void ReadTACS(const QString &Line);
    void ReadMarriott(const QString &Line);
    TLine &NewLine();

    int m_paySource;
    TOptions m_options;
    TBatch m_batch;
    QList<TLine> m_lines;
    int m_counter = 0;
    qint64 m_deduction = 0;
    std::unique_ptr<QTemporaryDir> m_extracted;
};
