#pragma once

#include "controls/TCDSListColumns.h"
#include "controls/TCDSListItem.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTreeView>
#include <QVector>

#include <array>
#include <bitset>
#include <functional>

class TField;
class TCDSListModel;
class TCDSListHeader;

// The program's grid over a client dataset: a report-style list whose rows
// are read from the bound dataset only when they are shown, so that lists of
// tens of thousands of rows open at once. A dataset that receives its rows in
// packets is asked for the next packet when the list reaches its end.
//
// The visible columns are a chosen, ordered subset of the column definitions
// (QueryColFields); each carries the index of its definition as its tag. The
// user sorts by header clicks (up to five levels, sorted in the dataset),
// searches by typing, and the layout is kept per user under a registry key.
//
// Filling a row moves the dataset's cursor; DisableControls stops the filling
// while a caller walks the dataset.
class TCDSListView : public QTreeView
{
    Q_OBJECT

public:
    using TDataRowEvent = std::function<void(TCDSListView &Sender, TCDSListItem &Item)>;
    using TCDSLVGetFieldTextEvent = std::function<void(TCDSListView &Sender, int FieldTag, QString &FieldVal)>;
    using TNotifyEvent = std::function<void(TCDSListView &Sender)>;
    using TExcludedColumns = std::bitset<256>;

    // Rows shown ahead of a dataset whose packets have not all come.
    static constexpr int ItemCountStep = 10000;
    static constexpr int MaxSortLevels = 5;

    explicit TCDSListView(QWidget *Parent = nullptr);
    ~TCDSListView() override;

    // Binding a dataset that is already open runs OnOpenDataset.
    TClientDataSet *Dataset() const { return fClientDataset; }
    void SetDataset(TClientDataSet *Dataset);

    TDataRowEvent OnDataRow;             // defaults to OnDataRowProc
    TCDSLVGetFieldTextEvent OnGetFieldText;
    TNotifyEvent OnAfterCreateColumns;

    void SetDefinedColumns(const TCDSListColumns &Columns) { fCDSListColumns.Assign(Columns); }
    TCDSListColumns &QueryColFields() { return fCDSListColumns; }
    const TCDSListColumns &QueryColFields() const { return fCDSListColumns; }

    bool ControlsDisabled() const { return fControlsDisabled; }
    bool SelectFirstRowOnOpen() const { return fSelectFirstRowOnOpen; }
    void SetSelectFirstRowOnOpen(bool Value) { fSelectFirstRowOnOpen = Value; }
    bool AddMissingColumns() const { return FAddMissingColumns; }
    void SetAddMissingColumns(bool Value) { FAddMissingColumns = Value; }
    bool AllowSort() const { return fAllowSort; }
    void SetAllowSort(bool Value) { fAllowSort = Value; }
    bool AutoCreateCols() const { return fAutoCreateCols; }
    void SetAutoCreateCols(bool Value) { fAutoCreateCols = Value; }
    const TExcludedColumns &ExcludedColumns() const { return fExcludedColumns; }
    void SetExcludedColumns(const TExcludedColumns &Value) { fExcludedColumns = Value; }
    // -1 when none; setting it moves the dataset to that record.
    int CurrentRecNo() const { return fCurrentRecNo; }
    void SetCurrentRecNo(int RecNo);

    // Sort levels, 1-based: n sorts ascending by definition n-1, -n descending, 0 none.
    std::array<int, MaxSortLevels> SortBy{};
    QString SearchKey;

    // Rows the list shows (ahead of the dataset while packets are to come).
    int ItemCount() const;
    void SetItemCount(int Count);
    // The visible columns.
    int VisibleColumnCount() const;
    int ColumnTag(int Column) const;      // definition index of a visible column
    int VisibleColumnWidth(int Column) const;
    QString ColumnCaption(int Column) const;
    Qt::Alignment ColumnAlignment(int Column) const;
    // The visible columns as the user sees them (a dragged column in its new place): the
    // definition index and current width of each.
    struct TDisplayedColumn
    {
        int Tag = 0;
        int Width = 0;
    };
    QVector<TDisplayedColumn> DisplayedColumns() const;
    // Replaces the visible columns: one per definition index, in order, with the
    // definition's width (50 when it has none).
    void ShowColumns(const QVector<int> &Tags);
    // Selection, in list order.
    int ItemIndex() const;                // the first selected row, -1 when none
    int SelCount() const;
    QVector<int> SelectedRows() const;
    void SelectRow(int Row);              // the only selected row, focused and shown
    // Row focused and shown as SelectRow, except that while several rows are selected and
    // Row is one of them it becomes the current row of the selection, which stays.
    void StepToRow(int Row);
    // The dataset's rows changed under the list (a saved row may sort elsewhere): every
    // row shown is read again.
    void RowsChanged();
    // The row Step rows on from From: within the selection while several rows are selected
    // (a person stepping through the records picked), else in the list; -1 past either end.
    int StepRow(int From, int Step) const;

