#pragma once

#include "platform/sql/SqlTypes.h"

#include <QMetaType>

// Tests run their cases on each engine through Qt Test's data tables.
Q_DECLARE_METATYPE(TSqlEngine)
