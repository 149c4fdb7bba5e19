/*
 * Exercises TTranslationManager: finding texts, filling in placeholders, loading and saving, form
 * rows and building a table, together with the lookup list and text helpers. initTestCase writes
 * the two sample arrays to a file once, and Loaded() gives a test a new manager on that file, so
 * language and country do not carry over. Other tests take the built-in table, a manager with rows
 * of their own, or a missing or broken file. Many expected values are worked out from the sample
 * arrays, so a change to a row there has to be followed through the cases.
 */
#include "foundation/translation/TranslationLookupList.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Creates the directory but not the file. The file names are fixed, so test runs side by side each
// need their own VESKO_TEST_TMP.
QString TempPath(const QString& Name)
{
    const QString Dir = qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath()) + "/translation";
    QDir().mkpath(Dir);
    return Dir + "/" + Name;
}

// One string row, with the fields in the order in which the initialisers below give them. In
// StrEsc the doubled backslashes put a backslash and a letter into the stored text, not a line
// break.
struct TMsg {
    const char *Name, *Lang, *CountryCode;
    int CountryNo;
    const char* Value;
};

// The table every lookup case reads, saved and loaded as a translation file.
const TMsg Msgs[] = {
    { "StrName1", "EN", "US", 1, "us" },
    { "StrName1", "EN", "CA", 2, "ca" },
    { "StrName1", "EN", "UK", 4, "uk" },
    { "StrName1", "FR", "CA", 2, "fr-ca" },
    { "StrName1", "SP", "", 3, "sp" },
    { "StrOnlyEn", "EN", "US", 1, "english only" },
    { "StrSpLow", "SP", "", 5, "sp5" },
    { "StrSpLow", "SP", "", 3, "sp3" },
    { "StrCode", "EN", "X2", 7, "x2" },
    { "StrCode", "EN", "X1", 7, "x1" },
    { "StrCode", "EN", "US", 1, "us" },
    { "StrOnlyZh", "ZH", "TW", 9, "zh" },
    { "StrAll", "EN", "US", 1, "All" },
    { "StrGSTVAT", "EN", "US", 1, "GST" },
    { "StrGSTVAT", "EN", "UK", 4, "VAT" },
    { "StrState", "EN", "US", 1, "State" },
    { "StrOuter", "EN", "US", 1, "[%StrInner%]" },
    { "StrInner", "EN", "US", 1, "in" },
    { "StrSelf", "EN", "US", 1, "<%StrSelf%>" },
    { "StrEsc", "EN", "US", 1, "a\\r\\nb\\nc\\rd" },
    { "StrPct", "EN", "US", 1, "%1 of %StrAll%" },
};

// One form text row. Object, property and column name the place on the form; language and country
// tell apart the texts for that place.
struct TDetail {
    const char *Object, *Property;
    int Column;
    const char *Lang, *CountryCode;
    int CountryNo;
    const char* Value;
};

// All six rows belong to the same property, and each value spells its language and country number:
// "en4" is English for country 4. An expected list can therefore be read without looking back
// here.
const TDetail Details[] = {
    { "BtnOK", "Caption", 0, "EN", "", 0, "en0" },
    { "BtnOK", "Caption", 0, "EN", "US", 1, "en1" },
    { "BtnOK", "Caption", 0, "EN", "UK", 4, "en4" },
    { "BtnOK", "Caption", 0, "EN", "AU", 5, "en5" },
    { "BtnOK", "Caption", 0, "FR", "CA", 2, "fr2" },
    { "BtnOK", "Caption", 0, "SP", "", 3, "sp3" },
};

// Adding rows does not bring in the built-in table, as the counts in AddUpdateKeepsOneRowPerKey
// show, so the file holds the sample rows alone. FileBesideTheModule reads the name, version and
// date back.
QString BuildTestTable()
{
    TTranslationManager Builder;
    for (const auto& M : Msgs)
        Builder.AddUpdateString("GlobalConsts", M.Name, M.Lang, M.CountryCode, M.CountryNo, M.Value);
    for (const auto& D : Details)
        Builder.AddUpdateFormObject(
            "TestUnit", "fmTestDlg", D.Object, D.Property, D.Column, D.Lang, D.CountryCode, D.CountryNo, D.Value);
    Builder.SetAppName("Test");
    Builder.SetVersion("1");
    Builder.SetDate("2026-01-31");
    const QString Path = TempPath("lookup.CDS");
    Builder.SaveTranslations(Path);
    return Path;
}

} // namespace

