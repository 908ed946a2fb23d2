// A long table split over several processes, so that a parallel test run does not wait for
// one of them: TARVO_TABLE_PART=k/n (set by the suite's ctest entries) keeps every n-th row,
// starting with the k-th. Without it every row runs, as from the command line.
#pragma once

#include <QByteArray>
#include <QList>

namespace tablepart {

// Whether the row at `index` (counted from 0 over the whole table) runs in this process.
inline bool holdsRow(int index)
{
    const QList<QByteArray> part = qgetenv("TARVO_TABLE_PART").split('/');
    if (part.size() != 2)
        return true;
    bool numbers = false, count = false;
    const int which = part.at(0).toInt(&numbers), parts = part.at(1).toInt(&count);
    if (!numbers || !count || parts < 1 || which < 1 || which > parts)
        return true;
    return index % parts == which - 1;
}

}  // namespace tablepart
