/*
 * Turns a payer's commission file into payment lines keyed by dataset field name, plus batch
 * totals such as the amount paid. ResolveImportFile first yields a readable path, unpacking a ZIP
 * if need be; Read then resets the state, picks the reader for the pay source and leaves its
 * result in m_lines and m_batch, and AppendTo copies the lines into a dataset. One source is read
 * whole and sorted before its lines are built; the others are handled line by line. A line that
 * cannot be read aborts the import with that line's text in the message.
 */
#include "reconciliation/client/TPaymentImportFile.h"

#include "foundation/files/TextFile.h"
#include "foundation/money/MoneyExceptions.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/text/ParseStr.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace
{
// Two blanks stand for no chain, the same width as the real codes, which are padded to two
// characters.
const QString kChainNone = QStringLiteral("  ");

QString Trim(const QString &s)
{
    return Misc::TrimBlanks(s);
}

// Keeps a text within its column's width; a shorter one comes back unchanged.
QString Cut(const QString &s, int Width)
{
    return s.size() > Width ? s.left(Width) : s;
}

// A null that still carries its type, so isNull() holds while the value remains an int; AppendTo
// clears the field for it.
QVariant NullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant NullLarge()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

// The columns take a date with time, so a day becomes its midnight and an invalid date a typed
// null.
QVariant DateValue(const QDate &D)
{
    return D.isValid() ? QVariant(QDateTime(D, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime));
}

// Declared noreturn so that callers need no return after it. The message quotes the whole date
// text, not just the part that failed.
[[noreturn]] void BadDate(const QString &Text)
{
    throw Exception(QStringLiteral("'%1' is not a valid date").arg(Text));
}

int DatePart(const QString &Text, const QString &Part)
{
    bool ok = false;
    const int v = Part.toInt(&ok);
    // toInt alone would accept a sign or surrounding blanks, so "-5" or " 7" has to be refused by
    // the digit test.
    if (!ok || Part.isEmpty() || !std::all_of(Part.begin(), Part.end(), [](QChar c) { return c.isDigit(); }))
        BadDate(Text);
    return v;
}

QDate CheckedDate(const QString &Text, int Y, int M, int D)
{
    // Catches parts that are numbers but name no day, such as month 13 or 30 February.
    const QDate d(Y, M, D);
    if (!d.isValid())
        BadDate(Text);
    return d;
}

// "YYYYMMDD".
QDate CompactDate(const QString &Text)
{
    // An empty text raises as well, so callers with an optional date must test for it first.
    // Characters after the eighth are ignored.
    if (Text.size() < 8)
        BadDate(Text);
    return CheckedDate(Text, DatePart(Text, Text.mid(0, 4)), DatePart(Text, Text.mid(4, 2)),
                       DatePart(Text, Text.mid(6, 2)));
}

// "YYYY-MM-DD", any one separator.
QDate DashedDate(const QString &Text)
{
    // The characters at positions 4 and 7 are skipped unchecked, and whatever follows the tenth is
    // ignored, so a time after the date does no harm.
    if (Text.size() < 10)
        BadDate(Text);
    return CheckedDate(Text, DatePart(Text, Text.mid(0, 4)), DatePart(Text, Text.mid(5, 2)),
                       DatePart(Text, Text.mid(8, 2)));
}

// "M/D/Y"; empty is no date; a two-digit year is in this century.
QDate SlashedDate(const QString &Text)
{
    const QString t = Trim(Text);
    if (t.isEmpty())
        return QDate();
    const QStringList parts = t.split(QLatin1Char('/'));
    if (parts.size() != 3)
        BadDate(Text);
    // "3/5/24" gives 24, which becomes 2024, with month 3 and day 5; a year of 100 or more is
    // taken as written. The parts are not trimmed, so a blank beside a slash raises.
    int y = DatePart(Text, parts[2]);
    if (y < 100)
        y += 2000;
    return CheckedDate(Text, y, DatePart(Text, parts[0]), DatePart(Text, parts[1]));
}

// A text stored in a whole-number column: empty is null, anything else must
// be a number.
QVariant IntColumn(const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return NullInt();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(t));
    return v;
}

// For fields that carry no decimal separator: nothing is scaled, so "1250" stays 1250, the value
// DecimalCents gives for "12.50". Which of the two a reader calls depends on how its source writes
// that field.
qint64 Whole(const QString &Text)
{
    return Misc::StrToComp(Text);
}

// Stores an amount of zero as unknown rather than as a real zero.
QVariant NullIfZero(qint64 V)
{
    return V == 0 ? NullLarge() : QVariant(V);
}

// Also covers a field a line was never given: looking it up yields an invalid variant, which
// counts as null.
qint64 LargeOr0(const QVariant &V)
{
    return V.isNull() ? 0 : V.toLongLong();
}

// A confirmation number less one trailing "-" or "+".
QString StripSign(const QString &Confirm)
{
    // One character at most is removed, so "123--" becomes "123-".
    if (Confirm.endsWith(QLatin1Char('-')) || Confirm.endsWith(QLatin1Char('+')))
        return Confirm.left(Confirm.size() - 1);
    return Confirm;
}

// One detail line of the file that is sorted before use. Amounts and rate stay text until the
// lines are built, so an empty field can still be told from a zero.
struct TPaymodeEntry
{
    int VendorType = 0;
    QString VendorName;
    // A null int when the field holds no usable number.
    QVariant ARCNo;
    QString CustName;
    QString ConfirmNo;
    QString Notes;
    QDate StartDate;
    QDate EndDate;
    QString Gross, CommRate, CommAmt;
    QString City, ServiceProvider;
    // Filled for vendor type 2 only; it supplies the end date when the file gives none.
    int Nights = 0;
    // Such an entry makes no line of its own: it sorts behind its stay and adds its tax to that
    // line.
    bool IsTaxLine = false;
    QString Text; // the line as read, for a failure's message
};

