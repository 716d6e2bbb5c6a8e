// Files for tests: temporary files that remove themselves, fixture paths, whole-file reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file in the temporary folder, removed when the object goes.
class CTempFile
{
public:
    explicit CTempFile(const std::vector<uint8_t>& bytes, const std::string& suffix = ".mp3");
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    ~CTempFile();
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

std::string FixturePath(const std::string& name);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// A fresh path in the temporary folder (nothing created).
std::string TempPath(const std::string& suffix);
