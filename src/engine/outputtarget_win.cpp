// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output on Windows, through Qt's save file.
#include "outputtarget.h"

#include "fileidentity.h"
#include "filenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

using namespace Qt::StringLiterals;

struct OutputTarget::Platform
{
    QSaveFile file;
    // An output with more than one name (hard links), or one whose folder
    // takes no new file, is written where it is, so that every name sees
    // the new bytes; its earlier bytes wait in the backup, a file nobody
    // else may open and the system deletes when it is closed, to be put
    // back if the build fails.
    QFile inPlace;
    QFile backup;
    bool earlierLost = false;
    // What the replaced file showed of itself (hidden, system, not indexed),
    // given back to the file that takes its place.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    // The written file is marked for the system to delete when its last
    // handle closes, so that a program that dies before the commit leaves
    // nothing; the mark goes just before the file takes the output's name.
    bool deletedIfStopped = false;

    HANDLE handle() const;
    void markForDeletion(bool marked);
    bool takeAccessOf(const QString &path);
    bool openBackup(const QString &folder);
    bool keepEarlier();
    bool restoreEarlier();
};

namespace {

constexpr qint64 Chunk = 1024 * 1024;

bool copyAll(QFile &from, QFile &to)
{
    if (!from.seek(0))
        return false;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = from.read(buffer.data(), Chunk);
        if (n == 0)
            return true;
        if (n < 0 || to.write(buffer.constData(), n) != n)
            return false;
    }
}

} // namespace

bool OutputTarget::Platform::openBackup(const QString &folder)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QDir(folder).filePath(
                u".tessaro-%1.tmp"_s.arg(QRandomGenerator::global()->generate(), 8, 16, u'0'));
        const HANDLE h = CreateFileW(
                reinterpret_cast<const wchar_t *>(FileNames::extendedLengthName(name).utf16()),
                GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        const int fd = _open_osfhandle(intptr_t(h), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            return false;
        }
        if (backup.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                        QFileDevice::AutoCloseHandle))
            return true;
        _close(fd);
        return false;
    }
    return false;
}

// The earlier bytes go beside the output, or to the temporary folder where
// its own folder takes no new file.
bool OutputTarget::Platform::keepEarlier()
{
    for (const QString &folder : { QFileInfo(inPlace.fileName()).path(), QDir::tempPath() }) {
        if (!openBackup(folder))
            continue;
        if (copyAll(inPlace, backup) && backup.flush())
            return true;
        backup.close();
        return false;
    }
    return false;
}

bool OutputTarget::Platform::restoreEarlier()
{
    if (!backup.isOpen())
        return false;
    const bool restored =
            inPlace.seek(0) && inPlace.resize(0) && copyAll(backup, inPlace) && inPlace.flush();
    backup.close();
    return restored;
}

HANDLE OutputTarget::Platform::handle() const
{
    return file.isOpen() ? HANDLE(_get_osfhandle(file.handle())) : INVALID_HANDLE_VALUE;
}

void OutputTarget::Platform::markForDeletion(bool marked)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = marked;
    const HANDLE h = handle();
    deletedIfStopped = h != INVALID_HANDLE_VALUE
                    && SetFileInformationByHandle(h, FileDispositionInfo, &disposition,
                                                  sizeof disposition)
            ? marked
            : deletedIfStopped;
}

// The written file gets the access list of the output it replaces, its
// own entries and whether it takes those of the folder: who could read the
// output still can, and nobody else.
bool OutputTarget::Platform::takeAccessOf(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision)
            && (control & SE_DACL_PROTECTED);
    // Another handle for the access list alone: the written file's own
    // handle shares nothing and may not change it.
    const HANDLE access = ReOpenFile(handle(), WRITE_DAC | READ_CONTROL,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    bool taken = false;
    if (access != INVALID_HANDLE_VALUE) {
        taken = SetSecurityInfo(access, SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION
                                        | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION),
                                nullptr, nullptr, dacl, nullptr)
                == ERROR_SUCCESS;
        CloseHandle(access);
    }
    LocalFree(descriptor);
    return taken;
}

OutputTarget::OutputTarget()
    : m_platform(std::make_unique<Platform>())
{ }

OutputTarget::~OutputTarget()
{
    cancel();
}

