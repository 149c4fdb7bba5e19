/*
 * Loads the translation table once, finds texts in it by name, language and country, and resolves
 * the placeholders inside them. A lookup passes through EnsureLoaded, FindMsg and StrSubstitute,
 * which calls LookupString again for each placeholder name. The loaded flag is set after the table
 * is in place, so a thread that sees it reads the table without the lock. The AddUpdate methods
 * change the table in memory, and SaveTranslations writes it out.
 */
#include "foundation/translation/TranslationManager.h"

#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <algorithm>
#include <climits>
#include <tuple>

namespace {

// Placeholders resolve through the table and may nest; a table that refers to
// itself must not hang the program, so nesting stops here.
constexpr int MaxSubstituteDepth = 16;

// The ":/" prefix makes QFile read from the program's embedded Qt resources.
const QString ResourceName = QStringLiteral(":/translate_msg");

// How deep the placeholders of the lookup running on this thread nest.
thread_local int SubstituteDepth = 0;

// Decides whether a "%" opens a placeholder, so "%1" or "% " is left alone.
bool IsAsciiLetter(QChar C)
{
    return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
}

// Table is assigned only after Read has returned, so a failed attempt leaves it unchanged and the
// caller can try another source.
bool ReadTableFile(const QString& Path, TTranslationTable& Table)
{
    QFile F(Path);
    if (Path.isEmpty() || !F.open(QIODevice::ReadOnly))
        return false;
    try {
        Table = TranslationTableFile::Read(F.readAll());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// applicationFilePath needs an application object; without one the empty path makes the load fail
// in ReadTableFile.
QString ProgramPath() { return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString(); }

// Only the last suffix is replaced: /opt/app/tool.v2.exe becomes /opt/app/tool.v2.CDS.
QString WithCdsExtension(const QString& Path)
{
    if (Path.isEmpty())
        return {};
    const QFileInfo Info(Path);
    return Info.path() + QLatin1Char('/') + Info.completeBaseName() + QStringLiteral(".CDS");
}

} // namespace

TTranslationManager::TTranslationManager() = default;

bool TTranslationManager::EnsureLoaded()
{
    // Pairs with the release store in LoadTranslations: whoever reads true here also sees the
    // finished table.
    if (fTranslationsLoaded.load(std::memory_order_acquire))
        return true;
    // After a failed load, later lookups do not try the files again.
    if (!fTranslationLoadFailed.load(std::memory_order_acquire))
        LoadTranslations();
    return fTranslationsLoaded.load(std::memory_order_acquire);
}

void TTranslationManager::LoadTranslations(const QString& FileName, const QString& ModuleName, const QString&)
{
    // Threads that look up meanwhile wait here for the one that loads.
    const std::lock_guard<std::mutex> Lock(fLoadLock);
    // Tested again under the lock, because a thread that waited here must not replace a table that
    // others are already reading.
    if (fTranslationLoadFailed || fTranslationsLoaded)
        return;
    bool Open = false;
    TTranslationTable Loaded;
    // When the built-in table serves, fFilename stays empty.
    if (FileName.isEmpty())
        Open = ReadTableFile(ResourceName, Loaded);
    if (!Open) {
        fFilename
            = !FileName.isEmpty() ? FileName : WithCdsExtension(!ModuleName.isEmpty() ? ModuleName : ProgramPath());
        Open = ReadTableFile(fFilename, Loaded);
    }
    if (!Open) {
        fTranslationLoadFailed = true;
        return;
    }
    fTable = std::move(Loaded);
    fAppName = fTable.AppName;
    fVersion = fTable.Version;
    fDate = fTable.Date.isValid() ? fTable.Date.toString(Qt::ISODate) : QString();
    // Calls MatchCountryNo directly: DeriveCountryNo would come back here through EnsureLoaded,
    // since the loaded flag is still false, and block on the lock this thread already holds.
    if (fCountryNo == 0 && !fLanguageCode.isEmpty() && !fCountryCode.isEmpty())
        MatchCountryNo();
    // Must stay the last step, as it opens the table and the country number to threads that do not
    // take the lock.
    fTranslationsLoaded.store(true, std::memory_order_release);
}

void TTranslationManager::SaveTranslations(const QString& FileName)
{
    // The manager's own copies may have been changed by the setters, so they go back into the
    // table first. A fDate that is not an ISO date becomes an invalid QDate.
    fTable.AppName = fAppName;
    fTable.Version = fVersion;
    fTable.Date = QDate::fromString(fDate, Qt::ISODate);
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
    // intact.
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly) || F.write(TranslationTableFile::Write(fTable)) < 0 || !F.commit())
        throw Exception(QStringLiteral("TTranslationManager.SaveTranslations: cannot write ") + FileName);
}

