#include "ostrel/gui/form1.h"

#include "ostrel/core/findusbport.h"
#include "ostrel/core/mainsub.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/core/updateresult.h"
#include "ostrel/gui/iconpainter.h"
#include "ostrel/gui/pickcombobox.h"
#include "records/backgrounduploader.h"
#include "windowhelpers/crlftext.h"
#include "windowhelpers/dialogs.h"
#include "windowhelpers/palettes.h"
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
#include <utility>

namespace OstrelWindow {

namespace {

// The window is 7425 by 5400 twips outside; a fixed single border takes 3 pixels on each
// side and the caption 23 more at the top, which leaves this client area.
constexpr QSize ClientSize(WindowHelpers::twipsToPixels(7425) - 6,
                           WindowHelpers::twipsToPixels(5400) - 29);

// The alignment applies to the whole box.
void setMessageAlignment(QTextEdit *box, Qt::Alignment alignment)
{
    QTextOption option = box->document()->defaultTextOption();
    option.setAlignment(alignment);
    box->document()->setDefaultTextOption(option);
}

} // namespace

Form1::Form1(WindowHelpers::Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | WindowHelpers::FixedFormFrame), m_dialogs(dialogs),
      m_combo1(new PickComboBox(this)), m_text1(new QTextEdit(this)),
      m_command1(new QPushButton(Ostrel::OstrelText::UpdateButton, this)),
      m_command2(new QPushButton(Ostrel::OstrelText::ExitButton, this)),
      m_picture1(new QLabel(this)), m_picture2(new QLabel(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Ostrel::OstrelText::DesignCaption);
    setWindowIcon(IconPainter::windowIcon());
    setFixedSize(ClientSize);
    // The window's default font is 8 points; the message box gets its 10 points on load.
    QFont windowFont = font();
    windowFont.setPointSize(8);
    setFont(windowFont);

    WindowHelpers::placed(m_combo1, QStringLiteral("Combo1"),
                          WindowHelpers::twipsRect(4560, 120, 2655, 315));
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert); // the list stays COM1 to COM8
    // No completion while typing: "C" would become "COM1" and choose port 1 at once.
    m_combo1->setCompleter(nullptr);

    WindowHelpers::placed(m_text1, QStringLiteral("Text1"),
                          WindowHelpers::twipsRect(240, 600, 6855, 2775));
    m_text1->setAcceptRichText(false);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    WindowHelpers::placed(m_command1, QStringLiteral("Command1"),
                          WindowHelpers::twipsRect(1440, 3840, 1335, 615));
    WindowHelpers::placed(m_command2, QStringLiteral("Command2"),
                          WindowHelpers::twipsRect(4680, 3840, 1335, 615));

    // The pictures lie over the left part of the message box, almost on one another.
    const struct
    {
        QLabel *label;
        const char *name;
        QIcon icon;
        QRect place;
    } pictures[] = {{m_picture1, "Picture1", IconPainter::passIcon(),
                     WindowHelpers::twipsRect(720, 1920, 615, 615)},
                    {m_picture2, "Picture2", IconPainter::failIcon(),
                     WindowHelpers::twipsRect(600, 1920, 735, 615)}};
    for (const auto &picture : pictures) {
        WindowHelpers::placed(picture.label, QLatin1String(picture.name), picture.place);
        picture.label->setPixmap(picture.icon.pixmap(32));
        picture.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture.label->hide();
        picture.label->raise();
    }

    connect(m_command2, &QPushButton::clicked, this, &QWidget::close);
}

// The uploader stops promptly, whatever the server does.
Form1::~Form1() = default;

