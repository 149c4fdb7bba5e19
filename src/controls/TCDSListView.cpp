#include "controls/TCDSListView.h"

#include "platform/dataset/ClientDataSet.h"

TCDSListView::TCDSListView(QWidget *Parent) : QTreeView(Parent) {}
TCDSListView::~TCDSListView() = default;
void TCDSListView::SetDataset(TClientDataSet *Dataset) { fClientDataset = Dataset; }
void TCDSListView::SetCurrentRecNo(int RecNo) { fCurrentRecNo = RecNo; }
int TCDSListView::ItemCount() const { return 0; }
void TCDSListView::SetItemCount(int) {}
int TCDSListView::VisibleColumnCount() const { return int(m_columns.size()); }
int TCDSListView::ColumnTag(int Column) const { return m_columns.value(Column).Tag; }
int TCDSListView::VisibleColumnWidth(int Column) const { return m_columns.value(Column).Width; }
QString TCDSListView::ColumnCaption(int) const { return {}; }
int TCDSListView::ItemIndex() const { return -1; }
int TCDSListView::SelCount() const { return 0; }
QVector<int> TCDSListView::SelectedRows() const { return {}; }
void TCDSListView::SelectRow(int) {}
void TCDSListView::OnOpenDataset() {}
void TCDSListView::OnCloseDataset() {}
void TCDSListView::AppendToDataset() {}
void TCDSListView::DeleteFromDataset(int) {}
void TCDSListView::EnableControls() { fControlsDisabled = false; }
void TCDSListView::DisableControls() { fControlsDisabled = true; }
bool TCDSListView::SelectNext() { return false; }
bool TCDSListView::SelectPrev() { return false; }
QString TCDSListView::GetFieldText(int) { return {}; }
void TCDSListView::OnDataRowProc(TCDSListView &, TCDSListItem &) {}
void TCDSListView::LoadColumnSettings(const QString &) {}
void TCDSListView::SaveColumnSettings(const QString &) {}
bool TCDSListView::FindKey(const QString &) { return false; }
void TCDSListView::SortCDS() {}
void TCDSListView::ExportToFile(const QString &, bool, const QString &, bool) {}
void TCDSListView::BuildRecNoList(bool, const QString &, QVector<qint64> &) {}
TCDSListItem TCDSListView::RowItem(int) { return {}; }
void TCDSListView::OnKeyPressProc(QChar) {}
void TCDSListView::OnColumnClickProc(int) {}
void TCDSListView::OnExitProc() {}
void TCDSListView::OnClickProc() {}
void TCDSListView::OnColumnDraggedProc() {}
void TCDSListView::keyPressEvent(QKeyEvent *Event) { QTreeView::keyPressEvent(Event); }
void TCDSListView::focusOutEvent(QFocusEvent *Event) { QTreeView::focusOutEvent(Event); }
void TCDSListView::mousePressEvent(QMouseEvent *Event) { QTreeView::mousePressEvent(Event); }
void TCDSListView::mouseDoubleClickEvent(QMouseEvent *Event) { QTreeView::mouseDoubleClickEvent(Event); }
void TCDSListView::showEvent(QShowEvent *Event) { QTreeView::showEvent(Event); }
