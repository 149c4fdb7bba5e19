#pragma once

#include <QString>

enum TAliasDBType { adtIB, adtORACLE };
enum TAliasLocType { altUnknown, altLocal, altGlobal, altNetwork };

// One alias definition as a store holds it.
class TExtAlias
{
public:
    QString AliasName;
    QString Path;
    int Port = 8090;
    bool IBEventsEnabled = true;
    TAliasLocType AliasLocType = altUnknown;
};
