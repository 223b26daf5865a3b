#pragma once

#include "windowhelpers/showpacer.h"

#include <QPlainTextEdit>
#include <QString>

namespace WindowHelpers {

// A multi-line text box whose text, as the program reads and writes it, ends its lines
// with a carriage return and a line feed, whatever the widget keeps inside.
//
// The exact text is kept beside the widget, so what the program wrote comes back
// unchanged, lone carriage returns included (they show as nothing). Once the operator
// edits the box (typing, Enter, pasting, dropping), the text is taken from the widget
// again, every line break becoming CR LF.
//
// Appending adds to the kept text in amortised constant time and to the widget at its
// end, once per round of window events: a script of a hundred thousand lines that logs
// without waiting is laid out once, not line by line, while a log that grows during the
// module's waits shows every line as it comes (or a few lines at a time: see
// setShowInterval).
class CrLfTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CrLfTextBox(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void appendText(const QString &text);

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;

    // A box that takes long logs shows up to this many of the program's lines in one text
    // block, separated by line separators: a text document's cost grows faster than its
    // blocks, and a block is only laid out when it comes into view. 1 (the default): one
    // block a line.
    void setLinesPerBlock(int lines);

    // A box that grows by a line per exchange with the module shows what was appended at
    // most once per this many milliseconds while the lines keep coming: the text is laid
    // out and the window painted for several lines at once, not between every answer and
    // the next frame. A show still happens at the round of window events after an append,
    // as at 0 (the default: every round), once the interval has passed since the last
    // one, so it falls where the program logs (after an answer, before the next frame
    // goes out); the last lines of a burst show at most twice the interval after the
    // show before them. text() always has everything.
    void setShowInterval(int milliseconds) { m_pacer->setInterval(milliseconds); }
    int showInterval() const { return m_pacer->interval(); }

private:
    void showAppended();
    void takeTextFromWidget() const;

    mutable QString m_text;        // everything, as the program sees it
    mutable qsizetype m_shown = 0; // how much of m_text the widget shows; the rest waits
    mutable bool m_editedByOperator = false;
    bool m_programWriting = false;
    ShowPacer *m_pacer; // when appended text is shown
    int m_linesPerBlock = 1;
};

} // namespace WindowHelpers
