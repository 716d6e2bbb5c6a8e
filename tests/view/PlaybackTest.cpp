// Playback through the view: what it queues, the open command, the ten-buffer cycle with its end
// and its stop, a file chosen while another plays, and playing in real time.
#include "FinishListener.h"
#include "PlaybackFixture.h"
#include "RecordingToneSounder.h"

#include "platform/FileNames.h"

#include <QTimer>

#include <cstdio>
#include <random>
#include <sys/stat.h>

namespace {

// ---- The key property: what the view queues is exactly what virelmo-decode writes ----

TEST_F(PlaybackTest, EveryFixturePlaysExactlyTheBytesTheDecodeToolWrites)
{
    for (const std::string& strFile : FixtureAndDemoPaths()) {
        SCOPED_TRACE(strFile);
        MakeView(); // a fresh decoder, as the tool has
        const std::string strWav = TempPath(".wav");
        WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
        const size_t nBoxesBefore = Boxes().size();
        Open(strFile);
        ASSERT_TRUE(m_pView->IsDeviceOpen());
        ASSERT_TRUE(PumpUntilClosed());
        EXPECT_FALSE(m_pView->m_bPlaying);

        bool bRefused = false;
        const std::vector<uint8_t> expected = DecodeWithTool(strFile, &bRefused);
        const std::vector<uint8_t> played = ReadWholeFile(strWav);
        std::remove(strWav.c_str());
        // Only a file without MPEG audio has its box.
        EXPECT_EQ(Boxes().size() - nBoxesBefore, bRefused ? 1u : 0u)
            << m_pDialogs->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
        if (bRefused) {
            // Nothing to play (the empty file): the device opened and closed with no sound.
            EXPECT_EQ(played.size(), 44u);
        } else {
            ASSERT_GT(expected.size(), 44u);
            EXPECT_TRUE(played == expected)
                << "played " << played.size() << " bytes, expected " << expected.size();
        }
    }
}

// ---- Opening ----

TEST_F(PlaybackTest, OpenReportsTheFirstFrameAndOpensTwoChannelsAtTheStreamRate)
{
    struct SCase
    {
        const char* pszFile;
        const char* pszOpenStatus;
        const char* pszCycleStatus;
        DWORD nRate;
    };
    const SCase cases[] = {
        {"l3-44k-stereo-128.mp3",
         "Фрейм OK. Bitrate = 128   Каналов = 2   Частота ЦАП= 44100   Верхняя полоса частот = 32",
         "Bitrate=128. Каналов=2. ЦАП=44100. Полос=32. Отсчетов = 1152. ", 44100},
        {"l3-44k-mono-64.mp3",
         "Фрейм OK. Bitrate = 64   Каналов = 1   Частота ЦАП= 44100   Верхняя полоса частот = 32",
         "Bitrate=64. Каналов=1. ЦАП=44100. Полос=32. Отсчетов = 1152. ", 44100},
        {"l3-22k-joint-64.mp3",
         "Фрейм OK. Bitrate = 64   Каналов = 2   Частота ЦАП= 22050   Верхняя полоса частот = 32",
         "Bitrate=64. Каналов=2. ЦАП=22050. Полос=32. Отсчетов = 576. ", 22050},
        {"l2-48k-mono-crc-48.mp2",
         "Фрейм OK. Bitrate = 48   Каналов = 1   Частота ЦАП= 48000   Верхняя полоса частот = 8",
         "Bitrate=48. Каналов=1. ЦАП=48000. Полос=8. Отсчетов = 1152. ", 48000},
        {"l2-44k-dual-192.mp2",
         "Фрейм OK. Bitrate = 192   Каналов = 2   Частота ЦАП= 44100   Верхняя полоса частот = 30",
         "Bitrate=192. Каналов=2. ЦАП=44100. Полос=30. Отсчетов = 1152. ", 44100},
        {"l3-44k-junk.mp3",
         "Фрейм OK. Bitrate = 64   Каналов = 1   Частота ЦАП= 44100   Верхняя полоса частот = 32",
         "Bitrate=64. Каналов=1. ЦАП=44100. Полос=32. Отсчетов = 1152. ", 44100},
    };
    // A stalled device keeps the buffers it is given, so the cycle stops with ten queued.
    m_pSink->SetStalled(true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszFile);
        MakeView();
        m_log.notes.clear();
        Open(FixturePath(c.pszFile));
        EXPECT_EQ(m_pView->m_strStatus, Utf8(c.pszOpenStatus));
        EXPECT_EQ(m_pView->m_bFileChosen, 1);
        EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(FixturePath(c.pszFile)));
        ASSERT_TRUE(m_pView->IsDeviceOpen());
        EXPECT_TRUE(m_pView->m_bPlaying);
        EXPECT_TRUE(StopEnabled());

