/*
 * Builds the fixed-size main window from twips positions and wires it both ways to a
 * RegisterUtility session. Button and menu clicks call session operations, and the command box's
 * text is passed to the operations that take a script. The session's display signals redraw the
 * text boxes, context boxes, progress bar, banner, status bar and controls. The window also serves
 * as the session's Questions, answering through the shared Dialogs. The widgets and menus are
 * built before the session exists; drawSession then connects to it. Closing the window cancels the
 * shared Cancellation and quits the application.
 */
#include "tessel/gui/mainwindow.h"

#include "records/backgrounduploader.h"
#include "tessel/core/registerutility.h"
#include "tessel/core/texts.h"
#include "tessel/gui/aboutwindow.h"
#include "tessel/gui/deferredprogress.h"
#include "tessel/gui/facebutton.h"
#include "tessel/gui/formfonts.h"
#include "tessel/gui/formresources.h"
#include "tessel/gui/guitexts.h"
#include "tessel/gui/statuspanels.h"
#include "tessel/gui/windowplacement.h"
#include "windowhelpers/crlftextbox.h"
#include "windowhelpers/dialogs.h"
#include "windowhelpers/palettes.h"
#include "windowhelpers/placed.h"
#include "windowhelpers/twips.h"
#include "windowhelpers/windowframe.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>

namespace TesselWindow {

namespace {

// The form's 11640 by 6465 twips size the area below the menu bar, status bar included,
// rather than the outer frame: the captions under the boxes reach down to 6135 twips
// and would otherwise lie under the status bar, or below the window's edge.
constexpr int FormWidthTwips = 11640;
constexpr int FormHeightTwips = 6465;
// This is the status bar's height. The central form gets FormHeightTwips minus this, 6465 - 270 =
// 6195 twips, so the form and the status bar together fill the height that the constructor fixes
// below the menu bar.
constexpr int StatusBarTwips = 270;

// The three channels map straight onto an opaque QColor; alpha stays at its full default.
QColor colourOf(Tessel::Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The new label gets parent as its Qt parent, which owns and deletes it. No layout manages it, so
// the geometry alone decides where it sits.
QLabel *caption(const QString &name, const QString &text, QFont font, Qt::Alignment alignment,
                QWidget *parent, QRect geometry)
{
    auto *label = WindowHelpers::placed(new QLabel(text, parent), name, geometry);
    label->setFont(font);
    label->setAlignment(alignment);
    return label;
}

// The script box and the log box share this setup. The vertical scroll bar always shows and the
// horizontal one never does, and Tab moves focus rather than inserting a tab, so the operator can
// tab out of the box.
WindowHelpers::CrLfTextBox *textBox(const QString &name, QWidget *parent, QRect geometry)
{
    auto *box = WindowHelpers::placed(new WindowHelpers::CrLfTextBox(parent), name, geometry);
    box->setFont(arialFont(9.75, false));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

// The short controller and special-function entries are drawn in bold 12-point text, centred in
// their small boxes.
QLineEdit *contextBox(const QString &name, const QString &text, QWidget *parent, QRect geometry)
{
    auto *box = WindowHelpers::placed(new QLineEdit(text, parent), name, geometry);
    box->setFont(arialFont(12, true));
    box->setAlignment(Qt::AlignCenter);
    return box;
}

FaceButton *faceButton(const QString &name, const QString &text, QFont font, QWidget *parent,
                       QRect geometry)
{
    auto *button = WindowHelpers::placed(new FaceButton(text, parent), name, geometry);
    button->setFont(font);
    return button;
}

} // namespace

MainWindow::MainWindow(WindowHelpers::Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent, Qt::Window | WindowHelpers::FixedFormFrame), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(GuiTexts::MainCaption);
    setWindowIcon(FormResources::windowIcon());
    buildForm();
    buildMenus();
    m_status = new StatusPanels(this);
    m_status->setObjectName(QStringLiteral("sbStatusBar"));
    // The height is pinned so the status bar takes exactly the StatusBarTwips that buildForm
    // subtracted from the form.
    m_status->setFixedHeight(WindowHelpers::twipsToPixels(StatusBarTwips));
    m_status->setStatusText(GuiTexts::StatusStart);
    setStatusBar(m_status);
    // The menu bar's hinted height is added because FormHeightTwips excludes the menu bar; the
    // width is the form's width unchanged.
    setFixedSize(WindowHelpers::twipsToPixels(FormWidthTwips),
                 menuBar()->sizeHint().height() + WindowHelpers::twipsToPixels(FormHeightTwips));
    // The session is created only after the widgets exist. It is handed this window as its
    // Questions, through the private base that is reachable from inside the class, and it shares
    // the run token that closeEvent cancels.
    m_logic =
        std::make_unique<Tessel::RegisterUtility>(static_cast<Tessel::Questions &>(*this), m_run);
    // This must follow the session's creation, since it connects to m_logic->display() and reads
    // the session's context texts.
    drawSession();
    m_uploader = std::make_unique<Records::BackgroundUploader>();
    // Each record the session stores wakes the uploader. The lambda reaches the uploader through
    // this, which is why the destructor ends the session before the uploader.
    m_logic->setRecordStoredHandler([this] { m_uploader->wake(); });
}

// The session goes first: it may still hold the window as its questions while it ends.
// The uploader stops promptly, whatever the server does.
MainWindow::~MainWindow()
{
    m_logic.reset();
    m_uploader.reset();
}

void MainWindow::buildForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("form"));
    form->setFixedSize(WindowHelpers::twipsToPixels(FormWidthTwips),
                       WindowHelpers::twipsToPixels(FormHeightTwips - StatusBarTwips));
    // The form's grey background matches the logo's background set below.
    WindowHelpers::setBackground(form, QColor(224, 224, 224));
    setCentralWidget(form);

