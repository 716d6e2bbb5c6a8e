// The command line: the parser on a table of cases, then the player itself run with the options
// that decide how it starts and ends.
#include "desktop/CommandLine.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "desktop/CommandLineRun.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// What a case expects of the parsed options; null when the case expects an error.
using Check = std::function<void(const SVirelmoOptions&)>;

// A row takes one of two shapes: fnCheck set and pszError null for accepted arguments, or fnCheck
// null and pszError set for refused ones. A refused row needs a real pszError, because an empty
// search text would be found in whatever message the parser gives and the check would say nothing.
struct SParseCase
{
    QStringList arguments;
    Check fnCheck;        // null: the arguments are refused
    const char* pszError; // a piece of the explanation, for refused arguments
};

// The rows are plain data, so a new option or value is covered by adding a row; the loop at the
// end parses each one into fresh options and judges it by fnCheck or pszError.
TEST(CommandLineTest, TheParserAcceptsTheOptionsAndRefusesBadValues)
{
    const SParseCase cases[] = {
        {{},
         [](const SVirelmoOptions& o) {
             EXPECT_FALSE(o.bHelp);
             EXPECT_TRUE(o.strFile.isEmpty());
             EXPECT_TRUE(o.playFiles.isEmpty());
             EXPECT_FALSE(o.bAudioGiven);
             EXPECT_FALSE(o.audio.bFast);
             // 0 is a real drawing mode, so "not given" needs a value outside 0 to 6.
             EXPECT_EQ(o.nMode, -1);
             EXPECT_FALSE(o.bRandom || o.bSmall || o.bBackground || o.bExitWhenDone);
             // A default QSize is -1 x -1 and so not valid, which is how a missing --size is told
             // from a given one.
             EXPECT_FALSE(o.szView.isValid());
         },
         nullptr},
        {{"--help"}, [](const SVirelmoOptions& o) { EXPECT_TRUE(o.bHelp); }, nullptr},
        {{"-h"}, [](const SVirelmoOptions& o) { EXPECT_TRUE(o.bHelp); }, nullptr},
        {{"--version"}, [](const SVirelmoOptions& o) { EXPECT_TRUE(o.bVersion); }, nullptr},
        {{"song.mp3"},
         [](const SVirelmoOptions& o) {
             // A bare file goes to strFile, while files after --play go to playFiles; the two ways
             // of naming a file stay apart in the options.
             EXPECT_EQ(o.strFile, QStringLiteral("song.mp3"));
             EXPECT_TRUE(o.playFiles.isEmpty());
         },
         nullptr},
        {{"a.mp3", "b.mp3"}, nullptr, "only one file"},
        // Every file after --play plays too, in order (a launcher's "--play %F").
        {{"--play", "x.mp3", "b.mp3", "a.mp3"},
         [](const SVirelmoOptions& o) {
             // The names are out of alphabetical order on purpose: x, b, a must come back as x, b,
             // a, so a list that had been sorted would fail here.
             EXPECT_EQ(o.playFiles, (QStringList{QStringLiteral("x.mp3"), QStringLiteral("b.mp3"),
                                                 QStringLiteral("a.mp3")}));
             EXPECT_TRUE(o.strFile.isEmpty());
         },
         nullptr},
        {{"--play", "x.mp3", ""}, nullptr, "--play needs a file"},
        // A launcher's "--play %f" without a file: the window opens with nothing to play.
        {{"--play"},
         [](const SVirelmoOptions& o) {
             EXPECT_TRUE(o.playFiles.isEmpty());
             EXPECT_TRUE(o.strFile.isEmpty());
         },
         nullptr},
        {{"--exit-when-done", "--play"},
         [](const SVirelmoOptions& o) {
             EXPECT_TRUE(o.playFiles.isEmpty());
             // A --play without files does not cancel the options around it, so this start still
             // ends by itself when it finds nothing to play.
             EXPECT_TRUE(o.bExitWhenDone);
         },
         nullptr},
        {{"--play", "--play"}, nullptr, "play"},
        {{"--play", ""}, nullptr, "--play needs a file"},
        {{"--audio", "null", "--fast"},
         [](const SVirelmoOptions& o) {
             EXPECT_TRUE(o.bAudioGiven);
             EXPECT_EQ(o.audio.eSink, EAudioSink::Null);
             EXPECT_TRUE(o.audio.bFast);
         },
         nullptr},
        {{"--audio", "wav:/tmp/out.wav"},
         [](const SVirelmoOptions& o) {
             EXPECT_EQ(o.audio.eSink, EAudioSink::Wav);
             EXPECT_EQ(o.audio.strWavPath, QStringLiteral("/tmp/out.wav"));
             EXPECT_FALSE(o.audio.bFast);
         },
         nullptr},
        {{"--audio", "sdl"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.audio.eSink, EAudioSink::Sdl); },
         nullptr},
        {{"--audio", "wav:"}, nullptr, "wav:PATH"},
        {{"--audio", "alsa"}, nullptr, "alsa"},
        {{"--mode", "0"}, [](const SVirelmoOptions& o) { EXPECT_EQ(o.nMode, 0); }, nullptr},
        {{"--mode", "6"}, [](const SVirelmoOptions& o) { EXPECT_EQ(o.nMode, 6); }, nullptr},
        {{"--mode", "bonfire"}, [](const SVirelmoOptions& o) { EXPECT_EQ(o.nMode, 2); }, nullptr},
        {{"--mode", "Between-Sonograms"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.nMode, 6); },
         nullptr},
        {{"--mode", "sonogram"}, [](const SVirelmoOptions& o) { EXPECT_EQ(o.nMode, 0); }, nullptr},
        {{"--mode", "7"}, nullptr, "0 to 6"},
        {{"--mode", "-1"}, nullptr, "0 to 6"},
        {{"--mode", "two"}, nullptr, "0 to 6"},
        {{"--mode", "1", "--mode", "2"}, nullptr, "only once"},
        {{"--random", "--small", "--exit-when-done"},
         [](const SVirelmoOptions& o) {
             EXPECT_TRUE(o.bRandom);
             EXPECT_TRUE(o.bSmall);
             EXPECT_TRUE(o.bExitWhenDone);
         },
         nullptr},
        {{"--background", "FF8000"},
         [](const SVirelmoOptions& o) {
             EXPECT_TRUE(o.bBackground);
             // The six digits are read as red, green, blue: FF is 255, 80 is 128 and 00 is 0. The
             // next row shows that a leading # is accepted and that the case of the digits does
             // not matter.
             EXPECT_EQ(o.crBackground, RGB(255, 128, 0));
         },
         nullptr},
        {{"--background", "#0a0B0c"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.crBackground, RGB(10, 11, 12)); },
         nullptr},
        {{"--background", "000000"},
         [](const SVirelmoOptions& o) {
             // Black is colour 0, so the colour alone cannot tell a chosen black from no choice;
             // the flag must be set as well.
             EXPECT_TRUE(o.bBackground);
             EXPECT_EQ(o.crBackground, 0u);
         },
         nullptr},
        {{"--background", "12345"}, nullptr, "RRGGBB"},
        {{"--background", "GG0000"}, nullptr, "RRGGBB"},
        {{"--size", "640x360"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.szView, QSize(640, 360)); },
         nullptr},
        {{"--size", "1X1"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.szView, QSize(1, 1)); },
         nullptr},
        {{"--size", "0x10"}, nullptr, "WIDTHxHEIGHT"},
        {{"--size", "20000x10"}, nullptr, "WIDTHxHEIGHT"},
        {{"--size", "640"}, nullptr, "WIDTHxHEIGHT"},
        {{"--size", "-640x360"}, nullptr, "WIDTHxHEIGHT"},
        {{"--snapshot", "pic.png", "--frames", "frames"},
         [](const SVirelmoOptions& o) {
             EXPECT_EQ(o.strSnapshot, QStringLiteral("pic.png"));
             EXPECT_EQ(o.strFramesDir, QStringLiteral("frames"));
         },
         nullptr},
        {{"--frames", ""}, nullptr, "--frames needs a folder"},
        {{"--picture-delay", "40"},
         [](const SVirelmoOptions& o) {
             EXPECT_EQ(o.nPictureDelayMs, 40);
             // The option takes either a number of milliseconds or the word "decoded", and each
             // form has its own field; a number must leave the flag off.
             EXPECT_FALSE(o.bPictureFromDecoder);
         },
         nullptr},
        {{"--picture-delay", "-500"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.nPictureDelayMs, -500); },
         nullptr},
        {{"--picture-delay", "decoded"},
         [](const SVirelmoOptions& o) { EXPECT_TRUE(o.bPictureFromDecoder); },
         nullptr},
        {{"--picture-delay", "501"}, nullptr, "-500 to 500"},
        {{"--picture-delay", "soon"}, nullptr, "\"decoded\""},
        {{"--picture-delay", "1", "--picture-delay", "2"}, nullptr, "only once"},
        {{},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.eReplayGain, EReplayGainMode::Off); },
         nullptr},
        {{"--replaygain", "track"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.eReplayGain, EReplayGainMode::Track); },
         nullptr},
        {{"--replaygain", "Album"},
         [](const SVirelmoOptions& o) { EXPECT_EQ(o.eReplayGain, EReplayGainMode::Album); },
         nullptr},
        {{"--replaygain", "loud"}, nullptr, "off, track or album"},
        {{"--bogus"}, nullptr, "bogus"},
    };
    for (const SParseCase& c : cases) {
        // The joined arguments name the row in a failure report; the rows without arguments show
        // up as an empty trace.
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        SVirelmoOptions options;
        QString strError;
        // The parser expects a full argument list whose first entry is the program's name, so the
        // name is put before the row's own arguments. The empty row therefore becomes a list of
        // one.
        const bool bOk = ParseVirelmoCommandLine(
            QStringList{QStringLiteral("virelmo")} + c.arguments, &options, &strError);
        // An empty std::function converts to false, which is what marks a row as refused.
        if (c.fnCheck) {
            // The options are worth checking only after a successful parse, so a failure here
            // leaves the test at once, and the rows after it are not tried.
            ASSERT_TRUE(bOk) << qPrintable(strError);
            c.fnCheck(options);
        } else {
            ASSERT_FALSE(bOk);
            // Only a piece of the message is compared, so its wording may change as long as it
            // still names the bad value or the accepted form.
            EXPECT_TRUE(strError.contains(QString::fromUtf8(c.pszError))) << qPrintable(strError);
        }
    }
}

