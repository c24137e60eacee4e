// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output on Windows, opened by the name the system reads: a new file
// beside it that takes its name, or the file itself written in place.
#include "outputtarget.h"

#include "builderonly_win.h"
#include "buildstops.h"
#include "earliercopy.h"
#include "fileidentity.h"
#include "filenames.h"
#include "keptattributes.h"
#include "outputlock.h"
#include "outputplan.h"
#include "privatefolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

using namespace Qt::StringLiterals;

struct OutputTarget::Platform
{
    // The new bytes: a file beside the output that takes its name on
    // commit, or, where the output is written in place, the same file or
    // (where the folder takes no new file) one in the user's own folder,
    // copied into the output on commit. All are opened by their literal
    // names ("\\?\"), so nothing reads the path a second time, and a
    // shortcut (.lnk) is the file it is.
    QFile file;
    std::wstring output;
    std::wstring temporary; // the file beside the output, where there is one
    // An output with more than one name (hard links), or one whose folder
    // takes no new file, is written where it is, so that every name sees
    // the new bytes. It is touched only on commit, once every input is read:
    // opened sharing no writing, so no other build writes it meanwhile, its
    // earlier bytes copied into a file that outlives the program, cut short
    // and the new bytes copied in; a failure then puts the earlier bytes
    // back.
    QFile target;
    EarlierCopy earlier;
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
    bool openTemporary(const QString &name);
    bool openScratch(QString *why);
    bool copyIn(quint64 device, quint64 index, QString *why);
    void discard();
};

namespace {

// Wraps a handle the system gave into the QFile that reads and writes it.
bool adopt(HANDLE h, QFile &file)
{
    const int fd = _open_osfhandle(intptr_t(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return false;
    }
    if (file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    _close(fd);
    return false;
}

QString lastError()
{
    return qt_error_string(int(GetLastError()));
}

// The new bytes into the output, through a buffer on the stack.
bool copyAll(QFileDevice &from, QFileDevice &to)
{
    if (!from.seek(0) || !to.seek(0))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = from.read(buffer, qint64(sizeof buffer));
        if (n == 0)
            return to.flush() && FlushFileBuffers(HANDLE(_get_osfhandle(to.handle())));
        if (n < 0 || to.write(buffer, n) != n)
            return false;
    }
}

QString cutRefused(const QString &why)
{
    return QCoreApplication::translate("MainWindow",
                                       "The output cannot be cut short (%1): another program "
                                       "may hold it open or mapped, as a viewer may. It was "
                                       "left as it was.")
            .arg(why);
}

} // namespace

// The new file is made beside the output under its name and seven
// characters more, shared with nobody but a rename.
bool OutputTarget::Platform::openTemporary(const QString &name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = QString(name
                            + u".%1"_s.arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                           u'0'))
                            .toStdWString();
        const HANDLE h = CreateFileW(
                temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | READ_CONTROL,
                FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return adopt(h, file);
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    temporary.clear();
    return false;
}

// Where the output's folder takes no new file, the new bytes of an output
// written in place wait in the user's own folder, in a file the system
// deletes when it is closed, however the build ends.
bool OutputTarget::Platform::openScratch(QString *why)
{
    const QString folder = PrivateFolder::make(why);
    if (folder.isEmpty())
        return false;
    BuilderOnly access;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring name =
                QString(folder
                        + u"\\.tessaro-%1"_s.arg(QRandomGenerator::system()->generate64(), 0, 36))
                        .toStdWString();
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     access.attributes(), CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE && adopt(h, file))
            return true;
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            continue;
        break;
    }
    *why = lastError();
    return false;
}

// The output is touched here alone. A stop asked for by the time the new
// bytes go in is left until they are in: putting the earlier bytes back
// would take as long.
bool OutputTarget::Platform::copyIn(quint64 device, quint64 index, QString *why)
{
    if (BuildStops::requested()) {
        *why = BuildStops::stopped();
        return false;
    }
    const HANDLE h = HANDLE(OutputLock::openAlone(output, why));
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(h, &info) || info.dwVolumeSerialNumber != device
        || ((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow) != index) {
        CloseHandle(h);
        *why = notRegularFile();
        return false;
    }
    if (!adopt(h, target)) {
        *why = lastError();
        return false;
    }
    if (!earlier.keep(target, QString::fromStdWString(output))) {
        *why = earlier.errorString();
        target.close();
        return false;
    }
    // Cut short in one step or not at all: where it cannot be (a program
    // holds it mapped), the output is as it was and its copy goes.
    if (!target.seek(0) || !target.resize(0)) {
        *why = cutRefused(target.errorString());
        earlier.remove();
        target.close();
        return false;
    }
    if (copyAll(file, target)) {
        earlier.remove();
        target.close();
        return true;
    }
    *why = target.errorString();
    earlierLost = !earlier.putBack(target);
    if (!earlierLost)
        earlier.remove();
    target.close();
    return false;
}

