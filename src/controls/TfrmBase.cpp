#include "controls/TfrmBase.h"

#include "controls/FormTranslation.h"

TfrmBase::TfrmBase(QWidget* Parent)
    : QFrame(Parent)
{
}

void TfrmBase::LoadTranslations(const QString& OverrideFormName)
{
    // A frame's name needs no instance suffix rule: it is passed as the override.
    const QString Name = OverrideFormName.isEmpty() ? objectName() : OverrideFormName;
    if (!Name.isEmpty())
        FormTranslation::TranslateForm(this, Name);
}
