#pragma once

#include <QSqlDatabase>
#include <QString>
#include <array>

namespace tess {

// The site's centralisation settings as the control window reads and writes them: the
// controllers that exist (`CENTRALES`), and the monitored controllers, port and server switch
// (`MONIT_CENT`, `MONIT_PORT`, `MONIT_SERV` of `CONNEXION`). Each read runs in a transaction of
// its own; the write is one committed transaction.
class CentralisationSettingsStore {
public:
    static constexpr int ControllerCount = 10;

    struct Controller {
        bool present = false;
        QString label; // REGL_LIBELLE
    };
    using Controllers = std::array<Controller, ControllerCount>;

    struct Settings {
        QString monitoredControllers; // one letter per controller, "O" or "N"
        QString port;
        QString server; // "O" when the controller server runs
    };

    enum class Read { Loaded, NoRow, Failed };

    explicit CentralisationSettingsStore(QSqlDatabase database) : database_(database) {}

    // Every controller entry cleared, then one per `CENTRALES` row numbered 1 to 10 (other
    // numbers are ignored). False on a database failure (a read cut short included), every
    // entry then cleared.
    bool LoadControllers(Controllers& controllers);
    Read LoadSettings(Settings& settings);
    // Writes every row of `CONNEXION`.
    bool SaveSettings(const QString& monitoredControllers, const QString& port, bool serverOn);

private:
    QSqlDatabase database_;
};

} // namespace tess
