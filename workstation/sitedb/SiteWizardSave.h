#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace tess {

class SiteWizardModules;
class TdmApplication;
class TdmSite;

// The save of the site wizard: a new site database with its SITES row, sectors, badges, users,
// controllers, readers and input/output modules with their outputs, and the site's row in the
// application database, written in that order through the named operations.
//
// A save either leaves a whole site or none: when a step fails, the new database is dropped and
// the application row deleted, so that the operator can press "Enregistrer" again without a
// second site appearing beside a broken one. When even that undo fails, the next save tries it
// again before it creates anything, and refuses to start while it cannot.
class SiteWizardSave {
public:
    struct Sector {
        QString label;
        qint32 validity = 0; // 0 valid, 1 not valid, 2 valid but excluded
    };
    struct User {
        QString label; // "Matricule"; an empty one creates no user
        QString badge; // an empty one or one outside 4 to 16 characters gives no identifier
    };
    struct Content {
        QString siteName;
        std::vector<Sector> sectors;
        std::vector<User> users;
        // The automatic search writes the controllers afterwards: none written here.
        bool searchControllers = false;
        int controllerCount = 0;
        const SiteWizardModules* modules = nullptr;
    };

    // The step a failed save stopped at.
    enum class Step {
        None,
        PendingUndo,
        CreateDatabase,
        AddApplicationRow,
        SiteRecord,
        Sectors,
        Controllers,
        Readers,
        Modules,
    };

    SiteWizardSave(TdmApplication& application, TdmSite& site);

    // True when the whole site was written (with the search method: all but the controllers).
    // `DatabaseFileName` and `Creation` then name the new site.
    bool Run(const Content& content);

    const QString& DatabaseFileName() const { return databaseFileName_; }
    const QDateTime& Creation() const { return creation_; }
    Step FailedStep() const { return failedStep_; }
    // A failed save whose undo could not finish: its file or row may still exist.
    bool HasLeftover() const { return !leftoverFile_.isEmpty() || !leftoverRowFile_.isEmpty(); }

    // "Now" for the validity of the new users; tests may fix it.
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    bool WriteSite(const Content& content);
    bool WriteSectors(const Content& content);
    void WriteBadges(std::vector<User>& users);
    void WriteUsers(const std::vector<User>& users);
    bool WriteControllers(const Content& content);
    bool Fail(Step step);
    // Drops the left-over database and deletes the left-over application row; true when
    // nothing is left.
    bool Undo();

    TdmApplication& application_;
    TdmSite& site_;
    std::function<QDateTime()> clock_;
    QString databaseFileName_;
    QDateTime creation_;
    Step failedStep_ = Step::None;
    // The database file and the application row (by its BASE) of a save not finished yet or
    // not undone yet.
    QString leftoverFile_;
    QString leftoverRowFile_;
};

} // namespace tess
