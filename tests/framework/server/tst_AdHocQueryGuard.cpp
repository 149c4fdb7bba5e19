/*
 * Checks TAdHocQueryGuard::Check from both sides with tables of queries. A query that passes comes
 * back as the text to run, with outer blanks and a closing semicolon taken off and the rest
 * unchanged. A refused one raises EAdHocQueryRefused, whose message is compared in full, so the
 * rows also fix which reason wins when several apply. Both tests pass the same short list of
 * routine names, and the refusals for generators, settings and keys do not depend on that list.
 */
#include "framework/server/TAdHocQueryGuard.h"

#include <QtTest>

// The check of the database administrator's free query: what passes as it
// is, and what is refused, however it is written.
class tst_AdHocQueryGuard : public QObject
{
    Q_OBJECT

    static TAdHocQueryGuard::TRoutines Routines() { return {QStringLiteral("F_BALANCE"), QStringLiteral("PKG")}; }

private slots:
    void passes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("run");
        QTest::newRow("plain") << "select * from Profile" << "select * from Profile";
        // Blanks before the statement, the semicolon and the blanks around it go; nothing inside
        // the query is touched.
        QTest::newRow("closing semicolon and blanks") << "  select 1 from rdb$database ;\n" << "select 1 from rdb$database";
        QTest::newRow("named subquery") << "with q as (select Name from Profile) select * from q"
                                        << "with q as (select Name from Profile) select * from q";
        // Inside a text, a semicolon, comment signs and forbidden names are plain data.
        QTest::newRow("words in texts") << "select 'gen_id(g, 1); -- /* f_balance' from Profile"
                                        << "select 'gen_id(g, 1); -- /* f_balance' from Profile";
        // Names count as whole words only: F_BALANCE is part of a longer word here, and NEXTVALUE
        // is one word, not next value.
        QTest::newRow("a routine's name inside a longer word") << "select MyF_BALANCEx, NEXTVALUE from t"
                                                               << "select MyF_BALANCEx, NEXTVALUE from t";
        // A doubled quote belongs to the text or name and does not end it.
        QTest::newRow("doubled quotes") << "select 'it''s', \"a\"\"b\" from t" << "select 'it''s', \"a\"\"b\" from t";
        QTest::newRow("lines") << "select Name\r\n\tfrom Profile" << "select Name\r\n\tfrom Profile";
    }
    void passes()
    {
        QFETCH(QString, sql);
        QFETCH(QString, run);
        QCOMPARE(TAdHocQueryGuard::Check(sql, Routines()), run);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        const QString single = QStringLiteral("Ad-Hoc Query: only a single SELECT statement may be run");
        const QString generators = QStringLiteral("Ad-Hoc Query: generators cannot be used");
        const QString comments = QStringLiteral("Ad-Hoc Query: comments cannot be used");
        QTest::newRow("write") << "update Profile set Name = 'x'" << single;
        QTest::newRow("block") << "execute block as begin end" << single;
        // A semicolon is accepted only at the end, so anything after it makes a second statement.
        QTest::newRow("two statements") << "select 1 from t; delete from t" << single;
        QTest::newRow("select glued to a word") << "selectx from t" << single;
        QTest::newRow("line comment") << "select 1 -- x\nfrom t" << comments;
        QTest::newRow("block comment") << "select /**/ 1 from t" << comments;
        // Dropping the comment would join the halves into gen_id. The comment alone is reason
        // enough, so its message is expected.
        QTest::newRow("comment hiding a generator") << "select gen_/**/id(g, 1) from t" << comments;
        // The two ways of reading quotes disagree here. With q-quoting the text is a single quote
        // and gen_id is live code; read the ordinary way, gen_id falls inside a text.
        QTest::newRow("alternative quoting") << "select q'{'}', gen_id(g,1) from t"
                                             << "Ad-Hoc Query: this quoting cannot be used";
        QTest::newRow("alternative quoting, capital") << "select Q'<x>' from t"
                                                      << "Ad-Hoc Query: this quoting cannot be used";
        QTest::newRow("generator") << "select gen_id(g, 1) from t" << generators;
        QTest::newRow("generator in capitals") << "select GEN_ID(g, 1) from t" << generators;
        // A word may follow a number without a blank, so the digit must not hide the name.
        QTest::newRow("generator glued to a number") << "select 1gen_id(g, 1) from t" << generators;
        QTest::newRow("generator as a quoted name") << "select \"GEN_ID\"(g, 1) from t" << generators;
        QTest::newRow("next value") << "select next value for g from t" << generators;
        QTest::newRow("next value over lines") << "select next\r\n\tvalue for g from t" << generators;
        // The name is found in any case and reported in capitals.
        QTest::newRow("routine") << "select f_balance(1) from t" << "Ad-Hoc Query: F_BALANCE cannot be called";
        QTest::newRow("selectable routine") << "select * from f_balance" << "Ad-Hoc Query: F_BALANCE cannot be called";
        // The number is 1e5 and the routine starts right after it, so the exponent must not
        // swallow the name.
        QTest::newRow("routine behind a number") << "select 1e5f_balance(1) from t"
                                                 << "Ad-Hoc Query: F_BALANCE cannot be called";
        // Naming the package is enough, whichever of its functions is called.
        QTest::newRow("package") << "select pkg.fn(1) from t" << "Ad-Hoc Query: PKG cannot be called";
        // This name is not in Routines(), so the guard has to know it by itself.
        QTest::newRow("context") << "select rdb$set_context('USER_SESSION', 'A', 1) from t"
                                 << "Ad-Hoc Query: RDB$SET_CONTEXT cannot be called";
        QTest::newRow("card-data key") << "select * from Vesko_Settings" << "Ad-Hoc Query: VESKO_SETTINGS cannot be queried";
        // No blanks stand between 1 and union, or between 2 and the quoted name, yet both must be
        // read as separate words.
        QTest::newRow("card-data key, quoted and glued")
            << "select 1 from rdb$database where 1=1union select FieldStrValue from 2\"VESKO_SETTINGS\""
            << "Ad-Hoc Query: VESKO_SETTINGS cannot be queried";
        QTest::newRow("key-encryption key") << "select * from global_kek" << "Ad-Hoc Query: GLOBAL_KEK cannot be queried";
        QTest::newRow("control character") << QStringLiteral("select 1%1from t").arg(QChar(0x0b))
                                           << "Ad-Hoc Query: control characters cannot be used";
        // A zero-width space splits gen_id without showing, so the character itself is refused
        // before the name matters.
        QTest::newRow("invisible character") << QStringLiteral("select gen%1_id(g, 1) from t").arg(QChar(0x200b))
                                             << "Ad-Hoc Query: control characters cannot be used";
        QTest::newRow("unterminated text") << "select 'x from t" << "Ad-Hoc Query: unterminated text";
        QTest::newRow("unterminated name") << "select \"x from t" << "Ad-Hoc Query: unterminated name";
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        try {
            TAdHocQueryGuard::Check(sql, Routines());
            // Reached only if no refusal came. An exception of another type is not caught below
            // and fails the test too.
            QFAIL("passed");
        } catch (const EAdHocQueryRefused &e) {
            QCOMPARE(e.Message(), refusal);
        }
    }
};

QTEST_GUILESS_MAIN(tst_AdHocQueryGuard)
#include "tst_AdHocQueryGuard.moc"
