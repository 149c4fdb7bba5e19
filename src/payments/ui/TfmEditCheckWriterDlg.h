#pragma once

#include "controls/TfmBaseDlg.h"
#include "reporting/layout/LayoutTypes.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TDecimalEdit;
class TLayoutItem;
class TSDText;
class TSectionDesigner;
class TdmLocalNewCheckWriter;

// One check layout in the section designer: its name, length and width
// (shown in inches or centimetres, always stored in inches), the language
// of the amount in words, and the check's face with text boxes, pictures
// and merge fields. Ok writes the row of the layouts dataset; nothing else
// changes it.
class TfmEditCheckWriterDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Inches: the display unit at opening (the country version's choice).
    TfmEditCheckWriterDlg(QWidget *Owner, TdmLocalNewCheckWriter &CheckWriterDM, qint64 CheckWriterNo, bool Inches);
    ~TfmEditCheckWriterDlg() override;

    QLineEdit *EditCWName = nullptr;
    TDecimalEdit *EditLength = nullptr;
    TDecimalEdit *EditWidth = nullptr;
    QComboBox *ComboBox1 = nullptr; // language of the amount in words
    QComboBox *ComboBoxUnits = nullptr;
    TSectionDesigner *SectionDesignerCheckWriter = nullptr;
    QPushButton *ButtonInsertField = nullptr;
    QPushButton *Button1 = nullptr; // Insert Text Box
    QPushButton *Button2 = nullptr; // Insert Graphic
    QPushButton *Button6 = nullptr; // Ok
    QPushButton *Button7 = nullptr; // Cancel
    QMenu *PopupMenu1 = nullptr;    // the fields
    // The designer's context menu: "Insert Field" (50 entries, those beyond
    // the field names hidden), "Insert Text Box", "Insert Graphic".
    QMenu *PopupMenu2 = nullptr;
    QMenu *InsertFieldMenu = nullptr;
    // Where the context menu opened, in the current display unit.
    double popupx = 1, popupy = 1;

    double UnitConv = 1.0;
    // The field names ("name [kind]"), kind n at n - 1.
    QStringList FieldNames;

    // A text box holding the field at Index of the list, at X, Y in the
    // current unit, as wide as its name; the journal entry credit and debit
    // columns right-aligned. Without a point (the field button) it goes 1 unit
    // from the left and the top, below the items already there.
    void InsertField(int Index);
    void InsertField(int Index, double X, double Y);
    void UnitsChange();
    // The context menu at a point of the designer's viewport (pixels).
    void ShowContextMenu(const QPoint &Pos, bool Exec = true);

public slots:
    void Button6Click();

private:
    void LoadLayout();
    // A new item whose setup was cancelled goes again.
    void RemoveItem(TLayoutItem *Item);
    TSDText *AddFieldText(int Index, double X, double Y);
    void AddItem(TChildControl Kind, double X, double Y);
    double ShownToInches(const TDecimalEdit *Edit, double Stored, qint64 ShownAtLoad) const;
    TdmLocalNewCheckWriter &m_dm;
    qint64 m_checkWriterNo;
    double m_storedLength = 0, m_storedWidth = 0;
    qint64 m_shownLength = 0, m_shownWidth = 0;
};