    // The picture drawn on the window's background at its top left corner.
    auto *backdrop =
        WindowHelpers::placed(new QLabel(form), QStringLiteral("formPicture"), QRect(0, 0, 32, 32));
    backdrop->setPixmap(FormResources::picture());

    m_command =
        textBox(QStringLiteral("Text1"), form, WindowHelpers::twipsRect(360, 1920, 4455, 3735));
    // The command box accepts dropped content; the log box below refuses drops.
    m_command->setAcceptDrops(true);
    m_result =
        textBox(QStringLiteral("Text2"), form, WindowHelpers::twipsRect(6960, 1920, 4215, 3735));
    m_result->setAcceptDrops(false);
    // The log only grows; an undo history of every line appended would double its memory.
    m_result->setUndoRedoEnabled(false);
    m_result->setLinesPerBlock(64);
    // A file of a million short lines opened into the command box shows within a second.
    m_command->setLinesPerBlock(64);
    // A dump adds a line per register read: painted a few lines at a time, not between
    // reads, and with the progress bar's steps, in one paint of the window.
    m_command->setShowInterval(DeferredProgress::ShowEveryMs);

    buildContextFrame(form);
    buildButtons(form);

    auto *logo = WindowHelpers::placed(new QLabel(form), QStringLiteral("Picture1"),
                                       WindowHelpers::twipsRect(7800, 120, 2625, 510));
    logo->setPixmap(FormResources::logo());
    WindowHelpers::setBackground(logo, QColor(224, 224, 224));

    m_progress = WindowHelpers::placed(new QProgressBar(form), QStringLiteral("ProgressBar1"),
                                       WindowHelpers::twipsRect(7080, 840, 3975, 255));
    // The bar works on a 0 to 100 range, starts hidden and shows no text. The session's later
    // values reach it only through DeferredProgress.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);
    // Value and maximum changes are routed through this object. Only the bar's visibility is set
    // on it directly (see drawProgress).
    m_progressSteps = new DeferredProgress(m_progress);

    m_commandCaption = caption(QStringLiteral("Label3"), GuiTexts::CommandCaption,
                               arialFont(15.75, true), Qt::AlignLeft | Qt::AlignVCenter, form,
                               WindowHelpers::twipsRect(360, 5760, 9615, 375));
    m_resultCaption =
        caption(QStringLiteral("Label5"), GuiTexts::ResultCaption, arialFont(15.75, true),
                Qt::AlignCenter, form, WindowHelpers::twipsRect(6960, 5760, 4455, 375));

    m_banner =
        caption(QStringLiteral("Label4"), GuiTexts::BannerCaption, arialFont(27.75, true, true),
                Qt::AlignCenter, form, WindowHelpers::twipsRect(240, 3720, 5220, 1875));
    // A plain one-pixel box outlines the banner, whatever its colours.
    m_banner->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_banner->setLineWidth(1);
    // The start state goes through drawBanner, so it takes the same colour path as the session's
    // later banners. Because visible is false, the banner starts hidden.
    drawBanner(Tessel::Banner{GuiTexts::BannerCaption, Tessel::Rgb{0, 0, 192},
                              Tessel::Rgb{128, 255, 255}, false});
}

