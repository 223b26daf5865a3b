#pragma once

#include "tessel/core/configreader.h"
#include "tessel/core/configwriter.h"

#include <QString>

namespace Tessel {

class RegisterContext;
class RegisterDisplay;
struct WindowState;

// File > New, Open..., Close, Save and Save As...: the script template, and moving
// scripts between the command box and configuration files. Save takes the command box's
// script as the front end hands it over.
class FileMenu
{
public:
    FileMenu(RegisterDisplay &display, RegisterContext &context, WindowState &state,
             ConfigWriter &writer, ConfigReader &reader)
        : m_display(display), m_context(context), m_state(state), m_writer(writer), m_reader(reader)
    {}

    void fileNew();
    void fileOpen();
    void fileClose();
    void fileSave(const QString &script);
    void fileSaveAs(const QString &script);
    // Open and Save As with the file already chosen (the command line names it).
    ConfigReader::Outcome openFile(const QString &name);
    SaveResult saveFile(const QString &name, const QString &script,
                        ConfigWriter::RejectedLines rejectedLines);

private:
    void saveOfferingName(const QString &preset, const QString &script);

    RegisterDisplay &m_display;
    RegisterContext &m_context;
    WindowState &m_state;
    ConfigWriter &m_writer;
    ConfigReader &m_reader;
};

} // namespace Tessel
