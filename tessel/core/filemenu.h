#pragma once

#include "tessel/core/configreader.h"

#include <QString>

class ConfigWriter;
class Workbench;
struct WindowState;

// File > New, Open..., Close, Save and Save As...: the script template, and moving
// scripts between the command box and configuration files.
class FileMenu
{
public:
    FileMenu(Workbench &bench, WindowState &state, ConfigWriter &writer, ConfigReader &reader)
        : m_bench(bench), m_state(state), m_writer(writer), m_reader(reader)
    {}

    void fileNew();
    void fileOpen();
    void fileClose();
    void fileSave();
    void fileSaveAs();
    // Open and Save As with the file already chosen (the command line names it).
    ConfigReader::Outcome openFile(const QString &name);
    bool saveFile(const QString &name);

private:
    void saveOfferingName(const QString &preset);

    Workbench &m_bench;
    WindowState &m_state;
    ConfigWriter &m_writer;
    ConfigReader &m_reader;
};
