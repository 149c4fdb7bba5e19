#pragma once

#include "controls/TfmBaseDlg.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The base of the dialogs that ask for a removable drive to write a
// password recovery file to or to read one from. The list holds the
// removable drives; opening it reads them again, keeping the selection when
// that drive is still there.
class TfmBasePromptDrive : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmBasePromptDrive(QWidget *Owner = nullptr);
    ~TfmBasePromptDrive() override;

    // The selected drive's root; empty when none is selected.
    QString SelectedDrive() const;

    QPlainTextEdit *Memo1 = nullptr;
    QLabel *lblDrive = nullptr;
    QComboBox *cbTargetDrive = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *imFloppy = nullptr;
    QLabel *imUSB = nullptr;

public slots:
    // Before the list opens.
    void cbTargetDriveDropDown();
    virtual void btnOKClick() {}

protected:
    // The drives listed, nothing selected.
    QStringList FillDriveList();
    void ShowDriveImage();
};
