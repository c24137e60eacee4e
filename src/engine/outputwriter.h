// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Writes the records of a build: headers, contents, placeholders.
#ifndef OUTPUTWRITER_H
#define OUTPUTWRITER_H

#include "inputfile.h"

#include <QByteArray>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// Writes the records of a build into an output device opened for writing.
// Small pieces are gathered and written in large blocks; file contents are
// copied in bounded chunks (in the kernel where the platform can), so the
// memory a build needs does not grow with its inputs. For as long as the
// writer lives, a write past a file size limit fails like one on a full disk
// instead of ending the program (Unix: SIGXFSZ is ignored).
class OutputWriter
{
public:
    explicit OutputWriter(QFileDevice *output);
    OutputWriter(const OutputWriter &) = delete;
    OutputWriter &operator=(const OutputWriter &) = delete;
    ~OutputWriter();

    // Makes the file of this identity one that must not be read: the record
    // that would read it stops the writing, and inputWasRefused() tells.
    // Called once the output is open, with the identity of the file it is
    // written over, whether in place or replaced at the end.
    void refuseInput(quint64 device, quint64 index);
    bool inputWasRefused() const { return m_refused; }

    // Appends one record: optional path header, the file's bytes or an
    // error placeholder, and the separating line break. Returns false when
    // writing the output failed (errorString() says why) or a refused input
    // came up.
    bool writeRecord(const QString &path, bool withHeader);

    // Writes what is still gathered. Returns false when that write failed.
    bool finish();

    QString errorString() const { return m_error; }
    // The last failure was the output's own (a full disk, a size limit).
    bool outputFailed() const { return m_outputFailed; }

    static constexpr qint64 ChunkSize = Q_INT64_C(1024) * 1024;

private:
    struct Copy
    {
        qint64 bytes = 0;
        char last = 0;
        bool readFailed = false;
        QString readError;
    };

    bool append(const char *data, qint64 size);
    bool append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    bool flush();
    bool copyInKernel(InputFile &input, Copy &copy);
    bool copyByChunks(InputFile &input, Copy &copy);
    bool failed();

    struct Platform;
    std::unique_ptr<Platform> m_platform;
    QFileDevice *m_output;
    InputFile m_input;
    QByteArray m_pending;
    QString m_error;
    quint64 m_refusedDevice = 0;
    quint64 m_refusedInode = 0;
    bool m_hasRefused = false;
    bool m_refused = false;
    bool m_outputFailed = false;
};

#endif // OUTPUTWRITER_H
