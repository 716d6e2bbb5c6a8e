// The command-line parser.
#include "desktop/CommandLine.h"
#include "view/VirelmoView.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Largest client size --size accepts in either direction, pixels.
constexpr int MAX_VIEW_EXTENT = 16384;

// The text holds Cyrillic letters in UTF-8, so SParser converts it with fromUtf8; read as Latin-1,
// the dialog's title would come out garbled. Defaults and exit codes described here are prose that
// nothing ties to the code, so a change in behaviour has to be made here by hand as well.
const char* const DESCRIPTION =
    "Plays MPEG audio files (Layers I, II and III) and paints colour music from their sound.\n"
    "\n"
    "A FILE given alone opens as an empty document, as File > Open does; nothing plays.\n"
    "To hear and see a file, give it with --play (the same as choosing it in the\n"
    "\"Открыть МР3 файл\" dialog). Files after it play one after the other:\n"
    "--play A B C. A file that cannot be played is skipped.\n"
    "\n"
    "--audio defaults to sdl (the sound card) when there is a display, and to null\n"
    "otherwise. --frames saves every 10th paint as DIR/frame-NNNNNN.png, numbered by paint.\n"
    "\n"
    "--video OUT renders the picture and the sound of the --play files into one video\n"
    "file, as fast as the machine allows, and quits: .mkv (H.264 with FLAC sound), .mp4\n"
    "(H.264 with AAC) or .webm (VP9 with Opus). Each frame's picture appears when its\n"
    "sound starts. --mode, --random, --small, --background and --size apply as when\n"
    "playing.\n"
    "\n"
    "One player at a time: while a player runs (on the session bus), a start that gives\n"
    "only files (--play FILE..., --enqueue FILE... or a FILE alone) hands them to it and\n"
    "ends at once: --play and a FILE replace its queue and play, --enqueue adds them to\n"
    "its queue and plays them when nothing plays. A start without files brings the running\n"
    "player's window to the front. With any other option, or --new-instance, or when the running "
    "player\n"
    "does not answer within 2 seconds, the start runs a player of its own.\n"
    "\n"
    "With --exit-when-done no message box waits for an answer: each is printed to standard\n"
    "error as one line and gets its default answer.\n"
    "\n"
    "Exit status: 0 normally (with --exit-when-done: the file was played), 1 when nothing\n"
    "was played (the file held no MPEG audio, could not be opened or the sound output refused\n"
    "it) or the program could not start, 2 for a bad command line, 3 when a file that an\n"
    "option asked for could not be written, 4 when sound played but a message box\n"
    "reported a fault or a file of several was skipped.";

