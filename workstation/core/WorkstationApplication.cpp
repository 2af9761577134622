#include "workstation/core/WorkstationApplication.h"

#include "common/ProgramLanguage.h"
#include "common/TessalineBlackStyle.h"
#include "common/TextHelpers.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/FileProblems.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/SiteDatabaseActions.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TFormSplash.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/TfrmMessages.h"

#include <QApplication>
#include <QThread>

namespace tess {

namespace {
// lstTextes / lstInfos of the start-up.
constexpr int TextAlreadyRunning = 176;
constexpr int InfoApplicationError = 7;
constexpr int InfoUnknownError = 8;
} // namespace

WorkstationApplication::WorkstationApplication(QApplication& application, MessageSink& messages,
                                               Parts parts)
    : application_(application), messages_(messages), parts_(std::move(parts)),
      instance_(InstanceName) {}

WorkstationApplication::~WorkstationApplication() {
    Finish();
}

void WorkstationApplication::Notify(const QString& what) const {
    if (observer_)
        observer_(what);
}

int WorkstationApplication::Run() {
    try {
        if (Start())
            application_.exec();
    } catch (...) {
        ShowStartupFailure(std::current_exception());
    }
    Finish();
    // A refused second start and a failed start both end normally; a start refused for want of
    // a safe folder for the instance lock does not.
    return refusedStart_ ? 1 : 0;
}

QString WorkstationApplication::StartRefusal(const QString& problem) {
    QStringList lines{problem};
    for (const QString& told : FileProblems::Current())
        if (!lines.contains(told))
            lines << told;
    return lines.join(QLatin1Char('\n'));
}

bool WorkstationApplication::Start() {
    // Before the first box or window: every text of the run follows the program's language.
    ProgramLanguage::SetUp();
    if (!TessalineBlackStyle::Apply(application_))
        messages_.Error(QStringLiteral("Le style \"%1\" ne peut pas être appliqué.")
                            .arg(TessalineBlackStyle::Name));

    if (!instance_.Acquire()) {
        // No safe place for the lock is no running copy: the reason is told instead.
        if (!instance_.Problem().isEmpty()) {
            messages_.Error(StartRefusal(instance_.Problem()));
            refusedStart_ = true;
        } else // Read from the table itself: no window exists yet.
            messages_.Information(MessageTable::Textes(TextAlreadyRunning));
        return false;
    }

    {
        TFormSplash splash;
        splash.show();
        splash.repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        Notify(QStringLiteral("show TFormSplash"));
        // The picture stays its whole time even when everything else would be ready earlier.
        QThread::msleep(static_cast<unsigned long>(splashDurationMs_));
    }
    Notify(QStringLiteral("free TFormSplash"));

    if (parts_.createSiteModule)
        dmSite_ = parts_.createSiteModule();
    if (!dmSite_)
        dmSite_ = std::make_unique<QObject>();
    dmSite_->setObjectName(QStringLiteral("dmSite"));
    Notify(QStringLiteral("create dmSite"));
    if (parts_.createSiteOpener)
        siteOpener_ = parts_.createSiteOpener(*dmSite_);
    if (!siteOpener_)
        throw TessalineError(QStringLiteral("Module du site indisponible."));

    dmApplication_ = parts_.createApplicationModule ? parts_.createApplicationModule(messages_)
                                                    : std::make_unique<TdmApplication>(messages_);
    if (!dmApplication_)
        throw TessalineError(QStringLiteral("Module de l'application indisponible."));
    Notify(QStringLiteral("create dmApplication"));
    if (parts_.linkSiteModule)
        parts_.linkSiteModule(*dmSite_, *dmApplication_);
    if (parts_.createSiteDatabaseActions)
        siteActions_ = parts_.createSiteDatabaseActions(*dmSite_, *dmApplication_);

    home_ = std::make_unique<TfrmAccueil>(*dmApplication_, *siteOpener_, messages_);
    frmAccueil = home_.get();
    home_->SetSiteDatabaseActions(siteActions_.get());
    Notify(QStringLiteral("create frmAccueil"));
    if (parts_.prepareHome)
        parts_.prepareHome(*home_);
    // Closing the main window ends the message loop, whatever other window is left.
    QObject::connect(home_.get(), &TfrmAccueil::Closed, &application_, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // The live-update window lives in the controller-link library, above this one.
    if (parts_.createLiveUpdateWindow)
        liveUpdate_ = parts_.createLiveUpdateWindow(*dmSite_);
    if (liveUpdate_)
        liveUpdate_->hide();
    Notify(QStringLiteral("create Form_Maj_Auto_Centrales"));

    home_->show();
    return true;
}

void WorkstationApplication::EndOnRequest() {
    if (home_ && home_->isVisible()) {
        home_->QueryEndSession();
        if (home_->close())
            return; // its Closed signal ends the loop
    }
    QCoreApplication::exit(0);
}

void WorkstationApplication::ShowStartupFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        messages_.Error(MessageTable::Infos(InfoApplicationError) +
                        FormatExceptionMessages(e, QString()));
        // Then the standard box of the same exception: its own message.
        const QStringList chain = ExceptionChain(e);
        messages_.Error(chain.isEmpty() ? QString() : chain.first());
    } catch (...) {
        messages_.Error(MessageTable::Infos(InfoUnknownError));
    }
}

void WorkstationApplication::Finish() {
    if (finished_)
        return;
    finished_ = true;
    // Another workstation may start from now on, even while this one still frees its modules.
    instance_.Release();
    // The message table belongs to the run whose home window made it.
    if (home_ && frmMessages) {
        delete frmMessages;
        frmMessages = nullptr;
        Notify(QStringLiteral("free frmMessages"));
    }
    if (liveUpdate_) {
        liveUpdate_.reset();
        Notify(QStringLiteral("free Form_Maj_Auto_Centrales"));
    }
    if (home_) {
        home_.reset();
        Notify(QStringLiteral("free frmAccueil"));
    }
    if (dmApplication_) {
        dmApplication_.reset();
        Notify(QStringLiteral("free dmApplication"));
    }
    siteActions_.reset();
    siteOpener_.reset();
    if (dmSite_) {
        dmSite_.reset();
        Notify(QStringLiteral("free dmSite"));
    }
}

} // namespace tess
