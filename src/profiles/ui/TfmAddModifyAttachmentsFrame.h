#pragma once
// The attachments page of profile, invoice and payment screens: the owner's attachment
// rows, the file chosen with Browse stored into a row (zipped when "Compressed" is
// checked), and View and Extract through temporary copies. A copy edited in another
// program and saved there is offered back: OK stores it into its row, Cancel drops it.

#include "controls/TfmBaseAddModifyCDSFrame.h"
#include "profiles/ui/TFileObj.h"

#include <QtCore/QMap>

#include <functional>
#include <memory>

class QCheckBox;
class QFileSystemWatcher;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalAttachmentData;

class TfmAddModifyAttachmentsFrame : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    // Connection: the session's, for the stored data of saved rows (null: the process-wide one).
    explicit TfmAddModifyAttachmentsFrame(QWidget *Parent = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyAttachmentsFrame() override;

    QLineEdit *EditFileName = nullptr;
    QLineEdit *EditPath = nullptr;
    QLineEdit *EditDescription = nullptr;
    QCheckBox *CheckBoxCompressed = nullptr;
    QPushButton *BrowseButton = nullptr;
    QPushButton *ViewButton = nullptr;
    QPushButton *ExtractButton = nullptr;

    // The file just chosen with Browse; empty otherwise.
    QString FullFilename;
    // Login name written as ModifiedBy (the session's unless set).
    QString LoginName;
    // Folder of the temporary copies (the user's temporary folder unless set).
    QString TempFolder;

    // The desktop's pieces, replaceable in tests: the open-file dialog, the
    // "Save the Attachment" dialog (preset name in, chosen path out), opening
    // a file with its program, and the question on an edited copy (true: OK).
    std::function<QString()> ChooseFile;
    std::function<QString(const QString &Suggested)> ChooseSaveFile;
    std::function<bool(const QString &Path)> OpenFile;
    std::function<bool(const QString &Question)> ConfirmSaveChanges;

    void Translate() override;
    void Initialize(QObject *DM) override;
    // Deletes every temporary copy.
    void Finalize() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void ClearFields() override;

    // Stores the file into the current row (editing it unless it is being
    // edited): folder, size, dates, user, and the data, zipped under EntryName
    // while "Compressed" is checked. Raises the too-large message before
    // anything is written; a missing file does nothing.
    void StoreAttachmentFile(const QString &FullPath, const QString &EntryName);
    // What Browse does with a chosen file.
    void FileChosen(const QString &Path);
    // The temporary copy of the first selected row (made once per row), opened
    // or saved elsewhere; returns the copy's path.
    QString ViewAttachment();
    QString ExtractAttachment();
    // A temporary copy changed on disk.
    void CopyChanged(const QString &Path);
    // The registered copy of a row; empty when none.
    QString CopyOf(qint64 AttachNo) const;

public slots:
    void BrowseButtonClick();
    void ViewButtonClick();
    void ExtractButtonClick();

private:
    QString MakeCopy();
    void ForgetCopy(const QString &Path);
    void EnableViewButtons();
    TDMLocalAttachmentData &DMAttachmentData();

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalAttachmentData> m_dmAttachmentData;
    // Temporary copies by path, compared without letter case, and the
    // paths as written.
    QMap<QString, TFileObj> fTempFilenameList;
    QMap<QString, QString> m_copyPaths;
    QFileSystemWatcher *m_watcher = nullptr;
};
