/*
 * Builds connection parameters for either engine and describes them for logs. The PostgreSQL path
 * lets libpq split and check the conninfo string, then puts the keywords that have a field of
 * their own into it and collects the others in Options.
 */
#include "platform/sql/SqlTypes.h"

#include "platform/sql/ESqlError.h"

#include <libpq-fe.h>

TSqlConnectParams TSqlConnectParams::FromPgConnInfo(const QString &conninfo)
{
    TSqlConnectParams p;
    p.Engine = TSqlEngine::PostgreSQL;
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    if (!opts) {
        const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("out of memory");
        // Must come after msg has copied the text, which libpq allocated.
        PQfreemem(err);
        throw ESqlError(QStringLiteral("Invalid PostgreSQL connection string: %1").arg(msg));
    }
    QStringList rest;
    for (PQconninfoOption *o = opts; o->keyword; ++o) {
        // libpq lists the keywords it knows with a null val for those not given; skipping them
        // leaves the field defaults in place.
        if (!o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword);
        const QString val = QString::fromUtf8(o->val);
        if (key == QLatin1String("dbname"))
            p.Database = val;
        else if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            p.Host = val;
        else if (key == QLatin1String("port"))
            p.Port = val.toInt();
        else if (key == QLatin1String("user"))
            p.User = val;
        else if (key == QLatin1String("password"))
            p.Password = val;
        else
            rest << key + QLatin1Char('=') + val;
    }
    PQconninfoFree(opts);
    p.Options = rest.join(QLatin1Char(' '));
    return p;
}

TSqlConnectParams TSqlConnectParams::EmbeddedFirebird(const QString &path)
{
    TSqlConnectParams p;
    p.Engine = TSqlEngine::Firebird;
    p.Database = path;
    return p;
}

QString TSqlConnectParams::Describe() const
{
    QString s = Engine == TSqlEngine::Firebird ? QStringLiteral("Firebird ") : QStringLiteral("PostgreSQL ");
    // Port 0 means not set and is left out: "PostgreSQL localhost:5432 shop as app" becomes
    // "PostgreSQL localhost shop as app".
    if (!Host.isEmpty())
        s += Host + (Port ? QStringLiteral(":%1").arg(Port) : QString()) + QLatin1Char(' ');
    s += Database;
    if (!User.isEmpty())
        s += QStringLiteral(" as ") + User;
    return s;
}