// A start that gives only files (or nothing) may hand them to a player that runs; every other
// option asks for a run of its own, and so does --new-instance. --enqueue takes files as --play
// does, and a launcher's --enqueue without files asks for nothing.
TEST(CommandLineTest, OnlyAStartThatGivesFilesMayHandThemOver)
{
    // playFiles is what the parser must collect, and bMayHandOver and bEnqueue are the flags it
    // must derive from the whole command line.
    struct SCase
    {
        QStringList arguments;
        bool bMayHandOver;
        bool bEnqueue;
        QStringList playFiles;
    };
    // The second name holds a blank and must stay one file, since the arguments are passed as a
    // list and not as one line to be split.
    const QStringList ab = {QStringLiteral("a.mp3"), QStringLiteral("b c.mp3")};
    // Most rows that forbid handing over add a single option to one file, so a failure points at
    // that option. Even "--audio sdl" counts as asking for a run of its own. The bare "a.mp3" row
    // expects no playFiles because such a file goes to strFile, and "--enqueue" without files
    // leaves bEnqueue off.
    const SCase cases[] = {
        {{}, true, false, {}},
        {{"a.mp3"}, true, false, {}},
        {{"--play", "a.mp3", "b c.mp3"}, true, false, ab},
        {{"--enqueue", "a.mp3", "b c.mp3"}, true, true, ab},
        {{"--enqueue"}, true, false, {}},
        {{"--new-instance", "--play", "a.mp3"}, false, false, {"a.mp3"}},
        {{"--new-instance"}, false, false, {}},
        {{"--play", "a.mp3", "--audio", "sdl"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--audio", "null"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--audio", "wav:out.wav"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--fast"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--exit-when-done"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--video", "out.mkv"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--frames", "dir"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--snapshot", "p.png"}, false, false, {"a.mp3"}},
        {{"--enqueue", "a.mp3", "--mode", "bonfire"}, false, true, {"a.mp3"}},
        {{"--play", "a.mp3", "--random"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--small"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--background", "102030"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--size", "320x200"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--picture-delay", "20"}, false, false, {"a.mp3"}},
        {{"--play", "a.mp3", "--replaygain", "track"}, false, false, {"a.mp3"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        SVirelmoOptions options;
        QString strError;
        // These rows are all valid command lines; what differs is whether the files may be handed
        // over.
        ASSERT_TRUE(ParseVirelmoCommandLine(QStringList{QStringLiteral("virelmo")} + c.arguments,
                                            &options, &strError))
            << qPrintable(strError);
        EXPECT_EQ(options.bMayHandOver, c.bMayHandOver);
        EXPECT_EQ(options.bEnqueue, c.bEnqueue);
        EXPECT_EQ(options.playFiles, c.playFiles);
    }
    // Each string is split at its blanks, so "--play a.mp3 --enqueue b.mp3" becomes four arguments
    // and "--enqueue=" stays one. A file name with a blank cannot be written in this list.
    for (const char* pszArgs :
         {"--play a.mp3 --enqueue b.mp3", "--enqueue a.mp3 --enqueue b.mp3", "--enqueue="}) {
        SCOPED_TRACE(pszArgs);
        SVirelmoOptions options;
        QString strError;
        EXPECT_FALSE(
            ParseVirelmoCommandLine(QStringList{QStringLiteral("virelmo")} +
                                        QString::fromLatin1(pszArgs).split(QLatin1Char(' ')),
                                    &options, &strError));
        // A refusal must come with an explanation, whatever its wording.
        EXPECT_FALSE(strError.isEmpty());
    }
}

TEST(CommandLineTest, EachDrawingModeHasItsViewCommand)
{
    // The index is the drawing mode. The commands do not follow the modes in order: mode 1 is
    // 32792 and mode 2 is 32791, so the command cannot be worked out as a base plus the mode.
    const UINT expected[] = {32790, 32792, 32791, 32796, 32801, 32803, 32804};
    for (int nMode = 0; nMode < 7; ++nMode)
        EXPECT_EQ(ViewModeCommand(nMode), expected[nMode]) << nMode;
    // Just outside the range, at 7 and at -1, the answer is 0, meaning no command. That includes
    // -1, the value the options hold when no --mode is given.
    EXPECT_EQ(ViewModeCommand(7), 0u);
    EXPECT_EQ(ViewModeCommand(-1), 0u);
}

std::string PlayerPath()
{
    return VIRELMO_PLAYER;
}

// Standard error and the exit code come in result, while standard output is kept apart in stdOut
// because it is collected through a file.
struct SPlayerRun
{
    ToolResult result;
    std::string stdOut;
};

// Standard output is sent to a temporary file, read back once the tool has returned, and the file
// is removed before the result is handed over. The text is built from the byte range, so a zero
// byte in the output would not cut it short.
SPlayerRun RunPlayer(const std::vector<std::string>& args)
{
    const std::string strOut = TempPath(".stdout");
    SPlayerRun run;
    run.result = RunTool(PlayerPath(), args, strOut);
    const std::vector<uint8_t> bytes = ReadWholeFile(strOut);
    run.stdOut.assign(bytes.begin(), bytes.end());
    std::remove(strOut.c_str());
    return run;
}

class PlayerRunTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so a missing player gives
    // this one message instead of a string of misleading failures.
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(PlayerPath())))
            << "build the virelmo target first: " << PlayerPath();
    }
};

