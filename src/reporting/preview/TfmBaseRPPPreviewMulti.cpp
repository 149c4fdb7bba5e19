/*
 * Holds a set of finished report files, previews one at a time and prints, saves or emails the
 * selected ones. Each report is one tab-joined string in ReportList, and its row in ReportComboBox
 * has the same index, so the two lists must grow and keep their order together. PreviewIndex names
 * the report on display, while the list selection decides what the print, save and email commands
 * act on; the two can differ. Display and printing go through LoadReportFile and PrintReportFile
 * with names taken from ReportField. The form owns the report files and deletes them when it is
 * destroyed.
 */
#include "reporting/preview/TfmBaseRPPPreviewMulti.h"

#include "foundation/net/DesktopEmail.h"
#include "foundation/system/MiscSystem.h"
#include "framework/client/SessionRoutines.h"
#include "reporting/preview/TfmEmailReportsDlg.h"
#include "reporting/preview/TfmSaveReportsDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Kept in a replaceable function, so a different mail sender can be supplied without changing
// EmailClick. Clearing it, or returning null from it, makes EmailClick report that there is no
// mail program.
std::function<std::unique_ptr<TBaseEmail>()> TfmBaseRPPPreviewMulti::EmailSenderFactory = [] {
    return CreateDefaultEmail();
};

// Replaceable in the same way. Cancel gives an empty string, which SaveToFileClick takes as a
// request to stop; the default suffix is added only when the typed name has none.
std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
    TfmBaseRPPPreviewMulti::SaveFileDialog = [](QWidget *Parent, const QString &Name, const QString &Filter,
                                                 const QString &DefaultExt) {
        QFileDialog d(Parent, QString(), Name, Filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(DefaultExt);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };

namespace
{
QToolButton *Button(QWidget *parent, QHBoxLayout *bar, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}
} // namespace

TfmBaseRPPPreviewMulti::TfmBaseRPPPreviewMulti(QWidget *Owner, bool Modal) : TfmBaseKDVDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Report Preview"));
    resize(932, 640);
    setMinimumSize(451, 348);
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    SBZoomIn = Button(this, bar, "SBZoomIn", QStringLiteral("+"), QStringLiteral("Zoom In"));
    SBZoomOut = Button(this, bar, "SBZoomOut", QStringLiteral("-"), QStringLiteral("Zoom Out"));
    SBFirstPage = Button(this, bar, "SBFirstPage", QStringLiteral("|<"), QStringLiteral("First Page"));
    SBPrevPage = Button(this, bar, "SBPrevPage", QStringLiteral("<"), QStringLiteral("Previous Page"));
    SBNextPage = Button(this, bar, "SBNextPage", QStringLiteral(">"), QStringLiteral("Next Page"));
    SBLastPage = Button(this, bar, "SBLastPage", QStringLiteral(">|"), QStringLiteral("Last Page"));
    SBFirstPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    SBPrevPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    SBNextPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    SBLastPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    SBZoomPageWidth = Button(this, bar, "SBZoomPageWidth", QStringLiteral("Width"), QStringLiteral("Zoom Page Width"));
    SBZoomPage = Button(this, bar, "SBZoomPage", QStringLiteral("Page"), QStringLiteral("Zoom Whole Page"));
    SBZoomSize = Button(this, bar, "SBZoomSize", QStringLiteral("100%"), QStringLiteral("Zoom Page Size"));
    SBPrint = Button(this, bar, "SBPrint", QStringLiteral("Print"), QStringLiteral("Print"));
    SBPrintSetup = Button(this, bar, "SBPrintSetup", QStringLiteral("Setup"), QStringLiteral("Print Setup"));
    SaveToFileButton = Button(this, bar, "SaveToFileButton", QStringLiteral("Save"), QStringLiteral("Save To File"));
    SaveToEmailButton = Button(this, bar, "SaveToEmailButton", QStringLiteral("Email"), QStringLiteral("Email Report"));
    SBDone = Button(this, bar, "SBDone", QStringLiteral("Done"), QStringLiteral("Done"));
    PageLabel = new QLabel(QStringLiteral("Page 1 of 1"), this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    bar->addWidget(PageLabel);
    bar->addStretch();
    v->addLayout(bar);
    Splitter = new QSplitter(this);
    // A widget created with the splitter as parent joins it in creation order: the list gets index
    // 0 and the view index 1. The stretch factor below relies on this to give extra width to the
    // view.
    ReportComboBox = new QListWidget(Splitter);
    ReportComboBox->setObjectName(QStringLiteral("ReportComboBox"));
    ReportComboBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *view = new QWidget(Splitter);
    ViewLayout = new QVBoxLayout(view);
    ViewLayout->setContentsMargins(0, 0, 0, 0);
    Splitter->setStretchFactor(1, 1);
    v->addWidget(Splitter, 1);

    // Only a mouse click loads another report. Moving through the list with the keyboard fires the
    // two signals below, which update the Print button but leave the preview alone.
    connect(ReportComboBox, &QListWidget::itemClicked, this, [this] { ReportListClick(); });
    connect(ReportComboBox, &QListWidget::itemSelectionChanged, this, [this] { UpdatePrintEnabled(); });
    connect(ReportComboBox, &QListWidget::currentRowChanged, this, [this] { UpdatePrintEnabled(); });
    connect(SBFirstPage, &QToolButton::clicked, this, [this] { FirstPage(); });
    connect(SBPrevPage, &QToolButton::clicked, this, [this] { PriorPage(); });
    connect(SBNextPage, &QToolButton::clicked, this, [this] { NextPage(); });
    connect(SBLastPage, &QToolButton::clicked, this, [this] { LastPage(); });
    connect(SBDone, &QToolButton::clicked, this, &QWidget::close);
    connect(SBPrint, &QToolButton::clicked, this, [this] { PrintClick(); });
    connect(SBPrintSetup, &QToolButton::clicked, this, [this] { ShowPrintSetup(); });
    connect(SaveToFileButton, &QToolButton::clicked, this, [this] { SaveToFileClick(); });
    connect(SaveToEmailButton, &QToolButton::clicked, this, [this] { EmailClick(); });
}

// Removes both files of every report, fields 1 and 2, from disk. Callers hand over their files
// with AddReport and must copy anything that has to outlive this form.
TfmBaseRPPPreviewMulti::~TfmBaseRPPPreviewMulti()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < ReportList.size(); ++i)
        for (int f : {1, 2})
            if (const QString file = ReportField(i, f); !file.isEmpty())
                QFile::remove(file);
    ReportList.clear();
    QApplication::restoreOverrideCursor();
}

