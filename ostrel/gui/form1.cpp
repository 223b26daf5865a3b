#include "ostrel/gui/form1.h"

#include "records/backgrounduploader.h"
#include "windowhelpers/crlftext.h"
#include "windowhelpers/dialogs.h"
#include "ostrel/gui/iconpainter.h"
#include "ostrel/core/mainsub.h"
#include "ostrel/core/ostreltexts.h"
#include "windowhelpers/palettes.h"
#include "ostrel/gui/pickcombobox.h"
#include "windowhelpers/placed.h"
#include "windowhelpers/twips.h"
#include "windowhelpers/windowframe.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtMath>

namespace {

// The window is 7425 by 5400 twips outside; a fixed single border takes 3 pixels on each
// side and the caption 23 more at the top, which leaves this client area.
constexpr QSize ClientSize(twipsToPixels(7425) - 6, twipsToPixels(5400) - 29);

} // namespace

Form1::Form1(Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | FixedFormFrame), m_dialogs(dialogs),
      m_combo1(new PickComboBox(this)), m_text1(new QTextEdit(this)),
      m_command1(new QPushButton(OstrelText::UpdateButton, this)),
      m_command2(new QPushButton(OstrelText::ExitButton, this)), m_picture1(new QLabel(this)),
      m_picture2(new QLabel(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(OstrelText::DesignCaption);
    setWindowIcon(IconPainter::windowIcon());
    setFixedSize(ClientSize);
    // The window's default font is 8 points; the message box gets its 10 points on load.
    QFont windowFont = font();
    windowFont.setPointSize(8);
    setFont(windowFont);

    placed(m_combo1, QStringLiteral("Combo1"), twipsRect(4560, 120, 2655, 315));
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert); // the list stays COM1 to COM8
    // No completion while typing: "C" would become "COM1" and choose port 1 at once.
    m_combo1->setCompleter(nullptr);

    placed(m_text1, QStringLiteral("Text1"), twipsRect(240, 600, 6855, 2775));
    m_text1->setAcceptRichText(false);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    placed(m_command1, QStringLiteral("Command1"), twipsRect(1440, 3840, 1335, 615));
    placed(m_command2, QStringLiteral("Command2"), twipsRect(4680, 3840, 1335, 615));

    // The pictures lie over the left part of the message box, almost on one another.
    const struct
    {
        QLabel *label;
        const char *name;
        QIcon icon;
        QRect place;
    } pictures[] = {
        {m_picture1, "Picture1", IconPainter::passIcon(), twipsRect(720, 1920, 615, 615)},
        {m_picture2, "Picture2", IconPainter::failIcon(), twipsRect(600, 1920, 735, 615)}};
    for (const auto &picture : pictures) {
        placed(picture.label, QLatin1String(picture.name), picture.place);
        picture.label->setPixmap(picture.icon.pixmap(32));
        picture.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture.label->hide();
        picture.label->raise();
    }

    connect(m_command2, &QPushButton::clicked, this, &QWidget::close);
}

// The uploader stops promptly, whatever the server does.
Form1::~Form1() = default;

void Form1::attach(MainSub &mainSub)
{
    m_mainSub = &mainSub;
    // Records wait on the station for the line's server; sending starts with the window.
    m_uploader = std::make_unique<Records::BackgroundUploader>();
    m_mainSub->setRecordStoredHandler([this] { m_uploader->wake(); });
    connect(m_command1, &QPushButton::clicked, this,
            [this] { m_mainSub->updateSequence().UpdateModule(); });
    connect(m_combo1, &PickComboBox::picked, this,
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
    return CrLfText::fromDocument(*m_text1->document());
}

void Form1::setMessageText(const QString &text)
{
    m_text1->setPlainText(CrLfText::toWidget(text));
}

void Form1::appendMessageText(const QString &text)
{
    QTextCursor end(m_text1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(CrLfText::toWidget(text));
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
    setEditTextColour(m_text1, QColor(red, green, blue));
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
    setBackground(pictureLabel(picture), QColor(red, green, blue));
}

QString Form1::askOpenFileName(const QString &filter, int filterIndex)
{
    return m_dialogs.openFileName(this, QString(), filter, filterIndex);
}

void Form1::showMessage(const QString &text)
{
    m_dialogs.message(this, windowTitle(), text);
}
