// The main frame as the user meets it: the menu tree, the accelerators, the toolbar, the status
// bar with its prompts and indicators, the caption, and commands reaching their handlers by id
// with their update handlers' check marks and enabled states.
#include "AppTestSupport.h"
#include "FakeClock.h"
#include "TestFiles.h"
#include "app/AboutDlg.h"
#include "app/AppResource.h"
#include "app/AppResources.h"
#include "app/VirelmoDoc.h"
#include "framework/Document.h"
#include "platform/FileSinks.h"
#include "platform/PeriodicChore.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// Starts the application anew for each test and checks the main frame against literal
// expectations: ids, texts, groups of buttons, prompts and titles. Commands go in through
// SendCommand, a triggered action or an opened menu, and their effect is read back from the view's
// members, the frame's widgets and m_pScript. That script must be given its dialog answers before
// the command runs, and it keeps the dialogs and message boxes that came up for the checks
// afterwards. Tests that need another command line or window size use StartUpTest, which leaves
// the start to the test body. The two chore tests at the end move a fake clock by hand, so that
// due times don't depend on how fast the test runs.
class MainFrameTest : public CAppTestBase
{
protected:
    void SetUp() override
    {
        CAppTestBase::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body. The tests can therefore
        // use Frame() and View() without checking them, although Frame() is null after a failed
        // start.
        ASSERT_TRUE(Start());
    }

    // The menu tree, one line per entry: "[popup]", "id text" or "-", indented by level.
    static void DumpMenu(const QList<QAction*>& actions, const QString& strIndent,
                         QStringList* pLines)
    {
        // Lines are appended to the caller's list in the order of the menu. An entry is tried as a
        // separator first, then as a popup, and what is left is written as a command with its id.
        for (QAction* pAction : actions) {
            if (pAction->isSeparator()) {
                *pLines << strIndent + QStringLiteral("-");
            } else if (QMenu* pMenu = pAction->menu()) {
                *pLines << strIndent + QStringLiteral("[%1]").arg(pMenu->title());
                // The popup's entries follow its title directly, two spaces deeper for each level:
                // the bar's menus have no indent, their items two spaces, and the items of a popup
                // inside a menu four.
                DumpMenu(pMenu->actions(), strIndent + QStringLiteral("  "), pLines);
            } else {
                *pLines << strIndent + QStringLiteral("%1 %2")
                                           .arg(pAction->data().toUInt())
                                           .arg(pAction->text());
            }
        }
    }

    // The title must match exactly, with its ampersand, so "&View" and "Вид" find two different
    // menus. The result is null when no top menu has the title, so callers assert on it before
    // use.
    QMenu* TopMenu(const QString& strTitle) const
    {
        for (QAction* pAction : Frame()->menuBar()->actions()) {
            if (pAction->menu() && pAction->menu()->title() == strTitle)
                return pAction->menu();
        }
        return nullptr;
    }

    // Opens a menu as the user would, so its items' update handlers run.
    static void ShowMenu(QMenu* pMenu)
    {
        // popup() returns at once, where exec() would wait for the user. The menu is hidden again
        // at the end, or it would stay the active popup and take the input of later steps.
        pMenu->popup(QPoint(0, 0));
        QApplication::processEvents();
        pMenu->hide();
    }
};

// Ids are written as plain numbers here, so a constant that changes its value shows up as well as
// a text or a position that does. The part after a tab is the key text that Qt draws at the item's
// right edge.
TEST_F(MainFrameTest, TheMenuTreeIsMenu128)
{
    QStringList lines;
    DumpMenu(Frame()->menuBar()->actions(), QString(), &lines);
    const QStringList expected = QString::fromUtf8("[&File]\n"
                                                   "  57600 &New\tCtrl+N\n"
                                                   "  -\n"
                                                   "  57665 E&xit\n"
                                                   "[&View]\n"
                                                   "  59392 &Toolbar\n"
                                                   "  59393 &Status Bar\n"
                                                   "[&Help]\n"
                                                   "  57664 &About Virelmo...\n"
                                                   "[Действия]\n"
                                                   "  32773 Открыть МР3 файл\n"
                                                   "  32777 Стоп воспроизведения\n"
                                                   "  32809 Пауза\tSpace\n"
                                                   "  32930 Воспроизвести\n"
                                                   "  -\n"
                                                   "  32810 Назад на 5 с\tLeft\n"
                                                   "  32811 Вперёд на 5 с\tRight\n"
                                                   "  32812 Назад на минуту\tPgDown\n"
                                                   "  32813 Вперёд на минуту\tPgUp\n"
                                                   "  32814 В начало\tHome\n"
                                                   "  -\n"
                                                   "  32909 Открыть несколько МР3 файлов\n"
                                                   "  32950 Открыть адрес потока\n"
                                                   "  32910 Следующий файл\tN\n"
                                                   "  32911 Предыдущий файл\tP\n"
                                                   "  32934 Перемешать\n"
                                                   "  32935 Повторять очередь\n"
                                                   "  32936 Повторять файл\n"
                                                   "  -\n"
                                                   "  32912 Громче на 3 дБ\tUp\n"
                                                   "  32913 Тише на 3 дБ\tDown\n"
                                                   "  32932 Без звука\tM\n"
                                                   "  -\n"
                                                   "  32960 ReplayGain выключен\n"
                                                   "  32961 ReplayGain по файлу\n"
                                                   "  32962 ReplayGain по альбому\n"
                                                   "[Яркость-контрастность]\n"
                                                   "  [Верхий уровень]\n"
                                                   "    32779 Поднять на 10 дБ\t+\n"
                                                   "    32780 Снизить на 10 дБ\t-\n"
                                                   "  [Нижний уровень]\n"
                                                   "    32781 Поднять на 10 дБ\tShift++\n"
                                                   "    32782 Снизить на 10 дБ\tShift+-\n"
                                                   "  -\n"
                                                   "  32785 Сброс\n"
                                                   "  -\n"
                                                   "  32789 Цвет фона\tB\n"
                                                   "[Вид]\n"
                                                   "  32787 Маленький\n"
                                                   "  -\n"
                                                   "  32790 Сонограмма\t1\n"
                                                   "  32791 Костер\t2\n"
                                                   "  32792 Костер + сонограмма\t3\n"
                                                   "  32796 Костер малый\t4\n"
                                                   "  32797 Костер малый + сонограмма текстиль\n"
                                                   "  -\n"
                                                   "  32801 Волны-перекаты\t5\n"
                                                   "  32803 Между заборами\t6\n"
                                                   "  32804 Между сонограммами\t7\n"
                                                   "  -\n"
                                                   "  32808 Случайный выбор вида\t0\n"
                                                   "  -\n"
                                                   "  32914 Картинка раньше на 10 мс\t[\n"
                                                   "  32915 Картинка позже на 10 мс\t]\n"
                                                   "  -\n"
                                                   "  32933 Очередь\tQ")
                                     .split(QLatin1Char('\n'));
    // The lists are compared line by line, so order and nesting count too. On a mismatch the whole
    // dump is printed, which shows the tree as it is now.
    EXPECT_EQ(lines, expected) << qPrintable(lines.join(QLatin1Char('\n')));
}

