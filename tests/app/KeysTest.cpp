// The player's keys as the user presses them in the window: each key runs its command, and the
// menu item of the command shows the key.
#include "AppTestSupport.h"
#include "app/AppResource.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeysTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        ASSERT_TRUE(StartPlayer(nullptr));
    }

    void Press(int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Frame(), static_cast<Qt::Key>(nKey), modifiers);
        QCoreApplication::processEvents();
    }

    // The shortcut text the menu item of nID shows after its tab.
    QString MenuKey(UINT nID) const
    {
        const QAction* pAction = Frame()->CommandAction(nID);
        return pAction ? pAction->text().section(QLatin1Char('\t'), 1) : QString();
    }
};

TEST_F(KeysTest, DigitsChooseTheModesInMenuOrderAndZeroHandsTheChoiceToTheSound)
{
    struct SCase
    {
        int nKey;
        Qt::KeyboardModifiers modifiers;
        int nMode;
        UINT nID;
    };
    const SCase cases[] = {
        {Qt::Key_1, Qt::NoModifier, VIEW_SONOGRAM, ID_VIEW_SONOGRAM},
        {Qt::Key_2, Qt::NoModifier, VIEW_BONFIRE, ID_VIEW_BONFIRE},
        {Qt::Key_3, Qt::NoModifier, VIEW_BONFIRE_SONOGRAM, ID_VIEW_BONFIRE_SONOGRAM},
        {Qt::Key_4, Qt::NoModifier, VIEW_SMALL_BONFIRE, ID_VIEW_SMALL_BONFIRE},
        {Qt::Key_5, Qt::NoModifier, VIEW_ROLLING_WAVES, ID_VIEW_ROLLING_WAVES},
        {Qt::Key_6, Qt::NoModifier, VIEW_FENCES, ID_VIEW_FENCES},
        {Qt::Key_7, Qt::NoModifier, VIEW_BETWEEN_SONOGRAMS, ID_VIEW_BETWEEN_SONOGRAMS},
        // The keypad's digits as well.
        {Qt::Key_1, Qt::KeypadModifier, VIEW_SONOGRAM, ID_VIEW_SONOGRAM},
        {Qt::Key_6, Qt::KeypadModifier, VIEW_FENCES, ID_VIEW_FENCES},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nMode);
        // Start from a mode the key does not choose.
        View()->m_nViewMode = c.nMode == VIEW_BONFIRE ? VIEW_SONOGRAM : VIEW_BONFIRE;
        Press(c.nKey, c.modifiers);
        EXPECT_EQ(View()->m_nViewMode, c.nMode);
        EXPECT_EQ(MenuKey(c.nID), QString(QChar(u'1' + (c.nKey - Qt::Key_1))));
    }
    EXPECT_TRUE(MenuKey(ID_VIEW_SMALL_BONFIRE_TEXTILE).isEmpty());

    // Eight does nothing; zero switches the choice by sound on and off, as its menu item does.
    View()->m_nViewMode = VIEW_FENCES;
    Press(Qt::Key_8);
    Press(Qt::Key_9);
    EXPECT_EQ(View()->m_nViewMode, VIEW_FENCES);
    EXPECT_FALSE(View()->m_bRandomView);
    Press(Qt::Key_0);
    EXPECT_TRUE(View()->m_bRandomView);
    Press(Qt::Key_0);
    EXPECT_FALSE(View()->m_bRandomView);
    EXPECT_EQ(MenuKey(ID_VIEW_RANDOM), QStringLiteral("0"));
}

TEST_F(KeysTest, PlusAndMinusMoveTheUpperLevelAndWithShiftTheLowerOne)
{
    struct SCase
    {
        const char* pszWhat;
        int nKey;
        Qt::KeyboardModifiers modifiers;
        double dUpperStep; // dB the upper level moves (at a line far from its lower level)
        double dLowerStep;
    };
    const SCase cases[] = {
        {"plus", Qt::Key_Plus, Qt::NoModifier, 10, 0},
        {"the unshifted plus key of US keyboards", Qt::Key_Equal, Qt::NoModifier, 10, 0},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 10, 0},
        {"minus", Qt::Key_Minus, Qt::NoModifier, -10, 0},
        {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, -10, 0},
        {"Shift and plus", Qt::Key_Plus, Qt::ShiftModifier, 0, 10},
        {"Shift and minus", Qt::Key_Underscore, Qt::ShiftModifier, 0, -10},
        // As other keyboards and window systems deliver them.
        {"Shift and =", Qt::Key_Equal, Qt::ShiftModifier, 0, 10},
        {"Shift and minus as minus", Qt::Key_Minus, Qt::ShiftModifier, 0, -10},
        {"Shift and keypad plus", Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier, 0, 10},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        View()->OnResetLevels();
        // Levels 100 dB apart, so that no step pushes the other level along.
        View()->m_dUpperLevel[200] = 100;
        View()->m_dLowerLevel[200] = 0;
        Press(c.nKey, c.modifiers);
        EXPECT_DOUBLE_EQ(View()->m_dUpperLevel[200], 100 + c.dUpperStep);
        EXPECT_DOUBLE_EQ(View()->m_dLowerLevel[200], c.dLowerStep);
    }
    EXPECT_EQ(MenuKey(ID_UPPER_LEVEL_UP), QStringLiteral("+"));
    EXPECT_EQ(MenuKey(ID_UPPER_LEVEL_DOWN), QStringLiteral("-"));
    EXPECT_EQ(MenuKey(ID_LOWER_LEVEL_UP), QStringLiteral("Shift++"));
    EXPECT_EQ(MenuKey(ID_LOWER_LEVEL_DOWN), QStringLiteral("Shift+-"));
}

TEST_F(KeysTest, BOpensTheBackgroundColourDialog)
{
    m_pScript->AnswerColor(RGB(10, 20, 30));
    Press(Qt::Key_B);
    ASSERT_EQ(m_pScript->Dialogs().size(), 1u);
    EXPECT_EQ(m_pScript->Dialogs().front().eKind, CScriptedDialogs::EKind::Color);
    EXPECT_EQ(View()->m_crBackground, RGB(10, 20, 30));
    EXPECT_EQ(MenuKey(ID_BACKGROUND_COLOUR), QStringLiteral("B"));
}

} // namespace
