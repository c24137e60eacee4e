#ifndef INPUTFILE_H
#define INPUTFILE_H

#include <QFile>
#include <QString>

// One input, open for reading for the length of its record. How it is
// opened is the platform's own (inputfile_unix.cpp, inputfile_win.cpp); on
// Unix opening never blocks (a path that has turned into a named pipe or a
// device since it was listed is refused before it is read), and the
// input's identity comes with the one fstat() the open needs.
class InputFile
{
public:
    bool open(const QString &path);
    qint64 read(char *data, qint64 maxSize);
    bool seek(qint64 offset);
    QString errorString() const { return m_error; }

    // As the open handle saw the file.
    qint64 size() const { return m_size; }
    bool isFile(quint64 device, quint64 inode) const
    {
        return m_identified && device == m_device && inode == m_inode;
    }
    int handle() const { return m_file.handle(); }

private:
    bool fail(const QString &error);
    static QString notRegularFile();

    QFile m_file;
    qint64 m_size = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_identified = false;
    QString m_error;
};

#endif // INPUTFILE_H