void Form1::attach(Ostrel::MainSub &mainSub)
{
    m_mainSub = &mainSub;
    // Records wait on the station for the line's server; sending starts with the window.
    m_uploader = std::make_unique<Records::BackgroundUploader>();
    m_mainSub->setRecordStoredHandler([this] { m_uploader->wake(); });
    connect(m_command1, &QPushButton::clicked, this,
            [this] { m_mainSub->updateSequence().UpdateModule(*this); });
    // A pick from the list shows as "USB on port COM5"; only the wait for a port choice
    // reads the selector.
    connect(m_combo1, &PickComboBox::picked, this, [this] {
        m_combo1->setEditText(Ostrel::OstrelText::UsbOnPort + m_combo1->currentText());
    });
    connect(m_combo1, &QComboBox::editTextChanged, this,
            [this](const QString &text) { m_mainSub->startUp().selectorEdited(text); });
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Exit and the close box end the run at once, even inside a wait or an update.
    m_run.cancel();
    event->accept();
}

void Form1::load()
{
    using namespace Ostrel::OstrelText;
    setWindowTitle(Caption);
    m_picture1->hide();
    for (int n = 1; n <= Ostrel::HighestUsbPort; ++n)
        m_combo1->addItem(PortItemPrefix + QString::number(n));
    m_combo1->setEditText(QString());
    // The welcome text shows centred in 10 points; an update's log is right-aligned.
    m_text1->setPlainText(QString());
    setMessageAlignment(m_text1, Qt::AlignHCenter);
    QFont font = m_text1->font();
    font.setPointSize(MessageFontPoints);
    m_text1->setFont(font);
}

void Form1::busy(Activity activity)
{
    switch (activity) {
    case Activity::StartingUp:
        load();
        show();
        m_command1->setEnabled(false);
        m_startingUp = true;
        break;
    case Activity::Updating:
        m_command1->setEnabled(false);
        m_text1->setPlainText(QString());
        setMessageAlignment(m_text1, Qt::AlignRight);
        break;
    case Activity::Idle:
        m_command1->setEnabled(true);
        // The button gets the focus once, when start-up has found or been given a port.
        if (std::exchange(m_startingUp, false))
            m_command1->setFocus();
        break;
    }
}

QString Form1::messageText() const
{
    return WindowHelpers::CrLfText::fromDocument(*m_text1->document());
}

void Form1::log(const QString &text)
{
    QTextCursor end(m_text1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(WindowHelpers::CrLfText::toWidget(text));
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
    // Painted now: an image's words go out without the window processing its events.
    m_text1->viewport()->repaint();
}

void Form1::phaseEnded(const Records::Phase &phase)
{
    // A mismatch turns the whole log red, and it stays red in later runs.
    if (phase.name == Ostrel::UpdatePhase::Verify && !phase.firstFailingAddress.isEmpty()) {
        WindowHelpers::setEditTextColour(m_text1, QColor(255, 0, 0));
        m_text1->viewport()->repaint();
    }
}

void Form1::showPicture(QLabel *picture)
{
    picture->show();
    WindowHelpers::setBackground(picture, QColor(255, 255, 255));
}

void Form1::verdict(Records::Verdict verdict)
{
    switch (verdict) {
    case Records::Verdict::None:
        m_picture1->hide();
        m_picture2->hide();
        break;
    case Records::Verdict::Pass:
        showPicture(m_picture1);
        break;
    case Records::Verdict::Fail:
        m_picture1->hide(); // a run that lost its port after the pass did not pass
        showPicture(m_picture2);
        break;
    }
}

void Form1::portFound(int com)
{
    if (com != 0) {
        m_combo1->setEditText(Ostrel::OstrelText::UsbOnPort + Ostrel::OstrelText::PortItemPrefix +
                              QString::number(com));
    } else {
        m_combo1->setEditText(Ostrel::OstrelText::SetUsbPort);
        m_combo1->repaint();
    }
}

void Form1::message(MessageKind kind, const QString &text)
{
    Q_UNUSED(kind) // the one kind, a record not stored, is said in an OK box
    m_dialogs.message(this, windowTitle(), text);
}

QString Form1::updateImage()
{
    return m_dialogs.openFileName(this, QString(), Ostrel::OstrelText::ImageFilter,
                                  Ostrel::OstrelText::ImageFilterIndex);
}

} // namespace OstrelWindow