TEST_F(MainFrameTest, AcceleratorsAreTable128AndNoKeyIsBoundTwice)
{
    // Every key sequence bound anywhere in the frame, with the commands it runs.
    std::map<QString, std::vector<UINT>> bound;
    // The search goes down through the whole frame, so an action owned by a bar or another child
    // widget is found as well. Each shortcut of an action makes an entry of its own, under its
    // portable text, which is the spelling the table is looked up with below.
    for (QAction* pAction : Frame()->findChildren<QAction*>()) {
        for (const QKeySequence& key : pAction->shortcuts())
            bound[key.toString(QKeySequence::PortableText)].push_back(pAction->data().toUInt());
    }
    // Each key of the table runs its command and nothing else; no other key is bound.
    const auto table = AppResources().Accelerators();
    // With an empty table the loop below would check nothing and the test would pass.
    ASSERT_FALSE(table.empty());
    // Together with the lookup of each table key below, equal sizes leave no room for a key bound
    // outside the table, provided the table names each key once.
    EXPECT_EQ(bound.size(), table.size());
    for (const SAccelerator& accelerator : table) {
        SCOPED_TRACE(accelerator.pszKey);
        const auto it = bound.find(QString::fromLatin1(accelerator.pszKey));
        ASSERT_NE(it, bound.end());
        // Two actions holding the same key would leave two ids in this list and fail the
        // comparison. Qt treats such a key as ambiguous and triggers neither action.
        EXPECT_EQ(it->second, std::vector<UINT>{accelerator.nID});
    }
    // The menu items only show their key as text.
    EXPECT_TRUE(Frame()->CommandAction(ID_FILE_NEW)->shortcuts().isEmpty());
}

