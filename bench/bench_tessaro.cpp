// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Measures Tessaro's build and list operations against the least work that
// does the same job, and prints one table. Run it with tools/bench.sh or
// build/bench/bench_tessaro --help.

#include "addfilestolist.h"
#include "filelistwidget.h"
#include "mainwindow.h"
#include "testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Written to only by printTable, where Qt::endl flushes the stream after each row.
QTextStream out(stdout);

// What one timed run yields. A run that failed has seconds at -1, and measureCat leaves peakKiB at
// -1 because the memory of child processes is not measured.
struct Sample
{
    double seconds = 0;
    double cpu = 0; // user + system
    qint64 peakKiB = -1; // resident peak above the level before the run
};

// Takes its own copy because sorting reorders the values. An even count averages the middle two:
// 1, 2, 4, 9 gives (2 + 4) / 2 = 3. An empty list, as when the reference runs are skipped, gives
// 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The counters run from the start of the process, so callers subtract an earlier reading.
// RUSAGE_CHILDREN includes a child only once it has ended and been waited for. Microseconds are
// summed before the division: 1.6 s user and 2.7 s system become 3 + 1.3 = 4.3.
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Measures work done inside this process. The peak is reset before the resident level is read, so
// that VmHWM afterwards belongs to this run and not to a larger earlier one.
template<typename F>
Sample measureSelf(F &&run)
{
    TestHelpers::resetPeakMemory();
    const qint64 before = TestHelpers::statusKiB("VmRSS:");
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    run();
    Sample s;
    // The clock is read first, so the CPU and memory readings below do not count as part of the
    // run.
    s.seconds = double(timer.nsecsElapsed()) / 1e9;
    s.cpu = cpuSeconds(RUSAGE_SELF) - cpu;
    s.peakKiB = TestHelpers::statusKiB("VmHWM:") - before;
    return s;
}

// Blocks without a time limit. True only if the program started, was not ended by a crash and
// returned 0.
bool runTool(const QString &program, const QStringList &args, const QString &stdoutFile = {})
{
    QProcess process;
    // The child writes straight into the file, so its output does not pass through a pipe and this
    // process, which would add to the time measured.
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}

enum class CatMode {
    Plain, // `cat` into the output
    Safe, // into a temporary file beside it, `sync` of that file, `mv` over the output
    Synced, // into the output itself and `sync` of it: an output written in place
};

// The guarantees a build gives, at the least cost of the shell's tools.
Sample measureCat(const QStringList &files, const QString &output, CatMode mode)
{
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    const QString target = mode == CatMode::Safe ? output + u".cat-tmp"_s : output;
    bool ok = runTool(u"cat"_s, QStringList { u"--"_s } + files, target);
    if (mode != CatMode::Plain)
        ok = ok && runTool(u"sync"_s, { target });
    if (mode == CatMode::Safe)
        ok = ok && runTool(u"mv"_s, { u"-f"_s, target, output });
    Sample s;
    s.seconds = double(timer.nsecsElapsed()) / 1e9;
    s.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    if (!ok)
        s.seconds = -1;
    return s;
}

// One line of the table. Rows are filled by position in braces, so the order of the fields must
// match those lists. A field left at -1 is printed as "-".
struct Row
{
    QString scenario;
    double tessaro = 0;
    double reference = 0;
    double floor = -1; // plain cat, where it applies
    double cpuTessaro = -1;
    double cpuReference = -1;
    qint64 peakKiB = -1;
};

// The field width stays in force until it is changed. It goes back to 0 before the last column so
// that neither that figure nor the line end is padded.
void printTable(const QList<Row> &rows)
{
    out << Qt::left << qSetFieldWidth(44) << u"scenario"_s << qSetFieldWidth(11) << u"tessaro s"_s
        << u"ref s"_s << u"ratio"_s << u"cat s"_s << u"vs cat"_s << u"cpu t/ref"_s
        << qSetFieldWidth(0) << u"peak MiB"_s << Qt::endl;
    for (const Row &r : rows) {
        const auto num = [](double v, int prec = 3) {
            return v < 0 ? u"-"_s : QString::number(v, 'f', prec);
        };
        // A ratio is formed only over a positive divisor: 3 s against 2 s prints 1.50, while a
        // reference of 0 or -1 prints "-". The peak is turned from KiB into MiB, so 2048 prints as
        // 2.0.
        out << qSetFieldWidth(44) << r.scenario << qSetFieldWidth(11) << num(r.tessaro)
            << num(r.reference) << num(r.reference > 0 ? r.tessaro / r.reference : -1, 2)
            << num(r.floor) << num(r.floor > 0 ? r.tessaro / r.floor : -1, 2)
            << (r.cpuTessaro < 0 ? u"-"_s : num(r.cpuTessaro, 2) + u"/"_s + num(r.cpuReference, 2))
            << qSetFieldWidth(0)
            << (r.peakKiB < 0 ? u"-"_s : QString::number(double(r.peakKiB) / 1024, 'f', 1))
            << Qt::endl;
    }
}

