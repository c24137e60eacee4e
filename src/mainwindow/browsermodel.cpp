// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The browser's model: the type texts and headers that Qt leaves in English.
#include "browsermodel.h"

#include "shownname.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

constexpr int NameColumn = 0;
constexpr int TypeColumn = 2;

// What Qt writes in the type column, for every platform.
const char *const typeTexts[] = {
    QT_TRANSLATE_NOOP("MainWindow", "Folder"),
    //: A folder's type in the file browser, as Windows Explorer names it.
    QT_TRANSLATE_NOOP("MainWindow", "File Folder"),
    QT_TRANSLATE_NOOP("MainWindow", "Drive"),
    //: A link to another file, as macOS names it.
    QT_TRANSLATE_NOOP("MainWindow", "Alias"),
    //: A link to another file.
    QT_TRANSLATE_NOOP("MainWindow", "Shortcut"),
    QT_TRANSLATE_NOOP("MainWindow", "File"),
    QT_TRANSLATE_NOOP("MainWindow", "Unknown"),
};

const char *const headerTexts[] = {
    QT_TRANSLATE_NOOP("MainWindow", "Name"),
    QT_TRANSLATE_NOOP("MainWindow", "Size"),
    QT_TRANSLATE_NOOP("MainWindow", "Type"),
    //: The type column's header on macOS.
    QT_TRANSLATE_NOOP("MainWindow", "Kind"),
    QT_TRANSLATE_NOOP("MainWindow", "Date Modified"),
};

template<qsizetype N>
QString translated(const char *const (&texts)[N], const QString &text)
{
    for (const char *source : texts) {
        if (text == QLatin1StringView(source))
            return QCoreApplication::translate("MainWindow", source);
    }
    return text;
}

} // namespace

BrowserModel::BrowserModel(QObject *parent)
    : QFileSystemModel(parent)
{ }

QVariant BrowserModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::AccessibleDescriptionRole && index.column() == NameColumn) {
        // Speech skips what the browser draws as a mark: it is named here.
        const QString marks =
                ShownName::description(QFileSystemModel::data(index, Qt::DisplayRole).toString());
        if (!marks.isEmpty())
            return marks;
    }
    if (role != Qt::DisplayRole || index.column() != TypeColumn)
        return QFileSystemModel::data(index, role);
    return translatedType(QFileSystemModel::data(index, role).toString());
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    QVariant header = QFileSystemModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return header;
    return translatedHeader(header.toString());
}

QString BrowserModel::translatedType(const QString &type)
{
    // A file Qt knows by its suffix alone, such as "txt File".
    const QString fileSuffix = u" File"_s;
    if (type.endsWith(fileSuffix)) {
        const QString suffix = type.chopped(fileSuffix.size());
        if (!suffix.isEmpty() && !suffix.contains(u' '))
            //: The type of a file known by its suffix alone, as in "txt File".
            return QCoreApplication::translate("MainWindow", "%1 File").arg(suffix);
    }
    return translated(typeTexts, type);
}

QString BrowserModel::translatedHeader(const QString &header)
{
    return translated(headerTexts, header);
}
