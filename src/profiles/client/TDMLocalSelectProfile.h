#pragma once

#include "profiles/client/TDMLocalProfileQuery.h"

// The profile picker of the session: once made, every profile lookup edit,
// existing or created later, searches through it, until it is freed.
class TDMLocalSelectProfile : public TDMLocalProfileQuery
{
public:
    explicit TDMLocalSelectProfile(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalSelectProfile() override;
    QString ClassName() const override { return QStringLiteral("TDMLocalSelectProfile"); }
};
