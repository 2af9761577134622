#include "common/firebird/FirebirdAdmin.h"

#include "common/firebird/AttachmentWatch.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ibase.h>

namespace tess {

namespace {

// Attachment parameters: user, password and, for a creation, the page size, the default
// character set and the dialect.
class ParameterBlock {
public:
    // A text parameter's length travels in one byte.
    static constexpr qsizetype MaxTextBytes = 255;

    ParameterBlock() { bytes_.append(char(isc_dpb_version1)); }

    // A longer value is refused rather than cut: its length byte would wrap and the client would
    // read the rest of the value as further parameters.
    void AddText(char tag, const QByteArray& value) {
        if (value.size() > MaxTextBytes) {
            valid_ = false;
            return;
        }
        bytes_.append(tag);
        bytes_.append(char(value.size()));
        bytes_.append(value);
    }
    void AddInteger(char tag, quint32 value) {
        bytes_.append(tag);
        bytes_.append(char(4));
        for (int i = 0; i < 4; ++i)
            bytes_.append(char((value >> (8 * i)) & 0xFF)); // the block is little-endian
    }
    const QByteArray& Bytes() const { return bytes_; }
    bool IsValid() const { return valid_; }

private:
    QByteArray bytes_;
    bool valid_ = true;
};

ParameterBlock Credentials(const QString& user, const QString& password) {
    ParameterBlock dpb;
    dpb.AddText(isc_dpb_user_name, user.toUtf8());
    if (!password.isEmpty())
        dpb.AddText(isc_dpb_password, password.toUtf8());
    return dpb;
}

bool StatusHas(const ISC_STATUS* status, ISC_STATUS code) {
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && value == code)
            return true;
        if (kind == isc_arg_cstring)
            ++p; // length, pointer
    }
    return false;
}

bool StatusHasOsError(const ISC_STATUS* status, ISC_STATUS kindWanted, ISC_STATUS osError) {
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == kindWanted && value == osError)
            return true;
        if (kind == isc_arg_cstring)
            ++p;
    }
    return false;
}

// The operating system's own text of a cause, as a remote server sends it: over the network
// the server turns its system error codes into their texts (isc_arg_interpreted), since a code
// of its system means nothing to the client's.
bool StatusHasInterpretedText(const ISC_STATUS* status, const QStringList& texts) {
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_interpreted && value) {
            const QString text =
                QString::fromLocal8Bit(reinterpret_cast<const char*>(value)).trimmed();
            for (const QString& wanted : texts)
                if (text.compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
        }
        if (kind == isc_arg_cstring)
            ++p;
    }
    return false;
}

// The texts a server gives for a missing file or folder: a Unix server's (this system's own
// text, then the C library's English one) and a Windows server's.
const QStringList& MissingFileTexts() {
    static const QStringList texts = {
        QString::fromLocal8Bit(std::strerror(ENOENT)),
        QStringLiteral("No such file or directory"),
        QStringLiteral("The system cannot find the file specified."),
        QStringLiteral("The system cannot find the path specified."),
    };
    return texts;
}

// "No such file": an I/O error of the server whose operating-system cause is a missing file or
// folder, on a Unix server (ENOENT) or a Windows one (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND), given as a code by the embedded engine or as its text by a remote
// server. The I/O error must be there: an ENOENT met elsewhere (a missing lock folder or
// character-set module) says nothing about the database file.
bool IsFileMissing(const ISC_STATUS* status) {
    constexpr ISC_STATUS WindowsFileNotFound = 2;
    constexpr ISC_STATUS WindowsPathNotFound = 3;
    return StatusHas(status, isc_io_error) &&
           (StatusHasOsError(status, isc_arg_unix, ENOENT) ||
            StatusHasOsError(status, isc_arg_win32, WindowsFileNotFound) ||
            StatusHasOsError(status, isc_arg_win32, WindowsPathNotFound) ||
            StatusHasInterpretedText(status, MissingFileTexts()));
}

bool IsServerDown(const ISC_STATUS* status) {
    for (const ISC_STATUS code : {isc_network_error, isc_net_connect_err, isc_unavailable,
                                  isc_net_read_err, isc_net_write_err})
        if (StatusHas(status, code))
            return true;
    return false;
}

bool IsInUse(const ISC_STATUS* status) {
    for (const ISC_STATUS code :
         {isc_lock_timeout, isc_obj_in_use, isc_lock_conflict, isc_no_meta_update})
        if (StatusHas(status, code))
            return true;
    return false;
}

FirebirdAdmin::Result Failed(const ISC_STATUS* status) {
    FirebirdAdmin::Result result;
    result.code = static_cast<long>(status[1]);
    char buffer[512];
    const ISC_STATUS* p = status;
    QStringList lines;
    while (fb_interpret(buffer, sizeof buffer, &p))
        lines << QString::fromLocal8Bit(buffer);
    result.message = lines.join('\n');
    if (IsFileMissing(status))
        result.failure = FirebirdAdmin::Failure::FileMissing;
    else if (IsServerDown(status))
        result.failure = FirebirdAdmin::Failure::ServerDown;
    else if (StatusHas(status, isc_login))
        result.failure = FirebirdAdmin::Failure::WrongPassword;
    else if (IsInUse(status))
        result.failure = FirebirdAdmin::Failure::InUse;
    else
        result.failure = FirebirdAdmin::Failure::Other;
    return result;
}

