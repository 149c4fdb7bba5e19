/*
 * Shows one page of a PDF as a bitmap in a label inside a scroll area. Paging, zooming and
 * rotating only change state and then call Render, which asks Scale for the current pixels per
 * point and draws the page again with its marks. Mouse events on the label arrive through
 * eventFilter, which collects a drag in m_region and hands it to FinishRegion on release. Marks
 * live only in m_highlights: they are not written to the file, and Print, which renders straight
 * from the document, leaves them out.
 */
#include "reporting/preview/TPdfViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <poppler-qt6.h>

namespace
{
// Must stay in ascending order: ZoomIn takes the first step above the current zoom, and ZoomOut
// searches from the end for the first one below it.
constexpr double kZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 800};
const QColor kSelection(135, 206, 235, 110); // sky blue
const QColor kHighlight(255, 255, 0, 110);
} // namespace

TPdfViewer::TPdfViewer(QWidget *Parent) : QScrollArea(Parent), m_label(new QLabel)
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    m_label->setAlignment(Qt::AlignCenter);
    // The label covers the page and receives the mouse events, so they are caught here, with
    // positions that are already pixels of the page image.
    m_label->installEventFilter(this);
    setWidget(m_label);
    setWidgetResizable(false);
}

// Defined here because the header only forward-declares Poppler::Document, and unique_ptr needs
// the complete type to delete it.
TPdfViewer::~TPdfViewer() = default;

bool TPdfViewer::LoadFromFile(const QString &FileName)
{
    // The old document goes first, so a failed load leaves the viewer empty. Zoom, fit, rotation
    // and mode are kept for the next file.
    Reset();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(FileName);
    // load gives null for a file it cannot open; a document still locked by a password counts as a
    // failure too.
    if (!doc || doc->isLocked())
        return false;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    m_doc = std::move(doc);
    m_fileName = FileName;
    GoToPage(1);
    return true;
}

void TPdfViewer::Reset()
{
    m_doc.reset();
    m_fileName.clear();
    m_page = 0;
    m_highlights.clear();
    m_label->clear();
    m_label->resize(0, 0);
}

int TPdfViewer::PageCount() const
{
    return m_doc ? m_doc->numPages() : 0;
}

void TPdfViewer::GoToPage(int Page)
{
    // Pages out of range are ignored without a signal, which lets NextPage and PriorPage run past
    // either end with no checks of their own.
    if (!m_doc || Page < 1 || Page > PageCount())
        return;
    m_page = Page;
    Render();
    verticalScrollBar()->setValue(0);
    emit PageChanged(m_page, PageCount());
}

void TPdfViewer::SetZoom(double Percent)
{
    // The fit has to be dropped before rendering, or Scale would overwrite m_zoom with the fitted
    // value.
    m_fit = TFit::None;
    m_zoom = qBound(5.0, Percent, 1600.0);
    Render();
}

void TPdfViewer::ZoomIn()
{
    for (double s : kZoomSteps)
        if (s > m_zoom + 0.01)
            return SetZoom(s);
}

void TPdfViewer::ZoomOut()
{
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < m_zoom - 0.01)
            return SetZoom(*it);
}

void TPdfViewer::ZoomPageWidth()
{
    // Only the choice is stored; Scale works out the percentage, and resizeEvent keeps it current
    // as the window changes.
    m_fit = TFit::Width;
    Render();
}

void TPdfViewer::ZoomPage()
{
    m_fit = TFit::Page;
    Render();
}

void TPdfViewer::RotateClockwise()
{
    m_rotation = (m_rotation + 1) % 4;
    Render();
}

void TPdfViewer::SetMode(TMode Mode)
{
    m_mode = Mode;
    m_label->setCursor(Mode == TMode::Hand ? Qt::OpenHandCursor : Qt::CrossCursor);
}

QList<QRectF> TPdfViewer::Highlights() const
{
    return m_highlights.value(m_page);
}

// Despite being const, this updates the mutable m_zoom when a fit is active, so Zoom reports the
// fitted percentage. For a page 612 points wide, 800 usable pixels and 96 dpi, m_zoom becomes
// about 98 and the result is 800 / 612, about 1.31 pixels per point.
double TPdfViewer::Scale() const
{
    if (!m_doc || m_page < 1)
        return 1;
    std::unique_ptr<Poppler::Page> page(m_doc->page(m_page - 1));
    QSizeF size = page ? page->pageSizeF() : QSizeF(612, 792); // points
    // After an odd number of quarter turns the page lies on its side, so width and height swap
    // before fitting.
    if (m_rotation % 2)
        size.transpose();
    const QSize room = viewport()->size() - QSize(8, 8);
    switch (m_fit) {
    case TFit::Width: m_zoom = room.width() / size.width() * 72.0 / logicalDpiX() * 100; break;
    case TFit::Page:
        m_zoom = std::min(room.width() / size.width(), room.height() / size.height()) * 72.0 / logicalDpiX() * 100;
        break;
    case TFit::None: break;
    }
    return m_zoom / 100.0 * logicalDpiX() / 72.0;
}

