#pragma once

#include "tessel/core/registerdisplay.h"
#include "tessel/core/registerutility.h"
#include "tessel/gui/mainwindow.h"
#include "tests/support/portmapfixture.h"
#include "tests/support/scripteddialogs.h"
#include "windowhelpers/crlftextbox.h"

#include <QAction>
#include <QString>
#include <gtest/gtest.h>

// The real main window with scripted modal questions, in a temporary settings home
// where no COM port exists unless the test maps one.
class WindowTest : public ::testing::Test
{
protected:
    template <typename W = QWidget> W *element(const QString &name)
    {
        W *found = window.findChild<W *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }
    QAction *action(const QString &name) { return element<QAction>(name); }

    // What the session tells the window, as it tells it.
    Tessel::RegisterDisplay &display() { return window.logic().display(); }
    // The boxes as the operator sees them, line ends as CR LF.
    QString commandText() { return element<WindowHelpers::CrLfTextBox>("Text1")->text(); }
    QString resultText() { return element<WindowHelpers::CrLfTextBox>("Text2")->text(); }
    bool shownInForm(const QString &name)
    {
        QWidget *widget = element(name);
        return widget->isVisibleTo(widget->parentWidget());
    }

    PortMapFixture ports;
    ScriptedDialogs dialogs;
    TesselWindow::MainWindow window{dialogs};
};
