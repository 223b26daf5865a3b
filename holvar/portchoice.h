#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Holvar {

// The ports the operator named with --port. A name is COM1 to COM16 or a device path;
// a path the port map does not know takes the lowest COM number not named otherwise.
// Once chosen, the port map holds these ports and no others for the rest of the run,
// so the tools' own discovery finds the module exactly where the operator said.
struct ChosenPort
{
    int com = 0;
    QString device;
    QString label() const; // "COM3"
};

class PortChoice
{
public:
    // Resolves the names; an empty list leaves the map as it is. Returns the ports in COM
    // order, each once, or nothing with the wrong name in badName. comOfName, when given,
    // gets the COM number of each name in the order given.
    static std::optional<QList<ChosenPort>> choose(const QStringList &names, QString &badName,
                                                   QList<int> *comOfName = nullptr);

    // The device each COM number leads to now, COM1 to COM16.
    static ChosenPort port(int com);
};

} // namespace Holvar
