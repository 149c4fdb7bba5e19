#pragma once

#include <QList>
#include <QRectF>
#include <QScrollArea>

#include <memory>

class QLabel;
class QPrinter;
namespace Poppler
{
class Document;
}

// A PDF file shown one page at a time over poppler: paging, zoom steps and
// fits, and four mouse modes: hand (drag to scroll), select (the text of a
// region to the clipboard), snapshot (the picture of a region to the
// clipboard) and highlight (yellow marks on the page).
class TPdfViewer : public QScrollArea
{
    Q_OBJECT

public:
    enum class TMode { Hand, Select, Snapshot, Highlight };
    enum class TFit { None, Width, Page };

    explicit TPdfViewer(QWidget *Parent = nullptr);
    ~TPdfViewer() override;

    bool LoadFromFile(const QString &FileName);
    void Reset();
    bool Loaded() const { return m_doc != nullptr; }
    QString FileName() const { return m_fileName; }

    int PageCount() const;
    int CurrentPage() const { return m_page; } // 1-based; 0 without a document
    void GoToPage(int Page);
    void FirstPage() { GoToPage(1); }
    void LastPage() { GoToPage(PageCount()); }
    void NextPage() { GoToPage(m_page + 1); }
    void PriorPage() { GoToPage(m_page - 1); }

    // Percent of the actual size.
    double Zoom() const { return m_zoom; }
    void SetZoom(double Percent);
    void ZoomIn();
    void ZoomOut();
    void ZoomPageWidth();
    void ZoomPage();
    void ZoomActualSize() { SetZoom(100); }
    void RotateClockwise();

    TMode Mode() const { return m_mode; }
    void SetMode(TMode Mode);
    // The marks of highlight mode on the current page, in page points.
    QList<QRectF> Highlights() const;

    // Prints pages From to To (1-based) on Printer, each page fitted to the
    // printable area.
    void Print(QPrinter &Printer, int From, int To);

signals:
    void PageChanged(int Page, int Count);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void Render();
    double Scale() const; // pixels per page point
    QRectF ToPagePoints(const QRect &Pixels) const;
    void FinishRegion(const QRect &Pixels);

    std::unique_ptr<Poppler::Document> m_doc;
    QString m_fileName;
    QLabel *m_label;
    int m_page = 0;
    mutable double m_zoom = 100; // follows the fit when one is chosen
    TFit m_fit = TFit::None;
    int m_rotation = 0; // quarter turns
    TMode m_mode = TMode::Hand;
    QPoint m_press, m_scrollAtPress;
    QRect m_region;
    bool m_dragging = false;
    QHash<int, QList<QRectF>> m_highlights;
};
