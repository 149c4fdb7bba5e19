/*
 * Checks that the global strings of GlobalConsts take the words of the chosen country and
 * language. Fill sets both on the shared manager and calls InitTranslatedConstants, and the tests
 * then read the globals directly or by name through Globals(). The globals and that manager
 * outlive a test, so cleanup puts them back to English and country 0. Two tests use a manager of
 * their own: one fills the globals without a table, the other compares the rows of the built-in
 * table with the defaults and leaves the globals alone.
 */
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"

#include <QtTest/QtTest>

using namespace GlobalConsts;

namespace {

// Every named global and its built-in default, by name.
QHash<QString, QString*> Globals()
{
    QHash<QString, QString*> H;
// VESKO_NAMED_STRINGS applies the macro it is given to every name and default in its list, so a
// string added there appears here without an edit. The hash holds addresses, not copies, so a
// value read through it is the current one.
#define VESKO_TEST_GLOBAL(Name, Default) H.insert(QStringLiteral(#Name), &GlobalConsts::Name);
    VESKO_NAMED_STRINGS(VESKO_TEST_GLOBAL)
#undef VESKO_TEST_GLOBAL
    H.insert("StrABNVATNo", &StrABNVATNo);
    H.insert("StrPayMethodItemList", &StrPayMethodItemList);
    H.insert("StrAboutVersion", &StrAboutVersion);
    return H;
}

// Takes the defaults from the macro list and not from the globals, which a fill may already have
// changed. A list keeps every entry, so its size is the number of named strings.
QList<QPair<QString, QString>> Defaults()
{
    QList<QPair<QString, QString>> L;
#define VESKO_TEST_DEFAULT(Name, Default) L.append({ QStringLiteral(#Name), QString::fromUtf8(Default) });
    VESKO_NAMED_STRINGS(VESKO_TEST_DEFAULT)
#undef VESKO_TEST_DEFAULT
    return L;
}

void Fill(int CountryNo, const QString& Lang = "EN")
{
    // Language and country have to be set before the fill, which chooses its words by what the
    // manager holds at that moment.
    TTranslationManager& M = Translate::TranslationManager();
    M.SetCurrentLanguageCode(Lang);
    M.SetCurrentCountryNo(CountryNo);
    InitTranslatedConstants();
}

} // namespace

