// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Times single-file adds to a long list beside the same adds to an empty
// one: the list's rows lie under folders named like short names ("d~1"),
// which on Windows are the names asked of the disk for their long forms.
// An add should cost the paths added, not the rows already listed. Each
// add's time is the median of five.
// Usage: bench_add [ROWS [ADDS]]   (20000 and 100 by default)

#include "addfilestolist.h"
#include "filelistwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

constexpr int FilesPerFolder = 100;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The machine's load, where it can be read (Wine shows the host's /proc
// under Z:).
QString loadAverage()
{
    for (const QString &name : { u"/proc/loadavg"_s, u"Z:/proc/loadavg"_s }) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromLatin1(file.readLine().trimmed());
    }
    return u"unknown"_s;
}

QStringList makeFiles(const QString &root, int first, int count)
{
    QStringList paths;
    for (int i = first; i < first + count; ++i) {
        const QString folder = root + u"/d~%1"_s.arg(i / FilesPerFolder);
        if (i % FilesPerFolder == 0 || i == first)
            QDir().mkpath(folder);
        const QString path = folder + u"/f%1.txt"_s.arg(i);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x\n");
        paths.append(path);
    }
    return paths;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 20000;
    const int adds = args.size() > 2 ? args.at(2).toInt() : 100;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    out << "load average before: " << loadAverage() << Qt::endl;
    const QStringList listed = makeFiles(dir.path(), 0, rows);
    const QStringList added = makeFiles(dir.path(), rows, adds);

    FileListWidget full;
    const double first = secondsOf([&] { addFilesToList(&full, listed); });
    QList<double> toFull;
    QList<double> toEmpty;
    QList<double> ratios;
    // Each add is timed five times, alternating with its twin, and counts
    // with its median: a single add takes milliseconds, and one late
    // scheduling of the process would otherwise stand for the add.
    constexpr int Repeats = 5;
    for (const QString &path : added) {
        QList<double> e;
        QList<double> f;
        for (int i = 0; i < Repeats; ++i) {
            FileListWidget empty;
            e.append(secondsOf([&] { addFilesToList(&empty, { path }); }));
            f.append(secondsOf([&] { addFilesToList(&full, { path }); }));
            if (i + 1 < Repeats)
                delete full.takeItem(full.count() - 1);
        }
        toEmpty.append(median(e));
        toFull.append(median(f));
        ratios.append(toFull.last() / std::max(toEmpty.last(), 1e-9));
    }
    const auto ms = [](double s) { return QString::number(s * 1000, 'f', 3); };
    out << rows << " rows under folders named d~N, then " << adds << " single-file adds\n"
        << "  first add of " << rows << " paths: " << ms(first) << " ms\n"
        << "  one file to the long list:  median " << ms(median(toFull)) << " ms, slowest "
        << ms(*std::max_element(toFull.cbegin(), toFull.cend())) << " ms\n"
        << "  one file to an empty list:  median " << ms(median(toEmpty)) << " ms, slowest "
        << ms(*std::max_element(toEmpty.cbegin(), toEmpty.cend())) << " ms\n"
        << "  long list / empty list, per add: median " << QString::number(median(ratios), 'f', 2)
        << ", largest "
        << QString::number(*std::max_element(ratios.cbegin(), ratios.cend()), 'f', 2)
        << "\n  rows at the end: " << full.count() << Qt::endl;
    out << "load average after: " << loadAverage() << Qt::endl;
    return full.count() == rows + adds ? 0 : 1;
}