// A run that ends by itself answers every message box at once with its default and prints it
// to stderr as one line, even where a person would otherwise be shown the box; a run without
// --exit-when-done leaves the boxes to the person.
TEST(UnattendedRunTest, MessageBoxesArePrintedAndAnsweredAtOnce)
{
    // Both passes take the same steps and differ only in bExitWhenDone, so a different outcome
    // must come from that option.
    for (const bool bExitWhenDone : {true, false}) {
        SCOPED_TRACE(bExitWhenDone ? "--exit-when-done" : "attended");
        SVirelmoOptions options;
        // The options are filled in by hand here instead of by the parser; bAudioGiven and the
        // Null sink together are what "--audio null" would give.
        options.bExitWhenDone = bExitWhenDone;
        options.bAudioGiven = true;
        options.audio.eSink = EAudioSink::Null;
        CCommandLineRun run(options);
        QString strError;
        ASSERT_TRUE(run.Prepare(&strError)) << qPrintable(strError);

        // The person: a provider that records each box and answers No where it can.
        auto pPerson = std::make_shared<CScriptedDialogs>();
        // No differs from the box's default, Yes, so the answer alone shows whether the person or
        // the unattended run gave it.
        pPerson->AnswerMessageBox(IDNO);
        CAnsweringDialogs& dialogs = ApplicationDialogs();
        // The addresses are compared, not the contents: the provider in force must be the very
        // object ApplicationDialogs() returns. This holds only once the run has been set up, so
        // the check comes after Prepare().
        ASSERT_EQ(&dialogs, &GetDialogProvider()) << "the run installs the application's dialogs";
        CAnsweringDialogs withPerson(pPerson);
        // The attended or unattended state is taken from the application's dialogs, which the run
        // has set, and applied to a second object that has the recording provider behind it. The
        // run's decision can thus be tested without showing a real box.
        withPerson.SetUnattended(dialogs.IsUnattended());

        // Capturing starts just before the box and ends just after it, so anything printed while
        // the run was prepared does not get into the compared text.
        testing::internal::CaptureStderr();
        const int nAnswer =
            withPerson.ShowMessageBox(nullptr, QString::fromUtf8("Вопрос?\n\nV - A question - 1."),
                                      QStringLiteral("Q"), MB_YESNO);
        const std::string strErr = testing::internal::GetCapturedStderr();

        // The box is counted in both passes, whether it was answered at once or passed on to the
        // person.
        EXPECT_EQ(withPerson.MessageBoxCount(), 1);
        if (bExitWhenDone) {
            // The title comes first, and the blank line inside the text becomes one space, so
            // title "Q" with "Вопрос?\n\nV - A question - 1." is printed as a single line. The
            // person's provider must not have seen the box at all.
            EXPECT_EQ(nAnswer, IDYES);
            EXPECT_TRUE(pPerson->MessageBoxes().empty());
            EXPECT_EQ(strErr, "Q: Вопрос? V - A question - 1.\n");
        } else {
            EXPECT_EQ(nAnswer, IDNO);
            EXPECT_EQ(pPerson->MessageBoxes().size(), 1u);
            EXPECT_TRUE(strErr.empty());
        }
    }
    // The dialog provider is shared by the whole process, so the one the run installed is dropped
    // before other tests go on.
    SetDialogProvider(nullptr);
}

