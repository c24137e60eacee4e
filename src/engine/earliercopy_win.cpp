// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The earlier bytes of an output written in place, on Windows.
#include "earliercopy.h"

#include "filenames.h"

#include <QFile>

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

using namespace Qt::StringLiterals;

struct EarlierCopy::Platform
{
    QFile file;
    std::wstring name;
};

namespace {

// Through a buffer on the stack: putting the earlier bytes back must not
// need memory the build may have run out of.
bool copyAll(QFileDevice &from, QFileDevice &to)
{
    if (!from.seek(0))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = from.read(buffer, qint64(sizeof buffer));
        if (n == 0)
            return true;
        if (n < 0 || to.write(buffer, n) != n)
            return false;
    }
}

// Renames the open file, never over another: false with
// ERROR_ALREADY_EXISTS where the name is taken.
bool renameOpen(HANDLE h, const std::wstring &name)
{
    const DWORD bytes = DWORD(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    QByteArray block(qsizetype(bytes), '\0');
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(block.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::copy(name.cbegin(), name.cend(), info->FileName);
    return SetFileInformationByHandle(h, FileRenameInfo, info, bytes);
}

bool flushed(QFileDevice &file)
{
    return file.flush() && FlushFileBuffers(HANDLE(_get_osfhandle(file.handle())));
}

// An access list with the builder alone in it, taken from nowhere else.
class BuilderOnly
{
public:
    BuilderOnly()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        QByteArray user(qsizetype(size), '\0');
        const bool known =
                size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
        CloseHandle(token);
        LPWSTR sid = nullptr;
        if (!known
            || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid))
            return;
        const QString sddl = u"D:P(A;;FA;;;%1)"_s.arg(QString::fromWCharArray(sid));
        LocalFree(sid);
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
                    reinterpret_cast<const wchar_t *>(sddl.utf16()), SDDL_REVISION_1, &m_descriptor,
                    nullptr))
            m_attributes = { sizeof(SECURITY_ATTRIBUTES), m_descriptor, FALSE };
    }
    ~BuilderOnly()
    {
        if (m_descriptor)
            LocalFree(m_descriptor);
    }
    BuilderOnly(const BuilderOnly &) = delete;
    BuilderOnly &operator=(const BuilderOnly &) = delete;

    SECURITY_ATTRIBUTES *attributes() { return m_descriptor ? &m_attributes : nullptr; }

    // Not every system takes the list from the attributes a file is made
    // with: it is set again on the open file, and none of the folder's is
    // added to it.
    bool giveTo(HANDLE h) const
    {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        return GetSecurityDescriptorDacl(m_descriptor, &present, &dacl, &defaulted) && present
                && SetSecurityInfo(h, SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, dacl, nullptr)
                == ERROR_SUCCESS;
    }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes = {};
};

QString temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        return {};
    return FileNames::literalName(QString::fromWCharArray(buffer, int(length)));
}

// The copy of output into file, beside base (a folder and a dot before the
// output's name), its name and path set where it is whole.
bool keepIn(const QString &base, QFileDevice &output, BuilderOnly &access, QFile &file,
            std::wstring &fileName, QString &path)
{
    const auto numbered = [&base](const QString &suffix, int n) -> QString {
        return base + suffix + (n == 1 ? QString() : u"-%1"_s.arg(n));
    };
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int n = 1; n < 100 && h == INVALID_HANDLE_VALUE; ++n) {
        fileName = numbered(u".tessaro-partial"_s, n).toStdWString();
        h = CreateFileW(fileName.c_str(),
                        GENERIC_READ | GENERIC_WRITE | WRITE_DAC | READ_CONTROL | DELETE, 0,
                        access.attributes(), CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS
            && GetLastError() != ERROR_ALREADY_EXISTS)
            break; // this folder takes no new file
    }
    if (h == INVALID_HANDLE_VALUE) {
        fileName.clear();
        return false;
    }
    const int fd = access.giveTo(h) ? _open_osfhandle(intptr_t(h), _O_RDWR | _O_BINARY) : -1;
    bool opened = false;
    if (fd < 0)
        CloseHandle(h);
    else if (!(opened = file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                                  QFileDevice::AutoCloseHandle)))
        _close(fd);
    if (opened && copyAll(output, file) && flushed(file)) {
        for (int n = 1; n < 100; ++n) {
            const std::wstring name = numbered(u".tessaro-earlier"_s, n).toStdWString();
            if (renameOpen(h, name)) {
                fileName = name;
                path = QString::fromStdWString(name).replace(u'\\', u'/');
                return true;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
    }
    // A copy cut short (a full disk) is no copy: the next folder.
    file.close();
    DeleteFileW(fileName.c_str());
    fileName.clear();
    return false;
}

} // namespace

EarlierCopy::EarlierCopy()
    : m_platform(std::make_unique<Platform>())
{ }

EarlierCopy::~EarlierCopy() = default;

QString EarlierCopy::fileName(const QString &name)
{
    return u"."_s + name + u".tessaro-earlier"_s;
}

bool EarlierCopy::isKept() const
{
    return m_platform->file.isOpen();
}

// The copy is made under a name that says it is not whole yet and takes
// its own name only once every byte is on the disk, so a copy under that
// name is always whole, and a build killed while copying leaves no copy to
// mistake for the earlier output.
bool EarlierCopy::keep(QFileDevice &output, const QString &outputPath)
{
    Platform &p = *m_platform;
    const QString literal = FileNames::literalName(QString(outputPath).replace(u'/', u'\\'));
    const qsizetype slash = literal.lastIndexOf(u'\\');
    const QString base = u"."_s + literal.sliced(slash + 1);
    BuilderOnly access;
    if (!access.attributes())
        return false;
    for (QString folder : { literal.first(slash), temporaryFolder() }) {
        if (folder.isEmpty())
            continue;
        if (!folder.endsWith(u'\\'))
            folder += u'\\';
        if (keepIn(folder + base, output, access, p.file, p.name, m_path))
            return true;
    }
    return false;
}

bool EarlierCopy::putBack(QFileDevice &output)
{
    QFile &copy = m_platform->file;
    return copy.isOpen() && output.seek(0) && output.resize(0) && copyAll(copy, output)
            && flushed(output);
}

void EarlierCopy::remove()
{
    Platform &p = *m_platform;
    if (!p.file.isOpen())
        return;
    p.file.close();
    DeleteFileW(p.name.c_str());
    p.name.clear();
    m_path.clear();
}