void TTranslationManager::SetCurrentCountryCode(const QString& Value)
{
    // Upper-cased because MatchCountryNo and FindMsg compare codes exactly.
    fCountryCode = Value.toUpper();
    DeriveCountryNo();
}

void TTranslationManager::SetCurrentLanguageCode(const QString& Value)
{
    fLanguageCode = Value.toUpper();
    DeriveCountryNo();
}

void TTranslationManager::DeriveCountryNo()
{
    // A number other than 0, whether set or derived, is kept. After SetCurrentCountryNo(0) the
    // next change of either code derives it again, provided both codes are filled.
    if (fCountryNo != 0 || fLanguageCode.isEmpty() || fCountryCode.isEmpty())
        return;
    // The language table is needed to know the number of a country code.
    if (EnsureLoaded())
        MatchCountryNo();
}

// The first row with both codes wins; without a match fCountryNo keeps its value.
void TTranslationManager::MatchCountryNo()
{
    for (const auto& L : fTable.Languages) {
        if (L.LanguageCode == fLanguageCode && L.CountryCode == fCountryCode) {
            fCountryNo = L.CountryNo;
            return;
        }
    }
}

// Binary search that needs Msgs sorted by StringName, LanguageCode, CountryNo and CountryCode, and
// Name already in upper case. For FR, number 2 and code CA it tries FR/2/CA, then FR/2, then FR,
// then EN. The result points into fTable, so it must not be kept across an insert.
const TTranslationMsgRow* TTranslationManager::FindMsg(const QString& Name) const
{
    const auto& Rows = fTable.Msgs;
    const QString Empty;
    // First row at or after the probe key, which must agree on the first Fields fields.
    auto Find
        = [&](const QString& Lang, int CountryNo, const QString& CountryCode, int Fields) -> const TTranslationMsgRow* {
        const auto Probe = std::make_tuple(Name, Lang, CountryNo, CountryCode);
        auto It = std::lower_bound(Rows.begin(), Rows.end(), Probe, [&](const TTranslationMsgRow& R, const auto& P) {
            return std::tie(R.StringName, R.LanguageCode, R.CountryNo, R.CountryCode)
                < std::tie(std::get<0>(P), std::get<1>(P), std::get<2>(P), std::get<3>(P));
        });
        // When nothing matches, lower_bound gives the next larger key or the end, hence these
        // tests.
        if (It == Rows.end() || It->StringName != Name || It->LanguageCode != Lang)
            return nullptr;
        if (Fields >= 3 && It->CountryNo != CountryNo)
            return nullptr;
        if (Fields >= 4 && It->CountryCode != CountryCode)
            return nullptr;
        return &*It;
    };
    const TTranslationMsgRow* Hit = nullptr;
    if (!fCountryCode.isEmpty())
        Hit = Find(fLanguageCode, fCountryNo, fCountryCode, 4);
    // The empty code sorts first, so among rows of this number one without a country code is
    // preferred.
    if (!Hit)
        Hit = Find(fLanguageCode, fCountryNo, Empty, 3);
    // INT_MIN is the lowest possible number, so this lands on the language's row with the smallest
    // country number.
    if (!Hit)
        Hit = Find(fLanguageCode, INT_MIN, Empty, 2);
    if (!Hit)
        Hit = Find(QStringLiteral("EN"), INT_MIN, Empty, 2);
    return Hit;
}

