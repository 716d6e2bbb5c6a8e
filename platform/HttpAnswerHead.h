// CHttpAnswerHead: the head of a server's answer to a request (its status line and header
// fields), taken as its bytes arrive and within bounds, so that no server can make the reader
// keep more than MAX_HEAD_BYTES of it or wait on more than MAX_HEADER_LINES lines. The status
// line of SHOUTcast servers, "ICY 200 OK", is taken as HTTP's "200 OK"; lines may end in CR LF
// or in LF alone, as older servers send them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class CHttpAnswerHead
{
public:
    // The whole head (status line, fields and the empty line that ends it), and its field
    // lines: a real server sends a few hundred bytes in a dozen lines.
    static constexpr qsizetype MAX_HEAD_BYTES = 64 * 1024;
    static constexpr int MAX_HEADER_LINES = 100;

    enum class EState
    {
        READING,   // more of the head is to come
        COMPLETE,  // the empty line has come; the head is all there
        TOO_LARGE, // over MAX_HEAD_BYTES or MAX_HEADER_LINES before its end
        NOT_HTTP   // the first line is no status line
    };

    // Takes bytes of the answer, from its first on, and returns how many of them belong to the
    // head (the rest, from the end of the head on, is the body). Nothing more is taken once the
    // head is complete or refused.
    qsizetype Take(const char* pData, qsizetype nBytes);
    EState State() const { return m_eState; }

    // The status code (200, 302, ...) and the words after it; 0 and empty until the status line
    // has come.
    int Status() const { return m_nStatus; }
    QByteArray Reason() const { return m_reason; }
    // True when the status line was SHOUTcast's "ICY" one.
    bool IsIcy() const { return m_bIcy; }
    // The value of the first field named name (in any case), trimmed; null when there is none.
    QByteArray Value(const QByteArray& name) const;

private:
    // A whole line without its line end; false when it makes the head fail.
    bool TakeLine(const QByteArray& line);
    bool TakeStatusLine(const QByteArray& line);

    EState m_eState = EState::READING;
    qsizetype m_nBytes = 0; // of the head so far
    int m_nLines = 0;       // field lines so far
    QByteArray m_line;      // the line being gathered
    int m_nStatus = 0;
    QByteArray m_reason;
    bool m_bIcy = false;
    QList<QPair<QByteArray, QByteArray>> m_fields; // names in lowercase, values trimmed
};
