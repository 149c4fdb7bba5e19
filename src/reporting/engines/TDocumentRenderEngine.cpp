/*
 * Records a report's drawing as closures and plays them into a format-specific writer at the end.
 * Initialize picks the writer, opens the document and restores the default font. From then on
 * SetFont and the measuring methods use the writer at once, while the drawing methods queue
 * closures holding font, position and text by value. Finalize detaches the writer, plays the queue
 * in order and ends the document, or aborts it. Drawing therefore belongs between Initialize and
 * Finalize.
 */
#include "reporting/engines/TDocumentRenderEngine.h"

#include "foundation/system/MiscSystem.h"
#include "reporting/engines/PaperSizes.h"
#include "reporting/engines/THtmlDocumentWriter.h"
#include "reporting/engines/TPdfDocumentWriter.h"
#include "reporting/engines/TRtfDocumentWriter.h"
#include "reporting/engines/TTableLine.h"
#include "reporting/engines/TTextDocumentWriter.h"
#include "reporting/engines/TXlsxDocumentWriter.h"
#include "reporting/layout/LayoutColor.h"
#include "reporting/layout/TLayoutPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

QString ReportOutputExtension(TReportOutputFormat format)
{
    // Text and mail merge share one extension, so both leave the switch for the last return. The
    // names carry no dot; GenerateFileName puts it in.
    switch (format) {
    case TReportOutputFormat::ofRTF: return QStringLiteral("rtf");
    case TReportOutputFormat::ofHTM: return QStringLiteral("htm");
    case TReportOutputFormat::ofPDF: return QStringLiteral("pdf");
    case TReportOutputFormat::ofXLS: return QStringLiteral("xlsx");
    case TReportOutputFormat::ofText:
    case TReportOutputFormat::ofMailmerge: break;
    }
    return QStringLiteral("txt");
}

TDocumentRenderEngine::TDocumentRenderEngine() = default;
TDocumentRenderEngine::~TDocumentRenderEngine() = default;

QString TDocumentRenderEngine::ReportFilename()
{
    // Initialize empties the name and then asks for it here, so the writer and later callers get
    // the same file. OverWrite has no effect in this call, because an empty Filename takes the
    // temporary-folder branch.
    if (m_reportFilename.isEmpty())
        m_reportFilename = GenerateFileName(QString(), OutputFormat, true);
    return m_reportFilename;
}

QString TDocumentRenderEngine::GenerateFileName(const QString &Filename, TReportOutputFormat OutputFormat,
    bool OverWrite)
{
    const QString ext = ReportOutputExtension(OutputFormat);
    if (Filename.isEmpty()) {
        QString path = Misc::LongPathName(QDir::tempPath()) + u'/';
        Misc::MakeUniqueFileName(path, ext);
        return path;
    }
    auto withExt = [&](const QString &name) {
        return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + u'.' + ext;
    };
    QString name = withExt(Filename);
    // The number goes before the extension: "Jobs" as PDF tries "Jobs.pdf", then "Jobs (2).pdf",
    // "Jobs (3).pdf" and so on. With OverWrite true the loop body never runs.
    for (int n = 2; !OverWrite && QFileInfo::exists(name); ++n)
        name = withExt(Filename + QStringLiteral(" (%1)").arg(n));
    return name;
}

void TDocumentRenderEngine::SetFont(const QString &Name, int Size, TFontStyles Style, TColor Color)
{
    // The base call comes first because the writer is given m_font. Without a writer only the
    // engine's own font changes.
    TBaseRenderEngine::SetFont(Name, Size, Style, Color);
    if (m_writer)
        m_writer->SetFont(m_font);
}

double TDocumentRenderEngine::CalcTextHeight(const TItemFont *Font)
{
    // Rows of a text file have a fixed height whatever the font, so this needs no writer.
    if (OutputFormat == TReportOutputFormat::ofText)
        return kTextRowHeight;
    if (!m_writer)
        return 0;
    if (!Font)
        return m_writer->TextHeight();
    // Measuring another font means making it current for a moment. Afterwards the default font is
    // current, not the one set before the call, so a caller that needs its own font must set it
    // again.
    SetFont(Font->Name, Font->Size, Font->Style, Font->Color);
    const double h = m_writer->TextHeight();
    RestoreDefaultFont();
    return h;
}

