#pragma once

#include "platform/Exception.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TSqlTransaction;

VESKO_EXCEPTION(EAdHocQueryRefused, Exception);

// Keeps an ad-hoc query inside the session's agency: every table the query
// names is read through a derived table of that agency's rows and of its
// columns that hold no secret (password hashes, enciphered values, keys),
// so neither a join nor "*" reaches another agency or a secret. A table
// without an agency column, the system tables, the settings that hold the
// card-data key, stored routines and generators are refused by name.
class TAdHocQueryScope
{
public:
    struct TCatalog
    {
        // Upper-case table or view name -> its upper-case columns in order.
        QHash<QString, QStringList> Tables;
        // Upper-case names of stored procedures and functions.
        QSet<QString> Routines;
    };

    // The user tables and views and the stored routines of a Firebird database.
    static TCatalog ReadFirebirdCatalog(TSqlTransaction &Transaction);

    // SQL: a single SELECT (or WITH) statement. AgencyParam: the name of the
    // parameter that will carry the session's agency. Raises
    // EAdHocQueryRefused naming what cannot be queried.
    static QString Restrict(const QString &SQL, const TCatalog &Catalog, const QString &AgencyParam);

    static bool SecretColumn(const QString &Name);
};