        const WAVEFORMATEX& f = m_pView->m_waveFormat;
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, 2);
        EXPECT_EQ(f.nSamplesPerSec, c.nRate);
        EXPECT_EQ(f.nAvgBytesPerSec, 4 * c.nRate);
        EXPECT_EQ(f.nBlockAlign, 4);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.cbSize, 0);

        // The nine empty buffers come back, each with the next frame decoded into it.
        ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
        PumpUntilQuiet();
        EXPECT_EQ(m_log.Count(MM_WOM_DONE), 9);
        EXPECT_EQ(m_pView->m_strStatus, Utf8(c.pszCycleStatus));
        EXPECT_TRUE(m_pDialogs->MessageBoxTexts().isEmpty());
    }
}

// The status a returned buffer builds follows the frames' figures when the same view plays
// files that differ in them, and comes back to the first file's.
TEST_F(PlaybackTest, TheCycleStatusFollowsTheFiguresFromFileToFileInOneView)
{
    const char* const pszFirst = "Bitrate=128. Каналов=2. ЦАП=44100. Полос=32. Отсчетов = 1152. ";
    const std::pair<const char*, const char*> cases[] = {
        {"l3-44k-stereo-128.mp3", pszFirst},
        {"l3-22k-joint-64.mp3", "Bitrate=64. Каналов=2. ЦАП=22050. Полос=32. Отсчетов = 576. "},
        {"l2-48k-mono-crc-48.mp2", "Bitrate=48. Каналов=1. ЦАП=48000. Полос=8. Отсчетов = 1152. "},
        {"l3-44k-stereo-128.mp3", pszFirst},
    };
    m_pSink->SetStalled(true);
    for (const auto& [pszFile, pszCycleStatus] : cases) {
        SCOPED_TRACE(pszFile);
        m_log.notes.clear();
        Open(FixturePath(pszFile));
        ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
        PumpUntilQuiet();
        EXPECT_EQ(m_pView->m_strStatus, Utf8(pszCycleStatus));
        EXPECT_EQ(m_pView->m_strMessage,
                  m_pView->m_strStatus.mid(m_pView->m_strStatus.indexOf(Utf8("Отсчетов"))));
        ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
        ASSERT_TRUE(PumpUntilClosed());
    }
}

