#include "windowhelpers/crlftextbox.h"

#include "windowhelpers/crlftext.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace WindowHelpers {

namespace {

// Marks the program's own changes, so that only the operator's count as edits.
class ProgramWriting
{
public:
    explicit ProgramWriting(bool &flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~ProgramWriting() { m_flag = m_previous; }

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

CrLfTextBox::CrLfTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (!m_programWriting && (removed > 0 || added > 0))
            m_editedByOperator = true;
    });
    m_pacer = new ShowPacer(this, 0, [this] { showAppended(); });
}

QString CrLfTextBox::text() const
{
    if (m_editedByOperator)
        takeTextFromWidget();
    return m_text;
}

void CrLfTextBox::takeTextFromWidget() const
{
    // Text appended but not shown yet stays at the end.
    const QString raw = CrLfText::fromDocument(*document());
    const QString waiting = m_text.mid(m_shown);
    m_shown = raw.size();
    m_text = raw + waiting;
    m_editedByOperator = false;
}

void CrLfTextBox::setText(const QString &text)
{
    ProgramWriting writing(m_programWriting);
    m_text = text;
    m_shown = text.size();
    m_editedByOperator = false;
    setPlainText(CrLfText::toWidget(text, m_linesPerBlock));
}

void CrLfTextBox::setLinesPerBlock(int lines)
{
    m_linesPerBlock = qMax(1, lines);
}

void CrLfTextBox::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_editedByOperator)
        takeTextFromWidget();
    m_text += text;
    m_pacer->changed();
}

void CrLfTextBox::showAppended()
{
    const QString last = document()->lastBlock().text();
    const qsizetype lastLineStart = last.lastIndexOf(QChar::LineSeparator) + 1;
    const QString shown =
        CrLfText::toWidget(QStringView(m_text).mid(m_shown), m_linesPerBlock,
                           int(last.count(QChar::LineSeparator)), int(last.size() - lastLineStart));
    m_shown = m_text.size();
    if (shown.isEmpty())
        return;
    ProgramWriting writing(m_programWriting);
    // Keep the newest lines in view when the operator was looking at the end.
    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    // Like the program's setText, its appends leave no undo history: a script of a
    // hundred thousand lines read from a file would otherwise keep one step per line.
    const bool undo = isUndoRedoEnabled();
    setUndoRedoEnabled(false);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    setUndoRedoEnabled(undo);
    if (followEnd)
        bar->setValue(bar->maximum());
    if (m_pacer->interval() > 0)
        viewport()->repaint(); // the whole window's changes, now (see ShowPacer)
}

void CrLfTextBox::setAlignment(Qt::Alignment alignment)
{
    ProgramWriting writing(m_programWriting);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

Qt::Alignment CrLfTextBox::alignment() const
{
    return document()->defaultTextOption().alignment();
}

} // namespace WindowHelpers
