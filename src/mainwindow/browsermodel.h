// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The browser's file-system model, with the texts Qt leaves untranslated.
#ifndef BROWSERMODEL_H
#define BROWSERMODEL_H

#include <QFileSystemModel>

// The model behind the file browser. Qt's own catalogue carries the kinds
// of entry it names in the type column ("Folder", "Drive" and the like) for
// its file dialog only, and its column headers only where that catalogue
// is installed: the program's catalogue supplies whichever stay English.
class BrowserModel : public QFileSystemModel
{
public:
    explicit BrowserModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The type text as the program's catalogue has it; texts it does not
    // know (a file type the system describes) come back as they are.
    static QString translatedType(const QString &type);
    // The same for a column header.
    static QString translatedHeader(const QString &header);
};

#endif // BROWSERMODEL_H
