#include "ostrel/core/mainsub.h"

MainSub::MainSub(UpgradeConsole &console, const Cancellation &run)
    : m_port(run), m_recorder(QStringLiteral("ostrel"), QStringLiteral(OSTREL_VERSION)),
      m_transfer(m_port, console, m_state), m_startUp(m_port, console, m_state),
      m_update(m_port, console, m_state, m_transfer)
{
    m_update.setObserver(m_recorder);
}