// The parser together with its options, so that parsing and the help text are built from one
// definition. The options are members, which lets the code below ask isSet(p.play) instead of
// repeating names as strings. A new option needs a member here and an entry in the constructor's
// addOptions list.
struct SParser
{
    QCommandLineParser parser;
    // Declared as an ordinary option: it sets bHelp and the caller decides what to do with it.
    // Parsing neither prints anything nor ends the process.
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and exits.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and exits.")};
    // The option takes one value, the argument after it. With "--play A B C" the parser stores A
    // here and leaves B and C as positional arguments; ParseVirelmoCommandLine joins them again.
    QCommandLineOption play{QStringLiteral("play"),
                            QStringLiteral("Plays FILE once the window is shown, and then the "
                                           "files that follow it."),
                            QStringLiteral("FILE")};
    // Same shape as --play: the first file is the option's value and the others are positional.
    // The two differ in bEnqueue and cannot be combined.
    QCommandLineOption enqueue{QStringLiteral("enqueue"),
                               QStringLiteral("Adds FILE and the files that follow it to the "
                                              "queue of the player that runs, which plays them "
                                              "when nothing plays; without one, plays them as "
                                              "--play does."),
                               QStringLiteral("FILE")};
    QCommandLineOption newInstance{QStringLiteral("new-instance"),
                                   QStringLiteral("Runs a player of its own even when one runs "
                                                  "already, instead of handing the files to it.")};
    // No default value is given to the option, so that isSet tells an explicit choice from none;
    // that difference is passed on as bAudioGiven.
    QCommandLineOption audio{QStringLiteral("audio"),
                             QStringLiteral("Sound output: sdl, null or wav:PATH."),
                             QStringLiteral("OUTPUT")};
    QCommandLineOption fast{QStringLiteral("fast"),
                            QStringLiteral("Plays as fast as the output takes the sound "
                                           "(null and wav outputs), painting once per decoded "
                                           "frame, without waiting for beeps.")};
    // The numbers and names listed here repeat the table in ParseMode and the error message for
    // --mode; the three must change together.
    QCommandLineOption mode{QStringLiteral("mode"),
                            QStringLiteral("Drawing mode N from 0 to 6, or its name: 0 "
                                           "sonogram, 1 bonfire-sonogram, 2 bonfire, 3 "
                                           "small-bonfire, 4 rolling-waves, 5 fences, 6 "
                                           "between-sonograms. These are the view's mode "
                                           "numbers, not the keys 1..7, which follow the "
                                           "order of the View menu."),
                            QStringLiteral("N")};
    QCommandLineOption random{QStringLiteral("random"),
                              QStringLiteral("Lets sound events choose the drawing mode.")};
    QCommandLineOption small{QStringLiteral("small"),
                             QStringLiteral("Draws only into the small corner area.")};
    QCommandLineOption background{QStringLiteral("background"),
                                  QStringLiteral("Background colour as six hex digits."),
                                  QStringLiteral("RRGGBB")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("Size of the picture area in pixels."),
                            QStringLiteral("WxH")};
    QCommandLineOption snapshot{QStringLiteral("snapshot"),
                                QStringLiteral("Saves the picture as a PNG file when playback "
                                               "ends."),
                                QStringLiteral("PNG")};
    QCommandLineOption frames{QStringLiteral("frames"),
                              QStringLiteral("Saves the picture of every 10th paint as a PNG "
                                             "file in DIR."),
                              QStringLiteral("DIR")};
    QCommandLineOption pictureDelay{
        QStringLiteral("picture-delay"),
        QStringLiteral("Shows each frame's picture MS milliseconds after its sound is heard "
                       "(negative: before; the keys [ and ] move it by 10 ms); \"decoded\" "
                       "draws each frame as it is decoded, ahead of its sound."),
        QStringLiteral("MS")};
    QCommandLineOption replayGain{
        QStringLiteral("replaygain"),
        QStringLiteral("The level each file plays at by its ReplayGain tags: off (the sound as "
                       "decoded, the default), track (each file's own gain) or album (the "
                       "album's gain when all the files played share it)."),
        QStringLiteral("MODE")};
    QCommandLineOption video{QStringLiteral("video"),
                             QStringLiteral("Renders the picture and the sound of the --play "
                                            "files into the video file OUT (.mkv, .mp4 or "
                                            ".webm) and quits."),
                             QStringLiteral("OUT")};
    // The 30 is not set in this parser: without the option nVideoFps keeps the value a fresh
    // SVirelmoOptions has.
    QCommandLineOption videoFps{QStringLiteral("video-fps"),
                                QStringLiteral("Frames per second of the --video file (30 "
                                               "when not given)."),
                                QStringLiteral("N")};
    // --video switches this on by itself, see ParseVideoOptions.
    QCommandLineOption exitWhenDone{QStringLiteral("exit-when-done"),
                                    QStringLiteral("Quits when playback has ended (all the "
                                                   "files), or at once when there is nothing to "
                                                   "play.")};

