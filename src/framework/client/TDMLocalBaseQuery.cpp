/*
 * Counts the main dataset's rows, testing Active before asking for RecordCount.
 */
#include "framework/client/TDMLocalBaseQuery.h"

#include "platform/dataset/ClientDataSet.h"

int TDMLocalBaseQuery::GetCount()
{
    return m_mainCDS->Active() ? m_mainCDS->RecordCount() : 0;
}
