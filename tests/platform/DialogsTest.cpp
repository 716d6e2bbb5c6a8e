// Message boxes and dialogs through the scripted and headless providers, and the translation
// of MFC file filters for Qt.
#include "platform/Dialogs.h"
#include "ScriptedDialogs.h"
#include "WaveOutTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Puts a scripted provider behind the message boxes and dialogs, so a test queues the answers
// first, runs the dialogs without a user, and then reads back what was asked.
class DialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // The application name is the caption of boxes that give none, so the expected captions
        // and stderr lines below depend on it.
        QCoreApplication::setApplicationName(QStringLiteral("Virelmo"));
        m_pScript = std::make_shared<CScriptedDialogs>();
        SetDialogProvider(m_pScript);
    }
    // Passing null brings back the default provider, so no script carries over into the next test.
    void TearDown() override { SetDialogProvider(nullptr); }

    // Shared with the installed provider, so the test can queue answers and read the records while
    // the dialogs use the same object.
    std::shared_ptr<CScriptedDialogs> m_pScript;
};

TEST_F(DialogsTest, ScriptedMessageBoxesRecordCaptionAndTextAndAnswer)
{
    const QString strText = QString::fromUtf8("Не удалось открыть звуковое устройство - 68.\n\n"
                                              "V - No device driver is present - 67.");
    EXPECT_EQ(AfxMessageBox(strText, MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("/music/a.mp3"),
                         QString::fromUtf8("Не удалось открыть входной битстрим")),
              IDOK);
    // A null caption falls back to the application name, as AfxMessageBox does; boxes[2] checks
    // it.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("no caption"), QString()), IDOK);
    // A queued answer serves one box only: the first question gets IDNO, and the second, with
    // nothing queued, gets the default IDYES. An unscripted MB_OK box gets IDOK.
    m_pScript->AnswerMessageBox(IDNO);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("question"), QStringLiteral("Q"), MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("again"), QStringLiteral("Q"), MB_YESNO), IDYES);

    const auto& boxes = m_pScript->MessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].strCaption, QStringLiteral("Virelmo"));
    EXPECT_EQ(boxes[0].strText, strText);
    EXPECT_EQ(boxes[0].nType, MB_OK);
    // MessageBox takes the text before the caption, so the path passed first is the text and the
    // Russian sentence is the caption.
    EXPECT_EQ(boxes[1].strCaption, QString::fromUtf8("Не удалось открыть входной битстрим"));
    EXPECT_EQ(boxes[1].strText, QStringLiteral("/music/a.mp3"));
    EXPECT_EQ(boxes[2].strCaption, QStringLiteral("Virelmo"));
    EXPECT_EQ(boxes[3].nType, MB_YESNO);
    EXPECT_EQ(m_pScript->MessageBoxTexts(),
              (QStringList{strText, QStringLiteral("/music/a.mp3"), QStringLiteral("no caption"),
                           QStringLiteral("question"), QStringLiteral("again")}));
}

TEST_F(DialogsTest, FileDialogTakesTheScriptedPathOrIsCancelled)
{
    const QString strFilter = QStringLiteral("All Files (*.*)|*.*||");
    // Answers are used in the order they are queued: the first dialog gets the path, the second
    // the cancel.
    m_pScript->AnswerFile(QStringLiteral("/music/song.mp3"));
    m_pScript->AnswerCancel();
    m_pScript->AnswerColor(RGB(1, 2, 3)); // the wrong kind of answer for a file dialog

    CFileDialog first(TRUE, nullptr, nullptr, 0, strFilter);
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.GetPathName(), QStringLiteral("/music/song.mp3"));
    CFileDialog second(TRUE, nullptr, nullptr, 0, strFilter);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_TRUE(second.GetPathName().isEmpty());
    CFileDialog third(TRUE, nullptr, nullptr, 0, strFilter);
    EXPECT_EQ(third.DoModal(), IDCANCEL);
    // By now the path and the cancel are used up, and no file answer is left for this dialog.
    CFileDialog unscripted(TRUE, nullptr, nullptr, 0, strFilter);
    EXPECT_EQ(unscripted.DoModal(), IDCANCEL);

    const auto& dialogs = m_pScript->Dialogs();
    ASSERT_EQ(dialogs.size(), 4u);
    for (const auto& dialog : dialogs) {
        EXPECT_EQ(dialog.eKind, CScriptedDialogs::EKind::File);
        EXPECT_EQ(dialog.strFilter, strFilter);
    }
    EXPECT_TRUE(dialogs[0].bAnswered);
    // A scripted cancel counts as an answer. The last two dialogs return IDCANCEL as well, so only
    // bAnswered tells a cancel that was asked for from a missing or unfitting answer.
    EXPECT_TRUE(dialogs[1].bAnswered);
    EXPECT_FALSE(dialogs[2].bAnswered);
    EXPECT_FALSE(dialogs[3].bAnswered);
}

