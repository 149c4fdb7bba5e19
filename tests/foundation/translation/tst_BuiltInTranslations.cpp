/*
 * Checks the translation table built into the program for gaps and for texts damaged in
 * translation. One lookup in initTestCase makes the shared manager load its table, and the tests
 * of the table then read its rows through Table(). The two completeness tests subtract sets of
 * keys, while the marker test reduces an English text and its translation to one TMarkers value
 * each and compares them. sessionWords builds a manager of its own for each data row, so the
 * language and country it sets do not reach the shared one.
 */
#include "foundation/translation/TranslationManager.h"

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtTest/QtTest>

// The table built into the program: every string and every form text it gives in English
// has its Spanish and Canadian French row, and no translation loses what the program fills
// into the English text (placeholders, message arguments, mnemonics, edges).

namespace {

const QString English = QStringLiteral("EN");

// The parts of a text the program relies on, whatever its words.
struct TMarkers {
    QStringList Placeholders; // "%Name%", upper case, sorted
    QStringList Arguments; // "%1".."%n", sorted
    int Mnemonics = 0; // single "&"
    QString Leading; // blanks before the first word
    QString Trailing; // blanks and punctuation after the last word
    int Lines = 1;

    // Compares every field, so a field added to the struct joins the check by itself; Describe has
    // to be extended by hand for a failure to show it.
    bool operator==(const TMarkers&) const = default;
};

// Walks the text once by index and jumps past each marker it has taken, so that a closing percent
// sign is not read as the start of the next one. "Total %StrGSTVAT% of %1" gives the placeholder
// %STRGSTVAT%, the argument %1, no mnemonic, empty edges and one line.
TMarkers MarkersOf(const QString& S)
{
    TMarkers M;
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S.at(I);
        // A percent sign that ends the text, or stands before anything but a digit or an ASCII
        // letter, is plain text: "50%" and "100% net" give no marker.
        if (C == u'%' && I + 1 < S.size()) {
            const QChar Next = S.at(I + 1);
            if (Next.isDigit()) {
                qsizetype E = I + 1;
                while (E < S.size() && S.at(E).isDigit())
                    ++E;
                M.Arguments << S.mid(I, E - I);
                I = E - 1;
            } else if ((Next >= u'A' && Next <= u'Z') || (Next >= u'a' && Next <= u'z')) {
                const qsizetype Close = S.indexOf(u'%', I + 1);
                if (Close < 0)
                    break;
                // Upper case makes %StrARC% and %STRARC% equal, and matches the upper-case names
                // that placeholdersNameStringsOfTheTable looks up.
                M.Placeholders << S.mid(I, Close - I + 1).toUpper();
                I = Close;
            }
        } else if (C == u'&') {
            // A doubled ampersand shows as one literal "&", so both are passed over: "R&&D" counts
            // 0 mnemonics, "&Save" counts 1.
            if (I + 1 < S.size() && S.at(I + 1) == u'&')
                ++I;
            else
                ++M.Mnemonics;
        }
    }
    // Word order differs between languages, so "%1 of %2" has to equal a translation that names %2
    // first. Repeats stay in the lists, so the number of uses must agree too.
    M.Placeholders.sort();
    M.Arguments.sort();
    // Both patterns can match nothing, so a text without blanks or closing punctuation gives empty
    // edges and not a failed match. For "Total: " the trailing part is ": ".
    static const QRegularExpression Lead(QStringLiteral("^\\s*"));
    static const QRegularExpression Trail(QStringLiteral("[\\s.:;!?…]*$"));
    M.Leading = Lead.match(S).captured();
    M.Trailing = Trail.match(S).captured();
    // Item lists are joined with \r, so "BSP\rFournisseur\rQuorvel" counts 3. A \r\n pair counts
    // twice, on the English side as well as on the translated one.
    M.Lines = int(S.count(u'\r') + S.count(u'\n')) + 1;
    return M;
}

// "N° du G.L." ends in an abbreviation, not in punctuation the English text lacks.
QString WithoutAbbreviationDot(const QString& S, const QString& Trailing, const QString& EnglishTrailing)
{
    // The dot is dropped only when it is the whole trailing part, English has none, and a letter
    // stands before it. "G.L." passes as an abbreviation, while "Total 5." keeps its dot and is
    // reported. The size test keeps the index size - 2 from going below zero.
    if (EnglishTrailing.isEmpty() && Trailing == QLatin1String(".") && S.size() > 1 && S.at(S.size() - 2).isLetter())
        return {};
    return Trailing;
}

QString Describe(const TMarkers& M)
{
    // All values go into one arg() call, which fills the places in a single pass. With chained
    // calls the "%1" inside the joined arguments would itself be taken for a place to fill.
    return QStringLiteral("placeholders [%1] arguments [%2] mnemonics %3 leading \"%4\" trailing \"%5\" lines %6")
        .arg(M.Placeholders.join(u' '), M.Arguments.join(u' '), QString::number(M.Mnemonics), M.Leading, M.Trailing,
            QString::number(M.Lines));
}

