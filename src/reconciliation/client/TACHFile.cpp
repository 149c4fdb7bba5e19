/*
 * Turns a dataset of payments into the text of an ACH credit file, made of fixed 94-character
 * records. Build first checks the bank account settings and every row, gathering all problems into
 * one exception, and only then lays out records from the entries it has kept. Adjacent entries of
 * the same profile type share a batch, and counts, amounts and routing hashes roll up from entry
 * to batch to file. The small helpers pad fields to their exact widths, on which the whole layout
 * depends. Besides the returned bytes, Build fills LeftOut with the payments it passed over.
 */
#include "reconciliation/client/TACHFile.h"

#include "foundation/text/AsciiText.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"


namespace
{
// Serves both as the length limit in the row check and as the padded width in the entry record, so
// changing it also changes the record length.
constexpr int kAccountWidth = 17;
// The amount field of an entry record is ten digits wide; a larger value would not fit it.
constexpr qint64 kMaxAmount = Q_INT64_C(9999999999); // ten digits of cents

QString Blanks(int Width)
{
    return QString(Width, u' ');
}

QString Zeros(qint64 Value, int Width)
{
    return Misc::ZeroPad(QString::number(Value), Width);
}

// Upper-case ASCII cut or padded to Width; Ok false when a character has no
// ASCII spelling.
QString Alpha(const QString &Text, int Width, bool *Ok = nullptr)
{
    return Misc::PadRight(AsciiText::Transliterate(Misc::TrimBlanks(Text), Ok).toUpper(), Width);
}

// Accepts ASCII only, so accented letters and other scripts' digits fail. An empty string passes,
// which is why callers test for emptiness or length themselves.
bool LettersAndDigits(const QString &S)
{
    for (QChar c : S)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

// One payment held in memory between checking and writing, so that no record is built until all
// rows have been seen.
struct TEntry
{
    int ProfileType;
    qint64 PaymentNo, Amount;
    QString ProfileNo, Name, Account, Routing;
};
} // namespace

// Splits at the first slash: "12345/123456780" gives account 12345 and routing 123456780. Without
// a slash the routing is empty, which ValidRoutingNo then rejects. Nothing is trimmed here; Build
// does that.
void TACHFile::SplitAccount(const QString &CKCCNo, QString &Account, QString &Routing)
{
    const qsizetype slash = CKCCNo.indexOf(u'/');
    Account = slash < 0 ? CKCCNo : CKCCNo.left(slash);
    Routing = slash < 0 ? QString() : CKCCNo.mid(slash + 1);
}

// Needs exactly nine ASCII digits, a known district and a weighted sum divisible by ten. For
// 123456780 the weights 3, 7, 1 repeat to give 3+14+3+12+35+6+21+56+0 = 150, and the district is
// 12, so it passes.
bool TACHFile::ValidRoutingNo(const QString &Routing)
{
    if (Routing.size() != 9)
        return false;
    static constexpr int kWeights[] = {3, 7, 1};
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = Routing.at(i);
        if (c < u'0' || c > u'9')
            return false;
        sum += kWeights[i % 3] * (c.unicode() - u'0');
    }
    // The first two digits name a Federal Reserve district (01-12), or the
    // same plus 20 (thrifts) or 60 (electronic); 80 is travelers checks.
    const int district = Routing.left(2).toInt();
    const bool known = (district >= 1 && district <= 12) || (district >= 21 && district <= 32) ||
                       (district >= 61 && district <= 72) || district == 80;
    return known && sum % 10 == 0;
}

// The result is always later than Day, even when Day is itself a weekday. Qt numbers Saturday 6
// and Sunday 7, so a Friday steps over both to Monday.
QDate TACHFile::NextBusinessDay(const QDate &Day)
{
    QDate d = Day.addDays(1);
    while (d.dayOfWeek() > 5)
        d = d.addDays(1);
    return d;
}

// Joins the bank's routing number and the padded origin, preferring the client number over the
// company ID. Build picks the origin of its file header the same way, so the two must change
// together.
QString TACHFile::FileKey() const
{
    const QString clientNumber = Misc::TrimBlanks(ClientNumber);
    const QString origin = clientNumber.isEmpty() ? Misc::TrimBlanks(CompanyID) : clientNumber;
    return Misc::TrimBlanks(BankRoutingNo) + u'/' + Misc::ZeroPad(origin, 10);
}

