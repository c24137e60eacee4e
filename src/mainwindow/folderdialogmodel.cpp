// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The folder dialog's view of the file system, with the texts Qt leaves
// untranslated.
#include "folderdialogmodel.h"

#include "browsermodel.h"

namespace {

constexpr int TypeColumn = 2;

} // namespace

FolderDialogModel::FolderDialogModel(QObject *parent)
    : QIdentityProxyModel(parent)
{ }

QVariant FolderDialogModel::data(const QModelIndex &index, int role) const
{
    QVariant value = QIdentityProxyModel::data(index, role);
    if (role != Qt::DisplayRole || index.column() != TypeColumn)
        return value;
    return BrowserModel::translatedType(value.toString());
}

QVariant FolderDialogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    QVariant header = QIdentityProxyModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return header;
    return BrowserModel::translatedHeader(header.toString());
}