// The English row a translation stands for: the one of its own country, else the US one
// (the lowest country number, as a lookup falls back).
template <typename Row> const Row* EnglishFor(const std::vector<const Row*>& EnglishRows, int CountryNo)
{
    // Null comes back only for an empty list, so callers check that the key exists before they use
    // the result. With English rows for countries 1, 2 and 4, country 2 gets its own row and
    // country 3 gets that of country 1.
    const Row* Best = nullptr;
    for (const Row* R : EnglishRows) {
        if (R->CountryNo == CountryNo)
            return R;
        if (!Best || R->CountryNo < Best->CountryNo)
            Best = R;
    }
    return Best;
}

// Language and country are left out of the key, so an English text and its translations share it,
// as in "FMA.BTN.CAPTION[0]".
QString FormKey(const TTranslationDFMRow& F, const TTranslationDFMDetailRow& D)
{
    return QStringLiteral("%1.%2.%3[%4]").arg(F.FormName, D.ObjectName, D.PropertyType, QString::number(D.ColumnNo));
}

} // namespace

// QtTest runs the private slots in the order declared, initTestCase first. A slot whose name ends
// in _data supplies the rows with which the slot of the same name is run, once per row.
class TestBuiltInTranslations : public QObject {
    Q_OBJECT

    TTranslationManager fManager;

    const TTranslationTable& Table() const { return fManager.Table(); }

    // The column names and types have to match the QFETCH lines of the tests that use them. The
    // marker test fetches Lang alone and so covers the rows of that language for every country.
    static void AddLanguages()
    {
        QTest::addColumn<QString>("Lang");
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("CountryCode");
        QTest::newRow("Spanish") << "SP" << 3 << "";
        QTest::newRow("Canadian French") << "FR" << 2 << "CA";
    }

private slots:
    void initTestCase()
    {
        // Called for its side effect: the first lookup loads the built-in table. If a check here
        // fails, QtTest skips the other tests.
        fManager.LookupString(QStringLiteral("StrAll"), QString());
        QVERIFY(fManager.TranslationsLoaded());
        QVERIFY(Table().Msgs.size() > 300);
    }

    void everyStringHasItsRow_data() { AddLanguages(); }
    void everyStringHasItsRow()
    {
        QFETCH(QString, Lang);
        QFETCH(int, CountryNo);
        QFETCH(QString, CountryCode);
        // Sets count a name once however many English country rows it has. A translation counts
        // only if language, country number and country code all agree.
        QSet<QString> Named, Translated;
        for (const auto& M : Table().Msgs) {
            if (M.LanguageCode == English)
                Named << M.StringName;
            else if (M.LanguageCode == Lang && M.CountryNo == CountryNo && M.CountryCode == CountryCode)
                Translated << M.StringName;
        }
        // An empty Named set would leave nothing missing and let the test pass without checking
        // anything.
        QVERIFY(Named.size() > 300);
        QStringList Missing = (Named - Translated).values();
        // QSet has no fixed order; sorting keeps the failure message the same from run to run.
        Missing.sort();
        QVERIFY2(Missing.isEmpty(), qPrintable(Missing.join(u' ')));
    }

    void everyFormTextHasItsRow_data() { AddLanguages(); }
    void everyFormTextHasItsRow()
    {
        QFETCH(QString, Lang);
        QFETCH(int, CountryNo);
        QFETCH(QString, CountryCode);
        QStringList Missing;
        for (const auto& F : Table().Forms) {
            QSet<QString> Texts, Translated;
            for (const auto& D : F.Details) {
                if (D.LanguageCode == English)
                    Texts << FormKey(F, D);
                else if (D.LanguageCode == Lang && D.CountryNo == CountryNo && D.CountryCode == CountryCode)
                    Translated << FormKey(F, D);
            }
            Missing << (Texts - Translated).values();
        }
        Missing.sort();
        QVERIFY2(Missing.isEmpty(), qPrintable(Missing.join(u' ')));
    }

