#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <QString>

#include <memory>

class TDMReportGeneratorReport;
class TTranslationLookupList;

// The client half of user-defined reports: owns one definition, sends it
// with the criteria to the server module and turns the answer into the two
// level datasets the report prints (level 2 nested under each level-1 row).
// Result columns are named L<level>C<position>, both counted from 1.
class TDMLocalReportGenerator : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalReportGenerator", "TdmServerReportGenerator")
public:
    explicit TDMLocalReportGenerator(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalReportGenerator() override;

    TDMReportGeneratorReport &ReportDefinition() { return *m_definition; }
    TClientDataSet &Level1CDS() { return *m_level1CDS; }
    TClientDataSet &Level2CDS() { return *m_level2CDS; }

    // "L1C2" for the column at 0-based Level and IndexNo.
    static QString ColumnName(int Level, int IndexNo);
    // The column's own caption, else the catalogue's; a leading ">" or "<" dropped.
    static QString DisplayCaption(int FieldNo, const QString &Caption);
    // Words for the coded catalogue fields; null for any other field.
    static const TTranslationLookupList *GetLookupList(int FieldNo);
    // A field's display text after the catalogue rules (itinerary, airline...).
    static QString AdjustFieldText(int FieldNo, const QString &Text);

    QString ExportFieldList() const { return m_exportFieldList; }
    QString RowColList(int Level) const { return m_rowColList[Level - 1]; }

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;
    bool IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset) override;
    // With calculations or sorts the file comes from the level datasets
    // (RunQuery first); otherwise the server writes it in one piece. The
    // file is readable by its owner only: it may hold full card numbers.
    void GenerateMailmerge(const QString &FileName, TDataSet *Dataset = nullptr) override;

    // The whole mail-merge text of the current parameters from the server.
    // Called once, never repeated after a lost connection: the user sees the
    // failure and starts the export again.
    void RunDirectExport(QString &ReportOutput);

private:
    bool HasLevel2Columns() const { return !m_rowColList[1].isEmpty(); }
    // Level (1 or 2) and catalogue number of a result column; level 1 and 0
    // for a name of no column.
    void FindColumn(const QString &Name, int &Level, int &FieldNo) const;
    static void CreateOwnerOnlyFile(const QString &FileName);

    std::unique_ptr<TDMReportGeneratorReport> m_definition;
    std::unique_ptr<TClientDataSet> m_level1CDS, m_level2CDS;
    QString m_exportFieldList;
    QString m_rowColList[2];
};