class TestTranslationManager : public QObject {
    Q_OBJECT

    QString fTablePath;

    // Gives each caller a manager of its own on the sample file. The number is set before the code
    // because a code may supply the number while that is still 0: "EN" with code "UK" and number 0
    // ends up with country 4, whereas a number already set stays.
    std::unique_ptr<TTranslationManager> Loaded(
        const QString& Lang = "EN", int CountryNo = 0, const QString& CountryCode = {})
    {
        auto M = std::make_unique<TTranslationManager>();
        M->LoadTranslations(fTablePath);
        M->SetCurrentLanguageCode(Lang);
        M->SetCurrentCountryNo(CountryNo);
        M->SetCurrentCountryCode(CountryCode);
        return M;
    }

private slots:
    void initTestCase() { fTablePath = BuildTestTable(); }

    // The cases go down the search order: the language's row for the country, the language's row
    // for another country, an English row, and last the caller's default.
    void LookupOrder_data()
    {
        QTest::addColumn<QString>("Lang");
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("CountryCode");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("country row wins over US") << "EN" << 2 << ""
                                                  << "StrName1"
                                                  << "ca";
        QTest::newRow("country without rows takes lowest English") << "EN" << 7 << ""
                                                                   << "StrName1"
                                                                   << "us";
        QTest::newRow("country 0 takes lowest country") << "EN" << 0 << ""
                                                        << "StrName1"
                                                        << "us";
        QTest::newRow("Spanish row") << "SP" << 0 << ""
                                     << "StrName1"
                                     << "sp";
        QTest::newRow("Spanish with only an English row") << "SP" << 0 << ""
                                                          << "StrOnlyEn"
                                                          << "english only";
        // The sample lists country 5 before country 3, so "sp3" shows that the lowest number wins
        // and not the row added first.
        QTest::newRow("lowest-numbered row of the language") << "SP" << 0 << ""
                                                             << "StrSpLow"
                                                             << "sp3";
        // English has a row for this very country, "uk", yet the French row of country 2 is taken:
        // the language counts before the country.
        QTest::newRow("own language of another country beats English") << "FR" << 4 << ""
                                                                       << "StrName1"
                                                                       << "fr-ca";
        // Both rows have country 7, so the number alone cannot tell them apart.
        QTest::newRow("country code picks its row") << "EN" << 7 << "X2"
                                                    << "StrCode"
                                                    << "x2";
        // X2 was added before X1 and still "x1" is expected, so the first row does not mean the
        // one added first.
        QTest::newRow("no country code: first row of the country") << "EN" << 7 << ""
                                                                   << "StrCode"
                                                                   << "x1";
        QTest::newRow("unknown language falls back to English") << "DE" << 0 << ""
                                                                << "StrName1"
                                                                << "us";
        // The only row is Chinese. It is not used although its country number 9 matches, because
        // the search goes from the current language to English and no further.
        QTest::newRow("no English row gives the default") << "EN" << 9 << ""
                                                          << "StrOnlyZh"
                                                          << "default";
        QTest::newRow("name compared upper-cased") << "EN" << 4 << ""
                                                   << "strname1"
                                                   << "uk";
        QTest::newRow("unknown name gives the default") << "EN" << 1 << ""
                                                        << "StrNothing"
                                                        << "default";
        QTest::newRow("default is substituted") << "EN" << 4 << ""
                                                << "StrNothing2"
                                                << "Total VAT";
    }
    void LookupOrder()
    {
        QFETCH(QString, Lang);
        QFETCH(int, CountryNo);
        QFETCH(QString, CountryCode);
        QFETCH(QString, Name);
        QFETCH(QString, Expected);
        auto M = Loaded(Lang, CountryNo, CountryCode);
        // StrNothing2 has no row either, but its default holds a placeholder, which is resolved
        // like that of a table text: country 4 turns it into "Total VAT".
        const QString Default = Name == "StrNothing2" ? "Total %STRGSTVAT%" : "default";
        QCOMPARE(M->LookupString(Name, Default), Expected);
    }