TEST_F(PlaybackTest, CancellingTheDialogChangesNothing)
{
    m_pDialogs->AnswerCancel();
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_OPEN_MP3));
    ASSERT_EQ(m_pDialogs->Dialogs().size(), 1u);
    // Every file first, as always; then the MPEG audio files alone.
    EXPECT_EQ(m_pDialogs->Dialogs()[0].strFilter,
              QStringLiteral("All Files (*.*)|*.*|MPEG audio (*.mp3 *.mp2 *.mp1 *.mpa)|"
                             "*.mp3;*.mp2;*.mp1;*.mpa||"));
    EXPECT_EQ(m_pView->m_bFileChosen, 0);
    EXPECT_TRUE(m_pView->m_strPathName.isEmpty());
    EXPECT_EQ(m_pView->m_strStatus, Utf8("Нет сообщения"));
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(m_beeps.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlaybackTest, AFileThatCannotBeOpenedShowsItsPathInABoxOfTheView)
{
    const std::string strPath = TempPath("-no-such-file.mp3");
    Open(strPath);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strCaption, Utf8("Не удалось открыть входной битстрим"));
    EXPECT_EQ(Boxes()[0].strText,
              QString::fromStdString(strPath) + Utf8("\n\nV - No such file or directory - 171."));
    EXPECT_EQ(Boxes()[0].nType, MB_OK);
    EXPECT_EQ(m_pView->m_bFileChosen, 1);
    EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(strPath));
    EXPECT_EQ(m_pView->m_strStatus, Utf8("Нет сообщения"));
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    // The decoder was closed before the attempt, with its beeps.
    EXPECT_EQ(m_beeps, DECODER_CLOSE_BEEPS);
}

// What is not a regular file is refused before anything opens it: a named pipe would hold the
// window until a writer came, a device such as /dev/zero would never end.
TEST_F(PlaybackTest, OnlyARegularFileIsOpenedAndTheBoxSaysWhyAnotherIsNot)
{
    const std::string strFifo = TempPath(".mp3");
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    const std::pair<std::string, const char*> cases[] = {
        {strFifo, "Is a named pipe, not a file"},
        {"/dev/zero", "Is a device, not a file"},
        {std::string(VIRELMO_FIXTURES_DIR), "Is a directory"},
    };
    for (const auto& [strPath, pszReason] : cases) {
        SCOPED_TRACE(strPath);
        const size_t nBoxesBefore = Boxes().size();
        Open(strPath);
        ASSERT_EQ(Boxes().size(), nBoxesBefore + 1);
        EXPECT_EQ(Boxes().back().strCaption, Utf8("Не удалось открыть входной битстрим"));
        EXPECT_EQ(Boxes().back().strText,
                  QStringLiteral("%1\n\nV - %2 - 171.")
                      .arg(QString::fromStdString(strPath), QString::fromUtf8(pszReason)));
        EXPECT_FALSE(m_pView->IsDeviceOpen());
    }
    std::remove(strFifo.c_str());
}

// The WAV output never replaces the file being played: its device does not open.
TEST_F(PlaybackTest, AWavOutputThatIsTheFilePlayedLeavesItAsItIs)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    const CTempFile file(bytes);
    WaveOutSetSink(MakeWavSink(QString::fromStdString(file.Path()), true));
    Open(file.Path());
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].strText.startsWith(Utf8("Не удалось открыть звуковое устройство")));
    EXPECT_TRUE(WaveSinkHasFailed());
    EXPECT_EQ(ReadWholeFile(file.Path()), bytes);
}

