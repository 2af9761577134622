/*
 * Reads the fixed 63-byte reports of the desk enroller and builds the two sent to it. The
 * constructor brings the input to full size, so later reads by offset stay in range, and
 * NumberText turns the number bytes into the digits the dialogs take.
 */
#include "workstation/users/TEnrollerReport.h"

#include "common/BadgeNumber.h"

#include <QStringList>

namespace tess {

namespace {

QByteArray Report(const QByteArray& head) {
    QByteArray report(TEnrollerReport::Size, '\0');
    report.replace(0, head.size(), head);
    return report;
}

} // namespace

TEnrollerReport::TEnrollerReport(const QByteArray& bytes) {
    // As many bytes are replaced as are put in, so the length stays 63: an input of 10 bytes
    // leaves 53 zeros behind it.
    bytes_.replace(0, qMin<qsizetype>(bytes.size(), Size), bytes.left(Size));
}

QByteArray TEnrollerReport::ResetReport() {
    return Report(QByteArrayLiteral("RAZ"));
}

QByteArray TEnrollerReport::PollReport() {
    return Report(QByteArray("\x01\x00\x00\x00\x00\x00", 6));
}

bool TEnrollerReport::IsAcknowledgement() const {
    const qsizetype end = bytes_.indexOf('\0');
    return bytes_.left(end < 0 ? Size : end) == "ACK";
}

quint64 TEnrollerReport::Number() const {
    quint64 number = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended over the higher ones. Six zero
    // bytes followed by 01 02 give 258.
    for (int i = 0; i < NumberBytes; ++i)
        number = (number << 8) | quint8(bytes_[NumberOffset + i]);
    return number;
}

QString TEnrollerReport::KindText(int kind) {
    switch (kind) {
    case 1:
        return QString::fromUtf8("Enrôleur externe");
    case 2:
        return QString::fromUtf8("Enrôleur interne");
    default:
        return {};
    }
}

QString TEnrollerReport::FormatName(int formatCode) {
    static const QStringList names = {"Erreur",     "Clock/Data 10", "Clock/Data 13", "Wiegand 26",
                                      "Wiegand 30", "Wiegand 32",    "Wiegand 34",    "Wiegand 37",
                                      "Wiegand 40", "Wiegand 50"};
    return formatCode >= 0 && formatCode < names.size() ? names[formatCode] : QString();
}

QString TEnrollerReport::NumberText(bool internalEnroller, int internalFormat, int length) const {
    quint64 number = Number();
    if (internalEnroller)
        number = MaskBadgeNumber(number, internalFormat);
    return FitToLength(QString::number(number), length);
}

QString TEnrollerReport::FitToLength(const QString& digits, int length) {
    // At length 5, "1234567" becomes "34567" and "42" becomes "00042".
    if (digits.size() >= length)
        return digits.right(length);
    return QString(length - digits.size(), QLatin1Char('0')) + digits;
}

} // namespace tess
