// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The user's own state folder on Linux.
#include "privatefolder.h"

#include "outputplace.h"
#include "unixcalls_p.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// As the XDG base folders say: an absolute $XDG_STATE_HOME, else
// ~/.local/state.
QByteArray stateHome()
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        return state;
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        const struct passwd *user = ::getpwuid(::geteuid());
        home = user && user->pw_dir ? QByteArray(user->pw_dir) : QByteArray();
    }
    return home.isEmpty() ? QByteArray() : home + "/.local/state";
}

QString notPrivate(const QString &path)
{
    return QCoreApplication::translate("MainWindow",
                                       "%1 is not a folder of this user's own, so nothing is "
                                       "kept there.")
            .arg(path);
}

} // namespace

QString PrivateFolder::path()
{
    const QByteArray home = stateHome();
    return home.isEmpty() ? QString() : QFile::decodeName(home + "/tessaro");
}

int PrivateFolder::open(QString *why)
{
    const QByteArray home = stateHome();
    if (home.isEmpty()) {
        *why = qt_error_string(ENOENT);
        return -1;
    }
    OutputPlace place;
    place.onlyOwnLinks();
    if (!OutputPlace::makeFolder(home) || !place.find(home, "tessaro")) {
        *why = place.refusal().isEmpty() ? qt_error_string(errno) : place.refusal();
        return -1;
    }
    if (!place.exists() && ::mkdirat(place.folder(), "tessaro", 0700) != 0 && errno != EEXIST) {
        *why = qt_error_string(errno);
        return -1;
    }
    int folder = UnixCalls::openRetrying(place.folder(), "tessaro",
                                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    const auto user = uid_t(::setfsuid(uid_t(-1)));
    if (folder < 0 || ::fstat(folder, &st) != 0) {
        *why = qt_error_string(errno);
        UnixCalls::closeAndForget(folder);
        return -1;
    }
    // Made by an earlier version, or by hand, with more open.
    if (st.st_uid != user || ((st.st_mode & 077) != 0 && ::fchmodat(folder, ".", 0700, 0) != 0)) {
        *why = notPrivate(path());
        ::close(folder);
        return -1;
    }
    return folder;
}
