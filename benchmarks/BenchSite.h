#pragma once

// A site database of its own for a benchmark: created in a temporary folder, opened by the site
// module for operator 1, dropped at the end.

#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace tess::bench {

class BenchSite {
public:
    explicit BenchSite(const QString& name)
        : dir_(QDir::tempPath() + "/tessaline-bench-" + name + "-XXXXXX") {
        const SiteConnectionSettings settings{dir_.path() + '/', "SYSDBA", "masterkey", 0};
        site_ = std::make_unique<TdmSite>([settings] { return settings; },
                                          SiteSchemaSettings::Defaults());
        site_->SetOperatorProvider([] { return SiteOperator{SiteOperator::Administrator, -1}; });
        open_ =
            site_->CreateSiteDatabase(fileName_) &&
            site_->InsertSiteRecord(QStringLiteral("Banc"), QDateTime::currentDateTime()) == 1 &&
            site_->OpenSite(fileName_) == 1;
    }
    ~BenchSite() {
        site_->CloseSite();
        int connected = 0;
        site_->DropSiteDatabase(fileName_, connected);
    }

    bool IsOpen() const { return open_; }
    TdmSite& Site() { return *site_; }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    // The site database's name, as `TdmSite::OpenSite` takes it.
    const QString& FileName() const { return fileName_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TdmSite> site_;
    QString fileName_;
    bool open_ = false;
};

} // namespace tess::bench
