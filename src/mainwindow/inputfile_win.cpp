#include "inputfile.h"

#include <QFileInfo>

// Qt tells no file's identity on Windows, so the input stays unidentified
// and the output is compared with the inputs by path instead.
bool InputFile::open(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(notRegularFile());
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    m_size = m_file.size();
    return true;
}