// Built on the first call and then shared. TACSStatusText searches it from the top for an exact
// match, so codes are case-sensitive.
const QList<QPair<QString, QString>> &TACSStatuses()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("CB"), QStringLiteral("Commissionable Stay")},
        {QStringLiteral("CE"), QStringLiteral("Commissionable Extended Stay")},
        {QStringLiteral("CG"), QStringLiteral("Commissionable Group")},
        {QStringLiteral("CN"), QStringLiteral("Commissionable No Show")},
        {QStringLiteral("CO"), QStringLiteral("Commission Overpaid")},
        {QStringLiteral("CR"), QStringLiteral("Commissionable Referred Stay")},
        {QStringLiteral("CS"), QStringLiteral("Commissionable Shortened Stay")},
        {QStringLiteral("CU"), QStringLiteral("Commission Underpaid")},
        {QStringLiteral("CX"), QStringLiteral("Commission Override")},
        {QStringLiteral("DP"), QStringLiteral("Direct Paid")},
        {QStringLiteral("GD"), QStringLiteral("GDS")},
        {QStringLiteral("GS"), QStringLiteral("GSA")},
        {QStringLiteral("NA"), QStringLiteral("Cancelled")},
        {QStringLiteral("NC"), QStringLiteral("Non Commissionable")},
        {QStringLiteral("NP"), QStringLiteral("Previously Paid")},
        {QStringLiteral("NQ"), QStringLiteral("Not Qualified")},
        {QStringLiteral("NR"), QStringLiteral("Net Rate")},
        {QStringLiteral("NS"), QStringLiteral("No Show")},
        {QStringLiteral("NX"), QStringLiteral("Inquiry Response")},
        {QStringLiteral("PR"), QStringLiteral("Promotion")},
        {QStringLiteral("SP"), QStringLiteral("Split Commission")},
        {QStringLiteral("TP"), QStringLiteral("TACCP Fee")},
        {QStringLiteral("UZ"), QStringLiteral("Franchise Fee")},
        {QStringLiteral("WB"), QStringLiteral("WEB Fee")},
        {QStringLiteral("XP"), QStringLiteral("Non Participating")},
    };
    return list;
}

// Windows device names a file may not take.
bool IsDeviceName(const QString &BareName)
{
    // Only the part before the first dot counts, since Windows reserves the name with any
    // extension: "nul.tar.gz" is tested as "NUL".
    const QString base = BareName.section(QLatin1Char('.'), 0, 0).toUpper();
    static const QStringList names{QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),
                                   QStringLiteral("NUL"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
                                   QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5"),
                                   QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
                                   QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                                   QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("LPT5"),
                                   QStringLiteral("LPT6"), QStringLiteral("LPT7"), QStringLiteral("LPT8"),
                                   QStringLiteral("LPT9")};
    return names.contains(base);
}
} // namespace

QStringList TPaymentImportFile::PaySourceNames()
{
    return {QStringLiteral("Paymode"),
            QStringLiteral("Onyx"),
            QStringLiteral("Quorvel"),
            QStringLiteral("Onyx II"),
            QStringLiteral("Vesko"),
            QStringLiteral("Parlo Card Services"),
            QStringLiteral("TACS -- Perot Systems"),
            QStringLiteral("Marriott")};
}

QString TPaymentImportFile::PaySourceText()
{
    return PaySourceNames().join(QLatin1Char('\r'));
}

QString TPaymentImportFile::OnyxStatusText(QChar Code)
{
    static const QStringList texts{QStringLiteral("Fully commissionable stay"),
                                   QStringLiteral("Partially commissionable stay"),
                                   QStringLiteral("Non-commissionable stay"),
                                   QStringLiteral("Cancellation"),
                                   QStringLiteral("No show"),
                                   QStringLiteral("Adjustment to previously reported commission record")};
    // Codes start at '1', so '4' gives index 3, "Cancellation". A character below '1' gives a
    // negative index and, like one past the list, an empty text. ReadOnyx tests '4' and '5'
    // directly, so the order of the texts must agree with it.
    const int i = Code.unicode() - '1';
    return i >= 0 && i < texts.size() ? texts[i] : QString();
}

QString TPaymentImportFile::QuorvelStatusText(QChar Code)
{
    static const QStringList texts{QStringLiteral("Commission Recovered"), QStringLiteral("Cancelled"),
                                   QStringLiteral("Previously paid to agency"), QStringLiteral("No show"),
                                   QStringLiteral("Too Old to Pay"), QStringLiteral("Non-commissionable"),
                                   QStringLiteral("Bankrupt or Closed")};
    // Same indexing as in OnyxStatusText. ReadQuorvel treats '2' and '4' as cancelled and no show,
    // which ties those codes to the second and fourth text.
    const int i = Code.unicode() - '1';
    return i >= 0 && i < texts.size() ? texts[i] : QString();
}

QString TPaymentImportFile::TACSStatusText(const QString &Code)
{
    for (const auto &p : TACSStatuses())
        if (p.first == Code)
            return p.second;
    // Empty for an unknown code, which tells ReadTACS to keep the code itself as the note.
    return QString();
}

// The field names a line may use as keys. They are plain strings here and in the readers, so a
// name changed in one place must be changed in the other.
const QStringList &TPaymentImportFile::LineFields()
{
    static const QStringList fields{
        QStringLiteral("IndexNo"),          QStringLiteral("VendorType"),  QStringLiteral("VendorName"),
        QStringLiteral("CustName"),         QStringLiteral("ConfirmNo"),   QStringLiteral("StartDate"),
        QStringLiteral("EndDate"),          QStringLiteral("Gross"),       QStringLiteral("CommAmt"),
        QStringLiteral("CommRate"),         QStringLiteral("ServicingCarrier"), QStringLiteral("Notes"),
        QStringLiteral("ChainCode"),        QStringLiteral("RecStatus"),   QStringLiteral("Booking_LinkNo"),
        QStringLiteral("Invoice_LinkNo"),   QStringLiteral("TravelCategory_LinkNo"), QStringLiteral("SortGross"),
        QStringLiteral("ARCNo"),            QStringLiteral("RecLoc"),      QStringLiteral("CityCode"),
        QStringLiteral("VoidBkg"),          QStringLiteral("GSTAmt"),      QStringLiteral("GSTRate"),
        QStringLiteral("IssueDate")};
    return fields;
}

