#pragma once
// The base of every dialog. It translates the window when it is created, reads and writes
// a control's value by the control's name (saved dialog settings), keeps hooks for the
// window list, and has one way to reject input: ValidateError.
//
// A descendant builds its controls in its constructor; the creation step (FormCreate:
// translation, AddWindow) runs once, before the window is first shown, or earlier when the
// descendant calls Created() at the end of its constructor.

#include <QtWidgets/QDialog>

class QMenu;

class TfmBaseDlg : public QDialog
{
    Q_OBJECT

public:
    // Modal: shown with exec() and freed by its creator; stays above its owner. Modeless:
    // shown with show() and frees itself when closed.
    explicit TfmBaseDlg(QWidget* Owner = nullptr, bool Modal = true);
    ~TfmBaseDlg() override;

    bool IsModal() const { return m_isModal; }
    virtual void SetIsModal(bool Value) { m_isModal = Value; }

    // Writes a saved value into the enabled control of that name; nothing otherwise.
    virtual void SetControlValue(const QString& ControlName, const QString& TxtValue, qint64 NumValue);
    // Reads a control's value; false when nothing was read (not a control, disabled, a
    // typed date skipped with SkipLiteralDate, or a kind of control that holds no value).
    virtual bool GetControlValue(QWidget* Control, QString& TxtValue, qint64& NumValue, bool SkipLiteralDate);

    virtual void Translate();
    void LoadTranslations(const QString& OverrideFormName = {});

    virtual void AddWindow(bool /*FreeOnClose*/) {}
    // The base's own hook runs as the dialog is destroyed; a descendant that keeps a window
    // list removes itself in its own destructor.
    virtual void RemoveWindow() {}

    // The input check before OK; a descendant rejects through ValidateError.
    virtual bool Validate() { return true; }
    // Focuses FocusControl (when the dialog shows), keeps the dialog open and raises
    // Exception(ErrorMsg).
    [[noreturn]] void ValidateError(const QString& ErrorMsg, QWidget* FocusControl = nullptr);

    // The owned control of that name (letter case ignored), when it exists and is enabled.
    bool FindEnabledControl(const QString& Name, QWidget*& Control) const;

    // Runs the creation step once.
    void Created();

    // The dialog activated last, null when it closed.
    static TfmBaseDlg* ActiveDialog();

protected:
    virtual void FormCreate();
    virtual void FormShow() {}
    virtual void FormActivate();
    virtual void FormClose();
    virtual void FormDestroy();

    bool event(QEvent* E) override;
    void showEvent(QShowEvent* E) override;
    void closeEvent(QCloseEvent* E) override;
    void done(int Result) override;

private:
    bool m_isModal = false;
    bool m_created = false;
};
