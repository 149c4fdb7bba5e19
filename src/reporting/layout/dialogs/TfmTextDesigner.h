#pragma once

#include "controls/TfmBaseDlg.h"
#include "reporting/layout/TItemFont.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QButtonGroup;
class TItemDimensionBlock;

// "Text Designer": the property dialog of text items. Holds no item; the
// item fills it, shows it and takes the values back on OK.
class TfmTextDesigner : public TfmBaseDlg
{
    Q_OBJECT
public:
    explicit TfmTextDesigner(QWidget *owner = nullptr);

    TItemDimensionBlock &Dimensions() const { return *m_dims; }
    // Lines joined with CR LF.
    QString Text() const;
    void SetText(const QString &text);
    // Raises Exception "ItemIndex of <n> is not supported." when no entry is chosen.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    bool WordWrap() const;
    void SetWordWrap(bool value);
    bool RemoveBlanks() const;
    void SetRemoveBlanks(bool value);
    TItemFont Font() const;
    void SetFont(const TItemFont &font);
    bool StretchFont() const;
    void SetStretchFont(bool value);
    bool EnableOnClick() const;
    void SetEnableOnClick(bool value);
    QString LinkToTable() const;
    void SetLinkToTable(const QString &value);
    void SetReadOnly(bool value);

    // Offers each merge field as startFieldChar + name + endFieldChar; shows
    // the dialog modally; true when closed with OK.
    bool Execute(const QStringList &mergeFields, const QString &startFieldChar, const QString &endFieldChar);
    // Puts the text of a merge-field entry at the caret, over the selection.
    void InsertMergeField(const QString &fieldText);

    QPlainTextEdit *mmText = nullptr;
    QGroupBox *rgAlign = nullptr;
    QCheckBox *chWordWrap = nullptr;
    QCheckBox *chRemBlanks = nullptr;
    QPushButton *btnFont = nullptr;
    QLabel *lbFont = nullptr;
    QLabel *lbFontName = nullptr;
    QPushButton *btnMergeFields = nullptr;
    QMenu *pmFields = nullptr;
    QCheckBox *chStretchFont = nullptr;
    QCheckBox *chEnableOnClick = nullptr;
    QComboBox *cbLinkToTable = nullptr;
    QLabel *lbLinkToTable = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void btnFontClick();
    void btnMergeFieldsClick();

private:
    TItemDimensionBlock *m_dims = nullptr;
    QButtonGroup *m_alignGroup = nullptr;
    TColor m_fontColor = LayoutColors::clWindowText;
};