TPaymentImportFile::TPaymentImportFile(int PaySource, const TOptions &Options)
    : m_paySource(PaySource), m_options(Options)
{
}

TPaymentImportFile::~TPaymentImportFile() = default;

qint64 TPaymentImportFile::DecimalCents(const QString &Text)
{
    // The digits (at most 19 of them, or StrToComp raises) over ten to the
    // number of decimals, times 100, rounded once.
    const QChar separator = TFormatSettings::Current().DecimalSeparator;
    // With a separator of "." the text "12.345" gives digits 12345 and scale 1000, so 1234500 /
    // 1000 = 1234.5, rounded half to even to 1234 cents. Without a separator the loop does not run
    // and "12" gives 1200.
    const qsizetype at = Text.indexOf(separator);
    // 128 bits, because nineteen digits times 100 no longer fit in 64. The scale stops growing at
    // ten to the 30th, which still fits; the count goes on so that longer texts can be recognised
    // below.
    __int128 scale = 1;
    int decimals = 0;
    for (qsizetype i = at < 0 ? Text.size() : at + 1; i < Text.size(); ++i)
        if (Text[i].unicode() >= '0' && Text[i].unicode() <= '9' && ++decimals <= 30)
            scale *= 10;
    // Read before the early return, so a text with too many digits raises even when its decimals
    // would make it zero.
    const qint64 digits = Misc::StrToComp(Text);
    if (decimals > 30)
        return 0; // below half a cent whatever the digits
    const __int128 cents =
        Money::DivideRounded(__int128(digits) * 100, scale, TMoneyRounding::HalfEven);
    // The quotient is still 128 bits wide and must be checked before it is narrowed to qint64.
    if (!Money::FitsInCents(cents))
        throw EMoneyOverflow(QStringLiteral("Amount too large: ") + Text);
    return qint64(cents);
}

// Returns the path itself for a plain file, or the path of the first entry unpacked from a ZIP. An
// unpacked file exists only until RemoveExtracted, the next call of this method or the end of this
// object, so it must be read before then.
QString TPaymentImportFile::ResolveImportFile(const QString &FileName)
{
    // Runs ahead of the checks, so the folder of an earlier import goes even if this call fails.
    RemoveExtracted();
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        throw Exception(QStringLiteral("File Not Found"));
    // The suffix is what follows the last dot, compared in capitals, so ".zip" and ".Zip" count
    // too.
    if (QFileInfo(FileName).suffix().toUpper() != QLatin1String("ZIP"))
        return FileName;
    // Unpacked into a folder of its own that is removed whole afterwards;
    // names that would leave it are refused by the unpacking.
    const QString temp = SessionRoutines::GetTempFolder();
    // The X characters are replaced to make a unique name. Until it is moved into m_extracted the
    // folder belongs to this local pointer, so any exception below deletes it with its contents.
    auto folder = std::make_unique<QTemporaryDir>(
        QDir(temp.isEmpty() ? QDir::tempPath() : temp).filePath(QStringLiteral("paymentimport-XXXXXX")));
    if (!folder->isValid())
        throw Exception(QStringLiteral("Cannot create a temporary folder: ") + folder->errorString());
    const QString first = ZipProcs::ExtractFirstZipEntry(FileName, folder->path() + QLatin1Char('/'));
    const QFileInfo info(first);
    if (!info.isFile() || IsDeviceName(info.fileName()))
        throw Exception(QStringLiteral("File Not Found"));
    m_extracted = std::move(folder);
    return info.absoluteFilePath();
}

void TPaymentImportFile::RemoveExtracted()
{
    // Destroying the QTemporaryDir deletes the folder and everything in it; with nothing unpacked
    // this does nothing.
    m_extracted.reset();
}

// Appends a line with its defaults and hands it out for the reader to fill. The reference points
// into m_lines and may dangle after the next append, so it must not be kept across calls.
TPaymentImportFile::TLine &TPaymentImportFile::NewLine()
{
    TLine line;
    // The counter also advances for tax lines and for a heading, which make no line, so the
    // numbers can have gaps.
    line[QStringLiteral("IndexNo")] = ++m_counter;
    line[QStringLiteral("Booking_LinkNo")] = NullLarge();
    line[QStringLiteral("RecStatus")] = QStringLiteral(" ");
    m_lines.append(line);
    return m_lines.last();
}

void TPaymentImportFile::ReadText(const QByteArray &Text)
{
    std::unique_ptr<TTextFile> file = TTextFile::OpenText(QStringLiteral("import.txt"), Text);
    Read(*file);
}

void TPaymentImportFile::Read(TTextFile &File, const std::function<void(int)> &Progress)
{
    // Clears what an earlier import left, so one object can read several files. The deduction has
    // to go too, as it is carried from one record to another.
    m_lines.clear();
    m_batch = TBatch();
    m_counter = 0;
    m_deduction = 0;
    if (m_paySource == psPaymode)
        ReadPaymodeFile(File, Progress);
    else
        ReadPaySourceFile(File, Progress);
    // A file holding nothing but headings, totals or skipped lines counts as a failure too.
    if (m_lines.isEmpty())
        throw Exception(QStringLiteral("No Records Were Imported"));
}

