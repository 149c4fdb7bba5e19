#include "framework/server/TModuleQuery.h"

#include "platform/Exception.h"
#include "foundation/log/LogMasking.h"
#include "platform/sql/SqlParamParser.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <algorithm>

TModuleQuery::TModuleQuery(QString Name, bool Writes) : Name(std::move(Name)), Writes(Writes) {}

TModuleQuery::~TModuleQuery()
{
    m_rows.reset();
    m_statement.reset();
}

void TModuleQuery::SetSQL(const QString &Sql)
{
    Close();
    // A new statement starts without values, also when its text is the one
    // before: a value the caller does not set again is null, never the last
    // request's.
    m_values.clear();
    if (Sql == m_sql)
        return;
    m_statement.reset();
    m_preparedOn = nullptr;
    m_sql = Sql;
    m_startLine.clear();
    ParamFields.clear();
    ParamFieldsCount = -1;
    // The engine only changes the placeholders, never the names.
    m_paramNames = SqlParamParser::ParseCached(Sql, TSqlEngine::Firebird).Names;
}

void TModuleQuery::SetParam(const QString &ParamName, const QVariant &Value)
{
    // Names come upper case from the field definitions; skip the case table then.
    const bool upper = std::none_of(ParamName.begin(), ParamName.end(),
                                    [](QChar c) { return c.unicode() > 127 || (c >= u'a' && c <= u'z'); });
    const QString key = upper ? ParamName : ParamName.toUpper();
    if (!m_paramNames.contains(key))
        throw Exception(QStringLiteral("%1: Parameter '%2' not found").arg(Name, ParamName));
    m_values.insert(key, Value);
}

TSqlStatement &TModuleQuery::Bind(TSqlTransaction &Transaction)
{
    Close();
    if (!m_statement || m_preparedOn != &Transaction) {
        m_statement.reset();
        m_statement = Transaction.Prepare(m_sql);
        m_preparedOn = &Transaction;
    }
    m_statement->ClearParams();
    for (const QString &n : m_paramNames)
        m_statement->SetParam(n, m_values.value(n));
    return *m_statement;
}

void TModuleQuery::Unprepare()
{
    Close();
    m_statement.reset();
    m_preparedOn = nullptr;
    m_values.clear();
}

const QVariant &TModuleQuery::ParamRef(const QString &UpperName) const
{
    static const QVariant null;
    const auto it = m_values.constFind(UpperName);
    return it == m_values.constEnd() ? null : *it;
}

const QString &TModuleQuery::MaskedStartLine(const QString &ModuleName, const QString &Title) const
{
    const QString key = Title.isEmpty() ? ModuleName + QLatin1Char('\n') + Name : QLatin1Char('\t') + Title;
    if (m_startLine.isEmpty() || key != m_startLineKey) {
        const QString line = Title.isEmpty() ? QStringLiteral("Running ") + ModuleName + QLatin1Char(' ') + Name +
                                                   QStringLiteral("\r\n[SQL] ") + m_sql
                                             : QStringLiteral("Running ") + Title + QStringLiteral("\r\n[SQL, ") + Title +
                                                   QStringLiteral("] ") + m_sql;
        m_startLine = LogMasking::MaskSecrets(line);
        m_startLineKey = key;
    }
    return m_startLine;
}
