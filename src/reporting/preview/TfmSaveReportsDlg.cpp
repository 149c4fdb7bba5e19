/*
 * Asks for the folder and file type under which several reports are saved. The text in Edit1 is
 * the answer: moving through the tree writes a path into it, the user can type one as well, and
 * GetPath and Validate look at that text alone. The first folder is worked out once for the
 * program run and shown by SelectFolder, which needs the tree, model and edit field to exist and
 * so comes last in the constructor. Ok passes through accept, which closes the dialog only when
 * Validate agrees.
 */
#include "reporting/preview/TfmSaveReportsDlg.h"

#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace
{
// Returns a reference to a static local, so StartFolder can fill it in place and later dialogs
// find the value.
QString &StartFolderOfRun()
{
    static QString folder;
    return folder;
}
} // namespace

TfmSaveReportsDlg::TfmSaveReportsDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setWindowTitle(QStringLiteral("Save Multiple Reports"));
    setFixedSize(431, 324);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Save Selected Reports To The Following Folder"), this), 0, 0, 1, 3);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    grid->addWidget(Edit1, 1, 0, 1, 3);
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    // The model is read-only by default; it has to be writable for the user to name a new folder
    // in the tree. Renaming there renames the folder on disk.
    m_model->setReadOnly(false);
    RzShellTree1 = new QTreeView(this);
    RzShellTree1->setObjectName(QStringLiteral("RzShellTree1"));
    RzShellTree1->setModel(m_model);
    // Leaves only column 0, the name. The columns come from the model, so it has to be set first.
    for (int c = 1; c < m_model->columnCount(); ++c)
        RzShellTree1->hideColumn(c);
    RzShellTree1->setHeaderHidden(true);
    grid->addWidget(RzShellTree1, 2, 0, 1, 3);
    // setModel creates the selection model, so this connection has to come after it.
    connect(RzShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid())
                Edit1->setText(QDir::toNativeSeparators(m_model->filePath(current)));
        });
    Label2 = new QLabel(QStringLiteral("Save As Type"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Rich Text (*.rtf)"), QStringLiteral("HTML (*.htm)"), QStringLiteral("PDF (*.pdf)"),
        QStringLiteral("Text (*.txt)"), QStringLiteral("Excel (*.xls)")});
    ComboBox1->setCurrentIndex(0);
    grid->addWidget(Label2, 3, 0);
    grid->addWidget(ComboBox1, 3, 1, 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("Open In Explorer After Saving"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(CheckBox1, 4, 0, 1, 3);
    ButonNewFolder = new QPushButton(QStringLiteral("New Folder"), this);
    ButonNewFolder->setObjectName(QStringLiteral("ButonNewFolder"));
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    grid->addWidget(ButonNewFolder, 5, 0);
    grid->addWidget(OkButton, 5, 1);
    grid->addWidget(CancelButton, 5, 2);
    connect(OkButton, &QPushButton::clicked, this, &TfmSaveReportsDlg::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TfmSaveReportsDlg::reject);
    connect(ButonNewFolder, &QPushButton::clicked, this, &TfmSaveReportsDlg::NewFolderClick);
    SelectFolder(StartFolder());
}

// An empty value means not yet known. If the documents folder comes back empty, the next call asks
// for it again.
QString TfmSaveReportsDlg::StartFolder()
{
    QString &folder = StartFolderOfRun();
    if (folder.isEmpty())
        folder = SessionRoutines::GetMyDocumentsFolder();
    return folder;
}

// Making the index current already writes its path to Edit1 through the signal. The last line sets
// the text in any case, so a path the model cannot find is still shown.
void TfmSaveReportsDlg::SelectFolder(const QString &Path)
{
    const QModelIndex index = m_model->index(Path);
    if (index.isValid()) {
        RzShellTree1->setCurrentIndex(index);
        RzShellTree1->scrollTo(index);
    }
    Edit1->setText(QDir::toNativeSeparators(Path));
}

// Both kinds of slash count as an ending: on Windows "C:\Out" becomes "C:\Out\", and "C:/Out/"
// stays as typed. Callers can append a file name directly.
QString TfmSaveReportsDlg::GetPath() const
{
    QString path = Edit1->text();
    if (!path.isEmpty() && !path.endsWith(QDir::separator()) && !path.endsWith(u'/'))
        path += QDir::separator();
    return path;
}

// Refuses an empty field only; whether the folder exists is not checked here.
bool TfmSaveReportsDlg::Validate()
{
    if (GetPath().isEmpty()) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Please select a folder"));
        return false;
    }
    return true;
}

void TfmSaveReportsDlg::accept()
{
    if (Validate())
        TfmBaseDlg::accept();
}

void TfmSaveReportsDlg::NewFolderClick()
{
    if (GetPath().isEmpty())
        return;
    // The current folder of the tree comes first; the typed path is looked up only when the tree
    // has none.
    QModelIndex parent = RzShellTree1->currentIndex();
    if (!parent.isValid())
        parent = m_model->index(QDir::fromNativeSeparators(Edit1->text()));
    if (!parent.isValid())
        return;
    QString name = QStringLiteral("New Folder");
    // With "New Folder" and "New Folder (2)" already there, the loop stops at "New Folder (3)".
    for (int n = 2; QDir(m_model->filePath(parent)).exists(name); ++n)
        name = QStringLiteral("New Folder (%1)").arg(n);
    const QModelIndex created = m_model->mkdir(parent, name);
    if (created.isValid()) {
        // Making the new folder current also puts its path into Edit1; the editor then opens on
        // its name.
        RzShellTree1->setCurrentIndex(created);
        RzShellTree1->edit(created);
    }
}
