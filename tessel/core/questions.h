#pragma once

#include <QString>

namespace Tessel {

// The modal questions the register utility asks: the one seam through which a front end
// answers. The window asks the operator with its dialogs, holvar answers from its
// arguments, tests answer from a script. Each answer waits for the front end; none is
// asked once the session's run has ended (the session gives the neutral answer itself).
class Questions
{
public:
    virtual ~Questions() = default;

    enum class Answer { Yes, No, Cancel };
    virtual Answer yesNoCancel(const QString &text) = 0;
    // File dialogs: the name chosen, or empty when the operator cancelled.
    virtual QString openFileName(const QString &title, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &filter,
                                 const QString &preset) = 0;
    // Text input box; empty when cancelled.
    virtual QString text(const QString &title, const QString &prompt) = 0;
};

} // namespace Tessel
