// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File identity on Windows: volume serial number and file index.
#include "fileidentity.h"

#include "filenames.h"

#include <QDir>
#include <QFileDevice>

#include <windows.h>
#include <io.h>

#include <algorithm>

namespace {

bool identityOf(HANDLE handle, quint64 *device, quint64 *index, quint32 *names = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    FileIdentity::ofInformation(info, device, index);
    if (names)
        *names = info.nNumberOfLinks;
    return true;
}

// Absolute and in the "\\?\" form, so that a path past 260 characters is
// found as well as a short one.
std::wstring nativeName(const QString &path)
{
    // A relative path is resolved first because Windows does not resolve one in the extended form.
    const QString absolute =
            QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    return FileNames::extendedLengthName(absolute).toStdWString();
}

// Gives -1 for a missing name or a folder. It reads the size without opening a handle here, which
// lets listed() rule out most candidates cheaply.
qint64 sizeOf(const std::wstring &name)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    return (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened, so folders have an identity as
// well.
bool identityOfName(const std::wstring &name, quint64 *device, quint64 *index,
                    quint32 *names = nullptr)
{
    // No access asked for: a file open for writing elsewhere, or one the
    // user may not read, still tells who it is.
    const HANDLE handle =
            CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = identityOf(handle, device, index, names);
    CloseHandle(handle);
    return known;
}

} // namespace

// An embedded null would end the name early in the Windows call and identify some other file, so
// such a path is refused.
bool FileIdentity::ofPath(const QString &path, quint64 *device, quint64 *index, quint32 *names)
{
    return !path.isEmpty() && !path.contains(QChar(0))
            && identityOfName(nativeName(path), device, index, names);
}

void FileIdentity::ofInformation(const BY_HANDLE_FILE_INFORMATION &information, quint64 *device,
                                 quint64 *index)
{
    *device = information.dwVolumeSerialNumber;
    *index = (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

// The descriptor owns the handle obtained here, so it is not closed. An invalid one is caught in
// identityOf.
bool FileIdentity::ofOpenFile(const QFileDevice &file, quint64 *device, quint64 *index)
{
    const int fd = file.handle();
    return fd >= 0 && identityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), device, index);
}

bool FileIdentity::listed(const QString &file, const QStringList &paths)
{
    quint64 device = 0;
    quint64 index = 0;
    if (!ofPath(file, &device, &index))
        return false;
    // For a folder this is -1, which other folders and missing names match too; the identity check
    // then decides.
    const qint64 size = sizeOf(nativeName(file));
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QString &path) {
        // The same refusal as in ofPath, repeated because the helpers are called directly here.
        if (path.isEmpty() || path.contains(QChar(0)))
            return false;
        const std::wstring name = nativeName(path);
        quint64 otherDevice = 0;
        quint64 otherIndex = 0;
        // Size is compared first, so a file of another size is never opened. Two hard links to one
        // file agree on all three values.
        return sizeOf(name) == size && identityOfName(name, &otherDevice, &otherIndex)
                && otherDevice == device && otherIndex == index;
    });
}

// Compares identities alone, without the size filter of listed(), and stops at the first match. A
// path that cannot be opened counts as a different file.
bool FileIdentity::anyIsOpenFile(const QFileDevice &file, const QStringList &paths)
{
    quint64 device = 0;
    quint64 index = 0;
    if (!ofOpenFile(file, &device, &index))
        return false;
    return std::any_of(paths.cbegin(), paths.cend(), [&](const QString &path) {
        quint64 otherDevice = 0;
        quint64 otherIndex = 0;
        return ofPath(path, &otherDevice, &otherIndex) && otherDevice == device
                && otherIndex == index;
    });
}
