/*
 * Selects the event codes worth an alarm and formats the alarm's bytes; the two functions share no
 * state, and Build does not check the code it is given, so the caller must ask RaisesAlarm first.
 */
#include "gateway/server/VideoAlarmMessage.h"

namespace tess {

bool VideoAlarmMessage::RaisesAlarm(int eventCode) {
    // Codes 109 and 110 lie in the gap and give false.
    return (eventCode >= 101 && eventCode <= 108) || eventCode == 111 || eventCode == 112 ||
           eventCode == 113;
}

QByteArray VideoAlarmMessage::Build(int objectType, int objectNumber, int eventCode) {
    const char cr = '\r';
    QByteArray message;
    message += QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") + cr;
    message += QByteArrayLiteral("<root>") + cr;
    message += QByteArrayLiteral("<message>evenement</message>") + cr;
    // A negative number would be written with its minus sign, so the unsigned form depends on the
    // arguments.
    message += "<mod>" + QByteArray::number(objectType) + "</mod>" + cr;
    message += "<num>" + QByteArray::number(objectNumber) + "</num>" + cr;
    message += "<even>" + QByteArray::number(eventCode) + "</even>" + cr;
    message += QByteArrayLiteral("</root>");
    return message;
}

} // namespace tess
