#pragma once

#include "tessel/gui/mainwindow.h"
#include "tests/support/portmapfixture.h"
#include "tests/support/scripteddialogs.h"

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

    PortMapFixture ports;
    ScriptedDialogs dialogs;
    MainWindow window{dialogs};
};