TEST_F(MainFrameTest, TheToolbarIsToolbar128WithItsTooltips)
{
    QToolBar* pToolBar = Frame()->m_toolBar;
    ASSERT_NE(pToolBar, nullptr);
    QStringList groups;
    QString strGroup;
    int nButtons = 0;
    for (QAction* pAction : pToolBar->actions()) {
        // A separator closes the group collected so far. Each id is added with a space after it,
        // hence the trim: "32930 32777 32809 " becomes "32930 32777 32809".
        if (pAction->isSeparator()) {
            groups << strGroup.trimmed();
            strGroup.clear();
        } else {
            strGroup += QString::number(pAction->data().toUInt()) + QLatin1Char(' ');
            ++nButtons;
            EXPECT_FALSE(pAction->icon().isNull());
        }
    }
    groups << strGroup.trimmed();
    // Toolbar 128's seventeen buttons, Play before Stop and Pause beside it.
    EXPECT_EQ(nButtons, 19);
    EXPECT_EQ(groups.join(QStringLiteral(" | ")),
              QStringLiteral(
                  "32773 | 32930 32777 32809 | 32779 32780 | 32781 32782 | 32785 | 32787 | 32789 | "
                  "32790 | 32791 | 32792 | 32796 | 32803 | 32804 | 32801 | 32808"));

    struct SCase
    {
        UINT nID;
        const char* pszToolTip;
    };
    // Nineteen rows, one for each button counted above. A button added to the toolbar needs a row
    // here too, since this loop looks at nothing but its own rows.
    const SCase cases[] = {
        {32773, "Открыть новый звуковой МР3 файл"},
        {32930, "Воспроизвести текущий файл очереди"},
        {32777, "Закрыть воспроизводящий файл"},
        {32809, "Приостановить или продолжить воспроизведение"},
        {32779, "Поднять верхний уровень визуализации"},
        {32780, "Опустить верхний уровень визуализации"},
        {32781, "Поднять нижний уровень визуализации"},
        {32782, "Опустить нижний уровень визуализации"},
        {32785, "Сбросить настройку уровней визуализации"},
        {32787, "Маленькое окошко"},
        {32789, "Изменить цвет заднего плана"},
        {32790, "Стерео сонограмма"},
        {32791, "Костёр"},
        {32792, "Костёр с сонограммой"},
        {32796, "Костёр малый"},
        {32801, "Волны-перекаты"},
        {32803, "Между заборами"},
        {32804, "Между сонограммами"},
        {32808, "Случайный выбор вида по звуковому событию"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nID);
        QAction* pAction = Frame()->CommandAction(c.nID);
        ASSERT_NE(pAction, nullptr);
        // The tooltip is read from the button Qt made for the action, not from the action itself.
        // The cast gives null both when the action has no widget on this bar and when that widget
        // is not a tool button, and the assertion below catches either case.
        auto* pButton = qobject_cast<QToolButton*>(pToolBar->widgetForAction(pAction));
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->toolTip(), QString::fromUtf8(c.pszToolTip));
        EXPECT_TRUE(pButton->autoRaise()); // flat
    }
    // This command has a menu item but no button, and widgetForAction answers null for an action
    // the bar does not hold.
    EXPECT_EQ(pToolBar->widgetForAction(Frame()->CommandAction(ID_VIEW_SMALL_BONFIRE_TEXTILE)),
              nullptr);

    EXPECT_EQ(pToolBar->iconSize(), QSize(16, 15));
    EXPECT_TRUE(pToolBar->isMovable());
    EXPECT_TRUE(pToolBar->isFloatable());
    EXPECT_EQ(pToolBar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_EQ(Frame()->toolBarArea(pToolBar), Qt::TopToolBarArea);
}

TEST_F(MainFrameTest, EachCommandShowsItsPromptInTheMessagePane)
{
    struct SCase
    {
        UINT nID;
        const char* pszPrompt;
    };
    const SCase cases[] = {
        {ID_FILE_NEW, "Create a new document"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar"},
        {ID_APP_ABOUT, "Display program information, version number and copyright"},
        {32773, "Открыть новый звуковой МР3 файл"},
        {32777, "Закрыть воспроизводящий файл"},
        {32785, "Сбросить настройку уровней визуализации"},
        {32789, "Изменить цвет заднего плана"},
        {32797, "Ксотёр малый с сонограммой \"текстиль\""},
        {32808, "Случайный выбор вида по звуковому событию"},
    };
    QStatusBar* pStatusBar = Frame()->m_statusBar;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.nID);
        QAction* pAction = Frame()->CommandAction(c.nID);
        ASSERT_NE(pAction, nullptr);
        // Sends the frame the same status tip event that hovering over the item would, so the
        // prompt takes the normal way to the status bar without a mouse being moved.
        pAction->showStatusText(Frame());
        EXPECT_EQ(pStatusBar->currentMessage(), QString::fromUtf8(c.pszPrompt));
        // The prompt is a temporary message, and QStatusBar hides its ordinary widgets while one
        // shows. The idle pane keeps its text meanwhile, which is why "Ready" is back below
        // without being set again.
        EXPECT_FALSE(Frame()->IdlePane()->isVisible());
    }
    // Leaving the item brings the idle text back.
    QStatusTipEvent leave{QString()};
    // An empty tip is what Qt sends when the pointer leaves an item. It has to end the temporary
    // message, not show an empty one over the idle pane.
    QCoreApplication::sendEvent(Frame(), &leave);
    EXPECT_TRUE(pStatusBar->currentMessage().isEmpty());
    EXPECT_TRUE(Frame()->IdlePane()->isVisible());
    EXPECT_EQ(Frame()->IdlePane()->text(), QStringLiteral("Ready"));

    // The way a menu does it: the highlighted item's prompt.
    QMenu* pMenu = TopMenu(QString::fromUtf8("Вид"));
    ASSERT_NE(pMenu, nullptr);
    pMenu->popup(QPoint(0, 0));
    // Making the item active sends its status tip directly, so the message can be checked in the
    // next line without processing events first.
    pMenu->setActiveAction(Frame()->CommandAction(ID_SMALL_WINDOW));
    EXPECT_EQ(pStatusBar->currentMessage(), QString::fromUtf8("Маленькое окошко"));
    pMenu->hide();
}

