#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tess {

class TdmSite;

// A window's own connection to the open site, with the site's parameters (none when there is
// no site module): added under a name of its own when made, closed and removed when destroyed.
// A window opens it for each piece of work and may close it in between, so that nothing of the
// site stays held between two handlers.
class SiteWindowConnection {
public:
    // `prefix` names the window in the connection's name ("<prefix>_<n>").
    SiteWindowConnection(const QString& prefix, const TdmSite* site);
    ~SiteWindowConnection();
    SiteWindowConnection(const SiteWindowConnection&) = delete;
    SiteWindowConnection& operator=(const SiteWindowConnection&) = delete;

    const QString& Name() const { return name_; }
    // The connection, opened when it is not; check `isOpen()`.
    QSqlDatabase Open() const;
    void Close() const;

private:
    QString name_;
};

} // namespace tess
