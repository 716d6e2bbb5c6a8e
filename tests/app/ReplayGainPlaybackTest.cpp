// ReplayGain in playback: each mode's gain joins the volume in one multiplication from the first
// sample of a file on, album mode takes the album's gain only when the whole queue shares it, the
// peak keeps the gain below clipping, and the status bar names the gain applied.
#include "AppTestSupport.h"
#include "TaggedCopy.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "app/AppResource.h"
#include "platform/FileSinks.h"

#include <QStatusBar>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the gains given (null: left out) into an ID3v2 tag of the copy.
void WriteGains(const CTaggedCopy& copy, const char* pszTrackGain, const char* pszTrackPeak,
                const char* pszAlbumGain)
{
    TagLib::MPEG::File file(copy.Path().c_str());
    TagLib::ID3v2::Tag* pTag = file.ID3v2Tag(true);
    const auto fnAdd = [pTag](const char* pszName, const char* pszValue) {
        if (!pszValue)
            return;
        auto* pFrame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        pFrame->setDescription(pszName);
        pFrame->setText(pszValue);
        pTag->addFrame(pFrame); // the tag owns its frames
    };
    fnAdd("REPLAYGAIN_TRACK_GAIN", pszTrackGain);
    fnAdd("REPLAYGAIN_TRACK_PEAK", pszTrackPeak);
    fnAdd("REPLAYGAIN_ALBUM_GAIN", pszAlbumGain);
    file.save(TagLib::MPEG::File::ID3v2);
}

// The level of played against decoded, in dB, over nCount samples from nFirst.
double LevelChangeDb(const std::vector<int16_t>& played, const std::vector<int16_t>& decoded,
                     size_t nFirst, size_t nCount)
{
    double dPlayed = 0.0;
    double dDecoded = 0.0;
    for (size_t i = nFirst; i < nFirst + nCount && i < played.size() && i < decoded.size(); ++i) {
        dPlayed += static_cast<double>(played[i]) * played[i];
        dDecoded += static_cast<double>(decoded[i]) * decoded[i];
    }
    return 10.0 * std::log10(dPlayed / dDecoded);
}

class ReplayGainPlaybackTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        ASSERT_TRUE(StartPlayer(nullptr));
        const std::string strWav = TempPath(".wav");
        ASSERT_EQ(RunTool(VIRELMO_DECODE_TOOL, {FixturePath(SOUND_FIXTURE), strWav}).exitCode, 0);
        m_decoded = WavSamples(ReadWholeFile(strWav));
        std::remove(strWav.c_str());
        ASSERT_FALSE(m_decoded.empty());
    }

    // Plays the files as a queue in the mode the command nModeCommand sets; the samples queued.
    // The files appended (as the queue window's drops append them) follow them.
    std::vector<int16_t> Play(unsigned nModeCommand, const QStringList& files,
                              const QStringList& appended = {})
    {
        Frame()->SendCommand(nModeCommand);
        const std::string strWav = TempPath(".wav");
        WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
        EXPECT_TRUE(Frame()->Player()->PlayFiles(files));
        if (!appended.isEmpty())
            Frame()->Player()->AppendFiles(appended);
        // The start holds its first frame until the gain is known, and the status bar names it.
        m_strStatusAtStart.clear();
        EXPECT_TRUE(PumpEventsUntil([this] {
            const QString strShown = Frame()->m_statusBar->currentMessage();
            if (strShown.contains(QStringLiteral("ReplayGain")) && m_strStatusAtStart.isEmpty())
                m_strStatusAtStart = strShown;
            return !View()->IsDeviceOpen();
        }));
        std::vector<int16_t> samples = WavSamples(ReadWholeFile(strWav));
        std::remove(strWav.c_str());
        return samples;
    }

    // Every sample of the file playing from nFirst on is the decoded one times dFactor, as the
    // view multiplies: in 16.16 fixed point, rounded to the nearest.
    void ExpectScaled(const std::vector<int16_t>& played, size_t nFirst, double dFactor)
    {
        ASSERT_GE(played.size(), nFirst + m_decoded.size());
        const long long nGain = std::lround(dFactor * 65536);
        size_t nWrong = 0;
        for (size_t i = 0; i < m_decoded.size(); ++i) {
            const long long nExpected = (m_decoded[i] * nGain + 32768) >> 16;
            nWrong += played[nFirst + i] != std::clamp<long long>(nExpected, -32768, 32767);
        }
        EXPECT_EQ(nWrong, 0u);
    }

    std::vector<int16_t> m_decoded;
    QString m_strStatusAtStart;
};

