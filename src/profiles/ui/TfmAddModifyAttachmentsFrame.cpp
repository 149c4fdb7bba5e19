/*
 * Edits file attachments held in a client dataset: a chosen file is stored in the current row,
 * zipped or as it is, and a stored one is written to a temporary copy to be viewed or extracted.
 * Browsing only remembers a path; StoreAttachmentFile reads the file once the fields are written
 * to the row. MakeCopy registers its copy with the time and size it had, and a file watcher
 * reports later edits to CopyChanged, which offers to store them back. Initialize and the
 * destructor both call Finalize, which deletes the copies and empties the registry.
 */
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "foundation/system/MiscSystem.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalAttachmentData.h"
#include "profiles/server/AttachmentLimits.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace
{
// Both registries, fTempFilenameList and m_copyPaths, use this key, so a path reported in other
// letter case still finds its copy: "C:/Temp/A1.PDF" and "c:/temp/a1.pdf" give one key. The key
// need not name a real file where case matters, so m_copyPaths keeps the path as written.
QString Key(const QString &Path)
{
    return Path.toLower();
}
} // namespace

TfmAddModifyAttachmentsFrame::TfmAddModifyAttachmentsFrame(QWidget *Parent, TDMAppServerClient *Connection)
    : TfmBaseAddModifyCDSFrame(Parent), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmAddModifyAttachmentsFrame"));
    auto *grid = new QGridLayout(Panel2);
    auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(Panel2);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    EditFileName = edit("EditFileName");
    EditFileName->setMaxLength(128);
    EditPath = edit("EditPath");
    EditPath->setReadOnly(true);
    EditDescription = edit("EditDescription");
    EditDescription->setMaxLength(255);
    CheckBoxCompressed = new QCheckBox(QStringLiteral("Compressed"), Panel2);
    CheckBoxCompressed->setObjectName(QStringLiteral("CheckBoxCompressed"));
    CheckBoxCompressed->setChecked(true);
    BrowseButton = new QPushButton(QStringLiteral("Browse"), Panel2);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    grid->addWidget(new QLabel(QStringLiteral("File Name"), Panel2), 0, 0);
    grid->addWidget(EditFileName, 0, 1);
    grid->addWidget(CheckBoxCompressed, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Path"), Panel2), 1, 0);
    grid->addWidget(EditPath, 1, 1);
    grid->addWidget(BrowseButton, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Description"), Panel2), 2, 0);
    grid->addWidget(EditDescription, 2, 1, 1, 2);
    ViewButton = new QPushButton(QStringLiteral("View"), PanelButtons);
    ViewButton->setObjectName(QStringLiteral("ViewButton"));
    ExtractButton = new QPushButton(QStringLiteral("Extract"), PanelButtons);
    ExtractButton->setObjectName(QStringLiteral("ExtractButton"));
    if (auto *row = PanelButtons->layout()) {
        row->addWidget(ViewButton);
        row->addWidget(ExtractButton);
    }

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("File Name"), QStringLiteral("Filename"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("Description"));
    columns.Add(QStringLiteral("Size"), QStringLiteral("OriginalSize"));
    columns.Add(QStringLiteral("File Date/Time"), QStringLiteral("FileDateTime"));
    columns.Add(QStringLiteral("Compressed"), QStringLiteral("IsCompressed"));

    // The dialogs and the opener are function members that can be replaced. Their callers test
    // them first: an empty chooser counts as a cancelled dialog, and an empty ConfirmSaveChanges
    // as a refusal.
    ChooseFile = [this] { return QFileDialog::getOpenFileName(this); };
    ChooseSaveFile = [this](const QString &Suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the Attachment"), Suggested);
    };
    OpenFile = [](const QString &Path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(Path)); };
    ConfirmSaveChanges = [this](const QString &Question) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), Question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };

    connect(BrowseButton, &QPushButton::clicked, this, &TfmAddModifyAttachmentsFrame::BrowseButtonClick);
    connect(ViewButton, &QPushButton::clicked, this, &TfmAddModifyAttachmentsFrame::ViewButtonClick);
    connect(ExtractButton, &QPushButton::clicked, this, &TfmAddModifyAttachmentsFrame::ExtractButtonClick);
    connect(AddModifyListView, &TCDSListView::DblClick, this, &TfmAddModifyAttachmentsFrame::ViewButtonClick);
    // textEdited and clicked fire on user input only, so UpdateFieldsFromGrid and ClearFields can
    // fill these controls without the buttons changing as if the user had edited something.
    connect(EditDescription, &QLineEdit::textEdited, this, [this] { EnableButtons(AddButton->isEnabled(), true, true); });
    connect(CheckBoxCompressed, &QCheckBox::clicked, this, [this] { EnableButtons(AddButton->isEnabled(), true, true); });
    EnableViewButtons();
}

