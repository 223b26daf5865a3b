#include "mainsub.h"

#include "wait.h"

MainSub::MainSub(UpgradeConsole &console)
    : m_transfer(m_port, console, m_state), m_startUp(m_port, console, m_state),
      m_update(m_port, console, m_state, m_transfer)
{}

void MainSub::endProgram()
{
    abortWaits();
    m_port.setPortOpen(false);
}
