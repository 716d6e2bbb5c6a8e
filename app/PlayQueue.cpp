// The list of files to play, and the audio files of a folder.
#include "app/PlayQueue.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

// Keeps a list of paths together with the index of the current one, and adjusts that index on each
// edit so that it goes on naming the same file. An index of -1 means no file is current, and
// requests with an index outside the list change nothing. Apart from the class, a folder search
// collects audio files and sorts them with a comparison that reads numbers by value.
void CPlayQueue::SetFiles(const QStringList& files)
{
    m_files = files;
    m_nCurrent = -1;
}

void CPlayQueue::SetCurrent(int nIndex)
{
    // Also refuses -1, so this cannot clear the current file; replacing the list or removing that
    // file does.
    if (nIndex >= 0 && nIndex < Count())
        m_nCurrent = nIndex;
}

void CPlayQueue::Append(const QStringList& files)
{
    m_files += files;
}

void CPlayQueue::RemoveAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= Count())
        return;
    m_files.removeAt(nIndex);
    // The files behind the gap have moved up by one: with file 3 current, removing file 1 makes it
    // 2. With none current, neither branch applies.
    if (nIndex == m_nCurrent)
        m_nCurrent = -1;
    else if (nIndex < m_nCurrent)
        --m_nCurrent;
}

void CPlayQueue::ReplaceAt(int nIndex, const QStringList& files)
{
    if (nIndex < 0 || nIndex >= Count())
        return;
    // Noted first, because RemoveAt resets the current index to -1 when it takes that file out.
    const bool bWasCurrent = nIndex == m_nCurrent;
    RemoveAt(nIndex);
    for (qsizetype i = 0; i < files.size(); ++i)
        m_files.insert(nIndex + i, files[i]);
    // RemoveAt has already counted the gap, so a file that stood right behind it is now at nIndex
    // itself, hence >=. With file 3 current, replacing file 1 by three files gives 2, then 5.
    if (bWasCurrent && !files.isEmpty())
        m_nCurrent = nIndex;
    else if (m_nCurrent >= nIndex)
        m_nCurrent += static_cast<int>(files.size());
}

void CPlayQueue::Move(int nFrom, int nTo)
{
    if (nFrom < 0 || nFrom >= Count() || nTo < 0 || nTo >= Count() || nFrom == nTo)
        return;
    m_files.move(nFrom, nTo);
    // Only files between the two places shift, by one towards the gap. With file 2 current, moving
    // 0 to 3 makes it 1, and moving 3 to 0 makes it 3.
    if (m_nCurrent == nFrom)
        m_nCurrent = nTo;
    else if (nFrom < m_nCurrent && nTo >= m_nCurrent)
        --m_nCurrent;
    else if (nFrom > m_nCurrent && nTo <= m_nCurrent)
        ++m_nCurrent;
}

namespace {

// Paths in the order a file manager shows them: runs of digits compare by their value, the
// rest without regard to case.
bool NaturalLess(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const int nStartA = i;
            const int nStartB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            // Compared as numbers without leading zeros: by length, then digit by digit.
            QStringView digitsA = QStringView(a).mid(nStartA, i - nStartA);
            QStringView digitsB = QStringView(b).mid(nStartB, j - nStartB);
            // One digit is always left, so "000" becomes "0". The runs are never converted to
            // integers, so their length cannot overflow anything.
            while (digitsA.size() > 1 && digitsA.front() == QLatin1Char('0'))
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == QLatin1Char('0'))
                digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size();
            if (const int nOrder = digitsA.compare(digitsB); nOrder != 0)
                return nOrder < 0;
            continue;
        }
        const QChar cA = a[i].toCaseFolded();
        const QChar cB = b[j].toCaseFolded();
        if (cA != cB)
            return cA < cB;
        ++i;
        ++j;
    }
    // At least one path is used up here, and the one with nothing left comes first.
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b; // equal but for case or leading zeros: any fixed order
}

} // namespace

QStringList AudioFilesInFolder(const QString& strFolder, int nLimit)
{
    static const QStringList s_patterns = {QStringLiteral("*.mp3"), QStringLiteral("*.mp2"),
                                           QStringLiteral("*.mp1"), QStringLiteral("*.mpa"),
                                           QStringLiteral("*.mpga")};
    QStringList files;
    QDirIterator it(strFolder, s_patterns, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories);
    // The limit ends the walk itself, so sorting orders just the files taken by then.
    while (it.hasNext() && files.size() < nLimit)
        files << it.next();
    std::sort(files.begin(), files.end(), NaturalLess);
    return files;
}
