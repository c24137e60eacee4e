// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Opening and reading inputs on Windows.
#include "inputfile.h"

#include "fileidentity.h"
#include "filenames.h"

#include <QFile>

#include <windows.h>
#include <io.h>

struct InputFile::Handle
{
    QFile file;
    // Read no further than the size the file had when opened, so that a
    // file that grows while it is read, as an output written into the
    // folder of its own input may, never keeps a build reading.
    qint64 bound = 0;
};

InputFile::InputFile()
    : m_handle(std::make_unique<Handle>())
{ }

InputFile::~InputFile() = default;

bool InputFile::open(const QString &path)
{
    close();
    // A shortcut (.lnk) is read as the file it is, whatever it leads to.
    if (FileNames::kindOf(path) == FileNames::FileKind::Other)
        return fail(notRegularFile());
    QFile &file = m_handle->file;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // What the handle opened, not what the name looked like a moment
    // before: a pipe or a device put in the file's place is never read.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    BY_HANDLE_FILE_INFORMATION opened = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &opened)
        || (opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file.close();
        return fail(notRegularFile());
    }
    // The one answer of the handle holds the size and which file it is,
    // whatever spelling led to it: neither is asked for again.
    m_size = qint64((quint64(opened.nFileSizeHigh) << 32) | opened.nFileSizeLow);
    m_handle->bound = m_size;
    FileIdentity::ofInformation(opened, &m_device, &m_inode);
    m_identified = true;
    return true;
}

void InputFile::close()
{
    m_handle->file.close();
    m_identified = false;
    m_size = 0;
}

// QFile reads until the buffer is full or the file ends, and reports an
// error only on a call that read nothing: the caller reads until 0 or -1.
qint64 InputFile::read(char *data, qint64 maxSize)
{
    maxSize = qMin(maxSize, m_handle->bound - m_handle->file.pos());
    if (maxSize <= 0)
        return 0;
    const qint64 n = m_handle->file.read(data, maxSize);
    if (n < 0)
        m_error = m_handle->file.errorString();
    return n;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it moves the read position
bool InputFile::seek(qint64 offset)
{
    return m_handle->file.seek(offset);
}
