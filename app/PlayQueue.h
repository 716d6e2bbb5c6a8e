// CPlayQueue: the files the player plays one after the other, and which of them is the current
// one. It only keeps the list; the main frame plays from it (MainFrmQueue.cpp).
#pragma once

#include <QString>
#include <QStringList>

class CPlayQueue
{
public:
    // Replaces the list; no file is current until one is chosen.
    void SetFiles(const QStringList& files);
    const QStringList& Files() const { return m_files; }
    int Count() const { return static_cast<int>(m_files.size()); }

    // The current file's index, -1 when none is.
    int Current() const { return m_nCurrent; }
    QString CurrentFile() const { return m_files.value(m_nCurrent); }
    // Makes file nIndex the current one (ignored outside the list).
    void SetCurrent(int nIndex);

    // Editing keeps the current file current where it stays in the list.
    void Append(const QStringList& files);
    // Takes file nIndex out; when it was the current one, none is current.
    void RemoveAt(int nIndex);
    // Puts files in the place of file nIndex (a playlist's entries in the place of the
    // playlist); the first of them is current when file nIndex was, and none when files is
    // empty.
    void ReplaceAt(int nIndex, const QStringList& files);
    // Moves file nFrom to index nTo (both within the list).
    void Move(int nFrom, int nTo);

    bool HasNext() const { return m_nCurrent >= 0 && m_nCurrent + 1 < Count(); }
    bool HasPrevious() const { return m_nCurrent > 0; }

private:
    QStringList m_files;
    int m_nCurrent = -1;
};

// The files a folder holds that the player can play, by their name's extension (.mp3, .mp2,
// .mp1, .mpa, .mpga, in any case), in the folders below it too, in the order of their paths
// with numbers compared by value ("2 x" before "10 x"). Links to folders are not followed.
// At most nLimit files are taken.
QStringList AudioFilesInFolder(const QString& strFolder, int nLimit = 10000);
