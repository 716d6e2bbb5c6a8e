// A copy of a sound fixture to write tags into with TagLib, for the tests of what is playing.
#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QString>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>
#include <string>
#include <vector>

// A 2.04 s fixture to carry the tags.
inline const char* const SOUND_FIXTURE = "l3-44k-stereo-128.mp3";

// A copy of the sound fixture, removed at the end of the test.
class CTaggedCopy
{
public:
    CTaggedCopy() : m_strPath(TempPath(".mp3"))
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath(SOUND_FIXTURE));
        std::FILE* pFile = std::fopen(m_strPath.c_str(), "wb");
        if (pFile) {
            std::fwrite(bytes.data(), 1, bytes.size(), pFile);
            std::fclose(pFile);
        }
    }
    ~CTaggedCopy() { std::remove(m_strPath.c_str()); }
    CTaggedCopy(const CTaggedCopy&) = delete;
    CTaggedCopy& operator=(const CTaggedCopy&) = delete;

    const std::string& Path() const { return m_strPath; }
    QString QPath() const { return QString::fromStdString(m_strPath); }

private:
    std::string m_strPath;
};

inline void SetFields(TagLib::Tag* pTag, const char* pszTitle, const char* pszArtist,
                      const char* pszAlbum)
{
    pTag->setTitle(TagLib::String(pszTitle, TagLib::String::UTF8));
    pTag->setArtist(TagLib::String(pszArtist, TagLib::String::UTF8));
    pTag->setAlbum(TagLib::String(pszAlbum, TagLib::String::UTF8));
}

// Gives the file an ID3v2.4 tag (only) with the three fields and a front cover.
inline void WriteId3v2WithCover(const std::string& strPath, const char* pszTitle,
                                const char* pszArtist, const char* pszAlbum,
                                const QByteArray& cover)
{
    TagLib::MPEG::File file(strPath.c_str());
    TagLib::ID3v2::Tag* pTag = file.ID3v2Tag(true);
    SetFields(pTag, pszTitle, pszArtist, pszAlbum);
    auto* pPicture = new TagLib::ID3v2::AttachedPictureFrame; // the tag owns its frames
    pPicture->setMimeType("image/png");
    pPicture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    pPicture->setPicture(
        TagLib::ByteVector(cover.constData(), static_cast<unsigned>(cover.size())));
    pTag->addFrame(pPicture);
    file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
}
