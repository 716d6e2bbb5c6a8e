/*
 * Replaces the global nothrow array new so tests can simulate exhausted memory, and prints
 * QStrings as quoted UTF-8.
 */
#include "PlaybackFixture.h"

#include <new>

bool g_bFailPcmBlock = false;

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    if (g_bFailPcmBlock && nBytes == PCM_BLOCK_BYTES)
        return nullptr;
    // The throwing form does the allocating; an exception escaping this noexcept function would
    // terminate the program.
    try {
        return ::operator new[](nBytes);
    } catch (...) {
        return nullptr;
    }
}

void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}
