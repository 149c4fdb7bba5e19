#pragma once

#include "reporting/layout/TBaseSectionScrollBox.h"
#include "reporting/layout/TSDImage.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionRuler.h"
#include "reporting/layout/TSizerList.h"

#include <QPointer>

class QMenu;
class QAction;
class TSectionRuler;
class TfmCompAlign;

// The layout designer: a white, scrollable surface holding one layout's items,
// edited by selecting, dragging, resizing with grab handles, aligning,
// ordering and deleting them and by their property dialogs; or kept unseen by
// a report to load a layout and draw it. Every editing operation does nothing
// while ReadOnly is set.
class TSectionDesigner : public TBaseSectionScrollBox
{
    Q_OBJECT
public:
    explicit TSectionDesigner(QWidget *parent = nullptr);
    ~TSectionDesigner() override;

    // ILayoutSection
    QStringList ImageFieldNames() const override { return m_imageFieldNames; }
    TScaleType ScaleType() const override { return m_scaleType; }
    double PageWidthInch() const override { return m_pageWidthInch; }
    bool GridNamesReadOnly() const override { return m_gridNamesReadOnly; }

    // Also hands the unit to both rulers.
    void SetScaleType(TScaleType value);
    bool ReadOnly() const { return m_readOnly; }
    // Switching on clears the selection.
    void SetReadOnly(bool value);
    void SetGridNamesReadOnly(bool value) { m_gridNamesReadOnly = value; }
    // Page-aligns every item for the new width first.
    void SetPageWidthInch(double value);
    double MaxWidthInch() const { return m_maxWidthInch; }
    double MaxHeightInch() const { return m_maxHeightInch; }
    // Ignored while the automatic maximum is on; a value <= 0 stores 0 (none).
    void SetMaxWidthInch(double value);
    void SetMaxHeightInch(double value);
    bool AutoCalcMaxWidth() const { return m_autoCalcMaxWidth; }
    bool AutoCalcMaxHeight() const { return m_autoCalcMaxHeight; }
    void SetAutoCalcMaxWidth(bool value);
    void SetAutoCalcMaxHeight(bool value);
    // Rulers of the host form, not owned.
    TSectionRuler *HorzRuler() const { return m_horzRuler; }
    TSectionRuler *VertRuler() const { return m_vertRuler; }
    void SetHorzRuler(TSectionRuler *ruler);
    void SetVertRuler(TSectionRuler *ruler);
    void SetImageFieldNames(const QStringList &value) { m_imageFieldNames = value; }
    void SetOnChange(TNotifyEvent handler) { m_onChange = std::move(handler); }
    // Given to every text and picture item for drawing through a render engine.
    void SetOnDrawText(TSDTextDrawMethod handler) { m_onDrawText = std::move(handler); }
    void SetOnDrawImage(TSDImageDrawMethod handler) { m_onDrawImage = std::move(handler); }

    // The notification after every edit: automatic maximum, OnChange (not
    // while loading a text file or read-only), page alignment, handles,
    // rulers, repaint.
    virtual void Changed();
    // A new item of the kind placed in inches (centimeters with stCentimeters),
    // selected alone; no size when pWidth or pHeight is -1. Null for the kinds
    // without an item (ctRtfText, ctProgressBar).
    virtual TLayoutItem *CreateControl(TScaleType scale, TChildControl kind, double pLeft, double pTop,
        double pWidth = -1, double pHeight = -1);
    // CreateControl, then maximum size, repaint and Changed.
    TLayoutItem *AddControl(TScaleType scale, TChildControl kind, double pLeft, double pTop, double pWidth = -1,
        double pHeight = -1);

    // Selection; the first selected item is the reference of the alignment commands.
    const QList<TLayoutItem *> &Selection() const { return m_selection; }
    bool IsSelected(const TLayoutItem *item) const;
    void SelectCtrl(TLayoutItem *item);
    void ToggleCtrlSelection(TLayoutItem *item);
    void DeselectAllCtrls();
    void SelectAllCtrls();
    void DeleteSelectedCtrls();
    void MoveSelectedCtrls(int dx, int dy);
    // Raises x and y so that no selected item would start left of or above
    // the content origin when the selection moves by (x, y) - drag origin.
    void ClampMoveDelta(int &x, int &y) const;
    const TSizerList &Sizers() const { return m_sizers; }

    void RealignSizers();
    void RealignRulers();
    void RealignToPage(double pageWidthInch);
    void Clear() override;
    bool IsEmpty() const { return SDControlCount() == 0; }
    int GetTextCount() const;
    int GetShapeCount() const;
    int GetGridCount() const;
    int GetListViewCount() const;
    int GetGraphicCount() const;
    QString GetSDControlPlainText(int index) const;
    QString GetSDControlPlainMergeText(int index) const;
    bool TextExist(const QString &s) const;
    // ctText counts plain text items only, ctTextExt the extended ones.
    int CountItemsOfKind(TChildControl kind) const;
    // List index of the n-th (from 1) item of the kind; -1 when fewer.
    int FindItemOfKind(TChildControl kind, int n) const;

