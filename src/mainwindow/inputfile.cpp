#include "inputfile.h"

#include <QCoreApplication>

qint64 InputFile::read(char *data, qint64 maxSize)
{
    // QFile reads until the buffer is full or the file ends, and reports an
    // error only on a call that read nothing: the caller reads until 0 or -1.
    const qint64 n = m_file.read(data, maxSize);
    if (n < 0)
        m_error = m_file.errorString();
    return n;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it moves the read position
bool InputFile::seek(qint64 offset)
{
    return m_file.seek(offset);
}

bool InputFile::fail(const QString &error)
{
    m_error = error;
    return false;
}

QString InputFile::notRegularFile()
{
    return QCoreApplication::translate("MainWindow", "Not a regular file");
}
