// The head of a server's answer, read within bounds.
#include "platform/HttpAnswerHead.h"

#include <cctype>
#include <cstring>

// Cuts the incoming bytes at each LF and hands whole lines to TakeLine, which reads the first as
// the status line and later ones as fields until an empty line completes the head. A line cut off
// by the end of the data waits in m_line for the next call, so the answer may arrive split
// anywhere. Only bytes taken into the head are counted in the result, which lets the caller leave
// the body where it is.
qsizetype CHttpAnswerHead::Take(const char* pData, qsizetype nBytes)
{
    qsizetype nUsed = 0;
    while (m_eState == EState::READING && nUsed < nBytes) {
        const char* pFrom = pData + nUsed;
        const auto* pEnd = static_cast<const char*>(std::memchr(pFrom, '\n', nBytes - nUsed));
        const qsizetype nPiece = pEnd ? pEnd - pFrom + 1 : nBytes - nUsed;
        // Tested before the piece is stored, so m_line cannot outgrow the bound: with 65530 bytes
        // counted, 6 more still fit, while 7 are refused and not counted as used.
        if (m_nBytes + nPiece > MAX_HEAD_BYTES) {
            m_eState = EState::TOO_LARGE;
            break;
        }
        m_nBytes += nPiece;
        nUsed += nPiece;
        if (!pEnd) {
            m_line.append(pFrom, nPiece);
            break;
        }
        m_line.append(pFrom, nPiece - 1);
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        const QByteArray line = m_line;
        m_line.clear();
        if (!TakeLine(line))
            break;
    }
    return nUsed;
}

bool CHttpAnswerHead::TakeLine(const QByteArray& line)
{
    // A status of 0 doubles as "no status line yet"; this holds because TakeStatusLine refuses
    // codes that start with 0.
    if (m_nStatus == 0)
        return TakeStatusLine(line);
    if (line.isEmpty()) {
        m_eState = EState::COMPLETE;
        return true;
    }
    // Continuation lines and lines without a name count too; the 100th passes and the 101st fails.
    if (++m_nLines > MAX_HEADER_LINES) {
        m_eState = EState::TOO_LARGE;
        return false;
    }
    // A line that starts with a blank goes on with the field before it.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !m_fields.isEmpty()) {
        m_fields.last().second = (m_fields.last().second + ' ' + line.trimmed()).trimmed();
        return true;
    }
    // A line without a name is passed over, as browsers do.
    const qsizetype nColon = line.indexOf(':');
    if (nColon <= 0)
        return true;
    m_fields.append({line.left(nColon).trimmed().toLower(), line.mid(nColon + 1).trimmed()});
    return true;
}

bool CHttpAnswerHead::TakeStatusLine(const QByteArray& line)
{
    // "HTTP/1.1 200 OK" or "ICY 200 OK": the protocol, three digits, and the words after them.
    const qsizetype nSpace = line.indexOf(' ');
    const QByteArray protocol = line.left(nSpace);
    const bool bHttp = protocol.size() == 8 && protocol.startsWith("HTTP/") &&
                       std::isdigit(static_cast<unsigned char>(protocol[5])) &&
                       protocol[6] == '.' && std::isdigit(static_cast<unsigned char>(protocol[7]));
    m_bIcy = protocol == "ICY";
    const QByteArray rest = nSpace < 0 ? QByteArray() : line.mid(nSpace + 1).trimmed();
    const QByteArray code = rest.left(3);
    // rest[3] is read only when rest is longer than three bytes, so a bare "200" passes and "2000"
    // does not.
    bool bDigits = code.size() == 3 && (rest.size() == 3 || rest[3] == ' ');
    for (const char c : code)
        bDigits = bDigits && std::isdigit(static_cast<unsigned char>(c));
    if ((!bHttp && !m_bIcy) || !bDigits || code[0] == '0') {
        m_eState = EState::NOT_HTTP;
        return false;
    }
    m_nStatus = code.toInt();
    m_reason = rest.mid(4).trimmed();
    return true;
}

QByteArray CHttpAnswerHead::Value(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& [field, value] : m_fields) {
        // Null is kept for "no such field", so a field that is present with no value must come
        // back empty but not null.
        if (field == lower)
            return value.isNull() ? QByteArray("") : value;
    }
    return QByteArray();
}
