// The bytes of one fuzz input as a file the decoder can open by name: an anonymous file in
// memory, emptied and rewritten for each input and named through /proc/self/fd. Creating,
// writing and removing a file on disk for every input cost the kernel a tenth of each run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Writes the input into the run's in-memory file and returns its name; every later Open of
// the name reads this input from its start.
inline const std::string& WriteFuzzInput(const uint8_t* pData, size_t nSize)
{
    static const int s_fd = memfd_create("virelmo-fuzz-input", 0);
    static const std::string s_path = "/proc/self/fd/" + std::to_string(s_fd);
    if (s_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    if (ftruncate(s_fd, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
    size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t nWritten = pwrite(s_fd, pData + nDone, nSize - nDone, nDone);
        if (nWritten <= 0) {
            std::perror("pwrite");
            std::abort();
        }
        nDone += static_cast<size_t>(nWritten);
    }
    return s_path;
}
