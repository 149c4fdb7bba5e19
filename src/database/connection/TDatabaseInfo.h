#pragma once

#include <QString>

// Describes one database connection: where it is and who logs in.
class TDatabaseInfo
{
public:
    QString DBPort;          // "3050" for Firebird, the server port for type 1
    QString HostName;        // empty for a local (embedded) database
    QString HostIP;          // used in place of HostName when not empty
    QString Path;            // folder of the database file, or the database name (type 1)
    QString Filename;        // file name of the database file; empty for type 1
    QString Username;
    QString Password;
    QString AdminUsername;
    QString AdminPassword;
    QString FullDatabaseName;
    QString AliasName;       // always upper-cased
    int DBType = 0;          // 0 InterBase (Firebird), 1 Oracle (PostgreSQL)
    int DBServerNo = 0;
    int DBRecNo = 0;
    QString Protocol;        // "TCP" or "Local" for Firebird, empty for type 1

    // Sets everything but FullDatabaseName; the alias name is upper-cased.
    void SetDBParams(int DBType, const QString &DBPort, const QString &HostName, const QString &HostIP,
                     const QString &Path, const QString &Filename, const QString &Username, const QString &Password,
                     const QString &AdminUsername, const QString &AdminPassword, const QString &AliasName,
                     int DBServerNo, int DBRecNo, const QString &Protocol);

    // Copies the connection fields (not the alias, numbers or full name).
    void AssignConnection(const TDatabaseInfo &Other);
};