TEST_F(MainFrameTest, TheStatusBarHasTheMessagePaneAndDimmedLockIndicators)
{
    QStatusBar* pStatusBar = Frame()->m_statusBar;
    ASSERT_NE(pStatusBar, nullptr);
    // findChildren returns the labels in the order of the bar's children, so the comparison below
    // fixes the order of the panes as well as their texts. A new label in the bar changes the
    // list.
    const QList<QLabel*> labels = pStatusBar->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* pLabel : labels)
        texts << pLabel->text();
    // The time pane, beside the indicators, is empty while nothing plays.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Ready"), QString(), QStringLiteral("CAP"),
                                  QStringLiteral("NUM"), QStringLiteral("SCRL")}));
    // The offscreen platform reports no lock keys.
    for (UINT nID : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL}) {
        ASSERT_NE(Frame()->IndicatorPane(nID), nullptr);
        EXPECT_FALSE(Frame()->IndicatorPane(nID)->isEnabled());
    }
    // The view was sized as the frame appeared, and said so in the message pane; the idle text
    // is what shows once that message is gone.
    EXPECT_EQ(pStatusBar->currentMessage(),
              QStringLiteral("%1 x %2").arg(View()->width()).arg(View()->height()));
    // The size message has to go first: while a temporary message shows, the idle pane is hidden
    // and the check below would fail.
    pStatusBar->clearMessage();
    EXPECT_TRUE(Frame()->IdlePane()->isVisible());
}

TEST_F(MainFrameTest, AfterStartTheCaptionIsTheUntitledDocumentAndTheApplication)
{
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Virelmo"));
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Frame()->centralWidget(), View());
    EXPECT_EQ(static_cast<CDocument*>(View()->GetDocument()), m_pApp->GetDocument());
    // QSettings builds its file path from these two names. SettingsAreReadAndNothingIsWritten puts
    // its file in a folder and under a name that match them, so a change here means a change
    // there.
    EXPECT_EQ(QCoreApplication::organizationName(),
              QStringLiteral("Local AppWizard-Generated Applications"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Virelmo"));
    EXPECT_FALSE(Frame()->windowIcon().isNull());
    // The view had its initial update with the size it is shown at.
    EXPECT_EQ(View()->m_nRow, View()->height() - 1);
    EXPECT_EQ(View()->m_nColorRefLen, 512);
}

TEST_F(MainFrameTest, ViewCommandsReachTheViewAndTheirCheckMarksFollow)
{
    QAction* pSmall = Frame()->CommandAction(ID_SMALL_WINDOW);
    QMenu* pViewMenu = TopMenu(QString::fromUtf8("Вид"));
    ASSERT_NE(pViewMenu, nullptr);

    // The command is a toggle: the first pass switches the small window on, the second off again,
    // which leaves the view as it was for the steps that follow.
    for (bool bExpected : {true, false}) {
        EXPECT_TRUE(Frame()->SendCommand(ID_SMALL_WINDOW));
        // The flag is not a bool, so it is compared with zero first; otherwise a nonzero value
        // other than 1 would count as different from true.
        EXPECT_EQ(View()->m_bSmallWindow != 0, bExpected);
        // The toolbar button follows at once; the menu item when the menu opens.
        EXPECT_EQ(pSmall->isChecked(), bExpected);
        // Opening the menu runs the update handlers again. The mark must come out the same, or the
        // toolbar button and the menu item, which share this action, would disagree.
        ShowMenu(pViewMenu);
        EXPECT_EQ(pSmall->isChecked(), bExpected);
    }

    EXPECT_TRUE(Frame()->SendCommand(ID_VIEW_SONOGRAM));
    EXPECT_EQ(View()->m_nViewMode, VIEW_SONOGRAM);
    ShowMenu(pViewMenu);
    EXPECT_TRUE(Frame()->CommandAction(ID_VIEW_SONOGRAM)->isChecked());
    EXPECT_FALSE(Frame()->CommandAction(ID_VIEW_BONFIRE_SONOGRAM)->isChecked());
    // The textile item does nothing and never shows a mark.
    EXPECT_TRUE(Frame()->SendCommand(ID_VIEW_SMALL_BONFIRE_TEXTILE));
    // The command counts as handled, since SendCommand returned true, yet the mode chosen before
    // it must still be in force.
    EXPECT_EQ(View()->m_nViewMode, VIEW_SONOGRAM);
    ShowMenu(pViewMenu);
    EXPECT_FALSE(Frame()->CommandAction(ID_VIEW_SMALL_BONFIRE_TEXTILE)->isChecked());
    EXPECT_TRUE(Frame()->CommandAction(ID_VIEW_SMALL_BONFIRE_TEXTILE)->isEnabled());

    // A command taken from the toolbar runs as well.
    Frame()->CommandAction(ID_VIEW_FENCES)->trigger();
    EXPECT_EQ(View()->m_nViewMode, VIEW_FENCES);
}

TEST_F(MainFrameTest, StopIsDisabledWhileNothingPlaysAndCannotBeSent)
{
    QMenu* pMenu = TopMenu(QString::fromUtf8("Действия"));
    ASSERT_NE(pMenu, nullptr);
    ShowMenu(pMenu);
    EXPECT_FALSE(Frame()->CommandAction(ID_STOP_PLAYBACK)->isEnabled());
    // Open stays enabled in the same menu at the same moment, so a disabled Stop is not just the
    // effect of a menu disabled as a whole.
    EXPECT_TRUE(Frame()->CommandAction(ID_OPEN_MP3)->isEnabled());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_STOP_PLAYBACK));
    // A disabled command is refused with false and not passed on, so a caller can tell this from a
    // command that ran and changed nothing.
    EXPECT_FALSE(Frame()->SendCommand(ID_STOP_PLAYBACK));
}