class Bench
{
public:
    Bench(const QString &root, int runs, bool withReference)
        : m_root(root)
        , m_runs(runs)
        , m_withReference(withReference)
    { }

    // inPlace: the output has a second name, so it is written in place.
    Row build(const QString &name, const QStringList &files, bool headers, bool group,
              bool inPlace = false);
    QList<Row> addFiles(int count);
    Row idleMemory();

private:
    QString m_root;
    int m_runs;
    bool m_withReference;
    // Median seconds of the first addFilesToList, kept by addFiles as the reference for its JSON
    // rows.
    double m_addFirst = 0;
};

Row Bench::build(const QString &name, const QStringList &files, bool headers, bool group,
                 bool inPlace)
{
    MainWindow window;
    auto *list = window.findChild<FileListWidget *>(u"fileList"_s);
    addFilesToList(list, files);
    window.findChild<QLineEdit *>(u"outDirEdit"_s)->setText(m_root + u"/out"_s);
    window.findChild<QCheckBox *>(u"includeHeaderCheck"_s)->setChecked(headers);
    window.findChild<QCheckBox *>(u"groupByFolderCheck"_s)->setChecked(group);
    window.show();
    QCoreApplication::processEvents();
    const QString output = m_root + u"/out/output.txt"_s;
    const QString catOutput = m_root + u"/out/cat.txt"_s;
    if (inPlace) {
        TestHelpers::writeFile(output, "earlier\n");
        if (::link(QFile::encodeName(output).constData(),
                   QFile::encodeName(output + u".second-name"_s).constData())
            != 0)
            qWarning("the output has no second name: it is replaced, not written in place");
    }

    QList<double> tessaro, reference, floor, cpuT, cpuR;
    qint64 peak = 0;
    const auto runTessaro = [&] {
        // Each timed run starts with nothing left to write back from the
        // runs before it, which would otherwise slow whichever comes next.
        ::sync();
        ModalAnswerer answerer;
        answerer.setInterval(1);
        std::chrono::steady_clock::time_point start;
        Sample s = measureSelf([&] {
            start = std::chrono::steady_clock::now();
            TestHelpers::invoke(&window, "onBuild");
        });
        // Until the "Done" box appeared, not until it was answered.
        if (!answerer.seen().isEmpty() && answerer.seen().first().title == u"Done"_s)
            s.seconds = std::chrono::duration<double>(answerer.seen().first().at - start).count();
        else
            s.seconds = -1;
        tessaro.append(s.seconds);
        cpuT.append(s.cpu);
        peak = std::max(peak, s.peakKiB);
    };
    const auto runReference = [&] {
        ::sync();
        const Sample r = measureCat(files, catOutput, inPlace ? CatMode::Synced : CatMode::Safe);
        reference.append(r.seconds);
        cpuR.append(r.cpu);
        ::sync();
        floor.append(measureCat(files, catOutput, CatMode::Plain).seconds);
    };
    // Tessaro and the reference take turns at going first.
    for (int run = 0; run < m_runs; ++run) {
        if (run % 2 == 1 && m_withReference)
            runReference();
        runTessaro();
        if (run % 2 == 0 && m_withReference)
            runReference();
    }
    QFile::remove(catOutput);
    QFile::remove(output);
    QFile::remove(output + u".second-name"_s);
    return { name, median(tessaro), median(reference), median(floor), median(cpuT), median(cpuR),
             peak };
}