TEST_F(ReplayGainPlaybackTest, TrackModeChangesTheLevelByTheTaggedGainFromTheFirstSample)
{
    CTaggedCopy tagged;
    WriteGains(tagged, "-6.20 dB", "0.9", "-3.00 dB");

    const std::vector<int16_t> played = Play(ID_REPLAYGAIN_TRACK, {tagged.QPath()});
    ASSERT_EQ(played.size(), m_decoded.size());
    EXPECT_NEAR(LevelChangeDb(played, m_decoded, 0, played.size()), -6.2, 0.1);
    ExpectScaled(played, 0, std::pow(10.0, -6.2 / 20.0));
    EXPECT_TRUE(m_strStatusAtStart.contains(QString::fromUtf8("ReplayGain: -6.2 дБ")))
        << m_strStatusAtStart.toStdString();

    // Off (the default) plays the tagged file as decoded, bit for bit.
    EXPECT_EQ(Play(ID_REPLAYGAIN_OFF, {tagged.QPath()}), m_decoded);
}

TEST_F(ReplayGainPlaybackTest, AFileWithoutGainsPlaysAsDecodedInEveryMode)
{
    CTaggedCopy untagged;
    EXPECT_EQ(Play(ID_REPLAYGAIN_TRACK, {untagged.QPath()}), m_decoded);
    EXPECT_TRUE(m_strStatusAtStart.contains(QString::fromUtf8("ReplayGain: 0.0 дБ")))
        << m_strStatusAtStart.toStdString();
    EXPECT_EQ(Play(ID_REPLAYGAIN_ALBUM, {untagged.QPath()}), m_decoded);
}

TEST_F(ReplayGainPlaybackTest, ThePeakLowersAGainThatWouldClip)
{
    // +6 dB on a peak of 1.2 would clip: the gain is 1 / 1.2 instead (-1.58 dB).
    CTaggedCopy tagged;
    WriteGains(tagged, "+6.00 dB", "1.2", nullptr);
    const std::vector<int16_t> played = Play(ID_REPLAYGAIN_TRACK, {tagged.QPath()});
    EXPECT_NEAR(LevelChangeDb(played, m_decoded, 0, played.size()), 20.0 * std::log10(1.0 / 1.2),
                0.1);
    ExpectScaled(played, 0, 1.0 / 1.2);
}

