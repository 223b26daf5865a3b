#include "crlftextbox.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// What the widget shows: a CR LF pair is a line break and a lone CR is nothing.
QString shownText(QString text)
{
    return text.remove(QLatin1Char('\r'));
}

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
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (!m_programWriting && (removed > 0 || added > 0))
                    m_editedByOperator = true;
            });
}

QString CrLfTextBox::text() const
{
    if (m_editedByOperator)
        takeTextFromWidget();
    return m_text;
}

void CrLfTextBox::takeTextFromWidget() const
{
    // Blocks are separated by paragraph separators; Shift+Enter gives a line separator.
    // Both are line ends for the program.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, CrLf);
    raw.replace(QChar::LineSeparator, CrLf);
    m_text = raw;
    m_editedByOperator = false;
}

void CrLfTextBox::setText(const QString &text)
{
    ProgramWriting writing(m_programWriting);
    m_text = text;
    m_editedByOperator = false;
    setPlainText(shownText(text));
}

void CrLfTextBox::appendText(const QString &text)
{
    if (m_editedByOperator)
        takeTextFromWidget();
    ProgramWriting writing(m_programWriting);
    m_text += text;
    const QString shown = shownText(text);
    if (shown.isEmpty())
        return;
    // Keep the newest lines in view when the operator was looking at the end.
    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    if (followEnd)
        bar->setValue(bar->maximum());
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
