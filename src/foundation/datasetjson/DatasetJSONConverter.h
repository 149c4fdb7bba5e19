#pragma once

#include "foundation/dataset/VeskoFieldDefs.h"
#include "foundation/dataset/VeskoParamDefs.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/json/JSONValue.h"

#include <functional>
#include <memory>
#include <optional>

// Raised by JSONObjectToDataset so callers can tell an empty answer from a broken one.
VESKO_EXCEPTION(TJSONObjectToDatasetExceptionNoDatasetOjbect, Exception);
VESKO_EXCEPTION(TJSONObjectToDatasetExceptionNoMetadata, Exception);
VESKO_EXCEPTION(TJSONObjectToDatasetExceptionNoData, Exception);

// Called before each written row; raise to cancel.
using TCheckCancelMethod = std::function<void(int Progress, bool ForceNotify, const QString &Msg)>;

// Datasets, parameters, parameter definitions and change deltas as JSON:
// {"dataset": {"tableName", "metaData", "data", ...}}, {"deltaDataset": {...}}.
// Large integers are written as exact JSON integers; currency as the amount
// (cents / 100); date-times as "yyyy-MM-ddTHH:mm:ss.zzzZ"; blobs in Base64.
class TDatasetJSONConverter
{
public:
    // The writer stops with "Result too large" once the estimated size of the
    // rows passes this many bytes (256 MiB unless changed).
    static qint64 MaxResultBytes();
    static void SetMaxResultBytes(qint64 bytes);

    static TJSONObject DatasetToJSON(TDataSet &Dataset, const QString &OverrideDatasetName = QString(),
                                     bool FullFieldNames = false, bool IncludeNull = false,
                                     const QString &IncludeCols = QString(), const QString &ExcludeCols = QString(),
                                     const TVeskoFieldDefs *VeskoFieldDefs = nullptr,
                                     TJSONObject *JSONDataset = nullptr, int TopRows = 0,
                                     const TCheckCancelMethod &CheckCancel = {}, bool NoMetaData = false);
    static TClientDataSet &JSONObjectToDataset(const TJSONObject &JSONObject, TClientDataSet &Dataset,
                                               bool MetaDataOnly = false);
    static void JSONToDataset(const QString &JSONString, TClientDataSet &Dataset);
    static int DatasetRowCount(const TJSONObject *JSONObject);

    // nullopt when OmitNullValues and every parameter is blank.
    static std::optional<TJSONObject> ParamsToJSON(const TParams &Params, bool OmitNullValues = false,
                                                   bool OmitType = false, bool OmitValues = false,
                                                   const TVeskoParamDefs *ParamDefs = nullptr);
    static TParams &JSONObjectToParams(const TJSONObject &JSONObject, TParams &Params,
                                       const TVeskoParamDefs *ParamDefs = nullptr);
    // Without a list: a new one, owned by the caller; "flags": ["valueList"] makes a string.
    static std::unique_ptr<TParams> JSONObjectToParams(const TJSONObject &JSONObject,
                                                       const TVeskoParamDefs *ParamDefs = nullptr);
    // nullptr for an empty text.
    static std::unique_ptr<TParams> JSONToParams(const QString &JSONString, const TVeskoParamDefs *ParamDefs = nullptr);
    static void JSONToParams(const QString &JSONString, TParams &Params, const TVeskoParamDefs *ParamDefs = nullptr);
    static void JSONObjectToParamDefs(const TJSONObject &JSONObject, TVeskoParamDefs &ParamDefs);
    static void JSONToParamDefs(const QString &JSONString, TVeskoParamDefs &ParamDefs);

    // The "deltaDataset" pair; nullopt when the dataset has no changes.
    static std::optional<TJSONPair> DeltaDatasetToJSON(TClientDataSet &Dataset, const QString &DatasetName);
    // Rebuilds in Dataset (which has its fields) the change log a delta JSON
    // describes; nullptr for an empty object.
    static TClientDataSet *JSONObjectToDeltaDataset(const TJSONObject &JSONObject, TClientDataSet &Dataset,
                                                    const TVeskoFieldDefs *VeskoFieldDefs = nullptr);
    static bool DatasetFieldsModified(TDataSet &Dataset);

    static const TJSONObject *CheckIsJsonObject(const TJSONValue *JSON, const QString &CallingMethod,
                                                const QString &ErrMsg = QString());
    static const TJSONArray *CheckIsJsonArray(const TJSONValue *JSON, const QString &CallingMethod,
                                              const QString &ErrMsg = QString());

    static QString FieldTypeToString(TFieldType type);
    static TFieldType StringToFieldType(const QString &name, int size);
};