    // Offsets in inches; the scroll positions are added.
    void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset);
    void DrawToEng(double leftOffset, double topOffset, bool txtFmt);
    // The layout as form-definition text, and that text onto the clipboard.
    QString ComponentsFormText() const;
    void SendComponentsToClipboard();

    // Context menu: "Send To Front", "Send To Back", "Properties", "-", "Delete".
    QMenu *ContextMenu() const { return m_menu; }
    // What opening the menu on item does: it becomes the context item, the
    // entries are enabled and the selection follows it.
    void PrepareContextMenu(TLayoutItem *item);
    void SendToFront();
    void SendToBack();
    // The item's property dialog, read-only on a read-only designer; Changed when confirmed.
    void ShowItemProperties(TLayoutItem *item);

    // Grey dotted lines along the rectangle's edges over the designer, gone at
    // the next repaint.
    void DrawGuideLines(int left, int right, int top, int bottom);
    void DrawSelectionGuides(int dx, int dy);
    // The guide lines shown now; an empty rectangle when none.
    QRect GuideRect() const { return m_guides; }

    // Alignment and spacing of the selection.
    TfmCompAlign *AlignPalette() const { return m_palette; }
    void ShowAlignPalette();
    void CompAlignLeftEdges();
    void CompAlignHorizCenters();
    void CompAlignTops();
    void CompAlignVertCenters();
    void CompAlignSpaceHoriz();
    void CompAlignSpaceVert();
    void CompAlignRightEdges();
    void CompAlignBottoms();

    // Layout stream.
    void SaveToStream(QIODevice &stream) override;
    void LoadFromBinaryStream(QIODevice &stream) override;
    void Legacy_SaveToStrings(QStringList &lines) override;
    void Legacy_LoadFromStrings(const QStringList &lines) override;
    void ProcessNamedValue(const QString &name, int type, const QVariant &value) override;
    void ArrangeZOrder() override;
    // The legacy text as a Windows-1252 file, lines ended by CR LF.
    void SaveToFile1(const QString &fileName);
    // Reads it without change notifications.
    void LoadFromFile1(const QString &fileName);

    void CalcMaxWidth();
    void CalcMaxHeight();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TLayoutItem *ItemOf(QObject *object) const;
    void ItemMouseDown(TLayoutItem *item, QMouseEvent *event);
    void ItemMouseMove(TLayoutItem *item, QMouseEvent *event);
    void ItemMouseUp(TLayoutItem *item, QMouseEvent *event);
    void DeleteItem(TLayoutItem *item);
    void ScrollInView(TLayoutItem *item);
    void BringSizersToFront();
    void UpdateScrollRanges();
    void Repaint();
    void PaintOverlay(QPainter &painter);
    void AlignOthers(const std::function<void(TLayoutItem &reference, TLayoutItem &item)> &move);
    void SpaceEqually(bool horizontal);
    void ReadBinaryItem(class TTypedValueReader &reader, TChildControl kind);

    QList<TLayoutItem *> m_selection;
    TSizerList m_sizers;
    QStringList m_imageFieldNames;
    TScaleType m_scaleType = TScaleType::stInches;
    bool m_readOnly = false;
    bool m_gridNamesReadOnly = false;
    double m_pageWidthInch = 7.25;
    double m_maxWidthInch = 0;
    double m_maxHeightInch = 0;
    bool m_autoCalcMaxWidth = false;
    bool m_autoCalcMaxHeight = false;
    int m_hRange = 0; // content size set by the maximum, pixels
    int m_vRange = 0;
    QPointer<TSectionRuler> m_horzRuler;
    QPointer<TSectionRuler> m_vertRuler;
    TNotifyEvent m_onChange;
    TSDTextDrawMethod m_onDrawText;
    TSDImageDrawMethod m_onDrawImage;
    bool m_dragging = false;
    QPoint m_dragOrigin;
    bool m_loading = false;
    QMenu *m_menu = nullptr; // owned (child)
    QAction *m_actFront = nullptr;
    QAction *m_actBack = nullptr;
    QAction *m_actProperties = nullptr;
    QAction *m_actDelete = nullptr;
    TLayoutItem *m_contextItem = nullptr;
    TfmCompAlign *m_palette = nullptr; // owned (child window)
    QWidget *m_overlay = nullptr; // guide and maximum-size lines over the items
    QRect m_guides;
};
