#include "desktop/QuitOnSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's write end for the handler; -1 while no object watches.
volatile sig_atomic_t s_nWakeFd = -1;

const int s_signals[] = {SIGINT, SIGTERM};

void OnSignalArrived(int nSignal)
{
    // The first signal asks for a tidy end; from now on a signal ends the program at once.
    std::signal(nSignal, SIG_DFL);
    const int nSavedErrno = errno;
    const unsigned char nByte = static_cast<unsigned char>(nSignal);
    if (s_nWakeFd >= 0 && write(s_nWakeFd, &nByte, 1) < 0) {
        // Nothing can be done about it in a handler.
    }
    errno = nSavedErrno;
}

} // namespace

CQuitOnSignals::CQuitOnSignals(std::function<void()> fnQuit) : m_fnQuit(std::move(fnQuit))
{
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    s_nWakeFd = m_fds[1];
    m_pNotifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CQuitOnSignals::OnSignal);
    struct sigaction action = {};
    action.sa_handler = OnSignalArrived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int nSignal : s_signals)
        sigaction(nSignal, &action, nullptr);
}

CQuitOnSignals::~CQuitOnSignals()
{
    for (int nSignal : s_signals)
        std::signal(nSignal, SIG_DFL);
    s_nWakeFd = -1;
    for (int& nFd : m_fds) {
        if (nFd >= 0)
            close(nFd);
        nFd = -1;
    }
}

void CQuitOnSignals::OnSignal()
{
    unsigned char bytes[16];
    while (read(m_fds[0], bytes, sizeof(bytes)) > 0) {
    }
    if (m_fnQuit)
        m_fnQuit();
}
