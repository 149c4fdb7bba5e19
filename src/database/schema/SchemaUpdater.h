#pragma once

#include "platform/Exception.h"

#include <QStringList>

#include <functional>

class TSqlConnection;
class TSqlTransaction;

// The database is of a schema version this program does not know.
VESKO_EXCEPTION(ESchemaVersionException, Exception);

// Creates and upgrades the database from the step files of schema/.
//
// Each business area keeps its steps in schema/<area>/, one file per step,
// named "<major>.<minor>_<title>.sql" (e.g. schema/core/117.003_core.sql).
// A database records the steps it has in SCHEMASTEP; Apply() runs every step
// it lacks, in version order, each once. TableVersion holds the highest
// version applied (TableVersionNo = major, KDVMinorVersionNo = minor).
namespace SchemaUpdater {

struct TVersion
{
    int Major = 0;
    int Minor = 0;
    bool operator<(const TVersion &o) const { return Major != o.Major ? Major < o.Major : Minor < o.Minor; }
    bool operator==(const TVersion &o) const { return Major == o.Major && Minor == o.Minor; }
    QString ToString() const;
};

struct TStep
{
    QString Area;     // "core"
    QString Name;     // "117.003_core"
    TVersion Version;
    QString Text;
    // A step of the program's own code (rows made from what the database
    // holds) instead of statements; runs in the step's transaction.
    std::function<void(TSqlTransaction &)> Run;
};

// The steps compiled into the program, in the order they are applied.
QList<TStep> ProgramSteps();
TVersion ProgramVersion();

// The active TableVersion row; 0.0 when the database has no schema yet.
TVersion DatabaseVersion(TSqlConnection &connection);

// Reports each step as it starts: its position (from 1) and the count of
// steps to apply.
using TProgress = std::function<void(int Step, int Count)>;

// Brings the database up to the program's version; returns the names
// ("core/117.003_core") of the steps applied now. Raises
// ESchemaVersionException, changing nothing, when the database is newer than
// the program or holds steps the program does not know.
QStringList Apply(TSqlConnection &connection, const TProgress &progress = {});
// The same with an explicit list of steps (tests, tools).
QStringList Apply(TSqlConnection &connection, const QList<TStep> &steps, const TProgress &progress = {});

}