TEST_F(MainFrameTest, TheBarsAreShownAndHiddenFromTheViewMenu)
{
    QMenu* pMenu = TopMenu(QStringLiteral("&View"));
    ASSERT_NE(pMenu, nullptr);
    QAction* pToolBarItem = Frame()->CommandAction(ID_VIEW_TOOLBAR);
    QAction* pStatusBarItem = Frame()->CommandAction(ID_VIEW_STATUS_BAR);
    ShowMenu(pMenu);
    EXPECT_TRUE(pToolBarItem->isChecked());
    EXPECT_TRUE(pStatusBarItem->isChecked());

    EXPECT_TRUE(Frame()->SendCommand(ID_VIEW_TOOLBAR));
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false if a
    // parent were not on the screen, and would not prove that the command did it.
    EXPECT_TRUE(Frame()->m_toolBar->isHidden());
    EXPECT_TRUE(Frame()->SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(Frame()->m_statusBar->isHidden());
    ShowMenu(pMenu);
    EXPECT_FALSE(pToolBarItem->isChecked());
    EXPECT_FALSE(pStatusBarItem->isChecked());

    pToolBarItem->trigger();
    EXPECT_FALSE(Frame()->m_toolBar->isHidden());
    // trigger() flips the mark of a checkable action by itself. The mark is therefore checked
    // after the menu has been opened, when the update handler has set it from the toolbar's own
    // state.
    ShowMenu(pMenu);
    EXPECT_TRUE(pToolBarItem->isChecked());
}

TEST_F(MainFrameTest, EditAndPaneKeysDoNothing)
{
    const QString strTitle = Frame()->windowTitle();
    for (UINT nID :
         {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_NEXT_PANE, ID_PREV_PANE}) {
        SCOPED_TRACE(nID);
        EXPECT_FALSE(Frame()->IsCommandEnabled(nID));
        EXPECT_FALSE(Frame()->SendCommand(nID));
        // The key must have an action although its command is refused: the accelerator exists and
        // leads nowhere. Triggering it must leave the title unchanged and bring up neither a
        // dialog nor a message box, as checked after the loop.
        ASSERT_NE(Frame()->AcceleratorAction(nID), nullptr);
        Frame()->AcceleratorAction(nID)->trigger();
    }
    EXPECT_EQ(Frame()->windowTitle(), strTitle);
    EXPECT_TRUE(m_pScript->Dialogs().empty());
    EXPECT_TRUE(m_pScript->MessageBoxes().empty());
}

TEST_F(MainFrameTest, NewStartsAFreshDocumentAndRunsTheViewsInitialUpdate)
{
    // 4321 is a value the initial update replaces with 100, so the count shows whether that update
    // ran. Mode and background get values of their own here because they must survive it.
    View()->m_nPaintCount = 4321;
    View()->m_nViewMode = VIEW_FENCES;
    View()->m_crBackground = RGB(1, 2, 3);
    View()->setWindowTitle(QString());
    Frame()->setWindowTitle(QStringLiteral("something else"));

    Frame()->AcceleratorAction(ID_FILE_NEW)->trigger(); // Ctrl+N
    EXPECT_EQ(View()->m_nPaintCount, 100);
    EXPECT_EQ(View()->m_nViewMode, VIEW_FENCES);
    EXPECT_EQ(View()->m_crBackground, RGB(1, 2, 3));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Virelmo"));

    // The count is spoiled again, or the 100 left by the first run would hide a menu item that
    // does nothing. The key and the menu item are separate actions, so each is tried.
    View()->m_nPaintCount = 4321;
    Frame()->CommandAction(ID_FILE_NEW)->trigger(); // the menu item
    EXPECT_EQ(View()->m_nPaintCount, 100);
}

TEST_F(MainFrameTest, OpenReadsTheFileAsTheEmptyDocumentAndPlaysNothing)
{
    const CTempFile file({'I', 'D', '3', 0, 1, 2, 3}, ".mp3");
    const QString strPath = QString::fromStdString(file.Path());
    // The answer must be waiting before the command is triggered, because the dialog is opened and
    // answered inside the trigger() call.
    m_pScript->AnswerFile(strPath);
    View()->m_nPaintCount = 4321;

    Frame()->AcceleratorAction(ID_FILE_OPEN)->trigger(); // Ctrl+O

    ASSERT_EQ(m_pScript->Dialogs().size(), 1u);
    EXPECT_EQ(m_pScript->Dialogs()[0].eKind, CScriptedDialogs::EKind::File);
    EXPECT_EQ(m_pScript->Dialogs()[0].strFilter, QStringLiteral("All Files (*.*)|*.*||"));
    EXPECT_EQ(m_pApp->GetDocument()->GetPathName(), strPath);
    EXPECT_EQ(Frame()->windowTitle(), QFileInfo(strPath).fileName() + QStringLiteral(" - Virelmo"));
    // Opening a file runs the view's initial update as New does, which is seen from the count
    // going from 4321 to 100.
    EXPECT_EQ(View()->m_nPaintCount, 100);
    EXPECT_FALSE(View()->m_bPlaying);
    EXPECT_FALSE(View()->IsDeviceOpen());
    // The path of the document and the path of the file being played are kept apart: the first was
    // set by the open, the second must stay empty.
    EXPECT_TRUE(View()->m_strPathName.isEmpty());
    EXPECT_EQ(View()->m_bFileChosen, 0);
    EXPECT_EQ(ReadWholeFile(file.Path()), (std::vector<uint8_t>{'I', 'D', '3', 0, 1, 2, 3}));
    EXPECT_TRUE(m_pScript->MessageBoxes().empty());
}

TEST_F(MainFrameTest, OpeningAFileThatCannotBeReadSaysSoAndKeepsTheDocument)
{
    const std::string strMissing = TempPath("-missing.mp3");
    m_pScript->AnswerFile(QString::fromStdString(strMissing));
    m_pScript->AnswerFile(QDir::tempPath()); // a folder
    // The two answers are used up in the order they were given, the missing file first and then
    // the folder. The command returns true both times, because it was handled; the failure is told
    // by the message box alone.
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));
    const QStringList texts = m_pScript->MessageBoxTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Failed to open document.")));
    EXPECT_TRUE(texts[0].contains(QString::fromStdString(strMissing)));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("folder")));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Virelmo"));
    EXPECT_TRUE(m_pApp->GetDocument()->GetPathName().isEmpty());
    // Cancelling the dialog changes nothing either.
    m_pScript->AnswerCancel();
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));
    // Still the two boxes from before: a cancelled dialog is not a failure and gets no message.
    EXPECT_EQ(m_pScript->MessageBoxTexts().size(), 2);
}

