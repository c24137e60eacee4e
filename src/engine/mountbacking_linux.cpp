// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The mount table on Linux.
#include "mountbacking.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The table writes a space, a tab, a line break and a backslash as octal
// escapes.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray plain;
    plain.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                plain += char(code);
                i += 3;
                continue;
            }
        }
        plain += field.at(i);
    }
    return plain;
}

QByteArray option(const QByteArray &options, const QByteArray &name)
{
    for (const QByteArray &item : options.split(',')) {
        if (item.startsWith(QByteArray(name + '=')))
            return item.mid(name.size() + 1);
    }
    return {};
}

bool isFolder(const QByteArray &path)
{
    struct stat st = {};
    return path.startsWith('/') && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An overlay's upper folder, then its lower ones; a mirroring FUSE file
// system's source folder.
QList<QByteArray> layersOf(const QByteArray &type, const QByteArray &source,
                           const QByteArray &options)
{
    QList<QByteArray> layers;
    if (type == "overlay") {
        const QByteArray upper = unescaped(option(options, "upperdir"));
        if (!upper.isEmpty())
            layers.append(upper);
        for (const QByteArray &lower : option(options, "lowerdir").split(':')) {
            if (!lower.isEmpty())
                layers.append(unescaped(lower));
        }
    } else if (type.startsWith("fuse")) {
        const QByteArray folder = unescaped(source);
        if (isFolder(folder))
            layers.append(folder);
    }
    return layers;
}

} // namespace

MountBacking::MountBacking()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 5 || dash + 2 >= fields.size())
            continue;
        const QByteArray &type = fields.at(dash + 1);
        if (type != "overlay" && !type.startsWith("fuse"))
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        const QList<QByteArray> layers =
                layersOf(type, fields.value(dash + 2), fields.value(dash + 3));
        const dev_t device = makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt());
        m_mounts.insert(device, { unescaped(fields.at(3)), unescaped(fields.at(4)), layers });
    }
}

QByteArray MountBacking::backing(dev_t device, const QByteArray &realPath) const
{
    for (auto it = m_mounts.constFind(device); it != m_mounts.cend() && it.key() == device; ++it) {
        const Mount &mount = it.value();
        const QByteArray at = mount.at == "/" ? QByteArray() : mount.at;
        if (!realPath.startsWith(QByteArray(at + '/')) && realPath != at)
            continue;
        const QByteArray root = mount.root == "/" ? QByteArray() : mount.root;
        const QByteArray inside = root + realPath.mid(at.size());
        for (const QByteArray &layer : mount.layers) {
            QByteArray candidate = layer + inside;
            struct stat st = {};
            if (::lstat(candidate.constData(), &st) == 0)
                return candidate;
        }
    }
    return {};
}