    // Runs after the member initialisers, so the options are complete when they are copied into
    // the parser.
    SParser()
    {
        parser.setApplicationDescription(QString::fromUtf8(DESCRIPTION));
        // Makes "-play" mean the same as "--play". In Qt's default mode it would be read as the
        // run of one-letter options p, l, a and y.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // The help lists the options in this order. An option missing here is refused as unknown
        // when it is given.
        parser.addOptions({help, version, play, enqueue, newInstance, audio, fast, mode, random,
                           small, background, size, snapshot, frames, pictureDelay, replayGain,
                           video, videoFps, exitWhenDone});
        // This serves the help text alone: Qt does not limit the number of positional arguments,
        // so ParseVirelmoCommandLine checks the count itself.
        parser.addPositionalArgument(QStringLiteral("file"),
                                     QStringLiteral("A file to open as the document; after "
                                                    "--play FILE or --enqueue FILE, more files "
                                                    "to play."),
                                     QStringLiteral("[file...]"));
    }
};

// Matches the whole word without regard to case, so "Track" and "TRACK" both give Track. For other
// text, the empty string included, it returns false and leaves *peMode as it was.
bool ParseReplayGainMode(const QString& strValue, EReplayGainMode* peMode)
{
    static const struct
    {
        const char* pszName;
        EReplayGainMode eMode;
    } s_modes[] = {{"off", EReplayGainMode::Off},
                   {"track", EReplayGainMode::Track},
                   {"album", EReplayGainMode::Album}};
    for (const auto& mode : s_modes) {
        if (strValue.compare(QLatin1String(mode.pszName), Qt::CaseInsensitive) == 0) {
            *peMode = mode.eMode;
            return true;
        }
    }
    return false;
}

// Takes a name in either case or a number: "Fences" and "5" both give 5, while "7", "-1" and
// "fence" are refused. *pnMode is written only on success, so a refused value leaves the default
// in place.
bool ParseMode(const QString& strValue, int* pnMode)
{
    // The names in the order of the view's mode numbers.
    static const char* const s_names[] = {"sonogram",         "bonfire-sonogram", "bonfire",
                                          "small-bonfire",    "rolling-waves",    "fences",
                                          "between-sonograms"};
    // The 7 is the number of names, and the 6 in the range check below is the last index; a new
    // mode changes both.
    for (int n = 0; n < 7; ++n) {
        if (strValue.compare(QLatin1String(s_names[n]), Qt::CaseInsensitive) == 0) {
            *pnMode = n;
            return true;
        }
    }
    // The flag is needed because toInt returns 0 for text that is no number, and 0 is a valid
    // mode.
    bool bOk = false;
    const int nMode = strValue.toInt(&bOk);
    if (!bOk || nMode < 0 || nMode > 6)
        return false;
    *pnMode = nMode;
    return true;
}

// Reads RRGGBB with an optional leading '#'. For "#FF8000" nRgb becomes 0xFF8000; shifting by 16
// gives red 0xFF, shifting by 8 and cutting to a byte gives green 0x80, and the lowest byte gives
// blue 0x00. The string is taken by value because the '#' is removed from it.
bool ParseColour(QString strValue, COLORREF* pcrColour)
{
    if (strValue.startsWith(QLatin1Char('#')))
        strValue.remove(0, 1);
    // The pattern is stricter than toUInt, which in base 16 would also take fewer digits or a "0x"
    // prefix, as in "0x12AB".
    static const QRegularExpression s_hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!s_hex.match(strValue).hasMatch())
        return false;
    // No success flag is needed: six hex digits always convert and fit in 24 bits.
    const uint nRgb = strValue.toUInt(nullptr, 16);
    *pcrColour =
        RGB(static_cast<BYTE>(nRgb >> 16), static_cast<BYTE>(nRgb >> 8), static_cast<BYTE>(nRgb));
    return true;
}

// Reads "640x480" or "640X480" into a QSize. Signs, spaces and a missing side fail the pattern,
// and *pSize is written only when both sides are in range.
bool ParseSize(const QString& strValue, QSize* pSize)
{
    // Six digits at most keep the numbers below 1000000, so the toInt calls that follow cannot
    // overflow.
    static const QRegularExpression s_size(QStringLiteral("^([0-9]{1,6})[xX]([0-9]{1,6})$"));
    const QRegularExpressionMatch match = s_size.match(strValue);
    if (!match.hasMatch())
        return false;
    const int nWidth = match.captured(1).toInt();
    const int nHeight = match.captured(2).toInt();
    // The pattern still lets through zero and sizes that are too large: "0x480" and "16385x100"
    // are refused here.
    if (nWidth < 1 || nHeight < 1 || nWidth > MAX_VIEW_EXTENT || nHeight > MAX_VIEW_EXTENT)
        return false;
    *pSize = QSize(nWidth, nHeight);
    return true;
}

