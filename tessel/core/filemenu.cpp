#include "tessel/core/filemenu.h"

#include "tessel/core/configreader.h"
#include "tessel/core/configwriter.h"
#include "tessel/core/texts.h"
#include "tessel/core/windowstate.h"
#include "tessel/core/workbench.h"

void FileMenu::fileNew()
{
    QString script;
    for (const QLatin1String &line : Texts::ScriptTemplate)
        script.append(line).append(Texts::LineEnd);
    m_bench.setCommandText(script);
    m_state.CurrentFile.clear();
}

void FileMenu::fileOpen()
{
    const QString name = m_bench.askOpenFileName(Texts::OpenTitle, Texts::ConfigFilter);
    if (name.isEmpty())
        return;
    openFile(name);
}

ConfigReader::Outcome FileMenu::openFile(const QString &name)
{
    m_state.CurrentFile = name;
    const ConfigReader::Outcome outcome = m_reader.InputTextbox1(name);
    if (outcome == ConfigReader::Outcome::CannotOpen)
        m_bench.showMessage(QString(Texts::CannotOpenFile).arg(name, m_reader.openError()));
    return outcome;
}

bool FileMenu::saveFile(const QString &name)
{
    return m_writer.WriteConfigFile(name);
}

void FileMenu::fileClose()
{
    m_state.CurrentFile.clear();
    m_bench.setResultText(QString());
    m_bench.setControllerText(QString());
}

void FileMenu::fileSave()
{
    saveOfferingName(m_state.CurrentFile);
}

void FileMenu::fileSaveAs()
{
    saveOfferingName(QString());
}

void FileMenu::saveOfferingName(const QString &preset)
{
    const QString name = m_bench.askSaveFileName(Texts::SaveTitle, Texts::ConfigFilter, preset);
    if (!name.isEmpty())
        m_writer.WriteConfigFile(name);
}
