/*
 * Lets the base prepare first, then returns the standard record select.
 */
#include "setup/server/TdmServerSetupTable.h"

QString TdmServerSetupTable::PrepareQuery()
{
    TdmServerBaseUpdateDataset::PrepareQuery();
    QString sql;
    GetRecordSelectSQL(sql);
    return sql;
}
