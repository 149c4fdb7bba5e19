/*
 * Shows the selected report in one of two views, a PDF viewer or a plain text view, behind the
 * load, page, copy and print methods that the base class declares. LoadReportFile picks the view
 * by file extension, and paging past either end of a PDF moves on to the neighbouring report in
 * ReportList. Page, page count, file name and zoom are held by the PDF viewer, not by this class.
 * Placement and zoom are restored in the constructor and stored in closeEvent.
 */
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include "foundation/text/AnsiCodec.h"
#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/preview/TPdfViewer.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const QString kPlacement = QStringLiteral("ReportPreview");
const QString kZoom = QStringLiteral("ReportPreviewZoomFactor");

bool HasExtension(const QString &file, const char *ext)
{
    return QFileInfo(file).suffix().compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}
} // namespace

// The base constructor has to create ViewLayout, PageLabel and the zoom buttons, since they are
// used here without a check.
TfmRPPPreviewMultiPDF::TfmRPPPreviewMultiPDF(QWidget *Owner, bool Modal) : TfmBaseRPPPreviewMulti(Owner, Modal)
{
    resize(838, 570);
    gtPDFViewer1 = new TPdfViewer(this);
    gtPDFViewer1->setObjectName(QStringLiteral("gtPDFViewer1"));
    mMailMergeViewer = new QPlainTextEdit(this);
    mMailMergeViewer->setObjectName(QStringLiteral("mMailMergeViewer"));
    mMailMergeViewer->setReadOnly(true);
    mMailMergeViewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    mMailMergeViewer->setBackgroundRole(QPalette::Button);
    mMailMergeViewer->hide();
    // Both views share one layout. A hidden widget takes no room in it, so the visible one fills
    // the area.
    ViewLayout->addWidget(gtPDFViewer1);
    ViewLayout->addWidget(mMailMergeViewer);
    // Replaces the base's list of five formats with PDF alone. Called from a constructor, this
    // runs the version of this class, even if a descendant overrides it.
    SetSaveFormat(QStringLiteral(".pdf"));
    BuildViewerMenu();

    connect(gtPDFViewer1, &TPdfViewer::PageChanged, this, [this](int Page, int Count) {
        PageLabel->setText(QStringLiteral("Page %1 of %2").arg(Page).arg(Count));
    });
    connect(SBZoomIn, &QToolButton::clicked, gtPDFViewer1, &TPdfViewer::ZoomIn);
    connect(SBZoomOut, &QToolButton::clicked, gtPDFViewer1, &TPdfViewer::ZoomOut);
    connect(SBZoomPageWidth, &QToolButton::clicked, gtPDFViewer1, &TPdfViewer::ZoomPageWidth);
    connect(SBZoomPage, &QToolButton::clicked, gtPDFViewer1, &TPdfViewer::ZoomPage);
    connect(SBZoomSize, &QToolButton::clicked, gtPDFViewer1, &TPdfViewer::ZoomActualSize);

    // A sizeable window: its saved size is restored too.
    const bool placed = LoadWindowSizeFromRegistry(kPlacement, nullptr, true);
    // The stored zoom is read only when a placement was restored; otherwise the viewer starts at
    // 100.
    gtPDFViewer1->SetZoom(placed ? SessionRoutines::GetRegFloat(kZoom, true, 100) : 100);
}

TfmRPPPreviewMultiPDF::~TfmRPPPreviewMultiPDF()
{
    // The viewer lets go of the file before the base deletes it.
    gtPDFViewer1->Reset();
}

