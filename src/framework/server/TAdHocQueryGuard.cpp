/*
 * Decides whether a free query may run by testing its words instead of parsing it. Check trims the
 * statement, has Code reduce it to upper-cased text without literals, and searches that text; what
 * it returns is the trimmed original, not the reduced copy. The routine names are passed in, and
 * ReadFirebirdRoutines can supply them. A refusal at whatever step leaves as EAdHocQueryRefused.
 */
#include "framework/server/TAdHocQueryGuard.h"

#include "platform/sql/TSqlTransaction.h"

#include <QRegularExpression>

namespace
{
[[noreturn]] void Refuse(const QString &What)
{
    throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: ") + What);
}

bool ControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Tab, CR and LF pass as white space. Format characters such as the zero-width space U+200B
    // are refused, since they could split a word without being seen.
    return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || (u >= 0x7f && u < 0xa0) || c.category() == QChar::Other_Format;
}

// The text outside string literals, upper-cased; each literal leaves a blank
// so the words on either side stay apart. Quoted names stay, as words.
QString Code(const QString &S)
{
    QString code;
    code.reserve(S.size());
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = S.at(i);
        if (ControlCharacter(c))
            Refuse(QStringLiteral("control characters cannot be used"));
        const QChar next = i + 1 < n ? S.at(i + 1) : QChar();
        if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            Refuse(QStringLiteral("comments cannot be used"));
        if (c == QLatin1Char(';'))
            Refuse(QStringLiteral("only a single SELECT statement may be run"));
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            code += c.toUpper();
            ++i;
            continue;
        }
        // The engine's q'{...}' quoting ends where its own delimiter says.
        if (c == QLatin1Char('\'') && !code.isEmpty() && code.back() == QLatin1Char('Q'))
            Refuse(QStringLiteral("this quoting cannot be used"));
        ++i;
        QString inner;
        for (;;) {
            if (i >= n)
                Refuse(c == QLatin1Char('\'') ? QStringLiteral("unterminated text") : QStringLiteral("unterminated name"));
            if (ControlCharacter(S.at(i)))
                Refuse(QStringLiteral("control characters cannot be used"));
            if (S.at(i) == c) {
                if (i + 1 < n && S.at(i + 1) == c) {
                    inner += c;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            inner += S.at(i++);
        }
        // The input select"a"from becomes SELECT A FROM, so a quoted name is tested like a bare
        // one.
        code += QLatin1Char(' ');
        if (c == QLatin1Char('"'))
            code += inner.toUpper() + QLatin1Char(' ');
    }
    return code;
}
} // namespace

TAdHocQueryGuard::TRoutines TAdHocQueryGuard::ReadFirebirdRoutines(TSqlTransaction &Transaction)
{
    TRoutines routines;
    // Without trim the padding of the name columns would keep a short name from equalling a word.
    // Package names are read so that a call such as PKG.F is caught at PKG.
    const auto rows = Transaction.SelectRows(QStringLiteral(
        "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES "
        "union select trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS "
        "union select trim(RDB$PACKAGE_NAME) from RDB$PACKAGES"));
    for (const QVariantList &row : rows)
        routines.insert(row.at(0).toString().toUpper());
    return routines;
}

QString TAdHocQueryGuard::Check(const QString &SQL, const TRoutines &Routines)
{
    QString sql = SQL.trimmed();
    // One closing semicolon is dropped, and the second trim removes blanks before it. Of "select
    // 1;;" one semicolon remains, which Code refuses.
    if (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    sql = sql.trimmed();
    const QString code = Code(sql);
    // The lookahead makes the keyword end there, so SELECTED is no match. An empty statement fails
    // here too.
    static const QRegularExpression query(QStringLiteral("^(SELECT|WITH)(?![A-Z0-9_$])"));
    if (!query.match(code).hasMatch())
        Refuse(QStringLiteral("only a single SELECT statement may be run"));
    static const QRegularExpression nextValue(QStringLiteral("NEXT\\s+VALUE"));
    // A plain substring test: a column MY_GEN_ID_X is refused as well, while the literal 'GEN_ID'
    // has already left the text.
    if (code.contains(QLatin1String("GEN_ID")) || nextValue.match(code).hasMatch())
        Refuse(QStringLiteral("generators cannot be used"));
    if (code.contains(QLatin1String("RDB$SET_CONTEXT")))
        Refuse(QStringLiteral("RDB$SET_CONTEXT cannot be called"));
    // A routine's or a key table's name as a word, or glued behind a number
    // ("1e5f_name"), which the engine reads as two.
    static const QRegularExpression word(QStringLiteral("[A-Z0-9_$]+"));
    for (auto it = word.globalMatch(code); it.hasNext();) {
        const QString w = it.next().captured(0);
        // Names are tried from the start of the word and after each digit: 1E5F_NAME is tested
        // whole, as E5F_NAME and as F_NAME. Where the word stands does not count, so a column
        // sharing a routine's name is refused too.
        for (qsizetype p = 0; p < w.size(); ++p) {
            if (p > 0 && !w.at(p - 1).isDigit())
                continue;
            const QString name = w.mid(p);
            if (Routines.contains(name))
                Refuse(QStringLiteral("%1 cannot be called").arg(name));
            // The card-data key and its key-encryption key leave the server
            // only through their own door.
            if (name == QLatin1String("VESKO_SETTINGS") || name == QLatin1String("GLOBAL_KEK"))
                Refuse(QStringLiteral("%1 cannot be queried").arg(name));
        }
    }
    return sql;
}
