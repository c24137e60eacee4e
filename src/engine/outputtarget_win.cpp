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
#include <QSaveFile>

#include <aclapi.h>
#include <io.h>
#include <windows.h>

using namespace Qt::StringLiterals;

struct OutputTarget::Platform
{
    QSaveFile file;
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
};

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
    m_exists = FileIdentity::ofPath(path, &m_device, &m_index);
    if (m_exists)
        m_platform->attributes = GetFileAttributesW(
                reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));

    QSaveFile &file = m_platform->file;
    file.setFileName(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_platform->markForDeletion(true);
        return Result::Opened;
    }
    // Written in place, the output is cut short as it is opened: every
    // listed path is compared with it first.
    if (FileIdentity::listed(path, listed))
        return Result::Listed;
    m_inPlace = true;
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    return Result::Opened;
}

QFileDevice *OutputTarget::device() const
{
    return &m_platform->file;
}

bool OutputTarget::commit()
{
    Platform &p = *m_platform;
    if (p.deletedIfStopped) {
        p.markForDeletion(false);
        if (p.deletedIfStopped) {
            m_error = qt_error_string(GetLastError());
            cancel();
            return false;
        }
    }
    if (!m_inPlace && m_exists)
        p.takeAccessOf(p.file.fileName());
    if (p.file.commit()) {
        constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
        if (!m_inPlace && p.attributes != INVALID_FILE_ATTRIBUTES && (p.attributes & Kept) != 0)
            SetFileAttributesW(reinterpret_cast<const wchar_t *>(
                                       QDir::toNativeSeparators(p.file.fileName()).utf16()),
                               (p.attributes & Kept) | FILE_ATTRIBUTE_ARCHIVE);
        return true;
    }
    m_error = m_platform->file.errorString();
    if (m_inPlace)
        m_error += u'\n' + earlierOutputLost();
    return false;
}

bool OutputTarget::earlierOutputKept() const
{
    return !m_inPlace;
}

void OutputTarget::cancel()
{
    if (m_platform->file.isOpen())
        m_platform->file.cancelWriting();
}
