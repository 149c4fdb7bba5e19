#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The journal-entry search, one row per line; a row is refreshed by its
// line number.
class TDMLocalJEDtlQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalJEDtlQuery", "TDMServerJEDtlQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
    QString GetRefreshParamName() const override { return QStringLiteral("JEDetailNo"); }
};
