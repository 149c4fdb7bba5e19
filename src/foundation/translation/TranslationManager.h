#pragma once
// The process-wide translation tables: named strings by language and country,
// with "%Name%" placeholders, and the caption/hint/item rows of forms.
// Lookups may come from many threads at once (the server translates on each of its
// request threads); the tables load once, under a lock, on first use. Changing the
// language or the tables is for one thread while no other looks up.

#include "foundation/translation/TranslationTables.h"

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TClientDataSet;

class TTranslationManager {
public:
    TTranslationManager();

    // Reads the tables once (success or failure is final). Without FileName the built-in
    // table is read; else, or when that fails, the file FileName as given, or else ModuleName
    // or the program's own path with the extension replaced by ".CDS". Version is not used.
    void LoadTranslations(const QString& FileName = {}, const QString& ModuleName = {}, const QString& Version = {});
    // Writes the tables with this manager's AppName, Version and Date. Raises
    // Exception when the file cannot be written.
    void SaveTranslations(const QString& FileName);

    // The text of StringName in the current language and country, else DefaultValue;
    // placeholders resolved and the escapes \r\n, \r, \n turned into control characters.
    // UnitName is accepted for the callers' sake and not used.
    QString LookupString(const QString& StringName, const QString& DefaultValue, const QString& UnitName = {});
    // Replaces every "%Name%" (a name starts with a letter) by its looked-up text, or the bare
    // name when the tables do not know it. "%" before anything else stays for the message formatter.
    QString StrSubstitute(const QString& S);
    // StrSubstitute line by line over CR-separated lines.
    QString TranslateStringList(const QString& S);

    bool FormHasTranslations(const QString& FormName);
    // The rows of a form for the current language and country, in the order that leaves
    // the most specific value last for each object, property and column. False when the
    // tables are not loaded or know no such form.
    bool GetFormTranslations(const QString& FormName, std::vector<TTranslationDFMDetailRow>& Rows);
    // The same rows as a client dataset (fields of the form rows: ObjectName, PropertyType,
    // ColumnNo, LanguageCode, CountryCode, CountryNo, Value), owned by the caller.
    bool GetFormTranslations(const QString& FormName, std::unique_ptr<TClientDataSet>& Rows);

    // Maintenance, for building a translation file. An empty Value does nothing.
    void AddUpdateString(const QString& UnitName, const QString& StringName, const QString& LanguageCode,
        const QString& CountryCode, int CountryNo, const QString& Value);
    void AddUpdateFormObject(const QString& UnitName, const QString& FormName, const QString& ObjectName,
        const QString& PropertyType, int ColumnNo, const QString& LanguageCode, const QString& CountryCode,
        int CountryNo, const QString& Value);

    int CurrentCountryNo() const { return fCountryNo; }
    void SetCurrentCountryNo(int Value) { fCountryNo = Value; }
    QString CurrentCountryCode() const { return fCountryCode; }
    void SetCurrentCountryCode(const QString& Value);
    QString CurrentLanguageCode() const { return fLanguageCode; }
    void SetCurrentLanguageCode(const QString& Value);

    QString Filename() const { return fFilename; }
    QString AppName() const { return fAppName; }
    void SetAppName(const QString& Value) { fAppName = Value; }
    QString Version() const { return fVersion; }
    void SetVersion(const QString& Value) { fVersion = Value; }
    QString Date() const { return fDate; }
    void SetDate(const QString& Value) { fDate = Value; }
    bool TranslationsLoaded() const { return fTranslationsLoaded.load(std::memory_order_acquire); }
    const TTranslationTable& Table() const { return fTable; }

    // The language code for a system locale: "SP" for Spanish, "FR" for French, else "EN".
    static QString LanguageCodeForLocale(const QLocale& Locale);

private:
    bool EnsureLoaded();
    void DeriveCountryNo();
    // The country number of the language and country code in the loaded table.
    void MatchCountryNo();
    const TTranslationMsgRow* FindMsg(const QString& Name) const;
    void AddLanguageRow(int CountryNo, const QString& LanguageCode, const QString& CountryCode);

    int fCountryNo = 0;
    QString fLanguageCode = QStringLiteral("EN");
    QString fCountryCode;
    QString fLanguageName;
    QString fFilename;
    QString fVersion;
    QString fAppName;
    QString fDate;
    TTranslationTable fTable;
    std::mutex fLoadLock;
    std::atomic<bool> fTranslationsLoaded = false;
    std::atomic<bool> fTranslationLoadFailed = false;
};

namespace Translate {

// The process-wide manager, made on first use with the language of the system locale.
TTranslationManager& TranslationManager();

// Replaces every occurrence of Find in S, scanning left to right through the text not yet handled.
QString ReplaceAllText(const QString& S, const QString& Find, const QString& ReplaceWith);

} // namespace Translate