// A file name whose bytes are not UTF-8 still names its file.
TEST_F(PlaybackTest, AFileWhoseNameIsNotUtf8Plays)
{
    const QByteArray name = QByteArray::fromStdString(TempPath("-caf\xe9.mp3"));
    const std::vector<uint8_t> bytes = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    {
        std::FILE* pFile = std::fopen(name.constData(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    m_pDialogs->AnswerFile(DecodeFileName(name));
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_OPEN_MP3));
    EXPECT_TRUE(Boxes().empty())
        << m_pDialogs->MessageBoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(m_pView->FoundFirstFrame());
    ASSERT_TRUE(PumpUntilClosed());
    std::remove(name.constData());
}

// ---- The cycle and its end ----

TEST_F(PlaybackTest, ASingleFramePlaysFromTheLastBufferAndTheDeviceClosesAfterTheLastReturn)
{
    const auto frames = SplitFrames(ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")));
    ASSERT_GT(frames.size(), 10u);
    CTempFile file(frames[0], ".mp2");
    int nClosedHookCalls = 0;
    CFinishListener listener(m_pView.get(), [&] {
        ++nClosedHookCalls;
        EXPECT_FALSE(m_pView->m_bPlaying);
        EXPECT_EQ(m_beeps.size(), DECODER_CLOSE_BEEPS.size() + DEVICE_CLOSED_BEEPS.size());
    });
    Open(file.Path());
    EXPECT_EQ(m_pView->m_strStatus,
              Utf8("Фрейм OK. Bitrate = 128   Каналов = 2   Частота ЦАП= 44100   "
                   "Верхняя полоса частот = 27"));
    ASSERT_TRUE(PumpUntilClosed());

    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].lengths, std::vector<uint32_t>{4608});
    EXPECT_TRUE(devices[0].bytes == WavData(DecodeWithTool(file.Path())));

    // Open, the ten returns (nine empty ones first, the frame last), then the close.
    const auto& notes = m_log.notes;
    ASSERT_EQ(notes.size(), 12u);
    EXPECT_EQ(notes.front().nMessage, MM_WOM_OPEN);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(notes[1 + k].nMessage, MM_WOM_DONE);
        EXPECT_EQ(notes[1 + k].nBuffer, k);
    }
    EXPECT_EQ(notes.back().nMessage, MM_WOM_CLOSE);

    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
    EXPECT_EQ(nClosedHookCalls, 1);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(StopEnabled());
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    EXPECT_TRUE(m_pView->m_strStatus.isEmpty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlaybackTest, AnEmptyFileStillOpensAndClosesTheDevice)
{
    Open(FixturePath("empty.mp3"));
    // The header fields are still those of a decoder that has read nothing.
    EXPECT_EQ(m_pView->m_strStatus,
              Utf8("Входной битстрим пуст. Bitrate = 0   Каналов = 0   Частота ЦАП= 22050   "
                   "Верхняя полоса частот = 0"));
    ASSERT_TRUE(m_pView->IsDeviceOpen());
    ASSERT_TRUE(PumpUntilClosed());

    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].format.nSamplesPerSec, 22050u);
    EXPECT_TRUE(devices[0].lengths.empty());
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 10);
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 1);
    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
    EXPECT_FALSE(m_pView->m_bPlaying);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText.section(QLatin1Char('\n'), -1),
              Utf8("V - No MPEG audio was found in the file - 145."));
}

// Whatever a file without MPEG audio holds, the device opens and closes as for any file, and
// then one box in the program's style names the file and says that it holds no MPEG audio.
TEST_F(PlaybackTest, AFileWithoutMpegAudioIsNamedInABoxAfterTheDeviceHasClosed)
{
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 0x24, 0x10, 0, 0, 'W', 'A', 'V', 'E'};
    std::mt19937 random(3);
    for (int i = 0; i < 4096; ++i)
        wave.push_back(static_cast<uint8_t>(random() & 0x3F)); // quiet sound: no sync word
    const std::string strText = "Just a line of text, no sound in it at all.\n";
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(2000, 0xFF); // runs of one-bits that look like sync words everywhere
    // The picture's last would-be header names the reserved sampling rate, so the device
    // refuses its format: the box still says what is wrong with the file.
    const struct
    {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        bool bDeviceOpens;
    } cases[] = {
        {"empty", {}, true},
        {"text", std::vector<uint8_t>(strText.begin(), strText.end()), true},
        {"wave file", wave, true},
        {"picture", png, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        InstallScriptedDevice();
        m_beeps.clear();
        CTempFile file(c.bytes, ".mp3");
        Open(file.Path());
        EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Входной битстрим пуст.")));
        EXPECT_EQ(m_pView->IsDeviceOpen(), c.bDeviceOpens);
        if (c.bDeviceOpens) {
            EXPECT_TRUE(Boxes().empty()) << "no box before the device has closed";
            ASSERT_TRUE(PumpUntilClosed());
            EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
            const auto devices = m_pRecorder->Devices();
            ASSERT_EQ(devices.size(), 1u);
            EXPECT_TRUE(devices[0].lengths.empty());
        }
        EXPECT_FALSE(m_pView->m_bPlaying);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
        EXPECT_EQ(Boxes()[0].strText, Utf8("В файле %1 не найден звук MPEG.\n\n"
                                           "V - No MPEG audio was found in the file - 145.")
                                          .arg(QString::fromStdString(file.Path())));
        EXPECT_FALSE(m_pView->FoundFirstFrame());
    }

    // A file with frames after one without: no box.
    InstallScriptedDevice();
    Open(FixturePath("l2-44k-stereo-128.mp2"));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(m_pView->FoundFirstFrame());
    EXPECT_TRUE(Boxes().empty());
}

