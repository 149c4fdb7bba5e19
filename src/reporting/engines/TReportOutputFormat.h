#pragma once

#include <QString>

enum class TReportOutputFormat { ofRTF, ofHTM, ofPDF, ofText, ofXLS, ofMailmerge };

// "rtf", "htm", "pdf", "txt", "xlsx", and "txt" for mail-merge.
QString ReportOutputExtension(TReportOutputFormat format);
