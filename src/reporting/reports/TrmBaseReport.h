#pragma once

#include "reporting/engines/ReportEngineTypes.h"
#include "reporting/engines/TTableLine.h"
#include "reporting/engines/TReportOutputFormat.h"
#include "reporting/layout/LayoutTypes.h"
#include "reporting/reports/TReportTable.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QChart;
class TBaseRenderEngine;
class TDataSet;
class TLayoutPicture;
class TSectionDesigner;
class TField;
struct TItemFont;

using StatusProc = std::function<void(const QString &Msg, bool &Cancel)>;
using TReportPrintEvent = std::function<void()>;

// A report module: declares its tables in DefineTables and prints them,
// framed by the page and report sections, through its render engine onto
// the printer or into a document file. Positions are inches; horizontal
// positions of report operations are from the left margin.
class TrmBaseReport
{
public:
    explicit TrmBaseReport(bool ForPrinting = false);
    virtual ~TrmBaseReport();
    TrmBaseReport(const TrmBaseReport &) = delete;
    TrmBaseReport &operator=(const TrmBaseReport &) = delete;

    QString ReportTitle, ReportSubTitle, Criteria;
    QDateTime FromDate, ToDate; // null: not set
    // The day a balance stands at; the period line shows it where no range is given.
    QDate AsOfDate;
    int HeaderFooterNo = 0, HeaderFooterType = 0;
    int HeaderPageInd = 1, FooterPageInd = 0;
    TDataSet *ReportDataset = nullptr;
    // The report data module's main query, the last fallback of AddTable.
    TDataSet *ReportDMDataset = nullptr;
    StatusProc StatusCallback;
    TReportPrintEvent OnGenerateReport, OnBeforePrintReport, OnBeforePrintReportBody, OnAfterPrintReportBody,
        OnAfterPrintReport;
    double LeftMargin = 0.25, TopMargin = 0.25, RightMargin = 0.25, BottomMargin = 0.25;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    QString FontName;
    int FontSize = 0;
    unsigned PaperSize = 0;
    std::vector<std::unique_ptr<TReportTable>> Tables;
    int CurrentPage = 0, FirstPage = 1;

    TSectionDesigner &PageHeader() const { return *m_pageHeader; }
    TSectionDesigner &PageFooter() const { return *m_pageFooter; }
    TSectionDesigner &ReportHeader() const { return *m_reportHeader; }
    TSectionDesigner &ReportFooter() const { return *m_reportFooter; }
    TBaseRenderEngine &RenderEngine() const { return *m_engine; }

    void SetReportParams(const QStringList &lines);
    void SetOutputFormat(TReportOutputFormat Value);
    QString ReportFileName() const;
    double TextHeight() const;
    double PageWidth() const;
    // The position on the page; a page break still owed is taken first.
    int RowsLeft();
    int CurrentRow();
    double yPos();
    void SetyPos(double value);
    bool Cancelled() const { return m_cancel; }

    TReportTable &AddTable(const QString &Name, TDataSet *D = nullptr);
    // Null when missing and AllowMissing, else raises "Table Not Found: <NAME>".
    TReportTable *FindTable(const QString &Name, bool AllowMissing = false) const;
    // Each section from its layout blob field; a null pointer leaves it as it is.
    void LoadHeaderFooterSections(const TField *PageHeader, const TField *PageFooter, const TField *ReportHeader,
        const TField *ReportFooter);