// Frames that do not decode (results 0 and 2) are skipped while the first frame is searched; in
// the middle of the stream each one sends its buffer round empty, and no frame goes missing.
TEST_F(PlaybackTest, HeadersThatStartNoFrameArePassedOverWithoutAGap)
{
    auto frames = SplitFrames(ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")));
    frames.resize(12);
    const std::vector<uint8_t> original = Join(frames);
    const auto falseJoint = ReservedLayerHeader(true);
    const auto falseStereo = ReservedLayerHeader(false);
    std::vector<std::vector<uint8_t>> parts = {falseJoint, falseStereo};
    for (size_t i = 0; i < frames.size(); ++i) {
        parts.push_back(frames[i]);
        if (i == 2)
            parts.push_back(falseJoint);
        if (i == 5)
            parts.push_back(falseStereo);
    }
    CTempFile file(Join(parts), ".mp2");
    CTempFile originalFile(original, ".mp2");

    Open(file.Path());
    EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Фрейм OK. Bitrate = 128")));
    ASSERT_TRUE(PumpUntilClosed());

    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].lengths, std::vector<uint32_t>(12, 4608));
    // Nine empty returns at the start and one per frame: the false headers cost no buffer.
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 9 + 12);
    const std::vector<uint8_t> expected = WavData(DecodeWithTool(originalFile.Path()));
    ASSERT_EQ(expected.size(), 12u * 4608u);
    EXPECT_TRUE(devices[0].bytes == expected);
    EXPECT_TRUE(devices[0].bytes == WavData(DecodeWithTool(file.Path())));
    EXPECT_TRUE(Boxes().empty());
}

// A Layer III frame whose second granule runs out of main data decodes its first granule and is
// then refused. When such a frame is all a file holds, nothing of it may be played.
TEST_F(PlaybackTest, AFileWithNoGoodFramePlaysNothingOfTheRefusedOne)
{
    Layer3FrameFields frame;
    frame.header.mode = 3;
    frame.gr[1][0].part2_3_length = 4095;
    frame.gr[1][0].big_values = 288;
    frame.gr[1][0].table_select[0] = 24;
    frame.gr[1][0].table_select[1] = 24;
    frame.gr[1][0].table_select[2] = 24;
    CBitWriter w;
    PutLayer3Frame(w, frame, std::vector<uint8_t>(Layer3MainDataBytes(frame.header), 0));
    CTempFile file(w.Bytes());
    {
        auto pDecoder = std::make_unique<CMpegAudioDecoder>();
        ASSERT_TRUE(pDecoder->Open(file.Path()));
        ASSERT_EQ(pDecoder->DecodeFrame(), CMpegAudioDecoder::FRAME_NOT_USABLE);
        ASSERT_EQ(pDecoder->m_nSamples, 576) << "the frame should leave one granule of PCM";
    }

    Open(file.Path());
    EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Входной битстрим пуст.")));
    ASSERT_TRUE(PumpUntilClosed());
    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].lengths.empty());
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 10);
}

