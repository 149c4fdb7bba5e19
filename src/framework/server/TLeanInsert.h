#pragma once
#include "platform/sql/SqlTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <memory>
#include <vector>

class TSqlConnection;
class TSqlStatement;
class TSqlTransaction;

// A plain "insert into T (columns) values (:params)" run without the columns
// bound NULL that have no default: the stored row is the same, and the engine
// does no work for them (a wide row of a new booking leaves most of them
// empty). A column with a default, an identity or a computed value is
// always sent, so an explicit NULL stays NULL. One statement per pattern of
// left-out columns, prepared on the transaction in use.
class TLeanInsert
{
public:
    explicit TLeanInsert(const QString &Sql);
    TLeanInsert(const TLeanInsert &) = delete;
    TLeanInsert &operator=(const TLeanInsert &) = delete;

    // The statement for these values (by the query's upper-case parameter
    // names), with them set; null when nothing would be left out, or the
    // text is not of the plain form.
    std::shared_ptr<TSqlStatement> Bind(TSqlTransaction &T, const QStringList &Names, const QVariantList &Values);
    void Unprepare();

private:
    struct TPair
    {
        QString Column; // upper case
        QString Param;  // upper case
    };
    // Per pair: its column may be left out when NULL (it has no default).
    const QList<bool> &MayGo(TSqlTransaction &T);
    // A pattern's text and value places depend on the query text only: kept
    // across transactions, only the statement is prepared again.
    struct TShape
    {
        QByteArray Pattern; // per pair: '1' sent, '0' left out
        QString Text;
        qsizetype NameCount = 0;
        QList<int> Slot; // per pair: its place among the statement's names, -1 when left out
    };
    struct TPrepared
    {
        const TShape *Shape = nullptr;
        std::shared_ptr<TSqlStatement> Statement;
    };

    bool m_plainForm = false;
    QString m_table;
    QString m_head;
    QList<TPair> m_pairs;
    // Per pair: where its value stands among the names last asked with.
    QList<int> m_at;
    const QString *m_namesOf = nullptr;
    QList<bool> m_mayGo;
    quint64 m_mayGoGeneration = ~quint64(0);
    const TSqlConnection *m_mayGoOf = nullptr;
    TSqlEngine m_mayGoEngine = TSqlEngine::Firebird;
    int m_mayGoPort = 0;
    QString m_mayGoDatabase;
    QString m_mayGoHost;
    // Shapes live as long as this object: the last one used is kept by address.
    std::map<QByteArray, std::unique_ptr<TShape>> m_shapes;
    const TShape *m_lastShape = nullptr;
    QByteArray m_pattern;
    TSqlTransaction *m_preparedOn = nullptr;
    std::vector<TPrepared> m_prepared;
};
