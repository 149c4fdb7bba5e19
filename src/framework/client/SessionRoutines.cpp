/*
 * Gives client code its session-dependent helpers: settings under the current user's registry key,
 * tax and rate arithmetic, date, time and phone text, and standard folders. Much of it reads
 * TSessionValues::Current(), so the login name, country version, default banks and period end must
 * be set there before the functions that use them are called. Settings calls choose between the
 * program key and a per-user key, and open and close the store each time. Phone text is cut into
 * tokens, whose number and lengths select the layout that ComposePhoneNumber writes.
 */
#include "framework/client/SessionRoutines.h"

#include "framework/client/TSessionValues.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/money/TMoneyFormat.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscDates.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "VeskoVersion.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTime>

namespace
{
// Opens the key (created on first write) and closes it again on return.
class TRegKey
{
public:
    explicit TRegKey(const QString &Key) : m_store(RegistryStore::Open(RegistryStore::TRoot::CurrentUser))
    {
        m_store->beginGroup(RegistryStore::KeyPath(Key));
    }
    ~TRegKey()
    {
        // Closes the group the constructor opened and then flushes, so a value set through this
        // object reaches the store before the calling function returns.
        m_store->endGroup();
        m_store->sync();
    }
    QSettings &operator*() { return *m_store; }
    QSettings *operator->() { return m_store.get(); }

private:
    std::unique_ptr<QSettings> m_store;
};

QString KeyOf(bool PerUser)
{
    return PerUser ? SessionRoutines::PerUserKey() : SessionRoutines::ProgramKey();
}

bool InCanadianVersion()
{
    // True for country versions 2 to 8 inclusive. Outside that range both tax functions return 0.
    const int v = TSessionValues::Current().CountryVersionNo;
    return v >= 2 && v <= 8;
}

bool IsDigitToken(const QString &s)
{
    // An empty string is not a digit token, and neither is "+1", because the plus fails the test.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsTokenChar(QChar c)
{
    return c == u'+' || (c >= u'0' && c <= u'9') || IsAsciiLetter(c);
}

QString StripPlus(const QString &s)
{
    // Takes off one leading plus; a plus elsewhere in the text stays.
    return s.startsWith(u'+') ? s.mid(1) : s;
}
} // namespace

QString SessionRoutines::ProgramKey()
{
    return QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN");
}

QString SessionRoutines::PerUserKey()
{
    // Built from the login name at each call, so a change of login moves later reads and writes to
    // another key.
    return ProgramKey() + QStringLiteral("\\PerUser\\") + TSessionValues::Current().LoginName;
}

QString SessionRoutines::WindowPositionKey()
{
    return PerUserKey() + QStringLiteral("\\DEFAULT");
}

void SessionRoutines::SetRegBool(const QString &Name, bool Value, bool PerUser)
{
    TRegKey k(KeyOf(PerUser));
    k->setValue(Name, Value ? 1 : 0);
}

bool SessionRoutines::GetRegBool(const QString &Name, bool Default, bool PerUser)
{
    TRegKey k(KeyOf(PerUser));
    const QVariant v = k->value(Name);
    if (!v.isValid())
        return Default;
    // SetRegBool writes 1 or 0, but the word true in any case is accepted too. Other text counts
    // by its number, so "2" is true while "Y", which is no number, is false. Default applies only
    // when the value is absent.
    const QString text = v.toString();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return text.toInt() != 0;
}

// PerUser comes before Value here, unlike in SetRegBool. bool and double convert to each other
// silently, so swapped arguments would store 1 in place of 1.5.
void SessionRoutines::SetRegFloat(const QString &Name, bool PerUser, double Value)
{
    TRegKey k(KeyOf(PerUser));
    k->setValue(Name, Value);
}

double SessionRoutines::GetRegFloat(const QString &Name, bool PerUser, double Default)
{
    TRegKey k(KeyOf(PerUser));
    const QVariant v = k->value(Name);
    if (!v.isValid())
        return Default;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    // A value that exists but is not a number raises; Default covers only an absent one.
    if (!ok)
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(Name));
    return d;
}

