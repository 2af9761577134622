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

// Ends a program started so as the manager's stop does (SIGTERM): true once it is gone within
// `ms` (the event loop runs meanwhile; the test program's children may be reaped by Qt's process
// handling, so the process is seen gone rather than its status read); else it is killed.
bool StopHanded(pid_t pid, int ms = 10000);

// The socket inodes of the TCP sockets the process `pid` holds listening (its descriptors
// against the kernel's tables of this network namespace), and the inode of a descriptor here.
std::vector<unsigned long> ListeningSocketInodes(pid_t pid);
unsigned long SocketInode(int fd);

} // namespace tess::test