TEST_F(PlaybackTest, StopResetsAndClosesTheDeviceAndIgnoresTheReturnsThatFollow)
{
    m_pSink->SetStalled(true);
    Open(FixturePath("l3-44k-stereo-128.mp3"));
    ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
    PumpUntilQuiet();
    ASSERT_TRUE(StopEnabled());
    const int nInPos = m_pView->m_decoder.m_nInPos;
    const int nFrameBits = m_pView->m_decoder.m_nFrameBits;
    const QString strStatus = m_pView->m_strStatus;
    m_beeps.clear();

    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(StopEnabled());
    ASSERT_TRUE(PumpUntilClosed());

    // All ten buffers came back after the stop, and none of them was decoded into or queued.
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 19);
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 1);
    EXPECT_EQ(m_pView->m_decoder.m_nInPos, nInPos);
    EXPECT_EQ(m_pView->m_decoder.m_nFrameBits, nFrameBits);
    EXPECT_EQ(m_pView->m_strStatus, strStatus);
    EXPECT_EQ(m_beeps, DEVICE_CLOSED_BEEPS);
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    EXPECT_TRUE(Boxes().empty());

    // Stop is disabled now, and given anyway it does nothing.
    m_beeps.clear();
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    PumpUntilQuiet();
    EXPECT_TRUE(m_beeps.empty());
    EXPECT_TRUE(Boxes().empty());
}

// ---- A file chosen while another plays ----

TEST_F(PlaybackTest, AFileChosenWhilePlayingClosesTheEarlierDeviceFirst)
{
    m_pSink->SetStalled(true);
    Open(FixturePath("l3-44k-stereo-128.mp3"));
    ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
    PumpUntilQuiet();
    const HWAVEOUT hFirst = m_pView->m_hWaveOut;
    m_beeps.clear();

    m_pSink->SetStalled(false);
    const std::string strSecond = FixturePath("l2-22k-stereo-64.mp2");
    Open(strSecond);
    // By the time the new file is opened the earlier device has closed, with its beeps.
    EXPECT_EQ(m_beeps, Concat(DEVICE_CLOSED_BEEPS, DECODER_CLOSE_BEEPS));
    ASSERT_TRUE(m_pView->IsDeviceOpen());
    EXPECT_NE(m_pView->m_hWaveOut, hFirst);
    EXPECT_EQ(m_pView->m_waveFormat.nSamplesPerSec, 22050u);
    ASSERT_TRUE(PumpUntilClosed());

    // Every notification of the first device came before the first of the second.
    const auto& notes = m_log.notes;
    size_t nFirstOfSecond = notes.size();
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].hWaveOut != hFirst) {
            nFirstOfSecond = i;
            break;
        }
    }
    ASSERT_LT(nFirstOfSecond, notes.size());
    EXPECT_EQ(notes[nFirstOfSecond - 1].nMessage, MM_WOM_CLOSE);
    for (size_t i = nFirstOfSecond; i < notes.size(); ++i)
        EXPECT_NE(notes[i].hWaveOut, hFirst) << i;

    // The second file played whole: its frames decoded with a decoder that had played
    // another file, so count them rather than compare bytes.
    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u); // the stalled first device records nothing
    EXPECT_EQ(devices[0].bytes.size(), WavData(DecodeWithTool(strSecond)).size());
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlaybackTest, AFileChosenBeforeTheDeviceReportedOpenReplacesItQuietly)
{
    Open(FixturePath("l3-44k-mono-64.mp3"));
    const std::string strSecond = FixturePath("l2-44k-mono-96.mp2");
    Open(strSecond); // the first device's open notification has not been delivered yet
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(Boxes().empty());
    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0].lengths.empty());
    EXPECT_EQ(devices[1].bytes.size(), WavData(DecodeWithTool(strSecond)).size());
}

TEST_F(PlaybackTest, AFileChosenAfterAFailedStopTriesTheCloseAgain)
{
    m_pSink->SetStalled(true);
    Open(FixturePath("l3-44k-stereo-128.mp3"));
    PumpUntilQuiet();
    m_pSink->FailCall(EWaveOutCall::Close, MMSYSERR_NOMEM);
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(m_pView->IsDeviceOpen());

    m_pSink->SetStalled(false);
    Open(FixturePath("l2-16k-mono-32.mp2"));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 2);
    EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(FixturePath("l2-16k-mono-32.mp2")));
}