void SessionRoutines::SetRegString(const QString &Name, const QString &Value, bool PerUser)
{
    TRegKey k(KeyOf(PerUser));
    k->setValue(Name, Value);
}

QString SessionRoutines::GetRegString(const QString &Name, const QString &Default, bool PerUser)
{
    TRegKey k(KeyOf(PerUser));
    const QVariant v = k->value(Name);
    // A stored empty string is returned as it is and does not fall back to Default.
    return v.isValid() ? v.toString() : Default;
}

void SessionRoutines::SetPerUserRegString(const QString &Name, const QString &Value)
{
    SetRegString(Name, Value, true);
}

QString SessionRoutines::GetPerUserRegString(const QString &Name)
{
    return GetRegString(Name, QString(), true);
}

void SessionRoutines::SetPromptWhenExit(const QString &Value)
{
    SetPerUserRegString(QStringLiteral("PromptWhenExit"), Value);
}

bool SessionRoutines::GetPromptWhenExit()
{
    // An absent setting counts as "Y". The comparison is exact, so "y" or an empty value means no
    // prompt.
    return GetRegString(QStringLiteral("PromptWhenExit"), QStringLiteral("Y"), true) == QLatin1String("Y");
}

int SessionRoutines::GetDefaultBankNo(int BankType)
{
    const TSessionValues &s = TSessionValues::Current();
    switch (BankType) {
    case 1:
        return s.DefaultDisbursementBankNo;
    case 2:
        return s.DefaultCCMerchantBankNo;
    // Any type other than 1 and 2 gets the receipt bank, unknown numbers included.
    default:
        return s.DefaultReceiptBankNo;
    }
}

qint64 SessionRoutines::ConvertByRate(qint64 Amount, qint64 Rate)
{
    return Money::DivideByRate(Amount, Rate, TMoneyRounding::HalfAwayFromZero);
}

qint64 SessionRoutines::CalcGSTAmount(qint64 Amount, qint64 Rate)
{
    if (!InCanadianVersion())
        return 0;
    // Rate is scaled by Money::HundredthsOfPercent here but by Money::ThousandthsOfPercent in
    // CalcQSTAmount, so the two rates cannot be exchanged.
    return Money::Percent(Amount, Rate, Money::HundredthsOfPercent, TMoneyRounding::HalfAwayFromZero);
}

qint64 SessionRoutines::CalcQSTAmount(qint64 Amount, qint64 Rate)
{
    if (!InCanadianVersion())
        return 0;
    // The lowest 64-bit value has no positive; it is far above any minimum.
    const qint64 size = Amount == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                                      : (Amount < 0 ? -Amount : Amount);
    // The minimum is compared with the size of the amount, so refunds follow the same rule: with a
    // minimum of 1000, -999 gives 0 and -1000 is taxed.
    if (TSessionValues::Current().QSTMinimum > size)
        return 0;
    return Money::Percent(Amount, Rate, Money::ThousandthsOfPercent, TMoneyRounding::HalfAwayFromZero);
}

QString SessionRoutines::FormatAmount(qint64 Amount)
{
    return TMoneyFormat::Current().Format(Amount);
}

QDate SessionRoutines::GetEOPDate()
{
    return TSessionValues::Current().GetEOPDate();
}

bool SessionRoutines::IsAfterEOPDate(const QDate &Date)
{
    const QDate eop = GetEOPDate();
    // Without a valid period end each date counts as after it, even an invalid one. With one, an
    // invalid date and the end date itself do not.
    return !eop.isValid() || (Date.isValid() && Date > eop);
}