// Works in two passes: the first parses the detail lines into entries, the second builds payment
// lines from the sorted entries. The sort is what lets a tax line find its stay wherever it stood
// in the file.
void TPaymentImportFile::ReadPaymodeFile(TTextFile &File, const std::function<void(int)> &Progress)
{
    QList<TPaymodeEntry> entries;
    QString text;
    int lineNo = 0;
    while (File.ReadStr(text)) {
        ++lineNo;
        try {
            Misc::ParseStr p;
            p.Parse(text, QStringLiteral("\t"));
            const QString kind = p.Field(1);
            const QString vendorType = p.Field(2);
            // Detail lines count only with a one-digit vendor type from 1 to 6, the range the
            // switch in the second pass relies on.
            if (kind == QLatin1String("D") && vendorType.size() == 1 && vendorType[0] >= QLatin1Char('1') &&
                vendorType[0] <= QLatin1Char('6')) {
                TPaymodeEntry e;
                e.Text = text;
                e.VendorType = vendorType.toInt();
                e.VendorName = Cut(p.Field(4), 40);
                // No number (or none that fits) leaves the ARC empty, so the
                // line still matches on the ARC option.
                try {
                    e.ARCNo = Trim(p.Field(5)).isEmpty() ? NullInt() : QVariant(Misc::StrToInt32(p.Field(5)));
                } catch (const std::exception &) {
                    e.ARCNo = NullInt();
                }
                QString cust = p.Field(6);
                // The opening quote and the last character are dropped together, so "DOE/JOHN" in
                // quotes comes out bare.
                if (cust.startsWith(QLatin1Char('"')))
                    cust = cust.mid(1, cust.size() - 2);
                e.CustName = Cut(cust, 40);
                e.ConfirmNo = Cut(p.Field(7), 40);
                e.Notes = Cut(p.Field(8), 40);
                e.StartDate = SlashedDate(p.Field(9));
                e.EndDate = SlashedDate(p.Field(10));
                e.Gross = Cut(p.Field(11), 20);
                e.CommRate = Cut(p.Field(12), 20);
                e.CommAmt = Cut(p.Field(13), 20);
                // Field 19 changes meaning with the vendor type: a city for type 1, a number of
                // nights for type 2, and unread for the others.
                if (e.VendorType == 1)
                    e.City = Cut(Trim(p.Field(19)), 40);
                if (e.VendorType == 2) {
                    const QVariant nights = IntColumn(p.Field(19));
                    e.Nights = nights.isNull() ? 0 : nights.toInt();
                }
                e.ServiceProvider = Cut(p.Field(18), 40);
                const QString notes = p.Field(8);
                // With a confirmation number the note must be exactly "TAX"; without one it has to
                // begin with "GST" or "QST". Anything else is a payment of its own.
                e.IsTaxLine = (!p.Field(7).isEmpty() && notes == QLatin1String("TAX")) ||
                              (p.Field(7).isEmpty() &&
                               (notes.startsWith(QLatin1String("GST")) || notes.startsWith(QLatin1String("QST"))));
                entries.append(e);
            } else if (kind == QLatin1String("F") && vendorType == QLatin1String("9")) {
                m_batch.HasServiceFee = true;
                // The sign is turned, so a fee written as 25.00 is kept as -2500. If several such
                // lines occur, the last one stands.
                m_batch.ServiceFee = Money::Negate(DecimalCents(p.Field(8)));
            }
        } catch (const std::exception &e) {
            // No partial import is left behind: the lines go, and the error is raised again with
            // the offending text added.
            m_lines.clear();
            throw Exception(QString::fromUtf8(e.what()) + QLatin1Char(' ') + text);
        }
        if (Progress)
            Progress(lineNo + 1);
    }

    // A stay and its tax line agree in all keys but the last, and false sorts before true, so the
    // tax comes right after. Entries equal throughout keep the file's order.
    std::stable_sort(entries.begin(), entries.end(), [](const TPaymodeEntry &a, const TPaymodeEntry &b) {
        if (a.VendorType != b.VendorType)
            return a.VendorType < b.VendorType;
        if (a.VendorName != b.VendorName)
            return a.VendorName < b.VendorName;
        if (a.CustName != b.CustName)
            return a.CustName < b.CustName;
        if (a.StartDate != b.StartDate)
            return a.StartDate < b.StartDate;
        return a.IsTaxLine < b.IsTaxLine;
    });

    // Points into entries, which must therefore not be changed while this loop runs.
    const TPaymodeEntry *lastStay = nullptr;
    for (const TPaymodeEntry &e : entries) {
        try {
            if (e.IsTaxLine) {
                // A tax line uses up a number even when it is ignored, as it is for any country
                // version but 2.
                ++m_counter;
                if (m_options.CountryVersion != 2 || !lastStay || m_lines.isEmpty())
                    continue;
                if (lastStay->CustName != e.CustName || lastStay->StartDate != e.StartDate)
                    continue;
                // Signs are disregarded, so "123-" belongs to "123+". A tax line without a number
                // is matched on customer and start date alone.
                if (!e.ConfirmNo.isEmpty() && StripSign(lastStay->ConfirmNo) != StripSign(e.ConfirmNo))
                    continue;
                const qint64 gst = DecimalCents(e.CommAmt);
                // Only entries that set lastStay append a line, so the last line is the one built
                // from lastStay.
                m_lines.last()[QStringLiteral("GSTAmt")] = gst;
                m_batch.PayAmount = Money::Add(m_batch.PayAmount, gst);
                continue;
            }
            TLine &l = NewLine();
            l[QStringLiteral("VendorName")] = e.VendorName;
            l[QStringLiteral("CustName")] = e.CustName;
            l[QStringLiteral("ConfirmNo")] = Cut(StripSign(e.ConfirmNo), 30);
            QDate start = e.StartDate;
            QDate end = e.EndDate;
            // A missing end is worked out from the nights: a start of 5 March with 2 nights ends
            // on 7 March. Without a start or nights it stays empty.
            if (!end.isValid())
                end = start.isValid() && e.Nights > 0 ? start.addDays(e.Nights) : QDate();
            // Set before the switch, because vendor types 3, 4 and 5 overwrite it with null there.
            l[QStringLiteral("Gross")] = e.Gross.isEmpty() ? NullLarge() : QVariant(DecimalCents(e.Gross));
            const qint64 comm = e.CommAmt.isEmpty() ? 0 : DecimalCents(e.CommAmt);
            l[QStringLiteral("CommAmt")] = comm;
            m_batch.PayAmount = Money::Add(m_batch.PayAmount, comm);
            const QVariant rate = IntColumn(e.CommRate);
            l[QStringLiteral("CommRate")] = rate.isNull() ? 0 : rate.toInt();
            l[QStringLiteral("ARCNo")] = e.ARCNo;
            int category = 0;
            QString carrier = e.ServiceProvider;
            // Translates the file's vendor type into the program's category: 1 to 3, 2 to 2, 3 to
            // 4, 4 to 1, 5 to 5. The default is reached by type 6, which shares category 3 with
            // type 1.
            switch (e.VendorType) {
            case 1:
                category = 3;
                l[QStringLiteral("CityCode")] = Cut(e.City, 3);
                break;
            case 2:
                category = 2;
                break;
            case 3:
                category = 4;
                carrier.clear();
                l[QStringLiteral("Gross")] = NullLarge();
                break;
            case 4:
                category = 1;
                carrier.clear();
                l[QStringLiteral("Gross")] = NullLarge();
                // For this type the file's start date is the issue date, so it is moved there and
                // the line keeps no travel dates.
                l[QStringLiteral("IssueDate")] = DateValue(start);
                start = QDate();
                end = QDate();
                break;
            case 5:
                category = 5;
                l[QStringLiteral("Gross")] = NullLarge();
                break;
            default:
                category = 3;
                break;
            }
            // Written only now, since the switch may have cleared both dates.
            l[QStringLiteral("StartDate")] = DateValue(start);
            l[QStringLiteral("EndDate")] = DateValue(end);
            l[QStringLiteral("VendorType")] = category;
            l[QStringLiteral("TravelCategory_LinkNo")] = category;
            l[QStringLiteral("ServicingCarrier")] = carrier;
            // The whole note must match, in any case; "No show fee" would not void the booking.
            const QString upper = e.Notes.toUpper();
            if (m_options.VoidCancelled && (upper == QLatin1String("NO SHOW") || upper == QLatin1String("CANCEL") ||
                                            upper == QLatin1String("CANCELLED")))
                l[QStringLiteral("VoidBkg")] = QStringLiteral("Y");
            l[QStringLiteral("Notes")] = e.Notes;
            l[QStringLiteral("ChainCode")] = kChainNone;
            lastStay = &e;
        } catch (const std::exception &ex) {
            m_lines.clear();
            throw Exception(QString::fromUtf8(ex.what()) + QLatin1Char(' ') + e.Text);
        }
    }
}

