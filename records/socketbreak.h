#pragma once

#include <QtGlobal>

namespace Records {

// Shuts a connected socket down both ways: a thread blocked reading it wakes at once and
// finds the connection ended. The socket stays open until its owner closes it.
void breakSocket(qintptr socket);

} // namespace Records
