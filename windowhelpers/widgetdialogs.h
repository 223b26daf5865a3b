/*
 * Declares the dialogs the programs really show, so that a window can be given either this or
 * scripted answers through the common Dialogs interface.
 */
#pragma once

#include "windowhelpers/dialogs.h"

namespace WindowHelpers {

// The real modal questions: QMessageBox, QFileDialog and QInputDialog.
class WidgetDialogs : public Dialogs
{
public:
    void message(QWidget *owner, const QString &title, const QString &text) override;
    Answer yesNoCancel(QWidget *owner, const QString &title, const QString &text) override;
    // An index outside the filter list selects its first entry.
    QString openFileName(QWidget *owner, const QString &title, const QString &filter,
                         int filterIndex) override;
    QString saveFileName(QWidget *owner, const QString &title, const QString &filter,
                         const QString &preset) override;
    // Returns empty when the box is not accepted, so a cancel and an empty answer look alike.
    QString text(QWidget *owner, const QString &title, const QString &prompt) override;
    void runModal(QDialog &dialog) override;
};

} // namespace WindowHelpers
