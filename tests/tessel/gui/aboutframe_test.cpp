// Under a real window manager (tests/support/underwm.sh): what only a frame shows.
#include "tessel/gui/aboutwindow.h"
#include "tests/tessel/gui/windowfixture.h"

#include <QTest>

using namespace TesselWindow;

namespace {
bool framed(const QWidget &window)
{
    return window.frameGeometry() != window.geometry();
}
} // namespace

TEST_F(WindowTest, AboutWindowsFrameIsCentredOnTheMainWindowsFrame)
{
    window.move(100, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(window); }, 5000))
        << "the window manager gave the main window no frame";

    AboutWindow about(dialogs, &window);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(about); }, 5000));
    // The manager may place the window a moment after mapping it.
    QTest::qWait(200);
    const QPoint offset = about.frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2)
        << "About's frame centre is off by (" << offset.x() << ", " << offset.y() << ")";
}
