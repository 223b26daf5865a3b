#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace Holvar {

// Live progress lines on a terminal: one line per module, redrawn in place. Each says
// the phase, the words done of the total, the words a second, and that rate as a share
// of what the line can carry at 9600 baud 8N2. The block goes to standard error, fitted to
// the terminal's width, and only when that is a terminal (not TERM=dumb) and --no-progress
// was not given: so `holvar dump > module.txt` shows it and a pipe or a log gets none.
class ProgressLine
{
public:
    // lines: how many modules share the block of progress lines.
    explicit ProgressLine(int lines);

    bool active() const { return m_active; }
    // --no-progress: no block is drawn for the rest of the run.
    static void setEnabled(bool enabled);

    // The figures of one line. wordsPerSecondLimit is what the line allows for the
    // phase's traffic (characters a word at 11 bits a character).
    void set(int line, const QString &label, const QString &phase, qint64 done, qint64 total,
             double wordsPerSecondLimit);
    // Takes the block off the screen, for log lines to be written in its place.
    void erase();
    // Draws the block (again).
    void draw();
    // Draws it unless it was drawn less than a tenth of a second ago.
    void drawNowAndThen();

    // The rate, on the line at 9600 baud 8N2, of a word that takes this many characters.
    static double wordsPerSecondFor(int charactersPerWord);

    // "phase  done/total  rate words/s  share% of the line"
    static QString describe(const QString &phase, qint64 done, qint64 total, double wordsPerSecond,
                            double limit);

private:
    struct Figures
    {
        QString label;
        QString phase;
        qint64 done = 0;
        qint64 total = 0;
        double limit = 0;
        qint64 phaseStartNs = 0;
        qint64 doneAtStart = 0;
    };

    QList<Figures> m_lines;
    QElapsedTimer m_clock;
    bool m_active;
    int m_drawn = 0; // lines on the screen now
    qint64 m_drawnAtNs = -1;
};

} // namespace Holvar