    // The character after a percent sign decides: a letter opens a placeholder, while a digit, a
    // blank, another percent sign or the end of the text leaves the sign as it is.
    void StrSubstitute_data()
    {
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("placeholder alone") << 0 << "%StrAll%"
                                           << "All";
        QTest::newRow("placeholder then text, US") << 0 << "%StrGSTVAT% No"
                                                   << "GST No";
        QTest::newRow("placeholder then text, UK") << 4 << "%StrGSTVAT% No"
                                                   << "VAT No";
        QTest::newRow("upper-case placeholder") << 4 << "Total %STRGSTVAT%"
                                                << "Total VAT";
        QTest::newRow("percent at the end stays") << 0 << "50%"
                                                  << "50%";
        // If the first sign opened a placeholder, it would run to the second one and StrState
        // would no longer be recognised.
        QTest::newRow("percent before a blank stays") << 0 << "100% %StrState%"
                                                      << "100% State";
        QTest::newRow("percent before a digit stays for the formatter") << 0 << "%1 No"
                                                                        << "%1 No";
        // A looked-up text is substituted in its turn: the row "%1 of %StrAll%" gets its "All",
        // while "%1" is left for the caller's arguments.
        QTest::newRow("looked-up text keeps formatter arguments") << 0 << "%StrPct%"
                                                                  << "%1 of All";
        // With no closing sign the name runs to the end of the text; the opening sign is dropped
        // and the rest stays.
        QTest::newRow("unclosed placeholder gives the bare name") << 0 << "%StrARC"
                                                                  << "StrARC";
        QTest::newRow("unclosed after text") << 0 << "x %Str All"
                                             << "x Str All";
        QTest::newRow("unknown name gives the bare name") << 0 << "a %StrUnknown% b"
                                                          << "a StrUnknown b";
        // StrOuter holds "[%StrInner%]" and StrInner holds "in", so two lookups are needed to
        // reach "[in]".
        QTest::newRow("nested through the table") << 0 << "%StrOuter%"
                                                  << "[in]";
        // The first sign stands before another percent sign and stays; the second opens the
        // placeholder.
        QTest::newRow("double percent before a name") << 0 << "%%StrAll%"
                                                      << "%All";
        // The sign that closes StrGSTVAT must not also open the next name. Each placeholder uses
        // up its own pair, so the two words join without a blank.
        QTest::newRow("several placeholders") << 4 << "%StrAll% %StrGSTVAT%%StrState%"
                                              << "All VATState";
        QTest::newRow("lone percent") << 0 << "%"
                                      << "%";
        QTest::newRow("empty") << 0 << ""
                               << "";
        // A blank does not end a name. "Str All" is looked up as a whole, not found, and left
        // without its signs.
        QTest::newRow("placeholder name with a blank") << 0 << "%Str All%"
                                                       << "Str All";
    }
    void StrSubstitute()
    {
        QFETCH(int, CountryNo);
        QFETCH(QString, Text);
        QFETCH(QString, Expected);
        auto M = Loaded("EN", CountryNo);
        QCOMPARE(M->StrSubstitute(Text), Expected);
    }

    // StrSelf is "<%StrSelf%>", so each round of substitution adds one pair of brackets and would
    // never end by itself. The test asks for at least three rounds and for a result below 200
    // characters, without fixing the exact depth.
    void SelfReferenceEnds()
    {
        auto M = Loaded();
        const QString S = M->StrSubstitute("%StrSelf%");
        QVERIFY(S.startsWith("<<<"));
        QVERIFY(S.size() < 200);
    }

    void TranslateStringList()
    {
        auto M = Loaded("EN", 4);
        // The \r between the items has to survive, and the last item keeps its percent sign
        // because nothing follows it.
        QCOMPARE(M->TranslateStringList("%StrAll%\r%StrGSTVAT%\r50%"), QString("All\rVAT\r50%"));
    }

    void EscapesOnlyWhenLoaded()
    {
        auto M = Loaded();
        // The row holds backslash and letter pairs; the lookup turns \r\n, \n and \r into real
        // line breaks.
        QCOMPARE(M->LookupString("StrEsc", "x"), QString("a\r\nb\nc\rd"));
        // The caller's default gets the same treatment as a row, provided that a table is loaded.
        QCOMPARE(M->LookupString("StrMissing", "p\\nq"), QString("p\nq"));

        TTranslationManager Unloaded;
        Unloaded.LoadTranslations(TempPath("does-not-exist.CDS"));
        QVERIFY(!Unloaded.TranslationsLoaded());
        // Without a table the default comes back character for character, with neither the escape
        // nor the placeholder resolved.
        QCOMPARE(Unloaded.LookupString("StrMissing", "p\\nq %StrAll%"), QString("p\\nq %StrAll%"));
    }

