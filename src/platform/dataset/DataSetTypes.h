#pragma once

#include "platform/Exception.h"

#include <QFlags>
#include <QMetaType>
#include <QVariant>

// Field types of the in-memory datasets. Storage per type:
// string/memo QString, smallint/integer int, large integer qint64,
// float double, currency qint64 cents, boolean bool, date QDate, time QTime,
// date-time/time-stamp QDateTime (UTC), blob QByteArray, dataset a nested row store.
enum TFieldType : quint8 {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftLargeint,
    ftTimeStamp,
    ftDataSet,
    ftWideString,
    ftWideMemo,
    ftOraClob,
    ftFMTBcd
};

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// Failures of the dataset engine (unknown field, wrong state, bad filter...).
VESKO_EXCEPTION(EDatabaseError, Exception);

// A delta record leaves the fields a change did not touch "unassigned",
// which differs from null: null means the value was set to nothing.
struct TUnassignedValue {
    bool operator==(const TUnassignedValue &) const { return true; }
};
Q_DECLARE_METATYPE(TUnassignedValue)

QVariant Unassigned();
bool VarIsUnassigned(const QVariant &value);
// True for null and for unassigned.
bool VarIsNullOrUnassigned(const QVariant &value);

bool IsTextFieldType(TFieldType type);    // string, wide string, memo, wide memo, clob
bool IsBlobFieldType(TFieldType type);    // blob, memo, wide memo, clob
bool IsDateFieldType(TFieldType type);    // date, date-time, time-stamp
QString FieldTypeName(TFieldType type);

// What a delta record asks the server to do.
enum TUpdateKind { ukModify, ukInsert, ukDelete };
