#include "workstation/sitedb/SiteWizardSave.h"

#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/SiteDatabaseFunctions.h"
#include "workstation/sitedb/SiteWizardModules.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlQuery>
#include <exception>

namespace tess {

namespace {
constexpr qint32 BadgeType = 0;
constexpr qint32 AllSectors = -1;
// Sector 1 comes with every new database.
constexpr qint32 FirstSectorId = 1;
// New users may badge from the save until two days later.
constexpr int UserValidityDays = 2;
// Outputs of a module placed by the wizard.
constexpr char WizardOutputKind = '2';
} // namespace

SiteWizardSave::SiteWizardSave(TdmApplication& application, TdmSite& site)
    : application_(application), site_(site), clock_([] { return QDateTime::currentDateTime(); }) {}

bool SiteWizardSave::Fail(Step step) {
    failedStep_ = step;
    Undo();
    databaseFileName_.clear();
    creation_ = QDateTime();
    return false;
}

bool SiteWizardSave::Undo() {
    if (!leftoverFile_.isEmpty()) {
        int connected = 0;
        const int dropped = site_.DropSiteDatabase(leftoverFile_, connected);
        // A file that cannot even be attached is not there (the home window's deletion reads
        // the flag the same way).
        if (dropped == 1 || connected == 0)
            leftoverFile_.clear();
    }
    if (!leftoverRowFile_.isEmpty() && application_.IsConnected()) {
        // The row stays a leftover until its deletion is committed.
        try {
            if (application_.DeleteSite(leftoverRowFile_))
                leftoverRowFile_.clear();
        } catch (const std::exception&) {
            // Still a leftover: the next run undoes it first, or reports it pending.
        }
    }
    return !HasLeftover();
}

bool SiteWizardSave::Run(const Content& content) {
    failedStep_ = Step::None;
    if (HasLeftover() && !Undo()) {
        failedStep_ = Step::PendingUndo;
        return false;
    }
    databaseFileName_.clear();
    creation_ = QDateTime();

    QString fileName;
    const bool created = site_.CreateSiteDatabase(fileName);
    // A name is given back once drawn, also when the script stopped halfway: that file goes too.
    leftoverFile_ = fileName;
    if (!created)
        return Fail(Step::CreateDatabase);
    try {
        // A null time stamp: the application database stamps the row, and the site's own row
        // takes the same stamp.
        QDateTime creation;
        // Set first: a failure after the insert would otherwise leave the row behind.
        leftoverRowFile_ = fileName;
        if (!application_.AddSite(content.siteName, fileName, creation)) {
            leftoverRowFile_.clear();
            return Fail(Step::AddApplicationRow);
        }
        creation_ = creation;
    } catch (const std::exception&) {
        return Fail(Step::AddApplicationRow);
    }
    if (!WriteSite(content))
        return false;
    databaseFileName_ = fileName;
    leftoverFile_.clear();
    leftoverRowFile_.clear();
    return true;
}

bool SiteWizardSave::WriteSite(const Content& content) {
    if (site_.InsertSiteRecord(content.siteName, creation_) != 1)
        return Fail(Step::SiteRecord);
    if (!WriteSectors(content))
        return false;
    std::vector<User> users = content.users;
    WriteBadges(users);
    WriteUsers(users);
    if (content.searchControllers)
        return true;
    return WriteControllers(content);
}

bool SiteWizardSave::WriteSectors(const Content& content) {
    for (std::size_t i = 0; i < content.sectors.size(); ++i) {
        qint32 id = FirstSectorId;
        if (i > 0 && site_.CreateSector(id) != 0)
            return Fail(Step::Sectors);
        // Labels were checked when typed; a refused one leaves the sector its default label.
        site_.UpdateSector(id, content.sectors[i].label, content.sectors[i].validity);
    }
    return true;
}

void SiteWizardSave::WriteBadges(std::vector<User>& users) {
    for (User& user : users) {
        if (user.badge.size() < 4 || user.badge.size() > 16)
            continue;
        qint32 id = 0;
        site_.FindIdentifier(user.badge, BadgeType, id);
        if (id != 0)
            user.badge.clear(); // the first row that inserted the number keeps it
        else
            site_.InsertIdentifier(user.badge, BadgeType, AllSectors);
    }
}

void SiteWizardSave::WriteUsers(const std::vector<User>& users) {
    const QDateTime now = clock_();
    for (const User& user : users) {
        qint32 number = 0;
        bool created = false;
        if (!user.label.isEmpty()) {
            created = site_.CreateUser(number) && number != 0;
            if (created)
                site_.UpdateUserLabelAndValidity(number, user.label, now,
                                                 now.addDays(UserValidityDays));
        }
        if (!user.badge.isEmpty() && created) {
            qint32 id = 0;
            if (site_.FindIdentifier(user.badge, BadgeType, id) && id != 0)
                site_.AssignIdentifier(id, number, AllSectors);
        }
    }
}

bool SiteWizardSave::WriteControllers(const Content& content) {
    if (!content.modules)
        return true;
    const SiteWizardModules& modules = *content.modules;
    for (int j = 1; j <= content.controllerCount && j <= SiteWizardModules::ControllerCount; ++j) {
        const qint32 model = modules.ControllerModel(j - 1);
        if (site_.AddController(ControllerNumber(j), SiteWizardModules::ModelText(model)) != 0)
            return Fail(Step::Controllers);
        // Buses 3 and 4 of a "6150" keep their modules in the wizard, but the controller has
        // no such bus.
        for (int b = 1; b <= SiteWizardModules::BusesOfModel(model); ++b) {
            for (const auto& module : modules.Modules(j - 1, b - 1)) {
                if (module->IsReaderModule()) {
                    const qint32 n = ComputeReaderNumber(j - 1, b - 1, module->Address);
                    const ReaderModuleKind kind(module->Model == TModule::Reader4330 ? 1 : 2);
                    if (!site_.AddReader(kind, ControllerNumber(j), BusNumber(b), ReaderNumber(n),
                                         module->FirstLabel) ||
                        !site_.AddReader(kind, ControllerNumber(j), BusNumber(b),
                                         ReaderNumber(n + 1), module->SecondLabel))
                        return Fail(Step::Readers);
                } else {
                    const qint32 moduleId = (j - 1) * 64 + (b - 1) * 16 + module->Address;
                    if (!site_.AddVxmModule(ControllerNumber(j), BusNumber(b), module->Address) ||
                        !site_.CreateVxmOutputs(moduleId, WizardOutputKind))
                        return Fail(Step::Modules);
                }
            }
        }
    }
    return true;
}

} // namespace tess
