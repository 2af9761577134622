/*
 * Lists the files a process has mapped, from its maps file under /proc: each line goes through
 * Parse, and those without a path or an inode are dropped.
 */
#include "common/platform/ProcessMappings.h"

#include <QFile>
#include <QList>

#include <sys/sysmacros.h>

namespace tess {

bool ProcessMappings::Parse(const QByteArray& line, Mapping& mapping) {
    static const QByteArray Deleted = " (deleted)";
    // The first " /" ends the fixed fields, so a path with spaces stays whole; anonymous memory
    // and names such as [heap] have none.
    const int slash = line.indexOf(" /");
    if (slash < 0)
        return false;
    const QList<QByteArray> fields = line.left(slash).simplified().split(' ');
    if (fields.size() < 5)
        return false;
    const QList<QByteArray> numbers = fields[3].split(':');
    bool inodeOk = false;
    const ino_t inode = static_cast<ino_t>(fields[4].toULongLong(&inodeOk));
    if (numbers.size() != 2 || !inodeOk || inode == 0)
        return false;
    QByteArray path = line.mid(slash + 1);
    const bool deleted = path.endsWith(Deleted);
    if (deleted)
        path.chop(Deleted.size());
    const QByteArray& perms = fields[1];
    // Device numbers are hexadecimal: "08:01" gives major 8, minor 1. The last value is true for
    // "rw-s", a shared writable mapping, and false for "rw-p".
    mapping = {makedev(numbers[0].toUInt(nullptr, 16), numbers[1].toUInt(nullptr, 16)), inode, path,
               deleted, perms.size() >= 4 && perms.at(1) == 'w' && perms.at(3) == 's'};
    return true;
}

std::vector<ProcessMappings::Mapping> ProcessMappings::Of(const QByteArray& process) {
    std::vector<Mapping> mappings;
    QFile maps(QFile::decodeName("/proc/" + process + "/maps"));
    // An unreadable maps file gives the same empty list as a process without file mappings.
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        Mapping mapping{};
        if (Parse(line, mapping))
            mappings.push_back(std::move(mapping));
    }
    return mappings;
}

} // namespace tess
