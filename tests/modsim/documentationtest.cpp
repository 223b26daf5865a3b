// One source for what modsim's users read: the README holds the option table and the
// log format the program itself prints, and every log line it writes is one the test
// support reads.

#include "modsim/linelog.h"
#include "modsim/simulatorcommandline.h"
#include "tests/support/modsimprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The test fails unless the README holds each generated markdown block byte for byte. A change to
// the option table or the log format in code therefore needs the new modsim --markdown output
// pasted into the README.
TEST(ModsimDocumentation, ReadmeHoldsTheTablesTheProgramPrints)
{
    QFile readme(MODSIM_README);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << MODSIM_README;
    const QByteArray text = readme.readAll();
    for (const std::string &table : {Modsim::optionTableMarkdown(), Modsim::logFormatMarkdown()})
        EXPECT_TRUE(text.contains(QByteArray::fromStdString(table)))
            << MODSIM_README << " should hold, as modsim --markdown prints it:\n"
            << table;
}

// Writes one line of every kind the log knows, rx and tx through byte() and the rest through
// event() with the kind's example detail. It then checks that the test-support parser accepts each
// line and that the help text names each kind.
TEST(ModsimDocumentation, EveryKindOfLogLineIsReadByTheTestSupport)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("link.log");
    {
        // The log lives in an inner scope so that it is destroyed, and all its lines written,
        // before the file is read back.
        Modsim::LineLog log;
        std::string error;
        ASSERT_TRUE(log.open(path.toStdString(), error)) << error;
        for (const Modsim::LogLineKind &kind : Modsim::logLineKinds()) {
            if (kind.name == std::string("rx") || kind.name == std::string("tx"))
                log.byte(12.5, kind.name, 0x2A);
            else
                log.event(12.5, kind.name, kind.example);
        }
        log.flush();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // trimmed() drops the final newline, so split leaves no empty last entry to upset the count.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(Modsim::logLineKinds().size()));
    const std::string help = Modsim::helpText();
    for (std::size_t i = 0; i < std::size_t(lines.size()); ++i) {
        ModsimProcess::LogEntry entry;
        EXPECT_TRUE(ModsimProcess::parseLogLine(lines[qsizetype(i)], entry))
            << lines[qsizetype(i)].constData();
        EXPECT_DOUBLE_EQ(entry.time, 12.5);
        EXPECT_NE(help.find(std::string(" ") + Modsim::logLineKinds()[i].name), std::string::npos);
    }
}
