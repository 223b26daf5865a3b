#pragma once

#include <QString>

// File dialog filters come as the common dialog writes them: pairs of a name and its
// patterns, all separated by "|" ("(*.cfg)|*.cfg| All Files|*.*"). Qt's dialogs want
// "name (patterns)" entries separated by ";;". Names are kept as given, blanks included.
QString qtFileFilter(const QString &commonDialogFilter);
