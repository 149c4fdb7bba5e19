/*
 * Lists the *.rpt files of a folder with their titles, previews the selected one as text and gives
 * back its path. ShowFiles loads the files one after another through DMReportGeneratorReport,
 * which the caller supplies, and adds rows to m_rows, the dataset behind CDSListView1. Selecting a
 * row loads that file into the same module again and lays out its columns. The scan processes
 * events between files, so clicks can arrive in the middle of it; m_scanning, m_rescan and a
 * guarded pointer keep such nested calls in order.
 */
#include "salesreports/ui/TfmOpenRptDialog.h"

#include "controls/DialogKeys.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "framework/client/SessionRoutines.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// The preview lines report columns up. The "monospace" family the system
// names may fall back to a proportional font where no font is mapped to it;
// then a fixed-pitch font that is installed takes its place.
QFont PreviewFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font really matched, while QFont holds just what was asked for, so
    // the fallback shows up here.
    if (QFontInfo(system).fixedPitch())
        return system;
    // Starts from the system font so that its size is kept and only the family changes.
    QFont font = system;
    font.setFamily(QStringLiteral("Courier New"));
    if (QFontInfo(font).fixedPitch())
        return font;
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family)) {
            font.setFamily(family);
            return font;
        }
    }
    // No fixed-pitch family is installed; the preview still works, but its columns may not line
    // up.
    return system;
}

const QString sRGDir = QStringLiteral("RGDir");
const QString sFormName = QStringLiteral("SelRepGen");

// "1........10........20........" up to 250, each multiple of ten starting at its column.
QString Ruler()
{
    // 253 characters leave room for the last number: "250" starts at column 250, index 249, and
    // ends at index 251.
    QString r(253, QLatin1Char('.'));
    r[0] = QLatin1Char('1');
    for (int k = 10; k <= 250; k += 10) {
        const QString n = QString::number(k);
        // Index k - 1 is column k, so the digits of 10 go to indexes 9 and 10.
        for (int i = 0; i < n.size(); ++i)
            r[k - 1 + i] = n[i];
    }
    return r;
}
} // namespace

