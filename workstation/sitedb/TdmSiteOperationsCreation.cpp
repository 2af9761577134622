// The ten creation operations: each obtains the first free number of its entity from the
// schema's creation procedure, in a transaction of its own, with its default label.
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

// lstTextes of the default labels.
constexpr int TextFamily = 20;
constexpr int TextUser = 21;
constexpr int TextZone = 22;
constexpr int TextSchedule = 23;
constexpr int TextGroup = 24;

// The out number of a procedure that found no free number.
constexpr qint32 NoneFree = 0;
constexpr qint32 NoFamilyFree = -1; // families are numbered from 0

} // namespace

int TdmSite::CreateSector(qint32& id) {
    return RunCreation(QStringLiteral("SP_CREE_SOC"), 32,
                       SpanishLabels() ? QStringLiteral("Sector ") : QStringLiteral("Secteur "),
                       NoneFree, id);
}

int TdmSite::CreateApbZone(qint32& id, qint32 highest) {
    return RunCreation(QStringLiteral("SP_CREE_APB"), highest, DefaultText(TextZone) + ' ',
                       NoneFree, id);
}

bool TdmSite::CreateFamily(qint32& id) {
    return SiteOperationSupport::IsSuccess(RunCreation(
        QStringLiteral("SP_CREE_FAM"), 100, DefaultText(TextFamily) + ' ', NoFamilyFree, id));
}

bool TdmSite::CreateUser(qint32& number) {
    // The label is cut to the procedure's 11 characters: "Utilisateur" and the number. The
    // detail row goes in the creation's transaction: a user without it would never be listed
    // and would keep his number.
    const qint32 before = number;
    const int code = RunCreation(QStringLiteral("SP_CREE_UTILISATEUR"), 10000,
                                 DefaultText(TextUser) + ' ', NoneFree, number, [this](qint32 id) {
                                     return AddUserInfoRow(id) ? SiteOperationSupport::Success
                                                               : SiteOperationSupport::OtherFailure;
                                 });
    if (SiteOperationSupport::IsSuccess(code) && number != NoneFree)
        return true;
    // A number given and then taken back by the refused detail row is no user's.
    if (number != before)
        number = NoneFree;
    return false;
}

bool TdmSite::CreateUserSchedule(qint32& id) {
    return SiteOperationSupport::IsSuccess(
        RunCreation(QStringLiteral("SP_CREE_HRU"), 128, DefaultText(TextSchedule), NoneFree, id));
}

bool TdmSite::CreateAutomationSchedule(qint32& id) {
    return SiteOperationSupport::IsSuccess(
        RunCreation(QStringLiteral("SP_CREE_HRA"), 100, DefaultText(TextSchedule), NoneFree, id));
}

bool TdmSite::CreateHolidayGroup(qint32& id) {
    return SiteOperationSupport::IsSuccess(RunCreation(
        QStringLiteral("SP_CREE_FER"), 100,
        SpanishLabels() ? QStringLiteral("Feriado ") : QStringLiteral("Ferie "), NoneFree, id));
}

bool TdmSite::CreateReaderGroup(qint32& id, qint32 highest) {
    return SiteOperationSupport::IsSuccess(RunCreation(QStringLiteral("SP_CREE_GRL"), highest,
                                                       DefaultText(TextGroup) + ' ', NoneFree, id));
}

bool TdmSite::CreateOutputGroup(qint32& id) {
    return SiteOperationSupport::IsSuccess(RunCreation(QStringLiteral("SP_CREE_GRS"), 100,
                                                       DefaultText(TextGroup) + ' ', NoneFree, id));
}

bool TdmSite::CreateLiftGroup(qint32& id) {
    return SiteOperationSupport::IsSuccess(RunCreation(QStringLiteral("SP_CREE_GRA"), 100,
                                                       DefaultText(TextGroup) + ' ', NoneFree, id));
}

} // namespace tess