void TfmBaseRPPPreviewMulti::AddReport(const QString &PDFFilename, const QString &NDRFileName,
    const QString &ReportTitle, const QString &ProfileName, const QString &ProfileEmail, const QString &ReportName,
    const QString &ProfileFax)
{
    // This order defines the field numbers used with ReportField, counted from 1: PDF file, NDR
    // file, profile name, email, title, fax, report name. It differs from the parameter order. A
    // tab inside a value would shift the fields after it.
    ReportList << QStringList{PDFFilename, NDRFileName, ProfileName, ProfileEmail, ReportTitle, ProfileFax, ReportName}
                      .join(u'\t');
    // The row shows the report name and one destination, with email taking precedence over fax. A
    // report "Invoice" with only the fax number 123 appears as "Invoice", a tab and "[Fax:123]".
    QString entry = ReportName + u'\t';
    if (!ProfileEmail.isEmpty())
        entry += ProfileEmail;
    else if (!ProfileFax.isEmpty())
        entry += QStringLiteral("[Fax:") + ProfileFax + u']';
    ReportComboBox->addItem(entry);
}

// Index counts from 0 and Field from 1. Anything out of range gives an empty string, so a row of
// -1 needs no check before the call.
QString TfmBaseRPPPreviewMulti::ReportField(int Index, int Field) const
{
    if (Index < 0 || Index >= ReportList.size())
        return {};
    // split keeps empty parts, so a report without an email address still has its title in field
    // 5.
    const QStringList fields = ReportList[Index].split(u'\t');
    return Field >= 1 && Field <= fields.size() ? fields[Field - 1] : QString();
}

void TfmBaseRPPPreviewMulti::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    const bool several = ReportList.size() > 1;
    // A single report needs no list. Its hidden row is still selected below, because the print,
    // save and email commands work from the selection.
    ReportComboBox->setVisible(several);
    if (ReportList.size() == 1)
        ReportComboBox->item(0)->setSelected(true);
    PreviewIndex = 0;
    UpdatePrintEnabled();
}

QString TfmBaseRPPPreviewMulti::PreviewCaption(int Index) const
{
    const QString title = ReportField(Index, 5), profile = ReportField(Index, 3).trimmed();
    QString caption = QStringLiteral("Report Preview: ") + title;
    // The profile name is added only when the title does not already contain it, ignoring case.
    // "Statement" with "North" becomes "Report Preview: Statement North", while the title
    // "Statement North" stays as it is.
    if (!profile.isEmpty() && !title.contains(profile, Qt::CaseInsensitive))
        caption += u' ' + profile;
    return caption;
}

