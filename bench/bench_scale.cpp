// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Times every list and build command on many small files with the window on
// screen, each until the event loop is idle again, beside the least work the
// same job needs measured in the same run; or, with --soak, runs builds in a
// row that alternate good ones with each failure a build knows, and prints
// the open descriptors and resident memory as it goes.

#include "addfilestolist.h"
#include "filelistwidget.h"
#include "jsonpastedialog.h"
#include "mainwindow.h"
#include "testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Field width and alignment stick to this stream from one write to the next, so each printer below
// sets the width per column and puts it back to 0 at the end of a line.
QTextStream out(stdout);

// Sorts its own copy, so the caller's samples keep their run order. An even count averages the two
// middle values: 1, 2, 4, 9 gives 3. An empty list gives -1, which print() shows as "-".
double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall-clock seconds around run(), nested event loops and waits for child processes included.
template<typename F>
double seconds(F &&run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Counts the events the application delivers, leaving out the ones that
// waitIdle() itself causes, so that a round with nothing counted means
// nothing was left to do.
class EventCounter : public QObject
{
public:
    // Only ever grows. waitIdle() compares two readings of it, so nothing needs to reset it.
    qint64 count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The loop and the zero timer that waitIdle() creates bring events of their own in each
        // round. Were they counted, no round would ever look quiet and waitIdle() would run to its
        // limit.
        if (event->type() != QEvent::DeferredDelete && !watched->inherits("QSingleShotTimer")
            && !watched->inherits("QEventLoop"))
            ++count;
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }
};

// Set in main() before any window exists. waitIdle() reads it without a check, so it has to point
// to the live filter by then.
EventCounter *eventCounter = nullptr;

// Returns once a whole round of the event loop, posted events and zero
// timers included, delivered nothing: layouts, repaints and any work they
// post are done.
void waitIdle()
{
    // The bound ends the wait even if something, such as a repeating timer, keeps delivering
    // events; the function then returns as if idle.
    for (int round = 0; round < 100000; ++round) {
        const qint64 before = eventCounter->count;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A short loop of its own, left through a zero timer, gives work queued by the two calls
        // above a further turn before the count is compared.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        if (eventCounter->count == before)
            return;
    }
}

// Charges a command with the layouts and repaints it sets off, not just with its own call. The
// last quiet round is part of the time as well, so even an empty command costs a little.
template<typename F>
double untilIdle(F &&run)
{
    return seconds([&] {
        run();
        waitIdle();
    });
}

