#pragma once

#include "dialogs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

// Modal questions answered from a script and recorded, so that no test waits for a
// person. runModal hands the window to the test instead of running it.
class ScriptedDialogs : public Dialogs
{
public:
    struct Asked
    {
        QString kind; // "message", "yesNoCancel", "open", "save", "text"
        QString title;
        QString text; // message, question or prompt; the filter for file dialogs
        QString preset;
        QWidget *owner = nullptr;
    };

    QList<Asked> asked;
    Workbench::Answer answer = Workbench::Answer::Cancel;
    QString fileName;
    QString textAnswer;
    std::function<void(QDialog &)> onModal = [](QDialog &) {};

    void message(QWidget *owner, const QString &title, const QString &text) override
    {
        asked << Asked{"message", title, text, {}, owner};
    }
    Workbench::Answer yesNoCancel(QWidget *owner, const QString &title,
                                  const QString &text) override
    {
        asked << Asked{"yesNoCancel", title, text, {}, owner};
        return answer;
    }
    QString openFileName(QWidget *owner, const QString &title, const QString &filter) override
    {
        asked << Asked{"open", title, filter, {}, owner};
        return fileName;
    }
    QString saveFileName(QWidget *owner, const QString &title, const QString &filter,
                         const QString &preset) override
    {
        asked << Asked{"save", title, filter, preset, owner};
        return fileName;
    }
    QString text(QWidget *owner, const QString &title, const QString &prompt) override
    {
        asked << Asked{"text", title, prompt, {}, owner};
        return textAnswer;
    }
    void runModal(QDialog &dialog) override { onModal(dialog); }
};