// Creates count files of one byte, then in each run times a first add, a repeated add and a JSON
// import of the same paths.
QList<Row> Bench::addFiles(int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A thousand files share a folder: 12345 becomes many/12/12345.txt. The arg() calls apply
        // to the literal alone, so a "%1" in the root folder's name is left as it is.
        const QString name = m_root + u"/many/%1/%2.txt"_s.arg(i / 1000).arg(i);
        if (i % 1000 == 0)
            QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        paths.append(name);
    }

    QList<double> first, again, reference, json, jsonWhole;
    // The reference for both plain adds: a new QFileInfo per path, so no cached answer from an
    // earlier run is reused. A shortfall in the count is reported.
    const auto check = [&] {
        int files = 0;
        for (const QString &p : std::as_const(paths)) {
            files += QFileInfo(p).isFile(); // one stat: false where nothing exists
        }
        if (files != count)
            qWarning("only %d of %d files found", files, count);
    };
    for (int run = 0; run < m_runs; ++run) {
        // A new window gives the first add an empty list. The second add must follow on the same
        // list, where it meets the paths already added.
        MainWindow window;
        window.show();
        auto *list = window.findChild<FileListWidget *>(u"fileList"_s);
        // The reference takes turns at going first, as in the builds.
        if (run % 2 == 1)
            reference.append(measureSelf(check).seconds);
        first.append(measureSelf([&] { addFilesToList(list, paths); }).seconds);
        again.append(measureSelf([&] { addFilesToList(list, paths); }).seconds);
        if (run % 2 == 0)
            reference.append(measureSelf(check).seconds);

        MainWindow jsonWindow;
        jsonWindow.show();
        // Built before either clock starts, so producing the JSON text is not timed.
        const QString document =
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson());
        // From pressing OK, the text already pasted into the dialog, until
        // the rows are in; and the whole command, the paste included.
        std::chrono::steady_clock::time_point ok;
        ModalAnswerer answerer;
        answerer.setInterval(1);
        // Called while onAddFromJson waits in its dialog. The time is taken between setting the
        // text and accepting, which separates pasting from importing.
        answerer.queue([&](QWidget *modal) {
            auto *input = qobject_cast<QInputDialog *>(modal);
            input->setTextValue(document);
            ok = std::chrono::steady_clock::now();
            input->accept();
        });
        const auto start = std::chrono::steady_clock::now();
        TestHelpers::invoke(&jsonWindow, "onAddFromJson");
        const auto end = std::chrono::steady_clock::now();
        // With the command starting at 0 s, OK at 0.3 s and the end at 1.0 s, json receives 0.7
        // and jsonWhole 1.0.
        json.append(std::chrono::duration<double>(end - ok).count());
        jsonWhole.append(std::chrono::duration<double>(end - start).count());
        if (jsonWindow.findChild<FileListWidget *>(u"fileList"_s)->count() != count)
            qWarning("the JSON import did not add every path");
    }
    // Set before the rows below are made, since the JSON rows compare themselves with it: a ratio
    // of 1.50 means the import took half as long again as adding the paths directly.
    m_addFirst = median(first);
    return {
        { u"4. addFilesToList %1 paths, empty list"_s.arg(count), median(first),
          median(reference) },
        { u"4. addFilesToList again, all listed"_s, median(again), median(reference) },
        { u"5. Add from JSON, %1 paths, from OK"_s.arg(count), median(json), m_addFirst },
        { u"5. the same with pasting into the dialog"_s, median(jsonWhole), m_addFirst },
    };
}

} // namespace

