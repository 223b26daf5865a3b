#include "holvar/progressline.h"

#include "holvar/textoutput.h"

namespace Holvar {

namespace {
constexpr double BitsPerSecond = 9600;
constexpr double BitsPerCharacter = 11; // start, 8 data bits, 2 stop bits
bool s_enabled = true;
} // namespace

void ProgressLine::setEnabled(bool enabled)
{
    s_enabled = enabled;
}

ProgressLine::ProgressLine(int lines)
    : m_lines(lines), m_active(s_enabled && TextOutput::errorIsTerminal())
{
    m_clock.start();
}

double ProgressLine::wordsPerSecondFor(int charactersPerWord)
{
    return BitsPerSecond / BitsPerCharacter / charactersPerWord;
}

QString ProgressLine::describe(const QString &phase, qint64 done, qint64 total,
                               double wordsPerSecond, double limit)
{
    const double share = limit > 0 ? 100.0 * wordsPerSecond / limit : 0;
    return QStringLiteral("%1  %2/%3  %4 words/s  %5% of the line")
        .arg(phase)
        .arg(done)
        .arg(total)
        .arg(wordsPerSecond, 0, 'f', 1)
        .arg(share, 0, 'f', 0);
}

void ProgressLine::set(int line, const QString &label, const QString &phase, qint64 done,
                       qint64 total, double wordsPerSecondLimit)
{
    if (line < 0 || line >= m_lines.size())
        return;
    Figures &figures = m_lines[line];
    if (figures.phase != phase) {
        figures.phaseStartNs = m_clock.nsecsElapsed();
        figures.doneAtStart = done;
    }
    figures.label = label;
    figures.phase = phase;
    figures.done = done;
    figures.total = total;
    figures.limit = wordsPerSecondLimit;
}

void ProgressLine::erase()
{
    if (!m_active || m_drawn == 0)
        return;
    // Up to the block's first line, then clear to the end of the screen.
    QString control = QStringLiteral("\r");
    if (m_drawn > 1)
        control += QStringLiteral("\x1b[%1A").arg(m_drawn - 1);
    TextOutput::errControl(control + QStringLiteral("\x1b[J"));
    m_drawn = 0;
}

void ProgressLine::drawNowAndThen()
{
    constexpr qint64 RedrawNs = 100'000'000;
    if (m_drawnAtNs < 0 || m_clock.nsecsElapsed() - m_drawnAtNs >= RedrawNs)
        draw();
}

void ProgressLine::draw()
{
    if (!m_active)
        return;
    erase();
    m_drawnAtNs = m_clock.nsecsElapsed();
    // A line longer than the terminal wraps, and the erase would then miss its start.
    const int width = qMax(10, TextOutput::errorWidth() - 1);
    QStringList shown;
    for (const Figures &figures : std::as_const(m_lines)) {
        if (figures.phase.isEmpty())
            continue;
        const double seconds = (m_clock.nsecsElapsed() - figures.phaseStartNs) / 1e9;
        // From the phase's first figures on: a rate held back for a moment would read
        // 0.0 words/s while the first words go out.
        const double rate = seconds > 0 && figures.done > figures.doneAtStart
                                ? (figures.done - figures.doneAtStart) / seconds
                                : 0;
        shown.append(TextOutput::escaped(
                         figures.label + QStringLiteral("  ") +
                         describe(figures.phase, figures.done, figures.total, rate, figures.limit))
                         .left(width));
    }
    if (shown.isEmpty())
        return;
    TextOutput::errControl(shown.join(u'\n'));
    m_drawn = int(shown.size());
}

} // namespace Holvar
