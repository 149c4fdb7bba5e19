#pragma once

#include "database/schema/SchemaUpdater.h"

#include <QList>
#include <QString>

// The program's steps but one: a database made before that step existed.
inline QList<SchemaUpdater::TStep> StepsWithout(const QString &StepName)
{
    QList<SchemaUpdater::TStep> steps;
    for (const SchemaUpdater::TStep &s : SchemaUpdater::ProgramSteps())
        if (s.Area + QLatin1Char('/') + s.Name != StepName)
            steps << s;
    return steps;
}