// Throws if any setting or row is faulty, and returns an empty array when the settings are good
// but no row is left to pay. It moves the cursor of Rows and puts it back on the first row.
QByteArray TACHFile::Build(TDataSet &Rows)
{
    LeftOut.clear();
    QStringList problems;
    const QString routing = Misc::TrimBlanks(BankRoutingNo);
    if (!ValidRoutingNo(routing))
        problems << QStringLiteral("The Routing No Of The Bank Account Is Not A Valid 9-Digit Routing Number; Enter It "
                                   "In Bank Accounts.");
    bool ok = true;
    const QString companyName = Alpha(CompanyName, 16, &ok);
    // Alpha pads to full width, so a blank name comes back as sixteen spaces; it has to be trimmed
    // before the empty test means anything.
    if (!ok || Misc::TrimBlanks(companyName).isEmpty())
        problems << QStringLiteral("The ACH Company Name Of The Bank Account Is Missing Or Not In Plain Letters; Enter "
                                   "It In Bank Accounts.");
    const QString description = Alpha(EntryDescription, 10, &ok);
    if (!ok || Misc::TrimBlanks(description).isEmpty())
        problems << QStringLiteral("The ACH Entry Description Of The Bank Account Is Missing Or Not In Plain Letters; "
                                   "Enter It In Bank Accounts.");
    // The company ID and the client number stand in for each other: here the company ID wins,
    // while the origin further down prefers the client number.
    const QString clientNumber = Misc::TrimBlanks(ClientNumber);
    const QString companyIDText = Misc::TrimBlanks(CompanyID).isEmpty() ? clientNumber : Misc::TrimBlanks(CompanyID);
    if (companyIDText.isEmpty() || companyIDText.size() > 10 || !LettersAndDigits(companyIDText))
        problems << QStringLiteral("The ACH Company ID Of The Bank Account Is Missing Or Not Up To 10 Letters And "
                                   "Digits; Enter It In Bank Accounts Or Type A Client Number.");

    const QString modifier = FileIDModifier.trimmed();
    if (modifier.size() != 1 || !LettersAndDigits(modifier) || modifier != modifier.toUpper())
        problems << QStringLiteral("The File ID Modifier \"%1\" Is Not One Of A-Z Or 0-9.").arg(FileIDModifier);
    // The clock is read once, so the date check and the creation date and time in the header agree
    // even around midnight.
    const QDateTime now = (Clock ? *Clock : TClock::System()).Now();
    const QDate effective = EffectiveDate.isValid() ? EffectiveDate : NextBusinessDay(now.date());
    // The default date lies after today, so only a date set by the caller can fail here.
    if (effective < now.date())
        problems << QStringLiteral("The Effective Date %1 Lies Before Today; The Bank Cannot Pay On A Past Day.")
                        .arg(effective.toString(TFormatSettings::Current().ShortDateFormat));

    QList<TEntry> entries;
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        TEntry e;
        e.ProfileType = Rows.FieldByName(QStringLiteral("ProfileType"))->AsInteger();
        e.PaymentNo = Rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
        e.Amount = Rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt();
        // Tested before anything else, so a negative row is reported through LeftOut and its other
        // fields cannot raise a problem.
        if (e.Amount < 0) {
            LeftOut << e.PaymentNo;
            continue;
        }
        e.ProfileNo = Rows.FieldByName(QStringLiteral("ProfileNo"))->AsString();
        const QString name = Rows.FieldByName(QStringLiteral("Name"))->AsString();
        SplitAccount(Rows.FieldByName(QStringLiteral("CKCCNo"))->AsString(), e.Account, e.Routing);
        e.Account = Misc::TrimBlanks(e.Account).toUpper();
        e.Routing = Misc::TrimBlanks(e.Routing);
        // Every fault of the payee at once, so one round of corrections does.
        QStringList faults;
        if (e.Amount == 0)
            faults << QStringLiteral("The Amount Is Zero.");
        else if (e.Amount > kMaxAmount)
            faults << QStringLiteral("The Amount Is Too Large For The ACH File.");
        if (!ValidRoutingNo(e.Routing))
            faults << QStringLiteral("Routing No \"%1\" Is Not A Valid 9-Digit Routing Number.").arg(e.Routing);
        if (e.Account.isEmpty())
            faults << QStringLiteral("The Bank Account No Is Blank.");
        else if (e.Account.size() > kAccountWidth)
            faults << QStringLiteral("The Bank Account No Is Longer Than %1 Characters.").arg(kAccountWidth);
        else if (!LettersAndDigits(e.Account))
            faults << QStringLiteral("The Bank Account No May Hold Only Letters And Digits.");
        e.Name = Alpha(name, 22, &ok);
        if (!ok)
            faults << QStringLiteral("The Name Has Characters That Cannot Be Written In Plain Letters.");
        else if (Misc::TrimBlanks(e.Name).isEmpty())
            faults << QStringLiteral("The Name Is Blank.");
        for (const QString &f : std::as_const(faults))
            problems << QStringLiteral("%1 (Payment No %2): %3").arg(Misc::TrimBlanks(name)).arg(e.PaymentNo).arg(f);
        entries << e;
    }
    // Done before the throw and the early return, so the caller finds the cursor at the start in
    // each case.
    Rows.First();
    // Faulty rows are in entries too, but this throw keeps them from ever reaching a record.
    if (!problems.isEmpty())
        throw Exception(QStringLiteral("The ACH File Was Not Written:\n") + problems.join(u'\n'));
    if (entries.isEmpty())
        return {};

    const QString today = now.toString(QStringLiteral("yyMMdd"));
    const QString effectiveText = effective.toString(QStringLiteral("yyMMdd"));
    const QString origin = Misc::ZeroPad(clientNumber.isEmpty() ? companyIDText : clientNumber, 10);
    const QString companyID = Misc::ZeroPad(companyIDText.toUpper(), 10);
    const QString originatingBank = routing.left(8);

    QStringList records;
    // Added straight to records, not through add: this line is not a 94-character record and must
    // stay out of the count behind the blocks and the fill.
    if (DescriptorLine && !Misc::TrimBlanks(FileDescriptor).isEmpty())
        records << AsciiText::Transliterate(Misc::TrimBlanks(FileDescriptor)).toUpper();
    int nachaRecords = 0;
    auto add = [&](const QString &Record) {
        Q_ASSERT(Record.size() == 94);
        records << Record;
        ++nachaRecords;
    };
    // The 094 and 10 within "09410" state the record length that add asserts and the ten-record
    // blocks filled up at the end.
    add(QStringLiteral("101") + u' ' + routing + origin + today + now.toString(QStringLiteral("HHmm")) +
        modifier + QStringLiteral("09410") + QStringLiteral("1") + Blanks(23) + Blanks(23) + Blanks(8));

    int batchNo = 0;
    qint64 trace = 0, fileEntries = 0, fileTotal = 0, fileHash = 0;
    // The inner loop advances i, and always by at least one, since the type is taken from the
    // entry at i. Batches follow row order: types 0, 0, 1, 0 make three batches, so rows should
    // arrive grouped by type.
    for (qsizetype i = 0; i < entries.size();) {
        ++batchNo;
        const int type = entries.at(i).ProfileType;
        add(QStringLiteral("5220") + companyName + Blanks(20) + companyID +
            (type == 0 ? QStringLiteral("PPD") : QStringLiteral("CCD")) + description + Blanks(6) + effectiveText + Blanks(3) +
            QStringLiteral("1") + originatingBank + Zeros(batchNo, 7));
        // These restart with each batch, whereas trace is declared outside the loop and keeps
        // counting through the file.
        qint64 batchEntries = 0, batchTotal = 0, batchHash = 0;
        for (; i < entries.size() && entries.at(i).ProfileType == type; ++i) {
            const TEntry &e = entries.at(i);
            // Unique in the file, so the bank can name any one entry back.
            add(QStringLiteral("622") + e.Routing + Misc::PadRight(e.Account, kAccountWidth) + Zeros(e.Amount, 10) +
                Misc::PadRight(e.ProfileNo, 15) + e.Name + QStringLiteral("CA") + QStringLiteral("0") +
                originatingBank + Zeros(++trace, 7));
            ++batchEntries;
            batchTotal += e.Amount;
            // The hash adds the receiving banks' 8-digit identifications.
            batchHash += e.Routing.left(8).toLongLong();
        }
        // Only the low ten digits of the hash are kept: 11111110200 is written as 1111110200. The
        // twelve zeros are the debit total, as the file holds credits only.
        add(QStringLiteral("8220") + Zeros(batchEntries, 6) + Zeros(batchHash % Q_INT64_C(10000000000), 10) +
            QString(12, u'0') + Zeros(batchTotal, 12) + companyID + Blanks(19) + Blanks(6) + originatingBank +
            Zeros(batchNo, 7));
        fileEntries += batchEntries;
        fileTotal += batchTotal;
        // Adds the unreduced batch hash; the remainder taken in the file control gives the same
        // ten digits either way.
        fileHash += batchHash;
    }
    // With the file control; the block count covers the fill records too.
    const int blocks = (nachaRecords + 1 + 9) / 10;
    // In the block count, the 1 is this very record, not yet counted, and the 9 rounds up. One
    // batch of seven entries makes 10 records before this one, so blocks is 20 / 10 = 2.
    add(QStringLiteral("9") + Zeros(batchNo, 6) + Zeros(blocks, 6) + Zeros(fileEntries, 8) +
        Zeros(fileHash % Q_INT64_C(10000000000), 10) + QString(12, u'0') + Zeros(fileTotal, 12) + Blanks(39));
    // Fills the last block with records of nines. With 11 records so far, nine are added to reach
    // 20, matching the two blocks already stated.
    while (nachaRecords % 10 != 0)
        add(QString(94, u'9'));
    // The last record gets a line end as well, not just those between records.
    return (records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}
