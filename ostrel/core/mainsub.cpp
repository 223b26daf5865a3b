/*
 * Builds one run's parts in declaration order, so each procedure gets the port, kept log and state
 * already built, and records updates through the recorder.
 */
#include "ostrel/core/mainsub.h"

namespace Ostrel {

MainSub::MainSub(UpgradeConsole &console, const Link::Cancellation &run)
    : m_port(run), m_console(console),
      m_recorder(QStringLiteral("ostrel"), QStringLiteral(OSTREL_VERSION)),
      m_transfer(m_port, m_console), m_startUp(m_port, m_console, m_state),
      m_update(m_port, m_console, m_state, m_transfer)
{
    m_update.setObserver(m_recorder);
}

} // namespace Ostrel
