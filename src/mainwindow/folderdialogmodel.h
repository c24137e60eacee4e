// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The folder dialog's view of the file system, with the texts Qt leaves
// untranslated.
#ifndef FOLDERDIALOGMODEL_H
#define FOLDERDIALOGMODEL_H

#include <QIdentityProxyModel>

// Where Qt draws the folder dialog, its views show the dialog's own
// file-system model through this one, which gives the type texts
// ("Folder", "Drive", "txt File") and column headers that Qt's catalogue
// leaves in English from the program's catalogue, as the browser does.
class FolderDialogModel : public QIdentityProxyModel
{
public:
    explicit FolderDialogModel(QObject *parent);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};

#endif // FOLDERDIALOGMODEL_H
