// The version GetFileVersion finds when it reads a program file. The
// libraries are shared, so the foundation's own copy of it lies in a library
// and each program needs its own.

#include "VeskoVersion.h"

#define VESKO_STAMP_STR2(x) #x
#define VESKO_STAMP_STR(x) VESKO_STAMP_STR2(x)

[[gnu::used]] extern const char VeskoProgramVersionStamp[];
[[gnu::used]] const char VeskoProgramVersionStamp[] =
    "@(#)VESKO-FILE-VERSION " VESKO_STAMP_STR(VESKO_VERSION_MAJOR) "." VESKO_STAMP_STR(VESKO_VERSION_MINOR) "." VESKO_STAMP_STR(
        VESKO_VERSION_RELEASE) "." VESKO_STAMP_STR(VESKO_VERSION_BUILD) ";";