QDate SessionRoutines::DateTextToDate(const QString &Text)
{
    const int dayNo = Misc::StrToDayNo(Text, 0);
    if (dayNo == Misc::InvalidDayNo || dayNo < 0)
        throw Exception(QStringLiteral("Invalid Date. Please enter again."));
    // Text without a date comes back as the valid date 31 December 1979, so callers cannot detect
    // it with isValid.
    if (dayNo == Misc::NoDayNo)
        return QDate(1979, 12, 31);
    return Misc::DayNoToDate(dayNo);
}

QString SessionRoutines::DateToText(const QDate &Date)
{
    if (!Date.isValid())
        return QString();
    return Date.toString(TFormatSettings::Current().ShortDateFormat);
}

QDateTime SessionRoutines::AddTimeText(const QString &TimeText, const QDateTime &Date)
{
    // A time mask left blank, two spaces on each side of the colon, keeps Date unchanged,
    // including its time. Wholly empty text is not covered and raises below.
    if (TimeText == QLatin1String("  :  "))
        return Date;
    const QString t = TimeText.trimmed();
    QTime time;
    // The text has to match a format completely, so each layout needs its own entry: "21:30" fits
    // the first, "9:30 PM" the third and "9:30PM" the last.
    for (const char *f : {"h:mm", "h:mm:ss", "h:mm AP", "h:mm:ss AP", "h:mmAP"}) {
        time = QTime::fromString(t, QLatin1String(f));
        if (time.isValid())
            break;
    }
    if (!time.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid time").arg(TimeText));
    // The time in Date is replaced, not added to; its day and time spec are kept.
    return QDateTime(Date.date(), time, Date.timeSpec());
}

QString SessionRoutines::ComposePhoneNumber(const QString &Country, const QString &Area, const QString &Number,
                                            const QString &Ext, const QString &Suffix)
{
    // "1", "416", "555", "1234" and the suffix "x5" give "+1 (416) 555-1234 x5". With no area the
    // brackets are dropped, as in "+44 20-79460000".
    QString r = QStringLiteral("+") + Country;
    r += Area.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" (") + Area + QStringLiteral(") ");
    r += Number;
    if (!Ext.isEmpty())
        r += QLatin1Char('-') + Ext;
    if (!Suffix.isEmpty())
        r += QLatin1Char(' ') + Suffix;
    return r;
}