// The new bytes are thrown away: the file they are in is deleted as it
// closes.
void OutputTarget::Platform::discard()
{
    if (!file.isOpen())
        return;
    markForDeletion(true);
    file.close();
    if (!deletedIfStopped && !temporary.empty())
        DeleteFileW(temporary.c_str());
    temporary.clear();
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

OutputTarget::OutputTarget()
    : m_platform(std::make_unique<Platform>())
{ }

OutputTarget::~OutputTarget()
{
    cancel();
}

namespace {

// The new file is made under the output's name and seven characters more,
// and a name in the folder may have 255.
constexpr qsizetype LongestName = 255 - 7;

// The folder as Windows reads its text with the name joined, once:
// GetFullPathNameW's reading, or behind "\\?\" every name as written.
// Nothing trims it again, so "sub \x\.." is "sub \" and "\\?\C:\v2." is the
// folder "v2.".
QString systemFolder(const QString &folder)
{
    return FileNames::folderBeforeName(folder);
}

QString joined(const QString &folder, const QString &name)
{
    return folder + (folder.endsWith(u'\\') ? QString() : u"\\"_s) + name;
}

// The names the system keeps for its devices, in any folder and with any
// extension ("CON .txt", "aux.txt"): behind "\\?\" they would be files
// that no plain path can reach or remove.
bool isDeviceName(const QString &name)
{
    QStringView base(name);
    const qsizetype dot = base.indexOf(u'.');
    if (dot >= 0)
        base = base.first(dot);
    while (!base.isEmpty() && base.back() == u' ')
        base.chop(1);
    static const QStringList Devices = { u"CON"_s,    u"PRN"_s,     u"AUX"_s,   u"NUL"_s,
                                         u"CONIN$"_s, u"CONOUT$"_s, u"CLOCK$"_s };
    if (Devices.contains(base, Qt::CaseInsensitive))
        return true;
    // COM1-9 and LPT1-9, and the superscript digits Windows takes too.
    return base.size() == 4
            && (base.startsWith(u"COM", Qt::CaseInsensitive)
                || base.startsWith(u"LPT", Qt::CaseInsensitive))
            && QStringView(u"123456789\u00b9\u00b2\u00b3").contains(base.at(3));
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

// Where a link (a reparse point the system follows) leads; the name itself
// for any other file. A shortcut (.lnk) is a file of its own to the system.
std::wstring finalName(HANDLE h, const std::wstring &name)
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleW(h, buffer, MAX_PATH, VOLUME_NAME_DOS);
    if (length == 0)
        return name;
    if (length < MAX_PATH)
        return std::wstring(buffer, length);
    std::wstring longer(length, L'\0');
    const DWORD written = GetFinalPathNameByHandleW(h, longer.data(), length, VOLUME_NAME_DOS);
    if (written == 0 || written >= length)
        return name;
    longer.resize(written);
    return longer;
}

} // namespace

bool OutputTarget::makeFolder(const QString &folder)
{
    QString full = systemFolder(folder);
    if (full.isEmpty())
        return false;
    std::wstring name = FileNames::literalName(full).toStdWString();
    while (name.size() > 7 && name.back() == L'\\')
        name.pop_back();
    return makeFolders(name);
}

OutputTarget::Result OutputTarget::open(const QString &folder, const QString &name,
                                        const QStringList &listed)
{
    if (name.size() > LongestName)
        return fail(QCoreApplication::translate("MainWindow",
                                                "The file name is too long: at most %1 "
                                                "characters are possible here.")
                            .arg(LongestName));
    const QString full = systemFolder(folder);
    // A colon past the drive is a stream of another file, or a device.
    if (full.isEmpty() || name.contains(u':') || isDeviceName(name))
        return fail(qt_error_string(ERROR_INVALID_NAME));
    const QString path = joined(full, name);
    m_resolvedPath = FileNames::spellingOf(path);
    if (listed.contains(m_resolvedPath, FileNames::caseSensitivity()))
        return Result::Listed;

    Platform &p = *m_platform;
    p.output = FileNames::literalName(path).toStdWString();
    quint32 names = 1;
    // What is there now, asked of the name itself: no access wanted, so a
    // file locked or closed to the builder still tells what it is.
    const HANDLE existing =
            CreateFileW(p.output.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info = {};
        const bool known = GetFileInformationByHandle(existing, &info);
        const bool regular = known && GetFileType(existing) == FILE_TYPE_DISK
                && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (regular && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            p.output = finalName(existing, p.output);
        CloseHandle(existing);
        if (!regular)
            return fail(notRegularFile());
        m_exists = true;
        m_device = info.dwVolumeSerialNumber;
        m_index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        names = info.nNumberOfLinks;
        p.attributes = info.dwFileAttributes;
        // Windows opens no read-only file for writing, whoever asks.
        if (p.attributes & FILE_ATTRIBUTE_READONLY)
            return fail(qt_error_string(ERROR_ACCESS_DENIED));
    }

    OutputPlan::Facts facts;
    facts.exists = m_exists;
    facts.manyNames = names > 1;
    QString refusal;
    if (p.openTemporary(QString::fromStdWString(p.output))) {
        p.markForDeletion(true);
    } else if (GetLastError() == ERROR_ACCESS_DENIED) {
        // Only a folder that refuses a new file makes writing in place the
        // way left; any other failure (no room for a name) fails the build.
        facts.folderTakesNewFile = false;
        refusal = lastError();
    } else {
        return fail(lastError());
    }
    if (OutputPlan::needsInPlace(facts)) {
        // Every listed path is compared with it before it is written.
        if (FileIdentity::listed(QString::fromStdWString(p.output).replace(u'\\', u'/'), listed)) {
            p.discard();
            return Result::Listed;
        }
        // Only asked whether it can be written, and let go at once: nothing
        // is copied or changed before every input is read.
        const HANDLE h = CreateFileW(p.output.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        facts.writableInPlace = h != INVALID_HANDLE_VALUE;
        if (h == INVALID_HANDLE_VALUE)
            refusal = lastError();
        else
            CloseHandle(h);
    }
    const OutputPlan::Plan plan = OutputPlan::decide(facts);
    if (plan.way == OutputPlan::Way::Refuse) {
        p.discard();
        return fail(plan.reason == OutputPlan::Reason::NotCarried ? notCarried() : refusal);
    }
    m_inPlace = plan.way == OutputPlan::Way::InPlace;
    QString why;
    if (m_inPlace && !p.file.isOpen() && !p.openScratch(&why))
        return fail(why);
    return Result::Opened;
}

QString OutputTarget::earlierCopyPath() const
{
    return m_platform->earlier.isKept() ? m_platform->earlier.path() : QString();
}

QFileDevice *OutputTarget::device() const
{
    return &m_platform->file;
}

bool OutputTarget::commit()
{
    Platform &p = *m_platform;
    // The bytes are on the disk before the earlier ones are let go.
    if (!FlushFileBuffers(p.handle())) {
        m_error = lastError();
        cancel();
        return false;
    }
    if (m_inPlace) {
        QString why;
        const bool done = p.copyIn(m_device, m_index, &why);
        if (!done) {
            m_error = why;
            if (!earlierOutputKept())
                m_error += u'\n' + earlierOutputNote();
        }
        cancel();
        return done;
    }
    if (p.deletedIfStopped) {
        p.markForDeletion(false);
        if (p.deletedIfStopped) {
            m_error = lastError();
            cancel();
            return false;
        }
    }
    // Never a file open to more people than the output was: where its
    // access list does not go over, the output stays as it was.
    if (m_exists && !KeptAttributes::giveAccessTo(p.handle(), p.output)) {
        m_error = notCarried();
        cancel();
        return false;
    }
    if (!MoveFileExW(p.temporary.c_str(), p.output.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        m_error = lastError();
        cancel();
        return false;
    }
    p.temporary.clear();
    p.file.close();
    if (p.attributes != INVALID_FILE_ATTRIBUTES)
        KeptAttributes::showAgain(p.output, p.attributes);
    return true;
}

bool OutputTarget::earlierOutputKept() const
{
    return !m_platform->earlierLost;
}

void OutputTarget::cancel()
{
    m_platform->discard();
}
