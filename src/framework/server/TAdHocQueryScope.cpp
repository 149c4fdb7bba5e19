/*
 * Rewrites a SELECT so that the tables it reads are replaced by derived tables filtered by agency.
 * Restrict cuts the text into tokens that remember their offsets, collects the names the statement
 * defines itself, then walks the tokens again, tracking for each parenthesis level whether a FROM
 * list is open, to tell table names from other names. A table name is noted for replacement or
 * refused. The text is changed only after the walk, because the offsets refer to the original. The
 * catalog has to be read beforehand, as a table absent from it is refused.
 */
#include "framework/server/TAdHocQueryScope.h"

#include "platform/sql/TSqlTransaction.h"

#include <QList>

namespace
{
// Comments count as Space, so Restrict skips them along with blanks. Ident and Quoted are kept
// apart because only an unquoted word can be a keyword.
enum class TKind { Space, Ident, Quoted, Text, Number, Symbol };

struct TToken
{
    TKind kind;
    // Offsets into the text given to Tokenize. For a quoted name they include the quotes, while
    // name holds the inner text with doubled quotes reduced to one.
    qsizetype start;
    qsizetype end; // one past the last character
    QString name;  // identifiers: as the engine sees them (unquoted ones upper-cased)
};

bool IdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QList<TToken> Tokenize(const QString &S)
{
    QList<TToken> tokens;
    const qsizetype n = S.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar c = S.at(i);
        if (c.isSpace()) {
            while (i < n && S.at(i).isSpace())
                ++i;
            tokens.append({TKind::Space, start, i, {}});
        } else if (c == QLatin1Char('-') && i + 1 < n && S.at(i + 1) == QLatin1Char('-')) {
            while (i < n && S.at(i) != QLatin1Char('\n'))
                ++i;
            tokens.append({TKind::Space, start, i, {}});
        } else if (c == QLatin1Char('/') && i + 1 < n && S.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = S.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0)
                throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: unterminated comment"));
            i = close + 2;
            tokens.append({TKind::Space, start, i, {}});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            QString inner;
            for (;;) {
                if (i >= n)
                    throw EAdHocQueryRefused(c == QLatin1Char('\'') ? QStringLiteral("Ad-Hoc Query: unterminated text")
                                                                    : QStringLiteral("Ad-Hoc Query: unterminated name"));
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
            tokens.append({c == QLatin1Char('\'') ? TKind::Text : TKind::Quoted, start, i, inner});
        } else if (IdentStart(c)) {
            while (i < n && IdentPart(S.at(i)))
                ++i;
            tokens.append({TKind::Ident, start, i, S.mid(start, i - start).toUpper()});
        } else if (c.isDigit()) {
            while (i < n && (S.at(i).isLetterOrNumber() || S.at(i) == QLatin1Char('.')))
                ++i;
            tokens.append({TKind::Number, start, i, {}});
        } else {
            ++i;
            tokens.append({TKind::Symbol, start, i, QString(c)});
        }
    }
    return tokens;
}

bool IsName(const TToken &T)
{
    return T.kind == TKind::Ident || T.kind == TKind::Quoted;
}

bool Is(const TToken *T, const char *Text)
{
    // A null pointer gives false, so callers may look past either end of the token list. A Quoted
    // token does not match, so a column written "FROM" is not taken for the keyword. Text must be
    // upper case, as the names of Ident tokens are.
    return T && (T->kind == TKind::Ident || T->kind == TKind::Symbol) && T->name == QLatin1String(Text);
}

// Words that end a FROM list or follow a table without being its alias.
const QSet<QString> &ClauseWords()
{
    static const QSet<QString> words{
        QStringLiteral("WHERE"),     QStringLiteral("JOIN"),      QStringLiteral("INNER"),  QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),     QStringLiteral("FULL"),      QStringLiteral("OUTER"),  QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"),   QStringLiteral("ON"),        QStringLiteral("USING"),  QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),     QStringLiteral("HAVING"),    QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("PLAN"),      QStringLiteral("ROWS"),   QStringLiteral("FETCH"),
        QStringLiteral("OFFSET"),    QStringLiteral("LIMIT"),     QStringLiteral("WINDOW"), QStringLiteral("FOR"),
        QStringLiteral("WITH"),      QStringLiteral("INTO"),      QStringLiteral("RETURNING")};
    return words;
}