void TfmRPPPreviewMultiPDF::BuildViewerMenu()
{
    gtPDFViewer1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    // An action group is exclusive by default, so choosing one tool clears the tick of the others.
    auto *modes = new QActionGroup(menu);
    const std::pair<QString, TPdfViewer::TMode> tools[] = {{QStringLiteral("Select Tool"), TPdfViewer::TMode::Select},
        {QStringLiteral("Hand Tool"), TPdfViewer::TMode::Hand}, {QStringLiteral("Snapshot Tool"), TPdfViewer::TMode::Snapshot},
        {QStringLiteral("Highlight Tool"), TPdfViewer::TMode::Highlight}};
    for (const auto &[text, mode] : tools) {
        QAction *a = menu->addAction(text);
        a->setCheckable(true);
        // This sets the tick only. SetMode is not called here, so the tick has to agree with the
        // mode the viewer starts in.
        a->setChecked(mode == TPdfViewer::TMode::Hand);
        modes->addAction(a);
        // The lambda needs its own copy of the mode, because the array is gone when the menu is
        // used; C++17 does not allow a structured binding to be captured by its plain name.
        connect(a, &QAction::triggered, gtPDFViewer1, [this, mode = mode] { gtPDFViewer1->SetMode(mode); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Reset Viewer"));
    connect(menu->addAction(QStringLiteral("RotateClockwise")), &QAction::triggered, gtPDFViewer1,
        &TPdfViewer::RotateClockwise);
    connect(menu->addAction(QStringLiteral("ZoomIn")), &QAction::triggered, gtPDFViewer1, &TPdfViewer::ZoomIn);
    connect(menu->addAction(QStringLiteral("ZoomOut")), &QAction::triggered, gtPDFViewer1, &TPdfViewer::ZoomOut);
    connect(menu->addAction(QStringLiteral("Print")), &QAction::triggered, this,
        [this] { PrintReportFile(gtPDFViewer1->FileName()); });
    // The position arrives in the viewer's coordinates, while popup expects screen coordinates.
    connect(gtPDFViewer1, &QWidget::customContextMenuRequested, this,
        [this, menu](const QPoint &pos) { menu->popup(gtPDFViewer1->mapToGlobal(pos)); });
}

// The result tells whether the extension is one of the two known ones, not whether the file could
// be read: a text file that fails to open gives an empty view and still returns true.
bool TfmRPPPreviewMultiPDF::LoadReportFile(const QString &FileName, const QString &)
{
    if (HasExtension(FileName, "pdf")) {
        gtPDFViewer1->LoadFromFile(FileName);
        gtPDFViewer1->show();
        mMailMergeViewer->hide();
        gtPDFViewer1->FirstPage();
        return true;
    }
    if (HasExtension(FileName, "txt")) {
        QFile f(FileName);
        mMailMergeViewer->setPlainText(f.open(QIODevice::ReadOnly) ? AnsiCodec::FromAnsi(f.readAll()) : QString());
        mMailMergeViewer->show();
        gtPDFViewer1->hide();
        return true;
    }
    gtPDFViewer1->hide();
    mMailMergeViewer->hide();
    return false;
}

// exec returns only when the window has been closed, so RemoveWindow runs after the user is done
// with the file.
void TfmRPPPreviewMultiPDF::ShowFileModal(const QString &FileName)
{
    LoadReportFile(FileName, QString());
    exec();
    RemoveWindow();
}

// Looks for a free name by numbering from 2. With a base of "Bill", a PDF source and "Bill.pdf"
// already there, it tries "Bill (2).pdf", then "Bill (3).pdf", and hands back the base and the
// full name it settled on.
void TfmRPPPreviewMultiPDF::CopyReportFile(const QString &SourceFile, QString &TargetBase, QString &TargetFile)
{
    // The suffix is the part after the last dot, so "a.b.pdf" gives ".pdf"; a source without one
    // gets no trailing dot.
    const QString ext = QFileInfo(SourceFile).suffix().isEmpty() ? QString() : u'.' + QFileInfo(SourceFile).suffix();
    QString base = TargetBase;
    TargetFile = base + ext;
    for (int n = 2; QFileInfo::exists(TargetFile); ++n) {
        // Built from the untouched TargetBase each time, so the numbers do not pile up as "Bill
        // (2) (3)".
        base = TargetBase + QStringLiteral(" (%1)").arg(n);
        TargetFile = base + ext;
    }
    TargetBase = base;
    QFile source(SourceFile);
    // QFile::copy does not overwrite. A target that appears after the check above ends in the
    // exception and is not replaced.
    if (!source.copy(TargetFile))
        throw Exception(QStringLiteral("Error Copying File%1 %2 %3").arg(int(source.error())).arg(SourceFile, TargetFile));
}

void TfmRPPPreviewMultiPDF::ShowPrintSetup()
{
    QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
    QPrintDialog dialog(&printer, this);
    // The upper limit is kept at 1 or more, so that the range stays valid when the viewer has no
    // pages.
    dialog.setMinMax(1, std::max(1, gtPDFViewer1->PageCount()));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection);
    dialog.exec();
}

// The viewer prints the document it holds, so the file has to be loaded first; this also makes it
// the one on screen.
void TfmRPPPreviewMultiPDF::PrintReportFile(const QString &FileName)
{
    LoadReportFile(FileName, QString());
    if (!HasExtension(FileName, "pdf"))
        return;
    QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
    printer.setCollateCopies(true);
    gtPDFViewer1->Print(printer, 1, gtPDFViewer1->PageCount());
}

void TfmRPPPreviewMultiPDF::FirstPage()
{
    gtPDFViewer1->FirstPage();
}

void TfmRPPPreviewMultiPDF::LastPage()
{
    gtPDFViewer1->LastPage();
}

// Pages within the document first. On page 3 of 3 in the first of two reports it goes to the
// second report; on the last page of the last report it does nothing.
void TfmRPPPreviewMultiPDF::NextPage()
{
    if (gtPDFViewer1->CurrentPage() < gtPDFViewer1->PageCount()) {
        gtPDFViewer1->NextPage();
        return;
    }
    if (PreviewIndex + 1 < ReportList.size())
        GoToReport(PreviewIndex + 1);
}

void TfmRPPPreviewMultiPDF::PriorPage()
{
    if (gtPDFViewer1->CurrentPage() > 1) {
        gtPDFViewer1->PriorPage();
        return;
    }
    if (PreviewIndex > 0) {
        GoToReport(PreviewIndex - 1);
        // GoToReport opens a report at its first page, so paging backwards needs this step to
        // continue from the end of the previous report.
        gtPDFViewer1->LastPage();
    }
}

// Ext comes with its dot, unlike the argument of HasExtension. Any other extension leaves the
// current format as it was.
void TfmRPPPreviewMultiPDF::SetSaveFormat(const QString &Ext)
{
    if (Ext.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0) {
        SaveDefaultExt = QStringLiteral("pdf");
        SaveFilter = QStringLiteral("PDF (*.pdf)");
    } else if (Ext.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0) {
        SaveDefaultExt = QStringLiteral("txt");
        SaveFilter = QStringLiteral("TXT (*.txt)");
    }
}

void TfmRPPPreviewMultiPDF::closeEvent(QCloseEvent *Event)
{
    // Read before Reset, so that the stored zoom is the one the user had, whatever Reset does to
    // it.
    const double zoom = gtPDFViewer1->Zoom();
    gtPDFViewer1->Reset();
    SaveWindowSizeToRegistry(kPlacement, nullptr);
    SessionRoutines::SetRegFloat(kZoom, true, zoom);
    TfmBaseRPPPreviewMulti::closeEvent(Event);
}
