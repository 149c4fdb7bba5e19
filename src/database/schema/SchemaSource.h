#pragma once

// The step files of schema/, compiled in. Ends with an entry whose Path is null.
namespace SchemaSource {

struct TFile
{
    const char *Path;  // "core/117.003_core.sql"
    const char *Text;
};

const TFile *Files();

}
