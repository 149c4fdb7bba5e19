#pragma once

#include "reporting/layout/TItemFont.h"
#include "reporting/layout/TLayoutItem.h"

#include <QLabel>

#include <functional>

class TItemPropertyReader;
class TfmTextDesigner;

// Receives a text item's merged text when the layout is drawn through the
// report's render engine; positions in screen pixels, offsets in inches.
using TSDTextDrawMethod = std::function<void(const QString &Text, int Left, int Top, int Width, int Height,
    double LeftOffset, double TopOffset, const TItemFont &Font, bool TxtFmt, TAlignment Alignment, TPageAlign PageAlign,
    bool WordWrap)>;

// A text of a layout, with merge fields between the section's brackets
// («Name»). Caption is what the item shows; OriginalText the text as
// designed, what merging starts from.
class TSDText : public QLabel, public TLayoutItem
{
    Q_OBJECT
public:
    explicit TSDText(ILayoutSection *section = nullptr, QWidget *parent = nullptr);

    TChildControl Kind() const override { return TChildControl::ctText; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &text);
    QString OriginalText() const { return m_originalText; }
    // Stored with the garbled bracket pairs of wrongly decoded text repaired.
    void SetOriginalText(const QString &text);

    const TItemFont &ItemFont() const { return m_font; }
    void SetItemFont(const TItemFont &font);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool RemoveBlanks() const { return m_removeBlanks; }
    void SetRemoveBlanks(bool value) { m_removeBlanks = value; }
    // Kept, edited and stored; nothing draws by it.
    bool StretchFont() const { return m_stretchFont; }
    void SetStretchFont(bool value) { m_stretchFont = value; }
    bool EnableOnClick() const { return m_enableOnClick; }
    void SetEnableOnClick(bool value) { m_enableOnClick = value; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    const TSDTextDrawMethod &OnDraw() const { return m_onDraw; }
    void SetOnDraw(TSDTextDrawMethod handler) { m_onDraw = std::move(handler); }

    // Replaces the merge fields of source through the section's OnProcessField.
    // A bracket without its closing bracket ends the text there.
    virtual QString MergeText(const QString &source) const;
    // MergeText, blank lines dropped when RemoveBlanks is set (every kept line
    // then ends with CR LF), and the hint asked of the section.
    virtual QString GetMergedText(const QString &source);
    QString GetPlainText() const override { return m_caption; }
    QString GetPlainMergeText() override { return GetMergedText(m_originalText); }
    virtual bool IsClickable() const { return m_enableOnClick; }

    void SaveToStrings(QStringList &lines, int xOffset, int yOffset) override;
    void LoadFromStrings(const QStringList &lines, int &index) override;
    void WriteFormText(const QString &name, QStringList &lines) override;
    void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset) override;
    // Hands the merged caption to OnDraw; nothing without a handler.
    void DrawToEng(double leftOffset, double topOffset, bool txtFmt);
    bool ShowSetup(bool aReadOnly) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    virtual void DrawDesignFrame(QPainter &painter);
    // Property-text lines that differ between the two text kinds.
    virtual void WriteLinesBeforePosition(QStringList &lines);
    virtual void WriteLinesBeforeIndexNo(QStringList &lines);
    virtual void WriteFormExtraLines(QStringList &lines);
    // One property; false when the name is not the item's.
    virtual bool ReadProperty(const QString &name, const QString &value, TItemPropertyReader &reader);
    virtual void FillDialog(TfmTextDesigner &dialog);
    virtual void ReadDialog(TfmTextDesigner &dialog);

private:
    void ShowFont();

    QString m_caption;
    QString m_originalText;
    TItemFont m_font;
    TFontStyles m_oldStyle;
    TColor m_oldColor = LayoutColors::clWindowText;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_wordWrap = false;
    bool m_removeBlanks = true;
    bool m_stretchFont = true;
    bool m_enableOnClick = false;
    QString m_hint;
    TSDTextDrawMethod m_onDraw;
};
