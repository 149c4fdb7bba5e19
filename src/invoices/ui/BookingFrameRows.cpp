/*
 * Gives booking frames capitals-only edits and a bulk delete whose guard, a writable frame with a
 * dataset, HasRows also tests.
 */
#include "invoices/ui/BookingFrameRows.h"

#include "controls/TCDSListView.h"
#include "controls/TfmBaseAddModifyCDSFrame.h"
#include "platform/dataset/ClientDataSet.h"

#include <QLineEdit>

namespace BookingFrameRows
{
QLineEdit *UpperEdit(QWidget *Parent, int MaxLength)
{
    auto *e = new QLineEdit(Parent);
    e->setMaxLength(MaxLength);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &Text) {
        if (Text != Text.toUpper()) {
            // setText moves the cursor to the end, so the position is kept for typing mid-text; it
            // emits no textEdited, so this handler doesn't re-enter.
            const int pos = e->cursorPosition();
            e->setText(Text.toUpper());
            e->setCursorPosition(pos);
        }
    });
    return e;
}

void DeleteAll(TfmBaseAddModifyCDSFrame &Frame)
{
    TClientDataSet *ds = Frame.Dataset();
    if (!ds || Frame.ReadOnly())
        return;
    // Each Delete shrinks RecordCount, so three rows take three rounds, each from the first row.
    while (ds->RecordCount() > 0) {
        ds->First();
        ds->Delete();
    }
    Frame.AddModifyListView->SetItemCount(0);
}

bool HasRows(TfmBaseAddModifyCDSFrame &Frame)
{
    TClientDataSet *ds = Frame.Dataset();
    // The null test must precede Active(); a closed dataset counts as having no rows.
    return !Frame.ReadOnly() && ds && ds->Active() && ds->RecordCount() > 0;
}
} // namespace BookingFrameRows
