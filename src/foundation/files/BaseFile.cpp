#include "foundation/files/BaseFile.h"

#include "foundation/log/DebugLog.h"

#include <QFile>

TBaseFile::~TBaseFile()
{
    // Derived classes have already released their part; nothing else is held here.
}

void TBaseFile::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    Release();
}

void TBaseFile::Delete()
{
    if (!m_closed) {
        m_closed = true;
        Release();
    }
    QFile::remove(m_fileName);
}
