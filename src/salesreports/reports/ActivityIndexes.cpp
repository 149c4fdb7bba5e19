/*
 * Defines named descending indexes on a client dataset, first dropping an index of the same name,
 * and can make the new one current.
 */
#include "salesreports/reports/ActivityIndexes.h"

#include "platform/dataset/ClientDataSet.h"

namespace ActivityIndexes
{
void Set(TClientDataSet &DataSet, const QString &Name, const QString &Fields, const QString &DescFields)
{
    // The dataset outlives a run; the next run's index replaces this one.
    for (const TIndexDef &d : DataSet.IndexDefs())
        if (d.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            // An index in use is released before it is deleted.
            if (DataSet.IndexName().compare(Name, Qt::CaseInsensitive) == 0)
                DataSet.SetIndexFieldNames(QString());
            DataSet.DeleteIndex(d.Name);
            // The loop must stop here, since the deletion can change the list it walks.
            break;
        }
    // Only a null DescFields stands for all of Fields; an empty string that is not null is passed
    // on as given.
    DataSet.AddIndex(Name, Fields, {}, DescFields.isNull() ? Fields : DescFields, Fields);
}

void Use(TClientDataSet &DataSet, const QString &Name, const QString &Fields, const QString &DescFields)
{
    Set(DataSet, Name, Fields, DescFields);
    DataSet.SetIndexName(Name);
}
} // namespace ActivityIndexes