// --size is honoured to the pixel, the same in every run, down to the window's smallest width;
// a picture narrower than that is refused with a line that says so.
TEST_F(PlayerRunTest, ThePictureSizeIsHonouredOrRefused)
{
    const std::string strFile = FixturePath("bench-30s.mp3");
    // The repeated 230x100 checks that a second run gives the same size as the first, and 640x120
    // that a new size is not held back by the earlier one.
    for (const char* pszSize : {"230x100", "230x100", "640x120"}) {
        SCOPED_TRACE(pszSize);
        const std::string strPng = TempPath(".png");
        const SPlayerRun run =
            RunPlayer({"--play", strFile, "--audio", "null", "--fast", "--exit-when-done", "--size",
                       pszSize, "--snapshot", strPng});
        EXPECT_EQ(run.result.exitCode, 0) << run.result.stdErr;
        // If the player wrote no picture, the image is null and measures 0 x 0, so the comparison
        // below fails with "0x0" and no separate check is needed.
        const QImage snapshot(QString::fromStdString(strPng));
        EXPECT_EQ(QStringLiteral("%1x%2").arg(snapshot.width()).arg(snapshot.height()),
                  QString::fromLatin1(pszSize));
        std::remove(strPng.c_str());
    }
    // The parser itself accepts sizes down to 1x1, as the table above shows, so this refusal comes
    // later, when the size is measured against what the window can take.
    const SPlayerRun narrow = RunPlayer(
        {"--play", strFile, "--audio", "null", "--fast", "--exit-when-done", "--size", "60x100"});
    EXPECT_EQ(narrow.result.exitCode, 2);
    EXPECT_NE(narrow.result.stdErr.find("--size: the picture cannot be 60x100"), std::string::npos)
        << narrow.result.stdErr;
}