// Words after which a FROM list is over.
bool EndsFromList(const QString &Word)
{
    // Join words and their conditions keep the list open: in "from A join B on A.X = B.X, C" the C
    // after the comma still counts as a table.
    return Word != QLatin1String("JOIN") && Word != QLatin1String("INNER") && Word != QLatin1String("LEFT")
           && Word != QLatin1String("RIGHT") && Word != QLatin1String("FULL") && Word != QLatin1String("OUTER")
           && Word != QLatin1String("CROSS") && Word != QLatin1String("NATURAL") && Word != QLatin1String("ON")
           && Word != QLatin1String("USING") && ClauseWords().contains(Word);
}

QString Quote(const QString &Name)
{
    return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Tables whose rows hold keys of the whole agency: read only through their screens.
bool SecretTable(const QString &Name)
{
    return Name == QLatin1String("VESKO_SETTINGS");
}

bool SystemName(const QString &Name)
{
    return Name.startsWith(QLatin1String("RDB$")) || Name.startsWith(QLatin1String("MON$"))
           || Name.startsWith(QLatin1String("SEC$"));
}
} // namespace

// Quoted names keep their case, hence the upper-casing. The tests match anywhere in the name, so
// GUIDE is caught by GUID as well. Restrict uses this both to refuse names in the statement and to
// leave columns out of the derived tables, so the two stay in step.
bool TAdHocQueryScope::SecretColumn(const QString &Name)
{
    const QString n = Name.toUpper();
    return n.contains(QLatin1String("PASSWORD")) || n.contains(QLatin1String("PSWDHASH"))
           || n.contains(QLatin1String("HASH")) || n.contains(QLatin1String("ENCRYPT"))
           || n.contains(QLatin1String("GUID")) || n.contains(QLatin1String("CIPHER"));
}

