#include "framework/server/TLeanInsert.h"
#include "platform/VariantIsNull.h"
#include "platform/sql/SqlParamParser.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlStatementCache.h"
#include "platform/sql/TSqlTransaction.h"
#include <QRegularExpression>
#include <map>
#include <mutex>

namespace {
struct TLeanPlainColumns
{
    quint64 Generation = 0;
    QStringList Columns;
};

// Per database and table, for every module of the process: asked once.
std::mutex &LeanPlainLock()
{
    static std::mutex m;
    return m;
}
std::map<QString, TLeanPlainColumns> &LeanPlainColumns()
{
    static std::map<QString, TLeanPlainColumns> m;
    return m;
}

QString LeanDatabaseKey(const TSqlConnection &C)
{
    const TSqlConnectParams &p = C.Params();
    return QStringLiteral("%1|%2|%3|%4").arg(int(p.Engine)).arg(p.Host).arg(p.Port).arg(p.Database);
}

// Columns with no default of any kind, of their own or their domain's.
QStringList AskLeanPlainColumns(TSqlTransaction &T, const QString &Table)
{
    const bool firebird = T.Connection().Engine() == TSqlEngine::Firebird;
    const QString sql =
        firebird ? QStringLiteral("select trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
                                  "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :T and "
                                  "rf.RDB$DEFAULT_SOURCE is null and f.RDB$DEFAULT_SOURCE is null and "
                                  "f.RDB$COMPUTED_SOURCE is null and rf.RDB$IDENTITY_TYPE is null")
                 : QStringLiteral("select upper(a.attname) from pg_attribute a join pg_class c on c.oid = a.attrelid "
                                  "join pg_type t on t.oid = a.atttypid where c.relname = lower(:T) and "
                                  "pg_table_is_visible(c.oid) and a.attnum > 0 and not a.attisdropped and "
                                  "not a.atthasdef and a.attidentity = '' and a.attgenerated = '' and "
                                  "t.typdefault is null");
    QStringList columns;
    for (const QVariantList &r : T.SelectRows(sql, {{QStringLiteral("T"), Table}}))
        columns << r.value(0).toString();
    return columns;
}
}