// Handles each line in file order as it is read, with no sorting. As in the other file reader, a
// failure drops all lines and is raised again with the text of the line.
void TPaymentImportFile::ReadPaySourceFile(TTextFile &File, const std::function<void(int)> &Progress)
{
    QString text;
    int lineNo = 0;
    while (File.ReadStr(text)) {
        ++lineNo;
        try {
            // The heading is skipped but counted, so the first payment gets IndexNo 2.
            if (m_paySource == psVesko && lineNo == 1)
                ++m_counter; // the heading
            else
                ReadPaySourceLine(text);
        } catch (const std::exception &e) {
            m_lines.clear();
            throw Exception(QString::fromUtf8(e.what()) + QLatin1Char(' ') + text);
        }
        if (Progress)
            Progress(lineNo + 1);
    }
}

void TPaymentImportFile::ReadPaySourceLine(const QString &Line)
{
    switch (m_paySource) {
    case psOnyx:
        ReadOnyx(Line);
        break;
    case psQuorvel:
        ReadQuorvel(Line);
        break;
    case psOnyxII:
        ReadOnyxII(Line);
        break;
    case psVesko:
        ReadVesko(Line);
        break;
    case psParloCardServices:
        ReadParlo(Line);
        break;
    case psTACS:
        ReadTACS(Line);
        break;
    case psMarriott:
        ReadMarriott(Line);
        break;
    // A source without a reader adds no lines, so Read ends with "No Records Were Imported".
    default:
        break;
    }
}

