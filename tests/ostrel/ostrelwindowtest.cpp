/*
 * Sets up the window fixture. The constructor moves the working directory into the temporary
 * start-up folder and attaches Form1 to its MainSub. It also records every file-dialog question.
 * The destructor closes the form before putting the directory back. The widget accessors look up
 * Form1's controls by object name, so each returns null when the name is absent. startUpByTyping
 * and pressUpdateModule drive the window as an operator would, with key clicks and a real mouse
 * click.
 */
#include "tests/ostrel/ostrelwindowtest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

OstrelWindowTest::OstrelWindowTest()
{
    m_previousDirectory = QDir::currentPath();
    QDir::setCurrent(startFolder.path());
    form.attach(mainSub);
    // Each question records its filter, its filter index and whether the pass and fail pictures
    // were both hidden at that moment. Tests can then check the pictures' state when the dialog
    // came up.
    dialogs.onAsked = [this](const ScriptedDialogs::Asked &asked) {
        dialogCalls.append({asked.filter, asked.filterIndex,
                            passPicture()->isHidden() && failPicture()->isHidden()});
    };
}

OstrelWindowTest::~OstrelWindowTest()
{
    form.close();
    QDir::setCurrent(m_previousDirectory);
}

QString OstrelWindowTest::writeFile(const QString &name, const QByteArray &text)
{
    const QString path = QDir(startFolder.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
    return path;
}

bool OstrelWindowTest::startUpByTyping(const QString &typed)
{
    // The typing is queued with a zero timeout on the selector, so it runs only when an event loop
    // next processes events. That happens inside Main's own waiting, not before Main is called.
    // clearEditText first removes whatever start-up put in the box.
    QTimer::singleShot(0, selector(), [this, typed] {
        selector()->clearEditText();
        QTest::keyClicks(selector(), typed);
    });
    return mainSub.startUp().Main();
}

void OstrelWindowTest::pressUpdateModule()
{
    QTest::mouseClick(updateButton(), Qt::LeftButton);
}

QTextEdit *OstrelWindowTest::messageBox() const
{
    return form.findChild<QTextEdit *>("Text1");
}

QComboBox *OstrelWindowTest::selector() const
{
    return form.findChild<QComboBox *>("Combo1");
}

QPushButton *OstrelWindowTest::updateButton() const
{
    return form.findChild<QPushButton *>("Command1");
}

QPushButton *OstrelWindowTest::exitButton() const
{
    return form.findChild<QPushButton *>("Command2");
}

QLabel *OstrelWindowTest::passPicture() const
{
    return form.findChild<QLabel *>("Picture1");
}

QLabel *OstrelWindowTest::failPicture() const
{
    return form.findChild<QLabel *>("Picture2");
}

Qt::Alignment OstrelWindowTest::messageAlignment() const
{
    return messageBox()->document()->defaultTextOption().alignment();
}

QString OstrelWindowTest::welcomeText()
{
    return "Welcome\r\nto the\r\nKM220 Module Upgrade Tool\r\n\r\n\r\n";
}