TEST_F(MainFrameTest, SaveWritesAnEmptyFileThroughTheSaveDialog)
{
    const std::string strTarget = TempPath("-saved.vrl");
    m_pScript->AnswerFile(QString::fromStdString(strTarget));
    Frame()->AcceleratorAction(ID_FILE_SAVE)->trigger(); // Ctrl+S
    ASSERT_EQ(m_pScript->Dialogs().size(), 1u);
    EXPECT_EQ(m_pScript->Dialogs()[0].eKind, CScriptedDialogs::EKind::File);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(strTarget)));
    // The document has no content of its own, so the save creates the file and leaves it at zero
    // bytes.
    EXPECT_EQ(QFileInfo(QString::fromStdString(strTarget)).size(), 0);
    EXPECT_EQ(Frame()->windowTitle(), QFileInfo(QString::fromStdString(strTarget)).fileName() +
                                          QStringLiteral(" - Virelmo"));
    // Removed so that the cancelled save below starts without the file; its absence afterwards
    // then shows that nothing was written.
    std::remove(strTarget.c_str());

    // Cancelled: nothing is written.
    m_pScript->AnswerCancel();
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strTarget)));
}

TEST_F(MainFrameTest, SavingADocumentOpenedFromAFileAsksAndNeverOverwritesThatFile)
{
    const CTempFile sound({0xFF, 0xFB, 0x90, 0x00, 1, 2, 3, 4}, ".mp3");
    m_pScript->AnswerFile(QString::fromStdString(sound.Path()));
    ASSERT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));
    m_pScript->AnswerCancel();
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
    // One dialog for the open and one for the save. A save that went straight to the path of the
    // opened document would leave the count at 1 and empty the file.
    EXPECT_EQ(m_pScript->Dialogs().size(), 2u); // the save went through its dialog
    EXPECT_EQ(ReadWholeFile(sound.Path()).size(), 8u);
}