// Tells records apart by their first field: "BH" gives the payment method and check number, "BT"
// the batch totals, "RC" one payment. The amount paid comes from "BT" and is not summed from the
// lines.
void TPaymentImportFile::ReadOnyx(const QString &Line)
{
    Misc::ParseStr p;
    p.Parse(Line, QStringLiteral("|"));
    const QString record = p.Field(1);
    if (record == QLatin1String("BH")) {
        const QVariant method = IntColumn(p.Field(6));
        // The file counts methods from 1 and the index from 0, so an empty field gives -1.
        m_batch.PayMethodIndex = (method.isNull() ? 0 : method.toInt()) - 1;
        m_batch.HasCheckNo = true;
        m_batch.CheckNo = Trim(p.Field(7));
    } else if (record == QLatin1String("BT")) {
        // Blank totals count as zero and are not handed to the number reader.
        auto amount = [&](int i) { return Trim(p.Field(i)).isEmpty() ? 0 : Whole(p.Field(i)); };
        m_batch.PayAmount = amount(8);
        m_batch.HCCMemberFees = amount(9);
        m_batch.HCCMediaFees = amount(10);
    } else if (record == QLatin1String("RC")) {
        TLine &l = NewLine();
        l[QStringLiteral("ChainCode")] =
            m_options.MatchOnChainCode ? Misc::PadRight(Trim(p.Field(3)), 2) : kChainNone;
        l[QStringLiteral("CustName")] = Cut(Trim(p.Field(14)), 80);
        l[QStringLiteral("ConfirmNo")] = Cut(Trim(p.Field(10)), 30);
        l[QStringLiteral("StartDate")] = DateValue(CompactDate(p.Field(18)));
        l[QStringLiteral("EndDate")] = DateValue(CompactDate(p.Field(19)));
        // A rate of "125000000" means 1.25, so a gross of 10000 becomes 12500. The exact text for
        // a rate of 1 skips the calculation.
        qint64 gross = Whole(p.Field(22));
        // Field 29 is an exchange rate with eight decimals.
        if (p.Field(29) != QLatin1String("100000000"))
            gross = Money::MulDiv(gross, Whole(p.Field(29)), 100000000, TMoneyRounding::HalfEven);
        // Stays null unless the country version is 2; the subtraction below then takes off
        // nothing.
        QVariant gst = NullLarge();
        if (m_options.CountryVersion == 2)
            gst = Whole(p.Field(31));
        l[QStringLiteral("GSTAmt")] = gst;
        // Field 27 includes the tax: 1130 with a GST of 130 leaves a commission of 1000. A blank
        // field gives 0, without the tax being taken off.
        qint64 comm = 0;
        if (!Trim(p.Field(27)).isEmpty())
            comm = Money::Subtract(Whole(p.Field(27)), LargeOr0(gst));
        l[QStringLiteral("CommAmt")] = comm;
        // Null only if both amounts are zero and the status is 3, a non-commissionable stay;
        // otherwise a zero gross is stored as zero.
        l[QStringLiteral("Gross")] =
            gross == 0 && comm == 0 && Trim(p.Field(16)) == QLatin1String("3") ? NullLarge() : QVariant(gross);
        l[QStringLiteral("CommRate")] = 0;
        l[QStringLiteral("VendorType")] = 2;
        l[QStringLiteral("TravelCategory_LinkNo")] = 2;
        l[QStringLiteral("ServicingCarrier")] = Cut(Trim(p.Field(32)), 80);
        l[QStringLiteral("VendorName")] = Cut(Trim(p.Field(32)), 80);
        l[QStringLiteral("ARCNo")] = IntColumn(Trim(p.Field(9)));
        const QString status = p.Field(16);
        // Only the first character is looked up. If it has no text, the status itself goes in
        // front of the colon.
        const QString text = status.isEmpty() ? QString() : OnyxStatusText(status[0]);
        if (!text.isEmpty()) {
            l[QStringLiteral("Notes")] = Cut(text + QLatin1Char(':') + Trim(p.Field(17)), 80);
            if (m_options.VoidCancelled && (status[0] == QLatin1Char('4') || status[0] == QLatin1Char('5')))
                l[QStringLiteral("VoidBkg")] = QStringLiteral("Y");
        } else {
            l[QStringLiteral("Notes")] = Cut(Trim(status) + QLatin1Char(':') + Trim(p.Field(17)), 80);
        }
    }
}

void TPaymentImportFile::ReadQuorvel(const QString &Line)
{
    Misc::ParseStr p;
    p.Parse(Line, QStringLiteral(","), QStringLiteral("\""));
    // Lines with any other number of fields are skipped without an error. Quotes are given to the
    // parser so that a comma inside a quoted name does not split it.
    if (p.NumOfFlds() != 22)
        return;
    TLine &l = NewLine();
    l[QStringLiteral("CustName")] = Cut(Trim(p.Field(1)), 80);
    l[QStringLiteral("Booking_LinkNo")] = qint64(Misc::StrToInt32(p.Field(2)));
    l[QStringLiteral("ARCNo")] = IntColumn(Trim(p.Field(3)));
    l[QStringLiteral("StartDate")] = DateValue(CompactDate(p.Field(6)));
    l[QStringLiteral("EndDate")] = DateValue(CompactDate(p.Field(7)));
    l[QStringLiteral("ConfirmNo")] = Cut(Trim(p.Field(8)), 30);
    // Held back until the status is known, since a cancelled stay may replace it.
    QVariant gross = NullIfZero(Whole(p.Field(22)));
    const qint64 comm = Whole(p.Field(21));
    l[QStringLiteral("CommAmt")] = comm;
    m_batch.PayAmount = Money::Add(m_batch.PayAmount, comm);
    l[QStringLiteral("ServicingCarrier")] = Cut(Trim(p.Field(11)), 80);
    l[QStringLiteral("VendorName")] = Cut(Trim(p.Field(11)), 80);
    l[QStringLiteral("VendorType")] = 2;
    l[QStringLiteral("TravelCategory_LinkNo")] = 2;
    l[QStringLiteral("ChainCode")] = kChainNone;
    l[QStringLiteral("CommRate")] = 0;
    // Replaces the blank that NewLine sets.
    l[QStringLiteral("RecStatus")] = QStringLiteral("R");
    const QString status = p.Field(19);
    const QString text = status.isEmpty() ? QString() : QuorvelStatusText(status[0]);
    l[QStringLiteral("Notes")] = text;
    // A cancelled stay or no show is voided with its gross kept, or, if the option is off, left
    // active with a gross of zero, which is a real zero and not null.
    if (!text.isEmpty() && (status[0] == QLatin1Char('2') || status[0] == QLatin1Char('4'))) {
        if (m_options.VoidCancelled)
            l[QStringLiteral("VoidBkg")] = QStringLiteral("Y");
        else
            gross = qint64(0);
    }
    l[QStringLiteral("Gross")] = gross;
}

