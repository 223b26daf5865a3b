#pragma once

#include "tessel/core/questions.h"

namespace Holvar {

// The register utility's modal questions, answered the way the command line asked for
// the operation: it names its files itself, so no file dialog gets a name, and
// "Are you Sure" is Yes (the command was the operator's confirmation).
class ArgumentAnswers final : public Tessel::Questions
{
public:
    Answer yesNoCancel(const QString &) override { return Answer::Yes; }
    QString openFileName(const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString text(const QString &, const QString &) override { return {}; }
};

} // namespace Holvar