// The Save of the empty document is one key away from playing: it proposes a name of its own
// and never replaces a file that holds sound, whatever the dialog was answered.
TEST_F(MainFrameTest, SaveProposesANewNameAndNeverReplacesASoundFile)
{
    const std::vector<uint8_t> mp3 = ReadWholeFile(FixturePath("l3-44k-stereo-128.mp3"));
    // 3000 spaces stand before the first frame, so a look at the first bytes alone would not find
    // the sound.
    std::vector<uint8_t> junkThenMp3(3000, 0x20);
    junkThenMp3.insert(junkThenMp3.end(), mp3.begin(), mp3.end());
    // The marker and the start of a header, filled up with zeros to 100 bytes: there is no audio
    // data in it, and it must still be kept from being replaced.
    std::vector<uint8_t> flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
    flac.resize(100, 0);
    // Free-format frames carry no bit-rate: their length is measured, as the decoder does.
    const auto fnAfterJunk = [](const char* pszFixture) {
        std::vector<uint8_t> bytes(3000, 0x20);
        const std::vector<uint8_t> frames = ReadWholeFile(FixturePath(pszFixture));
        bytes.insert(bytes.end(), frames.begin(), frames.end());
        return bytes;
    };
    const std::pair<const char*, std::vector<uint8_t>> sounds[] = {
        {"an MP3", mp3},
        {"an MP3 after other bytes", junkThenMp3},
        {"a free-format MP3 after other bytes", fnAfterJunk("ff-l3-44k-stereo-256.mp3")},
        {"a free-format Layer II file after other bytes", fnAfterJunk("ff-l2-48k-mono-80.mp2")},
        {"a FLAC file", flac},
        {"an ID3v2 tag", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [pszWhat, bytes] : sounds) {
        SCOPED_TRACE(pszWhat);
        const CTempFile sound(bytes, ".mp3");
        // The script collects boxes over the whole test, so each pass counts from where the last
        // one ended: the first goes from 0 to 1, the second from 1 to 2. That makes it exactly one
        // message for each refused file.
        const int nBoxesBefore = static_cast<int>(m_pScript->MessageBoxTexts().size());
        m_pScript->AnswerFile(QString::fromStdString(sound.Path()));
        // The refusal still counts as a handled command. That the file was kept is seen from its
        // bytes, and that the document did not take over its name from the title below.
        EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
        EXPECT_EQ(m_pScript->Dialogs().back().strProposed, QStringLiteral("Untitled"));
        EXPECT_EQ(ReadWholeFile(sound.Path()), bytes);
        const QStringList texts = m_pScript->MessageBoxTexts();
        ASSERT_EQ(texts.size(), nBoxesBefore + 1);
        EXPECT_EQ(texts.back(),
                  QString::fromUtf8("В файле %1 записан звук, он не будет заменён.\n\n"
                                    "V - The file holds sound and is not replaced - 183.")
                      .arg(QString::fromStdString(sound.Path())));
        EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Virelmo"));
    }

    // A file without sound is replaced as before.
    const CTempFile text(std::vector<uint8_t>(500, 'x'), ".txt");
    // The counterpart of the loop above: 500 letters contain no sound, so the file is emptied.
    // Without this case a save that refused everything would pass.
    m_pScript->AnswerFile(QString::fromStdString(text.Path()));
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
    EXPECT_TRUE(ReadWholeFile(text.Path()).empty());
}

TEST(UnusedFileName, AFreeNameIsProposedBeforeTheExtension)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto fnMake = [&folder](const char* pszName) {
        QFile file(folder.filePath(QString::fromUtf8(pszName)));
        // An assertion that fails in the lambda leaves the lambda but not the test. The file is
        // closed when it goes out of scope and stays behind empty, which is enough to make its
        // name taken.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(UnusedFileName(folder.path(), QStringLiteral("Untitled")),
              QStringLiteral("Untitled"));
    fnMake("Untitled");
    fnMake("Untitled 2");
    // Both "Untitled" and "Untitled 2" exist by now, so the count goes on to 3. Numbering starts
    // at 2, the plain name being the first.
    EXPECT_EQ(UnusedFileName(folder.path(), QStringLiteral("Untitled")),
              QStringLiteral("Untitled 3"));
    fnMake("song.mp3");
    // The number goes in front of the extension: "song 2.mp3", not "song.mp3 2", so the file keeps
    // its type.
    EXPECT_EQ(UnusedFileName(folder.path(), QStringLiteral("song.mp3")),
              QStringLiteral("song 2.mp3"));
}

TEST_F(MainFrameTest, AboutOpensTheModalAboutBox)
{
    QString strSeen;
    // The timer has to be set before the command is sent. SendCommand does not return until the
    // modal box closes, and the callback runs in the event loop of that box.
    QTimer::singleShot(0, [&strSeen]() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pAbout = dynamic_cast<CAboutDlg*>(pModal)) {
            strSeen = pAbout->windowTitle();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Escape rejects the dialog, which ends its event loop and lets SendCommand return.
            QCoreApplication::sendEvent(pAbout, &escape);
        } else if (pModal) {
            // Another modal window is closed as well, or the test would wait in it for ever.
            // strSeen stays empty in that case and the comparison at the end fails.
            pModal->close();
        }
    });
    EXPECT_TRUE(Frame()->SendCommand(ID_APP_ABOUT));
    EXPECT_EQ(strSeen, QStringLiteral("About Virelmo"));
}

TEST_F(MainFrameTest, ExitClosesTheMainWindow)
{
    ASSERT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Frame()->SendCommand(ID_APP_EXIT));
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(MainFrameTest, UnknownCommandsAreRefused)
{
    EXPECT_FALSE(Frame()->SendCommand(12345));
    EXPECT_FALSE(Frame()->OnCmdMsg(12345));
}

// Start-up variants.
class StartUpTest : public CAppTestBase
{
};

TEST_F(StartUpTest, ABareFileOpensAsTheDocumentAndNothingPlays)
{
    const CTempFile file({1, 2, 3}, ".mp3");
    CCommandLineInfo info;
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = QString::fromStdString(file.Path());
    ASSERT_TRUE(Start(info));
    EXPECT_EQ(Frame()->windowTitle(),
              QFileInfo(info.m_strFileName).fileName() + QStringLiteral(" - Virelmo"));
    EXPECT_FALSE(View()->m_bPlaying);
    EXPECT_FALSE(View()->IsDeviceOpen());
    EXPECT_EQ(View()->m_bFileChosen, 0);
    EXPECT_TRUE(m_pScript->Dialogs().empty());
}

TEST_F(StartUpTest, ABareFileThatCannotBeOpenedEndsTheStartWithAMessage)
{
    CCommandLineInfo info;
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = QString::fromStdString(TempPath("-absent.mp3"));
    EXPECT_FALSE(Start(info));
    // A failed start leaves no frame, so the script is the one place left to see what the user was
    // told.
    EXPECT_EQ(Frame(), nullptr);
    ASSERT_EQ(m_pScript->MessageBoxes().size(), 1u);
    EXPECT_EQ(m_pScript->MessageBoxes()[0].strCaption, QStringLiteral("Virelmo"));
    EXPECT_TRUE(m_pScript->MessageBoxes()[0].strText.contains(info.m_strFileName));
}

