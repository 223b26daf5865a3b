#pragma once

#include "link/cancellation.h"
#include "tessel/core/questions.h"
#include "tessel/core/registerdisplay.h"
#include "tests/tessel/core/qstringprinter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A front end without widgets: it draws the session's display events into plain members
// that tests read (as a window would show them), records the modal messages, and answers
// the modal questions from queues the test fills (an empty queue answers Cancel / an
// empty name).
class SessionRecorder : public Tessel::Questions
{
public:
    // Draws what the display tells from now on.
    void watch(const Tessel::RegisterDisplay &display);
    // A display of the recorder's own, watched and asking it, in a run of its own: for
    // tests of one part of a session.
    Tessel::RegisterDisplay &display();

    // Element state, as the window would show it.
    QString command;
    QString result;
    QString controller = QStringLiteral("B2");
    QString specialFunction = QStringLiteral("00");
    bool progressShown = false;
    int progressMax = 100;
    int progressVal = 0;
    // Every value the bar was given, in order (as it showed it).
    QList<int> progressHistory;
    QString status = QStringLiteral("Status");
    bool validationButton = false;
    bool commandLeftAligned = false;
    bool testLayout = false;
    QString commandCaption;
    QString resultCaption;
    QString bannerCaption;
    Tessel::Rgb bannerText{0, 0, 192};
    Tessel::Rgb bannerBackground{128, 255, 255};
    bool bannerVisible = false;
    bool loadButtonEnabled = true;
    bool busy = false;
    int busyChanges = 0;
    // The checks as they were told.
    QList<Tessel::RegisterCheck> checks;

    // What the modal boxes showed, in order, and why each was shown.
    QStringList messages;
    QList<Tessel::MessageKind> messageKinds;
    QStringList questions;
    struct FileDialog
    {
        QString title;
        QString filter;
        QString preset;
        bool forSaving = false;
    };
    QList<FileDialog> fileDialogs;
    struct TextInput
    {
        QString title;
        QString prompt;
    };
    QList<TextInput> textInputs;

    // Scripted answers, taken from the front.
    QList<Answer> answers;
    QStringList fileNames;
    QStringList inputTexts;

    // Called inside a modal message, as an operator acting while it is up would.
    std::function<void(const QString &)> onMessage;
    // Counts events and questions that reach the front end after the test said it is gone.
    bool windowGone = false;
    int callsAfterGone = 0;

    Answer yesNoCancel(const QString &text) override;
    QString openFileName(const QString &title, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &filter,
                         const QString &preset) override;
    QString text(const QString &title, const QString &prompt) override;

private:
    Link::Cancellation m_run;
    std::unique_ptr<Tessel::RegisterDisplay> m_display;

    void touched();
    void showMessage(const QString &text, Tessel::MessageKind kind);
    void drawProgress(const Tessel::Progress &progress, Tessel::Progress::Part changed);
    void drawBanner(const Tessel::Banner &banner);
};
