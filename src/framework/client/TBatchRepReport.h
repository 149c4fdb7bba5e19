#pragma once

#include "framework/client/TBatchRepFieldList.h"

#include <memory>

// One report of a batch: the report dialog's id and its saved control values.
class TBatchRepReport
{
public:
    TBatchRepReport() : FieldList(std::make_unique<TBatchRepFieldList>()) {}

    std::unique_ptr<TBatchRepFieldList> FieldList;
    QString Title;
    QString Description;
    int ReportTag = 0;
};