TEST_F(ReplayGainPlaybackTest, AlbumModeTakesTheAlbumGainOnlyWhenTheQueueSharesIt)
{
    CTaggedCopy first;
    CTaggedCopy second;
    CTaggedCopy otherAlbum;
    WriteGains(first, "-2.00 dB", "0.5", "-5.00 dB");
    WriteGains(second, "-8.00 dB", "0.5", "-5.00 dB");
    WriteGains(otherAlbum, "-4.00 dB", "0.5", "-9.00 dB");
    const size_t nFile = m_decoded.size();

    // One album: both files at its gain, so that they keep their levels against each other.
    std::vector<int16_t> played = Play(ID_REPLAYGAIN_ALBUM, {first.QPath(), second.QPath()});
    ASSERT_EQ(played.size(), 2 * nFile);
    EXPECT_NEAR(LevelChangeDb(played, m_decoded, 0, nFile), -5.0, 0.1);
    std::vector<int16_t> secondHalf(played.begin() + static_cast<long>(nFile), played.end());
    EXPECT_NEAR(LevelChangeDb(secondHalf, m_decoded, 0, nFile), -5.0, 0.1);
    ExpectScaled(played, 0, std::pow(10.0, -5.0 / 20.0));
    ExpectScaled(played, nFile, std::pow(10.0, -5.0 / 20.0));

    // Files of two albums: each at its own gain.
    played = Play(ID_REPLAYGAIN_ALBUM, {first.QPath(), otherAlbum.QPath()});
    ASSERT_EQ(played.size(), 2 * nFile);
    ExpectScaled(played, 0, std::pow(10.0, -2.0 / 20.0));
    ExpectScaled(played, nFile, std::pow(10.0, -4.0 / 20.0));

    // Track mode: each file at its own gain, album or not. The second, joined to the first as
    // its decoding ends, tells its gain once it is the file playing.
    QStringList told;
    const QMetaObject::Connection connection = QObject::connect(
        Frame()->Player(), &CPlaybackController::ReplayGainApplied, Frame(),
        [this, &told](double dGainDb) {
            told << QStringLiteral("%1 %2").arg(dGainDb).arg(Frame()->Player()->CurrentFile());
        });
    played = Play(ID_REPLAYGAIN_TRACK, {first.QPath(), second.QPath()});
    QObject::disconnect(connection);
    ASSERT_EQ(played.size(), 2 * nFile);
    ExpectScaled(played, 0, std::pow(10.0, -2.0 / 20.0));
    ExpectScaled(played, nFile, std::pow(10.0, -8.0 / 20.0));
    EXPECT_EQ(told, (QStringList{QStringLiteral("-2 ") + first.QPath(),
                                 QStringLiteral("-8 ") + second.QPath()}));
}

TEST_F(ReplayGainPlaybackTest, AppendedFilesPlayAtTheirGainFromTheirFirstSample)
{
    CTaggedCopy first;
    CTaggedCopy sameAlbum;
    CTaggedCopy otherAlbum;
    WriteGains(first, "-2.00 dB", "0.5", "-5.00 dB");
    WriteGains(sameAlbum, "-8.00 dB", "0.5", "-5.00 dB");
    WriteGains(otherAlbum, "-4.00 dB", "0.5", "-9.00 dB");
    const size_t nFile = m_decoded.size();
    struct SCase
    {
        const char* pszWhat;
        unsigned nMode;
        const CTaggedCopy* pAppended;
        double dAppendedGainDb;
    };
    const SCase cases[] = {
        {"track mode", ID_REPLAYGAIN_TRACK, &sameAlbum, -8.0},
        {"album mode, the same album", ID_REPLAYGAIN_ALBUM, &sameAlbum, -5.0},
        // The queue holds two albums now: the file appended takes its own gain.
        {"album mode, another album", ID_REPLAYGAIN_ALBUM, &otherAlbum, -4.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const std::vector<int16_t> played = Play(c.nMode, {first.QPath()}, {c.pAppended->QPath()});
        ASSERT_EQ(played.size(), 2 * nFile);
        const std::vector<int16_t> appended(played.begin() + static_cast<long>(nFile),
                                            played.end());
        EXPECT_NEAR(LevelChangeDb(appended, m_decoded, 0, nFile), c.dAppendedGainDb, 0.1);
        ExpectScaled(played, nFile, std::pow(10.0, c.dAppendedGainDb / 20.0));
    }
}

TEST_F(ReplayGainPlaybackTest, TheGainJoinsTheVolumeInOneMultiplication)
{
    CTaggedCopy tagged;
    WriteGains(tagged, "-6.20 dB", "0.9", nullptr);
    Frame()->Player()->SetVolume(0.5);
    const std::vector<int16_t> played = Play(ID_REPLAYGAIN_TRACK, {tagged.QPath()});
    ExpectScaled(played, 0, 0.5 * std::pow(10.0, -6.2 / 20.0));
}

} // namespace
