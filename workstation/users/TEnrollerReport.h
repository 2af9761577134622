#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tess {

// One report of the desk enroller (USB HID product 2), the 63 data bytes after the report
// identifier, and the two reports the workstation writes to it.
//
// Input: when the bytes up to the first zero spell "ACK" the report only acknowledges a write;
// otherwise byte 0 is the enroller's kind (1 external, 2 internal), byte 1 the read format code
// (0 = the read failed, no number follows) and bytes 2-9 the badge number, unsigned 64-bit,
// most significant byte first. Bytes 10-62 are not read.
class TEnrollerReport {
public:
    static constexpr int Size = 63;
    static constexpr int NumberOffset = 2;
    static constexpr int NumberBytes = 8;
    static constexpr int FailedReadFormat = 0;

    TEnrollerReport() = default;
    // The first 63 bytes of `bytes`, zero-filled when shorter.
    explicit TEnrollerReport(const QByteArray& bytes);

    // "RAZ" then zeros: the reset written once after opening.
    static QByteArray ResetReport();
    // 01 00 00 00 00 00 then zeros: the poll written at every later tick.
    static QByteArray PollReport();

    bool IsAcknowledgement() const;
    int Kind() const { return quint8(bytes_[0]); }
    int FormatCode() const { return quint8(bytes_[1]); }
    bool CarriesNumber() const { return FormatCode() != FailedReadFormat; }
    quint64 Number() const;

    // "Enrôleur externe" / "Enrôleur interne", empty for another kind.
    static QString KindText(int kind);
    // "Erreur", "Clock/Data 10" ... "Wiegand 50", empty for another code.
    static QString FormatName(int formatCode);
    // The enroller label after a reading: the kind text followed at once by the format name.
    QString LabelText() const { return KindText(Kind()) + FormatName(FormatCode()); }

    // The number as the dialogs take it: `MaskBadgeNumber` by the internal enroller's format
    // list when `internalFormat` is given (-1 = nothing chosen, all bits), its unsigned
    // decimal text, fitted to `length`.
    QString NumberText(bool internalEnroller, int internalFormat, int length) const;

    // A shorter text gets "0" in front up to `length`; a longer one keeps its last `length`
    // characters.
    static QString FitToLength(const QString& digits, int length);

private:
    QByteArray bytes_ = QByteArray(Size, '\0');
};

} // namespace tess