TfmAddModifyAttachmentsFrame::~TfmAddModifyAttachmentsFrame()
{
    // The watcher is a child object and still exists here, so the copies can be removed from it as
    // well as from the disk.
    Finalize();
}

void TfmAddModifyAttachmentsFrame::Translate()
{
    LoadTranslations(QStringLiteral("AddModifyAttachmentsFrame"));
    TfmBaseAddModifyCDSFrame::Translate();
}

void TfmAddModifyAttachmentsFrame::Initialize(QObject *DM)
{
    TfmBaseAddModifyCDSFrame::Initialize(DM);
    // Copies made for an earlier dataset go first; their AttachNo values could otherwise be
    // matched with rows of the new one.
    Finalize();
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &TfmAddModifyAttachmentsFrame::CopyChanged);
    }
    // Values set beforehand are kept; only empty ones get the system's temporary folder and the
    // session's login name.
    if (TempFolder.isEmpty())
        TempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (LoginName.isEmpty())
        LoginName = TSessionValues::Current().LoginName;
}

void TfmAddModifyAttachmentsFrame::Finalize()
{
    // Deletes by the paths in m_copyPaths, not by the lower-cased keys. A change notice that
    // arrives after the registries are cleared finds no entry, and CopyChanged ignores it.
    for (const QString &path : std::as_const(m_copyPaths))
        QFile::remove(path);
    if (m_watcher && !m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    fTempFilenameList.clear();
    m_copyPaths.clear();
}

TDMLocalAttachmentData &TfmAddModifyAttachmentsFrame::DMAttachmentData()
{
    // Made on first use, since only a row whose Data is null needs its contents fetched
    // separately.
    if (!m_dmAttachmentData)
        m_dmAttachmentData = TDMBaseLocalDatasnap::Create<TDMLocalAttachmentData>(m_connection);
    return *m_dmAttachmentData;
}

QString TfmAddModifyAttachmentsFrame::CopyOf(qint64 AttachNo) const
{
    // The registry is keyed by path, so finding a copy by attachment number takes a scan. An empty
    // string means that the row has no copy.
    for (auto it = fTempFilenameList.constBegin(); it != fTempFilenameList.constEnd(); ++it)
        if (it->AttachNo == AttachNo)
            return m_copyPaths.value(it.key());
    return QString();
}

// Drops a copy from the disk, the watcher and both registries together. If an entry stayed behind,
// CopyOf would go on handing out a file that is gone.
void TfmAddModifyAttachmentsFrame::ForgetCopy(const QString &Path)
{
    QFile::remove(Path);
    if (m_watcher)
        m_watcher->removePath(Path);
    fTempFilenameList.remove(Key(Path));
    m_copyPaths.remove(Key(Path));
}

void TfmAddModifyAttachmentsFrame::EnableViewButtons()
{
    const bool selected = AddModifyListView->SelCount() > 0;
    ViewButton->setEnabled(selected);
    ExtractButton->setEnabled(selected);
}

void TfmAddModifyAttachmentsFrame::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = *Dataset();
    EditFileName->setText(ds.FieldByName(QStringLiteral("Filename"))->AsString());
    EditDescription->setText(ds.FieldByName(QStringLiteral("Description"))->AsString());
    EditPath->setText(ds.FieldByName(QStringLiteral("DirectoryName"))->AsString());
    CheckBoxCompressed->setChecked(ds.FieldByName(QStringLiteral("IsCompressed"))->AsString() == QLatin1String("Y"));
    // The compression choice only counts while a file is being stored, so it stays locked until
    // FileChosen picks a new one.
    CheckBoxCompressed->setEnabled(false);
    // An empty FullFilename means no new file was picked; UpdateGridFromFields then writes the
    // name and description and leaves the stored contents alone.
    FullFilename.clear();
    EnableViewButtons();
}

void TfmAddModifyAttachmentsFrame::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    TField *key = ds.FieldByName(QStringLiteral("AttachNo"));
    // A row without a number takes RecNoIndex() as its AttachNo, because CopyOf and the Locate in
    // CopyChanged identify rows by that field. An existing number is never replaced.
    if (key->IsNull())
        key->SetAsLargeInt(RecNoIndex());
    ds.FieldByName(QStringLiteral("Filename"))->SetAsString(EditFileName->text());
    ds.FieldByName(QStringLiteral("Description"))->SetAsString(EditDescription->text());
    if (!FullFilename.isEmpty())
        StoreAttachmentFile(FullFilename, EditFileName->text());
}

void TfmAddModifyAttachmentsFrame::ClearFields()
{
    for (QLineEdit *e : {EditFileName, EditPath, EditDescription})
        e->clear();
    FullFilename.clear();
    EnableViewButtons();
    Panel2->setEnabled(!ReadOnly());
    CheckBoxCompressed->setChecked(true);
    CheckBoxCompressed->setEnabled(!ReadOnly());
}