// The argument is ignored: PreviewIndex decides which report is shown, so callers set it first.
// With no reports the form closes instead.
void TfmBaseRPPPreviewMulti::ShowReport(int)
{
    if (ReportList.isEmpty()) {
        close();
        return;
    }
    if (QListWidgetItem *item = ReportComboBox->item(PreviewIndex))
        item->setSelected(true);
    if (!isVisible())
        show();
    setWindowTitle(PreviewCaption(PreviewIndex));
    UpdateWindow();
    LoadReportFile(ReportField(PreviewIndex, 1), ReportField(PreviewIndex, 2));
}

void TfmBaseRPPPreviewMulti::ShowReportModal()
{
    // Modal display works for exactly one report; with none or several it returns without showing
    // anything.
    if (ReportList.size() != 1)
        return;
    ReportComboBox->item(0)->setSelected(true);
    setWindowTitle(PreviewCaption(0));
    UpdateWindow();
    // The file has to be loaded before exec, which does not return until the form is closed.
    LoadReportFile(ReportField(0, 1), ReportField(0, 2));
    if (!isVisible())
        exec();
    RemoveWindow();
}

QString TfmBaseRPPPreviewMulti::GetUniqueFileName()
{
    QString path = SessionRoutines::GetTempFolder();
    Misc::MakeUniqueFileName(path, QStringLiteral("Tmp"));
    return path;
}

// Replaces each listed character with a dash, one for one, so the length stays the same and a name
// that is not empty never becomes empty. "A/B: C" turns into "A-B- C".
QString TfmBaseRPPPreviewMulti::FixFileName(const QString &ResultFileName)
{
    QString s = ResultFileName;
    for (QChar &c : s)
        if (QStringLiteral("\"'*,/:[\\]").contains(c))
            c = u'-';
    return s;
}

QString TfmBaseRPPPreviewMulti::GetReportFileNames(int Index) const
{
    // Takes the first field that is not empty: report name, then profile name, then title. The
    // result has neither folder nor extension.
    for (int field : {7, 3, 5})
        if (const QString name = FixFileName(ReportField(Index, field)); !name.isEmpty())
            return name;
    return {};
}

// Does nothing at this level. SaveToFileClick calls it with the suffix of the source, such as
// ".pdf", just before it reads SaveFilter and SaveDefaultExt, so that is the moment to adjust
// those two.
void TfmBaseRPPPreviewMulti::SetSaveFormat(const QString &) {}

// Walks the rows from top to bottom, so printing, saving and mailing follow the list order and not
// the order in which the user clicked. The row numbers serve directly as ReportList indexes.
QList<int> TfmBaseRPPPreviewMulti::SelectedIndexes() const
{
    QList<int> rows;
    for (int i = 0; i < ReportComboBox->count(); ++i)
        if (ReportComboBox->item(i)->isSelected())
            rows << i;
    return rows;
}

void TfmBaseRPPPreviewMulti::UpdatePrintEnabled()
{
    bool pdf = false;
    // One selected PDF is enough to enable Print, even in a mixed selection; PrintClick then
    // passes on every selected file whatever its type.
    for (int i : SelectedIndexes())
        pdf = pdf || ReportField(i, 1).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    SBPrint->setEnabled(pdf && ReportComboBox->currentRow() >= 0);
}

void TfmBaseRPPPreviewMulti::ReportListClick()
{
    UpdatePrintEnabled();
    // While several rows are being picked the preview stays put, so building a selection does not
    // load a file at every click.
    if (SelectedIndexes().size() > 1)
        return;
    const int focused = ReportComboBox->currentRow();
    // Clicking the report already on display does not load it again.
    if (focused >= 0 && focused != PreviewIndex) {
        PreviewIndex = focused;
        ShowReport(1);
    }
    ReportComboBox->setFocus();
}

void TfmBaseRPPPreviewMulti::GoToReport(int Index)
{
    // The selection is cleared first so that the commands afterwards act on the target report
    // alone, not on rows picked earlier.
    for (int i = 0; i < ReportComboBox->count(); ++i)
        ReportComboBox->item(i)->setSelected(false);
    ReportComboBox->setCurrentRow(Index);
    PreviewIndex = Index;
    ShowReport(1);
}

void TfmBaseRPPPreviewMulti::PrintClick()
{
    for (int i : SelectedIndexes())
        PrintReportFile(ReportField(i, 1));
}