void MainWindow::buildContextFrame(QWidget *form)
{
    m_contextFrame = WindowHelpers::placed(new QFrame(form), QStringLiteral("Frame1"),
                                           WindowHelpers::twipsRect(360, 600, 4455, 1215));
    m_contextFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    WindowHelpers::setBackground(m_contextFrame, QColor(192, 192, 192));

    // The boxes start with the logic's own start texts. drawSession later overwrites them with the
    // session's current context.
    m_controller = contextBox(QStringLiteral("Text3"), Tessel::Texts::ControllerStart,
                              m_contextFrame, WindowHelpers::twipsRect(960, 240, 495, 375));
    m_special = contextBox(QStringLiteral("Text4"), Tessel::Texts::SpecialFunctionStart,
                           m_contextFrame, WindowHelpers::twipsRect(3120, 240, 495, 375));
    m_controllerCaption = caption(QStringLiteral("Label1"), GuiTexts::ControllerCaption,
                                  arialFont(8.25, true), Qt::AlignHCenter | Qt::AlignTop,
                                  m_contextFrame, WindowHelpers::twipsRect(720, 720, 975, 375));
    m_specialCaption = caption(QStringLiteral("Label2"), GuiTexts::SpecialFunctionCaption,
                               arialFont(8.25, true), Qt::AlignHCenter | Qt::AlignTop,
                               m_contextFrame, WindowHelpers::twipsRect(2880, 720, 975, 375));
    // Word wrap lets a caption that is wider than its 975-twip label continue on a further line
    // rather than being cut off.
    m_controllerCaption->setWordWrap(true);
    m_specialCaption->setWordWrap(true);
}

void MainWindow::buildButtons(QWidget *form)
{
    const QFont buttonFont = arialFont(8.25, true);
    m_clear = faceButton(QStringLiteral("Command4"), GuiTexts::ClearCaption, buttonFont, form,
                         WindowHelpers::twipsRect(5280, 600, 1335, 615));
    m_clear->setFaceColor(QColor(192, 192, 255));
    m_reset = faceButton(QStringLiteral("Command1"), GuiTexts::ResetCaption, buttonFont, form,
                         WindowHelpers::twipsRect(5280, 1800, 1335, 615));
    m_reset->setFaceColor(QColor(255, 192, 192));
    m_execute = faceButton(QStringLiteral("Command2"), GuiTexts::ExecuteCaption, buttonFont, form,
                           WindowHelpers::twipsRect(5280, 3240, 1335, 615));
    m_execute->setFaceColor(QColor(192, 255, 192));
    m_save = faceButton(QStringLiteral("Command3"), GuiTexts::SaveCaption, buttonFont, form,
                        WindowHelpers::twipsRect(5280, 4680, 1335, 615));
    m_save->setFaceColor(QColor(255, 224, 192));

    m_validation = faceButton(QStringLiteral("Command6"), GuiTexts::ValidationErrorCaption,
                              arialFont(12, true, true), form,
                              WindowHelpers::twipsRect(7680, 1200, 2895, 735));
    // The validation button starts hidden. Only the session's validationErrorChanged signal shows
    // or hides it.
    m_validation->setFaceColor(QColor(255, 0, 0));
    m_validation->setVisible(false);

    m_load = faceButton(QStringLiteral("Command5"), GuiTexts::LoadCaption, arialFont(20.25, true),
                        form, WindowHelpers::twipsRect(360, 2040, 4455, 1695));
    // The load button appears only in the test layout (drawTestLayout). Its enabled state also
    // depends on the session's load flag.
    m_load->setVisible(false);

    // The window draws what the session shows as it goes; the typed results are for the
    // front ends that report them afterwards.
    const auto forward = [this](FaceButton *button,
                                std::function<void(Tessel::RegisterUtility &)> handler) {
        // The handler dereferences m_logic only when the button is clicked. That lets these
        // connections be made in buildForm, before the constructor creates the session.
        connect(button, &QPushButton::clicked, this, [this, handler] { handler(*m_logic); });
    };
    // A member function pointer converts to the std::function, and the session is passed in by
    // reference.
    forward(m_reset, &Tessel::RegisterUtility::resetAmplifier);
    // The script is read at click time, so the operation sees the command box exactly as the
    // operator left it.
    forward(m_execute, [this](Tessel::RegisterUtility &session) { session.execute(script()); });
    forward(m_save, &Tessel::RegisterUtility::saveSettings);
    forward(m_clear, &Tessel::RegisterUtility::clearCommand);
    forward(m_load, &Tessel::RegisterUtility::loadModule);
    forward(m_validation, &Tessel::RegisterUtility::validationErrorClicked);
    // The validation button is left out of this list, so it stays clickable while an operation is
    // busy. The load button is in it and is also handled separately in showOperationControls.
    m_operationButtons = {m_reset, m_execute, m_save, m_clear, m_load};
}