    void OnOpenDataset();
    void OnCloseDataset();
    // After the caller appended a row to the dataset.
    void AppendToDataset();
    // Deletes the dataset record shown in row ItemIndex.
    void DeleteFromDataset(int ItemIndex);
    void EnableControls();
    void DisableControls();
    bool SelectNext();
    bool SelectPrev();

    // Text of visible column i in the dataset's current record.
    QString GetFieldText(int i);
    void OnDataRowProc(TCDSListView &Sender, TCDSListItem &Item);

    // Empty RegKey (or a key that does not exist) gives the default layout.
    void LoadColumnSettings(const QString &RegKey = QString());
    void SaveColumnSettings(const QString &RegKey);

    bool FindKey(const QString &Key);
    void SortCDS();

    void ExportToFile(const QString &Filename, bool OnlySelected, const QString &Delimiter, bool IncludeHeader);
    // FieldName of every row (or of the selected ones) in list order.
    void BuildRecNoList(bool OnlySelected, const QString &FieldName, QVector<qint64> &RecNoArray);

    // The row as the row filler gives it (what the list shows).
    TCDSListItem RowItem(int Row);

    // As wide as the columns shown (and a vertical scroll bar): a window that
    // opens to its contents' wish shows whole headings where the screen has room.
    QSize sizeHint() const override;

signals:
    // A double click with at least one row selected.
    void DblClick();

public slots:
    void OnKeyPressProc(QChar Key);
    void OnColumnClickProc(int Column);
    void OnExitProc();
    void OnClickProc();
    void OnColumnDraggedProc();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    friend class TCDSListModel;
    friend class TCDSListHeader;

    struct TVisibleColumn
    {
        int Tag = 0;
        int Width = 0;
    };

    bool fSelectFirstRowOnOpen = false;
    TClientDataSet *fClientDataset = nullptr;
    bool fLastState = false;             // whether the dataset was open when last seen
    int fCurrentRecNo = -1;
    bool fControlsDisabled = false;
    bool ColSequenceChanged = false;
    TCDSListColumns fCDSListColumns{this};
    bool fColsInitialized = false;
    bool fAutoCreateCols = true;
    TExcludedColumns fExcludedColumns;
    bool FAddMissingColumns = false;
    bool fAllowSort = true;
    bool fAfterCreateColumnsDone = false;

    TCDSListModel *m_model = nullptr;
    TCDSListHeader *m_header = nullptr;
    QVector<TVisibleColumn> m_columns;

    // Dataset events chained in front of the ones already set.
    TClientDataSet::TEvent m_prevAfterOpen, m_prevBeforeClose;
    // Fields of the definitions, resolved once per opening.
    mutable QVector<TField *> m_fields;

    // Deferred: called while Qt paints, so item count changes wait.
    bool FetchRow(int Row, TCDSListItem &Item, bool Deferred);
    // Fetches packets until record Row + 1 exists; false when it never will.
    bool EnsureRecord(int Row, bool Deferred);
    void ChangeItemCount(int Count, bool Deferred);
    // Moves the dataset to the record of every row (or selected row) in list order.
    void ForEachRecord(bool OnlySelected, const std::function<void()> &Action);
    void RebuildColumns();
    void SetVisibleColumns(const QVector<TVisibleColumn> &Columns);
    int HeaderFitWidth(int Tag) const;
    // The width a column of the definitions starts at.
    int DefaultWidth(int Tag) const;
    TField *DefinitionField(int Tag) const;
    void Repaint(int FromRow = 0);
};
