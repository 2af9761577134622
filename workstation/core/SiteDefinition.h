#pragma once

#include <QString>

namespace tess {

class SiteOpener;

// The site that the operator session holds open: its name and its database file name. It exists
// exactly while that site database is open: the constructor opens it and refuses to exist when it
// cannot, the destructor closes it.
class SiteDefinition {
public:
    // Throws TessalineError "name is empty." or "path is empty." (the name is checked first),
    // or, when the site database cannot be opened, the message-table text of a failed site
    // connection; the site module is then left with no site open.
    SiteDefinition(const QString& name, const QString& path, SiteOpener& sites);
    // Closes the site database when `Close` has not done it already.
    ~SiteDefinition();

    SiteDefinition(const SiteDefinition&) = delete;
    SiteDefinition& operator=(const SiteDefinition&) = delete;

    const QString& GetName() const { return name_; }
    const QString& GetPath() const { return path_; }

    // Closes the site database now, so that a failure reaches the caller instead of being lost
    // in the destructor. Once only.
    void Close();

private:
    QString name_;
    QString path_;
    SiteOpener& sites_;
    bool open_ = false;
};

} // namespace tess
