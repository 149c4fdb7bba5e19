#pragma once
// The mechanics of a lookup edit: the user types the beginning of a name or number, and on
// Enter, Tab or the button the edit asks its query for matches, takes a single match at
// once (MatchSingle) or drops a list of them down, and keeps the chosen record's number.
// A resolved value shows underlined, like a link; an unresolved text shows the button.

#include "controls/TVKCustomEdit.h"

#include <QtCore/QPointer>

class QMenu;
class TClientDataSet;
class TParam;
class TVKListBox;

class TVKBaseComboEdit : public TVKCustomEdit
{
    Q_OBJECT

public:
    explicit TVKBaseComboEdit(QWidget* Parent = nullptr);
    ~TVKBaseComboEdit() override;

    // The text set by a caller: unresolved when not empty.
    void SetText(const QString& Value);
    // The text set by the control for a resolved value.
    void SetDisplayText(const QString& Value);

    bool IsInvalid() const { return m_invalid; }
    bool MatchSingle = false;
    bool AllowBlank = true;
    bool AllowNew = false;
    bool AllowIncomplete = false;
    bool QueryAll = false;
    bool AllowFreeFlow = false;
    bool ShowPreview = false;
    int MaxHeight = 8;

    bool ValueChanged() const { return m_valueChanged; }
    void SetValueChanged(bool Flag);

    void ShowButton();
    void HideButton();
    QMenu* PopupMenu() const { return m_menu; }
    TVKListBox* DropDownList() const;

    virtual bool IsValueValid() const;
    virtual void AcceptListSelection();
    virtual void SelectCurrentRecord(const QString& Text) = 0;
    // The list text of the dataset's current row.
    virtual void GetListItemText(QString& Text) = 0;
    // The preview of row Index (0-based); nothing for -1.
    virtual void GetPreviewText(int Index, QString& Text);
    virtual void MenuItemClick(QAction* Sender);
    virtual void PopupMenuPopup();
    virtual void ResolveText() = 0;
    virtual bool RunQuery() = 0;
    virtual void CloseQuery() = 0;
    virtual bool ShowDropDownList();
    virtual TClientDataSet* GetDataset();
    TClientDataSet* Dataset() { return GetDataset(); }
    void SetDataset(TClientDataSet* Dataset) { m_dataset = Dataset; }
    // P takes the number when it is not 0.
    virtual void SetParamValue(TParam& P);
    virtual qint64 GetNumber() { return m_val; }

    void GetControlValue(QString& TxtValue, qint64& NumValue) override;

signals:
    void OnValueChanged(TVKBaseComboEdit* Sender);
    void OnCreateNew(TVKBaseComboEdit* Sender);

protected:
    void ButtonClick() override;
    bool event(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void contextMenuEvent(QContextMenuEvent* E) override;
    // The user changed the text.
    virtual void TextEdited();
    void SetUnderline(bool On);
    // Runs Action; a failure is shown and false returned.
    bool Guarded(const std::function<void()>& Action);
    // Hides the drop-down list and lets it go.
    void DropList();

    qint64 m_val = 0;
    QString m_oldText;
    bool m_invalid = false;
    bool m_valueChanged = false;
    bool m_exitCancelPressed = false;
    QMenu* m_menu = nullptr;
    QPointer<TVKListBox> m_list;
    TClientDataSet* m_dataset = nullptr;
};
