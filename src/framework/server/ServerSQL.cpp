/*
 * Builds the text fragments from which server modules assemble their statements: row windows, sort
 * orders, bound lists and change log subselects. Names from a request pass through a resolver, and
 * list values go into the caller's parameter map while the text carries only their generated
 * names. Input that cannot be turned into valid SQL raises an exception.
 */
#include "framework/server/ServerSQL.h"
#include "foundation/sql/SQLProcs.h"
#include "platform/Exception.h"
#include <QRegularExpression>
#include <limits>

ServerSQL::TRowWindow ServerSQL::MakeWindow(qint64 FirstRow, qint64 LastRow, qint64 TopRows)
{
    TRowWindow w;
    w.First = FirstRow > 1 ? FirstRow : 1;
    // A last row before the first gives 0, meaning no rows, which must stay distinct from -1,
    // meaning all. Rows 11 to 20 give 10.
    if (LastRow > 0)
        w.Count = LastRow >= w.First ? LastRow - w.First + 1 : 0;
    // The cap also applies to an open window, whose count is still -1; rows 11 to 20 with a cap of
    // 5 keep 11 to 15.
    if (TopRows > 0 && (w.Count < 0 || w.Count > TopRows))
        w.Count = TopRows;
    return w;
}

QString ServerSQL::WindowClause(int DBType, const TRowWindow &Window)
{
    if (Window.IsEmpty())
        return QString();
    const qint64 skip = Window.First - 1;
    if (DBType == 1) {
        QString s;
        if (Window.Count >= 0)
            s += QStringLiteral(" LIMIT %1").arg(Window.Count);
        if (skip > 0)
            s += QStringLiteral(" OFFSET %1").arg(skip);
        return s;
    }
    // A range that ends before it starts returns no row, as LIMIT 0 does in the other branch.
    if (Window.Count == 0)
        return QStringLiteral(" ROWS 1 TO 0");
    if (Window.Count > 0)
        return QStringLiteral(" ROWS %1 TO %2").arg(Window.First).arg(Window.First + Window.Count - 1);
    // Only an open window that starts after row 1 gets here, so skip is at least 1.
    return QStringLiteral(" OFFSET %1 ROWS").arg(skip);
}

QString ServerSQL::ChangeLogTimeSQL(bool Created, const QString &Table, const QString &Alias, const QString &Key,
                                   const QString &FromParam, const QString &ToParam)
{
    // One arg call fills all seven places in a single pass, so a percent sign inside an argument
    // is not replaced again. The NestedTimestampParam marks have no digit after their percent sign
    // and stay in the returned text.
    return QStringLiteral("(select %1(c.time_stamp) from changelog c where c.TableName=%2 and c.LogAction='%3' and "
                          "c.RecNo=%4.%5 and c.Agency_LinkNo=%4.Agency_LinkNo and c.time_stamp between "
                          "%NestedTimestampParam(%6)% and %NestedTimestampParam(%7)%)")
        .arg(Created ? QStringLiteral("min") : QStringLiteral("max"), SQLProcs::QuotedSQLStr(Table),
             Created ? QStringLiteral("Create") : QStringLiteral("Update"), Alias, Key, FromParam, ToParam);
}

QStringList ServerSQL::SplitList(const QString &CommaList)
{
    QStringList out;
    for (const QString &part : CommaList.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString ServerSQL::OrderByClause(const QString &SortBy, const TColumnResolver &Resolve, const QStringList &KeyColumns)
{
    static const QRegularExpression entryRe(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)(?:\\s+(ASC|DESC))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList terms;
    QStringList sorted;
    for (const QString &entry : SplitList(SortBy)) {
        const auto m = entryRe.match(entry);
        // Only the resolver's answer enters the SQL, never the name as typed; without a resolver
        // every entry is refused.
        const QString column = m.hasMatch() && Resolve ? Resolve(m.captured(1)) : QString();
        if (column.isEmpty())
            throw Exception(QStringLiteral("Invalid Sort Column: ") + entry);
        terms << (m.captured(2).isEmpty() ? column : column + QLatin1Char(' ') + m.captured(2).toUpper());
        sorted << column.toUpper();
    }
    for (const QString &key : KeyColumns) {
        // Compared as resolved SQL, ignoring case. Sorting by "name desc", resolved to P.Name,
        // with key P.ProfileNo gives "P.Name DESC, P.ProfileNo".
        if (!key.isEmpty() && !sorted.contains(key.toUpper())) {
            terms << key;
            sorted << key.toUpper();
        }
    }
    if (terms.isEmpty())
        return QString();
    return QStringLiteral("\r\nOrder By ") + terms.join(QStringLiteral(", "));
}

namespace {
QString BoundNames(const QString &ParamName, const QVariantList &Values, qsizetype From, qsizetype To,
                   QVariantMap &Params)
{
    QString names;
    for (qsizetype i = From; i < To; ++i) {
        // Numbered by position in the whole list, so several lists of one condition never share a
        // name: the second starts at _501.
        const QString n = QStringLiteral("%1_%2").arg(ParamName).arg(i + 1);
        Params.insert(n, Values[i]);
        if (i > From)
            names += QLatin1Char(',');
        names += QLatin1Char(':') + n;
    }
    return QLatin1Char('(') + names + QLatin1Char(')');
}
}

QString ServerSQL::BoundInList(const QString &Column, const QString &ParamName, const QVariantList &Values,
                               bool Negate, QVariantMap &Params)
{
    // Empty text, since "in ()" is not valid SQL; the caller then has no condition to add.
    if (Values.isEmpty())
        return QString();
    // A single negated value goes on to the list form, "not in (:P_1)".
    if (Values.size() == 1 && !Negate) {
        Params.insert(ParamName, Values.first());
        return Column + QStringLiteral("=:") + ParamName;
    }
    const QString in = Column + (Negate ? QStringLiteral(" not in ") : QStringLiteral(" in "));
    QStringList lists;
    // 1,200 values make lists of 500, 500 and 200.
    for (qsizetype from = 0; from < Values.size(); from += MaxInListValues)
        lists << in + BoundNames(ParamName, Values, from, qMin(Values.size(), from + MaxInListValues), Params);
    if (lists.size() == 1)
        return lists.first();
    // A negated value must be missing from every list, hence "and". The brackets keep the "or"
    // together when the caller adds further conditions.
    return QLatin1Char('(') + lists.join(Negate ? QStringLiteral(" and ") : QStringLiteral(" or ")) + QLatin1Char(')');
}

QString ServerSQL::BoundValueSet(const QString &ParamName, const QVariantList &Values, QVariantMap &Params)
{
    // Raises instead of splitting, because the caller writes the column and the "in" and so one
    // set is all that fits there.
    if (Values.size() > MaxSetValues)
        throw Exception(QStringLiteral("Too many values in the list %1 (at most %2)").arg(ParamName).arg(MaxSetValues));
    return BoundNames(ParamName, Values, 0, Values.size(), Params);
}

void ServerSQL::CheckSelectList(const QString &Columns, const QStringList &IncludeCols, const QStringList &ExcludeCols)
{
    if (!Columns.trimmed().isEmpty())
        return;
    // When both lists were sent, the include list is the one reported.
    if (!IncludeCols.isEmpty())
        throw Exception(QStringLiteral("Include Columns name no column that can be selected: ") +
                        IncludeCols.join(QLatin1Char(',')));
    throw Exception(QStringLiteral("Exclude Columns leave no column to select: ") + ExcludeCols.join(QLatin1Char(',')));
}