void SessionRoutines::FormatPhoneNumber(const QString &CountryCode, const QString &AreaCode, const QString &Text,
                                        QString &Formatted, QString &Rest)
{
    // Country version 4 takes the text as typed: nothing is checked and Rest is not assigned.
    if (TSessionValues::Current().CountryVersionNo == 4) {
        Formatted = Text;
        return;
    }
    // The outputs are cleared before Text is scanned, so neither may be the same string object as
    // Text.
    Formatted.clear();
    Rest.clear();

    int letter = 0;
    while (letter < Text.size() && !IsAsciiLetter(Text.at(letter)))
        ++letter;
    // Everything from the first letter on is carried over unparsed: "416-555-1234 ext 5" keeps
    // "ext 5" as the suffix. The tokens cut from the head therefore hold only digits and plus
    // signs.
    const QString suffix = Text.mid(letter);
    const QString head = Text.left(letter);

    QStringList t;
    int pos = 0;
    int lastEnd = 0;
    while (pos < head.size()) {
        if (!IsTokenChar(head.at(pos))) {
            ++pos;
            continue;
        }
        // The scan for the next token looks no further than 255 characters.
        if (pos - lastEnd > 255)
            break;
        const int start = pos;
        while (pos < head.size() && IsTokenChar(head.at(pos)))
            ++pos;
        t << head.mid(start, pos - start);
        lastEnd = pos;
    }

    // A first token with a plus inside is split at it: "416+9" leaves "416" as the token and puts
    // "+9" into Rest.
    if (!t.isEmpty() && !t.first().startsWith(u'+') && !IsDigitToken(t.first())) {
        int d = 0;
        while (d < t.first().size() && t.first().at(d).isDigit())
            ++d;
        Rest = t.first().mid(d);
        t[0] = t.first().left(d);
    }
    // The dialling prefix 011 becomes a plus on the country code: "011 44 20 79460000" turns into
    // "+44", "20", "79460000". The tokens are counted after this, so that number is laid out as
    // three.
    if (t.size() >= 4 && t.first() == QLatin1String("011")) {
        t[1] = QStringLiteral("+") + t.at(1);
        t.removeFirst();
    }
    const int n = t.size();
    // From four tokens on the plus is dropped, so that "+1" passes the digit tests below. With
    // three it stays, because there it marks a country code.
    if (n >= 4 && n <= 6)
        t[0] = StripPlus(t.first());

    const QString &CC = CountryCode;
    // T, D and L take token numbers starting at 1, so T(1) is t[0].
    auto T = [&](int i) -> const QString & { return t.at(i - 1); };
    auto D = [&](int i) { return IsDigitToken(T(i)); };
    auto L = [&](int i) { return int(T(i).size()); };
    auto compose = [&](const QString &a, const QString &b, const QString &c, const QString &d) {
        Formatted = ComposePhoneNumber(a, b, c, d, suffix);
    };
    // Called only for seven-digit numbers, the layouts that need an area code from the caller.
    auto requireArea = [&] {
        if (AreaCode.isEmpty())
            throw Exception(QStringLiteral("Area Code Not Specified"));
    };

    switch (n) {
    case 1:
        if (!D(1))
            break;
        // With country 1 and area 416, "5551234" becomes "+1 (416) 555-1234". Ten digits bring
        // their own area code, and eleven starting with 1 also replace CountryCode. Other lengths
        // match nothing and raise at the end.
        if (L(1) == 7) {
            requireArea();
            compose(CC, AreaCode, T(1).left(3), T(1).right(4));
        } else if (L(1) == 10) {
            compose(CC, T(1).mid(0, 3), T(1).mid(3, 3), T(1).mid(6, 4));
        } else if (L(1) == 11 && T(1).startsWith(u'1')) {
            compose(QStringLiteral("1"), T(1).mid(1, 3), T(1).mid(4, 3), T(1).mid(7, 4));
        }
        break;
    case 2:
        if (D(1) && D(2)) {
            if (L(1) == 3 && L(2) == 4) {
                requireArea();
                compose(CC, AreaCode, T(1), T(2));
            } else if (L(1) == 3 && L(2) == 7) {
                compose(CC, T(1), T(2).left(3), T(2).right(4));
            }
        } else if (D(1) && L(1) == 3 && L(2) >= 7) {
            // Here the second token contains a plus, so it is not split but used whole as the
            // number.
            compose(CC, T(1), T(2), QString());
        }
        break;
    case 3:
        // The order of these tests matters. A plus makes the first token the country code; then
        // 3-3-4 digits are read as area and number; other digit groups such as "44 20 79460000"
        // start with the country code. "416 555 12345" fits none of them and raises.
        if (T(1).startsWith(u'+'))
            compose(StripPlus(T(1)), QString(), T(2), T(3));
        else if (L(1) == 3 && L(2) == 3 && L(3) == 4)
            compose(CC, T(1), T(2), T(3));
        else if ((L(1) != 3 || L(2) != 3) && D(1) && D(2) && D(3))
            compose(T(1), QString(), T(2), T(3));
        else if (D(1) && L(1) == 3 && !D(2) && L(2) >= 7) {
            compose(CC, T(1), T(2), QString());
            // The second token already holds a complete number, so the third is handed back and
            // not used as its last part.
            Rest = T(3);
        } else if (D(1) && L(1) == 3 && !D(2))
            compose(CC, T(1), T(2), T(3));
        else if (D(1) && D(2) && L(1) == 3 && L(2) == 3 && !D(3))
            compose(CC, T(1), T(2), T(3));
        break;
    case 4:
    case 5:
    case 6: {
        bool allDigits = true;
        for (int i = 1; i <= n; ++i)
            allDigits = allDigits && D(i);
        // Digits from the fourth token on are joined into one last part: "44 20 7946 00 00" gives
        // "+44 (20) 7946-0000".
        QString tail4; // T4 + ... for the all-digit forms
        for (int i = 4; i <= n; ++i)
            tail4 += T(i);
        QString tail5;
        for (int i = 5; i <= n; ++i)
            tail5 += T(i);
        if (allDigits) {
            compose(T(1), T(2), T(3), tail4);
        } else if (n == 4 && D(1) && D(2) && D(3) && L(1) == 3 && L(2) == 3 && L(3) == 4 && !D(4)) {
            compose(CC, T(1), T(2), T(3));
            Rest = T(4);
        } else if (T(1) == QLatin1String("1") && D(2)) {
            // With at least seven characters the third token is the whole number and the others go
            // to Rest. Otherwise the fourth token completes it and Rest takes what follows.
            if (L(3) >= 7) {
                compose(QStringLiteral("1"), T(2), T(3), QString());
                Rest = tail4;
            } else if (n == 4) {
                compose(QStringLiteral("1"), T(2), T(3), T(4));
            } else {
                compose(QStringLiteral("1"), T(2), T(3), T(4));
                Rest = tail5;
            }
        }
        break;
    }
    default:
        break;
    }
    // Each layout writes a leading plus, so an empty result means that none matched. Text with no
    // digits before its first letter and text with more than six tokens end here too.
    if (Formatted.isEmpty())
        throw Exception(QStringLiteral("Invalid Phone Format"));
}

