// CPlaybackController: the player under the window. It owns the queue of files and knows what
// plays; everything that drives playback (the frame's queue commands, drops, the command line,
// MPRIS) asks it, and everything that shows playback (the status bar's panes, MPRIS, the
// command-line run) hears of it through its signals rather than by reading the view.
//
// It is the view's playback listener: the view tells it each open, pause, seek, volume change
// and close, and it turns them into signals. A queue of files plays one after the other: the
// end of one starts the next without the closing signal in between; a file that cannot be
// played is skipped with a line (FileSkipped); Next and Previous move through the list. Files
// follow each other without a break: the next is joined to the one playing as its decoding
// ends, and becomes the current file (Started, TrackChanged) when it is heard.
//
// The view must outlive the controller; the controller takes itself off the view when it goes.
// Everything runs on the GUI thread.
#pragma once

#include "app/PlayQueue.h"
#include "app/ReplayGain.h"
#include "view/PlaybackEvents.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <random>
#include <vector>

template <typename Result> class CFileReadThread;
class CVirelmoView;

class CPlaybackController : public QObject, private CPlaybackListener
{
    Q_OBJECT

public:
    explicit CPlaybackController(CVirelmoView* pView, QObject* pParent = nullptr);
    ~CPlaybackController() override;
    CPlaybackController(const CPlaybackController&) = delete;
    CPlaybackController& operator=(const CPlaybackController&) = delete;

    // ---- Opening and the queue ----
    // Opens strPath as the open command does, boxes and all (none with bQuiet: the result
    // alone says what went wrong), and makes it the queue's only file. A playback running now
    // stops first, as after the stop command.
    SOpenResult OpenFile(const QString& strPath, bool bQuiet = false);
    // Makes files the queue and plays it from the first file that can be played; a file that
    // cannot is skipped with FileSkipped (a single file reports as the open command does, in
    // its box). A playlist (.m3u, .m3u8, .pls) gives its entries in its place, and stream
    // addresses play as streams. False when none could be played.
    bool PlayFiles(const QStringList& files);
    const CPlayQueue& Queue() const { return m_queue; }
    // True while the view plays (or last played) the queue's current file.
    bool IsQueuePlaying() const;
    // The queue edited from its window: file nIndex plays (the one playing now stops, without
    // the closing signal); files are appended, one taken out, one moved. QueueChanged follows
    // each change of the list or of its current file.
    bool PlayQueueFile(int nIndex);
    // The title a playlist gave the queue's entry strPath; empty when it gave none.
    QString EntryTitle(const QString& strPath) const;
    // Adds files to the queue's end, as every append does (the queue window's drops,
    // EnqueueFiles): a playlist gives its entries with their titles, as in PlayFiles (one that
    // cannot be read is skipped with FileSkipped), and the files' gains are read. A file that
    // cannot be played is skipped when its turn comes, as in any queue. The file playing, the
    // last one until now, is joined to the first of them without a break where its end has
    // not been decoded yet; where it has, the queue goes on with them once it has played out.
    // Returns the index of the first entry added, -1 when none was.
    int AppendFiles(const QStringList& files);
    // Appends files and, when nothing plays, plays from the first of them.
    void EnqueueFiles(const QStringList& files);
    void RemoveQueueFile(int nIndex);
    void MoveQueueFile(int nFrom, int nTo);
    bool HasNext() const { return StepInOrder(m_queue.Current(), +1) >= 0; }
    bool HasPrevious() const { return StepInOrder(m_queue.Current(), -1) >= 0; }

    // ---- Order ----
    // Shuffled, the queue plays in an order drawn at random (the file playing first), which
    // Next and Previous follow; the list itself stays as it is. Repeated, the queue starts
    // again after its last file, or the file plays again at its end. ModesChanged follows
    // each change.
    enum class ERepeat
    {
        None,
        Queue,
        File,
    };
    bool IsShuffled() const { return m_bShuffled; }
    void SetShuffled(bool bOn);
    ERepeat Repeat() const { return m_eRepeat; }
    void SetRepeat(ERepeat eRepeat);
    // The seed of the shuffled orders drawn from now on (tests give one; else it is random).
    void SeedShuffle(unsigned nSeed) { m_random.seed(nSeed); }
    // The next and the previous file of the queue that can be played; nothing happens at the
    // queue's end.
    void Next();
    void Previous();
    // More than RESTART_SECONDS into a file that can seek, back to its start, as players do;
    // otherwise the previous file.
    void RestartOrPrevious();
    static constexpr double RESTART_SECONDS = 3.0;

