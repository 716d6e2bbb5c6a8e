// Ending the program from outside while boxes are open: they are dismissed, their commands go
// on, and only then does the window close.
#include "desktop/QuitFromOutside.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

// A main window that notes whether a box was still open when it closed.
class CNotingWindow : public QWidget
{
public:
    bool m_bClosed = false;
    bool m_bBoxOpenAtClose = false;

protected:
    void closeEvent(QCloseEvent* pEvent) override
    {
        m_bClosed = true;
        m_bBoxOpenAtClose = QApplication::activeModalWidget() != nullptr;
        QWidget::closeEvent(pEvent);
    }
};

// A modal window that will not be closed.
class CStubbornBox : public QWidget
{
protected:
    void closeEvent(QCloseEvent* pEvent) override { pEvent->ignore(); }
};

template <typename Fn> bool PumpUntil(Fn fnDone)
{
    const QDeadlineTimer deadline(10000);
    while (!fnDone() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return fnDone();
}

} // namespace

TEST(QuitFromOutside, BoxesOpenAreDismissedOneAfterAnotherAndThenTheWindowCloses)
{
    CNotingWindow window;
    window.show();
    std::vector<int> answers;
    bool bCommandDone = false;
    QWidget* pBoxAtRequest = nullptr;
    // A command that asks twice, as one that reports a fault and then asks what to do; the
    // request to end comes while its first box is open.
    QTimer::singleShot(0, &window, [&]() {
        QMessageBox first(QMessageBox::Warning, QStringLiteral("Virelmo"), QStringLiteral("one"),
                          QMessageBox::Ok, &window);
        QTimer::singleShot(0, &window, [&]() {
            pBoxAtRequest = QApplication::activeModalWidget();
            CloseDismissingBoxes(&window);
        });
        answers.push_back(first.exec());
        QMessageBox second(QMessageBox::Question, QStringLiteral("Virelmo"), QStringLiteral("two"),
                           QMessageBox::Yes | QMessageBox::No, &window);
        answers.push_back(second.exec());
        bCommandDone = true;
    });
    // Should the boxes stay, the test fails rather than waits on them.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* pBox = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a box was left open";
            pBox->reject();
        }
    });
    watchdog.start(5000);
    ASSERT_TRUE(PumpUntil([&] { return window.m_bClosed; }));
    EXPECT_NE(pBoxAtRequest, nullptr);
    EXPECT_TRUE(bCommandDone);
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_FALSE(window.m_bBoxOpenAtClose);
    EXPECT_FALSE(window.isVisible());
}

TEST(QuitFromOutside, WithoutABoxTheWindowClosesAndABoxThatStaysDoesNotHoldItOpen)
{
    {
        CNotingWindow window;
        window.show();
        CloseDismissingBoxes(&window);
        ASSERT_TRUE(PumpUntil([&] { return window.m_bClosed; }));
        EXPECT_FALSE(window.m_bBoxOpenAtClose);
    }
    CNotingWindow window;
    window.show();
    CStubbornBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    CloseDismissingBoxes(&window);
    ASSERT_TRUE(PumpUntil([&] { return window.m_bClosed; }));
    EXPECT_TRUE(window.m_bBoxOpenAtClose);
    EXPECT_TRUE(box.isVisible());
}

TEST(QuitFromOutside, AWindowGoneBeforeItsTurnIsLeftAlone)
{
    auto* pWindow = new CNotingWindow;
    pWindow->show();
    CloseDismissingBoxes(pWindow);
    delete pWindow;
    QApplication::processEvents();
    CloseDismissingBoxes(nullptr);
    QApplication::processEvents();
    SUCCEED();
}
