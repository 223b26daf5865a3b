#pragma once

#include <QString>

// The operator a front end was told for its runs (holvar's --operator), in place of the
// settings' Operator for every record it starts from then on. Empty: the settings' one.
namespace Records {

inline QString &runOperator()
{
    static QString name;
    return name;
}

inline void setRunOperator(const QString &name)
{
    runOperator() = name;
}

} // namespace Records
