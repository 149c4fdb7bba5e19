#pragma once

#include <QDate>
#include <QString>

// One file with an update on the server, for one check.
struct TDownloadFile
{
    QString AppName;
    QString DownloadURL;
    QString DownloadFilename;
    QString FileName;
    QString Version;
    bool Downloaded = false;
    bool Installed = false;
    bool Restart = false;
    QString ErrorMsg;
    QString ReleaseNotesURL;
    QDate ReleaseDate;
    QString RegisterProc;
    // The package's SHA-256 (hex) from the manifest; a package without one is refused.
    QString SHA256;
    int VerMajor = 0;
    int VerMinor = 0;
};