    void translationsKeepTheirMarkers_data() { AddLanguages(); }
    void translationsKeepTheirMarkers()
    {
        QFETCH(QString, Lang);
        // Holds pointers into the manager's own rows, which stay valid because the test adds
        // nothing to the table.
        QMap<QString, std::vector<const TTranslationMsgRow*>> EnglishRows;
        for (const auto& M : Table().Msgs)
            if (M.LanguageCode == English)
                EnglishRows[M.StringName].push_back(&M);
        // Collects every mismatch before failing, so that one run names all the texts to correct.
        QStringList Wrong;
        int Checked = 0;
        for (const auto& M : Table().Msgs) {
            if (M.LanguageCode != Lang || !EnglishRows.contains(M.StringName))
                continue;
            const TTranslationMsgRow* En = EnglishFor(EnglishRows.value(M.StringName), M.CountryNo);
            TMarkers Want = MarkersOf(En->Value);
            TMarkers Got = MarkersOf(M.Value);
            // The states are the country's own list, chosen by text, not by position.
            if (M.StringName == QLatin1String("STRSTATEITEMLIST"))
                Want.Lines = Got.Lines;
            Got.Trailing = WithoutAbbreviationDot(M.Value, Got.Trailing, Want.Trailing);
            ++Checked;
            if (Got != Want)
                Wrong << QStringLiteral("%1 (country %2): \"%3\" has %4, English has %5")
                             .arg(M.StringName, QString::number(M.CountryNo), M.Value, Describe(Got), Describe(Want));
        }
        for (const auto& F : Table().Forms) {
            QMap<QString, std::vector<const TTranslationDFMDetailRow*>> EnglishTexts;
            for (const auto& D : F.Details)
                if (D.LanguageCode == English)
                    EnglishTexts[FormKey(F, D)].push_back(&D);
            for (const auto& D : F.Details) {
                // Without this test EnglishFor would get an empty list and return null, which
                // En->Value would then dereference.
                if (D.LanguageCode != Lang || !EnglishTexts.contains(FormKey(F, D)))
                    continue;
                const auto* En = EnglishFor(EnglishTexts.value(FormKey(F, D)), D.CountryNo);
                const TMarkers Want = MarkersOf(En->Value);
                TMarkers Got = MarkersOf(D.Value);
                Got.Trailing = WithoutAbbreviationDot(D.Value, Got.Trailing, Want.Trailing);
                ++Checked;
                if (Got != Want)
                    Wrong << QStringLiteral("%1: \"%2\" has %3, English has %4")
                                 .arg(FormKey(F, D), D.Value, Describe(Got), Describe(Want));
            }
        }
        QVERIFY(Checked > 300);
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong.join(u'\n')));
    }

    // A placeholder naming no string of the table would show its bare name on screen.
    void placeholdersNameStringsOfTheTable()
    {
        QSet<QString> Names;
        for (const auto& M : Table().Msgs)
            Names << M.StringName;
        QStringList Unknown;
        auto Check = [&](const QString& Where, const QString& Value) {
            for (const QString& P : MarkersOf(Value).Placeholders) {
                // Cuts off both percent signs: "%STRARC%" has 8 characters, and the 6 from index 1
                // are "STRARC".
                const QString Name = P.mid(1, P.size() - 2);
                if (!Names.contains(Name))
                    Unknown << Where + QStringLiteral(": ") + P;
            }
        };
        for (const auto& M : Table().Msgs)
            Check(M.StringName + u'/' + M.LanguageCode, M.Value);
        for (const auto& F : Table().Forms)
            for (const auto& D : F.Details)
                Check(FormKey(F, D) + u'/' + D.LanguageCode, D.Value);
        QVERIFY2(Unknown.isEmpty(), qPrintable(Unknown.join(u' ')));
    }

    // What a session in the language sees: its own words, the country's words through the
    // placeholders, and the English text only where the table holds none.
    void sessionWords_data()
    {
        QTest::addColumn<QString>("Lang");
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("Spanish settlement") << "SP" << 3 << "StrARCSettlement" << "Liquidación BSP";
        QTest::newRow("Spanish check register") << "SP" << 3 << "StrCheckRegRptTitle" << "Registro de Cheques";
        QTest::newRow("Spanish period with arguments")
            << "SP" << 3 << "StrIncomeStmtPeriod" << "Estado de resultados del período del %1 al %2";
        QTest::newRow("Spanish over a US agency keeps ARC") << "SP" << 1 << "StrARCSettlement" << "Liquidación ARC";
        QTest::newRow("Spanish before login") << "SP" << 0 << "StrARC" << "ARC";
        QTest::newRow("French settlement") << "FR" << 2 << "StrARCSettlement" << "Règlement BSP";
        QTest::newRow("French tax total") << "FR" << 2 << "StrTotalGSTVAT" << "Total TPS/TVQ";
        QTest::newRow("French submit-to list") << "FR" << 2 << "StrSubmitToItemList" << "BSP\rFournisseur\rQuorvel";
        QTest::newRow("French over a US agency keeps IAR") << "FR" << 1 << "StrIAR" << "IAR";
        QTest::newRow("English stays") << "EN" << 2 << "StrARCSettlement" << "BSP Settlement";
        QTest::newRow("name outside the table: its default") << "SP" << 3 << "StrNoSuchName" << "StrNoSuchName";
    }
    void sessionWords()
    {
        QFETCH(QString, Lang);
        QFETCH(int, CountryNo);
        QFETCH(QString, Name);
        QFETCH(QString, Expected);
        // A new manager loads the built-in table at its first lookup, so no load call is needed
        // here.
        TTranslationManager M;
        M.SetCurrentLanguageCode(Lang);
        M.SetCurrentCountryNo(CountryNo);
        // The name doubles as the default, so a string that was not found shows up in the failure
        // message under its own name.
        QCOMPARE(M.LookupString(Name, Name), Expected);
    }
};

// Creates a QCoreApplication, so the tests run without a display. The moc file is included below
// because a class with Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(TestBuiltInTranslations)
#include "tst_BuiltInTranslations.moc"
