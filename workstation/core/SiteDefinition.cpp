#include "workstation/core/SiteDefinition.h"

#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/LogFile.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/SiteOpener.h"

namespace tess {

namespace {
// lstTextes: "Echec de connexion à la base de données du site"
constexpr int SiteConnectionFailedText = 53;
} // namespace

SiteDefinition::SiteDefinition(const QString& name, const QString& path, SiteOpener& sites)
    : name_(name), path_(path), sites_(sites) {
    if (name_.isEmpty())
        throw TessalineError(QStringLiteral("name is empty."));
    if (path_.isEmpty())
        throw TessalineError(QStringLiteral("path is empty."));
    if (sites_.OpenSite(path_) != 1) {
        const QString reason = sites_.LastOpenFailure();
        // A site that could not be opened is not open: nothing of it may stay connected (a
        // schema failure leaves the module's connection attached), and the session must not
        // journal or work on it.
        sites_.CloseSite();
        // The reason goes with the box's words and to the log, where the operator's support
        // reads it after the box is closed.
        QString text =
            MessageTable::Textes(SiteConnectionFailedText) + QStringLiteral(" (%1)").arg(path_);
        if (!reason.isEmpty())
            text += QStringLiteral(" : ") + reason;
        LogFile(DataFolder() + QStringLiteral("Tessaline.log")).Append(text);
        throw TessalineError(text);
    }
    open_ = true;
}

SiteDefinition::~SiteDefinition() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; `Session::CloseSite` closes through `Close` first, so
        // only a definition dropped by an unwinding error gets here with its site open.
    }
}

void SiteDefinition::Close() {
    if (!open_)
        return;
    open_ = false;
    sites_.CloseSite();
}

} // namespace tess
