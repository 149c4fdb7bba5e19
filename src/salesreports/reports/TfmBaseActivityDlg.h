#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QToolButton;
class TDateEdit;
class TDecimalEdit;
class TDMLocalBaseActivity;
class TrmBaseActivity;
class TVKComboCheckList;
class TVKProfileEdit;

// The criteria the client and vendor activity dialogs share: format, sort,
// invoice status, three date ranges, branches, travel types, submit-to
// kinds, the totals filter and top X, charts, cross-reference, one profile
// or a group condition. A descendant names the profile word and adds its
// own controls.
class TfmBaseActivityDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    TfmBaseActivityDlg(QWidget *Owner, bool Modal, const QString &ProfileWord, const QStringList &SortItems);
    ~TfmBaseActivityDlg() override;

    QComboBox *ComboBoxFormat = nullptr, *ComboBoxSort = nullptr, *ComboBoxInvoiceStatus = nullptr,
              *ComboBoxChartOptions = nullptr, *ProfileGroupCond = nullptr, *ProfileGroup = nullptr;
    TDateEdit *FromEditDate1 = nullptr, *ToEditDate1 = nullptr, *FromEditDate2 = nullptr, *ToEditDate2 = nullptr,
              *FromEditDate3 = nullptr, *ToEditDate3 = nullptr;
    TVKComboCheckList *ListBoxBranch = nullptr, *ListBoxTT = nullptr, *ListBoxSubmitTo = nullptr;
    QFrame *PanelSort = nullptr;
    TDecimalEdit *EditMin = nullptr, *EditMax = nullptr;
    TDecimalEdit *EditTop = nullptr;
    QCheckBox *SelCritCheckBox = nullptr, *CrossRefCheckBox = nullptr;
    TVKProfileEdit *EditProfileName = nullptr;
    QToolButton *ProfileButton = nullptr, *BtnGroupsSelection = nullptr;

    // The profile picker (type index of the picker, typed name); replaced by tests.
    static std::function<qint64(int TypeIndex, const QString &Name)> PickProfile;

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    // The selection-criteria lines the report prints.
    virtual QStringList Criteria() const;

    void ComboBoxFormatChange();
    void ComboBoxSortChange();
    void ProfileGroupChange();
    void ProfileGroupCondChange();
    void BtnGroupsSelectionClick();
    void ProfileButtonClick();

protected:
    TDMLocalBaseActivity *ActivityDM() const;
    // Adds a captioned control to the criteria grid.
    void Place(const QString &Caption, QWidget *W, const char *Name);
    void Finish();
    QLabel *CaptionOf(QWidget *W) const;
    // Gives the report the range, format, title, charts and criteria, then
    // prints it for the chosen output.
    void RunReport(TrmBaseActivity &Report, const QString &DetailTitle, const QString &SummaryTitle, bool IsPreview);
    virtual int PickerTypeIndex() const = 0;
    virtual int GroupType() const = 0;
    QString m_word;
    QGridLayout *m_grid = nullptr;
    int m_row = 0;
    QList<QWidget *> m_laterRanges;
    QLabel *m_sortCaption = nullptr, *m_topCaption = nullptr, *m_minCaption = nullptr, *m_maxCaption = nullptr;

private:
    QMap<QWidget *, QLabel *> m_captions;
};