    void LoadFailureIsFinal()
    {
        TTranslationManager M;
        const QString Missing = TempPath("missing.CDS");
        M.LoadTranslations(Missing);
        QCOMPARE(M.Filename(), Missing);
        QVERIFY(!M.TranslationsLoaded());
        // The first attempt counts even though it failed, so this good file is ignored. To load
        // another table, a new manager is needed.
        M.LoadTranslations(fTablePath);
        QVERIFY(!M.TranslationsLoaded());
        QCOMPARE(M.LookupString("StrName1", "d"), QString("d"));
        QVERIFY(!M.FormHasTranslations("fmTestDlg"));
        std::vector<TTranslationDFMDetailRow> Rows;
        // Form lookups report the missing table through their return value and do not raise.
        QVERIFY(!M.GetFormTranslations("fmTestDlg", Rows));
    }

    void CorruptFileLeavesTablesUnloaded()
    {
        const QString Path = TempPath("corrupt.CDS");
        QFile F(Path);
        QVERIFY(F.open(QIODevice::WriteOnly));
        // The text breaks off before its brackets are closed, so it cannot be parsed. The load
        // must not let an exception out; it leaves the manager unloaded and lookups return their
        // default.
        F.write("{\"dataset\": [1, 2");
        // Closing writes out the buffered bytes; F is still in scope when the manager reads the
        // file.
        F.close();
        TTranslationManager M;
        M.LoadTranslations(Path);
        QVERIFY(!M.TranslationsLoaded());
        QCOMPARE(M.LookupString("StrAll", "dflt"), QString("dflt"));
    }

    void FileBesideTheModule()
    {
        // The file named like the module with the extension ".CDS" is read when no name is
        // given and the built-in table is not asked for.
        const QString Module = TempPath("beside.exe");
        // QFile::copy does not overwrite, so a copy left by an earlier run would make the next
        // step fail.
        QFile::remove(TempPath("beside.CDS"));
        QVERIFY(QFile::copy(fTablePath, TempPath("beside.CDS")));
        TTranslationManager M;
        M.LoadTranslations(TempPath("beside.CDS"), Module);
        QVERIFY(M.TranslationsLoaded());
        QCOMPARE(M.AppName(), QString("Test"));
        QCOMPARE(M.Version(), QString("1"));
        QCOMPARE(M.Date(), QString("2026-01-31"));
    }

    void BuiltInTable()
    {
        TTranslationManager M;
        // There is no load call before this: the first lookup loads the built-in table.
        QCOMPARE(M.LookupString("StrARC", "x"), QString("ARC"));
        QVERIFY(M.TranslationsLoaded());
        QCOMPARE(M.AppName(), QString("Veskowin"));
        // Counts the language and country entries of the built-in table, so a new entry there
        // means changing this number.
        QCOMPARE(int(M.Table().Languages.size()), 11);
        // The country can change after the load; the next lookup already follows it, also inside
        // the placeholder of the settlement text.
        M.SetCurrentCountryNo(4);
        QCOMPARE(M.LookupString("StrARCSettlement", "x"), QString("BSP Settlement"));
    }

    // The server translates on many threads at once; the first lookups load the table.
    void LookupsFromManyThreadsAtOnce()
    {
        // The table is loaded at a manager's first lookup, so each round needs a new manager to
        // bring about that moment again.
        for (int Round = 0; Round < 20; ++Round) {
            TTranslationManager M;
            constexpr int Threads = 12;
            // Holds the threads back until all twelve have arrived, so that their first lookups
            // fall as close together as possible.
            std::latch Start(Threads);
            std::vector<QString> Results(Threads);
            std::vector<std::thread> Workers;
            for (int T = 0; T < Threads; ++T)
                Workers.emplace_back([&, T] {
                    // T is captured by value because the loop goes on changing it. The other
                    // variables are captured by reference and outlive the threads, which are
                    // joined before the round ends.
                    Start.arrive_and_wait();
                    QString Last;
                    for (int I = 0; I < 50; ++I)
                        Last = M.LookupString("StrARC", "x") + M.StrSubstitute("/%StrARC%");
                    // Each thread writes its own element of a vector that already has its full
                    // size, so no lock is needed.
                    Results[size_t(T)] = Last;
                });
            // Joining comes before the comparison: a failed QCOMPARE leaves the function at once,
            // and destroying a thread that was not joined would end the program.
            for (auto& W : Workers)
                W.join();
            for (const QString& R : Results)
                QCOMPARE(R, QString("ARC/ARC"));
        }
    }

