// Named operations of the site database module on the controllers' identification rows and
// the TCP/IP letters of the connection row. They report nothing: a failure leaves the rows as
// they were.
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

using Support = SiteOperationSupport;

constexpr const char* DefaultNetwork = "LAN";

} // namespace

void TdmSite::ClearControllerIdentification(qint32 controller) {
    // The row stays, with nothing left of the controller's identity; no row, nothing written.
    Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("UPDATE IDENTIFICATION"),
                        QStringLiteral("SET COD_DISTANT=NULL, COD_UTIL=NULL, REFERENCE=NULL, "
                                       "VERSION_=NULL, ADRESSE_IP=NULL, PORT=?, ENCRYPT=NULL, "
                                       "CHOIX_RESEAU=?, PORT_LAN=?, ADRESSE_LAN=NULL, PORT_WAN=?, "
                                       "ADRESSE_WAN=NULL, PORT_GPRS=?, ADRESSE_GPRS=NULL"),
                        QStringLiteral("WHERE NUM_CENT = ?")}),
        {0, QLatin1String(DefaultNetwork), 0, 0, 0, controller});
}

void TdmSite::ClearControllerTcpFlag(qint32 controller) {
    bool found = false;
    QString letters;
    const int code =
        Support::Select(querySite_, QStringLiteral("SELECT CENT_TCP_IP FROM CONNEXION"), {},
                        [&](const QSqlQuery& row) {
                            found = true;
                            letters = row.value(0).toString();
                            return false;
                        });
    if (!Support::IsSuccess(code) || !found || controller < 1 || controller > letters.size())
        return;
    QString cleared = letters;
    cleared[controller - 1] = QLatin1Char('N');
    // The table has no key: the row written is the first one holding the letters just read.
    Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("UPDATE CONNEXION"), QStringLiteral("SET CENT_TCP_IP=?"),
                        QStringLiteral("WHERE CENT_TCP_IP=?"), QStringLiteral("ROWS 1")}),
        {cleared, letters});
}

void TdmSite::SetControllersUserCode(const QString& code) {
    Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("UPDATE IDENTIFICATION"), QStringLiteral("SET COD_UTIL=?")}),
        {code});
}

} // namespace tess
