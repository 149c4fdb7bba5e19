#pragma once

#include <QString>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;
class TDateEdit;

// The criteria rows the settlement-file report dialogs share: a file button
// with its name edit, then the issue-date range.
namespace SettlementFileControls
{
struct TControls
{
    QGridLayout *Grid = nullptr;
    QPushButton *FileButton = nullptr;
    QLineEdit *FileEdit = nullptr;
    TDateEdit *DateFrom = nullptr, *DateTo = nullptr;
};

// Rows 0 and 1 of a new grid on Panel; the button opens a file dialog with
// Filter and puts the chosen name into the edit.
TControls Build(QWidget *Panel, const QString &FileCaption, const QString &Prefix, const QString &Filter);
} // namespace SettlementFileControls