// Fills one of two fields: "decoded" sets bPictureFromDecoder and leaves the delay alone, a number
// sets nPictureDelayMs and leaves the flag alone. Unlike the mode names, the word has to be in
// lower case.
bool ParsePictureDelay(const QString& strValue, SVirelmoOptions* pOptions)
{
    if (strValue == QLatin1String("decoded")) {
        pOptions->bPictureFromDecoder = true;
        return true;
    }
    bool bOk = false;
    const int nMs = strValue.toInt(&bOk);
    // The range is symmetric and includes both limits, which come from the view so that parser and
    // view agree. The bOk test keeps text that is no number from passing as a delay of 0.
    if (!bOk || nMs < -CVirelmoView::MAX_PICTURE_DELAY_MS ||
        nMs > CVirelmoView::MAX_PICTURE_DELAY_MS)
        return false;
    pOptions->nPictureDelayMs = nMs;
    return true;
}

// --video and --video-fps. A render plays its files as fast as it can and quits at the end.
bool ParseVideoOptions(const SParser& p, SVirelmoOptions* pOptions, QString* pError)
{
    // Checked ahead of --video, so a bad rate is reported for what it is even when --video is
    // missing too.
    if (p.parser.isSet(p.videoFps)) {
        bool bOk = false;
        // The value is stored before it is checked: after a failure nVideoFps may hold a refused
        // number, or 0 for text that is no number.
        pOptions->nVideoFps = p.parser.value(p.videoFps).toInt(&bOk);
        if (!bOk || pOptions->nVideoFps < MIN_VIDEO_FPS || pOptions->nVideoFps > MAX_VIDEO_FPS) {
            *pError = QStringLiteral("--video-fps takes frames per second from %1 to %2, not "
                                     "\"%3\"")
                          .arg(MIN_VIDEO_FPS)
                          .arg(MAX_VIDEO_FPS)
                          .arg(p.parser.value(p.videoFps));
            return false;
        }
        // A rate without a video would have no effect, so it is reported instead of being ignored.
        if (!p.parser.isSet(p.video)) {
            *pError = QStringLiteral("--video-fps needs --video OUT");
            return false;
        }
    }
    // Without --video the options stay as the caller has set them.
    if (!p.parser.isSet(p.video))
        return true;
    pOptions->strVideo = p.parser.value(p.video);
    if (pOptions->strVideo.isEmpty()) {
        *pError = QStringLiteral("--video needs a file name");
        return false;
    }
    // A FILE given alone does not count, because it goes into strFile and not into playFiles.
    if (pOptions->playFiles.isEmpty()) {
        *pError = QStringLiteral("--video needs files to render: --play FILE...");
        return false;
    }
    // Tests whether --audio was typed, not which output is set, so a default output does not trip
    // it.
    if (pOptions->bAudioGiven) {
        *pError = QStringLiteral("--video puts the sound into the video file; leave out --audio");
        return false;
    }
    // Both are forced on whether or not --fast and --exit-when-done were given. The caller assigns
    // these fields from the plain flags, so it has to do that before calling this function.
    pOptions->audio.bFast = true;
    pOptions->bExitWhenDone = true;
    return true;
}

} // namespace

