/*
 * Gives tests unique temporary paths, fixture paths and whole-file reads. A CTempFile writes its
 * bytes when constructed and deletes the path when destroyed, so it must outlive every use of that
 * path.
 */
#include "TestFiles.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

std::string TempPath(const std::string& suffix)
{
    // The process id separates test processes running at once; the atomic counter separates calls,
    // and threads, within one.
    static std::atomic<int> s_nCounter{0};
    auto dir = std::filesystem::temp_directory_path();
    return (dir / ("virelmo-test-" + std::to_string(getpid()) + "-" + std::to_string(s_nCounter++) +
                   suffix))
        .string();
}

CTempFile::CTempFile(const std::vector<uint8_t>& bytes, const std::string& suffix)
    : m_strPath(TempPath(suffix))
{
    std::ofstream out(m_strPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

CTempFile::~CTempFile()
{
    std::remove(m_strPath.c_str());
}

std::string FixturePath(const std::string& name)
{
    return std::string(VIRELMO_FIXTURES_DIR) + "/" + name;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened yields an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