// menu is taken as a QWidget so that both a QMenu and the QMenuBar itself can receive the action.
QAction *MainWindow::addCommand(QWidget *menu, const QString &name, const QString &caption,
                                std::function<void(Tessel::RegisterUtility &)> handler)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    menu->addAction(action);
    // As with the buttons, m_logic is looked up at trigger time. Every action made here joins
    // m_operationActions and is disabled while busy.
    connect(action, &QAction::triggered, this, [this, handler] { handler(*m_logic); });
    m_operationActions << action;
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    m_fileMenu = bar->addMenu(GuiTexts::MenuFile);
    m_fileMenu->setObjectName(QStringLiteral("mnuFile"));
    QAction *fileNew = addCommand(m_fileMenu, QStringLiteral("mnuFileNew"), GuiTexts::MenuFileNew,
                                  &Tessel::RegisterUtility::fileNew);
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addCommand(m_fileMenu, QStringLiteral("mnuFileOpen"), GuiTexts::MenuFileOpen,
               &Tessel::RegisterUtility::fileOpen);
    addCommand(m_fileMenu, QStringLiteral("mnuFileClose"), GuiTexts::MenuFileClose,
               &Tessel::RegisterUtility::fileClose);
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("mnuFileBar0"));
    addCommand(m_fileMenu, QStringLiteral("mnuFileSave"), GuiTexts::MenuFileSave,
               [this](Tessel::RegisterUtility &session) { session.fileSave(script()); });
    addCommand(m_fileMenu, QStringLiteral("mnuFileSaveAs"), GuiTexts::MenuFileSaveAs,
               [this](Tessel::RegisterUtility &session) { session.fileSaveAs(script()); });
    QAction *hiddenBar = m_fileMenu->addSeparator();
    hiddenBar->setObjectName(QStringLiteral("mnuFileBar5"));
    // This separator is created but never shown.
    hiddenBar->setVisible(false);
    // Exit stays usable while an operation waits: it ends the program.
    QAction *exit = m_fileMenu->addAction(GuiTexts::MenuFileExit);
    exit->setObjectName(QStringLiteral("mnuFileExit"));
    // Exit goes through close, so it passes through closeEvent exactly like the window's close
    // box.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // Manufacturing Test is an action placed directly on the menu bar, not inside a menu.
    addCommand(bar, QStringLiteral("mnuMfgTest"), GuiTexts::MenuMfgTest,
               &Tessel::RegisterUtility::manufacturingTest);

    m_generateMenu = bar->addMenu(GuiTexts::MenuGenerate);
    m_generateMenu->setObjectName(QStringLiteral("GoDownLoad"));
    m_generateMenu->menuAction()->setObjectName(QStringLiteral("GoDownLoadAction"));
    addCommand(m_generateMenu, QStringLiteral("mnuReadReg"), GuiTexts::MenuReadReg,
               &Tessel::RegisterUtility::readModuleRegisters);
    addCommand(m_generateMenu, QStringLiteral("mnuGenValid"), GuiTexts::MenuGenValid,
               [this](Tessel::RegisterUtility &session) { session.generateValidation(script()); });
    addCommand(m_generateMenu, QStringLiteral("mnuEnterSKU"), GuiTexts::MenuEnterSku,
               [this](Tessel::RegisterUtility &session) { session.enterSkuNumber(script()); });
    // The submenu's own action is added as well, so the whole Generate menu greys out while busy,
    // not just its items.
    m_operationActions << m_generateMenu->menuAction();

    m_scanPort = addCommand(bar, QStringLiteral("SCan_Port"), GuiTexts::MenuScanPort,
                            &Tessel::RegisterUtility::scanPort);

    // About is not made with addCommand. It is not a session operation and so stays enabled while
    // busy.
    m_about = new QAction(GuiTexts::MenuAbout, this);
    m_about->setObjectName(QStringLiteral("mnuHelpAbout"));
    bar->addAction(m_about);
    connect(m_about, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::load()
{
    // The session does the loading; the window only forwards the call. splashstartup calls this
    // while the window is still hidden.
    m_logic->load();
}

void MainWindow::showAbout()
{
    // The About window lives on the stack and is destroyed when showAbout returns.
    AboutWindow about(m_dialogs, this);
    m_dialogs.runModal(about);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close is always accepted. When the run is already cancelled, a repeated close event
    // returns here, so the cleanup below runs only once.
    event->accept();
    if (m_run.isCancelled())
        return;
    // Every wait of a running operation now returns at once, and it unwinds without a
    // further frame or window call; no click starts another one. The window stays alive
    // (only hidden) until the program has ended.
    m_run.cancel();
    closeOtherWindows();
    // The placement is saved only when not minimized, so a later start does not restore a
    // minimized position.
    if (!isMinimized())
        saveWindowPlacement(*this);
    QCoreApplication::quit();
}

void MainWindow::closeOtherWindows()
{
    // The windows this one owns, the most recently opened first.
    const QList<QWidget *> owned = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (auto it = owned.crbegin(); it != owned.crend(); ++it) {
        // Only visible top-level children are closed. Ordinary child widgets such as the central
        // form are not windows and are skipped.
        if ((*it)->isWindow() && (*it)->isVisible())
            (*it)->close();
    }
}

QString MainWindow::script() const
{
    // This is the command box's whole text at the moment of the call.
    return m_command->text();
}

// --- The session's display ---

void MainWindow::drawSession()
{
    Tessel::RegisterDisplay &display = m_logic->display();
    // Log signals drive the result box and script signals drive the command box, each either
    // appending a line or replacing the whole text.
    connect(&display, &Tessel::RegisterDisplay::logAppended, m_result,
            &WindowHelpers::CrLfTextBox::appendText);
    connect(&display, &Tessel::RegisterDisplay::logReplaced, m_result,
            &WindowHelpers::CrLfTextBox::setText);
    connect(&display, &Tessel::RegisterDisplay::scriptAppended, m_command,
            &WindowHelpers::CrLfTextBox::appendText);
    connect(&display, &Tessel::RegisterDisplay::scriptReplaced, m_command,
            &WindowHelpers::CrLfTextBox::setText);
    connect(&display, &Tessel::RegisterDisplay::scriptAlignedLeft, this,
            [this] { m_command->setAlignment(Qt::AlignLeft); });
    connect(&display, &Tessel::RegisterDisplay::contextChanged, this, &MainWindow::drawContext);
    connect(&display, &Tessel::RegisterDisplay::progressChanged, this, &MainWindow::drawProgress);
    connect(&display, &Tessel::RegisterDisplay::statusChanged, m_status,
            &StatusPanels::setStatusText);
    connect(&display, &Tessel::RegisterDisplay::validationErrorChanged, m_validation,
            &QWidget::setVisible);
    connect(&display, &Tessel::RegisterDisplay::testLayoutShown, this, &MainWindow::drawTestLayout);
    connect(&display, &Tessel::RegisterDisplay::bannerChanged, this, &MainWindow::drawBanner);
    // The load flag and the busy flag are stored separately, and showOperationControls recomputes
    // from both. The order in which the two signals arrive therefore does not matter.
    connect(&display, &Tessel::RegisterDisplay::loadEnabledChanged, this, [this](bool enabled) {
        m_loadEnabled = enabled;
        showOperationControls();
    });
    connect(&display, &Tessel::RegisterDisplay::busyChanged, this, [this](bool busy) {
        m_busy = busy;
        showOperationControls();
    });
    // Every message kind is shown in the same dialog; the kind is not used.
    connect(&display, &Tessel::RegisterDisplay::message, this,
            [this](const QString &text, Tessel::MessageKind) { showMessage(text); });

    // The operator's edits of the context boxes are the session's context; a box the
    // session rewrote already holds what it is told.
    drawContext(m_logic->controllerText(), m_logic->specialFunctionText());
    connect(m_controller, &QLineEdit::textChanged, this, [this](const QString &text) {
        // When the session sets the controller to a new text, drawContext writes it and
        // textChanged fires. The box then equals controllerText(), so nothing is sent back and no
        // loop forms.
        if (text != m_logic->controllerText())
            m_logic->setControllerText(text);
    });
    connect(m_special, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_logic->specialFunctionText())
            m_logic->setSpecialFunctionText(text);
    });
}

