#pragma once

#include <QString>

class TDatabaseInfo;

// Alias paths turned into connection descriptions.
//
// Firebird (type 0): a local file ("/data/agency.fdb", "C:\DATA\AGENCY.GDB")
// opens embedded; "host:path", "host/port:path" and "\\host\path" go to a
// server. A single letter before the first ":" is a drive, not a host.
//
// PostgreSQL (type 1): "host[/port]:database"; no port means 5432.
namespace DatabasePaths
{
// Splits a server path. False for a local path; ATemp becomes "host:file"
// for the "\\host\file" form.
bool GetTCP_ServerName(QString &ATemp, QString &ServerName, QString &FileName, QString *Port = nullptr);

// Raise "Database Path Not Specified" for an empty path.
void SetIBItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                   const QString &DBUsername, const QString &DBPassword, const QString &AdminUsername,
                   const QString &AdminPassword);
void SetOraItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                    const QString &DBUsername, const QString &DBPassword, const QString &AdminUsername,
                    const QString &AdminPassword);

const char *const DefaultFirebirdPort = "3050";
const char *const DefaultPostgresPort = "5432";
}
