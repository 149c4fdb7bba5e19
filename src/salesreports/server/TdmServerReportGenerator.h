#pragma once
#include "framework/server/TModuleQuery.h"
#include "framework/server/TdmServerBaseDataset.h"
#include "salesreports/server/TReportGeneratorFold.h"

#include <memory>
#include <vector>

class TDMReportGeneratorReport;
class TdmServerReportGeneratorQuery;

// Runs a user-defined report: loads the definition the client sends as
// "ReportDef", declares one result column per definition column on one or
// two nested levels ("level2"), has the query builder make the select, and
// folds the ordered rows into groups with their calculations. Full card
// numbers are deciphered only for a user with both card rights, and each such
// run is written to the change log. Optionally fills the user's profile
// cross-reference. DirectExportReport returns the same report's rows as
// delimited text instead.
//
// One request at a time; the definition is kept only for the request.
class TdmServerReportGenerator : public TdmServerBaseDataset
{
public:
    TdmServerReportGenerator();
    ~TdmServerReportGenerator() override;
    QString ClassName() const override { return QStringLiteral("TdmServerReportGenerator"); }

    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    // With a definition loaded: its result columns, and the select list and
    // ordering that go with them. Raises "Invalid Report Field: <n>" for a
    // column outside the catalogue and "Report Has No Level 1 Columns" for
    // second-level columns without first-level ones.
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;

    // Delimited text of the report's rows, a caption line first; empty when
    // no row matches. MMDelimiter "," quotes every value (quotes doubled).
    void DirectExportReport(const TParams &Params, QString &ReportOutput, const QString &MMDelimiter);

    TDMReportGeneratorReport &DMReportGeneratorReport() { return *m_report; }
    // The last statement run, for logs and tests.
    const QString &LastSQL() const { return m_lastSQL; }

private:
    void LoadDefinition();
    void CheckCardRights();
    void AddColumn(TVeskoFieldDefs *Defs, int Level, const QString &Alias, int FieldNo, bool Forced, bool Sorted,
                   bool Descending, bool Order);
    void AddHeaderColumn(TVeskoFieldDefs &Defs, int FieldNo);
    TModuleQuery &OpenStatement();
    void GenerateCrossRef();
    QString ExportValue(int FieldNo, const TField &Field) const;

    TModuleQuery ClearCrossRef{QStringLiteral("ClearCrossRef"), true};
    TModuleQuery InsertCrossRef{QStringLiteral("InsertCrossRef"), true};
    std::unique_ptr<TDMReportGeneratorReport> m_report;
    std::unique_ptr<TdmServerReportGeneratorQuery> m_query;
    bool fReportAssigned = false;
    QStringList fSelectList;
    QString fOrderByList;
    std::vector<QString> Sort;
    std::vector<QString> DescSort;
    int fStmtFormat = 0;
    int fGenXRef = 0;
    int m_position = 0;
    std::vector<std::vector<TReportGeneratorFold::TColumn>> m_foldLevels;
    QString m_lastSQL;
};