void TfmBaseRPPPreviewMulti::SaveToFileClick()
{
    const QList<int> selected = SelectedIndexes();
    if (selected.size() == 1) {
        const int i = selected.first();
        const QString source = ReportField(i, 1);
        // The format has to be announced before the dialog opens, since the filter and default
        // extension are read in the next call.
        SetSaveFormat(u'.' + QFileInfo(source).suffix());
        const QString target = SaveFileDialog(this, GetReportFileNames(i), SaveFilter, SaveDefaultExt);
        if (target.isEmpty())
            return;
        // A failing single copy reports nothing.
        QFile::remove(target);
        // QFile::copy does not overwrite an existing file, so the target had to be removed
        // beforehand.
        QFile::copy(source, target);
        return;
    }
    TfmSaveReportsDlg dlg(this);
    dlg.ComboBox1->setCurrentIndex(2);
    dlg.ComboBox1->setEnabled(false);
    dlg.Label2->hide();
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString folder = dlg.GetPath();
    for (int i : selected) {
        // Folder and name are joined with no separator, so this relies on GetPath ending in one.
        // base has no extension; CopyReportFile gets target to return the name of the file it
        // wrote.
        QString base = folder + GetReportFileNames(i), target;
        CopyReportFile(ReportField(i, 1), base, target);
    }
    if (dlg.CheckBox1->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Makes a copy in the temp folder named after the report, or after its title when it has no name,
// and returns the path of that copy for use as an attachment.
QString TfmBaseRPPPreviewMulti::AttachmentCopy(int Index)
{
    QString name = ReportField(Index, 7);
    if (name.isEmpty())
        name = ReportField(Index, 5);
    QString base = SessionRoutines::GetTempFolder();
    // The folder may end in a slash or in the platform's own separator, and neither is doubled. An
    // empty folder gets none, which would otherwise turn the name into a path at the root.
    if (!base.isEmpty() && !base.endsWith(u'/') && !base.endsWith(QDir::separator()))
        base += QDir::separator();
    base += FixFileName(name);
    QString target;
    CopyReportFile(ReportField(Index, 1), base, target);
    return target;
}

void TfmBaseRPPPreviewMulti::EmailClick()
{
    std::unique_ptr<TBaseEmail> mail = EmailSenderFactory ? EmailSenderFactory() : nullptr;
    // RaiseNoMailProgram has to leave by an exception, because the code below uses mail without
    // another check.
    if (!mail)
        RaiseNoMailProgram();
    const QList<int> selected = SelectedIndexes();
    if (selected.size() <= 1) {
        // With nothing selected the current row is mailed instead, and with no current row either
        // the click has no effect.
        const int i = selected.isEmpty() ? ReportComboBox->currentRow() : selected.first();
        if (i < 0)
            return;
        mail->Attachments << AttachmentCopy(i);
        if (const QString address = ReportField(i, 4); !address.isEmpty())
            mail->ToRecipients << address;
        // A single report skips the options dialog, so review is always requested for its message.
        mail->Review = true;
        mail->Send();
        return;
    }
    // The dialog is created on first use and then kept, so its entries are still there the next
    // time. As a child of this form it is deleted along with it.
    if (!EmailReportsDialog)
        EmailReportsDialog = new TfmEmailReportsDlg(this);
    if (EmailReportsDialog->exec() != QDialog::Accepted)
        return;
    if (EmailReportsDialog->RadioButtonSeparate->isChecked()) {
        // Each message lists only its own copy; all copies go back on the
        // sender at the end, so that releasing it removes them all.
        QStringList copies;
        for (int i : selected) {
            const QString address = ReportField(i, 4), fax = ReportField(i, 6);
            // Fax is used only when there is no email address, a fax number exists and the box is
            // checked. A report with neither usable destination is skipped before a copy of it is
            // made.
            const bool byFax = address.isEmpty() && !fax.isEmpty() && EmailReportsDialog->CheckBoxUseFax->isChecked();
            if (address.isEmpty() && !byFax)
                continue;
            mail->Subject = EmailReportsDialog->EditSubject->text();
            mail->Review = EmailReportsDialog->CheckBoxPreview->isChecked();
            // The same mail object serves every message, so recipients and attachments must be
            // emptied each time; otherwise a later recipient would also get the earlier reports.
            mail->ToRecipients.clear();
            mail->Attachments.clear();
            mail->Attachments << AttachmentCopy(i);
            copies << mail->Attachments;
            // A fax goes out as a recipient in brackets: the number 123 becomes "[FAX:123]".
            mail->ToRecipients << (byFax ? QStringLiteral("[FAX:") + fax + u']' : address);
            mail->Send();
        }
        mail->Attachments = copies;
        return;
    }
    // Without the separate option, one message carries a copy of every selected report, including
    // those that have no address.
    for (int i : selected)
        mail->Attachments << AttachmentCopy(i);
    mail->Send();
}
