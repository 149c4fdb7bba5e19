/*
 * Turns the path text of a database alias into the separate fields of a TDatabaseInfo. Each setter
 * refuses a blank path, trims it, cuts it into server, port and database parts, fills in the
 * default port and hands the lot to SetDBParams in one call. The Firebird setter first asks
 * GetTCP_ServerName whether the path names a server, and treats a refusal as a local file. The
 * PostgreSQL setter has no local form and does its own cutting.
 */
#include "database/connection/DatabasePaths.h"

#include "database/connection/TDatabaseInfo.h"
#include "platform/Exception.h"

#include <QRegularExpression>

namespace DatabasePaths
{
namespace
{
// "host" or "host/port": letters, digits, dots, dashes; at least two
// characters so that a drive letter is never taken for a host.
const QRegularExpression HostPart(QStringLiteral("^([A-Za-z0-9._-]{2,})(?:/([0-9]{1,5}))?$"));

void CheckPath(const QString &DatabasePath)
{
    if (DatabasePath.trimmed().isEmpty())
        throw Exception(QStringLiteral("Database Path Not Specified"));
}
}

// Tries the double-separator form first, then "host:path". ServerName and FileName are written
// just before a true return. Port is left alone by the double-separator form, so the caller should
// pass it in empty.
bool GetTCP_ServerName(QString &ATemp, QString &ServerName, QString &FileName, QString *Port)
{
    if (ATemp.startsWith(QStringLiteral("\\\\")) || ATemp.startsWith(QStringLiteral("//"))) {
        const QString rest = ATemp.mid(2);
        const QChar sep = ATemp.at(0);
        // The host must end with the same kind of separator the path began with. No separator, or
        // an empty host, gives false.
        const int cut = rest.indexOf(sep);
        if (cut <= 0)
            return false;
        ServerName = rest.left(cut);
        FileName = rest.mid(cut + 1);
        ATemp = ServerName + QLatin1Char(':') + FileName;
        return true;
    }
    const int colon = ATemp.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QRegularExpressionMatch m = HostPart.match(ATemp.left(colon));
    // "C:\DATA\A.GDB" fails here because "C" is one character, so it stays local.
    // "db1/3051:/data/a.fdb" gives host db1, port 3051 and file /data/a.fdb. Nothing after the
    // colon also means local.
    if (!m.hasMatch() || colon + 1 >= ATemp.size())
        return false;
    ServerName = m.captured(1);
    if (Port)
        *Port = m.captured(2);
    FileName = ATemp.mid(colon + 1);
    return true;
}

void SetIBItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                   const QString &DBUsername, const QString &DBPassword, const QString &AdminUsername,
                   const QString &AdminPassword)
{
    CheckPath(DatabasePath);
    QString temp = DatabasePath.trimmed();
    QString host, fileName, port;
    QString protocol;
    if (GetTCP_ServerName(temp, host, fileName, &port)) {
        protocol = QStringLiteral("TCP");
    } else {
        protocol = QStringLiteral("Local");
        host.clear();
        fileName = temp;
    }
    // Cuts at the last separator of either kind. "/data/agency.fdb" gives folder "/data/" and file
    // "agency.fdb"; with no separator cut is -1, which leaves the folder empty and the whole text
    // as the file.
    const int cut = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString folder = fileName.left(cut + 1);
    const QString file = fileName.mid(cut + 1);
    DBInfo.SetDBParams(0, port.isEmpty() ? QString::fromLatin1(DefaultFirebirdPort) : port, host, host, folder, file,
                       DBUsername, DBPassword, AdminUsername, AdminPassword, AliasName, 0, 0, protocol);
}

void SetOraItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                    const QString &DBUsername, const QString &DBPassword, const QString &AdminUsername,
                    const QString &AdminPassword)
{
    CheckPath(DatabasePath);
    const QString path = DatabasePath.trimmed();
    const int colon = path.indexOf(QLatin1Char(':'));
    const QString server = colon < 0 ? path : path.left(colon);
    // "db1/5433:agency" gives host db1, port 5433 and database agency. Text after a second colon
    // is dropped; without a colon the whole path is the server and the database stays empty.
    const QString service = colon < 0 ? QString() : path.mid(colon + 1).section(QLatin1Char(':'), 0, 0);
    const int slash = server.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? server : server.left(slash);
    QString port = slash < 0 ? QString() : server.mid(slash + 1).section(QLatin1Char('/'), 0, 0);
    if (port.isEmpty())
        port = QString::fromLatin1(DefaultPostgresPort);
    // The database name travels in the folder position, and the file position stays empty.
    DBInfo.SetDBParams(1, port, host, host, service, QString(), DBUsername, DBPassword, AdminUsername, AdminPassword,
                       AliasName, 0, 0, QString());
}
}
