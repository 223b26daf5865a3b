#pragma once

#include "workbench.h"

#include <QString>

class QDialog;
class QWidget;

// The modal questions of the register utility's windows. The program shows real message
// boxes, file dialogs and input boxes; widget tests put scripted answers in their place,
// so that no test ever waits for a person.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A message box with an OK button.
    virtual void message(QWidget *owner, const QString &title, const QString &text) = 0;
    // A message box with Yes, No and Cancel.
    virtual Workbench::Answer yesNoCancel(QWidget *owner, const QString &title,
                                          const QString &text) = 0;
    // File dialogs; the filter is in Qt's form ("Name (*.ext);;Other (*)"). The name
    // chosen, or empty when cancelled.
    virtual QString openFileName(QWidget *owner, const QString &title, const QString &filter) = 0;
    virtual QString saveFileName(QWidget *owner, const QString &title, const QString &filter,
                                 const QString &preset) = 0;
    // A text input box without a preset answer; empty when cancelled.
    virtual QString text(QWidget *owner, const QString &title, const QString &prompt) = 0;
    // Shows one of the program's own modal windows (the About window) until it closes.
    virtual void runModal(QDialog &dialog) = 0;
};
