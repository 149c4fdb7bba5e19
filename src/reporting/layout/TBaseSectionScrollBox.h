#pragma once

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/TItemFont.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QVariant>

#include <functional>

class QIODevice;
class TField;
class TLayoutItem;
class TTypedValueReader;

// Raised after every load of a layout, also of an empty one.
using TNotifyEvent = std::function<void()>;

// A scroll area holding the items of one layout (a report section, an
// invoice or statement header or footer, a check face), their merge-field
// settings and events, and the ways in and out of the layout stream. Items
// sit on the viewport at their position within the layout less the scroll
// positions. The editing designer derives from it; a report keeps one unseen
// per section.
class TBaseSectionScrollBox : public QAbstractScrollArea, public ILayoutSection
{
    Q_OBJECT
public:
    explicit TBaseSectionScrollBox(QWidget *parent = nullptr);
    ~TBaseSectionScrollBox() override;

    // The items in list order: drawing order within a kind, stream order.
    TLayoutItem *SDControls(int index) const { return m_items.at(index); }
    int SDControlCount() const { return int(m_items.size()); }
    int IndexOfItem(const TLayoutItem *item) const;

    void SetFieldCharBegin(const QString &value) { m_fieldCharBegin = value; }
    void SetFieldCharEnd(const QString &value) { m_fieldCharEnd = value; }
    void SetFieldNames(const QStringList &value) { m_fieldNames = value; }
    const TItemFont &DefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const TItemFont &value) { m_defaultFont = value; }
    // Not owned; may be null.
    void SetListViewFields(TListViewFieldsStrings *value) { m_listViewFields = value; }
    // Stored only.
    bool StretchContents() const { return m_stretchContents; }
    void SetStretchContents(bool value) { m_stretchContents = value; }
    int DesignScreenWidth() const { return m_designScreenWidth; }
    void SetDesignScreenWidth(int value) { m_designScreenWidth = value; }
    int DesignScreenHeight() const { return m_designScreenHeight; }
    void SetDesignScreenHeight(int value) { m_designScreenHeight = value; }
    void SetOnProcessField(TOnProcessField handler) { m_onProcessField = std::move(handler); }
    void SetOnProcessImageField(TOnProcessImageField handler) { m_onProcessImageField = std::move(handler); }
    void SetOnCalcFieldHint(TOnCalcFieldHint handler) { m_onCalcFieldHint = std::move(handler); }
    void SetOnAfterLoad(TNotifyEvent handler) { m_onAfterLoad = std::move(handler); }

    // ILayoutSection
    QString FieldCharBegin() const override { return m_fieldCharBegin; }
    QString FieldCharEnd() const override { return m_fieldCharEnd; }
    QStringList FieldNames() const override { return m_fieldNames; }
    QStringList ImageFieldNames() const override { return {}; }
    const TOnProcessField &OnProcessField() const override { return m_onProcessField; }
    const TOnProcessImageField &OnProcessImageField() const override { return m_onProcessImageField; }
    const TOnCalcFieldHint &OnCalcFieldHint() const override { return m_onCalcFieldHint; }
    TListViewFieldsStrings *ListViewFields() const override { return m_listViewFields; }
    TScaleType ScaleType() const override { return TScaleType::stInches; }
    double PageWidthInch() const override { return 7.25; }
    int HorzScrollPos() const override;
    int VertScrollPos() const override;
    bool GridNamesReadOnly() const override { return false; }

    // Z-order: each brings its items to the front in list order.
    virtual void BringTextsToFront();
    virtual void BringShapesToFront();
    virtual void BringImagesToFront();
    virtual void BringNonTextsToFront();
    // Texts above pictures, shapes, grids and list views.
    virtual void ArrangeZOrder();
    virtual void LoadFromBinaryStream(QIODevice &stream);
    virtual void Legacy_SaveToStrings(QStringList &lines);
    virtual void Legacy_LoadFromStrings(const QStringList &lines);
    // Puts the items whose IndexNo is 0, 1, 2 ... at those list positions.
    virtual void SortItemsByIndexNo();
    // One entry of the binary layout's named values; type 1 text, 3 integer,
    // 5 Boolean, 6 floating-point, 11 date-time.
    virtual void ProcessNamedValue(const QString &name, int type, const QVariant &value) = 0;
    virtual void Clear() = 0;
    // Writes the binary layout at the stream's position.
    virtual void SaveToStream(QIODevice &stream);
    // Reads a binary or legacy text layout from the start of the stream; the
    // item order and z-order are restored also when reading fails, and the
    // failure then reaches the caller.
    virtual void LoadFromStream(QIODevice &stream);

    // The named values that follow the items of a binary layout, while data
    // remains; an unreadable count means there are none.
    void ReadNamedValues(TTypedValueReader &reader);

    void SaveToField(TField &field);
    void LoadFromField(const TField &field);
    void SaveToBytes(QByteArray &bytes);
    void LoadFromBytes(const QByteArray &bytes);
    // The bytes of the binary layout taken as Windows-1252 text, and back.
    QString SaveToString();
    void LoadFromString(const QString &text);
    // The binary layout as a file. Raise EFileError when the file cannot be
    // made or opened.
    void SaveToFile2(const QString &fileName);
    void LoadFromFile2(const QString &fileName);

    // Whether a stream starting with these bytes holds the binary format.
    static bool IsBinaryLayout(const QByteArray &head);

protected:
    void DoAfterLoad();
    QList<TLayoutItem *> &Items() { return m_items; }
    const QList<TLayoutItem *> &Items() const { return m_items; }

private:
    QList<TLayoutItem *> m_items;
    QString m_fieldCharBegin = QStringLiteral("\u00AB");
    QString m_fieldCharEnd = QStringLiteral("\u00BB");
    QStringList m_fieldNames;
    TItemFont m_defaultFont;
    TListViewFieldsStrings *m_listViewFields = nullptr;
    bool m_stretchContents = false;
    int m_designScreenWidth = 0;
    int m_designScreenHeight = 0;
    TOnProcessField m_onProcessField;
    TOnProcessImageField m_onProcessImageField;
    TOnCalcFieldHint m_onCalcFieldHint;
    TNotifyEvent m_onAfterLoad;
};