void TPdfViewer::Render()
{
    if (!m_doc || m_page < 1)
        return;
    std::unique_ptr<Poppler::Page> page(m_doc->page(m_page - 1));
    if (!page)
        return;
    // A point is 1/72 inch, so pixels per point times 72 is the resolution to render at.
    const double dpi = Scale() * 72.0;
    QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotation(m_rotation));
    if (!m_highlights.value(m_page).isEmpty() || !m_region.isNull()) {
        QPainter p(&image);
        // Marks are kept in page points and scaled on each draw, so they follow the zoom. m_region
        // below is already in pixels of this image.
        for (const QRectF &r : m_highlights.value(m_page))
            p.fillRect(QRectF(r.x() * Scale(), r.y() * Scale(), r.width() * Scale(), r.height() * Scale()), kHighlight);
        if (!m_region.isNull())
            p.fillRect(m_region, m_mode == TMode::Highlight ? kHighlight : kSelection);
    }
    m_label->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget, so the label must take the image size itself for
    // the scroll range to be right.
    m_label->resize(image.size());
}

QRectF TPdfViewer::ToPagePoints(const QRect &Pixels) const
{
    // Reverses the scaling done in Render. At 150% and 96 dpi the scale is 2, so a width of 40
    // pixels becomes 20 points.
    const double s = Scale();
    return {Pixels.x() / s, Pixels.y() / s, Pixels.width() / s, Pixels.height() / s};
}

void TPdfViewer::FinishRegion(const QRect &Pixels)
{
    // A plain click leaves the region null, with width 0, and ends here, so it neither touches the
    // clipboard nor adds a mark.
    if (Pixels.width() < 2 || Pixels.height() < 2)
        return;
    switch (m_mode) {
    case TMode::Select: {
        std::unique_ptr<Poppler::Page> page(m_doc->page(m_page - 1));
        if (page)
            QApplication::clipboard()->setText(page->text(ToPagePoints(Pixels)));
        break;
    }
    case TMode::Snapshot:
        QApplication::clipboard()->setImage(m_label->pixmap().copy(Pixels).toImage());
        break;
    case TMode::Highlight: m_highlights[m_page] << ToPagePoints(Pixels); break;
    case TMode::Hand: break;
    }
}

bool TPdfViewer::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != m_label || !m_doc)
        return QScrollArea::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(Event);
        m_press = e->position().toPoint();
        m_scrollAtPress = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
        m_dragging = e->button() == Qt::LeftButton;
        return m_dragging;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *e = static_cast<QMouseEvent *>(Event);
        if (m_mode == TMode::Hand) {
            const QPoint d = e->globalPosition().toPoint() - m_label->mapToGlobal(m_press);
            horizontalScrollBar()->setValue(m_scrollAtPress.x() - d.x());
            verticalScrollBar()->setValue(m_scrollAtPress.y() - d.y());
        } else {
            // Dragging up or to the left gives a negative size; normalized swaps the corners so
            // that the size test in FinishRegion holds.
            m_region = QRect(m_press, e->position().toPoint()).normalized();
            Render();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            break;
        m_dragging = false;
        // The region is copied and cleared before the last Render, so the selection colour
        // disappears from the page while a new highlight, stored by FinishRegion, stays.
        const QRect region = m_region;
        m_region = QRect();
        if (m_mode != TMode::Hand) {
            FinishRegion(region);
            Render();
        }
        return true;
    }
    default: break;
    }
    return QScrollArea::eventFilter(Watched, Event);
}

void TPdfViewer::resizeEvent(QResizeEvent *Event)
{
    QScrollArea::resizeEvent(Event);
    // A fixed zoom does not depend on the window size, so only a fit needs a new bitmap.
    if (m_fit != TFit::None)
        Render();
}

void TPdfViewer::Print(QPrinter &Printer, int From, int To)
{
    if (!m_doc)
        return;
    // Limits the range to existing pages: 0 to 99 in a document of 5 pages prints 1 to 5. An empty
    // range returns before begin, so no print job is started.
    From = std::max(1, From);
    To = std::min(PageCount(), To);
    QPainter painter;
    if (From > To || !painter.begin(&Printer))
        return;
    // The cap bounds the memory for each page: 8.5 by 11 inches at 600 dpi is already 5100 by 6600
    // pixels.
    const double dpi = std::min(Printer.resolution(), 600);
    for (int n = From; n <= To; ++n) {
        if (n > From)
            Printer.newPage();
        std::unique_ptr<Poppler::Page> page(m_doc->page(n - 1));
        if (!page)
            continue;
        const QImage image = page->renderToImage(dpi, dpi);
        const QRect area = painter.viewport();
        QSize size = image.size();
        // Fits the image to the page in both directions without distortion; it is then drawn from
        // the top left corner, not centered.
        size.scale(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), size), image);
    }
    painter.end();
}