// The client's own error for parameters it cannot take, for a block refused before any call.
FirebirdAdmin::Result RefusedParameters() {
    const ISC_STATUS status[] = {isc_arg_gds, isc_bad_dpb_content, isc_arg_end};
    return Failed(status);
}

// An attachment the server gate refused: failed as against a server gone, the gate's line as
// its message.
FirebirdAdmin::Result Refused(const QString& line) {
    FirebirdAdmin::Result result;
    result.failure = FirebirdAdmin::Failure::ServerDown;
    result.code = isc_network_error;
    result.message = line;
    return result;
}

// The gate after an attachment of the client library's own: a refused one is detached before
// anything runs on it.
bool Gated(const QString& databaseString, isc_db_handle& handle, QString& line) {
    if (DatabaseAttachment::Check(databaseString, line))
        return true;
    ISC_STATUS_ARRAY ignored{};
    isc_detach_database(ignored, &handle);
    return false;
}

// The line of a connection the watch shut down while the client attached (empty: none); an
// attachment made all the same is detached before anything runs on it.
QString Watched(AttachmentWatch& watch, isc_db_handle& handle) {
    const QString line = watch.Stop();
    if (!line.isEmpty() && handle) {
        ISC_STATUS_ARRAY ignored{};
        isc_detach_database(ignored, &handle);
    }
    return line;
}

FirebirdAdmin::Result Succeeded() {
    FirebirdAdmin::Result result;
    result.ok = true;
    return result;
}

} // namespace

FirebirdAdmin::Result FirebirdAdmin::CreateDatabase(const QString& databaseString,
                                                    const QString& user, const QString& password,
                                                    int pageSize, const QString& characterSet) {
    FirebirdEnvironment::Prepare();
    ParameterBlock dpb = Credentials(user, password);
    dpb.AddInteger(isc_dpb_page_size, static_cast<quint32>(pageSize));
    dpb.AddText(isc_dpb_set_db_charset, characterSet.toLatin1());
    dpb.AddInteger(isc_dpb_sql_dialect, 3);
    if (!dpb.IsValid())
        return RefusedParameters();
    const QString database = DatabaseAttachment::Normalised(databaseString);
    QString line;
    if (!DatabaseAttachment::CheckBeforeConnecting(database, line))
        return Refused(line);
    const QByteArray path = database.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    AttachmentWatch watch(database);
    const bool failed =
        isc_create_database(status, static_cast<short>(path.size()), path.constData(), &handle,
                            static_cast<short>(dpb.Bytes().size()), dpb.Bytes().constData(), 0);
    if (line = Watched(watch, handle); !line.isEmpty())
        return Refused(line);
    if (failed)
        return Failed(status);
    if (!Gated(database, handle, line))
        return Refused(line);
    isc_detach_database(status, &handle);
    return Succeeded();
}

FirebirdAdmin::Result FirebirdAdmin::DropDatabase(const QString& databaseString,
                                                  const QString& user, const QString& password) {
    FirebirdEnvironment::Prepare();
    const ParameterBlock dpb = Credentials(user, password);
    if (!dpb.IsValid())
        return RefusedParameters();
    const QString database = DatabaseAttachment::Normalised(databaseString);
    QString line;
    if (!DatabaseAttachment::CheckBeforeConnecting(database, line))
        return Refused(line);
    const QByteArray path = database.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    AttachmentWatch watch(database);
    const bool failed =
        isc_attach_database(status, static_cast<short>(path.size()), path.constData(), &handle,
                            static_cast<short>(dpb.Bytes().size()), dpb.Bytes().constData());
    if (line = Watched(watch, handle); !line.isEmpty())
        return Refused(line);
    if (failed)
        return Failed(status);
    if (!Gated(database, handle, line))
        return Refused(line);
    if (isc_drop_database(status, &handle)) {
        Result failure = Failed(status);
        ISC_STATUS_ARRAY ignored{};
        isc_detach_database(ignored, &handle);
        return failure;
    }
    return Succeeded();
}

FirebirdAdmin::Result FirebirdAdmin::ProbeAttach(const QString& databaseString, const QString& user,
                                                 const QString& password,
                                                 int connectTimeoutSeconds) {
    FirebirdEnvironment::Prepare();
    ParameterBlock dpb = Credentials(user, password);
    // The bound is the watch's, for a server that does not take the connection: the client
    // itself waits as long as for any attachment for a server that took it (an engine slow to
    // start), never less.
    if (connectTimeoutSeconds > 0)
        dpb.AddInteger(isc_dpb_connect_timeout,
                       static_cast<quint32>(std::max<qint64>(
                           connectTimeoutSeconds, AttachmentWatch::AnsweredBound().count())));
    if (!dpb.IsValid())
        return RefusedParameters();
    const QString database = DatabaseAttachment::Normalised(databaseString);
    QString line;
    if (!DatabaseAttachment::CheckBeforeConnecting(database, line))
        return Refused(line);
    const QByteArray path = database.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    AttachmentWatch watch(database, std::chrono::seconds(connectTimeoutSeconds));
    const bool failed =
        isc_attach_database(status, static_cast<short>(path.size()), path.constData(), &handle,
                            static_cast<short>(dpb.Bytes().size()), dpb.Bytes().constData());
    if (line = Watched(watch, handle); !line.isEmpty())
        return Refused(line);
    if (failed)
        return Failed(status);
    if (!Gated(database, handle, line))
        return Refused(line);
    isc_detach_database(status, &handle);
    return Succeeded();
}

} // namespace tess
