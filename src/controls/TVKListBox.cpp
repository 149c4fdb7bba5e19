/*
 * Passes a choice in the drop-down list to its edit.
 */
#include "controls/TVKListBox.h"

#include "controls/TVKBaseComboEdit.h"

void TVKListBox::SelectItem()
{
    EditControl->AcceptListSelection();
}
