#pragma once

class TSectionDesigner;
class TdmLocalNewCheckWriter;

// Builds the check face of the current layout from its items of the older
// format: a Courier 10 text item per item, holding the merge field of its
// kind (the layout's prefix before kind 2), and after kind 1 a suffix item
// when the layout has a suffix. Prefix and suffix are then cleared from the
// layout row, left in edit state: the caller saves it with the designer's
// stream in CWSection.
void SetupLegacyCheckWriterDefaults(TdmLocalNewCheckWriter &DM, TSectionDesigner &SectionDesignerCheckWriter);
