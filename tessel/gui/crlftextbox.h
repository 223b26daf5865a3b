#pragma once

#include <QPlainTextEdit>
#include <QString>

// A multi-line text box whose text, as the program reads and writes it, ends its lines
// with a carriage return and a line feed, whatever the widget keeps inside.
//
// The exact text is kept beside the widget, so what the program wrote comes back
// unchanged, lone carriage returns included (they show as nothing). Once the operator
// edits the box (typing, Enter, pasting, dropping), the text is taken from the widget
// again, every line break becoming CR LF. Appending adds to both without copying the
// whole text, so a log of a hundred thousand lines grows in amortised constant time.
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

private:
    void takeTextFromWidget() const;

    mutable QString m_text;
    mutable bool m_editedByOperator = false;
    bool m_programWriting = false;
};
