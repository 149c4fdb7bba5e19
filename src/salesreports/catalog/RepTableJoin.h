#pragma once

#include "salesreports/catalog/TableAlias.h"

#include <QtCore/QString>

// How an alias is brought into a report query: its join clause (empty when
// its fields use sub-selects) and the alias it joins onto, which must be
// joined first. In the booking clause "%1" stands for the booking table.
struct RepTableJoin
{
    QString S;
    TableAlias T = TableAlias::Tbl_I;
};