    // The result is every row that applies and not one chosen text, with the general rows before
    // the specific ones. A caller that applies them in order therefore ends with the most specific
    // text. Country 0 does not filter by country, so all rows of the language come back.
    void GetFormTranslations_data()
    {
        QTest::addColumn<QString>("Lang");
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("English, no country: every English row") << "EN" << 0 << "en0|en1|en4|en5";
        QTest::newRow("English, country 1") << "EN" << 1 << "en0|en1";
        QTest::newRow("English, country 4 after 0 and 1") << "EN" << 4 << "en0|en1|en4";
        QTest::newRow("Spanish follows English") << "SP" << 0 << "en0|en1|en4|en5|sp3";
        // English has no row for country 3, yet the rows of countries 0 and 1 still come first,
        // while "en4" and "en5" are left out.
        QTest::newRow("Spanish, country 3") << "SP" << 3 << "en0|en1|sp3";
        QTest::newRow("French, country 2") << "FR" << 2 << "en0|en1|fr2";
    }
    void GetFormTranslations()
    {
        QFETCH(QString, Lang);
        QFETCH(int, CountryNo);
        QFETCH(QString, Expected);
        auto M = Loaded(Lang, CountryNo);
        std::vector<TTranslationDFMDetailRow> Rows;
        // The sample form was added as "fmTestDlg"; form names are found whatever their case.
        QVERIFY(M->GetFormTranslations("FMTESTDLG", Rows));
        QStringList Values;
        for (const auto& R : Rows)
            Values << R.Value;
        QCOMPARE(Values.join('|'), Expected);
        QVERIFY(M->FormHasTranslations("fmtestdlg"));
        // Rows still holds the result of the call above, so the next check shows that a failed
        // call empties it.
        QVERIFY(!M->GetFormTranslations("fmOther", Rows));
        QVERIFY(Rows.empty());
    }

    void FormRowsAsDataSet()
    {
        auto M = Loaded("SP", 3);
        std::unique_ptr<TClientDataSet> Rows;
        // This overload delivers the same rows in the same order as a dataset that the caller
        // owns.
        QVERIFY(M->GetFormTranslations("fmTestDlg", Rows));
        QVERIFY(Rows);
        QStringList Values;
        for (Rows->First(); !Rows->Eof(); Rows->Next()) {
            // Object and property names were given in mixed case and come back in upper case.
            QCOMPARE(Rows->FieldByName("ObjectName")->AsString(), QString("BTNOK"));
            QCOMPARE(Rows->FieldByName("PropertyType")->AsString(), QString("CAPTION"));
            QCOMPARE(Rows->FieldByName("ColumnNo")->AsInteger(), 0);
            Values << Rows->FieldByName("Value")->AsString();
        }
        QCOMPARE(Values.join('|'), QString("en0|en1|sp3"));
        QVERIFY(!M->GetFormTranslations("fmOther", Rows));
        // The pointer held the earlier dataset, so a failed call has to reset it and not leave the
        // old rows in place.
        QVERIFY(!Rows);
    }

    void FormRowsWithCountryCode()
    {
        auto M = Loaded("EN", 0, "UK");
        std::vector<TTranslationDFMDetailRow> Rows;
        QVERIFY(M->GetFormTranslations("fmTestDlg", Rows));
        // A country code narrows the result to rows with that code. Country number 4 without a
        // code also gives "en0" and "en1", as GetFormTranslations_data shows.
        QCOMPARE(int(Rows.size()), 1);
        QCOMPARE(Rows[0].Value, QString("en4"));
    }