QString TTranslationManager::LookupString(const QString& StringName, const QString& DefaultValue, const QString&)
{
    // Without tables the default goes back as it is, before any placeholder or escape handling.
    if (!EnsureLoaded())
        return DefaultValue;
    const TTranslationMsgRow* Hit = FindMsg(StringName.toUpper());
    // From here on a default is treated like a table text, with its own placeholders and escapes
    // resolved.
    QString Result = Hit ? Hit->Value : DefaultValue;
    if (Result.contains(QLatin1Char('%')))
        Result = StrSubstitute(Result);
    Result = Translate::ReplaceAllText(Result, QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    Result = Translate::ReplaceAllText(Result, QStringLiteral("\\r"), QStringLiteral("\r"));
    Result = Translate::ReplaceAllText(Result, QStringLiteral("\\n"), QStringLiteral("\n"));
    return Result;
}

// Copies S piece by piece. With Item stored as "Parts", "50% of %Item%" becomes "50% of Parts":
// the first "%" stands before a space and is copied, the second opens a name.
QString TTranslationManager::StrSubstitute(const QString& S)
{
    // An entry that refers to itself, such as A = "%A%", ends here with the placeholder left in
    // the text.
    if (SubstituteDepth >= MaxSubstituteDepth)
        return S;
    ++SubstituteDepth;
    // Lowers the count on every way out, exceptions included; otherwise later lookups on this
    // thread would reach the limit too early.
    struct DepthGuard {
        ~DepthGuard() { --SubstituteDepth; }
    } Guard;

    QString Result;
    Result.reserve(S.size());
    qsizetype I = 0;
    const qsizetype N = S.size();
    while (I < N) {
        const qsizetype P = S.indexOf(QLatin1Char('%'), I);
        if (P < 0) {
            Result += QStringView(S).mid(I);
            break;
        }
        Result += QStringView(S).mid(I, P - I);
        if (P + 1 < N && IsAsciiLetter(S.at(P + 1))) {
            const qsizetype Close = S.indexOf(QLatin1Char('%'), P + 1);
            if (Close < 0) {
                // An unclosed placeholder loses its "%"; the rest stays as it is.
                Result += QStringView(S).mid(P + 1);
                break;
            }
            const QString Name = S.mid(P + 1, Close - P - 1);
            // The name is its own default, so an unknown "%Foo%" gives "Foo". The returned text is
            // not scanned again, as LookupString has already resolved it.
            Result += LookupString(Name, Name);
            I = Close + 1;
        } else {
            // Only this one character is passed over, so in "%%Name%" the second "%" still opens a
            // placeholder.
            Result += QLatin1Char('%');
            I = P + 1;
        }
    }
    return Result;
}

// Splitting first keeps an unclosed "%" from pairing with one on a later line. An LF is not a
// separator and stays within its line.
QString TTranslationManager::TranslateStringList(const QString& S)
{
    QStringList Lines = S.split(QLatin1Char('\r'));
    for (auto& L : Lines)
        L = StrSubstitute(L);
    return Lines.join(QLatin1Char('\r'));
}

bool TTranslationManager::FormHasTranslations(const QString& FormName)
{
    if (!EnsureLoaded())
        return false;
    const QString Name = FormName.toUpper();
    return std::any_of(fTable.Forms.begin(), fTable.Forms.end(), [&](const auto& F) { return F.FormName == Name; });
}

bool TTranslationManager::GetFormTranslations(const QString& FormName, std::vector<TTranslationDFMDetailRow>& Rows)
{
    // Cleared before the first exit, so a false result never leaves rows from an earlier call.
    Rows.clear();
    if (!EnsureLoaded())
        return false;
    const QString Name = FormName.toUpper();
    auto Form
        = std::find_if(fTable.Forms.begin(), fTable.Forms.end(), [&](const auto& F) { return F.FormName == Name; });
    if (Form == fTable.Forms.end())
        return false;
    const QString En = QStringLiteral("EN");
    for (const auto& D : Form->Details) {
        // EN rows pass for every language as the base. With FR current, EN and FR rows pass and SP
        // rows are dropped.
        if (D.LanguageCode != En && (fLanguageCode == En || D.LanguageCode != fLanguageCode))
            continue;
        // Numbers 0 and 1 pass for every country: with 5 current, rows with 0, 1 and 5 remain. A
        // current number of 0 filters nothing.
        if (fCountryNo > 0 && D.CountryNo != 0 && D.CountryNo != 1 && D.CountryNo != fCountryNo)
            continue;
        // Once a country code is set, only rows with exactly that code pass.
        if (!fCountryCode.isEmpty() && D.CountryCode != fCountryCode)
            continue;
        Rows.push_back(D);
    }
    // True means the form is known; the filters may still have left Rows empty.
    return true;
}

bool TTranslationManager::GetFormTranslations(const QString& FormName, std::unique_ptr<TClientDataSet>& Rows)
{
    std::vector<TTranslationDFMDetailRow> Found;
    if (!GetFormTranslations(FormName, Found)) {
        // Frees the dataset the caller passed in, so it cannot be mistaken for a result.
        Rows.reset();
        return false;
    }
    Rows = TranslationTableFile::DetailRowsDataSet(Found);
    return true;
}

void TTranslationManager::AddLanguageRow(int CountryNo, const QString& LanguageCode, const QString& CountryCode)
{
    // A pair of number and language code identifies a row here; a different country code alone
    // does not add one.
    const bool Known = std::any_of(fTable.Languages.begin(), fTable.Languages.end(),
        [&](const auto& L) { return L.CountryNo == CountryNo && L.LanguageCode == LanguageCode; });
    if (!Known)
        fTable.InsertLanguage({ CountryNo, LanguageCode, CountryCode, {}, {} });
}

// Unit and string names are upper-cased here, but the codes are stored as given, so they must
// arrive in upper case for FindMsg to match them.
void TTranslationManager::AddUpdateString(const QString& UnitName, const QString& StringName,
    const QString& LanguageCode, const QString& CountryCode, int CountryNo, const QString& Value)
{
    if (Value.isEmpty())
        return;
    const QString Unit = UnitName.toUpper();
    const QString Name = StringName.toUpper();
    for (auto& M : fTable.Msgs) {
        if (M.StringName == Name && M.LanguageCode == LanguageCode && M.CountryNo == CountryNo
            && M.CountryCode == CountryCode && M.UnitName == Unit) {
            // Value is not part of the key FindMsg searches by, so it can change without
            // disturbing the row order.
            M.Value = Value;
            return;
        }
    }
    fTable.InsertMsg({ Unit, Name, LanguageCode, CountryCode, CountryNo, Value });
    AddLanguageRow(CountryNo, LanguageCode, CountryCode);
}

void TTranslationManager::AddUpdateFormObject(const QString& UnitName, const QString& FormName,
    const QString& ObjectName, const QString& PropertyType, int ColumnNo, const QString& LanguageCode,
    const QString& CountryCode, int CountryNo, const QString& Value)
{
    if (Value.isEmpty())
        return;
    const QString Form = FormName.toUpper();
    auto It = std::find_if(fTable.Forms.begin(), fTable.Forms.end(), [&](const auto& F) { return F.FormName == Form; });
    // F refers to the form inside the table, so the edits below take effect there. UnitName is
    // used only for a new form; an existing one keeps its unit.
    TTranslationDFMRow& F = It != fTable.Forms.end() ? *It : fTable.InsertForm({ UnitName.toUpper(), Form, {} });
    const QString Object = ObjectName.toUpper();
    const QString Property = PropertyType.toUpper();
    for (auto& D : F.Details) {
        if (D.ObjectName == Object && D.PropertyType == Property && D.ColumnNo == ColumnNo
            && D.LanguageCode == LanguageCode && D.CountryNo == CountryNo && D.CountryCode == CountryCode) {
            D.Value = Value;
            return;
        }
    }
    TTranslationTable::InsertDetail(F, { Object, Property, ColumnNo, LanguageCode, CountryCode, CountryNo, Value });
    AddLanguageRow(CountryNo, LanguageCode, CountryCode);
}

// Only the language counts, so Spanish of any country gives "SP".
QString TTranslationManager::LanguageCodeForLocale(const QLocale& Locale)
{
    switch (Locale.language()) {
    case QLocale::Spanish:
        return QStringLiteral("SP");
    case QLocale::French:
        return QStringLiteral("FR");
    default:
        return QStringLiteral("EN");
    }
}

namespace Translate {

TTranslationManager& TranslationManager()
{
    static TTranslationManager Instance;
    // The initialiser of a local static runs once while other threads wait, so callers receive the
    // manager with its language chosen. Code run inside it must not call TranslationManager, which
    // would re-enter the unfinished initialisation.
    static const bool LanguageSet = [] {
        DebugLog().Add(QStringLiteral("Initializing Translate"));
        try {
            const QStringList Ui = QLocale::system().uiLanguages();
            // The country code is still empty at this point, so setting the language does not load
            // the tables yet.
            Instance.SetCurrentLanguageCode(
                TTranslationManager::LanguageCodeForLocale(Ui.isEmpty() ? QLocale::system() : QLocale(Ui.first())));
        } catch (const Exception& E) {
            DebugLog().AddPriority(E.Message(), 2);
        }
        DebugLog().Add(QStringLiteral("Initialization of Translate complete"));
        return true;
    }();
    Q_UNUSED(LanguageSet);
    return Instance;
}

QString ReplaceAllText(const QString& S, const QString& Find, const QString& ReplaceWith)
{
    // An empty Find would match at every step without moving forward, and the loop below would not
    // end.
    if (Find.isEmpty() || !S.contains(Find))
        return S;
    QString Result;
    qsizetype From = 0;
    for (;;) {
        const qsizetype P = S.indexOf(Find, From);
        if (P < 0)
            break;
        Result += QStringView(S).mid(From, P - From);
        Result += ReplaceWith;
        From = P + Find.size();
    }
    Result += QStringView(S).mid(From);
    return Result;
}

} // namespace Translate
