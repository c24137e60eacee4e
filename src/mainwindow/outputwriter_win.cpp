#include "outputwriter.h"

// Qt tells no file's identity on Windows: the output is compared with the
// inputs by path before the build, and nothing is refused on the way.
bool OutputWriter::canIdentifyInputs()
{
    return false;
}

void OutputWriter::refuseInput(const QString &) { }

// Every input goes through the chunked copy.
bool OutputWriter::copyInKernel(InputFile &, Copy &)
{
    return true;
}