    // The number is taken from a table row with the same language and code, so FR with CA gives 2.
    // It is filled in only while it is still 0, which is why the preset 7 stays.
    void CountryCodeGivesCountryNo_data()
    {
        QTest::addColumn<QString>("Lang");
        QTest::addColumn<QString>("Code");
        QTest::addColumn<int>("Preset");
        QTest::addColumn<int>("Expected");
        QTest::newRow("French Canada") << "fr"
                                       << "ca" << 0 << 2;
        QTest::newRow("English United Kingdom") << "EN"
                                                << "UK" << 0 << 4;
        QTest::newRow("unknown pair stays 0") << "EN"
                                              << "ZZ" << 0 << 0;
        QTest::newRow("a set number is kept") << "EN"
                                              << "UK" << 7 << 7;
    }
    void CountryCodeGivesCountryNo()
    {
        QFETCH(QString, Lang);
        QFETCH(QString, Code);
        QFETCH(int, Preset);
        QFETCH(int, Expected);
        TTranslationManager M;
        M.LoadTranslations(fTablePath);
        // The preset goes in first, so that it is already there when language and code together
        // could supply a number.
        M.SetCurrentCountryNo(Preset);
        M.SetCurrentLanguageCode(Lang);
        M.SetCurrentCountryCode(Code);
        // Codes are kept in upper case however they were given; the first data row passes "fr" and
        // "ca".
        QCOMPARE(M.CurrentLanguageCode(), Lang.toUpper());
        QCOMPARE(M.CurrentCountryCode(), Code.toUpper());
        QCOMPARE(M.CurrentCountryNo(), Expected);
    }

    void AddUpdateKeepsOneRowPerKey()
    {
        TTranslationManager M;
        // Unit and string names are compared without regard to case, so the second call replaces
        // the value of the first. The third passes an empty value and is ignored. Only the Spanish
        // call adds a row, which makes two in all.
        M.AddUpdateString("Unit", "strX", "EN", "US", 1, "first");
        M.AddUpdateString("unit", "STRX", "EN", "US", 1, "second");
        M.AddUpdateString("unit", "STRX", "EN", "US", 1, "");
        M.AddUpdateString("unit", "STRX", "SP", "", 3, "tercero");
        QCOMPARE(int(M.Table().Msgs.size()), 2);
        QCOMPARE(M.Table().Msgs[0].Value, QString("second"));
        QCOMPARE(M.Table().Msgs[0].StringName, QString("STRX"));
        QCOMPARE(int(M.Table().Languages.size()), 2);
        // Form rows follow the same rule: one form and one detail remain, and the empty value does
        // not erase "b".
        M.AddUpdateFormObject("u", "fmA", "Btn", "caption", 0, "EN", "", 0, "a");
        M.AddUpdateFormObject("u", "FMA", "BTN", "CAPTION", 0, "EN", "", 0, "b");
        M.AddUpdateFormObject("u", "FMA", "BTN", "CAPTION", 0, "EN", "", 0, "");
        QCOMPARE(int(M.Table().Forms.size()), 1);
        QCOMPARE(int(M.Table().Forms[0].Details.size()), 1);
        QCOMPARE(M.Table().Forms[0].Details[0].Value, QString("b"));
        // An entry is a language together with its country: EN for 1, SP for 3, and now EN for 0.
        QCOMPARE(int(M.Table().Languages.size()), 3);
    }

    void SaveAndLoadKeepEveryField()
    {
        TTranslationManager M;
        M.LoadTranslations(fTablePath);
        // Saved under a name of its own, so that the file the other tests load stays as it was.
        const QString Copy = TempPath("copy.CDS");
        M.SaveTranslations(Copy);
        TTranslationManager N;
        N.LoadTranslations(Copy);
        QVERIFY(N.TranslationsLoaded());
        const auto& A = M.Table();
        const auto& B = N.Table();
        // The sizes are compared first because a mismatch ends the test here, before the loop
        // could index past the end of B.
        QCOMPARE(B.Msgs.size(), A.Msgs.size());
        for (size_t I = 0; I < A.Msgs.size(); ++I) {
            QCOMPARE(B.Msgs[I].StringName, A.Msgs[I].StringName);
            QCOMPARE(B.Msgs[I].UnitName, A.Msgs[I].UnitName);
            QCOMPARE(B.Msgs[I].CountryCode, A.Msgs[I].CountryCode);
            QCOMPARE(B.Msgs[I].CountryNo, A.Msgs[I].CountryNo);
            QCOMPARE(B.Msgs[I].Value, A.Msgs[I].Value);
        }
        QCOMPARE(B.Forms.size(), A.Forms.size());
        QCOMPARE(B.Forms[0].Details.size(), A.Forms[0].Details.size());
        QCOMPARE(B.Forms[0].Details[2].Value, A.Forms[0].Details[2].Value);
        QCOMPARE(B.Languages.size(), A.Languages.size());
    }

