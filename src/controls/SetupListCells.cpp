/*
 * Gives a setup list its cell texts through one handler, and its dataset a guarded way to write a
 * row. The handler reads whichever record the dataset stands on, so the list must have moved there
 * first.
 */
#include "controls/SetupListCells.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

namespace SetupListCells {

void Install(TCDSListView &List)
{
    List.OnGetFieldText = [](TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        FieldVal.clear();
        if (!Sender.Dataset() || FieldTag < 0 || FieldTag >= Sender.QueryColFields().Count())
            return;
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name.isEmpty())
            return;
        TField *field = Sender.Dataset()->FieldByName(name);
        if (field->DataType() == ftCurrency)
            FieldVal = field->IsNull() ? QString() : FormatCents(field->AsCurrency());
        else
            FieldVal = field->AsString();
    };
}

void FillAndPost(TClientDataSet &Ds, const std::function<void()> &Fill)
{
    try {
        Fill();
        // Fill may have posted or cancelled the row itself; Post is then skipped.
        if (Ds.State() == dsInsert || Ds.State() == dsEdit)
            Ds.Post();
    } catch (...) {
        Ds.Cancel();
        throw;
    }
}

} // namespace SetupListCells
