#pragma once
// A drop-down multiple choice. The edit shows a summary of the checked items ("[All]",
// "[None]" or the checked captions joined by "/"); the button or the space key opens the
// check list below it. The checked items become a query condition: BuildInCondition writes
// it as SQL text for the program's own statements, SetParamValue hands it to a server module
// as data (a value list and an In / Not In choice) for the module to bind.

#include "controls/TVKCustomEdit.h"

#include <QtCore/QStringList>

class QMenu;
class TParam;
class TVKCheckListBox;

// The values an In or Not In condition over the checked items compares with.
struct TCheckListValues
{
    bool Negate = false; // Not In (or "<>" for one value)
    QStringList Values;
    bool IsEmpty() const { return Values.isEmpty(); }
};

class TVKComboCheckList : public TVKCustomEdit
{
    Q_OBJECT

public:
    explicit TVKComboCheckList(QWidget* Parent = nullptr);
    ~TVKComboCheckList() override;

    QStringList Items() const;
    void SetItems(const QStringList& Items);
    int Count() const;

    const QStringList& Lookup() const { return m_lookupList; }
    // As many entries as items are copied; otherwise each entry picks the items whose
    // caption begins with it as a blank-separated word ("3 Main Bank" for "3").
    void SetLookup(const QStringList& List);
    int LookupValueOffset() const { return m_lookupValueOffset; }
    void SetLookupValueOffset(int Offset);

    bool Checked(int Index) const;
    void SetChecked(int Index, bool Checked);
    bool AllChecked() const;
    void SetAllChecked(bool Checked);
    bool SomethingChecked() const;
    int CheckedCount() const;
    QString CheckedValueList() const;
    QString LiteralValueList() const;
    // 65535 all, 0 none, else bit i for item i.
    int CheckedValueBitMap() const;
    void SetCheckedValueBitMap(int Map);
    // "*" checks all; else a comma list of lookup values to check.
    void SetInitValues(const QString& Values);
    void InvertAll();

    bool ShowNone() const { return m_showNone; }
    void SetShowNone(bool Show);
    int MaxHeight() const { return m_maxHeight; }
    void SetMaxHeight(int Rows) { m_maxHeight = Rows; }
    int MaxDropDownWidth() const { return m_maxDropDownWidth; }
    void SetMaxDropDownWidth(int Width);
    bool AutoAdjustDropDownWidth() const { return m_autoAdjustDropDownWidth; }
    void SetAutoAdjustDropDownWidth(bool Adjust) { m_autoAdjustDropDownWidth = Adjust; }

    // The items are a subset of the possible values (or inactive ones are hidden): checking
    // all of them never means "no restriction".
    bool IsSubset = false;
    bool InactiveHidden = false;
    bool ValueChanged() const { return m_valueChanged; }

    void GetControlValue(QString& TxtValue, qint64& NumValue) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;

    // The values of the condition; empty when nothing restricts. ValueList, when given,
    // holds one comma-separated entry per item (quoted entries may hold several values);
    // with a positive Offset the default values are Offset + index.
    TCheckListValues InValues(const QString& ValueList = {}, int Offset = 0, bool AllowNot = true) const;
    // The condition as SQL text with quoted literals: "F In ('1','2')", "F<>'3'" or
    // "F Not In ('3','4')". Only for values the program itself holds.
    QString BuildInCondition(const QString& FieldName, const QString& ValueList = {}, int Offset = 0,
        bool AllowNot = true) const;
    // Hands the condition to a server module: P takes the comma list of values and
    // CompareType, when given, 7 (In) or 8 (Not In). Without CompareType the checked values
    // are sent (the In form). P is left alone when all or nothing is checked.
    virtual void SetParamValue(TParam& P, TParam* CompareType = nullptr);

    bool IsDroppedDown() const;
    void DropDown();
    void CloseUp();
    TVKCheckListBox* DropDownList() const { return m_list; }
    QMenu* PopupMenu() const { return m_menu; }

signals:
    void OnValueChanged(TVKComboCheckList* Sender);

protected:
    void ButtonClick() override;
    void keyPressEvent(QKeyEvent* E) override;
    virtual void DoCloseUp();

private:
    friend class TVKCheckListBox;
    void RefreshDisplay();
    void RebuildLookupIfNeeded();
    QStringList ItemValues(int Index, const QStringList& Entries, int Offset) const;
    void PopupMenuAboutToShow();

    TVKCheckListBox* m_list = nullptr;
    QMenu* m_menu = nullptr;
    QStringList m_lookupList;
    bool m_showNone = true;
    bool m_valueChanged = false;
    int m_maxHeight = -1;
    int m_maxDropDownWidth = 0;
    int m_lookupValueOffset = 0;
    bool m_autoAdjustDropDownWidth = false;
    bool m_refreshing = false;
};
