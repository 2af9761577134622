#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace tess {

class MessageSink;
class TdmSite;

// One listed controller as its grid row shows it, cell texts as listed.
struct DiscoveryRow {
    QString model;
    QString version;
    QString number;
    QString dhcp;
    QString port;
    QString ip;
    QString mask;
    QString gateway;
    QString dns;
    bool checked = true;
};

// Writes the controllers the search found into the open site database: `CENTRALES` (created
// when new, then the version, DHCP, port and addresses, and the centralisation target when
// asked), `IDENTIFICATION` (the ten rows made when the table is empty, then the row of each
// controller) and `CONNEXION` (the controllers found are linked and monitored).
//
// Every statement runs by itself on the site connection with bound values; a failed one is
// reported and does not undo those before it.
class DiscoverySave {
public:
    enum class Comparison { New, Same, Different, LowerModel, Error };

    struct Options {
        // The window is being closed by its title bar: ask once before the first write.
        bool titleBarClose = false;
        // `CheckBox_IpLocal`: the controllers send their events to this PC.
        bool ipLocal = true;
        QString pcAddress;
        QString siteCode;
        QString operatorCode;
    };

    DiscoverySave(TdmSite& site, MessageSink& messages);

    // True when no two checked rows carry the same number.
    static bool CheckUniqueNumbers(const QList<DiscoveryRow>& rows);

    // Every checked row with a number, in row order; the CONNEXION row after them when one
    // controller was written. Stops at a database or conversion error, at a model lower than
    // the stored one (text 4), at a refused title-bar question or a controller row that could
    // not be created.
    void SaveFoundControllers(const QList<DiscoveryRow>& rows, const Options& options);

    Comparison CompareWithDatabase(const DiscoveryRow& row);
    void UpdateControllerRow(const DiscoveryRow& row, const Options& options);
    void SaveIdentification(const DiscoveryRow& row, const QString& operatorCode);
    void SaveConnexion(const QList<DiscoveryRow>& rows);

private:
    // Runs one statement; on failure shows the window text `errorText` and the error's
    // messages and returns false.
    bool Run(const QString& sql, const QVariantList& values, int errorText);
    // Whether a select gives no row; false (reported like Run) when it fails.
    bool IsEmpty(const QString& sql, int errorText, bool& empty);
    void ReportError(int errorText, const QString& message);
    QSqlDatabase& Connection();

    TdmSite& site_;
    MessageSink& messages_;
};

} // namespace tess
