// The head of a server's answer: HTTP and SHOUTcast status lines, fields as servers write them,
// the end of the head found wherever the bytes are split, and the bounds on its size and lines.
#include "platform/HttpAnswerHead.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Feeds server answers to CHttpAnswerHead and checks the state, the status and the number of bytes
// it takes. The table drives one parameterised test that offers each answer whole and in small
// pieces, so the result must not depend on how the bytes arrive; a second test looks up fields
// after a complete head. Take reports how many bytes it used, which tells the caller where the
// body begins.
struct SHeadCase
{
    const char* pszName;
    QByteArray answer;
    CHttpAnswerHead::EState eState;
    int nStatus;
    qsizetype nHeadBytes; // of the answer, when complete
};

QByteArray ManyLines(int nLines)
{
    QByteArray lines;
    for (int i = 0; i < nLines; ++i)
        lines += "X-Line-" + QByteArray::number(i) + ": x\r\n";
    return lines;
}

// Must stand above the table, which uses it: objects of one file are initialised in the order they
// are defined.
const QByteArray ICY_HEAD = "ICY 200 OK\r\nicy-notice1: <BR>This stream requires Winamp<BR>\r\n"
                            "icy-name:Test Radio\r\nicy-metaint:8192\r\ncontent-type:audio/mpeg"
                            "\r\n\r\n";

// The byte count includes the empty line but not the body: in the first case 17 for the status
// line, 26 for the field and 2 for the empty line make 45. A head refused as too large still
// reports the status it had read.
const SHeadCase HEAD_CASES[] = {
    {"Http10", "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\nBODY",
     CHttpAnswerHead::EState::COMPLETE, 200, 45},
    {"Icy", ICY_HEAD + "\xFF\xFB", CHttpAnswerHead::EState::COMPLETE, 200, ICY_HEAD.size()},
    {"IcyRefusal", "ICY 401 Service Unavailable\r\n\r\n", CHttpAnswerHead::EState::COMPLETE, 401,
     31},
    {"LineFeedsAlone", "HTTP/1.1 302 Found\nLocation: /x\n\nrest",
     CHttpAnswerHead::EState::COMPLETE, 302, 33},
    {"NoReasonWords", "HTTP/1.1 204\r\n\r\n", CHttpAnswerHead::EState::COMPLETE, 204, 16},
    {"NotYetWhole", "HTTP/1.0 200 OK\r\nContent-Type: aud", CHttpAnswerHead::EState::READING, 200,
     0},
    {"HtmlPage", "<html><body>hello</body></html>\r\n", CHttpAnswerHead::EState::NOT_HTTP, 0, 0},
    {"OtherProtocol", "RTSP/1.0 200 OK\r\n\r\n", CHttpAnswerHead::EState::NOT_HTTP, 0, 0},
    {"FourDigits", "HTTP/1.0 2000 OK\r\n\r\n", CHttpAnswerHead::EState::NOT_HTTP, 0, 0},
    {"MostLines", "HTTP/1.0 200 OK\r\n" + ManyLines(CHttpAnswerHead::MAX_HEADER_LINES) + "\r\n",
     CHttpAnswerHead::EState::COMPLETE, 200,
     19 + ManyLines(CHttpAnswerHead::MAX_HEADER_LINES).size()},
    {"OneLineTooMany",
     "HTTP/1.0 200 OK\r\n" + ManyLines(CHttpAnswerHead::MAX_HEADER_LINES + 1) + "\r\n",
     CHttpAnswerHead::EState::TOO_LARGE, 200, 0},
    {"OneLongLine",
     "HTTP/1.0 200 OK\r\nX-Long: " + QByteArray(CHttpAnswerHead::MAX_HEAD_BYTES, 'x') + "\r\n\r\n",
     CHttpAnswerHead::EState::TOO_LARGE, 200, 0},
    {"LineWithoutEnd", "HTTP/1.0 200 OK\r\nX-Long: " + QByteArray(2 * 1024 * 1024, 'x'),
     CHttpAnswerHead::EState::TOO_LARGE, 200, 0},
};

class HttpAnswerHeadCases : public testing::TestWithParam<SHeadCase>
{
};

TEST_P(HttpAnswerHeadCases, EndsWhereTheHeadEndsHoweverTheBytesAreSplit)
{
    const SHeadCase& c = GetParam();
    // Pieces of one byte split every line ending between its two characters.
    for (const qsizetype nPiece : {c.answer.size(), qsizetype(1), qsizetype(7), qsizetype(4096)}) {
        SCOPED_TRACE(nPiece);
        CHttpAnswerHead head;
        qsizetype nUsed = 0;
        for (qsizetype nAt = 0; nAt < c.answer.size(); nAt += nPiece) {
            const qsizetype nBytes = std::min(nPiece, c.answer.size() - nAt);
            const qsizetype nTaken = head.Take(c.answer.constData() + nAt, nBytes);
            nUsed += nTaken;
            // Taking less than offered means the head has ended or was refused. If it ends exactly
            // with a piece, one more round follows, and Take must then use nothing or the count
            // would run into the body.
            if (nTaken < nBytes)
                break;
        }
        EXPECT_EQ(head.State(), c.eState);
        EXPECT_EQ(head.Status(), c.nStatus);
        if (c.eState == CHttpAnswerHead::EState::COMPLETE) {
            EXPECT_EQ(nUsed, c.nHeadBytes);
        }
        // Refused heads are refused within their bound.
        EXPECT_LE(nUsed, CHttpAnswerHead::MAX_HEAD_BYTES);
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HttpAnswerHeadCases, testing::ValuesIn(HEAD_CASES),
                         [](const testing::TestParamInfo<SHeadCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(HttpAnswerHead, FieldsAreFoundInAnyCaseWithTheirValuesTrimmed)
{
    CHttpAnswerHead head;
    // The indented line continues the field before it and is joined to it with one space. The line
    // without a colon is passed over and does not spoil the head.
    const QByteArray answer = "HTTP/1.1 200 Fine Thanks\r\nContent-Type:  audio/mpeg \r\n"
                              "X-Folded: first\r\n  second\r\nno colon here\r\n"
                              "icy-br:128\r\nicy-br: 64\r\nX-Empty:\r\n\r\n";
    head.Take(answer.constData(), answer.size());
    ASSERT_EQ(head.State(), CHttpAnswerHead::EState::COMPLETE);
    EXPECT_FALSE(head.IsIcy());
    EXPECT_EQ(head.Reason(), QByteArray("Fine Thanks"));
    EXPECT_EQ(head.Value("content-type"), QByteArray("audio/mpeg"));
    EXPECT_EQ(head.Value("CONTENT-TYPE"), QByteArray("audio/mpeg"));
    EXPECT_EQ(head.Value("x-folded"), QByteArray("first second"));
    EXPECT_EQ(head.Value("icy-br"), QByteArray("128")); // the first of two
    // A field that is present without a value gives an empty but not null array; null is kept for
    // a field that is absent.
    EXPECT_FALSE(head.Value("x-empty").isNull());
    EXPECT_TRUE(head.Value("x-empty").isEmpty());
    EXPECT_TRUE(head.Value("location").isNull());

    CHttpAnswerHead icy;
    icy.Take(ICY_HEAD.constData(), ICY_HEAD.size());
    EXPECT_TRUE(icy.IsIcy());
    EXPECT_EQ(icy.Value("icy-metaint"), QByteArray("8192"));
    EXPECT_EQ(icy.Value("icy-name"), QByteArray("Test Radio"));
}

} // namespace
