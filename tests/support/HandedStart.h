#pragma once

#include <QProcessEnvironment>
#include <QStringList>

#include <sys/types.h>
#include <vector>

namespace tess::test {

// A listening TCP socket on `address`:`port`, as a socket unit makes it: an IPv6 address bound
// dual-stack (`BindIPv6Only=both`); -1 on failure.
int ListeningSocket(const char* address, quint16 port);

// Starts `program` as systemd starts the service of a socket unit: the sockets from descriptor
// 3 on, LISTEN_FDS their count and LISTEN_PID the program's own pid, in `environment`; the
// signals as a service manager leaves them. The child's pid, -1 when it could not fork.
pid_t StartHanded(const char* program, const QProcessEnvironment& environment,
                  const QStringList& arguments, const std::vector<int>& sockets);

// The socket inodes of the TCP sockets the process `pid` holds listening (its descriptors
// against the kernel's tables of this network namespace), and the inode of a descriptor here.
std::vector<unsigned long> ListeningSocketInodes(pid_t pid);
unsigned long SocketInode(int fd);

} // namespace tess::test
