#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <array>

namespace tess {

// One monitored controller, entry n - 1 of the table for controller number n.
struct id_cent {
    bool monitored = false;     // listed in CENTRALES and its letter of MONIT_CENT is not "N"
    QString label;              // REGL_LIBELLE
    QString siteCode;           // CENT_COD_SITE as the database gives it as text
    int alarmCounter = 0;       // ticks left before the communication alarm; 0 = not counting
    bool alarmCounting = false; // a lost connection restarts the alarm counter
    QString address;            // ADRESSE_IP of its IDENTIFICATION row, for the optional peer check
};

// The monitored controller table of the centralisation server: ten entries, loaded by the
// start sequence from CENTRALES and CONNEXION, read and counted down by the event server.
// Controller numbers outside 1 to 10 never touch the table: readers get an empty entry,
// writers do nothing.
class MonitoredControllerTable {
public:
    static constexpr int Size = 10;
    // Ticks of the one-second timer a monitored controller has to connect before its
    // communication alarm.
    static constexpr int AlarmTicks = 30;

    static bool IsControllerNumber(int n) { return n >= 1 && n <= Size; }

    // Every entry not monitored, without label, site code, address or alarm counter.
    void Reset();
    // A row of CENTRALES: the controller becomes monitored with its label and site code.
    void SetController(int n, const QString& label, const QString& siteCode);
    // The controller's address from IDENTIFICATION (kept apart from Reset's rows: an address
    // alone does not make a controller monitored).
    void SetAddress(int n, const QString& address);
    // Letter n of MONIT_CENT: "N" takes the controller out of the monitoring; any other letter
    // gives a listed controller AlarmTicks ticks to connect and turns its alarm counting on.
    void SetControllerMonitoring(int n, QChar letter);

    // NUM_CENT and ADRESSE_IP of every IDENTIFICATION row of the site database (the caller's
    // connection and transaction); throws TessalineError when the table cannot be read.
    static QMap<int, QString> ReadIdentificationAddresses(const QSqlDatabase& site);

    const id_cent& Entry(int n) const;
    id_cent& Entry(int n);
    bool IsMonitored(int n) const { return Entry(n).monitored; }
    // How many monitored controllers have this ADRESSE_IP (0: none, a stranger's address).
    int MonitoredAt(const QString& address) const;

    // Array access by index n - 1, for loops over the ten entries.
    id_cent& operator[](int index) { return entries_[index]; }
    const id_cent& operator[](int index) const { return entries_[index]; }
    static constexpr int size() { return Size; }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::array<id_cent, Size> entries_{};
    id_cent outside_; // what out-of-range numbers read and write, cleared on every access
};

} // namespace tess
