#ifndef INPUTFILE_H
#define INPUTFILE_H

#include <QString>

#include <memory>

// One input, open for reading for the length of its record, each platform
// its own way (inputfile_unix.cpp, inputfile_win.cpp). On Unix it is a plain
// descriptor: opening never blocks (a path that has turned into a named pipe
// or a device since it was listed is refused before it is read), its
// identity comes with the one fstat() the open needs, and reading ends on
// the system's own end-of-file.
class InputFile
{
public:
    InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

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
    // The descriptor (Unix only).
    int handle() const;

private:
    bool fail(const QString &error);
    static QString notRegularFile();

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    qint64 m_size = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_identified = false;
    QString m_error;
};

#endif // INPUTFILE_H
