#pragma once
// The base of the program's button edits: an edit with a drop-down button at its right end,
// and the pair of operations through which a dialog saves and restores any of its edits by
// name (saved dialog settings).

#include <QtWidgets/QLineEdit>

class QAction;

class TVKCustomEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TVKCustomEdit(QWidget* Parent = nullptr);

    virtual void GetControlValue(QString& TxtValue, qint64& NumValue) = 0;
    virtual void SetControlValue(const QString& TxtValue, qint64 NumValue) = 0;

    bool ButtonVisible() const;
    void SetButtonVisible(bool Visible);
    QAction* Button() const { return m_button; }

protected:
    // The button was pressed.
    virtual void ButtonClick() {}

private:
    QAction* m_button = nullptr;
};