// Reads the whole file and writes its contents and details into the current row. EntryName becomes
// the name inside the archive, and MakeCopy later asks for the entry by the row's Filename, so the
// two have to agree. A file that no longer exists leaves the row unchanged.
void TfmAddModifyAttachmentsFrame::StoreAttachmentFile(const QString &FullPath, const QString &EntryName)
{
    QFile file(FullPath);
    if (!file.exists())
        return;
    AddModifyListView->DisableControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor and the list on every way out, including the exceptions thrown
    // for an unreadable file or by the calls below.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        AddModifyListView->EnableControls();
    });
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(FullPath, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    TClientDataSet &ds = *Dataset();
    const QFileInfo info(FullPath);
    QByteArray data;
    QString compressed;
    if (CheckBoxCompressed->isChecked()) {
        data = ZipProcs::ZipStreamToArchive(bytes, EntryName);
        compressed = QStringLiteral("Y");
    } else {
        data = bytes;
        compressed = QStringLiteral("N");
    }
    // The limit applies to the bytes that will be stored, so a zipped file is measured after
    // compression. The check comes before the row is touched.
    AttachmentLimits::CheckSize(data.size());
    // A copy made of the old contents is out of date (read first: it may be
    // the file being stored; a refused file stays for the user).
    if (ds.State() == dsBrowse || ds.State() == dsEdit) {
        const QString old = CopyOf(ds.FieldByName(QStringLiteral("AttachNo"))->AsLargeInt());
        if (!old.isEmpty())
            ForgetCopy(old);
    }
    // If the dataset is only browsing, this method opens and posts its own edit. If the caller
    // already has the row in edit or insert, as UpdateGridFromFields may, posting is left to the
    // caller.
    const bool ownEdit = ds.State() == dsBrowse;
    if (ownEdit)
        ds.Edit();
    ds.FieldByName(QStringLiteral("DirectoryName"))->SetAsString(QDir::toNativeSeparators(info.absolutePath()));
    ds.FieldByName(QStringLiteral("OriginalSize"))->SetAsInteger(int(bytes.size()));
    ds.FieldByName(QStringLiteral("FileDateTime"))->SetAsDateTime(info.lastModified());
    ds.FieldByName(QStringLiteral("ModifiedDateTime"))->SetAsDateTime(QDateTime::currentDateTime());
    ds.FieldByName(QStringLiteral("ModifiedBy"))->SetAsString(LoginName);
    ds.FieldByName(QStringLiteral("Data"))->SetAsBytes(data);
    // With compression off this equals OriginalSize, as both count the same bytes.
    ds.FieldByName(QStringLiteral("CompressedSize"))->SetAsInteger(int(data.size()));
    ds.FieldByName(QStringLiteral("IsCompressed"))->SetAsString(compressed);
    if (ownEdit)
        ds.Post();
}

void TfmAddModifyAttachmentsFrame::FileChosen(const QString &Path)
{
    if (Path.isEmpty())
        return;
    const QFileInfo info(Path);
    FullFilename = Path;
    EditFileName->setText(info.fileName());
    EditPath->setText(QDir::toNativeSeparators(info.absolutePath()));
    // A zip file is stored as it is by default, since packing it again gains little: "trip.ZIP"
    // clears the box, "photo.jpg" checks it. The user can still change the choice.
    CheckBoxCompressed->setChecked(info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0);
    CheckBoxCompressed->setEnabled(true);
    EnableButtons(true, true, DeleteButton->isEnabled());
}

void TfmAddModifyAttachmentsFrame::BrowseButtonClick()
{
    FileChosen(ChooseFile ? ChooseFile() : QString());
}