double TDocumentRenderEngine::PageHeight() const
{
    // Before Initialize and after Finalize there is no writer to ask, and the size falls back to
    // 8.5 by 11 inches, portrait Letter.
    return m_writer ? m_writer->PageHeight() : 11.0;
}

double TDocumentRenderEngine::PageWidth() const
{
    return m_writer ? m_writer->PageWidth() : 8.5;
}

double TDocumentRenderEngine::MeasureTextWidth(const QString &Text)
{
    return m_writer ? m_writer->TextWidth(Text) : 0;
}

QString TDocumentRenderEngine::CutMark() const
{
    // A writer that does not mark cut texts gets an empty mark; with no writer the base engine's
    // mark applies.
    return m_writer && !m_writer->MarksCutText() ? QString() : TBaseRenderEngine::CutMark();
}

bool TDocumentRenderEngine::SurelyFits(const QString &Text, double Width)
{
    return m_writer && m_writer->SurelyFits(Text, Width);
}

void TDocumentRenderEngine::Hold(std::function<void(TDocumentWriter &)> Draw)
{
    // The closure runs in Finalize, long after the caller has returned, so it must not refer to
    // the caller's locals. It gets the writer as its argument because m_writer is already null by
    // then.
    m_held.push_back(std::move(Draw));
}

void TDocumentRenderEngine::TextOut(const QString &Text, double x)
{
    // Checked now rather than in the closure, while the writer still has this text's font and
    // TextSource can still name the row being printed.
    NoteUndrawable(Text, m_writer->Undrawable(Text));
    // The font is stored with each text because SetFont reaches the writer immediately: when the
    // queue is played, the writer would otherwise still have the last font of the report.
    Hold([font = m_writer->Font(), x, y = YPos, Text](TDocumentWriter &w) {
        w.SetFont(font);
        w.TextOut(x, y, Text);
    });
}

void TDocumentRenderEngine::TextOutPageCount(const QString &Text, double x, double Width,
    TTableColumnJustification Justification)
{
    // PageCount is read through this only when the closure runs, so it must be set before
    // Finalize. The offset is worked out there too, since "Page 1 of 9" and "Page 1 of 120" differ
    // in width; the font has to be set before that measuring.
    Hold([this, font = m_writer->Font(), x, y = YPos, Width, Justification, Text](TDocumentWriter &w) {
        const QString text = QString(Text).replace(PageCountMark(), QString::number(PageCount));
        w.SetFont(font);
        w.TextOut(x + JustifiedOffset(Justification, Width, w.TextWidth(text)), y, text);
    });
}