TfmOpenRptDialog::TfmOpenRptDialog(QWidget *Owner)
    : TfmBaseKDVDlg(Owner, true), m_rows(std::make_unique<TClientDataSet>())
{
    setObjectName(QStringLiteral("fmOpenRptDialog"));
    setWindowTitle(QStringLiteral("Select Report"));
    resize(640, 480);
    m_rows->FieldDefs().Add(QStringLiteral("ReportName"), ftString, 255);
    m_rows->FieldDefs().Add(QStringLiteral("Description"), ftString, 255);
    m_rows->CreateDataSet();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("Path"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Show Files"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Show Files is the default button rather than Select, so Enter after typing a path lists the
    // folder.
    Button2->setDefault(true);
    top->addWidget(Edit1, 1);
    top->addWidget(Button1);
    top->addWidget(Button2);
    layout->addLayout(top);

    CDSListView1 = new TCDSListView(this);
    CDSListView1->setObjectName(QStringLiteral("CDSListView1"));
    CDSListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    CDSListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    CDSListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CDSListView1->QueryColFields().Add(QStringLiteral("Report Name"), QStringLiteral("ReportName"));
    CDSListView1->QueryColFields().Add(QStringLiteral("Description"), QStringLiteral("Description"));
    layout->addWidget(CDSListView1, 1);

    PreviewMemo = new QPlainTextEdit(this);
    PreviewMemo->setObjectName(QStringLiteral("PreviewMemo"));
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    PreviewMemo->setFont(PreviewFont());
    layout->addWidget(PreviewMemo, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button3 = new QPushButton(QStringLiteral("Select"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("Close"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    DialogKeys::SetCancelButton(Button4);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    layout->addLayout(buttons);

    // The folder picker is a replaceable callable; Button1Click relies on it returning an empty
    // string for a cancelled choice.
    BrowseFolder = [](QWidget *Parent, const QString &Start) {
        return QFileDialog::getExistingDirectory(Parent, QStringLiteral("Select Directory"), Start);
    };

    connect(Button1, &QPushButton::clicked, this, &TfmOpenRptDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmOpenRptDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfmOpenRptDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfmOpenRptDialog::Button4Click);
    connect(CDSListView1, &TCDSListView::DblClick, this, &TfmOpenRptDialog::Button3Click);

    CDSListView1->SetDataset(m_rows.get());
    connect(CDSListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmOpenRptDialog::ListSelectionChanged);
    // Reads the key that Button3Click writes, with DefaultFolder() handed over as the default.
    Edit1->setText(SessionRoutines::GetRegString(sRGDir, DefaultFolder(), true));
}

TfmOpenRptDialog::~TfmOpenRptDialog()
{
    // m_rows is destroyed right after this body, but the list is a child widget and lives until
    // the QWidget base destructor. Detaching it here keeps it from holding a dataset that is gone.
    CDSListView1->SetDataset(nullptr);
}

QString TfmOpenRptDialog::DefaultFolder()
{
    return QDir(SessionRoutines::GetCommonDocumentsFolder()).filePath(QStringLiteral("VESKO/Reports"));
}

QString TfmOpenRptDialog::ColumnSettingsKey() const
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\") + sRGDir;
}

void TfmOpenRptDialog::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    LoadWindowSizeFromRegistry(sFormName, nullptr, false);
    CDSListView1->LoadColumnSettings(ColumnSettingsKey());
    // After the window is up, so a long folder can be cut short with "Select".
    QTimer::singleShot(0, this, [this] { ShowFiles(); });
}

// Posts one row and tells the list about it at once, so entries appear while the scan is still
// going on.
void TfmOpenRptDialog::AddEntry(const QString &FileName, const QString &Desc)
{
    TClientDataSet &rows = *m_rows;
    rows.Append();
    rows.FieldByName(QStringLiteral("ReportName"))->SetAsString(FileName);
    rows.FieldByName(QStringLiteral("Description"))->SetAsString(Desc);
    rows.Post();
    CDSListView1->AppendToDataset();
}

// Fills the list from the folder in Edit1. A call that arrives during a scan does not start a
// second one: it sets m_rescan and returns, the running loop breaks off after its current file,
// and the do-while begins again with the folder now in Edit1.
void TfmOpenRptDialog::ShowFiles()
{
    if (m_scanning) {
        m_rescan = true;
        return;
    }
    m_scanning = true;
    // processEvents can lead to the dialog being destroyed. This pointer is a local that then
    // turns null, so the test after the call touches no member.
    QPointer<TfmOpenRptDialog> self(this);
    do {
        m_rescan = false;
        // The list is detached while the rows are emptied, then attached again to the empty
        // dataset.
        CDSListView1->SetDataset(nullptr);
        m_rows->EmptyDataSet();
        CDSListView1->SetDataset(m_rows.get());
        PreviewMemo->clear();
        // Typing is blocked during the scan. Button1Click can still set a new folder, and it asks
        // for a rescan straight afterwards.
        Edit1->setEnabled(false);
        const QDir dir(Edit1->text());
        // A folder that does not exist gives an empty list, not an error.
        const QStringList files =
            dir.exists() ? dir.entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name) : QStringList();
        for (const QString &name : files) {
            if (DMReportGeneratorReport) {
                // The try covers a single file, so one that fails to load does not end the scan.
                try {
                    DMReportGeneratorReport->LoadReportFromFile(dir.filePath(name));
                    AddEntry(name, DMReportGeneratorReport->ReportCDS().FieldByName(QStringLiteral("Title"))->AsString());
                } catch (const std::exception &) {
                    // Foreign or broken files are simply not listed.
                }
            }
            QCoreApplication::processEvents();
            if (!self)
                return;
            // Stops after Select, after a new request or once the window is hidden. A dialog that
            // was not visible to begin with therefore stops after its first file.
            if (result() == QDialog::Accepted || m_rescan || !isVisible())
                break;
        }
        Edit1->setEnabled(true);
    } while (m_rescan && result() != QDialog::Accepted);
    m_scanning = false;
}

// Moves the cursor of m_rows to the selected row, although the method is const. Gives an empty
// string when no row is selected or the index lies beyond the records.
QString TfmOpenRptDialog::GetSelectedReportName() const
{
    const int row = CDSListView1->ItemIndex();
    if (row < 0 || row >= m_rows->RecordCount())
        return {};
    // List rows count from 0 and record numbers from 1, so row 0 is record 1.
    m_rows->SetRecNo(row + 1);
    return m_rows->FieldByName(QStringLiteral("ReportName"))->AsString();
}

// Joins folder and name without a separator, so it depends on the slash that Button3Click adds.
// Before that, "/data/rpt" and "a.rpt" would give "/data/rpta.rpt".
QString TfmOpenRptDialog::SelectedFileName() const
{
    const QString name = GetSelectedReportName();
    return name.isEmpty() ? QString() : Edit1->text() + name;
}

void TfmOpenRptDialog::Button1Click()
{
    const QString folder = BrowseFolder(this, Edit1->text());
    if (folder.isEmpty())
        return;
    Edit1->setText(folder);
    ShowFiles();
}

void TfmOpenRptDialog::Button2Click()
{
    ShowFiles();
}

// Accepts even with no row selected; SelectedFileName() is then empty. The slash is added first,
// so the stored folder carries it as well.
void TfmOpenRptDialog::Button3Click()
{
    if (!Edit1->text().endsWith(QLatin1Char('/')))
        Edit1->setText(Edit1->text() + QLatin1Char('/'));
    SaveWindowSizeToRegistry(sFormName, nullptr);
    SessionRoutines::SetRegString(sRGDir, Edit1->text(), true);
    CDSListView1->SaveColumnSettings(ColumnSettingsKey());
    accept();
}

void TfmOpenRptDialog::Button4Click()
{
    reject();
}

// The preview follows directly on the load because a scan in progress will put further files into
// the same module.
void TfmOpenRptDialog::ListSelectionChanged()
{
    const QString name = GetSelectedReportName();
    if (name.isEmpty() || !DMReportGeneratorReport)
        return;
    try {
        DMReportGeneratorReport->LoadReportFromFile(QDir(Edit1->text()).filePath(name));
        ShowPreview();
    } catch (const std::exception &) {
        // Clears the previous report's preview, which would otherwise stand beside the wrong
        // selection.
        PreviewMemo->clear();
    }
}

void TfmOpenRptDialog::ShowPreview()
{
    int width = 0;
    PreviewMemo->setPlainText(LayoutPreview(*DMReportGeneratorReport, &width));
    QPalette p = PreviewMemo->palette();
    p.setColor(QPalette::Text, PreviewColour(width));
    PreviewMemo->setPalette(p);
}

// Colours by width in characters: up to 80 is blue, 81 to 132 maroon, 133 and more red.
QColor TfmOpenRptDialog::PreviewColour(int Width)
{
    if (Width < 81)
        return QColor(Qt::blue);
    if (Width < 133)
        return QColor(0x80, 0, 0); // maroon
    return QColor(Qt::red);
}

// Builds a ruler, the caption lines, a dashed line and lines of X placeholders, going through the
// columns once for level 0 and once for level 1. For a caption ">Name" with size 6 and gap 2, the
// caption part is "Name" plus four spaces and the placeholder is six X plus two spaces, 8
// characters in all. The column dataset's cursor is left at the end.
QString TfmOpenRptDialog::LayoutPreview(TDMReportGeneratorReport &Report, int *Width)
{
    QStringList captions;
    QStringList placeholders;
    TClientDataSet &cols = Report.ReportColumnsCDS();
    for (int level = 0; level <= 1; ++level) {
        QString caption;
        QString holder;
        bool any = false;
        for (cols.First(); !cols.Eof(); cols.Next()) {
            if (cols.FieldByName(QStringLiteral("Level"))->AsInteger() != level)
                continue;
            any = true;
            QString text = cols.FieldByName(QStringLiteral("Caption"))->AsString();
            // One leading mark is dropped before measuring, so it does not count towards the
            // width.
            if (text.startsWith(QLatin1Char('>')) || text.startsWith(QLatin1Char('<')))
                text.remove(0, 1);
            const int size = cols.FieldByName(QStringLiteral("Size"))->AsInteger();
            const int gap = qMax(0, cols.FieldByName(QStringLiteral("Gap"))->AsInteger());
            // Short captions are padded, but long ones are not cut: "Quantity" with size 5 takes 8
            // characters, and the placeholder uses the same length, so both lines stay aligned.
            if (text.size() < size)
                text = text.leftJustified(size, QLatin1Char(' '));
            caption += text + QString(gap, QLatin1Char(' '));
            holder += QString(text.size(), QLatin1Char('X')) + QString(gap, QLatin1Char(' '));
        }
        // A level without columns adds no line at all, not an empty one.
        if (any) {
            captions << caption;
            placeholders << holder;
        }
    }
    int w = 0;
    // The trailing gap of the last column counts towards the width.
    for (const QString &line : captions + placeholders)
        w = qMax(w, int(line.size()));
    if (Width)
        *Width = w;
    // The ruler is one character longer than the widest line, at least 81 and at most the 253 that
    // Ruler() supplies: a width of 60 gives 81, a width of 100 gives 101.
    const QString ruler = Ruler().left(w < 81 ? 81 : qMin(w + 1, 253));
    QStringList lines;
    lines << ruler << captions << QString(w < 81 ? 80 : 132, QLatin1Char('-')) << placeholders;
    return lines.join(QLatin1Char('\n'));
}

// Args: "Report", the caller's TDMReportGeneratorReport (as a pointer in a QVariant made with
// QVariant::fromValue<void *>), which reads the files. Result: "FileName" is written through
// the QString pointer passed as "Result" (QVariant::fromValue<void *>): the chosen file's full
// path, empty when the user closed the dialog or chose nothing.
VESKO_REGISTER_SHELL_ACTION(TfmOpenRptDialog, QStringLiteral("TfmOpenRptDialog"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                TfmOpenRptDialog dlg(Owner);
                                // Set before exec(), since the scan started by FormShow lists
                                // nothing without it.
                                dlg.DMReportGeneratorReport =
                                    static_cast<TDMReportGeneratorReport *>(Args.value(QStringLiteral("Report")).value<void *>());
                                auto *result = static_cast<QString *>(Args.value(QStringLiteral("Result")).value<void *>());
                                // Cleared before the dialog opens, so closing it leaves an empty
                                // string and not the caller's old value.
                                if (result)
                                    result->clear();
                                if (dlg.exec() == QDialog::Accepted && result)
                                    *result = dlg.SelectedFileName();
                            })
