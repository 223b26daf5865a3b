#pragma once

#include <Qt>

namespace WindowHelpers {

// A fixed border with a title, a system menu and a close box, but no minimise or
// maximise button: how the forms are framed. Add Qt::Window or Qt::Dialog.
inline constexpr Qt::WindowFlags FixedFormFrame =
    Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace WindowHelpers
