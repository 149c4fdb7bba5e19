#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCheckWriterChecks;

// Graphic checks: the check layout goes into the report header section and
// each check is that section printed at the top of its own page, without
// margins. A run is one document: StartDocument, one PrintOneCheck per
// check and copy, EndDocument (also after a failure).
class TrmCheckWriter : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    // The checks module answers the layout's merge fields.
    TDMLocalCheckWriterChecks *CheckWriterDM = nullptr;
    // Height of one check, inches (a page is never shorter).
    double CheckHeightInch = 0;

    void StartDocument();
    void PrintOneCheck();
    void EndDocument();
    // One check as a document of its own.
    void GenerateReport() override;

    // The files of the documents ended so far (document output formats).
    QStringList Documents;

private:
    bool m_open = false;
};
