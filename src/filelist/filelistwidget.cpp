#include "filelistwidget.h"

#include "addfilestolist.h"
#include "filelistitem.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Characters below this are drawn one after another without shaping that
// would change their widths, so a row's width is about the sum of theirs.
constexpr char16_t SimpleScriptEnd = 0x0300;

// Row pointers the list may shift to take rows out one by one (a few
// milliseconds) before a sort of the whole list is the cheaper way.
constexpr qint64 FewRowMoves = qint64(1) << 24;

// With uniform item sizes the view asks only the first row for its size;
// the answer is widened to what the widest row needs.
class WidestRowDelegate : public QStyledItemDelegate
{
public:
    explicit WidestRowDelegate(FileListWidget *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString widest = m_list->widestText();
        if (widest.isEmpty())
            return size;
        const QFontMetricsF metrics(option.font);
        const qreal extra = metrics.horizontalAdvance(widest)
                - metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // The widest row was picked by estimate; a few pixels of kerning
        // between close rivals must not hide the end of either.
        if (extra > 0)
            size.rwidth() += int(std::ceil(extra)) + metrics.averageCharWidth();
        return size;
    }

private:
    FileListWidget *m_list;
};

} // namespace

FileListWidget::FileListWidget(QWidget *parent)
    : QListWidget(parent)
    , m_metrics(font())
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setMinimumHeight(220);
    setUniformItemSizes(true);
    setItemDelegate(new WidestRowDelegate(this));

    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsAdded(first, last); });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsGoing(first, last); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        m_widest.clear();
        m_widestItem = nullptr;
        m_widestWidth = 0;
        m_widestKnown = true;
    });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { m_widestKnown = false; });
}

// The model outlives this part of the list and tells of its rows as it
// goes; nothing here may hear of it by then.
FileListWidget::~FileListWidget()
{
    model()->disconnect(this);
}

void FileListWidget::rowsAdded(int first, int last)
{
    if (!m_widestKnown)
        return;
    for (int row = first; row <= last; ++row)
        considerRow(row);
}

void FileListWidget::rowsGoing(int first, int last)
{
    if (!m_widestKnown)
        return;
    // By identity: an entry being deleted no longer knows its text.
    for (int row = first; row <= last; ++row) {
        if (item(row) == m_widestItem) {
            m_widestKnown = false;
            return;
        }
    }
}

void FileListWidget::considerRow(int row) const
{
    const QListWidgetItem *entry = item(row);
    const QString text = entry->text();
    const qreal width = estimatedWidth(text);
    if (width > m_widestWidth) {
        m_widestWidth = width;
        m_widest = text;
        m_widestItem = entry;
    }
}

QString FileListWidget::widestText() const
{
    if (!m_widestKnown) {
        m_widest.clear();
        m_widestItem = nullptr;
        m_widestWidth = 0;
        for (int row = 0; row < count(); ++row)
            considerRow(row);
        m_widestKnown = true;
    }
    return m_widest;
}

qreal FileListWidget::estimatedWidth(const QString &text) const
{
    if (m_advances.isEmpty())
        m_advances.fill(-1, SimpleScriptEnd);
    qreal width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= SimpleScriptEnd)
            return m_metrics.horizontalAdvance(text);
        qreal &advance = m_advances[c.unicode()];
        if (advance < 0)
            advance = m_metrics.horizontalAdvance(c);
        width += advance;
    }
    return width;
}

void FileListWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_metrics = QFontMetricsF(font());
        m_advances.clear();
        m_widestKnown = false;
    }
    QListWidget::changeEvent(event);
}

void FileListWidget::removeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    const auto takeOneByOne = [&] {
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            delete takeItem(*it);
    };
    // The list takes rows out one by one, each time closing the gap behind
    // it, except at the front. A few rows are taken out so; otherwise the
    // rows that go are sorted to the front, the others keep their order
    // behind them, and the front is cut off.
    const int total = count();
    const auto going = int(rows.size());
    if (going == total) {
        clear();
        return;
    }
    if (qint64(going) * total <= FewRowMoves) {
        takeOneByOne();
        return;
    }
    qsizetype next = 0;
    int kept = going;
    for (int row = 0; row < total; ++row) {
        auto *entry = dynamic_cast<FileListItem *>(item(row));
        if (!entry) {
            // Rows of another kind have no rank to sort by.
            takeOneByOne();
            return;
        }
        if (next < rows.size() && rows.at(next) == row) {
            entry->setRank(int(next));
            ++next;
        } else {
            entry->setRank(kept++);
        }
    }
    sortItems(Qt::AscendingOrder);
    model()->removeRows(0, going);
}

void FileListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QAbstractItemView::dragEnterEvent(event);
}

void FileListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListView::dragMoveEvent(event);
}

void FileListWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        QListWidget::dropEvent(event);
        return;
    }

    // Every URL is handed on, empty local paths included: addFilesToList
    // is the one place that decides what becomes a row.
    const QList<QUrl> urls = event->mimeData()->urls();
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    addPaths(paths);
    event->acceptProposedAction();
}

void FileListWidget::addPaths(const QStringList &paths)
{
    const int before = count();
    addFilesToList(this, paths);
    const int added = count() - before;
    emit pathsAdded(added, int(paths.size()) - added);
}
