#pragma once

#include <QString>

namespace tess {

// What the operator session needs of the site database module: open one site database file and
// close it again. The site module sits above this library (it links it), so the session reaches
// it through this seam; the workstation hands it the site module's adapter, tests a fake.
class SiteOpener {
public:
    virtual ~SiteOpener() = default;
    // 1 when the site database file is open, 0 otherwise.
    virtual int OpenSite(const QString& fileName) = 0;
    // Why the last `OpenSite` that returned 0 could not open the file, when it is known.
    virtual QString LastOpenFailure() const { return QString(); }
    // Closes the open site database, if any. 1 when done.
    virtual int CloseSite() = 0;
};

} // namespace tess
