// Tags through TagLib: its MPEG file merges the ID3v2, APE and ID3v1 tags (in that order of
// precedence) and works out the length from the Xing header or the bitrate.
#include "app/TrackTags.h"

#include "app/TagFileStream.h"
#include "platform/FileNames.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

// A larger picture is not handed on: the desktop shows a small copy of it at most.
constexpr unsigned int MAX_PICTURE_BYTES = 8u << 20;

// to8Bit(true) yields UTF-8, which fromStdString expects. Trimming turns a field of blanks into an
// empty one, so HasText and NowPlayingLine treat it as missing.
QString FromTagLib(const TagLib::String& str)
{
    return QString::fromStdString(str.to8Bit(true)).trimmed();
}

// The front cover, else the first picture of any kind.
void ReadPicture(TagLib::ID3v2::Tag* pTag, STrackTags& tags)
{
    if (!pTag)
        return;
    const TagLib::ID3v2::FrameList& frames = pTag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame* pChosen = nullptr;
    for (TagLib::ID3v2::Frame* pFrame : frames) {
        const auto* pPicture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(pFrame);
        if (!pPicture || pPicture->picture().isEmpty() ||
            pPicture->picture().size() > MAX_PICTURE_BYTES)
            continue;
        if (!pChosen || pPicture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            pChosen = pPicture;
            if (pPicture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
                break;
        }
    }
    if (!pChosen)
        return;
    const TagLib::ByteVector& bytes = pChosen->picture();
    tags.picture = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    tags.strPictureMime = FromTagLib(pChosen->mimeType());
}

} // namespace

STrackTags ReadTrackTags(const QString& strPath)
{
    STrackTags tags;
    // Read-only, regular files only, and a bounded part of a large one.
    CTagFileStream stream(EncodeFileName(strPath));
    if (!stream.isOpen())
        return tags;
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Fast);
    if (!file.isValid())
        return tags;
    if (const TagLib::Tag* pTag = file.tag()) {
        tags.strTitle = FromTagLib(pTag->title());
        tags.strArtist = FromTagLib(pTag->artist());
        tags.strAlbum = FromTagLib(pTag->album());
    }
    // Worked out from part of the file, the length could be anything.
    if (const TagLib::MPEG::Properties* pProperties = file.audioProperties();
        pProperties && stream.IsWholeFile())
        tags.nLengthMicroseconds = 1000LL * pProperties->lengthInMilliseconds();
    if (file.hasID3v2Tag())
        ReadPicture(file.ID3v2Tag(), tags);
    return tags;
}

QString NowPlayingLine(const STrackTags& tags)
{
    // Each separator depends on what is already in the line: title and album without an artist
    // give "Title (Album)", an album alone gives "Album" without brackets.
    QString strLine = tags.strArtist;
    if (!tags.strTitle.isEmpty())
        strLine += (strLine.isEmpty() ? QString() : QStringLiteral(" - ")) + tags.strTitle;
    if (!tags.strAlbum.isEmpty())
        strLine += (strLine.isEmpty() ? tags.strAlbum : QStringLiteral(" (%1)").arg(tags.strAlbum));
    return strLine;
}