TEST_F(StartUpTest, TheViewGetsTheClientSizeAskedFor)
{
    ASSERT_TRUE(Start(CCommandLineInfo(), 640, 360));
    EXPECT_EQ(View()->size(), QSize(640, 360));
    // Rows count from zero, so a view 360 pixels high starts at row 359, its last one.
    EXPECT_EQ(View()->m_nRow, 359);
}

TEST_F(StartUpTest, SettingsAreReadAndNothingIsWritten)
{
    const QString strFile = m_settingsDir.path() +
                            QStringLiteral("/Local AppWizard-Generated Applications/Virelmo.conf");
    // Folder and file must be there before Start(), which is when the settings are read.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strFile).path()));
    {
        // The stream lives in a block of its own, so it is flushed and closed before the
        // modification time is taken; a later flush would look like a write by the application.
        std::ofstream out(strFile.toStdString());
        out << "[Settings]\nPreviewPages=3\n";
    }
    const QDateTime modified = QFileInfo(strFile).lastModified();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pApp->GetNumPreviewPages(), 3);
    EXPECT_EQ(m_pApp->GetMaxMRU(), 0u);
    // These commands change the window and the toolbar and then close the frame, which are the
    // moments at which a program would be expected to store its state.
    Frame()->SendCommand(ID_SMALL_WINDOW);
    Frame()->SendCommand(ID_VIEW_TOOLBAR);
    Frame()->SendCommand(ID_APP_EXIT);
    // The application is destroyed before the checks, so that anything written on the way out
    // would already be on the disk.
    m_pApp.reset();
    EXPECT_EQ(QFileInfo(strFile).lastModified(), modified);
    EXPECT_EQ(QDir(m_settingsDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Local AppWizard-Generated Applications")});
    EXPECT_EQ(QDir(QFileInfo(strFile).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Virelmo.conf")});
}

// A chore shared with the frame runs in the frame's wakes once it is nearly due, and no longer
// once it has been taken out again; its own timer is not needed for either (no events are
// delivered meanwhile).
TEST_F(MainFrameTest, ASharedChoreRunsInTheFramesWakesOnlyWhileShared)
{
    using std::chrono::milliseconds;
    CFakeClock clock;
    int nRuns = 0;
    CPeriodicChore chore(
        2000, [&] { ++nRuns; }, clock);
    chore.Start();
    Frame()->ShareWakesWith(&chore);
    // Sharing twice must count as once. If the frame kept two entries, the single
    // StopSharingWakesWith below would leave one behind and the chore would run again at the end.
    Frame()->ShareWakesWith(&chore); // once only
    Frame()->RunChoresIfNearlyDue();
    EXPECT_EQ(nRuns, 0); // far from due

    clock.Advance(milliseconds(1400));
    Frame()->RunChoresIfNearlyDue();
    EXPECT_EQ(nRuns, 0); // not yet in the last quarter
    // Now 1500 of the 2000 ms have passed, the start of the last quarter; at 1400 it was still too
    // early. The first call runs the chore and starts a new interval, so the second, at the same
    // moment, finds it far from due.
    clock.Advance(milliseconds(100));
    Frame()->RunChoresIfNearlyDue();
    Frame()->RunChoresIfNearlyDue(); // the interval started again
    EXPECT_EQ(nRuns, 1);

    Frame()->StopSharingWakesWith(&chore);
    // 1900 ms into the new interval is well past its 1500 ms mark, so the chore would run here if
    // it were still shared.
    clock.Advance(milliseconds(1900));
    Frame()->RunChoresIfNearlyDue();
    EXPECT_EQ(nRuns, 1);
}

// While a file plays, each buffer the view gets back runs the frame's chores that are nearly
// due: only wave-out notifications are delivered here, so the chore's own timer cannot fire.
TEST_F(MainFrameTest, APlayingViewRunsTheFramesChoresInTheWakesOfItsBuffers)
{
    WaveOutSetSink(MakeNullSink(true));
    CFakeClock fakeClock;
    int nRuns = 0;
    CPeriodicChore chore(
        400, [&] { ++nRuns; }, fakeClock);
    ASSERT_TRUE(Frame()->Player()->PlayFiles(
        {QString::fromStdString(FixturePath("l3-44k-stereo-128.mp3"))}));
    chore.Start();
    Frame()->ShareWakesWith(&chore);
    // The last quarter of 400 ms begins at 300, so 350 is nearly due but not due. The fake clock
    // then stands still, which is why the chore can run no more than once.
    fakeClock.Advance(std::chrono::milliseconds(350)); // into the last quarter of the interval
    QElapsedTimer clock;
    clock.start();
    // The limit of five seconds is measured on the system's clock, since the fake one does not
    // move. If no buffer comes back, the test fails at the count below and does not hang.
    while (nRuns == 0 && clock.elapsed() < 5000)
        WaveOutWaitForNotifications(100);
    EXPECT_EQ(nRuns, 1);
    // The frame was given the address of a chore that lives on this test's stack, and the frame
    // outlives it, so the chore is taken out before the test returns.
    Frame()->StopSharingWakesWith(&chore);
    StopAndWaitForClose();
    // The sink is replaced after the device has closed, so the playback that began on the null
    // sink also ends on it.
    WaveOutSetSink(nullptr);
}

} // namespace