TEST_F(PlayerRunTest, HelpVersionAndBadCommandLines)
{
    const SPlayerRun help = RunPlayer({"--help"});
    EXPECT_EQ(help.result.exitCode, 0);
    // "Exit status" is not an option but a piece of the help text, listed here so that the section
    // on exit codes stays in it.
    for (const char* pszOption :
         {"--play", "--audio", "--fast", "--mode", "--random", "--small", "--background", "--size",
          "--snapshot", "--frames", "--exit-when-done", "Exit status"})
        EXPECT_NE(help.stdOut.find(pszOption), std::string::npos) << pszOption;

    const SPlayerRun version = RunPlayer({"--version"});
    EXPECT_EQ(version.result.exitCode, 0);
    // The whole output is compared, final newline included, so nothing else may be printed to
    // standard output.
    EXPECT_EQ(version.stdOut, "virelmo 1.0\n");

    // Mode 9 lies above the highest mode, 6. The message must name the option at fault and point
    // to --help.
    const SPlayerRun bad = RunPlayer({"--mode", "9"});
    EXPECT_EQ(bad.result.exitCode, EXIT_USAGE);
    EXPECT_NE(bad.result.stdErr.find("--mode"), std::string::npos);
    EXPECT_NE(bad.result.stdErr.find("--help"), std::string::npos);
}

