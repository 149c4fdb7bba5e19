#pragma once
// Builds a user-defined report: its title and its columns, each a catalogue field on
// level 1 or 2 with caption, size, gap, sort, sub-total, total and calculation. Opens
// saved definitions through "Select Report" and saves them as ".rpt" files. Every list
// change goes straight into the definition, so the unsaved-changes question sees it.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class TDMReportGeneratorReport;
class TNumEdit;

class TfmRepGenBuildRepDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    explicit TfmRepGenBuildRepDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmRepGenBuildRepDlg() override;

    QLineEdit *ReportName = nullptr;
    QLineEdit *Title = nullptr;
    QComboBox *ComboBoxFieldNames = nullptr;
    TNumEdit *NumEditSize = nullptr;
    TNumEdit *NumEditGap = nullptr;
    QLineEdit *EditCaption = nullptr;
    QComboBox *ComboBoxLevel = nullptr;
    QComboBox *ComboBoxSort = nullptr;
    QComboBox *ComboBoxCalculation = nullptr;
    QCheckBox *CheckBoxSubTotal = nullptr;
    QCheckBox *CheckBoxTotal = nullptr;
    QPushButton *BtnMoveUp = nullptr;
    QPushButton *BtnMoveDown = nullptr;
    QPushButton *ButtonNew = nullptr;
    QPushButton *ButtonOpen = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonSaveAs = nullptr;
    // Button1 of the list base is "Close" here.

    TDMReportGeneratorReport &Report() { return *m_report; }
    QStringList UDIDDescList;
    int fRecNo = 1;
    // Next position for a new column (the list base's IndexNo counts adds).
    int fIndexNo = 1;

    // Questions and file choices; the defaults ask the user, tests answer them.
    std::function<bool(QWidget *Parent, const QString &Question)> AskYesNo;
    // The chosen definition file, empty when none: "Select Report" by default.
    std::function<QString(QWidget *Parent, TDMReportGeneratorReport &Report)> ChooseReport;
    // The file to save as, empty when cancelled: the "Save Report" dialog by default.
    std::function<QString(QWidget *Parent, const QString &Folder, const QString &FileName)> ChooseSaveFile;

    // "UDID #001 (<description>)" for the UDID entries, else the field's heading.
    QString FieldDisplayName(int FieldNo) const;

    void Reset(bool LoadDefaults) override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void GetOrderFieldName(QString &Name) override { Name = QStringLiteral("IndexNo"); }
    void ShowDefinition();
    // False when the user keeps the window open.
    bool CanClose();

public slots:
    void ButtonNewClick();
    void ButtonOpenClick();
    void ButtonSaveClick();
    void ButtonSaveAsClick();
    void BtnMoveUpClick();
    void BtnMoveDownClick();
    void ControlChanged();
    void FieldChosen();
    void reject() override;

private:
    void StoreTitle();
    void FillFieldList();
    void MoveWithinLevel(int Step);
    void SetupListColumns();
    void CloneColumns();

    std::unique_ptr<TDMReportGeneratorReport> m_report;
    QVariant m_assocFieldNo;
    QString m_saveFolder;
    bool m_saveFailed = false;
};
