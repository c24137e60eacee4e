#ifndef OUTPUTWRITER_H
#define OUTPUTWRITER_H

#include <QByteArray>
#include <QString>

QT_BEGIN_NAMESPACE
class QFile;
class QFileDevice;
QT_END_NAMESPACE

// Writes the records of a build into an output device opened for writing.
// Small pieces are gathered and written in large blocks; file contents are
// copied in bounded chunks (in the kernel where the platform can), so the
// memory a build needs does not grow with its inputs.
class OutputWriter
{
public:
    explicit OutputWriter(QFileDevice *output);

    // Appends one record: optional path header, the file's bytes or an
    // error placeholder, and the separating line break. Returns false only
    // when writing the output failed; errorString() then says why.
    bool writeRecord(const QString &path, bool withHeader);

    // Writes what is still gathered. Returns false when that write failed.
    bool finish();

    QString errorString() const { return m_error; }

    static constexpr qint64 ChunkSize = 1024 * 1024;

private:
    struct Copy {
        qint64 bytes = 0;
        char last = 0;
        bool readFailed = false;
        QString readError;
    };

    bool append(const char *data, qint64 size);
    bool append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    bool flush();
    bool copyContents(QFile &input, qint64 sizeHint, Copy &copy);
    bool copyInKernel(QFile &input, qint64 sizeHint, Copy &copy);
    bool copyByChunks(QFile &input, Copy &copy);
    bool failed();

    QFileDevice *m_output;
    QByteArray m_pending;
    QString m_error;
};

#endif // OUTPUTWRITER_H
