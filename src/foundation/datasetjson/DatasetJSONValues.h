#pragma once

#include "foundation/dataset/VeskoFieldDefs.h"
#include "platform/json/JSONValue.h"

// How one field value is written to and read from the dataset JSON.
namespace DatasetJSONValues {

// Large integers as exact integers, currency as the exact amount, dates as
// "yyyy-MM-dd", date-times as ISO 8601 in UTC with milliseconds, blobs in
// Base64 (or as text when the definition says string or memo).
TJSONValue Encode(TFieldType type, const QVariant &value, const TVeskoFieldDef *def, const QString &fieldName);
// The stored form of a JSON value for a field of type; raises on a value the field cannot hold.
QVariant Decode(TFieldType type, const TJSONValue &value, const QString &fieldName);

} // namespace DatasetJSONValues