TEST_F(PlayerRunTest, ExitWhenDoneWithNothingToPlayEndsAtOnceWithStatusOne)
{
    // No file is given and no output is asked for, so the lack of anything to play is the only
    // reason left for the run to fail.
    const SPlayerRun run = RunPlayer({"--exit-when-done"});
    EXPECT_EQ(run.result.exitCode, EXIT_NOT_PLAYED);
    EXPECT_NE(run.result.stdErr.find("nothing to play"), std::string::npos);
}

TEST_F(PlayerRunTest, ABareFileThatCannotBeOpenedEndsTheProgramWithTheFrameworksMessage)
{
    // Only a name is made here and no file is written to it, so opening it must fail.
    const std::string strMissing = TempPath("-absent.mp3");
    // The file is given bare, without --play. With --exit-when-done the message box is printed to
    // stderr instead of waiting for a person, which lets the test read its text.
    const SPlayerRun run = RunPlayer({strMissing, "--exit-when-done"});
    EXPECT_EQ(run.result.exitCode, EXIT_NOT_PLAYED);
    EXPECT_NE(run.result.stdErr.find("Failed to open document."), std::string::npos)
        << run.result.stdErr;
    EXPECT_NE(run.result.stdErr.find(strMissing), std::string::npos);
}

TEST_F(PlayerRunTest, OutputsThatCannotBeMadeAreRefusedBeforeTheStart)
{
    // There is nothing to play either, yet the status must be EXIT_OUTPUT_FAILED and not
    // EXIT_NOT_PLAYED. That shows the outputs are checked first.
    const SPlayerRun snapshot =
        RunPlayer({"--snapshot", "/nonexistent-folder/pic.png", "--exit-when-done"});
    EXPECT_EQ(snapshot.result.exitCode, EXIT_OUTPUT_FAILED);
    EXPECT_NE(snapshot.result.stdErr.find("does not exist"), std::string::npos);

    const CTempFile file({1}, ".txt"); // a file where the folder should be
    // No folder can be made below a regular file, whatever rights the user running the tests has.
    const SPlayerRun frames = RunPlayer({"--frames", file.Path() + "/sub", "--exit-when-done"});
    EXPECT_EQ(frames.result.exitCode, EXIT_OUTPUT_FAILED);
    EXPECT_NE(frames.result.stdErr.find("--frames"), std::string::npos);
}