namespace {

// Qt's save file makes its temporary file under the output's name and seven
// characters more, and a name in the folder may have 255.
constexpr qsizetype LongestName = 255 - 7;

// The folder as Windows reads it, name by name: "\\.\C:\data" and
// "\\?\C:\data" are C:/data, so the temporary file and the device-name checks
// work as for the plain spelling, and "sub \deeper" is not "sub\deeper".
QString systemFolder(const QString &folder)
{
    QString absolute = QFileInfo(folder.isEmpty() ? u"."_s : folder).absoluteFilePath();
    // A separator at the end keeps the last name's dots and spaces.
    if ((folder.endsWith(u'/') || folder.endsWith(u'\\')) && !absolute.endsWith(u'/'))
        absolute += u'/';
    return FileNames::systemSpelling(absolute);
}

bool isFolder(const std::wstring &name)
{
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and the folders missing above it, each under the literal
// name the path gives it: a plain "C:\v2..\deeper" would make "C:\v2" for
// its parent, which the system reads as "C:\v2.".
bool makeFolders(const std::wstring &name)
{
    if (isFolder(name) || CreateDirectoryW(name.c_str(), nullptr))
        return true;
    if (GetLastError() != ERROR_PATH_NOT_FOUND)
        return isFolder(name);
    const size_t separator = name.find_last_of(L'\\');
    // Up to "\\?\C:\" there is nothing to make.
    if (separator == std::wstring::npos || separator <= 6)
        return false;
    return makeFolders(name.substr(0, separator))
            && (CreateDirectoryW(name.c_str(), nullptr) || isFolder(name));
}

} // namespace

bool OutputTarget::makeFolder(const QString &folder)
{
    const QString joinable = FileNames::joinableSpelling(systemFolder(folder));
    return makeFolders(FileNames::extendedLengthName(joinable).toStdWString());
}

// Windows reads ".." in a path before it looks at the disk, so the path as
// Qt cleans it is the path the system reaches.
OutputTarget::Result OutputTarget::open(const QString &folder, const QString &name,
                                        const QStringList &listed)
{
    if (name.size() > LongestName)
        return fail(QCoreApplication::translate("MainWindow",
                                                "The file name is too long: at most %1 "
                                                "characters are possible here.")
                            .arg(LongestName));
    const QString path = QDir(FileNames::joinableSpelling(systemFolder(folder))).filePath(name);
    // What is left with a colon past the drive is a device or a literal
    // name the save file would write in place: never the output.
    if (path.indexOf(u':', 2) >= 0)
        return fail(qt_error_string(ERROR_INVALID_NAME));
    const QFileInfo info(path);
    m_resolvedPath = QDir::cleanPath(info.absoluteFilePath());
    if (listed.contains(m_resolvedPath, FileNames::caseSensitivity()))
        return Result::Listed;
    if (info.exists() && !info.isFile())
        return fail(notRegularFile());
    quint32 names = 1;
    m_exists = FileIdentity::ofPath(path, &m_device, &m_index, &names);
    if (m_exists)
        m_platform->attributes = GetFileAttributesW(
                reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));

    Platform &p = *m_platform;
    p.file.setFileName(path);
    if (names == 1 && p.file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        p.markForDeletion(true);
        return Result::Opened;
    }
    // Written in place, the output is cut short as it is opened: every
    // listed path is compared with it first.
    if (FileIdentity::listed(path, listed))
        return Result::Listed;
    // Windows opens no read-only file for writing, whoever asks.
    if (m_exists && p.attributes != INVALID_FILE_ATTRIBUTES
        && (p.attributes & FILE_ATTRIBUTE_READONLY))
        return fail(p.file.errorString().isEmpty() ? qt_error_string(ERROR_ACCESS_DENIED)
                                                   : p.file.errorString());
    m_inPlace = true;
    p.inPlace.setFileName(path);
    // Opened first without cutting it short, so that nothing is copied or
    // changed for an output that cannot be written.
    if (p.inPlace.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        p.earlierLost = m_exists && !p.keepEarlier();
        if (p.inPlace.seek(0) && p.inPlace.resize(0))
            return Result::Opened;
        const QString error = p.inPlace.errorString();
        p.inPlace.close();
        p.backup.close();
        p.earlierLost = false;
        return fail(error);
    }
    // An output that may be written but not read: its bytes cannot be kept.
    p.earlierLost = m_exists;
    if (!p.inPlace.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        p.earlierLost = false;
        return fail(p.inPlace.errorString());
    }
    return Result::Opened;
}

QFileDevice *OutputTarget::device() const
{
    if (m_inPlace)
        return &m_platform->inPlace;
    return &m_platform->file;
}

bool OutputTarget::commit()
{
    Platform &p = *m_platform;
    if (m_inPlace) {
        // The bytes are on the disk before the earlier ones are let go.
        const bool done = FlushFileBuffers(HANDLE(_get_osfhandle(p.inPlace.handle())));
        if (!done) {
            m_error = qt_error_string(GetLastError());
            cancel();
            if (!earlierOutputKept())
                m_error += u'\n' + earlierOutputLost();
            return false;
        }
        p.inPlace.close();
        p.backup.close();
        return true;
    }
    if (p.deletedIfStopped) {
        p.markForDeletion(false);
        if (p.deletedIfStopped) {
            m_error = qt_error_string(GetLastError());
            cancel();
            return false;
        }
    }
    if (m_exists)
        p.takeAccessOf(p.file.fileName());
    if (!p.file.commit()) {
        m_error = p.file.errorString();
        return false;
    }
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
    if (p.attributes != INVALID_FILE_ATTRIBUTES && (p.attributes & Kept) != 0)
        SetFileAttributesW(reinterpret_cast<const wchar_t *>(
                                   QDir::toNativeSeparators(p.file.fileName()).utf16()),
                           (p.attributes & Kept) | FILE_ATTRIBUTE_ARCHIVE);
    return true;
}

bool OutputTarget::earlierOutputKept() const
{
    return !m_platform->earlierLost;
}

void OutputTarget::cancel()
{
    Platform &p = *m_platform;
    if (p.file.isOpen())
        p.file.cancelWriting();
    if (p.inPlace.isOpen()) {
        if (m_exists)
            p.earlierLost = !p.restoreEarlier();
        else
            p.inPlace.remove(); // it was made by this build
        p.inPlace.close();
    }
    p.backup.close();
}
