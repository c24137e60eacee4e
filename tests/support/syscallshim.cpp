// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "syscallshim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace {

struct State
{
    std::mutex mutex;
    QByteArray leaf;
    std::function<void()> afterLook;
    std::function<void()> afterCopy;
    QByteArray copyLeaf;
    std::function<void(int)> afterCreate;
    std::function<void()> beforeRename;
    QByteArray failingLeaf;
    int failure = 0;
    std::atomic<bool> watching { false };
    std::atomic<int> pipes { 0 };
    std::atomic<int> devices { 0 };
    bool recording = false;
    QList<QByteArray> names;
};

State &state()
{
    // Built on first use, because a replaced function may be called before this file's own statics
    // would have been set up.
    static State s;
    return s;
}

template<typename F>
F real(const char *name)
{
    // RTLD_NEXT finds the definition after this one, normally the C library's; a plain call by
    // name would come back here without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool hasLeaf(const char *path, const QByteArray &leaf)
{
    // Only the last part counts: /tmp/x/a.txt matches a.txt in whatever folder it lies, and a path
    // without a slash is compared whole.
    const char *slash = std::strrchr(path, '/');
    return leaf == QByteArrayView(slash ? slash + 1 : path);
}

// Where a descriptor leads, as /proc tells.
QByteArray linkOf(int fd)
{
    char target[4096] = {};
    QByteArray name("/proc/self/fd/");
    name += QByteArray::number(fd);
    const ssize_t n = ::readlink(name.constData(), target, sizeof target - 1);
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

void looked(const char *path)
{
    State &s = state();
    if (!s.watching || !path)
        return;
    std::function<void()> action;
    {
        const std::lock_guard lock(s.mutex);
        if (!s.afterLook || !hasLeaf(path, s.leaf))
            return;
        // Taken out under the lock, so it runs once even if two threads look together, but called
        // after the lock is released: the action may open files or set hooks itself, which would
        // otherwise deadlock.
        action = std::exchange(s.afterLook, {});
    }
    // The caller must find the errno of its own call, not one left by the action.
    const int saved = errno;
    action();
    errno = saved;
}

void opened(int fd, int flags)
{
    if (fd < 0 || !state().watching || (flags & O_PATH) || (flags & O_ACCMODE) == O_WRONLY)
        return;
    struct stat st = {};
    const int saved = errno;
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        ++state().pipes;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        ++state().devices;
    errno = saved;
}

void recorded(const char *path)
{
    State &s = state();
    if (!s.watching || !path)
        return;
    const std::lock_guard lock(s.mutex);
    if (s.recording)
        s.names.append(QByteArray(path));
}

void created(int fd, int flags)
{
    State &s = state();
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain test for
    // nonzero would take the opening of a folder for a creation. O_CREAT counts even if the file
    // was there before.
    if (fd < 0 || !s.watching || !((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE))
        return;
    std::function<void(int)> action;
    {
        const std::lock_guard lock(s.mutex);
        action = std::exchange(s.afterCreate, {});
    }
    if (action) {
        const int saved = errno;
        action(fd);
        errno = saved;
    }
}

// The error an open of path is to fail with, or 0.
int injected(const char *path)
{
    State &s = state();
    if (!s.watching || !path)
        return 0;
    const std::lock_guard lock(s.mutex);
    // Unlike the actions, the failure is not used up: each matching open fails until it is changed
    // or reset.
    return s.failure != 0 && hasLeaf(path, s.failingLeaf) ? s.failure : 0;
}

int modeOf(int flags, va_list args)
{
    // The caller passes a mode only with these flags; reading the argument without them is
    // undefined. mode_t arrives as int where it is promoted.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

} // namespace

void SyscallShim::afterFirstLook(const QByteArray &leaf, std::function<void()> action)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.leaf = leaf;
    s.afterLook = std::move(action);
    s.watching = true;
}

void SyscallShim::afterKernelCopy(std::function<void()> action, const QByteArray &leaf)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.afterCopy = std::move(action);
    s.copyLeaf = leaf;
    s.watching = true;
}

void SyscallShim::afterCreate(std::function<void(int fd)> action)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.afterCreate = std::move(action);
    s.watching = true;
}

void SyscallShim::beforeRename(std::function<void()> action)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.beforeRename = std::move(action);
    s.watching = true;
}

void SyscallShim::failOpens(const QByteArray &leaf, int error)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.failingLeaf = leaf;
    s.failure = error;
    s.watching = true;
}

// Counts since the last reset(), and only while watching, so a hook or failure must be set first.
int SyscallShim::pipesOpened()
{
    return state().pipes;
}

int SyscallShim::devicesOpened()
{
    return state().devices;
}

void SyscallShim::recordOpens()
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.recording = true;
    s.names.clear();
    s.watching = true;
}

QList<QByteArray> SyscallShim::openedNames()
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    return s.names;
}

void SyscallShim::reset()
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.watching = false;
    s.afterLook = {};
    s.afterCopy = {};
    s.copyLeaf.clear();
    s.afterCreate = {};
    s.beforeRename = {};
    s.failingLeaf.clear();
    s.failure = 0;
    s.pipes = 0;
    s.devices = 0;
    s.recording = false;
    s.names.clear();
}

// NOLINTBEGIN: these replace the C library's own functions, by their names
extern "C" {

int stat(const char *path, struct stat *buf)
{
    static const auto next = real<int (*)(const char *, struct stat *)>("stat");
    const int result = next(path, buf);
    // Runs after the real call, so the caller gets the state from before the action's change. A
    // failed look counts too.
    looked(path);
    return result;
}

int open(const char *path, int flags, ...)
{
    static const auto next = real<int (*)(const char *, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    if (const int error = injected(path)) {
        errno = error;
        return -1;
    }
    recorded(path);
    const int fd = next(path, flags, mode);
    opened(fd, flags);
    created(fd, flags);
    looked(path);
    return fd;
}

int openat(int folder, const char *path, int flags, ...)
{
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    if (const int error = injected(path)) {
        errno = error;
        return -1;
    }
    recorded(path);
    const int fd = next(folder, path, flags, mode);
    opened(fd, flags);
    created(fd, flags);
    looked(path);
    return fd;
}

ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t length,
                        unsigned int flags)
{
    static const auto next =
            real<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>(
                    "copy_file_range");
    const ssize_t copied = next(in, inOffset, out, outOffset, length, flags);
    State &s = state();
    if (copied > 0 && s.watching) {
        std::function<void()> action;
        {
            const std::lock_guard lock(s.mutex);
            if (s.copyLeaf.isEmpty() || hasLeaf(linkOf(out).constData(), s.copyLeaf))
                action = std::exchange(s.afterCopy, {});
        }
        if (action) {
            const int saved = errno;
            action();
            errno = saved;
        }
    }
    return copied;
}

int renameat(int oldFolder, const char *oldPath, int newFolder, const char *newPath)
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    State &s = state();
    // The action comes before the real rename, which then meets whatever it changed. errno needs
    // no saving here, as the real call still follows.
    if (s.watching) {
        std::function<void()> action;
        {
            const std::lock_guard lock(s.mutex);
            action = std::exchange(s.beforeRename, {});
        }
        if (action)
            action();
    }
    return next(oldFolder, oldPath, newFolder, newPath);
}

} // extern "C"
// NOLINTEND