QString SessionRoutines::FormatItineraryCodes(const QString &Text)
{
    if (Misc::TrimBlanks(Text).isEmpty())
        return QString();
    QStringList parts;
    // Cuts blocks of three characters: "YYZLHRCDG" gives "YYZ/LHR/CDG". One or two characters left
    // at the end are dropped. Text is not trimmed first, so a leading blank shifts the blocks.
    for (int i = 0; i + 3 <= Text.size(); i += 3)
        parts << Text.mid(i, 3);
    return parts.join(u'/');
}

QString SessionRoutines::HelpPageAddress()
{
    // Major and minor version are joined without a separator, so 7 and 2 give the folder KDV72.
    return QStringLiteral("https://help.vesko.example/KDV%1%2/index.html").arg(VESKO_VERSION_MAJOR).arg(VESKO_VERSION_MINOR);
}

namespace
{
QString MadeFolder(QStandardPaths::StandardLocation Location)
{
    const QString p = QStandardPaths::writableLocation(Location);
    // An empty location is returned as it is, without trying to create a folder.
    if (!p.isEmpty())
        QDir().mkpath(p);
    return p;
}
} // namespace

QString SessionRoutines::GetTempFolder()
{
    QString p = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (p.isEmpty())
        return p;
    // canonicalPath is empty for a folder that does not exist, and the plain path is used then.
    // Otherwise links are resolved.
    p = QDir(p).canonicalPath().isEmpty() ? p : QDir(p).canonicalPath();
    // The result ends in a slash, unlike that of the folder functions below.
    return p.endsWith(u'/') ? p : p + u'/';
}

QString SessionRoutines::GetAppDataFolder()
{
    // The parent location is created, but the Vesko folder inside it is not; a caller that writes
    // there has to create it.
    return MadeFolder(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesko");
}

QString SessionRoutines::GetMyDocumentsFolder()
{
    return MadeFolder(QStandardPaths::DocumentsLocation);
}

QString SessionRoutines::GetCommonDocumentsFolder()
{
    // No folder shared by all users on the desktop: the common data location.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The list starts with the user's own folder, so the last of several is a system-wide one, and
    // it is not created here. With a single entry the user's documents folder is used instead.
    return all.size() > 1 ? all.last() : MadeFolder(QStandardPaths::DocumentsLocation);
}
