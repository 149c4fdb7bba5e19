#pragma once
// The common base of the validated edits (dates, whole numbers, amounts). An edit holds a
// typed value next to its text, validates when the user leaves it and takes the focus back
// while the text is invalid (unless the user left for a Cancel button), and hands Enter to
// the window's default button and Escape to its Cancel button.

#include <QtWidgets/QLineEdit>

class TParam;

class TBaseEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TBaseEdit(QWidget* Parent = nullptr);

    virtual QString GetEditText() const { return text(); }
    // The raw text; descendants parse it (and raise on a text they refuse).
    virtual void SetEditText(const QString& Text) { setText(Text); }
    virtual void ValidateEdit() {}
    virtual bool GetIsBlank() const;
    bool IsBlank() const { return GetIsBlank(); }
    // True on a non-blank edit empties it; False does nothing.
    void SetIsBlank(bool Blank);
    bool AllowBlank() const { return m_allowBlank; }

    bool ValueChanged() const { return m_valueChanged; }
    void SetValueChanged(bool Flag);
    bool CanExit() const { return m_canExit; }

    // Empties the text; a value that was not 0 becomes 0 and counts as a change.
    virtual void Clear();

    // When not blank, P takes the text.
    virtual void SetParamValue(TParam& P);
    virtual void GetControlValue(QString& TxtValue, qint64& NumValue);
    virtual void SetControlValue(const QString& TxtValue, qint64 NumValue) = 0;

    // Validation as on leaving the edit; false (with the message shown) when refused.
    bool ValidateOnExit();

signals:
    void OnValueChanged(TBaseEdit* Sender);

protected:
    bool event(QEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    // The number and amount edits' saved-value rule: blank for an empty text and 0 (when
    // blanks are allowed), else the text, else the number.
    void SetNumericControlValue(const QString& TxtValue, qint64 NumValue);
    virtual void SetNumericValue(qint64) {}
    // When not blank, P takes the value as a 64-bit integer.
    void SetLargeIntParam(TParam& P) const;
    // Characters that never belong in the text; control keys always pass.
    virtual bool AcceptsChar(QChar) const { return true; }

    qint64 fVal = 0;
    bool m_allowBlank = false;

private:
    bool m_valueChanged = false;
    bool m_canExit = true;
    bool m_exitCancelPressed = false;
};
