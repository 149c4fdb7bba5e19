#include "framework/server/TModuleQuery.h"
#include "framework/server/TLeanInsert.h"

#include "platform/Exception.h"
#include "foundation/log/LogMasking.h"
#include "platform/sql/SqlParamParser.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QCryptographicHash>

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
    ClearParams();
    if (Sql == m_sql)
        return;
    m_statement.reset();
    m_lean.reset();
    m_preparedOn = nullptr;
    m_sql = Sql;
    m_sqlHash.clear();
    m_startLine.clear();
    ParamFields.clear();
    ParamFieldsCount = -1;
    ParamFieldsSerial = 0;
    ParamKinds.clear();
    // The engine only changes the placeholders, never the names.
    m_paramNames = SqlParamParser::ParseCached(Sql, TSqlEngine::Firebird).Names;
    m_valueAt = QVariantList(m_paramNames.size());
    m_isSet.assign(size_t(m_paramNames.size()), false);
    m_setCount = 0;
}

void TModuleQuery::ClearParams()
{
    // Values still shared (with a log line not yet made) are left to it.
    if (!m_valueAt.isDetached()) {
        m_valueAt = QVariantList(m_valueAt.size());
        std::fill(m_isSet.begin(), m_isSet.end(), false);
        m_setCount = 0;
        return;
    }
    // Only a value set since the last clear is non-null: a module releasing
    // its connection clears dozens of untouched queries.
    if (m_setCount == 0)
        return;
    for (size_t i = 0; i < m_isSet.size(); ++i)
        if (m_isSet[i]) {
            m_valueAt[qsizetype(i)] = QVariant();
            m_isSet[i] = false;
        }
    m_setCount = 0;
}

void TModuleQuery::SetParamAt(int Index, const QVariant &Value)
{
    m_valueAt[Index] = Value;
    if (!m_isSet[size_t(Index)]) {
        m_isSet[size_t(Index)] = true;
        ++m_setCount;
    }
}

void TModuleQuery::SetParamAt(int Index, QVariant &&Value)
{
    m_valueAt[Index] = std::move(Value);
    if (!m_isSet[size_t(Index)]) {
        m_isSet[size_t(Index)] = true;
        ++m_setCount;
    }
}

QVariant *TModuleQuery::RowValues(const std::vector<int> &Fields)
{
    if (!m_valueAt.isDetached()) {
        QVariantList fresh(m_valueAt.size());
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i] < 0)
                fresh[qsizetype(i)] = std::as_const(m_valueAt)[qsizetype(i)];
        m_valueAt = std::move(fresh);
    }
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i] >= 0 && !m_isSet[i]) {
            m_isSet[i] = true;
            ++m_setCount;
        }
    return m_valueAt.data();
}

qsizetype TModuleQuery::IndexOf(const QString &Name) const
{
    // Asked row after row with names as the code spells them: an ASCII name
    // is compared with the upper-case names in place, not upper-cased first.
    const char16_t *given = reinterpret_cast<const char16_t *>(Name.constData());
    const qsizetype size = Name.size();
    if (std::any_of(given, given + size, [](char16_t c) { return c > 127; }))
        return m_paramNames.indexOf(Name.toUpper());
    for (qsizetype i = 0; i < m_paramNames.size(); ++i) {
        const QString &n = m_paramNames[i];
        if (n.size() != size)
            continue;
        const char16_t *have = reinterpret_cast<const char16_t *>(n.constData());
        qsizetype k = 0;
        while (k < size && have[k] == (given[k] >= u'a' && given[k] <= u'z' ? given[k] - (u'a' - u'A') : given[k]))
            ++k;
        if (k == size)
            return i;
    }
    return -1;
}

bool TModuleQuery::IsParamSet(const QString &Name) const
{
    const qsizetype at = IndexOf(Name);
    return at >= 0 && m_isSet[size_t(at)];
}

QVariantMap TModuleQuery::Values() const
{
    QVariantMap values;
    for (qsizetype i = 0; i < m_paramNames.size(); ++i)
        if (m_isSet[size_t(i)])
            values.insert(m_paramNames[i], m_valueAt[i]);
    return values;
}

void TModuleQuery::SetParam(const QString &ParamName, const QVariant &Value)
{
    const qsizetype at = IndexOf(ParamName);
    if (at < 0)
        throw Exception(QStringLiteral("%1: Parameter '%2' not found").arg(Name, ParamName));
    SetParamAt(int(at), Value);
}

TSqlStatement &TModuleQuery::Bind(TSqlTransaction &Transaction)
{
    Close();
    if (!m_statement || m_preparedOn != &Transaction || !m_statement->Attached()) {
        m_statement.reset();
        m_statement = Transaction.Prepare(m_sql);
        m_preparedOn = &Transaction;
        m_sameOrder = m_statement->ParamNames() == m_paramNames;
    }
    // Read without detaching: the values may be shared with a log line.
    const QVariantList &values = m_valueAt;
    if (m_sameOrder) {
        // Shared with the statement, not copied value by value.
        m_statement->SetValues(values);
    } else {
        m_statement->ClearParams();
        for (int i = 0; i < m_paramNames.size(); ++i)
            m_statement->SetParam(m_paramNames[i], values.at(i));
    }
    return *m_statement;
}

std::shared_ptr<TSqlStatement> TModuleQuery::BindLeanInsert(TSqlTransaction &Transaction)
{
    Close();
    if (!m_lean)
        m_lean = std::make_unique<TLeanInsert>(m_sql);
    return m_lean->Bind(Transaction, m_paramNames, m_valueAt);
}

void TModuleQuery::Unprepare()
{
    Close();
    if (m_lean)
        m_lean->Unprepare();
    m_statement.reset();
    m_preparedOn = nullptr;
    ClearParams();
}

const QVariant &TModuleQuery::ParamRef(const QString &UpperName) const
{
    static const QVariant null;
    const qsizetype at = m_paramNames.indexOf(UpperName);
    return at < 0 ? null : m_valueAt[at];
}

const QString &TModuleQuery::MaskedStartLine(const QString &ModuleName, const QString &Title) const
{
    // Asked for every row of an apply: the kept key is compared in place.
    const QStringView kept(m_startLineKey);
    const bool same = Title.isEmpty()
                          ? kept.size() == ModuleName.size() + 1 + Name.size() && kept.startsWith(ModuleName) &&
                                kept[ModuleName.size()] == QLatin1Char('\n') && kept.endsWith(Name)
                          : kept.size() == Title.size() + 1 && kept[0] == QLatin1Char('\t') && kept.sliced(1) == Title;
    if (m_startLine.isEmpty() || !same) {
        const QString key = Title.isEmpty() ? ModuleName + QLatin1Char('\n') + Name : QLatin1Char('\t') + Title;
        const QString line = Title.isEmpty() ? QStringLiteral("Running ") + ModuleName + QLatin1Char(' ') + Name +
                                                   QStringLiteral("\r\n[SQL] ") + m_sql
                                             : QStringLiteral("Running ") + Title + QStringLiteral("\r\n[SQL, ") + Title +
                                                   QStringLiteral("] ") + m_sql;
        m_startLine = LogMasking::MaskSecrets(line);
        m_startLineKey = key;
    }
    return m_startLine;
}

const QString &TModuleQuery::SqlHash() const
{
    if (m_sqlHash.isEmpty())
        m_sqlHash =
            QString::fromLatin1(QCryptographicHash::hash(m_sql.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    return m_sqlHash;
}