int main(int argc, char *argv[])
{
    TestHelpers::prepareHeadless();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times Tessaro's build and list operations against cat "
                                     u"and the least work the same job needs."_s);
    parser.addHelpOption();
    const QCommandLineOption runsOption(u"runs"_s, u"Runs per figure (median)."_s, u"n"_s, u"6"_s);
    const QCommandLineOption bigOption(u"big-mib"_s, u"Size of the one big file."_s, u"MiB"_s,
                                       u"1024"_s);
    const QCommandLineOption smallOption(u"small-files"_s, u"Number of small files."_s, u"n"_s,
                                         u"10000"_s);
    const QCommandLineOption smallSizeOption(u"small-kib"_s, u"Size of each small file."_s,
                                             u"KiB"_s, u"1"_s);
    const QCommandLineOption treeOption(u"tree"_s, u"Folder copied as the mixed tree."_s,
                                        u"folder"_s, u"/usr/include"_s);
    const QCommandLineOption pathsOption(u"paths"_s, u"Paths for the list scenarios."_s, u"n"_s,
                                         u"100000"_s);
    const QCommandLineOption onlyOption(
            u"only"_s,
            u"Scenarios to run, e.g. 1,2,4 (7, an output written in place, only when asked)."_s,
            u"list"_s, u"1,2,3,4,5,6"_s);
    const QCommandLineOption dirOption(u"dir"_s,
                                       u"Where to make the data (a temporary "
                                       u"folder inside it)."_s,
                                       u"folder"_s, QDir::tempPath());
    const QCommandLineOption tessaroOnlyOption(u"tessaro-only"_s,
                                               u"Skip the reference runs (for profiling)."_s);
    parser.addOptions({ runsOption, bigOption, smallOption, smallSizeOption, treeOption,
                        pathsOption, onlyOption, dirOption, tessaroOnlyOption });
    parser.process(app);

    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QStringList only = parser.value(onlyOption).split(u',');
    QTemporaryDir dir(parser.value(dirOption) + u"/tessaro-bench-XXXXXX"_s);
    if (!dir.isValid()) {
        qCritical("cannot make a temporary folder");
        return 1;
    }
    QDir().mkpath(dir.filePath(u"out"_s));
    Bench bench(dir.path(), runs, !parser.isSet(tessaroOnlyOption));
    QList<Row> rows;

    if (only.contains(u"1"_s) || only.contains(u"6"_s)) {
        const qint64 mib = parser.value(bigOption).toLongLong();
        const QString big = dir.filePath(u"big.bin"_s);
        QFile file(big);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(big));
            return 1;
        }
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 i = 0; i < mib; ++i) {
            for (qsizetype j = 0; j < block.size(); j += 64)
                block[j] = char(i + j);
            file.write(block);
        }
        file.close();
        Row row = bench.build(u"1. one file of %1 MiB"_s.arg(mib), { big }, false, false);
        rows.append(row);
        if (only.contains(u"6"_s)) {
            Row memory { u"6. peak memory of that build above idle"_s, -1, -1 };
            memory.peakKiB = row.peakKiB;
            rows.append(memory);
        }
        QFile::remove(big);
    }
    if (only.contains(u"2"_s)) {
        const int count = parser.value(smallOption).toInt();
        const QByteArray bytes(parser.value(smallSizeOption).toInt() * 1024 - 1, 's');
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString name = dir.filePath(u"small/%1/%2.txt"_s.arg(i / 500).arg(i));
            if (i % 500 == 0)
                QDir().mkpath(QFileInfo(name).absolutePath());
            if (!TestHelpers::writeFile(name, bytes + '\n')) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
            files.append(name);
        }
        rows.append(bench.build(u"2. %1 files of %2 KiB, headers on"_s.arg(count).arg(
                                        parser.value(smallSizeOption)),
                                files, true, false));
    }
    if (only.contains(u"3"_s)) {
        const QString source = parser.value(treeOption);
        const QString copy = dir.filePath(u"tree"_s);
        runTool(u"cp"_s, { u"-r"_s, source, copy });
        QStringList files;
        QDirIterator it(copy, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // The reference joins them in the order the build writes them.
        std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
            const QFileInfo ia(a), ib(b);
            const int c =
                    QString::compare(ia.absolutePath(), ib.absolutePath(), Qt::CaseInsensitive);
            return c != 0 ? c < 0
                          : QString::compare(ia.fileName(), ib.fileName(), Qt::CaseInsensitive) < 0;
        });
        rows.append(bench.build(u"3. mixed tree, %1 files, grouped"_s.arg(files.size()), files,
                                false, true));
    }
    if (only.contains(u"7"_s)) {
        // Written in place, against `cat` into the output and `sync`.
        QStringList files;
        const QByteArray block(1024 * 1024, 'p');
        for (int i = 0; i < 10; ++i) {
            const QString name = dir.filePath(u"inplace/%1.bin"_s.arg(i));
            QDir().mkpath(QFileInfo(name).absolutePath());
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            for (int mib = 0; mib < 100; ++mib)
                file.write(block);
            files.append(name);
        }
        rows.append(bench.build(u"7. in place, 10 files of 100 MiB"_s, files, false, false, true));
        for (const QString &name : std::as_const(files))
            QFile::remove(name);
    }
    if (only.contains(u"4"_s) || only.contains(u"5"_s))
        rows.append(bench.addFiles(parser.value(pathsOption).toInt()));

    printTable(rows);
    return 0;
}
