/*
 * Splits the text of a schema step into single statements for one engine, working line by line.
 * Section lines decide whether a finished statement is kept or dropped, and a kept one from a
 * shared section is rewritten by ForPostgres when the engine is PostgreSQL. The section and the
 * end mark carry over from line to line until another line changes them.
 */
#include "database/schema/SchemaScript.h"

#include <QRegularExpression>

namespace {

QString ForPostgres(QString sql)
{
    static const QRegularExpression textBlob(QStringLiteral("\\bblob\\s+sub_type\\s+(text|1)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression binBlob(QStringLiteral("\\bblob\\s+sub_type\\s+(binary|0)\\b|\\bblob\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sequence(QStringLiteral("^\\s*create\\s+sequence\\s+(\\w+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    // Text blobs go first: the second pattern also matches a bare blob and would turn "blob
    // sub_type text" into "bytea sub_type text".
    sql.replace(textBlob, QStringLiteral("text"));
    sql.replace(binBlob, QStringLiteral("bytea"));
    const auto m = sequence.match(sql);
    if (m.hasMatch())
        sql = QStringLiteral("create sequence %1 as bigint minvalue -9223372036854775808 start with 1").arg(m.captured(1));
    return sql;
}

} // namespace

QStringList SchemaScript::Statements(const QString &text, TSqlEngine engine)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*set\\s+term\\s+(\\S+)\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    enum Section { Both, Firebird, Postgres } section = Both;
    QString terminator = QStringLiteral(";");
    QStringList out;
    QString current;
    auto take = [&](bool mine) {
        const QString sql = current.trimmed();
        current.clear();
        if (sql.isEmpty() || !mine)
            return;
        out << (section == Both && engine == TSqlEngine::PostgreSQL ? ForPostgres(sql) : sql);
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const bool mine = section == Both || (section == Firebird) == (engine == TSqlEngine::Firebird);
        if (trimmed.startsWith(QLatin1String("--@"))) {
            // Closes a statement left without an end mark under the old section, before the
            // section changes.
            take(mine);
            const QString word = trimmed.mid(3).trimmed().toLower();
            section = word == QLatin1String("firebird") ? Firebird : word == QLatin1String("postgres") ? Postgres : Both;
            continue;
        }
        const auto m = setTerm.match(trimmed);
        if (m.hasMatch() && current.trimmed().isEmpty()) {
            // "SET TERM ^ ;" — the new mark is the first word, the old one ends the line.
            terminator = m.captured(1);
            // For "SET TERM ;^ ^" the first word is ";^" and the old mark is "^", so the new mark
            // becomes ";".
            if (terminator.endsWith(m.captured(2)) && terminator.size() > m.captured(2).size())
                terminator.chop(m.captured(2).size());
            continue;
        }
        // Comment lines are dropped only between statements; inside one they stay part of its
        // text.
        if (current.trimmed().isEmpty() && trimmed.startsWith(QLatin1String("--")))
            continue;
        // Only a mark at the end of a line counts, so a ";" followed by a comment does not end the
        // statement.
        if (trimmed.endsWith(terminator)) {
            current += line.left(line.lastIndexOf(terminator));
            take(mine);
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    take(section == Both || (section == Firebird) == (engine == TSqlEngine::Firebird));
    return out;
}
