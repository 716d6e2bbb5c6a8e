// The gapless trim of decoded frames.
#include "decoder/GaplessTrimmer.h"

#include <algorithm>

CGaplessTrimmer::CGaplessTrimmer(const SGaplessTrim& trim) : m_nSkipLeft(0), m_nHoldPairs(0)
{
    Reset(trim);
}

void CGaplessTrimmer::Reset(const SGaplessTrim& trim)
{
    m_nSkipLeft = std::max(0LL, trim.nSkipStart);
    m_nHoldPairs = static_cast<size_t>(std::max(0LL, trim.nDropEnd));
    m_held.clear();
    m_nReadyPairs = 0;
    m_held.reserve(2 * (m_nHoldPairs + MAX_FRAME_PAIRS));
}

void CGaplessTrimmer::HoldEnd(long long nPairs)
{
    // What the last Add handed out has been taken: it goes before the room is made.
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(2 * m_nReadyPairs));
    m_nReadyPairs = 0;
    m_nHoldPairs = std::max(m_nHoldPairs, static_cast<size_t>(std::max(0LL, nPairs)));
    m_held.reserve(2 * (m_nHoldPairs + MAX_FRAME_PAIRS));
}

std::span<const int16_t> CGaplessTrimmer::Add(const int16_t* pPairs, int nPairs)
{
    // What was handed out last time goes; what was held back moves to the front.
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(2 * m_nReadyPairs));
    m_nReadyPairs = 0;
    long long nTake = std::clamp(nPairs, 0, MAX_FRAME_PAIRS);
    const long long nSkip = std::min(m_nSkipLeft, nTake);
    m_nSkipLeft -= nSkip;
    nTake -= nSkip;
    const int16_t* pFrom = pPairs + 2 * nSkip;
    m_held.insert(m_held.end(), pFrom, pFrom + 2 * nTake);
    const size_t nPairsHeld = m_held.size() / 2;
    // Never more than a frame's room at once: pairs a Release left behind follow later.
    m_nReadyPairs = std::min<size_t>(nPairsHeld > m_nHoldPairs ? nPairsHeld - m_nHoldPairs : 0,
                                     MAX_FRAME_PAIRS);
    return {m_held.data(), 2 * m_nReadyPairs};
}

std::span<const int16_t> CGaplessTrimmer::Release()
{
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(2 * m_nReadyPairs));
    m_nHoldPairs = 0;
    m_nReadyPairs = std::min<size_t>(m_held.size() / 2, MAX_FRAME_PAIRS);
    return {m_held.data(), 2 * m_nReadyPairs};
}
