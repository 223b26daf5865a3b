#include "windowhelpers/crlftextbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace WindowHelpers;

namespace {

// What the widget holds, block by block: the lines grouped into blocks and the pieces of
// long lines must come out the same however many appends one show took in.
QStringList blocks(const CrLfTextBox &box)
{
    QStringList texts;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

struct Feed
{
    const char *what;
    QStringList appends;
    int linesPerBlock;
};

QStringList dumpLines(int count)
{
    QStringList lines;
    for (int address = 0; address < count; ++address)
        lines << QStringLiteral("W %1, B40000\r\n").arg(address, 4, 16, QLatin1Char('0'));
    return lines;
}

} // namespace

// A box that shows its appends a few at a time ends up showing exactly what a box that
// shows each one does, and the program reads the same text back from both, for every way
// a log grows: a line per exchange, line ends split across appends, lone carriage
// returns, lines grouped into blocks, and long lines cut into pieces across appends.
TEST(CrLfTextBox, ShowingAppendsTogetherShowsTheSameText)
{
    const QString longPart(700, u'y');
    const Feed feeds[] = {
        {"a dump, a line a read", dumpLines(150), 1},
        {"a dump into blocks of 64 lines", dumpLines(150), 64},
        {"line ends split across appends",
         {"Controller Changed to B4\r", "\n", "\r\n", "* note\r\n\r", "X 12\r <--- ??? \r\n",
          "Resetting Module", "\r\n", "\r"},
         3},
        {"a long line growing in parts",
         {longPart, longPart, longPart, "\r\n", longPart, "\r\nR 1"},
         1},
        {"long lines into blocks", {longPart, longPart, "\r\n", "ok\r\n", longPart, longPart}, 2},
    };
    for (const Feed &feed : feeds) {
        SCOPED_TRACE(feed.what);
        CrLfTextBox eachRound;
        CrLfTextBox coalesced;
        coalesced.setShowInterval(50);
        for (CrLfTextBox *box : {&eachRound, &coalesced}) {
            box->setLinesPerBlock(feed.linesPerBlock);
            box->setText(QStringLiteral("C B4\r\n"));
        }
        QString expected = QStringLiteral("C B4\r\n");
        for (const QString &append : feed.appends) {
            eachRound.appendText(append);
            coalesced.appendText(append);
            expected += append;
            // The window handles its events between appends, as it does while the
            // module answers; every few appends some time passes, as between reads.
            QCoreApplication::processEvents();
            if (expected.size() % 3 == 0)
                QTest::qWait(7);
        }
        EXPECT_EQ(coalesced.text(), expected);
        // The last lines show without a further append.
        QTest::qWait(2 * coalesced.showInterval() + 30);
        EXPECT_EQ(blocks(coalesced), blocks(eachRound));
        EXPECT_EQ(coalesced.text(), eachRound.text());
        EXPECT_EQ(coalesced.text(), expected);
    }
}

// Lines that keep coming are shown a few at a time, not one by one; the first line after
// a quiet spell shows a moment later, without waiting for the interval.
TEST(CrLfTextBox, KeepsShowingWhileLinesKeepComing)
{
    CrLfTextBox box;
    box.setShowInterval(50);
    box.appendText(QStringLiteral("first\r\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&box] { return box.toPlainText() == QStringLiteral("first\n"); }, 1000));

    // A line every 5 ms for half a second: at most one show per interval, and never
    // more than twice the interval without one.
    QElapsedTimer clock;
    clock.start();
    int shows = 0;
    QString last = box.toPlainText();
    for (int line = 0; line < 100; ++line) {
        box.appendText(QStringLiteral("line %1\r\n").arg(line));
        QTest::qWait(5);
        if (box.toPlainText() != last) {
            ++shows;
            last = box.toPlainText();
        }
    }
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_LE(shows, elapsedMs / box.showInterval() + 1);
    EXPECT_GE(shows, elapsedMs / (2 * box.showInterval()) - 1);
}
