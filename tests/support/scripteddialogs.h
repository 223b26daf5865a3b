#pragma once

#include "windowhelpers/dialogs.h"
#include "windowhelpers/filefilter.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

// Modal questions answered from a script and recorded, so that no test waits for a
// person. runModal hands the window to the test instead of running it.
class ScriptedDialogs : public WindowHelpers::Dialogs
{
public:
    struct Asked
    {
        QString kind; // "message", "yesNoCancel", "open", "save", "text"
        QString title;
        QString text; // message, question or prompt; for file dialogs the filter as the
                      // dialog lists it, in Qt's form
        QString preset;
        QWidget *owner = nullptr;
        QString filter;      // file dialogs: the filter as the window gave it
        int filterIndex = 0; // open dialog: the entry selected at first
    };

    QList<Asked> asked;
    Answer answer = Answer::Cancel;
    QString fileName;
    QString textAnswer;
    std::function<void(QDialog &)> onModal = [](QDialog &) {};
    // Called with every question as it is asked, before it is answered.
    std::function<void(const Asked &)> onAsked = [](const Asked &) {};

    void message(QWidget *owner, const QString &title, const QString &text) override
    {
        record({"message", title, text, {}, owner, {}, 0});
    }
    Answer yesNoCancel(QWidget *owner, const QString &title, const QString &text) override
    {
        record({"yesNoCancel", title, text, {}, owner, {}, 0});
        return answer;
    }
    QString openFileName(QWidget *owner, const QString &title, const QString &filter,
                         int filterIndex) override
    {
        record(
            {"open", title, WindowHelpers::qtFileFilter(filter), {}, owner, filter, filterIndex});
        return fileName;
    }
    QString saveFileName(QWidget *owner, const QString &title, const QString &filter,
                         const QString &preset) override
    {
        record({"save", title, WindowHelpers::qtFileFilter(filter), preset, owner, filter, 0});
        return fileName;
    }
    QString text(QWidget *owner, const QString &title, const QString &prompt) override
    {
        record({"text", title, prompt, {}, owner, {}, 0});
        return textAnswer;
    }
    void runModal(QDialog &dialog) override { onModal(dialog); }

private:
    void record(const Asked &question)
    {
        asked << question;
        onAsked(question);
    }
};
