#pragma once

#include "framework/client/TBatchRepReport.h"

#include <vector>

// The reports of a batch, in run order; owns them.
class TBatchRepReportList
{
public:
    // Takes the field list (an empty one when none is given).
    TBatchRepReport *AddReport(const QString &Title, const QString &Description, int ReportTag,
                               std::unique_ptr<TBatchRepFieldList> FieldList)
    {
        auto r = std::make_unique<TBatchRepReport>();
        r->Title = Title;
        r->Description = Description;
        r->ReportTag = ReportTag;
        if (FieldList)
            r->FieldList = std::move(FieldList);
        m_reports.push_back(std::move(r));
        return m_reports.back().get();
    }
    // New title and description; the old field list is replaced.
    static void UpdateReport(TBatchRepReport &Rep, const QString &Title, const QString &Description,
                             std::unique_ptr<TBatchRepFieldList> FieldList)
    {
        Rep.Title = Title;
        Rep.Description = Description;
        Rep.FieldList = FieldList ? std::move(FieldList) : std::make_unique<TBatchRepFieldList>();
    }
    int Count() const { return int(m_reports.size()); }
    TBatchRepReport &Items(int i) const { return *m_reports.at(size_t(i)); }
    void Delete(int i) { m_reports.erase(m_reports.begin() + i); }
    void Move(int From, int To)
    {
        auto r = std::move(m_reports.at(size_t(From)));
        m_reports.erase(m_reports.begin() + From);
        m_reports.insert(m_reports.begin() + To, std::move(r));
    }
    void Clear() { m_reports.clear(); }

private:
    std::vector<std::unique_ptr<TBatchRepReport>> m_reports;
};
