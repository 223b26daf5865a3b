#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace WindowHelpers {

// The modal questions of both tools' windows. The programs show real message boxes, file
// dialogs and input boxes (WidgetDialogs); widget tests put scripted answers in their
// place, so that no test ever waits for a person.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    enum class Answer { Yes, No, Cancel };

    // A message box with an OK button.
    virtual void message(QWidget *owner, const QString &title, const QString &text) = 0;
    // A message box with Yes, No and Cancel; Cancel also for Escape and the close box.
    virtual Answer yesNoCancel(QWidget *owner, const QString &title, const QString &text) = 0;
    // File dialogs. The filter is the common dialog's ("name|patterns|name|patterns"),
    // filterIndex the entry selected at first, counted from 1. The name chosen, or empty
    // when cancelled.
    virtual QString openFileName(QWidget *owner, const QString &title, const QString &filter,
                                 int filterIndex) = 0;
    virtual QString saveFileName(QWidget *owner, const QString &title, const QString &filter,
                                 const QString &preset) = 0;
    // A text input box without a preset answer; empty when cancelled.
    virtual QString text(QWidget *owner, const QString &title, const QString &prompt) = 0;
    // Shows one of the program's own modal windows (an About window) until it closes.
    virtual void runModal(QDialog &dialog) = 0;
};

} // namespace WindowHelpers
