// The real Qt file dialog, driven as a user would: the next dialog starts in the folder of the
// last file chosen.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The dialogs are widgets: this test runs in a QApplication of its own, offscreen unless a
// display is asked for. It ends with the tests, before the program's statics do: Qt frees its
// font caches when the application ends, and some of the libraries it uses are already gone
// by the time a static application would.
class CWidgetApplication : public testing::Environment
{
public:
    void TearDown() override { m_pApp.reset(); }

    QApplication& App()
    {
        static int s_nArgc = 1;
        static char s_szName[] = "virelmo-qt-dialogs-test";
        static char* s_argv[] = {s_szName, nullptr};
        if (!m_pApp) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            m_pApp = std::make_unique<QApplication>(s_nArgc, s_argv);
        }
        return *m_pApp;
    }

private:
    std::unique_ptr<QApplication> m_pApp;
};

CWidgetApplication* const s_pWidgetApplication =
    static_cast<CWidgetApplication*>(testing::AddGlobalTestEnvironment(new CWidgetApplication));

QApplication& WidgetApplication()
{
    return s_pWidgetApplication->App();
}

// Waits for the modal file dialog, notes the folder it shows, and chooses strChoose there (or
// cancels it when strChoose is empty).
void AnswerNextFileDialog(QString* pShownFolder, const QString& strChoose)
{
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(10);
    auto nTicks = std::make_shared<int>(0);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [=]() {
        // The dialog is shown as a top-level window of its own; the offscreen platform makes it
        // no active modal widget.
        QFileDialog* pDialog = nullptr;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<QFileDialog*>(pWidget); p && p->isVisible())
                pDialog = p;
        }
        if (!pDialog) {
            // Never hang the suite: after 30 s whatever is open is closed and the test fails.
            if (++*nTicks > 3000) {
                pTimer->deleteLater();
                ADD_FAILURE() << "no file dialog appeared";
                for (QWidget* pWidget : QApplication::topLevelWidgets())
                    pWidget->close();
            }
            return;
        }
        pTimer->deleteLater();
        *pShownFolder = QDir(pDialog->directory()).absolutePath();
        if (strChoose.isEmpty()) {
            pDialog->reject();
            return;
        }
        // Typed as a user types a path, and taken without the dialog's own checks (which may
        // ask in a box of their own while the folder is still being read).
        auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (pEdit)
            pEdit->setText(strChoose);
        else
            pDialog->selectFile(strChoose);
        static_cast<QDialog*>(pDialog)->done(QDialog::Accepted);
    });
    pTimer->start();
}

TEST(QtDialogsTest, TheOpenDialogStartsInTheFolderOfTheLastFileChosen)
{
    WidgetApplication();
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QString strA = QDir(first.path()).filePath(QStringLiteral("a.mp3"));
    const QString strB = QDir(second.path()).filePath(QStringLiteral("b.mp3"));
    for (const QString& strPath : {strA, strB}) {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::shared_ptr<CDialogProvider> pDialogs = MakeQtDialogs();
    const QString strFilter = QStringLiteral("All Files (*.*)|*.*||");

    QString strShown;
    QString strPath;
    AnswerNextFileDialog(&strShown, strA);
    ASSERT_TRUE(pDialogs->ChooseFile(nullptr, true, strFilter, &strPath));
    EXPECT_EQ(QFileInfo(strPath).canonicalFilePath(), QFileInfo(strA).canonicalFilePath());

    // The next dialog, of either kind, opens where that file was.
    AnswerNextFileDialog(&strShown, QString());
    EXPECT_FALSE(pDialogs->ChooseFile(nullptr, true, strFilter, &strPath));
    EXPECT_EQ(QDir(strShown).canonicalPath(), QDir(first.path()).canonicalPath());

    QStringList paths;
    AnswerNextFileDialog(&strShown, strB);
    ASSERT_TRUE(pDialogs->ChooseFiles(nullptr, strFilter, &paths));
    EXPECT_EQ(QDir(strShown).canonicalPath(), QDir(first.path()).canonicalPath());

    // The files chosen in the dialog of several files moved it on.
    AnswerNextFileDialog(&strShown, QString());
    EXPECT_FALSE(pDialogs->ChooseFile(nullptr, true, strFilter, &strPath));
    EXPECT_EQ(QDir(strShown).canonicalPath(), QDir(second.path()).canonicalPath());
}

} // namespace