    virtual void InitializeReport();
    virtual void FinalizeReport();
    virtual void PrintSection(TSectionDesigner &Section, double Y_Pos);
    virtual void ProcessField(const QString &FieldName, QString &FieldValue);
    // Who a written file names as its author; the business reports give the agency.
    virtual QString DocumentAuthor() const { return {}; }
    virtual void PrintSelectionCriteria();
    virtual void PrintPosition(const QString &FieldValue, double xPos, double Width,
        TTableColumnJustification Justification, TFontStyles FontStyle, const TItemFont *Font = nullptr);
    virtual void DrawLine(double rxPos, double rwidth, double yPos);
    virtual void DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth, double rheight,
        TColor FillColor);
    virtual void NewLine(int Count);
    virtual void NewPage(bool PrintHeaderFooter, bool PrintHeadings);
    virtual void DefineTables();
    virtual void PrintColumnHeadings(TReportTable *ParentTable);
    virtual void AfterNewPage() {}
    virtual void SectionDesignerDrawImage(const TLayoutPicture &Picture, int Left, int Top, int Width, int Height,
        double LeftOffset, double TopOffset);
    virtual void SectionDesignerDrawText(const QString &Text, int Left, int Top, int Width, int Height,
        double LeftOffset, double TopOffset, const TItemFont &Font, bool TxtFmt, TAlignment Alignment,
        TPageAlign PageAlign, bool WordWrap);
    virtual void GenerateReport();

    void PrintText(const QString &Text, TTableColumnJustification Justification, double x, double Width,
        TFontStyles FontStyle = {});
    void PrintTextLeft(const QString &Text, TFontStyles FontStyle, double x, double Width);
    void PrintTextRight(const QString &Text, TFontStyles FontStyle, double x, double Width);
    void PrintTextCentered(const QString &Text, TFontStyles FontStyle = {});
    QString WrapText(QString &S, double Width);
    // The rectangle is in page inches; no margin is added.
    void PrintTeeChart(QChart &Chart, double Left, double Top, double Right, double Bottom);
    void PrintTableHeadings(TReportTable &Table, bool Shaded);
    void PrintColumnValue(const QString &Caption, const QString &Value, const QString &TableName,
        const QString &ColName, bool LineAbove, bool PrintNewLine, bool PrintBold,
        TTableColumnJustification Alignment = TTableColumnJustification::tcjRight, bool DropCaption = false);
    void PrintColumnTotal(const QString &Caption, double Value, const QString &TableName, const QString &ColName,
        bool LineAbove, bool PrintNewLine, bool PrintBold);
    void PrintSubTotals(TReportTable &Table);
    void PrintGrandTotals(TReportTable &Table);
    void CalcColumnWidths();
    // Raises "Report Processing Cancelled" once the callback asked to cancel.
    void UpdateStatus(const QString &Msg);

protected:
    // For a report drawn through an engine of the caller's choosing.
    TrmBaseReport(std::unique_ptr<TBaseRenderEngine> engine);

    void PrintBody();
    void PrintTable(TReportTable &T, bool SingleRow);
    void PrintRow(TReportTable &T);
    void PrintReportHeader();
    void PrintReportFooter();

private:
    void CreateSections();
    bool HeaderPrints() const;
    bool FooterPrints() const;
    static constexpr TColor kHeadingShade = 0xDFDFDF;

    std::unique_ptr<TBaseRenderEngine> m_engine;
    std::unique_ptr<TSectionDesigner> m_pageHeader, m_pageFooter, m_reportHeader, m_reportFooter;
    std::optional<QStringList> m_reportParams;
    bool m_cancel = false;
    // A full page's last line asked for the next page; it is started only when
    // something is printed on it, so a report ending at a page bottom leaves no page
    // of headings alone.
    bool m_pendingPage = false;
    // Where the body of the current page starts, under its header and headings.
    double m_bodyTop = 0;
    void TakePendingPage();
    // A line of T for engines that keep tables, its columns and widths filled in.
    TTableLine TableLineOf(const TReportTable &T, TTableLineKind Kind) const;
    TTableCell CellOf(const TReportTable &T, const TReportTableColumn &C, const QString &Text) const;
    // What an empty total caption is written as where totals get rows of their own.
    QString m_totalLabel;
    // Whether Lines lines printed from here stay on this page.
    bool LinesFit(int Lines);
    // Widths and positions of T's columns in the printable width; no value of a column
    // whose floor is known is broken while a readable print size holds them.
    void FitColumns(TReportTable &T, const TReportTable::TValueWidths &Widest);
    // The width of a column's value in the font it prints in.
    double ValueWidth(const TReportTableColumn &c, const QString &v);
};