void TPaymentImportFile::ReadOnyxII(const QString &Line)
{
    Misc::ParseStr p;
    p.Parse(Line, QStringLiteral("\t"));
    // Any other field count is skipped silently, so a change in the layout would show up as "No
    // Records Were Imported".
    if (p.NumOfFlds() != 81)
        return;
    TLine &l = NewLine();
    l[QStringLiteral("CustName")] = Cut(Trim(p.Field(4)) + QLatin1Char('/') + Trim(p.Field(5)), 80);
    l[QStringLiteral("Booking_LinkNo")] = qint64(Misc::StrToInt32(p.Field(46)));
    l[QStringLiteral("ARCNo")] = IntColumn(Trim(p.Field(44)));
    // Both dates are required here: an empty one raises and ends the import.
    l[QStringLiteral("StartDate")] = DateValue(DashedDate(p.Field(6)));
    l[QStringLiteral("EndDate")] = DateValue(DashedDate(p.Field(7)));
    l[QStringLiteral("ConfirmNo")] = Cut(Trim(p.Field(9)), 30);
    l[QStringLiteral("Gross")] = NullIfZero(DecimalCents(p.Field(14)));
    const qint64 comm = DecimalCents(p.Field(12));
    l[QStringLiteral("CommAmt")] = comm;
    m_batch.PayAmount = Money::Add(m_batch.PayAmount, comm);
    l[QStringLiteral("ServicingCarrier")] = Cut(Trim(p.Field(24)), 80);
    l[QStringLiteral("VendorName")] = Cut(Trim(p.Field(24)), 80);
    l[QStringLiteral("VendorType")] = 2;
    l[QStringLiteral("TravelCategory_LinkNo")] = 2;
    // Taken over whatever MatchOnChainCode says; that option is consulted in ReadOnyx only.
    l[QStringLiteral("ChainCode")] = Misc::PadRight(p.Field(34), 2);
    l[QStringLiteral("CommRate")] = 0;
    l[QStringLiteral("RecStatus")] = QStringLiteral("R");
    l[QStringLiteral("Notes")] = Cut(p.Field(11), 80);
}

void TPaymentImportFile::ReadVesko(const QString &Line)
{
    // A blank line (often the last one) is no payment.
    if (Trim(Line).isEmpty())
        return;
    Misc::ParseStr p;
    p.Parse(Line, QStringLiteral("\t"));
    TLine &l = NewLine();
    l[QStringLiteral("CustName")] = Cut(Trim(p.Field(6)), 80);
    // DashedDate raises on an empty text, so a missing date is turned into null beforehand.
    l[QStringLiteral("StartDate")] = DateValue(p.Field(11).isEmpty() ? QDate() : DashedDate(p.Field(11)));
    l[QStringLiteral("EndDate")] = DateValue(p.Field(12).isEmpty() ? QDate() : DashedDate(p.Field(12)));
    l[QStringLiteral("ConfirmNo")] = Cut(Trim(p.Field(8)), 30);
    l[QStringLiteral("Gross")] = NullIfZero(Whole(p.Field(9)));
    const qint64 comm = Whole(p.Field(10));
    l[QStringLiteral("CommAmt")] = comm;
    m_batch.PayAmount = Money::Add(m_batch.PayAmount, comm);
    l[QStringLiteral("VendorName")] = Cut(Trim(p.Field(5)), 80);
    l[QStringLiteral("VendorType")] = IntColumn(p.Field(13));
    l[QStringLiteral("TravelCategory_LinkNo")] = Misc::StrToInt32(p.Field(13));
    l[QStringLiteral("ChainCode")] = kChainNone;
    l[QStringLiteral("CommRate")] = 0;
}

void TPaymentImportFile::ReadParlo(const QString &Line)
{
    Misc::ParseStr p;
    p.Parse(Line, QStringLiteral("\t"));
    // Lines of any other kind are passed over.
    if (p.Field(1) != QLatin1String("D"))
        return;
    TLine &l = NewLine();
    l[QStringLiteral("CustName")] = Cut(p.Field(15), 80);
    l[QStringLiteral("StartDate")] = DateValue(SlashedDate(p.Field(7)));
    l[QStringLiteral("ConfirmNo")] = Cut(Trim(p.Field(6)), 30);
    const qint64 gross = DecimalCents(p.Field(8));
    l[QStringLiteral("Gross")] = gross;
    l[QStringLiteral("CommAmt")] = DecimalCents(p.Field(10));
    // Here the batch total adds up the gross, where the other readers that sum their lines add the
    // commission.
    m_batch.PayAmount = Money::Add(m_batch.PayAmount, gross);
    l[QStringLiteral("VendorName")] = Cut(Trim(p.Field(2)), 80);
    l[QStringLiteral("VendorType")] = 9;
    l[QStringLiteral("TravelCategory_LinkNo")] = 9;
    l[QStringLiteral("RecLoc")] = Cut(p.Field(14), 6);
    l[QStringLiteral("ChainCode")] = kChainNone;
    l[QStringLiteral("CommRate")] = 0;
    l[QStringLiteral("ARCNo")] = IntColumn(Trim(p.Field(5)));
}

