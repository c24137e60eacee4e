// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the output writer asks of Windows.
#include "outputwriter.h"

struct OutputWriter::Platform
{ };

OutputWriter::OutputWriter(QFileDevice *output)
    : m_platform(std::make_unique<Platform>())
    , m_output(output)
{
    m_pending.reserve(2 * ChunkSize);
}

OutputWriter::~OutputWriter() = default;

// An open handle tells its volume and file index.
bool OutputWriter::canIdentifyInputs()
{
    return true;
}

// Every input goes through the chunked copy.
bool OutputWriter::copyInKernel(InputFile &, Copy &)
{
    return true;
}