TLeanInsert::TLeanInsert(const QString &Sql)
{
    // Only the plain form: every value a lone parameter, nothing after it.
    static const QRegularExpression plain(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s*\\(([^()]*)\\)\\s*values\\s*\\(([^()']*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = plain.match(Sql);
    if (!m.hasMatch())
        return;
    const QStringList columns = m.captured(2).split(QLatin1Char(','));
    const QStringList values = m.captured(3).split(QLatin1Char(','));
    if (columns.size() != values.size())
        return;
    static const QRegularExpression column(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    static const QRegularExpression param(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_$]*)$"));
    for (int i = 0; i < columns.size(); ++i) {
        const QString c = columns[i].trimmed();
        const QRegularExpressionMatch p = param.match(values[i].trimmed());
        if (!column.match(c).hasMatch() || !p.hasMatch())
            return;
        m_pairs.push_back({c.toUpper(), p.captured(1).toUpper()});
    }
    m_table = m.captured(1).toUpper();
    m_head = QStringLiteral("insert into ") + m.captured(1) + QStringLiteral(" (");
    m_plainForm = !m_pairs.isEmpty();
}

const QList<bool> &TLeanInsert::MayGo(TSqlTransaction &T)
{
    const quint64 now = TSqlStatementCache::SchemaGeneration();
    // The same database as the last time: a connection's address alone could
    // be another's that took a freed one's place.
    const TSqlConnectParams &p = T.Connection().Params();
    if (m_mayGoGeneration == now && m_mayGoOf == &T.Connection() && m_mayGoEngine == p.Engine &&
        m_mayGoPort == p.Port && m_mayGoDatabase == p.Database && m_mayGoHost == p.Host)
        return m_mayGo;
    const QString key = LeanDatabaseKey(T.Connection()) + QLatin1Char('|') + m_table;
    QStringList plain;
    bool known = false;
    {
        std::lock_guard lock(LeanPlainLock());
        const auto it = LeanPlainColumns().find(key);
        if (it != LeanPlainColumns().end() && it->second.Generation == now) {
            plain = it->second.Columns;
            known = true;
        }
    }
    if (!known) {
        plain = AskLeanPlainColumns(T, m_table);
        std::lock_guard lock(LeanPlainLock());
        LeanPlainColumns()[key] = {now, plain};
    }
    m_mayGo.clear();
    for (const TPair &pair : m_pairs)
        m_mayGo << plain.contains(pair.Column);
    m_mayGoGeneration = now;
    m_mayGoOf = &T.Connection();
    m_mayGoEngine = p.Engine;
    m_mayGoPort = p.Port;
    m_mayGoDatabase = p.Database;
    m_mayGoHost = p.Host;
    return m_mayGo;
}

std::shared_ptr<TSqlStatement> TLeanInsert::Bind(TSqlTransaction &T, const QStringList &Names, const QVariantList &Values)
{
    if (!m_plainForm)
        return nullptr;
    // Where each pair's value stands: worked out again only for another list
    // of names (the query's names stay while its text does).
    if (m_namesOf != Names.constData() || m_at.size() != m_pairs.size()) {
        m_at.clear();
        for (const TPair &p : m_pairs)
            m_at << int(Names.indexOf(p.Param));
        m_namesOf = Names.constData();
    }
    // Which pairs may go, written into a buffer kept between rows.
    m_pattern.fill('1', m_pairs.size());
    char *pattern = m_pattern.data();
    bool any = false;
    const QList<bool> *mayGo = nullptr;
    for (int i = 0; i < m_pairs.size(); ++i) {
        // Read in place: a copy per column of a wide row is most of the work.
        const int at = m_at[i];
        if (at >= 0 && at < Values.size() && !VariantIsNull(Values.at(at)))
            continue;
        if (!mayGo)
            mayGo = &MayGo(T);
        if (mayGo->at(i)) {
            pattern[i] = '0';
            any = true;
        }
    }
    if (!any)
        return nullptr;
    // The rows of one save mostly leave out the same columns: the last
    // pattern is tried before the kept ones are looked up.
    if (!m_lastShape || m_lastShape->Pattern != m_pattern) {
        auto found = m_shapes.find(m_pattern);
        if (found == m_shapes.end()) {
            // Copies of their own: the kept buffer is written again next row.
            const QByteArray own(m_pattern.constData(), m_pattern.size());
            found = m_shapes.emplace(own, std::make_unique<TShape>()).first;
            TShape *kept = found->second.get();
            kept->Pattern = own;
            QStringList columns, params;
            for (int i = 0; i < m_pairs.size(); ++i)
                if (pattern[i] == '1') {
                    columns << m_pairs[i].Column;
                    params << QLatin1Char(':') + m_pairs[i].Param;
                }
            kept->Text = m_head + columns.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                         params.join(QLatin1Char(',')) + QLatin1Char(')');
            // Each sent pair's place among the statement's own names (the
            // engine only changes the placeholders, never the names).
            const QStringList names = SqlParamParser::ParseCached(kept->Text, TSqlEngine::Firebird).Names;
            kept->NameCount = names.size();
            for (int i = 0; i < m_pairs.size(); ++i)
                kept->Slot << (pattern[i] == '1' ? int(names.indexOf(m_pairs[i].Param)) : -1);
        }
        m_lastShape = found->second.get();
    }
    const TShape &shape = *m_lastShape;
    if (m_preparedOn != &T) {
        m_prepared.clear();
        m_preparedOn = &T;
    }
    // Statements of this transaction, by shape: mostly one or two.
    std::shared_ptr<TSqlStatement> *statement = nullptr;
    for (TPrepared &p : m_prepared)
        if (p.Shape == &shape) {
            statement = &p.Statement;
            break;
        }
    if (!statement) {
        m_prepared.push_back({&shape, nullptr});
        statement = &m_prepared.back().Statement;
    }
    if (!*statement || !(*statement)->Attached())
        *statement = T.Prepare(shape.Text);
    QVariantList values(shape.NameCount);
    for (int i = 0; i < m_pairs.size(); ++i)
        if (shape.Slot[i] >= 0 && m_at[i] >= 0 && m_at[i] < Values.size())
            values[shape.Slot[i]] = Values.at(m_at[i]);
    (*statement)->SetValues(values);
    return *statement;
}

void TLeanInsert::Unprepare()
{
    m_prepared.clear();
    m_preparedOn = nullptr;
}
