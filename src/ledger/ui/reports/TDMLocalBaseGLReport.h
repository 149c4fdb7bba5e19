#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QStringList>

#include <memory>

// The client base of the statements over the G/L categories: the result
// has one row per category with its accounts nested in GLSummaryCDS, which
// GLSummaryCDS() follows.
class TDMLocalBaseGLReport : public TDMLocalBaseReport
{
public:
    explicit TDMLocalBaseGLReport(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBaseGLReport() override;

    QString ClassName() const override { return QStringLiteral("TDMLocalBaseGLReport"); }

    // The category types' names, type n on line n, CR separated.
    static QString CategoryTypeNames();
    // The name of a category type; empty outside 1..9.
    QString CategoryName(int CatType) const;

    // Runs the query, orders the categories by type, binds GLSummaryCDS to
    // the accounts of the current category (ordered by number) and goes to
    // the first category.
    void RunQuery() override;

    TClientDataSet &GLSummaryCDS() { return *m_glSummaryCDS; }

protected:
    QStringList fCatTypes;

private:
    std::unique_ptr<TClientDataSet> m_glSummaryCDS;
};
