#pragma once

#include <QString>
#include <QStringList>

namespace WindowHelpers {

// File dialog filters come as the common dialog takes them: pairs of a name and its
// patterns, all separated by "|" ("(*.cfg)|*.cfg| All Files|*.*"). Qt's dialogs want
// "name (patterns)" entries, separated by ";;" in one text. Names are kept as given,
// blanks included.
QStringList qtFileFilterEntries(const QString &commonDialogFilter);
QString qtFileFilter(const QString &commonDialogFilter);

} // namespace WindowHelpers