void TDocumentRenderEngine::Initialize()
{
    TBaseRenderEngine::Initialize();
    m_reportFilename.clear();
    // Queued table draws refer to m_heldLines by index, so the two lists are emptied together.
    m_held.clear();
    m_heldLines.clear();
    PageCount = 0;
    std::unique_ptr<TDocumentWriter> writer;
    switch (OutputFormat) {
    case TReportOutputFormat::ofRTF: writer = std::make_unique<TRtfDocumentWriter>(); break;
    case TReportOutputFormat::ofHTM: writer = std::make_unique<THtmlDocumentWriter>(); break;
    case TReportOutputFormat::ofXLS: writer = std::make_unique<TXlsxDocumentWriter>(); break;
    case TReportOutputFormat::ofText:
    case TReportOutputFormat::ofMailmerge:
        m_defaultFontName = QStringLiteral("Courier New");
        writer = std::make_unique<TTextDocumentWriter>();
        break;
    case TReportOutputFormat::ofPDF: writer = std::make_unique<TPdfDocumentWriter>(); break;
    }
    // Title and author are handed over before BeginDoc, so a writer can rely on them from the
    // start of the document.
    writer->Title = DocumentTitle;
    writer->Author = DocumentAuthor;
    m_writer = writer.get();
    m_writers.push_back(std::move(writer));
    m_writer->BeginDoc(ReportFilename(), PaperSizes::FromPaperCode(PaperSize),
        Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Comes after m_writer is set, so that the new writer receives the font, including the
    // fixed-pitch name chosen above for text output.
    RestoreDefaultFont();
}

void TDocumentRenderEngine::Finalize(bool Cancel)
{
    if (!m_writer)
        return;
    // Detaching the writer first makes a second Finalize do nothing and lets Initialized answer
    // false even if playing the queue throws. The writer object itself stays in m_writers.
    TDocumentWriter *writer = m_writer;
    m_writer = nullptr;
    std::deque<std::function<void(TDocumentWriter &)>> held;
    held.swap(m_held);
    // The table lines must outlive the loop below, which reads them by index. The guard frees
    // them, with their memory, on each way out: cancel, exception or normal end.
    const auto dropLines = qScopeGuard([this] { std::vector<std::pair<double, TTableLine>>().swap(m_heldLines); });
    if (Cancel) {
        writer->AbortDoc();
        return;
    }
    try {
        for (const auto &draw : held)
            draw(*writer);
    } catch (...) {
        // A failing draw leaves the document incomplete, so it is aborted before the exception
        // goes on to the caller.
        writer->AbortDoc();
        throw;
    }
    writer->EndDoc();
}

void TDocumentRenderEngine::NewPage()
{
    // At YPos 0 no page break is queued, so a first call made there does not leave an empty page
    // in front.
    if (YPos > 0)
        Hold([](TDocumentWriter &w) { w.NewPage(); });
    YPos = TopMargin;
}

void TDocumentRenderEngine::DrawLine(double rxPos, double rwidth, double yPos)
{
    if (OutputFormat == TReportOutputFormat::ofText)
        return;
    Hold([=](TDocumentWriter &w) { w.Line(rxPos, yPos, rxPos + rwidth, yPos); });
}

void TDocumentRenderEngine::DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth,
    double rheight, TColor FillColor)
{
    if (OutputFormat == TReportOutputFormat::ofText)
        return;
    // A border makes the rectangle 0.02 inch taller: one 0.2 high at 1.0 ends at 1.22. YPos then
    // moves down 0.01 below, if the page has room for it.
    const QRectF rect(QPointF(rxPos, ryPos), QPointF(rxPos + rwidth, ryPos + rheight + (Border ? 0.02 : 0)));
    Hold([=, fill = LayoutColor::ToQColor(FillColor)](TDocumentWriter &w) { w.Rectangle(rect, Border, Filled, fill); });
    if (Border)
        CalcPos(0.01, 0);
}

void TDocumentRenderEngine::DrawImage(const TLayoutPicture &Picture, double Left, double Top, double Right,
    double Bottom)
{
    Hold([image = Picture.Image(), rect = QRectF(QPointF(Left, Top), QPointF(Right, Bottom))](TDocumentWriter &w) {
        w.Image(image, rect);
    });
}

void TDocumentRenderEngine::DrawMetaFile(const QPicture &Metafile, double Left, double Top, double Right,
    double Bottom)
{
    // For the other formats the drawing is dropped here, before a copy of the picture is queued.
    if (OutputFormat == TReportOutputFormat::ofPDF)
        Hold([Metafile, rect = QRectF(QPointF(Left, Top), QPointF(Right, Bottom))](TDocumentWriter &w) {
            w.MetaFile(Metafile, rect);
        });
}

void TDocumentRenderEngine::PrintPageHeader(TSectionDesigner &Section)
{
    // The zone changes are queued like the texts between them. Set on the writer directly, they
    // would all have happened before the first text is played.
    Hold([](TDocumentWriter &w) { w.SetZone(TDocumentWriter::TZone::PageHeader); });
    TBaseRenderEngine::PrintPageHeader(Section);
    Hold([](TDocumentWriter &w) { w.SetZone(TDocumentWriter::TZone::Body); });
}

void TDocumentRenderEngine::PrintPageFooter(TSectionDesigner &Section)
{
    Hold([](TDocumentWriter &w) { w.SetZone(TDocumentWriter::TZone::PageFooter); });
    TBaseRenderEngine::PrintPageFooter(Section);
    Hold([](TDocumentWriter &w) { w.SetZone(TDocumentWriter::TZone::Body); });
}

bool TDocumentRenderEngine::KeepsTables() const
{
    return m_writer && m_writer->KeepsTables();
}

void TDocumentRenderEngine::TableLine(TTableLine &&Line)
{
    // Held draws run once (Finalize), so the line moves on to the writer
    // rather than being copied for every row of a report.
    m_heldLines.emplace_back(YPos, std::move(Line));
    // An index stays valid when m_heldLines grows and moves its elements, where a pointer or
    // reference would not. YPos is stored beside the line because it will have changed by the time
    // the draw runs.
    Hold([this, i = m_heldLines.size() - 1](TDocumentWriter &w) {
        w.TableLine(m_heldLines[i].first, std::move(m_heldLines[i].second));
    });
}
