#pragma once
// "Add/Modify G/L Accounts": the agency's chart of accounts, edited on the
// dialog and saved together on Ok. Summary accounts total a range of account
// numbers of their own category; detail accounts of the revenue (4, 5) and
// expense (6 to 9) ranges may carry a financial-model category, expense
// accounts also a fixed or variable expense type.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <QStringList>
#include <QVector>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalGLList;

class TfmGLListDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one). GLMin and
    // GLMax: the agency's account number bounds (0, 0: read from its G/L
    // setup). GLPermissionLevel: the user's G/L level; 1 and 4 change the
    // list (4 adds only), 2 also deletes, any other level only reads it.
    explicit TfmGLListDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, qint32 GLMin = 0,
                          qint32 GLMax = 0, int GLPermissionLevel = 0);
    ~TfmGLListDlg() override;

    QLineEdit *EditGLNo = nullptr;
    QLineEdit *EditGLName = nullptr;
    QCheckBox *CheckBoxActive = nullptr;
    QLabel *LabelAccountType = nullptr;
    QComboBox *ComboBoxAccountType = nullptr; // 0 Summary, 1 Detail
    QLabel *LabelFrom = nullptr;
    QLineEdit *EditFrom = nullptr;
    QLabel *LabelTo = nullptr;
    QLineEdit *EditTo = nullptr;
    QLabel *LabelCategory = nullptr;
    QComboBox *ComboBoxCategory = nullptr;
    QLabel *LabelExpType = nullptr;
    QComboBox *ComboBoxExpType = nullptr; // 0 Fixed, 1 Variable
    QPushButton *NewButton = nullptr;
    QPushButton *ColumnsButton = nullptr;
    QPushButton *HelpButton = nullptr;

    // The category names of each kind and their CategoryNo, in the same
    // order; as many as the database holds.
    QStringList RevenueCategories;
    QStringList ExpenseCategories;
    QVector<int> RevCatIndex;
    QVector<int> ExpCatIndex;

    qint32 GL_Min = 0;
    qint32 GL_Max = 0;
    std::unique_ptr<TDMLocalGLList> DMGLList;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    bool EnableDelete() override;
    void AddRecord() override;
    void UpdateRecord() override;

    // The checks of an account before it is added or updated, on the rows of
    // Rows; SkipRow (1-based) is the row being updated, 0 on Add. Raises the
    // message of the first failure. Summary: From and To are the range.
    static void CheckAccount(TClientDataSet &Rows, int SkipRow, qint32 GLNo, const QString &Name, bool Summary,
                             qint32 From, qint32 To, qint32 GLMin, qint32 GLMax);
    // Which category controls an account number offers: 0 none, 1 revenue
    // categories, 2 expense categories and an expense type.
    static int CategoryKind(const QString &GLNoText, bool Summary);
    // Where the user's list columns are kept.
    static QString ColumnSettingsKey();

public slots:
    void NewButtonClick();
    void EditGLNoChange();
    void OtherFieldChange();
    void ComboBoxAccountTypeChange();
    void ColumnsButtonClick();
    void HelpButtonClick();

private:
    void ResetFields();
    void SetCategoryControls();
    bool IsSummary() const;
    qint32 m_categoryNo = 0; // of the row shown last
    QString m_expType;
    bool m_deletes = false;
};