TEST_F(PlayerRunTest, PlayingWithPicturesSavesTheSnapshotAndEveryTenthPaint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string strSnapshot = dir.filePath(QStringLiteral("end.png")).toStdString();
    // The folder is only named here, not created; the player has to make it inside the temporary
    // one.
    const std::string strFrames = dir.filePath(QStringLiteral("frames")).toStdString();
    const SPlayerRun run =
        RunPlayer({"--play", FixturePath("l3-44k-stereo-128.mp3"), "--audio", "null", "--fast",
                   "--exit-when-done", "--size", "320x200", "--small", "--background", "203040",
                   "--mode", "0", "--snapshot", strSnapshot, "--frames", strFrames});
    EXPECT_EQ(run.result.exitCode, EXIT_OK) << run.result.stdErr;
    EXPECT_EQ(run.result.stdErr.find("not available"), std::string::npos) << run.result.stdErr;

    const QImage snapshot(QString::fromStdString(strSnapshot));
    ASSERT_FALSE(snapshot.isNull());
    EXPECT_EQ(snapshot.size(), QSize(320, 200));
    // With the small window only the 98 x 65 corner is drawn; the rest stays the background.
    int nOther = 0;
    for (int y = 0; y < snapshot.height(); ++y) {
        for (int x = 0; x < snapshot.width(); ++x) {
            // The corner covers x 0 to 97 and y 0 to 64, so (97, 64) is skipped while (98, 0) and
            // (0, 65) are checked. The mask drops the alpha byte: 0xFF203040 becomes 0x203040, the
            // colour given to --background.
            if ((x >= 98 || y >= 65) && (snapshot.pixel(x, y) & 0xFFFFFF) != 0x203040)
                ++nOther;
        }
    }
    // Wrong pixels are counted and reported once, as a picture of 320 x 200 could otherwise give
    // tens of thousands of failures.
    EXPECT_EQ(nOther, 0);

    const QStringList frames =
        QDir(QString::fromStdString(strFrames))
            .entryList(QStringList{QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // Two seconds at 44.1 kHz are 77 frames, one paint each.
    ASSERT_GE(frames.size(), 7);
    // The listing is sorted by name, and the padding with zeros makes that the order of the
    // paints. The first picture saved is the tenth paint, not the first.
    EXPECT_EQ(frames.first(), QStringLiteral("frame-000010.png"));
    EXPECT_EQ(QImage(QDir(QString::fromStdString(strFrames)).filePath(frames.first())).size(),
              QSize(320, 200));
}

} // namespace

namespace {

// Sets an environment variable (or, for null, leaves it as it is) for the life of the object.
class CScopedEnv
{
public:
    // The old value is copied before setenv() runs, because the pointer from getenv() may no
    // longer be good afterwards. With a null value the constructor returns early and m_bSet stays
    // false, so the destructor changes nothing.
    CScopedEnv(const char* pszName, const char* pszValue) : m_pszName(pszName)
    {
        if (!pszValue)
            return;
        const char* pszOld = std::getenv(pszName);
        m_bHadOld = pszOld != nullptr;
        m_strOld = pszOld ? pszOld : "";
        m_bSet = true;
        setenv(pszName, pszValue, 1);
    }
    // A variable that did not exist before is removed again instead of being set to an empty text,
    // since programs may treat the two differently.
    ~CScopedEnv()
    {
        if (!m_bSet)
            return;
        if (m_bHadOld)
            setenv(m_pszName, m_strOld.c_str(), 1);
        else
            unsetenv(m_pszName);
    }
    // A copy would restore the variable a second time, possibly while the first object still needs
    // its value.
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* m_pszName;
    bool m_bSet = false;
    // Tells a variable that was set to an empty text from one that was not set, as m_strOld is
    // empty in both cases.
    bool m_bHadOld = false;
    std::string m_strOld;
};

} // namespace

// Sound output that fails ends an unattended run with a non-zero status and says why in a line
// of its own: a sound device that cannot be opened, one that is lost while it plays (SDL's disk
// driver gives up on a full disk), and a WAV file on a full disk.
TEST_F(PlayerRunTest, FailingSoundOutputEndsTheRunWithAStatusAndItsReason)
{
    // Each case pairs a way for the sound to fail with the exit code and the end of the line that
    // must explain it. The newline closing pszReason makes sure that nothing follows the reason on
    // its line.
    struct SCase
    {
        const char* pszAudio;
        const char* pszDriver;   // SDL_AUDIODRIVER for the run, or null
        const char* pszDiskFile; // SDL_DISKAUDIOFILE for the run, or null
        int nExitCode;
        const char* pszReason;
    };
    // Writing to /dev/full fails with "No space left on device", which stands in for a full disk.
    // It serves both SDL's disk driver and the WAV file, and the two end with different statuses.
    const SCase cases[] = {
        {"sdl", "no-such-driver", nullptr, EXIT_NOT_PLAYED, "- 41.\n"},
        {"sdl", "disk", "/dev/full", EXIT_PLAYED_WITH_ERRORS,
         "Virelmo: Звуковое устройство отключено, воспроизведение остановлено. "
         "V - The sound device has been removed - 146.\n"},
        {"wav:/dev/full", nullptr, nullptr, EXIT_OUTPUT_FAILED,
         "Virelmo: Не удалось записать звук, воспроизведение остановлено. "
         "V - No space left on device - 147.\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszAudio);
        // Both variables must be set before the player starts, because a process gets its
        // environment at its start. They are restored at the end of each pass, so the "disk"
        // driver of the second case does not reach the third.
        CScopedEnv driver("SDL_AUDIODRIVER", c.pszDriver);
        CScopedEnv diskFile("SDL_DISKAUDIOFILE", c.pszDiskFile);
        const SPlayerRun run = RunPlayer({"--play", FixturePath("l3-44k-stereo-128.mp3"), "--audio",
                                          c.pszAudio, "--fast", "--exit-when-done"});
        EXPECT_EQ(run.result.exitCode, c.nExitCode) << run.result.stdErr;
        // The reason, once, as a whole line, and no other line of the program's (Qt and SDL
        // may add their own).
        const std::string& strErr = run.result.stdErr;
        const size_t nAt = strErr.find(c.pszReason);
        // This must stop the test: the next search starts at nAt + 1, and with npos that would
        // wrap round to 0.
        ASSERT_NE(nAt, std::string::npos) << strErr;
        EXPECT_EQ(strErr.find(c.pszReason, nAt + 1), std::string::npos) << strErr;
        int nProgramLines = 0;
        for (const QString& strLine : QString::fromStdString(strErr).split(QLatin1Char('\n'))) {
            // Each comparison gives true or false, which is added as 1 or 0. Both spellings count,
            // the capitalised title of a message box and the lower-case name of the program.
            nProgramLines += strLine.startsWith(QLatin1String("Virelmo: ")) ||
                             strLine.startsWith(QLatin1String("virelmo: "));
        }
        EXPECT_EQ(nProgramLines, 1) << strErr;
    }
}
