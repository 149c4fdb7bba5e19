#pragma once

#include "platform/Exception.h"

#include <QSet>
#include <QString>

class TSqlTransaction;

VESKO_EXCEPTION(EAdHocQueryRefused, Exception);

// What the database administrator's free query may not do although its
// transaction is read-only: move a generator (generators stand outside any
// transaction), call a stored routine (which may move one), set the
// connection's context values (the connection goes back to the pool), or
// read the tables of the card-data key (it has a door of its own). The
// check reads the text as plain words and refuses whatever it would have to
// interpret as the engine does: comments, the engine's alternative quoting,
// control characters, more than one statement. So no form of the text can
// hide a word from it. It keeps no agency apart: only the administrator of
// the whole database runs such a query.
class TAdHocQueryGuard
{
public:
    // Upper-case names of the stored procedures, functions and packages.
    using TRoutines = QSet<QString>;
    static TRoutines ReadFirebirdRoutines(TSqlTransaction &Transaction);

    // The statement to run: SQL trimmed, without a closing semicolon. Raises
    // EAdHocQueryRefused naming what is refused.
    static QString Check(const QString &SQL, const TRoutines &Routines);
};