void MainWindow::drawContext(const QString &controller, const QString &specialFunction)
{
    // Setting a box to the text it holds would move the operator's cursor for nothing.
    if (m_controller->text() != controller)
        m_controller->setText(controller);
    if (m_special->text() != specialFunction)
        m_special->setText(specialFunction);
}

void MainWindow::drawProgress(const Tessel::Progress &progress, Tessel::Progress::Part changed)
{
    // Only the part named by changed is applied. For example, a Value change leaves the bar's
    // visibility and maximum as they were.
    switch (changed) {
    case Tessel::Progress::Part::Visible:
        m_progress->setVisible(progress.visible);
        break;
    case Tessel::Progress::Part::Maximum:
        m_progressSteps->setMaximum(progress.maximum);
        break;
    case Tessel::Progress::Part::Value:
        m_progressSteps->setValue(progress.value);
        break;
    }
}

void MainWindow::drawTestLayout(const QString &configFile)
{
    // The test layout puts the configuration file's name in the command caption and empties the
    // result caption.
    m_commandCaption->setText(configFile);
    m_resultCaption->setText(QString());
    const QList<QWidget *> editing{m_command, m_controller,        m_special,
                                   m_reset,   m_execute,           m_save,
                                   m_clear,   m_controllerCaption, m_specialCaption};
    // These widgets are hidden rather than disabled, so the busy handling in showOperationControls
    // cannot bring them back.
    for (QWidget *widget : editing)
        widget->setVisible(false);
    m_load->setVisible(true);
    // With the File menu, the Generate menu, Scan Port and About hidden, only Manufacturing Test
    // remains on the menu bar.
    m_generateMenu->menuAction()->setVisible(false);
    m_about->setVisible(false);
    m_fileMenu->menuAction()->setVisible(false);
    m_scanPort->setVisible(false);
}