TEST_F(DialogsTest, ColorDialogStartsFromTheInitialColourAndKeepsItOnCancel)
{
    m_pScript->AnswerColor(RGB(10, 20, 30));
    m_pScript->AnswerCancel();

    CColorDialog chosen(RGB(0, 0, 0));
    EXPECT_EQ(chosen.DoModal(), IDOK);
    EXPECT_EQ(chosen.GetColor(), RGB(10, 20, 30));
    CColorDialog cancelled(RGB(5, 6, 7));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // After a cancel GetColor still gives the colour passed to the constructor, so a caller that
    // ignores the result of DoModal changes nothing.
    EXPECT_EQ(cancelled.GetColor(), RGB(5, 6, 7));

    const auto& dialogs = m_pScript->Dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].eKind, CScriptedDialogs::EKind::Color);
    // The record holds the colour the dialog opened with, not the one picked: 0, 0, 0 here,
    // although the answer was 10, 20, 30.
    EXPECT_EQ(dialogs[0].crInitial, RGB(0, 0, 0));
    EXPECT_EQ(dialogs[1].crInitial, RGB(5, 6, 7));
}

TEST_F(DialogsTest, HeadlessProviderCancelsDialogsAndPrintsMessagesToStderr)
{
    // Without a QApplication on a display the default provider is the headless one.
    SetDialogProvider(nullptr);
    CFileDialog file(TRUE, nullptr, nullptr, 0, QStringLiteral("All Files (*.*)|*.*||"));
    EXPECT_EQ(file.DoModal(), IDCANCEL);
    CColorDialog colour(RGB(1, 1, 1));
    EXPECT_EQ(colour.DoModal(), IDCANCEL);

    // Capturing starts after the two dialogs, so the exact comparison below covers the message
    // boxes alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox(QString::fromUtf8("Нет ни одного свободного устройства "
                                              "воспроизведения звука - 41.")),
              IDOK);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("a.mp3"), QStringLiteral("Caption"), MB_YESNO),
              IDYES);
    // A box of several lines is one line on stderr.
    EXPECT_EQ(AfxMessageBox(QString::fromUtf8("Не удалось открыть звуковое устройство - 68.\n\n"
                                              "V - No device driver is present - 67.\n")),
              IDOK);
    const std::string strOut = testing::internal::GetCapturedStderr();
    // Each box becomes "caption: text" and one line end. In the last one the two line breaks in
    // the middle shrink to a single space and the one at the end is dropped, so it still takes one
    // line.
    EXPECT_EQ(strOut, "Virelmo: Нет ни одного свободного устройства воспроизведения звука - 41.\n"
                      "Caption: a.mp3\n"
                      "Virelmo: Не удалось открыть звуковое устройство - 68. "
                      "V - No device driver is present - 67.\n");
}

// MFC writes name and patterns as pairs split by | and closes the list with ||, with ; between
// patterns. Qt wants "name (patterns)" entries split by ;; with spaces between patterns.
TEST(DialogFilters, MfcFiltersBecomeQtFilters)
{
    struct Case
    {
        const char* pszMfc;
        const char* pszQt;
    };
    // The patterns come from the second half of each pair and replace a bracketed list already in
    // the name, so "MPEG audio (*.mp3;*.mp2)" does not end up with two lists, while "Text" gains
    // one. *.* turns into *, which also matches names without a dot. An empty filter stays empty.
    const Case cases[] = {
        {"All Files (*.*)|*.*||", "All Files (*)"},
        {"MPEG audio (*.mp3;*.mp2)|*.mp3;*.mp2|All Files (*.*)|*.*||",
         "MPEG audio (*.mp3 *.mp2);;All Files (*)"},
        {"All Files (*.*)|*.*|MPEG audio (*.mp3 *.mp2 *.mp1 *.mpa)|*.mp3;*.mp2;*.mp1;*.mpa||",
         "All Files (*);;MPEG audio (*.mp3 *.mp2 *.mp1 *.mpa)"},
        {"Text|*.txt||", "Text (*.txt)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFilterFromMfc(QString::fromUtf8(c.pszMfc)), QString::fromUtf8(c.pszQt))
            << c.pszMfc;
}

} // namespace
