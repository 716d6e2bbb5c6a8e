// ReplayGain from the tags: ID3v2 first, then APE, then the LAME tag of the first frame.
#include "app/ReplayGainTags.h"

#include "app/TagFileStream.h"
#include "decoder/StreamIndex.h"
#include "platform/FileNames.h"

#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

namespace {

// The four values of one tag's property map (TagLib gives TXXX descriptions and APE keys in
// capitals); what the map holds fills only what is still missing.
void FillFromProperties(const TagLib::PropertyMap& properties, SReplayGain& gain)
{
    const auto fnValue = [&properties](const char* pszKey, QString& strValue) {
        const auto it = properties.find(pszKey);
        if (it == properties.end() || it->second.isEmpty())
            return false;
        strValue = QString::fromStdString(it->second.front().to8Bit(true));
        return true;
    };
    const auto fnGain = [&fnValue](const char* pszKey, std::optional<double>& dGain) {
        QString str;
        double d = 0.0;
        if (!dGain && fnValue(pszKey, str) && ParseReplayGainDb(str, d))
            dGain = d;
    };
    const auto fnPeak = [&fnValue](const char* pszKey, std::optional<double>& dPeak) {
        QString str;
        double d = 0.0;
        if (!dPeak && fnValue(pszKey, str) && ParseReplayGainPeak(str, d))
            dPeak = d;
    };
    fnGain("REPLAYGAIN_TRACK_GAIN", gain.dTrackGainDb);
    fnPeak("REPLAYGAIN_TRACK_PEAK", gain.dTrackPeak);
    fnGain("REPLAYGAIN_ALBUM_GAIN", gain.dAlbumGainDb);
    fnPeak("REPLAYGAIN_ALBUM_PEAK", gain.dAlbumPeak);
}

void FillFromLameTag(const QByteArray& path, SReplayGain& gain)
{
    CMpegStreamIndex index;
    if (!index.Open(path.toStdString()))
        return;
    const SLameReplayGain& lame = index.LameReplayGain();
    if (!gain.dTrackGainDb && lame.bTrackGain)
        gain.dTrackGainDb = lame.dTrackGainDb;
    if (!gain.dAlbumGainDb && lame.bAlbumGain)
        gain.dAlbumGainDb = lame.dAlbumGainDb;
    // The LAME tag's one peak is the track's.
    if (!gain.dTrackPeak && lame.bPeak && lame.dPeak > 0.0)
        gain.dTrackPeak = lame.dPeak;
}

} // namespace

SReplayGain ReadReplayGain(const QString& strPath)
{
    SReplayGain gain;
    const QByteArray path = EncodeFileName(strPath);
    {
        // Read-only, regular files only, and a bounded part of a large one.
        CTagFileStream stream(path);
        if (!stream.isOpen())
            return gain;
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (file.isValid()) {
            if (file.hasID3v2Tag())
                FillFromProperties(file.ID3v2Tag()->properties(), gain);
            if (file.hasAPETag())
                FillFromProperties(file.APETag()->properties(), gain);
        }
    }
    FillFromLameTag(path, gain);
    return gain;
}