// Installed on the list's viewport, since an item view paints its rows there and not on the view
// widget itself.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Small files spread over folders, made once: a marker file says a folder
// is complete, so later runs reuse it. Plain system calls, as this is the
// slow part of a first run.
QStringList makeFiles(const QString &root, int count, int perFolder)
{
    // The paths are worked out before the disk is looked at, so a reused folder yields the list
    // without being read. With 100 files to a folder, file 250 becomes d00002/f0000250.txt; the
    // zero padding keeps name order equal to number order.
    const QString base = root + u"/scale-%1"_s.arg(count);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString folder =
                base + u"/d"_s + QString::number(i / perFolder).rightJustified(5, u'0');
        paths.append(folder + u"/f"_s + QString::number(i).rightJustified(7, u'0') + u".txt"_s);
    }
    const QByteArray marker = QFile::encodeName(base + u"/complete"_s);
    if (::access(marker.constData(), F_OK) == 0)
        return paths;
    ::mkdir(QFile::encodeName(root).constData(), 0755);
    ::mkdir(QFile::encodeName(base).constData(), 0755);
    // The marker is created only after this loop, so a run that was cut short leaves none and the
    // next one writes the files again, with O_TRUNC replacing what is there.
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(paths.at(i));
        // True for the first file of each folder, so the folder exists before anything is opened
        // in it. The result of mkdir is not looked at: a folder left from before is fine, and a
        // real failure shows in the open below.
        if (i % perFolder == 0)
            ::mkdir(name.left(name.lastIndexOf('/')).constData(), 0755);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x\n", 2) != 2) {
            std::perror(name.constData());
            std::exit(1);
        }
        ::close(fd);
    }
    ::close(::open(marker.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return paths;
}

// One stat per path: the least that tells an existing regular file.
int statFloor(const QStringList &paths)
{
    int files = 0;
    for (const QString &path : paths) {
        struct stat st = {};
        // Adds 1 or 0. The && keeps st from being judged when stat failed. The caller compares the
        // sum with the number of paths.
        files += ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    }
    return files;
}

// `cat` of the files in the given order into target, as a shell's `>`
// opens it (no O_APPEND, which would turn off cat's in-kernel copy), in as
// few runs as the argument list allows; with durable, `sync` of the result
// and `mv` over the output, the guarantees a build gives.
bool runCat(const QList<QByteArray> &paths, const QString &target, const QString &output,
            bool durable)
{
    // Opened once for all the runs of cat. They inherit the same open file and so share its
    // offset, which makes each run carry on where the last one stopped without O_APPEND.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Half the system's limit, which leaves the rest for the environment. The lower bound of 128
    // KiB also covers sysconf() returning -1 for "no fixed limit".
    const qint64 argMax = std::max<long>(::sysconf(_SC_ARG_MAX), 128 * 1024) / 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The descriptor itself is closed on exec; the copy made here as standard output is the one
    // cat keeps.
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    bool ok = true;
    qsizetype start = 0;
    // With no paths no cat runs, and the target stays the empty file the open left. The first run
    // that fails ends the loop.
    while (ok && start < paths.size()) {
        // "--" ends cat's options, so a path starting with a dash is still taken as a file. The
        // casts only satisfy the signature; posix_spawnp does not change the strings.
        std::vector<char *> argv { const_cast<char *>("cat"), const_cast<char *>("--") };
        qint64 bytes = 0;
        qsizetype end = start;
        // The size is tested before a path is added, so a batch may pass the limit by one path and
        // always holds at least one, which keeps the outer loop moving. With 60-byte paths and
        // 8-byte pointers each costs 69 bytes, so a limit of 1048576 takes 15197 paths a run.
        for (; end < paths.size() && bytes < argMax; ++end) {
            bytes += paths.at(end).size() + 1 + qint64(sizeof(char *));
            // Points into the caller's byte arrays, which must stay alive and unchanged until the
            // process is spawned.
            argv.push_back(const_cast<char *>(paths.at(end).constData()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        // Good only if cat started, was waited for, ended by itself and returned 0. Waiting here
        // also keeps the runs in order, as they write to the same file.
        ok = ::posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) == 0
                && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)
                && WEXITSTATUS(status) == 0;
        start = end;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (!ok || !durable)
        return ok;
    // The sync comes before the rename, so the output's name never stands for data that has not
    // reached the disk. Without durable, output is not used and target is the result.
    return QProcess::execute(u"sync"_s, { target }) == 0
            && QProcess::execute(u"mv"_s, { u"-f"_s, target, output }) == 0;
}

// The least this process could do for the same job: each folder opened
// once, each file opened in one call and looked at by its descriptor, read
// and closed, the records gathered and written in 1 MiB blocks.
bool inProcessFloor(const QList<QByteArray> &paths, const QString &output, bool headers)
{
    const int out = ::open(QFile::encodeName(output).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    constexpr qsizetype Block = 1024 * 1024;
    QByteArray pending;
    pending.reserve(2 * Block);
    QByteArray folderName;
    int folder = -1;
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    const auto flush = [&] {
        ok = ok && ::write(out, pending.constData(), size_t(pending.size())) == pending.size();
        pending.resize(0);
    };
    for (const QByteArray &path : paths) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArrayView parent = QByteArrayView(path).first(std::max<qsizetype>(slash, 1));
        if (folder < 0 || parent != folderName) {
            if (folder >= 0)
                ::close(folder);
            folderName = parent.toByteArray();
            folder = ::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (headers)
            pending.append(path).append("\n\n");
        const int fd = ::openat(folder, path.constData() + slash + 1,
                                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st = {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            qint64 total = 0;
            char last = 0;
            for (;;) {
                const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                pending.append(buffer.data(), n);
                last = buffer[size_t(n) - 1];
                total += n;
                if (size_t(n) < buffer.size() && total == st.st_size)
                    break;
            }
            if (total == 0 || (last != '\n' && last != '\r'))
                pending.append('\n');
        }
        if (fd >= 0)
            ::close(fd);
        pending.append('\n');
        if (pending.size() >= Block)
            flush();
    }
    flush();
    if (folder >= 0)
        ::close(folder);
    ::close(out);
    return ok;
}

// Hands freed heap memory back to the system first; otherwise pages the allocator merely keeps for
// later would count as memory in use.
qint64 residentKiB()
{
    ::malloc_trim(0);
    return TestHelpers::statusKiB("VmRSS:");
}

// Reading the folder needs a descriptor too, so the figure is meant for comparing one reading with
// the next and not as an exact count.
int openDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// One line of the printed table, with its samples from all runs. Each column is reduced to its
// median on its own, so the lists need not be equally long, and an empty one prints as "-".
struct Figure
{
    // Also the key figure() searches by, so the same text in a later run adds to the same line.
    QString command;
    QList<double> tessaro;
    QList<double> floor;
    QString floorName;
    // Paint events the list's viewport got during the command, one number a run; only timed()
    // fills it.
    QList<double> paints;
};

// Collects samples over several runs and prints their medians. run() takes the memory figure
// first, in a window of its own, and then has runOnce() take one list through the commands in a
// fixed order, where each command relies on the rows and the selection the one before it left. All
// of them file their times through figure().
class ScaleBench
{
public:
    ScaleBench(const QStringList &paths, const QString &work)
        : m_paths(paths)
        , m_work(work)
    { }

    void run(int runs, const QStringList &only);
    void print() const;

private:
    Figure &figure(const QString &command, const QString &floorName = {});
    void runOnce(int run, const QStringList &only);
    void runMoves(MainWindow &window, FileListWidget *list);
    void runPaste(MainWindow &window, FileListWidget *list);
    void runTyping(MainWindow &window);
    double memoryPerRow();

    QStringList m_paths;
    QString m_work;
    QList<Figure> m_figures;
    // Bytes per row, one value a run. It stays empty unless the memory part was asked for, and
    // print() then leaves its line out.
    QList<double> m_memory;
    double m_pathBytes = 0;
};

// Finds the line by its command text or adds it at the end, so the table keeps the order in which
// commands first ran. floorName counts only when the line is created; a later call may leave it
// out.
Figure &ScaleBench::figure(const QString &command, const QString &floorName)
{
    for (Figure &f : m_figures) {
        if (f.command == command)
            return f;
    }
    m_figures.append({ command, {}, {}, floorName, {} });
    return m_figures.last();
}

void ScaleBench::run(int runs, const QStringList &only)
{
    // The mean size of a path's text in bytes: QString holds UTF-16, two bytes a unit. print()
    // sets the memory per row against it.
    for (const QString &path : std::as_const(m_paths))
        m_pathBytes += double(path.size()) * 2;
    m_pathBytes /= double(m_paths.size());
    for (int run = 0; run < runs; ++run) {
        if (only.contains(u"memory"_s))
            m_memory.append(memoryPerRow());
        runOnce(run, only);
    }
}

// What the rows cost once added from paths that are then dropped, as a
// JSON import or a drop leaves them: the paths' text belongs to the rows.
double ScaleBench::memoryPerRow()
{
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    waitIdle();
    auto *list = window.findChild<FileListWidget *>(u"fileList"_s);
    // Read once the window has settled, so that its own start-up memory is not charged to the
    // rows.
    const qint64 before = residentKiB();
    {
        QStringList copies;
        copies.reserve(m_paths.size());
        // Building each string from pointer and size makes a deep copy. A plain copy would share
        // its text with m_paths, and the rows would seem to cost less than they do.
        for (const QString &path : std::as_const(m_paths))
            copies.append(QString(path.constData(), path.size()));
        addFilesToList(list, copies);
    }
    waitIdle();
    const qint64 after = residentKiB();
    // KiB to bytes, shared out over the rows: growth of 30000 KiB for 100000 paths is about 307
    // bytes each.
    return double(after - before) * 1024 / double(m_paths.size());
}

void ScaleBench::runOnce(int run, const QStringList &only)
{
    const int n = int(m_paths.size());
    MainWindow window;
    auto *list = window.findChild<FileListWidget *>(u"fileList"_s);
    PaintCounter paints;
    list->viewport()->installEventFilter(&paints);
    window.findChild<QLineEdit *>(u"outDirEdit"_s)->setText(m_work);
    window.findChild<QCheckBox *>(u"groupByFolderCheck"_s)->setChecked(true);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
    list->setFocus();
    waitIdle();

    // Each command and its floor; the floor goes first in every other run.
    const auto timed = [&](const QString &command, const QString &floorName, auto &&command_,
                           auto &&floor) {
        Figure &f = figure(command, floorName);
        if (run % 2 == 1 && floorName.size())
            f.floor.append(floor());
        const int paintsBefore = paints.count;
        f.tessaro.append(untilIdle(command_));
        f.paints.append(paints.count - paintsBefore);
        if (run % 2 == 0 && floorName.size())
            f.floor.append(floor());
    };
    const auto none = [] { return -1.0; };
    const auto statTime = [&] {
        return seconds([&] {
            if (statFloor(m_paths) != n)
                qWarning("not every file is there");
        });
    };
    // A box that was answered can leave the focus elsewhere; keys go to the
    // list as the user's would.
    const auto focusList = [&] {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active again");
        list->setFocus();
    };
    const auto refill = [&] {
        list->clear();
        addFilesToList(list, m_paths);
        waitIdle();
    };
    const auto selectRows = [&](int first, int last) {
        const QModelIndex from = list->model()->index(first, 0);
        const QModelIndex to = list->model()->index(last, 0);
        focusList();
        list->selectionModel()->setCurrentIndex(from, QItemSelectionModel::NoUpdate);
        list->selectionModel()->select(QItemSelection(from, to),
                                       QItemSelectionModel::ClearAndSelect);
    };

    timed(
            u"add %1 paths"_s.arg(n), u"stat each path"_s, [&] { addFilesToList(list, m_paths); },
            statTime);
    timed(
            u"add them again (all listed)"_s, u"stat each path"_s,
            [&] { addFilesToList(list, m_paths); }, statTime);
    if (list->count() != n)
        qWarning("%d rows listed, %d expected", int(list->count()), n);

    const auto scrollToEnd = [&] { list->scrollToBottom(); };
    timed(u"scroll to the end"_s, {}, scrollToEnd, none);
    timed(
            u"Ctrl+Up on the last row"_s, {},
            [&] {
                selectRows(n - 1, n - 1);
                QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
            },
            none);
    if (list->item(n - 2)->text() != m_paths.last())
        qWarning("Ctrl+Up did not move the last row");
    const auto selectAll = [&] { list->selectAll(); };
    timed(u"select all"_s, {}, selectAll, none);
    timed(
            u"remove all (all selected, Delete)"_s, {},
            [&] { QTest::keyClick(list, Qt::Key_Delete); }, none);
    if (list->count() != 0)
        qWarning("Delete left %d rows", int(list->count()));
    refill();

    if (only.contains(u"build"_s)) {
        const QString output = m_work + u"/output.txt"_s;
        const QString catTmp = m_work + u"/cat.tmp"_s;
        const QString catOut = m_work + u"/cat.txt"_s;
        auto *headers = window.findChild<QCheckBox *>(u"includeHeaderCheck"_s);
        // From the command until the "Done" box is on screen: the box waits
        // for the user, not for Tessaro.
        const auto build = [&] {
            ::sync();
            QList<ModalAnswerer::Seen> seen;
            const auto start = std::chrono::steady_clock::now();
            {
                ModalAnswerer answerer;
                answerer.setInterval(1);
                TestHelpers::invoke(&window, "onBuild");
                seen = answerer.seen();
            }
            waitIdle();
            if (seen.isEmpty() || seen.first().title != u"Done"_s) {
                qWarning("the build did not end in Done");
                return -1.0;
            }
            return std::chrono::duration<double>(seen.first().at - start).count();
        };
        QList<QByteArray> encoded;
        encoded.reserve(m_paths.size());
        for (const QString &path : std::as_const(m_paths))
            encoded.append(QFile::encodeName(path));
        const auto cat = [&](bool durable) {
            ::sync();
            return seconds([&] {
                if (!runCat(encoded, durable ? catTmp : catOut, catOut, durable))
                    qWarning("cat failed");
            });
        };
        const QString floorOut = m_work + u"/floor.txt"_s;
        const auto loop = [&](bool withHeaders) {
            ::sync();
            return seconds([&] {
                if (!inProcessFloor(encoded, floorOut, withHeaders))
                    qWarning("the in-process floor failed");
            });
        };
        for (const bool withHeaders : { false, true }) {
            headers->setChecked(withHeaders);
            const QString name =
                    withHeaders ? u"Build Output, grouped, headers"_s : u"Build Output, grouped"_s;
            // All three made before any is held: a figure added later would
            // move the list's elements.
            figure(name, u"cat"_s);
            figure(name + u" (durable floor)"_s, u"cat+sync+mv"_s);
            figure(name + u" (in-process floor)"_s, u"C loop"_s);
            Figure &f = figure(name);
            Figure &durable = figure(name + u" (durable floor)"_s);
            Figure &least = figure(name + u" (in-process floor)"_s);
            if (run % 2 == 1) {
                f.floor.append(cat(false));
                durable.floor.append(cat(true));
                least.floor.append(loop(withHeaders));
            }
            const double t = build();
            f.tessaro.append(t);
            durable.tessaro.append(t);
            least.tessaro.append(t);
            if (run % 2 == 0) {
                f.floor.append(cat(false));
                durable.floor.append(cat(true));
                least.floor.append(loop(withHeaders));
            }
        }
        QFile::remove(output);
        QFile::remove(catOut);
        QFile::remove(floorOut);
        headers->setChecked(false);
    }

    if (only.contains(u"moves"_s))
        runMoves(window, list);
    if (only.contains(u"paste"_s))
        runPaste(window, list);
    if (only.contains(u"typing"_s))
        runTyping(window);

    timed(
            u"select a middle half (Shift-range)"_s, {},
            [&] { selectRows(n / 4, n / 4 + n / 2 - 1); }, none);
    // The floor for taking the rows out: clearing the list of those that stay.
    timed(
            u"remove the middle half (Delete)"_s, {},
            [&] { QTest::keyClick(list, Qt::Key_Delete); }, none);
    if (list->count() != n - n / 2)
        qWarning("%d rows left after removing half, %d expected", int(list->count()), n - n / 2);
    Figure &half = figure(u"remove the middle half (Delete)"_s);
    half.floorName = u"Clear of the rows left"_s;
    half.floor.append(untilIdle([&] { list->clear(); }));
    refill();
    const auto clear = [&] { list->clear(); };
    timed(u"Clear"_s, {}, clear, none);
}

// From the ranges: asking the selection model row by row takes a search of
// every range per row.
qsizetype selectedCount(const FileListWidget *list)
{
    qsizetype count = 0;
    const QItemSelection selection = list->selectionModel()->selection();
    // The list has one column, so a range's height is its number of rows; rows 3 to 5 count as 3.
    for (const QItemSelectionRange &range : selection)
        count += range.height();
    return count;
}

// Ctrl+Up, Ctrl+Down and then Delete on the same selection, for one row, a
// block of ten, a block of half the rows, rows spread over the whole list
// and every row but one: a move should cost about what taking the same
// rows out does.
void ScaleBench::runMoves(MainWindow &window, FileListWidget *list)
{
    const int n = int(m_paths.size());
    QAbstractItemModel *model = list->model();
    const auto rangeOf = [model](int first, int last) {
        return QItemSelectionRange(model->index(first, 0), model->index(last, 0));
    };
    // The selection is a function and not a ready value because each shape starts by refilling the
    // list, and model indexes made before that would no longer be valid.
    struct Shape
    {
        QString name;
        std::function<QItemSelection()> selection;
    };
    const QList<Shape> shapes {
        { u"one row in the middle"_s,
          [&] { return QItemSelection(model->index(n / 2, 0), model->index(n / 2, 0)); } },
        { u"a block of 10 rows in the middle"_s,
          [&] { return QItemSelection(model->index(n / 2, 0), model->index(n / 2 + 9, 0)); } },
        { u"a middle half"_s,
          [&] {
              return QItemSelection(model->index(n / 4, 0), model->index(n / 4 + n / 2 - 1, 0));
          } },
        { u"every other row"_s,
          [&] {
              QItemSelection selection;
              // Starts at row 1, so the topmost selected row has room to move up. Each row is a
              // range of its own: 10 rows give the five ranges 1, 3, 5, 7 and 9, the most
              // scattered of the shapes.
              for (int row = 1; row < n; row += 2)
                  selection.append(rangeOf(row, row));
              return selection;
          } },
        { u"all but the first row"_s,
          [&] { return QItemSelection(model->index(1, 0), model->index(n - 1, 0)); } },
    };
    for (const Shape &shape : shapes) {
        list->clear();
        addFilesToList(list, m_paths);
        window.activateWindow();
        list->setFocus();
        const QItemSelection selection = shape.selection();
        list->selectionModel()->setCurrentIndex(selection.first().topLeft(),
                                                QItemSelectionModel::NoUpdate);
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        waitIdle();
        // Taken before the moves: they must keep this number, and Delete must take out exactly as
        // many rows.
        const qsizetype selected = selectedCount(list);
        // Up goes before Down so that the rows have somewhere to return from, and Delete goes last
        // because it ends the selection the other two need.
        figure(u"Ctrl+Up, %1"_s.arg(shape.name)).tessaro.append(untilIdle([&] {
            QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        }));
        figure(u"Ctrl+Down, %1"_s.arg(shape.name)).tessaro.append(untilIdle([&] {
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        }));
        if (selectedCount(list) != selected)
            qWarning("the moves changed the selection of %s", qPrintable(shape.name));
        figure(u"Delete, %1"_s.arg(shape.name)).tessaro.append(untilIdle([&] {
            QTest::keyClick(list, Qt::Key_Delete);
        }));
        if (list->count() != n - selected)
            qWarning("Delete of %s left %d rows", qPrintable(shape.name), int(list->count()));
    }
    list->clear();
    addFilesToList(list, m_paths);
    waitIdle();
}

// The JSON dialog that "Add from JSON…" opened, or null with a warning.
JsonPasteDialog *openJsonDialog()
{
    auto *dialog = dynamic_cast<JsonPasteDialog *>(QApplication::activeModalWidget());
    // A dialog without a text field is warned about too but still returned, so the callers look
    // for the field themselves before using it.
    if (!dialog || !dialog->findChild<QPlainTextEdit *>())
        qWarning("no JSON dialog");
    return dialog;
}

// The paths pasted into the JSON dialog as one line (as a compact JSON
// writer puts them) and one to a line, each until the dialog is idle again,
// and then added with OK until the window is idle.
void ScaleBench::runPaste(MainWindow &window, FileListWidget *list)
{
    // Both texts come from this one array, so the two pastes differ only in their line breaks.
    QJsonArray array;
    for (const QString &path : std::as_const(m_paths))
        array.append(path);
    const QString oneLine = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    const QString lines = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    const auto megabytes = [](const QString &text) {
        // Millions of UTF-8 bytes, the size the text would have as a file, not its UTF-16 size in
        // memory.
        return QString::number(double(text.toUtf8().size()) / 1e6, 'f', 1);
    };
    for (const auto &[name, text] :
         { std::pair { u"one line"_s, oneLine }, std::pair { u"one path a line"_s, lines } }) {
        // The floor: the same paths added as from the browser, until the
        // rows are painted.
        list->clear();
        waitIdle();
        const double browserAdd = untilIdle([&] { addFilesToList(list, m_paths); });
        list->clear();
        waitIdle();
        QGuiApplication::clipboard()->setText(text);
        std::chrono::steady_clock::time_point accepted;
        double pasted = -1;
        // onAddFromJson does not return while its dialog is open, so the steps that drive the
        // dialog are queued first and run inside the dialog's own event loop. The captured locals
        // outlive them, as the call returns only afterwards.
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = openJsonDialog();
            auto *field = dialog ? dialog->findChild<QPlainTextEdit *>() : nullptr;
            if (!field)
                return;
            field->setFocus();
            waitIdle();
            pasted = untilIdle([&] { QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); });
            // Stamped just before OK is clicked, so the time added covers reading the text, adding
            // the rows and painting them.
            accepted = std::chrono::steady_clock::now();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        TestHelpers::invoke(&window, "onAddFromJson");
        waitIdle();
        const double added =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - accepted).count();
        const QString what =
                u"%1 paths, %2 (%3 MB)"_s.arg(m_paths.size()).arg(name, megabytes(text));
        figure(u"paste "_s + what).tessaro.append(pasted);
        figure(u"OK: add the pasted "_s + what).tessaro.append(added);
        // Sums both halves of the job, so the ratio tells how much longer the way through JSON
        // takes than adding the same paths directly.
        Figure &whole = figure(u"Add from JSON, paste to rows painted, "_s + name,
                               u"add as from the browser"_s);
        whole.tessaro.append(pasted + added);
        whole.floor.append(browserAdd);
        if (list->count() != m_paths.size())
            qWarning("the paste added %d rows of %d", int(list->count()), int(m_paths.size()));
    }
}

// A key typed into the JSON field while it holds 300 000 lines, each key
// until the dialog is idle again.
void ScaleBench::runTyping(MainWindow &window)
{
    QString text = u"[\n"_s;
    for (int line = 0; line < 300000; ++line) {
        // The paths repeat until the line count is reached; 100000 paths appear three times each.
        text += u"  \""_s + m_paths.at(line % m_paths.size()) + u"\",\n"_s;
    }
    // Each line of the loop ends in a comma, so a last entry without one is needed for the array
    // to be valid JSON.
    text += u"  \"\"\n]"_s;
    QList<double> keys;
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = openJsonDialog();
        auto *field = dialog ? dialog->findChild<QPlainTextEdit *>() : nullptr;
        if (!field)
            return;
        field->setPlainText(text);
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        waitIdle();
        // Nine keys, so the median is a real sample, the fifth by size. If no dialog was found the
        // list stays empty and the line prints "-".
        for (int key = 0; key < 9; ++key)
            keys.append(untilIdle([&] { QTest::keyClick(field, Qt::Key_X); }));
        // Closes the dialog without taking the text over, so the list keeps its rows and
        // onAddFromJson can return.
        dialog->reject();
    });
    TestHelpers::invoke(&window, "onAddFromJson");
    waitIdle();
    figure(u"a key typed into the JSON field holding 300 000 lines"_s).tessaro.append(median(keys));
}

void ScaleBench::print() const
{
    out << Qt::left << qSetFieldWidth(56) << u"command"_s << qSetFieldWidth(11) << u"tessaro s"_s
        << qSetFieldWidth(26) << u"floor"_s << qSetFieldWidth(11) << u"floor s"_s << u"ratio"_s
        << qSetFieldWidth(0) << u"paints"_s << Qt::endl;
    // A negative value stands for "not measured" throughout and prints as a dash.
    const auto num = [](double v, int prec = 3) {
        return v < 0 ? u"-"_s : QString::number(v, 'f', prec);
    };
    for (const Figure &f : m_figures) {
        const double t = median(f.tessaro);
        const double fl = median(f.floor);
        // The ratio is the median command time over the median floor, not a median of ratios: 1.2
        // s over 0.4 s prints 3.00. The test for a floor above 0 avoids a division by zero and
        // turns a missing floor into a dash.
        out << qSetFieldWidth(56) << f.command << qSetFieldWidth(11) << num(t) << qSetFieldWidth(26)
            << (f.floorName.isEmpty() ? u"-"_s : f.floorName) << qSetFieldWidth(11) << num(fl)
            << num(fl > 0 ? t / fl : -1, 2) << qSetFieldWidth(0)
            << (f.paints.isEmpty() ? u"-"_s : QString::number(median(f.paints))) << Qt::endl;
    }
    // Fits the memory line into the same columns: bytes per row where the command time goes, the
    // path's own text as its floor, and their ratio.
    if (!m_memory.isEmpty()) {
        const double row = median(m_memory);
        out << qSetFieldWidth(56) << u"memory per row (bytes)"_s << qSetFieldWidth(11)
            << QString::number(row, 'f', 0) << qSetFieldWidth(26) << u"UTF-16 path size"_s
            << qSetFieldWidth(11) << QString::number(m_pathBytes, 'f', 0)
            << num(row / m_pathBytes, 2) << qSetFieldWidth(0) << Qt::endl;
    }
}

// One grouped build of the paths with the window shown, and nothing else:
// run under strace at two sizes, the difference is what one input costs.
int buildOnce(const QStringList &paths, const QString &work)
{
    MainWindow window;
    window.findChild<QLineEdit *>(u"outDirEdit"_s)->setText(work);
    window.findChild<QCheckBox *>(u"groupByFolderCheck"_s)->setChecked(true);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    addFilesToList(window.findChild<FileListWidget *>(u"fileList"_s), paths);
    waitIdle();
    QList<ModalAnswerer::Seen> seen;
    {
        ModalAnswerer answerer;
        answerer.setInterval(1);
        TestHelpers::invoke(&window, "onBuild");
        seen = answerer.seen();
    }
    waitIdle();
    QFile::remove(work + u"/output.txt"_s);
    return !seen.isEmpty() && seen.first().title == u"Done"_s ? 0 : 1;
}

// Builds in a row in one window, every other one good and the rest each of
// the failures in turn; every box is answered as a user would.
int soak(const QString &work, int builds)
{
    const QString inputs = work + u"/soak"_s;
    QDir().mkpath(inputs);
    QStringList good;
    for (int i = 0; i < 50; ++i) {
        good.append(inputs + u"/%1.txt"_s.arg(i));
        TestHelpers::writeFile(good.last(), "x\n");
    }
    const QString output = work + u"/soak-output.txt"_s;
    // An output from before has to exist, as one of the failures puts it on the list as an input.
    TestHelpers::writeFile(output, "old\n");
    const QString changing = inputs + u"/changing.txt"_s;

    MainWindow window;
    auto *list = window.findChild<FileListWidget *>(u"fileList"_s);
    window.findChild<QLineEdit *>(u"outDirEdit"_s)->setText(work);
    window.findChild<QLineEdit *>(u"outNameEdit"_s)->setText(u"soak-output.txt"_s);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit as found, put back after each size-limit build. SIGXFSZ is ignored above because
    // its default action would end the process; ignored, a write past the limit just fails with an
    // error.
    rlimit unlimited {};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);

    // What makes one build differ from a plain one: before runs once the good files are listed,
    // after undoes what would reach into the next build. Either may be empty and is tested before
    // it is called.
    struct Kind
    {
        QString name;
        QString expected; // title of the box the build ends in
        std::function<void()> before;
        std::function<void()> after;
    };
    // The file is written first so that it is a regular file when it is listed; the failures then
    // change it behind the list's back.
    const auto addChanging = [&] {
        TestHelpers::writeFile(changing, "y\n");
        addFilesToList(list, { changing });
    };
    // Three of the five are expected to end in "Done" all the same; only the output on the list
    // and the failed write end in boxes of their own.
    const QList<Kind> failures {
        { u"unreadable file"_s,
          u"Done"_s,
          [&] { addFilesToList(list, { u"/proc/self/mem"_s }); },
          {} },
        { u"file vanished"_s,
          u"Done"_s,
          [&] {
              addChanging();
              QFile::remove(changing);
          },
          {} },
        { u"output in list"_s, u"Output in list"_s, [&] { addFilesToList(list, { output }); }, {} },
        { u"folder where a file was"_s, u"Done"_s,
          [&] {
              // Listed as a file, then replaced by a folder of the same name. The folder is
              // removed afterwards, or the next addChanging() could not write its file there.
              addChanging();
              QFile::remove(changing);
              QDir().mkdir(changing);
          },
          [&] { QDir().rmdir(changing); } },
        { u"write failure (size limit)"_s, u"Write failed"_s,
          [&] {
              // Lowers only the soft limit; with the hard one left alone, the process may raise it
              // again without privileges. The fifty good files hold 50 × 2 = 100 bytes, more than
              // the 64 allowed.
              rlimit small = unlimited;
              small.rlim_cur = 64;
              ::setrlimit(RLIMIT_FSIZE, &small);
          },
          [&] { ::setrlimit(RLIMIT_FSIZE, &unlimited); } },
    };
    const Kind goodBuild { u"good"_s, u"Done"_s, {}, {} };

    out << u"build  fds  RSS KiB  seconds"_s << Qt::endl;
    QElapsedTimer timer;
    timer.start();
    int wrong = 0;
    for (int i = 1; i <= builds; ++i) {
        // Odd builds are good and even ones step through the failures: build 2 takes index 1,
        // build 4 index 2 and build 10 index 0, so ten builds bring each failure once.
        const Kind &kind = i % 2 ? goodBuild : failures.at((i / 2) % failures.size());
        list->clear();
        addFilesToList(list, good);
        if (kind.before)
            kind.before();
        QList<ModalAnswerer::Seen> seen;
        {
            // One answerer a build: a new box may take the place in memory
            // of the one before, which an answerer would take as seen.
            ModalAnswerer answerer;
            answerer.setInterval(1);
            TestHelpers::invoke(&window, "onBuild");
            seen = answerer.seen();
        }
        // Undone before anything else runs, as the file size limit holds for the whole process and
        // not just for the build.
        if (kind.after)
            kind.after();
        waitIdle();
        // Exactly one box with the expected title counts as right; a second box or none at all is
        // wrong too.
        if (seen.size() != 1 || seen.first().title != kind.expected) {
            ++wrong;
            qWarning("build %d (%s) did not end in \"%s\"", i, qPrintable(kind.name),
                     qPrintable(kind.expected));
        }
        // The first build is printed as a base line. Descriptors or memory that keep rising from
        // there over the hundreds would point to something not released.
        if (i % 100 == 0 || i == 1) {
            out << qSetFieldWidth(5) << Qt::right << i << qSetFieldWidth(5) << openDescriptors()
                << qSetFieldWidth(9) << residentKiB() << qSetFieldWidth(9)
                << QString::number(double(timer.elapsed()) / 1000, 'f', 1) << qSetFieldWidth(0)
                << Qt::endl;
        }
    }
    QFile::remove(output);
    QDir(inputs).removeRecursively();
    out << wrong << u" builds ended otherwise than expected"_s << Qt::endl;
    // Becomes the exit code of the program, so a script can tell a clean soak.
    return wrong == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    TestHelpers::prepareHeadless();
    QApplication app(argc, argv);
    EventCounter counter;
    eventCounter = &counter;
    app.installEventFilter(&counter);

    QCommandLineParser parser;
    parser.setApplicationDescription(
            u"Times each list and build command on many small files with the window shown, "
            u"until the event loop is idle, beside its floor from the same run; or runs a soak "
            u"of builds that alternate good ones with failures."_s);
    parser.addHelpOption();
    const QCommandLineOption dirOption(u"dir"_s,
                                       u"Folder for the files (made once, kept for later runs) "
                                       u"and the outputs."_s,
                                       u"folder"_s);
    const QCommandLineOption filesOption(u"files"_s, u"Number of files N."_s, u"n"_s, u"100000"_s);
    const QCommandLineOption perFolderOption(u"per-folder"_s, u"Files per folder."_s, u"n"_s,
                                             u"100"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Runs per figure (median)."_s, u"n"_s, u"3"_s);
    const QCommandLineOption onlyOption(
            u"only"_s,
            u"Parts to run besides the list commands: build, "
            u"memory, moves (Ctrl+Up, Ctrl+Down and Delete on "
            u"three selections), paste (the paths into the JSON "
            u"dialog), typing (a key into the JSON field holding 300 000 lines)."_s,
            u"list"_s, u"build,memory"_s);
    const QCommandLineOption onceOption(u"build-once"_s,
                                        u"Instead of timing, add the N paths and build once "
                                        u"(to count system calls from outside)."_s);
    const QCommandLineOption soakOption(u"soak"_s,
                                        u"Instead of timing, run this many builds in a row "
                                        u"and print descriptors and memory every 100."_s,
                                        u"builds"_s);
    parser.addOptions({ dirOption, filesOption, perFolderOption, runsOption, onlyOption, onceOption,
                        soakOption });
    parser.process(app);
    if (!parser.isSet(dirOption)) {
        std::fprintf(stderr, "--dir is needed: where to make the files\n");
        return 2;
    }
    const QString root = QDir(parser.value(dirOption)).absolutePath();
    const QString work = root + u"/work"_s;
    QDir().mkpath(work);

    if (parser.isSet(soakOption))
        return soak(work, parser.value(soakOption).toInt());

    const int count = std::max(4, parser.value(filesOption).toInt());
    QElapsedTimer made;
    made.start();
    const QStringList paths =
            makeFiles(root, count, std::max(1, parser.value(perFolderOption).toInt()));
    std::fprintf(stderr, "%d files ready in %.1f s\n", count, double(made.elapsed()) / 1000);
    if (parser.isSet(onceOption))
        return buildOnce(paths, work);

    ScaleBench bench(paths, work);
    bench.run(std::max(1, parser.value(runsOption).toInt()), parser.value(onlyOption).split(u','));
    bench.print();
    return 0;
}
