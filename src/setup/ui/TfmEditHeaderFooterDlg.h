#pragma once
// "Edit Report Header/Footer": the kind, description and four layouts (page header,
// page footer, report header, report footer) of one header/footer setup, each drawn in a
// layout designer with the merge fields of the kind.

#include "controls/TfmBaseKDVDlg.h"

#include <QBuffer>
#include <QPointF>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TSectionDesigner;

class TfmEditHeaderFooterDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmEditHeaderFooterDlg(QWidget *Owner = nullptr);
    ~TfmEditHeaderFooterDlg() override;

    // The merge fields of kind 0 "Report", 1 "Invoice", 2 "Statement".
    static QStringList MergeFields(int SetupInd);

    // Loads each layout from the start of its stream; one that fails shows its message
    // and the others still load.
    void SetHeaderFooter(QIODevice &Header, QIODevice &Footer, QIODevice &ReportHeader, QIODevice &ReportFooter,
                         const QString &Desc, int SetupInd);
    // Saves each layout into its stream from the start.
    void GetHeaderFooter(QIODevice &Header, QIODevice &Footer, QIODevice &ReportHeader, QIODevice &ReportFooter,
                         QString &Desc, int &SetupInd);
    void NewHeaderFooter();

    QComboBox *ComboType = nullptr;
    QLineEdit *EditDescription = nullptr;
    QTabWidget *PageControl = nullptr;
    TSectionDesigner *SectionDesignerPageHeader = nullptr;
    TSectionDesigner *SectionDesignerPageFooter = nullptr;
    TSectionDesigner *SectionDesignerReportHeader = nullptr;
    TSectionDesigner *SectionDesignerReportFooter = nullptr;
    QPushButton *InsertTextButton = nullptr;
    QPushButton *InsertGraphicButton = nullptr;
    QToolButton *InsertFieldButton = nullptr;
    QMenu *InsertFieldMenu = nullptr; // the button's drop-down, one item per field
    QMenu *DesignerPopup = nullptr;   // right-click on a designer
    QMenu *PopupFieldMenu = nullptr;  // its "Insert Field" sub-menu
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    TSectionDesigner *SecDesigner = nullptr; // the designer of the active tab
    double px = 96, py = 96;                 // screen pixels per inch
    double popupx = 1, popupy = 1;           // last right-click, inches

    static constexpr int kPopupFieldItems = 50;

public slots:
    void TypeChange();
    void TabChange(int Index);
    // From the button at 1 inch by 1 inch; the right-click menu's at the click point.
    void InsertTextBox(bool AtClickPoint = false);
    void InsertGraphic(bool AtClickPoint = false);
    void InsertField(const QString &Name, bool AtClickPoint);
    // Records a right-click at Pos (pixels within the designer) and opens the menu there.
    void DesignerRightClick(TSectionDesigner *Designer, const QPoint &Pos);

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TSectionDesigner *AddDesignerTab(const QString &Caption, const QString &Name);
    void ApplyMergeFields(int SetupInd);
    QList<TSectionDesigner *> Designers() const;
    QPointF InsertPoint(bool AtClickPoint) const;
};
