#pragma once

#include "controls/TfmBaseDlg.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// Where several reports are saved at once: a folder, a file format and
// whether the folder opens afterwards. Every save dialog of a program run
// opens on the user's documents folder.
class TfmSaveReportsDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmSaveReportsDlg(QWidget *Owner = nullptr);

    QLineEdit *Edit1 = nullptr;
    QTreeView *RzShellTree1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboBox1 = nullptr; // item index = the report output format
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr, *ButonNewFolder = nullptr;

    // The folder with a trailing separator; empty stays empty.
    QString GetPath() const;
    // The folder all save dialogs of this run open on.
    static QString StartFolder();

    // Ends with OK only when a folder is given ("Please select a folder").
    bool Validate() override;
    void accept() override;
    // A new folder below the selected one, named by the user in the tree.
    void NewFolderClick();

private:
    void SelectFolder(const QString &Path);
    QFileSystemModel *m_model = nullptr;
};
