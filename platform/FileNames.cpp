/*
 * Converts file names between raw bytes and QString, carrying each byte that is not valid UTF-8 as
 * one code unit, and tells why a path cannot be played. Decoding and encoding share the mapping
 * around ESCAPE_BASE, and both leave a name without kept bytes to QFile.
 */
#include "platform/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr char16_t ESCAPE_BASE = 0xDC00; // a kept byte b is the code unit ESCAPE_BASE + b

// The length of the UTF-8 sequence at p (of n bytes left), 0 when it is not a valid one
// (overlong forms, surrogates and code points beyond U+10FFFF are not).
int Utf8SequenceLength(const unsigned char* p, qsizetype n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int nLength;
    char32_t nMin;
    char32_t nCode;
    if ((c & 0xE0) == 0xC0) {
        nLength = 2, nMin = 0x80, nCode = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        nLength = 3, nMin = 0x800, nCode = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        nLength = 4, nMin = 0x10000, nCode = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the name counts as invalid, which also keeps the loop
    // below from reading past the n bytes.
    if (n < nLength)
        return 0;
    for (int i = 1; i < nLength; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        nCode = (nCode << 6) | (p[i] & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF gives 0x2F, below 0x80. Surrogates must fail too,
    // since ED B2 80 would give U+DC80, the unit that stands for a kept byte 0x80.
    if (nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF))
        return 0;
    return nLength;
}

bool IsKeptByte(char16_t nUnit)
{
    // The range starts at 0x80 because a smaller byte is always a valid sequence by itself and is
    // never kept.
    return nUnit >= ESCAPE_BASE + 0x80 && nUnit <= ESCAPE_BASE + 0xFF;
}

} // namespace

QString DecodeFileName(const QByteArray& name)
{
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype n = name.size();
    QString strName;
    strName.reserve(n);
    qsizetype nRunStart = 0; // the start of the valid UTF-8 not yet taken
    qsizetype i = 0;
    while (i < n) {
        const int nLength = Utf8SequenceLength(p + i, n - i);
        if (nLength > 0) {
            i += nLength;
            continue;
        }
        // The valid run goes in before the bad byte to hold the order. Only that one byte is
        // skipped, so 61 FF 62 becomes a, U+DCFF, b.
        strName += QString::fromUtf8(name.constData() + nRunStart, i - nRunStart);
        strName += QChar(static_cast<char16_t>(ESCAPE_BASE + p[i]));
        nRunStart = ++i;
    }
    // Still 0 only when no byte was kept, as keeping one moves it to at least 1.
    if (nRunStart == 0)
        return QFile::decodeName(name);
    strName += QString::fromUtf8(name.constData() + nRunStart, n - nRunStart);
    return strName;
}

QByteArray EncodeFileName(const QString& strName)
{
    if (std::none_of(strName.cbegin(), strName.cend(),
                     [](QChar c) { return IsKeptByte(c.unicode()); }))
        return QFile::encodeName(strName);
    QByteArray name;
    name.reserve(strName.size());
    qsizetype nRunStart = 0;
    for (qsizetype i = 0; i < strName.size(); ++i) {
        const char16_t nUnit = strName.at(i).unicode();
        if (!IsKeptByte(nUnit))
            continue;
        name += QStringView(strName).mid(nRunStart, i - nRunStart).toUtf8();
        name += static_cast<char>(nUnit - ESCAPE_BASE);
        nRunStart = i + 1;
    }
    name += QStringView(strName).mid(nRunStart).toUtf8();
    return name;
}

QString InputFileRefusal(const QByteArray& path)
{
    struct stat info;
    // stat would stop at an embedded null and examine a shorter path, so such names are refused
    // before the call.
    if (path.isEmpty() || path.contains('\0'))
        return QString::fromLocal8Bit(std::strerror(path.isEmpty() ? ENOENT : EINVAL));
    if (stat(path.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
    if (S_ISREG(info.st_mode))
        return QString();
    if (S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("Is a named pipe, not a file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("Is a device, not a file");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("Is a socket, not a file");
    return QStringLiteral("Is not a regular file");
}