    // ---- What plays ----
    // The file last opened (empty before the first), whether its playback runs and is held.
    QString CurrentFile() const;
    bool IsPlaying() const;
    bool IsPaused() const;
    // The place played to and the stream's length, in seconds (0 while nothing plays).
    double Position() const;
    double Length() const;
    bool CanSeek() const;
    // True while what was last opened is a network stream; its line (title now playing, the
    // title its playlist gave, or its station) and its station's name.
    bool IsStream() const;
    QString StreamTitle() const;
    QString StreamStation() const;

    // ---- Requests ----
    // Lets a held playback go on; while nothing plays, plays the queue's current file again
    // (the file last opened).
    void Play();
    // Holds the playback, lets it go on, or either; nothing happens while nothing plays.
    void Pause();
    void Resume();
    void TogglePause();
    // Stops as the stop command does; nothing happens while nothing plays.
    void Stop();
    // Moves the playback to dSeconds, or by dSeconds from the place played to.
    void SeekTo(double dSeconds);
    void SeekBy(double dSeconds);
    // The gain on the PCM, 0 (silence) .. 1 (the PCM as decoded).
    double Volume() const;
    void SetVolume(double dVolume);
    // Mute: the sound off, and on again at the volume it had then (full, when it had none).
    bool IsMuted() const { return Volume() <= 0.0; }
    void ToggleMute();

    // ---- ReplayGain (PlaybackControllerReplayGain.cpp) ----
    // The mode the files' gains are taken in; off (the PCM as decoded) by default. The gains
    // are read off the GUI thread as files are queued, and a file's start waits for its gain,
    // briefly. Album mode takes the album gain when every file of the queue has the same one,
    // else each file's own gain, as track mode does. A change applies at once to the file
    // playing.
    void SetReplayGainMode(EReplayGainMode eMode);
    EReplayGainMode ReplayGainMode() const { return m_eReplayGainMode; }
    // "ReplayGain: -6.2 дБ".
    static QString ReplayGainText(double dGainDb);

    // ---- Tally ----
    // Files whose playback started, and files a queue skipped, since the controller was made.
    int FilesPlayed() const { return m_nFilesPlayed; }
    int FilesSkipped() const { return m_nFilesSkipped; }

signals:
    // A file has started to play.
    void Started(const QString& strPath);
    void Paused();
    void Resumed();
    // The playback has ended (the closing signal has sounded); nothing plays now.
    void Stopped();
    // The playback has moved to dSeconds.
    void Seeked(double dSeconds);
    // The file last opened is another one (its tags may differ).
    void TrackChanged(const QString& strPath);
    void VolumeChanged(double dVolume);
    // The queue's list or its current file has changed.
    void QueueChanged();
    // Shuffle or repeat has been turned on or off.
    void ModesChanged();
    // A file of a queue could not be played: strLine says which and why, in one line.
    void FileSkipped(const QString& strPath, const QString& strLine);
    // A line about the files given: a playlist's broken lines passed over.
    void QueueNote(const QString& strLine);
    // The gain given to the file playing, in dB (0 for a file without one), as it starts or as
    // the mode changes; never in mode off.
    void ReplayGainApplied(double dGainDb);

private:
    // The view's events.
    void OnFileOpened(const QString& strPath, const SOpenResult& result) override;
    void OnPlaybackPaused(bool bPaused) override;
    void OnPlaybackSeeked(double dSeconds) override;
    void OnVolumeChanged(double dVolume) override;
    bool OnDeviceClosed(bool bStreamEnded) override;
    void OnPlaybackFinished() override;
    void OnStreamTitleChanged() override;
    bool OnFileChosen(const QString& strPath) override;
    // A stream's address gave a playlist (PlaybackControllerPlaylists.cpp): its entries take
    // the address's place in the queue, which goes on with the first of them.
    bool OnStreamPlaylist(const QString& strPath, const SFetchedPlaylist& playlist,
                          QString* pstrRefusal) override;
    bool OnStreamEnding() override;
    void OnJoinedFileHeard(const QString& strPath) override;

