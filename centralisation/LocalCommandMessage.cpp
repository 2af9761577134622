/*
 * Classifies the bytes of one read without keeping state; IsGatewayLogin has to be asked first,
 * because CommandOf would take the text "LOGIN FRONTAL" for Restart by its first letter.
 */
#include "centralisation/LocalCommandMessage.h"

namespace tess {

bool LocalCommandMessage::IsGatewayLogin(const QByteArray& data) {
    const qsizetype end = data.indexOf('\0');
    const QByteArray text = end < 0 ? data : data.left(end);
    return text.contains("LOGIN FRONTAL");
}

LocalCommandMessage::Command LocalCommandMessage::CommandOf(const QByteArray& data) {
    if (data.isEmpty())
        return Command::None;
    switch (data.at(0)) {
    case 'C':
        return Command::Status;
    case 'A':
        return Command::Stop;
    default:
        return Command::Restart;
    }
}

} // namespace tess
