#include "tessel/gui/deferredprogress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace TesselWindow;

// The bar moves a moment after a step, then at most once per ShowEveryMs while steps
// keep coming, and always ends at the latest value asked for.
TEST(DeferredProgress, ShowsTheFirstAndTheLatestStep)
{
    QProgressBar bar;
    bar.setRange(0, 100);
    DeferredProgress progress(&bar);
    progress.setValue(5);
    EXPECT_TRUE(QTest::qWaitFor([&bar] { return bar.value() == 5; }, 1000));

    for (int value = 6; value <= 40; ++value) {
        progress.setValue(value);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(progress.value(), 40);
    QTest::qWait(2 * DeferredProgress::ShowEveryMs + 30);
    EXPECT_EQ(bar.value(), 40);
}
