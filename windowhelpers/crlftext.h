#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

// The programs' texts end their lines with a carriage return and a line feed; a text
// widget keeps its line breaks its own way. These turn one into the other.
namespace WindowHelpers::CrLfText {

// What a widget shows for the program's text: a CR LF pair is a line break and a lone CR
// is nothing. A box that groups its lines into blocks (see CrLfTextBox) gets a line
// separator for every break inside a block and a new block after linesPerBlock lines;
// linesInLastBlock says how many the block that the text continues holds already. A line
// of more than a thousand characters is shown in pieces, each a block of its own;
// lastLineLength says how long the line that the text continues is already.
QString toWidget(QStringView text, int linesPerBlock = 1, int linesInLastBlock = 0,
                 int lastLineLength = 0);

// The program's text of a document the operator may have edited: every break between
// blocks and every line separator (Shift+Enter) becomes CR LF; the pieces of a long line
// are joined again.
QString fromDocument(const QTextDocument &document);

} // namespace WindowHelpers::CrLfText
