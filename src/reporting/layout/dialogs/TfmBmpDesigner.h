#pragma once

#include "controls/TfmBaseDlg.h"
#include "reporting/layout/TLayoutPicture.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class TEnhancedImage;
class TItemDimensionBlock;

// "Picture Designer": the property dialog of picture items.
class TfmBmpDesigner : public TfmBaseDlg
{
    Q_OBJECT
public:
    explicit TfmBmpDesigner(QWidget *owner = nullptr);

    TItemDimensionBlock &Dimensions() const { return *m_dims; }
    const TLayoutPicture &Picture() const { return m_picture; }
    void SetPicture(const TLayoutPicture &picture);
    bool ActualySize() const;
    void SetActualySize(bool value);
    bool Proportional() const;
    void SetProportional(bool value);
    // "Stretch %" checked, and its percentage.
    bool StretchChecked() const;
    int StretchPercent() const;
    // The choices of "Merge Field"; the first is usually empty.
    void SetMergeFields(const QStringList &names);
    QString MergeField() const;
    void SetMergeField(const QString &name);
    void SetReadOnly(bool value);

    bool Execute();
    // What OK refuses, in the order it checks; empty when the values are acceptable.
    QString CheckValues() const;
    // Loads a picture file into the dialog; raises Exception when it cannot be read.
    void LoadPictureFile(const QString &fileName);

    QFrame *bImg = nullptr;
    TEnhancedImage *imPic = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClear = nullptr;
    QCheckBox *chActualSize = nullptr;
    QCheckBox *chStretch = nullptr;
    QSpinBox *deStretch = nullptr;
    QCheckBox *chProportional = nullptr;
    QComboBox *cbMergeField = nullptr;
    QLabel *lbMergeField = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void btnOpenClick();
    void btnSaveClick();
    void btnClearClick();
    void BtnOkClick();

private:
    void FitPreview();
    // An error box with an OK button.
    void ShowError(const QString &message);

    TItemDimensionBlock *m_dims = nullptr;
    TLayoutPicture m_picture;
};
