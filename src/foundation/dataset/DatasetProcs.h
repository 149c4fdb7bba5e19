#pragma once

#include "foundation/text/ParseStr.h"
#include "platform/dataset/ClientDataSet.h"

#include <QStringList>
#include <vector>

// Copying rows between datasets, reading a delta field by field and handing
// generated keys to rows inserted on the client.
namespace DatasetProcs {

// One entry per target field: the index of the source field that feeds it, or -1.
using IntArray = std::vector<qint32>;

// Appends the current row of Source to Target. ExcludeFields and
// IncludeFields (comma list, empty = all) are compared trimmed and upper-cased;
// with a Prefix the source fields Prefix_Name, then the prefix shortened one
// character at a time, then the plain name are tried. Build FieldMap once
// (pass it empty) and reuse it for the following rows. Returns True.
bool CopyDatasetRecord(TDataSet &Source, TDataSet &Target, const Misc::ParseStr &ExcludeFields,
                       const QString &IncludeFields, const QString &Prefix, bool CopyEmptyRows, bool CopyNulls,
                       IntArray &FieldMap);

// The value CopyDatasetRecord writes into Target from a source field of
// SourceType holding Value (its stored form), in Target's stored form.
QVariant CopiedValue(TFieldType SourceType, const QVariant &Value, const TField &Target, bool CopyNulls);
// The values CopyDatasetRecord would post for the current row of Source (no
// prefix, nulls stay null), for TClientDataSet::AppendStoredRows.
void ReadDatasetRecord(TDataSet &Source, TDataSet &Target, const Misc::ParseStr &ExcludeFields, const QString &IncludeFields,
                       IntArray &FieldMap, std::vector<QVariant> &Values);

QString GetDeltaFieldValueAsString(TDataSet &Dataset, const QString &FieldName);
qint64 GetDeltaFieldValueAsInteger(TDataSet &Dataset, const QString &FieldName);
bool DeltaFieldModified(TDataSet &Dataset, const QString &FieldName);
bool DeltaFieldModified(TField &Field);

// Key into KeyField of the current row, as Edit, SetAsLargeInt and Post put
// it there; where a post writes nothing else (a delta, a dataset with its
// change log off, no events, filter or index) straight into the row.
void SetRowKey(TClientDataSet &Dataset, TField &KeyField, qint64 Key);
// False when the nested dataset of field Field would show no row for the
// current row, read from the stored row without opening that dataset.
bool NestedRowsStored(TClientDataSet &Dataset, int Field);
// Inserted rows whose key is 0 or negative get Key; with Recursive nested
// datasets too. The dataset is left on its first record.
void AssignInsertedRowKeys(TClientDataSet &Dataset, const QString &FieldName, bool Recursive, qint64 Key);
// Inserted rows of one nested dataset, from its current record on, whose link
// is 0 or negative get Key.
void AssignInsertedChildKeys(TClientDataSet &Dataset, const QString &ChildDatasetField, const QString &LinkField, qint64 Key);
// Target takes the structure and every row of Source as unchanged data.
TClientDataSet &CopyToClientDataset(TDataSet &Source, TClientDataSet &Target);
// As CopyToClientDataset into an open Target whose fields have Source's
// names, types and sizes: its rows are replaced and its fields kept. False,
// changing nothing, where the fields differ.
bool RefillClientDataset(TDataSet &Source, TClientDataSet &Target);

// The debug log line of these routines and the dataset JSON converter.
void LogLine(const QString &line, int priority);

} // namespace DatasetProcs