// A "G" record makes a line, and a "T" record after it corrects that line's commission and adds
// the tax. The two depend on their order, because "T" works on the last line and on the deduction
// kept from "G".
void TPaymentImportFile::ReadTACS(const QString &Line)
{
    Misc::ParseStr p;
    p.Parse(Line, QStringLiteral("|"));
    const QString record = p.Field(1);
    if (record == QLatin1String("G")) {
        TLine &l = NewLine();
        l[QStringLiteral("GSTAmt")] = NullLarge();
        l[QStringLiteral("CustName")] = Cut(Trim(p.Field(3)) + QLatin1Char('/') + Trim(p.Field(4)), 80);
        l[QStringLiteral("StartDate")] = DateValue(CompactDate(p.Field(7)));
        l[QStringLiteral("EndDate")] = DateValue(CompactDate(p.Field(8)));
        l[QStringLiteral("ConfirmNo")] = Cut(Trim(p.Field(6)), 30);
        qint64 gross = 0;
        // Fields 11 and 13 differ when stay and payment use different currencies. A gross of
        // 200.00 with commission 20.00, paid as 25.00, gives 20000 * 2500 / 2000 = 25000.
        if (p.Field(11) != p.Field(13)) {
            // The gross in the paying currency: times commission over the
            // commission in the stay's currency.
            const qint64 base = DecimalCents(p.Field(10));
            // Without a base commission there is no ratio and nothing to divide by; the gross
            // stays 0 and is stored as null.
            if (base != 0)
                gross = Money::MulDiv(DecimalCents(p.Field(9)), DecimalCents(p.Field(12)), base,
                                      TMoneyRounding::HalfEven);
        } else {
            gross = DecimalCents(p.Field(9));
        }
        QVariant grossValue = NullIfZero(gross);
        // Kept in a member because a following "T" record states the commission again before this
        // deduction.
        m_deduction = DecimalCents(p.Field(26));
        const qint64 comm = Money::Subtract(DecimalCents(p.Field(12)), m_deduction);
        l[QStringLiteral("CommAmt")] = comm;
        m_batch.PayAmount = Money::Add(m_batch.PayAmount, comm);
        l[QStringLiteral("VendorName")] = Cut(Trim(p.Field(17)), 80);
        l[QStringLiteral("ServicingCarrier")] = QString();
        l[QStringLiteral("VendorType")] = 2;
        l[QStringLiteral("TravelCategory_LinkNo")] = 2;
        l[QStringLiteral("ChainCode")] = kChainNone;
        l[QStringLiteral("CommRate")] = 0;
        l[QStringLiteral("ARCNo")] = IntColumn(Misc::ZeroPad(Trim(p.Field(31)), 8));
        QString notes = Trim(p.Field(5));
        if (!notes.isEmpty()) {
            const QString text = TACSStatusText(notes);
            if (!text.isEmpty()) {
                // Cancelled and no show: voided if the option asks for it, otherwise the gross
                // becomes a real zero.
                if (notes == QLatin1String("NA") || notes == QLatin1String("NS")) {
                    if (m_options.VoidCancelled)
                        l[QStringLiteral("VoidBkg")] = QStringLiteral("Y");
                    else
                        grossValue = qint64(0);
                }
                notes = text;
            }
        }
        l[QStringLiteral("Notes")] = Cut(notes, 80);
        l[QStringLiteral("Gross")] = grossValue;
    } else if (record == QLatin1String("T")) {
        // A "T" record needs a line to correct and counts for country version 2 only.
        if (m_lines.isEmpty() || m_options.CountryVersion != 2)
            return;
        TLine &l = m_lines.last();
        // Takes out what "G" added, so nothing counts twice. With 2400 counted before, a new
        // commission of 26.00, a deduction of 1.00 and a GST of 1.30, the total loses 2400 and
        // gains 2500 + 130.
        m_batch.PayAmount = Money::Subtract(m_batch.PayAmount, LargeOr0(l.value(QStringLiteral("CommAmt"))));
        const qint64 gst = DecimalCents(p.Field(6));
        const qint64 comm = Money::Subtract(DecimalCents(p.Field(4)), m_deduction);
        l[QStringLiteral("GSTAmt")] = gst;
        l[QStringLiteral("CommAmt")] = comm;
        m_batch.PayAmount = Money::Add(m_batch.PayAmount, Money::Add(comm, gst));
    }
}

void TPaymentImportFile::ReadMarriott(const QString &Line)
{
    // The record has a fixed width; lines of another length are skipped, as the positions below
    // would not hold.
    if (Line.size() != 450)
        return;
    // Positions are given counting from 1, as mid counts from 0: at(90, 12) covers characters 90
    // to 101.
    auto at = [&](int Start, int Length) { return Line.mid(Start - 1, Length); };
    TLine &l = NewLine();
    l[QStringLiteral("CustName")] = Trim(at(90, 12));
    l[QStringLiteral("VendorName")] = Trim(at(33, 30));
    l[QStringLiteral("VendorType")] = 2;
    l[QStringLiteral("TravelCategory_LinkNo")] = 2;
    l[QStringLiteral("ConfirmNo")] = Trim(at(102, 8));
    l[QStringLiteral("ARCNo")] = IntColumn(Trim(at(20, 8)));
    const QDate start = DashedDate(at(110, 10));
    l[QStringLiteral("StartDate")] = DateValue(start);
    // The record holds the number of nights, not an end date: 15 March and 3 nights give 18 March.
    // The start is valid here, as DashedDate raises otherwise.
    l[QStringLiteral("EndDate")] = DateValue(start.addDays(Misc::StrToInt32(at(128, 4))));
    // The gross is read as whole cents, while the commission below has a decimal separator; a zero
    // gross stays zero.
    QVariant gross = Whole(at(210, 8));
    l[QStringLiteral("CommRate")] = 0;
    const qint64 comm = DecimalCents(at(259, 17));
    l[QStringLiteral("CommAmt")] = comm;
    m_batch.PayAmount = Money::Add(m_batch.PayAmount, comm);
    l[QStringLiteral("Notes")] = Trim(at(339, 40));
    // A cancelled stay follows the same rule as in ReadQuorvel: voided with its gross kept, or a
    // gross of zero.
    if (at(335, 4) == QLatin1String("CXLD")) {
        if (m_options.VoidCancelled)
            l[QStringLiteral("VoidBkg")] = QStringLiteral("Y");
        else
            gross = qint64(0);
    }
    l[QStringLiteral("Gross")] = gross;
}

// Adds one record per line to whatever the dataset already holds. Fields a line never set are left
// as Append made them.
void TPaymentImportFile::AppendTo(TClientDataSet &Lines) const
{
    for (const TLine &line : m_lines) {
        Lines.Append();
        // Keys the dataset has no field for are passed over, so it may carry fewer columns than
        // the lines. A null clears its field instead of being converted to a value.
        for (auto it = line.cbegin(); it != line.cend(); ++it)
            if (TField *f = Lines.FindField(it.key())) {
                if (it.value().isNull())
                    f->Clear();
                else
                    f->SetValue(it.value());
            }
        Lines.Post();
    }
}
