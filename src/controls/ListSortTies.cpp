/*
 * Rebuilds a list's dataset order from the sort levels and tie fields, then restores the
 * selection. The levels become field names, the dataset is indexed by them, and a bookmark taken
 * before the reordering leads back to the selected record.
 */
#include "controls/ListSortTies.h"

#include "controls/TCDSListView.h"
#include "platform/dataset/ClientDataSet.h"

namespace ListSortTies {

void SortWithTies(TCDSListView &List, const QStringList &TieFields, const QString &IndexPrefix)
{
    TClientDataSet *dataset = List.Dataset();
    if (!dataset || !dataset->Active())
        return;
    TClientDataSet &ds = *dataset;
    const TCDSListColumns &columns = List.QueryColFields();
    QStringList fields, descending;
    QString indexName = IndexPrefix;
    for (int value : List.SortBy) {
        // The sign holds the direction and the size the 1-based column: -3 means column index 2,
        // descending. Zero and columns past the end are skipped.
        const int d = qAbs(value) - 1;
        if (value == 0 || d >= columns.Count())
            continue;
        const QString name = columns.Items(d).FieldName();
        // A field may appear once in the index, so a repeated column keeps its first, stronger
        // level.
        if (name.isEmpty() || fields.contains(name, Qt::CaseInsensitive))
            continue;
        fields << name;
        if (value < 0)
            descending << name;
        // The signed levels make the name distinct per sort: levels 2 and -1 add "_2_-1" to the
        // prefix.
        indexName += QLatin1Char('_') + QString::number(value);
    }
    for (const QString &tail : TieFields)
        if (!fields.contains(tail, Qt::CaseInsensitive))
            fields << tail;
    // The selection follows its record.
    const int selected = List.ItemIndex();
    if (selected >= 0 && selected < ds.RecordCount())
        ds.SetRecNo(selected + 1);
    const TClientDataSet::TBookmark record = selected >= 0 ? ds.GetBookmark() : -1;
    if (descending.isEmpty()) {
        ds.SetIndexFieldNames(fields.join(QLatin1Char(';')));
    } else {
        // Field names alone cannot express descending fields, so this case needs a named index.
        // One of the same name is dropped first, as its tie fields may differ.
        for (const TIndexDef &def : ds.IndexDefs())
            if (def.Name.compare(indexName, Qt::CaseInsensitive) == 0) {
                ds.DeleteIndex(indexName);
                break;
            }
        ds.AddIndex(indexName, fields.join(QLatin1Char(';')), ixCaseInsensitive, descending.join(QLatin1Char(';')));
        ds.SetIndexName(indexName);
    }
    if (!List.ControlsDisabled())
        List.EnableControls();
    if (record >= 0 && ds.BookmarkValid(record)) {
        ds.GotoBookmark(record);
        // Record numbers start at 1, list rows at 0.
        List.SelectRow(ds.RecNo() - 1);
    }
}

} // namespace ListSortTies
