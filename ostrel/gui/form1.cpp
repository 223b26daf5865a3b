#include "form1.h"

#include "iconpainter.h"
#include "mainsub.h"
#include "ostreltexts.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtMath>

namespace {

// The window's layout is given in twips, 15 to a pixel.
constexpr int TwipsPerPixel = 15;
QRect twips(int left, int top, int width, int height)
{
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
            height / TwipsPerPixel};
}

// The window is 7425 by 5400 twips outside; a fixed single border takes 3 pixels on each
// side and the caption 23 more at the top, which leaves this client area.
constexpr QSize ClientSize(7425 / TwipsPerPixel - 6, 5400 / TwipsPerPixel - 29);

QString fromCrLf(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_combo1(new QComboBox(this)), m_text1(new QTextEdit(this)),
      m_command1(new QPushButton(OstrelText::UpdateButton, this)),
      m_command2(new QPushButton(OstrelText::ExitButton, this)), m_picture1(new QLabel(this)),
      m_picture2(new QLabel(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(OstrelText::DesignCaption);
    setFixedSize(ClientSize);
    // The window's default font is 8 points; the message box gets its 10 points on load.
    QFont windowFont = font();
    windowFont.setPointSize(8);
    setFont(windowFont);

    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert); // the list stays COM1 to COM8
    // No completion while typing: "C" would become "COM1" and choose port 1 at once.
    m_combo1->setCompleter(nullptr);
    m_combo1->setGeometry(twips(4560, 120, 2655, 315));

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setAcceptRichText(false);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setGeometry(twips(240, 600, 6855, 2775));

    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twips(1440, 3840, 1335, 615));
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(twips(4680, 3840, 1335, 615));

    // The pictures lie over the left part of the message box, almost on one another.
    const struct
    {
        QLabel *label;
        const char *name;
        QIcon icon;
        QRect place;
    } pictures[] = {{m_picture1, "Picture1", IconPainter::passIcon(), twips(720, 1920, 615, 615)},
                    {m_picture2, "Picture2", IconPainter::failIcon(), twips(600, 1920, 735, 615)}};
    for (const auto &picture : pictures) {
        picture.label->setObjectName(QLatin1String(picture.name));
        picture.label->setPixmap(picture.icon.pixmap(32));
        picture.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture.label->setGeometry(picture.place);
        picture.label->hide();
        picture.label->raise();
    }

    connect(m_command2, &QPushButton::clicked, this, &QWidget::close);
}

void Form1::attach(MainSub &mainSub)
{
    m_mainSub = &mainSub;
    connect(m_command1, &QPushButton::clicked, this,
            [this] { m_mainSub->updateSequence().UpdateModule(); });
    connect(m_combo1, &QComboBox::activated, this,
            [this] { m_mainSub->startUp().selectorClicked(); });
    connect(m_combo1, &QComboBox::editTextChanged, this,
            [this] { m_mainSub->startUp().selectorEdited(); });
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Exit and the close box end the run at once, even inside a wait or an update.
    m_run.cancel();
    event->accept();
}

void Form1::showWindow()
{
    show();
}

void Form1::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

QString Form1::messageText() const
{
    return m_text1->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void Form1::setMessageText(const QString &text)
{
    m_text1->setPlainText(fromCrLf(text));
}

void Form1::appendMessageText(const QString &text)
{
    QTextCursor end(m_text1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(fromCrLf(text));
    // Keep the newest lines in sight (the box has no scroll bars), with no line cut in
    // half at the top: less than a line back up, which the text's last line break leaves.
    m_text1->setTextCursor(end);
    m_text1->ensureCursorVisible();
    QScrollBar *bar = m_text1->verticalScrollBar();
    const QAbstractTextDocumentLayout *layout = m_text1->document()->documentLayout();
    int lineTop = 0;
    for (QTextBlock block = m_text1->document()->begin(); block.isValid(); block = block.next()) {
        const int top = qFloor(layout->blockBoundingRect(block).top());
        if (top > bar->value())
            break;
        lineTop = top;
    }
    bar->setValue(lineTop);
}

void Form1::setMessageAlignment(Alignment alignment)
{
    QTextOption option = m_text1->document()->defaultTextOption();
    option.setAlignment(alignment == Alignment::Centre ? Qt::AlignHCenter : Qt::AlignRight);
    m_text1->document()->setDefaultTextOption(option);
}

void Form1::setMessageFontSize(int points)
{
    QFont font = m_text1->font();
    font.setPointSize(points);
    m_text1->setFont(font);
}

void Form1::setMessageTextColour(int red, int green, int blue)
{
    QPalette palette = m_text1->palette();
    palette.setColor(QPalette::Text, QColor(red, green, blue));
    m_text1->setPalette(palette);
}

void Form1::repaintMessage()
{
    m_text1->viewport()->repaint();
}

void Form1::addSelectorItem(const QString &item)
{
    m_combo1->addItem(item);
}

QString Form1::selectorText() const
{
    return m_combo1->currentText();
}

void Form1::setSelectorText(const QString &text)
{
    m_combo1->setEditText(text);
}

void Form1::repaintSelector()
{
    m_combo1->repaint();
}

void Form1::setUpdateButtonEnabled(bool enabled)
{
    m_command1->setEnabled(enabled);
}

void Form1::focusUpdateButton()
{
    m_command1->setFocus();
}

QLabel *Form1::pictureLabel(Picture picture) const
{
    return picture == Picture::Pass ? m_picture1 : m_picture2;
}

void Form1::setPictureVisible(Picture picture, bool visible)
{
    pictureLabel(picture)->setVisible(visible);
}

void Form1::setPictureBackground(Picture picture, int red, int green, int blue)
{
    QLabel *label = pictureLabel(picture);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(red, green, blue));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

QString Form1::askOpenFileName(const QString &filter, int filterIndex)
{
    return m_fileChooser ? m_fileChooser(filter, filterIndex)
                         : chooseWithDialog(filter, filterIndex);
}

QString Form1::chooseWithDialog(const QString &filter, int filterIndex)
{
    // "description|pattern|description|pattern": the descriptions already show their
    // patterns in brackets, which is the form the dialog reads its patterns from.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString bracketed = QLatin1Char('(') + parts[i + 1] + QLatin1Char(')');
        entries.append(parts[i].contains(bracketed) ? parts[i]
                                                    : parts[i] + QLatin1Char(' ') + bracketed);
    }
    QString selected = entries.value(filterIndex - 1);
    return QFileDialog::getOpenFileName(this, QString(), QString(),
                                        entries.join(QLatin1String(";;")), &selected);
}