class TestGlobalConsts : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test and every data row, also after a failed one, so no case
    // starts with the words of the country before it.
    void cleanup() { Fill(0); }

    // Country 0 stands for the time before login. It and country 7, which has no rows, both expect
    // the US words.
    void NamedStringsByCountry_data()
    {
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("before login: settlement body") << 0 << "StrARC"
                                                       << "ARC";
        QTest::newRow("before login: settlement name") << 0 << "StrARCSettlement"
                                                       << "ARC Settlement";
        QTest::newRow("before login: tax total") << 0 << "StrTotalGSTVAT"
                                                 << "Total GST";
        QTest::newRow("before login: check") << 0 << "StrCheck"
                                             << "Check";
        QTest::newRow("before login: zip") << 0 << "StrZip"
                                           << "Zip Code";
        QTest::newRow("before login: state") << 0 << "StrState"
                                             << "State";
        QTest::newRow("before login: country version") << 0 << "StrCountryVersion"
                                                       << "US";
        QTest::newRow("before login: tax number caption") << 0 << "StrABNVATNo"
                                                          << "VAT/ABN No";
        QTest::newRow("before login: check register") << 0 << "StrCheckRegRptTitle"
                                                      << "Check Register";
        QTest::newRow("country 4: settlement body") << 4 << "StrARC"
                                                    << "BSP";
        QTest::newRow("country 4: settlement name") << 4 << "StrARCSettlement"
                                                    << "BSP Settlement";
        QTest::newRow("country 4: tax total") << 4 << "StrTotalGSTVAT"
                                              << "Total VAT";
        QTest::newRow("country 4: commission plus tax") << 4 << "StrCommissionPlusGST"
                                                        << "Commission + VAT";
        QTest::newRow("country 4: check") << 4 << "StrCheck"
                                          << "Cheque";
        QTest::newRow("country 4: checks") << 4 << "StrChecks"
                                           << "Cheques";
        QTest::newRow("country 4: check register") << 4 << "StrCheckRegRptTitle"
                                                   << "Cheque Register";
        QTest::newRow("country 4: zip") << 4 << "StrZip"
                                        << "Postal Code";
        QTest::newRow("country 4: state") << 4 << "StrState"
                                          << "County";
        QTest::newRow("country 4: hotel settlement") << 4 << "StrIAR"
                                                     << "HOT";
        QTest::newRow("country 4: country version set by the fill") << 4 << "StrCountryVersion"
                                                                    << "UK";
        QTest::newRow("country 4: tax number set by the fill") << 4 << "StrABNVAT"
                                                               << "VAT";
        // WithoutTablePlaceholdersBecomeBareNames expects the same caption with no table loaded,
        // so it comes from the fill and not from a row.
        QTest::newRow("country 4: tax number caption") << 4 << "StrABNVATNo"
                                                       << "VAT No";
        // The positions agree with the codes of PayMethodWords: the second item is the word for
        // code 2, and the fifth, "CC Merch", the one for code 5.
        QTest::newRow("country 4: pay methods") << 4 << "StrPayMethodItemList"
                                                << "Cash\rCheque\rC/C\rOther\rCC Merch\rEFT\rACH";
        // The version and build are spelled out, so this row has to change together with the
        // program's version. The end of the line follows the country, here "UK (BSP)".
        QTest::newRow("country 4: about line") << 4 << "StrAboutVersion"
                                               << "Version 4.10.00 Build 002  UK (BSP)";
        QTest::newRow("country 2: tax") << 2 << "StrGSTVAT"
                                        << "GST/HST";
        QTest::newRow("country 2: state") << 2 << "StrState"
                                          << "Province";
        QTest::newRow("country 2: country version") << 2 << "StrCountryVersion"
                                                    << "Canada";
        QTest::newRow("country 5: state keeps its row") << 5 << "StrState"
                                                        << "State";
        QTest::newRow("country 5: no hotel row falls to US") << 5 << "StrIAR"
                                                             << "IAR";
        QTest::newRow("country 5: tax number") << 5 << "StrABNVAT"
                                               << "ABN";
        // The list is expected to be empty and not to fall back to the US states, unlike StrIAR
        // above, where country 5 gets the US word.
        QTest::newRow("country 5: no state list") << 5 << "StrStateItemList"
                                                  << "";
        QTest::newRow("country 8: country version") << 8 << "StrCountryVersion"
                                                    << "AMEA 2-digit";
        QTest::newRow("country 8: no state list") << 8 << "StrStateItemList"
                                                  << "";
        QTest::newRow("country 9: tax") << 9 << "StrGSTVAT"
                                        << "VAT/GST";
        QTest::newRow("country 9: fill leaves the version") << 9 << "StrCountryVersion"
                                                            << "US";
        QTest::newRow("country 7 without rows: US words") << 7 << "StrARC"
                                                          << "ARC";
        // The key has to be spelled exactly as the global is. STRDEPOST is also one of the names
        // that BuiltInTableMatchesDefaults expects to have no row.
        QTest::newRow("string without a table row keeps its default") << 4 << "StrDepost"
                                                                      << "Deposit";
        QTest::newRow("product name") << 4 << "StrVeskoForWindows"
                                      << "Vesko Back Office";
    }
    void NamedStringsByCountry()
    {
        QFETCH(int, CountryNo);
        QFETCH(QString, Name);
        QFETCH(QString, Expected);
        Fill(CountryNo);
        const auto G = Globals();
        // For an unknown name value() would return a null pointer, and the next line would
        // dereference it.
        QVERIFY2(G.contains(Name), qPrintable(Name));
        QCOMPARE(*G.value(Name), Expected);
    }

    void StateListsByCountry()
    {
        Fill(0);
        // Splitting an empty string gives one item, so the counts also rule out an empty list. The
        // \r inside the expected beginnings and ending makes sure that whole items are compared.
        QCOMPARE(StrStateItemList.split('\r').size(), 52);
        QVERIFY(StrStateItemList.startsWith("AK\rAL\r"));
        Fill(2);
        QCOMPARE(StrStateItemList.split('\r').size(), 13);
        QVERIFY(StrStateItemList.startsWith("AB\rBC\r"));
        Fill(4);
        QCOMPARE(StrStateItemList.split('\r').size(), 39);
        QVERIFY(StrStateItemList.endsWith("\rYorkshire"));
    }

    void OtherLanguages_data()
    {
        QTest::addColumn<QString>("Lang");
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Expected");
        // tst_BuiltInTranslations finds the Spanish rows under country 3, yet they are expected
        // for country 0 too: the language counts before the country.
        QTest::newRow("Spanish zip") << "SP" << 0 << "StrZip" << QString::fromUtf8("Código postal");
        QTest::newRow("Spanish state") << "SP" << 0 << "StrState"
                                       << "Provincia/Dpto";
        QTest::newRow("Spanish before login: the US word") << "SP" << 0 << "StrARC"
                                                        << "ARC";
        // The placeholder inside a Spanish text is looked up in Spanish as well, which gives "IVA"
        // and not "GST".
        QTest::newRow("Spanish tax total substitutes Spanish") << "SP" << 0 << "StrTotalGSTVAT"
                                                               << "Total IVA";
        QTest::newRow("Canadian French tax") << "FR" << 2 << "StrGSTVAT"
                                             << "TPS/TVQ";
        QTest::newRow("Canadian French tax total") << "FR" << 2 << "StrTotalGSTVAT"
                                                                    << "Total TPS/TVQ";
        QTest::newRow("French zip") << "FR" << 2 << "StrZip"
                                    << "Code postal";
    }
    void OtherLanguages()
    {
        QFETCH(QString, Lang);
        QFETCH(int, CountryNo);
        QFETCH(QString, Name);
        QFETCH(QString, Expected);
        Fill(CountryNo, Lang);
        // There is no check for an unknown name here, so a name used in the data has to be one
        // that Globals() returns.
        QCOMPARE(*Globals().value(Name), Expected);
    }

    void CodeListsFollowTheCountry()
    {
        // Adding a code twice to a lookup list raises EDuplicateTranslationCode, so the second
        // fill passes only if the lists were emptied or left alone.
        Fill(0);
        InitTranslatedConstants(); // a second fill must not meet its own entries
        QCOMPARE(PayMethodWords.TranslateItem(5), QString("CC Merch"));
        QCOMPARE(PayMethodWords.TranslateItem(2), QString("Check"));
        // A code without an entry gives an empty string and raises nothing, for numbers as well as
        // for letters.
        QCOMPARE(PayMethodWords.TranslateItem(9), QString());
        QCOMPARE(InvoiceTypeWords.TranslateItem("S"), QString("Sale"));
        QCOMPARE(InvoiceTypeWords.TranslateItem("X"), QString());
        QCOMPARE(SubmitToWords.TranslateItem("A"), QString("ARC"));
        QCOMPARE(CommTypeWords.TranslateItem(5), QString("Social Media"));
        QCOMPARE(JournalEntryTypeWords.Count(), 6);
        // Words are looked up when shown: a country change shows at once.
        Translate::TranslationManager().SetCurrentCountryNo(4);
        // No fill ran after the country changed, so the list cannot hold finished words; it finds
        // them at each call.
        QCOMPARE(PayMethodWords.TranslateItem(2), QString("Cheque"));
        QCOMPARE(SubmitToWords.TranslateItem("A"), QString("BSP"));
    }

    void PlaceholderListsResolveWhenShown()
    {
        Fill(4);
        // This list keeps its placeholders after the fill and gets its words from
        // TranslateStringList when it is shown.
        QCOMPARE(StrAllInvoiceTypeItemList, QString("%StrAll%\r%StrSale%\r%StrRefund%\r%StrAdjustment%\r%StrVoucher%"));
        QCOMPARE(Translate::TranslationManager().TranslateStringList(StrAllInvoiceTypeItemList),
            QString("All\rSale\rRefund\rAdjustment\rVoucher"));
        QCOMPARE(Translate::TranslationManager().TranslateStringList(StrSubmitToItemList),
            QString("BSP\rSupplier\rQuorvel"));
        // This one is already resolved by the fill. It holds no percent sign, so translating it
        // again, as above, changes nothing.
        QCOMPARE(StrSubmitToItemList, QString("BSP\rSupplier\rQuorvel"));
        QCOMPARE(StrPriorityItemList, QString("High\rMedium\rLow"));
        // The leading \r makes the first item empty, and the nine include it.
        QCOMPARE(StrStrCompareItemList.split('\r').size(), 9);
        QVERIFY(StrStrCompareItemList.startsWith("\rEqual\r"));
    }

    void WithoutTablePlaceholdersBecomeBareNames()
    {
        TTranslationManager NoTable;
        // The failed load counts as the manager's one attempt, so later lookups do not bring in
        // the built-in table.
        NoTable.LoadTranslations(QDir::tempPath() + "/no-such-translation-table.CDS");
        NoTable.SetCurrentCountryNo(4);
        // Fills the globals from the manager passed in and not from the shared one.
        InitTranslatedConstants(NoTable);
        // No row can be found for the placeholder in this text, so its percent signs go and the
        // name stays as written, in upper case.
        QCOMPARE(StrARCSettlement, QString("STRARC Settlement"));
        QCOMPARE(StrTotalGSTVAT, QString("Total STRGSTVAT"));
        QCOMPARE(StrARC, QString("ARC"));
        // A percent sign before a digit is not a placeholder, so "%1" is still there for the
        // caller to fill.
        QCOMPARE(StrAsOfParen, QString(" (As Of %1)"));
        // The fill sets this by country number, so it is right even without a table.
        QCOMPARE(StrCountryVersion, QString("UK"));
        QCOMPARE(StrABNVATNo, QString("VAT No"));
    }

    // The built-in table and the built-in defaults must not drift apart: the US English row
    // of every named string is its default.
    void BuiltInTableMatchesDefaults()
    {
        TTranslationManager M;
        M.LoadTranslations();
        QVERIFY(M.TranslationsLoaded());
        QHash<QString, QString> UsRows;
        for (const auto& R : M.Table().Msgs) {
            // Other countries may word a string differently; only the US English row has to equal
            // the default.
            if (R.LanguageCode == "EN" && R.CountryNo == 1) {
                QCOMPARE(R.UnitName, QString("GLOBALCONSTS"));
                UsRows.insert(R.StringName, R.Value);
            }
        }
        // These names must have no row at all. Once one of them gets a row, the check below fails
        // until the name is taken off this list.
        const QSet<QString> NoRow { "STRDEPOST", "STRREOCURRING", "STRNORMALSTR", "NOTDEPOSITEDINPAYPERIOD" };
        const auto D = Defaults();
        // Pins the length of the macro list, so adding or removing a named string means changing
        // this number too.
        QCOMPARE(D.size(), 340);
        for (const auto& [Name, Default] : D) {
            const QString Key = Name.toUpper();
            if (NoRow.contains(Key)) {
                QVERIFY2(!UsRows.contains(Key), qPrintable(Name));
                continue;
            }
            QVERIFY2(UsRows.contains(Key), qPrintable(Name));
            // This string must have a row, but its text may differ from the default.
            if (Key != "STRVESKOPRODUCTFAMILY")
                QCOMPARE(UsRows.value(Key), Default);
        }
        // StrAllInvoiceTypeItemList refers to the first four by placeholder; without a row each
        // would be shown as its bare name.
        for (const char* Extra : { "STRSALE", "STRREFUND", "STRVOUCHER", "STRADJUSTMENT", "STRNORMAL", "STRSOCMED",
                 "STRHIGH", "STRMEDIUM", "STRLOW" })
            QVERIFY2(UsRows.contains(Extra), Extra);
    }
};

QTEST_GUILESS_MAIN(TestGlobalConsts)
#include "tst_GlobalConsts.moc"
