// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The earlier bytes of an output written in place, on Windows.
#include "earliercopy.h"

#include "builderonly_win.h"
#include "buildstops.h"
#include "filenames.h"
#include "privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

using namespace Qt::StringLiterals;

struct EarlierCopy::Platform
{
    QFile file;
    std::wstring name;
};

namespace {

// The longest name a folder takes.
constexpr qsizetype NameMax = 255;
// Names tried before a folder is given up: each is taken only by chance.
constexpr int MostTries = 16;

// Through a buffer on the stack: putting the earlier bytes back must not
// need memory the build may have run out of. Copying aside gives way to a
// stop: nothing has been touched yet.
bool copyAll(QFileDevice &from, QFileDevice &to, bool stoppable)
{
    if (!from.seek(0))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        if (stoppable && BuildStops::requested())
            return false;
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

bool nameTaken()
{
    return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The output's name with a tail nobody can guess, so that nobody can take
// the name first; the output's name is shortened where the whole would be
// longer than a name may be.
QString copyName(const QString &outputName, const QString &suffix)
{
    static constexpr char Letters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail = suffix;
    for (int i = 0; i < 12; ++i)
        tail += QLatin1Char(Letters[QRandomGenerator::system()->bounded(int(sizeof Letters) - 1)]);
    return u'.' + outputName.first(std::min(outputName.size(), NameMax - 1 - tail.size())) + tail;
}

// The path as the user reads it: the drive or share, backslashes, no
// "\\?\".
QString shownPath(const QString &literal)
{
    if (literal.startsWith(u"\\\\?\\UNC\\"_s, Qt::CaseInsensitive))
        return u"\\\\"_s + literal.sliced(8);
    if (literal.startsWith(u"\\\\?\\"_s))
        return literal.sliced(4);
    return QDir::toNativeSeparators(literal);
}

// The copy of output into file, in folder (with a separator at its end),
// its name and path set where it is whole.
bool keepIn(const QString &folder, const QString &outputName, QFileDevice &output,
            BuilderOnly &access, QFile &file, std::wstring &fileName, QString &path)
{
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < MostTries && h == INVALID_HANDLE_VALUE; ++tries) {
        fileName = QString(folder + copyName(outputName, u".tessaro-partial-"_s)).toStdWString();
        h = CreateFileW(fileName.c_str(),
                        GENERIC_READ | GENERIC_WRITE | WRITE_DAC | READ_CONTROL | DELETE, 0,
                        access.attributes(), CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE && !nameTaken())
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
    if (opened && copyAll(output, file, true) && flushed(file)) {
        for (int tries = 0; tries < MostTries; ++tries) {
            const std::wstring name =
                    QString(folder + copyName(outputName, u".tessaro-earlier-"_s)).toStdWString();
            if (renameOpen(h, name)) {
                fileName = name;
                path = shownPath(QString::fromStdWString(name));
                return true;
            }
            if (!nameTaken())
                break;
        }
    }
    // A copy cut short (a full disk, a stop) is no copy: the next folder.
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

bool EarlierCopy::isKept() const
{
    return m_platform->file.isOpen();
}

// The copy is made under a name that says it is not whole yet and takes
// its own name only once every byte is on the disk, so a copy under that
// name is always whole, and a build killed while copying leaves no copy to
// mistake for the earlier output. Beside the output, else in the user's
// own folder; never in the temporary folder.
bool EarlierCopy::keep(QFileDevice &output, const QString &outputPath)
{
    Platform &p = *m_platform;
    const QString literal = FileNames::literalName(QString(outputPath).replace(u'/', u'\\'));
    const qsizetype slash = literal.lastIndexOf(u'\\');
    const QString outputName = literal.sliced(slash + 1);
    BuilderOnly access;
    m_error = qt_error_string(ERROR_ACCESS_DENIED);
    if (!access.attributes())
        return false;
    QString why;
    for (const bool beside : { true, false }) {
        QString folder = beside ? literal.first(slash) : PrivateFolder::make(&why);
        if (folder.isEmpty())
            continue;
        if (!folder.endsWith(u'\\'))
            folder += u'\\';
        if (keepIn(folder, outputName, output, access, p.file, p.name, m_path))
            return true;
        if (BuildStops::requested())
            break;
        why = qt_error_string(int(GetLastError()));
    }
    m_error = BuildStops::requested()
            ? BuildStops::stopped()
            : QCoreApplication::translate("MainWindow",
                                          "The earlier output could not be copied aside before "
                                          "it is written over (%1), so it was left as it was.")
                      .arg(why);
    return false;
}

bool EarlierCopy::putBack(QFileDevice &output)
{
    QFile &copy = m_platform->file;
    return copy.isOpen() && output.seek(0) && output.resize(0) && copyAll(copy, output, false)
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