// Turns the arguments, program name first, into *pOptions. The work runs in stages: parse, help
// and version, repeated options, files, single values, hand-over, video. The first fault ends it
// with false and one message in *pError; *pOptions may then be partly filled and should not be
// used. On success *pError is not touched.
bool ParseVirelmoCommandLine(const QStringList& arguments, SVirelmoOptions* pOptions,
                             QString* pError)
{
    SParser p;
    *pOptions = SVirelmoOptions();
    // A desktop launcher runs "virelmo --play %f" with the %f dropped when it has no file to
    // give (the program started from the menu): a --play that ends the line asks for nothing
    // to be played, and the window opens as without it.
    QStringList args = arguments;
    // The size test keeps the program name, which the parser skips as the first element. {virelmo,
    // --fast, --play} becomes {virelmo, --fast}; left in place, the last option would make parse()
    // fail for want of a value.
    if (args.size() > 1 &&
        (args.last() == QLatin1String("--play") || args.last() == QLatin1String("--enqueue")))
        args.removeLast();
    // parse() reports a fault by returning false, whereas Qt's process() would print the message
    // and end the program itself.
    if (!p.parser.parse(args)) {
        *pError = p.parser.errorText();
        return false;
    }
    // Answered before any value is checked, so "--mode 99 --help" still succeeds. An unknown
    // option has already failed in parse().
    pOptions->bHelp = p.parser.isSet(p.help);
    pOptions->bVersion = p.parser.isSet(p.version);
    if (pOptions->bHelp || pOptions->bVersion)
        return true;

    // An option given twice would silently lose one of its values.
    for (const QCommandLineOption* pOption :
         {&p.play, &p.enqueue, &p.audio, &p.mode, &p.background, &p.size, &p.snapshot, &p.frames,
          &p.pictureDelay, &p.video, &p.videoFps}) {
        // values() has one entry for each time the option was given, while value() would return
        // just the last.
        if (p.parser.values(*pOption).size() > 1) {
            *pError = QStringLiteral("--%1 may be given only once").arg(pOption->names().first());
            return false;
        }
    }

    // With --play every file given is one to play, in order; without it one file may open as
    // the document.
    const QStringList positional = p.parser.positionalArguments();
    // Files after the two options could belong to either list, so the combination is refused.
    if (p.parser.isSet(p.play) && p.parser.isSet(p.enqueue)) {
        *pError = QStringLiteral("give either --play or --enqueue, not both");
        return false;
    }
    pOptions->bEnqueue = p.parser.isSet(p.enqueue);
    if (p.parser.isSet(p.play) || pOptions->bEnqueue) {
        const QCommandLineOption& files = pOptions->bEnqueue ? p.enqueue : p.play;
        // For "--play A B C" the option's value A is put before the positional B and C, giving A,
        // B, C.
        pOptions->playFiles = QStringList{p.parser.value(files)} + positional;
        // A null QString compares equal to an empty one, so this finds an empty name anywhere in
        // the list, whether from "--play=" or from a quoted empty argument.
        if (pOptions->playFiles.contains(QString())) {
            *pError = QStringLiteral("--%1 needs a file").arg(files.names().first());
            return false;
        }
    } else if (positional.size() > 1) {
        *pError = QStringLiteral("only one file may be given (use --play FILE... to play files)");
        return false;
    } else if (!positional.isEmpty()) {
        // Kept apart from playFiles because this file is to be opened without being played.
        pOptions->strFile = positional.first();
    }
    if (p.parser.isSet(p.audio)) {
        pOptions->bAudioGiven = true;
        // A string of its own, so that the sink parser's message can be given the option's name in
        // front.
        QString strError;
        if (!ParseAudioSink(p.parser.value(p.audio), &pOptions->audio, &strError)) {
            *pError = QStringLiteral("--audio: ") + strError;
            return false;
        }
    }
    // Assigned after ParseAudioSink, which is handed the whole audio structure, so that the flag
    // on the command line decides.
    pOptions->audio.bFast = p.parser.isSet(p.fast);
    // The test for isSet comes first and short-circuits, so without the option nMode keeps its
    // default. --size, --picture-delay and --replaygain work the same way.
    if (p.parser.isSet(p.mode) && !ParseMode(p.parser.value(p.mode), &pOptions->nMode)) {
        *pError = QStringLiteral("--mode takes a drawing mode from 0 to 6 or its name (sonogram, "
                                 "bonfire-sonogram, bonfire, small-bonfire, rolling-waves, "
                                 "fences, between-sonograms), not \"%1\"")
                      .arg(p.parser.value(p.mode));
        return false;
    }
    pOptions->bRandom = p.parser.isSet(p.random);
    pOptions->bSmall = p.parser.isSet(p.small);
    if (p.parser.isSet(p.background)) {
        // A flag of its own is needed because every six-digit colour is a valid choice, so none
        // could stand for "not given".
        pOptions->bBackground = true;
        if (!ParseColour(p.parser.value(p.background), &pOptions->crBackground)) {
            *pError = QStringLiteral("--background takes a colour as six hex digits RRGGBB, "
                                     "not \"%1\"")
                          .arg(p.parser.value(p.background));
            return false;
        }
    }
    // The user's text is inserted by the last arg() call: put in earlier, a "%2" inside it would
    // be taken for a placeholder by the next call.
    if (p.parser.isSet(p.size) && !ParseSize(p.parser.value(p.size), &pOptions->szView)) {
        *pError = QStringLiteral("--size takes WIDTHxHEIGHT in pixels, each from 1 to %1, not "
                                 "\"%2\"")
                      .arg(MAX_VIEW_EXTENT)
                      .arg(p.parser.value(p.size));
        return false;
    }
    if (p.parser.isSet(p.snapshot)) {
        pOptions->strSnapshot = p.parser.value(p.snapshot);
        if (pOptions->strSnapshot.isEmpty()) {
            *pError = QStringLiteral("--snapshot needs a file name");
            return false;
        }
    }
    if (p.parser.isSet(p.frames)) {
        pOptions->strFramesDir = p.parser.value(p.frames);
        if (pOptions->strFramesDir.isEmpty()) {
            *pError = QStringLiteral("--frames needs a folder");
            return false;
        }
    }
    // The first arg() fills both places marked %1, so the limit is passed once for the two ends of
    // the range.
    if (p.parser.isSet(p.pictureDelay) &&
        !ParsePictureDelay(p.parser.value(p.pictureDelay), pOptions)) {
        *pError = QStringLiteral("--picture-delay takes milliseconds from -%1 to %1 or "
                                 "\"decoded\", not \"%2\"")
                      .arg(CVirelmoView::MAX_PICTURE_DELAY_MS)
                      .arg(p.parser.value(p.pictureDelay));
        return false;
    }
    if (p.parser.isSet(p.replayGain) &&
        !ParseReplayGainMode(p.parser.value(p.replayGain), &pOptions->eReplayGain)) {
        *pError = QStringLiteral("--replaygain takes off, track or album, not \"%1\"")
                      .arg(p.parser.value(p.replayGain));
        return false;
    }
    // Has to stand before the call of ParseVideoOptions, which may turn it on.
    pOptions->bExitWhenDone = p.parser.isSet(p.exitWhenDone);
    pOptions->bNewInstance = p.parser.isSet(p.newInstance);
    // Only the files may go to a player that runs; every other option sets up a run.
    pOptions->bMayHandOver = !pOptions->bNewInstance;
    // Goes by the options actually typed: "--play A" may be handed over, "--play A --fast" may
    // not. A start with no options at all keeps bMayHandOver true.
    for (const QString& strName : p.parser.optionNames()) {
        if (strName != p.play.names().first() && strName != p.enqueue.names().first())
            pOptions->bMayHandOver = false;
    }
    // Last because it relies on playFiles and bAudioGiven being settled and overrides bFast and
    // bExitWhenDone.
    return ParseVideoOptions(p, pOptions, pError);
}

// Builds a fresh SParser, so it works without a command line having been parsed. helpText()
// returns the text, where showHelp() would print it and end the process.
QString VirelmoHelpText()
{
    SParser p;
    return p.parser.helpText();
}

// A fixed text, independent of the application's version property in Qt, with its line end
// included.
QString VirelmoVersionText()
{
    return QStringLiteral("virelmo 1.0\n");
}
