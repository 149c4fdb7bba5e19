#pragma once

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TrmBaseKDVReport.h"

// Clients and their invoices: the client's name, then an indented row per
// invoice with its amount, a sub-total per client and a grand total.
class MasterDetailReport : public TrmBaseKDVReport
{
public:
    explicit MasterDetailReport(bool forPrinting = false, int clients = 3, int invoicesEach = 3);

    void DefineTables() override;

    TClientDataSet Clients, Invoices;
};
