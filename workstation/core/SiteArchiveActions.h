#pragma once

namespace tess {

// The "Exporter" and "Importer" tiles of the home window's site popup. The archives need the
// site module, which sits above this library, so the workstation hands the home window its
// `SiteArchives` through this seam; without one both tiles only say they are unavailable.
class SiteArchiveActions {
public:
    virtual ~SiteArchiveActions() = default;
    // Writes the open site's database into an archive file the operator chooses.
    virtual void ExportSite() = 0;
    // Restores an archive file the operator chooses as a new site database, then adds it to the
    // list of sites or puts it in place of the listed site it was made from.
    virtual void ImportSite() = 0;
};

} // namespace tess