void MainWindow::drawBanner(const Tessel::Banner &banner)
{
    // The colours are set before the text and the visibility, so a banner is never shown with the
    // previous colours.
    WindowHelpers::setTextColour(m_banner, colourOf(banner.text));
    WindowHelpers::setBackground(m_banner, colourOf(banner.background));
    m_banner->setText(banner.caption);
    m_banner->setVisible(banner.visible);
}

// --- One operation at a time ---

void MainWindow::showOperationControls()
{
    // A busy session disables every operation action and button together. They are all re-enabled
    // when busy becomes false.
    for (QAction *action : std::as_const(m_operationActions))
        action->setEnabled(!m_busy);
    for (QWidget *button : std::as_const(m_operationButtons))
        button->setEnabled(!m_busy);
    // Load needs both the session's permission and an idle session. For example, with loadEnabled
    // true and busy true, the button stays disabled.
    m_load->setEnabled(m_loadEnabled && !m_busy);
}

// --- Modal questions (the session asks none once the run has ended) ---

void MainWindow::showMessage(const QString &text)
{
    m_dialogs.message(this, GuiTexts::ApplicationTitle, text);
}

Tessel::Questions::Answer MainWindow::yesNoCancel(const QString &text)
{
    // The window's dialog answers map one to one onto the session's answers.
    switch (m_dialogs.yesNoCancel(this, GuiTexts::ApplicationTitle, text)) {
    case WindowHelpers::Dialogs::Answer::Yes:
        return Answer::Yes;
    case WindowHelpers::Dialogs::Answer::No:
        return Answer::No;
    case WindowHelpers::Dialogs::Answer::Cancel:
        break;
    }
    // Any answer other than Yes or No falls through to Cancel, including one outside the switch's
    // cases.
    return Answer::Cancel;
}

QString MainWindow::openFileName(const QString &title, const QString &filter)
{
    return m_dialogs.openFileName(this, title, filter, 1);
}

QString MainWindow::saveFileName(const QString &title, const QString &filter, const QString &preset)
{
    // The preset is passed unchanged as the dialog's suggested name.
    return m_dialogs.saveFileName(this, title, filter, preset);
}

QString MainWindow::text(const QString &title, const QString &prompt)
{
    return m_dialogs.text(this, title, prompt);
}

} // namespace TesselWindow