TEST_F(PlaybackTest, AFileChosenWhileTheEarlierDeviceWillNotCloseIsNotOpened)
{
    m_pSink->SetStalled(true);
    const std::string strFirst = FixturePath("l3-44k-stereo-128.mp3");
    Open(strFirst);
    PumpUntilQuiet();
    m_pSink->FailCall(EWaveOutCall::Close, MMSYSERR_NOMEM, -1);
    m_beeps.clear();

    Open(FixturePath("l2-16k-mono-32.mp2"));
    const QStringList texts = m_pDialogs->MessageBoxTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], Utf8("Не удалось закрыть ЦАП - waveOutClose.\n\n"
                             "V - Unable to allocate or lock memory - 125."));
    EXPECT_EQ(texts[1], Utf8("Звуковое устройство не закрылось, новый файл не открыт.\n\n"
                             "V - The device of the playback before did not close - 141."));
    EXPECT_EQ(Boxes()[1].strCaption, AfxGetAppTitle());
    // Nothing of the new file was taken: not its name, not the decoder, not the block.
    EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(strFirst));
    EXPECT_TRUE(m_beeps.empty());
    EXPECT_NE(m_pView->m_pPcmBlock, nullptr);
    EXPECT_FALSE(m_pView->m_bPlaying);
}

// ---- In real time ----

// SDL's dummy driver consumes the sound in real time without a sound card: about a second of
// sound plays to its end and the device closes.
TEST_F(PlaybackTest, AShortFilePlaysToItsEndOnTheSdlDummyDriver)
{
    const char* pszOldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string strOldDriver = pszOldDriver ? pszOldDriver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WaveOutSetSink(MakeSdlSink());

    auto frames = SplitFrames(ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")));
    frames.resize(40); // 40 x 1152 pairs at 44.1 kHz: 1.04 s
    CTempFile file(Join(frames), ".mp2");
    Open(file.Path());
    ASSERT_TRUE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(PumpUntilClosed());
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 40 + 9);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_TRUE(Boxes().empty());

    if (pszOldDriver)
        setenv("SDL_AUDIODRIVER", strOldDriver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// The closing signal sounds from a queue of tones on a thread of its own: while it sounds, the
// event loop runs (a timer fires) and the view answers its commands; the tones come in their
// order with their lengths.
TEST_F(PlaybackTest, TheWindowGoesOnWhileTheClosingSignalSounds)
{
    SRecordedToneQueue tones;
    tones.pLog->SetGate(false); // the first tone does not end until the test says so
    struct SBeepsToQueue
    {
        BeepOutput fnOld;
        explicit SBeepsToQueue(CToneQueue& queue)
            : fnOld(SetBeepOutput([&queue](int f, int d) { queue.Add(f, d); }))
        {}
        ~SBeepsToQueue() { SetBeepOutput(fnOld); }
    } beepsToQueue(tones.queue);

    CTempFile file(SilentLayer2Stream(3), ".mp2");
    Open(file.Path());
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_FALSE(m_pView->m_bPlaying);

    bool bTimerFired = false;
    QTimer::singleShot(0, [&bTimerFired] { bTimerFired = true; });
    EXPECT_TRUE(PumpEventsUntil([&bTimerFired] { return bTimerFired; }, 5000));
    EXPECT_FALSE(tones.queue.IsIdle());
    EXPECT_FALSE(StopEnabled());
    EXPECT_EQ(tones.pLog->Recorded().size(), 1u); // the first tone still sounds

    tones.pLog->SetGate(true);
    ASSERT_TRUE(tones.queue.WaitUntilIdle(10000));
    ToneList expected;
    for (const SBeep& beep : Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS))
        expected.emplace_back(beep.nFrequency, beep.nDuration);
    expected.push_back(TONE_REST);
    EXPECT_EQ(tones.pLog->Recorded(), expected);
}

} // namespace
