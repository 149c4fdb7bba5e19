#pragma once
#include "foundation/dataset/VESKOClientDataSet.h"

#include <QByteArray>
#include <QString>

// One user-defined report definition: a title and its columns on one or two
// levels, each naming a catalogue field by number. Reads ".rpt" files (the
// JSON form and the three older binary forms, told apart by their size),
// writes the JSON form byte for byte as earlier versions of the program did,
// and normalises the columns (positions, running numbers, count fields, and
// the three flags). The builder window and the client module use it on the
// client; the report-generator server module keeps its own instance.
//
// One caller at a time; the datasets belong to the instance.
class TDMReportGeneratorReport
{
public:
    TDMReportGeneratorReport();
    ~TDMReportGeneratorReport();
    TDMReportGeneratorReport(const TDMReportGeneratorReport &) = delete;
    TDMReportGeneratorReport &operator=(const TDMReportGeneratorReport &) = delete;

    // Highest catalogue field number a column may name.
    static constexpr int MaxFieldNo = 1159;

    // Empties the definition and starts one with version "1.0", no title, no
    // columns; not modified afterwards.
    void NewReport();
    // Raises EFileError when the file cannot be opened (definition kept) and
    // "Unable to read Report file" for a file that is neither JSON nor a binary
    // definition of 6717, 6120 or 1215 bytes (definition kept).
    // FixAllCalcFieldsOnLevel is accepted for the callers' sake and changes nothing.
    void LoadReportFromFile(const QString &FileName, bool FixAllCalcFieldsOnLevel = false);
    // The file reading rules over the file's bytes.
    void LoadReportFromData(const QByteArray &Data);
    // Text that does not parse raises "DatasetProcs.JSONToDataset: Error Parsing
    // JSON: <text>" with the definition emptied; a member naming no field raises
    // the dataset's field-not-found error.
    void LoadReportFromJSON(const QString &JSONString, bool FixAllCalcFieldsOnLevel = false);
    // "ReportCDS":[...] without the enclosing braces: what the client sends.
    QString SaveReportAsJSON();
    // Normalises and writes the single line of 7-bit JSON; EFileError when the
    // file cannot be written.
    void SaveReportToFile(const QString &FileName);

    bool ReportModified() const;
    bool HasFullCCData() const { return m_hasFullCCData; }
    bool HasCalcFields() const { return m_hasCalcFields; }
    bool HasSortFields() const { return m_hasSortFields; }

    // The definition row, and a cursor on its columns in Level, IndexNo order.
    TVESKOClientDataSet &ReportCDS() { return m_reportCDS; }
    TClientDataSet &ReportColumnsCDS() { return m_columnsCDS; }

    // Full card-number fields: deciphered on the server, only with the rights.
    static bool IsFullCardField(int FieldNo);
    // A JSON string literal with quote, backslash and solidus escaped and every
    // character outside 32..127 written as \uXXXX.
    static QByteArray QuoteJSONString(const QString &Text);

    void Normalise();

private:
    void CreateDatasets();
    void AttachColumns();
    void LoadBinary(const QByteArray &Data);
    void WriteRow(QByteArray &Out);
    // Columns a summary report of the binary form totalled: money, rates and
    // a few whole-number fields.
    static bool SummedOnConversion(int FieldNo);

    TVESKOClientDataSet m_reportCDS;
    TClientDataSet m_columnsCDS;
    // A save whose file could not be written: the changes still count as unsaved.
    bool m_saveFailed = false;
    bool m_hasFullCCData = false;
    bool m_hasCalcFields = false;
    bool m_hasSortFields = false;
};