    // The entries files give, playlists expanded (their titles kept); a playlist that cannot
    // be read is skipped with FileSkipped, broken lines are told with QueueNote.
    QStringList ExpandGivenFiles(const QStringList& files);
    // Plays the first file that can be played from nIndex on, going by nStep (+1 or -1).
    // False when none could. bWithinQueue: the playback it stops belongs to the same queue,
    // which goes on (no closing signal); otherwise that playback ends as after a stop.
    bool MoveInQueue(int nIndex, int nStep, bool bWithinQueue);
    // The file nStep (+1 or -1) after file nIndex in the order of play (from nIndex -1: the
    // first), going round when the queue repeats; -1 past the ends.
    int StepInOrder(int nIndex, int nStep) const;
    // Draws the order of play again: the list's own, or shuffled with the current file first.
    void MakeOrder();
    // Opens file nIndex; false when it could not be played (noted, when the queue has more
    // than one file).
    bool OpenQueueFile(int nIndex);
    // True when another file plays after file nIndex, so that it can join it.
    bool IsFollowed(int nIndex) const;
    // The queue's index of the file the view decodes now (the file joined, until it is heard;
    // else the file playing), -1 when no file of the queue is decoded.
    int DecodedIndex() const;
    // After a change of the queue or of its order: when the file decoded has a file to follow
    // it now, its end is held back for the join.
    void FollowDecodedFile();
    // The file last opened is strPath: TrackChanged when it is another one; and when bStarted,
    // the tally, its gain (bApplyGain) and Started.
    void AnnounceFile(const QString& strPath, bool bStarted, bool bApplyGain);
    void NoteSkippedFile(const QString& strPath, const QString& strReason);

    // What the queue is doing while it opens a file of its own.
    enum class EMove
    {
        None,              // not opening: an open the view reports came from its own command
        NewQueue,          // a new queue: the playback it stops ends as after a stop
        WithinQueue,       // the same queue: the playback it stops goes on in the next file
        ClosedWithinQueue, // and that playback has been closed for it
    };

    CVirelmoView* m_pView;
    CPlayQueue m_queue;
    EMove m_eMove = EMove::None;
    bool m_bQuietOpens = false; // every file is opened without a box, also a single one
    SOpenResult m_lastOpen;     // what the view's last open came to
    double m_dVolumeBeforeMute = 1.0;
    bool m_bShuffled = false;
    ERepeat m_eRepeat = ERepeat::None;
    std::vector<int> m_order; // the queue's indices in the order of play
    std::mt19937 m_random{std::random_device{}()};
    QString m_strTrack;                    // the file TrackChanged last named
    QHash<QString, QString> m_entryTitles; // the titles playlists gave the queue's entries
    QSet<QString> m_fetchedEntries;        // the queue's entries from playlists of servers
    int m_nFilesPlayed = 0;
    int m_nFilesSkipped = 0;
    // The file joined to the one playing, until it is heard; -1 when none is.
    int m_nJoinIndex = -1;
    // Files the end of the last one could not join (a stream, or none left): where the queue
    // goes on once the device has closed, -1 for nowhere.
    bool m_bResumeAfterClose = false;
    int m_nResumeIndex = -1;

    // ReplayGain (PlaybackControllerReplayGain.cpp).
    // A new queue: the gains known go (the files may have been tagged since) and its files'
    // are read, unless the mode is off.
    void ReadQueueGains();
    // Asks for the gains of those of files neither known nor asked for.
    void RequestGains(const QStringList& files);
    void OnGainRead(const QString& strPath, const SReplayGain& gain);
    // The file strPath has started: its gain is given to the view once it is known.
    void ApplyGainAtStart(const QString& strPath);
    // Gives the view the gain of m_strGainFile when it is known (in album mode, when those of
    // the whole queue are).
    void ApplyPendingGain();
    EReplayGainMode m_eReplayGainMode = EReplayGainMode::Off;
    std::unique_ptr<CFileReadThread<SReplayGain>> m_pGainReader;
    QHash<QString, SReplayGain> m_gains; // the gains read
    QSet<QString> m_gainsAsked;          // the files whose gains are being read
    QString m_strGainFile;               // the file whose gain the view waits for
    bool m_bGainPending = false;
    // The gain of a file joined is applied as it is decoded and told of (ReplayGainApplied)
    // when it is heard.
    bool m_bJoiningGain = false; // a file is being joined now
    bool m_bJoinGainHeld = false;
    double m_dJoinGainDb = 0.0;
    void AnnounceJoinGain();
};
