// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The user's own folder on Windows: %LOCALAPPDATA%\Tessaro.
#include "privatefolder.h"

#include "builderonly_win.h"
#include "filenames.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString PrivateFolder::path()
{
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty()) {
        const QString profile = qEnvironmentVariable("USERPROFILE");
        if (profile.isEmpty())
            return {};
        local = profile + u"\\AppData\\Local"_s;
    }
    return QDir::toNativeSeparators(local) + u"\\Tessaro"_s;
}

QString PrivateFolder::make(QString *why)
{
    const QString plain = path();
    const QString full = plain.isEmpty() ? QString() : FileNames::fullPathName(plain);
    if (full.isEmpty()) {
        *why = qt_error_string(ERROR_PATH_NOT_FOUND);
        return {};
    }
    const QString literal = FileNames::literalName(full);
    const std::wstring name = literal.toStdWString();
    BuilderOnly access;
    if (!CreateDirectoryW(name.c_str(), access.attributes())
        && GetLastError() != ERROR_ALREADY_EXISTS) {
        *why = qt_error_string(int(GetLastError()));
        return {};
    }
    // Made by hand, or by an earlier version, with a wider list: it is the
    // user's own folder, so its list is made the user's alone.
    const HANDLE folder = CreateFileW(name.c_str(), READ_CONTROL | WRITE_DAC,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool own = folder != INVALID_HANDLE_VALUE && access.giveTo(folder);
    if (folder != INVALID_HANDLE_VALUE)
        CloseHandle(folder);
    if (!own) {
        *why = qt_error_string(int(GetLastError()));
        return {};
    }
    return literal;
}