TAdHocQueryScope::TCatalog TAdHocQueryScope::ReadFirebirdCatalog(TSqlTransaction &Transaction)
{
    TCatalog catalog;
    // Columns are appended row by row, so the "order by" sets the column order of the derived
    // tables and thus of "*". A null system flag counts as a user table.
    const auto columns = Transaction.SelectRows(QStringLiteral(
        "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf "
        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 order by rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"));
    for (const QVariantList &row : columns)
        catalog.Tables[row.at(0).toString()].append(row.at(1).toString());
    const auto routines = Transaction.SelectRows(QStringLiteral(
        "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union select trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    for (const QVariantList &row : routines)
        catalog.Routines.insert(row.at(0).toString());
    return catalog;
}

QString TAdHocQueryScope::Restrict(const QString &SQL, const TCatalog &Catalog, const QString &AgencyParam)
{
    const QList<TToken> all = Tokenize(SQL);
    // Points into all, which must stay alive and unchanged for the whole walk.
    QList<const TToken *> t;
    for (const TToken &token : all)
        if (token.kind != TKind::Space)
            t.append(&token);
    auto at = [&t](qsizetype i) -> const TToken * { return i >= 0 && i < t.size() ? t.at(i) : nullptr; };

    // Names the statement defines for itself: "name [(columns)] as (".
    QSet<QString> defined;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!IsName(*t.at(i)))
            continue;
        // For "with X (A, B) as (select", i stands on X, the loop below brings j just past the
        // closing parenthesis, and AS with "(" follows, so X is noted. An unclosed parenthesis
        // takes j past the end, where at() gives null and nothing is noted.
        qsizetype j = i + 1;
        if (Is(at(j), "(")) {
            int depth = 0;
            for (; j < t.size(); ++j) {
                if (Is(at(j), "("))
                    ++depth;
                else if (Is(at(j), ")") && --depth == 0)
                    break;
            }
            ++j;
        }
        if (Is(at(j), "AS") && Is(at(j + 1), "("))
            defined.insert(t.at(i)->name);
    }

    struct TReplace
    {
        qsizetype start, end;
        QString text;
    };
    QList<TReplace> replaces;
    // Per parenthesis level: whether a FROM list is open, and whether the
    // level is the argument list of a function that takes "from" itself
    // (extract(year from d), substring(s from 2), trim(x from s)).
    struct TLevel
    {
        bool inFrom = false;
        bool functionFrom = false;
    };
    // The first level stands for the text outside parentheses. It is not removed even by a surplus
    // ")", so levels.last() stays valid.
    QList<TLevel> levels{TLevel()};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const TToken &k = *t.at(i);
        if (Is(&k, "(")) {
            TLevel level;
            const TToken *f = at(i - 1);
            level.functionFrom = Is(f, "EXTRACT") || Is(f, "SUBSTRING") || Is(f, "TRIM") || Is(f, "POSITION")
                                 || Is(f, "OVERLAY");
            levels.append(level);
            continue;
        }
        if (Is(&k, ")")) {
            if (levels.size() > 1)
                levels.removeLast();
            continue;
        }
        if (!IsName(k))
            continue;
        // A parameter's name is no column.
        if (Is(at(i - 1), ":"))
            continue;
        if (k.kind == TKind::Ident) {
            if (k.name == QLatin1String("FROM")) {
                // In "A is distinct from B" the word belongs to a comparison and opens no list.
                if (!levels.last().functionFrom && !Is(at(i - 1), "DISTINCT"))
                    levels.last().inFrom = true;
                continue;
            }
            if (EndsFromList(k.name)) {
                levels.last().inFrom = false;
                continue;
            }
            if (k.name == QLatin1String("GEN_ID") || (k.name == QLatin1String("NEXT") && Is(at(i + 1), "VALUE")))
                throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: generators cannot be used"));
        }
        if (SecretColumn(k.name))
            throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: %1 cannot be queried").arg(k.name));
        // Away from table places, a routine's name counts as a call only before "(", so a column
        // may share it.
        if (Is(at(i + 1), "(") && Catalog.Routines.contains(k.name))
            throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: %1 cannot be called").arg(k.name));
        const TToken *before = at(i - 1);
        const bool clauseFrom = Is(before, "FROM") && !levels.last().functionFrom && !Is(at(i - 2), "DISTINCT");
        // In "select A, B from C, D where E in (F, G)" only C and D qualify: the comma before B
        // comes ahead of FROM, and the one before G lies in a level with no open list.
        const bool tablePlace = clauseFrom || Is(before, "JOIN") || (levels.last().inFrom && Is(before, ","));
        if (!tablePlace) {
            // RDB$DATABASE, Firebird's one-row table, stays usable. Other system names, RDB$DB_KEY
            // for one, are refused even where a column would stand.
            if (SystemName(k.name) && k.name != QLatin1String("RDB$DATABASE"))
                throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: %1 cannot be queried").arg(k.name));
            continue;
        }
        if (k.kind == TKind::Ident && k.name == QLatin1String("LATERAL"))
            continue;
        if (defined.contains(k.name) || k.name == QLatin1String("RDB$DATABASE"))
            continue;
        // The catalog is searched by exact case, so INVOICE is not found under the quoted name
        // "Invoice". A name followed by "." or "(" is refused whether or not the catalog has it.
        if (Is(at(i + 1), ".") || Is(at(i + 1), "(") || SystemName(k.name) || SecretTable(k.name)
            || !Catalog.Tables.contains(k.name))
            throw EAdHocQueryRefused(QStringLiteral("Ad-Hoc Query: %1 cannot be queried").arg(k.name));
        const QStringList &columns = Catalog.Tables[k.name];
        const QString agencyColumn =
            k.name == QLatin1String("AGENCY") ? QStringLiteral("AGENCYNO") : QStringLiteral("AGENCY_LINKNO");
        // Without that column no filter can be built, so the table is refused rather than read
        // whole.
        if (!columns.contains(agencyColumn))
            throw EAdHocQueryRefused(
                QStringLiteral("Ad-Hoc Query: %1 is not kept by agency and cannot be queried").arg(k.name));
        QStringList visible;
        for (const QString &c : columns)
            if (!SecretColumn(c))
                visible << Quote(c);
        // With the columns INVOICENO and AGENCY_LINKNO and the parameter A, INVOICE becomes
        // (select "INVOICENO", "AGENCY_LINKNO" from "INVOICE" where "AGENCY_LINKNO" = :A). The
        // values go into a single arg() call, so a "%2" inside a name is not filled in again.
        QString text = QStringLiteral("(select %1 from %2 where %3 = :%4)")
                           .arg(visible.join(QStringLiteral(", ")), Quote(k.name), Quote(agencyColumn), AgencyParam);
        // Without an alias of its own the derived table takes the table's
        // name, so columns qualified by it still resolve.
        const TToken *next = at(i + 1);
        const bool aliased = next && (Is(next, "AS") || (IsName(*next) && !(next->kind == TKind::Ident
                                                                           && ClauseWords().contains(next->name))));
        if (!aliased)
            text += QLatin1Char(' ') + Quote(k.name);
        replaces.append({k.start, k.end, text});
    }

    QString out = SQL;
    // Works from last to first: the list is in text order, so changing a later part leaves the
    // offsets of the earlier ones right.
    for (qsizetype r = replaces.size() - 1; r >= 0; --r)
        out.replace(replaces.at(r).start, replaces.at(r).end - replaces.at(r).start, replaces.at(r).text);
    return out;
}
