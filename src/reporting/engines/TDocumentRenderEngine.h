#pragma once

#include "reporting/engines/TBaseRenderEngine.h"
#include "reporting/engines/TReportOutputFormat.h"
#include "reporting/engines/TTableLine.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TDocumentWriter;

// Writes a report into a PDF, RTF, HTML, text or Excel file in the user's
// temporary folder. Document coordinates are page coordinates: no wastes.
class TDocumentRenderEngine : public TBaseRenderEngine
{
public:
    static constexpr double kTextRowHeight = 0.1388888888888889; // 10 points

    TDocumentRenderEngine();
    ~TDocumentRenderEngine() override;

    TReportOutputFormat OutputFormat = TReportOutputFormat::ofPDF;
    // Written into the file's own title and author where the format has them.
    QString DocumentTitle;
    QString DocumentAuthor;

    // Generated on first request, then kept until the next Initialize.
    QString ReportFilename();
    // Without Filename: a new free name in the temporary folder. With it: the
    // extension added unless present, and " (n)" from 2 on while the file
    // exists and OverWrite is false.
    static QString GenerateFileName(const QString &Filename, TReportOutputFormat OutputFormat, bool OverWrite);

    void SetFont(const QString &Name, int Size, TFontStyles Style, TColor Color) override;
    double CalcTextHeight(const TItemFont *Font) override;
    double PageHeight() const override;
    double PageWidth() const override;
    bool Initialized() const override { return m_writer != nullptr; }
    TItemFont Font() const override { return m_font; }
    double MeasureTextWidth(const QString &Text) override;
    bool SurelyFits(const QString &Text, double Width) override;
    QString CutMark() const override;
    void TextOut(const QString &Text, double x) override;
    bool CountsPagesAtEnd() const override { return true; }
    void TextOutPageCount(const QString &Text, double x, double Width, TTableColumnJustification Justification) override;
    void Initialize() override;
    void Finalize(bool Cancel) override;
    void NewPage() override;
    void DrawLine(double rxPos, double rwidth, double yPos) override;
    void DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth, double rheight,
        TColor FillColor) override;
    void DrawImage(const TLayoutPicture &Picture, double Left, double Top, double Right, double Bottom) override;
    void DrawMetaFile(const QPicture &Metafile, double Left, double Top, double Right, double Bottom) override;
    void PrintPageHeader(TSectionDesigner &Section) override;
    void PrintPageFooter(TSectionDesigner &Section) override;
    bool KeepsTables() const override;
    void TableLine(TTableLine &&Line) override;

private:
    // The drawing is held until the last page, when the number of pages is known, then
    // handed to the writer in order; measuring goes to the writer at once.
    void Hold(std::function<void(TDocumentWriter &)> Draw);
    // In blocks: a long report's draws are never moved to grow the list.
    std::deque<std::function<void(TDocumentWriter &)>> m_held;
    // Table lines held in a list of their own: a draw per line then needs no block of
    // its own for the line.
    std::vector<std::pair<double, TTableLine>> m_heldLines;

    // Earlier writers stay owned until the engine goes.
    std::vector<std::unique_ptr<TDocumentWriter>> m_writers;
    TDocumentWriter *m_writer = nullptr;
    QString m_reportFilename;
};
