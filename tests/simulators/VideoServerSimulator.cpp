/*
 * Gathers the bytes of all connections in one buffer, in order of arrival, and greets each new
 * connection if a greeting is set.
 */
#include "tests/simulators/VideoServerSimulator.h"

namespace tess::test {

VideoServerSimulator::VideoServerSimulator(QObject* parent)
    : QObject(parent), listener_([this](QTcpSocket* socket) {
          connect(socket, &QTcpSocket::readyRead, this,
                  [this, socket] { received_ += socket->readAll(); });
          if (!greeting.isEmpty()) {
              socket->write(greeting);
              socket->flush();
          }
      }) {}

} // namespace tess::test
