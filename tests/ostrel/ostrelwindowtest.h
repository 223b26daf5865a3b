#pragma once

#include "ostrel/core/mainsub.h"
#include "ostrel/gui/form1.h"
#include "tests/support/portmapfixture.h"
#include "tests/support/scripteddialogs.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

class QComboBox;
class QPushButton;

// The upgrade tool as the operator has it, in the test process: the real Form1 and its
// code module, a port map of the test's own, a start-up folder holding the two fixed
// images, and scripted modal questions: the file dialog answers with chosenImage (empty:
// cancel).
class OstrelWindowTest : public ::testing::Test
{
protected:
    OstrelWindowTest();
    ~OstrelWindowTest() override;

    // Writes a file into the start-up folder and returns its path.
    QString writeFile(const QString &name, const QByteArray &text);

    // Runs Main with no module on any port; the operator then types the text into the
    // selector, key by key. Returns Main's result.
    bool startUpByTyping(const QString &typed);

    // Presses Update Module; returns when the run has ended.
    void pressUpdateModule();

    QTextEdit *messageBox() const;
    QComboBox *selector() const;
    QPushButton *updateButton() const;
    QPushButton *exitButton() const;
    QLabel *passPicture() const;
    QLabel *failPicture() const;
    QString messageText() const { return form.messageText(); }
    QColor messageColour() const { return messageBox()->palette().color(QPalette::Text); }
    Qt::Alignment messageAlignment() const;

    // The welcome text that start-up leaves above its own lines.
    static QString welcomeText();

    PortMapFixture ports;
    QTemporaryDir startFolder;
    ScriptedDialogs dialogs;
    OstrelWindow::Form1 form{dialogs};
    Ostrel::MainSub mainSub{form, form.run()};

    QString &chosenImage = dialogs.fileName;
    struct DialogCall
    {
        QString filter;
        int filterIndex;
        bool picturesHidden;
    };
    QList<DialogCall> dialogCalls;

private:
    QString m_previousDirectory;
};
