#pragma once
// What the booking frames share: upper-case code edits and "Delete All".

class QLineEdit;
class QWidget;
class TfmBaseAddModifyCDSFrame;

namespace BookingFrameRows
{
// A line edit that turns what is typed into capitals.
QLineEdit *UpperEdit(QWidget *Parent, int MaxLength);
// Every row of the frame's dataset deleted and the list emptied; the caller
// empties its fields.
void DeleteAll(TfmBaseAddModifyCDSFrame &Frame);
// Whether "Delete All" has something to delete.
bool HasRows(TfmBaseAddModifyCDSFrame &Frame);
} // namespace BookingFrameRows