// Returns the path of the selected row's temporary copy, writing it on first use. View and Extract
// share that copy, so extracting after an edit that is not yet stored gives the edited file.
QString TfmAddModifyAttachmentsFrame::MakeCopy()
{
    TClientDataSet &ds = *Dataset();
    // ItemIndex counts from 0 and record numbers from 1, so the first list row is record 1.
    // Without this step the fields below could be read from another row.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    const qint64 attachNo = ds.FieldByName(QStringLiteral("AttachNo"))->AsLargeInt();
    const QString existing = CopyOf(attachNo);
    if (!existing.isEmpty())
        return existing;
    const QString filename = ds.FieldByName(QStringLiteral("Filename"))->AsString();
    TField *dataField = ds.FieldByName(QStringLiteral("Data"));
    // Data is null when the row does not carry the contents; they are then fetched by AttachNo. A
    // file stored in this window is taken from the row itself.
    const QByteArray stored =
        dataField->IsNull() ? DMAttachmentData().GetAttachmentData(attachNo) : dataField->AsBytes();
    // A row without a recorded size passes the general maximum to the unzip call instead.
    const qint64 originalSize = ds.FieldByName(QStringLiteral("OriginalSize"))->IsNull()
                                    ? ZipProcs::MaxEntrySize
                                    : ds.FieldByName(QStringLiteral("OriginalSize"))->AsLargeInt();
    const QByteArray bytes = ds.FieldByName(QStringLiteral("IsCompressed"))->AsString() == QLatin1String("Y")
                                 ? ZipProcs::UnzipEntryToStream(stored, filename, originalSize)
                                 : stored;
    if (TempFolder.isEmpty())
        TempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // The copy keeps the suffix of the stored name, which the system needs to pick the program
    // that opens it.
    const QString copy = Misc::GetUniqueFileName(TempFolder + QLatin1Char('/'), QFileInfo(filename).suffix());
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(copy, out.errorString()));
    out.close();
    // Time and size are taken after closing, when the contents are complete. They are the baseline
    // CopyChanged compares with, so watching starts only once they are registered.
    const QFileInfo info(copy);
    fTempFilenameList.insert(Key(copy), TFileObj{attachNo, info.lastModified(), info.size(), filename});
    m_copyPaths.insert(Key(copy), copy);
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &TfmAddModifyAttachmentsFrame::CopyChanged);
    }
    m_watcher->addPath(copy);
    return copy;
}

QString TfmAddModifyAttachmentsFrame::ViewAttachment()
{
    const QString copy = MakeCopy();
    if (OpenFile)
        OpenFile(copy);
    return copy;
}

QString TfmAddModifyAttachmentsFrame::ExtractAttachment()
{
    const QString copy = MakeCopy();
    const QString target = ChooseSaveFile ? ChooseSaveFile(fTempFilenameList.value(Key(copy)).Filename) : QString();
    if (!target.isEmpty()) {
        // QFile::copy does not overwrite, so a file already at the chosen place has to be removed
        // first.
        QFile::remove(target);
        if (!QFile::copy(copy, target))
            throw Exception(QStringLiteral("Cannot copy the attachment to %1").arg(target));
    }
    return copy;
}

void TfmAddModifyAttachmentsFrame::ViewButtonClick()
{
    // A double click on the list also lands here, so the selection is checked again. MakeCopy can
    // throw, which is why the work goes through ControlErrors::Run.
    if (AddModifyListView->SelCount() > 0)
        ControlErrors::Run(this, [this] { ViewAttachment(); });
}

void TfmAddModifyAttachmentsFrame::ExtractButtonClick()
{
    if (AddModifyListView->SelCount() > 0)
        ControlErrors::Run(this, [this] { ExtractAttachment(); });
}

// Handles a change notice for a copy. An edit is stored only if the file can be opened, really
// differs from its baseline, still has its row and the user agrees.
void TfmAddModifyAttachmentsFrame::CopyChanged(const QString &Path)
{
    const QString path = Misc::LongPathName(Path);
    const auto it = fTempFilenameList.constFind(Key(path));
    if (it == fTempFilenameList.constEnd())
        return;
    // Taken by value because ForgetCopy removes the registry entry, possibly while the file is
    // being stored, and the name is needed for the question and the archive entry.
    const TFileObj registered = it.value();
    // Errors here are not the user's business: the copy simply stays.
    try {
        QFile probe(path);
        // Still held by the program editing it, or not really changed.
        if (!probe.open(QIODevice::ReadWrite))
            return;
        probe.close();
        const QFileInfo info(path);
        // A notice can come without new contents. If both time and size still match the baseline,
        // nothing is asked and the copy stays registered.
        if (info.lastModified() == registered.Timestamp && info.size() == registered.Size)
            return;
        TClientDataSet *ds = Dataset();
        // Locate also makes the attachment's row current, which StoreAttachmentFile relies on; the
        // user may have moved to another row since opening the copy.
        if (!ds || !ds->Locate(QStringLiteral("AttachNo"), registered.AttachNo))
            return;
        const bool save = ConfirmSaveChanges &&
                          ConfirmSaveChanges(QStringLiteral("Attachment \"%1\" has been modified. Save changes?")
                                                 .arg(registered.Filename));
        if (save) {
            try {
                StoreAttachmentFile(path, registered.Filename);
            } catch (const std::exception &E) {
                // A failure after the edit was opened would leave the row half written, so the
                // edit is undone before the message is shown.
                if (ds->State() != dsBrowse)
                    ds->Cancel();
                // The edit stays on disk and registered: the user hears why
                // and may change it and save again.
                ControlErrors::Show(this, E);
                return;
            }
            AddModifyListView->viewport()->update();
        }
        // A refused change is dropped with its copy, and the next View writes a fresh one from the
        // stored contents. After a successful save the copy is usually gone already, and repeating
        // the removal does no harm.
        ForgetCopy(path);
    } catch (const std::exception &) {
    }
}