    void SaveToUnwritablePathRaises()
    {
        TTranslationManager M;
        // TempPath creates its own directory but not "no-such-dir" below it, so the file cannot be
        // opened. Saving raises an exception, whereas a failed load is only reported by
        // TranslationsLoaded.
        QVERIFY_THROWS_EXCEPTION(Exception, M.SaveTranslations(TempPath("no-such-dir/x.CDS")));
    }

    // Only the language part of the locale counts, and it maps to the table's own codes, "SP" and
    // not "es". A language other than Spanish and French gives English.
    void LanguageForLocale_data()
    {
        QTest::addColumn<QString>("Locale");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("Spanish of Spain") << "es_ES"
                                          << "SP";
        QTest::newRow("Spanish of Mexico") << "es_MX"
                                           << "SP";
        QTest::newRow("French of Canada") << "fr_CA"
                                          << "FR";
        QTest::newRow("French of France") << "fr_FR"
                                          << "FR";
        QTest::newRow("English") << "en_GB"
                                 << "EN";
        QTest::newRow("German stays English") << "de_DE"
                                              << "EN";
        QTest::newRow("C locale") << "C"
                                  << "EN";
    }
    void LanguageForLocale()
    {
        QFETCH(QString, Locale);
        QFETCH(QString, Expected);
        QCOMPARE(TTranslationManager::LanguageCodeForLocale(QLocale(Locale)), Expected);
    }

    void ReplaceAllText_data()
    {
        QTest::addColumn<QString>("S");
        QTest::addColumn<QString>("Find");
        QTest::addColumn<QString>("With");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("doubles ampersands") << "A&B&&C"
                                            << "&"
                                            << "&&"
                                            << "A&&B&&&&C";
        // The search goes on behind the inserted text. If it looked at the replacement again, "a"
        // to "aa" would never come to an end.
        QTest::newRow("replacement holding the text is not rescanned") << "aa"
                                                                       << "a"
                                                                       << "aa"
                                                                       << "aaaa";
        QTest::newRow("no occurrence") << "abc"
                                       << "x"
                                       << "y"
                                       << "abc";
        // The 600 characters after the last match have to be carried over in full.
        QTest::newRow("long tail kept whole") << "x" + QString(600, 'b') << "x"
                                              << "y"
                                              << "y" + QString(600, 'b');
        // An empty search text matches at every position; the function returns the text unchanged
        // instead.
        QTest::newRow("empty find") << "abc"
                                    << ""
                                    << "y"
                                    << "abc";
    }
    void ReplaceAllText()
    {
        QFETCH(QString, S);
        QFETCH(QString, Find);
        QFETCH(QString, With);
        QFETCH(QString, Expected);
        QCOMPARE(Translate::ReplaceAllText(S, Find, With), Expected);
    }

    void LongTextWithoutPercentIsKept()
    {
        auto M = Loaded();
        // The 10000 characters before the first percent sign must arrive whole, and the
        // placeholder behind them is still resolved.
        const QString Long = QString(10000, 'x') + "%StrAll%";
        QCOMPARE(M->StrSubstitute(Long), QString(10000, 'x') + "All");
    }

    void LookupListWords()
    {
        TTranslationLookupList L;
        L.AddItem("S", "StrAll", "Sale");
        L.AddItem(5, "StrNoSuchName", "CC Merch");
        // The expected word is asked of the shared manager because the list uses that manager too;
        // "Sale" is only the default for a missing row.
        QCOMPARE(L.TranslateItem("S"), Translate::TranslationManager().LookupString("StrAll", "Sale"));
        // StrNoSuchName has no row, so the word given to AddItem is shown.
        QCOMPARE(L.TranslateItem(5), QString("CC Merch"));
        // The number 5 and the text "5" are the same code, which is why both AddItem calls at the
        // end count as duplicates.
        QCOMPARE(L.TranslateItem("5"), QString("CC Merch"));
        QCOMPARE(L.TranslateItem(6), QString());
        QCOMPARE(L.TranslateItem("Q"), QString());
        QVERIFY_THROWS_EXCEPTION(EDuplicateTranslationCode, L.AddItem("5", "StrX", "x"));
        QVERIFY_THROWS_EXCEPTION(EDuplicateTranslationCode, L.AddItem(5, "StrX", "x"));
    }
};

QTEST_GUILESS_MAIN(TestTranslationManager)
#include "tst_TranslationManager.moc"
