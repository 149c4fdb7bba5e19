#pragma once
// The lookup edits' drop-down list: a selection goes to the edit's AcceptListSelection.

#include "controls/TVKBaseListBox.h"

class TVKListBox : public TVKBaseListBox
{
    Q_OBJECT

public:
    using TVKBaseListBox::TVKBaseListBox;
    void SelectItem() override;
};
