#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class TCDSListView;
class TTranslationLookupList;

// One column definition of a list view: the dataset field it shows, its
// header text, width and alignment, and how a cell's text is made (its own
// handler, numbered lookup lines or a code-to-word list).
class TCDSListColumn
{
public:
    // Supplies the cell text itself; Index is the visible column's tag.
    using TGetTextEvent = std::function<void(TCDSListView &Sender, TCDSListColumn &Item, QString &FieldVal, int Index)>;

    TCDSListColumn() = default;
    TCDSListColumn(const TCDSListColumn &) = default;
    TCDSListColumn &operator=(const TCDSListColumn &) = default;

    Qt::Alignment Alignment = Qt::AlignLeft;
    int Width = 0;                       // pixels; 0 sizes the column to its header
    quint8 ColType = 0;                  // kept for printing and column choice
    int ColSeq = -1;                     // display position while columns are rebuilt
    quint32 Tag = 0;
    QString DBSortFieldName;             // database column the query screens sort by
    TGetTextEvent OnGetText;
    QStringList LookupStringList;        // lines shown by number instead of the value
    int LookupStringIndex = 0;           // the value that shows the first line
    const TTranslationLookupList *LookupDictionary = nullptr; // not owned

    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &Caption) { m_caption = Caption; }
    const QString &FieldName() const { return m_fieldName; }
    // An empty caption takes the field name.
    void SetFieldName(const QString &FieldName);
    // One line per value; the first line stands for 1.
    void SetLookupString(const QString &Lines);

private:
    QString m_caption;
    QString m_fieldName;
};
