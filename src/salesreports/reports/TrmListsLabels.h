#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalListsLabels;

// The profile list: a row per profile with its account, phone and interface
// ID; in detail its main address below it and, when asked, its travelers.
class TrmListsLabels : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalListsLabels *DMLocalListsLabels = nullptr; // not owned
    bool PrintByPass = false;
    bool IsSummary = false;

    void DefineTables() override;

    // "8301 C"; a leisure profile shows as "L".
    static QString AccountText(const QString &ProfileNo, const QString &ProfileType);
};
