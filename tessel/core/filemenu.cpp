/*
 * Carries out the File menu's commands against the command box, the result box and the window
 * state. New fills the command box with the script template, and Open reads a chosen configuration
 * file through the reader. Save and Save As hand the given script to the writer under a name the
 * operator confirms. Opening sets the current file name, New and Close clear it, and Save offers
 * it as the preset name.
 */
#include "tessel/core/filemenu.h"

#include "tessel/core/configreader.h"
#include "tessel/core/configwriter.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/texts.h"
#include "tessel/core/windowstate.h"

namespace Tessel {

void FileMenu::fileNew()
{
    QString script;
    for (const QLatin1String &line : Texts::ScriptTemplate)
        script.append(line).append(Texts::LineEnd);
    m_display.replaceScript(script);
    m_state.CurrentFile.clear();
}

void FileMenu::fileOpen()
{
    const QString name = m_display.askOpenFileName(Texts::OpenTitle, Texts::ConfigFilter);
    if (name.isEmpty())
        return;
    openFile(name);
}

ConfigReader::Outcome FileMenu::openFile(const QString &name)
{
    // The name becomes the current file before the read, so it stays current even when the file
    // cannot be opened.
    m_state.CurrentFile = name;
    const ConfigReader::Outcome outcome = m_reader.InputTextbox1(name);
    if (outcome == ConfigReader::Outcome::CannotOpen)
        m_display.showMessage(QString(Texts::CannotOpenFile).arg(name, m_reader.openError()),
                              MessageKind::Failed);
    return outcome;
}

SaveResult FileMenu::saveFile(const QString &name, const QString &script,
                              ConfigWriter::RejectedLines rejectedLines)
{
    return m_writer.WriteConfigFile(name, script, rejectedLines);
}

void FileMenu::fileClose()
{
    m_state.CurrentFile.clear();
    m_display.replaceLog(QString());
    m_context.setText(RegisterContext::ControllerBox, QString());
}

void FileMenu::fileSave(const QString &script)
{
    saveOfferingName(m_state.CurrentFile, script);
}

void FileMenu::fileSaveAs(const QString &script)
{
    saveOfferingName(QString(), script);
}

void FileMenu::saveOfferingName(const QString &preset, const QString &script)
{
    const QString name = m_display.askSaveFileName(Texts::SaveTitle, Texts::ConfigFilter, preset);
    // An empty name writes nothing, and the writer's result, with its rejected lines, is not kept
    // here.
    if (!name.isEmpty())
        m_writer.WriteConfigFile(name, script);
}

} // namespace Tessel
