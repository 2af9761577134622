#pragma once

#include "workstation/access/EditionRowBuffer.h"

#include <QStringList>

namespace tess {

class TdmSite;

// The information row of one user (`T_INFOS_UTILISATEURS_IFU`: names, free fields, photo),
// read by `UTI_ID` and written back in the transaction of the user row. A user that has none
// (made before the two rows were created together) gets it at his first save.
class UserInfoRow {
public:
    UserInfoRow();

    // The names and the five free fields, in the order of the editor's controls.
    static QStringList TextColumns();
    // False when the read failed; a missing row is no failure (`Present` false).
    bool Read(QSqlDatabase& db, qint32 number);
    bool Present() const { return present_; }
    TRecordRow& Row() { return buffer_.Row(); }
    const TRecordRow& Row() const { return buffer_.Row(); }
    // Writes `columns` of the row; inserts the row first when it was missing. Joins the
    // transaction open on the site connection. False when the database refused either.
    bool Write(TdmSite& site, qint32 number, const QStringList& columns);
    // The caption of a column's field, and the refusal of a text that stopped the last write
    // (`EditionRowBuffer`).
    void SetCaption(const QString& column, const QString& caption) {
        buffer_.SetCaption(column, caption);
    }
    const QString& Refusal() const { return buffer_.Refusal(); }

private:
    EditionRowBuffer buffer_;
    bool present_ = false;
};

} // namespace tess
