#pragma once

#include <QString>

namespace WindowHelpers {
class Dialogs;
}

namespace OstrelWindow {

// The folder ostrel works in when its menu entry starts it (--folder): the blanking and
// control images are taken from it and the image dialog opens there. Made when missing.
// A menu start has no terminal, so a folder that cannot be made or entered is told in a
// message box, with the reason; false then, and the program ends.
bool enterImageFolder(const QString &folder, WindowHelpers::Dialogs &dialogs);

} // namespace OstrelWindow
