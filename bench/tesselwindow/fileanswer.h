#pragma once

#include "windowhelpers/widgetdialogs.h"

// The real modal questions, except that the file dialogs answer with a file the
// program chose and message boxes are counted instead of shown: these programs run
// unattended.
class FileAnswer : public WindowHelpers::WidgetDialogs
{
public:
    QString fileName;
    int messages = 0;

    QString openFileName(QWidget *, const QString &, const QString &, int) override
    {
        return fileName;
    }
    void message(QWidget *, const QString &, const QString &) override { ++messages; }
};
